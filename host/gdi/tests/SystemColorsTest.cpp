// Conformance tests of the system colours, their brushes and the 3-D edges
// drawn in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/gdi/Edges.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/tests/GdiTestSupport.h"

namespace {

using gditest::DibDC;

uint32_t Xrgb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

TEST(SystemColors, ColoursAndBrushes) {
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
  EXPECT_NE(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(31), 0u);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
  EXPECT_TRUE(DeleteObject(face));  // owned by the system: nothing happens
  LOGBRUSH lb{};
  ASSERT_EQ(GetObject(face, sizeof lb, &lb), (int)sizeof lb);
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
  // SetSysColors changes a colour and its brush.
  INT index = COLOR_INFOBK;
  COLORREF old = GetSysColor(index), fresh = RGB(1, 2, 3);
  HBRUSH info = GetSysColorBrush(index);
  ASSERT_TRUE(SetSysColors(1, &index, &fresh));
  EXPECT_EQ(GetSysColor(index), fresh);
  GetObject(info, sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, fresh);
  SetSysColors(1, &index, &old);
}

TEST(SystemColors, EdgesUseTheThreeDColours) {
  DibDC d(10, 10);
  d.Fill(0x123456);
  RECT r{0, 0, 10, 10};
  ASSERT_TRUE(DrawEdge(d.dc(), &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
  EXPECT_EQ(d.At(0, 0), Xrgb(GetSysColor(COLOR_3DLIGHT)));
  EXPECT_EQ(d.At(9, 9), Xrgb(GetSysColor(COLOR_3DDKSHADOW)));
  EXPECT_EQ(d.At(1, 1), Xrgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_EQ(d.At(8, 8), Xrgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(d.At(5, 5), Xrgb(GetSysColor(COLOR_BTNFACE)));
  EXPECT_TRUE(gditest::SameRect(r, RECT{2, 2, 8, 8}));
  // Sunken: shadow at the top left.
  RECT s{0, 0, 10, 10};
  DrawEdge(d.dc(), &s, EDGE_SUNKEN, BF_RECT);
  EXPECT_EQ(d.At(0, 0), Xrgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(d.At(9, 9), Xrgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_TRUE(gditest::SameRect(s, RECT{0, 0, 10, 10}));
  // A pushed button is sunken, a checked box gets its tick.
  d.Fill(0x123456);
  RECT b{0, 0, 10, 10};
  ASSERT_TRUE(DrawFrameControl(d.dc(), &b, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
  EXPECT_EQ(d.At(0, 0), Xrgb(GetSysColor(COLOR_BTNSHADOW)));
  RECT box{0, 0, 10, 10};
  d.Fill(0x123456);
  DrawFrameControl(d.dc(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_GT(d.Count(Xrgb(GetSysColor(COLOR_BTNTEXT))), 4);
  EXPECT_FALSE(DrawFrameControl(d.dc(), &box, 99, 0));
}

// The pixels of a caption button's glyph (the button text colour), as a
// picture of rows.
std::vector<std::string> Glyph(UINT kind) {
  DibDC d(16, 14);
  d.Fill(0x123456);
  RECT r{0, 0, 16, 14};
  EXPECT_TRUE(DrawFrameControl(d.dc(), &r, DFC_CAPTION, kind));
  std::vector<std::string> rows;
  for (int y = 0; y < 14; ++y) {
    std::string row;
    for (int x = 0; x < 16; ++x) row += d.At(x, y) == Xrgb(GetSysColor(COLOR_BTNTEXT)) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

int MarkedRows(const std::vector<std::string>& g, int from, int to) {
  int n = 0;
  for (int y = from; y < to; ++y) n += g[static_cast<size_t>(y)].find('#') != std::string::npos;
  return n;
}

TEST(SystemColors, CaptionButtonsEachShowTheirOwnGlyph) {
  std::vector<std::string> minimize = Glyph(DFCS_CAPTIONMIN), maximize = Glyph(DFCS_CAPTIONMAX),
                           restore = Glyph(DFCS_CAPTIONRESTORE), close = Glyph(DFCS_CAPTIONCLOSE);
  EXPECT_NE(minimize, maximize);
  EXPECT_NE(maximize, restore);
  EXPECT_NE(restore, minimize);
  EXPECT_NE(close, maximize);
  // Minimize: a bar low in the button, nothing in its upper half.
  EXPECT_EQ(MarkedRows(minimize, 0, 7), 0);
  EXPECT_GT(MarkedRows(minimize, 7, 14), 0);
  // Maximize: a window outline, marked from its thick top to its bottom, with
  // an empty inside.
  EXPECT_GE(MarkedRows(maximize, 0, 7), 3);
  EXPECT_GE(MarkedRows(maximize, 7, 14), 2);
  size_t top = 0;
  while (top < maximize.size() && maximize[top].find('#') == std::string::npos) ++top;
  ASSERT_LT(top + 3, maximize.size());
  EXPECT_EQ(maximize[top], maximize[top + 1]);  // the title edge is two pixels thick
  const std::string& inside = maximize[top + 3];
  size_t first = inside.find('#'), last = inside.rfind('#');
  ASSERT_NE(first, std::string::npos);
  EXPECT_GT(last, first + 2);
  EXPECT_EQ(inside.substr(first + 1, last - first - 1).find('#'), std::string::npos);
  // Restore: two windows, so some row holds more than two marks apart.
  EXPECT_GE(MarkedRows(restore, 0, 7), 3);
}

}  // namespace
