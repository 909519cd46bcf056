// The number entry dialog: a caption and a prompt from the string table and
// one whole number, given and returned.
#pragma once

#include "host/base/Types.h"

enum : int { IDD_NUMBER_INPUT = 2126, IDC_NUMBER_PROMPT = 1000, IDC_NUMBER_VALUE = 1001 };

// Nonzero on OK with the number typed (text that is no number leaves the
// value as it was given).
int NumberDialog(UINT captionId, UINT promptId, LONG* value);
