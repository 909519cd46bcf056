// The level display of the open equalizer, dynamics and distortion editors:
// the real-time stages report their input and output peaks (and the
// dynamics its gain reduction) here while the editor's meters are on; the
// editor reads and resets them.
#pragma once

#include <atomic>

#include "host/base/Types.h"
#include "host/user/Window.h"

// The hand-over between the audio thread, which raises the peaks of the
// blocks it processes, and the editor's window thread, which takes them
// and draws: lock-free, nothing allocated, nothing drawn by the reporter.
// Peaks are relative to full scale (1.0).
struct EffectLevels {
  std::atomic<float> el_InputLeft{0.0f};
  std::atomic<float> el_InputRight{0.0f};
  std::atomic<float> el_OutputLeft{0.0f};
  std::atomic<float> el_OutputRight{0.0f};
  std::atomic<float> el_ReductionDb{0.0f};  // dynamics only: the mean gain of the last report
  std::atomic<LONG> el_Reports{0};          // blocks reported since the editor last took them
};

// While an editor's meters are on, the mix engine's stages of that kind
// (whose blocks carry the editor's meter flag) report here.
extern std::atomic<LONG> g_EqMetersOn;
extern std::atomic<LONG> g_DynamicsMetersOn;
extern std::atomic<LONG> g_DistortionMetersOn;
extern EffectLevels g_EqLevels;
extern EffectLevels g_DynamicsLevels;
extern EffectLevels g_DistortionLevels;

// Raises the input (or output) peaks of `levels` to those of `frames`
// frames of the buffer: 16-bit samples when `isFloat` is 0, else floats;
// `channels` 1 reads every second sample (a mono track in an interleaved
// buffer), 2 both channels. A report of the output counts one block.
void ReportEffectInput(EffectLevels* levels, const void* buffer, LONG frames, LONG channels, BOOL isFloat);
void ReportEffectOutput(EffectLevels* levels, const void* buffer, LONG frames, LONG channels, BOOL isFloat);
// The same from peaks the caller measured, and the mean gain in dB.
void ReportEffectPeaks(EffectLevels* levels, float input, float output);
void ReportEffectReduction(EffectLevels* levels, float gainDb);
void ResetEffectLevels(EffectLevels* levels);

// What the window thread takes: the larger side's peaks since the last
// take (the hand-over starts again from zero) and the last mean gain.
struct TakenLevels {
  float input;
  float output;
  float reductionDb;
};
// False (and nothing taken) when no block was reported since the last take.
bool TakeEffectLevels(EffectLevels* levels, TakenLevels* taken);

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
// two units a dB up to 53, the part beyond 41 in a second colour (below the
// centre from 41 times the stored height's hundreds).
void DrawGainMeter(HWND window, LevelMeterState* meter, float gainDb);
// The dynamics editors' gain-reduction meter: the same bar, whose part
// below the centre changes colour from 41 times the drawn height's hundreds.
void DrawGainReductionMeter(HWND window, LevelMeterState* meter, float gainDb);

// An editor's three meters from what was taken: In and Out as peak meters
// in mode 1, the reduction (when given) as the gain-reduction meter.
void DrawTakenLevels(HWND window, LevelMeterState* in, LevelMeterState* out, LevelMeterState* reduction,
                     const TakenLevels& taken);

// The dB numbers beside a peak meter (0, 10, 30, 60 below full scale) and
// beside a gain-reduction meter (+20 .. -20 in steps of 10), right of the
// meter, where the dialogs have no scale pictures.
void DrawLevelMeterScale(HWND window, const LevelMeterState* meter);
void DrawGainReductionScale(HWND window, const LevelMeterState* meter);

// Where a peak meter draws, relative to its (width + 2) x (height + 2)
// bitmap: the row of a dB value on the meter's scale.
LONG LevelMeterRow(const LevelMeterState* meter, float db);
