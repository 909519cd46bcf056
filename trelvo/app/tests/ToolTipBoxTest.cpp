// The tip box's face: the class colour, or for a text of several lines the
// title band, a line under it and the body in the arrangement skin's tip
// colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/gdi/tests/GdiTestSupport.h"
#include "trelvo/app/ToolTip.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/ArrangementSkin.h"

namespace {

constexpr COLORREF kBody = RGB(200, 230, 255), kLine = RGB(255, 128, 0);

// Loads a "vip.ini" of the given text as the arrangement skin; back to the
// built-in skin when done.
class TipSkin {
 public:
  explicit TipSkin(const char* layout) {
    char pattern[] = "/tmp/tipskinXXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = std::string(pattern) + "/";
    saved_ = g_Settings.VIPSkin;
    g_Settings.VIPSkin[0] = 0;
    if (FILE* f = std::fopen((dir_ + "vip.ini").c_str(), "w")) {
      std::fputs(layout, f);
      std::fclose(f);
      loaded_ = LoadArrangementSkin(dir_.c_str()) != 0;
    }
  }
  ~TipSkin() {
    LoadDefaultArrangementSkin();
    std::strcpy(g_Settings.VIPSkin, saved_.c_str());
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  bool loaded() const { return loaded_; }

 private:
  std::string dir_, saved_;
  bool loaded_ = false;
};

// The client height of a two-line box: the title band (the line height
// plus 6 borders of one pixel) and one more line, less the window's border.
int Height() {
  gditest::DibDC c(8, 8);
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc(), &tm);
  return 2 * (tm.tmHeight + tm.tmExternalLeading) + 4;
}

// The colours down the box's left column (clear of the centred text).
std::vector<COLORREF> Column(DWORD flags, const char* text) {
  const int h = Height();
  gditest::DibDC c(120, h);
  c.Fill(0x000000);
  PaintToolTipBox(c.dc(), RECT{0, 0, 120, h}, text, flags, nullptr);
  std::vector<COLORREF> out;
  for (int y = 0; y < h; ++y) out.push_back(GetPixel(c.dc(), 1, y));
  return out;
}

// The rows where the text has ink (black anywhere in the row).
std::vector<int> InkRows(DWORD flags, const char* text) {
  const int h = Height();
  gditest::DibDC c(120, h);
  c.Fill(0x000000);
  PaintToolTipBox(c.dc(), RECT{0, 0, 120, h}, text, flags, nullptr);
  std::vector<int> rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 120; ++x)
      if (GetPixel(c.dc(), x, y) == RGB(0, 0, 0)) {
        rows.push_back(y);
        break;
      }
  return rows;
}

// Rows of each colour from the top: the first row of `colour`, and how many
// follow one another from there.
struct RowRun {
  int first = -1, count = 0;
};
RowRun RunOf(const std::vector<COLORREF>& column, COLORREF colour) {
  RowRun r;
  for (int y = 0; y < static_cast<int>(column.size()); ++y)
    if (column[y] == colour) {
      if (r.first < 0) r.first = y;
      if (y == r.first + r.count) ++r.count;
    }
  return r;
}

TEST(ToolTipBox, TitleBandLineAndBodyTakeTheSkinsTipColours) {
  TipSkin skin("[dialog]\ntooltipcolor2=200,230,255\ntooltipcolor3=255,128,0\n");
  ASSERT_TRUE(skin.loaded());
  const std::vector<COLORREF> multi = Column(TTF_MULTI_LINE, "Title\nSecond line");
  // Band, one line, then the body to the bottom.
  const RowRun band = RunOf(multi, kToolTipColour), line = RunOf(multi, kLine), body = RunOf(multi, kBody);
  EXPECT_EQ(band.first, 0);
  EXPECT_GE(band.count, 8);
  EXPECT_EQ(line.first, band.count);
  EXPECT_EQ(line.count, 1);
  EXPECT_EQ(body.first, line.first + 1);
  EXPECT_EQ(body.first + body.count, Height());
  // The line runs between the title's text and the second line's.
  const std::vector<int> ink = InkRows(TTF_MULTI_LINE, "Title\nSecond line");
  ASSERT_FALSE(ink.empty());
  EXPECT_LT(ink.front(), line.first);
  EXPECT_GT(ink.back(), line.first);
  for (int y : ink) EXPECT_NE(y, line.first);
  // One line: the class colour all over, the skin's colours unused.
  for (DWORD flags : {DWORD{0}, DWORD{TTF_FIRST_LINE_ONLY}}) {
    const std::vector<COLORREF> plain = Column(flags, "Title\nSecond line");
    EXPECT_EQ(RunOf(plain, kToolTipColour).count, Height()) << flags;
  }
}

TEST(ToolTipBox, WithoutSkinColoursEveryPartIsThePaleYellow) {
  // A skin that gives only the body colour: the line stays pale yellow.
  {
    TipSkin skin("[dialog]\ntooltipcolor2=200,230,255\n");
    ASSERT_TRUE(skin.loaded());
    const std::vector<COLORREF> multi = Column(TTF_MULTI_LINE, "Title\nSecond line");
    const RowRun band = RunOf(multi, kToolTipColour), body = RunOf(multi, kBody);
    EXPECT_EQ(RunOf(multi, kLine).count, 0);
    EXPECT_EQ(body.first, band.count);
    EXPECT_EQ(body.first + body.count, Height());
  }
  // The built-in skin gives neither.
  LoadDefaultArrangementSkin();
  EXPECT_EQ(RunOf(Column(TTF_MULTI_LINE, "Title\nSecond line"), kToolTipColour).count, Height());
}

}  // namespace
