#include "kestrom/waveplayer/keymap/PanelControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/RasterOps.h"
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

// A knob picture: a disc lit from the upper left with a darker rim, and its
// mask (black on the disc, white around it), both 32-bit rows top down.
struct KnobImage {
  int size = 0;
  std::vector<uint32_t> picture, mask;
};

uint32_t Bgr(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return c(b) | c(g) << 8 | c(r) << 16;
}

KnobImage MakeKnobImage(int size) {
  KnobImage k;
  k.size = size;
  k.picture.assign(static_cast<size_t>(size * size), 0);
  k.mask.assign(static_cast<size_t>(size * size), 0xFFFFFF);
  const double r = size / 2.0, c = (size - 1) / 2.0;
  // The light's direction: up and to the left, towards the viewer.
  const double lx = -0.45, ly = -0.55, lz = 0.70;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
      if (d > r - 0.25) continue;
      const size_t at = static_cast<size_t>(y * size + x);
      k.mask[at] = 0;
      if (d > r - 1.25) {
        k.picture[at] = Bgr(0x58, 0x58, 0x60);
        continue;
      }
      // A domed cap inside the rim; the outer ring a bevel lit the other way.
      const double inner = std::max(1.0, r - 2.5);
      double nx = dx / r, ny = dy / r;
      double light;
      if (d <= inner) {
        const double nz = std::sqrt(std::max(0.0, 1 - (nx * nx + ny * ny) * 0.5));
        light = 0.62 + 0.38 * (nx * lx + ny * ly + nz * lz) / std::sqrt(nx * nx + ny * ny + nz * nz);
      } else {
        light = 0.70 - 0.30 * (nx * lx + ny * ly) / std::max(0.2, std::sqrt(nx * nx + ny * ny));
      }
      k.picture[at] = Bgr(static_cast<int>(0xC8 * light + 0x20), static_cast<int>(0xC8 * light + 0x20),
                          static_cast<int>(0xD0 * light + 0x24));
    }
  }
  return k;
}

// The picture for size / 2 (radius 3 .. 18: sizes 7, 9 .. 37).
const KnobImage& KnobImageFor(int size) {
  static KnobImage images[16];
  const int index = std::clamp(size / 2 - 3, 0, 15);
  if (!images[index].size) images[index] = MakeKnobImage(7 + 2 * index);
  return images[index];
}

void Blit32(int x, int y, int size, const std::vector<uint32_t>& rows, DWORD rop) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(Port().dc, x, y, size, size, 0, 0, size, size, rows.data(), &info, DIB_RGB_COLORS, rop);
}

}  // namespace

int KnobPictureSize(int size) { return size ? KnobImageFor(size).size : 0; }

bool KnobPictureCovers(int size, int dx, int dy) {
  if (!size) return false;
  const KnobImage& k = KnobImageFor(size);
  const int half = k.size / 2;
  if (std::abs(dx) > half || std::abs(dy) > half) return false;
  return k.mask[static_cast<size_t>((dy + half) * k.size + dx + half)] == 0;
}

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
  // The picture centred on the knob's centre: its mask clears the disc,
  // the picture is merged into it.
  const KnobImage& image = KnobImageFor(s);
  if (Port().dc) {
    const int half = image.size / 2;
    Blit32(cx - half, cy - half, image.size, image.mask, SRCAND);
    Blit32(cx - half, cy - half, image.size, image.picture, SRCPAINT);
  }
  PushPortForeColor();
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
