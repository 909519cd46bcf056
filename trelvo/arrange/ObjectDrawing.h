// The object drawing words of the arrangement (draw modes 1 to 4) and the
// drawing sizes derived from them.
#pragma once

#include "host/base/Types.h"

// Words 0 and 1 are the settings "ObjectDef1" and "ObjectDef2"; 2 and 3 are
// derived from them.
extern DWORD g_ObjectDefWords[4];
extern LONG g_ObjectSizeSets[4][4];

// Draw modes 3 and 4 from modes 1 and 2: (word AND 0x1240B400) OR 0x60010001.
void DeriveAltDrawModes();
// For each word: sizes 8, 10, 8, 12 with bit 0x80000, else 5, 7, 5, 7.
void DeriveObjectSizeSets();
