// The small dialogs the range commands ask with: the name of a stored
// range and a time value in the project's unit.
#pragma once

#include <cstddef>

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_RANGE_NAME = 120,
  IDD_VALUE_INPUT = 2124,
  IDC_RANGE_NAME_EDIT = 101,
  IDC_VALUE_LABEL = 288,
  IDC_VALUE_TIME = 302,
};
constexpr int kRangeNameChars = 29;

// The name dialog with `caption`: the name typed (at most `maxChars`
// characters) goes to `name`. False when cancelled.
bool AskName(const char* caption, size_t maxChars, char* name, size_t size);
// The range name dialog (caption "Range"); the name typed (at most 29
// characters) goes to `name`. False when cancelled.
bool AskRangeName(char* name, size_t size);
// The value input: `caption` as the caption and the label, the time entry
// set to `initial` in the project's unit. The value entered on OK, or -1
// when cancelled.
LONG AskTimeValue(ProjektInfo* project, LONG initial, const char* caption);
