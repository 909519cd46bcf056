#include "kestrom/song/NoteProcessing.h"

#include <cstring>
#include <vector>

#include "kestrom/song/EventCells.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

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
  auto inList = [&](const uint8_t* c) { return (!limit || c + kCellSize <= limit) && Get32(c) < kEndCell; };

  // One pass: every open note waits in its channel and key's queue; a
  // release closes every note waiting there.
  std::vector<std::vector<uint32_t>> open(16 * 128);
  for (uint8_t* c = list; inList(c); c += kCellSize) {
    if (Get32(c) < 0) continue;
    const uint8_t type = c[0] & 0xF0;
    const int slot = (c[0] & 0x0F) * 128 + (c[5] & 0x7F);
    if (type == kStatusNote && c[4] != 0) {
      uint8_t* length = c + kCellSize;
      if (inList(length) && GetU32(length) == kOpenNoteLengthCell)
        open[slot].push_back(static_cast<uint32_t>(c - list));
      continue;
    }
    if (!IsRelease(c) || open[slot].empty()) continue;
    const int32_t at = Get32(c) & ~0xFF;
    const uint8_t velocity = type == 0x80 ? c[4] : 0x80;
    for (uint32_t offset : open[slot]) {
      uint8_t* note = list + offset;
      int32_t length = at - (Get32(note) & ~0xFF);
      if (length < 256) length = 256;
      if (length > kMaxNoteLength) length = kMaxNoteLength;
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
      skipping = IsRelease(r);
      if (skipping) continue;
      headStatus = r[0];
    }
    if (w != r) std::memcpy(w, r, kCellSize);
    w += kCellSize;
  }
  if (r == w) return 0;
  StructLock();
  const int result = ins(w, -static_cast<int32_t>(r - w));
  StructUnlock();
  return result == 0 ? 0 : -1;
}
