// The level display of the open equalizer, dynamics and distortion editors:
// the real-time stages report their input and output peaks (and the
// dynamics its gain reduction) here while the editor's meters are on; the
// editor reads and resets them.
#pragma once

#include "host/base/Types.h"
#include "host/user/Window.h"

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

// A small vertical meter drawn straight into a dialog window, owned by the
// caller: its lower-right pixel (x, y) in the window's client area (x 0: not
// placed, nothing is drawn), the peak hold in dB and the bar's size (0
// meaning 10 wide, 100 high). A peak meter covers (width + 2) x (height + 2).
struct LevelMeterState {
  LONG x;
  LONG y;
  float hold;
  LONG width;
  LONG height;
};

// A peak meter of `db`: green up to -10 dB, yellow above, in mode 1 a red
// block from the clip threshold (0.01 dB with `clip` 1, else 0 dB); the hold
// rises to the value and is marked. Modes other than 0 and 1 draw only the
// green bar and mark.
void DrawLevelMeter(HWND window, LevelMeterState* meter, float db, int mode, int clip);
// The peak of 16-bit samples (-32768 counts as full scale), threshold 0 dB.
void DrawLevelMeterShort(HWND window, LevelMeterState* meter, const SHORT* samples, LONG count, int mode);
// The peak of float samples at full scale 1.0 / 32767.0, or of one
// amplitude at 16-bit scale: mode 1 holds the value at 0 dB, mode 0 at +2 dB
// (with the threshold at 0.01 dB).
void DrawLevelMeterFloat(HWND window, LevelMeterState* meter, const float* samples, LONG count, int mode);
void DrawLevelMeterFloat16(HWND window, LevelMeterState* meter, const float* samples, LONG count, int mode);
void DrawLevelMeterValue(HWND window, LevelMeterState* meter, float amplitude, int mode);
// The centre-zero meter of a gain change: up for gain, down for reduction,
// two units a dB up to 53, the part beyond 41 in a second colour.
void DrawGainMeter(HWND window, LevelMeterState* meter, float gainDb);

// Where a peak meter draws, relative to its (width + 2) x (height + 2)
// bitmap: the row of a dB value on the meter's scale.
LONG LevelMeterRow(const LevelMeterState* meter, float db);
