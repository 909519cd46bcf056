// Conformance tests of lines and shapes: which pixels the platform's
// conventions give, pens, fill modes, rectangle functions and mapping modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/tests/GdiTestSupport.h"

namespace {

using gditest::DibDC;
using gditest::SameRect;
using gditest::Selected;

constexpr uint32_t kWhite = 0xFFFFFF;

TEST(Shapes, LinesLeaveOutTheirLastPoint) {
  DibDC d(20, 20);
  d.Fill(kWhite);
  POINT previous{-1, -1};
  ASSERT_TRUE(MoveToEx(d.dc(), 2, 5, &previous));
  EXPECT_EQ(previous.x, 0);
  ASSERT_TRUE(LineTo(d.dc(), 12, 5));
  EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{2, 5, 12, 6}));
  POINT cp{};
  GetCurrentPositionEx(d.dc(), &cp);
  EXPECT_EQ(cp.x, 12);
  // A diagonal polyline: every point but the last, one pixel per step.
  d.Fill(kWhite);
  POINT pts[] = {{0, 0}, {5, 5}, {5, 10}};
  ASSERT_TRUE(Polyline(d.dc(), pts, 3));
  EXPECT_EQ(d.Count(0), 10);
  EXPECT_EQ(d.At(4, 4), 0u);
  EXPECT_EQ(d.At(5, 5), 0u);
  EXPECT_EQ(d.At(5, 10), kWhite);
  EXPECT_FALSE(Polyline(d.dc(), pts, 1));
}

// Level and upright segments in each direction, copied and inverted: the
// pixels from the first point up to the last, the last left out.
TEST(Shapes, LevelAndUprightSegmentsInEveryDirection) {
  struct Case {
    POINT from, to;
    RECT pixels;
  };
  const Case cases[] = {
      {{3, 4}, {9, 4}, {3, 4, 9, 5}},   // right
      {{9, 4}, {3, 4}, {4, 4, 10, 5}},  // left
      {{5, 2}, {5, 8}, {5, 2, 6, 8}},   // down
      {{5, 8}, {5, 2}, {5, 3, 6, 9}},   // up
      {{5, 5}, {5, 5}, {0, 0, 0, 0}},   // no length: nothing
  };
  for (int rop : {R2_COPYPEN, R2_NOT}) {
    for (const Case& c : cases) {
      DibDC d(12, 12);
      d.Fill(kWhite);
      SetROP2(d.dc(), rop);
      MoveToEx(d.dc(), c.from.x, c.from.y, nullptr);
      ASSERT_TRUE(LineTo(d.dc(), c.to.x, c.to.y));
      EXPECT_TRUE(SameRect(d.Ink(kWhite), c.pixels)) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
      EXPECT_EQ(d.Count(0), (c.pixels.right - c.pixels.left) * (c.pixels.bottom - c.pixels.top));
    }
  }
  // Clipped to the DC's clip rectangle like every other line.
  DibDC d(12, 12);
  d.Fill(kWhite);
  HRGN clip = CreateRectRgn(0, 0, 6, 12);
  SelectClipRgn(d.dc(), clip);
  DeleteObject(clip);
  MoveToEx(d.dc(), 1, 3, nullptr);
  LineTo(d.dc(), 11, 3);
  EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{1, 3, 6, 4}));
}

// Many level and upright segments in one call (a waveform's columns) give the
// pixels that each drawn alone gives, whatever the clip, the raster
// operation and the bitmap's depth.
TEST(Shapes, ManySegmentsInOneCallPaintWhatEachPaintsAlone) {
  std::vector<POINT> pts;
  std::srand(7);
  for (int x = -3; x < 150; ++x) {
    const int y1 = std::rand() % 90 - 5, y2 = std::rand() % 90 - 5;
    pts.push_back({x, y1});
    pts.push_back({x, y2});
  }
  const POINT extra[] = {{40, 10}, {40, 30}, {200, 5}, {200, 50}, {10, 60}, {70, 60}, {90, 20}, {90, 20}, {12, 3}, {12, 70}};
  pts.insert(pts.end(), std::begin(extra), std::end(extra));
  const std::vector<DWORD> counts(pts.size() / 2, 2);
  const RECT clips[][2] = {{{0, 0, 0, 0}, {0, 0, 0, 0}},
                           {{5, 7, 120, 70}, {0, 0, 0, 0}},
                           {{0, 0, 60, 40}, {70, 40, 140, 80}},
                           {{0, 0, 60, 40}, {70, 30, 140, 80}}};
  for (int bits : {32, 24}) {
    for (int rop : {R2_COPYPEN, R2_NOTCOPYPEN, R2_WHITE}) {
      for (const auto& clip : clips) {
        DibDC one(140, 80, bits), each(140, 80, bits);
        for (DibDC* d : {&one, &each}) {
          for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 140 && bits == 32; ++x) d->Set(x, y, static_cast<uint32_t>(x * 977 + y * 131));
          if (clip[0].right > 0) {
            HRGN r = CreateRectRgnIndirect(&clip[0]);
            if (clip[1].right > 0) {
              HRGN second = CreateRectRgnIndirect(&clip[1]);
              CombineRgn(r, r, second, RGN_OR);
              DeleteObject(second);
            }
            SelectClipRgn(d->dc(), r);
            DeleteObject(r);
          }
          SetROP2(d->dc(), rop);
        }
        Selected penOne(one.dc(), CreatePen(PS_SOLID, 1, RGB(0x20, 0x80, 0xC0)));
        Selected penEach(each.dc(), CreatePen(PS_SOLID, 1, RGB(0x20, 0x80, 0xC0)));
        ASSERT_TRUE(PolyPolyline(one.dc(), pts.data(), counts.data(), static_cast<DWORD>(counts.size())));
        for (size_t i = 0; i < pts.size(); i += 2) ASSERT_TRUE(Polyline(each.dc(), &pts[i], 2));
        const size_t bytes = static_cast<size_t>((140 * bits / 8 + 3) / 4 * 4) * 80;
        EXPECT_EQ(std::memcmp(one.bits(), each.bits(), bytes), 0)
            << bits << " bits, rop " << rop << ", clip " << clip[0].left << "," << clip[0].top << "," << clip[0].right;
      }
    }
  }
}

// A later polyline that runs leftwards along a row over an earlier one's
// pixels: every pixel of both is drawn.
TEST(Shapes, PolylinesRevisitingARowKeepAllTheirPixels) {
  // Copied or inverted, overlapping segments count once.
  const POINT pts[] = {{5, 2}, {6, 2}, {10, 2}, {0, 2}};
  const DWORD counts[] = {2, 2};
  DibDC d(14, 6);
  for (int rop : {R2_COPYPEN, R2_NOT}) {
    d.Fill(kWhite);
    SetROP2(d.dc(), rop);
    ASSERT_TRUE(PolyPolyline(d.dc(), pts, counts, 2));
    EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{1, 2, 11, 3})) << rop;
    EXPECT_EQ(d.Count(0), 10) << rop;
  }
  // Inverting, a polyline that doubles back up over its own pixels inverts
  // each of them once.
  d.Fill(kWhite);
  SetROP2(d.dc(), R2_NOT);
  const POINT back[] = {{3, 0}, {3, 5}, {3, 1}};
  ASSERT_TRUE(Polyline(d.dc(), back, 3));
  EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{3, 0, 4, 6}));
  EXPECT_EQ(d.Count(0), 6);
  // A dotted line drawn leftwards: its dots come right to left along one row.
  DibDC dots(24, 3);
  dots.Fill(kWhite);
  SetBkMode(dots.dc(), TRANSPARENT);
  Selected pen(dots.dc(), CreatePen(PS_DOT, 1, 0));
  MoveToEx(dots.dc(), 20, 1, nullptr);
  ASSERT_TRUE(LineTo(dots.dc(), 0, 1));
  for (int x : {20, 19, 18, 14, 13, 12, 8, 7, 6, 2, 1}) EXPECT_EQ(dots.At(x, 1), 0u) << x;
  // ... and one ending in a single pixel.
  MoveToEx(dots.dc(), 20, 2, nullptr);
  ASSERT_TRUE(LineTo(dots.dc(), 13, 2));
  for (int x : {20, 19, 18, 14}) EXPECT_EQ(dots.At(x, 2), 0u) << x;
  EXPECT_EQ(dots.Count(0), 15);
}

TEST(Shapes, PensDashesAndWidths) {
  DibDC d(40, 10);
  d.Fill(kWhite);
  SetBkMode(d.dc(), TRANSPARENT);
  {
    Selected pen(d.dc(), CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
    MoveToEx(d.dc(), 0, 1, nullptr);
    LineTo(d.dc(), 12, 1);
  }
  // Dots of three pixels, gaps of three.
  for (int x = 0; x < 12; ++x) EXPECT_EQ(d.At(x, 1), (x / 3) % 2 == 0 ? 0u : kWhite) << x;
  // In OPAQUE mode the gaps take the background colour.
  SetBkMode(d.dc(), OPAQUE);
  SetBkColor(d.dc(), RGB(255, 0, 0));
  {
    Selected pen(d.dc(), CreatePen(PS_DASH, 1, RGB(0, 0, 0)));
    MoveToEx(d.dc(), 0, 3, nullptr);
    LineTo(d.dc(), 30, 3);
  }
  EXPECT_EQ(d.At(0, 3), 0u);
  EXPECT_EQ(d.At(17, 3), 0u);
  EXPECT_EQ(d.At(18, 3), 0xFF0000u);
  EXPECT_EQ(d.At(24, 3), 0u);
  // A pen 3 pixels wide covers three rows around the line.
  d.Fill(kWhite);
  {
    Selected pen(d.dc(), CreatePen(PS_SOLID, 3, RGB(0, 0, 255)));
    MoveToEx(d.dc(), 5, 5, nullptr);
    LineTo(d.dc(), 30, 5);
  }
  EXPECT_EQ(d.At(15, 3), kWhite);
  EXPECT_EQ(d.At(15, 4), 0x0000FFu);
  EXPECT_EQ(d.At(15, 6), 0x0000FFu);
  EXPECT_EQ(d.At(15, 7), kWhite);
  // A null pen draws nothing.
  d.Fill(kWhite);
  HGDIOBJ old = SelectObject(d.dc(), GetStockObject(NULL_PEN));
  MoveToEx(d.dc(), 0, 0, nullptr);
  LineTo(d.dc(), 30, 8);
  EXPECT_EQ(d.Count(kWhite), 400);
  SelectObject(d.dc(), old);
}

TEST(Shapes, BoxesLeaveOutTheirRightAndBottomEdges) {
  DibDC d(30, 30);
  Selected brush(d.dc(), CreateSolidBrush(RGB(255, 0, 0)));
  // With a pen: frame on [l, r) x [t, b), inside in the brush.
  d.Fill(kWhite);
  ASSERT_TRUE(Rectangle(d.dc(), 2, 3, 12, 10));
  EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{2, 3, 12, 10}));
  EXPECT_EQ(d.At(2, 3), 0u);
  EXPECT_EQ(d.At(11, 9), 0u);
  EXPECT_EQ(d.At(3, 4), 0xFF0000u);
  EXPECT_EQ(d.Count(0xFF0000), 8 * 5);
  // Without a pen the filled box is one pixel smaller.
  d.Fill(kWhite);
  HGDIOBJ pen = SelectObject(d.dc(), GetStockObject(NULL_PEN));
  ASSERT_TRUE(Rectangle(d.dc(), 2, 3, 12, 10));
  EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{2, 3, 11, 9}));
  SelectObject(d.dc(), pen);
  // Ellipses and rounded rectangles touch their box's edges and are symmetric.
  for (int shape = 0; shape < 2; ++shape) {
    SCOPED_TRACE(shape);
    d.Fill(kWhite);
    BOOL drawn = shape == 0 ? Ellipse(d.dc(), 3, 4, 24, 19) : RoundRect(d.dc(), 3, 4, 24, 19, 8, 6);
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{3, 4, 24, 19}));
    EXPECT_EQ(d.At(3, 4), kWhite);  // corners stay
    for (int y = 4; y < 19; ++y)
      for (int x = 3; x < 24; ++x) EXPECT_EQ(d.At(x, y), d.At(3 + 23 - x, 4 + 18 - y)) << x << "," << y;
    EXPECT_EQ(d.At(13, 11), 0xFF0000u);
  }
  // Negative or empty boxes: swapped corners give the same shape.
  d.Fill(kWhite);
  Rectangle(d.dc(), 12, 10, 2, 3);
  EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{2, 3, 12, 10}));
}

TEST(Shapes, ArcsPiesAndChordsStayInTheirQuarter) {
  DibDC d(41, 41);
  Selected brush(d.dc(), CreateSolidBrush(RGB(0, 255, 0)));
  // Counterclockwise from the ray to the right to the ray upwards: the top
  // right quarter.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    d.Fill(kWhite);
    BOOL drawn = kind == 0   ? Arc(d.dc(), 0, 0, 41, 41, 40, 20, 20, 0)
                 : kind == 1 ? Pie(d.dc(), 0, 0, 41, 41, 40, 20, 20, 0)
                             : Chord(d.dc(), 0, 0, 41, 41, 40, 20, 20, 0);
    ASSERT_TRUE(drawn);
    RECT ink = d.Ink(kWhite);
    EXPECT_GE(ink.left, 19);
    EXPECT_LE(ink.bottom, 22);
    EXPECT_EQ(ink.right, 41);
    EXPECT_EQ(ink.top, 0);
    if (kind == 0) {
      EXPECT_EQ(d.Count(0x00FF00), 0);
    } else if (kind == 1) {
      EXPECT_EQ(d.At(27, 13), 0x00FF00u);
    } else {
      EXPECT_EQ(d.At(32, 9), 0x00FF00u);
      EXPECT_EQ(d.At(25, 15), kWhite);  // below the chord
    }
  }
  // Clockwise the same rays take the other three quarters.
  EXPECT_EQ(SetArcDirection(d.dc(), AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
  d.Fill(kWhite);
  Pie(d.dc(), 0, 0, 41, 41, 40, 20, 20, 0);
  EXPECT_EQ(d.At(10, 30), 0x00FF00u);
  EXPECT_EQ(d.At(30, 10), kWhite);
}

TEST(Shapes, PolygonFillModes) {
  // A five-pointed star: its middle is inside for WINDING, outside for ALTERNATE.
  POINT star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
  DibDC d(41, 41);
  Selected brush(d.dc(), CreateSolidBrush(RGB(0, 0, 255)));
  Selected pen(d.dc(), CreatePen(PS_NULL, 0, 0));
  d.Fill(kWhite);
  EXPECT_EQ(GetPolyFillMode(d.dc()), ALTERNATE);
  ASSERT_TRUE(Polygon(d.dc(), star, 5));
  EXPECT_EQ(d.At(20, 20), kWhite);
  EXPECT_EQ(d.At(20, 8), 0x0000FFu);
  d.Fill(kWhite);
  EXPECT_EQ(SetPolyFillMode(d.dc(), WINDING), ALTERNATE);
  ASSERT_TRUE(Polygon(d.dc(), star, 5));
  EXPECT_EQ(d.At(20, 20), 0x0000FFu);
  // A rectangle as a polygon covers [l, r) x [t, b), like the rectangle functions.
  d.Fill(kWhite);
  POINT box[] = {{5, 5}, {15, 5}, {15, 12}, {5, 12}};
  Polygon(d.dc(), box, 4);
  EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{5, 5, 15, 12}));
}

TEST(Shapes, RectangleFunctionsTakeBrushesOrSystemColours) {
  DibDC d(20, 20);
  d.Fill(0);
  RECT r{2, 2, 10, 8};
  // (HBRUSH)(COLOR_WINDOW + 1) stands for the window colour.
  ASSERT_TRUE(FillRect(d.dc(), &r, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)));
  EXPECT_TRUE(SameRect(d.Ink(0), r));
  EXPECT_EQ(d.At(5, 5), 0xFFFFFFu);
  // FrameRect: one pixel inside the rectangle's edges.
  d.Fill(0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  ASSERT_TRUE(FrameRect(d.dc(), &r, red));
  EXPECT_EQ(d.Count(0xFF0000), 2 * 8 + 2 * 4);
  EXPECT_EQ(d.At(9, 7), 0xFF0000u);
  // They ignore the DC's mix mode.
  SetROP2(d.dc(), R2_NOP);
  ASSERT_TRUE(FillRect(d.dc(), &r, red));
  EXPECT_EQ(d.At(5, 5), 0xFF0000u);
  // Empty rectangles draw nothing; a bad brush fails.
  d.Fill(0);
  RECT empty{5, 5, 5, 9};
  EXPECT_TRUE(FillRect(d.dc(), &empty, red));
  EXPECT_EQ(d.Count(0), 400);
  EXPECT_FALSE(FillRect(d.dc(), &r, reinterpret_cast<HBRUSH>(0x12345678)));
  DeleteObject(red);
  // A hatch brush: lines in its colour, gaps in the background colour (opaque)
  // or left alone (transparent).
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
  SetBkColor(d.dc(), RGB(0, 255, 0));
  RECT all{0, 0, 16, 16};
  FillRect(d.dc(), &all, hatch);
  EXPECT_EQ(d.At(7, 3), 0x0000FFu);
  EXPECT_EQ(d.At(3, 3), 0x00FF00u);
  d.Fill(0);
  SetBkMode(d.dc(), TRANSPARENT);
  FillRect(d.dc(), &all, hatch);
  EXPECT_EQ(d.At(3, 7), 0x0000FFu);
  EXPECT_EQ(d.At(3, 3), 0u);
  DeleteObject(hatch);
}

TEST(Shapes, MonochromePatternBrushesUseTheTextAndBackgroundColours) {
  // A 16 x 16 one-bit pattern (the drawing port's pattern brushes): a grey
  // checkerboard.
  WORD rows[16];
  for (int y = 0; y < 16; ++y) rows[y] = y % 2 ? 0x5555 : 0xAAAA;
  HBITMAP bits = CreateBitmap(16, 16, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(bits);
  DeleteObject(bits);  // the brush keeps its own copy
  ASSERT_NE(brush, nullptr);
  DibDC d(16, 2);
  SetTextColor(d.dc(), RGB(10, 20, 30));
  SetBkColor(d.dc(), RGB(200, 210, 220));
  RECT r{0, 0, 16, 2};
  FillRect(d.dc(), &r, brush);
  // 0xAA: bit 7 set (1 = background), bit 6 clear (0 = text).
  EXPECT_EQ(d.At(0, 0), 0xC8D2DCu);
  EXPECT_EQ(d.At(1, 0), 0x0A141Eu);
  EXPECT_EQ(d.At(0, 1), 0x0A141Eu);
  // The brush origin shifts the pattern.
  SetBrushOrgEx(d.dc(), 1, 0, nullptr);
  FillRect(d.dc(), &r, brush);
  EXPECT_EQ(d.At(1, 0), 0xC8D2DCu);
  LOGBRUSH lb{};
  EXPECT_EQ(GetObject(brush, sizeof lb, &lb), (int)sizeof lb);
  EXPECT_EQ(lb.lbStyle, (UINT)BS_PATTERN);
  DeleteObject(brush);
}

TEST(Shapes, PixelsAndFloodFill) {
  DibDC d(10, 10);
  d.Fill(kWhite);
  EXPECT_EQ(SetPixel(d.dc(), 3, 4, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(d.dc(), 3, 4), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(d.dc(), 10, 4), CLR_INVALID);
  EXPECT_EQ(SetPixel(d.dc(), -1, 0, 0), CLR_INVALID);
  // Flood fill inside a frame stops at the border colour.
  d.Fill(kWhite);
  HGDIOBJ oldBrush = SelectObject(d.dc(), GetStockObject(NULL_BRUSH));
  Rectangle(d.dc(), 1, 1, 8, 8);
  SelectObject(d.dc(), oldBrush);
  Selected brush(d.dc(), CreateSolidBrush(RGB(255, 0, 0)));
  ASSERT_TRUE(ExtFloodFill(d.dc(), 4, 4, RGB(0, 0, 0), FLOODFILLBORDER));
  EXPECT_EQ(d.Count(0xFF0000), 5 * 5);
  EXPECT_EQ(d.At(0, 0), kWhite);
  EXPECT_FALSE(ExtFloodFill(d.dc(), 1, 1, RGB(0, 0, 0), FLOODFILLBORDER));
  ASSERT_TRUE(ExtFloodFill(d.dc(), 0, 0, RGB(255, 255, 255), FLOODFILLSURFACE));
  EXPECT_EQ(d.Count(kWhite), 0);
}

TEST(Shapes, FarCoordinatesAreClippedNotWalked) {
  // Zoomed views draw with end points far outside the bitmap; only what can
  // show is worked out.
  DibDC d(30, 30);
  d.Fill(kWhite);
  MoveToEx(d.dc(), -1000000000, 5, nullptr);
  ASSERT_TRUE(LineTo(d.dc(), 1000000000, 5));
  EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{0, 5, 30, 6}));
  // A steep line keeps its exact pixels where it crosses the bitmap.
  d.Fill(kWhite);
  MoveToEx(d.dc(), 10, -900000000, nullptr);
  LineTo(d.dc(), 10 + 3, 900000000);
  EXPECT_EQ(d.Count(0), 30);
  d.Fill(kWhite);
  {
    Selected pen(d.dc(), CreatePen(PS_SOLID, 9, 0));
    MoveToEx(d.dc(), -2000000000, -2000000000, nullptr);
    LineTo(d.dc(), 2000000000, 2000000000);
  }
  EXPECT_EQ(d.At(15, 15), 0u);
  EXPECT_EQ(d.At(29, 0), kWhite);
  HGDIOBJ old = SelectObject(d.dc(), GetStockObject(BLACK_BRUSH));
  d.Fill(kWhite);
  ASSERT_TRUE(Ellipse(d.dc(), -500000000, -500000000, 500000000, 500000000));
  EXPECT_EQ(d.Count(0), 900);
  d.Fill(kWhite);
  POINT far[] = {{-1000000000, -1000000000}, {1000000000, -1000000000}, {0, 1000000000}};
  ASSERT_TRUE(Polygon(d.dc(), far, 3));
  EXPECT_EQ(d.Count(0), 900);
  d.Fill(kWhite);
  // The quarter below and right of the centre (0, 0) is outside the pie.
  ASSERT_TRUE(Pie(d.dc(), -90000000, -90000000, 90000000, 90000000, 90000000, 0, 0, -90000000));
  EXPECT_EQ(d.Count(kWhite), 900);
  SelectObject(d.dc(), old);
}

TEST(Shapes, MappingModesScaleAndMoveCoordinates) {
  DibDC d(40, 40);
  d.Fill(kWhite);
  Selected brush(d.dc(), CreateSolidBrush(0));
  // Origins move, anisotropic extents scale (logical 10 = device 20).
  SetMapMode(d.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(d.dc(), 10, 10, nullptr);
  SetViewportExtEx(d.dc(), 20, 20, nullptr);
  SetViewportOrgEx(d.dc(), 4, 2, nullptr);
  RECT r{1, 1, 6, 3};
  FillRect(d.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_TRUE(SameRect(d.Ink(kWhite), RECT{6, 4, 16, 8}));
  POINT p{6, 3};
  LPtoDP(d.dc(), &p, 1);
  EXPECT_EQ(p.x, 16);
  EXPECT_EQ(p.y, 8);
  DPtoLP(d.dc(), &p, 1);
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 3);
  SIZE ext{};
  GetViewportExtEx(d.dc(), &ext);
  EXPECT_EQ(ext.cx, 20);
  // Isotropic: the smaller scale wins on both axes.
  SetMapMode(d.dc(), MM_ISOTROPIC);
  SetWindowExtEx(d.dc(), 10, 10, nullptr);
  SetViewportExtEx(d.dc(), 40, 20, nullptr);
  GetViewportExtEx(d.dc(), &ext);
  EXPECT_EQ(ext.cx, 20);
  EXPECT_EQ(ext.cy, 20);
  // MM_LOMETRIC: tenths of a millimetre, y upwards (96 pixels per inch).
  SetMapMode(d.dc(), MM_LOMETRIC);
  SetViewportOrgEx(d.dc(), 0, 0, nullptr);
  p = POINT{254, -254};
  LPtoDP(d.dc(), &p, 1);
  EXPECT_EQ(p.x, 96);
  EXPECT_EQ(p.y, 96);
  // In fixed modes extents cannot be set.
  EXPECT_TRUE(SetWindowExtEx(d.dc(), 1, 1, nullptr));
  GetWindowExtEx(d.dc(), &ext);
  EXPECT_EQ(ext.cx, 2540);
}

// A copied thin line is painted as it is walked, the other raster
// operations gather its pixels first: both give the same pixels. On white,
// the masking operation (destination AND pen) comes out as the copy.
TEST(Shapes, CopiedPolylinesHaveThePixelsOfGatheredOnes) {
  struct Case {
    const char* name;
    std::vector<POINT> pts;
    bool clipped;
  };
  const Case cases[] = {
      {"steep down and up", {{2, 1}, {3, 30}, {4, 2}, {5, 28}, {6, 6}}, false},
      {"shallow both ways", {{1, 3}, {38, 6}, {2, 9}, {30, 9}}, false},
      {"diagonals and a column revisited", {{10, 0}, {20, 10}, {10, 20}, {10, 2}, {10, 25}}, false},
      {"waveform columns", {{0, 15}, {1, 4}, {2, 26}, {3, 10}, {4, 17}, {5, 17}, {6, 0}, {7, 31}}, false},
      {"through the clip's edges", {{-5, -5}, {45, 35}, {0, 31}, {39, 0}, {20, -10}, {21, 40}}, true},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> result[2];
    for (int k = 0; k < 2; ++k) {
      DibDC d(40, 32);
      d.Fill(kWhite);
      if (c.clipped) {
        HRGN clip = CreateRectRgn(3, 2, 33, 27);
        HRGN hole = CreateRectRgn(12, 10, 20, 16);
        CombineRgn(clip, clip, hole, RGN_DIFF);
        SelectClipRgn(d.dc(), clip);
        DeleteObject(clip);
        DeleteObject(hole);
      }
      Selected pen(d.dc(), CreatePen(PS_SOLID, 1, RGB(0x20, 0x40, 0x80)));
      SetROP2(d.dc(), k == 0 ? R2_COPYPEN : R2_MASKPEN);
      MoveToEx(d.dc(), c.pts[0].x, c.pts[0].y, nullptr);
      ASSERT_TRUE(PolylineTo(d.dc(), c.pts.data() + 1, static_cast<DWORD>(c.pts.size() - 1)));
      result[k] = d.Snapshot();
    }
    EXPECT_EQ(result[0], result[1]) << c.name;
    EXPECT_NE(std::count(result[0].begin(), result[0].end(), kWhite), static_cast<long>(result[0].size())) << c.name;
  }
}

// Every step of a thin line has its other coordinate rounded half up from
// the exact line: the pixels of lines of many slopes in every direction,
// copied and inverted, are those of that rule.
TEST(Shapes, ThinLinesRoundTheirMinorCoordinateAtEveryStep) {
  const POINT from{20, 17};
  for (int rop : {R2_COPYPEN, R2_NOT}) {
    for (int dx = -19; dx <= 19; dx += 3) {
      for (int dy = -16; dy <= 16; dy += 5) {
        DibDC d(41, 35);
        d.Fill(kWhite);
        SetROP2(d.dc(), rop);
        MoveToEx(d.dc(), from.x, from.y, nullptr);
        ASSERT_TRUE(LineTo(d.dc(), from.x + dx, from.y + dy));
        std::vector<uint32_t> expected(41 * 35, kWhite);
        const int steps = std::max(std::abs(dx), std::abs(dy));
        for (int i = 0; i < steps; ++i) {
          // floor((2 i d + steps) / (2 steps)), for either sign of d.
          auto rounded = [&](int delta) {
            const long n = 2L * i * delta + steps, q = 2L * steps;
            return static_cast<int>(n >= 0 ? n / q : -((-n + q - 1) / q));
          };
          const bool xMajor = std::abs(dx) >= std::abs(dy);
          const int x = from.x + (xMajor ? (dx < 0 ? -i : i) : rounded(dx));
          const int y = from.y + (xMajor ? rounded(dy) : (dy < 0 ? -i : i));
          expected[static_cast<size_t>(y) * 41 + x] = 0;
        }
        EXPECT_EQ(d.Snapshot(), expected) << "to " << dx << "," << dy << " rop " << rop;
      }
    }
  }
}

}  // namespace
