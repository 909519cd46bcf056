// Numbers as the program shows them in its texts.
#pragma once

#include "host/base/Types.h"

// Writes `value` in decimal digit groups of three separated by points
// ("2.097.152"), at most five groups: the first group takes every digit
// above the last four. The buffer holds at least 32 characters. Returns it.
char* FormatSampleCount64(LONGLONG value, char* buffer);
