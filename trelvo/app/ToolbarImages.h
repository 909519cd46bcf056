// The buttons of the main frame's four toolbar resources and their
// pictures: one 19 x 20 image per command, drawn here, laid side by side
// in each resource's bitmap with room for the resource's image slots.
#pragma once

#include <array>
#include <vector>

#include "host/base/Types.h"

constexpr int kToolbarImageWidth = 19;
constexpr int kToolbarImageHeight = 20;

// One toolbar resource: its number, the image slots its bitmap reserves,
// the index of its first image in a bar's image list, and its entries in
// order (0 for a separator).
struct ToolbarResourcePlan {
  UINT resource;
  int slots;
  int firstImage;
  std::vector<WORD> entries;
};
// Resources 2, 3, 165 and 258, in that order.
const std::array<ToolbarResourcePlan, 4>& ToolbarResourcePlans();

using ToolbarImage = std::array<std::array<COLORREF, kToolbarImageWidth>, kToolbarImageHeight>;
// The picture of a command's button on the button face (RGB 192, 192, 192);
// false (and the bare face) for a command that has none.
bool DrawToolbarImage(UINT command, ToolbarImage* image);
// The packed 24-bit bitmap of a resource: its buttons' pictures in order,
// the remaining slots bare face.
std::vector<BYTE> ToolbarStripDib(const ToolbarResourcePlan& plan);
