// Resources of the application shell: the main menu and accelerators, the
// toolbar resources with their bitmaps, the shared bitmaps and images of
// the main frame, its icons and the please-wait box.
#pragma once

#include "host/base/Types.h"

enum : UINT {
  IDR_MAINFRAME_MENU = 2,
  IDR_TOOLS = 2,
  IDR_POSITION = 3,
  IDR_RANGE = 165,
  IDR_MOUSEMODE = 258,
  IDR_PROJECT_TEMPLATE = 3,
  IDI_VIP_WINDOW = 148,
  IDB_MDI_BACKGROUND = 254,
  IDI_MAIN = 474,
  IDI_SECOND = 642,
  IDD_PLEASE_WAIT = 651,
};

// The required and optional device-independent bitmaps of the main frame.
extern const UINT kRequiredFrameDibs[20];
extern const UINT kOptionalFrameDibs[5];
extern const UINT kSharedFrameBitmaps[5];  // 227, 228, 229, 237, 254

void EnsureShellResources();
