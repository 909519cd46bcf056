// The commands that change a project's current range: the one primitive
// that replaces the range and redraws only what changed, the moves by kind
// of the keyboard and menus, the nudging of borders, the range history
// with its recall and the following of the range by the current display.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;
struct RangeInfo;

// Replaces *dst by src: the marks of every visible lane change by
// inversion (only the changed strips where both are ranges), then the
// rulers (or only the cursor marks) and the position fields follow.
void SetRange(ProjektInfo* project, RangeInfo* dst, const RangeInfo& src, int redrawPosition);
// The range from..to, or the cursor at from when to is not beyond it; both
// within 0 .. length; the history keeps the old range.
void SetRangeFromTo(ProjektInfo* project, LONG from, LONG to);

// Kinds of MoveRangeLeft and MoveRangeRight.
enum : LONG {
  RM_PAGE_CURSOR = 0,  // both ends by the step
  RM_PAGE_START = 1,   // the start by the step
  RM_PAGE_END = 2,     // the end by the step
  RM_TO_EDGE = 3,      // cursor to the range's start (left) or end (right)
  RM_EXTEND = 4,       // start to 0 (left) or end to the length (right)
  RM_FLIP = 5,         // the range by its own length, refused past the project
  RM_HOME_END = 6,     // cursor at 0 or at the end
  RM_ALL = 7,          // right: the whole project
  RM_STEP = 8,         // cursor at start + step
  RM_GOTO = 9,         // left: cursor at the step
};
void MoveRangeLeft(ProjektInfo* project, LONG kind, LONG step);
void MoveRangeRight(ProjektInfo* project, LONG kind, LONG step);
// The page step: a pixel's worth of samples of the current display (times
// 5 when `fast`), at least 1.
LONG PageMoveStep(const ProjektInfo* project, bool fast);

// which: 0 start left, 1 start right, 2 end left, 3 end right, by two
// pixels' worth of the current display (at least 1 sample).
void NudgeRangeBorder(ProjektInfo* project, LONG which);

// The newest history entry.
RangeInfo* GetRangeHistoryHead(ProjektInfo* project);
// Brings back the newest remembered range; the current one (a real range)
// goes to the first free place, so repeated recalls cycle.
void RecallRange(ProjektInfo* project);
// Channels of a fresh range from the newest history entry.
void FillRangeChannels(ProjektInfo* project, RangeInfo* range);

// Scrolls the current display so that the range start is in view (a
// twelfth of the span from the edges with the margin).
void FollowRange(ProjektInfo* project, bool withMargin);

// The range becomes a cursor at the play position (vertical extent and
// channels kept) while one is known; the newest history entry then takes
// the project's range in every case.
void CursorToPlayPosition(ProjektInfo* project);
// An end of the range at the position under the point of a display (none
// outside the displays). The start: a cursor, or an end not after the
// position, moves with it. The end: a real range's end goes there (a start
// not before it comes along); a cursor becomes cursor .. position when the
// position lies after it.
void SetRangeStartAtMouse(ProjektInfo* project, LONG x, LONG y);
void SetRangeEndAtMouse(ProjektInfo* project, LONG x, LONG y);
// n >= 1: the marker named n moves to the cursor (or the play position),
// or is made there; n = -1: a new marker named by the first free number.
// Other n (a name asked for) answer null, as a cancel does. The marker
// set or made, or null.
PlayListEntry* SetMarkerAtCursor(ProjektInfo* project, LONG n, bool atPlayPosition);

// Set by the mouse code while it drags the range: moves only keep the
// history then.
extern bool g_RangeDragActive;
