// The framework's drawing classes: points, sizes and rectangles, the GDI
// object classes (each owns its handle and deletes it with itself) and the
// device-context classes (CDC; CPaintDC, CClientDC and CWindowDC for a
// window's painting, client area and whole window).
#pragma once

#include "host/afx/Object.h"
#include "host/afx/String.h"
#include "host/base/Types.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Edges.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Printing.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/Cursors.h"
#include "host/user/Paint.h"

// Only pointers to windows appear in this header (CDC::GetWindow and the window DC constructors),
// so this declaration is enough and the window class's own header is not needed here.
class CWnd;

// ---- Points, sizes, rectangles ------------------------------------------------

class CSize;
class CRect;

// Adds no data and no virtual functions to POINT. CRect relies on that when it views two of its
// own coordinates as a CPoint, so adding a field here would break its corner accessors.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int initX, int initY) : POINT{initX, initY} {}
  // This constructor and the SIZE one are not explicit, so a plain POINT or SIZE converts silently
  // where a CPoint is expected.
  CPoint(POINT initPt) : POINT(initPt) {}
  CPoint(SIZE initSize) : POINT{initSize.cx, initSize.cy} {}
  // x in the low word, y in the high word, each signed (as in mouse messages).
  explicit CPoint(DWORD dwPoint)
      : POINT{static_cast<SHORT>(LOWORD(dwPoint)), static_cast<SHORT>(HIWORD(dwPoint))} {}

  // The Offset and compound-assignment forms change this point in place; the binary operators
  // below leave it alone and return a new one.
  void Offset(int xOffset, int yOffset) { x += xOffset, y += yOffset; }
  void Offset(POINT point) { Offset(point.x, point.y); }
  void Offset(SIZE size) { Offset(size.cx, size.cy); }
  void SetPoint(int X, int Y) { x = X, y = Y; }
  bool operator==(POINT point) const { return x == point.x && y == point.y; }
  bool operator!=(POINT point) const { return !(*this == point); }
  // An exact match for two CPoints. With only the POINT form, a compiler that also tries the
  // operands in reverse order would find two equally good candidates and call the comparison
  // ambiguous.
  bool operator==(const CPoint& point) const { return x == point.x && y == point.y; }
  bool operator!=(const CPoint& point) const { return !(*this == point); }
  void operator+=(SIZE size) { Offset(size); }
  void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
  void operator+=(POINT point) { Offset(point); }
  void operator-=(POINT point) { Offset(-point.x, -point.y); }
  CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
  // The difference of two points is a distance, so the result is a size: (10,7) minus (4,2) gives
  // 6 by 5. Only declared here because CSize is still incomplete and cannot be returned by a body
  // at this point.
  CSize operator-(POINT point) const;
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int initCX, int initCY) : SIZE{initCX, initCY} {}
  CSize(SIZE initSize) : SIZE(initSize) {}
  CSize(POINT initPt) : SIZE{initPt.x, initPt.y} {}
  // Width comes from the low word and height from the high word, each sign-extended through SHORT:
  // 0xFFFF0005 gives cx 5 and cy -1. Explicit, so that an ordinary integer does not turn into a
  // size unnoticed.
  explicit CSize(DWORD dwSize)
      : SIZE{static_cast<SHORT>(LOWORD(dwSize)), static_cast<SHORT>(HIWORD(dwSize))} {}

  void SetSize(int CX, int CY) { cx = CX, cy = CY; }
  bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
  bool operator!=(SIZE size) const { return !(*this == size); }
  bool operator==(const CSize& size) const { return cx == size.cx && cy == size.cy; }
  bool operator!=(const CSize& size) const { return !(*this == size); }
  void operator+=(SIZE size) { cx += size.cx, cy += size.cy; }
  void operator-=(SIZE size) { cx -= size.cx, cy -= size.cy; }
  CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  // Mirrors CPoint's operator+ so that a size and a point can be added in either order. The result
  // is a point both ways.
  CPoint operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
  CPoint operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
};

// Placed after CSize because the body needs the complete type; inline lets the header be included
// in several source files without duplicate definitions.
inline CSize CPoint::operator-(POINT point) const { return CSize(x - point.x, y - point.y); }

// Left and top belong to the rectangle, right and bottom lie just outside it. Nothing here forces
// left <= right or top <= bottom, so sizes can be negative. Like CPoint it adds no data to its
// base structure.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& srcRect) : RECT(srcRect) {}
  // Reads through the pointer at once, so it must not be null. Being implicit, it also lets a
  // rectangle pointer stand where a CRect is expected.
  CRect(LPCRECT lpSrcRect) : RECT(*lpSrcRect) {}
  // The second argument's type picks the meaning: a size is added to the point, so (10,20) with 30
  // by 40 gives right 40 and bottom 60. A second point is instead taken unchanged as the far
  // corner by the next constructor.
  CRect(POINT point, SIZE size) : RECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // No 1 is added because right is excluded: left 10 and right 30 are 20 wide. The result is
  // negative when the edges are crossed.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Views the adjacent left and top members as one point. The reference points into this
  // rectangle, so writing through it moves that corner alone and thereby changes the size; use
  // OffsetRect or the MoveTo methods to keep the size.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  // Depends on right and bottom being adjacent. The point returned is the excluded corner, not the
  // last one inside.
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Integer division drops the fraction towards zero: 0 and 5 give 2, while -3 and 0 give -1.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // Points at this object itself, so a function that takes an LPRECT writes its result straight
  // into the CRect.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  // True for crossed edges as well as zero width or height. This is wider than IsRectNull, which
  // wants four zeros: (5,5,5,9) is empty but not null.
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // The left and top edges count as inside, the right and bottom ones do not, so a point on the
  // border shared by two adjoining rectangles belongs to just one of them. An empty rectangle
  // contains no point.
  BOOL PtInRect(POINT point) const {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }
  void SetRect(int x1, int y1, int x2, int y2) { left = x1, top = y1, right = x2, bottom = y2; }
  void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  // The cast selects RECT's own assignment. Without it the statement would choose operator= below,
  // which calls CopyRect again, and the two would recurse without end.
  void CopyRect(LPCRECT lpSrcRect) { *static_cast<RECT*>(this) = *lpSrcRect; }
  // Compares the four edges, not the areas, so two empty rectangles at different places are
  // unequal.
  BOOL EqualRect(LPCRECT lpRect) const {
    return left == lpRect->left && top == lpRect->top && right == lpRect->right && bottom == lpRect->bottom;
  }
  // Each amount is applied to both sides, so the width grows by twice x. (10,10,20,20) inflated by
  // 2 and 3 becomes (8,7,22,23).
  void InflateRect(int x, int y) { left -= x, top -= y, right += x, bottom += y; }
  void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
  // The argument's members serve as four separate margins rather than as coordinates: (1,2,3,4)
  // pushes left out by 1, top by 2, right by 3 and bottom by 4.
  void InflateRect(LPCRECT lpRect) {
    left -= lpRect->left, top -= lpRect->top, right += lpRect->right, bottom += lpRect->bottom;
  }
  void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
  // There is no stop at zero size: taking 6 from each side of a width of 10 crosses the edges and
  // leaves a width of -2.
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
  void DeflateRect(LPCRECT lpRect) {
    left += lpRect->left, top += lpRect->top, right -= lpRect->right, bottom -= lpRect->bottom;
  }
  void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
  void OffsetRect(int x, int y) { left += x, right += x, top += y, bottom += y; }
  void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
  void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
  // Bottom must be set first, because Height() still needs the old top. With top 10 and bottom 30,
  // moving to 50 gives bottom 20 + 50 = 70 and then top 50. MoveToX follows the same order.
  void MoveToY(int y) { bottom = Height() + y, top = y; }
  void MoveToX(int x) { right = Width() + x, left = x; }
  void MoveToXY(int x, int y) { MoveToX(x), MoveToY(y); }
  void MoveToXY(POINT point) { MoveToXY(point.x, point.y); }
  void NormalizeRect();
  // The result is stored in this rectangle. The compound operators pass this same object as the
  // first source too, so the implementation must have read its sources before it overwrites them.
  // The same holds for UnionRect.
  BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2);
  BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2);
  BOOL SubtractRect(LPCRECT lpRectSrc1, LPCRECT lpRectSrc2);

  // Serves assignment from a plain RECT. Assigning one CRect to another uses the implicit copy
  // assignment instead.
  void operator=(const RECT& srcRect) { CopyRect(&srcRect); }
  bool operator==(const RECT& rect) const { return EqualRect(&rect); }
  bool operator!=(const RECT& rect) const { return !EqualRect(&rect); }
  // Exact matches, so that comparing two CRects is not ambiguous with the
  // reversed forms of the RECT operators.
  bool operator==(const CRect& rect) const { return EqualRect(&rect); }
  bool operator!=(const CRect& rect) const { return !EqualRect(&rect); }
  void operator+=(POINT point) { OffsetRect(point); }
  void operator+=(SIZE size) { OffsetRect(size); }
  // A rectangle operand means margins, whereas a point or size operand moves the rectangle. Adding
  // (1,1,1,1) therefore makes it 2 wider and 2 taller instead of shifting it by 1.
  void operator+=(LPCRECT lpRect) { InflateRect(lpRect); }
  void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
  void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
  void operator-=(LPCRECT lpRect) { DeflateRect(lpRect); }
  // The BOOL from IntersectRect is dropped here; call IntersectRect directly when the caller needs
  // to know whether the two overlap.
  void operator&=(const RECT& rect) { IntersectRect(this, &rect); }
  void operator|=(const RECT& rect) { UnionRect(this, &rect); }
  CRect operator+(POINT pt) const { CRect r(*this); r.OffsetRect(pt); return r; }
  CRect operator-(POINT pt) const { CRect r(*this); r.OffsetRect(-pt.x, -pt.y); return r; }
  CRect operator+(SIZE size) const { CRect r(*this); r.OffsetRect(size); return r; }
  CRect operator-(SIZE size) const { CRect r(*this); r.OffsetRect(-size.cx, -size.cy); return r; }
  CRect operator+(LPCRECT lpRect) const { CRect r(*this); r.InflateRect(lpRect); return r; }
  CRect operator-(LPCRECT lpRect) const { CRect r(*this); r.DeflateRect(lpRect); return r; }
  CRect operator&(const RECT& rect2) const { CRect r; r.IntersectRect(this, &rect2); return r; }
  CRect operator|(const RECT& rect2) const { CRect r; r.UnionRect(this, &rect2); return r; }
};

// ---- GDI objects ---------------------------------------------------------------

class CGdiObject : public CObject {
  DECLARE_DYNCREATE(CGdiObject)
 public:
  CGdiObject() = default;
  ~CGdiObject() override;

  // Null while no GDI object is attached.
  HGDIOBJ m_hObject = nullptr;
  operator HGDIOBJ() const { return m_hObject; }
  // Reads the member directly, so it has to be called on an existing object; a null result means
  // that no handle is attached.
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  // The object that owns the handle, or a temporary one of the handle's kind.
  static CGdiObject* FromHandle(HGDIOBJ hObject);
  BOOL Attach(HGDIOBJ hObject);
  // Hands the handle to the caller, who must then delete it; the destructor no longer will.
  HGDIOBJ Detach();
  BOOL DeleteObject();
  // nCount is the buffer size in bytes. The GetLog... helpers and GetBitmap in the derived classes
  // pass the size of their structure.
  int GetObject(int nCount, LPVOID lpObject) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int nIndex);
  BOOL UnrealizeObject();
  // Pointers to temporary objects obtained from FromHandle must not be kept beyond this call.
  static void DeleteTempMap();
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  // Throws CResourceException when the pen cannot be made.
  CPen(int nPenStyle, int nWidth, COLORREF crColor);
  // Hides the base version to return the typed pointer. It is static, so the class named in the
  // call decides which one runs, and the handle passed should be of that kind.
  static CPen* FromHandle(HPEN hPen);
  // Reports failure through its result, unlike the constructor above, so default construction
  // followed by this call is the way to make a pen without an exception.
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
  BOOL CreatePenIndirect(LPLOGPEN lpLogPen);
  int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
  // The cast is unchecked. Attach accepts an object of any kind, so keeping only pens in a CPen is
  // up to the caller; the same goes for the typed conversions of the other GDI classes.
  operator HPEN() const { return static_cast<HPEN>(GetSafeHandle()); }
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  // Explicit because COLORREF is an integer type, and a number should not quietly become a brush.
  explicit CBrush(COLORREF crColor);
  CBrush(int nIndex, COLORREF crColor);
  static CBrush* FromHandle(HBRUSH hBrush);
  BOOL CreateSolidBrush(COLORREF crColor);
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor);
  BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush);
  // Naming the class inside the parameter also declares it, which is why CBitmap can be defined
  // further down.
  BOOL CreatePatternBrush(class CBitmap* pBitmap);
  BOOL CreateSysColorBrush(int nIndex);
  int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
  operator HBRUSH() const { return static_cast<HBRUSH>(GetSafeHandle()); }
};

// Needed before the definition because CFont and CBitmap take CDC pointers.
class CDC;

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont* FromHandle(HFONT hFont);
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename);
  // nPointSize in tenths of a point, for the screen (or pDC's resolution).
  BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC = nullptr);
  // As in CreatePointFont, the height in the structure is in tenths of a point, not logical units:
  // 90 means 9 points, or 12 pixels at 96 dots per inch.
  BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
  int GetLogFont(LOGFONT* pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
  operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  static CBitmap* FromHandle(HBITMAP hBitmap);
  // From the resource module (AfxFindResourceHandle).
  BOOL LoadBitmap(UINT nIDResource);
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  // A resource bitmap with its greys, black and white changed to the
  // button colours (or to the pairs of a colour map).
  BOOL LoadMappedBitmap(UINT nIDBitmap, UINT nFlags = 0, struct tagCOLORMAP* lpColorMap = nullptr, int nMapSize = 0);
  BOOL LoadOEMBitmap(UINT nIDBitmap);
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
  BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);
  // The new bitmap takes its colour format from pDC. A fresh memory DC holds a monochrome bitmap,
  // so passing one yields a monochrome result; pass the window or screen DC to get colour.
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  BOOL CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight);
  int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
  DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
  DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
  operator HBITMAP() const { return static_cast<HBITMAP>(GetSafeHandle()); }
};

// Completes the structure that LoadMappedBitmap names by its tag, so the tag must stay the same in
// both places.
typedef struct tagCOLORMAP {
  COLORREF from;
  COLORREF to;
} COLORMAP, *LPCOLORMAP;

class CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
 public:
  static CRgn* FromHandle(HRGN hRgn);
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
  BOOL CreateRectRgnIndirect(LPCRECT lpRect);
  BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
  BOOL CreateEllipticRgnIndirect(LPCRECT lpRect);
  BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3);
  BOOL CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode);
  // Reshapes the region already held and creates no handle, so one of the Create functions has to
  // come first.
  void SetRectRgn(int x1, int y1, int x2, int y2);
  void SetRectRgn(LPCRECT lpRect);
  // The result replaces the contents of this region, which must already have a handle; an empty
  // one made with CreateRectRgn(0, 0, 0, 0) will do.
  int CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode);
  int CopyRgn(CRgn* pRgnSrc);
  BOOL EqualRgn(CRgn* pRgn) const;
  int OffsetRgn(int x, int y);
  int OffsetRgn(POINT point) { return OffsetRgn(point.x, point.y); }
  int GetRgnBox(LPRECT lpRect) const;
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }
  BOOL RectInRegion(LPCRECT lpRect) const;
  operator HRGN() const { return static_cast<HRGN>(GetSafeHandle()); }
};

class CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)
 public:
  static CPalette* FromHandle(HPALETTE hPalette);
  BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
  BOOL CreateHalftonePalette(CDC* pDC);
  int GetEntryCount();
  UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
  UINT SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors);
  void AnimatePalette(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors);
  UINT GetNearestPaletteIndex(COLORREF crColor) const;
  BOOL ResizePalette(UINT nNumEntries);
  operator HPALETTE() const { return static_cast<HPALETTE>(GetSafeHandle()); }
};

// ---- Device contexts -------------------------------------------------------------

class CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
 public:
  CDC() = default;
  ~CDC() override;

  HDC m_hDC = nullptr;
  // The HDC conversion and GetSafeHdc return m_hDC, never this handle, so code that wants this one
  // must read the member itself.
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;

  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  CWnd* GetWindow() const;
  static CDC* FromHandle(HDC hDC);
  static void DeleteTempMap();
  BOOL Attach(HDC hDC);
  HDC Detach();
  BOOL IsPrinting() const { return m_bPrinting; }

  BOOL CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData);
  BOOL CreateIC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData);
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();
  // Returns the identifier to give to RestoreDC. Calls can be nested, and RestoreDC(-1) goes back
  // to the most recent save.
  int SaveDC();
  BOOL RestoreDC(int nSavedDC);
  int GetDeviceCaps(int nIndex) const;

  // Selecting returns the object selected before (a temporary object when
  // no framework object owns it), or null on failure.
  CPen* SelectObject(CPen* pPen);
  // Keep the returned pointer and select it back before the new object is destroyed, since a GDI
  // object should not be deleted while a device context still uses it.
  CBrush* SelectObject(CBrush* pBrush);
  CFont* SelectObject(CFont* pFont);
  CBitmap* SelectObject(CBitmap* pBitmap);
  // Returns a region type code, not a previous object. The device context works with a copy of the
  // region, so the CRgn may be changed or deleted afterwards.
  int SelectObject(CRgn* pRgn);
  // Overloads are chosen by the pointer's declared type, so a pen held as a CGdiObject pointer
  // comes here. Palettes are the exception among the GDI classes and go through SelectPalette.
  CGdiObject* SelectObject(CGdiObject* pObject);
  HGDIOBJ SelectObject(HGDIOBJ hObject);
  CGdiObject* SelectStockObject(int nIndex);
  CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
  // Selecting a palette does not yet map its colours to the device; this call has to follow
  // SelectPalette.
  UINT RealizePalette();
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  // Returns the previous colour, which the caller can keep and set again when done.
  COLORREF SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF crColor);
  COLORREF GetBkColor() const;
  int SetBkMode(int nBkMode);
  int GetBkMode() const;
  int SetROP2(int nDrawMode);
  int GetROP2() const;
  int SetPolyFillMode(int nPolyFillMode);
  int SetStretchBltMode(int nStretchMode);
  UINT SetTextAlign(UINT nFlags);
  int SetTextCharacterExtra(int nCharExtra);

  // Set the mode before the extents: the window and viewport extents only take effect in the
  // isotropic and anisotropic modes.
  int SetMapMode(int nMapMode);
  int GetMapMode() const;
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
  CPoint OffsetViewportOrg(int nWidth, int nHeight);
  CPoint GetViewportOrg() const;
  CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
  CSize GetViewportExt() const;
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
  CPoint OffsetWindowOrg(int nWidth, int nHeight);
  CPoint GetWindowOrg() const;
  CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
  CSize GetWindowExt() const;
  // By default converts a single point in place. For an array pass its length, or only the first
  // element is converted.
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
  void DPtoLP(LPRECT lpRect) const;
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
  void LPtoDP(LPRECT lpRect) const;

  int SelectClipRgn(CRgn* pRgn);
  int SelectClipRgn(CRgn* pRgn, int nMode);
  int ExcludeClipRect(int x1, int y1, int x2, int y2);
  int ExcludeClipRect(LPCRECT lpRect);
  int IntersectClipRect(int x1, int y1, int x2, int y2);
  int IntersectClipRect(LPCRECT lpRect);
  int OffsetClipRgn(int x, int y);
  int GetClipBox(LPRECT lpRect) const;
  BOOL PtVisible(int x, int y) const;
  BOOL RectVisible(LPCRECT lpRect) const;

  // Returns the previous position. LineTo draws from the current position and leaves it at the
  // line's end, so one MoveTo followed by several LineTo calls makes a connected path.
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* lpPoints, int nCount);
  BOOL Polygon(const POINT* lpPoints, int nCount);
  // nCount is the number of polygons, not of points. Counts of {3, 4} with nCount 2 use seven
  // consecutive points.
  BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount);
  BOOL Rectangle(int x1, int y1, int x2, int y2);
  BOOL Rectangle(LPCRECT lpRect);
  BOOL Ellipse(int x1, int y1, int x2, int y2);
  BOOL Ellipse(LPCRECT lpRect);
  BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  BOOL RoundRect(LPCRECT lpRect, POINT point);
  // The first four values bound the ellipse; the last two pairs fix the radials where the curve
  // starts and ends. Pie and Chord take their arguments the same way.
  BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  COLORREF SetPixel(int x, int y, COLORREF crColor);
  COLORREF SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
  BOOL SetPixelV(int x, int y, COLORREF crColor);
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }

  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  void FrameRect(LPCRECT lpRect, CBrush* pBrush);
  void InvertRect(LPCRECT lpRect);
  // Fills with a colour through the background colour, which it changes.
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  // The last two numbers are a width and a height, unlike the corner pairs of Rectangle and
  // Ellipse: 10, 10, 5, 5 ends at 15, 15.
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
  // Drawn by exclusive-or, so a second call with the same rectangle removes it.
  void DrawFocusRect(LPCRECT lpRect);
  // The rectangle is not const because BF_ADJUST shrinks it to the area inside the edge.
  BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
  BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState);
  BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
  BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight);
  BOOL InvertRgn(CRgn* pRgn);
  BOOL PaintRgn(CRgn* pRgn);
  BOOL DrawIcon(int x, int y, HICON hIcon);
  BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }

  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop);

  BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount);
  BOOL TextOut(int x, int y, const CString& str);
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, LPINT lpDxWidths);
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths);
  // A count of -1 means the string is null-terminated. The rectangle is writable because
  // DT_CALCRECT stores the measured size there instead of drawing.
  int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
  CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString& str) const;
  CSize GetOutputTextExtent(const CString& str) const { return GetTextExtent(str); }
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
  int GetTextFace(int nCount, LPSTR lpszFacename) const;
  int GetTextFace(CString& rString) const;
  BOOL GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const;

  // Printing.
  int StartDoc(LPDOCINFO lpDocInfo);
  int StartDoc(LPCSTR lpszDocName);
  // Pages are nested within a document: StartDoc, then StartPage and EndPage for each page, then
  // EndDoc, with AbortDoc to give the job up.
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();
  // The callback returns nonzero to let the job go on and zero to cancel it.
  int SetAbortProc(BOOL(CALLBACK* lpfn)(HDC, int));
};

// Meant for use while a window handles WM_PAINT. Keep it in a local variable so that painting ends
// when the scope does.
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  // Holds the paint information, including the rectangle to be redrawn in rcPaint; zeroed before
  // the constructor body runs.
  PAINTSTRUCT m_ps{};

 protected:
  // Kept because ending the paint takes the window handle together with m_ps.
  HWND m_hWnd;
};

class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  // A null window: the whole screen.
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  // Has no initializer here, so the constructor must set it whether or not it was given a window.
  HWND m_hWnd;
};

// Coordinates start at the top left corner of the whole window, frame included, whereas those of
// CClientDC start at the client area.
class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};
