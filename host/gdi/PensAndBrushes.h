// Pens and brushes. Pens draw lines and outlines: solid, dashed and dotted
// cosmetic pens one pixel wide, wider pens with round ends and joins, and the
// null pen. Brushes fill: solid, hatched, pattern (from a bitmap or a packed
// DIB, copied when the brush is made) and the null brush. A monochrome
// pattern takes the DC's text colour for its 0 bits and background colour for
// its 1 bits; hatch gaps take the background colour in OPAQUE mode and stay
// untouched in TRANSPARENT mode.
#pragma once

#include <memory>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/GdiObjects.h"

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN;

namespace host::gdi {

struct PenObject : GdiObject {
  DWORD ObjectType() const override { return extended ? OBJ_EXTPEN : OBJ_PEN; }
  int Describe(int size, void* buffer) const override;

  UINT style = PS_SOLID;  // with end-cap, join and type bits
  int width = 0;          // logical units; 0 and 1 are one pixel
  COLORREF color = 0;
  bool extended = false;
  bool dcPen = false;     // the DC_PEN stock pen: the DC's pen colour
  std::vector<DWORD> userStyle;

  int Style() const { return static_cast<int>(style & PS_STYLE_MASK); }
};

struct BrushObject : GdiObject {
  DWORD ObjectType() const override { return OBJ_BRUSH; }
  int Describe(int size, void* buffer) const override;

  UINT style = BS_SOLID;
  COLORREF color = 0;
  ULONG_PTR hatch = 0;
  bool dcBrush = false;  // the DC_BRUSH stock brush: the DC's brush colour
  // Patterns: w x h pixels (xrgb), or bits 0/1 of a monochrome pattern.
  int patternWidth = 0;
  int patternHeight = 0;
  bool monoPattern = false;
  std::vector<uint32_t> pattern;
};

std::shared_ptr<PenObject> GetPen(HPEN pen);
std::shared_ptr<BrushObject> GetBrush(HBRUSH brush);
// The stock pens and brushes (GdiObjects.cpp makes the stock objects).
std::shared_ptr<GdiObject> MakeStockPenOrBrush(int index);

}  // namespace host::gdi

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF GetDCBrushColor(HDC dc);
COLORREF SetDCPenColor(HDC dc, COLORREF color);
COLORREF GetDCPenColor(HDC dc);
// The brush origin, in device pixels.
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetBrushOrgEx(HDC dc, LPPOINT origin);
