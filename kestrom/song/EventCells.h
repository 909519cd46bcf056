// Event cells and event lists: the 6-byte cells behind every event-list
// object's header, the statuses with their cell counts, the launch event,
// the find functions, counts, cell insertion and the sort.
//
// A head cell's first word is position << 8 | status and never negative; a
// continuation cell's first word is negative; a first word of 0x7F000000 or
// more ends the list. Every walk also stops at the end of the used data of
// the song the list lies in, so a list without an end cell cannot run off.
#pragma once

#include <cstdint>

constexpr int32_t kBar1 = 0x960000;
constexpr int32_t kLowestPosition = 0x924000;
constexpr int32_t kLargestPosition = 0x7EFFFFFF;
constexpr uint32_t kContinuationCell = 0x80000000u;
constexpr uint32_t kDefaultNoteLengthCell = 0xFFFF1080u;  // 240 ticks, no release velocity
constexpr uint16_t kClearedEventData = 0x7F7F;
constexpr uint32_t kNoLoopEnd = 0x81000000u;
constexpr int32_t kAudioRegionLaunch = -96;  // the sequence argument that makes an audio region

constexpr uint8_t kStatusCycle = 0x10;
constexpr uint8_t kStatusDataBlock = 0x12;
constexpr uint8_t kStatusLaunch = 0x20;
constexpr uint8_t kStatusRegionLaunch = 0x24;
constexpr uint8_t kStatusTempo = 0x60;
constexpr uint8_t kStatusMeta = 0x70;
constexpr uint8_t kStatusNote = 0x90;
constexpr uint8_t kStatusControl = 0xB0;
constexpr uint8_t kStatusProgram = 0xC0;
constexpr uint8_t kStatusSysEx = 0xF0;

// The program's event-type names, eight characters per status nibble.
constexpr const char* kEventTypeNames =
    " Unused  CYCLE   LAUNCH  Pseudo3 P_FLAG  Fader   TRUMETA Meta    ------   Note   P-Press Control Program C-Press "
    "PitchBd SysEx  ";

inline uint8_t EventStatus(const uint8_t* e) { return e[0]; }
inline uint8_t EventData1(const uint8_t* e) { return e[5] & 0x7F; }
inline uint8_t EventData2(const uint8_t* e) { return e[4]; }
inline bool IsSelected(const uint8_t* e) { return (e[5] & 0x80) != 0; }
bool IsContinuationCell(const uint8_t* cell);
bool IsEndCell(const uint8_t* cell);

// The fixed number of cells of a status (0: none fixed).
int FixedCellCount(uint8_t status);

// The end cell of the list a cell lies in (or where the walk had to stop).
uint8_t* FindListEnd(const uint8_t* cell);
// The head at or after a cell (continuation cells skipped), or null at the end.
uint8_t* FirstHead(const uint8_t* cell);
// The head behind an event, or null at the end of the list.
uint8_t* NextEvent(const uint8_t* head);

uint8_t* FindNextEvent(uint8_t* list, int32_t positionLimit, int32_t value, int32_t mask, int data1, int data2);
uint8_t* FindLaunchEvent(uint8_t* list, int32_t sequence);
uint8_t* FindLaunchOfSeq(uint8_t* list, int32_t sequence);
// Remembers the parent's number in FoundParent().
uint8_t* FindParentLaunch(int32_t sequence);
int32_t& FoundParent();
uint8_t* FindFirstLaunch(uint8_t* list);
uint8_t* FindSelectedLaunch(uint8_t* list);
uint8_t* FindSelectedLaunchEvent(uint8_t* list);
uint8_t* FindSelectedSeqLaunch(uint8_t* list);
uint8_t* FindNextSeqLaunch(uint8_t* list);
uint8_t* FindSelectedLaunchOnTrack(uint8_t* list, int16_t minusTrack);
uint8_t* FindEventByStatus(uint8_t* list, uint8_t status);
uint8_t* FindEventByType(uint8_t* list, uint8_t type);
// With bit 0x8000 in the argument, the first selected event of any status.
uint8_t* FindSelectedEvent(uint8_t* list, int statusOrFlags);
uint8_t* FindSelectedByType(uint8_t* list, uint8_t type);
uint8_t* FindLastSelectedEvent(uint8_t* list);
uint8_t* FindEventAtPos(uint8_t* cell, int32_t position);
uint8_t* FindLastEventAtOrBefore(uint8_t* list, int32_t position);
uint8_t* FindSameEvent(uint8_t* list, int32_t firstWord, uint16_t bytes45);
int32_t FirstSelectedPos(uint8_t* list);
int GetEventCellCount(const uint8_t* head);
int32_t GetEventListLength(const uint8_t* cell);
int32_t GetSelectedListLength(const uint8_t* cell);

// Inserts n cells for a new event at a position (its status byte orders it
// among events of the same position); flag 1 posts update 130 with the
// event, flag 8 without, flag 2 leaves the further cells as they are.
uint8_t* InsertEventCells(uint8_t* object, int n, int32_t position, int flags);
uint8_t* FindOrInsertEvent(uint8_t* object, int32_t position, uint8_t status, int32_t mask, int data1, int data2,
                           int extraCells);
int InitLaunchEvent(uint8_t* cell, int track, int32_t sequence, int32_t instrument);

uint8_t* SortEvents(uint8_t* list, const uint8_t* follow);
uint8_t* SortSeqEvents(int32_t sequence);
// Moves an event with its continuation cells in front of the previous event
// (the event must not be the first of its list).
void MoveEventBefore(uint8_t* head);
void NoteSelectedEvent(uint8_t* cell, int count);

// The globals of the event layer.
struct SelectionMemoryRec {
  uint8_t* first;
  uint8_t* second;
};
SelectionMemoryRec& SelectionMemory();
struct LaunchDefaults {
  uint32_t params;     // copied into offsets 18 .. 21 of a new launch
  uint16_t lastShort;  // copied into offset 22
  uint8_t flags;       // byte 4 of a new launch
};
LaunchDefaults& DefaultLaunchParams();
// Set by quantizing: equal events sort by falling data byte.
bool& DescendingDataOrder();
// Set by a sort that moved anything.
bool& SortedFlag();
// Set while launches are re-packed (their sequences keep their channel).
bool& RepackInProgress();
