/*
 * Frees an object's extra record and clears the pointer, so a repeated call does nothing.
 */
#include "trelvo/arrange/ObjectExtra.h"

#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"

void FreeObjectExtra(PlayListEntry* object) {
  if (!object || !object->ple_Extra) return;
  MyGlobalFree(object->ple_Extra, object->ple_Extra->oe_Bytes, 23);
  object->ple_Extra = nullptr;
}
