// Tints of the base colour, the standard records, insets by frame style,
// colour ramps and the track-row background, drawn into a window.
#include <gtest/gtest.h>

#include "kestrom/editors/ColourScheme.h"
#include "kestrom/shell/tests/FieldWindow.h"

namespace {

using kestrom::testing::FieldWindowTest;

bool Same(const RGBColor& a, const RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

class ColourSchemeTest : public FieldWindowTest {};

TEST_F(ColourSchemeTest, TintsRunFromBlackThroughTheBaseToWhite) {
  struct Case {
    int percent;
    RGBColor expected;
  };
  SetRGB(&TintBaseColour(), 0x8000, 0x4000, 0xFF00);
  EXPECT_EQ(TintBaseColour().blue, 0xFFFF);  // 0xFF00 is stored as full
  const Case cases[] = {{-100, {0, 0, 0}},
                        {100, {0xFFFF, 0xFFFF, 0xFFFF}},
                        {0, {0x8000, 0x4000, 0xFFFF}},
                        {-50, {0x4000, 0x2000, 0x7FFF}},
                        {50, {0xC000, 0xA000, 0xFFFF}},
                        {-200, {0, 0, 0}}};
  for (const Case& c : cases) {
    RGBColor r{1, 2, 3};
    In([&] { TintColour(&r, c.percent); });
    EXPECT_TRUE(Same(r, c.expected)) << c.percent << ": " << r.red << " " << r.green << " " << r.blue;
  }
}

TEST_F(ColourSchemeTest, TheSchemeSetsTheStandardRecordsAndInsets) {
  InitColourScheme();
  const ColourScheme& s = StandardColours();
  EXPECT_EQ(s.style, 3);
  EXPECT_TRUE(Same(s.selection, RGBColor{0x0A00, 0x2000, 0x7500}));
  EXPECT_TRUE(Same(s.marked, RGBColor{0xFFFF, 0xDE00, 0x3200}));
  EXPECT_TRUE(Same(s.meterPeak, RGBColor{0xFFFF, 0x6400, 0}));
  EXPECT_TRUE(Same(s.highlight, RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
  EXPECT_TRUE(Same(TintBaseColour(), RGBColor{0, 0, 0}));
  // Only views whose kind has bit 0x1000 take the style's insets.
  EXPECT_EQ(WindowInsetFor(0x1015, 20), 20 + StyleLeftInset(3));
  EXPECT_EQ(WindowInsetFor(0x1015, 0), 0);
  EXPECT_EQ(WindowInsetFor(0x0009, 20), 20);
  EXPECT_EQ(WindowTopInsetFor(0x1056, 0), StyleTopInset(3));
  EXPECT_EQ(WindowTopInsetFor(0x1010, 11), 0);
  EXPECT_EQ(WindowTopInsetFor(0x1010, 12), StyleTopInset(3));
  EXPECT_EQ(WindowTopInsetFor(0x0022, 40), 0);
}

TEST_F(ColourSchemeTest, RowBackgroundsGetGradientLinesByTheirHeight) {
  struct Case {
    int height, lines;
  };
  for (const Case& c : {Case{12, 1}, Case{16, 1}, Case{18, 2}, Case{20, 3}, Case{35, 4}, Case{36, 7}, Case{50, 7},
                        Case{51, 10}})
    EXPECT_EQ(RowGradientLines(c.height), c.lines) << c.height;

  const RGBColor row{0x8000, 0x8000, 0x8000}, edge{0xFF00, 0, 0};
  In([&] { DrawTrackRowBackground(10, 10, 50, 12, row, edge); });
  // One line of the edge colour at the top and at the bottom, the row
  // colour between.
  EXPECT_EQ(Pixel(20, 10), 0xFF0000u);
  EXPECT_EQ(Pixel(20, 11), 0x808080u);
  EXPECT_EQ(Pixel(20, 20), 0x808080u);
  EXPECT_EQ(Pixel(20, 21), 0xFF0000u);
  EXPECT_NE(Pixel(20, 22), 0xFF0000u);

  // A ramp of five lines going up from y 100: the colour runs evenly.
  ColourRamp ramp;
  ramp.x = 100;
  ramp.y = 100;
  ramp.length = 40;
  ramp.count = -5;
  ramp.shrink = 2;
  ramp.from = RGBColor{0, 0, 0};
  ramp.to = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  EXPECT_TRUE(Same(RampColour(ramp, 2), RGBColor{0x7FFF, 0x7FFF, 0x7FFF}));
  In([&] { DrawColorRamp(ramp); });
  EXPECT_EQ(Pixel(110, 100), 0x000000u);
  EXPECT_EQ(Pixel(110, 96), 0xFFFFFFu);
  EXPECT_EQ(Pixel(100 + 40 - 1, 100), 0x000000u);
  EXPECT_NE(Pixel(100 + 40 - 1, 99), 0x3F3F3Fu);  // each line is 2 pixels shorter
}

}  // namespace
