#include "kestrom/waveplayer/keymap/PanelControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kestrom/platform/DrawingPort.h"

namespace {

// sin(d) * 80 for d = 0..90 degrees.
int QuarterWave(int d) {
  static int table[91];
  static bool made = false;
  if (!made) {
    for (int i = 0; i <= 90; ++i) table[i] = static_cast<int>(std::lround(80.0 * std::sin(i * M_PI / 180.0)));
    made = true;
  }
  return table[d];
}

// The knob pictures' radii for the 16 sizes of 7 to 37 pixels (by size / 2).
int PointerRadius(int size) { return std::max(2, size / 2 - 2); }

}  // namespace

int Sin80(int d) {
  d %= 360;
  if (d < 0) d += 360;
  if (d <= 90) return QuarterWave(d);
  if (d <= 180) return QuarterWave(180 - d);
  if (d <= 270) return -QuarterWave(d - 180);
  return -QuarterWave(360 - d);
}

int ScaleRounded(int a, int b, int c) {
  if (c == 0) return 0;
  const int64_t p = static_cast<int64_t>(a) * b;
  const int64_t half = c / 2;
  return static_cast<int>(((p < 0) != (c < 0)) ? (p - half) / c : (p + half) / c);
}

int FormatParamValue(std::string& out, int value, const ParamDisplay* d) {
  char text[32];
  if (!d) {
    std::snprintf(text, sizeof text, "%d", value);
    out = text;
    return static_cast<int>(out.size());
  }
  switch (d->displayType) {
    case 1:
      std::snprintf(text, sizeof text, "%d", value - d->minimum - (d->maximum - d->minimum + 1) / 2);
      break;
    case 2: {
      // Whole octaves from 20 Hz, then twelfths of the octave above.
      const int octave = value >= 0 ? value / 12 : -((-value + 11) / 12);
      const int step = value - octave * 12;
      const double base = 20.0 * std::ldexp(1.0, octave);
      const double hz = base + base * step / 12.0;
      std::snprintf(text, sizeof text, "%.5g", hz);
      text[5] = 0;
      if (text[4] == '.') text[4] = 0;
      break;
    }
    case 3: {
      const int ms = value * 3000 / 126;
      std::snprintf(text, sizeof text, "%d.%02d", ms / 1000, ms % 1000 / 10);
      break;
    }
    case 4: {
      const int tenths = ScaleRounded(value - 64, 1875, 1000);  // 0.1875 dB per step, in tenths
      std::snprintf(text, sizeof text, "%c%d.%d", tenths < 0 ? '-' : '+', std::abs(tenths) / 10, std::abs(tenths) % 10);
      if (tenths == 0) std::snprintf(text, sizeof text, "0.0");
      break;
    }
    case 5: {
      const int tenths = static_cast<int>(std::floor(value * 10 / 4.8));
      std::snprintf(text, sizeof text, "%d.%d", tenths / 10, std::abs(tenths % 10));
      break;
    }
    case 6: std::snprintf(text, sizeof text, "%d", value + 50); break;
    default: {
      const int width = d->width == 0 ? 3 : (d->width > 30 ? 5 : 4);
      std::snprintf(text, sizeof text, "%*d", width, value);
      break;
    }
  }
  out = text;
  return static_cast<int>(out.size());
}

KnobLine KnobPointer(int x, int y, int value, int size) {
  const int r = PointerRadius(size);
  return {x, y, x + r * Sin80(value - 150) / 80, y - r * Cos80(value - 150) / 80};
}

int KnobSize(int width, int height) {
  const int s = std::min(width, height) - 4;
  return s < 9 ? 0 : std::min(s, 37);
}

void DrawKnob(int x, int y, int width, int height, int value, bool framed) {
  if (framed) {
    PaintRectInColor(x, y, width, height, RGB(0xC0, 0xC0, 0xC0));
    FrameRectOut(x, y, width, height);
  }
  const int s = KnobSize(width, height);
  if (!s) return;
  const int left = x + (width - s) / 2, top = y + (height - s) / 2;
  const int cx = left + s / 2, cy = top + s / 2;
  RECT face{left, top, left + s, top + s};
  PushPortForeColor();
  SetForeColor(RGB(0x40, 0x40, 0x40));
  PaintEllipse(&face);
  RECT cap{left + 1, top + 1, left + s - 1, top + s - 1};
  SetForeColor(RGB(0xA8, 0xA8, 0xB0));
  PaintEllipse(&cap);
  const KnobLine l = KnobPointer(cx, cy, std::clamp(value, 0, 300), s);
  PenColor(RGB(0, 0, 0));
  PenSize(2);
  LineFromTo(l.x0, l.y0, l.x1, l.y1);
  PenNormal();
  PopPortForeColor();
}

void DrawValueBox(const ParamDisplay* d, int value, int x, int y, int width, int height) {
  std::string text;
  FormatParamValue(text, value, d);
  PaintRectInColor(x, y, width, height, RGB(0xF4, 0xF4, 0xEC));
  FrameRectBack(x, y, width, height);
  const int tw = StringWidth(text.c_str());
  // Centred in a box taller than the text (the rows of a zoomed window).
  const int ty = y + std::max(1, (height - Port().cellHeight) / 2);
  DrawStringInColors(x + std::max(1, width - tw - 2), ty, text.c_str(), RGB(0, 0, 0), RGB(0xF4, 0xF4, 0xEC));
}

void DrawSquareButton(int x, int y, int width, int height, bool on) {
  PaintRectInColor(x, y, width, height, RGB(0xC0, 0xC0, 0xC0));
  FrameRectOut(x, y, width, height);
  const int s = std::min(width, height) - 6;
  if (s <= 0) return;
  const int ix = x + (width - s) / 2, iy = y + (height - s) / 2;
  if (on) {
    PaintRectInColor(ix, iy, s, s, RGB(0xFF, 0xFF, 0xFF));
  } else {
    PaintRectInColor(ix, iy, s, s, RGB(0x90, 0x90, 0x90));
    FrameRectBack(ix, iy, s, s);
  }
}
