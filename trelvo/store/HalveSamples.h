// Halving the sample count of a wave project (Divide samples): every second
// frame is kept, so the project plays as long as before at half the rate.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Every channel keeps the frames 0, 2, 4, ...; the length becomes half of
// it (dropping an odd last frame) and the sample rate half of the old one.
// The overview is rebuilt and the project counts as modified. 0 for
// anything but a wave project, or when the channels could not be shortened.
int HalveWaveSamples(ProjektInfo* project);
