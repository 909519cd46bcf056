// The range editor: the start, length and end of a project's current range
// typed in samples, milliseconds, SMPTE time and bars at once. The range
// follows every entry while the dialog is open; only OK keeps it.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_RANGE_EDITOR_DIALOG = 113,
  // Rows samples, milliseconds, SMPTE and bars of the three columns.
  IDC_RE_START_SAMPLES = 205,
  IDC_RE_START_MILLIS = 206,
  IDC_RE_START_SMPTE = 207,
  IDC_RE_START_BARS = 689,
  IDC_RE_LENGTH_SAMPLES = 213,
  IDC_RE_LENGTH_MILLIS = 214,
  IDC_RE_LENGTH_SMPTE = 215,
  IDC_RE_LENGTH_BARS = 688,
  IDC_RE_END_SAMPLES = 217,
  IDC_RE_END_MILLIS = 218,
  IDC_RE_END_SMPTE = 219,
  IDC_RE_END_BARS = 220,
};

// Runs the dialog; unless it ended with OK the range is put back as it was.
void RunRangeEditor(ProjektInfo* project);
