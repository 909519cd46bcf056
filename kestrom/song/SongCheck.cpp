/*
 * Checks the current song for structural damage and repairs it in place. A check first forces the
 * master pointers into the range of the objects, then marks the sequences and walks the launches
 * from the top folders, so that a mark still set afterwards means unreached. Entries of unreached
 * or rejected sequences are pointed at the null object, which leaves their bytes in the block
 * until a separate pass measures and removes them. Rebuilding the record object at the end of the
 * used data is a step of its own, also needed before bytes are removed. The answers to the alerts
 * and the end of loaded data live in one shared state, so the order of calls matters.
 */
#include "kestrom/song/SongCheck.h"

#include <algorithm>
#include <string>

#include "host/user/Input.h"
#include "kestrom/audiofiles/RegionLaunches.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

SongCheckState gState;

// Set before a walk and cleared on the first arrival, so one bit tells both an unreached object
// (still set) and a repeated arrival (already clear).
constexpr uint16_t kVisitMark = 0x0001;
constexpr uint16_t kAllMarked = 0x0002;

uint16_t SeqFlags(const uint8_t* o) { return GetU16(o + SeqField::Flags); }
void SetSeqFlags(uint8_t* o, uint16_t f) { Put16(o + SeqField::Flags, f); }

// Releases the table-23 entry that holds an object (alerts when none does).
void ReleaseObjectEntry(uint8_t* song, uint8_t* object) {
  int32_t n = FindTableEntryOf(song, kSeqTable, object);
  if (n < 0) {
    AlertBox(1, "[1][Couldn't find entry!][Cancel]");
    return;
  }
  Put32(TableEntryAddress(song, kSeqTable, n), SectionPointer(song, kNullSection));
}

// A zero or negative header field means that the song has no extra top folder.
bool IsExtraTopFolder(uint8_t* song, int32_t n) {
  int32_t extra = Get32(song + SongField::ExtraTopFolder);
  return extra > 0 && n == extra;
}

}  // namespace

SongCheckState& CheckState() { return gState; }

// Must run before anything follows a master pointer, since marking already writes into the
// objects. The tables fill the room from the header to the null object, so one walk in steps of
// four covers them together. With the null object at 0x10001000 and the record object at
// 0x10008000, 0x10002000 stays, while 0x10002001 (odd) and 0x10009000 (behind the record object)
// become the null object.
void ValidateMasterPointers() {
  uint8_t* song = CurrentSong();
  if (!song) return;
  const uint32_t null = SectionPointer(song, kNullSection), record = SectionPointer(song, kRecordSection);
  for (uint8_t* p = song + kSongHeaderSize; p + 4 <= NullObject(song); p += 4) {
    uint32_t v = GetU32(p);
    if (v < null || v > record || (v & 1)) Put32(p, null);
  }
  Put32(song + SongField::RootFolder, kRootFolder);
}

// Entry numbers are byte offsets into the table, so a table of 40 bytes has the numbers 0, 4 .. 36
// and the result is 10, with skipped entries counted too.
int32_t MarkAllObjects(int table) {
  uint8_t* song = CurrentSong();
  int32_t size = TableSizeOf(song, table);
  for (int32_t n = 0; n + 4 <= size; n += 4) {
    uint8_t* o = SongTableEntryOf(song, table, n);
    if (!o) continue;
    SetSeqFlags(o, SeqFlags(o) | kVisitMark | kAllMarked);
    if (table != kSeqTable) Put16(o + 132, 0);
  }
  return size / 4;
}

int32_t MarkAllSequences() { return MarkAllObjects(kSeqTable); }

// Returns 0 on the first arrival and 1 on a repeated one; a plain launch that gets 1 must be
// cleared, or the walk would follow a cycle.
int VisitSequence(uint8_t* object) {
  uint16_t f = SeqFlags(object);
  if (f & kVisitMark) {
    SetSeqFlags(object, static_cast<uint16_t>(f & ~kVisitMark));
    return 0;
  }
  uint32_t now = SysTicks();
  // The signed difference keeps the comparison right when the tick counter wraps. After an alert
  // at tick 1000, further repeats stay silent up to tick 1400, but still return 1.
  if (static_cast<int32_t>(now - gState.circularAlertTime) > 0) {
    gState.circularAlertTime = now + 400;
    AlertBox(1, "[1][Circular Structure!|Please report how you did this...|Try emptying the trash.][EXIT]");
  }
  return 1;
}

// Depth 40 is still scanned and 41 is not. What lies only below the refused folder keeps its mark
// and counts as unreached.
int CheckDepth(int depth) {
  if (depth <= 40) return 0;
  AlertBox(1, "[3][Too deep Structure!][EXIT]");
  return 1;
}

// Returns 1 for a usable header and 0 for one the caller must not follow. The tests run in order
// and a later finding replaces an earlier one, so a header with a negative track list size and a
// wrong check byte is reported as 3.
int CheckSequenceHeader(uint8_t* object) {
  uint8_t* song = CurrentSong();
  if (!object || !song) return 0;
  int finding = 0;
  uint16_t header = GetU16(object + SeqField::HeaderSize);
  int16_t tracks = Get16(object + SeqField::TrackListSize);
  int16_t extra = Get16(object + SeqField::ExtraSize);
  if (header < kSequenceHeaderSize || tracks < 0 || (tracks & 1)) finding = 1;
  if (extra < 0 || extra > 8000 || (extra & 1)) finding = 2;
  if (object[SeqField::Check] != 14) {
    if (object == NullObject(song)) {
      // The null object stands in for missing sequences and must stay usable, so its check byte is
      // set right instead of being reported.
      object[SeqField::Check] = 14;
    } else if (GetU32(object + 82) == 0x06000000u && Get32(object + 78) == -0x58000) {
      // An object with this pair of values gives up its entry without an alert and without using
      // up a question.
      ReleaseObjectEntry(song, object);
      return 0;
    } else {
      finding = 3;
    }
  }
  if (!finding) return 1;
  Put32(song + SongField::SongFlags, GetU32(song + SongField::SongFlags) | 2);
  // Once the questions are used up the header is still refused, but without an alert, and its
  // entry is not released here.
  if (gState.questionsLeft <= 0) return 0;
  --gState.questionsLeft;
  const char* text = finding == 1   ? "[3][Illegal Sequence (1)][Repair|EXIT]"
                     : finding == 2 ? "[3][Illegal Sequence (2)][Repair|EXIT]"
                                    : "[3][Minor problem in data (3)][Repair|EXIT]";
  if (AlertBox(2, text) == 1) ReleaseObjectEntry(song, object);
  return 0;
}

void ScanFolder(int32_t sequence, int depth) {
  uint8_t* song = CurrentSong();
  if (!song || CheckDepth(depth)) return;
  uint8_t* folder = SeqTableEntry(kSeqTable, sequence);
  if (!folder) return;
  // Places in the list are kept as offsets from the folder, which stays put
  // relative to its own events whatever moves elsewhere.
  int64_t offset = ObjectEvents(folder) - folder;
  for (;;) {
    // Fetched anew on each round, because a nested scan may have inserted bytes and moved this
    // folder.
    folder = SeqTableEntry(kSeqTable, sequence);
    if (!folder) return;
    uint8_t* e = folder + offset;
    const uint8_t* limit = CellLimit(e);
    if (limit && e + kCellSize > limit) return;
    int32_t w = Get32(e);
    if (w >= kEndCell) return;
    // A negative first word belongs to a continuation cell of the event before it. This is also
    // why the loop can step one cell at a time, even after a launch of several cells.
    if (w < 0 || (e[0] & 0xF0) != kStatusLaunch) {
      offset += kCellSize;
      continue;
    }
    // A launch needs at least three cells, the second and third being continuation cells inside
    // the used data; otherwise reading its sequence number at byte 12 would take bytes of another
    // event.
    bool cellsThere = (!limit || e + 3 * kCellSize <= limit) && Get32(e + kCellSize) < 0 &&
                      Get32(e + 2 * kCellSize) < 0;
    if (!cellsThere) {
      // Asked once per song check; the answer then holds for each later damaged launch. Method 1
      // ends the list here, method 2 clears this event and goes on.
      if (!gState.repairMethod)
        gState.repairMethod = AlertBox(1, "[1][Damaged Song!|Repair Method:][Capsulate|Repair]") == 1 ? 1 : 2;
      if (gState.repairMethod == 1) {
        Put32(e, kRecordEndCell);  // the rest of the list is cut off
        return;
      }
      ClearEvent(e);
      offset += kCellSize;
      continue;
    }
    const uint8_t status = e[0];
    if (status == kStatusLaunch) {
      int16_t launched = Get16(e + 12);
      // Sequence numbers are multiples of four: 8 names the third entry, while 10 would fall
      // between two master pointers.
      if (launched & 3) {
        ClearEvent(e);
      } else {
        uint8_t* target = GetSeq(launched);
        if (VisitSequence(target)) {
          ClearEvent(e);
        } else if (CheckSequenceHeader(target)) {
          ScanFolder(launched, depth + 1);
        } else {
          // The entry goes to the null object before the launch is cleared, so other launches of
          // this number no longer reach the bad header.
          if (uint8_t* entry = TableEntryAddress(song, kSeqTable, launched))
            Put32(entry, SectionPointer(song, kNullSection));
          folder = SeqTableEntry(kSeqTable, sequence);
          if (!folder) return;
          ClearEvent(folder + offset);
        }
      }
    } else if (status == kStatusRegionLaunch) {
      // An old-format region launch gets its two cells; one that ends the
      // used data has no room to be read as such and stays as it is.
      if ((!limit || e + 4 * kCellSize + kCellSize <= limit) && e[27] != 0xBC) {
        if (gState.regionAlertArmed) {
          gState.regionAlertArmed = false;
          AlertBox(1, "[1][Converting Audio Regions for crossfade format.|This may take a while in case a lot of "
                      "regions are used.][OK]");
        }
        if (InsertBytesChecked(e + 24, 12) == 0) {
          // The end of loaded data is a stored address behind the insertion and has to grow with
          // it, or later measurements would cut off the last 12 bytes.
          if (gState.loadedEnd) gState.loadedEnd += 12;
          // The insertion may have moved the folder, so the old event pointer is no longer usable.
          folder = SeqTableEntry(kSeqTable, sequence);
          ConvertOldRegionLaunch(folder + offset);
        }
      }
      folder = SeqTableEntry(kSeqTable, sequence);
      int32_t launched = GetLaunchSeq(folder + offset);
      if (launched >= 0) {
        uint8_t* target = GetSeq(launched);
        // The target counts as reached and its header is checked, but its own list is not scanned,
        // and a repeated arrival leaves the region launch in place.
        if (!VisitSequence(target)) CheckSequenceHeader(target);
      }
    } else if (status != 0x28) {
      ClearEvent(e);
    }
    offset += kCellSize;
  }
}

void SongCheck() {
  uint8_t* song = CurrentSong();
  if (!song) return;
  StructLock();
  ValidateMasterPointers();
  // The marks must be set before the first scan, and the top folders scanned before the marks are
  // read below.
  MarkAllSequences();
  gState.repairMethod = 0;
  gState.regionAlertArmed = true;
  CursorPush();
  ScanFolder(Get32(song + SongField::RootFolder));
  ScanFolder(kTrashFolder);
  int32_t extra = Get32(song + SongField::ExtraTopFolder);
  if (extra > 0) ScanFolder(extra);
  CursorPop();
  uint8_t* null = NullObject(song);
  const int32_t size = TableSizeOf(song, kSeqTable);
  for (int32_t n = 0; n + 4 <= size; n += 4) {
    // The scans start inside the top folders without visiting them, so these may still carry their
    // mark and must be spared by number.
    if (n == kTrashFolder || n == kRootFolder || IsExtraTopFolder(song, n)) continue;
    uint8_t* o = SongTableEntryOf(song, kSeqTable, n);
    if (!o || o == null || !(SeqFlags(o) & kVisitMark)) continue;
    Put32(TableEntryAddress(song, kSeqTable, n), SectionPointer(song, kNullSection));
  }
  if (GetKeyState(VK_CONTROL) < 0) {
    // -1 means not asked yet, 0 refused, 1 agreed; one answer covers all blocks of this pass.
    gState.unusedBlockAnswer = -1;
    CheckObjectBlock(kSeqTable, NullObject(song));
    const int order[] = {23, 20, 10, 14, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 24};
    for (int t : order) {
      if (gState.unusedBlockAnswer == 0) break;
      CheckTableBlocks(t);
    }
  }
  StructUnlock();
}

// Compares the room up to the next object (span) with the length the object itself accounts for.
// Surplus behind a measurable object is cut off; an object whose length is unusable or exceeds its
// span is removed whole.
void CheckObjectBlock(int table, uint8_t* object) {
  uint8_t* song = CurrentSong();
  if (!song || !object || table == kAudioConfigTable || gState.unusedBlockAnswer == 0) return;
  int32_t span = ObjectSpan(song, object);
  int32_t length = ObjectLength(song, table, object);
  if (span == length) return;
  if (gState.unusedBlockAnswer < 0) {
    gState.unusedBlockAnswer =
        AlertFormat(1, "[1][Warning!|Unused Block found in song.|Please save song first.|(Code: $)][Cancel|Delete]",
                    {span > length ? 1 : 0}) == 2
            ? 1
            : 0;
    if (gState.unusedBlockAnswer == 0) return;
    const int64_t offset = object - song;
    clearrec();
    object = song + offset;
  }
  if (span > length && length > 2) {
    // Only an even number of bytes is removed, which keeps later objects at even addresses. A span
    // of 201 and a length of 160 give a gap of 40; a span one byte too long gives 0 and nothing
    // happens.
    int32_t gap = (span - length) & ~1;
    if (gap > 0) InsertBytesChecked(object + length, -gap);
    return;
  }
  int32_t n = FindTableEntryOf(song, table, object);
  // Kept as an offset and taken before the removal; the tables lie in front of the objects, so it
  // still fits afterwards.
  const int64_t entryOffset = n >= 0 ? TableEntryAddress(song, table, n) - song : -1;
  if (object == NullObject(song) || object == RecordObject(song)) return;
  if (InsertBytesChecked(object, -span) != 0) return;
  if (entryOffset >= 0) {
    uint8_t* zero = SongTableEntryOrNullOf(song, kEnvTable, 0);
    // The removed object's address now holds whatever followed it, so the entry must be
    // redirected: to entry 0's object in table 20, else to the null object.
    Put32(song + entryOffset, StoredAddress(song, table == kEnvTable ? zero : NullObject(song)));
  }
}

void CheckTableBlocks(int table) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  ++EnvWalkCounter();
  for (int32_t n = 0; n + 4 <= TableSizeOf(song, table); n += 4) {
    if (gState.unusedBlockAnswer == 0) break;
    uint8_t* o = SongTableEntryOf(song, table, n);
    if (!o || o == NullObject(song)) continue;
    // Entries of table 20 may share the object of entry 0, which is measured once, through entry 0
    // itself.
    if (table == kEnvTable && n != 0 && o == SongTableEntryOrNullOf(song, kEnvTable, 0)) continue;
    CheckObjectBlock(table, o);
  }
  --EnvWalkCounter();
}

namespace {

// The alert of a damaged record object: the song's file and what was done,
// in words a user can act on (the damage itself was found by a check that
// has no name a user knows).
void RecordObjectAlert(const char* done) {
  AlertBox(1, WithDocumentName((std::string("[3][Damaged song!|") + done + "][OK]").c_str()).c_str());
}

}  // namespace

std::string WithDocumentName(const char* alert) {
  std::string name;
  if (Handle doc = CurrentDocument(); doc && kestrom::IsValidHandle(doc)) name = Doc(doc)->fileSpec.name;
  const std::string text = alert;
  // The search starts behind the four characters of "[3][", so the name lands after the first line
  // of the text: "[3][Damaged song!|" becomes "[3][Damaged song!|"name"|".
  const size_t end = text.find_first_of("|]", 4);
  if (name.empty() || text.compare(0, 1, "[") != 0 || end == std::string::npos) return text;
  for (char& c : name)
    if (c == '|' || c == '[' || c == ']') c = '_';
  // Bars and brackets in the name were replaced, since they would split the alert into extra lines
  // or buttons.
  return text.substr(0, end) + "|\"" + name + "\"" + text.substr(end);
}

// Leaves the record object as a bare header with one end cell, the last thing in the used data;
// recorded events in it are dropped. UsedEnd then points at that end cell, not behind it. Returns
// false when a rebuilt object would not fit.
bool clearrec() {
  uint8_t* song = CurrentSong();
  if (!song) return false;
  uint8_t* record = RecordObject(song);
  uint8_t* blockEnd = BlockEnd(song);
  uint16_t header = GetU16(record + SeqField::HeaderSize);
  // The header of the record object is too short, odd or at an odd place:
  // the object is rebuilt (and said so); one too large for the block is
  // rebuilt without a word.
  const bool damaged = header < kSequenceHeaderSize || (header & 1) || ((record - song) & 1);
  // A loaded file's objects lie within its data: lengths are measured
  // against that, not against the whole room behind it, and a record object
  // out in that room is rebuilt too (the used data would reach out there).
  uint8_t* measureEnd = blockEnd - kInsertReserve - kCellSize;
  if (gState.loadedEnd && gState.loadedEnd >= kSongVirtualBase + kSongHeaderSize)
    measureEnd = std::min(measureEnd, SongAddress(song, gState.loadedEnd));
  const bool beyondData = gState.loadedEnd && StoredAddress(song, record) > gState.loadedEnd;
  if (!damaged && !beyondData && record + header + kInsertReserve <= blockEnd) {
    uint8_t* end = record + header;
    Put32(end, kRecordEndCell);
    Put16(end + 4, 0);
    Put32(song + SongField::UsedEnd, StoredAddress(song, end));
    if ((end - song) & 1) RecordObjectAlert("Its end of data lies at an odd place.");
    return true;
  }
  if (damaged) RecordObjectAlert("Its recording area was damaged and has been made new.");
  // The record object is rebuilt behind the highest object: lengths are
  // measured against the whole block (or the loaded data) meanwhile.
  Put32(song + SongField::UsedEnd, StoredAddress(song, measureEnd));
  const uint32_t limit = StoredAddress(song, measureEnd);
  uint32_t at = SectionPointer(song, kRecordSection);
  // A record pointer beyond the loaded data is no use as a starting point, so the search begins at
  // the measuring limit instead.
  if (beyondData) at = std::min(at, limit);
  uint32_t place = at;
  for (int t = 0; t < kTableCount; ++t) {
    const int32_t size = TableSizeOf(song, t);
    for (int32_t n = 0; n + 4 <= size; n += 4) {
      uint32_t v = GetU32(TableStart(song, t) + n);
      // Only objects that start at or behind the old record position can push the new one back.
      // One at 0x10005000 with length 0x201 ends at 0x10005201, which is rounded up to 0x10005202
      // below.
      if (v < at || v >= limit) continue;
      uint8_t* o = SongAddress(song, v);
      uint64_t next = static_cast<uint64_t>(v) + static_cast<uint32_t>(std::max(ObjectLength(song, t, o), 0));
      if (next > place) place = static_cast<uint32_t>(std::min<uint64_t>(next, 0xFFFFFFFFu));
    }
  }
  place = (place + 1) & ~1u;
  // Needs 154 bytes for the header and one cell, plus the 256 kept free. On failure the record
  // pointer is unchanged and the used data ends at it.
  if (static_cast<uint64_t>(place) + kEmptySequenceSize + kInsertReserve > GetU32(song + SongField::BlockEnd)) {
    Put32(song + SongField::UsedEnd, SectionPointer(song, kRecordSection));
    return false;
  }
  SetSectionPointer(song, kRecordSection, place);
  uint8_t* rec = SongAddress(song, place);
  InitEmptySequence(rec);
  std::memcpy(rec + SeqField::Name, SequenceHeaderTemplate() + SeqField::Name, kSeqNameLength);
  Put32(rec + kSequenceHeaderSize, kRecordEndCell);
  Put32(song + SongField::UsedEnd, place + kSequenceHeaderSize);
  return true;
}

void ClearRecordState() {
  StructLock();
  clearrec();
  StructUnlock();
}

// Without force, an entry is released only when it names the record object. Number 0, the trash
// folder, is refused in either case.
void ReleaseSeqEntry(int32_t number, bool force) {
  uint8_t* song = CurrentSong();
  if (!song || number <= 0) return;
  uint8_t* entry = TableEntryAddress(song, kSeqTable, number);
  if (!entry) return;
  if (force || EntryObject(song, entry) == RecordObject(song)) Put32(entry, SectionPointer(song, kNullSection));
}

// Relies on the marks left by an earlier marking and walk; without the walk, each sequence outside
// the top folders would count as unreached. Unlike the song check, it deletes through seqdelete
// instead of just redirecting the entry.
void DeleteUnreachedSequences(bool ask) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  const int32_t extra = Get32(song + SongField::ExtraTopFolder);
  for (int32_t top : {Get32(song + SongField::RootFolder), kTrashFolder, extra > 0 ? extra : -1}) {
    if (uint8_t* o = top >= 0 ? SongTableEntryOf(song, kSeqTable, top) : nullptr)
      SetSeqFlags(o, static_cast<uint16_t>(SeqFlags(o) & ~kVisitMark));
  }
  bool asked = false;
  for (int32_t n = 0; n + 4 <= TableSizeOf(song, kSeqTable); n += 4) {
    uint8_t* o = SongTableEntryOf(song, kSeqTable, n);
    if (!o || o == NullObject(song) || o == RecordObject(song) || !(SeqFlags(o) & kVisitMark)) continue;
    // One question covers the whole run, and Cancel leaves the song's sequences as they are.
    if (ask && !asked) {
      asked = true;
      if (AlertBox(1, "[1][Unused occupied memory|block detected!|Do you want to delete it?][Cancel|Delete]") != 2)
        return;
    }
    seqdelete(kSeqTable, n);
  }
}

void TryRepairSequence(int32_t sequence) {
  uint8_t* object = GetSeqEntry(sequence);
  if (!object || CheckSequenceHeader(object)) return;
  if (AlertBox(1, "[1][Try to repair Sequence?][Repair|Cancel]") != 1) return;
  StructLock();
  // The header check above may already have released the entry; then no bytes are removed and the
  // sequence is simply created anew.
  if (GetSeqEntry(sequence) && GetSeqEntry(sequence) != NullObject(CurrentSong())) {
    // The header cannot be trusted: the object's bytes up to the next one go.
    uint8_t* o = GetSeqEntry(sequence);
    int32_t span = ObjectSpan(CurrentSong(), o);
    if (o != RecordObject(CurrentSong())) InsertBytesChecked(o, -span);
    // Has to follow the removal, so that the creation below starts from an empty entry and not
    // from the object that moved into the gap. For the record object this is the only step, as its
    // bytes must stay.
    Put32(TableEntryAddress(CurrentSong(), kSeqTable, sequence), SectionPointer(CurrentSong(), kNullSection));
  }
  if (sequence == kTrashFolder)
    CreateTrashFolder();
  else
    SeqObjectForWrite(kSeqTable, sequence, 0);
  StructUnlock();
}
