// The level display of the open equalizer, dynamics and distortion editors:
// the real-time stages report their input and output peaks (and the
// dynamics its gain reduction) here while the editor's meters are on; the
// editor reads and resets them.
#pragma once

#include "host/base/Types.h"

// Peaks relative to full scale (1.0) of the last reported blocks.
struct EffectLevels {
  float el_InputLeft;
  float el_InputRight;
  float el_OutputLeft;
  float el_OutputRight;
  float el_ReductionDb;  // dynamics only
  LONG el_Reports;       // blocks reported since the editor last reset
};

extern LONG g_EqMetersOn;
extern LONG g_DynamicsMetersOn;
extern LONG g_DistortionMetersOn;
extern EffectLevels g_EqLevels;
extern EffectLevels g_DynamicsLevels;
extern EffectLevels g_DistortionLevels;

// Raises the input (or output) peaks of `levels` to those of `frames`
// frames of the buffer: 16-bit samples when `isFloat` is 0, else floats;
// `channels` 1 reads every second sample (a mono track in an interleaved
// buffer), 2 both channels.
void ReportEffectInput(EffectLevels* levels, const void* buffer, LONG frames, LONG channels, BOOL isFloat);
void ReportEffectOutput(EffectLevels* levels, const void* buffer, LONG frames, LONG channels, BOOL isFloat);
void ResetEffectLevels(EffectLevels* levels);
