// The project information dialog: the project's file, kind, rate, channels
// or tracks and length, with its read-only switch, which is where a user
// lifts the write protection the editing commands refuse with.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_PROJECT_INFORMATION = 137,
  IDC_INFO_FILE = 1001,
  IDC_INFO_KIND = 1002,
  IDC_INFO_FORMAT = 1003,
  IDC_INFO_LENGTH = 1004,
  IDC_INFO_READ_ONLY = 1005,
};

// Runs the dialog for a project; OK takes the read-only box into the
// project's flags (a VIP has none: the box is greyed). IDOK, IDCANCEL or -1.
INT_PTR RunProjectInformation(ProjektInfo* project);
