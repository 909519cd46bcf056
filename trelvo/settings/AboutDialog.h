// The about box of the editor: the program's name and version, what it is
// and the outside libraries it is built on, closed with OK.
#pragma once

#include "host/base/Types.h"

enum : int {
  IDD_ABOUT = 1545,
  IDC_ABOUT_NAME = 1546,
  IDC_ABOUT_VERSION = 1547,
};

// Runs the about box modally over the main frame; returns when it is closed.
void ShowAbout();
// The dialog's window while it is up (null otherwise).
HWND GetAboutWindow();
