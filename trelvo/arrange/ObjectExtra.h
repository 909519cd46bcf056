// The extra record of an object (allocation class 23).
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;

struct ObjectExtra {
  LONG oe_Bytes;  // size of the record as allocated
};

// Frees the object's extra record, when it has one.
void FreeObjectExtra(PlayListEntry* object);
