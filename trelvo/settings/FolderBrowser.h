// The choice of a folder: a dialog with the title's text and the folder as
// it stands, which the user edits. The folder must exist (or be made).
#pragma once

#include "host/base/Types.h"

struct HWND__;

enum : int { IDD_FOLDER_BROWSER = 1100, IDC_FOLDER_PATH = 1000 };

// Nonzero when a folder was chosen; it is written into `folder` (MAX_PATH)
// with a separator at its end.
int BrowseForFolder(UINT titleText, char* folder, LONG reserved, HWND parent);
