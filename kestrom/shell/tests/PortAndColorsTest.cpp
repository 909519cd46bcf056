// The port record: clip arithmetic and the device clip it becomes, saving and
// restoring the port, the small helpers, and the colour records with their
// stacks, read back from the window's pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/Regions.h"
#include "host/gdi/GdiObjects.h"
#include "kestrom/shell/tests/FieldWindow.h"

namespace {

using kestrom::testing::FieldWindowTest;

// The device takes the high byte of a 16-bit component, so 0xFF00 and 0xFFFF both read back as
// 0xFF. The port keeps pointers to colour records, so a record must outlive its use there.
constexpr RGBColor kRed{0xFF00, 0, 0};
constexpr RGBColor kBlue{0, 0, 0xFF00};
constexpr RGBColor kWhiteRgb{0xFFFF, 0xFFFF, 0xFFFF};

// This changes the port record alone; the device clip follows with ApplyClip or a later ClipRect.
void SetClip(int l, int t, int r, int b) {
  ThePort().clipLeft = l;
  ThePort().clipTop = t;
  ThePort().clipRight = r;
  ThePort().clipBottom = b;
}

// ClipRect narrows the current clip to the common part and answers whether anything is left. For x
// 250 and width 20 in a clip ending at 200, the left edge becomes 250 and the right edge, cut to
// 200, is raised to meet it, so an empty clip has equal edges and not crossed ones.
TEST(PortArithmeticTest, ClipRectangles) {
  const struct {
    int16_t x, y, w, h;
    int result;
    int32_t left, top, right, bottom;
  } cases[] = {
      {10, 10, 20, 20, 1, 10, 10, 30, 30},
      {-10, -10, 50, 50, 1, 0, 0, 40, 40},
      {250, 10, 20, 20, 0, 250, 10, 250, 30},  // wholly right: left meets right
      {10, 150, 20, 20, 0, 10, 150, 30, 150},  // wholly below
      {200, 0, 5, 5, 0, 200, 0, 200, 5},       // touching the right edge is outside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    SetClip(0, 0, 200, 100);
    EXPECT_EQ(ClipRect(c.x, c.y, c.w, c.h), c.result);
    EXPECT_EQ(ThePort().clipLeft, c.left);
    EXPECT_EQ(ThePort().clipTop, c.top);
    EXPECT_EQ(ThePort().clipRight, c.right);
    EXPECT_EQ(ThePort().clipBottom, c.bottom);
  }
  // Edges move only inwards and never past each other.
  SetClip(0, 0, 200, 100);
  // The second call would move the edge outwards and changes nothing. Below, a right edge of 30
  // stops at the left edge, 50, and a bottom of -5 stops at the top, which ClipTop had just moved
  // to 100.
  ClipLeft(50);
  ClipLeft(20);
  EXPECT_EQ(ThePort().clipLeft, 50);
  ClipRight(30);
  EXPECT_EQ(ThePort().clipRight, 50);
  ClipTop(120);
  EXPECT_EQ(ThePort().clipTop, 100);
  ClipBottom(-5);
  EXPECT_EQ(ThePort().clipBottom, 100);
  SetClip(0, 0, 200, 100);
  ClipLeftRight(10, 90);
  ClipRightBottom(80, 60);
  EXPECT_EQ(ThePort().clipLeft, 10);
  EXPECT_EQ(ThePort().clipRight, 80);
  EXPECT_EQ(ThePort().clipBottom, 60);
}

// The product is kept wider than 16 bits, since 300 * 300 = 90000 would not fit, while the
// operands are first cut to signed 16 bits. Division rounds towards zero and the remainder takes
// the product's sign, so -90000 / 7 gives -12857 and -1.
TEST(PortArithmeticTest, MulDivRemAndJobCounts) {
  const struct {
    int32_t a, b, c, q, r;
  } cases[] = {
      {300, 300, 7, 12857, 1}, {-300, 300, 7, -12857, -1}, {100, 3, 7, 42, 6},
      {0x10000 + 300, 300, 7, 12857, 1},  // operands are 16-bit values
      {40000, 1, 1, -25536, 0},           {5, 5, 0, 0, 0},  // no divisor: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "*" + std::to_string(c.b) + "/" + std::to_string(c.c));
    const MulDivResult m = MulDivRem(c.a, c.b, c.c);
    EXPECT_EQ(m.quotient, c.q);
    EXPECT_EQ(m.remainder, c.r);
  }
  const struct {
    int16_t in, stored;
  } counts[] = {{0, 1}, {1, 6}, {-3, 6}, {2, 2}, {4, 4}};
  for (const auto& c : counts) {
    SetJobCount(c.in);
    EXPECT_EQ(JobCount(), c.stored) << c.in;
  }
  EXPECT_EQ(TextLength(nullptr), 0);
  EXPECT_EQ(TextLength("abc"), 3);
}

// A tall skin gets its two 25-row ends first, then the gap is filled with slices of up to 30 rows
// from source row 10: a height of 120 leaves 70 rows, drawn as 30, 30 and 10. The heights from 8
// to 40 are drawn as two halves, and of these the lower one receives the extra value.
TEST(PortArithmeticTest, TallSkinsArePiecedFromTheirSource) {
  struct Blit {
    int y, h, sy, extra;
  };
  static std::vector<Blit> blits;
  SkinBlitter saved = SkinBlit();
  SkinBlit() = [](int, int, int, int y, int, int h, int, int sy, int extra) { blits.push_back({y, h, sy, extra}); };
  const struct {
    int n, state;
    std::vector<Blit> expected;
  } cases[] = {
      {80, 3, {{0, 25, 3, 0}, {55, 25, 22, 0}, {25, 30, 10, 0}}},
      {120, 0, {{0, 25, 0, 0}, {95, 25, 25, 0}, {25, 30, 10, 0}, {55, 30, 10, 0}, {85, 10, 10, 0}}},
      {20, 0, {{0, 10, 4, 0}, {10, 10, 37, 9}}},
      {8, 0, {{0, 4, 6, 0}, {4, 4, 41, 9}}},
      {12, 6, {{0, 6, 7, 0}, {6, 6, 38, 9}}},
      {40, 0, {{0, 20, 1, 0}, {20, 20, 30, 9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    blits.clear();
    DrawSkinBitmapTall(0, 0, 10, c.n, 0, 0, c.state, 9);
    ASSERT_EQ(blits.size(), c.expected.size());
    for (size_t i = 0; i < blits.size(); ++i) {
      EXPECT_EQ(blits[i].y, c.expected[i].y) << i;
      EXPECT_EQ(blits[i].h, c.expected[i].h) << i;
      EXPECT_EQ(blits[i].sy, c.expected[i].sy) << i;
      EXPECT_EQ(blits[i].extra, c.expected[i].extra) << i;
    }
  }
  blits.clear();
  DrawSkinBitmapTall(0, 0, 0, 80, 0, 0, 0);
  EXPECT_TRUE(blits.empty());
  EXPECT_EQ(SkinBlitMode(), 0);
  SkinBlit() = saved;
}

// Clip edges are half open: 40 pixels from 10 on cover 10 to 49, and 50 stays white. The red paint
// covers the whole window, so its border shows where the clip lies.
TEST_F(FieldWindowTest, TheClipBecomesTheDeviceClip) {
  In([&] {
    SetClip(0, 0, kWholeWindowClip, kWholeWindowClip);
    ApplyClip();
    SetForeRGB(&kWhiteRgb);
    PaintRect(0, 0, kWidth, kHeight);
    ClipRect(10, 10, 40, 40);
    SetForeRGB(&kRed);
    PaintRect(0, 0, kWidth, kHeight);
    // The whole-window clip selects the window without any region.
    SetClip(0, 0, kWholeWindowClip, kWholeWindowClip);
    ApplyClip();
    SetForeRGB(&kBlue);
    PaintRect(100, 100, 10, 10);
    // An inverted clip is empty.
    SetClip(200, 50, 150, 80);
    ApplyClip();
    // Applying the inverted clip also changes the record: the right edge is raised from 150 to the
    // left edge, 200.
    EXPECT_EQ(ThePort().clipRight, 200);
    PaintRect(0, 0, kWidth, kHeight);
  });
  EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
  EXPECT_EQ(Pixel(49, 49), 0xFF0000u);
  EXPECT_EQ(Pixel(50, 49), 0xFFFFFFu);
  EXPECT_EQ(Pixel(9, 20), 0xFFFFFFu);
  EXPECT_EQ(Pixel(105, 105), 0x0000FFu);
  EXPECT_EQ(Pixel(300, 190), 0xFFFFFFu);
}

// The saved state lacks its fore colour, so restoring it applies the clip from 20 to 30 and leaves
// the current blue. Once both colours are there, the same call brings back red as well.
TEST_F(FieldWindowTest, SettingThePortAppliesClipAndOnlyCompleteColours) {
  In([&] {
    SetClip(0, 0, kWholeWindowClip, kWholeWindowClip);
    ApplyClip();
    SetColorsRGB(&kRed, &kWhiteRgb);
    PortState saved;
    GetPortState(&saved);
    saved.clipLeft = 20;
    saved.clipRight = 30;
    saved.foreColor = nullptr;  // without both colour records the colours stay
    SetForeRGB(&kBlue);
    SetPortState(&saved);
    EXPECT_EQ(Port().fore ? (Port().fore->color & 0xFFFFFF) : 0, RGB(0, 0, 0xFF));
    PaintRect(0, 0, 60, 10);
    saved.foreColor = &kRed;
    SetPortState(&saved);
    PaintRect(0, 20, 60, 10);
  });
  EXPECT_EQ(Pixel(25, 5), 0x0000FFu);
  EXPECT_NE(Pixel(15, 5), 0x0000FFu);  // outside the restored clip
  EXPECT_EQ(Pixel(25, 25), 0xFF0000u);
}

// The answer is 2 for wholly inside, 1 for partly and 0 for outside: 90 to 110 crosses the edge at
// 100.
TEST_F(FieldWindowTest, VisibilityAgainstTheClip) {
  In([&] {
    SetClip(0, 0, 100, 100);
    EXPECT_EQ(VisibilityTest(10, 10, 20, 20), 2);
    EXPECT_EQ(VisibilityTest(90, 10, 20, 20), 1);
    EXPECT_EQ(VisibilityTest(150, 10, 20, 20), 0);
  });
}

TEST_F(FieldWindowTest, GreyTextAndItalicTexts) {
  In([&] {
    SetForeRGB(&kRed);
    // The first call remembers red and answers 1. The second must answer 0 and not save the grey
    // over it, or DimTextOff could not bring back red.
    EXPECT_EQ(DimTextOn(), 1);
    EXPECT_EQ(DimTextOn(), 0);
    EXPECT_NE(ThePort().foreColor, &kRed);
    EXPECT_EQ(DimTextOff(), 1);
    EXPECT_EQ(ThePort().foreColor, &kRed);
    EXPECT_EQ(DimTextOff(), 0);
    // The caller's text is left as it was: a copy gets the no-break space.
    char text[8] = "Abc";
    text[4] = 'Z';  // what lies after the terminator
    // The returned pointer is the copy, and it is what EndItalicText gets back. Appending in place
    // would have overwritten the terminator and the 'Z' behind it.
    const char* drawn = BeginItalicText(text);
    EXPECT_EQ(Port().fontStyle & kStyleItalic, kStyleItalic);
    EXPECT_EQ(std::string(drawn), std::string("Abc") + static_cast<char>(0xA0));
    EXPECT_EQ(std::memcmp(text, "Abc\0Z", 5), 0);
    EndItalicText(drawn);
    EXPECT_EQ(Port().fontStyle & kStyleItalic, 0);
    BoldOn();
    // Bold is a flag and not a count: one BoldOff undoes both calls.
    BoldOn();
    EXPECT_EQ(Port().fontStyle & kStyleBold, kStyleBold);
    BoldOff();
    EXPECT_EQ(Port().fontStyle & kStyleBold, 0);
    // Highlighted erasing paints.
    SetColorsRGB(&kBlue, &kWhiteRgb);
    TextHighlight() = 1;
    EraseOrPaint(0, 0, 10, 10);
    TextHighlight() = 0;
    EraseOrPaint(10, 0, 10, 10);
    EXPECT_EQ(PaintRectColor(30, 0, 0, 10), 1);
  });
  EXPECT_EQ(Pixel(5, 5), 0x0000FFu);
  EXPECT_EQ(Pixel(15, 5), 0xFFFFFFu);
}

// The stack stores nine colours but counts a tenth push, so pushes and pops stay matched. The
// first pop takes back the push that was not stored and leaves shades[9]; the next nine restore
// shades[8] down to shades[0].
TEST_F(FieldWindowTest, ColourStacksHoldNineRecords) {
  RGBColor shades[10];
  for (int i = 0; i < 10; ++i) shades[i] = {static_cast<uint16_t>((i + 1) * 0x1000), 0, 0};
  In([&] {
    ThePort().foreColor = nullptr;
    for (const RGBColor& s : shades) {
      SetForeRGB(&s);
      PushForeColor();
    }
    EXPECT_EQ(kestrom::test::ColorStackCount(0), 10);
    PopForeColor();  // the tenth was counted, not stored: nothing is restored
    EXPECT_EQ(ThePort().foreColor, &shades[9]);
    for (int slot = 9; slot >= 1; --slot) {
      PopForeColor();
      EXPECT_EQ(ThePort().foreColor, &shades[slot - 1]) << slot;
    }
    EXPECT_EQ(kestrom::test::ColorStackCount(0), 0);
    PaintRect(0, 0, 10, 10);  // the device has the last restored colour
    // A pop on the empty stack leaves the count at 0 and applies nothing.
    PopForeColor();
    EXPECT_EQ(kestrom::test::ColorStackCount(0), 0);
    // The port's colour is now null while the device still has shades[0], so the second rectangle
    // reads 0x100000 like the first.
    EXPECT_EQ(ThePort().foreColor, nullptr);
    PaintRect(10, 0, 10, 10);
    // Fore and back together; the text colour only remembers.
    SetColorsRGB3(&kRed, &kWhiteRgb, &kBlue);
    PushTextColors();
    SetColorsRGB3(&kBlue, &kRed, &kRed);
    PopTextColors();
    EXPECT_EQ(ThePort().foreColor, &kRed);
    EXPECT_EQ(ThePort().backColor, &kWhiteRgb);
    EXPECT_EQ(ThePort().textColor, &kBlue);
    // With the lock set a colour is remembered, not applied.
    ColorLock() = 1;
    SetForeRGB(&kBlue);
    // Under the lock this call does nothing and the rectangle is still red. The remembered blue
    // reaches the device through the ReapplyColors after unlocking.
    ReapplyColors();
    PaintRect(20, 0, 10, 10);
    ColorLock() = 0;
    EXPECT_EQ(ThePort().foreColor, &kBlue);
    ReapplyColors();
    PaintRect(30, 0, 10, 10);
  });
  EXPECT_EQ(Pixel(5, 5), 0x100000u);
  EXPECT_EQ(Pixel(15, 5), 0x100000u);
  EXPECT_EQ(Pixel(25, 5), 0xFF0000u);
  EXPECT_EQ(Pixel(35, 5), 0x0000FFu);
}

// The components carry different weight: full green counts as light, full red or full blue as
// dark. For greys the change lies between 0x7000 and 0x7600.
TEST(ColorTest, DarknessAndColourSets) {
  const struct {
    RGBColor c;
    bool dark;
  } cases[] = {{{0, 0, 0}, true},          {{0xFFFF, 0xFFFF, 0xFFFF}, false}, {{0, 0xFFFF, 0}, false},
               {{0, 0, 0xFFFF}, true},     {{0xFFFF, 0, 0}, true},            {{0x8000, 0x8000, 0x8000}, false},
               {{0x7000, 0x7000, 0x7000}, true}, {{0x7600, 0x7600, 0x7600}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsDarkColor(&c.c), c.dark) << c.c.red << "," << c.c.green << "," << c.c.blue;
  EXPECT_FALSE(IsDarkColorIndex(0x0000));  // no colour index
  for (int i = 1; i < 128; ++i) EXPECT_EQ(IsDarkColorIndex(i << 8), IsDarkColor(PaletteColor(i))) << i;
  int state = 2;
  static int* source = &state;
  // The source captures nothing and reads state through the static pointer. State 2 gives yellow;
  // in state 3 both flags are set and the lower one wins with red.
  SongStateSource() = [] { return *source; };
  SongStateColors();
  EXPECT_EQ(ThePort().backColor, &kSongStateYellow);
  EXPECT_EQ(ThePort().foreColor, &kSongStateText);
  state = 3;  // the first flag comes first
  SongStateColors();
  EXPECT_EQ(ThePort().backColor, &kSongStateRed);
  state = 0;
  SongStateColors();
  EXPECT_EQ(ThePort().backColor, &StandardColorSets().standardBack);
  SongStateSource() = nullptr;
  ColorsByMode(2);
  EXPECT_EQ(ThePort().backColor, &kLightYellowBack);
  EXPECT_EQ(ThePort().foreColor, &StandardColorSets().valueFieldBack);
  DefaultColorsEx(1);
  EXPECT_EQ(ThePort().foreColor, &kValueFieldFore);
}

}  // namespace

namespace {

TEST_F(FieldWindowTest, AnExtraClipRegionCutsEveryClip) {
  In([&] {
    SetClip(0, 0, kWholeWindowClip, kWholeWindowClip);
    ApplyClip();
    SetForeRGB(&kWhiteRgb);
    PaintRect(0, 0, kWidth, kHeight);
    // The area a scroll uncovered: the whole-window clip and a clip
    // rectangle both paint only inside it.
    HRGN uncovered = CreateRectRgn(0, 0, 60, 30);
    // The handle is deleted right after this call, so the clipping that follows must not depend on
    // it.
    SetClipRegion(uncovered);
    DeleteObject(uncovered);
    SetForeRGB(&kRed);
    PaintRect(0, 0, kWidth, kHeight);
    // The clip from (40, 10) to (140, 110) meets the 60 x 30 region in columns 40 to 59 and rows
    // 10 to 29, which turn blue. Pixel (45, 5) lies in the region but above the clip and keeps its
    // red.
    ClipRect(40, 10, 100, 100);
    SetForeRGB(&kBlue);
    PaintRect(0, 0, kWidth, kHeight);
    // Cleared, the clip is the port's own again.
    ClearClipRegion();
    // ClipRect had narrowed the port's own clip, so clearing the region is not enough to reach
    // (200, 100).
    SetClip(0, 0, kWholeWindowClip, kWholeWindowClip);
    ApplyClip();
    PaintRect(200, 100, 10, 10);
  });
  EXPECT_EQ(Pixel(5, 5), 0xFF0000u);
  EXPECT_EQ(Pixel(59, 29), 0x0000FFu);
  EXPECT_EQ(Pixel(45, 5), 0xFF0000u);
  EXPECT_EQ(Pixel(61, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(5, 31), 0xFFFFFFu);
  EXPECT_EQ(Pixel(205, 105), 0x0000FFu);
}

}  // namespace
