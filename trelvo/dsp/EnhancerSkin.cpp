#include "trelvo/dsp/EnhancerSkin.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "host/user/Resources.h"
#include "trelvo/bmpdlg/PackedDib.h"

namespace {

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kKey = RGB(255, 0, 255);  // the transparent colour of the pictures

// The vertical track: a dark groove down the middle with a scale beside it.
COLORREF VerticalTrack(int x, int y, int w, int h) {
  if (std::abs(x - w / 2) <= 1 && y >= 10 && y < h - 10) return RGB(20, 20, 30);
  if ((x < 6 || x >= w - 6) && y >= 10 && y < h - 10 && (y - 10) % 20 == 0) return RGB(60, 60, 60);
  return kFace;
}
// The horizontal track: the same turned, a tick every 10 pixels.
COLORREF HorizontalTrack(int x, int y, int w, int h) {
  if (std::abs(y - h / 2) <= 1 && x >= 6 && x < w - 6) return RGB(20, 20, 30);
  if ((y < 4 || y >= h - 4) && x >= 6 && x < w - 6 && (x - 6) % 10 == 0) return RGB(70, 70, 70);
  return kFace;
}
// A raised thumb with a line across its travel (`across`: a vertical line).
COLORREF Thumb(int x, int y, int w, int h, COLORREF body, bool across) {
  if (x == 0 || y == 0) return RGB(255, 255, 255);
  if (x == w - 1 || y == h - 1) return RGB(64, 64, 64);
  if (across ? x == w / 2 : y == h / 2) return RGB(0, 0, 0);
  return body;
}
// The disabled look laid over a thumb: a grey hatch, the rest transparent.
COLORREF Hatch(int x, int y, int, int) { return (x + y) % 2 ? RGB(128, 128, 128) : kKey; }
// The knob: a grey disc with a dark rim on the transparent colour.
COLORREF Knob(int x, int y, int w, int h) {
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = w / 2.0 - 1.0;
  const double d = std::hypot(x - cx, y - cy);
  if (d > r) return kKey;
  if (d > r - 1.5) return RGB(40, 40, 40);
  // Lit from the upper left.
  const int shade = static_cast<int>(150 + 50 * ((cx - x) + (cy - y)) / (2 * r));
  return RGB(shade, shade, shade + 10);
}

// The solo switch: a raised key with a dark lamp, pressed a sunken one
// with the lamp lit.
COLORREF Solo(int x, int y, int w, int h, bool pressed) {
  const bool light = x == 0 || y == 0, dark = x == w - 1 || y == h - 1;
  if (light || dark) return (light != pressed) ? RGB(255, 255, 255) : RGB(64, 64, 64);
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  if (std::hypot(x - cx, y - cy) <= w / 4.0) return pressed ? RGB(255, 220, 0) : RGB(70, 60, 20);
  return pressed ? RGB(170, 170, 170) : kFace;
}

void Register(int id, std::vector<BYTE> bytes) {
  if (FindResource(nullptr, MAKEINTRESOURCE(id), RT_BITMAP)) return;
  host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(id), std::move(bytes));
}

}  // namespace

void RegisterDialogSkinBitmaps() {
  static std::once_flag once;
  std::call_once(once, [] {
    Register(IDB_VFADER_TRACK, PackedDib(30, 220, VerticalTrack));
    Register(IDB_VFADER_THUMB, PackedDib(26, 14, [](int x, int y, int w, int h) {
               return Thumb(x, y, w, h, RGB(150, 150, 160), false);
             }));
    Register(IDB_VFADER_THUMB_HOME, PackedDib(26, 14, [](int x, int y, int w, int h) {
               return Thumb(x, y, w, h, RGB(90, 190, 90), false);
             }));
    Register(IDB_VFADER_OVERLAY, PackedDib(26, 14, Hatch));
    Register(IDB_HFADER_TRACK, PackedDib(110, 22, HorizontalTrack));
    Register(IDB_HFADER_THUMB, PackedDib(12, 20, [](int x, int y, int w, int h) {
               return Thumb(x, y, w, h, RGB(150, 150, 160), true);
             }));
    Register(IDB_HFADER_THUMB_HOME, PackedDib(12, 20, [](int x, int y, int w, int h) {
               return Thumb(x, y, w, h, RGB(90, 190, 90), true);
             }));
    Register(IDB_HFADER_OVERLAY, PackedDib(12, 20, Hatch));
    Register(IDB_PAN_KNOB, PackedDib(30, 30, Knob));
    Register(IDB_SOLO_UP, PackedDib(14, 14, [](int x, int y, int w, int h) { return Solo(x, y, w, h, false); }));
    Register(IDB_SOLO_DOWN, PackedDib(14, 14, [](int x, int y, int w, int h) { return Solo(x, y, w, h, true); }));
  });
}
