// The rows of the round shapes, shared by their regions (Regions.cpp) and
// their drawing (Shapes.cpp), so that both cover the same pixels.
#pragma once

#include "host/base/Types.h"

namespace host::gdi {

// The pixels of row y of a shape, as [x0, x1); false when the row has none:
// the ellipse inscribed in `box`, and the rectangle `box` with corners rounded
// by an ellipse of w x h (a full row when w or h is below 2).
bool EllipseRowSpan(const RECT& box, int y, int* x0, int* x1);
bool RoundRectRowSpan(const RECT& box, int w, int h, int y, int* x0, int* x1);

}  // namespace host::gdi
