// The small drawing routines of boxes and lists, drawn into a window: the
// frames of a full pass only, the raised frame for one call, rules to the
// clip edge and the list area below its header.
#include <gtest/gtest.h>

#include "kestrom/editors/BoxDrawing.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/tests/FieldWindow.h"

namespace {

using kestrom::testing::FieldWindowTest;

class BoxDrawingTest : public FieldWindowTest {
 protected:
  void TearDown() override {
    BoxFrameStyle() = 1;
    FieldWindowTest::TearDown();
  }
  // A field that draws nothing of its own: the routine's frame is what shows.
  static int32_t Quiet(int32_t, int32_t, int32_t, ParamDesc*, void*) { return 0; }
  ParamDesc Field() {
    ParamDesc d;
    d.flags = kFieldCallback;
    d.callback = Quiet;
    return d;
  }
};

TEST_F(BoxDrawingTest, FramesAndFillsBelongToAFullPass) {
  ParamDesc d = Field();
  const uint32_t before = Pixel(30, 30);
  In([&] {
    ThePort().drawMode = kPassRedraw;  // bit 0 clear: only the value
    ThePort().objectWidth = 40;
    ThePort().objectHeight = 16;
    DrawFramedObject(&d, 20, 20, nullptr, 16);
    DrawObjectShadowed(&d, 20, 50, nullptr);
    DrawBoxFrame(20, 80, 40, 16);
  });
  EXPECT_EQ(Pixel(30, 30), before);
  EXPECT_EQ(Pixel(19, 19), Pixel(5, 5));
  EXPECT_EQ(Pixel(18, 79), Pixel(5, 5));
  In([&] {
    ThePort().drawMode = kPassFull;
    ThePort().objectWidth = 40;
    ThePort().objectHeight = 16;
    DrawFramedObject(&d, 20, 20, nullptr, 16);
    DrawObjectShadowed(&d, 20, 50, nullptr);
    DrawBoxFrame(20, 80, 40, 16);
  });
  EXPECT_EQ(Pixel(30, 26), 0xC8C8C8u);         // erased to the box colour
  EXPECT_NE(Pixel(19, 19), Pixel(5, 5));        // and framed around
  EXPECT_NE(Pixel(40, 50 + 16), Pixel(5, 5));   // the shadow below it
  EXPECT_NE(Pixel(18, 79), Pixel(5, 5));        // the 3-D frame, one pixel wider on the left
}

TEST_F(BoxDrawingTest, TheRaisedFrameIsForOneCall) {
  ParamDesc d = Field();
  BoxFrameStyle() = 0;
  In([&] {
    ThePort().drawMode = kPassFull;
    ThePort().objectWidth = 30;
    ThePort().objectHeight = 14;
    DrawObjectRaised(&d, 10, 10, nullptr);
  });
  EXPECT_EQ(BoxFrameStyle(), 1);  // back to the sunken frame
  // Raised: light on the top edge, dark on the bottom.
  EXPECT_NE(Pixel(15, 9), Pixel(15, 24));
  EXPECT_NE(Pixel(15, 9), Pixel(5, 5));
}

TEST_F(BoxDrawingTest, RulesRunToTheClipEdgeAndTheListAreaStartsBelowItsHeader) {
  In([&] {
    ThePort().clipRight = 150;
    ThePort().clipBottom = 120;
    DrawBulletRule(20, 20, 5, true);
    DrawVRule(40, 40, 10, true);
    DrawTwoToneLine(60, 60, 10);
  });
  EXPECT_EQ(Pixel(22, 20), 0x707070u);   // the bullet
  EXPECT_EQ(Pixel(140, 22), 0xC8C8C8u);  // the rule to the clip edge
  EXPECT_EQ(Pixel(40, 45), 0x707070u);   // the bar
  EXPECT_EQ(Pixel(42, 110), 0xC8C8C8u);  // its line down to the clip's bottom
  EXPECT_EQ(Pixel(60, 65), 0x707070u);
  EXPECT_EQ(Pixel(61, 65), 0xF4F4F4u);
  EXPECT_EQ(ListLineY(30, 18, 200), 48);
  EXPECT_EQ(ThePort().objectHeight, 182);
}

}  // namespace
