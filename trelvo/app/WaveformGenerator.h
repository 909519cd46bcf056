// The waveform generator: a new stereo 16-bit wave project of a sine,
// square, sawtooth or white noise of a frequency, length and level.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

enum : LONG { WAVEFORM_SINE = 0, WAVEFORM_SQUARE = 1, WAVEFORM_SAWTOOTH = 2, WAVEFORM_NOISE = 3 };

struct WaveformRequest {
  LONG wr_Shape = WAVEFORM_SINE;
  LONG wr_Frequency = 440;  // Hz, 1 .. rate / 2
  LONG wr_Millis = 1000;    // 1 .. 600000
  LONG wr_Percent = 50;     // of full scale, 1 .. 100
  LONG wr_Rate = 44100;
};

// The RAM wave project "Generator<n>"; null for a request out of range.
ProjektInfo* GenerateWaveform(const WaveformRequest& request);
// The dialog, then the project in its own window. 1 when one was made.
int WaveformGeneratorDialog();
