/*
 * Adds, finds and removes tagged cells behind events, ties audio regions to sequences, thins
 * recorded streams and rescales a folder's timing. The functions work in place on raw event
 * pointers, so a step that moves song objects makes such a pointer stale. Deleting an event
 * happens in two stages: it is cleared where it stands, and a later compaction takes it out.
 * ThinEvents does the first stage and reports through its result that something was cleared.
 */
#include "kestrom/song/EventTags.h"

#include <algorithm>
#include <set>
#include <vector>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int32_t kTick = 0x100;
// The low byte is zero and bit 31 clear: a scaled position stays on a whole tick and its word
// cannot turn negative, which would make the head read as a continuation cell.
constexpr int32_t kLatestScaled = 0x7EF10000;
constexpr int kUpdateSequenceTiming = 1076;

// The cell behind the last continuation cell of an event.
uint8_t* EventCellsEnd(uint8_t* event) {
  const uint8_t* limit = CellLimit(event);
  uint8_t* p = event + kCellSize;
  while ((!limit || p + kCellSize <= limit) && Get32(p) < 0) p += kCellSize;
  return p;
}

// The thinning window of an event in ticks (0: never thinned) and whether the
// earlier event must also match its first data byte.
struct ThinRule {
  int32_t ticks;
  // False for 0xD0 and 0xE0, whose first data byte belongs to the value itself and so does not
  // tell streams apart.
  bool matchData;
};

ThinRule ThinningOf(const uint8_t* e) {
  const uint8_t data = EventData1(e);
  switch (e[0] & 0xF0) {
    case 0x70: return {data == 100 ? 240 : 0, true};
    case 0x90: return {1, true};
    case 0xA0: return {80, true};
    case 0xB0:
      if (data == 0 || data == 32 || data == 64) return {0, true};  // bank selects and sustain stay
      return {data == 2 ? 30 : 60, true};
    case 0xD0: return {80, false};
    case 0xE0: return {20, false};
    default: return {0, false};
  }
}

// The pointers stay usable only while no cells are inserted into or removed from the list.
std::vector<uint8_t*> Heads(uint8_t* list) {
  std::vector<uint8_t*> heads;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) heads.push_back(e);
  return heads;
}

// Multiplies in 64 bits before dividing, so large positions do not overflow. The caller must rule
// out a zero divisor.
int64_t Scaled(int32_t value, int32_t from, int32_t to) { return static_cast<int64_t>(value) * to / from; }

void ScaleSequenceEvents(int32_t sequence, int32_t from, int32_t to) {
  uint8_t* object = GetSeq(sequence);
  if (!object) return;
  for (uint8_t* e : Heads(ObjectEvents(object))) {
    const uint32_t word = GetU32(e);
    const int32_t position = static_cast<int32_t>(word & ~0xFFu);
    // Scales the distance from bar 1, not the position: going from 4 to 3, an event 0x1000 behind
    // bar 1 lands 0xC00 behind it. Events before bar 1 have a negative distance and move towards
    // or away from it likewise. Positive factors keep the list's order.
    int64_t scaled = kBar1 + Scaled(position - kBar1, from, to);
    scaled = std::clamp<int64_t>(scaled, 0, kLatestScaled) & ~int64_t{0xFF};
    Put32(e, static_cast<uint32_t>(scaled) | (word & 0xFFu));
    if ((e[0] & 0xF0) == kStatusNote && e[4] != 0 && IsLengthEvent(e)) {
      const int64_t length = Scaled(GetEventLength(e), from, to);
      // A shrunk note keeps at least one tick.
      SetEventLength(e, static_cast<int32_t>(std::clamp<int64_t>(length, kTick, kLatestScaled)));
    }
  }
}

// The sequence whose object holds an event, and the event's offset in it.
bool LocateInSequence(uint8_t* event, int32_t* number, int64_t* offset) {
  uint8_t* song = CurrentSong();
  const int32_t size = TableSize(kSeqTable);
  // Sequence numbers are byte offsets into the table, hence the steps of 4.
  for (int32_t n = 0; n + 4 <= size; n += 4) {
    uint8_t* object = GetSeq(n);
    if (!object || event < object || event >= object + ObjectSpan(song, object)) continue;
    *number = n;
    *offset = event - object;
    return true;
  }
  return false;
}

}  // namespace

uint8_t* FindExtraCell(uint8_t* event, uint8_t tag) { return event ? FindTaggedCell(event, tag) : nullptr; }

uint8_t* AddExtraCell(uint8_t* event, uint8_t tag) {
  if (!event || !FixedCellCount(event[0])) return nullptr;
  if (uint8_t* cell = FindExtraCell(event, tag)) return cell;
  // The event's own cells must all be there before a cell goes behind them.
  uint8_t* at = EventCellsEnd(event);
  if ((at - event) / kCellSize < FixedCellCount(event[0])) return nullptr;
  const int64_t offset = at - event;
  if (InsertCells(at, 1) != 0) return nullptr;
  at = event + offset;
  // The tag fills the word's top byte, so 0xBD gives 0xBD000000; its bit 7 is the sign bit by
  // which the cell walks recognise a continuation.
  Put32(at, kContinuationCell | static_cast<uint32_t>(tag) << 24);
  Put16(at + 4, 0);
  return at;
}

// Also 0 when the cell exists but its removal fails.
int RemoveExtraCell(uint8_t* event, uint8_t tag) {
  uint8_t* cell = FindExtraCell(event, tag);
  if (!cell) return 0;
  return RemoveCells(cell, 1) == 0 ? 1 : 0;
}

void RemoveTagFromEvents(int table, int32_t entry, uint8_t tag, int flags) {
  uint8_t* list = SeqEvents(table, entry);
  if (!list) return;
  bool marked = false;
  StructLock();
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if (!(flags & kTagAllEvents) && !IsSelected(e)) continue;
    uint8_t* cell = FindExtraCell(e, tag);
    if (!cell) continue;
    const uint8_t* limit = CellLimit(cell);
    // Checks that a whole further cell fits before the limit, then whether it still belongs to
    // this event.
    const bool followed = (!limit || cell + 2 * kCellSize <= limit) && Get32(cell + kCellSize) < 0;
    if (followed) {
      RemoveCells(cell, 1);
    } else {
      // The event's last cell becomes a deleted event of its own, which
      // the compaction below takes out.
      ClearEvent(cell);
      marked = true;
    }
  }
  StructUnlock();
  // One compaction after the walk serves all cleared cells.
  if (marked) CompactEvents(table, entry, false);
}

// A launch holds the number in its own bytes, a region in an extra cell made on demand. If that
// cell cannot be added, nothing is stored and no error is reported.
void SetLaunchSeq(uint8_t* event, int32_t sequence) {
  if (!event) return;
  if (event[0] == kStatusLaunch) {
    Put16(event + 12, static_cast<uint16_t>(sequence));
  } else if (event[0] == kStatusRegionLaunch) {
    StructLock();
    if (uint8_t* cell = AddExtraCell(event, kRegionSequenceTag)) Put16(cell + 4, static_cast<uint16_t>(sequence));
    StructUnlock();
  }
}

// Callers must continue with the returned pointer, as the event may have moved.
uint8_t* AttachRegionSequence(uint8_t* event, int32_t sequence) {
  if (!event || event[0] != kStatusRegionLaunch || !HasFreeMemory(1000)) return event;
  if (sequence < 0) {
    // A new slot moves the song's objects: find the event again afterwards.
    int32_t holder = -1;
    int64_t offset = 0;
    if (!LocateInSequence(event, &holder, &offset)) return event;
    StructLock();
    uint8_t* entry = NewSeqSlot();
    StructUnlock();
    event = GetSeq(holder) + offset;
    if (!entry) return event;
    sequence = static_cast<int32_t>(entry - TableStart(CurrentSong(), kSeqTable));
  }
  SetLaunchSeq(event, sequence);
  // Reads the number back because the tie can fail silently; the length is set only when it took.
  if (GetLaunchSeq(event) == sequence) SetSeqLength(sequence, GetEventLength(event));
  PlayListStale() = true;
  return event;
}

int ThinEvents(int32_t sequence) {
  uint8_t* object = GetSeq(sequence);
  if (!object) return 0;
  std::vector<uint8_t*> heads = Heads(ObjectEvents(object));
  int removed = 0;
  // Runs from the latest event backwards, so the last value of a dense stream survives.
  for (size_t i = heads.size(); i-- > 0;) {
    uint8_t* later = heads[i];
    const ThinRule rule = ThinningOf(later);
    if (!rule.ticks || Get32(later) < 0) continue;
    // For controller 7 at tick 150 the window of 60 starts at tick 90: an equal one at 90 or 100
    // is cleared, one at 89 stays.
    const int32_t from = static_cast<int32_t>(GetU32(later) & ~0xFFu) - rule.ticks * kTick;
    for (size_t j = i; j-- > 0;) {
      uint8_t* earlier = heads[j];
      // Stopping here relies on the list being sorted by position.
      if (static_cast<int32_t>(GetU32(earlier) & ~0xFFu) < from) break;
      if (earlier[0] != later[0]) continue;
      if (rule.matchData && EventData1(earlier) != EventData1(later)) continue;
      ClearEvent(earlier);
      removed = 1;
    }
  }
  return removed;
}

void ScaleFolderTime(int32_t folder, int32_t from, int32_t to) {
  if (from <= 0 || to <= 0 || from == to || !GetSeq(folder)) return;
  // A set, since a sequence launched twice must be scaled once: 3/4 applied twice would give 9/16.
  // Collecting first also keeps positions unchanged during the walk.
  std::set<int32_t> sequences;
  WalkSeqTree(
      folder, -1,
      [&sequences](uint8_t* launch, int32_t) {
        const int32_t n = GetLaunchSeq(launch);
        if (n >= 0) sequences.insert(n);
      },
      kWalkAll | kWalkFolders);
  sequences.insert(folder);
  StructLock();
  for (int32_t n : sequences) ScaleSequenceEvents(n, from, to);
  StructUnlock();
  RefreshSongCache();
  // The editors redraw the folder's content from this update.
  PostUpdateEx(kUpdateSequenceTiming, nullptr, folder, nullptr, nullptr);
}
