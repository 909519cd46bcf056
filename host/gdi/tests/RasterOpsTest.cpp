// Conformance tests of the raster operations: every named and numbered
// ternary operation the system uses on known pattern, source and destination
// bits; binary operations of pens and fills; monochrome conversions; masked,
// stretched and overlapping blits; scrolling.
#include <gtest/gtest.h>

#include <functional>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/tests/GdiTestSupport.h"

namespace {

using gditest::DibDC;
using gditest::Selected;

// Pattern, source and destination values whose bits cover every combination.
constexpr uint32_t kP = 0xF0F00F;
// In the top byte, F0, CC and AA run through all eight bit combinations, so an operation's result
// there is its own truth table: SRCAND gives CC & AA = 88, the index byte of its code. The low
// byte uses the complements, which catches mixed-up channels.
constexpr uint32_t kS = 0xCCCC33;
constexpr uint32_t kD = 0xAAAA55;

// A COLORREF keeps red in its low byte, the reverse of the pixels here: 0xF0F00F becomes 0x0FF0F0.
COLORREF AsColor(uint32_t xrgb) { return RGB((xrgb >> 16) & 0xFF, (xrgb >> 8) & 0xFF, xrgb & 0xFF); }

TEST(RasterOps, TernaryOperationsCombinePatternSourceAndDestination) {
  struct Case {
    const char* name;
    DWORD rop;
    // The lambdas work on whole 32-bit values, so a complement also sets the top byte. Results are
    // masked to 24 bits before they are compared.
    std::function<uint32_t(uint32_t, uint32_t, uint32_t)> expected;  // (P, S, D)
  };
  const Case cases[] = {
      {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
      {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
      {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
      {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
      {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
      {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
      {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
      {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
      {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
      {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
      {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
      {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
      {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
      {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
      {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
      // The numbered operations of the drawing port's transfer modes.
      {"0x7700E6", 0x7700E6, [](uint32_t, uint32_t s, uint32_t d) { return ~(s & d); }},
      {"0xAA0029", 0xAA0029, [](uint32_t, uint32_t, uint32_t d) { return d; }},
      {"0x220326", 0x220326, [](uint32_t, uint32_t s, uint32_t d) { return ~s & d; }},
      {"0xDD0228", 0xDD0228, [](uint32_t, uint32_t s, uint32_t d) { return s | ~d; }},
      {"0x990066", 0x990066, [](uint32_t, uint32_t s, uint32_t d) { return ~(s ^ d); }},
      // A code no name stands for: S ? P : D.
      {"0xE20746", 0xE20746, [](uint32_t p, uint32_t s, uint32_t d) { return (s & p) | (~s & d); }},
  };
  DibDC source(4, 2);
  source.Fill(kS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DibDC dest(4, 2);
    dest.Fill(kD);
    // Declared after the DC's owner, so the brush is deselected and deleted while that DC still
    // exists.
    Selected selected(dest.dc(), CreateSolidBrush(AsColor(kP)));
    // Only columns 1 and 2 are covered. Columns 0 and 3 must keep their value, which catches a
    // blit that runs over its edges.
    ASSERT_TRUE(BitBlt(dest.dc(), 1, 0, 2, 2, source.dc(), 0, 0, c.rop));
    uint32_t want = c.expected(kP, kS, kD) & 0xFFFFFF;
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(dest.At(0, y), kD);
      EXPECT_EQ(dest.At(1, y), want);
      EXPECT_EQ(dest.At(2, y), want);
      EXPECT_EQ(dest.At(3, y), kD);
    }
  }
  // PatBlt takes only operations without a source.
  DibDC dest(2, 2);
  dest.Fill(kD);
  {
    Selected selected(dest.dc(), CreateSolidBrush(AsColor(kP)));
    EXPECT_TRUE(PatBlt(dest.dc(), 0, 0, 2, 2, PATINVERT));
    // The XOR gives 5A in every channel: F0 ^ AA and 0F ^ 55 are both 5A.
    EXPECT_EQ(dest.At(1, 1), (kP ^ kD) & 0xFFFFFF);
    SetLastError(0);
    EXPECT_FALSE(PatBlt(dest.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  // An operation with a source needs a source DC.
  EXPECT_FALSE(BitBlt(dest.dc(), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
  // DSTINVERT reads no source, so here the null source DC is accepted.
  EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 2, 2, nullptr, 0, 0, DSTINVERT));
}

TEST(RasterOps, BinaryOperationsOfFills) {
  struct Case {
    int mode;
    std::function<uint32_t(uint32_t, uint32_t)> expected;  // (pen/brush, destination)
  };
  const Case cases[] = {
      {R2_BLACK, [](uint32_t, uint32_t) { return 0u; }},
      {R2_NOTMERGEPEN, [](uint32_t p, uint32_t d) { return ~(p | d); }},
      {R2_MASKNOTPEN, [](uint32_t p, uint32_t d) { return ~p & d; }},
      {R2_NOTCOPYPEN, [](uint32_t p, uint32_t) { return ~p; }},
      {R2_MASKPENNOT, [](uint32_t p, uint32_t d) { return p & ~d; }},
      {R2_NOT, [](uint32_t, uint32_t d) { return ~d; }},
      {R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; }},
      {R2_NOTMASKPEN, [](uint32_t p, uint32_t d) { return ~(p & d); }},
      {R2_MASKPEN, [](uint32_t p, uint32_t d) { return p & d; }},
      {R2_NOTXORPEN, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
      {R2_NOP, [](uint32_t, uint32_t d) { return d; }},
      {R2_MERGENOTPEN, [](uint32_t p, uint32_t d) { return ~p | d; }},
      {R2_COPYPEN, [](uint32_t p, uint32_t) { return p; }},
      {R2_MERGEPENNOT, [](uint32_t p, uint32_t d) { return p | ~d; }},
      {R2_MERGEPEN, [](uint32_t p, uint32_t d) { return p | d; }},
      {R2_WHITE, [](uint32_t, uint32_t) { return ~0u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    DibDC dest(6, 6);
    dest.Fill(kD);
    // SetROP2 returns the mode it replaces, which for a new DC is R2_COPYPEN.
    ASSERT_EQ(SetROP2(dest.dc(), c.mode), R2_COPYPEN);
    EXPECT_EQ(GetROP2(dest.dc()), c.mode);
    // Brush and pen get different colours, so that the frame and the inside can be told apart in
    // the result.
    Selected brush(dest.dc(), CreateSolidBrush(AsColor(kP)));
    Selected pen(dest.dc(), CreatePen(PS_SOLID, 1, AsColor(kS)));
    // A rectangle: its frame in the pen, its inside in the brush.
    ASSERT_TRUE(Rectangle(dest.dc(), 1, 1, 5, 5));
    // The rectangle's right and bottom are exclusive, so it covers pixels 1 to 4: the frame lies
    // on 1 and 4, the inside on 2 and 3, and 0 and 5 stay untouched.
    EXPECT_EQ(dest.At(0, 0), kD);
    EXPECT_EQ(dest.At(1, 1), c.expected(kS, kD) & 0xFFFFFF);
    EXPECT_EQ(dest.At(4, 2), c.expected(kS, kD) & 0xFFFFFF);
    EXPECT_EQ(dest.At(2, 2), c.expected(kP, kD) & 0xFFFFFF);
    EXPECT_EQ(dest.At(5, 5), kD);
  }
  DibDC dest(2, 2);
  // Valid modes run from 1 to 16. The values on either side return 0 and must leave the current
  // mode as it was.
  EXPECT_EQ(SetROP2(dest.dc(), 0), 0);
  EXPECT_EQ(SetROP2(dest.dc(), 17), 0);
  EXPECT_EQ(GetROP2(dest.dc()), R2_COPYPEN);
}

// Draws a figure with the DC in a mode; drawing it twice must give back the
// picture it started from.
TEST(RasterOps, XorFiguresDrawnTwiceLeaveTheImageUnchanged) {
  struct Figure {
    const char* name;
    // Only modes that undo themselves fit here: d ^ p ^ p is d, and the same holds for R2_NOT and
    // R2_NOTXORPEN. A pixel touched n times by one drawing is touched 2n times by two, so overlaps
    // within a figure do no harm.
    int rop2;
    std::function<void(HDC)> draw;
  };
  // Takes over the pen: it is deselected and then deleted after the drawing, so each call needs a
  // newly created one.
  auto withPen = [](HDC dc, HPEN pen, const std::function<void(HDC)>& f) {
    HGDIOBJ old = SelectObject(dc, pen);
    f(dc);
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  const Figure figures[] = {
      {"lines R2_NOTXORPEN", R2_NOTXORPEN,
       [](HDC dc) {
         // LineTo moves the current position, so the figure sets its own start. Otherwise the
         // second drawing would begin where the first one ended and cover other pixels.
         MoveToEx(dc, 2, 3, nullptr);
         LineTo(dc, 37, 29);
         LineTo(dc, 5, 30);
         LineTo(dc, 20, 1);
       }},
      {"vertical line R2_NOT", R2_NOT,
       [](HDC dc) {
         MoveToEx(dc, 10, 0, nullptr);
         LineTo(dc, 10, 40);
       }},
      {"dotted polyline R2_XORPEN", R2_XORPEN,
       [&](HDC dc) {
         withPen(dc, CreatePen(PS_DOT, 1, RGB(255, 0, 0)), [](HDC d) {
           POINT pts[] = {{1, 1}, {30, 5}, {12, 33}, {1, 1}};
           Polyline(d, pts, 4);
         });
       }},
      {"wide polyline R2_NOTXORPEN", R2_NOTXORPEN,
       [&](HDC dc) {
         withPen(dc, CreatePen(PS_SOLID, 5, RGB(0, 128, 255)), [](HDC d) {
           POINT pts[] = {{4, 4}, {35, 10}, {20, 35}};
           Polyline(d, pts, 3);
         });
       }},
      {"frame R2_NOTXORPEN", R2_NOTXORPEN,
       [](HDC dc) {
         HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 3, 4, 30, 20);
         SelectObject(dc, old);
       }},
      {"ellipse and polygon R2_XORPEN", R2_XORPEN,
       [](HDC dc) {
         // With the default pen and brush, XOR with black changes nothing and XOR with white
         // inverts, so it is the filled insides that show.
         Ellipse(dc, 2, 2, 33, 25);
         POINT star[] = {{20, 1}, {26, 38}, {2, 12}, {38, 12}, {14, 38}};
         Polygon(dc, star, 5);
         Pie(dc, 5, 5, 35, 35, 35, 20, 20, 5);
       }},
  };
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.name);
    DibDC dest(40, 40);
    // Every pixel gets its own colour, so a displaced pixel is noticed as well as a wrong one. The
    // largest channel value is 39 * 6 = 234, which fits a byte.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) dest.Set(x, y, static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 6) << 8 | 0x40);
    std::vector<uint32_t> before = dest.Snapshot();
    SetROP2(dest.dc(), f.rop2);
    f.draw(dest.dc());
    // Without this check a figure that drew nothing would pass the comparison below.
    EXPECT_NE(dest.Snapshot(), before) << "the figure draws something";
    f.draw(dest.dc());
    EXPECT_EQ(dest.Snapshot(), before);
  }

  // The inverting rectangle functions and PATINVERT do the same.
  DibDC dest(20, 20);
  dest.Fill(0x123456);
  std::vector<uint32_t> before = dest.Snapshot();
  RECT r{2, 3, 15, 17};
  // All three operations are XORs whose value depends only on the position, so they may overlap,
  // and the second pass cancels the first.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(InvertRect(dest.dc(), &r));
    EXPECT_TRUE(DrawFocusRect(dest.dc(), &r));
    EXPECT_TRUE(PatBlt(dest.dc(), 1, 1, 9, 9, PATINVERT));
    if (pass == 0) {
      EXPECT_NE(dest.Snapshot(), before);
    }
  }
  EXPECT_EQ(dest.Snapshot(), before);
}

TEST(RasterOps, MonochromeBitmapsTakeTheTextAndBackgroundColours) {
  // 8 x 2 pixels: rows 10110000 and 01001111 (1 = white).
  const BYTE rows[] = {0xB0, 0x00, 0x4F, 0x00};
  // CreateBitmap expects each row padded to 16 bits, hence a zero byte after each 8-pixel row.
  HBITMAP mono = CreateBitmap(8, 2, 1, 1, rows);
  ASSERT_NE(mono, nullptr);
  HDC monoDC = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(monoDC, mono);

  DibDC dest(8, 2);
  SetTextColor(dest.dc(), RGB(255, 0, 0));
  SetBkColor(dest.dc(), RGB(0, 0, 255));
  // In this direction the two colours come from the destination DC. Going from colour to
  // monochrome, further down, the source DC's background colour decides.
  ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 8, 2, monoDC, 0, 0, SRCCOPY));
  EXPECT_EQ(dest.At(0, 0), 0x0000FFu);  // 1: background colour
  EXPECT_EQ(dest.At(1, 0), 0xFF0000u);  // 0: text colour
  EXPECT_EQ(dest.At(2, 0), 0x0000FFu);
  EXPECT_EQ(dest.At(1, 1), 0x0000FFu);
  EXPECT_EQ(dest.At(7, 1), 0x0000FFu);
  EXPECT_EQ(dest.At(2, 1), 0xFF0000u);

  // Colour onto monochrome: the source's background colour becomes 1 (white),
  // everything else 0.
  DibDC colour(3, 1);
  colour.Set(0, 0, 0x00FF00);
  colour.Set(1, 0, 0x123456);
  colour.Set(2, 0, 0x00FF00);
  SetBkColor(colour.dc(), RGB(0, 255, 0));
  ASSERT_TRUE(BitBlt(monoDC, 0, 0, 3, 1, colour.dc(), 0, 0, SRCCOPY));
  BYTE back[4] = {};
  // Two rows of two bytes each make up the 4 bytes.
  EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 4);
  // The leftmost pixel is the highest bit, so the mask keeps just the three pixels copied. 0xA0
  // reads 1, 0, 1: green, other, green.
  EXPECT_EQ(back[0] & 0xE0, 0xA0);

  SelectObject(monoDC, old);
  DeleteDC(monoDC);
  DeleteObject(mono);
}

TEST(RasterOps, MaskBltAgreesWithTheAndPaintFallback) {
  // The drawing port's masked tiles: MaskBlt with 0xCCEE0086 or, without it,
  // the mask with SRCAND and then the bitmap with SRCPAINT.
  const BYTE maskRows[] = {0xF0, 0x00, 0x3C, 0x00, 0x0F, 0x00};  // 1: transparent
  HBITMAP mask = CreateBitmap(8, 3, 1, 1, maskRows);
  HDC maskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  DibDC image(8, 3);
  // The image is black wherever the mask is transparent, which the OR step below depends on. The
  // index 2 * y skips each row's padding byte, and the shift by 7 - x takes the leftmost pixel
  // from the top bit.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) image.Set(x, y, (maskRows[2 * y] >> (7 - x)) & 1 ? 0 : 0x10A0F0 + x * 3);

  DibDC masked(8, 3), fallback(8, 3);
  masked.Fill(0x808080);
  fallback.Fill(0x808080);
  // A bitmap can be selected into only one DC at a time, and MaskBlt takes the mask by its handle,
  // so it is taken out of maskDC first.
  SelectObject(maskDC, oldMask);
  // Where the mask is 1 the source is OR-ed in, and being black there it leaves the destination
  // alone. Where the mask is 0 the source is copied.
  ASSERT_TRUE(MaskBlt(masked.dc(), 0, 0, 8, 3, image.dc(), 0, 0, mask, 0, 0, 0xCCEE0086));
  oldMask = SelectObject(maskDC, mask);
  // With the default text and background colours, mask bits of 1 read as white and 0 as black. The
  // AND therefore keeps the transparent pixels and blackens the others, ready for the image to be
  // OR-ed in.
  ASSERT_TRUE(BitBlt(fallback.dc(), 0, 0, 8, 3, maskDC, 0, 0, SRCAND));
  ASSERT_TRUE(BitBlt(fallback.dc(), 0, 0, 8, 3, image.dc(), 0, 0, SRCPAINT));
  EXPECT_EQ(masked.Snapshot(), fallback.Snapshot());
  EXPECT_EQ(masked.At(0, 0), 0x808080u);
  // Mask row 0 is 0xF0, so x = 4 is its first opaque pixel, and the image holds the base colour
  // plus 4 * 3 there.
  EXPECT_EQ(masked.At(4, 0), 0x10A0F0u + 12);

  // A mask that is not monochrome, or too small, is refused.
  SelectObject(maskDC, oldMask);
  SetLastError(0);
  EXPECT_FALSE(MaskBlt(masked.dc(), 0, 0, 8, 3, image.dc(), 0, 0, image.bitmap(), 0, 0, 0xCCEE0086));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // Starting at column 2, the 8-pixel mask has only 6 columns left for a blit 8 wide.
  EXPECT_FALSE(MaskBlt(masked.dc(), 0, 0, 8, 3, image.dc(), 0, 0, mask, 2, 0, 0xCCEE0086));
  DeleteDC(maskDC);
  DeleteObject(mask);
}

TEST(RasterOps, StretchBltScalesMirrorsAndCombines) {
  DibDC source(4, 2);
  for (int x = 0; x < 4; ++x) {
    // Row 0 varies in red and row 1 in blue, so every source pixel is unique and a swapped row or
    // column cannot go unnoticed.
    source.Set(x, 0, 0x100000u * (x + 1));
    source.Set(x, 1, 0x000010u * (x + 1));
  }
  // Twice the size: each source pixel becomes a 2 x 2 block.
  DibDC big(8, 4);
  ASSERT_TRUE(StretchBlt(big.dc(), 0, 0, 8, 4, source.dc(), 0, 0, 4, 2, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(big.At(x, y), source.At(x / 2, y / 2)) << x << "," << y;

  // A negative width mirrors.
  DibDC mirrored(4, 2);
  // With a negative width the blit starts at x = 3 and runs left to 0, which puts source column 0
  // at the right edge.
  ASSERT_TRUE(StretchBlt(mirrored.dc(), 3, 0, -4, 2, source.dc(), 0, 0, 4, 2, SRCCOPY));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(mirrored.At(x, 0), source.At(3 - x, 0));

  // Shrinking: BLACKONWHITE keeps black over white (AND), COLORONCOLOR drops.
  DibDC stripes(4, 1);
  stripes.Set(0, 0, 0xFFFFFF);
  stripes.Set(1, 0, 0x000000);
  stripes.Set(2, 0, 0xFFFFFF);
  stripes.Set(3, 0, 0x000000);
  DibDC small(2, 1);
  EXPECT_EQ(GetStretchBltMode(small.dc()), BLACKONWHITE);
  // Two source pixels fall on each destination pixel. White AND black gives black here, and with
  // WHITEONBLACK below the OR gives white.
  ASSERT_TRUE(StretchBlt(small.dc(), 0, 0, 2, 1, stripes.dc(), 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(small.At(0, 0), 0u);
  EXPECT_EQ(SetStretchBltMode(small.dc(), WHITEONBLACK), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(small.dc(), 0, 0, 2, 1, stripes.dc(), 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(small.At(0, 0), 0xFFFFFFu);
  // An invalid mode is refused with 0 instead of the previous mode.
  EXPECT_EQ(SetStretchBltMode(small.dc(), 0), 0);

  // One source column across a row, plainly and mirrored: that column's
  // value in every pixel of the row.
  for (int width : {6, -6}) {
    DibDC wide(6, 2);
    wide.Fill(0xFFFFFF);
    // The mirrored case starts at the last column, 5, so both widths cover the same six pixels.
    ASSERT_TRUE(StretchBlt(wide.dc(), width > 0 ? 0 : 5, 0, width, 2, source.dc(), 2, 0, 1, 2, SRCCOPY));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(wide.At(x, y), source.At(2, y)) << width << ": " << x << "," << y;
  }
}

TEST(RasterOps, BlitsWithinOneBitmapReadBeforeTheyWrite) {
  for (int dy : {-3, 3}) {
    for (int dx : {-2, 0, 2}) {
      SCOPED_TRACE(testing::Message() << dx << "," << dy);
      DibDC d(16, 16);
      // Each pixel holds its own index, y * 16 + x, so a wrong value shows directly which pixel
      // was read.
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) d.Set(x, y, static_cast<uint32_t>(y * 16 + x));
      std::vector<uint32_t> before = d.Snapshot();
      // Source and destination overlap in each of the six directions. Moving down by 3, a plain
      // top-to-bottom copy would overwrite row 7 with row 4 before row 7 had been read. The 8 x 8
      // block stays inside the bitmap for every offset.
      ASSERT_TRUE(BitBlt(d.dc(), 4 + dx, 4 + dy, 8, 8, d.dc(), 4, 4, SRCCOPY));
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(d.At(4 + dx + x, 4 + dy + y), before[(4 + y) * 16 + 4 + x]);
    }
  }
}

TEST(RasterOps, ScrollDCMovesPixelsAndReportsTheUncoveredStrip) {
  DibDC d(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) d.Set(x, y, static_cast<uint32_t>(y * 10 + x));
  std::vector<uint32_t> before = d.Snapshot();
  RECT scroll{0, 0, 10, 10};
  // ScrollDC stores its result in a region that already exists, so an empty one is created to
  // receive it.
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  RECT box{};
  // Moving up by 3 brings rows 3 to 9 to rows 0 to 6 and uncovers rows 7 to 9, which are reported
  // as 7 up to an exclusive 10.
  ASSERT_TRUE(ScrollDC(d.dc(), 0, -3, &scroll, &scroll, update, &box));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(d.At(x, y), before[(y + 3) * 10 + x]);
  EXPECT_TRUE(gditest::SameRect(box, RECT{0, 7, 10, 10}));
  RECT rgnBox{};
  EXPECT_EQ(GetRgnBox(update, &rgnBox), SIMPLEREGION);
  EXPECT_TRUE(gditest::SameRect(rgnBox, RECT{0, 7, 10, 10}));

  // Sideways within a part, clipped.
  RECT part{2, 2, 8, 8};
  ASSERT_TRUE(ScrollDC(d.dc(), 2, 0, &part, &part, nullptr, &box));
  // Moving the part right by 2 uncovers its two left columns, 2 and 3.
  EXPECT_TRUE(gditest::SameRect(box, RECT{2, 2, 4, 8}));
  // The first scroll had already brought the original row 8 to row 5, hence the index.
  EXPECT_EQ(d.At(9, 5), before[8 * 10 + 9]);  // outside the clip: unchanged
  DeleteObject(update);
}

TEST(RasterOps, PaletteBitmapsWorkOnIndexes) {
  const std::vector<uint32_t> table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  DibDC indexed(4, 1, 8, true, table);
  DibDC colour(4, 1);
  colour.Set(0, 0, 0xF01010);  // nearest red
  colour.Set(1, 0, 0x10F010);  // green
  colour.Set(2, 0, 0x1010F0);  // blue
  colour.Set(3, 0, 0x202020);  // black
  // The palette holds none of these colours exactly, so each pixel takes the index of the nearest
  // entry.
  ASSERT_TRUE(BitBlt(indexed.dc(), 0, 0, 4, 1, colour.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(indexed.bits()[0], 1);
  EXPECT_EQ(indexed.bits()[1], 2);
  EXPECT_EQ(indexed.bits()[2], 3);
  EXPECT_EQ(indexed.bits()[3], 0);
  // Inverting works on the indexes, as on the platform.
  ASSERT_TRUE(PatBlt(indexed.dc(), 0, 0, 1, 1, DSTINVERT));
  // The byte 1 inverts to 0xFE, far beyond the four table entries, which shows that no colour
  // matching takes place.
  EXPECT_EQ(indexed.bits()[0], 0xFE);
}

// Copies and plain fills take shortcuts for one column of source stretched
// across and for fills one pixel wide. The same stretch from a source of two
// equal columns, and the same columns XOR-ed onto black, take the general
// path and must come out alike.
TEST(RasterOps, OneColumnStretchesAndOnePixelFillsMatchTheGeneralPath) {
  const uint32_t column[6] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x0F1E2D};
  uint32_t pairs[12];
  // Each value is written twice, so both columns of the wider source are equal and a stretch from
  // either source must give the same picture.
  for (int i = 0; i < 6; ++i) pairs[2 * i] = pairs[2 * i + 1] = column[i];
  // The negative height makes the first array entry the top row.
  gditest::DibInfo one(1, -6, 32), two(2, -6, 32);
  auto clipped = [](HDC dc) {
    // Two rectangles, so that rows and columns are cut.
    HRGN clip = CreateRectRgn(1, 1, 15, 11);
    HRGN hole = CreateRectRgn(5, 3, 9, 6);
    CombineRgn(clip, clip, hole, RGN_DIFF);
    // The DC keeps its own copy of the clip region, so both regions can be deleted straight away.
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    DeleteObject(hole);
  };
  for (DWORD rop : {static_cast<DWORD>(SRCCOPY), static_cast<DWORD>(SRCPAINT)}) {
    std::vector<uint32_t> stretched[2];
    for (int k = 0; k < 2; ++k) {
      DibDC d(16, 12);
      d.Fill(0x404040);
      clipped(d.dc());
      // The pass number selects the source: one column from the first array or two from the
      // second. Six rows stretched over 12 make each source row two pixels high.
      ASSERT_GT(StretchDIBits(d.dc(), 0, 0, 14, 12, 0, 0, k + 1, 6, k == 0 ? column : pairs,
                              (k == 0 ? one : two).info(), DIB_RGB_COLORS, rop),
                0);
      stretched[k] = d.Snapshot();
    }
    EXPECT_EQ(stretched[0], stretched[1]) << rop;
    if (rop == SRCCOPY) {
      // Snapshots are indexed as y * 16 + x. Row 1 shows source row 0, row 10 shows source row 5,
      // and both points lie inside the clip.
      EXPECT_EQ(stretched[0][1 * 16 + 13], 0x102030u);
      EXPECT_EQ(stretched[0][10 * 16 + 6], 0x0F1E2Du);
      EXPECT_EQ(stretched[0][4 * 16 + 6], 0x404040u);  // in the hole
    }
  }
  std::vector<uint32_t> columns[2];
  for (int k = 0; k < 2; ++k) {
    DibDC c(16, 12);
    // XOR onto black yields the brush colour itself, which makes PATINVERT comparable with a plain
    // fill. That holds only while the rectangles below do not overlap, since a second XOR would
    // turn the shared pixels black again.
    c.Fill(0);
    clipped(c.dc());
    HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
    // Selected also deletes the brush. FillRect gets it as an argument, while PatBlt uses the one
    // selected in the DC.
    Selected selected(c.dc(), brush);
    // Columns, and bars two and three pixels wide.
    for (const RECT& r : {RECT{0, 0, 1, 9}, RECT{3, 1, 4, 10}, RECT{7, 3, 8, 12}, RECT{14, 7, 15, 16},
                          RECT{9, 2, 11, 5}, RECT{11, 6, 14, 8}}) {
      // FillRect takes edges and PatBlt takes a size. Some of the rectangles reach past the clip,
      // and one past the bottom of the bitmap, so cutting is compared too.
      if (k == 0)
        ASSERT_TRUE(FillRect(c.dc(), &r, brush));
      else
        ASSERT_TRUE(PatBlt(c.dc(), r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT));
    }
    columns[k] = c.Snapshot();
  }
  EXPECT_EQ(columns[0], columns[1]);
  // The rectangle at column 3 covers rows 1 to 9, so rows 2 and 9 are painted. Row 10 is still
  // inside the clip but below the rectangle.
  EXPECT_EQ(columns[0][2 * 16 + 3], 0x112233u);
  EXPECT_EQ(columns[0][9 * 16 + 3], 0x112233u);
  EXPECT_EQ(columns[0][10 * 16 + 3], 0u);       // below the column
  EXPECT_EQ(columns[0][4 * 16 + 7], 0u);        // in the hole
}

}  // namespace
