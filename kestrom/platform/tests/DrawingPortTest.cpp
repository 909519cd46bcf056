// The drawing port, read back from the pixels of a window: the colour
// table, the transfer modes of one-bit images, pens, boxes, fonts and the
// off-screen buffer that reaches the window once per outermost section.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <string>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/platform/DrawingPort.h"
#include "host/gdi/Regions.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kWhiteEntry = 22, kBlackEntry = 23;

COLORREF Rgb(COLORREF c) { return c & 0xFFFFFF; }

class DrawingPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = kestrom::testing::MakeTestWindow("PortTestWindow", "port", 10, 10, 240, 160);
    ASSERT_NE(window_, nullptr);
    dc_ = GetDC(window_);
    ASSERT_NE(dc_, nullptr);
    SetPortDC(dc_, window_);
    ForeColorEntry(kBlackEntry);
    BackColorEntry(kWhiteEntry);
    PenNormal();
    EraseRect(0, 0, 200, 120);
  }
  void TearDown() override {
    SetPortDC(nullptr, nullptr);
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  }
  COLORREF Pixel(int x, int y) { return Rgb(GetPixel(dc_, x, y)); }

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(DrawingPortTest, ColourTableBanks) {
  const struct {
    int entry;
    COLORREF rgb;
  } table[] = {
      {0, RGB(0x4F, 0x7D, 0x80)},  {1, RGB(0xFF, 0x25, 0x05)},  {5, RGB(0x72, 0x02, 0xFF)},
      {15, RGB(0x16, 0x14, 0x77)}, {20, kBlack},                {21, kWhite},
      {22, kWhite},                {23, kBlack},                {30, RGB(0x80, 0x80, 0x80)},
      {37, RGB(0xFF, 0x33, 0x9F)}, {44, kBlack},                {45, kWhite},
      {46, RGB(0xED, 0xED, 0xED)}, {58, RGB(0x12, 0x12, 0x12)}, {65, kWhite},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.entry);
    EXPECT_EQ(Rgb(ColorTableValue(t.entry)), t.rgb);
    ForeColorEntry(t.entry);
    PaintRect(20, 20, 4, 4);
    EXPECT_EQ(Pixel(21, 21), t.rgb);
  }
  // Bank 1 and bank 3 by the bits 8..11 of a value.
  ForeColorIndex(0x0100);
  EXPECT_EQ(Rgb(CurrentForeColor()), RGB(0xFF, 0x25, 0x05));
  ForeColorIndex2(0x0200);
  EXPECT_EQ(Rgb(CurrentForeColor()), RGB(0xED, 0xED, 0xED));
  EXPECT_NE(ColorTableBrush(kBlackBrushEntry), nullptr);
  EXPECT_NE(ColorTableBrush(kGreyPatternEntry), nullptr);
}

TEST_F(DrawingPortTest, TransferModesFollowTheirRasterOperations) {
  const DWORD rops[16] = {WHITENESS, MERGEPAINT, 0x7700E6, NOTSRCCOPY, SRCPAINT, 0xAA0029, SRCINVERT, 0x220326,
                          0xDD0228,  0x990066,   DSTINVERT, NOTSRCERASE, SRCCOPY, SRCAND,  SRCERASE,  BLACKNESS};
  // Image bits 1100 1100 1100 1100 over a destination white on the left
  // half and black on the right: every pair of source and destination.
  const uint8_t image[2] = {0xCC, 0xCC};
  for (uint32_t mode = 0; mode < 16; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(TransferModeRop(mode), rops[mode]);
    ForeColorEntry(kBlackEntry);
    BackColorEntry(kWhiteEntry);
    EraseRect(0, 40, 8, 1);
    PaintRect(8, 40, 8, 1);
    DrawBits(0, 40, 16, 1, 2, image, mode);
    for (int x = 0; x < 16; ++x) {
      const int s = (image[x / 8] >> (7 - x % 8)) & 1;  // a set bit draws the back colour (white)
      const int d = x < 8 ? 1 : 0;
      const int result = (rops[mode] >> (16 + 2 * s + d)) & 1;
      EXPECT_EQ(Pixel(x, 40), result ? kWhite : kBlack) << "x " << x;
    }
  }
  // Larger values are raster operations themselves.
  EXPECT_EQ(TransferModeRop(SRCCOPY), static_cast<DWORD>(SRCCOPY));
}

TEST_F(DrawingPortTest, ImagesInColourAndInverse) {
  const uint8_t image[2] = {0xF0, 0x00};  // rows of 16 bits, 8 used
  ForeColorEntry(1);
  BackColorEntry(26);
  DrawBitmapIcon(30, 50, 8, 1, image, 12);
  EXPECT_EQ(Pixel(30, 50), RGB(0x00, 0x00, 0xD4));  // set bits: the back colour
  EXPECT_EQ(Pixel(37, 50), RGB(0xFF, 0x25, 0x05));
  DrawBitsInverse(30, 51, 8, 1, 2, image, 12);
  EXPECT_EQ(Pixel(30, 51), RGB(0xFF, 0x25, 0x05));
  EXPECT_EQ(Pixel(37, 51), RGB(0x00, 0x00, 0xD4));
}

TEST_F(DrawingPortTest, PensLinesAndBoxes) {
  uint16_t previous = PenPat(0x0F00);
  EXPECT_EQ(previous, 0xFFFF);
  HLine(10, 10, 20);
  EXPECT_EQ(Pixel(15, 10), RGB(0xF0, 0, 0));
  PenPat(0x5555);
  VLine(40, 5, 10);
  EXPECT_EQ(Pixel(40, 8), RGB(0x80, 0x80, 0x80));
  PenPat(0xFFFF);
  ForeColorIndex(0x0700);
  HLine(10, 12, 20);
  EXPECT_EQ(Pixel(15, 12), RGB(0x00, 0x6E, 0xFF));
  HLine(10, 14, 0);
  EXPECT_EQ(Pixel(10, 14), kWhite);

  // Style 0x6000: a back frame two pixels outside and a fore frame one
  // outside; fill from bank 1 entry 5.
  ForeColorEntry(kBlackEntry);
  BackColorEntry(26);
  FillBox(60, 60, 10, 10, 0x6000 | 0x0500);
  EXPECT_EQ(Pixel(65, 65), RGB(0x72, 0x02, 0xFF));
  EXPECT_EQ(Pixel(59, 65), kBlack);
  EXPECT_EQ(Pixel(58, 65), RGB(0x00, 0x00, 0xD4));
  EXPECT_EQ(Pixel(57, 65), kWhite);

  // Two XOR frames cancel.
  BackColorEntry(kWhiteEntry);
  XorFrameRect(100, 60, 10, 10);
  EXPECT_NE(Pixel(100, 60), kWhite);
  XorFrameRect(100, 60, 10, 10);
  EXPECT_EQ(Pixel(100, 60), kWhite);
  InvertRect(120, 60, 4, 4);
  EXPECT_EQ(Pixel(121, 61), kBlack);
}

TEST_F(DrawingPortTest, FontsAndCellText) {
  TextFont(101);
  int w101 = Port().cellWidth, h101 = Port().cellHeight;
  TextFont(12);
  EXPECT_EQ(Port().cellWidth, w101);
  EXPECT_EQ(Port().cellHeight, h101);
  EXPECT_GT(h101, 0);
  for (int n = 0; n < 24; ++n) {
    SCOPED_TRACE(n);
    TextFont(n);
    EXPECT_GT(Port().cellHeight, 0);
    EXPECT_GT(Port().cellWidth, 0);
  }
  TextFont(2);
  const std::string cells = "\xA0" "abc";
  EXPECT_EQ(StringWidth(cells.c_str()), 4 * Port().cellWidth);
  EXPECT_GT(StringWidth("WWW"), StringWidth("iii"));
  // Text draws ink from its top line down.
  ForeColorEntry(kBlackEntry);
  DrawString(10, 80, "Hg");
  bool ink = false;
  for (int y = 80; y < 80 + Port().cellHeight; ++y)
    for (int x = 10; x < 10 + StringWidth("Hg"); ++x) ink = ink || Pixel(x, y) != kWhite;
  EXPECT_TRUE(ink);
}

TEST_F(DrawingPortTest, NumericCellFieldsAreRightAligned) {
  TextFont(2);
  const int cw = Port().cellWidth;
  // The first inked column of a line of cell text.
  auto firstInk = [&](int top) {
    for (int x = 0; x < 4 * cw; ++x)
      for (int y = top; y < top + Port().cellHeight; ++y)
        if (Pixel(x, y) != kWhite) return x;
    return -1;
  };
  // Blanks are narrower than their cells: a numeric field is drawn at the
  // end of its cells, the same text with an alignment width set from their
  // start.
  Port().alignWidth = 0;
  DrawStringCells(0, 40, "   1\xA0\xA0" "ab");
  Port().alignWidth = 1;
  DrawStringCells(0, 80, "   1\xA0\xA0" "ab");
  Port().alignWidth = 0;
  const int right = firstInk(40), left = firstInk(80);
  ASSERT_GE(right, 0);
  ASSERT_GE(left, 0);
  EXPECT_GT(right, left + cw / 2);
  EXPECT_GT(right, 2 * cw);
  // The two empty cells behind the field stay blank.
  for (int y = 40; y < 40 + Port().cellHeight; ++y) EXPECT_EQ(Pixel(4 * cw + cw / 2, y), kWhite);
}

TEST_F(DrawingPortTest, NestedSectionsTransferOnceAtTheOutermostEnd) {
  Port().offscreenOption = true;
  DoubleBufferSetting() = true;
  ForeColorEntry(1);
  const int before = OffscreenTransfers();
  BeginDraw(false);
  ASSERT_TRUE(DrawingOffscreen());
  BeginDraw(false);
  PaintRect(150, 20, 10, 10);
  EndDraw();
  EXPECT_EQ(OffscreenTransfers(), before);
  // Nothing reached the window yet.
  EXPECT_EQ(Pixel(155, 25), kWhite);
  EndDraw();
  EXPECT_FALSE(DrawingOffscreen());
  EXPECT_EQ(OffscreenTransfers(), before + 1);
  EXPECT_EQ(Pixel(155, 25), RGB(0xFF, 0x25, 0x05));
  // Drawing goes to the window again.
  ForeColorEntry(5);
  PaintRect(170, 20, 4, 4);
  EXPECT_EQ(Pixel(171, 21), RGB(0x72, 0x02, 0xFF));
  Port().offscreenOption = false;
  DoubleBufferSetting() = false;
}

// An image record 16 pixels wide (one word a row): rows of the given bits,
// drawn at its offsets.
std::vector<uint8_t> ImageRecord(int16_t dx, int16_t dy, std::initializer_list<uint16_t> rows) {
  std::vector<uint8_t> image(kImageRecordHeaderSize);
  const ImageRecordHeader h{static_cast<int16_t>(rows.size()), 1, dx, dy};
  std::memcpy(image.data(), &h, sizeof h);
  for (uint16_t r : rows) {
    image.push_back(static_cast<uint8_t>(r >> 8));
    image.push_back(static_cast<uint8_t>(r));
  }
  return image;
}

TEST_F(DrawingPortTest, ImageRecordsAtTheirOffsetsAndScaled) {
  // Rows 1000 0000 0000 0001 and 0100 0000 0000 0000, drawn with
  // NOTSRCCOPY (mode 3): set bits black, the rest white, as DrawBits draws.
  const std::vector<uint8_t> image = ImageRecord(3, 2, {0x8001, 0x4000});
  for (const bool cached : {false, true}) {
    EraseRect(0, 0, 200, 120);
    if (cached)
      DrawImageRecordCached(20, 30, image.data(), 3, 0);
    else
      DrawImageRecord(20, 30, image.data(), 3, 0);
    EXPECT_EQ(Pixel(23, 32), kBlack) << cached;
    EXPECT_EQ(Pixel(38, 32), kBlack);
    EXPECT_EQ(Pixel(24, 32), kWhite);
    EXPECT_EQ(Pixel(24, 33), kBlack);
    EXPECT_EQ(Pixel(22, 32), kWhite);  // left of its offset: untouched
  }
  // Twice the size (scale 512): the offsets double too; pixels become 2 x 2.
  EraseRect(0, 0, 200, 120);
  DrawImageRecord(20, 30, image.data(), 3, 512);
  EXPECT_EQ(Pixel(26, 34), kBlack);
  EXPECT_EQ(Pixel(27, 35), kBlack);
  EXPECT_EQ(Pixel(28, 34), kWhite);
  EXPECT_EQ(Pixel(28, 36), kBlack);
  EXPECT_EQ(Pixel(57, 35), kBlack);  // the last pixel of the first row, x 30 .. 31 doubled
  // Two words a row: 32 pixels, the second word's first pixel at 16.
  std::vector<uint8_t> wide(kImageRecordHeaderSize);
  const ImageRecordHeader wh{1, 2, 0, 0};
  std::memcpy(wide.data(), &wh, sizeof wh);
  wide.insert(wide.end(), {0x00, 0x00, 0x80, 0x01});
  EraseRect(0, 0, 200, 120);
  DrawImageRecord(100, 80, wide.data(), 3, 0);
  EXPECT_EQ(Pixel(115, 80), kWhite);
  EXPECT_EQ(Pixel(116, 80), kBlack);
  EXPECT_EQ(Pixel(131, 80), kBlack);
  // Mode 5 keeps the destination; an empty record draws nothing.
  EraseRect(0, 0, 200, 120);
  DrawImageRecord(20, 30, image.data(), 5, 0);
  const std::vector<uint8_t> empty = ImageRecord(0, 0, {});
  DrawImageRecord(20, 30, empty.data(), 3, 0);
  EXPECT_EQ(Pixel(23, 32), kWhite);
}

TEST_F(DrawingPortTest, TheImageCacheKeepsAtMost63BitmapsUntilFreed) {
  FreeImageBitmaps();
  std::vector<std::vector<uint8_t>> images;
  for (int i = 0; i < 70; ++i) images.push_back(ImageRecord(0, 0, {static_cast<uint16_t>(0x8000 >> (i % 16))}));
  for (int i = 0; i < 70; ++i) DrawImageRecordCached(0, i, images[static_cast<size_t>(i)].data(), 3, 0);
  EXPECT_EQ(CachedImageBitmaps(), kImageBitmapCache);
  // The same record at another scale is another bitmap; once more at the
  // same one is not. Past the limit a record is still drawn.
  EXPECT_EQ(Pixel(69 % 16, 69), kBlack);
  FreeImageBitmaps();
  EXPECT_EQ(CachedImageBitmaps(), 0);
  DrawImageRecordCached(0, 0, images[0].data(), 3, 0);
  DrawImageRecordCached(0, 0, images[0].data(), 3, 0);
  DrawImageRecordCached(0, 0, images[0].data(), 3, 512);
  EXPECT_EQ(CachedImageBitmaps(), 2);
  // Shut-down frees them with the other drawing objects.
  DeleteDrawingObjects();
  EXPECT_EQ(CachedImageBitmaps(), 0);
  SetPortDC(dc_, window_);
}

TEST_F(DrawingPortTest, AnOffscreenAreaMarkedDirtyReachesTheWindowBeyondItsClip) {
  for (const bool dirty : {false, true}) {
    ForeColorEntry(kBlackEntry);
    EraseRect(0, 0, 200, 120);
    // The window DC draws only inside 0..50 x 0..50, as a paint's update region would.
    HRGN region = CreateRectRgn(0, 0, 50, 50);
    SelectClipRgn(dc_, region);
    DeleteObject(region);
    ASSERT_TRUE(BeginOffscreen());
    PaintRect(0, 0, 120, 100);
    if (dirty) MarkOffscreenDirty();
    EndOffscreen();
    SelectClipRgn(dc_, nullptr);
    EXPECT_EQ(Pixel(20, 20), kBlack);
    EXPECT_EQ(Pixel(80, 80), dirty ? kBlack : kWhite) << dirty;
  }
}

}  // namespace
