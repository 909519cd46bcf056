// The per-band stereo processing of the multiband stereo enhancer and its
// output conversion. Values are floats on the 16-bit scale.
#pragma once

#include "host/base/Types.h"

// Width (0 mono, 100 unchanged, 200 widest) and balance (100 centre, below
// attenuates the left, above the right channel) of `frames` interleaved
// stereo frames, in place. Pan mode 0 pans the channels, 1 the mid signal
// only; any other mode leaves the frames as they are. `oldVip` drops the
// level compensation of the width. Stops early when processing is stopped.
void EnhancerBandStereo(float* frames, LONG count, float width, float pan, LONG panMode, LONG oldVip);

// The 16-bit output of a value: truncated toward zero, held to +-32767.
SHORT EnhancerOutput16(float value);
// The float output of a value: scaled by 2^-15.
inline float EnhancerOutputFloat(float value) { return value * 0.000030517578125f; }
