// Resource bitmaps drawn into a window by number: the variant for the
// display's depth, the fill on shallow displays, tiling that continues
// across neighbouring rectangles, masks, the cache, and colour tables that
// are shorter than their bit count allows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ResBitmaps.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

COLORREF Rgb24(COLORREF c) { return c & 0xFFFFFF; }

void Put32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// A bottom-up 32-bit DIB whose pixel (x, y) has colour pixels[y * width + x].
std::vector<BYTE> Dib32(int width, int height, const std::vector<COLORREF>& pixels) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  std::vector<BYTE> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = pixels[y * width + x];
      Put32(out, (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    }
  return out;
}

// A 1 x 1 DIB of one colour.
std::vector<BYTE> Dot(COLORREF c) { return Dib32(1, 1, {c}); }

void Register(int number, std::vector<BYTE> bytes) {
  host::RegisterRawResource(TheApp().instance, RT_BITMAP, MAKEINTRESOURCE(number), std::move(bytes));
}

class ResBitmapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = kestrom::testing::MakeTestWindow("BitmapTestWindow", "bitmaps", 0, 0, 120, 80);
    dc_ = GetDC(window_);
    SetPortDC(dc_, window_);
    savedDepth_ = Screen().colorDepth;
    BitmapModes() = BitmapDrawModes{};
    PatBlt(dc_, 0, 0, 120, 80, WHITENESS);
  }
  void TearDown() override {
    DisposeAllResBitmaps();
    Screen().colorDepth = savedDepth_;
    BitmapModes() = BitmapDrawModes{};
    SetPortDC(nullptr, nullptr);
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  }
  COLORREF Pixel(int x, int y) { return Rgb24(GetPixel(dc_, x, y)); }

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  int savedDepth_ = 32;
};

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

TEST_F(ResBitmapsTest, VariantByDepth) {
  Register(101, Dot(kRed));
  Register(4101, Dot(kBlue));
  Register(102, Dot(kGreen));  // no deep variant
  Register(4103, Dot(kBlue));  // only a deep variant
  const struct {
    int depth, number;
    COLORREF expected;
  } table[] = {
      {16, 101, kBlue}, {32, 101, kBlue}, {8, 101, kRed}, {16, 102, kGreen}, {8, 103, kBlue},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(testing::Message() << "depth " << t.depth << " number " << t.number);
    Screen().colorDepth = t.depth;
    PatBlt(dc_, 0, 0, 10, 10, WHITENESS);
    EXPECT_EQ(DrawResBitmap(t.number, 2, 2, 1, 1, 0, 0), 1);
    EXPECT_EQ(Pixel(2, 2), t.expected);
  }
}

TEST_F(ResBitmapsTest, ShallowDisplaysAndBitmapsOffFill) {
  Register(111, Dot(kRed));
  for (int depth : {4, 7}) {
    SCOPED_TRACE(depth);
    Screen().colorDepth = depth;
    EXPECT_EQ(DrawResBitmap(111, 0, 0, 8, 8, 0, 0), 0);
    EXPECT_NE(Pixel(3, 3), kRed);
  }
  Screen().colorDepth = 32;
  BitmapModes().noBitmaps = true;
  EXPECT_EQ(DrawResBitmap(111, 0, 0, 8, 8, 0, 0), 0);
  EXPECT_NE(Pixel(3, 3), kRed);
  BitmapModes().bitmapsAllowed = true;
  EXPECT_EQ(DrawResBitmap(111, 0, 0, 8, 8, 0, 0), 1);
  EXPECT_EQ(Pixel(3, 3), kRed);
}

TEST_F(ResBitmapsTest, NeighbouringTilesContinueOnePattern) {
  // A 3 x 2 tile of six colours.
  const std::vector<COLORREF> tile = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0),
                                      RGB(40, 0, 0), RGB(50, 0, 0), RGB(60, 0, 0)};
  Register(121, Dib32(3, 2, tile));
  Screen().colorDepth = 32;
  ASSERT_EQ(DrawResBitmap(121, 1, 1, 7, 5, 0, 0), 1);
  ASSERT_EQ(DrawResBitmap(121, 8, 1, 6, 5, 0, 0), 1);
  ASSERT_EQ(DrawResBitmap(121, 1, 6, 13, 3, 0, 0), 1);
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 14; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      ASSERT_EQ(Pixel(x, y), tile[(y % 2) * 3 + x % 3]);
    }
  // Outside the rectangles nothing is drawn.
  EXPECT_EQ(Pixel(0, 3), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(14, 3), RGB(255, 255, 255));
  // A source point shifts the grid.
  ASSERT_EQ(DrawResBitmap(121, 20, 20, 6, 4, 1, 0), 1);
  EXPECT_EQ(Pixel(20, 20), tile[(20 % 2) * 3 + (20 + 1) % 3]);
}

TEST_F(ResBitmapsTest, SingleCopyFromTheSourcePoint) {
  const std::vector<COLORREF> tile = {kRed, kGreen, kBlue, kBlue, kGreen, kRed};
  Register(131, Dib32(3, 2, tile));
  BitmapModes().singleCopy = 2;
  ASSERT_EQ(DrawResBitmap(131, 10, 10, -1, -1, 1, 0), 1);
  EXPECT_EQ(Pixel(10, 10), kGreen);
  EXPECT_EQ(Pixel(11, 10), kBlue);
  EXPECT_EQ(Pixel(12, 10), RGB(255, 255, 255));  // width = bitmap - source x
  EXPECT_EQ(Pixel(10, 11), kGreen);
}

// A monochrome DIB of one row: bit 1 white, bit 0 black.
std::vector<BYTE> MonoRow(const std::vector<int>& bits) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = static_cast<LONG>(bits.size());
  h.biHeight = 1;
  h.biPlanes = 1;
  h.biBitCount = 1;
  std::vector<BYTE> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  Put32(out, 0x000000);
  Put32(out, 0xFFFFFF);
  BYTE row[4] = {};
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) row[i / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
  out.insert(out.end(), row, row + 4);
  return out;
}

TEST_F(ResBitmapsTest, MaskCombinesWithWhatLiesBelow) {
  // Black in the mask copies the bitmap, white adds it to the background;
  // whether MaskBlt is there or not, and with a mask that was loaded in
  // colour (which MaskBlt refuses).
  Register(141, Dib32(2, 1, {kRed, kRed}));
  Register(142, MonoRow({0, 1}));
  ResBitmap* mask = GetResBitmap(142);
  ASSERT_NE(mask, nullptr);
  BitmapModes().singleCopy = 2;
  for (bool fallback : {false, true}) {
    SCOPED_TRACE(fallback);
    MaskBltUnavailable() = fallback;
    PatBlt(dc_, 0, 0, 20, 20, BLACKNESS);
    HBRUSH blue = CreateSolidBrush(kBlue);
    RECT r{0, 0, 20, 20};
    FillRect(dc_, &r, blue);
    DeleteObject(blue);
    ASSERT_EQ(DrawResBitmapMasked(141, mask, 4, 4, -1, -1, 0, 0), 1);
    EXPECT_EQ(Pixel(4, 4), kRed);
    EXPECT_EQ(Pixel(5, 4), RGB(255, 0, 255));
    EXPECT_EQ(Pixel(6, 4), kBlue);
  }
  MaskBltUnavailable() = false;
}

TEST_F(ResBitmapsTest, CacheKeepsLoadedBitmapsAndDropsMissingOnes) {
  Register(151, Dot(kRed));
  ResBitmap* first = GetResBitmap(151);
  ASSERT_NE(first, nullptr);
  HBITMAP bitmap = first->bitmap;
  EXPECT_EQ(GetResBitmap(151), first);
  EXPECT_EQ(first->bitmap, bitmap);
  EXPECT_EQ(FirstCachedBitmap(), first);
  EXPECT_EQ(first->width, 1);
  EXPECT_EQ(GetResBitmap(159), nullptr);
  EXPECT_EQ(FirstCachedBitmap(), first);
  EXPECT_EQ(NextCachedBitmap(first), nullptr);
  // Another depth loads the bitmap again.
  Screen().colorDepth = 16;
  EXPECT_EQ(GetResBitmap(151), first);
  EXPECT_EQ(first->depth, 16);
  DisposeAllResBitmaps();
  EXPECT_EQ(FirstCachedBitmap(), nullptr);
}

TEST_F(ResBitmapsTest, ShortColourTable) {
  // An 8-bit DIB with two colours in its table (biClrUsed 2).
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 2;
  h.biHeight = 1;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biClrUsed = 2;
  std::vector<BYTE> bytes(sizeof h);
  std::memcpy(bytes.data(), &h, sizeof h);
  Put32(bytes, 0x00FF0000);  // entry 0 red
  Put32(bytes, 0x000000FF);  // entry 1 blue
  for (BYTE b : {0, 1, 0, 0}) bytes.push_back(b);  // one row, padded to 4 bytes
  Register(161, std::move(bytes));
  Screen().colorDepth = 8;
  ASSERT_EQ(DrawResBitmap(161, 0, 0, 2, 1, 0, 0), 1);
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(Pixel(1, 0), kBlue);
}

}  // namespace
