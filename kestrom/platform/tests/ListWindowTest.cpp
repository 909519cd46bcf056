// Objects laid out in lines and columns from their cells, gaps and offsets,
// and the alerts of a structure that cannot be laid out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ListWindow.h"

namespace {

struct Rec {
  int16_t x = 0, y = 0, width = 0, height = 0;
  int32_t other = 0x5A5A5A5A;
};
int16_t Pack(int high, int low) { return static_cast<int16_t>(((high & 0xFF) << 8) | (low & 0xFF)); }
Rec Object(int gap, bool newLine, int offset, int cells, int extraWidth, int font, int extraHeight) {
  return Rec{Pack(0, gap), Pack(newLine ? 1 : 0, offset), Pack(cells, extraWidth), Pack(font, extraHeight)};
}

class ListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GridLayout() = GridRecordLayout{};
    GridLayout().stride = sizeof(Rec);
    kestrom::test::RecordAlerts(true);
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord&) { return 1; });
  }
  void TearDown() override {
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
  }
  static std::vector<std::string> Alerts() {
    std::vector<std::string> texts;
    for (const auto& r : kestrom::test::TakeAlertRecords()) texts.push_back(r.text);
    return texts;
  }
};

TEST_F(ListWindowTest, LinesAndColumnsFromCellsGapsAndOffsets) {
  int cw0 = 0, ch0 = 0, cw1 = 0, ch1 = 0;
  TextFontMeasure(0, &cw0, &ch0, nullptr);
  TextFontMeasure(1, &cw1, &ch1, nullptr);
  ASSERT_GT(cw0, 0);
  std::vector<Rec> objects = {
      Object(5, false, 3, 4, 2, 0, 1),   // line 0, column 0: space 3 above the line
      Object(4, false, 2, 2, 0, 0, 0),   // column 1, 2 below the line's top
      Object(0, true, 6, 3, 0, 1, 0),    // line 1: 6 above it, font 1
      Object(10, false, -1, 1, -2, 0, 0),  // 1 above the line's top, 2 narrower than a cell
  };
  LayoutObjectGrid(static_cast<int>(objects.size()), objects.data(), 20, 100);
  EXPECT_TRUE(Alerts().empty());
  const int top0 = 100 + 3, top1 = top0 + (ch0 + 1) + 6;
  struct Expect {
    int x, y, width, height;
  } expect[] = {
      {25, top0, 4 * cw0 + 2, ch0 + 1},
      {25 + 4 * cw0 + 2 + 4, top0 + 2, 2 * cw0, ch0},
      {20, top1, 3 * cw1, ch1},
      {20 + 3 * cw1 + 10, top1 - 1, cw0 - 2, ch0},
  };
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(objects[i].x, expect[i].x) << i;
    EXPECT_EQ(objects[i].y, expect[i].y) << i;
    EXPECT_EQ(objects[i].width, expect[i].width) << i;
    EXPECT_EQ(objects[i].height, expect[i].height) << i;
    EXPECT_EQ(objects[i].other, 0x5A5A5A5A) << i;  // the rest of the record is left alone
  }
}

TEST_F(ListWindowTest, IllegalStructuresShowTheirAlerts) {
  // Every object starting a line leaves line 0 empty: more lines than objects.
  std::vector<Rec> lines = {Object(0, true, 0, 1, 0, 0, 0), Object(0, true, 0, 1, 0, 0, 0)};
  LayoutObjectGrid(2, lines.data(), 0, 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{kIllegalLineAlert});

  // 101 objects in one line: column 100 stops the layout; those before keep their places.
  std::vector<Rec> row(101, Object(1, false, 0, 1, 0, 0, 0));
  LayoutObjectGrid(101, row.data(), 0, 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{kIllegalColumnAlert});
  int cw = 0;
  TextFontMeasure(0, &cw, nullptr, nullptr);
  EXPECT_EQ(row[0].x, 1);
  EXPECT_EQ(row[99].x, 1 + 99 * (cw + 1));
  EXPECT_EQ(row[100].x, Pack(100, 1));  // not placed
}

}  // namespace
