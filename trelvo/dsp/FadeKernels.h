// Fades with a curve: the gain moves from a start level to an end level
// along a parabola whose first slope is (curve + 100) / 100 times the
// linear one. The levels and the curve are shared by the fade dialog's
// preview, which sets them as it draws, and the kernels, which read them.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

// One percent of level: 100 % is about 2^27.
constexpr LONG kFadeLevelPerPercent = 1342177;

struct FadeParameters {
  LONG startLevel;  // start % x kFadeLevelPerPercent
  LONG endLevel;
  SHORT curve;  // negated when the end lies below the start
};
extern FadeParameters g_FadeParameters;

// Sets the shared parameters from the dialog's values.
void SetFadeParameters(LONG startPercent, LONG endPercent, LONG curve);

// The running gain of a fade over `count` samples of one channel, carried
// from block to block.
struct FadeRamp {
  double gain, step, change;     // 16-bit and float samples
  LONGLONG level, step8, change8;  // 8-bit samples (integer arithmetic)
  int bits;
};
FadeRamp StartFadeRamp(LONGLONG count);

// The kernels over `count` samples of one channel, `stride` values apart,
// in the record's own units: 16-bit values are truncated toward zero and
// held to [lo, hi], float values are not held, 8-bit values (signed) are
// held to [lo, hi].
void FadeSamples16(float* values, LONGLONG count, LONG stride, FadeRamp& ramp, double lo, double hi);
// The same on the record's own 16-bit values; the pair form runs both
// sides of an interleaved stereo record in one pass, each with its ramp.
void FadeSamples16(int16_t* values, LONGLONG count, LONG stride, FadeRamp& ramp, double lo, double hi);
void FadeStereo16(int16_t* frames, LONGLONG count, FadeRamp& left, FadeRamp& right, double lo, double hi);
void FadeSamplesFloat(float* values, LONGLONG count, LONG stride, FadeRamp& ramp);
void FadeSamples8(float* values, LONGLONG count, LONG stride, FadeRamp& ramp, double lo, double hi);

// The preview's curve: for each of `width` pixels the level reached, by
// the integer stepping of the preview (levels in the units above).
void FadePreviewLevels(LONG startPercent, LONG endPercent, LONG curve, LONG width, LONG* levels);
