// The per-object operations of virtual projects: one dispatcher that applies
// an operation code to the objects of a track, the object commands built on
// it (delete, extract, lock, duplicate, select, mute, colour, group, hotspot)
// and the group numbering rules.
//
// Every command is a no-op on a null project and touches only virtual
// projects; each ends with its redraw and undo snapshot.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Codes of ObjectOperation; a and b are positions unless said otherwise.
enum : LONG {
  OO_DELETE_SELECTED = 1,   // locked ones stay with "Flags4" bit 0x20
  OO_SELECT_SPAN = 2,       // start < b and a < end
  OO_DESELECT_SPAN = 3,     // result: one of them was selected
  OO_INVERT_SELECTION = 4,
  OO_LOCK = 5,
  OO_UNLOCK = 6,
  OO_SPLIT = 7,             // at a; b allows automatic crossfades
  OO_SET_HOTSPOT = 8,       // hotspot = a - start
  OO_DELETE_UNSELECTED = 9,
  OO_DUPLICATE = 10,
  OO_GROUP = 11,            // group a
  OO_UNGROUP = 12,
  OO_SELECT_GROUP = 13,     // group a (also 0)
  OO_BACK_COLOUR = 14,      // colour a
  OO_NAME = 15,             // a: the address of a terminated text
  OO_FORE_COLOUR = 18,      // colour a
  OO_SPLIT_RANGE_START = 20,
  OO_SPLIT_RANGE_END = 21,
};

// Applies `code` to every object the track holds when the walk starts, in
// list order, each once (objects made meanwhile are not visited), then
// recomputes the track's overlaps. Only OO_DESELECT_SPAN gives a result.
BOOL ObjectOperation(ProjektInfo* project, SampleInfo* track, LONG_PTR a, LONG b, LONG code);

// Unlinks the object from its track, releases its recording slot and its
// users count and returns it to the pool.
void DeleteTrackObject(SampleInfo* track, PlayListEntry* object);
// A selected copy directly behind the object, which is deselected. 1, or 0
// when the pool is empty.
int DuplicateObjectInPlace(ProjektInfo* project, SampleInfo* track, PlayListEntry* object);

// The project's modified count grows by one unless it stands for a wave
// project (status 0x4000000).
void MarkVipModified(ProjektInfo* project);

// Commands.
void DeleteSelectedObjects(ProjektInfo* project, int selected);  // 1 Delete Objects, 0 Extract Objects
void LockSelectedObjects(ProjektInfo* project);
void UnlockSelectedObjects(ProjektInfo* project);
void DuplicateSelectedObjects(ProjektInfo* project);
void SwitchObjectSelection(ProjektInfo* project);
// The colour dialog, then the colour on the selected objects; 0 when cancelled.
int SetObjectBackgroundColour(ProjektInfo* project);
int SetObjectForegroundColour(ProjektInfo* project);
void GroupSelectedObjects(ProjektInfo* project);
void UngroupSelectedObjects(ProjektInfo* project);
// Ungroups the selected objects of every track that is not locked.
void UngroupSelected(ProjektInfo* project);
void SetHotspot(ProjektInfo* project);
void SelectGroup(ProjektInfo* project, LONG group);
// Mode 0 unmutes the selected objects, 1 mutes them, 2 only looks. Result 0
// when none of them has a mute bit, 1 when all have both, 2 otherwise.
int MuteSelectedObjects(ProjektInfo* project, int mode);
// The Mute Objects command: mutes unless some selected object is muted.
void ToggleMuteSelectedObjects(ProjektInfo* project);
void SelectObjectsInRange(ProjektInfo* project);
void SelectObjectsInSpan(ProjektInfo* project, LONG from, LONG to, LONG firstTrack, LONG lastTrack);
// Deselects what meets [from, to) on every track; the track count.
LONG DeselectObjectsInRange(ProjektInfo* project, LONG from, LONG to);

// Group numbers: 1 to 59999, not used as group or saved group by any object
// of an open virtual project.
BOOL IsGroupNumberUsed(ProjektInfo* project, LONG group);
LONG GetFreeGroupNumber();
LONG NextFreeGroupNumber();
// A null project: every open virtual project counts.
BOOL IsGroupNumberUsedElsewhere(ProjektInfo* project, LONG group);
void ReplaceGroupNumber(ProjektInfo* project, LONG oldGroup, LONG newGroup);
void RenumberAllGroups(ProjektInfo* project);
// Copies and split parts (OF_RENUMBER) that share a group leave it together
// for one new group; the marks are cleared afterwards.
void RenumberNewGroups(ProjektInfo* project);
void ClearGroupRenumberMarks(ProjektInfo* project);

// Undo texts of the object commands.
enum : UINT {
  IDS_UNDO_REMOVE_OBJECTS = 546,
  IDS_UNDO_LOCK_OBJECTS = 547,
  IDS_UNDO_DUPLICATE_OBJECTS = 548,
  IDS_UNDO_UNLOCK_OBJECTS = 549,
  IDS_UNDO_SWITCH_SELECTION = 551,
  IDS_UNDO_SPLIT_OBJECTS = 552,
  IDS_UNDO_BACK_COLOUR = 553,
  IDS_UNDO_GROUP_OBJECTS = 554,
  IDS_UNDO_UNGROUP_OBJECTS = 555,
  IDS_UNDO_SET_HOTSPOT = 556,
  IDS_UNDO_FORE_COLOUR = 559,
  IDS_UNDO_TRIM_OBJECTS = 560,
  IDS_NO_RANGE_MARKED = 21266,
};
