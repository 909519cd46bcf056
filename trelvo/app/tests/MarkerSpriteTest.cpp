// The ruler mark sprite: drawn centred and clipped to the ruler, the pixels
// under it given back once.
#include <gtest/gtest.h>

#include "host/afx/Afx.h"
#include "trelvo/app/MarkerSprite.h"

namespace {

class MarkerSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Colour bitmaps: made compatible with the screen, not with a memory DC.
    HDC desktop = GetDC(nullptr);
    screen_ = CreateCompatibleDC(desktop);
    target_ = CreateCompatibleBitmap(desktop, 40, 20);
    image_ = CreateCompatibleBitmap(desktop, 10, 6);
    ReleaseDC(nullptr, desktop);
    oldTarget_ = SelectObject(screen_, target_);
    Fill(RGB(255, 255, 255));
    // The mark: 10 x 6, each column its own shade of red.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image_);
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 6; ++y) SetPixel(dc, x, y, RGB(100 + 10 * x, 0, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  void TearDown() override {
    SelectObject(screen_, oldTarget_);
    DeleteObject(target_);
    DeleteObject(image_);
    DeleteDC(screen_);
  }
  void Fill(COLORREF c) {
    for (int x = 0; x < 40; ++x)
      for (int y = 0; y < 20; ++y) SetPixel(screen_, x, y, c);
  }
  COLORREF At(int x, int y) { return GetPixel(screen_, x, y); }

  HDC screen_ = nullptr;
  HBITMAP target_ = nullptr, image_ = nullptr;
  HGDIOBJ oldTarget_ = nullptr;
};

TEST_F(MarkerSpriteTest, TheMarkIsCentredClippedAndRestoredOnce) {
  MarkerSprite s;
  s.Init(image_);
  // Centred on 20: columns 15..24, rows 14..19 (bottom 20).
  s.SaveAndDraw(screen_, 20, 20, 0, 40);
  EXPECT_EQ(At(15, 14), RGB(100, 0, 0));
  EXPECT_EQ(At(24, 19), RGB(190, 0, 0));
  EXPECT_EQ(At(14, 16), RGB(255, 255, 255));
  EXPECT_EQ(At(25, 16), RGB(255, 255, 255));
  EXPECT_EQ(At(20, 13), RGB(255, 255, 255));
  s.Restore(screen_);
  EXPECT_EQ(At(20, 16), RGB(255, 255, 255));
  EXPECT_FALSE(s.HasSaved());

  // At x = left only the right half shows, from the image's column 5.
  s.SaveAndDraw(screen_, 0, 20, 0, 40);
  EXPECT_EQ(At(0, 16), RGB(150, 0, 0));
  EXPECT_EQ(At(4, 16), RGB(190, 0, 0));
  EXPECT_EQ(At(5, 16), RGB(255, 255, 255));
  // Cut at the right end as well.
  MarkerSprite r;
  r.Init(image_);
  r.SaveAndDraw(screen_, 38, 20, 0, 40);
  EXPECT_EQ(At(33, 16), RGB(100, 0, 0));
  EXPECT_EQ(At(39, 16), RGB(160, 0, 0));
  r.Restore(screen_);
  s.Restore(screen_);
  EXPECT_EQ(At(0, 16), RGB(255, 255, 255));
  EXPECT_EQ(At(36, 16), RGB(255, 255, 255));

  // A second Restore gives nothing back: what was drawn since stays.
  s.SaveAndDraw(screen_, 20, 20, 0, 40);
  s.Restore(screen_);
  Fill(RGB(0, 0, 255));
  s.Restore(screen_);
  EXPECT_EQ(At(20, 16), RGB(0, 0, 255));
  // Forget drops the saved pixels without drawing them.
  s.SaveAndDraw(screen_, 20, 20, 0, 40);
  s.Forget();
  s.Restore(screen_);
  EXPECT_EQ(At(20, 16), RGB(150, 0, 0));
}

}  // namespace
