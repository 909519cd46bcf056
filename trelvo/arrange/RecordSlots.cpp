/*
 * Passes the OF2_RECORD_SLOT bit from one playlist object to another or clears it; only flag bits
 * on the objects change here, and null objects are left alone.
 */
#include "trelvo/arrange/RecordSlots.h"

#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/store/PlayListEntry.h"

void MoveRecordSlotBinding(ProjektInfo*, PlayListEntry* newObject, PlayListEntry* oldObject) {
  if (!newObject || !oldObject || !(oldObject->ple_Flags2 & OF2_RECORD_SLOT)) return;
  newObject->ple_Flags2 |= OF2_RECORD_SLOT;
  oldObject->ple_Flags2 &= ~static_cast<DWORD>(OF2_RECORD_SLOT);
  oldObject->ple_Flags &= ~static_cast<DWORD>(OF_LOCKED);
}

void ReleaseRecordSlot(PlayListEntry* object) {
  if (object) object->ple_Flags2 &= ~static_cast<DWORD>(OF2_RECORD_SLOT);
}
