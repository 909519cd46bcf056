/*
 * Carries effect peaks from the processing side to the display and draws them as meters. The
 * Report functions raise atomic peaks and count a report; TakeEffectLevels empties the peaks once
 * a report has come in, and DrawTakenLevels paints the result. The level meter variants all
 * convert their samples to dB and end in DrawLevelMeter, while the gain meters share GainBar. A
 * meter whose x is 0 is not drawn.
 */
#include "trelvo/dsp/EffectMeters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/Text.h"

std::atomic<LONG> g_EqMetersOn{0};
std::atomic<LONG> g_DynamicsMetersOn{0};
std::atomic<LONG> g_DistortionMetersOn{0};
EffectLevels g_EqLevels;
EffectLevels g_DynamicsLevels;
EffectLevels g_DistortionLevels;

namespace {

// Raises a shared peak to `value`; the taker may zero it at any time.
void Raise(std::atomic<float>& peak, float value) {
  // A failed exchange reloads `now`, so the loop ends as soon as another thread has stored a peak
  // at least as high. NaN fails the comparison and is ignored.
  float now = peak.load(std::memory_order_relaxed);
  while (value > now && !peak.compare_exchange_weak(now, value, std::memory_order_relaxed)) {
  }
}

// Frames lie two values apart even when only one channel is evaluated.
void Peaks(const void* buffer, LONG frames, LONG channels, BOOL isFloat, std::atomic<float>* left,
           std::atomic<float>* right) {
  float l = 0.0f, r = 0.0f;
  for (LONG i = 0; i < frames; ++i) {
    float a, b = 0.0f;
    if (isFloat) {
      const float* f = static_cast<const float*>(buffer) + 2 * i;
      a = std::fabs(f[0]);
      if (channels == 2) b = std::fabs(f[1]);
    } else {
      const SHORT* s = static_cast<const SHORT*>(buffer) + 2 * i;
      // Dividing by 32768 maps the lowest sample, -32768, to exactly 1.0.
      a = std::fabs(s[0] / 32768.0f);
      if (channels == 2) b = std::fabs(s[1] / 32768.0f);
    }
    if (a > l) l = a;
    if (b > r) r = b;
  }
  Raise(*left, l);
  // In mono the left peak serves both sides.
  Raise(*right, channels == 2 ? r : l);
}

}  // namespace

// Does not count a report: the input peak becomes visible to the taker with the next output
// report.
void ReportEffectInput(EffectLevels* levels, const void* buffer, LONG frames, LONG channels, BOOL isFloat) {
  if (!levels || !buffer) return;
  Peaks(buffer, frames, channels, isFloat, &levels->el_InputLeft, &levels->el_InputRight);
}

void ReportEffectOutput(EffectLevels* levels, const void* buffer, LONG frames, LONG channels, BOOL isFloat) {
  if (!levels || !buffer) return;
  Peaks(buffer, frames, channels, isFloat, &levels->el_OutputLeft, &levels->el_OutputRight);
  // The release pairs with the acquire in TakeEffectLevels, so a taker that sees the count also
  // sees the peaks stored before it.
  levels->el_Reports.fetch_add(1, std::memory_order_release);
}

void ReportEffectPeaks(EffectLevels* levels, float input, float output) {
  if (!levels) return;
  // Filling the left side is enough, because the taker uses the larger of left and right.
  Raise(levels->el_InputLeft, input);
  Raise(levels->el_OutputLeft, output);
  levels->el_Reports.fetch_add(1, std::memory_order_release);
}

void ReportEffectReduction(EffectLevels* levels, float gainDb) {
  // The latest value replaces the former one instead of being raised, and no report is counted.
  if (levels) levels->el_ReductionDb.store(gainDb, std::memory_order_relaxed);
}

void ResetEffectLevels(EffectLevels* levels) {
  if (!levels) return;
  for (std::atomic<float>* p : {&levels->el_InputLeft, &levels->el_InputRight, &levels->el_OutputLeft,
                                &levels->el_OutputRight, &levels->el_ReductionDb})
    p->store(0.0f, std::memory_order_relaxed);
  levels->el_Reports.store(0, std::memory_order_release);
}

bool TakeEffectLevels(EffectLevels* levels, TakenLevels* taken) {
  // Several reports since the last call merge into one set of peaks. With none, false is returned
  // and `taken` keeps its values.
  if (!levels || !taken || levels->el_Reports.exchange(0, std::memory_order_acquire) == 0) return false;
  const float inL = levels->el_InputLeft.exchange(0.0f), inR = levels->el_InputRight.exchange(0.0f);
  const float outL = levels->el_OutputLeft.exchange(0.0f), outR = levels->el_OutputRight.exchange(0.0f);
  taken->input = std::max(inL, inR);
  taken->output = std::max(outL, outR);
  // Read without clearing, so the reduction stands until the next one is stored.
  taken->reductionDb = levels->el_ReductionDb.load(std::memory_order_relaxed);
  return true;
}

namespace {

const COLORREF kBackground = PALETTERGB(160, 160, 160);
const COLORREF kWhite = PALETTERGB(255, 255, 255);
const COLORREF kBlack = PALETTERGB(0, 0, 0);
const COLORREF kOutline = RGB(192, 192, 192);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kOverMark = PALETTERGB(200, 0, 100);
const COLORREF kGain = PALETTERGB(0, 128, 0);
const COLORREF kGainBeyond = PALETTERGB(0, 128, 128);

// A width or height of 0 in the state selects the default size.
LONG WidthOf(const LevelMeterState* m) { return m->width ? m->width : 10; }
LONG HeightOf(const LevelMeterState* m) { return m->height ? m->height : 100; }

// Percent of the height: -68 dB at the bottom, 1 % a dB below -10 dB, then
// 3.333 % a dB from 56 %.
double ScalePercent(double db) { return db < -10.0 ? db + 68.0 : (db + 10.0) * 3.333 + 56.0; }

// Rectangle also draws a border with the pen selected in the DC, which is the grey outline while
// DrawLevelMeter paints its bars.
void Box(HDC dc, COLORREF colour, int left, int top, int right, int bottom) {
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ old = SelectObject(dc, brush);
  Rectangle(dc, left, top, right, bottom);
  SelectObject(dc, old);
  DeleteObject(brush);
}

void Line(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Unlike Box this draws no border, and the right and bottom edges are left out.
void Fill(HDC dc, COLORREF colour, int left, int top, int right, int bottom) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// 20 log10 of a peak, held at 0 dB in mode 1 and at +2 dB in mode 0.
float Clamped(double db, int mode) {
  // At +2 dB the scale reaches about 96 %, so an overload in mode 0 stays inside the frame. Other
  // modes pass unchanged.
  if (mode == 1 && db > 0.0) return 0.0f;
  if (mode == 0 && db > 2.0) return 2.0f;
  return static_cast<float>(db);
}

// Silence becomes minus infinity instead of a logarithm of 0; DrawLevelMeter's comparisons then
// draw no bar for it.
double Db(double ratio) { return ratio > 0.0 ? 20.0 * std::log10(ratio) : -std::numeric_limits<double>::infinity(); }

}  // namespace

// Row inside the meter's bitmap, counted from the top. With a height of 100, 0 dB lies at 89.33 %,
// giving row 101 - 89 = 12, and -60 dB at 8 %, giving row 93.
LONG LevelMeterRow(const LevelMeterState* m, float db) {
  const LONG h = HeightOf(m);
  return h + 1 - static_cast<LONG>(h * ScalePercent(db) / 100.0);
}

// Paints into a memory bitmap and copies it in one step, so the half-drawn meter never shows. m->x
// and m->y are the lower right corner on the window.
void DrawLevelMeter(HWND window, LevelMeterState* m, float v, int mode, int clip) {
  if (!m || m->x == 0) return;
  // With clip 1 the level must exceed 0 dB by a hundredth before it counts as over, so exact full
  // scale is not marked.
  const float threshold = clip == 1 ? 0.01f : 0.0f;
  const int w = WidthOf(m), h = HeightOf(m), B = h + 1, R = w + 1;
  const int y60 = B - static_cast<int>(0.6 * h), y90 = B - static_cast<int>(0.9 * h);
  HDC target = GetDC(window);
  if (!target) return;
  HDC dc = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, w + 2, h + 2);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  Fill(dc, kBackground, 0, 0, w + 2, h + 2);
  Line(dc, kWhite, R, B, R, 0);
  Line(dc, kWhite, 0, B, R, B);
  Line(dc, kBlack, 0, h, 0, 0);
  Line(dc, kBlack, 0, 0, R, 0);
  HPEN outline = CreatePen(PS_SOLID, 1, kOutline);
  HGDIOBJ oldPen = SelectObject(dc, outline);
  // The zones are painted over each other, from green to red. With a height of 100 and -5 dB,
  // green starts at row 38, and yellow then covers rows 29 to 41.
  if (v > -70.0f) Box(dc, kGreen, 1, B - static_cast<int>(h * (v + 68.0) / 100.0), R, B);
  if ((mode == 0 || mode == 1) && v > -10.0f)
    Box(dc, kYellow, 1, B - static_cast<int>(h * ((v + 10.0) * 3.333 + 56.0) / 100.0), R, y60);
  if (mode == 1 && v >= threshold) Box(dc, kRed, 1, 1, R, y90);
  // The hold only rises here; to restart it, m->hold itself must be set lower.
  if (v > m->hold) m->hold = v;
  const float hold = m->hold;
  const int mark = LevelMeterRow(m, hold);
  // The hold mark is a band 4 pixels high in the colour of its zone. In mode 1 a hold at full
  // scale keeps the whole red zone lit instead.
  if (hold > -60.0f && hold < -10.0f) {
    Box(dc, kGreen, 1, mark - 4, R, mark);
  } else if ((mode == 0 || mode == 1) && hold >= -10.0f && hold < threshold) {
    Box(dc, kYellow, 1, mark - 4, R, mark);
  } else if (mode == 0 && hold >= threshold) {
    Box(dc, kOverMark, 1, mark - 4, R, mark);
  } else if (mode == 1 && hold >= threshold) {
    Box(dc, kRed, 1, 1, R, y90);
  }
  BitBlt(target, m->x - w - 1, m->y - h - 1, w + 2, h + 2, dc, 0, 0, SRCCOPY);
  // A pen or bitmap must be out of the DC before it is deleted, so the old objects go back first.
  SelectObject(dc, oldPen);
  DeleteObject(outline);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(window, target);
}

void DrawLevelMeterShort(HWND window, LevelMeterState* m, const SHORT* samples, LONG count, int mode) {
  if (!window || !m || m->x == 0) return;
  LONG largest = 0, smallest = 0;
  for (LONG i = 0; samples && i < count; ++i) {
    largest = std::max<LONG>(largest, samples[i]);
    smallest = std::min<LONG>(smallest, samples[i]);
  }
  // Negating -32768 would give 32768, beyond the 32767 used as full scale, so it is set to 32767
  // and shows as 0 dB.
  const LONG peak = smallest == -32768 ? 32767 : std::max(largest, -smallest);
  const double db = peak > 32766 ? 0.0 : Db(peak / 32767.0);
  DrawLevelMeter(window, m, static_cast<float>(db), mode, 0);
}

namespace {

// Null samples or a count of 0 give 0, which is drawn as silence.
float LargestMagnitude(const float* samples, LONG count) {
  float peak = 0.0f;
  for (LONG i = 0; samples && i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

}  // namespace

// Full scale is 1.0 here. A peak of 2.0 is 6.02 dB, shown as +2 dB with the over mark in mode 0
// and as 0 dB in the red zone in mode 1.
void DrawLevelMeterFloat(HWND window, LevelMeterState* m, const float* samples, LONG count, int mode) {
  if (!window || !m || m->x == 0) return;
  DrawLevelMeter(window, m, Clamped(Db(LargestMagnitude(samples, count)), mode), mode, mode == 0 ? 1 : 0);
}

// For float samples on the 16-bit scale: 16384 comes out at about -6 dB.
void DrawLevelMeterFloat16(HWND window, LevelMeterState* m, const float* samples, LONG count, int mode) {
  if (!window || !m || m->x == 0) return;
  DrawLevelMeter(window, m, Clamped(Db(LargestMagnitude(samples, count) / 32767.0), mode), mode, mode == 0 ? 1 : 0);
}

void DrawLevelMeterValue(HWND window, LevelMeterState* m, float amplitude, int mode) {
  if (!window || !m || m->x == 0) return;
  DrawLevelMeter(window, m, Clamped(Db(amplitude / 32767.0), mode), mode, mode == 0 ? 1 : 0);
}

namespace {

// The centre-zero bar; `beyondBelow` is the hundreds of the height the part
// below the centre changes colour at (41 pixels for each).
void GainBar(HWND window, LevelMeterState* m, float g, LONG beyondBelow) {
  if (!m || m->x == 0) return;
  HDC dc = GetDC(window);
  if (!dc) return;
  const int w = WidthOf(m), h = HeightOf(m), x = m->x, y = m->y;
  Fill(dc, kBackground, x - w - 1, y - h - 6, x + 1, y + 1);
  Line(dc, kWhite, x, y, x, y - h - 7);
  Line(dc, kWhite, x - w - 1, y, x, y);
  Line(dc, kBlack, x - w - 1, y - 1, x - w - 1, y - h - 6);
  Line(dc, kBlack, x - w - 1, y - h - 6, x, y - h - 6);
  // 2 % of the height a dB, so the bar stops at 26.5 dB either way. Infinity goes to its own end,
  // NaN to the lower one.
  const double u = std::isfinite(g) ? std::clamp(2.0 * g, -53.0, 53.0) : (g > 0 ? 53.0 : -53.0);
  // The centre line lies 53 % up. With a height of 100 and -10 dB, u is -20 and the bar reaches
  // from y - 53 down to y - 33.
  const int c = y - static_cast<int>(0.53 * h);
  const int end = c - static_cast<int>(h * u / 100.0);
  // The bar from its end to the centre line, either way.
  Fill(dc, kGain, x - w, std::min(end, c), x, std::max(end, c));
  if (u > 41.0) Fill(dc, kGainBeyond, x - w, end, x, c - 39);
  if (u < -41.0) Fill(dc, kGainBeyond, x - w, c + 41 * beyondBelow, x, end);
  ReleaseDC(window, dc);
}

}  // namespace

void DrawGainMeter(HWND window, LevelMeterState* m, float g) {
  if (m) GainBar(window, m, g, m->height / 100);
}

void DrawGainReductionMeter(HWND window, LevelMeterState* m, float g) {
  if (m) GainBar(window, m, g, HeightOf(m) / 100);
}

void DrawTakenLevels(HWND window, LevelMeterState* in, LevelMeterState* out, LevelMeterState* reduction,
                     const TakenLevels& taken) {
  if (!window) return;
  // Each peak is passed as a buffer of one value. Mode 1 holds it at 0 dB and lights the red zone
  // at full scale.
  DrawLevelMeterFloat(window, in, &taken.input, 1, 1);
  DrawLevelMeterFloat(window, out, &taken.output, 1, 1);
  if (reduction) DrawGainReductionMeter(window, reduction, taken.reductionDb);
}

namespace {

// `row` maps a value to its window row; the 6 pixels taken off put the text's middle, not its top,
// near that row.
void ScaleText(HWND window, const LevelMeterState* m, const int* values, int count, LONG (*row)(const LevelMeterState*, int)) {
  if (!window || !m || m->x == 0) return;
  HDC dc = GetDC(window);
  if (!dc) return;
  // A stock font, so it is only deselected afterwards and not deleted.
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", values[i]);
    TextOut(dc, m->x + 4, row(m, values[i]) - 6, text, static_cast<int>(std::strlen(text)));
  }
  SelectObject(dc, oldFont);
  ReleaseDC(window, dc);
}

}  // namespace

void DrawLevelMeterScale(HWND window, const LevelMeterState* m) {
  static const int kBelow[4] = {0, 10, 30, 60};
  ScaleText(window, m, kBelow, 4, [](const LevelMeterState* meter, int below) {
    // Labels are printed without a sign but stand for levels below 0 dB, hence the negation. The
    // first terms move the bitmap row to the window: with y 200 and a height of 100, the 0 lands
    // at 99 + 12 = 111.
    return meter->y - HeightOf(meter) - 1 + LevelMeterRow(meter, static_cast<float>(-below));
  });
}

void DrawGainReductionScale(HWND window, const LevelMeterState* m) {
  static const int kGains[5] = {20, 10, 0, -10, -20};
  ScaleText(window, m, kGains, 5, [](const LevelMeterState* meter, int db) {
    // Starts from GainBar's centre line and goes 3 pixels a dB, which equals the bar's 2 % a dB at
    // a height of 150.
    return meter->y - static_cast<LONG>(HeightOf(meter) * 53 * 0.01) - 3 * db;
  });
}
