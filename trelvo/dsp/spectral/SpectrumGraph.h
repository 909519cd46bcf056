// The filter-curve and spectrum graph of the FFT filter dialog: the current
// slot's spectrum, filtered spectrum and filter curve over a linear or
// logarithmic frequency axis, a level axis (linear or dB) and a dB axis for
// the filter, painted through an off-screen bitmap; the filter curve (or
// the wanted spectrum) is drawn with the left mouse button. One program-wide
// state; main thread.
#pragma once

#include "host/base/Types.h"

struct SpectrumGraphState {
  LONG L = 0, T = 0, R = 0, B = 0;  // graph rectangle, dialog client coordinates
  LONG fftSize = 2048;
  LONG projectRate = 44100;
  float zoomPercentX = 0, scrollPercentX = 0, binsVisible = 0, pixelsPerBin = 0, scrollRangeBins = 0;
  float firstBin = 0, lastBin = 0;
  float octaveCount = 0, visibleOctaves = 0, visibleSpan = 0, spanBase = 0;
  float logK = 0, logPixelFirst = 0, logPixelLast = 0, logPixelOne = 0, logPixelHalf = 0, logStretch = 1;
  float levelZoom = 1, levelOffset = 0, levelScale = 1, levelLogOffset = 0, levelPeakFactor = 1.0f;
  float filterZeroY = 0, filterPixelsPerDb = 1;
  // Zoom buttons: step 0 ... 10, the step kept by the All / Max toggles,
  // whether one of them is in force, and the bin kept at the left edge.
  float zoomStep = 0, savedZoomStep = 0, leftEdgeBin = 0;
  LONG zoomToggled = 0;
  LONG notesWanted = 0;  // the Notes button is chosen (shown on the logarithmic axis)
  float drawnCurve[1000] = {};
  SHORT mouseDown = 0, dragActive = 0, dragLastX = 0, dragLastY = 0, dragPrevX = 0, dragStartX = 0;
  LONG curveChanged = 0;
  // The settings at the last paint.
  unsigned char snapshot[128] = {};
  HPEN spectrumPen = nullptr, filteredPen = nullptr, filterPen = nullptr, gridPen = nullptr, framePen = nullptr;
  HBRUSH backBrush = nullptr, marginBrush = nullptr;
};

extern SpectrumGraphState g_Graph;

// Takes the graph rectangle from the dialog's control 507 and makes the pens.
void CreateGraphGdiObjects(HWND dialog);
void FreeGraphGdiObjects();
void CalcGraphScale();
void CalcFilterScale();
float LevelToGraphY(float magnitude);
// Bin at client x, and x of a bin.
float GraphBinAt(float x);
float GraphXOfBin(float bin);
// Repaints the graph span [xFrom, xTo] into the window.
void PaintGraph(LONG xFrom, LONG xTo, HWND window);
int GraphSettingsChanged();
void SnapshotGraphSettings();
void ClearDrawnCurve();
void BeginCurveDrag(HWND window, LONG y, LONG x);
void TrackCurveDrag(HWND window, LONG y, LONG x);
void EndCurveDrag(HWND window);
// The drawn pixels become gains (or wanted magnitudes) of the bins under them.
void ApplyDrawnCurve();
// `zoomStep` 0 ... 10 into `Zoomx`.
void ZoomStepToZoomx(float zoomStep);
// After a zoom change: `Scrollx` such that `leftEdgeBin` stays at the left edge.
void RecalcScrollForZoom();
// The zoom buttons: -1 out, +1 in, 0 "All" (the whole band), 10 "Max"
// (the largest zoom), the last two toggling back to the step before.
void ZoomButton(int button);
// The name of a semitone (0 = A 880 Hz) given as text ("-69." ... "72."):
// letter, octave, then "#" for a sharp ("C0", "C0#", "A5"); two blanks for
// -87 ... -70, nothing otherwise. out holds at least 8 characters.
void NoteNameForSemitone(const char* text, char* out);
