// The non-client area of windows: hit tests and painting of the frame,
// caption, menu bar, client edge and scroll bars (internal to host/user).
#pragma once

#include "host/base/Types.h"

namespace host::user {

// WM_NCHITTEST's answer for a screen point.
LRESULT NonClientHitTest(HWND hwnd, POINT screen);
// WM_NCPAINT: draws the whole non-client area into the window's surface.
void PaintNonClient(HWND hwnd);
// The rectangles of the caption buttons in window coordinates (empty when
// the window has none).
struct CaptionButtons {
  RECT close{}, maximize{}, minimize{}, sysMenu{};
};
CaptionButtons CaptionButtonRects(HWND hwnd);

}  // namespace host::user
