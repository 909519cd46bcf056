// Punch recording and take objects in virtual projects: the punch-in and
// punch-out markers of a virtual project, the filter that lets only the
// part of a take between them be kept while the project plays (also in a
// cycle, every pass a take range, an object and an undo step of its own),
// the cutting of a track around a take, and the undo protection that lets
// a discarded punch take be undone as a whole.
#pragma once

#include "host/base/Types.h"

struct AudioInUnit;
struct ProjektInfo;
struct PlayListEntry;
struct RecordBufferRecord;
struct SampleInfo;

// Marker flags of the punch markers and their names.
enum : DWORD { MARKER_PUNCH_IN = 0x2000, MARKER_PUNCH_OUT = 0x4000 };
// Range flag of a range made by a punch (besides the take range flag).
enum : DWORD { RANGE_PUNCH = 0x10000 };
// Take object flags (the kind flags word; 0x20 also keeps the render off a take being recorded).
enum : DWORD { OBJ2_TAKE = 0x20, OBJ2_GROWING = 0x40, OBJ2_DETACHED = 0x80 };
// Punch states of a unit.
enum : LONG { PUNCH_IDLE = 1, PUNCH_PUNCHING = 2, PUNCH_OUT = 4 };

// The punch state of one record unit.
struct PunchUnitState {
  LONG pu_PunchIn;   // -1 when the marker is missing
  LONG pu_PunchOut;
  LONG pu_Position;  // of the next buffer in the virtual project
  LONG pu_Buffers;
  LONG pu_RangeStart;
  LONG pu_RangeEnd;
  LONG pu_Cycle;  // the range plays as a cycle (taken when the take began)
  LONG pu_State;
  LONG pu_Punches;
  LONG pu_FileIn[2];   // take file frames at the punch-in
  LONG pu_FileEnd[2];  // and at the end of the punch
  LONG pu_Serial[2];   // the objects grown for the file slots
};
PunchUnitState* GetPunchState(const AudioInUnit* unit);
// A take begins: every unit's punch state starts at the cursor `position`.
void ResetPunchStates(ProjektInfo* vip, LONG position);
// Punch mode: runtime option 0x4 of the option word.
bool IsPunchMode();

const char* SetPunchMarker(ProjektInfo* vip, int which);
void RemovePunchIn(ProjektInfo* vip);
void RemovePunchOut(ProjektInfo* vip);
void RemovePunchMarkers(ProjektInfo* vip);
PlayListEntry* FindMarkerWithFlag(ProjektInfo* project, DWORD flags);
void OrderPunchMarkers(ProjektInfo* vip);
LONG LatestPunchPosition(ProjektInfo* vip);

// 1 when the buffer is not to be written.
int PunchFilter(AudioInUnit* unit, RecordBufferRecord* rec);
void PunchTake(AudioInUnit* unit);
void FitTakeIntoTrack(ProjektInfo* vip, LONG firstTrack, LONG tracks, LONG position, LONG takeStart, LONG takeEnd);
// Whether any unit of the take recorded a punch of positive length.
bool AnyPunchRecorded();

// Take objects that grow while a take runs (not in punch mode): made at the
// record start on the first written buffers and extended after each one.
bool ObjectsGrowDuringRecording();
void GrowObjectsDuringRecording(ProjektInfo* vip);
void GrowTakeObjects(ProjektInfo* vip, AudioInUnit* unit, LONG length);
void CreateTakeObjects(AudioInUnit* unit, PlayListEntry** first, PlayListEntry** second);
// The object grown for a file slot of the unit, or null.
PlayListEntry* FindGrownObject(AudioInUnit* unit, int slot);

void TakeObjectReplaced(PlayListEntry* newObject, PlayListEntry* oldObject);
void TakeObjectDeleted(PlayListEntry* object);
LONG CountVipObjects(ProjektInfo* project);
void RemovePunchRanges(ProjektInfo* vip);
void ClearTakeFlags(ProjektInfo* vip);
void ClearUndoMarks(ProjektInfo* project);
void ProtectNewestUndoSnapshot(ProjektInfo* project);
void DeleteUndoAfterMark(ProjektInfo* project);
