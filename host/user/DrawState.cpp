/*
 * Draws bitmaps and text in a normal or disabled state, and copies or recolours bitmaps through
 * memory contexts. DrawState picks the bitmap or text helper from the low four bits of its flags.
 * Both helpers show the disabled state as an engraving: the shape in the highlight colour one
 * pixel down and right, then again in the shadow colour at its own place. BitmapSize guards the
 * bitmap paths, where an empty size means there is nothing to work on.
 */
#include "host/user/DrawState.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/Text.h"
#include "host/user/Controls.h"
#include "host/user/Images.h"

namespace {

// Gives 0 by 0 for a null handle or one GetObject cannot describe as a bitmap; callers test for
// that instead of checking the handle.
SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP b{};
  if (!bitmap || !GetObject(bitmap, sizeof b, &b)) return SIZE{0, 0};
  return SIZE{b.bmWidth, b.bmHeight};
}

// The weights add up to 100, so the limit is scaled by 100 too and the sum stays in integers. Grey
// 127 gives 12700, below 12800, and is ink; grey 128 is not.
bool IsInk(COLORREF c) { return GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11 < 128 * 100; }

BOOL DrawBitmapState(HDC dc, HBITMAP bitmap, int x, int y, int cx, int cy, bool disabled) {
  const SIZE size = BitmapSize(bitmap);
  if (size.cx <= 0 || size.cy <= 0) return FALSE;
  // A size of zero or less means the bitmap's own. A given size crops and never scales.
  if (cx <= 0) cx = size.cx;
  if (cy <= 0) cy = size.cy;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return FALSE;
  HGDIOBJ old = SelectObject(memory, bitmap);
  if (!disabled) {
    BitBlt(dc, x, y, cx, cy, memory, 0, 0, SRCCOPY);
  } else {
    const COLORREF light = GetSysColor(COLOR_3DHILIGHT), shadow = GetSysColor(COLOR_3DSHADOW);
    std::vector<bool> ink(static_cast<size_t>(cx) * static_cast<size_t>(cy));
    // Reads stay inside both the bitmap and the requested size; cells beyond the bitmap remain
    // false and draw nothing.
    for (int j = 0; j < cy && j < size.cy; ++j)
      for (int i = 0; i < cx && i < size.cx; ++i) ink[static_cast<size_t>(j) * cx + i] = IsInk(GetPixel(memory, i, j));
    // Shadow comes second so that it wins where the two overlap. With x = 10 and y = 20, ink at
    // (2, 3) puts highlight at (13, 24) and shadow at (12, 23). Pixels that are not ink leave the
    // background showing.
    for (int pass = 0; pass < 2; ++pass)
      for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i)
          if (ink[static_cast<size_t>(j) * cx + i])
            SetPixelV(dc, x + i + (pass == 0 ? 1 : 0), y + j + (pass == 0 ? 1 : 0), pass == 0 ? light : shadow);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  return TRUE;
}

BOOL DrawTextState(HDC dc, const char* text, int length, int x, int y, bool prefix, bool disabled) {
  if (!text) return FALSE;
  // A positive length allows text without a terminator; zero or less relies on one.
  const std::string s(text, length > 0 ? static_cast<size_t>(length) : std::strlen(text));
  const UINT format = DT_SINGLELINE | DT_NOCLIP | (prefix ? 0u : static_cast<UINT>(DT_NOPREFIX));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  auto put = [&](int dx, int dy, COLORREF colour) {
    const COLORREF oldColour = SetTextColor(dc, colour);
    // The rectangle only anchors the top left corner, as DT_NOCLIP lets the text run past its
    // other sides.
    RECT r{x + dx, y + dy, x + dx + 4096, y + dy + 4096};
    DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, format);
    SetTextColor(dc, oldColour);
  };
  if (disabled) {
    put(1, 1, GetSysColor(COLOR_3DHILIGHT));
    put(0, 0, GetSysColor(COLOR_3DSHADOW));
  } else {
    put(0, 0, GetTextColor(dc));
  }
  SetBkMode(dc, oldMode);
  return TRUE;
}

}  // namespace

BOOL DrawState(HDC dc, HBRUSH, DRAWSTATEPROC, LPARAM data, WPARAM wData, int x, int y, int cx, int cy, UINT flags) {
  if (!dc) return FALSE;
  const bool disabled = (flags & DSS_DISABLED) != 0;
  // The low four bits hold the kind of image and the state bits lie above them. For text, `wData`
  // is the length.
  switch (flags & 0xF) {
    case DST_BITMAP: return DrawBitmapState(dc, reinterpret_cast<HBITMAP>(data), x, y, cx, cy, disabled);
    case DST_TEXT:
    case DST_PREFIXTEXT:
      return DrawTextState(dc, reinterpret_cast<const char*>(data), static_cast<int>(wData), x, y,
                           (flags & 0xF) == DST_PREFIXTEXT, disabled);
    default: return FALSE;
  }
}

// Returns a new 32-bit bitmap that the caller must delete, stretched to the requested size. Each
// side that is zero or less takes the source's: a 16 by 16 source with cx 32 and cy 0 becomes 32
// by 16.
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT) {
  if (type != IMAGE_BITMAP) return nullptr;
  HBITMAP source = static_cast<HBITMAP>(image);
  const SIZE size = BitmapSize(source);
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  if (cx <= 0) cx = size.cx;
  if (cy <= 0) cy = size.cy;
  HBITMAP copy = CreateBitmap(cx, cy, 1, 32, nullptr);
  if (!copy) return nullptr;
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, copy);
  StretchBlt(to, 0, 0, cx, cy, from, 0, 0, size.cx, size.cy, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  return copy;
}

HBITMAP CreateMappedBitmap(HINSTANCE module, INT_PTR id, UINT, tagCOLORMAP* entries, int count) {
  HBITMAP bitmap = LoadBitmap(module, MAKEINTRESOURCE(id));
  if (!bitmap || !entries || count <= 0) return bitmap;
  // Gives the caller's entries names for their two colours; the cast below relies on tagCOLORMAP
  // holding the old colour first and the new one second.
  struct Pair {
    COLORREF from, to;
  };
  const Pair* map = reinterpret_cast<const Pair*>(entries);
  const SIZE size = BitmapSize(bitmap);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  for (int j = 0; j < size.cy; ++j)
    for (int i = 0; i < size.cx; ++i) {
      // The colour is read once, before any replacement, so entries never chain: with A to B and B
      // to C, an A pixel ends as B. Only exact matches change, and the first matching entry wins.
      const COLORREF c = GetPixel(memory, i, j);
      for (int k = 0; k < count; ++k)
        if (c == map[k].from) {
          SetPixelV(memory, i, j, map[k].to);
          break;
        }
    }
  SelectObject(memory, old);
  DeleteDC(memory);
  return bitmap;
}
