// The real-time FFT filter's editor (dialog 2157 "FFT Filter Realtime"): the
// live effect's level, bypass and filter curve (its buffer 10, one linear
// gain per bin with the level folded in), drawn with the mouse over the
// input spectrum; ".frf" presets with their raw ".frfx" curves, and ".dhf"
// filter files with ".dhfx" curves. Everything is applied to the running
// effect at once. Main thread; the audio thread reads the same parameters
// and curve without a lock.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

class TDspParamAccessor;
class TDspEngineContext;

constexpr int kEditorCurveBins = 1024;

// The editor's per-context display state.
struct FftEditorState {
  float LevelFigure = 0.0f;
  float appliedLevelFactor = 1.0f;
  LONG fftSize = 2048;
  LONG graphReady = 0;
  LONG curveChanged = 0;
  short Drawmode = 1, Notes_vs_kHz = 1, Freq_lin_vs_log = 2, dB_lin_vs_log = 2;
  float Scrollx = 0, Scrolly = 0, Zoomx = 0;
  float displaySpectrum[kEditorCurveBins] = {};
  float thresholdLine[kEditorCurveBins] = {};
};

// Parameters 7, 16, 17, 19-23 into the display state.
void DspSyncGraphSettings(TDspParamAccessor* p, FftEditorState* s);
// Folds the level (parameter 7, clamped to -40..20 dB; a negative level
// attenuates one dB more) into the curve: the first 1024 gains are divided
// by the applied factor (parameter 9) and multiplied by the new one, which
// becomes parameter 9. Nothing when the factor is unchanged.
void DspApplyLevelFigure(TDspParamAccessor* p, FftEditorState* s);
// The display: analysis - t (t = 10^(0.02 parameter 0) - 1, 0 here), or
// 0.0001 when not positive; the threshold line "SpektrMin" + t.
LONG DspPrepareHissDisplay(TDspParamAccessor* p, FftEditorState* s);
// The level edit: the whole number of the text (at most 9 characters, 0
// when it is none) into parameter 7, clamped to -40..20. Returns the value.
float FftEditorLevelFromText(TDspParamAccessor* p, const char* text);

// Preset list entries: string 221 first, the "*.frf" names without
// extension, the "*.dhf" names followed by ".dhf", each text once (case
// ignored).
std::vector<std::string> FftEditorPresetEntries(const std::string& folder);
// Loads the list entry (index 0, " " and string 221 load nothing); false
// when nothing was loaded.
bool LoadFftEditorPresetEntry(TDspParamAccessor* p, FftEditorState* s, const std::string& folder, LONG index,
                              const std::string& text);
// Loads a chosen file: its curve file is the path followed by "x" (used
// when it exists); section "Dehisser" for a ".dhf" path.
void LoadFftEditorPresetFile(TDspParamAccessor* p, FftEditorState* s, const std::string& path);
// Saves the keys and the 4096-byte curve file; false when a write failed.
bool SaveFftEditorPreset(TDspParamAccessor* p, const std::string& path);
// Deletes folder/text.frf and folder/text.frfx.
void DeleteFftEditorPresetFiles(const std::string& folder, const std::string& text);
// The flat curve at 0 dB.
void ResetFftEditorFilter(TDspParamAccessor* p, FftEditorState* s);

// The pixel columns a curve drag's move repaints: graph edges left and
// right, the previous and the new x, the bins visible and the frequency
// axis (parameter 22: 2 logarithmic, 1 linear). Up to three spans
// (first, last) into `spans`; returns how many (0 for another axis).
int FftEditorMoveSpans(LONG left, LONG right, LONG prevX, LONG lastX, LONG binsVisible, LONG axis,
                       LONG spans[3][2]);

// Runs the editor on a context whose FFT filter editor was opened
// (`ShowFftFilterEditor`): 1 OK, 2 Cancel, -1 when it could not be shown.
int RunFftFilterEditor(TDspEngineContext* context);
