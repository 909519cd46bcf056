// Edits of the launched objects of a folder that the arrange window's
// mouse and functions use: dividing the selected objects at a position,
// moving one object, fitting lengths to the content, stretching the
// content of the selected objects to a new length, splitting sequences by
// MIDI channel onto new tracks, and keeping each launched sequence's start
// in song time in step with its launch.
#pragma once

#include <cstdint>

// Split flags: 0x20 repeats the division with the first piece's length
// while the pieces stay longer than 80 ticks; 0x01 keeps the second piece
// selected, 0x02 the first.
constexpr int kSplitRepeat = 0x20;
constexpr int kSplitSelectSecond = 0x01;
constexpr int kSplitSelectFirst = 0x02;
// Divides the selected sequence objects of a folder at a position (in the
// folder's time: its bar 1 at 0x960000); the number of objects divided.
int SplitObjects(int32_t folder, int32_t position, int flags);
// Called for each sequence a split divides, before the cut (the cut's
// place, flags 0) and for the second part after it (its start and end,
// flags 1): the editors keep the automation continuous there.
using SplitAutomationFn = int (*)(int32_t sequence, int32_t from, int32_t to, int flags);
inline SplitAutomationFn& SplitAutomationHook() {
  static SplitAutomationFn hook = nullptr;
  return hook;
}
// Moves one object by a position difference (its sequence's start with it).
void MoveLaunch(uint8_t* event, int32_t delta);
// Fits the selected objects' lengths to their content (mode 2 rounds to bars).
void FitSelectedLengths(int32_t folder, int mode);
// For every selected object: each event position p of its sequence becomes
// 0x960000 + (p - 0x960000) x new / old (whole ticks; outside 0 .. 0x7EF0FFFF
// it becomes 0x7EF10000), note lengths scaled the same and at least a tick.
// Nothing for old or new of 0 or below, or new equal to old.
int StretchSelectedContent(int32_t folder, int32_t oldLength, int32_t newLength);
// The scaled position of the stretch (as above).
int32_t StretchedPosition(int32_t position, int32_t oldLength, int32_t newLength);
// Gives each sequence launched in the folder the song-time start of its launch.
void SyncLaunchStarts(int32_t folder);
