/*
 * Computes scroll steps, scroll bar sizes and limits, and draws on the current port for scrolling
 * and for the marquee. The arithmetic functions work on their arguments alone, except
 * AutoScrollSpeed, which also advances the shared step time. ScrollPortContents leaves the port
 * clipped to the uncovered strip, so ClearPortClipRegion has to follow the redraw. UpdateMarquee
 * relies on the rectangle kept from its previous call, so a drag has to begin with mode 1.
 */
#include "kestrom/platform/Scrolling.h"

#include <algorithm>
#include <cstdlib>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/ShellServices.h"

namespace {

AutoScrollState gAuto;
MarqueeState gMarquee;

void DrawFocus(const RECT& r) {
  if (HDC dc = Port().dc) DrawFocusRect(dc, &r);
}

}  // namespace

AutoScrollState& AutoScroll() { return gAuto; }
MarqueeState& Marquee() { return gMarquee; }

int AutoScrollSpeed(int distance) {
  const int b = distance == 0 ? 1 : std::abs(distance);
  const int sign = distance < 0 ? -1 : 1;
  // Counting from the planned time rather than from now keeps the pace even when a call comes
  // late.
  const uint32_t base = gAuto.timed ? gAuto.nextStep : SysTicks();
  gAuto.timed = true;
  if (b <= 4) {
    // Distances 1, 2, 3 and 4 give 96, 24, 16 and 8 ticks.
    gAuto.nextStep = base + static_cast<uint32_t>(96 / (b * (b / 2 + 1)));
    return sign;
  }
  gAuto.nextStep = base + 8;
  const int over = b - 4;
  // Distance 10 gives 6 * 1 + 1 = 7 and distance 12 gives 8 * 2 + 1 = 17. Both formulas meet at 31
  // for distances 19 and 20, and the cap of 150 is reached at 139.
  const int step = over > 15 ? std::min(b + 11, 150) : over * (over / 8 + 1) + 1;
  return sign * step;
}

bool PinRect(int x, int y, int width, int height, const RECT* rect, RECT* out) {
  RECT r = *rect;
  bool whole = true;
  const LONG left = x, top = y, right = x + width, bottom = y + height;
  if (r.left < left) {
    // A rectangle wholly outside becomes empty but is not moved inside: within bounds 0 to 100, a
    // span of 150 to 180 ends as 150 to 150. One that is merely trimmed still counts as whole.
    if (r.right <= left) r.left = r.right, whole = false;
    else r.left = left;
  }
  if (r.top < top) {
    if (r.bottom <= top) r.top = r.bottom, whole = false;
    else r.top = top;
  }
  if (r.right > right) {
    if (r.left >= right) r.right = r.left, whole = false;
    else r.right = right;
  }
  if (r.bottom > bottom) {
    if (r.top >= bottom) r.bottom = r.top, whole = false;
    else r.bottom = bottom;
  }
  if (out) *out = r;
  return whole;
}

namespace {
ScrollBarMetrics Finish(int barLength, int thumb) {
  ScrollBarMetrics m;
  // The minimum of 16 holds even for a shorter bar: a length of 10 gives a thumb of 16 and a track
  // of 1.
  m.thumb = std::clamp(thumb, 16, 0x7FFF);
  m.track = std::max(1, barLength - m.thumb);
  return m;
}
}  // namespace

ScrollBarMetrics HorizontalScrollMetrics(int barLength, int visible, int32_t content, int arrow) {
  const int64_t d = std::max<int32_t>(1, content);
  // The product is formed in 64 bits, as it can exceed 32. A bar of 200 with 100 visible of 400
  // and arrows of 10 gives 200 * 80 / 400 = 40, a track of 160 and a maximum of 300.
  int64_t thumb = static_cast<int64_t>(barLength) * (visible - 2 * arrow) / d;
  if (thumb > barLength || visible < 3) thumb = barLength;
  ScrollBarMetrics m = Finish(barLength, static_cast<int>(std::clamp<int64_t>(thumb, -0x7FFF, 0x7FFF)));
  m.maximum = static_cast<int32_t>(std::max<int64_t>(0, d - visible));
  m.range = static_cast<int32_t>(std::max<int64_t>(1, d - visible));
  return m;
}

ScrollBarMetrics VerticalScrollMetrics(int barLength, int visible, int32_t content, int arrow) {
  const int64_t d = std::max<int32_t>(1, content);
  const int64_t maximum = d - visible;
  const int64_t divisor = std::max<int64_t>(1, visible + maximum);
  // There is no special case for a tiny visible part here: when the arrows take more than is
  // visible the thumb turns negative, and Finish raises it to 16.
  int64_t thumb = static_cast<int64_t>(barLength) * (visible - 2 * arrow) / divisor;
  if (thumb > barLength) thumb = barLength;
  ScrollBarMetrics m = Finish(barLength, static_cast<int>(std::clamp<int64_t>(thumb, -0x7FFF, 0x7FFF)));
  m.range = static_cast<int32_t>(std::max<int64_t>(1, maximum));
  m.maximum = static_cast<int32_t>(std::max<int64_t>(0, maximum));
  return m;
}

void ApplyHorizontalLimits(int mode, int32_t position, int32_t* minimum, int32_t* maximum) {
  if (!(mode & 0xF0)) return;
  // The whole mode is compared, not just its high bits, so 145 removes the limits where 144 widens
  // them.
  if (mode == 144) {
    *minimum = std::min(*minimum, position);
    *maximum = std::max(*maximum, position);
  } else {
    *minimum = kUnlimitedMinimum;
    *maximum = kUnlimitedMaximum;
  }
}

void ApplyVerticalLimits(int mode, int32_t position, int32_t* minimum, int32_t* maximum) {
  if (mode == 0) return;
  if (mode == 2) {
    *minimum = std::min(*minimum, position);
    *maximum = std::max(*maximum, position);
  } else {
    *minimum = kUnlimitedMinimum;
    *maximum = kUnlimitedMaximum;
  }
}

int ScrollPortContents(const RECT& content, int dx, int dy) {
  if (dx == 0 && dy == 0) return 0;
  HDC dc = Port().dc;
  if (!dc) return 1;
  if (std::abs(dx) >= content.right - content.left || std::abs(dy) >= content.bottom - content.top) return 1;
  HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
  ScrollDC(dc, -dx, -dy, &content, &content, uncovered, nullptr);
  SelectClipRgn(dc, uncovered);
  // The context keeps its own copy of a clip region, so this one can be deleted at once.
  DeleteObject(uncovered);
  return 1;
}

void ClearPortClipRegion() {
  if (HDC dc = Port().dc) SelectClipRgn(dc, nullptr);
}

void DrawMarquee() { DrawFocus(gMarquee.current); }

void UpdateMarquee(int mode, int x, int y) {
  if (mode == 1) {
    gMarquee.anchor = POINT{x, y};
    gMarquee.current = gMarquee.previous = RECT{x, y, x, y};
    DrawMarquee();
    gMarquee.shown = true;
    return;
  }
  gMarquee.previous = gMarquee.current;
  // The corners are sorted because the drag may go in any direction: anchor (50, 50) and mouse
  // (20, 80) give (20, 50, 50, 80).
  gMarquee.current = RECT{std::min<LONG>(gMarquee.anchor.x, x), std::min<LONG>(gMarquee.anchor.y, y),
                          std::max<LONG>(gMarquee.anchor.x, x), std::max<LONG>(gMarquee.anchor.y, y)};
  DrawMarquee();
  if (mode == 0) DrawFocus(gMarquee.previous);
  gMarquee.shown = true;
}
