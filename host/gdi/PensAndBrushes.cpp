/*
 * Creates pens and brushes, describes them in the LOGPEN, EXTLOGPEN and LOGBRUSH layouts, and
 * looks them up by handle. The creation calls check their arguments, fill a PenObject or
 * BrushObject, and hand it to AddPen or AddBrush, which publish it as a GDI handle. The indirect
 * forms unpack a structure and forward to the direct ones. Pattern brushes hold their own pixel
 * copy, so drawing with one does not depend on the source bitmap or DIB. The DC pen and brush
 * colours and the brush origin live in the DC's state, not in these objects.
 */
#include "host/gdi/PensAndBrushes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "host/base/Errors.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DcState.h"
#include "host/gdi/DeviceContext.h"

namespace host::gdi {

// Largest pattern taken from a bitmap, in pixels per side.
constexpr int kMaxPattern = 1024;

int PenObject::Describe(int size, void* buffer) const {
  if (extended) {
    // EXTLOGPEN already contains one style slot, so room for at least one is counted even when
    // there are none. With an 8-byte ULONG_PTR the slots start at offset 28: three styles need 40
    // bytes, none needs 32.
    size_t needed = offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD) * std::max<size_t>(userStyle.size(), 1);
    if (!buffer) return static_cast<int>(needed);
    EXTLOGPEN pen{};
    pen.elpPenStyle = style;
    pen.elpWidth = static_cast<DWORD>(width);
    pen.elpBrushStyle = BS_SOLID;
    pen.elpColor = color;
    pen.elpNumEntries = static_cast<DWORD>(userStyle.size());
    // The result is assembled in a zeroed buffer of the full size first, so an unused style slot
    // reads as 0 and a short caller buffer simply gets the leading bytes.
    std::vector<BYTE> bytes(needed);
    std::memcpy(bytes.data(), &pen, offsetof(EXTLOGPEN, elpStyleEntry));
    if (!userStyle.empty())
      std::memcpy(bytes.data() + offsetof(EXTLOGPEN, elpStyleEntry), userStyle.data(), userStyle.size() * sizeof(DWORD));
    int n = std::min<int>(size, static_cast<int>(needed));
    std::memcpy(buffer, bytes.data(), n);
    return n;
  }
  if (!buffer) return sizeof(LOGPEN);
  // The width travels in the x part of a POINT; y is unused and set to 0.
  LOGPEN pen{static_cast<UINT>(style), POINT{width, 0}, color};
  int n = std::min<int>(size, sizeof pen);
  std::memcpy(buffer, &pen, n);
  return n;
}

int BrushObject::Describe(int size, void* buffer) const {
  if (!buffer) return sizeof(LOGBRUSH);
  // What hatch and color mean depends on the style: a hatch index, the bitmap handle of a pattern
  // brush, or the DIB address with its usage in color.
  LOGBRUSH brush{style, color, hatch};
  int n = std::min<int>(size, sizeof brush);
  std::memcpy(buffer, &brush, n);
  return n;
}

std::shared_ptr<PenObject> GetPen(HPEN pen) {
  std::shared_ptr<GdiObject> o = GetGdiObject(pen);
  if (!o) return nullptr;
  // Pens report one of two object types, depending on whether ExtCreatePen made them, so both are
  // accepted. This check is also what makes the static cast below valid.
  if (o->ObjectType() != OBJ_PEN && o->ObjectType() != OBJ_EXTPEN) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<PenObject>(o);
}

std::shared_ptr<BrushObject> GetBrush(HBRUSH brush) { return GetGdiObjectAs<BrushObject>(brush, OBJ_BRUSH); }

// Returns the object without a handle, or null for an index that is neither a stock pen nor a
// stock brush. Stock pens keep the default width of 0, which draws one pixel.
std::shared_ptr<GdiObject> MakeStockPenOrBrush(int index) {
  auto brush = [](UINT style, COLORREF color) {
    auto b = std::make_shared<BrushObject>();
    b->style = style;
    b->color = color;
    return b;
  };
  auto pen = [](int style, COLORREF color) {
    auto p = std::make_shared<PenObject>();
    p->style = static_cast<UINT>(style);
    p->color = color;
    return p;
  };
  switch (index) {
    case WHITE_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return brush(BS_NULL, 0);
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, 0);
    // The flag marks a brush whose colour comes from the DC's dcBrushColor; DC_PEN below works the
    // same way with dcPenColor.
    case DC_BRUSH: {
      auto b = brush(BS_SOLID, RGB(255, 255, 255));
      b->dcBrush = true;
      return b;
    }
    case DC_PEN: {
      auto p = pen(PS_SOLID, RGB(0, 0, 0));
      p->dcPen = true;
      return p;
    }
    default: return nullptr;
  }
}

namespace {

HPEN AddPen(std::shared_ptr<PenObject> pen) { return static_cast<HPEN>(AddGdiObject(std::move(pen))); }
HBRUSH AddBrush(std::shared_ptr<BrushObject> brush) { return static_cast<HBRUSH>(AddGdiObject(std::move(brush))); }

// Copies the pixels of a bitmap into a brush's pattern.
bool CopyPattern(const BitmapObject& bitmap, BrushObject& brush) {
  // The bitmap stays locked for the whole copy because pixels refers to its storage.
  std::lock_guard<std::mutex> lock(bitmap.mutex);
  PixelBuffer pixels = bitmap.Pixels();
  if (!pixels.valid()) return false;
  // A larger bitmap is cropped to its top left corner, not scaled: 2000 x 8 becomes 1024 x 8.
  int w = std::min(pixels.width, kMaxPattern);
  int h = std::min(pixels.height, kMaxPattern);
  brush.patternWidth = w;
  brush.patternHeight = h;
  // A monochrome pattern is kept as bits, since its two colours depend on the DC it is later drawn
  // into. Other bitmaps are converted to xrgb here, once.
  brush.monoPattern = pixels.monoDevice;
  brush.pattern.resize(static_cast<size_t>(w) * h);
  std::vector<uint32_t> row(w);
  for (int y = 0; y < h; ++y) {
    FetchRaw(pixels, 0, y, w, row.data());
    for (int x = 0; x < w; ++x)
      brush.pattern[static_cast<size_t>(y) * w + x] = pixels.monoDevice ? (row[x] & 1) : RawToXrgb(pixels, row[x]);
  }
  return true;
}

}  // namespace

}  // namespace host::gdi

using namespace host::gdi;

HPEN CreatePen(int style, int width, COLORREF color) {
  // The accepted range is 0 to 6, so PS_USERSTYLE and PS_ALTERNATE are refused here.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<PenObject>();
  // Styled lines are one pixel wide; a wider pen of such a style draws solid.
  if (width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) style = PS_SOLID;
  // The adjusted style is what gets stored, so Describe reports a PS_DASH pen of width 3 as
  // PS_SOLID. A negative width becomes 0.
  pen->style = static_cast<UINT>(style);
  pen->width = std::max(width, 0);
  pen->color = color;
  return AddPen(std::move(pen));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  // Accepts solid and null brushes only. A user style needs 1 to 16 lengths, a cosmetic pen must
  // be exactly one wide, and the width has to fit the int it is stored in.
  if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL) ||
      ((style & PS_STYLE_MASK) == PS_USERSTYLE && (styleCount == 0 || styleCount > 16 || !styles)) ||
      ((style & PS_TYPE_MASK) == PS_COSMETIC && width != 1) || width > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<PenObject>();
  pen->extended = true;
  // A null brush makes a null pen: the whole style word is replaced, so cap, join and type bits
  // are lost.
  pen->style = brush->lbStyle == BS_NULL ? PS_NULL : style;
  pen->width = static_cast<int>(width);
  pen->color = brush->lbColor;
  if ((style & PS_STYLE_MASK) == PS_USERSTYLE) pen->userStyle.assign(styles, styles + styleCount);
  return AddPen(std::move(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_SOLID;
  brush->color = color;
  return AddBrush(std::move(brush));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // Hatch indexes run from 0 to 5; checking here means a hatched brush never carries an unknown
  // one.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_HATCHED;
  brush->color = color;
  brush->hatch = static_cast<ULONG_PTR>(hatch);
  return AddBrush(std::move(brush));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  std::shared_ptr<BitmapObject> b = GetBitmap(bitmap);
  if (!b) return nullptr;
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_PATTERN;
  // The handle is kept so that Describe can report it; the pixels come from the copy made below.
  brush->hatch = reinterpret_cast<ULONG_PTR>(bitmap);
  // On failure the brush is still unpublished, so returning releases it and no handle leaks.
  if (!CopyPattern(*b, *brush)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return AddBrush(std::move(brush));
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
  if (!packedDib || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto* info = static_cast<const BITMAPINFO*>(packedDib);
  DibView header;
  // In a packed DIB the pixels directly follow the header and colour table, whose size is not
  // known yet. This first pass runs without pixel data to learn headerBytes; the second pass gets
  // the real address.
  if (!ReadDib(info, usage, nullptr, nullptr, 0, &header)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DibView view;
  const BYTE* bits = static_cast<const BYTE*>(packedDib) + header.headerBytes;
  if (!ReadDib(info, usage, nullptr, bits, 0, &view)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_DIBPATTERNPT;
  // Just the address is stored, for Describe; the pixel data is copied below.
  brush->hatch = reinterpret_cast<ULONG_PTR>(packedDib);
  // The usage goes where CreateBrushIndirect reads it back, in the low word of lbColor.
  brush->color = usage;
  int w = std::min(view.pixels.width, kMaxPattern);
  int h = std::min(view.pixels.height, kMaxPattern);
  brush->patternWidth = w;
  brush->patternHeight = h;
  // monoPattern stays false, so a DIB of one bit per pixel also keeps the colours of its own table
  // and does not take the DC's.
  brush->pattern.resize(static_cast<size_t>(w) * h);
  std::vector<uint32_t> row(w);
  for (int y = 0; y < h; ++y) {
    FetchRaw(view.pixels, 0, y, w, row.data());
    for (int x = 0; x < w; ++x) brush->pattern[static_cast<size_t>(y) * w + x] = RawToXrgb(view.pixels, row[x]);
  }
  return AddBrush(std::move(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // lbHatch is read according to the style: as a hatch index, a bitmap handle or the address of a
  // packed DIB. A style with no case fails with ERROR_INVALID_PARAMETER.
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_NULL: {
      auto b = std::make_shared<BrushObject>();
      b->style = BS_NULL;
      return AddBrush(std::move(b));
    }
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN:
    // The 8X8 variant is handled like a plain pattern, so the bitmap's own size is used up to
    // kMaxPattern.
    case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8:
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(brush->lbHatch), LOWORD(brush->lbColor));
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// The pointer to member selects which DcState field the shared helper works on; the brush and pen
// colours differ in nothing else.
COLORREF SetDCBrushColor(HDC dc, COLORREF color) { return SetStateColor(dc, &DcState::dcBrushColor, color); }
COLORREF GetDCBrushColor(HDC dc) { return GetStateColor(dc, &DcState::dcBrushColor); }
COLORREF SetDCPenColor(HDC dc, COLORREF color) { return SetStateColor(dc, &DcState::dcPenColor, color); }
COLORREF GetDCPenColor(HDC dc) { return GetStateColor(dc, &DcState::dcPenColor); }

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetStatePoint(dc, &DcState::brushOrg, x, y, previous, false);
}

BOOL GetBrushOrgEx(HDC dc, LPPOINT origin) { return GetStatePoint(dc, &DcState::brushOrg, origin); }
