/*
 * Keeps the song's tempo list usable as a map from position to time: a three-cell tempo event
 * stores its own absolute time, so a change to one tempo or position shifts the times of the
 * events after it. With a change code pending, ProcessTempoList sorts the list, recomputes the
 * times front to back, compacts deleted events and posts the window updates, in that order.
 * Recorded tempo controllers join this path once they are rewritten as tempo events and moved out
 * of their sequence. Pointers into the song are fetched anew after the list is sorted or cells are
 * inserted.
 */
#include "kestrom/editors/TempoList.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/ViewCommands.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

bool gConverting = false;
// Keeps its last value when a walk meets no tempo event.
int32_t gMinimumTempo = kDefaultTempo;

// A recorded tempo controller: a meta event (not a channel event with a
// first data byte of 100) whose first data byte is 100.
bool IsTempoController(const uint8_t* e) { return (e[0] & 0xF0) == kStatusMeta && (e[5] & 0x7F) == kTempoController; }
// The first data byte is compared without its top bit, which carries the selection mark; a
// selected tempo event must still be recognised.
bool IsTempoStart(const uint8_t* e) { return e && (e[0] & 0xF0) == kStatusTempo && (e[5] & 0x7F) == 0x7F; }

// The low byte of the first word is the status, so it is masked off; a position therefore counts
// in steps of 256, and shifting it right by 8 gives ticks.
int32_t PositionOf(const uint8_t* e) { return static_cast<int32_t>(GetU32(e) & 0x7FFFFF00u); }
int64_t TimeOf(const uint8_t* e) { return GetU32(e + kCellSize) & 0x7FFFFFFFu; }
int32_t TempoOf(const uint8_t* e) { return static_cast<int32_t>(GetU32(e + 2 * kCellSize) & 0x7FFFFFFFu); }
// Bit 31 marks a continuation cell and TimeOf masks it out, so it has to be set again with every
// write. The clamp keeps a negative or too large time from spilling into that bit.
void SetTime(uint8_t* e, int64_t t) {
  Put32(e + kCellSize, static_cast<uint32_t>(std::clamp<int64_t>(t, 0, 0x7FFFFFFF)) | kContinuationCell);
}
void SetTempo(uint8_t* e, int32_t t) { Put32(e + 2 * kCellSize, static_cast<uint32_t>(t) | kContinuationCell); }

// Rounds halves up for positive values, 7 / 2 giving 4; a divisor of zero or less gives 0 instead
// of a division fault.
int64_t RoundedDiv(int64_t a, int64_t b) { return b > 0 ? (a + b / 2) / b : 0; }

uint8_t* TempoObject() {
  uint8_t* song = CurrentSong();
  if (!song) return nullptr;
  uint8_t* o = SongTableEntryOrNullOf(song, kTempoTable, 0);
  return o && o != NullObject(song) ? o : nullptr;
}

// A base tempo of zero or less is replaced by the default, as RoundedDiv would otherwise turn
// every time computed from it into 0.
int32_t BaseTempo(const uint8_t* song) {
  const int32_t t = song ? Get32(song + SongField::BaseTempo) : kDefaultTempo;
  return t > 0 ? t : kDefaultTempo;
}

// The absolute time of a position through the tempo list.
int64_t TimeAtPosition(int32_t position) {
  uint8_t* song = CurrentSong();
  uint8_t* object = TempoObject();
  const int64_t k = TempoTimeConstant(song);
  const uint8_t* before = nullptr;
  for (uint8_t* e = object ? FirstHead(ObjectEvents(object)) : nullptr; e; e = NextEvent(e)) {
    if (!IsTempoStart(e) || GetEventCellCount(e) < 3) continue;
    // Stopping here relies on the list being in position order. An event exactly at the position
    // still counts, and of several at one position the last one applies.
    if (PositionOf(e) > position) break;
    before = e;
  }
  // Before the first tempo event the time runs from 0 at kBar1 at the base tempo.
  if (!before) return RoundedDiv((static_cast<int64_t>(position - kBar1) >> 8) * k, BaseTempo(song));
  return TimeOf(before) + RoundedDiv((static_cast<int64_t>(position - PositionOf(before)) >> 8) * k,
                                     std::max(TempoOf(before), 1));
}

// Sorts a list of tempo events alone by position, keeping the order of
// events at one position: what the song model's sort does, in linear time
// (its insertion sort moves each event cell by cell, too slow for thousands
// of recorded tempo events). Lists with other events go to the song
// model's sort. The number of tempo events when the list holds them alone
// (sorted or not), else -1.
int SortTempoEvents(uint8_t* list) {
  constexpr size_t kEvent = 3 * kCellSize;
  // The positions (in ticks, 23 bits) and places of the events.
  static std::vector<uint32_t> keys, places, keys2, places2;
  // The buffers are static so that their memory is reused from call to call; the function must not
  // be entered twice at once.
  static std::vector<uint8_t> copy;
  keys.clear();
  uint8_t* first = FirstHead(list);
  const uint8_t* limit = CellLimit(first);
  bool sorted = true;
  uint32_t previous = 0;
  uint8_t* e = first;
  for (; e && (!limit || e + kEvent <= limit) && Get32(e) < kEndCell; e += kEvent) {
    // Tempo events of exactly three cells only.
    const bool next = !limit || e + kEvent + kCellSize <= limit;
    // Any other event, or a tempo event with fewer or more than two continuation cells, breaks the
    // fixed stride of three cells. The general sort then takes over, and -1 tells the caller to
    // walk the list with full checks.
    if (!IsTempoStart(e) || !IsContinuationCell(e + kCellSize) || !IsContinuationCell(e + 2 * kCellSize) ||
        (next && IsContinuationCell(e + kEvent))) {
      SortEvents(list, nullptr);
      return -1;
    }
    const uint32_t position = (GetU32(e) & 0x7FFFFF00u) >> 8;
    if (position < previous) sorted = false;
    previous = position;
    keys.push_back(position);
  }
  const size_t n = keys.size();
  // A list already in order is left untouched: no copy, no lock.
  if (sorted || n == 0) return static_cast<int>(n);
  // A stable radix sort in two passes of 12 bits.
  places.resize(n);
  keys2.resize(n);
  places2.resize(n);
  for (size_t i = 0; i < n; ++i) places[i] = static_cast<uint32_t>(i);
  // The low 12 bits are sorted first, then the high ones; tick 5000 (0x1388) falls in bucket
  // 0x388, then in bucket 1. Each pass keeps the order of equal digits, so the second preserves
  // the work of the first and events at one position stay in their old order.
  for (int shift = 0; shift < 24; shift += 12) {
    static uint32_t counts[4097];
    std::memset(counts, 0, sizeof counts);
    for (size_t i = 0; i < n; ++i) ++counts[((keys[i] >> shift) & 0xFFF) + 1];
    // After the running sum counts[b] is the first free place of digit b, and the next loop
    // advances it with each key placed.
    for (int b = 0; b < 4096; ++b) counts[b + 1] += counts[b];
    for (size_t i = 0; i < n; ++i) {
      const uint32_t to = counts[(keys[i] >> shift) & 0xFFF]++;
      keys2[to] = keys[i];
      places2[to] = places[i];
    }
    keys.swap(keys2);
    places.swap(places2);
  }
  // The events are written back from a copy, because a target place may still hold an event that
  // has not been moved yet.
  copy.assign(first, first + n * kEvent);
  StructLock();
  uint8_t* to = first;
  for (size_t i = 0; i < n; ++i, to += kEvent) std::memcpy(to, copy.data() + places[i] * kEvent, kEvent);
  StructUnlock();
  SortedFlag() = true;
  return static_cast<int>(n);
}

bool TempoWindowOpen() {
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) {
    const WindowClassRec* v = WindowView(w);
    if (!v) continue;
    const int c = v->classWord & kClassNumberMask;
    if (c == 11 || c == 25) return true;
  }
  return false;
}

}  // namespace

// At 25 fps the rate is 25 * 80 * 10 = 20000 and the constant 1250000. A quarter note of 960 ticks
// at 120 BPM (1200000) then lasts 960 * 1250000 / 1200000 = 1000 units, which is 12.5 frames or
// half a second.
int64_t TempoTimeConstant(const uint8_t* song) {
  const int format = song ? song[SongField::TimeCodeFormat] : 1;
  // Subframes (1/80 frame) per 10 s, times 62.5: units per tick at tempo 1.
  return static_cast<int64_t>(SmpteRate(format)) * 125 / 2;
}

int& TempoPendingCode() { return TempoListPendingChange(); }
bool& TempoConversionActive() { return gConverting; }
int32_t& SongMinimumTempo() { return gMinimumTempo; }

namespace {
// pure: the number of events when the list holds three-cell tempo events
// alone (they are then walked by their size), else -1.
int RecomputeTimes(uint8_t* list, int code, int pure);
}  // namespace

int RecomputeTempoTimes(uint8_t* list, int code) { return RecomputeTimes(list, code, -1); }

namespace {
// Walks the list with s as the previous tempo event and q as the current one, deriving the time of
// q from s. The first event's time is never changed here: it anchors all later ones. The list must
// be sorted beforehand.
int RecomputeTimes(uint8_t* list, int code, int pure) {
  uint8_t* song = CurrentSong();
  if (!song || !list) return 0;
  const int64_t k = TempoTimeConstant(song);
  const int32_t engineTempo = EngineTempo().tempo;
  int result = 0;
  bool impure = false, askResolution = false;
  uint8_t* s = nullptr;
  int32_t minimum = 0x7FFFFFFF;
  uint8_t* const head = FirstHead(list);
  uint8_t* const end = pure >= 0 && head ? head + static_cast<size_t>(pure) * 3 * kCellSize : nullptr;
  // A pure list is stepped by its fixed event size and skips the checks below; a count of 0 means
  // there is nothing to walk.
  for (uint8_t* q = pure == 0 ? nullptr : head; q; q = pure >= 0 ? (q + 3 * kCellSize < end ? q + 3 * kCellSize : nullptr) : NextEvent(q)) {
    if (pure < 0) {
      if (q[0] == 0) {  // marked deleted, compacted afterwards
        result |= 2;
        continue;
      }
      if (!IsTempoStart(q) || GetEventCellCount(q) < 3) {
        impure = true;
        continue;
      }
    }
    if (!s) {
      minimum = std::min(minimum, TempoOf(q));
      s = q;
      continue;
    }
    if (s[4] == kRecordedTempoMode) {
      s[4] = kTempoMode;
      askResolution = true;
    }
    const int64_t ticks = static_cast<int64_t>(PositionOf(q) - PositionOf(s)) >> 8;
    if (IsSelected(q) && code == 8) {
      // The time of q was typed: s's tempo follows from the two times.
      const int64_t least = ticks / 64;
      int64_t g = TimeOf(q) - TimeOf(s);
      if (g < least) {
        SetTime(q, TimeOf(s) + least);
        g = least;
      }
      // The earlier formula solved for the tempo: with a constant of 1250000, 960 ticks typed to
      // last 2000 units give 600000, or 60 BPM.
      int64_t tempo = g > 0 ? ticks * k / g : kHighestTempo;
      tempo = std::clamp<int64_t>(tempo, kMinTempo, kHighestTempo);
      if (tempo != TempoOf(s)) {
        SetTempo(s, static_cast<int32_t>(tempo));
        result |= 1;
      }
    }
    // Computed again even for a typed time, since the clamped and truncated tempo may not reach it
    // exactly. The stored time then agrees with the tempo, and later events follow from it.
    const int64_t time = TimeOf(s) + RoundedDiv(ticks * k, std::max(TempoOf(s), 1));
    if (time != TimeOf(q)) {
      SetTime(q, time);
      result |= 1;
    }
    minimum = std::min(minimum, TempoOf(q));
    s = q;
  }
  // The loop clears the recorded mode only on events that have a successor, so the last one is
  // handled here. No later time depends on its tempo.
  if (s && s[4] == kRecordedTempoMode) {
    // The last recorded event takes the tempo before it.
    s[4] = kTempoMode;
    int32_t before = BaseTempo(song);
    for (uint8_t* e = FirstHead(list); e && e != s; e = NextEvent(e))
      if (IsTempoStart(e) && GetEventCellCount(e) >= 3) before = TempoOf(e);
    if (before != TempoOf(s)) {
      SetTempo(s, before);
      result |= 1;
    }
  }
  if (minimum != 0x7FFFFFFF) gMinimumTempo = minimum;
  if (impure) AlertBox(1, "[1][Non Tempo-Event found|in Sync Reference][Exit]");
  if (askResolution) {
    // Constant, Normal, High: one tempo a whole note, a quarter, a sixteenth.
    const int answer = AlertBox(1, "[1][Tempo Recording|Which tempo resolution?][Constant|Normal|High]");
    const int density = answer == 2 ? 2 : answer == 3 ? 4 : 0;
    // Thinning comes after the walk because it reads the stored times, which must be current. The
    // second pass uses the checking walk, as the list now contains events marked deleted that a
    // fixed stride would not notice.
    if (ThinTempoList(list, density, 0, kThinAll) > 0) result |= 2 | (RecomputeTempoTimes(list, 1) & 1) | 1;
  }
  if (result & 1) song[SongField::Modified] |= 1;
  if (EngineTempo().tempo != engineTempo) result |= 1;
  return result;
}

}  // namespace

// Fewer than three events leave nothing to remove, since the first and the last stay. The stored
// times have to be up to date on entry.
int ThinTempoList(uint8_t* list, int density, int32_t from, int32_t to) {
  uint8_t* song = CurrentSong();
  if (!song || !list) return 0;
  const int64_t k = TempoTimeConstant(song);
  std::vector<uint8_t*> events;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
    if (e[0] != 0 && IsTempoStart(e) && GetEventCellCount(e) >= 3 && PositionOf(e) >= from && PositionOf(e) <= to)
      events.push_back(e);
  if (events.size() < 3) return 0;
  // Density 2 gives 0xF0000 >> 2 = 0x3C000, a quarter note. Density 12 would give 240, less than
  // one tick, so 256 is the lower bound.
  const int32_t spacing = std::max(kWholeNote >> std::clamp(density, 0, 12), 256);
  // The first event of every step is kept, and the last one.
  std::vector<uint8_t*> kept{events.front()};
  // Steps are counted from the start of the range, not from the first event.
  int64_t step = (PositionOf(events.front()) - static_cast<int64_t>(from)) / spacing;
  int removed = 0;
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    const int64_t here = (PositionOf(events[i]) - static_cast<int64_t>(from)) / spacing;
    if (here != step) {
      step = here;
      kept.push_back(events[i]);
    } else {
      events[i][0] = 0;  // marked deleted, compacted by the caller
      ++removed;
    }
  }
  kept.push_back(events.back());
  // Each kept event takes the tempo that reaches the next kept one at its
  // time, so that the real times stay.
  for (size_t i = 0; i + 1 < kept.size(); ++i) {
    const int64_t ticks = static_cast<int64_t>(PositionOf(kept[i + 1]) - PositionOf(kept[i])) >> 8;
    const int64_t g = TimeOf(kept[i + 1]) - TimeOf(kept[i]);
    // Kept events 960 ticks and 1000 units apart get 1200000 (120 BPM, constant 1250000), whatever
    // tempos lay between them.
    const int64_t tempo = g > 0 ? RoundedDiv(ticks * k, g) : kHighestTempo;
    SetTempo(kept[i], static_cast<int32_t>(std::clamp<int64_t>(tempo, kMinTempo, kHighestTempo)));
  }
  return removed;
}

int ProcessTempoList() {
  int& pending = TempoPendingCode();
  if (pending < 0) return -1;
  const int code = pending;
  uint8_t* object = TempoObject();
  int result = 0;
  if (object) {
    const int pure = SortTempoEvents(ObjectEvents(object));
    // Looked up again because the sort may have gone through the song model.
    object = TempoObject();
    result = RecomputeTimes(ObjectEvents(object), code, pure);
  }
  // Cleared after the recomputation, so the change is then handled once; compaction has to wait
  // until here as well, because the walk is what reports deleted events in bit 1.
  pending = -1;
  if (result & 2) CompactEvents(kTempoTable, 0, false);
  if (TempoWindowOpen()) PostUpdateEx(137, nullptr, -1, nullptr, nullptr);
  if (result) {
    PostUpdateEx(130, nullptr, -1, nullptr, nullptr);
    PostUpdateEx(281, nullptr, -1, nullptr, nullptr);
    updates::PostSongMessage(771);
  }
  RefreshSongCache();
  return result;
}

uint8_t* InsertTempoAtSongPosition(int modifiers) {
  uint8_t* song = CurrentSong();
  if (!song) return nullptr;
  if (EditorView* v = CommandView()) MakeWindowUndo(v, -1);
  // The position is cut to a whole tick and kept from lying before kBar1.
  const int32_t position = std::max(Get32(song + SongField::SongPosition) & ~0xFF, kBar1);
  const int64_t time = TimeAtPosition(position);
  if (!(modifiers & 1)) {
    // Without Shift the new event is selected alone.
    if (uint8_t* o = TempoObject())
      for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) e[5] &= 0x7F;
  }
  uint8_t* e = InsertTempoChange(0, position, static_cast<int32_t>(time), BaseTempo(song), kTempoMode, false);
  ScheduleDeferredUpdate();
  return e;
}

// An event with one continuation cell and n = 2 gets one new cell behind the existing one; surplus
// cells are left alone. After an insertion the caller should fetch its pointers again.
int EnsureContinuationCells(uint8_t* cell, int n) {
  if (!cell) return 1;
  int have = 0;
  while (have < n && IsContinuationCell(cell + kCellSize * (have + 1)) && !IsEndCell(cell + kCellSize * (have + 1)))
    ++have;
  if (have >= n) return 0;
  uint8_t* at = cell + kCellSize * (have + 1);
  if (InsertCells(at, n - have) != 0) return 1;
  for (int i = 0; i < n - have; ++i) {
    Put32(at + kCellSize * i, kContinuationCell);
    Put16(at + kCellSize * i + 4, 0);
  }
  return 0;
}

// Works on the selected events of the source. Bit 0 of the flags copies them, bit 1 deletes them
// from the source; the result is 1 only for a successful copy.
int MoveTempoEvents(int srcTable, int32_t srcEntry, int dstTable, int32_t dstEntry, int32_t length, int flags) {
  uint8_t* song = CurrentSong();
  uint8_t* src = song ? SongTableEntryOrNullOf(song, srcTable, srcEntry) : nullptr;
  if (!src || src == NullObject(song)) return 0;
  const uint8_t* first = FindSelectedEvent(ObjectEvents(src), 0x8000);
  if (!first) return 0;
  const uint8_t status = first[0], data1 = first[5] & 0x7F;
  int32_t from = PositionOf(first), to = from;
  for (uint8_t* e = FirstHead(ObjectEvents(src)); e; e = NextEvent(e))
    if (IsSelected(e)) to = std::max(to, PositionOf(e));
  // The cleared range reaches beyond the last moved event by the given length, so old events just
  // behind it go too.
  to += length;
  // The events like the first moved one inside the moved range give way.
  bool removed = false;
  uint8_t* dst = SongTableEntryOrNullOf(song, dstTable, dstEntry);
  if (dst && dst != NullObject(song)) {
    for (uint8_t* e = FirstHead(ObjectEvents(dst)); e; e = NextEvent(e)) {
      if (e[0] != status || (dstTable != 1 && (e[5] & 0x7F) != data1)) continue;
      if (PositionOf(e) < from || PositionOf(e) > to) continue;
      e[0] = 0;
      removed = true;
    }
    if (removed) CompactEvents(dstTable, dstEntry, false);
  }
  int result = 0;
  if (flags & 1) result = CopyEvents(nullptr, srcTable, srcEntry, dstTable, dstEntry, 0, 0) >= 0 ? 1 : 0;
  if (flags & 2) DeleteEvents(srcTable, srcEntry, 0);
  return result;
}

bool HoldsTempoControllers(int32_t sequence) {
  uint8_t* object = GetSeq(sequence);
  for (uint8_t* e = object ? FirstHead(ObjectEvents(object)) : nullptr; e; e = NextEvent(e))
    if (IsTempoController(e)) return true;
  return false;
}

int ConvertRecordedTempo(int32_t sequence) {
  uint8_t* song = CurrentSong();
  if (!song || !GetSeq(sequence)) return 0;
  int converted = 0;
  bool firstOne = true;
  uint8_t* object = GetSeq(sequence);
  for (uint8_t* e = FirstHead(ObjectEvents(object)); e; e = NextEvent(e)) {
    // What is not converted is deselected, because the later move takes the selected events.
    // Controllers beyond the limit thus stay in the sequence.
    if (!IsTempoController(e) || converted >= kMaxConvertedTempo) {
      e[5] &= 0x7F;
      continue;
    }
    // Kept as an offset, since the song's address is read again after the insertion and the old
    // pointer may no longer hold.
    const ptrdiff_t at = e - song;
    const int32_t position = PositionOf(e);
    // A value of 70 becomes 1200000, or 120 BPM; the whole range 0 to 127 covers 50 to 177 BPM.
    const int32_t tempo = (e[4] & 0x7F) * 10000 + 500000;
    // Only the first event needs a real time as the anchor; the recomputation fills in the others
    // from it.
    const int64_t time = firstOne ? TimeAtPosition(position) : 0;
    // Events with continuation cells of their own keep only two of them.
    if (EnsureContinuationCells(e, 2) != 0) break;
    song = CurrentSong();
    e = song + at;
    MakeTempoEvent(e, position, static_cast<int32_t>(time), tempo, kTempoMode);
    e[5] |= 0x80;
    firstOne = false;
    ++converted;
  }
  if (converted == 0) return 0;
  SetUndoLabel("Tempo Edit");
  MakeUndoOne(kUndoTempo, 0);
  // The length 0x3C000 is a quarter note, and flags 3 copy the events and then delete them from
  // the sequence.
  MoveTempoEvents(kSeqTable, sequence, kTempoTable, 0, 0x3C000, 3);
  gConverting = true;
  ScheduleDeferredUpdate();
  // Code 1 lets the times follow the tempos; code 8 would do the reverse for selected events.
  TempoPendingCode() = 1;
  ProcessTempoList();
  gConverting = false;
  return converted;
}

// The first button turns format 3 into 5 and format 2 into 4; any other format is stored as it is,
// without a question.
void FrameRateChanged() {
  uint8_t* song = CurrentSong();
  if (!song) return;
  int format = song[SongField::TimeCodeFormat];
  if (format == 3 &&
      AlertBox(1, "[2][Are you sure about using EXACTLY 30 fps? When syncing to video 29.97 fps probably is the "
                  "right choice!][29.97|30]") == 1)
    format = 5;
  else if (format == 2 &&
           AlertBox(1, "[2][30.00 fps drop frame is a very unusual format! Most probably you should|use "
                       "29.97.][29.97|30]") == 1)
    format = 4;
  ScheduleDeferredUpdate();
  song[SongField::TimeCodeFormat] = static_cast<uint8_t>(format);
  PostUpdateEx(277, nullptr, -1, nullptr, nullptr);
}
