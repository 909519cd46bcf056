/*
 * Edits the time and key signatures kept as events in a global list of the song. Both insert
 * functions clear what the new event replaces, write its cells and then let RenumberSignatureList
 * bring the whole list back into order under the same StructLock. That pass may move or drop
 * events, so the inserts look their event up again before returning it. Update messages go out
 * only after the unlock.
 */
#include "kestrom/score/Signatures.h"

#include <algorithm>

#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Beat length by denominator code, halved at each step: numerator 4 with code 2 gives 4 * 0x3C000
// = 0xF0000. The low bytes are zero, which leaves room for the status byte in the position word.
constexpr int32_t kBeatLength[7] = {0xF0000, 0x78000, 0x3C000, 0x1E000, 0xF000, 0x7800, 0x3C00};

int32_t Position(const uint8_t* e) { return Get32(e) & ~0xFF; }

// Never 0, because callers divide by it; an unknown code or a zero numerator counts as 0xF0000.
// Bit 7 of byte 5 is the selection flag, not part of the numerator.
int32_t BarLength(const uint8_t* e) {
  const int code = e[4];
  const int32_t bar = (code >= 0 && code < 7 ? kBeatLength[code] : 0) * (e[5] & 0x7F);
  return bar > 0 ? bar : 0xF0000;
}

uint8_t* FirstOf(uint8_t* object, uint8_t status) {
  for (uint8_t* e = FirstHead(ObjectEvents(object)); e; e = NextEvent(e))
    if (e[0] == status) return e;
  return nullptr;
}

void WriteTimeSignature(uint8_t* e, int32_t position, int numerator, int code, int16_t bar, int flags, int grouping,
                        bool selected) {
  Put32(e, static_cast<uint32_t>(position) | kStatusTimeSignature);
  e[4] = static_cast<uint8_t>(code);
  e[5] = static_cast<uint8_t>((numerator & 0x7F) | (selected ? 0x80 : 0));
  // The second cell holds the negated position, but only if that is negative.
  Put32(e + 6, 0u - static_cast<uint32_t>(position));
  if (Get32(e + 6) >= 0) Put32(e + 6, kContinuationCell);  // position 0
  Put16(e + 10, static_cast<uint16_t>(bar));
  Put32(e + 12, kContinuationCell);
  e[16] = static_cast<uint8_t>(flags);
  e[17] = static_cast<uint8_t>(grouping);
}

}  // namespace

uint8_t* SignatureList(int32_t list) {
  uint8_t* song = CurrentSong();
  if (!song) return nullptr;
  uint8_t* o = SeqTableEntry(kGlobalListTable, list);
  return o && o != NullObject(song) ? o : nullptr;
}

void ResetSignatureList() {
  if (!CurrentSong()) return;
  // Both inserts take this lock again, so it has to nest.
  StructLock();
  if (SignatureList(0)) seqdelete(kGlobalListTable, 0);
  if (SeqObjectForWrite(kGlobalListTable, 0, 1)) {
    InsertTimeSignature(0, kBar1, 4, 2, 0, 0, false);
    InsertKeySignature(0, 0, 7, false);
    // The defaults are not selected.
    for (uint8_t* e = FirstHead(ObjectEvents(SignatureList(0))); e; e = NextEvent(e)) e[5] &= 0x7F;
  }
  StructUnlock();
}

uint8_t* InsertTimeSignature(int32_t list, int32_t position, int numerator, int code, int grouping, int flags,
                             bool post) {
  if (numerator <= 0) return nullptr;
  uint8_t* o = SignatureList(list);
  if (!o) {
    AlertBox(1, "[1][could not add Signature][Cancel]");
    return nullptr;
  }
  numerator = std::min(numerator, 127);
  code = std::clamp(code, 0, 6);
  StructLock();
  uint8_t* e = nullptr;
  if (!FirstOf(o, kStatusTimeSignature)) {
    // The first one stands on the earliest bar line of its grid at or after
    // position 0, counted back from bar 1.
    const int32_t bar = kBeatLength[code] * numerator;
    // The remainder of kBar1 over the bar length is the start, whatever position was asked for.
    // Storing -bars makes the count reach 0 at kBar1.
    const int32_t bars = kBar1 / bar;
    const int32_t at = kBar1 - bar * bars;
    e = InsertEventCells(o, 3, at | kStatusTimeSignature, 0);
    if (e) WriteTimeSignature(e, at, numerator, code, static_cast<int16_t>(-bars), flags, grouping, false);
  } else {
    position = std::max(position & ~0xFF, kBar1);
    uint8_t* last = nullptr;
    for (uint8_t* t = FirstHead(ObjectEvents(o)); t && Position(t) <= position; t = NextEvent(t))
      if (t[0] == kStatusTimeSignature) last = t;
    // Only one signature may govern bar 1: a new one there replaces the one standing earlier on
    // the grid, and renumbering then moves it back to the grid's start.
    if (last && (Position(last) == position || (Position(last) <= kBar1 && position <= kBar1))) {
      ClearEvent(last);
    }
    e = InsertEventCells(SignatureList(list), 3, position | kStatusTimeSignature, 0);
    // The bar number 1 is provisional; RenumberSignatureList overwrites it.
    if (e) WriteTimeSignature(e, position, numerator, code, 1, flags, grouping, true);
  }
  // Read now, since e is not to be used once the list has been compacted and sorted.
  const int32_t at = e ? Position(e) : 0;
  if (e) RenumberSignatureList(list);
  StructUnlock();
  if (!e) return nullptr;
  if (post) updates::PostSongMessage(1040);
  for (uint8_t* t = FirstHead(ObjectEvents(SignatureList(list))); t; t = NextEvent(t))
    if (t[0] == kStatusTimeSignature && Position(t) == std::max(at, 0)) return t;
  // Reached when renumbering moved the new event to another bar line or dropped it as a repeat.
  return FirstOf(SignatureList(list), kStatusTimeSignature);
}

uint8_t* InsertKeySignature(int32_t list, int32_t position, int key, bool post) {
  uint8_t* o = SignatureList(list);
  if (!o) {
    AlertBox(1, "[1][could not add|Key Signature][Cancel]");
    return nullptr;
  }
  position &= ~0xFF;
  StructLock();
  for (uint8_t* t = FirstHead(ObjectEvents(o)); t && Position(t) <= std::max(position, kBar1); t = NextEvent(t)) {
    if (t[0] != kStatusKeySignature) continue;
    // At or before bar 1 every key signature up to there gives way to the new one, which goes to
    // position 0; later, only one at the same position does.
    if (position > kBar1 ? Position(t) == position : true) ClearEvent(t);
  }
  if (position <= kBar1) position = 0;
  uint8_t* e = InsertEventCells(SignatureList(list), 2, position | kStatusKeySignature, 0);
  if (e) {
    Put32(e, static_cast<uint32_t>(position) | kStatusKeySignature);
    e[4] = 0;
    // Inserted selected: key 7 is stored as 0x87, and ResetSignatureList masks it back to 7.
    e[5] = static_cast<uint8_t>((key & 0x1F) | 0x80);
    Put32(e + 6, kContinuationCell);
    Put16(e + 10, 0);
  }
  if (e) RenumberSignatureList(list);
  StructUnlock();
  if (!e) return nullptr;
  if (post) updates::PostSongMessage(1040);
  for (uint8_t* t = FirstHead(ObjectEvents(SignatureList(list))); t; t = NextEvent(t))
    if (t[0] == kStatusKeySignature && Position(t) == position) return t;
  // Also the result when the same key was already in force there, as renumbering then drops the
  // new event.
  return nullptr;
}

// Works in one pass that expects the events in position order. Each time signature is placed by
// the last one kept, so a dropped event does not affect those after it.
void RenumberSignatureList(int32_t list) {
  uint8_t* o = SignatureList(list);
  if (!o) return;
  uint8_t* previous = nullptr;  // the last time signature kept
  uint8_t* previousKey = nullptr;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    if (e[0] == kStatusTimeSignature) {
      if (!previous) {
        const int32_t bar = BarLength(e);
        const int32_t bars = kBar1 / bar;
        const int32_t at = kBar1 - bar * bars;
        Put32(e, static_cast<uint32_t>(at) | kStatusTimeSignature);
        Put32(e + 6, at ? 0u - static_cast<uint32_t>(at) : kContinuationCell);
        Put16(e + 10, static_cast<uint16_t>(-bars));
        previous = e;
        continue;
      }
      // The nearest bar line of the grid before it (half a bar rounds up).
      const int32_t grid = BarLength(previous);
      const int64_t distance = int64_t{Position(e)} - Position(previous);
      // With a grid of 0xF0000, a distance of 0x258000 (2.5 bars) gives 3; less than half a bar
      // gives 0, and the event is dropped.
      const int64_t bars = (distance + grid / 2) / grid;
      const bool same = (e[5] & 0x7F) == (previous[5] & 0x7F) && e[4] == previous[4];
      if (bars <= 0 || same) {
        ClearEvent(e);
        continue;
      }
      const int32_t at = static_cast<int32_t>(Position(previous) + bars * grid);
      Put32(e, static_cast<uint32_t>(at) | kStatusTimeSignature);
      Put32(e + 6, 0u - static_cast<uint32_t>(at));
      // Bar numbers run on from the signature before: -2 and a distance of 3 bars give 1.
      Put16(e + 10, static_cast<uint16_t>(Get16(previous + 10) + bars));
      previous = e;
    } else if (e[0] == kStatusKeySignature) {
      // Keys are not moved to bar lines; one that repeats the key before it, or does not stand
      // after it, is dropped.
      if (previousKey && (Position(e) <= Position(previousKey) ||
                          ((e[5] & 0x7F) == (previousKey[5] & 0x7F) && e[4] == previousKey[4]))) {
        ClearEvent(e);
        continue;
      }
      previousKey = e;
    }
  }
  CompactEvents(kGlobalListTable, list, false);
  // Moving a time signature to its bar line can carry it past a key signature, so the order is
  // restored last.
  if (uint8_t* compacted = SignatureList(list)) SortEvents(ObjectEvents(compacted), nullptr);
}
