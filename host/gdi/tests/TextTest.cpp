// Conformance tests of text drawing: where the glyphs of a known font land
// against the measured extents, alignment, backgrounds and clipping, and
// DrawText's layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/Fonts.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/gdi/tests/GdiTestSupport.h"

namespace {

using gditest::DibDC;
using gditest::SameRect;
using gditest::Selected;

constexpr uint32_t kWhite = 0xFFFFFF;

HFONT Arial(int height, int underline = 0, int quality = 0) {
  return CreateFont(height, 0, 0, 0, FW_NORMAL, 0, underline, 0, ANSI_CHARSET, 0, 0, quality, 0, "Arial");
}

class TextTest : public testing::Test {
 protected:
  TextTest() : d_(200, 80), font_(d_.dc(), Arial(-20)) {
    d_.Fill(kWhite);
    SetBkMode(d_.dc(), TRANSPARENT);
    GetTextMetrics(d_.dc(), &tm_);
  }
  SIZE Extent(const std::string& s) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32(d_.dc(), s.data(), static_cast<int>(s.size()), &size));
    return size;
  }
  DibDC d_;
  Selected font_;
  TEXTMETRIC tm_{};
};

TEST_F(TextTest, GlyphsLieWithinTheMeasuredCell) {
  ASSERT_EQ(tm_.tmHeight - tm_.tmInternalLeading, 20);
  const std::string text = "Hxg|W";
  SIZE size = Extent(text);
  ASSERT_TRUE(TextOut(d_.dc(), 10, 5, text.data(), static_cast<int>(text.size())));
  RECT ink = d_.Ink(kWhite);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.left, 12);
  EXPECT_LE(ink.right, 10 + size.cx);
  EXPECT_GE(ink.right, 10 + size.cx - 4);
  EXPECT_GE(ink.top, 5);
  EXPECT_LE(ink.bottom, 5 + tm_.tmHeight);
  // "H" and "W" reach the cap height, "g" and "|" go below the baseline.
  EXPECT_LT(ink.top, 5 + tm_.tmAscent - 12);
  EXPECT_GT(ink.bottom, 5 + tm_.tmAscent + 2);
  // Solid black in the stems, smoothed edges somewhere.
  EXPECT_GT(d_.Count(0), 20);
  int grey = 0;
  for (int y = ink.top; y < ink.bottom; ++y)
    for (int x = ink.left; x < ink.right; ++x) grey += d_.At(x, y) != 0 && d_.At(x, y) != kWhite;
  EXPECT_GT(grey, 0);
}

TEST_F(TextTest, AlignmentMovesTheCell) {
  const std::string text = "Mm";
  SIZE size = Extent(text);
  struct Case {
    UINT align;
    int left;  // where the cell starts, for a reference point (100, 40)
    int top;
  };
  const Case cases[] = {
      {TA_LEFT | TA_TOP, 100, 40},
      {TA_RIGHT | TA_TOP, 100 - size.cx, 40},
      {TA_CENTER | TA_BOTTOM, 100 - size.cx / 2, 40 - tm_.tmHeight},
      {TA_LEFT | TA_BASELINE, 100, 40 - tm_.tmAscent},
  };
  SetBkMode(d_.dc(), OPAQUE);
  SetBkColor(d_.dc(), RGB(255, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    d_.Fill(kWhite);
    SetTextAlign(d_.dc(), c.align);
    ASSERT_TRUE(TextOut(d_.dc(), 100, 40, text.data(), 2));
    // The opaque background fills exactly the cell.
    EXPECT_TRUE(SameRect(d_.Ink(kWhite), RECT{c.left, c.top, c.left + size.cx, c.top + tm_.tmHeight}));
  }
  // TA_UPDATECP draws at the current position and moves it on.
  d_.Fill(kWhite);
  SetTextAlign(d_.dc(), TA_UPDATECP);
  MoveToEx(d_.dc(), 20, 10, nullptr);
  TextOut(d_.dc(), 0, 0, text.data(), 2);
  TextOut(d_.dc(), 0, 0, text.data(), 2);
  POINT cp{};
  GetCurrentPositionEx(d_.dc(), &cp);
  EXPECT_EQ(cp.x, 20 + 2 * size.cx);
  EXPECT_TRUE(SameRect(d_.Ink(kWhite), RECT{20, 10, 20 + 2 * size.cx, 10 + tm_.tmHeight}));
  EXPECT_EQ(GetTextAlign(d_.dc()), (UINT)TA_UPDATECP);
}

TEST_F(TextTest, ExtTextOutOpaqueClippedAndSpaced) {
  SetBkColor(d_.dc(), RGB(0, 0, 255));
  RECT box{30, 10, 60, 30};
  // Opaque box, text clipped to it.
  ASSERT_TRUE(ExtTextOut(d_.dc(), 20, 12, ETO_OPAQUE | ETO_CLIPPED, &box, "WWWWWW", 6, nullptr));
  EXPECT_TRUE(SameRect(d_.Ink(kWhite), box));
  EXPECT_GT(d_.Count(0), 10);
  // Character distances given by the caller.
  d_.Fill(kWhite);
  INT dx[] = {40, 40, 40};
  ASSERT_TRUE(ExtTextOut(d_.dc(), 0, 40, 0, nullptr, "III", 3, dx));
  RECT ink = d_.Ink(kWhite);
  EXPECT_GE(ink.right, 80);
  EXPECT_LT(ink.right, 100);
  // Extra spacing counts in extents and drawing alike.
  SIZE plain = Extent("abc");
  EXPECT_EQ(SetTextCharacterExtra(d_.dc(), 3), 0);
  EXPECT_EQ(Extent("abc").cx, plain.cx + 9);
  // Underlined fonts draw their line under the whole string.
  d_.Fill(kWhite);
  {
    Selected underlined(d_.dc(), Arial(-20, TRUE));
    SetTextCharacterExtra(d_.dc(), 0);
    TextOut(d_.dc(), 10, 10, ". .", 3);
    SIZE s = Extent(". .");
    int row = -1;
    for (int y = 10; y < 10 + tm_.tmHeight && row < 0; ++y)
      if (d_.At(10, y) != kWhite && d_.At(10 + s.cx - 1, y) != kWhite && d_.At(10 + s.cx / 2, y) != kWhite) row = y;
    EXPECT_GT(row, 10 + tm_.tmAscent - 1);
  }
  // Black and white glyphs without smoothing.
  d_.Fill(kWhite);
  {
    Selected mono(d_.dc(), Arial(-20, FALSE, NONANTIALIASED_QUALITY));
    TextOut(d_.dc(), 10, 10, "Ag", 2);
    EXPECT_EQ(d_.Count(0) + d_.Count(kWhite), d_.width() * d_.height());
    EXPECT_GT(d_.Count(0), 20);
  }
}

TEST_F(TextTest, DrawTextLaysOutLines) {
  SIZE one = Extent("Sample");
  RECT r{10, 10, 190, 70};
  // DT_CALCRECT measures without drawing.
  RECT calc = r;
  EXPECT_EQ(DrawText(d_.dc(), "Sample", -1, &calc, DT_CALCRECT | DT_SINGLELINE), tm_.tmHeight);
  EXPECT_TRUE(SameRect(calc, RECT{10, 10, 10 + one.cx, 10 + tm_.tmHeight}));
  EXPECT_EQ(d_.Count(kWhite), d_.width() * d_.height());
  // Lines break at CR LF; the widest sets the width.
  calc = r;
  EXPECT_EQ(DrawText(d_.dc(), "Sample\r\nSampleSample\nx", -1, &calc, DT_CALCRECT), 3 * tm_.tmHeight);
  EXPECT_EQ(calc.right - calc.left, Extent("SampleSample").cx);
  // Centred in both directions (single line).
  SetBkMode(d_.dc(), OPAQUE);
  SetBkColor(d_.dc(), RGB(255, 0, 0));
  int offset = DrawText(d_.dc(), "Sample", 6, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  int top = 10 + (60 - tm_.tmHeight) / 2;
  EXPECT_EQ(offset, top - 10 + tm_.tmHeight);
  int left = 10 + (180 - one.cx) / 2;
  EXPECT_TRUE(SameRect(d_.Ink(kWhite), RECT{left, top, left + one.cx, top + tm_.tmHeight}));
  // Right-aligned at the bottom.
  d_.Fill(kWhite);
  DrawText(d_.dc(), "Sample", 6, &r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  EXPECT_TRUE(SameRect(d_.Ink(kWhite), RECT{190 - one.cx, 70 - tm_.tmHeight, 190, 70}));
  // Word breaks keep each line within the width.
  calc = RECT{0, 0, one.cx + 5, 0};
  int h = DrawText(d_.dc(), "Sample Sample Sample", -1, &calc, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h, 3 * tm_.tmHeight);
  EXPECT_LE(calc.right, one.cx + 5);
}

TEST_F(TextTest, DrawTextPrefixesAndEllipses) {
  // "&&" is one '&'; "&x" underlines x and takes no room of its own.
  RECT calc{0, 0, 200, 0};
  DrawText(d_.dc(), "A&&B", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right, Extent("A&B").cx);
  calc = RECT{0, 0, 200, 0};
  DrawText(d_.dc(), "&Open", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right, Extent("Open").cx);
  calc = RECT{0, 0, 200, 0};
  DrawText(d_.dc(), "&Open", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(calc.right, Extent("&Open").cx);
  // The mnemonic's underline lies below the baseline under the first letter.
  RECT r{0, 0, 200, 40};
  DrawText(d_.dc(), "&Open", -1, &r, DT_SINGLELINE);
  SIZE o = Extent("O");
  bool underline = false;
  for (int y = tm_.tmAscent + 1; y < tm_.tmHeight; ++y) {
    bool full = true;
    for (int x = 1; x < o.cx - 1; ++x) full = full && d_.At(x, y) != kWhite;
    underline = underline || full;
  }
  EXPECT_TRUE(underline);
  // An end ellipsis keeps the text within the rectangle.
  d_.Fill(kWhite);
  RECT narrow{0, 0, 60, 30};
  DrawText(d_.dc(), "A rather long caption", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_LE(d_.Ink(kWhite).right, 60);
  EXPECT_GT(d_.Ink(kWhite).right, 30);
}

}  // namespace

namespace {

int CALLBACK CountFaces(const LOGFONT* lf, const TEXTMETRIC* tm, DWORD type, LPARAM data) {
  auto* seen = reinterpret_cast<std::vector<std::string>*>(data);
  EXPECT_EQ(type, (DWORD)TRUETYPE_FONTTYPE);
  EXPECT_GT(tm->tmHeight, 0);
  EXPECT_LT(std::strlen(lf->lfFaceName), (size_t)LF_FACESIZE);
  seen->push_back(lf->lfFaceName);
  return 1;
}

int CALLBACK StopAtSecond(const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM data) {
  return ++*reinterpret_cast<int*>(data) < 2 ? 1 : 0;
}

TEST(FontEnumeration, EnumFontsListsEachFaceOnce) {
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<std::string> faces;
  EXPECT_EQ(EnumFonts(dc, nullptr, &CountFaces, reinterpret_cast<LPARAM>(&faces)), 1);
  ASSERT_GT(faces.size(), 3u);
  // The platform's names come first, each face once.
  EXPECT_EQ(faces[0], "MS Sans Serif");
  for (size_t i = 0; i < faces.size(); ++i)
    for (size_t j = i + 1; j < faces.size(); ++j) EXPECT_NE(faces[i], faces[j]);
  // A face by name; an unknown name lists nothing.
  std::vector<std::string> one;
  EnumFonts(dc, "courier new", &CountFaces, reinterpret_cast<LPARAM>(&one));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], "Courier New");
  one.clear();
  EXPECT_EQ(EnumFonts(dc, "No Such Face", &CountFaces, reinterpret_cast<LPARAM>(&one)), 0);
  EXPECT_TRUE(one.empty());
  // The procedure's 0 ends the enumeration.
  int calls = 0;
  EXPECT_EQ(EnumFonts(dc, nullptr, &StopAtSecond, reinterpret_cast<LPARAM>(&calls)), 0);
  EXPECT_EQ(calls, 2);
  DeleteDC(dc);
}

}  // namespace
