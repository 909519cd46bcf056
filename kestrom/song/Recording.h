// Recording into the song block: the record object is the last object and
// its event list ends at the end of the used data, so recorded cells are
// appended into the free space behind it; closing a take turns it into an
// ordinary sequence in a table-23 entry reserved before recording started
// and starts a new, empty record object behind it.
#pragma once

#include <cstdint>

constexpr int kReservedEntries = 16;

// Take status word: 0 nothing recorded, 1 no reserved entry left, 2 not
// enough room, 99 record object damaged.
enum : int { kTakeEmpty = 0, kTakeNoEntry = 1, kTakeNoRoom = 2, kTakeDamaged = 99 };

int PrepareRecordEntries();
int32_t TakeRecordEntry(bool claim);
int32_t NextClaimedEntry(int32_t* folderWord);
int IsReservedNumber(int32_t n);
int FewReservedLeft(int k);
bool RecordMemoryLow();
void AttachRecordTake();
void DetachRecordTake();
void CloseTake(int32_t length);

struct RecordState {
  int32_t entries[kReservedEntries + 1];  // -n free, +n claimed, -2 consumed; -1 ends
  int32_t instrument[kReservedEntries];
  int32_t folderWord[kReservedEntries];
  uint8_t* song = nullptr;  // the song the list belongs to
  int takeStatus = 0;
  int takeCount1 = 0, takeCount2 = 0;
  int nesting = 0;
  int32_t attachedEntry = -1;
};
RecordState& Recorder();
// The first 18 bytes of the record parameter block copied into each take.
uint8_t* RecordParameterBlock();
// The engine's current record defaults, given to each take.
struct RecordDefaultsRec {
  int16_t word94 = 0, word90 = 0, word116 = 0;
  uint8_t byte102 = 0, byte106 = 0, byte107 = 0;
};
RecordDefaultsRec& RecordDefaults();
