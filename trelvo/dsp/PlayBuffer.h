// Play-buffer filling for wave projects: the play range and loop, reading
// the channels at the read position from their pages or files, wrapping
// around the loop or stopping at its end, backward play, varispeed through
// a resampler, channel muting, the buffer's peaks and the history of which
// sample was audible when; with the small playback controls the rest of the
// program calls (restart, set position, query position, the loop window).
#pragma once

#include "host/base/Types.h"

struct AudioOutUnit;
struct ProjektInfo;

// si_Flags2: the channel is read straight from its file rather than paged.
enum : DWORD { SF2_DIRECT_READ = 0x2 };

// Fills buffer `bufferIndex` of the unit (the next of its ring); 1 on
// success, 0 on failure. Without `finalFlag` the data stay in the unit's
// channel buffers. `peak` receives the right peak of the buffer.
int FillPlayBuffer(AudioOutUnit* unit, int finalFlag, LONG bufferIndex, LONG* peak);
// Takes the program-wide speed into the unit and notes a change of sign;
// always 1 for a unit that ignores the program-wide speed.
int PlaySpeedStep(AudioOutUnit* unit, int* directionChanged);
// Recomputes direction, range and loop; returns whether the loop is longer than 0.
int UpdatePlaySpan(AudioOutUnit* unit, int* restarted);
void ComputePlaySpan(ProjektInfo* project, LONG rangeStart, LONG rangeEnd, DWORD playFlags, LONG* start, LONG* end);
LONG GetPlayUnitPosition(AudioOutUnit* unit);

void RestartPlayback(ProjektInfo* project, int defer);
void RunDeferredRestart();
// Flag 2 updates the position text, flag 1 restarts playback there.
int SetPlayPosition(ProjektInfo* project, LONG frame, DWORD flags);

void SetLoopWindow(LONG start, LONG end);
void MoveLoopWindowToRange(ProjektInfo* project);
LONG GetLoopWindowStart();
LONG GetLoopWindowEnd();

void FlushDirectReadChannels(ProjektInfo* project);

// The reverse routines: `count` frames of a buffer in reverse order, in place.
void ReverseMono16(BYTE* buffer, LONG count);
void ReverseStereo16(BYTE* buffer, LONG count);
void ReverseFrames8(BYTE* buffer, LONG count);
void ReverseStereo24(BYTE* buffer, LONG count);
void ReverseMono24(BYTE* buffer, LONG count);

// Peak magnitudes of a buffer (bits 16, 24 or 32; 1 or 2 channels).
void MeasureBufferPeaks(const BYTE* buffer, LONG frames, LONG bits, LONG channels, LONG* left, LONG* right);

// ---- Program-wide values -------------------------------------------------------

extern LONG g_PreRollMillis;    // "PreRollMillis"
extern LONG g_PlayAll;          // the loop is the whole project
extern LONG g_BackToStart;      // a pending back-to-start request
extern LONG g_PositionHistoryOff;
extern LONG g_PlaybackEndReached;

// The position history: which frame was audible at which sample clock.
constexpr int kPositionHistorySize = 1000;
struct PlayedPosition {
  LONGLONG pp_Clock;
  LONG pp_Position;
};
// Copies the history, oldest first; returns the entries copied.
LONG GetPositionHistory(PlayedPosition* out, LONG max);
void ClearPositionHistory();
