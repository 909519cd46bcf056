// The pictures of the main frame's toolbar buttons: one of its own for
// every button of the four toolbar resources, laid into each resource's
// bitmap in button order.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "trelvo/app/ToolbarImages.h"

namespace {

// Both the drawn-pixel count and the spare-slot check compare against this colour, so it must
// equal the background the pictures are drawn on.
constexpr COLORREF kFace = RGB(192, 192, 192);

int Drawn(const ToolbarImage& image) {
  int n = 0;
  for (const auto& row : image)
    for (COLORREF c : row) n += c != kFace;
  return n;
}

// Little-endian read without a bounds check, so the size must be asserted first. The top byte is
// cast before its shift because a promoted int would run into the sign bit from 0x80 up.
uint32_t Get32(const std::vector<BYTE>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(ToolbarImages, EveryButtonHasAPictureOfItsOwn) {
  std::vector<std::pair<UINT, ToolbarImage>> seen;
  for (const ToolbarResourcePlan& plan : ToolbarResourcePlans())
    for (WORD command : plan.entries) {
      // Zero entries are not buttons and have no picture.
      if (!command) continue;
      ToolbarImage image;
      ASSERT_TRUE(DrawToolbarImage(command, &image)) << "no picture for command " << command;
      // Enough drawn to tell what it is, and room left to see it on the face.
      EXPECT_GE(Drawn(image), 30) << command;
      EXPECT_LE(Drawn(image), 19 * 20 - 40) << command;
      // Compares with every earlier picture, so a command listed twice fails here too.
      for (const auto& [other, picture] : seen) EXPECT_NE(picture, image) << command << " looks like " << other;
      seen.emplace_back(command, image);
    }
  // The sum of the four resources' buttons: 24 + 29 + 9 + 11.
  EXPECT_EQ(seen.size(), 73u);
  ToolbarImage none;
  EXPECT_FALSE(DrawToolbarImage(1, &none));
  EXPECT_EQ(Drawn(none), 0);
}

TEST(ToolbarImages, TheResourcesHoldTheirButtonsAndSlots) {
  const struct {
    UINT resource;
    size_t entries;
    // Each first image is the sum of the slots before it, spare ones included: 30, 30 + 31 = 61,
    // 61 + 12 = 73. Changing one slot count moves all later values.
    int buttons, slots, first;
  } expected[] = {{2, 30, 24, 30, 0}, {3, 35, 29, 31, 30}, {165, 12, 9, 12, 61}, {258, 14, 11, 23, 73}};
  std::set<WORD> commands;
  for (size_t i = 0; i < 4; ++i) {
    const ToolbarResourcePlan& plan = ToolbarResourcePlans()[i];
    SCOPED_TRACE(plan.resource);
    EXPECT_EQ(plan.resource, expected[i].resource);
    EXPECT_EQ(plan.entries.size(), expected[i].entries);
    int buttons = 0;
    for (WORD c : plan.entries)
      if (c) {
        ++buttons;
        // The set outlives the loop over the plans, so a repeat within one bar fails as well.
        EXPECT_TRUE(commands.insert(c).second) << c << " is on two bars";
      }
    EXPECT_EQ(buttons, expected[i].buttons);
    EXPECT_EQ(plan.slots, expected[i].slots);
    EXPECT_EQ(plan.firstImage, expected[i].first);
  }
}

TEST(ToolbarImages, TheStripHoldsThePicturesInButtonOrderAndBareSpareSlots) {
  for (const ToolbarResourcePlan& plan : ToolbarResourcePlans()) {
    SCOPED_TRACE(plan.resource);
    const std::vector<BYTE> dib = ToolbarStripDib(plan);
    // Rows are padded to four bytes: 30 slots give 570 pixels, 1710 bytes, stride 1712.
    const int w = 19 * plan.slots, h = 20, stride = (w * 3 + 3) & ~3;
    ASSERT_EQ(dib.size(), 40u + static_cast<size_t>(stride) * h);
    EXPECT_EQ(Get32(dib, 0), 40u);
    EXPECT_EQ(Get32(dib, 4), static_cast<uint32_t>(w));
    EXPECT_EQ(Get32(dib, 8), static_cast<uint32_t>(h));
    EXPECT_EQ(dib[12] | (dib[13] << 8), 1);
    EXPECT_EQ(dib[14], 24);
    auto pixel = [&](int x, int y) {
      // The positive height means rows are stored bottom-up, so y = 0 reads the last one; the
      // bytes lie blue, green, red.
      const size_t at = 40 + static_cast<size_t>(h - 1 - y) * stride + static_cast<size_t>(x) * 3;
      return RGB(dib[at + 2], dib[at + 1], dib[at]);
    };
    int slot = 0;
    for (WORD command : plan.entries) {
      if (!command) continue;
      ToolbarImage image;
      DrawToolbarImage(command, &image);
      int same = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 19; ++x) same += pixel(slot * 19 + x, y) == image[y][x];
      EXPECT_EQ(same, 19 * 20) << "slot " << slot << " is not the picture of " << command;
      // Advances for buttons only, so zero entries leave no gap in the strip.
      ++slot;
    }
    // Continues after the last button: with 11 buttons in 23 slots, 11 to 22 must be bare.
    for (; slot < plan.slots; ++slot)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 19; ++x) ASSERT_EQ(pixel(slot * 19 + x, y), kFace) << "spare slot " << slot;
  }
}

}  // namespace
