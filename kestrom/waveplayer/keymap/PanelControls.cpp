#include "kestrom/waveplayer/keymap/PanelControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/RasterOps.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/Frames.h"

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

const PanelPalette* gPalette = nullptr;

// The shell's frames lie one pixel around their rectangle: these keep them
// on the box's own edge.
void EdgeFrame(int x, int y, int w, int h, int style) { DrawStyledFrame(x + 1, y + 1, w - 2, h - 2, style); }
bool gStripHeld = false;

// The picture for a palette: each pixel of the disc times the tint, white
// around it (it is ANDed onto the disc the mask has whitened).
std::vector<uint32_t> TintedPicture(const KnobImage& k, COLORREF tint) {
  std::vector<uint32_t> out(k.picture.size(), 0xFFFFFF);
  const uint32_t tr = GetRValue(tint), tg = GetGValue(tint), tb = GetBValue(tint);
  for (size_t i = 0; i < out.size(); ++i) {
    if (k.mask[i]) continue;
    const uint32_t p = k.picture[i];
    out[i] = ((p & 0xFF) * tb / 255) | (((p >> 8) & 0xFF) * tg / 255) << 8 | (((p >> 16) & 0xFF) * tr / 255) << 16;
  }
  return out;
}

// The value's text in the port's font, centred on cx, cy; with a shadow
// one pixel down and right.
void CentredText(const std::string& text, int cx, int cy, COLORREF ink, bool shadow) {
  const int tw = StringWidth(text.c_str());
  const int tx = cx - tw / 2, ty = cy - Port().cellHeight / 2;
  PushPortForeColor();
  const int mode = Port().textMode;
  Port().textMode = kTextPlain;
  if (shadow) {
    SetForeColor(RGB(0, 0, 0));
    DrawString(tx + 1, ty + 1, text.c_str());
  }
  SetForeColor(ink);
  DrawString(tx, ty, text.c_str());
  Port().textMode = mode;
  PopPortForeColor();
}

// A knob picture of a given size centred at cx, cy with its pointer at
// `degrees` from the lower left (0 .. 300: value - 150 from the top).
void DrawKnobPicture(int cx, int cy, int s, int degrees) {
  const KnobImage& image = KnobImageFor(s);
  if (Port().dc) {
    const int half = image.size / 2;
    if (gPalette) {
      // In a palette the mask is merged (the disc goes white) and the tinted
      // picture ANDed onto it; without one the mask is inverted: it clears
      // the disc and the picture is ORed in.
      Blit32(cx - half, cy - half, image.size, image.mask, MERGEPAINT);
      Blit32(cx - half, cy - half, image.size, TintedPicture(image, gPalette->knobTint), SRCAND);
    } else {
      Blit32(cx - half, cy - half, image.size, image.mask, SRCAND);
      Blit32(cx - half, cy - half, image.size, image.picture, SRCPAINT);
    }
  }
  // The pointer in a pen of two pixels; the port's pen is given back.
  PushPortForeColor();
  const int width = Port().penWidth;
  const KnobLine l = KnobPointer(cx, cy, degrees, s);
  PenColor(gPalette ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0));
  PenSize(2);
  LineFromTo(l.x0, l.y0, l.x1, l.y1);
  PenSize(width);
  PenNormal();
  PopPortForeColor();
}

}  // namespace

void SetPanelPalette(const PanelPalette* palette) { gPalette = palette; }
const PanelPalette* ActivePanelPalette() { return gPalette; }

void FillPanelBackground(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (gPalette) {
    PaintRectInColor(x, y, width, height, gPalette->background);
    return;
  }
  // Every other pixel black, the others white, shifted by one each row;
  // the pattern lies on the port's origin.
  static const uint8_t kHalfGrey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  PushPortForeColor();
  PushPortBackColor();
  SetForeColor(RGB(0, 0, 0));
  SetBackColor(RGB(0xFF, 0xFF, 0xFF));
  FillPattern8(x, y, width, height, kHalfGrey);
  PopPortBackColor();
  PopPortForeColor();
}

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
    for (const RECT& r : {RECT{x, y, width, 1}, RECT{x, y + height - 1, width, 1}, RECT{x, y, 1, height},
                          RECT{x + width - 1, y, 1, height}})
      PaintRectInColor(r.left, r.top, r.right, r.bottom, RGB(0, 0, 0));
    FillPanelBackground(x + 1, y + 1, width - 2, height - 2);
    EdgeFrame(x + 2, y + 2, width - 4, height - 4, kFrameRaised);
  }
  const int s = KnobSize(width, height);
  if (!s) return;
  const int left = x + (width - s) / 2, top = y + (height - s) / 2;
  DrawKnobPicture(left + s / 2, top + s / 2, s, std::clamp(value, 0, 300));
}

void DrawValueBox(const ParamDisplay* d, int value, int x, int y, int width, int height) {
  std::string text;
  FormatParamValue(text, value, d);
  const COLORREF fill = gPalette ? gPalette->boxFill : RGB(0xFF, 0xFF, 0xFF);
  const COLORREF ink = gPalette ? gPalette->boxText : RGB(0, 0, 0);
  PaintRectInColor(x, y, width, height, fill);
  FrameRectBack(x, y, width, height);
  // A text wider than the box is written in the small font.
  int tw = StringWidth(text.c_str());
  const bool small = tw > width - 3;
  if (small) {
    SetSmallFont();
    tw = StringWidth(text.c_str());
  }
  // Centred in a box taller than the text (the rows of a zoomed window).
  const int ty = y + std::max(1, (height - Port().cellHeight) / 2);
  DrawStringInColors(x + std::max(1, width - tw - 2), ty, text.c_str(), ink, fill);
  if (small) RestoreTextFont();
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

int FaderCapTop(int y, int height, int value) {
  const int cap = height / 8 + 1;
  const int travel = std::max(0, height - cap);
  return y + travel - ScaleRounded(std::clamp(value, 0, 127), travel, 127);
}

void DrawFader(int x, int y, int width, int height, int value) {
  if (width < 3 || height < 3) return;
  const int cap = height / 8 + 1, cx = x + width / 2;
  // The track: a sunken slot down the middle with its centre line.
  PaintRectInColor(cx - 2, y, 4, height, RGB(0x40, 0x40, 0x40));
  PaintRectInColor(cx, y + 1, 1, height - 2, RGB(0, 0, 0));
  const int top = FaderCapTop(y, height, value);
  PaintRectInColor(x, top, width, cap, RGB(0xC8, 0xC8, 0xC8));
  EdgeFrame(x, top, width, cap, kFrameRaised);
  // Grooves across the cap every other row, and its centre line in black.
  for (int row = top + 2; row < top + cap - 2; row += 2) PaintRectInColor(x + 2, row, width - 4, 1, RGB(0x90, 0x90, 0x90));
  PaintRectInColor(x + 1, top + cap / 2, width - 2, 1, RGB(0, 0, 0));
}

int ValueOnLength(const ParamDisplay& d, int value, int length) {
  const int64_t span = int64_t{d.rangeEnd} - d.rangeStart;
  if (span <= 0 || length <= 0) return 0;
  const int64_t at = (int64_t{value} - d.rangeStart) * length / span;
  return static_cast<int>(std::clamp<int64_t>(at, 0, length));
}

void DrawSliderValue(const ParamDisplay& d, int value, int x, int y, int width, int height) {
  std::string text;
  FormatParamValue(text, value, &d);
  const int textWidth = StringWidth(text.c_str()) + 4;
  const int track = std::max(0, width - textWidth);
  const int thumb = std::min(8, track), mid = y + height / 2;
  PaintRectInColor(x, mid - 1, track, 3, RGB(0x40, 0x40, 0x40));
  const int at = x + ValueOnLength(d, value, std::max(0, track - thumb));
  if (thumb > 0) {
    PaintRectInColor(at, y + 1, thumb, std::max(1, height - 2), RGB(0xC8, 0xC8, 0xC8));
    EdgeFrame(at, y + 1, thumb, std::max(1, height - 2), kFrameRaised);
  }
  CentredText(text, x + track + textWidth / 2, mid, gPalette ? gPalette->boxText : RGB(0, 0, 0), false);
}

void DrawKnobValue(const ParamDisplay& d, int value, int x, int y, int width, int height) {
  std::string text;
  FormatParamValue(text, value, &d);
  const int textHeight = Port().cellHeight;
  const int s = KnobSize(width, height - textHeight);
  if (s) {
    const int left = x + (width - s) / 2, top = y + (height - textHeight - s) / 2;
    // 270 degrees of pointer over the range, centred on the top.
    DrawKnobPicture(left + s / 2, top + s / 2, s, 15 + ValueOnLength(d, value, 270));
  }
  CentredText(text, x + width / 2, y + height - textHeight / 2 - 1, gPalette ? gPalette->boxText : RGB(0, 0, 0), false);
}

void DrawFaderWithText(const ParamDisplay& d, int value, int x, int y, int width, int height) {
  if (width < 3 || height < 3) return;
  std::string text;
  FormatParamValue(text, value, &d);
  const int split = ValueOnLength(d, value, width - 2);
  const COLORREF empty = gPalette ? gPalette->boxFill : RGB(0xFF, 0xFF, 0xFF);
  PaintRectInColor(x + 1, y + 1, split, height - 2, RGB(0x50, 0x70, 0xA0));
  PaintRectInColor(x + 1 + split, y + 1, width - 2 - split, height - 2, empty);
  EdgeFrame(x, y, width, height, kFrameSunken);
  CentredText(text, x + width / 2, y + height / 2, RGB(0xFF, 0xFF, 0xFF), true);
}

void DrawFaderValue(const ParamDisplay& d, int value, int x, int y, int width, int height) {
  if (width < 3 || height < 3) return;
  std::string text;
  FormatParamValue(text, value, &d);
  const int split = ValueOnLength(d, value, height - 2);
  const COLORREF empty = gPalette ? gPalette->boxFill : RGB(0xFF, 0xFF, 0xFF);
  PaintRectInColor(x + 1, y + 1, width - 2, height - 2 - split, empty);
  PaintRectInColor(x + 1, y + height - 1 - split, width - 2, split, RGB(0x50, 0x70, 0xA0));
  EdgeFrame(x, y, width, height, kFrameSunken);
  CentredText(text, x + width / 2, y + height / 2, RGB(0xFF, 0xFF, 0xFF), true);
}

int SkinKnobSize(int height) { return height < 34 ? 17 : 34; }

void DrawSkinKnob(const ParamDisplay& d, int value, int x, int y, int width, int height) {
  const int s = SkinKnobSize(height);
  // The value's place in the range over the knob's 270 degrees.
  DrawKnobPicture(x + width / 2, y + height / 2, s, 15 + ValueOnLength(d, value, 270));
  std::string text;
  FormatParamValue(text, value, &d);
  const std::string trimmed = text.substr(std::min(text.find_first_not_of(' '), text.size()));
  if (trimmed != "0") CentredText(trimmed, x + width / 2, y + height / 2, RGB(0xFF, 0xFF, 0xFF), true);
}

std::string ShortenStripText(const std::string& text) {
  if (text.empty()) return text;
  std::string t = text;
  const size_t blank = t.find_last_of(' ');
  if (blank != std::string::npos) return t.erase(blank, 1);
  for (size_t i = t.size() - 1; i >= 1; --i)
    if (std::strchr("aeiou", t[i])) return t.erase(i, 1);
  t.pop_back();
  return t;
}

std::string FitStripText(const std::string& text, int width) {
  std::string t = text;
  while (!t.empty() && StringWidth(t.c_str()) > width) t = ShortenStripText(t);
  return t;
}

bool& StripButtonHeld() { return gStripHeld; }

void DrawStripButton(int x, int y, int width, int height, const char* text, const char* secondText, int flags,
                     COLORREF fill) {
  if (width < 3 || height < 3) return;
  const bool pressed = (flags & kStripPressed) && gStripHeld;
  const bool selected = (flags & kStripSelected) != 0;
  PaintRectInColor(x + 1, y + 1, width - 2, height - 2, selected ? RGB(0x20, 0x20, 0x20) : fill);
  EdgeFrame(x, y, width, height, pressed ? kFrameSunken : kFrameRaised);
  const COLORREF ink = selected ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
  const int shift = pressed ? 1 : 0, mid = y + height / 2 + shift;
  if ((flags & kStripGlyph) && text) {
    DrawShape(text, x + 2 + shift, y + 2 + shift, width - 4, height - 4, 0);
    return;
  }
  if (secondText && *secondText) {
    // Two texts: one in each half.
    const int half = (width - 4) / 2;
    const std::string a = FitStripText(text ? text : "", half - 2), b = FitStripText(secondText, half - 2);
    CentredText(a, x + 2 + half / 2 + shift, mid, ink, false);
    CentredText(b, x + 2 + half + half / 2 + shift, mid, ink, false);
    return;
  }
  const std::string t = FitStripText(text ? text : "", width - 4);
  CentredText(t, x + width / 2 + shift, mid, ink, false);
}
