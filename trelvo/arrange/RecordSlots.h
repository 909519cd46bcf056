// The objects' side of the recording slots: an object bound to a slot
// carries OF2_RECORD_SLOT; the binding moves to the part of a split object
// that records on, and goes when the object goes.
#pragma once

struct PlayListEntry;
struct ProjektInfo;

// When the old object is bound, the new one takes the binding; the old one
// loses its binding bit and its lock bit.
void MoveRecordSlotBinding(ProjektInfo* project, PlayListEntry* newObject, PlayListEntry* oldObject);
// The slot lets the object go.
void ReleaseRecordSlot(PlayListEntry* object);
