// The drawing classes: rectangles, the GDI object classes owning their
// handles, device contexts drawing into memory and into windows.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "AppFixture.h"

namespace {

TEST(GdiClassesTest, RectanglesPointsAndSizes) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(110, 20)));  // right and bottom are outside
  r.OffsetRect(5, -5);
  r.InflateRect(1, 2);
  EXPECT_EQ(r, CRect(14, 13, 116, 67));
  r.DeflateRect(CRect(1, 1, 1, 1));
  EXPECT_EQ(r.TopLeft(), CPoint(15, 14));
  CRect a(0, 0, 10, 10), b(5, 5, 20, 20);
  EXPECT_EQ(a & b, CRect(5, 5, 10, 10));
  EXPECT_EQ(a | b, CRect(0, 0, 20, 20));
  EXPECT_TRUE((a & CRect(30, 30, 40, 40)).IsRectEmpty());
  CRect flipped(10, 10, 0, 0);
  flipped.NormalizeRect();
  EXPECT_EQ(flipped, CRect(0, 0, 10, 10));
  EXPECT_EQ(CPoint(3, 4) + CSize(1, 1), CPoint(4, 5));
  EXPECT_EQ(CPoint(3, 4) - CPoint(1, 1), CSize(2, 3));
  EXPECT_EQ(CPoint(MAKELONG(static_cast<WORD>(-5), 7)), CPoint(-5, 7));
  r.MoveToXY(0, 0);
  EXPECT_EQ(r.Size(), CSize(100, 52));
  EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
}

// A memory DC over a 32 x 16 bitmap, white.
struct MemoryCanvas {
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  MemoryCanvas() {
    CClientDC screen(nullptr);
    dc.CreateCompatibleDC(&screen);
    bitmap.CreateCompatibleBitmap(&screen, 32, 16);
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 32, 16, RGB(255, 255, 255));
  }
  ~MemoryCanvas() { dc.SelectObject(old); }
};

TEST(GdiClassesTest, DeviceContextDrawsWithItsSelectedObjects) {
  MemoryCanvas c;
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* oldPen = c.dc.SelectObject(&red);
  ASSERT_NE(oldPen, nullptr);
  EXPECT_EQ(c.dc.GetCurrentPen(), &red);
  c.dc.MoveTo(0, 2);
  c.dc.LineTo(10, 2);
  EXPECT_EQ(c.dc.GetPixel(5, 2), RGB(255, 0, 0));
  // The pen that was there before comes back and the DC lets go of ours.
  EXPECT_EQ(c.dc.SelectObject(oldPen), &red);
  CBrush blue(RGB(0, 0, 255));
  c.dc.FillRect(CRect(20, 0, 24, 4), &blue);
  EXPECT_EQ(c.dc.GetPixel(21, 1), RGB(0, 0, 255));
  c.dc.FillSolidRect(0, 10, 4, 4, RGB(0, 200, 0));
  EXPECT_EQ(c.dc.GetPixel(1, 11), RGB(0, 200, 0));
  EXPECT_EQ(c.dc.GetBkColor(), RGB(0, 200, 0));  // FillSolidRect leaves its colour as the background
  c.dc.Draw3dRect(CRect(8, 8, 16, 16), RGB(255, 255, 0), RGB(0, 0, 0));
  EXPECT_EQ(c.dc.GetPixel(8, 8), RGB(255, 255, 0));
  EXPECT_EQ(c.dc.GetPixel(15, 15), RGB(0, 0, 0));
  EXPECT_EQ(c.dc.GetPixel(12, 12), RGB(255, 255, 255));
}

TEST(GdiClassesTest, ObjectsOwnTheirHandlesAndTemporaryObjectsDoNot) {
  HGDIOBJ handle;
  {
    CBrush brush(RGB(1, 2, 3));
    handle = brush.m_hObject;
    EXPECT_EQ(CGdiObject::FromHandle(handle), &brush);  // the owner for its handle
    LOGBRUSH lb{};
    EXPECT_EQ(brush.GetLogBrush(&lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
  }
  EXPECT_EQ(::GetObjectType(handle), 0u);  // deleted with its object

  HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* temp = CPen::FromHandle(pen);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hObject, pen);
  EXPECT_EQ(CBrush::FromHandle(reinterpret_cast<HBRUSH>(pen)), nullptr);  // not a brush
  CGdiObject::DeleteTempMap();
  EXPECT_EQ(::GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));  // a temporary object leaves it alone
  ::DeleteObject(pen);

  CFont font;
  ASSERT_TRUE(font.CreatePointFont(120, "Arial"));
  LOGFONT lf{};
  font.GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -16);  // 12 points at 96 pixels per inch
  CBitmap bm;
  ASSERT_TRUE(bm.CreateBitmap(8, 4, 1, 32, nullptr));
  BITMAP info{};
  bm.GetBitmap(&info);
  EXPECT_EQ(info.bmWidth, 8);
  EXPECT_EQ(info.bmHeight, 4);
  HGDIOBJ detached = bm.Detach();
  EXPECT_EQ(bm.m_hObject, nullptr);
  EXPECT_TRUE(::DeleteObject(detached));
}

TEST(GdiClassesTest, MappedBitmapTakesTheButtonColours) {
  EnsureTestResources();
  CBitmap bm;
  ASSERT_TRUE(bm.LoadMappedBitmap(IDR_MAINFRAME));
  MemoryCanvas c;
  CDC src;
  src.CreateCompatibleDC(&c.dc);
  CBitmap* old = src.SelectObject(&bm);
  EXPECT_EQ(src.GetPixel(0, 0), ::GetSysColor(COLOR_BTNFACE));      // light grey
  EXPECT_EQ(src.GetPixel(2, 1), ::GetSysColor(COLOR_BTNTEXT));      // black
  EXPECT_EQ(src.GetPixel(5, 5), RGB(255, 0, 0));                    // other colours stay
  src.SelectObject(old);
}

TEST(GdiClassesTest, RegionsCombineAndSelect) {
  CRgn a, b, both;
  a.CreateRectRgn(0, 0, 10, 10);
  b.CreateRectRgn(5, 5, 15, 15);
  both.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(both.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
  CRect box;
  both.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(5, 5, 10, 10));
  EXPECT_TRUE(both.PtInRegion(7, 7));
  EXPECT_FALSE(both.PtInRegion(2, 2));
  MemoryCanvas c;
  c.dc.SelectClipRgn(&both);
  c.dc.FillSolidRect(0, 0, 32, 16, RGB(0, 0, 0));
  EXPECT_EQ(c.dc.GetPixel(2, 2), CLR_INVALID);  // outside the clip region
  c.dc.SelectClipRgn(nullptr);
  EXPECT_EQ(c.dc.GetPixel(7, 7), RGB(0, 0, 0));
  EXPECT_EQ(c.dc.GetPixel(2, 2), RGB(255, 255, 255));
}

TEST(GdiClassesTest, PaletteKeepsItsEntriesAndFindsTheNearest) {
  // A program palette: 256 entries, the first a few known colours, the rest black.
  std::vector<BYTE> memory(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY), 0);
  auto* log = reinterpret_cast<LOGPALETTE*>(memory.data());
  log->palVersion = 0x300;
  log->palNumEntries = 256;
  const PALETTEENTRY known[] = {{0, 0, 0, 0}, {128, 0, 0, 0}, {0, 128, 0, 0}, {255, 255, 255, 0}, {49, 41, 66, 0}};
  for (size_t i = 0; i < std::size(known); ++i) log->palPalEntry[i] = known[i];
  CPalette palette;
  ASSERT_TRUE(palette.CreatePalette(log));
  EXPECT_EQ(palette.GetEntryCount(), 256);
  PALETTEENTRY back[5] = {};
  ASSERT_EQ(palette.GetPaletteEntries(0, 5, back), 5u);
  for (size_t i = 0; i < std::size(known); ++i) {
    EXPECT_EQ(back[i].peRed, known[i].peRed) << i;
    EXPECT_EQ(back[i].peGreen, known[i].peGreen) << i;
    EXPECT_EQ(back[i].peBlue, known[i].peBlue) << i;
  }
  EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(250, 250, 250)), 3u);
  EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(50, 40, 70)), 4u);
  // Asking past the end gives only what is there.
  EXPECT_EQ(palette.GetPaletteEntries(254, 10, back), 2u);
  // Selected into a DC, the old palette comes back as a temporary object.
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CPalette* old = dc.SelectPalette(&palette, FALSE);
  ASSERT_NE(old, nullptr);
  dc.RealizePalette();
  EXPECT_EQ(dc.SelectPalette(old, FALSE)->GetSafeHandle(), palette.GetSafeHandle());
}

// A program's own MDI client: it subclasses the framework's and erases the
// background itself.
class CTiledClient : public CWnd {
 public:
  int m_erases = 0;
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    ++m_erases;
    CRect r;
    GetClientRect(&r);
    pDC->FillSolidRect(&r, RGB(90, 60, 30));
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTiledClient, CWnd)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

using ViewPaintTest = AppTest;

TEST_F(ViewPaintTest, ViewPaintsThroughOnDrawIntoItsWindow) {
  CTestDoc* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  auto* view = static_cast<CTestView*>(ActiveChild()->GetActiveView());
  int draws = view->m_draws;
  EXPECT_GE(draws, 1);
  EXPECT_EQ(host::test::WindowPixel(view->m_hWnd, 30, 30), 0x00C8E6FFu);  // RGB(200, 230, 255)
  // A document change repaints the view at the next chance.
  doc->UpdateAllViews(nullptr);
  Pump();
  EXPECT_GT(view->m_draws, draws);
  // Drawing outside painting: a client DC of the view.
  {
    CClientDC dc(view);
    dc.FillSolidRect(0, 0, 4, 4, RGB(10, 20, 30));
  }
  EXPECT_EQ(host::test::WindowPixel(view->m_hWnd, 1, 1), 0x000A141Eu);
}

TEST_F(ViewPaintTest, WindowDCDrawsOverTheWholeWindowAndClientDCOnlyInside) {
  CMainFrame* frame = Frame();
  {
    CWindowDC dc(frame);
    dc.FillSolidRect(0, 0, 3, 3, RGB(1, 2, 3));
  }
  EXPECT_EQ(host::test::WindowPixel(frame->m_hWnd, 1, 1, false), 0x00010203u);
  CRect client;
  frame->GetClientRect(&client);
  {
    // Client coordinates, clipped to the client: (-2, -2) lies outside it.
    CClientDC dc(frame);
    dc.FillSolidRect(-2, -2, 4, 4, RGB(4, 5, 6));
  }
  EXPECT_EQ(host::test::WindowPixel(frame->m_hWnd, 1, 1), 0x00040506u);
  EXPECT_EQ(host::test::WindowPixel(frame->m_hWnd, 1, 1, false), 0x00010203u);
}

TEST_F(ViewPaintTest, SubclassedMdiClientPaintsItsBackgroundAndStillHoldsTheChildren) {
  CTiledClient client;
  HWND hClient = Frame()->m_hWndMDIClient;
  ASSERT_TRUE(client.SubclassWindow(hClient));
  EXPECT_EQ(CWnd::FromHandlePermanent(hClient), &client);
  client.Invalidate();
  Pump();
  EXPECT_GE(client.m_erases, 1);
  EXPECT_EQ(host::test::WindowPixel(hClient, 5, 5), 0x005A3C1Eu);
  // The system's MDI handling still runs under the program's class.
  CTestDoc* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(ActiveChild(), nullptr);
  EXPECT_EQ(::GetParent(ActiveChild()->m_hWnd), hClient);
  EXPECT_EQ(client.UnsubclassWindow(), hClient);
  EXPECT_EQ(CWnd::FromHandlePermanent(hClient), nullptr);
}

}  // namespace
