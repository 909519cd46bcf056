/*
 * Draws a level meter, waveform, phase, spectrum or spectrogram view into a device context, using
 * the values of the collector that matches the display's kind. InitOsciDisplay selects the
 * settings and sizes the band arrays, and SetOsciDrawRect turns a rectangle into scale factors;
 * DrawOsciDisplay draws nothing until such a rectangle has been set. It limits the rate and passes
 * control to one drawing routine per mode. Bars, waveform and phase are drawn incrementally: the
 * display remembers what it last put on screen, so that memory and the visible pixels must agree.
 * ResetOsciDisplay drops the memory, and DrawOsciFrame paints the background and the grid.
 */
#include "trelvo/skin/OsciDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/afx/Afx.h"
#include "host/mm/Timer.h"
#include "trelvo/skin/Visualisation.h"

namespace {

constexpr COLORREF kLabelColor = 0x0F0F0F;
constexpr COLORREF kMarkColor = 0x007F7F;

// A negative argument means "read the clock". The mask keeps the reading in 31 bits, so a clock
// value can't itself be negative.
LONG Now(LONG now) { return now < 0 ? static_cast<LONG>(timeGetTime() & 0x7FFFFFFF) : now; }

// Right and bottom are exclusive. Empty or reversed rectangles are skipped, so callers can pass a
// bar of zero height without checking it.
void Fill(HDC dc, LONG l, LONG t, LONG r, LONG b, COLORREF color) {
  if (r <= l || b <= t) return;
  const RECT rc{l, t, r, b};
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(dc, &rc, brush);
  ::DeleteObject(brush);
}

// The small label font of the scales, made once.
HFONT LabelFont() {
  static HFONT font =
      ::CreateFont(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "MS Sans Serif");
  return font;
}

// Selects the label font for the lifetime of the object and puts the previous font back at the end
// of the scope, on early returns too.
struct LabelFontIn {
  HDC dc;
  HGDIOBJ old;
  explicit LabelFontIn(HDC d) : dc(d), old(::SelectObject(d, LabelFont())) {}
  ~LabelFontIn() { ::SelectObject(dc, old); }
};

// Text is cut at x + clip. The clip height comes from the measured text, so only the width has to
// be chosen by the caller.
void Label(HDC dc, LONG x, LONG y, const char* text, COLORREF color = kLabelColor, LONG clip = 40) {
  LabelFontIn font(dc);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, color);
  SIZE size{};
  const int n = static_cast<int>(std::strlen(text));
  ::GetTextExtentPoint32(dc, text, n, &size);
  const RECT rc{x, y, x + clip, y + size.cy};
  ::ExtTextOut(dc, x, y, ETO_CLIPPED, &rc, text, static_cast<UINT>(n), nullptr);
}

// Measures in the same font that Label draws with, so positions computed from it fit the drawn
// text.
SIZE Extent(HDC dc, const char* text) {
  LabelFontIn font(dc);
  SIZE size{};
  ::GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
  return size;
}

double Clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

double Db(double v, double ref) { return 20.0 * std::log10(v / ref); }

// A run of one colour along a bar: positions [from, to) from its base.
struct BarGeometry {
  bool horizontal;
  // Both ends belong to the bar, which is why BarRun adds one to a1 for the exclusive edge of
  // Fill.
  LONG a0, a1;  // across the bar (columns of a vertical bar, rows of a horizontal one)
  LONG base;    // the pixel of position 0 (bottom row or left column)
};

// Maps positions to pixels; a vertical bar grows upwards from its base. With base 99, the run [0,
// 10) fills rows 90 to 99.
void BarRun(HDC dc, const BarGeometry& g, LONG from, LONG to, COLORREF color) {
  if (to <= from) return;
  if (g.horizontal)
    Fill(dc, g.base + from, g.a0, g.base + to, g.a1 + 1, color);
  else
    Fill(dc, g.a0, g.base - to + 1, g.a1 + 1, g.base - from + 1, color);
}

// Draws a bar of length S from the lowest changed position up.
void DrawBar(OsciDisplay* d, HDC dc, const BarGeometry& g, LONG S, double peakFraction, double holdFraction,
             double rmsFraction, bool showRms, bool showHold, LONG* prevL, LONG* prevR) {
  const OsciSettings& s = d->s();
  if (S < 2) return;
  // The level stops at S - 2 so that the mark pixel at position L still fits inside the bar. With
  // S = 100 and a fraction of 0.5, positions 0 to 49 are coloured and 50 is the mark.
  const LONG L = std::clamp<LONG>(static_cast<LONG>(S * Clamp01(peakFraction)), 0, S - 2);
  const LONG H = std::clamp<LONG>(static_cast<LONG>(S * Clamp01(holdFraction)), 0, S - 1);
  const LONG R = std::clamp<LONG>(static_cast<LONG>(S * Clamp01(rmsFraction)), 0, S - 1);
  // Pixels below both the old and the new level are already right and stay untouched. Going from
  // 50 to 60, drawing starts at 50 and covers the old mark; everything above is repainted, so a
  // moved hold mark disappears as well.
  LONG start = std::min(L, *prevL);
  // The old RMS line lies inside the coloured part, so drawing must start low enough to cover it
  // as well as the new one.
  if (showRms) start = std::min(start, std::min(R, prevR ? *prevR : R));
  bool anyAbove = *prevL > 0 || (showRms && prevR && *prevR > 0);
  // Zero previous lengths, as after a reset, mean that nothing on screen can be relied on, so the
  // whole bar is painted.
  if (!anyAbove) start = 0;
  // Grid positions: every 10 dB above the minimum.
  const double range = static_cast<double>(s.OsciPeakMax - s.OsciPeakMin);
  LONG grid[64];
  int grids = 0;
  // With a range of -60 to 0 and S = 100 the lines fall on positions 16, 33, 50, 66 and 83. The
  // count is capped by the size of the array.
  if ((s.OsciFlags & OSCI_FLAG_GRID) && range > 0)
    for (LONG dB = s.OsciPeakMin + 10; dB < s.OsciPeakMax && grids < 64; dB += 10)
      grid[grids++] = static_cast<LONG>(S * (dB - s.OsciPeakMin) / range);
  auto isGrid = [&](LONG p) {
    for (int i = 0; i < grids; ++i)
      if (grid[i] == p) return true;
    return false;
  };
  LONG p = start;
  // The order of the tests is the drawing priority: RMS line, level colours, level mark, hold
  // mark, grid, background. Every branch advances p by at least one, so the loop ends.
  while (p < S) {
    if (showRms && (p == R || p == R + 1)) {
      BarRun(dc, g, p, p + 1, s.OsciRmsColor);
      ++p;
    } else if (p < L) {
      // Below the level: the colour table by position, one run per entry.
      const LONG idx = p * 256 / S;
      // Bars longer than 256 pixels have several positions per table entry; joining them saves
      // fills. At S = 512 positions 0 and 1 share entry 0. The run stops before the RMS line so
      // that the line keeps its own colour.
      LONG q = p + 1;
      while (q < L && q * 256 / S == idx && !(showRms && (q == R || q == R + 1))) ++q;
      BarRun(dc, g, p, q, d->colors[std::min<LONG>(idx, 255)]);
      p = q;
    } else if (p == L) {
      BarRun(dc, g, p, p + 1, kMarkColor);
      ++p;
    } else if (p >= H - 1 && p <= H + 1) {
      // With the hold switched off its three pixels are still painted, in the background colour,
      // so no old mark stays behind.
      BarRun(dc, g, p, p + 1, showHold ? d->colors[std::min<LONG>(p * 256 / S, 255)] : s.OsciBackColor);
      ++p;
    } else if (isGrid(p)) {
      BarRun(dc, g, p, p + 1, s.OsciGridColor);
      ++p;
    } else {
      // The background run ends before the next grid, hold or RMS pixel, which the following
      // passes then draw.
      LONG q = p + 1;
      while (q < S && !isGrid(q) && !(q >= H - 1 && q <= H + 1) && !(showRms && (q == R || q == R + 1))) ++q;
      BarRun(dc, g, p, q, s.OsciBackColor);
      p = q;
    }
  }
  *prevL = L;
  if (prevR) *prevR = R;
}

// Serves both the peak meter, with one bar per channel, and the logarithmic spectrum, with one bar
// per band. Only the peak meter can lie on its side.
void DrawBars(OsciDisplay* d, HDC dc, OsciCollector* c) {
  const OsciSettings& s = d->s();
  const bool peakMeter = d->mode == OSCI_MODE_PEAK;
  const LONG bars = peakMeter ? c->channels : d->bands;
  if (bars < 1) return;
  const bool wide = peakMeter && IsOsciLayoutWide(d);
  const bool showRms = peakMeter && (s.OsciFlags & OSCI_FLAG_RMS);
  const bool showHold = !(s.OsciFlags & OSCI_FLAG_NO_HOLD);
  // The remembered lengths are sized by ResetOsciDisplay. If the collector has gained channels
  // since then, nothing is drawn until the next reset, because the loops below index these arrays
  // per channel.
  if (peakMeter && static_cast<LONG>(d->prevBar.size()) < bars) return;
  if (wide) {
    // The row height stays fractional so that rounding is spread over the bars. With top 10,
    // height 60 and two channels the bars cover rows 11 to 39 and 41 to 69.
    const double t = std::max(1.0, static_cast<double>(d->height()) / bars);
    for (LONG i = 0; i < bars; ++i) {
      BarGeometry g{true, static_cast<LONG>(i * t + d->top + 1), static_cast<LONG>((i + 1) * t + d->top - 1), d->left};
      const OsciChannelStats& st = c->stats[i];
      DrawBar(d, dc, g, d->width(), OsciLevelFraction(s, st.peak), OsciLevelFraction(s, st.hold),
              OsciLevelFraction(s, st.smoothedRms), showRms, showHold, &d->prevBar[i], &d->prevRms[i]);
    }
  } else {
    double w = std::max(1.0, static_cast<double>(d->width()) / bars);
    // Narrow bars get a whole width, otherwise rounding would make neighbours visibly uneven. 170
    // pixels for 60 bands give 2.83, which becomes 2.
    if (w <= 5) w = std::trunc(w);
    for (LONG i = 0; i < bars; ++i) {
      // Wider bars leave a gap: at a width of 4 the first bar covers columns 1 to 3 counted from
      // the left edge, and column 0 stays free.
      LONG a0 = static_cast<LONG>(i * w + d->left) + (w > 2 ? 1 : 0);
      LONG a1 = static_cast<LONG>((i + 1) * w + d->left) - (w > 3 ? 1 : 0);
      // The width is at least one pixel, so there can be more bands than columns; bars that would
      // pass the right edge are left out.
      if (static_cast<LONG>((i + 1) * w + d->left) > d->right) break;
      if (a1 >= d->right) a1 = d->right - 1;
      BarGeometry g{false, a0, a1, d->bottom - 1};
      if (peakMeter) {
        const OsciChannelStats& st = c->stats[i];
        DrawBar(d, dc, g, d->height(), OsciLevelFraction(s, st.peak), OsciLevelFraction(s, st.hold),
                OsciLevelFraction(s, st.smoothedRms), showRms, showHold, &d->prevBar[i], &d->prevRms[i]);
      } else {
        // Bands have no RMS value, so the null pointer tells DrawBar that there is no earlier RMS
        // line to remember.
        DrawBar(d, dc, g, d->height(), OsciSpectrumFraction(s, d->value[i]), OsciSpectrumFraction(s, d->hold[i]), 0,
                false, showHold, &d->bandPrev[i], nullptr);
      }
    }
  }
  // The scale comes after the bars, which would otherwise paint over its lines.
  if (s.OsciFlags & OSCI_FLAG_GRID) {
    DrawOsciDbScale(d, dc, wide);
    if (!peakMeter) {
      // Must give the same width as the bar loop above, or the labels drift away from their bars.
      double w = std::max(1.0, static_cast<double>(d->width()) / bars);
      if (w <= 5) w = std::trunc(w);
      DrawOsciBandLabels(d, dc, w);
    }
  }
  if (peakMeter && d->readouts) DrawOsciReadouts(d, dc, c, wide);
}

void DrawScope(OsciDisplay* d, HDC dc, OsciCollector* c, LONG frames) {
  const OsciSettings& s = d->s();
  const LONG values = std::min<LONG>(std::min(frames, c->scopeFrames) * 2, kOsciScopeValues);
  // Looks for a rising zero crossing to start from, so that a steady wave stands still: first a
  // negative value, then the first one of at least 1. In 5, 3, -2, -1, 0, 4 the trace starts at
  // the 4.
  LONG i = 0;
  while (i < values && c->scope[i] >= 0) ++i;
  while (i < values && c->scope[i] < 1) ++i;
  bool untriggered = false;
  LONG start = i;
  // Without a crossing the trace starts at the first value. A crossing at index 100 or later is
  // drawn only when the last drawn trace was triggered as well (scopeState 1).
  if (i >= values) {
    start = 0;
    untriggered = true;
  } else if (i >= 100 && d->scopeState != 1) {
    return;  // the old trace stays until a near trigger is drawn
  }
  HPEN back = ::CreatePen(PS_SOLID, 1, s.OsciBackColor);
  HPEN wave = ::CreatePen(PS_SOLID, 1, s.OsciWaveColor);
  const bool bold = s.OsciFlags & OSCI_FLAG_BOLD;
  auto path = [&](LONG shift) {
    if (d->traceCount < 1) return;
    ::MoveToEx(dc, d->left, d->trace[0] + shift, nullptr);
    for (LONG k = 1; k < d->traceCount; ++k) {
      const LONG x = d->left + k - 1;
      if (d->trace[k] == 0)
        ::MoveToEx(dc, d->left, 0, nullptr);
      else
        ::LineTo(dc, x, d->trace[k] + shift);
    }
  };
  HGDIOBJ old = ::SelectObject(dc, back);
  // The old trace is erased by drawing it again in the background colour, so this must happen
  // before the trace array is overwritten. State 0 means there is no trace to erase.
  if (d->scopeState != 0) {
    path(0);
    if (bold) path(1);
  }
  ::SelectObject(dc, old);
  // Erasing also cuts through the grid lines, so the grid is renewed before the new trace goes on
  // top.
  if (s.OsciFlags & OSCI_FLAG_GRID) DrawOsciFrame(d, dc, false);
  // For a height of 200, divY is 655 and the value 32768 lies 50 rows from the centre, a quarter
  // of the height. With a maximum of 0 dB the doubling moves it to the edge.
  const LONG scale = s.OsciPeakMax == 0 ? 2 : 1;
  auto row = [&](LONG v) { return static_cast<SHORT>(v / d->divY * scale + d->centreRow); };
  LONG k = start;
  LONG n = 0;
  // The first value is stored twice: once as the point the pen moves to, and again by the loop as
  // the first column. Each further column takes one value.
  d->trace[n++] = row(start < values ? c->scope[start] : 0);
  for (LONG x = d->left; x < d->right && n < 4096; ++x) {
    if (k >= values) break;
    d->trace[n++] = row(c->scope[k++]);
  }
  d->traceCount = n;
  old = ::SelectObject(dc, wave);
  path(0);
  if (bold) path(1);
  ::SelectObject(dc, old);
  ::DeleteObject(back);
  ::DeleteObject(wave);
  // 1 records a triggered trace and 2 an untriggered one; the next call uses this for erasing and
  // for the late trigger test.
  d->scopeState = untriggered ? 2 : 1;
}

void DrawPhase(OsciDisplay* d, HDC dc, OsciCollector* c, LONG frames) {
  const OsciSettings& s = d->s();
  if (s.OsciFlags & OSCI_FLAG_GRID) DrawOsciFrame(d, dc, false);
  // Each pair takes two entries of the trace array, so 2048 pairs use 4096 entries. traceCount
  // counts pairs here, but single points in DrawScope.
  const LONG pairs = std::min<LONG>(std::min(frames, c->scopeFrames), 2048);
  for (LONG k = 0; k < pairs; ++k) {
    if (k < d->traceCount) ::SetPixelV(dc, d->trace[2 * k], d->trace[2 * k + 1], s.OsciBackColor);
    const LONG l = c->scope[2 * k], r = c->scope[2 * k + 1];
    // Equal channels cancel horizontally and form a vertical line through the centre; a signal in
    // one channel alone runs along a diagonal.
    const LONG x = d->centreCol + (r - l) / d->divX;
    const LONG y = d->centreRow - (l + r) / d->divY;
    ::SetPixelV(dc, x, y, s.OsciWaveColor);
    d->trace[2 * k] = static_cast<SHORT>(x);
    d->trace[2 * k + 1] = static_cast<SHORT>(y);
  }
  // Points beyond this block are still on screen, so the larger count is kept and a later, longer
  // block can erase them.
  d->traceCount = std::max(d->traceCount, pairs);
}

void DrawLinearSpectrum(OsciDisplay* d, HDC dc, OsciCollector* c) {
  const OsciSettings& s = d->s();
  const LONG N = c->N;
  if (N < 2) return;
  const LONG C = std::min<LONG>(d->width(), N / 2);
  const bool grid = s.OsciFlags & OSCI_FLAG_GRID;
  LONG khz = 2;
  // Transform index of a frequency in kHz: 2 kHz at N = 1024 and a rate of 44100 gives 46.
  auto binOf = [&](LONG k) { return static_cast<LONG>(k * 1000.0 * N / d->rate); };
  LONG nextBin = binOf(khz);
  for (LONG i = 0; i < C; ++i) {
    // Every column is painted over its full height, the bar below and the rest above, so this view
    // needs no remembered lengths.
    const LONG h = static_cast<LONG>(d->height() * Clamp01(OsciSpectrumFraction(s, c->transform[i])));
    const LONG x = d->left + i;
    Fill(dc, x, d->bottom - h, x + 1, d->bottom, s.OsciWaveColor);
    COLORREF rest = s.OsciBackColor;
    // The frequency line replaces the background colour only above the bar, so the spectrum stays
    // unbroken.
    if (grid && i == nextBin) {
      rest = s.OsciGridColor;
      khz += 2;
      nextBin = binOf(khz);
    }
    Fill(dc, x, d->top, x + 1, d->bottom - h, rest);
  }
  if (grid) {
    DrawOsciDbScale(d, dc, false);
    char text[16];
    for (LONG k = 2;; k += 2) {
      const LONG bin = binOf(k);
      if (bin > C) break;
      std::snprintf(text, sizeof text, "%ld kHz", static_cast<long>(k));
      Label(dc, d->left + bin, d->bottom + 2, text);
    }
  }
}

void DrawSpectrogram(OsciDisplay* d, HDC dc, OsciCollector* c) {
  const OsciSettings& s = d->s();
  const bool log = s.OsciFlags & OSCI_FLAG_LOG_FREQ;
  LONG rowHeight = 1, rows;
  if (log) {
    // Each band gets the same whole number of pixel rows. A height of 130 with 60 bands gives 2
    // rows per band and leaves 10 rows at the top unused.
    rowHeight = std::max<LONG>(1, d->height() / std::max<LONG>(1, d->bands));
    rows = std::min<LONG>(d->height() / rowHeight, d->bands);
  } else {
    rows = std::min<LONG>(d->height(), c->N / 2);
  }
  // Each call adds one column to the right of the last and goes back to the left edge when the
  // area is full, so older columns stay until they are overwritten.
  LONG x = d->left + d->spectrogramColumn + 1;
  d->spectrogramColumn += 1;
  if (x >= d->right) {
    d->spectrogramColumn = 0;
    x = d->left;
  }
  for (LONG i = 0; i < rows; ++i) {
    const double v = log ? d->value[i] : c->transform[i];
    // A fraction of 1 would give index 256, one past the end of the colour table, hence the limit.
    const LONG idx = std::min<LONG>(255, static_cast<LONG>(256 * Clamp01(OsciSpectrumFraction(s, v))));
    if (log) {
      const LONG top = d->bottom - (i + 1) * rowHeight;
      Fill(dc, x, top, x + 1, top + rowHeight, d->colors[idx]);
    } else {
      ::SetPixelV(dc, x, d->bottom - i, d->colors[idx]);
    }
  }
  // Marks the writing position, dividing the newest column from the older picture to its right.
  if (x < d->right) Fill(dc, x + 1, d->bottom - rows * rowHeight + 1, x + 2, d->bottom, kMarkColor);
  if (s.OsciFlags & OSCI_FLAG_GRID) {
    char text[16];
    if (log && rows >= 6) {
      // Names every sixth band, beginning with index 5, at the height of its row; fewer than six
      // rows get no labels.
      for (LONG i = 5; i < rows; i += 6) {
        FormatOsciFrequency(d->centre[i], text, sizeof text);
        Label(dc, d->right + 1, d->bottom - (i + 1) * rowHeight - 4, text);
      }
    } else if (!log && c->N > 0) {
      for (LONG k = 1;; ++k) {
        const LONG bin = static_cast<LONG>(k * 1000.0 * c->N / d->rate);
        if (bin > rows) break;
        std::snprintf(text, sizeof text, "%ld kHz", static_cast<long>(k));
        Label(dc, d->right + 1, d->bottom - bin - 4, text);
      }
    }
  }
}

}  // namespace

// Position of a level between the configured minimum and maximum, with 32768 as 0 dB. The result
// can lie outside 0 to 1, and the callers here clamp it. For -60 to 0, the value 16384 gives about
// 0.9.
double OsciLevelFraction(const OsciSettings& s, double v) {
  if (v <= 0 || s.OsciPeakMax == s.OsciPeakMin) return 0;
  return (Db(v, 32768.0) - s.OsciPeakMin) / (s.OsciPeakMax - s.OsciPeakMin);
}

// As OsciLevelFraction, but with 16384 as 0 dB.
double OsciSpectrumFraction(const OsciSettings& s, double v) {
  if (v <= 0 || s.OsciPeakMax == s.OsciPeakMin) return 0;
  return (Db(v, 16384.0) - s.OsciPeakMin) / (s.OsciPeakMax - s.OsciPeakMin);
}

// Changes to thousands from 1000 on: 440 becomes "440" and 2500 becomes "2.5 k".
void FormatOsciFrequency(double hz, char* out, size_t size) {
  if (hz >= 1000)
    std::snprintf(out, size, "%.1f k", hz / 1000.0);
  else
    std::snprintf(out, size, "%.0f", hz);
}

void InitOsciDisplay(OsciDisplay* d, LONG index, LONG kind) {
  if (!d) return;
  d->kind = kind;
  // Recording displays use record 3; the others use records 0 to 2 for index 1 to 3, and an index
  // outside that range is clamped.
  const int record = kind == OSCI_KIND_RECORD ? 3 : std::clamp<LONG>(index, 1, 3) - 1;
  d->copy = GetOsciRecord(record);
  // The first playback display works on the shared record itself; the others point to the copy
  // inside their own object. An initialised display must therefore not be copied or moved
  // bytewise, since the pointer would still lead to the old object.
  d->settings = kind == OSCI_KIND_PLAYBACK && index == 1 ? &GetOsciRecord(0) : &d->copy;
  d->mode = 0;
  d->readouts = false;
  // Set back by the minimum interval so that the first draw is not held off.
  d->lastDraw = Now(-1) - 30;
  // A count of zero makes SetOsciBandCount allocate even if the configured number equals an
  // earlier one.
  d->bands = 0;
  SetOsciBandCount(d, 0);
  d->layoutValid = false;
}

void SetOsciBandCount(OsciDisplay* d, LONG n) {
  if (!d || !d->settings) return;
  // A count below 1 asks for the number in the settings.
  if (n < 1) n = d->s().OsciAnalyzerBands;
  // An unchanged count keeps the arrays and their held values; nothing is reset in that case.
  if (n == d->bands && d->bands > 0) return;
  d->bands = std::max<LONG>(1, n);
  const size_t B = static_cast<size_t>(d->bands);
  d->centre.assign(B, 0.0f);
  d->value.assign(B, 0.0f);
  d->holdBase.assign(B, 0.0f);
  d->hold.assign(B, 0.0f);
  d->bandPrev.assign(B, 0);
  d->holdTime.assign(B, 0);
  d->spectrogramColumn = 0;
  d->lastScopeFeed = 0;
  d->scopeState = 0;
  d->rate = 44100;
  BuildOsciColorTable(d);
  for (LONG i = 0; i < d->bands; ++i) d->centre[i] = static_cast<float>(OsciBandFrequency(i, d->bands));
  ResetOsciDisplay(d, true);
}

// Forgets what was drawn, so that the next bars are painted whole and the next trace erases
// nothing. Held band peaks survive unless full is set. The spectrogram column is not touched here.
void ResetOsciDisplay(OsciDisplay* d, bool full) {
  if (!d) return;
  const OsciCollector* c = GetOsciCollector(d->kind);
  if (!c) {
    // Without a collector the arrays are empty; DrawBars depends on their size to know whether it
    // can draw the channels.
    d->prevBar.clear();
    d->prevRms.clear();
  } else if (static_cast<LONG>(d->prevBar.size()) != c->channels) {
    d->prevBar.assign(static_cast<size_t>(c->channels), 0);
    d->prevRms.assign(static_cast<size_t>(c->channels), 0);
  }
  std::fill(d->prevBar.begin(), d->prevBar.end(), 0);
  std::fill(d->prevRms.begin(), d->prevRms.end(), 0);
  std::fill(d->value.begin(), d->value.end(), 0.0f);
  std::fill(d->bandPrev.begin(), d->bandPrev.end(), 0);
  if (full) {
    std::fill(d->holdTime.begin(), d->holdTime.end(), 0);
    std::fill(d->holdBase.begin(), d->holdBase.end(), 0.0f);
    std::fill(d->hold.begin(), d->hold.end(), 0.0f);
  }
  std::memset(d->trace, 0, sizeof d->trace);
  d->traceCount = 0;
  d->scopeState = 0;
  d->lastScopeFeed = 0;
}

void SetOsciDrawRect(OsciDisplay* d, LONG left, LONG top, LONG right, LONG bottom) {
  // A rectangle less than two pixels wide or high is ignored and the earlier layout stays in
  // force.
  if (!d || top + 1 >= bottom || left + 1 >= right) return;
  d->left = static_cast<SHORT>(left);
  d->top = static_cast<SHORT>(top);
  d->right = static_cast<SHORT>(right);
  d->bottom = static_cast<SHORT>(bottom);
  const LONG w = right - left, h = bottom - top;
  d->gridX = static_cast<SHORT>(w / 10);
  // The grid spacing depends on the mode at the time of the call, so the rectangle has to be set
  // again after changing to or from the phase view.
  d->gridY = static_cast<SHORT>(d->mode == OSCI_MODE_PHASE ? h / 10 : h / 8);
  d->divY = static_cast<SHORT>(std::max<LONG>(1, 65536 / std::max<LONG>(1, h / 2)));
  d->divX = static_cast<SHORT>(std::max<LONG>(1, 65536 / std::max<LONG>(1, w / 2)));
  d->centreRow = static_cast<SHORT>(top + h / 2);
  d->centreCol = static_cast<SHORT>(left + w / 2);
  d->layoutValid = true;
}

// A square area counts as upright, and so does a missing display.
bool IsOsciLayoutWide(const OsciDisplay* d) { return d && d->height() < d->width(); }

// Runs from black through blue, green, yellow and magenta to red as x goes from 0 to 1. For x =
// 0.25 a is 64, which gives green 128 and blue 124.
COLORREF OsciRainbowColor(double x) {
  const LONG a = static_cast<LONG>(256 * x);
  LONG r, g, b;
  if (a < 32) {
    r = 0, g = 0, b = 8 * a;
  } else if (a < 96) {
    r = 0, g = 4 * (a - 32), b = 4 * (95 - a);
  } else if (a < 128) {
    r = 8 * (a - 96), g = 252, b = 0;
  } else if (a < 192) {
    r = 252, g = 4 * (191 - a), b = 4 * (a - 128);
  } else if (a < 223) {
    r = 252, g = 0, b = 8 * (222 - a);
  } else {
    r = 252, g = 0, b = 0;
  }
  return RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

// Must run again when the colours, the range or the gradient flag change, because drawing reads
// only the finished table.
void BuildOsciColorTable(OsciDisplay* d) {
  if (!d || !d->settings) return;
  const OsciSettings& s = d->s();
  const double range = static_cast<double>(s.OsciPeakMax - s.OsciPeakMin);
  // The plain scheme changes colour at -6 dB and -0.1 dB. For a range of -60 to 6 entries 1 to 209
  // get the first colour, 210 to 232 the second and 233 to 255 the third; entry 0 is the
  // background.
  const double g1 = range != 0 ? (-6.0 - s.OsciPeakMin) / range : 0;
  const double g2 = range != 0 ? (-0.1 - s.OsciPeakMin) / range : 0;
  for (int i = 0; i < 256; ++i) {
    const double x = i / 256.0;
    if (s.OsciFlags & OSCI_FLAG_GRADIENT)
      d->colors[i] = OsciRainbowColor(x);
    else if (x < 0.001)
      d->colors[i] = s.OsciBackColor;
    else if (x < g1)
      d->colors[i] = s.OsciPeakColor0;
    else if (x >= g2 || g2 <= g1)
      d->colors[i] = s.OsciPeakColor2;
    else
      d->colors[i] = s.OsciPeakColor1;
  }
}

void DrawOsciDisplay(OsciDisplay* d, HDC dc, LONG frames, LONG now) {
  if (!d || !dc || !d->layoutValid) return;
  const LONG t = Now(now);
  // Draws at most once every 30 ms. The second test lets drawing go on after the 31-bit clock has
  // wrapped to a smaller value, which would otherwise block it for a long time.
  if (t - d->lastDraw < 30 && t >= d->lastDraw) return;
  d->lastDraw = t;
  OsciCollector* c = GetOsciCollector(d->kind);
  if (!c) return;
  const OsciSettings& s = d->s();
  switch (d->mode) {
    case OSCI_MODE_SCOPE: DrawScope(d, dc, c, frames); break;
    case OSCI_MODE_PHASE: DrawPhase(d, dc, c, frames); break;
    case OSCI_MODE_PEAK: DrawBars(d, dc, c); break;
    // The logarithmic view shows the display's band values as bars; the linear one reads the
    // collector's transform directly.
    case OSCI_MODE_SPECTRUM:
      if (s.OsciFlags & OSCI_FLAG_LOG_FREQ)
        DrawBars(d, dc, c);
      else
        DrawLinearSpectrum(d, dc, c);
      break;
    case OSCI_MODE_SPECTROGRAM: DrawSpectrogram(d, dc, c); break;
    default: break;
  }
}

// The fill works with the grid switched off too; everything after it needs the grid flag.
void DrawOsciFrame(OsciDisplay* d, HDC dc, bool fill) {
  if (!d || !dc || d->width() <= 0 || d->height() <= 0) return;
  const OsciSettings& s = d->s();
  if (fill) Fill(dc, d->left, d->top, d->right, d->bottom, s.OsciBackColor);
  if (!(s.OsciFlags & OSCI_FLAG_GRID)) return;
  if (d->mode == OSCI_MODE_PEAK) {
    DrawOsciDbScale(d, dc, IsOsciLayoutWide(d));
    return;
  }
  // The spectrogram gets no lines here, since DrawSpectrogram writes its own labels with each
  // column.
  if (d->mode == OSCI_MODE_SPECTRUM || d->mode == OSCI_MODE_SPECTROGRAM) {
    if (d->mode == OSCI_MODE_SPECTRUM) {
      DrawOsciDbScale(d, dc, false);
      if (s.OsciFlags & OSCI_FLAG_LOG_FREQ) DrawOsciBandLabels(d, dc, 0);
    }
    return;
  }
  HPEN pen = ::CreatePen(PS_SOLID, (s.OsciFlags & OSCI_FLAG_BOLD) ? 2 : 1, s.OsciGridColor);
  HGDIOBJ old = ::SelectObject(dc, pen);
  if (d->gridX > 0)
    for (LONG x = d->left; x <= d->right; x += d->gridX) {
      ::MoveToEx(dc, x, d->top, nullptr);
      ::LineTo(dc, x, d->bottom + 1);
    }
  LONG line = 0;
  const SIZE zero = Extent(dc, "0");
  if (d->gridY > 0)
    for (LONG y = d->top; y <= d->bottom; y += d->gridY, ++line) {
      ::MoveToEx(dc, d->left, y, nullptr);
      ::LineTo(dc, d->right + 1, y);
      if (d->mode == OSCI_MODE_SCOPE) {
        const char* text = nullptr;
        if (s.OsciPeakMax == 6)
          text = line == 2 || line == 6 ? "0 db" : line == 3 || line == 5 ? "-6 db" : nullptr;
        else if (s.OsciPeakMax == 0)
          text = line == 2 || line == 6 ? "-6 db" : nullptr;
        if (text) Label(dc, d->right + 2, y - zero.cy / 2, text);
      }
    }
  // The diagonals show where a signal in only the left or only the right channel falls.
  if (d->mode == OSCI_MODE_PHASE) {
    ::MoveToEx(dc, d->left, d->top, nullptr);
    ::LineTo(dc, d->right, d->bottom);
    ::MoveToEx(dc, d->right, d->top, nullptr);
    ::LineTo(dc, d->left, d->bottom);
    Label(dc, d->left + 10, d->top + 1, "L", s.OsciGridColor);
    Label(dc, d->right - 10 - Extent(dc, "R").cx, d->top + 1, "R", s.OsciGridColor);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

void DrawOsciDbScale(OsciDisplay* d, HDC dc, bool wide) {
  if (!d || !dc) return;
  const OsciSettings& s = d->s();
  const double range = static_cast<double>(s.OsciPeakMax - s.OsciPeakMin);
  if (range <= 0) return;
  char text[16];
  // Runs one step past the maximum and caps the value, so the top is labelled even when the range
  // is no multiple of ten: -60 to 6 ends with 0 and then 6.
  for (LONG dB = s.OsciPeakMin; dB < s.OsciPeakMax + 10; dB += 10) {
    const LONG v = std::min(dB, s.OsciPeakMax);
    const double f = (v - s.OsciPeakMin) / range;
    // The ends of the scale get a label but no line, as they coincide with the border of the area.
    const bool edge = v == s.OsciPeakMin || v == s.OsciPeakMax;
    if (wide) {
      const LONG x = static_cast<LONG>(f * d->width() + d->left);
      if (!edge) Fill(dc, x, d->top, x + 1, d->bottom, s.OsciGridColor);
      std::snprintf(text, sizeof text, "%ld dB", static_cast<long>(v));
      Label(dc, x - 2, d->bottom + 2, text);
    } else {
      const LONG y = d->bottom - static_cast<LONG>(f * d->height());
      if (!edge) Fill(dc, d->left, y, d->right, y + 1, s.OsciGridColor);
      std::snprintf(text, sizeof text, v == 0 ? "%ld dB" : "%ld", static_cast<long>(v));
      Label(dc, d->right + 1, y - 2, text);
    }
  }
}

void DrawOsciBandLabels(OsciDisplay* d, HDC dc, double barWidth) {
  if (!d || !dc || d->bands < 1) return;
  const LONG width = d->width();
  double w = barWidth;
  // Without a width from the caller it is derived by the rule DrawBars uses, so the labels match
  // the bars.
  if (w <= 0) {
    w = std::max(1.0, static_cast<double>(width) / d->bands);
    if (w <= 5) w = std::trunc(w);
  }
  if (width < 80) return;
  // Narrow areas name fewer bands, and below 80 pixels none.
  const LONG every = width >= 170 ? 6 : width >= 110 ? 12 : 24;
  LONG previousEnd = -1000;
  char text[16];
  for (LONG band = 5; band < d->bands; band += every) {
    FormatOsciFrequency(d->centre[band], text, sizeof text);
    const LONG x = static_cast<LONG>(w * band + d->left);
    // Skips a label that would touch the previous one. If that one started at 10 and is 20 wide,
    // the next must start at 32 or later.
    if (x <= previousEnd + 1) continue;
    Label(dc, x, d->bottom + 1, text);
    previousEnd = x + Extent(dc, text).cx;
  }
}

void DrawOsciReadouts(OsciDisplay* d, HDC dc, OsciCollector* c, bool wide) {
  if (!d || !dc || !c) return;
  const OsciSettings& s = d->s();
  const bool rms = s.OsciFlags & OSCI_FLAG_RMS;
  const SIZE box = Extent(dc, "+88.8");
  const LONG bars = c->channels;
  char text[32];
  // Zero has no decibel value and gives an empty text, which leaves its box blank. The buffer must
  // hold 16 characters.
  auto dbText = [&](float v, char* out) {
    if (v <= 0)
      out[0] = 0;
    else
      std::snprintf(out, 16, "%4.1f", Db(v, 32768.0));
  };
  auto boxText = [&](LONG l, LONG t, LONG r, LONG b, COLORREF fillColor, const char* value, bool rightAlign) {
    Fill(dc, l, t, r, b, fillColor);
    // The box is filled before this test, so one too small for text still shows its colour,
    // including the red after overs.
    if (!value[0] || r - l < 4 || b - t < 6) return;
    const SIZE e = Extent(dc, value);
    const LONG x = rightAlign ? r - e.cx - 1 : l + 1;
    Label(dc, x, t + (b - t - e.cy) / 2, value, kLabelColor, r - x);
  };
  if (!wide) {
    const double w = std::max(1.0, static_cast<double>(d->width()) / bars);
    for (LONG i = 0; i < bars; ++i) {
      const LONG l = static_cast<LONG>(i * w + d->left), r = static_cast<LONG>((i + 1) * w + d->left);
      const OsciChannelStats& st = c->stats[i];
      dbText(st.lastMax, text);
      boxText(l, d->bottom + 1, r, d->bottom + 11, 0xC0C0C0, text, false);
      char max[16];
      dbText(st.overallMax, max);
      // The upper box holds the overall maximum and turns red once the channel has counted an
      // over.
      boxText(l, d->top - 11, r, d->top - 1, st.overCount > 0 ? 0x0000FF : 0xC0C0C0, max, false);
      // The number of overs shares the box with the maximum, so it appears only where two readouts
      // fit side by side.
      if (st.overCount > 0 && r - l >= 2 * box.cx) {
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(st.overCount));
        const SIZE e = Extent(dc, text);
        Label(dc, r - e.cx - 1, d->top - 11, text);
      }
    }
    // The RMS column needs one line for its heading and one per channel; if they don't all fit in
    // the height it is left out.
    if (rms && (bars + 1) * box.cy <= d->height()) {
      const LONG l = d->left - 23;
      Fill(dc, l, d->top, d->left - 1, d->bottom, 0xC0C0C0);
      LONG y = d->top + (d->height() - (bars + 1) * box.cy) / 2;
      Label(dc, l + 1, y, "RMS", kLabelColor, 22);
      for (LONG i = 0; i < bars; ++i) {
        y += box.cy;
        dbText(c->stats[i].averageRms, text);
        Label(dc, l + 1, y, text, kLabelColor, 22);
      }
    }
  } else {
    const double t = std::max(1.0, static_cast<double>(d->height()) / bars);
    std::string joined = "RMS: ";
    for (LONG i = 0; i < bars; ++i) {
      // The same row arithmetic as in DrawBars, so each box stands beside its bar.
      const LONG top = static_cast<LONG>(i * t + d->top + 1), bottom = static_cast<LONG>((i + 1) * t + d->top - 1);
      const OsciChannelStats& st = c->stats[i];
      dbText(st.lastMax, text);
      boxText(d->left - 22, top, d->left - 1, bottom + 1, 0xC0C0C0, text, false);
      char max[16];
      // The narrow side box has no room for a separate count, so more than 999 overs replace the
      // maximum with stars.
      if (st.overCount > 999)
        std::snprintf(max, sizeof max, "***");
      else
        dbText(st.overallMax, max);
      boxText(d->right + 1, top, d->right + 22, bottom + 1, st.overCount > 0 ? 0x0000FF : 0xC0C0C0, max, false);
      char r[16];
      dbText(st.averageRms, r);
      if (i) joined += ", ";
      joined += r;
    }
    // Lying bars leave no side column for RMS, so all channels share one centred line above them,
    // such as "RMS: -12.0, -14.5".
    if (rms) {
      Fill(dc, d->left, d->top - 10, d->right, d->top, 0xC0C0C0);
      const SIZE e = Extent(dc, joined.c_str());
      Label(dc, d->left + (d->width() - e.cx) / 2, d->top - 10, joined.c_str(), kLabelColor, d->width());
    }
  }
}

// Names the boxes of DrawOsciReadouts, which doesn't draw these captions itself. The wide argument
// must match the one used there, or they land beside the wrong boxes.
void DrawOsciReadoutCaptions(OsciDisplay* d, HDC dc, bool wide) {
  if (!d || !dc || !d->readouts || !d->captions) return;
  auto caption = [&](LONG l, LONG t, const char* text) {
    Fill(dc, l, t, l + 22, t + 10, 0xC0C0C0);
    Label(dc, l + 1, t - 1, text, kLabelColor, 21);
  };
  if (wide) {
    caption(d->left - 22, d->top - 10, "Akt");
    caption(d->right + 1, d->top - 10, "Max");
  } else {
    caption(d->left - 22, d->bottom + 1, "Akt");
    caption(d->left - 22, d->top - 11, "Max");
  }
}
