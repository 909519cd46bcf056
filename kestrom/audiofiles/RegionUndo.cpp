#include "kestrom/audiofiles/RegionUndo.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;

namespace {

// The file ids that the region events of a sequence of `song` refer to,
// with the partners of linked files.
std::set<int32_t> ReferencedFiles(uint8_t* song, int32_t seq) {
  std::set<int32_t> ids;
  uint8_t* object = SongTableEntryOrNullOf(song, kSeqTable, seq);
  if (!object || object == NullObject(song)) return ids;
  const uint8_t* limit = song + SongBlockSize(song);
  for (const uint8_t* e = ObjectEvents(object); e + kCellSize <= limit && Get32(e) < kEndCell; e += kCellSize) {
    if (Get32(e) < 0 || e[0] != kStatusRegionLaunch) continue;
    const int32_t id = Get16(e + 12);
    const uint8_t* record = GetAudioFileInSong(song, id);
    if (!record) continue;
    ids.insert(id);
    const int32_t partner = AF32(record, AF::Partner) - 4;
    if (partner >= 0 && GetAudioFileInSong(song, partner)) ids.insert(partner);
  }
  return ids;
}

// A record of `bytes` made at `id` in the current song; null when memory ran out.
uint8_t* RecordSlot(int32_t id, int32_t bytes) {
  const int32_t first = bytes >= 32768 ? kNewAudioFileRecSize : bytes;
  StructLock();
  bool made = SeqObjectForWrite(kAudioFileTable, id, first) != nullptr;
  if (made && bytes > first) {
    uint8_t* o = GetAudioFile(id);
    made = o && ins(o + first, bytes - first) == 0;
  }
  StructUnlock();
  return made ? GetAudioFile(id) : nullptr;
}

}  // namespace

void SaveRegionFilesForUndo(uint8_t* from, int32_t seq) {
  if (!from || from == CurrentSong()) return;
  for (int32_t id : ReferencedFiles(from, seq)) {
    const uint8_t* source = GetAudioFileInSong(from, id);
    const int32_t bytes = RecordSize(source);
    // The source lies in another block: making room here never moves it.
    uint8_t* copy = RecordSlot(id, bytes);
    if (!copy) {
      OutOfMemoryFlag() = true;
      return;
    }
    std::memcpy(copy, source, static_cast<size_t>(bytes));
  }
}

int32_t RestoreRegionFilesFromUndo(uint8_t* undo) {
  if (!undo || !CurrentSong() || undo == CurrentSong()) return 0;
  int32_t restored = 0;
  const int32_t size = TableSizeOf(undo, kAudioFileTable);
  for (int32_t id = 0; id < size; id += 4) {
    const uint8_t* saved = GetAudioFileInSong(undo, id);
    uint8_t* current = GetAudioFile(id);
    if (!saved || !current || RecordSize(saved) < kNewAudioFileRecSize) continue;
    // The fixed part belongs to the file as it is open now; only the regions
    // (and their count) come back.
    std::vector<uint8_t> fixed(current, current + kAudioFileRegions);
    const int32_t want = RecordSize(saved), have = RecordSize(current);
    if (want != have) {
      StructLock();
      const int r = ins(current + std::min(want, have), want - have);
      StructUnlock();
      if (r != 0) continue;
      current = GetAudioFile(id);
      if (!current) continue;
    }
    std::memcpy(current, fixed.data(), fixed.size());
    std::memcpy(current + kAudioFileRegions, saved + kAudioFileRegions, static_cast<size_t>(want - kAudioFileRegions));
    SetAF32(current, AF::Count, AF32(saved, AF::Count));
    SetRecordSize(current, want);
    for (int32_t i = 0; i < AF32(current, AF::Count); ++i) RegionChanged(id, i);
    ++restored;
  }
  if (restored) {
    PlayListStale() = true;
    updates::PostUpdateMessage(1032, nullptr, -1, 0, nullptr, nullptr, 8448);
  }
  return restored;
}
