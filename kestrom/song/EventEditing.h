// Structural edits of event lists: new launches and single events, deleting
// by marking and compacting, deleting with launched sequences, removing a
// position range through the folder tree, and copying events between lists
// of the same or another song with deep copies of launched sequences and
// data blocks.
#pragma once

#include <cstdint>

// CopyEvents flags.
enum : int {
  kCopyPostFirst = 0x001,
  kCopyPostWindow = 0x008,
  kCopyDeep = 0x040,
  kCopyNoMark = 0x080,
  kCopyCreateEmpty = 0x200,
  kCopyAll = 0x400,
  kCopyDeepSelected = 0x800,
  kCopyAtOrigin = 0x2000,
  kCopyRegionFiles = 0x4000,
};

// Set by any step that could not grow the song block.
bool& OutOfMemoryFlag();
// Set while undo and the clipboard copy: the copy's alerts stay quiet.
bool& CopyInProgress();
// Set when the audio play list must be rebuilt.
bool& PlayListStale();
// True while the current window is the global-list window.
bool& GlobalListWindowActive();
// A note length that new notes take instead of the default (0: none).
int32_t& NoteLengthOverride();

// What DeleteEvents remembers of the first sequence launch it deletes.
struct DeletedLaunchInfo {
  bool valid = false;
  int32_t songPosition = 0;
  char name[32] = {};
  int32_t instrument = 0;
  int16_t scoreStyle = 0;
  int32_t number = -1;  // the sequence, when it has a name of its own
};
DeletedLaunchInfo& DeletedLaunch();

uint8_t* InsertNewLaunch(int32_t folder, int32_t position, int32_t sequence, int track, bool post);
uint8_t* InsertEventIntoSeq(int table, int32_t entry, int32_t position, const uint8_t* source, bool post);
void ReplaceLaunchTarget(int32_t folder, int oldTrack, int newTrack, bool all);
int DeleteEvents(int table, int32_t entry, int flags);
void ClearAllEvents(int table, int32_t entry, int flags);
int CompactEvents(int table, int32_t entry, bool post);
int32_t ShiftEventPosition(uint8_t* event, int32_t amount);
int32_t CopyEvents(uint8_t* sourceSong, int sourceTable, int32_t sourceEntry, int destTable, int32_t destEntry,
                   int32_t shift, int flags);
int DeleteWithLaunchedSeqs(int32_t folder, bool post, bool all, bool report);
int DeleteSelectedLaunchesChecked(int32_t folder, bool post);
int DeleteSelectedLaunchesQuiet(int32_t folder, bool post);
// Range kill; `to` above 0x7F000000 counts as 0x7F000000.
void KillEventsInRange(int table, int32_t entry, int32_t from, int32_t to, int depth);
void KillOutsideSequences(int32_t sequence);
// Compaction after each list of a kill (on by default) and whether the last
// kill cleared anything.
bool& KillCompacts();
bool& KillClearedAny();
int32_t DuplicateDataBlock(uint8_t* song, int32_t entry);
int RememberLaunchInfo(const uint8_t* launch);

// The launch-family test (statuses 0x20 .. 0x2F).
inline bool IsLaunchEvent(const uint8_t* e) { return (e[0] & 0xF0) == 0x20; }
