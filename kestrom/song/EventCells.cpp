/*
 * Finds, counts, inserts and sorts events in lists of 6-byte cells that lie inside the song block.
 * Nearly all searches are one walk, WalkHeads, with a different test handed in; FindEventAtPos and
 * FindListEnd scan raw cells instead, because they may answer with the end cell. InsertEventCells
 * opens a gap where the new first word belongs, and its caller then writes status and data, for a
 * launch through InitLaunchEvent. SortEvents shifts whole events within the list, so the list
 * keeps its size and its end. An insertion shifts the cells behind it, so older pointers into them
 * no longer name the same event.
 */
#include "kestrom/song/EventCells.h"

#include <algorithm>
#include <cstring>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/SongBlock.h"

namespace {

SelectionMemoryRec gSelection = {nullptr, nullptr};
LaunchDefaults gLaunchDefaults = {0, 0, 0};
bool gDescending = false;
bool gSorted = false;
bool gRepack = false;
int32_t gFoundParent = -1;

// Walks the heads of a list from a cell: calls f(head) until it answers true
// (that head is the result) or the list ends (null).
template <typename F>
uint8_t* WalkHeads(const uint8_t* list, F f) {
  if (!list) return nullptr;
  // A null limit means that no end of the data is known, and then the end cell alone stops the
  // walk. With a limit, a cell that does not fit whole in front of it is not read.
  const uint8_t* limit = CellLimit(list);
  for (const uint8_t* p = list; !limit || p + kCellSize <= limit; p += kCellSize) {
    int32_t w = Get32(p);
    if (w >= kEndCell) return nullptr;
    if (w < 0) continue;
    if (f(p)) return const_cast<uint8_t*>(p);
  }
  return nullptr;
}

bool IsLaunchFamily(const uint8_t* e) { return (e[0] & 0xF0) == kStatusLaunch; }

int16_t TrackShort(const uint8_t* e) { return Get16(e + 14); }

// True when b (the later event) must come before a.
bool OutOfOrder(const uint8_t* a, const uint8_t* b) {
  uint32_t wa = GetU32(a), wb = GetU32(b);
  // The position in the upper 24 bits decides first; the rules below only order events of one
  // position. Equal events answer false, which keeps their order in SortEvents.
  if ((wa & ~0xFFu) != (wb & ~0xFFu)) return (wb & ~0xFFu) < (wa & ~0xFFu);
  uint8_t sa = a[0], sb = b[0];
  if (sa != sb) {
    // A program change goes in front of other statuses although its number is higher than a
    // note's: 0xC0 sorts before 0x90 at the same position. Otherwise the lower status comes first.
    bool pa = (sa & 0xF0) == kStatusProgram, pb = (sb & 0xF0) == kStatusProgram;
    if (pa != pb) return pb;
    return sb < sa;
  }
  // Offset 14 holds minus the track, so the signs are turned back here and the launch on the lower
  // track comes first.
  if ((sa & 0xF0) == kStatusLaunch) return -TrackShort(b) < -TrackShort(a);
  uint8_t da = EventData1(a), db = EventData1(b);
  if ((sa & 0xF0) == kStatusControl) {
    // Controllers from 64 up go in front of the lower ones and fall among themselves, while those
    // below 64 rise: 7, 10, 64, 100 ends up as 100, 64, 7, 10.
    if (da >= 64 || db >= 64) return db > da;
    return db < da;
  }
  return gDescending ? db > da : db < da;
}

// The head in front of `head`, found by stepping back over continuation cells.
uint8_t* PreviousHead(uint8_t* head, uint8_t* listStart) {
  // The head must lie behind listStart, since one cell is stepped back before the bound is looked
  // at.
  uint8_t* p = head - kCellSize;
  while (p > listStart && Get32(p) < 0) p -= kCellSize;
  return p;
}

// The first address behind an event (its next head or the list end).
uint8_t* EventEnd(uint8_t* head) {
  const uint8_t* limit = CellLimit(head);
  uint8_t* p = head + kCellSize;
  while ((!limit || p + kCellSize <= limit) && Get32(p) < 0) p += kCellSize;
  return p;
}

// Rotates [a, c) so that [b, c) comes first, 360 bytes at a time.
void Rotate(uint8_t* a, uint8_t* b, uint8_t* c) {
  uint8_t chunk[360];
  // Takes the last k bytes of [a, b), slides [b, c) down over them and puts them at the end, where
  // they are final. A 400-byte front part needs two rounds, 360 bytes and then 40. The slide has
  // to be a memmove because source and target can overlap.
  while (b > a) {
    size_t k = std::min<size_t>(sizeof chunk, static_cast<size_t>(b - a));
    std::memcpy(chunk, b - k, k);
    std::memmove(b - k, b, static_cast<size_t>(c - b));
    std::memcpy(c - k, chunk, k);
    b -= k;
    c -= k;
  }
}

}  // namespace

SelectionMemoryRec& SelectionMemory() { return gSelection; }
LaunchDefaults& DefaultLaunchParams() { return gLaunchDefaults; }
bool& DescendingDataOrder() { return gDescending; }
bool& SortedFlag() { return gSorted; }
bool& RepackInProgress() { return gRepack; }
int32_t& FoundParent() { return gFoundParent; }

bool IsContinuationCell(const uint8_t* cell) { return Get32(cell) < 0; }
bool IsEndCell(const uint8_t* cell) { return Get32(cell) >= kEndCell; }

int FixedCellCount(uint8_t status) {
  // Checked before the table, which goes by the upper nibble and would give 0x24 the four cells of
  // an ordinary launch. A note, 0x90, reads index 9 and gets 2.
  if (status == kStatusRegionLaunch) return 6;
  static const int counts[16] = {0, 3, 4, 0, 0, 1, 0, 1, 1, 2, 1, 1, 1, 1, 1, 0};
  return counts[status >> 4];
}

uint8_t* FindListEnd(const uint8_t* cell) {
  const uint8_t* limit = CellLimit(cell);
  const uint8_t* p = cell;
  for (; !limit || p + kCellSize <= limit; p += kCellSize)
    if (Get32(p) >= kEndCell) return const_cast<uint8_t*>(p);
  // No end cell before the used end: the walk ends at the last whole cell.
  return const_cast<uint8_t*>(p - kCellSize >= cell ? p - kCellSize : cell);
}

uint8_t* FirstHead(const uint8_t* cell) {
  return WalkHeads(cell, [](const uint8_t*) { return true; });
}

uint8_t* NextEvent(const uint8_t* head) {
  if (!head) return nullptr;
  return FirstHead(EventEnd(const_cast<uint8_t*>(head)));
}

uint8_t* FindNextEvent(uint8_t* list, int32_t positionLimit, int32_t value, int32_t mask, int data1, int data2) {
  // The limit is compared with the whole first word, status included, and is itself excluded.
  const int32_t limit = std::min(positionLimit, kEndCell);
  bool stop = false;
  uint8_t* found = WalkHeads(list, [&](const uint8_t* e) {
    int32_t w = Get32(e);
    // Answering true is the one way to end the walk early, so `stop` tells this exit from a real
    // match. Ending here relies on a list sorted by position.
    if (w >= limit) return stop = true;
    // The value must already be masked: a bit set in it but not in the mask can never match. A
    // negative data1 or data2 leaves that byte unchecked.
    if ((w & mask) != value) return false;
    if (data1 >= 0 && EventData1(e) != data1) return false;
    if (data2 >= 0 && EventData2(e) != data2) return false;
    return true;
  });
  return stop ? nullptr : found;
}

uint8_t* FindLaunchEvent(uint8_t* list, int32_t sequence) {
  return WalkHeads(list, [sequence](const uint8_t* e) { return e[0] == kStatusLaunch && Get16(e + 12) == sequence; });
}

uint8_t* FindLaunchOfSeq(uint8_t* list, int32_t sequence) {
  return WalkHeads(list, [sequence](const uint8_t* e) { return GetLaunchSeq(e) == sequence; });
}

uint8_t* FindParentLaunch(int32_t sequence) {
  // Reset first, so that FoundParent is -1 after a refused call. Once the sequence is found it
  // holds the parent field as read, even when the launch itself is not in that parent's list.
  gFoundParent = -1;
  // A sequence number is the byte offset of a 4-byte table entry, hence a multiple of 4.
  if (sequence < 0 || sequence % 4 != 0) {
    AlertBox(1, "[3][Illegal sequence number][CANCEL]");
    return nullptr;
  }
  uint8_t* song = CurrentSong();
  if (!song || sequence == Get32(song + SongField::RootFolder)) return nullptr;
  uint8_t* seq = GetSeq(sequence);
  if (!seq || seq == NullObject(song)) return nullptr;
  int32_t parent = Get32(seq + SeqField::Parent);
  gFoundParent = parent;
  if (parent < 0 || parent % 4 != 0) return nullptr;
  return FindLaunchEvent(ObjectEvents(GetSeq(parent)), sequence);
}

uint8_t* FindFirstLaunch(uint8_t* list) {
  return WalkHeads(list, [](const uint8_t* e) { return e[0] == kStatusLaunch; });
}

uint8_t* FindSelectedLaunch(uint8_t* list) {
  return WalkHeads(list, [](const uint8_t* e) { return e[0] == kStatusLaunch && IsSelected(e); });
}

uint8_t* FindSelectedLaunchEvent(uint8_t* list) {
  return WalkHeads(list, [](const uint8_t* e) { return IsLaunchFamily(e) && IsSelected(e); });
}

uint8_t* FindSelectedSeqLaunch(uint8_t* list) {
  return WalkHeads(list, [](const uint8_t* e) { return IsLaunchFamily(e) && IsSelected(e) && GetLaunchSeq(e) >= 0; });
}

uint8_t* FindNextSeqLaunch(uint8_t* list) {
  return WalkHeads(list, [](const uint8_t* e) { return IsLaunchFamily(e) && GetLaunchSeq(e) >= 0; });
}

uint8_t* FindSelectedLaunchOnTrack(uint8_t* list, int16_t minusTrack) {
  return WalkHeads(list, [minusTrack](const uint8_t* e) {
    return IsLaunchFamily(e) && IsSelected(e) && TrackShort(e) == minusTrack;
  });
}

uint8_t* FindEventByStatus(uint8_t* list, uint8_t status) {
  return WalkHeads(list, [status](const uint8_t* e) { return e[0] == status; });
}

uint8_t* FindEventByType(uint8_t* list, uint8_t type) {
  return WalkHeads(list, [type](const uint8_t* e) { return (e[0] & 0xF0) == type; });
}

uint8_t* FindSelectedEvent(uint8_t* list, int statusOrFlags) {
  // Without bit 0x8000 the low byte must equal the whole status, channel nibble included;
  // FindSelectedByType compares the upper nibble alone.
  const bool any = (statusOrFlags & 0x8000) != 0;
  return WalkHeads(list, [&](const uint8_t* e) { return IsSelected(e) && (any || e[0] == (statusOrFlags & 0xFF)); });
}

uint8_t* FindSelectedByType(uint8_t* list, uint8_t type) {
  return WalkHeads(list, [type](const uint8_t* e) { return IsSelected(e) && (e[0] & 0xF0) == type; });
}

uint8_t* FindLastSelectedEvent(uint8_t* list) {
  uint8_t* last = nullptr;
  WalkHeads(list, [&last](const uint8_t* e) {
    if (IsSelected(e)) last = const_cast<uint8_t*>(e);
    // Never answers true, so the walk reaches the end of the list and the last match stays.
    return false;
  });
  return last;
}

uint8_t* FindEventAtPos(uint8_t* cell, int32_t position) {
  // Takes a full first word, status included. The clamp to 0 makes the negative continuation cells
  // fail the comparison, and the upper clamp lies below the end cell, so the end cell is a valid
  // answer: the place to append.
  const int32_t at = std::clamp(position, 0, kLargestPosition);
  const uint8_t* limit = CellLimit(cell);
  uint8_t* p = cell;
  for (; !limit || p + kCellSize <= limit; p += kCellSize)
    if (Get32(p) >= at) return p;
  return FindListEnd(cell);
}

uint8_t* FindLastEventAtOrBefore(uint8_t* list, int32_t position) {
  if (position >= kEndCell) position = 0x7EFFFF00;
  if (position < 0xFF00) return list;
  // Fills the status byte so that all events of the position count as "at" it. When nothing lies
  // that early the list start is returned instead of null, which may be a later event or the end
  // cell.
  const int32_t at = position | 0xFF;
  uint8_t* last = nullptr;
  WalkHeads(list, [&](const uint8_t* e) {
    if (Get32(e) > at) return true;
    last = const_cast<uint8_t*>(e);
    return false;
  });
  return last ? last : list;
}

uint8_t* FindSameEvent(uint8_t* list, int32_t firstWord, uint16_t bytes45) {
  bool stop = false;
  uint8_t* found = WalkHeads(list, [&](const uint8_t* e) {
    int32_t w = Get32(e);
    // Needs a sorted list: a larger first word ends the search. Of several equal events the first
    // is returned.
    if (w > firstWord) return stop = true;
    return w == firstWord && GetU16(e + 4) == bytes45;
  });
  return stop ? nullptr : found;
}

int32_t FirstSelectedPos(uint8_t* list) {
  uint8_t* e = FindSelectedEvent(list, 0x8000);
  return e ? Get32(e) : kBar1;
}

int GetEventCellCount(const uint8_t* head) {
  const uint8_t* limit = CellLimit(head);
  int n = 1;
  for (const uint8_t* p = head + kCellSize; (!limit || p + kCellSize <= limit) && Get32(p) < 0; p += kCellSize) ++n;
  return n;
}

int32_t GetEventListLength(const uint8_t* cell) { return static_cast<int32_t>(FindListEnd(cell) - cell); }

int32_t GetSelectedListLength(const uint8_t* cell) {
  int32_t bytes = 0;
  WalkHeads(cell, [&bytes](const uint8_t* e) {
    if (IsSelected(e)) bytes += kCellSize * GetEventCellCount(e);
    return false;
  });
  return bytes;
}

uint8_t* InsertEventCells(uint8_t* object, int n, int32_t position, int flags) {
  if (!object || n <= 0 || position >= kEndCell) return nullptr;
  // The +1 puts the new event behind those with the same first word. For 0x960090 the search is
  // for 0x960091 or more, so it lands behind the notes of that status and before a 0x9600B0 at the
  // same position.
  uint8_t* at = FindEventAtPos(ObjectEvents(object), position + 1);
  if (InsertCells(at, n) != 0) return nullptr;
  // The status byte is left 0 here; the caller must write it, because CompactEvents drops heads
  // with status 0.
  Put32(at, static_cast<uint32_t>(position) & ~0xFFu);
  Put16(at + 4, 0);
  if (!(flags & 2))
    for (int i = 1; i < n; ++i) {
      Put32(at + kCellSize * i, kContinuationCell);
      Put16(at + kCellSize * i + 4, 0);
    }
  int32_t sequence = FindTableEntry(kSeqTable, object);
  if (flags & 1) PostUpdateEx(130, nullptr, sequence, at, nullptr);
  if (flags & 8) PostUpdateEx(130, nullptr, sequence, nullptr, nullptr);
  return at;
}

uint8_t* FindOrInsertEvent(uint8_t* object, int32_t position, uint8_t status, int32_t mask, int data1, int data2,
                           int extraCells) {
  if (!object) return nullptr;
  // The search compares against the bare status and does not use `position`, so a mask of 0xFF
  // returns an event of that status from anywhere in the list. A zero mask always inserts.
  if (mask) {
    if (uint8_t* e = FindNextEvent(ObjectEvents(object), kEndCell, status, mask, data1, data2)) return e;
  }
  uint8_t* e = InsertEventCells(object, 1 + std::max(extraCells, 0), (position & ~0xFF) | status, 0);
  if (!e) return nullptr;
  e[0] = status;
  e[5] = (data1 < 0 || (data1 & 0x8000)) ? 0 : static_cast<uint8_t>(data1);
  e[4] = (data2 < 0 || (data2 & 0x8000)) ? 0 : static_cast<uint8_t>(data2);
  return e;
}

int InitLaunchEvent(uint8_t* cell, int track, int32_t sequence, int32_t instrument) {
  if (!cell) return 1;
  const bool region = sequence == kAudioRegionLaunch;
  cell[0] = region ? kStatusRegionLaunch : kStatusLaunch;
  cell[4] = gLaunchDefaults.flags;
  cell[5] = 0;
  // The cell must be the head of at least four cells, six for a region. The first words at offsets
  // 6, 12 and 18 must stay negative to remain continuation cells; this constant does it for offset
  // 6.
  Put32(cell + 6, kNoLoopEnd);
  Put16(cell + 10, 0);
  Put16(cell + 12, static_cast<uint16_t>(sequence < 0 ? 0 : sequence));
  // As the upper half of the third cell's first word, minus the track supplies its sign bit: track
  // 1 gives 0xFFFF. The track must therefore be 1 or more.
  Put16(cell + 14, static_cast<uint16_t>(-track));
  Put16(cell + 16, static_cast<uint16_t>(instrument & 0x7FFC));
  Put32(cell + 18, gLaunchDefaults.params | 0x80000000u);
  Put16(cell + 22, gLaunchDefaults.lastShort);
  if (region) {
    for (int i = 4; i < 6; ++i) {
      std::memset(cell + kCellSize * i, 0, kCellSize);
      cell[kCellSize * i + 3] = 0xBC;
    }
    // Overwrites the upper half of the parameter word at offset 18, leaving nothing there but the
    // sign bit that marks the continuation cell.
    Put16(cell + 20, 0x8000);
  } else if (sequence > 0 && !gRepack) {
    uint8_t* seq = GetSeq(sequence);
    uint8_t* env = GetEnvObject(instrument);
    if (seq && seq != NullObject(CurrentSong()) && env) seq[SeqField::Flags + 1] = env[EnvField::MidiChannel] & 0x7F;
  }
  return 0;
}

void MoveEventBefore(uint8_t* head) {
  uint8_t* song = CurrentSong();
  uint8_t* floor = song ? song + kSongHeaderSize : head - kCellSize;
  uint8_t* previous = PreviousHead(head, floor);
  Rotate(previous, head, EventEnd(head));
}

uint8_t* SortEvents(uint8_t* list, const uint8_t* follow) {
  uint8_t* first = FirstHead(list);
  if (!first) return nullptr;
  int32_t followWord = 0;
  uint16_t followBytes = 0;
  if (follow) {
    followWord = Get32(follow);
    followBytes = GetU16(follow + 4);
  }
  bool locked = false;
  // An insertion sort on whole events: each one moves forward past its predecessors until the
  // order holds.
  for (uint8_t* cur = NextEvent(first); cur;) {
    // Rotations happen in front of this address, so it still names the start of the next event
    // afterwards.
    uint8_t* end = EventEnd(cur);
    uint8_t* p = cur;
    while (p != first) {
      uint8_t* previous = PreviousHead(p, first);
      if (!OutOfOrder(previous, p)) break;
      // The lock is taken at the first event that really moves; a list already in order is neither
      // locked nor flagged as sorted.
      if (!locked) {
        StructLock();
        locked = true;
      }
      Rotate(previous, p, EventEnd(p));
      p = previous;
    }
    cur = FirstHead(end);
  }
  if (locked) {
    StructUnlock();
    gSorted = true;
  }
  // The followed event is looked up by its saved contents, as the old pointer may now name a
  // different event.
  return follow ? FindSameEvent(first, followWord, followBytes) : nullptr;
}

uint8_t* SortSeqEvents(int32_t sequence) { return SortEvents(ObjectEvents(GetSeq(sequence)), nullptr); }

void NoteSelectedEvent(uint8_t* cell, int count) {
  if (count <= 0) return;
  if (count == 1) {
    gSelection.first = cell;
  } else if (count == 2) {
    // `first` holds the latest of the selected events and `second` the one before it. From the
    // third on the pair is meaningless and both are cleared.
    gSelection.second = gSelection.first;
    gSelection.first = cell;
  } else {
    gSelection.first = gSelection.second = nullptr;
  }
}
