#include "trelvo/dsp/DitherNoise.h"

float g_DitherNoise[kDitherNoiseCount] = {};
