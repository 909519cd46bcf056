/*
 * Converts sample blocks to magnitudes and dB values and draws a response curve over a labelled
 * grid. DrawEqResponse first stores the plot rectangle, scale and rate in g_EqGraphFrame; the
 * coordinate functions and grid drawing read that shared frame, so it must be set before they are
 * used. Curve points are placed by bin number and grid lines by frequency, both on the same
 * logarithmic axis.
 */
#include "trelvo/dsp/EqResponseGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/MessageBox.h"
#include "host/user/Paint.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/store/MessageBoxes.h"

EqGraphFrame g_EqGraphFrame{40, 0, 540, 0, 0, 1.0f, 44100};

const EqGridLine kEqFrequencyLines[8] = {{100, "100 Hz"}, {200, nullptr},   {500, nullptr},    {1000, "1 KHz"},
                                         {2000, nullptr}, {5000, nullptr}, {10000, "10 KHz"}, {20000, nullptr}};
const EqGridLine kEqLevelLines[9] = {{0, "  0"},  {5, "  5"},   {10, " 10"},  {15, " 15"}, {20, " 20"},
                                     {-5, "- 5"}, {-10, "-10"}, {-15, "-15"}, {-20, "-20"}};

void MagnitudeSpectrum(float* block, int n) {
  // With a size the transform does not take, the block is left as it was.
  if (!block || !IsFftSize(n)) return;
  RealFft(block, n);
  // Working upwards in place is safe: bin k is read from 2k and 2k + 1, which no earlier write has
  // reached.
  for (int k = 0; k <= n / 2; ++k) {
    const double re = block[2 * k], im = block[2 * k + 1];
    block[k] = static_cast<float>(std::sqrt(re * re + im * im) / n);
  }
}

void MagnitudeToDb(float* values, int count, float reference, float floor) {
  if (!values) return;
  for (int i = 0; i < count; ++i) {
    float v = values[i] < floor ? floor : values[i];
    const double ratio = static_cast<double>(v) / reference;
    // With a positive floor and reference a NaN still lands here, since it fails every comparison.
    // It is reported, set to 0 dB, and the loop goes on.
    if (!(ratio > 0)) {
      MessageBoxText("Float", MB_OK);
      values[i] = 0.0f;
      continue;
    }
    values[i] = static_cast<float>(20.0 * std::log10(ratio));
  }
}

RECT EqGraphRect(HWND window) {
  RECT client{0, 0, 0, 0};
  if (window) GetClientRect(window, &client);
  if (HWND holder = window ? GetDlgItem(window, kEqGraphPlaceholder) : nullptr) {
    RECT r;
    // GetWindowRect gives screen coordinates, while the drawing uses the window's client area. The
    // 30 pixels added on the left are where the level labels go.
    GetWindowRect(holder, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(window, &a);
    ScreenToClient(window, &b);
    return RECT{a.x + 30, a.y + 10, b.x, b.y};
  }
  return RECT{40, client.bottom - 210, 540, client.bottom - 20};
}

void SetEqGraphFrame(const RECT& plot, LONG rate) {
  EqGraphFrame& f = g_EqGraphFrame;
  f.left = static_cast<SHORT>(plot.left);
  f.top = static_cast<SHORT>(plot.top);
  f.right = static_cast<SHORT>(plot.right);
  f.bottom = static_cast<SHORT>(plot.bottom);
  f.xOffset = 0;
  // A plot 500 pixels wide gets 500 / 2.311, about 216.3 pixels per decade.
  f.scale = static_cast<float>((plot.right - plot.left) / (std::log10(2048.0) - 1.0));
  f.rate = rate;
}

LONG EqGraphPointX(int k) {
  const EqGraphFrame& f = g_EqGraphFrame;
  // Adding 10 avoids the logarithm of 0 and puts bin 0 exactly on the left edge.
  return f.left + static_cast<LONG>(std::trunc((std::log10(k + 10.0) - 1.0) * f.scale));
}

LONG EqGraphValueY(float db, float fullScale) {
  const EqGraphFrame& f = g_EqGraphFrame;
  const LONG height = f.bottom - f.top;
  const double y = f.top + height / 2 - height * (db / fullScale) * 0.5;
  // fullScale must not be 0. With 20, a value of 10 dB in a plot 190 high lands 47 pixels below
  // the top; values beyond the scale run along the edge.
  return std::clamp(static_cast<LONG>(std::trunc(y)), static_cast<LONG>(f.top), static_cast<LONG>(f.bottom));
}

LONG EqGraphFrequencyX(double hz) {
  const EqGraphFrame& f = g_EqGraphFrame;
  // Rates below 4096 would shift to 0, hence the minimum of 1. At 44100 a bin counts as 10 Hz, so
  // 1000 Hz is bin 100 and lies 225 pixels into a 500 pixel plot.
  const LONG binWidth = std::max<LONG>(1, f.rate >> 12);
  const double bin = hz / binWidth;
  return static_cast<LONG>(std::trunc((std::log10(bin + 10.0) - 1.0) * f.scale)) + f.xOffset + f.left;
}

LONG EqGraphLevelY(LONG db) {
  const EqGraphFrame& f = g_EqGraphFrame;
  // The grid is fixed at +-20 dB, so it matches the curve only when that is drawn with a full
  // scale of 20. Multiplying before dividing keeps the integer result precise.
  return f.top + (f.bottom - f.top) * (20 - db) / 40;
}

void DrawFrequencyGridLine(HDC dc, double hz, const char* label) {
  const EqGraphFrame& f = g_EqGraphFrame;
  const LONG x = EqGraphFrequencyX(hz);
  // At low rates the upper lines fall outside: at 22050, 20000 Hz becomes bin 4000, past the right
  // edge.
  if (x > f.right) return;
  MoveToEx(dc, x, f.top, nullptr);
  LineTo(dc, x, f.bottom - f.xOffset);
  if (label) TextOut(dc, std::min<LONG>(f.right - 50, x) - 4, f.top - 16, label, static_cast<int>(std::strlen(label)));
}

void DrawDbGridLine(HDC dc, LONG db, const char* label) {
  const EqGraphFrame& f = g_EqGraphFrame;
  const LONG y = EqGraphLevelY(db);
  MoveToEx(dc, f.left, y, nullptr);
  LineTo(dc, f.right, y);
  if (label) TextOut(dc, f.left - 30, y - 8, label, static_cast<int>(std::strlen(label)));
}

void DrawEqResponse(HWND window, const float* db, int n, float fullScale, LONG rate) {
  if (!window || !db || n < 2) return;
  SetEqGraphFrame(EqGraphRect(window), rate);
  // A full scale of 0 asks for the largest absolute value. A flat curve leaves it at 0, and the
  // default of 20 then prevents a division by zero.
  if (fullScale == 0.0f)
    for (int k = 0; k < n; ++k) fullScale = std::max(fullScale, std::fabs(db[k]));
  if (fullScale == 0.0f) fullScale = 20.0f;
  const EqGraphFrame& f = g_EqGraphFrame;
  HDC dc = GetDC(window);
  if (!dc) return;
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  HPEN frame = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
  HPEN grid = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
  HPEN curve = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, frame);
  HGDIOBJ oldBrush = SelectObject(dc, black);
  // Rectangle leaves out its bottom row, so the extra 1 keeps the -20 dB line on the black ground.
  Rectangle(dc, f.left, f.top, f.right, f.bottom + 1);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  SelectObject(dc, grid);
  for (const EqGridLine& l : kEqFrequencyLines) DrawFrequencyGridLine(dc, l.value, l.label);
  for (const EqGridLine& l : kEqLevelLines) DrawDbGridLine(dc, l.value, l.label);
  SelectObject(dc, curve);
  for (int k = 1; k < n; ++k) {
    MoveToEx(dc, EqGraphPointX(k - 1), EqGraphValueY(db[k - 1], fullScale), nullptr);
    LineTo(dc, EqGraphPointX(k), EqGraphValueY(db[k], fullScale));
  }
  // The old objects go back first, because a pen or brush must not be deleted while selected into
  // a DC.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(frame);
  DeleteObject(grid);
  DeleteObject(curve);
  DeleteObject(black);
  ReleaseDC(window, dc);
}
