// The time edit windows of a project view: up to five time entry controls
// in a row in each display, showing the fields that the time display
// layout of that display names (range start, length, end, ...).
#pragma once

#include "host/afx/Afx.h"

struct ProjektInfo;
class CSmpteEdit;

// The time edit window's skin element: its size, and where the first
// window sits inside its display (from the display's top left).
int TimeEditElementWidth();
int TimeEditElementHeight();
int TimeEditElementLeft();
int TimeEditElementTop();
// The room between two windows.
constexpr int kTimeEditGap = 10;
constexpr int kMaxTimeEditWindows = 5;
constexpr int kTimeEditDisplays = 3;
// The tool-tip text of every time edit window.
constexpr UINT kTimeEditTipText = 590;
// Control ids: the first one of display d is kTimeEditFirstId + 5 d.
constexpr UINT kTimeEditFirstId = 0x300;

// Places the time edit windows of a display (0 to 2) of a project view
// inside the display's rectangle, making them on first use: as many as
// the display's row count setting gives (at most five), each the element's
// width plus the gap to the right of the one before; windows that would
// pass the display's right edge, and those beyond the count, are hidden.
// Returns the number shown.
int LayoutTimeEditWindows(CWnd* view, ProjektInfo* project, LONG display, const RECT& displayRect);
// The window of field `index` of a display; null when it was never made.
CSmpteEdit* GetTimeEditWindow(CWnd* view, LONG display, LONG index);
// The field kind of a display's window (the display's edit map).
LONG TimeEditFieldKind(LONG display, LONG index);
// The number of windows of a display: its row count setting, 0 to 5.
LONG TimeEditWindowCount(LONG display);
// The tool tip that names the view's time edit windows; null before the
// first layout.
CToolTipCtrl* GetTimeEditToolTip(CWnd* view);
