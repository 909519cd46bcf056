// Two small dialogs of the project view's commands: the name of a marker
// set with a name of its own, and the numeric range editor.
#pragma once

#include <cstddef>

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_RANGE_EDITOR = 2191,
  IDC_RANGE_EDITOR_START = 1101,
  IDC_RANGE_EDITOR_END = 1102,
};

// The marker name typed in the name dialog captioned "Marker" (at most
// `size` - 1 characters); false when cancelled or left empty.
bool AskMarkerName(char* name, size_t size);

// Start and end of the range typed in the project's time unit; OK makes
// them the range (the cursor when the end is not beyond the start). False
// when cancelled or without a project.
bool EditRangeNumerically(ProjektInfo* project);
