// The dialogs that act on the selected objects of a virtual project as a
// whole: renaming, multiple copies and moving to a typed start, with the
// operations they run and the name search of the object list.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;

enum : int {
  IDD_OBJECT_NAME = 121,
  IDD_MULTI_OBJECT = 162,
  IDD_MOVE_OBJECTS = 1552,
  IDC_OBJECT_NAME_EDIT = 101,
  IDC_MULTI_COUNT = 263,
  IDC_MULTI_GROUP = 264,
  IDC_TIME_SAMPLES = 205,
  IDC_TIME_MILLISECONDS = 206,
  IDC_TIME_SMPTE = 207,
  IDC_TIME_BARS = 689,
  IDC_DURATION_SAMPLES = 213,
  IDC_DURATION_MILLISECONDS = 214,
  IDC_DURATION_SMPTE = 215,
  IDC_DURATION_BARS = 688,
  IDD_MOVE_STEP_WIDTHS = 306,
  IDC_STEP2_SAMPLES = 208,
  IDC_STEP2_MILLISECONDS = 209,
  IDC_STEP2_SMPTE = 210,
  IDC_STEP2_BARS = 212,
  IDD_LOCK_OPTIONS = 170,
  IDC_LOCK_MOVING = 277,
  IDC_LOCK_VOLUME = 278,
  IDC_LOCK_FADES = 280,
  IDC_LOCK_LENGTH = 281,
  IDD_PAUSE_LENGTH = 1555,
  IDC_PAUSE_GROUP = 606,
  IDC_PAUSE_CD = 607,
};

// What a locked object refuses ("Flags").
enum : DWORD {
  kLockMoving = 0x8000,
  kLockVolume = 0x10000,
  kLockFades = 0x20000,
  kLockLength = 0x40000,
};
constexpr int kObjectNameChars = 29;

// Every selected object takes the name; the undo step "Change Object Name".
void RenameObjects(ProjektInfo* project, const char* name);
// The name dialog, starting with the first selected object's name; OK
// renames the selected objects. 0 when cancelled or not a VIP.
int RenameSelectedObjects(ProjektInfo* project);

// Each selected object gets `count` copies, copy k moved by k x delta;
// with `group` the objects and their copies share a new group and are the
// selection. The undo step "Copy multiple Objects". 0 when the object pool
// ran out (the copies made stay).
int CopyObjectsMultipleBy(ProjektInfo* project, LONG count, LONG delta, int group);
// The span of the selection: its largest end minus its smallest start.
LONG SelectionSpan(ProjektInfo* project);
// The multiple copy dialog: number, grouping, delta and duration.
int CopyObjectsMultiple(ProjektInfo* project);

// Every selected object starts at `start` (within the project) and keeps
// its length; no undo step.
void MoveSelectedObjectsTo(ProjektInfo* project, LONG start);
// The dialog of the new start; 0 when cancelled or nothing is selected.
int MoveObjectsTo(ProjektInfo* project);

// Selects the objects whose name holds the text (letters in any case) and
// deselects the others; returns how many are selected.
LONG SelectObjectsByName(ProjektInfo* project, const char* text);

// Keeps an object's original time with its content: adds delta to a set
// stamp (never below 0). 0 for an object without a stamp.
int ShiftObjectTimeStamp(PlayListEntry* object, LONGLONG delta);

// The dialog of the two step widths of the keyboard moves, shown in the
// project's time units; OK keeps both. 0 when cancelled.
int EditMoveStepWidths(ProjektInfo* project);

// The lock definitions dialog: the four refusals of locked objects. 0 when
// cancelled.
int EditLockOptions();
// The pause length dialog (a given text replaces the window and group
// titles): the length typed, or `length` when cancelled.
LONG AskPauseLength(ProjektInfo* project, LONG length, UINT titleText);
// Every selected object moves to its recording time: its stamp, else the
// time of the take its source plays; the project grows when one ends
// beyond it. The undo step "Object to Record Position"; 0 when none moved.
int ObjectsToOriginalTime(ProjektInfo* project);
// Asks each selected object's recording time in turn (the time entry shows
// its start) and keeps it as the object's stamp, with its track as the take
// track. Cancel ends the questions; those answered stay. The undo step
// "Object to Record Position"; 0 when none was set.
int SetObjectsOriginalTime(ProjektInfo* project);
