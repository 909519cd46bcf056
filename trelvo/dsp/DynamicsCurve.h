// The shaping table of the distortion stage: 32768 signed 16-bit entries,
// entry i the output magnitude for input magnitude i on the 16-bit scale.
#pragma once

#include "host/base/Types.h"

// Builds the table for a curve kind (the shaping amount, -100..100; 0 = no
// table) and a curve parameter (the knee level in dB) into `old` when there
// is one, else into a new table (0x10000 bytes, class 34). Kind 0 frees
// `old` and gives null; a failed allocation gives null.
SHORT* BuildDynamicsCurve(LONG kind, LONG parameter, SHORT* old);
// Frees a table and clears the pointer.
void FreeDynamicsCurve(SHORT** table);
