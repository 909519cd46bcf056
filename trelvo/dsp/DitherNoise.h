// The dither noise table: 80,000 float noise values that sample pointers add
// to dithered 16-bit writes, read from a random start per block.
#pragma once

#include "host/base/Types.h"

constexpr LONG kDitherNoiseCount = 80000;

extern float g_DitherNoise[kDitherNoiseCount];

// Fills the table from the dither settings (type 1 none, 2 rectangular,
// 3 triangular; depth in bits).
void BuildDitherNoiseTable();
