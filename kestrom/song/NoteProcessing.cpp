/*
 * Works on the notes of one sequence, where a note is a head cell followed by a length cell.
 * PairNoteOffs turns separate releases into lengths and squeezes the list in place. The other
 * functions take a snapshot of the notes with CollectNotes, change lengths, channels or selection
 * through its pointers, and mark events to be deleted with a zero status. CompactEvents runs only
 * after such a pass, because it would leave the snapshot's pointers stale. Positions and lengths
 * count 256 to a tick.
 */
#include "kestrom/song/NoteProcessing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/UndoClipboard.h"

#include "kestrom/song/EventCells.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

// A length cell with the open mark in its low byte waits for its release.
bool IsOpenLengthCell(const uint8_t* cell) { return (GetU32(cell) & 0x800000FFu) == kOpenNoteLengthCell; }


bool IsRelease(const uint8_t* e) {
  const uint8_t type = e[0] & 0xF0;
  return type == 0x80 || (type == kStatusNote && e[4] == 0);
}

// An empty last cell of a SysEx: the count form with count 0 and the end mark.
bool IsEmptySysExTail(const uint8_t* cell) { return cell[5] == 0x80 && (cell[4] & 0x80) && (cell[3] & 0x80); }

}  // namespace

int PairNoteOffs(int32_t sequence, int32_t end) {
  uint8_t* song = CurrentSong();
  uint8_t* object = song ? GetSeq(sequence) : nullptr;
  if (!object || object == NullObject(song)) return -1;
  uint8_t* list = ObjectEvents(object);
  const uint8_t* limit = CellLimit(list);
  // Continuation cells read as negative numbers, so they pass the test against kEndCell as well.
  auto inList = [&](const uint8_t* c) { return (!limit || c + kCellSize <= limit) && Get32(c) < kEndCell; };

  // One pass: every open note waits in its channel and key's queue; a
  // release closes every note waiting there.
  std::vector<std::vector<uint32_t>> open(16 * 128);
  for (uint8_t* c = list; inList(c); c += kCellSize) {
    if (Get32(c) < 0) continue;
    const uint8_t type = c[0] & 0xF0;
    // One queue for each channel and key: channel 2, key 60 is 2 * 128 + 60 = 316.
    const int slot = (c[0] & 0x0F) * 128 + (c[5] & 0x7F);
    if (type == kStatusNote && c[4] != 0) {
      uint8_t* length = c + kCellSize;
      if (inList(length) && IsOpenLengthCell(length))
        open[slot].push_back(static_cast<uint32_t>(c - list));
      continue;
    }
    if (!IsRelease(c) || open[slot].empty()) continue;
    // The low byte of a head cell is its status, so it is masked off to leave the position.
    const int32_t at = Get32(c) & ~0xFF;
    const uint8_t velocity = type == 0x80 ? c[4] : 0x80;
    for (uint32_t offset : open[slot]) {
      uint8_t* note = list + offset;
      int32_t length = at - (Get32(note) & ~0xFF);
      if (length < 256) length = 256;
      if (length > kMaxNoteLength) length = kMaxNoteLength;
      // The length is stored negated in the upper 24 bits with the release velocity below. 480
      // ticks are 0x1E000, which with velocity 0x40 gives 0xFFFE2040. The set top bit keeps the
      // cell a continuation cell.
      Put32(note + kCellSize, ((0u - static_cast<uint32_t>(length)) & 0xFFFFFF00u) | velocity | 0x80000000u);
      note[kCellSize + 4] = 0;
      note[kCellSize + 5] = 0;
    }
    open[slot].clear();
  }
  for (auto& waiting : open) {
    for (uint32_t offset : waiting) {
      uint8_t* note = list + offset;
      int32_t length = (end & ~0xFF) - (Get32(note) & ~0xFF);
      // Lengths are whole ticks here, so this lifts anything under 60 ticks to 60, including the
      // negative length of a note that starts after the end.
      if (length <= 59 * 256) length = 60 * 256;
      if (length > kMaxNoteLength) length = kMaxNoteLength;
      Put32(note + kCellSize, ((0u - static_cast<uint32_t>(length)) & 0xFFFFFF00u) | 0x80u | 0x80000000u);
      note[kCellSize + 4] = 0;
      note[kCellSize + 5] = 0;
    }
  }

  // Compaction: releases go with their cells, stray continuation cells at
  // the start go, and a SysEx's empty last cell gives its end mark to the
  // cell before.
  uint8_t* r = list;
  // w never passes r, so kept cells can be copied down within the list.
  uint8_t* w = list;
  bool skipping = true;  // continuation cells before the first head are stray
  uint8_t headStatus = 0;
  for (; inList(r); r += kCellSize) {
    if (Get32(r) < 0) {
      if (skipping) continue;
      const uint8_t* next = r + kCellSize;
      const bool last = !(inList(next) && Get32(next) < 0);
      if (last && headStatus == kStatusSysEx && IsEmptySysExTail(r)) {
        (w - kCellSize)[4] |= 0x80;  // the cell before takes the end mark
        continue;
      }
    } else {
      // The flag stays set until the next head, so a dropped release takes its continuation cells
      // with it.
      skipping = IsRelease(r);
      if (skipping) continue;
      headStatus = r[0];
    }
    if (w != r) std::memcpy(w, r, kCellSize);
    w += kCellSize;
  }
  if (r == w) return 0;
  StructLock();
  // r stands at the end of the list; removing the gap from w to r brings the end up behind the
  // last kept cell.
  const int result = ins(w, -static_cast<int32_t>(r - w));
  StructUnlock();
  return result == 0 ? 0 : -1;
}


namespace {

int gOverlapMemory = 255;

// A snapshot of one note: pos has its low byte cleared and key is without the selection bit. The
// pointer holds only as long as no cells move.
struct NoteRef {
  uint8_t* e;
  int32_t pos;
  int32_t length;
  int key;
};

bool Alive(const uint8_t* e) { return e[0] != 0; }
bool IsPlayedNote(const uint8_t* e) { return (e[0] & 0xF0) == kStatusNote && e[4] != 0 && Get32(e + kCellSize) < 0; }

// Notes come in list order. The loops over them stop at the first note that is late enough, so
// they need the list sorted by position.
std::vector<NoteRef> CollectNotes(uint8_t* list, int channel = -1) {
  std::vector<NoteRef> notes;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if (!IsPlayedNote(e)) continue;
    if (channel >= 0 && (e[0] & 0x0F) != channel) continue;
    notes.push_back({e, Get32(e) & ~0xFF, GetEventLength(e), e[5] & 0x7F});
  }
  return notes;
}

void OverlapFunction(int32_t sequence, int type) {
  std::vector<NoteRef> notes = CollectNotes(ObjectEvents(GetSeq(sequence)));
  const bool selectedOnly = type == 6 || type == 7;
  const bool legato = type == 1 || type == 7;
  bool deleted = false;
  for (size_t i = 0; i < notes.size(); ++i) {
    NoteRef& n = notes[i];
    // Notes deleted by an earlier round are passed over, as are those with 0xFE in the low byte of
    // the length cell.
    if (!Alive(n.e) || !IsSelected(n.e) || n.e[kCellSize] == 0xFE) continue;
    auto candidate = [&](size_t j) {
      const NoteRef& m = notes[j];
      return j != i && Alive(m.e) && (!selectedOnly || IsSelected(m.e)) && (type != 8 || m.key == n.key);
    };
    // Later notes starting before this point look like part of a chord. It lies half the note's
    // length on, but at least 60 and at most 480 ticks: a note of 100 ticks gives 60. Notes
    // starting exactly together are not counted.
    int32_t point = n.pos + std::clamp(n.length / 2, 60 * 256, 480 * 256);
    std::vector<size_t> chordLike;
    for (size_t j = i + 1; j < notes.size() && notes[j].pos < point; ++j)
      if (candidate(j) && notes[j].pos > n.pos) chordLike.push_back(j);
    if (!chordLike.empty()) {
      // The question comes up once per run and the answer serves all later notes. With Keep, the
      // point stays where it is and the chord-like notes are ignored in the search for the next
      // note.
      if (gOverlapMemory == 255)
        gOverlapMemory =
            AlertBox(1,
                     "[2][Some overlapped notes appear like chords!|Delete chord notes?|Or Shorten overlapped "
                     "notes?][Keep|Delete|Shorten]") -
            1;
      if (gOverlapMemory == 1) {
        for (size_t j : chordLike) notes[j].e[0] = 0;
        deleted = true;
      } else if (gOverlapMemory == 2) {
        // Moving the point to 3 ticks after the start lets a chord-like note count as the next
        // one.
        point = n.pos + 3 * 256;
      }
    }
    int32_t next = -1;
    for (size_t j = i + 1; j < notes.size(); ++j) {
      if (candidate(j) && notes[j].pos >= point) {
        next = notes[j].pos;
        break;
      }
    }
    if (next < 0) {
      if (type != 0 && type != 1) continue;
      next = GetSeqLength(sequence) + kBar1;
    }
    const int32_t length = next - n.pos - 8 * 256;
    // Only legato may lengthen a note. Results of 40 ticks or less are dropped: a next note 50
    // ticks later gives 42, one 48 ticks later gives 40 and changes nothing.
    if (length > 40 * 256 && (legato || length < n.length)) {
      SetEventLength(n.e, length);
      n.length = GetEventLength(n.e);
    }
  }
  // Deferred to here because notes still points into the list during the loop.
  if (deleted) CompactEvents(kSeqTable, sequence, false);
}

// Walks the chords of a note list: for each chord the chosen note (highest
// or lowest); the walk goes on behind the chosen note's chord window.
template <typename F>
void WalkChords(std::vector<NoteRef>& notes, bool highest, F chosen) {
  size_t i = 0;
  while (i < notes.size()) {
    const NoteRef& n = notes[i];
    const int32_t end = n.pos + ChordWindow(n.length);
    size_t pick = i;
    for (size_t j = i + 1; j < notes.size() && notes[j].pos < end; ++j) {
      // Of equal keys the first is kept when looking for the highest, the last when looking for
      // the lowest.
      if (highest ? notes[j].key > notes[pick].key : notes[j].key <= notes[pick].key) pick = j;
    }
    chosen(notes[pick]);
    // The window is measured from the chosen note, which may start later or last longer than the
    // first, so notes beyond the first window can be skipped too.
    const int32_t resume = notes[pick].pos + ChordWindow(notes[pick].length);
    size_t k = i + 1;
    while (k < notes.size() && notes[k].pos < resume) ++k;
    i = std::max(k, i + 1);
  }
}

}  // namespace

int& OverlapQuestionMemory() { return gOverlapMemory; }

// 480 ticks give 480 - 80 - 40 = 360. At 48 ticks the window is 0 and below that negative, so such
// a note stands alone.
int32_t ChordWindow(int32_t length) { return length - std::min(length / 6, 240 * 256) - 40 * 256; }

int SustainToLength(int32_t sequence) {
  uint8_t* song = CurrentSong();
  uint8_t* o = song ? GetSeq(sequence) : nullptr;
  if (!o || o == NullObject(song)) return -1;
  uint8_t* list = ObjectEvents(o);
  std::vector<uint8_t*> sustain;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
    if ((e[0] & 0xF0) == kStatusControl && (e[5] & 0x7F) == 64) sustain.push_back(e);
  std::vector<NoteRef> notes = CollectNotes(list);
  for (size_t i = 0; i < sustain.size(); ++i) {
    if (sustain[i][4] == 0) continue;
    const int32_t down = Get32(sustain[i]) & ~0xFF;
    size_t up = i + 1;
    while (up < sustain.size() && sustain[up][4] != 0) ++up;
    // A pedal that never comes up extends no notes, though its events are still deleted below.
    if (up >= sustain.size()) break;
    const int32_t release = Get32(sustain[up]) & ~0xFF;
    for (NoteRef& n : notes) {
      const int32_t end = n.pos + n.length;
      // Takes notes sounding at some time between pedal down and up that end at least a tick
      // before the release. With the pedal down at 100 and up at 500, a note from 50 to 150 gets a
      // length of 450.
      if (n.pos < release && end > down && end <= release - 256) {
        SetEventLength(n.e, release - n.pos);
        n.length = GetEventLength(n.e);
      }
    }
    i = up;
  }
  if (sustain.empty()) return 0;
  for (uint8_t* e : sustain) e[0] = 0;
  CompactEvents(kSeqTable, sequence, false);
  return 0;
}

int NoteFunction(int32_t sequence, int type) {
  uint8_t* song = CurrentSong();
  uint8_t* o = song ? GetSeq(sequence) : nullptr;
  if (!o || o == NullObject(song)) return -1;
  gOverlapMemory = 255;
  switch (type) {
    case 0:
    case 1:
    case 6:
    case 7:
    case 8:
      OverlapFunction(sequence, type);
      break;
    case 2:
    case 3: {
      // Clears the selection first, so that afterwards just the chosen notes have the selection
      // bit 0x80 in byte 5.
      DeselectEvents(ObjectEvents(o));
      std::vector<NoteRef> notes = CollectNotes(ObjectEvents(o));
      WalkChords(notes, type == 2, [](NoteRef& n) { n.e[5] |= 0x80; });
      break;
    }
    case 4: {
      for (const NoteRef& n : CollectNotes(ObjectEvents(o)))
        if (IsSelected(n.e)) n.e[0] = static_cast<uint8_t>((n.e[0] & 0xF0) | 15);
      // Channel 15 serves as the pool. Each pass takes the highest note of every chord left in it,
      // so three notes 72, 67 and 60 of equal start and length, long enough to form a chord, go to
      // channels 0, 1 and 2. Unselected notes already on channel 15 take part too.
      for (int pass = 0; pass < 16; ++pass) {
        std::vector<NoteRef> notes = CollectNotes(ObjectEvents(GetSeq(sequence)), 15);
        if (notes.empty()) break;
        WalkChords(notes, true,
                   [pass](NoteRef& n) { n.e[0] = static_cast<uint8_t>((n.e[0] & 0xF0) | pass); });
      }
      break;
    }
    case 5:
      SustainToLength(sequence);
      break;
    default:
      return -1;
  }
  return 0;
}

int NoteFunctionInWindow(int type) {
  const int32_t sequence = CurrentSequence().number;
  if (sequence < 0) return -1;
  // Has to come before the change. Types 2 and 3 alter only the selection and get no undo step.
  if (type != 2 && type != 3) MakeUndoOne(4, sequence);
  const int r = NoteFunction(sequence, type);
  PostUpdateEx(static_cast<int16_t>(type == 5 ? 130 : 1076), nullptr, sequence, nullptr, nullptr);
  return r;
}
