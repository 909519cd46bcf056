// Parameter boxes drawn into a window: label columns computed once, joined
// rows, rows whose values are hidden, mixed marks and the title's selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrom/editors/LabelRows.h"
#include "kestrom/shell/tests/FieldWindow.h"

namespace {

using kestrom::testing::FieldWindowTest;

std::string Number(const void* at) { return std::to_string(*static_cast<const uint8_t*>(at)); }

class ParamBoxRowsTest : public FieldWindowTest {
 protected:
  void TearDown() override {
    ParamBoxState() = BoxState{};
    FieldWindowTest::TearDown();
  }
  std::vector<BoxRowPlace> places_;
};

TEST_F(ParamBoxRowsTest, RowsTakeTheirColumnsLinesAndMarks) {
  const uint8_t data[4] = {10, 20, 30, 40};
  const uint8_t data2[4] = {90, 91, 92, 93};
  BoxRow rows[] = {
      {"Channel", 0, 0, 0, Number},                // width computed once
      {"Port", 1, -4, 0, Number},                  // four cells
      {"Low", 2, 30, 0, Number},
      {"High", 3, 30, kRowJoined, Number},         // on the line of "Low", left of it
      {"Other", 0, 40, kRowSecondData, Number},
      {"Gone", 0, 40, kRowHidden, Number},
      {"Mixed", 1, 60, kRowMixedFour, Number},
  };
  int height = 0;
  In([&] { height = DrawParamRows(rows, 7, 10, 10, 200, data, data2, 2, 1u << 6, &places_); });
  ASSERT_EQ(places_.size(), 7u);
  const int rowH = places_[0].height;
  ASSERT_GE(rowH, 16);
  int labelWidth = 0;
  In([&] { labelWidth = StringWidth("Channel"); });
  EXPECT_EQ(rows[0].labelWidth, 200 - labelWidth - 8);  // stored
  EXPECT_EQ(places_[0].valueWidth, 200 - labelWidth - 8);
  EXPECT_EQ(places_[0].shown, "10");
  EXPECT_EQ(places_[1].shown, "20");
  EXPECT_EQ(places_[2].y, places_[3].y);  // joined: the same line
  EXPECT_LT(places_[3].valueX + places_[3].valueWidth, places_[2].valueX);
  EXPECT_TRUE(places_[2].selected);
  EXPECT_EQ(places_[4].shown, "90");      // from the second record
  EXPECT_EQ(places_[5].y, -1);            // hidden rows take no line
  EXPECT_EQ(places_[6].shown, "* * * *");
  // Five lines: the joined and the hidden rows take none.
  EXPECT_EQ(height, 5 * rowH);
  EXPECT_EQ(ParamBoxState().rowsHeight, 5 * rowH);
  // The selected row's line is in the selection colour.
  EXPECT_EQ(Pixel(11, places_[2].y + 1), 0x0A2075u);
  EXPECT_NE(Pixel(11, places_[0].y + 1), 0x0A2075u);

  // Drawn again the stored width stays, even in a narrower box.
  const int16_t kept = rows[0].labelWidth;
  In([&] { DrawParamRows(rows, 7, 10, 10, 150, data, data2, -1, 0, &places_); });
  EXPECT_EQ(rows[0].labelWidth, kept);
  EXPECT_EQ(places_[6].shown, "20");
}

TEST_F(ParamBoxRowsTest, HiddenValuesLeaveAnEmptyLineThatStillCounts) {
  const uint8_t data[3] = {1, 2, 3};
  BoxRow rows[] = {{"A", 0, 40, 0, Number}, {"B", 1, 40, 0, Number}, {"C", 2, 40, 0, Number}};
  ParamBoxState().hiddenValues = 1u << 2;
  int height = 0;
  In([&] { height = DrawParamRows(rows, 3, 10, 10, 120, data, nullptr, -1, 0, &places_); });
  EXPECT_EQ(places_[2].shown, "");
  EXPECT_EQ(height, 3 * places_[0].height);
  // The row's line shows only the box colour.
  for (int x = 11; x < 129; x += 7) EXPECT_EQ(Pixel(x, places_[2].y + places_[2].height / 2), 0xC8C8C8u) << x;
}

TEST_F(ParamBoxRowsTest, ABoxSelectsByItsTitleAndReturnsTheYBelowIt) {
  const uint8_t data[2] = {5, 6};
  BoxRow rows[] = {{"A", 0, 40, 0, Number}, {"B", 1, 40, 0, Number}};
  int selected = 7, below = 0;
  In([&] { below = DrawParamBox(rows, 2, 10, 10, 160, data, nullptr, nullptr, 18, 0, &places_, &selected); });
  EXPECT_EQ(selected, -1);  // no title: no row
  EXPECT_EQ(below, 10 + 2 * places_[0].height + 14);
  EXPECT_EQ(places_[0].y, 10);
  EXPECT_EQ(places_[0].valueX + places_[0].valueWidth, 10 + 5 + (160 - 14) - 1);  // inside the margin

  const char title[] = {1, 'I', 'n', 's', 't', 0};  // the first character selects row 1
  In([&] { below = DrawParamBox(rows, 2, 10, 10, 160, data, nullptr, title, 18, 0, &places_, &selected); });
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(places_[1].selected);
  EXPECT_EQ(places_[0].y, 10 + 18);
  EXPECT_EQ(below, 10 + 2 * places_[0].height + 18 + 14);
}

}  // namespace

namespace {

std::string Doubled(const void* at) { return std::to_string(2 * *static_cast<const uint8_t*>(at)); }

TEST_F(ParamBoxRowsTest, RowsAreFoundBesideTheirTextAndMixedRowsTakeTheFieldArray) {
  const uint8_t data[2] = {7, 8};
  BoxRow rows[] = {{"A", 0, 60, 0, Number}, {"B", 1, 60, 0, Number}};
  In([&] { DrawParamRows(rows, 2, 10, 10, 160, data, nullptr, -1, 0, &places_); });
  // Anywhere in a row's value area, also left of its text.
  EXPECT_EQ(HitParamRow(places_, places_[1].valueX + 1, places_[1].y + 2), 1);
  EXPECT_EQ(HitParamRow(places_, places_[0].valueX + places_[0].valueWidth - 1, places_[0].y), 0);
  EXPECT_EQ(HitParamRow(places_, places_[0].valueX - 2, places_[0].y + 2), -1);  // on the label
  EXPECT_EQ(HitParamRow(places_, places_[1].valueX + 1, places_[1].y + places_[1].height), -1);
  // A mixed row: marks in a full pass, the field array's value otherwise.
  const RowValueFn array[2] = {nullptr, Doubled};
  ParamBoxState().fieldArray = array;
  In([&] { DrawParamRows(rows, 2, 10, 10, 160, data, nullptr, -1, 3u, &places_); });
  EXPECT_EQ(places_[1].shown, "*");
  ParamBoxState().fullPass = false;
  In([&] { DrawParamRows(rows, 2, 10, 10, 160, data, nullptr, -1, 3u, &places_); });
  EXPECT_EQ(places_[0].shown, "*");  // no entry for it
  EXPECT_EQ(places_[1].shown, "16");
}

TEST(BoxColorPhaseTest, PhasesSaveSetAndRestore) {
  BoxColours& c = CurrentBoxColours();
  const BoxColours kept = c;
  c.fore = 0x111111;
  c.back = 0x222222;
  SetBoxColorPhase(0);
  EXPECT_EQ(c.back, c.selectionBack);
  EXPECT_EQ(c.fore, c.frame);
  SetBoxColorPhase(1);
  EXPECT_EQ(c.fore, 0x111111u);
  EXPECT_EQ(c.back, 0x222222u);
  SetBoxColorPhase(2);
  EXPECT_EQ(c.fore, c.selectionText);
  EXPECT_EQ(c.back, c.frame);
  SetBoxColorPhase(3);
  EXPECT_EQ(c.fore, 0x111111u);
  SetBoxColorPhase(6);  // set without saving: 3 goes back to what 2 saved
  SetBoxColorPhase(3);
  EXPECT_EQ(c.back, 0x222222u);
  SetBoxColorPhase(4);
  EXPECT_EQ(c.fore, c.selectionText);
  EXPECT_EQ(c.back, 0x222222u);
  SetBoxColorPhase(5);
  EXPECT_EQ(c.fore, 0x111111u);
  c = kept;
}

}  // namespace
