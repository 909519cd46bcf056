// The drawing side of one visualisation: turns a collector's contents into
// an oscilloscope, phase correlation, peak meter, spectroscope or
// spectrogram inside a rectangle of a device context. Drawing is
// incremental: traces are erased by redrawing the previous one in the
// background colour, bars repaint from the lowest pixel that changed, the
// spectrogram adds one column per pass.
#pragma once

#include <vector>

#include "host/base/Types.h"
#include "trelvo/skin/OsciWindows.h"

struct OsciCollector;

enum : LONG {
  OSCI_MODE_SCOPE = 0,
  OSCI_MODE_PHASE = 1,
  OSCI_MODE_PEAK = 2,
  OSCI_MODE_SPECTRUM = 3,
  OSCI_MODE_SPECTROGRAM = 4,
};

struct OsciDisplay {
  LONG kind = 1;  // 1 playback, 2 record
  LONG mode = 0;
  LONG lastDraw = 0;
  bool readouts = false;
  bool captions = false;
  std::vector<LONG> prevBar, prevRms;  // per channel
  OsciSettings* settings = nullptr;    // the live record or &copy
  OsciSettings copy;
  SHORT trace[4096] = {};
  LONG traceCount = 0;  // rows (oscilloscope) or points (phase) held
  LONG bands = 0;
  std::vector<float> centre, value, holdBase, hold;
  std::vector<LONG> bandPrev, holdTime;
  SHORT left = 0, top = 0, right = 0, bottom = 0;
  SHORT gridX = 0, gridY = 0, divY = 1, divX = 1, centreRow = 0, centreCol = 0;
  LONG scopeState = 0;  // 0 nothing drawn, 1 triggered, 2 untriggered
  LONG lastScopeFeed = 0;
  LONG rate = 44100;
  LONG spectrogramColumn = 0;
  COLORREF colors[256] = {};
  bool layoutValid = false;

  const OsciSettings& s() const { return *settings; }
  LONG width() const { return right - left; }
  LONG height() const { return bottom - top; }
};

// index is the record number 1..3 (playback) or 1 (record); playback 1 works
// on the live record, index 0 (the rack's display) on a copy of it.
void InitOsciDisplay(OsciDisplay* display, LONG index, LONG kind);
void SetOsciBandCount(OsciDisplay* display, LONG n);
void ResetOsciDisplay(OsciDisplay* display, bool full);
void SetOsciDrawRect(OsciDisplay* display, LONG left, LONG top, LONG right, LONG bottom);
bool IsOsciLayoutWide(const OsciDisplay* display);
void BuildOsciColorTable(OsciDisplay* display);
COLORREF OsciRainbowColor(double x);
// Fractions of the dB scale: channel levels against 32768, spectrum values
// against 16384; 0 for a value of 0 or less; not clamped.
double OsciLevelFraction(const OsciSettings& s, double v);
double OsciSpectrumFraction(const OsciSettings& s, double v);

// At most one drawing per 30 ms; `now` < 0 reads the clock.
void DrawOsciDisplay(OsciDisplay* display, HDC dc, LONG frames, LONG now = -1);
void DrawOsciFrame(OsciDisplay* display, HDC dc, bool fill);
void DrawOsciDbScale(OsciDisplay* display, HDC dc, bool wide);
// A bar width of 0 or less is computed from the width and the band count.
void DrawOsciBandLabels(OsciDisplay* display, HDC dc, double barWidth);
void DrawOsciReadouts(OsciDisplay* display, HDC dc, OsciCollector* collector, bool wide);
void DrawOsciReadoutCaptions(OsciDisplay* display, HDC dc, bool wide);

// The label text of a band centre: "%.1f k" from 1000 Hz, else "%.0f".
void FormatOsciFrequency(double hz, char* out, size_t size);
