// Texts fitted into boxes, the field fonts, and values drawn in their cells,
// read back from the window's pixels.
#include <gtest/gtest.h>

#include <string>

#include "kestrom/shell/TextDrawing.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/shell/tests/FieldWindow.h"

namespace {

using kestrom::testing::FieldWindowTest;

constexpr RGBColor kRed{0xFF00, 0, 0};

class TextTest : public FieldWindowTest {
 protected:
  void Start() {
    ClipToWindow();
    DefaultColors();
    TextFont(0);
    EraseRect(0, 0, kWidth, kHeight);
  }
  // The rightmost inked column of a row band, or -1.
  int RightmostInk(int x0, int x1, int y0, int y1) {
    int r = -1;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y)
        if (Pixel(x, y) != 0xFFFFFFu && Pixel(x, y) != 0xFF0000u) r = x;
    return r;
  }
  bool SameBand(int xa, int ya, int xb, int yb, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Pixel(xa + x, ya + y) != Pixel(xb + x, yb + y)) return false;
    return true;
  }
};

TEST_F(TextTest, FittingIntoABox) {
  int n = 0, ch = 0, r = -1;
  In([&] {
    Start();
    n = StringWidth("Hello");
    ch = Port().cellHeight;
    // Exactly as wide: the text, nothing erased after it.
    PushForeColor();
    SetForeRGB(&kRed);
    PaintRect(10, 10, n + 20, ch);
    PaintRect(10, 40, n + 20, ch);
    PopForeColor();
    EXPECT_EQ(DrawStringFit(10, 10, "Hello", n, 0), n);
    // Wider: the rest of the box is erased.
    EXPECT_EQ(DrawStringFit(10, 40, "Hello", n + 6, 0), n);
  });
  EXPECT_EQ(Pixel(10 + n, 12), 0xFF0000u);
  EXPECT_EQ(Pixel(10 + n + 5, 42), 0xFFFFFFu);
  EXPECT_EQ(Pixel(10 + n + 6, 42), 0xFF0000u);
  r = RightmostInk(10, 10 + n, 10, 10 + ch);
  ASSERT_GT(r, 10);
  // A box one column short of the ink cuts that column and keeps the rest.
  In([&] {
    ClipToWindow();
    DrawStringFit(10, 70, "Hello", r - 10, 0);
    DrawStringFit(10, 100, "Hello", n, 0);
  });
  EXPECT_EQ(RightmostInk(10, 10 + n, 70, 70 + ch), r - 1);
  EXPECT_TRUE(SameBand(10, 70, 10, 100, r - 10, ch));
}

TEST_F(TextTest, ModeMinusTwoCentresInTheLineHeight) {
  int ch = 0, n = 0;
  In([&] {
    Start();
    ch = Port().cellHeight;
    n = StringWidth("Mid");
    LineHeight() = static_cast<int16_t>(ch + 8);
    DrawStringFit(10, 10, "Mid", n, -2);
    DrawStringFit(100, 14, "Mid", n, 0);
    LineHeight() = 0;
  });
  EXPECT_TRUE(SameBand(10, 6, 100, 6, n, ch + 12));
}

TEST_F(TextTest, ANumberOneFillTooWideLosesTheFill) {
  int cw = 0, ch = 0;
  In([&] {
    Start();
    cw = Port().cellWidth;
    ch = Port().cellHeight;
    const std::string text = std::string(1, static_cast<char>(0xA0)) + "123";
    DrawStringFit(10, 10, text.c_str(), 3 * cw, 0);
    // The digits right-aligned in the same box.
    Port().alignWidth = 3 * cw;
    DrawString(10, 40, "123");
  });
  EXPECT_TRUE(SameBand(10, 10, 10, 40, 3 * cw, ch));
  EXPECT_GT(RightmostInk(10, 10 + 3 * cw, 10, 10 + ch), 10 + 2 * cw);  // the last digit shows
}

TEST_F(TextTest, BlankTextBoxesAreOnlyFilled) {
  int ch = 0;
  In([&] {
    Start();
    ch = Port().cellHeight;
    SetTextBoxStyle(ch, kBoxFillRest);
    EXPECT_EQ(DrawTextBox(0, 10, 10, 80, "    "), 0);
    SetTextBoxStyle(ch, kBoxFillRest);
    DrawTextBox(0, 10, 40, 80, "Tempo  ");
  });
  const uint32_t fill = Pixel(10, 10);
  EXPECT_NE(fill, 0xFFFFFFu);
  for (int y = 10; y < 10 + ch; ++y)
    for (int x = 10; x < 90; ++x) ASSERT_EQ(Pixel(x, y), fill) << x << "," << y;
  EXPECT_EQ(Pixel(89, 41), fill);  // the rest after a text, trailing blanks dropped
  EXPECT_EQ(Pixel(90, 41), 0xFFFFFFu);
}

TEST_F(TextTest, ListItemsAreFittedIntoTheirCells) {
  In([&] {
    Start();
    const int cw = Port().cellWidth;
    // A cell text: the item of two cells, in a box of two cells.
    DrawTextItem(1, 2, "OfOn", 10, 10);
    EXPECT_EQ(LastItemResult(), StringWidth("On"));
    // A list item cut to its width.
    DrawTextItem(2, 2, std::string("\0Auto\0Up\0Down\0", 18).c_str(), 10, 30);
    EXPECT_EQ(LastItemResult(), StringWidth("Do"));
    // The plain form leaves out the accelerator mark.
    const char menu[] = "\0&Save\0E&xit\0";
    DrawTextItemPlain(1, 20, std::string(menu, sizeof menu).c_str(), 10, 50);
    EXPECT_EQ(LastItemResult(), StringWidth("Exit"));
    // Too wide for its box: the box width override bounds it.
    ItemWidthOverride() = static_cast<int16_t>(cw);
    DrawTextItem(2, 4, std::string("\0Auto\0Up\0Down\0", 18).c_str(), 10, 70);
    ItemWidthOverride() = 0;
    EXPECT_EQ(LastItemResult(), StringWidth("Down"));
    EXPECT_LT(RightmostInk(10, 10 + 4 * cw, 70, 70 + Port().cellHeight), 10 + cw);
  });
}

TEST_F(TextTest, FieldFontsByHeight) {
  uint8_t* t = FieldFontThresholds();
  t[0] = 10;
  t[1] = 14;
  t[2] = 20;
  In([&] {
    const struct {
      int size;
      int font;
    } cases[] = {{8, 100}, {6, 100}, {5, 5}, {10, 0}, {13, 0}, {14, 1}, {30, 1}};
    for (const auto& c : cases) {
      SetFieldFont(c.size, 0);
      EXPECT_EQ(FieldFont(), c.font) << c.size;
      EXPECT_EQ(Port().fontNumber, c.font) << c.size;
      EXPECT_EQ(TextBoxHeight(), c.size);
    }
    SetFieldFontFit(22, 0, 10);
    EXPECT_EQ(FieldFont(), 2);
    SetFieldFontFit(22, 0, 30);
    EXPECT_EQ(FieldFont(), 1);
    SetFieldFontFit(16, 0, 10);
    EXPECT_EQ(FieldFont(), 1);
    SetFieldFontFit(20, 0, 10);  // at the large threshold and above the maximum
    EXPECT_EQ(FieldFont(), 2);
    for (auto [size, font] : {std::pair{7, 100}, {8, 101}, {15, 101}, {16, 102}}) {
      SetFieldFontBySize(size, 0);
      EXPECT_EQ(FieldFont(), font) << size;
    }
    SetFieldFontNumber(2);
    EXPECT_EQ(TextBoxFlags(), 1);
  });
  EXPECT_EQ(FontCellSize(100), 8);
  EXPECT_EQ(FontCellSize(101), 10);
  EXPECT_EQ(FontCellSize(102), 16);
  EXPECT_EQ(FontCellWidth(), 8);
  EXPECT_EQ(FontCellSize(7), 7);
  const int small = FontCellSize(0);
  EXPECT_TRUE(small == 8 || small == 10 || small == 16);
}

TEST_F(TextTest, ValuesSitInTheirCells) {
  int cw = 0, ch = 0;
  In([&] {
    Start();
    cw = Port().cellWidth;
    ch = Port().cellHeight;
    PushForeColor();
    SetForeRGB(&kRed);
    PaintRect(0, 40, 8 * cw, ch);
    PopForeColor();
    DrawEventValue(5, 3, 10, 10);   // one digit in the fourth of four cells
    DrawEventValue(0, 3, 10, 40);   // zero: four cells erased
    DrawEventValue(-5, 3, 10, 70);  // the minus sign in the first cell
  });
  const int right = RightmostInk(10, 10 + 4 * cw, 10, 10 + ch);
  int left = -1;
  for (int x = 10 + 4 * cw - 1; x >= 10; --x)
    for (int y = 10; y < 10 + ch; ++y)
      if (Pixel(x, y) != 0xFFFFFFu) left = x;
  EXPECT_GE(left, 10 + 3 * cw);
  EXPECT_LT(right, 10 + 4 * cw);
  for (int x = 10; x < 10 + 4 * cw; ++x) EXPECT_EQ(Pixel(x, 41), 0xFFFFFFu) << x;
  EXPECT_EQ(Pixel(10 + 4 * cw, 41), 0xFF0000u);
  EXPECT_NE(RightmostInk(10, 10 + cw, 70, 70 + ch), -1);      // the sign
  EXPECT_EQ(RightmostInk(10 + cw, 10 + 3 * cw, 70, 70 + ch), -1);  // two empty cells
}

}  // namespace
