/*
 * Manages the table entries set aside for takes and turns the record object at the end of the song
 * block into finished sequences. PrepareRecordEntries has to fill the list in gRec first, since
 * the functions that take or look up entries give up when gRec.song is a different song. CloseTake
 * then claims an entry, hangs the recorded object into it and builds a new record object behind
 * it, and NextClaimedEntry later hands out the claimed numbers. Attach and detach lend the open
 * record object a free entry without claiming it.
 */
#include "kestrom/song/Recording.h"

#include <cstring>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

RecordState MakeState() {
  RecordState s;
  s.entries[0] = -1;
  return s;
}
RecordState gRec = MakeState();
uint8_t gParams[30] = {};
RecordDefaultsRec gDefaults;

// Rebuilds the list from the table entries that point to the null object, which drops earlier
// claimed and consumed marks. Entry numbers are multiples of 4, so a stored -n cannot be mistaken
// for the marks -1 and -2. The return value counts beyond the 16 that are kept.
int CollectFree(uint8_t* song) {
  const uint32_t null = SectionPointer(song, kNullSection);
  int found = 0, kept = 0;
  for (int32_t n = 0; n + 4 <= TableSizeOf(song, kSeqTable); n += 4) {
    if (GetU32(TableStart(song, kSeqTable) + n) != null) continue;
    ++found;
    if (kept < kReservedEntries) gRec.entries[kept++] = -n;
  }
  gRec.entries[kept] = -1;
  return found;
}

int ListLength() {
  int n = 0;
  while (n < kReservedEntries && gRec.entries[n] != -1) ++n;
  return n;
}

}  // namespace

RecordState& Recorder() { return gRec; }
uint8_t* RecordParameterBlock() { return gParams; }
RecordDefaultsRec& RecordDefaults() { return gDefaults; }

int PrepareRecordEntries() {
  uint8_t* song = TopSong();
  if (!song || song != CurrentSong()) return -1;
  gRec.song = song;
  // The loop ends only when more than 16 entries are free. Each round asks for 32 more and then
  // collects again, so the list matches the table as it is now.
  while (CollectFree(song) <= kReservedEntries) {
    for (int i = 0; i < 32; ++i)
      if (!AllocTableEntry(kSeqTable, 0)) {
        AlertBox(1, "[3][Low memory situation!|(Not enough Masterpointers)][EXIT]");
        CollectFree(song);
        return -1;
      }
  }
  return 0;
}

// Finds the first free entry; 48, stored as -48, is returned as 48. Without claim the list stays
// as it is and the next call finds the same entry.
int32_t TakeRecordEntry(bool claim) {
  uint8_t* song = TopSong();
  if (CurrentInstrumentNumber() < 0 || !song || gRec.song != song) return -1;
  for (int i = 0; i < kReservedEntries && gRec.entries[i] != -1; ++i) {
    const int32_t v = gRec.entries[i];
    if (v >= 0 || v == -2) continue;  // claimed, consumed or entry 0
    if (claim) {
      gRec.entries[i] = -v;
      gRec.instrument[i] = CurrentInstrumentNumber();
      gRec.folderWord[i] = Get16(song + SongField::RecordTrack);
    }
    return -v;
  }
  return -1;
}

int32_t NextClaimedEntry(int32_t* folderWord) {
  if (gRec.song != CurrentSong()) return -1;
  for (int i = 0; i < kReservedEntries && gRec.entries[i] != -1; ++i) {
    if (gRec.entries[i] <= 0) continue;
    const int32_t n = gRec.entries[i];
    // The mark is -2 because -1 would end the list here and hide the entries behind it.
    gRec.entries[i] = -2;
    if (folderWord) *folderWord = gRec.folderWord[i];
    return n;
  }
  return -1;
}

// Gives 1 for a claimed number, -1 for one still free and 0 for a number not in the list.
int IsReservedNumber(int32_t n) {
  if (!gRec.song || gRec.song != CurrentSong() || n <= 0) return 0;
  for (int i = 0; i < kReservedEntries && gRec.entries[i] != -1; ++i) {
    if (gRec.entries[i] == n) return 1;
    if (gRec.entries[i] == -n) return -1;
  }
  return 0;
}

int FewReservedLeft(int k) {
  const int length = ListLength();
  if (length == 0) return 0;
  int free = 0;
  // With k = 2 the list -8, 12, -2, -16 has two free entries left, so the answer is 1.
  for (int i = 0; i < length; ++i) free += (gRec.entries[i] < 0 && gRec.entries[i] != -2) ? 1 : 0;
  return free <= k ? 1 : 0;
}

bool RecordMemoryLow() {
  uint8_t* song = TopSong();
  return song && UsedEnd(song) > BlockEnd(song) - 1792;
}

void AttachRecordTake() {
  uint8_t* song = TopSong();
  if (!song || song != CurrentSong() || Get16(song + SongField::RecordFolder) <= 0) return;
  const int32_t n = TakeRecordEntry(false);
  if (n <= 0) return;
  uint8_t* record = RecordObject(song);
  Put32(TableEntryAddress(song, kSeqTable, n), StoredAddress(song, record));
  Put32(record + SeqField::Parent, static_cast<uint32_t>(Get16(song + SongField::RecordFolder)));
  Put32(record + SeqField::TakeInstrument, static_cast<uint32_t>(CurrentInstrumentNumber()));
  gRec.attachedEntry = n;
}

void DetachRecordTake() {
  uint8_t* song = TopSong();
  if (!song || gRec.attachedEntry <= 0) return;
  uint8_t* entry = TableEntryAddress(song, kSeqTable, gRec.attachedEntry);
  // The entry goes back to the null object only while it still points to the record object; an
  // entry that has been given another object is left alone.
  if (entry && GetU32(entry) == SectionPointer(song, kRecordSection)) Put32(entry, SectionPointer(song, kNullSection));
  gRec.attachedEntry = -1;
}

void CloseTake(int32_t length) {
  uint8_t* song = TopSong();
  if (!song || gRec.nesting) return;
  ++gRec.nesting;
  uint8_t* record = RecordObject(song);
  uint8_t* headerEnd = record + GetU16(record + SeqField::HeaderSize);
  uint8_t* used = UsedEnd(song);
  // Nothing lies behind the header, so there is no take to close. This and the next two tests come
  // before an entry is claimed, so a refused take uses up none.
  if (headerEnd == used) {
    gRec.takeStatus = kTakeEmpty;
  } else if (headerEnd > used) {
    gRec.takeStatus = kTakeDamaged;
  } else if (used > BlockEnd(song) - 592) {
    gRec.takeStatus = kTakeNoRoom;
  } else {
    const int32_t n = TakeRecordEntry(true);
    if (n < 0) {
      gRec.takeStatus = kTakeNoEntry;
    } else {
      // Detaching must come before the entry is written and before the record section moves. The
      // claimed entry can be the attached one, and a later detach would find the take's address
      // there and reset it to the null object.
      DetachRecordTake();
      uint8_t* take = record;
      Put32(TableEntryAddress(song, kSeqTable, n), StoredAddress(song, take));
      Put32(take + SeqField::ObjectLength, static_cast<uint32_t>(used - take));
      // The new record object starts behind the take's end cell.
      uint8_t* next = used + kCellSize;
      SetSectionPointer(song, kRecordSection, StoredAddress(song, next));
      const uint8_t* tmpl = SequenceHeaderTemplate();
      std::memcpy(next, tmpl, kSequenceHeaderSize);
      Put32(next + SeqField::Length, 0x70000000);
      Put32(next + SeqField::TakeInstrument, static_cast<uint32_t>(CurrentInstrumentNumber()));
      Put16(next + 62, GetU16(tmpl + 62));
      uint8_t* end = next + kSequenceHeaderSize;
      Put32(end, kRecordEndCell);
      Put16(end + 4, 0);
      Put32(song + SongField::UsedEnd, StoredAddress(song, end));
      // The take becomes an ordinary sequence.
      Put32(take + SeqField::Length, static_cast<uint32_t>(length));
      // The parameter copy covers bytes 60 to 77, so word 64 is saved before it and word 62 is set
      // from the template after it.
      const uint16_t word64 = GetU16(take + 64);
      std::memcpy(take + 60, gParams, 18);
      Put16(take + 64, GetU16(gParams + 6) == 0 ? 0 : word64);
      Put16(take + 62, GetU16(tmpl + 62));
      uint8_t* instrument = SongAddress(song, GetU32(song + SongField::CurrentInstrument));
      if (instrument >= song && instrument < BlockEnd(song)) take[3] |= instrument[EnvField::MidiChannel] & 0x7F;
      Put16(take + 94, static_cast<uint16_t>(gDefaults.word94));
      take[102] = gDefaults.byte102;
      Put16(take + 90, static_cast<uint16_t>(gDefaults.word90));
      Put16(take + 116, static_cast<uint16_t>(gDefaults.word116));
      take[106] = gDefaults.byte106;
      take[107] = gDefaults.byte107;
      ++gRec.takeCount1;
      ++gRec.takeCount2;
      gRec.takeStatus = kTakeEmpty;
    }
  }
  --gRec.nesting;
}
