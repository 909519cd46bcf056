// The settings of the destructive spectral tools (FFT filter, dehisser,
// spectral noise reduction): one record layout, a companion record, and the
// four program-wide sets. The engine, its graph and the dialog that is open
// work on `engineParams`; each tool keeps its own set while another one uses
// the engine and loads it into the engine's set when its dialog opens.
// Main thread only.
#pragma once

#include <cstdint>

struct SpectralParams {
  int32_t Resolution = 2048;      // FFT size N
  int16_t Analyse_Precision = 0;  // analysis hop: 0 N, 1 N/2, 2 N/8
  int16_t Drawmode = 1;           // 1 polyline, 2 bars
  int16_t Freq_lin_vs_log = 2;    // 1 linear, 2 logarithmic
  int16_t dB_lin_vs_log = 2;      // 1 linear, 2 dB
  float Scrollx = 1.0f, Scrolly = 600.0f, Zoomy_Filter = 500.0f;
  int16_t Zoomx = 0, Zoomy = 600;
  int16_t Notes_vs_kHz = 1;  // 1 Hz/kHz, 2 note names
  int16_t Threshold = -120;  // dB threshold of curve editing
  int16_t Edit_Mode = 2;     // 2 filter curve, 3 direct match
  int16_t Max_Range = 30, Min_Range = -114;
  int16_t Channels = 3;  // analysed: 1 left, 2 right, 3 both
  int16_t Gitter = 2;    // grid: 1 off, 2 on
  int16_t Number_Figures = 2;
  int32_t Filter_Precision = 3;   // framing code of the filter bank
  int16_t Analyse_Accuracy = 1;   // analysis window: 1 rectangular, 2 Hann
  int16_t Anal_Frames = 1;        // seconds analysed for the static curve
  int16_t Mode = 1;               // curve slot: 1 static, 2 dynamic start, 3 dynamic end
  int16_t Morph_Mode = 2;         // 1 Direct, 2 Circle/Direct, 3 Circle, 4 peak morph
  float Vol = 0.0f;               // output volume in dB (the dehisser's absorption)
  float LevelFigure = 0.0f;       // the dehisser's level in dB
  float Mix = 0.0f;               // the dehisser's reduction in dB
  int16_t BypDehiss = 0, invertDehiss = 0;
  int32_t dehissBand = 0;
};

// The companion record of a set.
struct SpectralState {
  int32_t curveSize = 0;  // the N the curve arrays were built for
  int32_t fftSize = 0;    // the graph's N
  int16_t stateWords[4] = {1, 0, 1, 1};
  int16_t resolutionIndex = 3;  // log2 N - 8
  float Volold = 1.0f;          // linear volume last folded into the gains
  int32_t afterVolold = 0;      // the engine's value the dehisser's set keeps
  // Kept only in the dehisser's set.
  int32_t savedDehissBand = 0;
  int32_t savedAfterVolold = 0;
};

extern SpectralParams engineParams, noiseReductionParams, fftFilterParams, dehisserParams;
extern SpectralState engineState, noiseReductionState, fftFilterState, dehisserState;

// Copies a set into the engine's set: every field but `Mode` and the
// dehisser's fields after `Vol`, and the companion's fields but the
// dehisser's extras. Nothing is validated.
void LoadParamsIntoEngine(const SpectralState* state, const SpectralParams* params);
// The same fields from the engine's set into the FFT filter's set.
void SaveEngineParamsAsFftFilter(const SpectralState* state, const SpectralParams* params);
// The same into the dehisser's set, and `dehissBand` and the value after
// `Volold` into the dehisser's companion.
void SaveEngineParamsAsDehisser(const SpectralState* state, const SpectralParams* params);
