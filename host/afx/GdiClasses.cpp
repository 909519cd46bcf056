/*
 * Wraps Win32 GDI objects and device contexts in C++ objects that own their handles. Creation
 * calls pass a new handle to Attach, which records it in a permanent handle map; FromHandle looks
 * there first and otherwise hands out a temporary wrapper. Destructors delete whatever handle is
 * still held, so temporary wrappers must have theirs cleared first, and window device contexts
 * must be detached before the base destructor runs. In CDC, drawing and setting go to m_hDC, while
 * attribute queries such as GetTextColor read m_hAttribDC; Attach sets both to the same handle.
 */
#include "host/afx/GdiClasses.h"

#include <cstring>
#include <vector>

#include "host/afx/Exceptions.h"
#include "host/afx/HandleMaps.h"
#include "host/afx/Resources.h"
#include "host/afx/Wnd.h"
#include "host/base/Strings.h"
#include "host/user/Images.h"
#include "host/user/Window.h"

// The DYNCREATE classes can also be made through their runtime class; the DYNAMIC ones carry type
// information without that ability.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

// ---- CRect ----------------------------------------------------------------------

void CRect::NormalizeRect() {
  // Each axis is put in order on its own: (10, 5, 2, 8) becomes (2, 5, 10, 8), with top and bottom
  // left alone.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

// The :: prefix matters in these wrappers: without it the name would find the member itself
// instead of the platform function. The result overwrites this rectangle.
BOOL CRect::IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::IntersectRect(this, lpRect1, lpRect2); }
BOOL CRect::UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::UnionRect(this, lpRect1, lpRect2); }
BOOL CRect::SubtractRect(LPCRECT lpRectSrc1, LPCRECT lpRectSrc2) {
  return ::SubtractRect(this, lpRectSrc1, lpRectSrc2);
}

// ---- GDI objects ------------------------------------------------------------------

namespace {

// The map is a function-local static, built on first use, so a GDI object constructed during
// another file's static initialisation already finds it ready.
host::afx::PermanentMap<CGdiObject>& GdiPermanent() {
  static host::afx::PermanentMap<CGdiObject> map;
  return map;
}

// A temporary wrapper does not own its handle. Clearing the field makes the destructor's
// DeleteObject a no-op; otherwise destroying the wrapper would delete a GDI object that belongs to
// someone else.
void ReleaseTempGdi(CGdiObject* o) { o->m_hObject = nullptr; }
void ClearTempGdi() { host::afx::TempMap<CGdiObject>::Clear(ReleaseTempGdi); }
// The comma expression exists for its side effect: it registers the cleaner during static
// initialisation, and the bool merely gives that call a place to run.
const bool gGdiCleaner = (host::afx::RegisterTempMapCleaner(ClearTempGdi), true);

// Picks the wrapper class from the kind of the handle, so that the dynamic_cast in TypedFromHandle
// succeeds for temporary wrappers. An unrecognised kind gets a plain CGdiObject, for which a typed
// lookup then yields null.
CGdiObject* MakeFor(HGDIOBJ h) {
  switch (::GetObjectType(h)) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return new CPen;
    case OBJ_BRUSH: return new CBrush;
    case OBJ_FONT: return new CFont;
    case OBJ_BITMAP: return new CBitmap;
    case OBJ_REGION: return new CRgn;
    case OBJ_PAL: return new CPalette;
    default: return new CGdiObject;
  }
}

template <class T>
T* TypedFromHandle(HGDIOBJ h) {
  // Gives null both for a null handle and for a wrapper of another class: CPen::FromHandle on a
  // font handle returns null rather than a mistyped pointer.
  return dynamic_cast<T*>(CGdiObject::FromHandle(h));
}

// Takes a newly made handle, or reports failure.
BOOL Take(CGdiObject* o, HGDIOBJ h) { return h ? o->Attach(h) : FALSE; }

}  // namespace

// By the time this runs the derived part is gone, so cleanup rests on m_hObject alone. An object
// whose handle was detached or never set deletes nothing.
CGdiObject::~CGdiObject() { DeleteObject(); }

// A permanent wrapper wins, so a handle attached to an object leads back to that same object.
// Otherwise the wrapper comes from the temporary map and lasts no longer than the next clearing of
// that map, so callers should not store the pointer.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) {
  if (!hObject) return nullptr;
  if (CGdiObject* o = GdiPermanent().Find(hObject)) return o;
  return host::afx::TempMap<CGdiObject>::Get(hObject, [hObject] {
    CGdiObject* o = MakeFor(hObject);
    // The field is set directly instead of through Attach, which would enter the temporary wrapper
    // in the permanent map and make it look like the owner.
    o->m_hObject = hObject;
    return o;
  });
}

void CGdiObject::DeleteTempMap() { ClearTempGdi(); }

// Takes ownership of the handle. A null handle is refused and leaves the object as it was. A
// handle already held is detached, not deleted, so a caller who wants the old GDI object gone
// calls DeleteObject first.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject) return FALSE;
  if (m_hObject) Detach();
  m_hObject = hObject;
  GdiPermanent().Add(hObject, this);
  return TRUE;
}

// Gives ownership to the caller: the map entry goes and the field is cleared, so the destructor
// will no longer delete the handle. Returns null if nothing was held.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) GdiPermanent().Remove(h, this);
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach runs before the deletion, so the map never keeps an entry for a dead handle, whose
  // value the system may reuse. It also means the wrapper is empty afterwards even when the
  // platform call reports failure.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObject(m_hObject, nCount, lpObject); }
UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }
BOOL CGdiObject::CreateStockObject(int nIndex) { return Take(this, ::GetStockObject(nIndex)); }
BOOL CGdiObject::UnrealizeObject() { return ::UnrealizeObject(m_hObject); }

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
  // A throw here leaves m_hObject null, so the base destructor that runs during unwinding has
  // nothing to delete. The brush constructors follow the same pattern; the Create functions report
  // failure by returning FALSE instead.
  if (!CreatePen(nPenStyle, nWidth, crColor)) AfxThrowResourceException();
}
CPen* CPen::FromHandle(HPEN hPen) { return TypedFromHandle<CPen>(hPen); }
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Take(this, ::CreatePen(nPenStyle, nWidth, crColor));
}
BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen) { return Take(this, ::CreatePenIndirect(lpLogPen)); }

CBrush::CBrush(COLORREF crColor) {
  if (!CreateSolidBrush(crColor)) AfxThrowResourceException();
}
CBrush::CBrush(int nIndex, COLORREF crColor) {
  if (!CreateHatchBrush(nIndex, crColor)) AfxThrowResourceException();
}
CBrush* CBrush::FromHandle(HBRUSH hBrush) { return TypedFromHandle<CBrush>(hBrush); }
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Take(this, ::CreateSolidBrush(crColor)); }
BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) { return Take(this, ::CreateHatchBrush(nIndex, crColor)); }
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Take(this, ::CreateBrushIndirect(lpLogBrush)); }
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  // Tests the wrapper before converting it to a handle, so a null bitmap gives FALSE instead of a
  // null dereference.
  return pBitmap ? Take(this, ::CreatePatternBrush(*pBitmap)) : FALSE;
}
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Take(this, ::GetSysColorBrush(nIndex)); }

CFont* CFont::FromHandle(HFONT hFont) { return TypedFromHandle<CFont>(hFont); }
BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Take(this, ::CreateFontIndirect(lpLogFont)); }
BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
  return Take(this, ::CreateFont(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                                 nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}
BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC) {
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // The height stays in tenths of a point here; CreatePointFontIndirect does the conversion. A 10
  // point font is therefore requested as 100.
  lf.lfHeight = nPointSize;
  // The copy is cut to LF_FACESIZE characters including the terminator. With a null name the
  // zeroed structure leaves the face name empty.
  if (lpszFaceName) lstrcpyn(lf.lfFaceName, lpszFaceName, LF_FACESIZE);
  return CreatePointFontIndirect(&lf, pDC);
}
BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
  // lfHeight holds tenths of a point: turn it into pixels of the device.
  LOGFONT lf = *lpLogFont;
  // Without a device context from the caller, the screen supplies the resolution. That borrowed
  // context is released below, while the caller's own is left alone; 96 stands in when no usable
  // resolution is found.
  HDC dc = pDC ? pDC->m_hAttribDC : ::GetDC(nullptr);
  int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dpi <= 0) dpi = 96;
  if (!pDC && dc) ::ReleaseDC(nullptr, dc);
  long tenths = lf.lfHeight;
  // There are 720 tenths of a point in an inch, and adding 360 rounds to the nearest pixel. For 10
  // points at 96 dpi: (100 * 96 + 360) / 720 = 13, stored as -13. The negative sign asks the font
  // mapper for character height rather than cell height.
  lf.lfHeight = -static_cast<LONG>((tenths * dpi + 360) / 720);
  return CreateFontIndirect(&lf);
}

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) { return TypedFromHandle<CBitmap>(hBitmap); }
BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  // The module is looked up first, because the resource need not be in the executable itself.
  HINSTANCE module = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
  return Take(this, ::LoadBitmap(module, lpszResourceName));
}
// A null module selects the bitmaps predefined by the system instead of a program resource.
BOOL CBitmap::LoadOEMBitmap(UINT nIDBitmap) { return Take(this, ::LoadBitmap(nullptr, MAKEINTRESOURCE(nIDBitmap))); }

// Loads the bitmap, replaces exact colour matches and keeps the result as a new 32-bit bitmap. The
// loaded source is a local object, so its handle is deleted on each way out, and this object keeps
// its present handle unless the final Take succeeds. The flags argument is ignored.
BOOL CBitmap::LoadMappedBitmap(UINT nIDBitmap, UINT /*nFlags*/, LPCOLORMAP lpColorMap, int nMapSize) {
  CBitmap source;
  if (!source.LoadBitmap(nIDBitmap)) return FALSE;
  BITMAP bm{};
  if (!source.GetBitmap(&bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return FALSE;
  // The platform's default map: the four greys of a button to the button colours.
  COLORMAP defaults[4] = {{RGB(0, 0, 0), ::GetSysColor(COLOR_BTNTEXT)},
                          {RGB(128, 128, 128), ::GetSysColor(COLOR_BTNSHADOW)},
                          {RGB(192, 192, 192), ::GetSysColor(COLOR_BTNFACE)},
                          {RGB(255, 255, 255), ::GetSysColor(COLOR_BTNHIGHLIGHT)}};
  // A missing or empty map means the default one. The local array outlives the loop below, so
  // pointing at it is valid.
  if (!lpColorMap || nMapSize <= 0) {
    lpColorMap = defaults;
    nMapSize = 4;
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = bm.bmWidth;
  // A negative height asks for rows from top to bottom. The same header serves both GetDIBits and
  // CreateDIBSection, so the pixels read and the pixels written have the same row order.
  bi.bmiHeader.biHeight = -bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight));
  HDC dc = ::CreateCompatibleDC(nullptr);
  // GetDIBits requires that the bitmap is not selected into a device context, which is why source
  // is passed by handle and never selected into dc. Fewer lines than the height count as failure,
  // so a partly read image is not used.
  int lines = ::GetDIBits(dc, source, 0, static_cast<UINT>(bm.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS);
  if (lines != bm.bmHeight) {
    ::DeleteDC(dc);
    return FALSE;
  }
  // A COLORREF keeps red in its lowest byte, while a 32-bit DIB pixel keeps blue there. RGB(192,
  // 128, 0) is 0x000080C0 as a COLORREF and becomes 0x00C08000 as a pixel.
  auto toPixel = [](COLORREF c) {
    return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
  };
  for (uint32_t& p : pixels) {
    // The top byte is not part of the colour and is masked off before comparing.
    uint32_t rgb = p & 0xFFFFFF;
    for (int i = 0; i < nMapSize; ++i) {
      // The first matching entry wins and the loop stops, so a replaced pixel is not mapped a
      // second time even if its new colour is the source of a later entry. Colours that differ
      // even slightly from an entry stay unchanged.
      if (rgb == toPixel(lpColorMap[i].from)) {
        p = toPixel(lpColorMap[i].to);
        break;
      }
    }
  }
  void* bits = nullptr;
  // The section owns its pixel memory independently of dc, so the context can be deleted before
  // bits is filled.
  HBITMAP mapped = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ::DeleteDC(dc);
  if (!mapped || !bits) return FALSE;
  // One block copy is enough because rows of 32-bit pixels need no padding: the vector and the
  // section have the same layout.
  std::memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
  return Take(this, mapped);
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
  return Take(this, ::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap) { return Take(this, ::CreateBitmapIndirect(lpBitmap)); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  // The format follows what is selected in the context. A fresh memory context holds a monochrome
  // bitmap, so passing one gives a monochrome result; pass the window or screen context to get
  // colour.
  return Take(this, ::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}
BOOL CBitmap::CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Take(this, ::CreateDiscardableBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}
DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits) {
  return static_cast<DWORD>(::SetBitmapBits(*this, dwCount, lpBits));
}
DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
  return static_cast<DWORD>(::GetBitmapBits(*this, static_cast<LONG>(dwCount), lpBits));
}

CRgn* CRgn::FromHandle(HRGN hRgn) { return TypedFromHandle<CRgn>(hRgn); }
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Take(this, ::CreateRectRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) { return Take(this, ::CreateRectRgnIndirect(lpRect)); }
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  return Take(this, ::CreateEllipticRgn(x1, y1, x2, y2));
}
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT lpRect) { return Take(this, ::CreateEllipticRgnIndirect(lpRect)); }
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
  return Take(this, ::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}
BOOL CRgn::CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode) {
  return Take(this, ::CreatePolygonRgn(lpPoints, nCount, nMode));
}
// Unlike the Create functions, this changes an existing region, so the object must already hold
// one. The same goes for the target of CombineRgn and CopyRgn, which store their result in it and
// create no handle.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(*this, x1, y1, x2, y2); }
void CRgn::SetRectRgn(LPCRECT r) { ::SetRectRgn(*this, r->left, r->top, r->right, r->bottom); }
int CRgn::CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode) {
  // Either source may be null here, as RGN_COPY needs no second region. CopyRgn is that case, but
  // it dereferences its source, which must not be null.
  return ::CombineRgn(*this, pRgn1 ? static_cast<HRGN>(*pRgn1) : nullptr, pRgn2 ? static_cast<HRGN>(*pRgn2) : nullptr,
                      nCombineMode);
}
int CRgn::CopyRgn(CRgn* pRgnSrc) { return ::CombineRgn(*this, *pRgnSrc, nullptr, RGN_COPY); }
BOOL CRgn::EqualRgn(CRgn* pRgn) const { return ::EqualRgn(*this, *pRgn); }
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn(*this, x, y); }
int CRgn::GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(*this, lpRect); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
BOOL CRgn::RectInRegion(LPCRECT lpRect) const { return ::RectInRegion(*this, lpRect); }

CPalette* CPalette::FromHandle(HPALETTE hPalette) { return TypedFromHandle<CPalette>(hPalette); }
BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette) { return Take(this, ::CreatePalette(lpLogPalette)); }
BOOL CPalette::CreateHalftonePalette(CDC* pDC) {
  return Take(this, ::CreateHalftonePalette(pDC ? pDC->m_hDC : nullptr));
}
int CPalette::GetEntryCount() {
  WORD n = 0;
  // For a palette, GetObject writes a 16-bit count of entries, hence the WORD. A failed call
  // returns 0, and so does this.
  return GetObject(sizeof n, &n) ? n : 0;
}
UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const {
  return ::GetPaletteEntries(*this, nStartIndex, nNumEntries, lpPaletteColors);
}
UINT CPalette::SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) {
  return ::SetPaletteEntries(*this, nStartIndex, nNumEntries, lpPaletteColors);
}
void CPalette::AnimatePalette(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) {
  ::AnimatePalette(*this, nStartIndex, nNumEntries, lpPaletteColors);
}
UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const { return ::GetNearestPaletteIndex(*this, crColor); }
BOOL CPalette::ResizePalette(UINT nNumEntries) { return ::ResizePalette(*this, nNumEntries); }

// ---- Device contexts ------------------------------------------------------------

namespace {

host::afx::PermanentMap<CDC>& DcPermanent() {
  static host::afx::PermanentMap<CDC> map;
  return map;
}
// Both handles are cleared for the same reason as with GDI objects: ~CDC deletes a context it
// still holds, and a temporary wrapper does not own its context.
void ReleaseTempDc(CDC* dc) { dc->m_hDC = dc->m_hAttribDC = nullptr; }
void ClearTempDc() { host::afx::TempMap<CDC>::Clear(ReleaseTempDc); }
const bool gDcCleaner = (host::afx::RegisterTempMapCleaner(ClearTempDc), true);

template <class T>
T* Previous(HGDIOBJ h) {
  // Turns the handle that was selected before into a wrapper. An object nobody attached, such as a
  // stock pen, comes back as a temporary wrapper, good for selecting back soon but not for
  // keeping.
  return h ? dynamic_cast<T*>(CGdiObject::FromHandle(h)) : nullptr;
}

}  // namespace

CDC::~CDC() {
  // Deletes the context with DeleteDC, which is right for created contexts but not for ones from
  // GetDC or BeginPaint. The window classes at the end therefore detach in their own destructors,
  // which run before this one.
  if (m_hDC) DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC) {
  if (!hDC) return nullptr;
  if (CDC* dc = DcPermanent().Find(hDC)) return dc;
  return host::afx::TempMap<CDC>::Get(hDC, [hDC] {
    CDC* dc = new CDC;
    dc->m_hDC = dc->m_hAttribDC = hDC;
    return dc;
  });
}

void CDC::DeleteTempMap() { ClearTempDc(); }

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// Works as CGdiObject::Attach does: null is refused, so a failed creation call surfaces as FALSE,
// and a context already held is let go without being deleted.
BOOL CDC::Attach(HDC hDC) {
  if (!hDC) return FALSE;
  if (m_hDC) Detach();
  m_hDC = m_hAttribDC = hDC;
  DcPermanent().Add(hDC, this);
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  if (h) DcPermanent().Remove(h, this);
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

BOOL CDC::CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData) {
  // The cast does no conversion: initialisation data, if given, must be a DEVMODE.
  return Attach(::CreateDC(lpszDriverName, lpszDeviceName, lpszOutput, static_cast<const DEVMODE*>(lpInitData)));
}
BOOL CDC::CreateIC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData) {
  return Attach(::CreateIC(lpszDriverName, lpszDeviceName, lpszOutput, static_cast<const DEVMODE*>(lpInitData)));
}
// A null argument makes a memory context compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }
BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}
int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }

// A null handle is not passed on: nothing is selected and null is returned. The object selected
// before should be put back before the new one is destroyed, since GDI does not properly delete an
// object still in use by a context.
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return hObject ? ::SelectObject(m_hDC, hObject) : nullptr; }
CPen* CDC::SelectObject(CPen* pPen) { return Previous<CPen>(SelectObject(pPen ? pPen->m_hObject : nullptr)); }
CBrush* CDC::SelectObject(CBrush* pBrush) {
  return Previous<CBrush>(SelectObject(pBrush ? pBrush->m_hObject : nullptr));
}
CFont* CDC::SelectObject(CFont* pFont) { return Previous<CFont>(SelectObject(pFont ? pFont->m_hObject : nullptr)); }
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  return Previous<CBitmap>(SelectObject(pBitmap ? pBitmap->m_hObject : nullptr));
}
// Regions go through SelectClipRgn, which copies the region, so it may be destroyed right
// afterwards. The result is a region type, not a previous object. Null removes the clipping,
// unlike the other overloads, where null does nothing.
int CDC::SelectObject(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, pRgn ? static_cast<HRGN>(*pRgn) : nullptr); }
CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  return Previous<CGdiObject>(SelectObject(pObject ? pObject->m_hObject : nullptr));
}
CGdiObject* CDC::SelectStockObject(int nIndex) { return Previous<CGdiObject>(SelectObject(::GetStockObject(nIndex))); }
CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
  // This calls the platform function directly, as palettes cannot be selected with SelectObject.
  return Previous<CPalette>(::SelectPalette(m_hDC, pPalette ? static_cast<HPALETTE>(*pPalette) : nullptr,
                                            bForceBackground));
}
UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }
CPen* CDC::GetCurrentPen() const { return Previous<CPen>(::GetCurrentObject(m_hDC, OBJ_PEN)); }
CBrush* CDC::GetCurrentBrush() const { return Previous<CBrush>(::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
CFont* CDC::GetCurrentFont() const { return Previous<CFont>(::GetCurrentObject(m_hDC, OBJ_FONT)); }
CBitmap* CDC::GetCurrentBitmap() const { return Previous<CBitmap>(::GetCurrentObject(m_hDC, OBJ_BITMAP)); }

COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
int CDC::SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }
int CDC::SetPolyFillMode(int nPolyFillMode) { return ::SetPolyFillMode(m_hDC, nPolyFillMode); }
int CDC::SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
UINT CDC::SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
int CDC::SetTextCharacterExtra(int nCharExtra) { return ::SetTextCharacterExtra(m_hDC, nCharExtra); }

int CDC::SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
// The origin and extent setters return the previous value, received through the out parameter, so
// a caller can restore it later.
CPoint CDC::SetViewportOrg(int x, int y) {
  CPoint old;
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight) {
  CPoint old;
  ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &old);
  return old;
}
CPoint CDC::GetViewportOrg() const {
  CPoint p;
  ::GetViewportOrgEx(m_hAttribDC, &p);
  return p;
}
// Extents take effect in the isotropic and anisotropic mapping modes; the fixed modes ignore the
// request. In isotropic mode the window extent should be set before this one, because the viewport
// is adjusted to fit it.
CSize CDC::SetViewportExt(int cx, int cy) {
  CSize old;
  ::SetViewportExtEx(m_hDC, cx, cy, &old);
  return old;
}
CSize CDC::GetViewportExt() const {
  CSize s;
  ::GetViewportExtEx(m_hAttribDC, &s);
  return s;
}
CPoint CDC::SetWindowOrg(int x, int y) {
  CPoint old;
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::OffsetWindowOrg(int nWidth, int nHeight) {
  CPoint old;
  ::OffsetWindowOrgEx(m_hDC, nWidth, nHeight, &old);
  return old;
}
CPoint CDC::GetWindowOrg() const {
  CPoint p;
  ::GetWindowOrgEx(m_hAttribDC, &p);
  return p;
}
CSize CDC::SetWindowExt(int cx, int cy) {
  CSize old;
  ::SetWindowExtEx(m_hDC, cx, cy, &old);
  return old;
}
CSize CDC::GetWindowExt() const {
  CSize s;
  ::GetWindowExtEx(m_hAttribDC, &s);
  return s;
}
void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const { ::DPtoLP(m_hAttribDC, lpPoints, nCount); }
// Treats the rectangle as two adjacent points, (left, top) and (right, bottom), relying on RECT
// being four LONGs in that order. In a mapping mode whose y axis points up, top can end up greater
// than bottom; CRect::NormalizeRect restores the order.
void CDC::DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const { ::LPtoDP(m_hAttribDC, lpPoints, nCount); }
void CDC::LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2); }

// The region is taken in device units, whereas ExcludeClipRect and IntersectClipRect below take
// logical coordinates. The two agree only while the mapping is the identity.
int CDC::SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, pRgn ? static_cast<HRGN>(*pRgn) : nullptr); }
int CDC::SelectClipRgn(CRgn* pRgn, int nMode) {
  // A null region is meaningful with RGN_COPY, where it resets the clipping; the other modes need
  // a region to combine with.
  return ::ExtSelectClipRgn(m_hDC, pRgn ? static_cast<HRGN>(*pRgn) : nullptr, nMode);
}
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
int CDC::OffsetClipRgn(int x, int y) { return ::OffsetClipRgn(m_hDC, x, y); }
int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

CPoint CDC::MoveTo(int x, int y) {
  CPoint old;
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
CPoint CDC::GetCurrentPosition() const {
  CPoint p;
  ::GetCurrentPositionEx(m_hAttribDC, &p);
  return p;
}
BOOL CDC::Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
BOOL CDC::Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
BOOL CDC::PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount) {
  return ::PolyPolygon(m_hDC, lpPoints, lpPolyCounts, nCount);
}
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
}
BOOL CDC::RoundRect(LPCRECT r, POINT p) { return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, p.x, p.y); }
BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ::Chord(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
BOOL CDC::SetPixelV(int x, int y, COLORREF crColor) { return ::SetPixelV(m_hDC, x, y, crColor); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr); }
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FrameRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr);
}
void CDC::InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
// Fills by drawing no text with an opaque background, so no brush has to be created or deleted.
// The context's background colour remains clr afterwards; a caller who draws opaque text next must
// set its own.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  ::SetBkColor(m_hDC, clr);
  ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  CRect r(x, y, x + cx, y + cy);
  FillSolidRect(&r, clr);
}
void CDC::Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, clrTopLeft, clrBottomRight);
}
// Draws a frame one pixel wide inside the rectangle. With x = 0, y = 0, cx = 10, cy = 5 the top
// line covers columns 0 to 8, the left line rows 0 to 3, the right line column 9 and the bottom
// line row 4. The top right and bottom left corners thus get the bottom right colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  // A width of -1 makes a rectangle from x + cx back to x + cx - 1, the last column inside the
  // frame. This counts on ExtTextOut accepting swapped edges; the bottom line does the same with
  // its height.
  FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
  FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}
void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
BOOL CDC::DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState) {
  return ::DrawFrameControl(m_hDC, lpRect, nType, nState);
}
// The region functions dereference their arguments, so region and brush must not be null, in
// contrast to FillRect and FrameRect, which pass a null handle on.
BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) { return ::FillRgn(m_hDC, *pRgn, *pBrush); }
BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
  return ::FrameRgn(m_hDC, *pRgn, *pBrush, nWidth, nHeight);
}
BOOL CDC::InvertRgn(CRgn* pRgn) { return ::InvertRgn(m_hDC, *pRgn); }
BOOL CDC::PaintRgn(CRgn* pRgn) { return ::PaintRgn(m_hDC, *pRgn); }
BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
  return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}
BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                      nSrcHeight, dwRop);
}

BOOL CDC::TextOut(int x, int y, LPCSTR lpszString, int nCount) { return ::TextOut(m_hDC, x, y, lpszString, nCount); }
// The stored length is passed along, so the text is not measured again and does not stop at an
// embedded null character.
BOOL CDC::TextOut(int x, int y, const CString& str) { return ::TextOut(m_hDC, x, y, str, str.GetLength()); }
BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, LPINT lpDxWidths) {
  return ::ExtTextOut(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}
BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths) {
  return ::ExtTextOut(m_hDC, x, y, nOptions, lpRect, str, static_cast<UINT>(str.GetLength()), lpDxWidths);
}
int CDC::DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
  return ::DrawText(m_hDC, lpszString, nCount, lpRect, nFormat);
}
int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
  return ::DrawText(m_hDC, str, str.GetLength(), lpRect, nFormat);
}
CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const {
  CSize s;
  ::GetTextExtentPoint32(m_hAttribDC, lpszString, nCount, &s);
  return s;
}
CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetrics(m_hAttribDC, lpMetrics); }
int CDC::GetTextFace(int nCount, LPSTR lpszFacename) const { return ::GetTextFace(m_hAttribDC, nCount, lpszFacename); }
int CDC::GetTextFace(CString& rString) const {
  // The buffer has room for the longest face name with its terminator. ReleaseBuffer must follow,
  // as it sets the string's length from the terminator that was written.
  int n = ::GetTextFace(m_hAttribDC, LF_FACESIZE, rString.GetBuffer(LF_FACESIZE));
  rString.ReleaseBuffer();
  return n;
}
BOOL CDC::GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const {
  return ::GetCharWidth32(m_hAttribDC, nFirstChar, nLastChar, lpBuffer);
}

int CDC::StartDoc(LPDOCINFO lpDocInfo) { return ::StartDoc(m_hDC, lpDocInfo); }
int CDC::StartDoc(LPCSTR lpszDocName) {
  // Zeroing leaves the output name null, so the job goes to the device the context was created
  // for. The size field has to be filled in for the structure to be accepted.
  DOCINFO di{};
  di.cbSize = sizeof di;
  di.lpszDocName = lpszDocName;
  return ::StartDoc(m_hDC, &di);
}
// Pages are bracketed inside a document: StartDoc, then StartPage and EndPage around the drawing
// of a page, then EndDoc, or AbortDoc to drop the job.
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
int CDC::SetAbortProc(BOOL(CALLBACK* lpfn)(HDC, int)) { return ::SetAbortProc(m_hDC, lpfn); }

// Meant for handling a paint message, since BeginPaint validates the update region. If it fails,
// the exception leaves the constructor, so this class's destructor does not run and EndPaint is
// not called without a matching BeginPaint.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  if (!Attach(::BeginPaint(m_hWnd, &m_ps))) AfxThrowResourceException();
}
CPaintDC::~CPaintDC() {
  // Detaching first empties the base part, so ~CDC does not call DeleteDC on a context that
  // EndPaint gives back. EndPaint needs the same window and the same m_ps that BeginPaint filled.
  Detach();
  ::EndPaint(m_hWnd, &m_ps);
}

// A null window gives the context of the whole screen. The window handle is stored because the
// destructor must release the context for the same window, and it does so without needing the CWnd
// object to be still alive.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  if (!Attach(::GetDC(m_hWnd))) AfxThrowResourceException();
}
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  if (!Attach(::GetWindowDC(m_hWnd))) AfxThrowResourceException();
}
// Detach supplies the handle for ReleaseDC and at the same moment clears the base part, so the
// context is released once and not deleted by ~CDC.
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
