// The play position display: buffers are rendered well before they are
// heard, so the display follows the play clock (the audible position,
// extrapolated from the last measurement of the sync unit) through the
// time-stamped position and meter entries the render queued. On every tick
// of the main frame's timer the play cursor and the time displays move to
// the audible position, the sections of the views follow it page-wise or
// centred, and the track meters are fed. Also the small "Preload" dialog
// shown between the preload and the start of playback.
#pragma once

#include "host/base/Types.h"

struct AudioOutUnit;
struct MeterEntryValues;
struct ProjektInfo;

enum : int { IDD_PRELOAD = 159 };
// The project's flag word: the range display follows the play position.
enum : DWORD { PROJECT_RANGE_DISPLAY = 0x200000 };

// The audible position now, in samples of the clock's rate.
LONGLONG GetPlayClockPosition();
void UpdatePlayPosition(AudioOutUnit* unit);
// The main frame's timer tick: the display follows the sync unit of the
// playing project; once playback has ended the cursor line is taken away
// and the time fields show the range again.
void UpdatePlayPositionTick();
void DrawPlayCursor(AudioOutUnit* unit);
// The level report of one output as the display takes it: a master entry of
// the output the visualisation follows (the one that drives playback while
// it follows "Master", else that device) goes to its playback levels with
// its sums of squares; track entries and other outputs do not.
void ReportTrackLevels(const MeterEntryValues& entry);
void ClearPendingPositionLists();
// The modal "Preload" dialog; playback starts when the user closes it.
void ShowPreloadDialog();

// The play position a view of the project draws as its cursor line: the
// position of the project's play unit while playback runs, else -1.
LONG GetPlayCursorPosition(const ProjektInfo* project);

// The last position shown (samples) and its time in milliseconds; the
// position of the cursor line being drawn (-1 when none).
LONG GetDisplayedPlayPosition();
double GetDisplayedPlayMs();
LONG GetDrawnCursorPosition();

// Where a section of width `width` starting at `start` goes so that the
// play position `a` stays visible: page-wise (one twelfth of the width kept
// ahead, forward or backward) or centred, within 0 and `length`; `end`
// receives the section's new end.
LONG FollowSection(LONG start, LONG width, LONG a, LONG length, bool pageMode, bool backward, LONG* end);
