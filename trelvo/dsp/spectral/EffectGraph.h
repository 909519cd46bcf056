// The effect graph of a spectral DSP context: the analysis spectrum, the
// gain curve and the filtered spectrum of one filter mode drawn over a
// linear or logarithmic frequency axis, a level scale on the left (linear
// or dB) and a filter-gain scale on the right, through an off-screen
// bitmap; curve strokes drawn with the mouse and the zoom steps of the
// frequency axis. All state lives in the context, so every editor opened on
// one effect draws and edits the same picture. Main thread; one program-wide
// lock, tried without waiting, serialises the drawing.
#pragma once

#include <string>

#include "host/base/Types.h"

class TDspEngineContext;
struct ProjektInfo;

// The settings the graph reads, by the keys the editors store them under.
struct EffectGraphSettings {
  LONG Resolution = 2048;
  SHORT Analyse_Precision = 0;
  SHORT Drawmode = 1;         // 1 connected lines, 2 bars from the bottom
  SHORT Freq_lin_vs_log = 2;  // 1 linear, 2 logarithmic
  SHORT dB_lin_vs_log = 2;    // 1 linear amplitude, 2 dB
  float Scrollx = 0, Scrolly = 0, Zoomy_Filter = 0;
  SHORT Zoomx = 0, Zoomy = 490, Notes_vs_kHz = 1, Threshold = -120;
  SHORT Edit_Mode = 2;  // 1 analyse, 2 filter, 3 direct/match
  SHORT Max_Range = 30, Min_Range = -114, Channels = 3, Gitter = 2, Number_Figures = 3;
  LONG Filter_Precision = 0;
  SHORT Analyse_Accuracy = 0, Anal_Frames = 0;
  SHORT Mode = 1;  // 1 static, 2 dynamic start, 3 dynamic end
  SHORT Morph_Mode = 0;
  float Vol = 1.0f, LevelFigure = 0.0f;
  LONG ViewSelector = 1;
};

// The graph's part of the spectral working state.
struct EffectGraphState {
  float Headroom = 1.0f;  // factor on "SpektrMax" for the level scale
  LONG FftSize = 2048;
  LONG ArraysExist = 0;  // the editors draw and edit only when 1
  SHORT StrokeLastY = 0, StrokeSegmentStart = 0, StrokeSegmentEnd = 0, StrokeLastX = 0;
  SHORT StrokeActive = 0;
  SHORT Closing = 0;
  LONG CurveChanged = 0;
};

constexpr int kStrokeColumns = 1000;

// The mapping of bins and levels to pixels, recomputed before every use;
// the zoom fields, the anchor and the stroke columns carry over.
struct GraphScale {
  float VisibleBins = 0, PixelsPerBin = 0, FirstBin = 0, MaxFirstBin = 0, ZoomPercent = 0, LevelZoom = 1;
  float ScrollOffset = 0;
  LONG SampleRate = 44100;
  float LastBin = 0;
  float VisibleOctaves = 0, TotalOctaves = 0, VisibleRatio = 1, MaxFirstLogBin = 0;
  float FirstBinX = 0, LastBinX = 0, OriginX = 0, FullWidthX = 0, LogZoom = 1;
  float LevelScale = 1, LevelOffset = 0;
  SHORT LabelCount = 0;
  float PixelsPerDb = 1, ZeroDbY = 0;
  float ZoomAnchor = 0, ZoomLevel = 0, SavedZoomLevel = 0;
  LONG ZoomToggle = 0;
  float ScreenBinSpan = 0;
  float LevelCorrection = 0;
  float Stroke[kStrokeColumns] = {};
};

// The graph rectangle (window pixels) and its drawing constants.
struct GraphLayout {
  SHORT left = 0, top = 0, savedLeft = 0, savedTop = 0, right = 0, bottom = 0, savedRight = 0, savedBottom = 0;
  COLORREF background = 0, spare = 0, staticFilter = 0, staticAnalysis = 0, staticFiltered = 0;
  COLORREF startFilter = 0, startFiltered = 0, startAnalysis = 0;
  COLORREF endFiltered = 0, endFilter = 0, endAnalysis = 0, grid = 0;
  LONG hzLabels = 6, noteLabels = 12, levelLabels = 6, gainLabels = 8;
};

// The pens and brushes made from the layout's colours.
struct GraphGdiObjects {
  HPEN backgroundPen = nullptr, sparePen = nullptr, gridPen = nullptr, marginPen = nullptr;
  HGDIOBJ previousPen = nullptr;
  HPEN staticFilteredPen = nullptr, staticFilterPen = nullptr, staticAnalysisPen = nullptr;
  HPEN startFilterPen = nullptr, endFilterPen = nullptr, startFilteredPen = nullptr, endFilteredPen = nullptr;
  HPEN startAnalysisPen = nullptr, endAnalysisPen = nullptr;
  HBRUSH backgroundBrush = nullptr, marginBrush = nullptr;
  HGDIOBJ previousBrush = nullptr;
};

struct GraphMouseState {
  SHORT MouseDown = 0;
  HWND Dialog = nullptr;
  ProjektInfo* Project = nullptr;
};

// The compared settings at the last drawing; the scroll positions as whole
// numbers (truncated).
struct DrawnGraphSettings {
  LONG Resolution;
  SHORT Analyse_Precision, Morph_Mode, Drawmode, Freq_lin_vs_log, dB_lin_vs_log, Scrollx, Scrolly, Zoomx, Zoomy;
  float Zoomy_Filter;
  SHORT Analyse_Accuracy, Notes_vs_kHz, Threshold, Max_Range, Min_Range, Channels, Gitter, Number_Figures;
  LONG Filter_Precision;
  SHORT Anal_Frames, Mode;
  float Vol, LevelFigure;
  LONG ViewSelector;
  SHORT Edit_Mode;
};

// The graph records of one context (made with the spectral context types).
struct DspEffectGraph {
  EffectGraphSettings Settings;
  EffectGraphState State;
  GraphScale Scale;
  GraphLayout Layout;
  GraphGdiObjects Gdi;
  GraphMouseState Mouse;
  DrawnGraphSettings Drawn{};
};

DspEffectGraph* NewEffectGraph();
void DeleteEffectGraph(DspEffectGraph* g);

// ---- Scales and drawing ------------------------------------------------------------------------

void CalcGraphScale(TDspEngineContext* c);
void CalcFilterScale(TDspEngineContext* c);
float LevelToY(TDspEngineContext* c, float level, bool clamp);
// The bin under a window x, and the level and gain under a y (the inverses
// of the scales; the scales must have been computed).
float GraphBinUnderX(const TDspEngineContext* c, float x);
float GraphLevelUnderY(const TDspEngineContext* c, float y);
float GraphGainUnderY(const TDspEngineContext* c, float y);

// Redraws the strip x0 ... x1 of the graph (the whole graph when it covers
// it) into the window; `passes` < 1 draws neither axes nor curves. The
// overrides stand in for the static analysis and filtered spectra.
void DrawEffectGraph(TDspEngineContext* c, HWND window, LONG x0, LONG x1, LONG passes = 1,
                     const float* analysisOverride = nullptr, const float* filteredOverride = nullptr);
void DrawFrequencyAxis(TDspEngineContext* c, HDC dc, LONG x0, LONG x1);
void DrawLevelAxes(TDspEngineContext* c, HDC dc, LONG x0, LONG x1);
// One spectrum (level scale) or gain curve (filter-gain scale) of `count`
// floats with the selected pen; values past `count` read as 0.
void DrawSpectrumCurve(TDspEngineContext* c, HDC dc, const float* values, LONG count, LONG x0, LONG x1);
void DrawFilterCurve(TDspEngineContext* c, HDC dc, const float* gains, LONG count, LONG x0, LONG x1);

int GraphSettingsChanged(TDspEngineContext* c);
void RememberDrawnSettings(TDspEngineContext* c);
// The layout's colours into pens and brushes (the old ones freed first).
void CreateGraphGdiObjects(TDspEngineContext* c);
void FreeGraphGdiObjects(TDspEngineContext* c);
// Semitone 0 is A 880 Hz: "A5"; -69 "C0", -68 "C0#"; -87 ... -70 two
// blanks; outside -87 ... 72 no text.
std::string NoteNameOfSemitone(int semitone);

// ---- Curve strokes and zoom ------------------------------------------------------------------

void BeginCurveStroke(TDspEngineContext* c, HWND window, LONG y, LONG x);
void TraceCurveStroke(TDspEngineContext* c, HWND window, LONG y, LONG x);
void ApplyCurveStroke(TDspEngineContext* c);
void ClearCurveStroke(TDspEngineContext* c);
void EndCurveStroke(TDspEngineContext* c, HWND window);
void ApplyZoomLevel(TDspEngineContext* c);
void ScrollToZoomAnchor(TDspEngineContext* c);

// The editors' sequences around these operations: a left button down, a
// move with the button down and the button going up over the dialog (the
// graph redrawn as the strokes change it), and the zoom buttons (-1 out,
// +1 in, 0 "All", 10 "Max"). The zoom returns true when the graph changed
// ("Scrollx" then holds the new scroll position).
void GraphButtonDown(TDspEngineContext* c, HWND window, LONG x, LONG y);
void GraphMouseMove(TDspEngineContext* c, HWND window, LONG x, LONG y);
void GraphButtonUp(TDspEngineContext* c, HWND window, LONG x, LONG y);
bool GraphZoomButton(TDspEngineContext* c, HWND window, int button);

// The analysis, curve and filtered spectrum of the graph's current mode.
float* GraphModeArray(TDspEngineContext* c, int which, LONG* floats);
