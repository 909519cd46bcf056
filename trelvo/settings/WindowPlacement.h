// Window placements in the section "Windows" of the profile, under a name
// chosen by the caller: "<name>LeftEdge" ... "<name>ShowCmd".
#pragma once

#include "host/base/Types.h"

// Writes all nine keys of the window's placement.
void SaveWindowPlacement(HWND window, const char* name);
// Reads the keys with the window's current placement as defaults (the size
// only with `withSize`, else right and bottom move with left and top; the
// show state defaults to maximized with `maximizeByDefault`), applies the
// placement and returns the show state read.
UINT LoadWindowPlacement(HWND window, const char* name, int withSize, int maximizeByDefault = 0);
