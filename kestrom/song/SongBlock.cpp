/*
 * Keeps a song as one memory block, in which tables of stored addresses lead to objects, and edits
 * that block in place. Stored addresses count from kSongVirtualBase, so they hold wherever the
 * block lies; the table accessors check them and turn them into pointers. Creating, growing,
 * copying, moving and deleting objects all come down to ins, which shifts the data behind a place
 * and corrects the addresses, editor pointers and play tracks that point there. StructLock and
 * StructUnlock bracket such edits, nest by a count and keep the engine off the song meanwhile. An
 * insertion can make plain pointers into the song stale, so code that goes on afterwards works
 * from offsets or looks the entry up again.
 */
#include "kestrom/song/SongBlock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/Recording.h"
#include "kestrom/song/SongCheck.h"

namespace {

uint8_t* gCurrentSong = nullptr;
// Read by the engine pass on the timer thread.
std::atomic<uint8_t*> gEngineSong{nullptr};
uint8_t* gTopSong = nullptr;
// Used as a count: NewObject raises and lowers it around an insertion, and while it is not zero
// QuietAlert answers with the default button without showing a box.
int16_t gQuiet = 0;
int16_t gFailedOperation = 0;
int16_t gSongChanged = 0;
// Nesting depth of the structure lock. Insertions at depth 0 raise an alert in ins, and the song
// is handed back to the engine when the depth returns to 0.
int16_t gStructLevel = 0;
// Plain pointers, which ins shifts together with the data when they point into the current song at
// or behind the changed place.
uint8_t* gEditorPointers[4] = {nullptr, nullptr, nullptr, nullptr};
// Holds four saved cursors; a fifth nested push overwrites the oldest.
CursorId gCursorRing[4] = {0, 0, 0, 0};
int gCursorIndex = 0;

uint8_t* MakeTemplate() {
  static uint8_t t[kSequenceHeaderSize] = {};
  Put16(t + SeqField::HeaderSize, kSequenceHeaderSize);
  t[SeqField::Check] = 14;
  std::memcpy(t + SeqField::Name, " *recording", 12);
  Put32(t + SeqField::Length, 0x70000000);
  return t;
}

uint8_t* SongEnd(uint8_t* song) { return song + SongBlockSize(song); }

bool InSong(uint8_t* song, const uint8_t* p) { return song && p >= song && p < SongEnd(song); }

// The limit of list walks in a song: its used data and the end cell there.
const uint8_t* SongCellLimit(uint8_t* song) {
  uint8_t* blockEnd = BlockEnd(song);
  uint32_t used = GetU32(song + SongField::UsedEnd);
  // A used end from a damaged header, before the tables or past the block, is not followed: the
  // whole block becomes the limit.
  if (used < kSongVirtualBase + kSongHeaderSize || used > GetU32(song + SongField::BlockEnd)) return blockEnd;
  return std::min<const uint8_t*>(SongAddress(song, used) + kCellSize, blockEnd);
}

// Stored addresses from `from` up to (not including) `to` that point at or
// behind `at` move by `count`.
void RelocateWords(uint8_t* from, uint8_t* to, uint32_t at, int32_t count) {
  for (uint8_t* p = from; p + 4 <= to; p += 4) {
    // The comparison includes the place itself, so an object that starts exactly there moves too.
    // With count 8 and a place at base + 100, a word of base + 100 becomes base + 108 and base +
    // 96 stays. A negative count works through unsigned wraparound, and empty words (0) stay below
    // the place.
    uint32_t v = GetU32(p);
    if (v >= at) Put32(p, v + static_cast<uint32_t>(count));
  }
}

// Moves the play tracks' event pointers with an insertion or removal.
void RelocPlayTracks(uint8_t* address, int32_t count, uint8_t* usedEnd) {
  uint8_t* engine = EngineSong();
  uint8_t savedBusy = 0;
  // The engine song may be another block than the one being edited, so its busy state is saved and
  // restored here separately from the structure lock.
  if (engine) {
    savedBusy = SongBusy(engine);
    SetSongBusy(engine, 255);
  }
  bool stopped = false;
  PlayTrack& head = PlayTrackList();
  for (PlayTrack* t = head.next; t != &head; t = t->next) {
    if (!t) {
      AlertFormat(1, "[1][Internal Situation happened:|Track is zero|in RelocPlayTracks|%][Exit]",
                  {engine ? savedBusy : 99});
      break;
    }
    if (!(t->flags30 & kPlayTrackActive) || !(t->flags52 & kPlayTrackInSong)) continue;
    // Tracks that play data of another block, or data in front of the change, keep their pointers.
    if (t->event < address || t->event >= usedEnd) continue;
    // On a removal the event itself may vanish. With count -24 at address A, events from A to A +
    // 23 are gone and their tracks get the no-op handler, while an event at A + 24 moves to A and
    // plays on.
    if (count < 0 && t->event < address - count) {
      t->handler = NoOpCallback;
      stopped = true;
    }
    t->event += count;
  }
  if (engine) SetSongBusy(engine, savedBusy);
  if (stopped) {
    EngineCommand(1);
    EngineCommand(4);
  }
}

// Entry numbers are byte offsets in a table, not indices: the third entry has number 8. The result
// is -1 when the entry lies in no table.
int32_t TableOfEntryNumber(uint8_t* song, const uint8_t* entry, int* table) {
  int t = TableOfEntry(song, entry);
  *table = t;
  return t < 0 ? -1 : static_cast<int32_t>(entry - TableStart(song, t));
}

uint8_t* EntryZeroObject(uint8_t* song) { return SongTableEntryOrNullOf(song, kEnvTable, 0); }

// A freed instrument entry falls back to the object of entry 0, entries of other tables to the
// null object. seqempty reports both as unused (2), so the two functions must agree on this.
void ReleaseEntry(uint8_t* song, int table, uint8_t* entry) {
  uint8_t* target = table == kEnvTable ? EntryZeroObject(song) : NullObject(song);
  Put32(entry, StoredAddress(song, target));
}

int16_t HeaderSizeWord(const uint8_t* object) { return Get16(object + SeqField::HeaderSize); }

// A block of 0x8000 bytes or more cannot give its size in the first word; that word then holds
// this marker and the size is the 32-bit value at offset 4.
bool IsLargeBlock(const uint8_t* object) { return GetU16(object) == kLargeBlockWord; }

}  // namespace

// ---- Program-wide state ------------------------------------------------------------

uint8_t* CurrentSong() { return gCurrentSong; }
uint8_t* EngineSong() { return gEngineSong.load(std::memory_order_acquire); }
uint8_t* TopSong() { return gTopSong; }
void SetEngineSong(uint8_t* song) {
  gEngineSong.store(song, std::memory_order_release);
  WaitForEnginePass();  // a pass that began with the old song ends first
}
void SetTopSong(uint8_t* song) { gTopSong = song; }
void ClearCurrentSong() { gCurrentSong = nullptr; }
int16_t& QuietWord() { return gQuiet; }
int16_t& FailedOperationWord() { return gFailedOperation; }
int16_t& SongChangedWord() { return gSongChanged; }
uint8_t*& EditorPointer(int i) { return gEditorPointers[i & 3]; }
uint8_t* SequenceHeaderTemplate() {
  static uint8_t* t = MakeTemplate();
  return t;
}

int16_t QuietAlert(int defaultButton, const char* text) {
  if (gQuiet) return static_cast<int16_t>(defaultButton);
  return AlertBox(defaultButton, text);
}

// ---- Layout checks -------------------------------------------------------------------

bool SongLayoutValid(const uint8_t* song, uint32_t handleSize) {
  // The smallest block holds the header, the null and the record object as empty sequences, the
  // insertion reserve and the slack.
  if (handleSize < kSongHeaderSize + 2 * kEmptySequenceSize + kInsertReserve + kSongSlack ||
      handleSize > kMaxSongBlockSize)
    return false;
  const uint32_t first = kSongVirtualBase + kSongHeaderSize;
  const uint32_t blockEnd = kSongVirtualBase + handleSize - kSongSlack;
  if (SectionPointer(song, 0) != first) return false;
  // Section pointers may be equal, which means an empty table, but they never fall, and they keep
  // to steps of 4 from the base. TableSizeOf and the walks over the master pointers rely on this.
  uint32_t previous = first;
  for (int k = 0; k <= kNullSection; ++k) {
    uint32_t p = SectionPointer(song, k);
    if (p < previous || p > blockEnd || (p - kSongVirtualBase) % 4 != 0) return false;
    previous = p;
  }
  uint32_t null = SectionPointer(song, kNullSection), record = SectionPointer(song, kRecordSection);
  if (record < null + kEmptySequenceSize || record % 2 != 0) return false;
  // The used data ends at the record object's end cell, and insertions keep
  // the reserve behind it: the end cell itself lies in the reserve.
  return static_cast<uint64_t>(record) + kSequenceHeaderSize + kInsertReserve <= blockEnd;
}

bool RelocateSong(uint8_t* song) {
  uint32_t base = GetU32(song + SongField::BaseAddress);
  // Cleared before the base is looked at, so it is 0 afterwards even when no address has to move.
  Put16(song + SongField::Word412, 0);
  if (base == kSongVirtualBase) return true;
  // A base of 0 needs no shift: the stored addresses stay as they are and just the base is
  // entered.
  if (base == 0) {
    Put32(song + SongField::BaseAddress, kSongVirtualBase);
    return true;
  }
  if (GetU16(song + SongField::SectionCountWord) != kSectionCount) {
    AlertBox(1, "[3][Wrong Version!][ABORT]");
    return false;
  }
  // Unsigned wraparound makes one addition serve both directions: a word of base + 0x500 becomes
  // kSongVirtualBase + 0x500 whichever base is higher.
  uint32_t diff = kSongVirtualBase - base;
  for (int k = 0; k < kSectionCount; ++k) SetSectionPointer(song, k, SectionPointer(song, k) + diff);
  // The master pointers lie from the header's end up to the null object; a
  // null object the block cannot hold ends the walk at the block.
  uint32_t null = SectionPointer(song, kNullSection);
  uint32_t limit = std::min<uint32_t>(null - kSongVirtualBase, SongBlockSize(song));
  for (uint32_t off = kSongHeaderSize; off + 4 <= limit; off += 4) {
    uint32_t v = GetU32(song + off);
    if (v) Put32(song + off, v + diff);
  }
  // Entering the new base makes a second call return early; without it the addresses would be
  // shifted twice.
  Put32(song + SongField::BaseAddress, kSongVirtualBase);
  return true;
}

bool SetCurrentSongBlock(uint8_t* block, uint32_t handleSize) {
  if (!block || handleSize < kSongHeaderSize + kSongSlack || handleSize > kMaxSongBlockSize) {
    gCurrentSong = nullptr;
    return false;
  }
  // The block end follows from the real size of the handle and replaces whatever the block held
  // there.
  Put32(block + SongField::BlockEnd, kSongVirtualBase + handleSize - kSongSlack);
  gCurrentSong = block;
  // The order matters: SongLayoutValid compares with addresses counted from kSongVirtualBase, so
  // relocation comes first, and clearrec runs after the layout has passed. The block is already
  // current by then and stays so when a check fails, so the caller must act on a false result.
  if (!RelocateSong(block) || !SongLayoutValid(block, handleSize)) return false;
  StructLock();
  bool ok = clearrec();
  StructUnlock();
  return ok;
}

// Makes a block current without relocating, checking or clearing anything. Its addresses must
// already count from kSongVirtualBase.
void AttachSongBlock(uint8_t* block, uint32_t handleSize) {
  if (!block || handleSize < kSongHeaderSize + kSongSlack || handleSize > kMaxSongBlockSize) {
    gCurrentSong = nullptr;
    return;
  }
  Put32(block + SongField::BlockEnd, kSongVirtualBase + handleSize - kSongSlack);
  gCurrentSong = block;
}

// ---- Tables --------------------------------------------------------------------------

uint8_t* EntryObject(uint8_t* song, const uint8_t* entry) {
  uint32_t v = GetU32(entry);
  uint32_t null = SectionPointer(song, kNullSection), record = SectionPointer(song, kRecordSection);
  // An address outside the range from the null to the record object reads as the null object, so a
  // damaged entry looks unused. Within that range it is not tested whether an object really starts
  // there.
  if (v < null || v > record) return NullObject(song);
  return SongAddress(song, v);
}

uint8_t* TableEntryAddress(uint8_t* song, int table, int32_t number) {
  if (!song || table < 0 || table >= kTableCount || number < 0) return nullptr;
  uint32_t start = SectionPointer(song, table), end = SectionPointer(song, table + 1);
  // The number is compared with the table's size before it is subtracted, so the unsigned
  // difference cannot wrap. In a table of 12 bytes number 8 leaves 4 bytes and passes, 9 leaves 3
  // and fails. Multiples of 4 are not enforced here; functions that write check that themselves.
  if (end < start || static_cast<uint32_t>(number) > end - start || end - start - static_cast<uint32_t>(number) < 4)
    return nullptr;
  // A table never reaches past the null object.
  if (start + static_cast<uint32_t>(number) + 4 > SectionPointer(song, kNullSection)) return nullptr;
  return SongAddress(song, start) + number;
}

int32_t TableSizeOf(uint8_t* song, int table) {
  if (!song || table < 0 || table >= kTableCount) return 0;
  return static_cast<int32_t>(SectionPointer(song, table + 1) - SectionPointer(song, table));
}

int TableOfEntry(uint8_t* song, const uint8_t* entry) {
  for (int t = 0; t < kTableCount; ++t)
    if (entry >= TableStart(song, t) && entry < TableStart(song, t + 1)) return t;
  return -1;
}

// For these objects the size word covers just the header and the events follow it up to an end
// cell. For others the size covers the whole object, so length, copy and duplicate branch on this.
bool IsEventListObject(int table, int32_t number) {
  return table == kGlobalListTable || table == kTempoTable || table == 16 || table == 22 || table == kSeqTable ||
         (table == kAudioConfigTable && (number == 16 || number == 76));
}

uint8_t* SongTableEntryOf(uint8_t* song, int table, int32_t number) {
  uint8_t* entry = TableEntryAddress(song, table, number);
  return entry ? EntryObject(song, entry) : nullptr;
}

// Differs from SongTableEntryOf for a number outside the table: the result is the null object
// instead of nullptr, so callers can read it like an unused entry. Without a song it is still
// nullptr.
uint8_t* SongTableEntryOrNullOf(uint8_t* song, int table, int32_t number) {
  if (!song) return nullptr;
  uint8_t* entry = TableEntryAddress(song, table, number);
  return entry ? EntryObject(song, entry) : NullObject(song);
}

uint8_t* SeqTableEntry(int table, int32_t number) { return SongTableEntryOf(gCurrentSong, table, number); }
uint8_t* SeqTableEntryOrNull(int table, int32_t number) { return SongTableEntryOrNullOf(gCurrentSong, table, number); }
// Reads the engine's song, unlike the functions around it, which read the current one.
uint8_t* TableSlotOrNull(int table, int32_t number) { return SongTableEntryOrNullOf(EngineSong(), table, number); }
uint8_t* GetSeq(int32_t number) { return SeqTableEntryOrNull(kSeqTable, number); }
uint8_t* GetSeqEntry(int32_t number) { return SeqTableEntry(kSeqTable, number); }

uint8_t* GetEnvObject(int32_t number) {
  if (!gCurrentSong) return nullptr;
  // The mask drops the sign bit and the two lowest bits, so the number becomes a multiple of 4
  // from 0 to 0x7FFC: 0x8005 gives 4. A number beyond the table falls back to entry 0.
  uint8_t* entry = TableEntryAddress(gCurrentSong, kEnvTable, number & 0x7FFC);
  return entry ? EntryObject(gCurrentSong, entry) : EntryZeroObject(gCurrentSong);
}

uint8_t* GetPlayingEnvObject(int16_t number) {
  uint8_t* song = EngineSong();
  if (!song) return nullptr;
  uint8_t* entry = TableEntryAddress(song, kEnvTable, number);
  return entry ? EntryObject(song, entry) : EntryZeroObject(song);
}

int32_t TableSize(int table) { return TableSizeOf(gCurrentSong, table); }

int32_t FindTableEntryOf(uint8_t* song, int table, const uint8_t* object) {
  if (!song || table < 0 || table >= kTableCount) return -1;
  int32_t size = TableSizeOf(song, table);
  uint32_t stored = StoredAddress(song, object);
  uint8_t* start = TableStart(song, table);
  // The first match wins where several entries share an object; searching for the null object thus
  // finds the first unused entry.
  for (int32_t n = 0; n + 4 <= size; n += 4)
    if (GetU32(start + n) == stored) return n;
  return -1;
}

int32_t FindTableEntry(int table, const uint8_t* object) { return FindTableEntryOf(gCurrentSong, table, object); }

uint8_t* GetTrackEntry(int32_t folder, int n) {
  uint8_t* seq = GetSeq(folder);
  // Track entries are counted from 1, and the size check below takes the product in 64 bits so
  // that a large n cannot overflow it.
  if (!seq || n < 1) return nullptr;
  int32_t tracks = Get16(seq + SeqField::TrackListSize);
  if (static_cast<int64_t>(n) * kTrackEntrySize > tracks) return nullptr;
  uint8_t* entry = seq + SeqField::Parent + kTrackEntrySize * n;
  // The track list is part of the header: an entry beyond it is damage.
  if (entry + kTrackEntrySize > ObjectEvents(seq)) return nullptr;
  return entry;
}

uint8_t* ObjectEvents(uint8_t* object) {
  uint16_t header = GetU16(object + SeqField::HeaderSize);
  // A size word below 4 or with its top bit set gives no usable header; the events are then taken
  // to start 2 bytes into the object.
  if (header < 4 || header >= 0x8000) header = 2;
  uint8_t* first = object + header;
  // A header that reaches past the used data leaves an empty list: the walk
  // starts at the end cell there.
  for (uint8_t* song : {gCurrentSong, EngineSong(), gTopSong}) {
    if (!InSong(song, object)) continue;
    const uint8_t* limit = SongCellLimit(song);
    if (first + kCellSize > limit) return const_cast<uint8_t*>(limit) - kCellSize;
    break;
  }
  return first;
}

const uint8_t* CellLimit(const uint8_t* cell) {
  for (uint8_t* song : {gCurrentSong, EngineSong(), gTopSong})
    if (InSong(song, cell)) return SongCellLimit(song);
  return nullptr;
}

// Returns 0 for an object with events, 1 for one without events or a large block, 2 for an unused
// entry and 3 for a number outside the table. Callers depend on the order: above 1 there is no
// object of its own to delete.
int seqempty(uint8_t* song, int table, int32_t number) {
  if (number < 0) {
    AlertBox(1, "[1][Illegal index in seqempty][Exit]");
    return 3;
  }
  uint8_t* entry = TableEntryAddress(song, table, number);
  if (!entry) return 3;
  uint8_t* object = EntryObject(song, entry);
  if (object == NullObject(song)) return 2;
  // An instrument entry that shares the object of entry 0 owns nothing and counts as unused; entry
  // 0 itself is exempt, as it would otherwise match itself.
  if (table == kEnvTable && number != 0 && object == EntryZeroObject(song)) return 2;
  if (IsLargeBlock(object)) return 1;
  int16_t size = HeaderSizeWord(object);
  if (size < 0) {
    if (table == kAudioConfigTable && number == 208) return 1;
    // A negative size word is repaired from the object's span.
    int32_t span = ObjectSpan(song, object);
    // A span of 600 bytes becomes the size 600; one that does not fit a positive word, such as
    // 40000, is replaced by 0x1000. The check for events then goes on with the repaired size.
    int16_t fixed = static_cast<int16_t>(span >= 2 && span <= 0x7FFF ? span : 0x1000);
    AlertFormat(1, "[1][Fixing Object Size:| % -> %][OK]", {size, fixed});
    Put16(object + SeqField::HeaderSize, static_cast<uint16_t>(fixed));
  }
  const uint8_t* first = ObjectEvents(object);
  const uint8_t* limit = SongCellLimit(song);
  if (first + kCellSize > limit) return 1;
  return Get32(first) >= kEndCell ? 1 : 0;
}

int SeqEmpty(int table, int32_t number) { return seqempty(gCurrentSong, table, number); }

bool HasFreeMemory(int32_t bytes) {
  if (!gCurrentSong) return false;
  // Stricter than ins by one byte: with exactly 100 bytes free in front of the reserve this is
  // false for 100, while ins still inserts them.
  return static_cast<int64_t>(BlockEnd(gCurrentSong) - UsedEnd(gCurrentSong)) - kInsertReserve > bytes;
}

// Gives the bytes an object takes up by its own account: the 32-bit size of a large block, the
// record size of an audio file, header plus events plus end cell for a list, else the size word.
// ObjectSpan measures the same from the neighbouring addresses instead.
int32_t ObjectLength(uint8_t* song, int table, uint8_t* object) {
  const int64_t used = UsedEnd(song) - object;
  if (IsLargeBlock(object)) return static_cast<int32_t>(std::clamp<int64_t>(Get32(object + 4), 0, used));
  uint16_t word = GetU16(object);
  if (table == kAudioFileTable && word == kAudioFileSizeWord)
    return static_cast<int32_t>(std::clamp<int64_t>(AudioFileRecordSize(object), 0, used));
  if (word < 4) return 2;
  int32_t number = -1;
  // Audio settings are lists for two numbers alone, so the number has to be searched from the
  // object first.
  if (table == kAudioConfigTable) number = FindTableEntryOf(song, table, object);
  if (IsEventListObject(table, number) && word < 0x8000) {
    const uint8_t* end = FindListEnd(ObjectEvents(object));
    return static_cast<int32_t>(end - object) + kCellSize;
  }
  // Sizes from a file never reach past the used data.
  return static_cast<int32_t>(std::clamp<int64_t>(word, 0, used));
}

// Finds the nearest stored address above the object among the master pointers, starting from the
// record object. For an object at offset 1000 with others at 1240 and 1400 the span is 240. With
// nothing above it, the size word must do.
int32_t ObjectSpan(uint8_t* song, uint8_t* object) {
  uint32_t at = StoredAddress(song, object);
  uint32_t next = SectionPointer(song, kRecordSection);
  if (next <= at) next = 0;
  uint8_t* p = song + kSongHeaderSize;
  uint8_t* end = NullObject(song);
  for (; p + 4 <= end; p += 4) {
    uint32_t v = GetU32(p);
    if (v > at && (next == 0 || v < next)) next = v;
  }
  if (next == 0) return GetU16(object) < 4 ? 2 : GetU16(object);
  return static_cast<int32_t>(next - at);
}

// ---- Insertion ------------------------------------------------------------------------

int ins(uint8_t* address, int32_t count) {
  // A positive count opens a gap in front of the address, a negative one removes bytes from there
  // on. The gap keeps its old contents, so the caller must fill it. The result is 0, or -1 with
  // the song unchanged.
  uint8_t* song = gCurrentSong;
  if (count == 0) return 0;
  if (!song) return -1;
  uint8_t* usedEnd = UsedEnd(song);
  if (static_cast<int64_t>(BlockEnd(song) - usedEnd) - kInsertReserve < count) {
    QuietAlert(1, "[1][Not enough memory for|operation.][Cancel]");
    gFailedOperation = 1;
    return -1;
  }
  // The place must lie in the used data; a removal must end there too.
  if (address < song + kSongHeaderSize || address > usedEnd ||
      (count < 0 && address - static_cast<int64_t>(count) > usedEnd)) {
    AlertBox(1, "[1][Damaged song!|(ins: illegal adress)][Cancel]");
    gFailedOperation = 1;
    return -1;
  }
  if (gStructLevel == 0 && count > 0) AlertBox(1, "[1][Internal Correction|('dirty()')][Exit]");
  StructLock();
  const uint32_t at = StoredAddress(song, address);
  // The words are corrected in their old places, while the section pointers still describe the old
  // layout, and then travel with the data. After a removal, addresses of removed objects are
  // meaningless until the caller resets their entries.
  RelocateWords(song + kSectionPointers, NullObject(song), at, count);
  for (uint8_t*& p : gEditorPointers)
    if (p && p >= address && p < SongEnd(song)) p += count;
  RelocPlayTracks(address, count, usedEnd);
  // The move takes 32 bytes behind the used end along, which carries the end cell lying in the
  // reserve. With the address at 1000, the used end at 5000 and count 24, bytes 1000 to 5031 go to
  // 1024 to 5055; with count -24, bytes 1024 to 5031 go to 1000.
  if (count > 0)
    std::memmove(address + count, address, static_cast<size_t>(usedEnd + 32 - address));
  else
    std::memmove(address, address - count, static_cast<size_t>(usedEnd + 32 - (address - count)));
  Put32(song + SongField::UsedEnd, GetU32(song + SongField::UsedEnd) + static_cast<uint32_t>(count));
  StructUnlock();
  return 0;
}

int InsertBytesChecked(uint8_t* address, int32_t count) {
  // The lock must be held before ins is called, or ins reports an insertion outside of it. It
  // nests, so callers that already hold it lose nothing.
  StructLock();
  int r = ins(address, count);
  StructUnlock();
  if (r) QuietAlert(1, "[1][Out of memory!|Couldn't insert or delete data][CANCEL]");
  return r;
}

int InsertDeleteBytes(uint8_t* address, int32_t count) { return InsertBytesChecked(address, count); }
int InsertCells(uint8_t* address, int32_t cells) { return InsertBytesChecked(address, cells * kCellSize); }
int RemoveBytes(uint8_t* address, int32_t count) { return InsertBytesChecked(address, -count); }
int RemoveCells(uint8_t* address, int32_t cells) { return InsertBytesChecked(address, -cells * kCellSize); }

// ---- Structure lock ------------------------------------------------------------------

void StructLock() {
  // The song is marked busy before the wait: a pass already running ends first, and a later one
  // finds the mark. Nested calls just raise the count.
  if (gStructLevel++ == 0 && gCurrentSong) SetSongBusy(gCurrentSong, 255);
  if (gStructLevel == 1) WaitForEnginePass();
}

void StructUnlock() {
  if (gStructLevel > 0) --gStructLevel;
  if (gStructLevel == 0) {
    // When the last level ends, queue and cached addresses are renewed before the busy mark goes,
    // since insertions may have moved what they refer to.
    ResetEngineEventQueue();
    RefreshSongCacheOf(gCurrentSong);
    if (gCurrentSong) SetSongBusy(gCurrentSong, 0);
    if (EngineTimerDriven()) EngineTimerRestart();
  }
  gSongChanged = 1;
}

void StructUnlockRecording() {
  if (gStructLevel > 0) --gStructLevel;
  // Leaves the busy state at 1 instead of 0 and skips the queue reset and the cache refresh that
  // StructUnlock does.
  if (gStructLevel == 0 && gCurrentSong) SetSongBusy(gCurrentSong, 1);
  gSongChanged = 1;
}

int16_t StructLevel() { return gStructLevel; }

void RefreshSongCache() {
  // Does nothing inside a lock, because the outermost StructUnlock refreshes the cache anyway.
  if (gStructLevel == 0) RefreshSongCacheOf(gCurrentSong);
}

void RefreshSongCacheOf(uint8_t* song) {
  if (!song) return;
  Put32(song + SongField::Table20Cache, SectionPointer(song, kEnvTable));
  Put32(song + SongField::Table23Cache, SectionPointer(song, kSeqTable));
  uint8_t* entry = TableEntryAddress(song, kEnvTable, CurrentInstrumentNumber());
  uint8_t* object = entry ? EntryObject(song, entry) : nullptr;
  // A current instrument without an object of its own is played through entry 0, so the cached
  // address does not refer to the null object in its place.
  if (!object || object == NullObject(song)) object = EntryZeroObject(song);
  Put32(song + SongField::CurrentInstrument, StoredAddress(song, object));
}

// ---- Objects -------------------------------------------------------------------------

int NewObject(uint8_t* entry, int32_t size) {
  // Returns 1 for a newly created object, 0 when the entry already had one (which is grown if the
  // size asks for more) and -1 when none could be made. Existing objects are not shrunk.
  uint8_t* song = gCurrentSong;
  if (!song || !entry) return -1;
  if (size <= 1) size = kEmptySequenceSize;
  int table;
  int32_t number = TableOfEntryNumber(song, entry, &table);
  const int32_t entryOffset = static_cast<int32_t>(entry - song);
  uint8_t* object = EntryObject(song, entry);
  if (object == NullObject(song)) {
    // New objects go in front of the record object. Its address is read before the insertion,
    // because ins moves the record section on and the new object takes over the old place.
    const uint32_t place = SectionPointer(song, kRecordSection);
    const bool callerQuiet = gQuiet != 0;
    // Silences the memory alert of ins, so that one message about the failed creation appears, and
    // none if the caller was already quiet.
    ++gQuiet;
    int r = ins(RecordObject(song), size);
    --gQuiet;
    if (r) {
      if (!callerQuiet) AlertBox(1, "[3][Couldn't create Sequence][CANCEL]");
      return -1;
    }
    entry = song + entryOffset;
    Put32(entry, place);
    object = SongAddress(song, place);
    if (size == kEmptySequenceSize) {
      InitEmptySequence(object);
    } else {
      std::memset(object, 0, static_cast<size_t>(size & ~1));
      if (size >= 0x8000) {
        Put16(object, kLargeBlockWord);
        Put32(object + 4, static_cast<uint32_t>(size));
      } else {
        Put16(object, static_cast<uint16_t>(size));
      }
    }
    return 1;
  }
  if (size < 0x8000 && !IsLargeBlock(object)) {
    int16_t header = HeaderSizeWord(object);
    if (size == kEmptySequenceSize && header == kSequenceHeaderSize) return 0;
    if (header >= 0 && size > header) {
      // The growth goes in at the end of the header, in front of any events. From 100 to 142
      // bytes, 42 zeroed bytes are added at offset 100 and the events move back by 42.
      int32_t grow = size - header;
      uint8_t* at = object + header;
      if (ins(at, grow) == 0) {
        std::memset(at, 0, static_cast<size_t>(grow));
        Put16(object, static_cast<uint16_t>(size));
      }
    }
    return 0;
  }
  if (!IsLargeBlock(object)) {
    int16_t word = HeaderSizeWord(object);
    if (word < 4 && !(table == kAudioConfigTable && number == 208)) {
      AlertBox(1, "[1][Error|Illegal Blocksize][OK]");
      word = 4;
    }
    // Turns an ordinary object into a large block before it grows: its old size moves from the
    // first word to offset 4, where the growth below reads it.
    Put16(object, kLargeBlockWord);
    Put32(object + 4, static_cast<uint32_t>(static_cast<uint16_t>(word)));
  }
  int32_t current = Get32(object + 4);
  if (size > current && current >= 0) {
    int64_t used = UsedEnd(song) - object;
    if (current > used) return 0;  // a size that the block does not hold
    uint8_t* at = object + current;
    if (ins(at, size - current) == 0) {
      std::memset(at, 0, static_cast<size_t>(size - current));
      Put32(object + 4, static_cast<uint32_t>(size));
    }
  }
  return 0;
}

uint8_t* AllocTableEntries(int table, int32_t count) {
  uint8_t* song = gCurrentSong;
  if (!song || table < 0 || table >= kTableCount || count < 1) return nullptr;
  StructLock();
  // New entries go to the end of the table, which is where the next section starts, so existing
  // numbers stay valid.
  uint8_t* at = TableStart(song, table + 1);
  const int32_t offset = static_cast<int32_t>(at - song);
  // One insertion for all of them: each moves the rest of the song.
  if (ins(at, 4 * count) != 0) {
    StructUnlock();
    return nullptr;
  }
  uint8_t* entry = song + offset;
  for (int32_t i = 0; i < count; ++i) Put32(entry + 4 * i, SectionPointer(song, kNullSection));
  // If an empty table starts and ends at 200, adding one entry moves its start to 204 as well.
  // Putting it back to 200 gives the table its 4 bytes, and the next one starts at 204.
  const uint32_t stored = StoredAddress(song, entry);
  // The insertion moved every section pointer at the place, the table's own
  // start and those of empty tables before it among them: put them back.
  for (int k = table; k >= 0; --k)
    if (SectionPointer(song, k) > stored) SetSectionPointer(song, k, stored);
  StructUnlock();
  return entry;
}

uint8_t* AllocTableEntry(int table, int32_t size) {
  uint8_t* song = gCurrentSong;
  if (!song) return nullptr;
  StructLock();
  uint8_t* entry = AllocTableEntries(table, 1);
  if (!entry) {
    StructUnlock();
    return nullptr;
  }
  // With size 0 the entry stays unused, pointing at the null object. Creating the object inserts
  // behind all tables, so the entry pointer remains good for the return.
  if (size > 0 && NewObject(entry, size) != 1) {
    StructUnlock();
    AlertBox(1, "[3][Not enough memory|to create object][ABORT]");
    return nullptr;
  }
  StructUnlock();
  return entry;
}

uint8_t* NewObjectSlot(int table, int32_t size) {
  uint8_t* song = gCurrentSong;
  if (!song) return nullptr;
  int32_t tableSize = TableSize(table);
  uint8_t* start = TableStart(song, table);
  uint32_t null = SectionPointer(song, kNullSection);
  for (int32_t n = 0; n + 4 <= tableSize; n += 4) {
    if (GetU32(start + n) != null) continue;
    if (table == kSeqTable && IsReservedNumber(n) != 0) continue;  // kept for recorded takes
    if (NewObject(start + n, size) == 1) return song + (start + n - song);
    AlertBox(1, "[3][Not enough memory|to create object][ABORT]");
    return nullptr;
  }
  // AllocTableEntry creates no object for size 0, so at least 1 is passed, which NewObject turns
  // into an empty sequence.
  return AllocTableEntry(table, std::max<int32_t>(size, 1));
}

uint8_t* NewSeqSlot() { return NewObjectSlot(kSeqTable, 0); }
uint8_t* NewWindowRecordSlot() { return NewObjectSlot(kWindowTable, 142); }

uint8_t* SeqObjectForWrite(int table, int32_t number, int32_t size) {
  uint8_t* song = gCurrentSong;
  if (!song || number < 0 || number % 4 != 0) return nullptr;
  uint8_t* entry = TableEntryAddress(song, table, number);
  // An instrument that already has events is returned as it is, without being grown to the size
  // asked for.
  if (table == kEnvTable && entry && seqempty(song, table, number) == 0) return EntryObject(song, entry);
  // The table grows one entry at a time until the number exists. With 8 bytes (numbers 0 and 4)
  // and number 16, three entries are added, and 8 and 12 stay unused.
  while (!TableEntryAddress(song, table, number)) {
    if (number > 0x7D00) {
      AlertBox(1, "[1][Running out of sequences][CANCEL]");
      return nullptr;
    }
    if (!AllocTableEntry(table, 0)) {
      AlertBox(1, "[1][Couldn't create sequence|Out of memory][CANCEL]");
      return nullptr;
    }
  }
  entry = TableEntryAddress(song, table, number);
  if (NewObject(entry, size) < 0) return nullptr;
  return EntryObject(song, TableEntryAddress(song, table, number));
}

int seqdelete(int table, int32_t number) {
  uint8_t* song = gCurrentSong;
  if (!song) return 3;
  if (number < 0 || number % 4 != 0) {
    AlertBox(1, "[3][Illegal sequence number][CANCEL]");
    return 3;
  }
  int e = seqempty(song, table, number);
  if (e > 1) return e;
  uint8_t* entry = TableEntryAddress(song, table, number);
  const int32_t entryOffset = static_cast<int32_t>(entry - song);
  uint8_t* object = EntryObject(song, entry);
  // Without a usable size nothing can be cut out; the entry is still released below.
  if (HeaderSizeWord(object) <= 0) {
    AlertBox(1, "[3][Error in seqdelete|negative size][Cancel]");
  } else if (object != RecordObject(song)) {
    int32_t length = ObjectLength(song, table, object);
    int16_t header = HeaderSizeWord(object);
    // For headers outside 60 to 120 bytes the distance to the next object decides how much is
    // removed, not the length the object claims.
    if (header < 60 || header > 120) {
      int32_t span = ObjectSpan(song, object);
      if (span != length) length = span;
    }
    ins(object, -length);
  }
  // ins has shifted this entry's address as if it pointed behind the removal, so it must be
  // rewritten after the data is gone.
  ReleaseEntry(song, table, song + entryOffset);
  return 0;
}

int DeleteSeq(int32_t number) { return seqdelete(kSeqTable, number); }

int DeleteSeqIfEmpty(int32_t number) {
  if (SeqEmpty(kSeqTable, number) != 1) return 0;
  return DeleteSeq(number) == 0 ? 1 : 0;
}

int CopyObjectHeader(uint8_t* sourceSong, int sourceTable, int32_t sourceNumber, int targetTable,
                     int32_t targetNumber) {
  uint8_t* song = gCurrentSong;
  if (!sourceSong) sourceSong = song;
  if (!song || sourceNumber % 4 != 0 || targetNumber % 4 != 0) return 0;
  uint8_t* source = SongTableEntryOf(sourceSong, sourceTable, sourceNumber);
  uint8_t* target = SongTableEntryOf(song, targetTable, targetNumber);
  if (!source || !target || target == NullObject(song)) return 0;
  auto headerOf = [](uint8_t* s, int t, int32_t n, uint8_t* o) -> int32_t {
    if (IsLargeBlock(o)) return std::clamp<int32_t>(Get32(o + 4), 0, static_cast<int32_t>(UsedEnd(s) - o));
    uint16_t w = GetU16(o);
    if (t == kAudioFileTable && w == kAudioFileSizeWord)
      return std::clamp<int32_t>(AudioFileRecordSize(o), 0, static_cast<int32_t>(UsedEnd(s) - o));
    if (w < 4) return 2;
    (void)n;
    return w;
  };
  int32_t sourceSize = headerOf(sourceSong, sourceTable, sourceNumber, source);
  int32_t targetSize = headerOf(song, targetTable, targetNumber, target);
  // For event lists just the header is copied and the target keeps its own events; other objects
  // are copied whole.
  if (!IsEventListObject(sourceTable, sourceNumber) && !IsLargeBlock(source))
    sourceSize = ObjectLength(sourceSong, sourceTable, source);
  if (!IsEventListObject(targetTable, targetNumber) && !IsLargeBlock(target))
    targetSize = ObjectLength(song, targetTable, target);
  const int32_t targetOffset = static_cast<int32_t>(target - song);
  const int32_t sourceOffset = static_cast<int32_t>(source - sourceSong);
  if (sourceSize != targetSize) {
    StructLock();
    // The difference is added or cut at the end of the shared part. From a source of 142 bytes to
    // a target of 100, 42 bytes open at offset 100; the other way round 42 bytes are removed
    // there.
    int r = ins(target + std::min(sourceSize, targetSize), sourceSize - targetSize);
    StructUnlock();
    if (r) return 1;
  }
  target = song + targetOffset;
  source = sourceSong + sourceOffset;
  // Within one song the source may have moved with the insertion.
  if (sourceSong == song && sourceOffset > targetOffset) source += sourceSize - targetSize;
  std::memmove(target, source, static_cast<size_t>(sourceSize));
  return 0;
}

int32_t DuplicateSeqObject(uint8_t* sourceSong, int sourceTable, int32_t sourceNumber, int targetTable,
                           int32_t targetNumber, int flags) {
  uint8_t* song = gCurrentSong;
  if (!sourceSong) sourceSong = song;
  if (!song) return -1;
  uint8_t* source = SongTableEntryOf(sourceSong, sourceTable, sourceNumber);
  if (!source) return -1;
  int32_t size = kEmptySequenceSize;
  // Bit 0 of the flags asks for the events as well. Lists start from an empty sequence, whose
  // header CopyObjectHeader then fits to the source.
  if (!(flags & 1) && !IsEventListObject(targetTable, targetNumber))
    size = ObjectLength(sourceSong, sourceTable, source);
  int32_t number = -1;
  if (targetNumber >= 0 && targetNumber % 4 == 0) {
    int e = seqempty(song, targetTable, targetNumber);
    // The wished number is taken if it is unused (2) or beyond the table (3); an occupied one is
    // left alone and a new slot is used.
    if ((e == 2 || e == 3) && SeqObjectForWrite(targetTable, targetNumber, size)) number = targetNumber;
  }
  if (number < 0) {
    uint8_t* entry = NewObjectSlot(targetTable, size);
    if (!entry) {
      AlertBox(1, "[1][Couldn't create Sequence][ABORT]");
      return -1;
    }
    number = static_cast<int32_t>(entry - TableStart(song, targetTable));
  }
  if (CopyObjectHeader(sourceSong, sourceTable, sourceNumber, targetTable, number) != 0) {
    seqdelete(targetTable, number);
    return -1;
  }
  if ((flags & 1) && IsEventListObject(sourceTable, sourceNumber)) {
    // The copy takes the source's event list after its header.
    uint8_t* src = SongTableEntryOf(sourceSong, sourceTable, sourceNumber);
    const uint8_t* first = ObjectEvents(src);
    int32_t bytes = static_cast<int32_t>(FindListEnd(first) - first);
    // The events are buffered because the insertion can move the source when both lie in the same
    // song. The end cell is not among them, as the copy already has its own.
    std::vector<uint8_t> events(first, first + bytes);
    uint8_t* copy = SongTableEntryOf(song, targetTable, number);
    if (bytes > 0 && InsertBytesChecked(ObjectEvents(copy), bytes) != 0) {
      seqdelete(targetTable, number);
      return -1;
    }
    copy = SongTableEntryOf(song, targetTable, number);
    std::memcpy(ObjectEvents(copy), events.data(), events.size());
  }
  return number;
}

int MoveObjectToEnd(int table, int32_t number, bool afterNull) {
  uint8_t* song = gCurrentSong;
  uint8_t* entry = TableEntryAddress(song, table, number);
  if (!entry) return 1;
  uint8_t* object = EntryObject(song, entry);
  if (object == NullObject(song)) return 1;
  uint8_t* target;
  if (afterNull) {
    uint8_t* null = NullObject(song);
    target = null + ObjectLength(song, kSeqTable, null);
    // The place behind the null object is usable if the next object starts right there; otherwise
    // the insertion could split something.
    if (ObjectSpan(song, null) != target - null) return 1;
  } else {
    target = RecordObject(song);
  }
  if (object == target) return 0;
  int32_t length = ObjectLength(song, table, object);
  const int32_t entryOffset = static_cast<int32_t>(entry - song);
  const int32_t objectOffset = static_cast<int32_t>(object - song);
  const int32_t targetOffset = static_cast<int32_t>(target - song);
  StructLock();
  // The object exists twice for a moment, so the move needs free memory for its full length.
  if (ins(target, length) != 0) {
    StructUnlock();
    return 1;
  }
  // An insertion in front of the object shifts it. An object at 3000 with target 2000 and length
  // 500 is then read from 3500.
  int32_t from = objectOffset >= targetOffset ? objectOffset + length : objectOffset;
  std::memmove(song + targetOffset, song + from, static_cast<size_t>(length));
  // Entered before the old bytes are removed, so that ins corrects it: moved from 2000 to 6000
  // with length 500, the object ends up at 5500 and so does this address.
  Put32(song + entryOffset, StoredAddress(song, song + targetOffset));
  int r = ins(song + from, -length);
  StructUnlock();
  return r ? 1 : 0;
}

void CursorPush() {
  // The index points at the last saved cursor, so push steps before it stores and pop steps back
  // after it reads.
  gCursorIndex = (gCursorIndex + 1) & 3;
  gCursorRing[gCursorIndex] = CurrentCursorId();
  SetCursorId(kWatchCursor);
}

void CursorPop() {
  CursorId saved = gCursorRing[gCursorIndex];
  SetCursorId(saved ? saved : kArrowCursor);
  // Adding 3 steps back by one without going negative: index 0 becomes 3.
  gCursorIndex = (gCursorIndex + 3) & 3;
}
