/*
 * Edits event lists of the current song: inserts launches and events, deletes them with or without
 * the sequences they launch, clears ranges through nested folders, and copies lists between
 * objects and songs. Deleting has two steps: events are first cleared where they lie, which lets a
 * walk go on, and CompactEvents then closes the gaps. Inserting, deleting and allocating can move
 * lists inside the song block, so the longer routines keep byte offsets and fetch the object again
 * after such a call. Work that follows launches uses a depth check, and deep deletes and copies
 * also use a visit mark set on the sequences beforehand. Failed allocations are reported through
 * OutOfMemoryFlag, which nothing here clears.
 */
#include "kestrom/song/EventEditing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"
#include "kestrom/song/Tempo.h"

namespace {

bool gOutOfMemory = false;
bool gCopyInProgress = false;
bool gPlayListStale = false;
bool gGlobalListWindow = false;
int32_t gNoteLengthOverride = 0;
DeletedLaunchInfo gDeleted;
bool gKillCompacts = true;
bool gKillCleared = false;
// Switches KillIn from clearing inside the range to clearing what lies outside the launched
// sequences' bounds. It must be false again when KillOutsideSequences returns, since
// KillEventsInRange shares KillIn.
bool gKillOutside = false;

constexpr uint16_t kVisitMark = 0x0001;

uint8_t* ObjectOf(uint8_t* song, int table, int32_t entry) {
  // Turns the various forms of "no object" into one null: a negative or empty entry, an entry
  // naming the shared null object, and an environment entry naming entry 0's object, which is how
  // free entries of that table look.
  if (!song || entry < 0) return nullptr;
  uint8_t* o = SongTableEntryOrNullOf(song, table, entry);
  if (!o || o == NullObject(song)) return nullptr;
  if (table == kEnvTable && entry != 0 && o == SongTableEntryOrNullOf(song, kEnvTable, 0)) return nullptr;
  return o;
}

uint8_t* ListOf(int table, int32_t entry) {
  uint8_t* o = ObjectOf(CurrentSong(), table, entry);
  return o ? ObjectEvents(o) : nullptr;
}

// The bytes of one event (head and continuation cells) in a list whose walk
// limit may be unknown (a song that is not current): continuation cells end
// at the first non-negative first word.
int EventBytes(const uint8_t* head) {
  const uint8_t* limit = CellLimit(head);
  int n = 1;
  for (const uint8_t* p = head + kCellSize; (!limit || p + kCellSize <= limit) && Get32(p) < 0; p += kCellSize) ++n;
  return n * kCellSize;
}

void MarkAllOf(uint8_t* song, int table) {
  const int32_t size = TableSizeOf(song, table);
  // Marks the whole table, so that VisitOnce can use up one mark per object. Without this pass the
  // first VisitOnce on an unmarked object would already report a circular structure.
  for (int32_t n = 0; n + 4 <= size; n += 4) {
    uint8_t* o = SongTableEntryOf(song, table, n);
    if (o && o != NullObject(song)) Put16(o + SeqField::Flags, GetU16(o + SeqField::Flags) | kVisitMark);
  }
}

// Clears the visit mark; false (after the alert) when it was already clear.
bool VisitOnce(uint8_t* object) {
  uint16_t f = GetU16(object + SeqField::Flags);
  if (f & kVisitMark) {
    Put16(object + SeqField::Flags, static_cast<uint16_t>(f & ~kVisitMark));
    return true;
  }
  AlertBox(1, "[1][Circular Structure!|Please report how you did this...|Try emptying the trash.][EXIT]");
  return false;
}

int32_t DataBlockOf(const uint8_t* e) {
  // The block number sits in the third cell, so fewer than three cells cannot hold one.
  if (e[0] != kStatusDataBlock || (e[5] & 0x7F) != 0 || EventBytes(e) < 3 * kCellSize) return -1;
  // The number is stored negated to keep that cell a continuation cell: block 8 is written as
  // 0xFFFFFFF8 and read back as 8.
  int32_t n = -Get32(e + 12);
  return n >= 0 && n % 4 == 0 ? n : -1;
}

void SetDataBlockOf(uint8_t* e, int32_t n) { Put32(e + 12, static_cast<uint32_t>(-n) | kContinuationCell); }

}  // namespace

bool& OutOfMemoryFlag() { return gOutOfMemory; }
bool& CopyInProgress() { return gCopyInProgress; }
bool& PlayListStale() { return gPlayListStale; }
bool& GlobalListWindowActive() { return gGlobalListWindow; }
int32_t& NoteLengthOverride() { return gNoteLengthOverride; }
DeletedLaunchInfo& DeletedLaunch() { return gDeleted; }
bool& KillCompacts() { return gKillCompacts; }
bool& KillClearedAny() { return gKillCleared; }

// ---- Inserting ------------------------------------------------------------------------

uint8_t* InsertNewLaunch(int32_t folder, int32_t position, int32_t sequence, int track, bool post) {
  uint8_t* song = CurrentSong();
  // The folder must exist already; it is not created here.
  if (!song || !ObjectOf(song, kSeqTable, folder)) return nullptr;
  // A sequence launch of three cells gets its parameter cell.
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch || GetEventCellCount(e) != 3) continue;
    StructLock();
    uint8_t* at = e + 3 * kCellSize;
    // The walk ends after this one launch, so a call converts at most one, and `e` is not used
    // again once the cells behind it have moved.
    if (ins(at, kCellSize) == 0) {
      Put32(at, DefaultLaunchParams().params | kContinuationCell);
      Put16(at + 4, DefaultLaunchParams().lastShort);
    }
    StructUnlock();
    QuietAlert(1, "[1][Data To Launch|Event added!][OK]");
    break;
  }
  gPlayListStale = true;
  StructLock();
  const bool region = sequence == kAudioRegionLaunch;
  // A negative number other than the region constant asks for a new, empty sequence to launch.
  if (sequence < 0 && !region) {
    uint8_t* entry = NewSeqSlot();
    if (!entry) {
      gOutOfMemory = true;
      StructUnlock();
      return nullptr;
    }
    // The slot's byte offset in the table is the sequence number.
    sequence = static_cast<int32_t>(entry - TableStart(song, kSeqTable));
    // The length is in position units, 256 to the tick: 0xF0000 is 3840 ticks.
    SetSeqLength(sequence, 0xF0000);
  }
  const int tracks = GetTrackCount(folder);
  if (track < 1) {
    track = 1;
    // Without a track given, a launch in the record folder goes to the record track, elsewhere to
    // track 1.
    if (folder == Get16(song + SongField::RecordFolder)) track = std::max<int>(1, Get16(song + SongField::RecordTrack));
  }
  // Skipped when the folder reports no tracks. The track thus stays at 1 or more, which
  // InitLaunchEvent needs for the sign of its third cell.
  if (track > tracks && tracks > 0) track = tracks;
  if (!region && sequence >= 0) {
    uint8_t* seq = GetSeq(sequence);
    if (seq && seq != NullObject(song)) {
      Put32(seq + SeqField::Parent, static_cast<uint32_t>(folder));
      // The start is the folder's own start plus the distance from the origin, so a launch exactly
      // at the origin begins with its folder.
      int32_t start = GetSeqStart(folder) + position - Get32(song + SongField::FolderOrigin);
      Put32(seq + SeqField::StartOffset, static_cast<uint32_t>(start));
      Put16(seq + SeqField::CreationTrack, static_cast<uint16_t>(-track));
    }
  }
  // GetSeq is called again because creating the sequence above may have moved the folder. The cell
  // counts match what InitLaunchEvent fills.
  uint8_t* e = InsertEventCells(GetSeq(folder), region ? 6 : 4, position | kStatusLaunch, post ? 1 : 0);
  if (!e) {
    gOutOfMemory = true;
    StructUnlock();
    return nullptr;
  }
  const int64_t offset = e - song;
  uint8_t* trackEntry = GetTrackEntry(folder, track);
  // The track entry's word at offset 6 supplies the instrument; without an entry it is 0.
  InitLaunchEvent(e, track, region ? kAudioRegionLaunch : sequence, trackEntry ? GetU16(trackEntry + 6) : 0);
  StructUnlock();
  UpdateLaunches(folder);
  return song + offset;
}

uint8_t* InsertEventIntoSeq(int table, int32_t entry, int32_t position, const uint8_t* source, bool post) {
  uint8_t* song = CurrentSong();
  if (!song || !source) return nullptr;
  if (Get32(source) < 0) {
    // A lone continuation cell goes behind the one selected SysEx event.
    uint8_t* list = ListOf(table, entry);
    uint8_t* target = nullptr;
    int count = 0;
    for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e))
      if (e[0] == kStatusSysEx && IsSelected(e)) {
        if (!target) target = e;
        ++count;
      }
    if (count == 0) {
      AlertBox(1, "[1][Please select any|SysEx-Event][Exit]");
      return nullptr;
    }
    if (count > 1) {
      AlertBox(1, "[1][Please select just|ONE SysEx-Event][Exit]");
      return nullptr;
    }
    uint8_t* at = target + kCellSize * GetEventCellCount(target);
    const int64_t targetOffset = target - song;
    // Copied before the insertion, as the source may lie in this song behind the gap and be
    // shifted by it.
    uint8_t cell[kCellSize];
    std::memcpy(cell, source, kCellSize);
    if (InsertCells(at, 1) != 0) {
      gOutOfMemory = true;
      return nullptr;
    }
    std::memcpy(at, cell, kCellSize);
    // Update 130 and 129 carry a sequence number; for the other tables -1 is sent.
    if (post) PostUpdateEx(129, nullptr, table == kSeqTable ? entry : -1, song + targetOffset, nullptr);
    return at;
  }
  const uint8_t status = source[0];
  // The source may lie in this song and move: keep its cells. A source
  // outside the songs has no known end: only its head is taken.
  const int sourceBytes = CellLimit(source) ? EventBytes(source) : kCellSize;
  std::vector<uint8_t> src(source, source + sourceBytes);
  const int sourceCells = static_cast<int>(src.size() / kCellSize);
  int cells = 1;
  const bool tempo = (status & 0xF0) == kStatusTempo && (source[5] & 0x7F) == 0x7F;
  // A note with velocity 0 gets no length cell and stays a single cell.
  const bool note = (status & 0xF0) == kStatusNote && source[4] != 0;
  if (tempo)
    cells = 3;
  else if (note)
    cells = 2;
  else if (status == kStatusSysEx)
    cells = std::max(sourceCells, 2);
  // The tempo in effect before the new event: its time, position and tempo.
  int64_t t0 = 0, p0 = 0, t1 = 0;
  // Read before the insertion, while the tempo found is still the earlier one and its pointer
  // still holds.
  if (tempo) {
    const uint8_t* in = GetTempoEventAt(position, song);
    t0 = GetU32(in + 6) & 0x7FFFFFFE;
    p0 = GetU32(in) & 0x7FFFFF00;
    t1 = GetU32(in + 12) & 0x7FFFFFFF;
  }
  StructLock();
  uint8_t* object = ObjectOf(song, table, entry);
  // A missing object is created for the event instead of failing.
  if (!object) object = SeqObjectForWrite(table, entry, 0);
  if (!object || object == NullObject(song)) {
    StructUnlock();
    return nullptr;
  }
  uint8_t* e = InsertEventCells(object, cells, (position & ~0xFF) | status, post ? 1 : 0);
  if (!e) {
    gOutOfMemory = true;
    StructUnlock();
    return nullptr;
  }
  e[0] = status;
  e[4] = src[4];
  // Bit 7 of byte 5 leaves the new event selected.
  e[5] = static_cast<uint8_t>(src[5] | 0x80);
  if (tempo) {
    // The tempo comes from the source's third cell if it has one; a shorter source or a value of 0
    // gives the default tempo.
    int32_t value = sourceCells >= 3 ? static_cast<int32_t>(GetU32(src.data() + 12) & 0x7FFFFFFF) : kDefaultTempo;
    if (value <= 0) value = kDefaultTempo;
    // The time of the position: the time of the tempo change in effect
    // plus the ticks since then at its tempo, in the tempo list's time unit
    // (1/360 ms).
    int64_t ticks = (static_cast<int64_t>(position & ~0xFF) - p0) >> 8;
    // With t1 = 1200000, 960 ticks add 960 * 225000000 / 1200000 = 180000 units, which is 500 ms.
    // Without a valid tempo the earlier time is taken as it is, avoiding a division by zero.
    int64_t time = t1 > 0 ? t0 + ticks * 225000000LL / t1 : t0;
    Put32(e + 6, (static_cast<uint32_t>(std::max<int64_t>(time, 0)) & 0x7FFFFFFF) | kContinuationCell);
    Put32(e + 12, static_cast<uint32_t>(value) | kContinuationCell);
  } else if (note || status == kStatusSysEx) {
    for (int i = 1; i < cells; ++i) {
      uint8_t* c = e + kCellSize * i;
      if (i < sourceCells) {
        std::memcpy(c, src.data() + kCellSize * i, kCellSize);
      } else if (note) {
        // The length is stored negated in the upper bits, with 0x80 in the low byte. An override
        // of 0xF000, 240 ticks, gives 0xFFFF1080, the same cell as the default.
        uint32_t length = gNoteLengthOverride > 0
                              ? (((0u - static_cast<uint32_t>(gNoteLengthOverride)) & 0x7FFFFF00u) | 0x80000080u)
                              : kDefaultNoteLengthCell;
        Put32(c, length);
        Put16(c + 4, 0);
      } else {
        Put32(c, kContinuationCell);
        Put16(c + 4, 0);
      }
    }
  }
  StructUnlock();
  return e;
}

void ReplaceLaunchTarget(int32_t folder, int oldTrack, int newTrack, bool all) {
  // The arguments count tracks from 0 while a launch stores minus the track counted from 1: track
  // 0 is looked for as -1, track 4 as -5.
  const int16_t from = static_cast<int16_t>(-(oldTrack + 1)), to = static_cast<int16_t>(-(newTrack + 1));
  uint8_t* list = ListOf(kSeqTable, folder);
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e))
    if (IsLaunchEvent(e) && Get16(e + 14) == from && (all || IsSelected(e))) Put16(e + 14, static_cast<uint16_t>(to));
}

// ---- Deleting -------------------------------------------------------------------------

int RememberLaunchInfo(const uint8_t* launch) {
  // Takes ordinary launches of sequences only; regions, folders and missing targets answer 0 and
  // leave the record as it was.
  if (!launch || launch[0] != kStatusLaunch) return 0;
  const int32_t n = Get16(launch + 12);
  uint8_t* seq = ObjectOf(CurrentSong(), kSeqTable, n);
  if (!seq || (seq[SeqField::FolderFlags] & kFolderBit)) return 0;
  gDeleted.valid = true;
  std::memcpy(gDeleted.name, seq + SeqField::Name, sizeof gDeleted.name);
  gDeleted.instrument = Get16(launch + 16);
  gDeleted.scoreStyle = Get16(seq + 64);
  // The number is kept only if the word at offset 86 is not 0; otherwise -1 stands for no number
  // to reuse.
  gDeleted.number = Get16(seq + 86) ? n : -1;
  gDeleted.songPosition = GetSeqStart(n) + kBar1;
  return 1;
}

int DeleteEvents(int table, int32_t entry, int flags) {
  uint8_t* song = CurrentSong();
  uint8_t* object = ObjectOf(song, table, entry);
  if (!object) return 0;
  bool remembered = false, any = false;
  for (uint8_t* e = FirstHead(ObjectEvents(object)); e; e = NextEvent(e)) {
    // Flag bit 4 takes in the unselected events too, and bit 1 posts the update. The sequences
    // behind deleted launches stay; DeleteWithLaunchedSeqs removes those as well.
    if (!(flags & 4) && !IsSelected(e)) continue;
    if (e[0] == 0 && GetU16(e + 4) == kClearedEventData) continue;
    const int64_t at = e - ObjectEvents(object);
    const int32_t block = DataBlockOf(e);
    if (block >= 0) {
      // Removing the block can move the list: find the event again.
      seqdelete(kDataBlockTable, block);
      object = ObjectOf(song, table, entry);
      if (!object) return 1;
      e = ObjectEvents(object) + at;
    }
    // Of several launches, the first one that RememberLaunchInfo accepts is kept and the later
    // ones are not looked at.
    if (e[0] == kStatusLaunch && !gGlobalListWindow && table != kGlobalListTable && !remembered) {
      gDeleted.valid = false;
      remembered = RememberLaunchInfo(e) != 0;
    }
    ClearEvent(e);
    any = true;
  }
  CompactEvents(table, entry, flags & 1);
  return any ? 1 : 0;
}

void ClearAllEvents(int table, int32_t entry, int flags) { DeleteEvents(table, entry, 4 | (flags & 1)); }

int CompactEvents(int table, int32_t entry, bool post) {
  uint8_t* song = CurrentSong();
  uint8_t* object = ObjectOf(song, table, entry);
  if (!object) return 0;
  uint8_t* r = ObjectEvents(object);
  uint8_t* w = r;
  const uint8_t* limit = CellLimit(r);
  bool skipping = false, locked = false;
  // Kept cells are copied down from r to w. With a one-cell event, a cleared one of two cells and
  // another of one cell, the last is copied to offset 6, w ends at 12 and r at 24, and 12 bytes
  // are cut out.
  for (; (!limit || r + kCellSize <= limit) && Get32(r) < kEndCell; r += kCellSize) {
    const int32_t word = Get32(r);
    bool keep;
    if (word < 0) {
      keep = !skipping;
    } else {
      // Status 0 alone decides. Continuation cells share the fate of their head, so a cleared
      // event goes as a whole.
      skipping = r[0] == 0;
      keep = !skipping;
    }
    if (!keep) {
      if (!locked) {
        StructLock();
        locked = true;
      }
      continue;
    }
    if (w != r) std::memcpy(w, r, kCellSize);
    w += kCellSize;
  }
  // Without a dropped cell nothing was copied or locked, and no update is posted.
  if (!locked) return 0;
  // Closes the gap between the last kept cell and the end cell, moving the end cell and what
  // follows it down.
  ins(w, -static_cast<int32_t>(r - w));
  StructUnlock();
  if (post) PostUpdateEx(130, nullptr, table == kSeqTable ? entry : -1, nullptr, nullptr);
  return 1;
}

int32_t ShiftEventPosition(uint8_t* event, int32_t amount) {
  const uint32_t word = GetU32(event);
  // The amount counts in whole positions, its low byte being cut off, and the event's status byte
  // is carried over unchanged.
  uint32_t position = (word & ~0xFFu) + (static_cast<uint32_t>(amount) & ~0xFFu);
  // A sum with the sign bit set would turn the head into a continuation cell. Moving 0x960000 by
  // -0xA00000 gives a negative sum and lands on 0x0F0000; a forward move that wraps lands on
  // 0x7EF10000.
  if (static_cast<int32_t>(position) < 0) position = amount >= 256 ? 0x7EF10000u : 0x0F0000u;
  Put32(event, (position & ~0xFFu) | (word & 0xFFu));
  return static_cast<int32_t>(position);
}

namespace {

struct DeleteCounts {
  int folders = 0;
  int sequences = 0;
};

bool DeleteLaunchedIn(int32_t folder, bool all, DeleteCounts* counts, int depth) {
  if (CheckDepth(depth)) return false;
  uint8_t* song = CurrentSong();
  uint8_t* object = ObjectOf(song, kSeqTable, folder);
  // The mark is used up by the first visit, so a folder reached again from inside itself stops the
  // recursion.
  if (!object || !VisitOnce(object)) return false;
  for (uint8_t* e = FirstHead(ObjectEvents(object)); e; e = NextEvent(e)) {
    if (!all && !IsSelected(e)) continue;
    if (e[0] == 0 && GetU16(e + 4) == kClearedEventData) continue;
    const int64_t at = e - ObjectEvents(object);
    if (e[0] == kStatusLaunch || e[0] == kStatusRegionLaunch) {
      const int32_t n = GetLaunchSeq(e);
      uint8_t* target = n >= 0 ? ObjectOf(song, kSeqTable, n) : nullptr;
      if (!target) {
        ClearEvent(e);
        continue;
      }
      // Aliases are deleted but not counted. A folder that is no alias counts here as a sequence
      // and again below as a folder.
      if (Get32(target + SeqField::Alias) == 0) ++counts->sequences;
      // Cleared while the pointer still holds; the recursion and DeleteSeq below may move this
      // list.
      ClearEvent(e);
      if (target[SeqField::FolderFlags] & kFolderBit) {
        ++counts->folders;
        // Everything inside a launched folder goes, whatever is selected there, and it goes before
        // the folder itself.
        if (!DeleteLaunchedIn(n, true, counts, depth + 1)) return false;
        CompactEvents(kSeqTable, n, false);
      }
      DeleteSeq(n);
      object = ObjectOf(song, kSeqTable, folder);
      if (!object) return false;
      e = ObjectEvents(object) + at;
    } else {
      ClearEvent(e);
    }
  }
  return true;
}

}  // namespace

int DeleteWithLaunchedSeqs(int32_t folder, bool post, bool all, bool report) {
  if (!ObjectOf(CurrentSong(), kSeqTable, folder)) return 0;
  MarkAllOf(CurrentSong(), kSeqTable);
  DeleteCounts counts;
  StructLock();
  // The result is not needed: after an early stop the events cleared so far are still compacted
  // below.
  DeleteLaunchedIn(folder, all, &counts, 0);
  CompactEvents(kSeqTable, folder, post);
  StructUnlock();
  if (report) AlertFormat(1, "[1][Folders emptied:%|Sequences deleted:%][OK]", {counts.folders, counts.sequences});
  return counts.sequences;
}

int DeleteSelectedLaunchesChecked(int32_t folder, bool post) {
  uint8_t* list = ListOf(kSeqTable, folder);
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e)) {
    if (!IsSelected(e) || !IsLaunchEvent(e)) continue;
    const int32_t n = GetLaunchSeq(e);
    uint8_t* target = n >= 0 ? ObjectOf(CurrentSong(), kSeqTable, n) : nullptr;
    // A region without a sequence behind it is cleared here and makes the play list stale, as does
    // a selected launch of an alias. The deletion itself follows below and takes the other
    // selected events of the folder along.
    if (e[0] == kStatusRegionLaunch && !target) {
      ClearEvent(e);
      gPlayListStale = true;
    } else if (target && Get32(target + SeqField::Alias) != 0) {
      gPlayListStale = true;
    }
  }
  return DeleteWithLaunchedSeqs(folder, post, false, false);
}

int DeleteSelectedLaunchesQuiet(int32_t folder, bool post) {
  DeleteSelectedLaunchesChecked(folder, post);
  return 0;
}

// ---- Range kill ---------------------------------------------------------------------

namespace {

void KillIn(int table, int32_t entry, int32_t from, int32_t to, int depth) {
  if (CheckDepth(depth)) return;
  uint8_t* song = CurrentSong();
  uint8_t* object = ObjectOf(song, table, entry);
  if (!object) return;
  if (to > kEndCell) to = kEndCell;
  const int32_t origin = Get32(song + SongField::FolderOrigin);
  bool cleared = false;
  // Starts at the head of the list and not at `from`, because a launch in front of the range can
  // hold events that reach into it.
  for (uint8_t* e = FirstHead(ObjectEvents(object)); e && Get32(e) < to; e = NextEvent(e)) {
    const int32_t word = Get32(e);
    // At the top level only selected launches are entered; below that every launch is followed.
    if (e[0] == kStatusLaunch && table == kSeqTable && (depth > 0 || IsSelected(e))) {
      const int32_t n = Get16(e + 12);
      const int32_t l = (word & ~0xFF) - origin;
      const int64_t at = e - ObjectEvents(object);
      if (!gKillOutside) {
        // The range is moved into the launched sequence's own positions. For a launch 0x40000
        // behind the origin, 0x9A0000 .. 0x9E0000 becomes 0x960000 .. 0x9A0000.
        KillIn(kSeqTable, n, from - l, to - l, depth + 1);
      } else {
        const int32_t end = GetSeqLength(n) + kBar1;
        // g and h bound the part to keep: what lies before g and from h on is cleared by two
        // separate calls. At the top level h is the sequence's own length.
        int32_t g = kLowestPosition, h = end;
        if (depth > 0) {
          // Deeper down the bounds come from the caller's range: the call for the front part hands
          // on a start through `to`, the call for the back part an end through `from`, each moved
          // by the launch.
          g = (to >= kEndCell || to - l <= kLowestPosition) ? kLowestPosition : to - l;
          // The earlier of the inherited end and the sequence's own end wins. A `from` of 0 marks
          // the front call, which sets no end.
          h = (from != 0 && from - l < end) ? from - l : end;
        }
        KillIn(kSeqTable, n, 0, g - 256, depth + 1);
        KillIn(kSeqTable, n, h, kEndCell, depth + 1);
      }
      // The recursion may have compacted other lists and moved this one.
      object = ObjectOf(song, table, entry);
      if (!object) return;
      e = ObjectEvents(object) + at;
      continue;
    }
    // Launches that were not entered, such as regions and unselected ones at the top, are kept,
    // except in the global list table, where they are treated like other events.
    if (IsLaunchEvent(e) && table != kGlobalListTable) continue;
    if ((word & ~0xFF) >= from) {
      ClearEvent(e);
      cleared = true;
    }
  }
  if (cleared) {
    gKillCleared = true;
    // With KillCompacts off the cleared events stay in the list, and the caller has to compact it.
    if (gKillCompacts) CompactEvents(table, entry, true);
  }
}

}  // namespace

void KillEventsInRange(int table, int32_t entry, int32_t from, int32_t to, int depth) {
  // Calls with a depth above 0 keep the flag, so it can gather the result of several calls. They
  // also enter unselected launches.
  if (depth == 0) gKillCleared = false;
  StructLock();
  KillIn(table, entry, from, to, depth);
  StructUnlock();
}

void KillOutsideSequences(int32_t sequence) {
  int32_t target = sequence;
  if (!IsFolder(sequence)) {
    uint8_t* launch = FindParentLaunch(sequence);
    if (!launch) return;
    target = FoundParent();
    uint8_t* list = ListOf(kSeqTable, target);
    // KillIn enters only selected launches at the top level, so the selection in the parent folder
    // is replaced by this one launch. The earlier selection is not restored.
    for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e)) e[5] &= 0x7F;
    launch = FindParentLaunch(sequence);
    if (launch) launch[5] |= 0x80;
  }
  gKillOutside = true;
  gKillCleared = false;
  StructLock();
  KillIn(kSeqTable, target, 0, kEndCell, 0);
  StructUnlock();
  gKillOutside = false;
}

// ---- Data blocks ------------------------------------------------------------------------

int32_t DuplicateDataBlock(uint8_t* sourceSong, int32_t entry) {
  uint8_t* song = CurrentSong();
  if (!sourceSong) sourceSong = song;
  if (!song || entry < 0 || entry + 4 > TableSizeOf(sourceSong, kDataBlockTable)) return -1;
  uint8_t* block = ObjectOf(sourceSong, kDataBlockTable, entry);
  if (!block) return -1;
  // Rounded down to an even size; anything below 18 bytes is refused.
  const int32_t size = ObjectLength(sourceSong, kDataBlockTable, block) & ~1;
  if (size <= 17) return -1;
  // Held outside the song, as the source may lie in this song and be moved by the allocations
  // below.
  std::vector<uint8_t> bytes(block, block + size);
  StructLock();
  // Number 0 could not mark its event: negated it is still 0, which gives the third cell no sign
  // of its own.
  if (TableSizeOf(song, kDataBlockTable) < 4 || !ObjectOf(song, kDataBlockTable, 0)) {
    // Entry 0 holds a placeholder so that no real block is numbered 0.
    if (!SeqObjectForWrite(kDataBlockTable, 0, 18)) {
      StructUnlock();
      return -1;
    }
  }
  uint8_t* slot = NewObjectSlot(kDataBlockTable, size);
  if (!slot) {
    StructUnlock();
    return -1;
  }
  const int32_t number = static_cast<int32_t>(slot - TableStart(song, kDataBlockTable));
  uint8_t* copy = ObjectOf(song, kDataBlockTable, number);
  if (copy) std::memcpy(copy, bytes.data(), bytes.size());
  StructUnlock();
  return copy ? number : -1;
}

// ---- Copy -----------------------------------------------------------------------------

int32_t CopyEvents(uint8_t* sourceSong, int sourceTable, int32_t sourceEntry, int destTable, int32_t destEntry,
                   int32_t shift, int flags) {
  // Answers the destination's number, -2 when there is nothing to copy or the copy would contain
  // itself, and -1 on failure.
  uint8_t* song = CurrentSong();
  if (!song) return -1;
  if (!sourceSong) sourceSong = song;
  // The source is always read through its own song's block.
  uint8_t* source = ObjectOf(sourceSong, sourceTable, sourceEntry);
  const bool all = (flags & kCopyAll) != 0;
  std::vector<uint8_t> events;  // the source events, shifted
  std::vector<int> launchAt;    // offsets of the launches a deep copy duplicates
  if (source) {
    uint8_t* list = ObjectEvents(source);
    const uint8_t* limit = sourceSong == song ? CellLimit(list) : nullptr;
    uint8_t* end = list;
    while ((!limit || end + kCellSize <= limit) && Get32(end) < kEndCell) end += kCellSize;
    if (all) events.assign(list, end);
    for (uint8_t* p = list; p < end; p += kCellSize) {
      if (Get32(p) < 0) continue;
      if (!all && !IsSelected(p)) continue;
      size_t at = static_cast<size_t>(p - list);
      if (!all) {
        uint8_t* q = p + kCellSize;
        while (q < end && Get32(q) < 0) q += kCellSize;
        // Offsets in launchAt count within `events`. For a full copy that equals the offset in the
        // list; for a selection it is the place where the event is being appended.
        at = events.size();
        events.insert(events.end(), p, q);
      }
      if (IsLaunchEvent(p) && (!(flags & kCopyDeepSelected) || IsSelected(p))) launchAt.push_back(static_cast<int>(at));
    }
  }
  const int32_t bytes = static_cast<int32_t>(events.size());
  // A deep copy asks for empty objects too, so that a launched sequence without events still gets
  // its own copy.
  if (bytes == 0 && !(flags & kCopyCreateEmpty)) return -2;
  // Tested before anything is created, since a folder holding itself would make the walks through
  // launches circular.
  if (sourceSong == song && sourceTable == kSeqTable && destTable == kSeqTable && destEntry >= 0 &&
      checkseqmember(kSeqTable, sourceEntry, destEntry)) {
    AlertBox(1, "[3][An Object cannot be put|into itself!][Abort]");
    return -2;
  }
  bool created = false;
  if (destEntry < 0 || !ObjectOf(song, destTable, destEntry)) {
    if (!source) return -1;
    StructLock();
    // The new object is made from the source object; `created` remembers it so that a failed
    // insertion can delete it again.
    int32_t made = DuplicateSeqObject(sourceSong, sourceTable, sourceEntry, destTable, destEntry, 0);
    StructUnlock();
    if (made < 0) {
      gOutOfMemory = true;
      return -1;
    }
    destEntry = made;
    created = true;
  }
  if (bytes == 0) return destEntry;
  // Each head moves by the shift; continuation cells stay as they are.
  if (shift & ~0xFF)
    for (size_t at = 0; at < events.size(); at += kCellSize)
      if (Get32(events.data() + at) >= 0) ShiftEventPosition(events.data() + at, shift);
  StructLock();
  uint8_t* dest = ObjectOf(song, destTable, destEntry);
  // Byte 17 marks the data block events that were there before, so that the pass further down
  // gives new blocks to the copied ones only. That pass sets the byte back to 0.
  if (destTable == 22)
    for (uint8_t* e = FirstHead(ObjectEvents(dest)); e; e = NextEvent(e))
      if (DataBlockOf(e) >= 0) e[17] = 1;
  const int32_t firstPos = Get32(events.data()) & ~0xFF;
  // Flag 2 leaves the further cells unset because the copy fills the gap at once. With status 0 in
  // the position, the gap opens in front of the events at the same position.
  uint8_t* gap = InsertEventCells(dest, bytes / kCellSize, firstPos, 2);
  if (!gap) {
    dest = ObjectOf(song, destTable, destEntry);
    if (dest && destTable == 22)
      for (uint8_t* e = FirstHead(ObjectEvents(dest)); e; e = NextEvent(e)) e[17] = 0;
    if (created) seqdelete(destTable, destEntry);
    gOutOfMemory = true;
    StructUnlock();
    if (!gCopyInProgress) AlertBox(1, "[1][Not enough Memory!|Couldn't copy these Events!][ABORT]");
    return -1;
  }
  dest = ObjectOf(song, destTable, destEntry);
  uint8_t* listStart = ObjectEvents(dest);
  // Kept as an offset, since later steps insert, allocate and move the list.
  const int64_t gapAt = gap - listStart;
  if (!all) {
    std::memcpy(gap, events.data(), events.size());
  } else {
    // Merge: the destination's events behind the gap and the copied ones
    // in position order.
    uint8_t* rest = gap + bytes;
    uint8_t* end = FindListEnd(rest);
    std::vector<uint8_t> tail(rest, end);
    std::vector<uint8_t> merged;
    merged.reserve(events.size() + tail.size());
    std::vector<int> newLaunchAt;
    size_t i = 0, j = 0;
    size_t li = 0;
    while (i < events.size() || j < tail.size()) {
      bool takeSource;
      if (i >= events.size())
        takeSource = false;
      else if (j >= tail.size())
        takeSource = true;
      else
        takeSource = (Get32(tail.data() + j) & ~0xFF) >= (Get32(events.data() + i) & ~0xFF);
      std::vector<uint8_t>& from = takeSource ? events : tail;
      size_t& k = takeSource ? i : j;
      size_t n = kCellSize;
      while (k + n < from.size() && Get32(from.data() + k + n) < 0) n += kCellSize;
      if (takeSource) {
        // Merging puts destination events between the copied ones, so the launch offsets are taken
        // anew from the merged buffer.
        if (li < launchAt.size() && static_cast<size_t>(launchAt[li]) == k) {
          newLaunchAt.push_back(static_cast<int>(merged.size()));
          ++li;
        }
      }
      merged.insert(merged.end(), from.begin() + static_cast<long>(k), from.begin() + static_cast<long>(k + n));
      k += n;
    }
    if (merged.size() != events.size() + tail.size()) {
      AlertBox(1, "[3][Copy Events: Buffer mismatch][ABORT]");
    } else {
      std::memcpy(gap, merged.data(), merged.size());
      launchAt = newLaunchAt;
    }
  }
  // Data blocks the copy refers to get blocks of their own.
  if (destTable == 22) {
    for (uint8_t* e = FirstHead(ObjectEvents(ObjectOf(song, destTable, destEntry))); e; e = NextEvent(e)) {
      const int32_t block = DataBlockOf(e);
      if (block < 0) continue;
      if (e[17] == 0) {
        const int64_t at = e - ObjectEvents(ObjectOf(song, destTable, destEntry));
        int32_t copy = DuplicateDataBlock(sourceSong, block);
        e = ObjectEvents(ObjectOf(song, destTable, destEntry)) + at;
        if (copy >= 0) SetDataBlockOf(e, copy);
      }
      e[17] = 0;
    }
  }
  if ((flags & (kCopyDeep | kCopyDeepSelected)) && destTable == kSeqTable && sourceTable == kSeqTable) {
    // Only the outermost copy marks. Marking again in the nested calls would renew used marks and
    // hide a circular structure.
    if (!(flags & kCopyNoMark)) MarkAllOf(sourceSong, kSeqTable);
    if (source && !VisitOnce(ObjectOf(sourceSong, sourceTable, sourceEntry))) {
      gOutOfMemory = true;
    } else {
      bool failed = false;
      for (int at : launchAt) {
        uint8_t* e = ObjectEvents(ObjectOf(song, destTable, destEntry)) + gapAt + at;
        // Of the launch's flag byte only bit 0 is carried into the copy.
        e[4] &= 0x01;
        const int32_t old = GetLaunchSeq(e);
        if (old < 0 || old % 4 != 0 || failed) continue;
        if (e[0] == kStatusRegionLaunch && !ObjectOf(sourceSong, kSeqTable, old)) continue;
        // Offset 10 keeps the number a copied sequence had in its source. If 40 was copied as 52,
        // copying back with kCopyAtOrigin tries entry 40 and falls back to a new number when that
        // is taken.
        int32_t target = (flags & kCopyAtOrigin) ? Get16(e + 10) : -1;
        if (target >= 0 && ObjectOf(song, kSeqTable, target)) target = -1;
        // Nested calls copy whole lists and post no updates; the shift is 0 because the events'
        // positions count within their own sequence.
        int32_t made = CopyEvents(sourceSong, kSeqTable, old, kSeqTable, target, 0,
                                  kCopyAll | kCopyCreateEmpty | kCopyDeep | kCopyNoMark | (flags & kCopyAtOrigin));
        e = ObjectEvents(ObjectOf(song, destTable, destEntry)) + gapAt + at;
        if (made < 0) {
          // After a failure the launch is cleared, as its number belongs to the source, and no
          // further sequences are copied.
          ClearEvent(e);
          failed = true;
          gOutOfMemory = true;
          continue;
        }
        if (e[0] == kStatusLaunch) {
          Put16(e + 10, static_cast<uint16_t>(old));
          Put16(e + 12, static_cast<uint16_t>(made));
        } else if (uint8_t* cell = FindTaggedCell(e, 0xBD)) {
          Put16(cell + 4, static_cast<uint16_t>(made));
        }
        if (uint8_t* copy = ObjectOf(song, kSeqTable, made))
          Put32(copy + SeqField::Parent, static_cast<uint32_t>(destEntry));
      }
      if (failed) CompactEvents(destTable, destEntry, (flags & kCopyPostFirst) != 0);
    }
  }
  dest = ObjectOf(song, destTable, destEntry);
  // Lists whose positions rise strictly are in order already; equal positions
  // are ordered by the sort's rules.
  bool ordered = true, tagged = false;
  {
    uint8_t* list = ObjectEvents(dest);
    const uint8_t* limit = CellLimit(list);
    int32_t last = -1;
    int fixed = 0, index = 0;
    for (uint8_t* p = list; (!limit || p + kCellSize <= limit) && Get32(p) < kEndCell; p += kCellSize) {
      const int32_t w = Get32(p);
      if (w < 0) {
        // Looks for a 0xB9 cell beyond the status's fixed cells. For a note with two cells, index
        // 1 is its length cell and the check starts at index 2; statuses without a fixed count are
        // passed over.
        if (++index >= fixed && fixed && p[3] == 0xB9) tagged = true;
        continue;
      }
      if ((w & ~0xFF) <= last) ordered = false;
      last = w & ~0xFF;
      fixed = FixedCellCount(p[0]);
      index = 0;
    }
  }
  if (!ordered) SortEvents(ObjectEvents(dest), nullptr);
  // The tagged cells are taken out last, and a list in which the scan saw none is not walked
  // again.
  if (destTable == kSeqTable && tagged) {
    for (uint8_t* e = FirstHead(ObjectEvents(ObjectOf(song, destTable, destEntry))); e; e = NextEvent(e))
      if (uint8_t* cell = FindTaggedCell(e, 0xB9)) ins(cell, -kCellSize);
  }
  StructUnlock();
  gPlayListStale = true;
  const int32_t seq = destTable == kSeqTable ? destEntry : -1;
  if (flags & kCopyPostFirst)
    PostUpdateEx(130, nullptr, seq, ObjectEvents(ObjectOf(song, destTable, destEntry)) + gapAt, nullptr);
  if (flags & kCopyPostWindow) PostUpdateEx(130, nullptr, seq, nullptr, nullptr);
  return destEntry;
}
