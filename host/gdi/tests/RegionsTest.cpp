// Conformance tests of regions and of clipping a DC's drawing.
#include <gtest/gtest.h>

#include <vector>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/tests/GdiTestSupport.h"

namespace {

using gditest::DibDC;
using gditest::SameRect;

// The pixels of a region inside a 20 x 20 area, row by row.
std::vector<bool> Pixels(HRGN r) {
  std::vector<bool> out;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) out.push_back(PtInRegion(r, x, y) != FALSE);
  return out;
}

// Each mode is checked twice: by the region type CombineRgn returns, and pixel by pixel against a
// truth function of the two sources' membership.
TEST(Regions, CombineGivesThePixelsOfEachOperation) {
  struct Case {
    int mode;
    bool (*inside)(bool a, bool b);
    // The overlap of the two rectangles is one rectangle, so AND is simple; OR, XOR and DIFF leave
    // stepped outlines that need several rectangles.
    int type;
  };
  const Case cases[] = {
      {RGN_AND, [](bool a, bool b) { return a && b; }, SIMPLEREGION},
      {RGN_OR, [](bool a, bool b) { return a || b; }, COMPLEXREGION},
      {RGN_XOR, [](bool a, bool b) { return a != b; }, COMPLEXREGION},
      {RGN_DIFF, [](bool a, bool b) { return a && !b; }, COMPLEXREGION},
      {RGN_COPY, [](bool a, bool) { return a; }, SIMPLEREGION},
  };
  // a and b overlap partly, in [6, 12) x [5, 10), and both fit the 20 x 20 area that Pixels
  // samples. Moving one outside it would hide pixels from the comparison.
  HRGN a = CreateRectRgn(2, 2, 12, 10);
  HRGN b = CreateRectRgn(6, 5, 16, 15);
  std::vector<bool> pa = Pixels(a), pb = Pixels(b);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // CombineRgn needs an existing destination region; its empty rectangle is replaced by the
    // result.
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.type);
    std::vector<bool> po = Pixels(out);
    // Index i is y * 20 + x, so a failure printed as 125 means pixel (5, 6).
    for (size_t i = 0; i < po.size(); ++i) ASSERT_EQ(po[i], c.inside(pa[i], pb[i])) << i;
    DeleteObject(out);
  }
  // The destination may be one of the sources.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_AND), SIMPLEREGION);
  RECT box{};
  EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
  EXPECT_TRUE(SameRect(box, RECT{6, 5, 12, 10}));
  // a now holds only the overlap, which lies wholly inside b, so nothing remains.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), NULLREGION);
  EXPECT_EQ(GetRgnBox(a, &box), NULLREGION);
  EXPECT_EQ(CombineRgn(a, a, b, 9), ERROR);
  EXPECT_EQ(CombineRgn(a, a, reinterpret_cast<HRGN>(GetStockObject(WHITE_BRUSH)), RGN_OR), ERROR);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Regions, ShapesOffsetsAndData) {
  HRGN e = CreateEllipticRgn(0, 0, 20, 10);
  EXPECT_TRUE(PtInRegion(e, 10, 5));
  // The leftmost pixel of the middle row belongs to the ellipse, while x = 20 is the excluded
  // right edge.
  EXPECT_TRUE(PtInRegion(e, 0, 5));
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  EXPECT_FALSE(PtInRegion(e, 20, 5));
  RECT box{};
  EXPECT_EQ(GetRgnBox(e, &box), COMPLEXREGION);
  EXPECT_TRUE(SameRect(box, RECT{0, 0, 20, 10}));
  // The box becomes {5, -2, 25, 8}: the centre (10, 5) moves to (15, 3), and the probe below,
  // ending at x = 3, misses it.
  EXPECT_EQ(OffsetRgn(e, 5, -2), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(e, 15, 3));
  RECT probe{0, 0, 3, 3};
  EXPECT_FALSE(RectInRegion(e, &probe));
  // Two regions built differently but of the same pixels are equal.
  HRGN r1 = CreateRectRgn(0, 0, 10, 10);
  HRGN r2 = CreateRectRgn(0, 0, 10, 5);
  HRGN r3 = CreateRectRgn(0, 5, 10, 10);
  CombineRgn(r2, r2, r3, RGN_OR);
  EXPECT_TRUE(EqualRgn(r1, r2));
  // RGNDATA: the header and the rectangles.
  DWORD size = GetRegionData(e, 0, nullptr);
  // A null buffer asks for the size needed, which the second call is then given.
  ASSERT_GT(size, sizeof(RGNDATAHEADER));
  std::vector<BYTE> data(size);
  auto* rd = reinterpret_cast<RGNDATA*>(data.data());
  EXPECT_EQ(GetRegionData(e, size, rd), size);
  EXPECT_EQ(rd->rdh.iType, (DWORD)RDH_RECTANGLES);
  EXPECT_EQ(rd->rdh.nCount, (size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
  // A polygon region leaves out its right and bottom edges.
  POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
  HRGN p = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(p, 0, 0));
  // The slanted edge is x + y = 10, so (8, 0) is inside and (9, 9) far beyond it.
  EXPECT_TRUE(PtInRegion(p, 8, 0));
  EXPECT_FALSE(PtInRegion(p, 9, 9));
  EXPECT_EQ(CreatePolygonRgn(tri, 1, ALTERNATE), nullptr);
  for (HRGN r : {e, r1, r2, r3, p}) DeleteObject(r);
}

TEST(Regions, ClippingLimitsDrawing) {
  DibDC d(20, 20);
  d.Fill(0xFFFFFF);
  RECT box{};
  EXPECT_EQ(GetClipBox(d.dc(), &box), SIMPLEREGION);
  EXPECT_TRUE(SameRect(box, RECT{0, 0, 20, 20}));
  HRGN clip = CreateRectRgn(5, 5, 15, 15);
  EXPECT_EQ(SelectClipRgn(d.dc(), clip), SIMPLEREGION);
  // The DC keeps a copy: changing the region afterwards changes nothing.
  SetRectRgn(clip, 0, 0, 1, 1);
  // The hole makes the clip complex but leaves its bounding box at {5, 5, 15, 15}.
  EXPECT_EQ(ExcludeClipRect(d.dc(), 8, 8, 12, 12), COMPLEXREGION);
  EXPECT_EQ(GetClipBox(d.dc(), &box), COMPLEXREGION);
  EXPECT_TRUE(SameRect(box, RECT{5, 5, 15, 15}));
  // The blit covers the whole bitmap, so the clip alone decides what turns black: (10, 10) lies in
  // the hole and (15, 15) on the excluded edge.
  ASSERT_TRUE(PatBlt(d.dc(), 0, 0, 20, 20, BLACKNESS));
  EXPECT_EQ(d.At(4, 4), 0xFFFFFFu);
  EXPECT_EQ(d.At(5, 5), 0u);
  EXPECT_EQ(d.At(10, 10), 0xFFFFFFu);
  EXPECT_EQ(d.At(14, 14), 0u);
  EXPECT_EQ(d.At(15, 15), 0xFFFFFFu);
  EXPECT_TRUE(PtVisible(d.dc(), 6, 6));
  EXPECT_FALSE(PtVisible(d.dc(), 10, 10));
  // The probe ends at 5, where the clip starts; with right and bottom excluded they share no
  // pixel.
  RECT probe{0, 0, 5, 5};
  EXPECT_FALSE(RectVisible(d.dc(), &probe));
  // GetClipRgn copies the clip region out; SaveDC keeps it.
  EXPECT_EQ(GetClipRgn(d.dc(), clip), 1);
  EXPECT_FALSE(PtInRegion(clip, 10, 10));
  EXPECT_TRUE(PtInRegion(clip, 5, 5));
  int saved = SaveDC(d.dc());
  // This leaves the single pixel (5, 5), clear of the hole and therefore simple; the offset then
  // moves it to (6, 6).
  EXPECT_EQ(IntersectClipRect(d.dc(), 0, 0, 6, 6), SIMPLEREGION);
  EXPECT_EQ(OffsetClipRgn(d.dc(), 1, 1), SIMPLEREGION);
  EXPECT_TRUE(PtVisible(d.dc(), 6, 6));
  EXPECT_FALSE(PtVisible(d.dc(), 5, 5));
  RestoreDC(d.dc(), saved);
  EXPECT_EQ(GetClipBox(d.dc(), &box), COMPLEXREGION);
  // Removing the clip region.
  EXPECT_EQ(SelectClipRgn(d.dc(), nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(d.dc(), clip), 0);
  // ExtSelectClipRgn combines with the clip region.
  SetRectRgn(clip, 0, 0, 4, 4);
  EXPECT_EQ(ExtSelectClipRgn(d.dc(), clip, RGN_OR), SIMPLEREGION);
  EXPECT_EQ(ExtSelectClipRgn(d.dc(), nullptr, RGN_AND), ERROR);
  DeleteObject(clip);
  // Selecting a region with SelectObject clips too, and returns its type.
  HRGN r = CreateRectRgn(0, 0, 3, 3);
  EXPECT_EQ(reinterpret_cast<intptr_t>(SelectObject(d.dc(), r)), SIMPLEREGION);
  // Deleting the region must not lift the clip: the blit below still reaches only 3 x 3 pixels.
  EXPECT_TRUE(DeleteObject(r));
  d.Fill(0xFFFFFF);
  PatBlt(d.dc(), 0, 0, 20, 20, BLACKNESS);
  EXPECT_TRUE(SameRect(d.Ink(0xFFFFFF), RECT{0, 0, 3, 3}));
}

TEST(Regions, PaintingRegions) {
  DibDC d(20, 20);
  d.Fill(0xFFFFFF);
  HRGN r = CreateRectRgn(2, 2, 10, 10);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  ASSERT_TRUE(FillRgn(d.dc(), r, red));
  // 8 x 8 pixels. At and Count take colours as 0xRRGGBB, whereas RGB() puts red in the low byte.
  EXPECT_EQ(d.Count(0xFF0000), 64);
  // The frame is 2 wide at the sides and 1 high at top and bottom, so in row 3 the pixel at x = 3
  // is frame and x = 4 is still fill.
  ASSERT_TRUE(FrameRgn(d.dc(), r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 1));
  EXPECT_EQ(d.At(3, 2), 0u);
  EXPECT_EQ(d.At(3, 3), 0u);
  EXPECT_EQ(d.At(4, 3), 0xFF0000u);
  ASSERT_TRUE(InvertRgn(d.dc(), r));
  EXPECT_EQ(d.At(4, 3), 0x00FFFFu);
  EXPECT_FALSE(FillRgn(d.dc(), r, nullptr));
  DeleteObject(red);
  DeleteObject(r);
}

}  // namespace
