// Conformance tests of bitmaps: DIB section layouts at each bit depth, both
// row orders; device bitmap formats; selection rules; DIB transfers; packed
// DIBs as outside input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/tests/GdiTestSupport.h"

namespace {

using gditest::DibDC;
using gditest::DibInfo;

TEST(Bitmaps, DibSectionLayoutsAtEachDepthAndRowOrder) {
  // A pixel set at (x, y) lands at the byte the DIB layout gives: rows padded
  // to 4 bytes, bottom row first unless top-down, high bits first below 8
  // bits per pixel, blue first at 24 and 32.
  struct Case {
    int bits;
    int x;
    size_t offset;             // the pixel's first byte in its row
    std::vector<BYTE> bytes;   // what a white pixel puts there (index 1 below 16 bits)
  };
  const Case cases[] = {
      {1, 9, 1, {0x40}},        {4, 3, 1, {0x01}},             {8, 5, 5, {0x01}},
      {16, 2, 4, {0xFF, 0x7F}}, {24, 3, 9, {0xFF, 0xFF, 0xFF}}, {32, 1, 4, {0xFF, 0xFF, 0xFF, 0x00}},
  };
  const int width = 13, height = 5;
  for (const Case& c : cases) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, " << (topDown ? "top-down" : "bottom-up"));
      DibDC d(width, height, c.bits, topDown, {0x000000, 0xFFFFFF});
      size_t stride = ((width * c.bits + 31) / 32) * 4;
      DIBSECTION ds{};
      ASSERT_EQ(GetObject(d.bitmap(), sizeof ds, &ds), (int)sizeof ds);
      EXPECT_EQ(ds.dsBm.bmWidthBytes, (LONG)stride);
      EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bits);
      EXPECT_EQ(ds.dsBm.bmBits, d.bits());
      EXPECT_EQ(ds.dsBmih.biHeight, topDown ? -height : height);
      std::memset(d.bits(), 0, stride * height);
      ASSERT_NE(SetPixel(d.dc(), c.x, 1, RGB(255, 255, 255)), CLR_INVALID);
      // Row 1 from the top is the second row in memory top-down, the second
      // to last bottom-up.
      size_t first = (topDown ? 1 : height - 2) * stride + c.offset;
      for (size_t i = 0; i < stride * height; ++i) {
        BYTE expected = i >= first && i < first + c.bytes.size() ? c.bytes[i - first] : 0;
        EXPECT_EQ(d.bits()[i], expected) << "byte " << i;
      }
      EXPECT_EQ(GetPixel(d.dc(), c.x, 1), RGB(255, 255, 255));
      EXPECT_EQ(GetPixel(d.dc(), c.x + 1, 1), RGB(0, 0, 0));
    }
  }
}

TEST(Bitmaps, DeviceBitmapFormatsFollowTheDC) {
  HDC memory = CreateCompatibleDC(nullptr);
  // A new memory DC holds a monochrome bitmap: its compatible bitmaps are
  // monochrome; a window DC's have the screen's 32 bits.
  HBITMAP mono = CreateCompatibleBitmap(memory, 10, 10);
  BITMAP bm{};
  ASSERT_EQ(GetObject(mono, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmWidthBytes, 2);
  EXPECT_EQ(bm.bmBits, nullptr);
  HDC screen = host::gdi::CreateWindowDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 10, 10);
  ASSERT_EQ(GetObject(colour, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidthBytes, 40);
  // Zero sizes give a 1 x 1 monochrome bitmap.
  HBITMAP tiny = CreateCompatibleBitmap(screen, 0, 5);
  ASSERT_EQ(GetObject(tiny, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // With a DIB section selected, compatible bitmaps are DIB sections of its format.
  {
    DibDC dib(4, 4, 8, false, {0x000000, 0x00FF00});
    HBITMAP same = CreateCompatibleBitmap(dib.dc(), 3, 3);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(same, sizeof ds, &ds), (int)sizeof ds);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
    EXPECT_NE(ds.dsBm.bmBits, nullptr);
    DeleteObject(same);
  }
  // A bitmap is in one DC at a time, and cannot be deleted while selected.
  HDC other = CreateCompatibleDC(nullptr);
  HGDIOBJ first = SelectObject(memory, colour);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetObjectType(first), (DWORD)OBJ_BITMAP);
  EXPECT_EQ(SelectObject(other, colour), nullptr);
  EXPECT_FALSE(DeleteObject(colour));
  EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), colour);
  SelectObject(memory, first);
  EXPECT_NE(SelectObject(other, colour), nullptr);
  // Bitmaps go into memory DCs only.
  EXPECT_EQ(SelectObject(screen, mono), nullptr);
  DeleteDC(other);
  EXPECT_TRUE(DeleteObject(colour));
  DeleteObject(mono);
  DeleteObject(tiny);
  DeleteDC(memory);
  host::gdi::ReleaseWindowDC(nullptr, screen);

  // CreateBitmap takes 1, 16, 24 and 32 bits and word-aligned rows.
  const BYTE rows[] = {0x80, 0x00, 0x01, 0x00};
  HBITMAP b = CreateBitmap(9, 2, 1, 1, rows);
  ASSERT_NE(b, nullptr);
  BYTE back[4] = {};
  EXPECT_EQ(GetBitmapBits(b, sizeof back, back), 4);
  EXPECT_EQ(std::memcmp(back, rows, 4), 0);
  DeleteObject(b);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(-1, 4, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 2, 1, nullptr), nullptr);
}

TEST(Bitmaps, GetAndSetDIBitsConvertBetweenFormats) {
  HDC screen = host::gdi::CreateWindowDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
  // Bottom-up 24-bit rows: the first row in memory is the bottom one.
  BYTE rows[2][12] = {{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0},
                      {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0, 0, 0}};
  DibInfo in(3, 2, 24);
  EXPECT_EQ(SetDIBits(screen, bitmap, 0, 2, rows, in.info(), DIB_RGB_COLORS), 2);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  EXPECT_EQ(GetPixel(memory, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(memory, 2, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(memory, 1, 0), RGB(0x60, 0x50, 0x40));
  SelectObject(memory, old);

  // The header alone: the bitmap's format.
  DibInfo query(0, 0, 0);
  EXPECT_NE(GetDIBits(screen, bitmap, 0, 2, nullptr, const_cast<BITMAPINFO*>(query.info()), DIB_RGB_COLORS), 0);
  EXPECT_EQ(query.header.biWidth, 3);
  EXPECT_EQ(query.header.biHeight, 2);
  EXPECT_EQ(query.header.biBitCount, 32);
  // Top-down 32-bit copy of the rows.
  DibInfo out(3, -2, 32);
  uint32_t pixels[6] = {};
  EXPECT_EQ(GetDIBits(screen, bitmap, 0, 2, pixels, const_cast<BITMAPINFO*>(out.info()), DIB_RGB_COLORS), 2);
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x302010u);
  EXPECT_EQ(pixels[3] & 0xFFFFFF, 0xFF0000u);
  // One row only, counted from the bottom.
  DibInfo bottomUp(3, 2, 32);
  uint32_t one[3] = {};
  EXPECT_EQ(GetDIBits(screen, bitmap, 1, 1, one, const_cast<BITMAPINFO*>(bottomUp.info()), DIB_RGB_COLORS), 1);
  EXPECT_EQ(one[2] & 0xFFFFFF, 0x908070u);
  // To 8 bits: a colour table is written and the pixels index it.
  DibInfo indexed(3, 2, 8);
  BYTE idx[8] = {};
  EXPECT_EQ(GetDIBits(screen, bitmap, 0, 2, idx, const_cast<BITMAPINFO*>(indexed.info()), DIB_RGB_COLORS), 2);
  const RGBQUAD& red = indexed.colors[idx[0]];
  EXPECT_EQ(red.rgbRed, 0xFF);
  EXPECT_EQ(red.rgbGreen, 0);
  DeleteDC(memory);
  DeleteObject(bitmap);
  host::gdi::ReleaseWindowDC(nullptr, screen);
}

TEST(Bitmaps, CreateDIBitmapMakesADeviceBitmapOfTheDCsFormat) {
  // A 1-bit DIB with a red and blue table: on a colour DC the device bitmap
  // is colour and keeps the table's colours.
  struct {
    DibInfo info{8, 1, 1};
    BYTE bits[4] = {0x0F, 0, 0, 0};
  } dib;
  dib.info.colors[0] = RGBQUAD{0, 0, 255, 0};
  dib.info.colors[1] = RGBQUAD{255, 0, 0, 0};
  dib.info.header.biClrUsed = 2;
  HDC screen = host::gdi::CreateWindowDC(nullptr);
  HBITMAP b = CreateDIBitmap(screen, &dib.info.header, CBM_INIT, dib.bits, dib.info.info(), DIB_RGB_COLORS);
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  GetObject(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, b);
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(memory, 7, 0), RGB(0, 0, 255));
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(b);
  host::gdi::ReleaseWindowDC(nullptr, screen);
}

// A packed DIB (header, colour table, bits) as a resource holds it.
std::vector<BYTE> PackedDib(int width, int height, int bits, const std::vector<uint32_t>& table,
                            const std::vector<BYTE>& pixels) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biClrUsed = static_cast<DWORD>(table.size());
  std::vector<BYTE> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  for (uint32_t c : table) {
    out.push_back(static_cast<BYTE>(c));
    out.push_back(static_cast<BYTE>(c >> 8));
    out.push_back(static_cast<BYTE>(c >> 16));
    out.push_back(0);
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

TEST(Bitmaps, PackedDibsAreCheckedBeforeUse) {
  std::vector<BYTE> good = PackedDib(2, 2, 8, {0x000000, 0xFF8000}, {1, 0, 0, 0, 0, 1, 0, 0});
  HBITMAP b = host::gdi::CreateBitmapFromPackedDib(good.data(), good.size());
  ASSERT_NE(b, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, b);
  EXPECT_EQ(GetPixel(memory, 0, 1), RGB(0xFF, 0x80, 0));  // bottom row, first pixel
  EXPECT_EQ(GetPixel(memory, 1, 0), RGB(0xFF, 0x80, 0));
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 0, 0));
  SelectObject(memory, old);
  DeleteObject(b);
  DeleteDC(memory);

  // Truncated at every length, and headers that lie: refused, never read past.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
    EXPECT_EQ(host::gdi::CreateBitmapFromPackedDib(cut.data(), cut.size()), nullptr) << n;
  }
  auto corrupt = [&](size_t offset, uint32_t value) {
    std::vector<BYTE> bad = good;
    std::memcpy(bad.data() + offset, &value, 4);
    return host::gdi::CreateBitmapFromPackedDib(bad.data(), bad.size());
  };
  EXPECT_EQ(corrupt(offsetof(BITMAPINFOHEADER, biWidth), 0x7FFFFFFF), nullptr);
  EXPECT_EQ(corrupt(offsetof(BITMAPINFOHEADER, biHeight), 0x80000000u), nullptr);
  EXPECT_EQ(corrupt(offsetof(BITMAPINFOHEADER, biSize), 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(corrupt(offsetof(BITMAPINFOHEADER, biCompression), 7), nullptr);
  EXPECT_EQ(corrupt(offsetof(BITMAPINFOHEADER, biBitCount), 3), nullptr);
  EXPECT_EQ(corrupt(offsetof(BITMAPINFOHEADER, biClrUsed), 0x10000000), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);

  // RLE8: runs, an absolute run, end of line and end of bitmap.
  std::vector<BYTE> rle = PackedDib(4, 2, 8, {0x000000, 0xFF0000, 0x00FF00},
                                    {3, 1, 1, 2, 0, 0, 0, 4, 2, 1, 2, 1, 0, 1});
  reinterpret_cast<BITMAPINFOHEADER*>(rle.data())->biCompression = BI_RLE8;
  reinterpret_cast<BITMAPINFOHEADER*>(rle.data())->biSizeImage = 14;
  b = host::gdi::CreateBitmapFromPackedDib(rle.data(), rle.size());
  ASSERT_NE(b, nullptr);
  memory = CreateCompatibleDC(nullptr);
  old = SelectObject(memory, b);
  EXPECT_EQ(GetPixel(memory, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(memory, 3, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(memory, 1, 0), RGB(255, 0, 0));
  SelectObject(memory, old);
  DeleteObject(b);
  DeleteDC(memory);
}

TEST(Bitmaps, StretchDIBitsCountsSourceRowsFromTheBottom) {
  // A bottom-up 32-bit DIB of 2 x 4: rows from the bottom hold 1, 2, 3, 4.
  DibInfo info(2, 4, 32);
  uint32_t bits[8];
  for (int r = 0; r < 4; ++r) bits[2 * r] = bits[2 * r + 1] = static_cast<uint32_t>(r + 1);
  DibDC d(2, 4);
  d.Fill(0xEEEEEE);
  // Source rows 1..2 from the bottom (values 2 and 3): drawn with row 3 on top.
  EXPECT_EQ(StretchDIBits(d.dc(), 0, 0, 2, 2, 0, 1, 2, 2, bits, info.info(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(d.At(0, 0), 3u);
  EXPECT_EQ(d.At(0, 1), 2u);
  EXPECT_EQ(d.At(0, 2), 0xEEEEEEu);
  // Doubled in height.
  EXPECT_GT(StretchDIBits(d.dc(), 0, 0, 2, 4, 0, 0, 2, 2, bits, info.info(), DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(d.At(1, 0), 2u);
  EXPECT_EQ(d.At(1, 1), 2u);
  EXPECT_EQ(d.At(1, 3), 1u);
  // SRCAND combines with what is there.
  d.Fill(0x0000F0);
  DibInfo grey(1, 1, 32);
  uint32_t g = 0x00FF3C;
  EXPECT_EQ(StretchDIBits(d.dc(), 0, 0, 2, 4, 0, 0, 1, 1, &g, grey.info(), DIB_RGB_COLORS, SRCAND), 1);
  EXPECT_EQ(d.At(1, 2), 0x000030u);

  // SetDIBitsToDevice with part of the rows: only rows start..start+lines-1.
  d.Fill(0xEEEEEE);
  EXPECT_EQ(SetDIBitsToDevice(d.dc(), 0, 0, 2, 4, 0, 0, 2, 2, bits + 4, info.info(), DIB_RGB_COLORS), 2);
  // The rows given are rows 2 and 3 (values 3 and 4); the destination's top
  // row shows row 3.
  EXPECT_EQ(d.At(0, 0), 4u);
  EXPECT_EQ(d.At(0, 1), 3u);
  EXPECT_EQ(d.At(0, 2), 0xEEEEEEu);
  EXPECT_EQ(d.At(0, 3), 0xEEEEEEu);
}

TEST(Bitmaps, PaletteColoursAndIndexes) {
  struct {
    WORD version = 0x300;
    WORD count = 3;
    PALETTEENTRY entries[3] = {{10, 20, 30, 0}, {200, 100, 50, 0}, {0, 0, 255, 0}};
  } lp;
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(190, 110, 40)), 1u);
  PALETTEENTRY back[3];
  EXPECT_EQ(GetPaletteEntries(palette, 1, 5, back), 2u);
  EXPECT_EQ(back[0].peRed, 200);

  DibDC d(3, 1);
  HPALETTE previous = SelectPalette(d.dc(), palette, FALSE);
  EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(d.dc()), 3u);
  // PALETTEINDEX colours take the selected palette's entry.
  SetPixel(d.dc(), 0, 0, PALETTEINDEX(1));
  EXPECT_EQ(d.At(0, 0), 0xC86432u);
  SetPixel(d.dc(), 1, 0, PALETTERGB(1, 2, 3));
  EXPECT_EQ(d.At(1, 0), 0x010203u);
  // DIB_PAL_COLORS tables index the selected palette.
  struct {
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 1, 1, 1, 8, BI_RGB, 0, 0, 0, 1, 0};
    WORD index[2] = {2, 0};
  } dib;
  BYTE pixel[4] = {0};
  EXPECT_EQ(StretchDIBits(d.dc(), 2, 0, 1, 1, 0, 0, 1, 1, pixel, reinterpret_cast<const BITMAPINFO*>(&dib),
                          DIB_PAL_COLORS, SRCCOPY),
            1);
  EXPECT_EQ(d.At(2, 0), 0x0000FFu);
  EXPECT_FALSE(DeleteObject(palette));
  SelectPalette(d.dc(), previous, FALSE);
  EXPECT_TRUE(DeleteObject(palette));
}

}  // namespace
