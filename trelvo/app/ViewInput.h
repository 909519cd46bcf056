// Keyboard and mouse input of a project view: the keys that reach the
// play toggle and the temporary mouse modes, the wheel's scrolling and
// zooming, the middle button's play toggle and the mouse-tracking state.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Key-message flags (the high word of lParam): bit 14 marks an auto-repeat.
constexpr UINT kKeyRepeatFlag = 0x4000;

bool DoKeyDown(ProjektInfo* project, UINT key, UINT repeatCount, UINT flags, HWND window);
bool DoKeyUp(ProjektInfo* project, UINT key, UINT repeatCount, UINT flags);

// The wheel over a project view: one step per message (delta sign), with
// the Shift and Ctrl states. Returns whether the section changed.
bool DoMouseWheel(ProjektInfo* project, short delta, bool shift, bool ctrl);
// The middle button: the play toggle.
void DoMiddleButton(ProjektInfo* project);

bool IsLeftButtonDown();
void SetLeftButtonDown(bool down);
// The space-released mark (set by a Space key-up that is no auto-repeat).
bool TakeSpaceReleased();
bool IsKHeld();

// Moves the visible section of every display by an eighth of its width
// (negative: left); zooms it around its centre by `factor` (< 1 zooms in).
bool ScrollSection(ProjektInfo* project, int direction);
bool ZoomSection(ProjektInfo* project, double factor);
