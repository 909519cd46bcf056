#include "kestrom/audiofiles/RegionUndo.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/LocateFiles.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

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

// Copies record `id` of another song's block into the undo song; null (with
// the out-of-memory flag) when there is no room. The source lies in another
// block: making room here never moves it.
uint8_t* CopyRecordForUndo(uint8_t* from, int32_t id) {
  const uint8_t* source = GetAudioFileInSong(from, id);
  const int32_t bytes = RecordSize(source);
  uint8_t* copy = RecordSlot(id, bytes);
  if (!copy) {
    OutOfMemoryFlag() = true;
    return nullptr;
  }
  std::memcpy(copy, source, static_cast<size_t>(bytes));
  return copy;
}

}  // namespace

void SaveRegionFilesForUndo(uint8_t* from, int32_t seq) {
  if (!from || from == CurrentSong()) return;
  for (int32_t id : ReferencedFiles(from, seq))
    if (!CopyRecordForUndo(from, id)) return;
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

// ---- The audio window's undo step ------------------------------------------------------

namespace {

bool RegionsSelected(uint8_t* record) {
  if (static_cast<int8_t>(record[AF::State]) == 1) return true;
  for (int32_t i = 0; i < AF32(record, AF::Count); ++i)
    if (static_cast<int8_t>(RegionOf(record, i)[RF::State]) == 1) return true;
  return false;
}

uint8_t* UndoSong() {
  Handle h = UndoHandle();
  return h && h->data ? reinterpret_cast<uint8_t*>(h->data) : nullptr;
}

}  // namespace

int MarkFilesForUndo(const char* label) {
  for (int32_t id = 0; id < AudioFileCount(); id += 4)
    if (uint8_t* r = GetAudioFile(id)) SetAF32(r, AF::Scratch, RegionsSelected(r) ? id + 1 : 0);
  SetUndoLabel(label);
  return MakeUndo(kUndoAudioWindow, 0, 0);
}

void SaveMarkedFilesForUndo(uint8_t* from) {
  if (!from || from == CurrentSong()) return;
  std::set<int32_t> ids;
  const int32_t size = TableSizeOf(from, kAudioFileTable);
  for (int32_t id = 0; id < size; id += 4) {
    const uint8_t* r = GetAudioFileInSong(from, id);
    if (!r || AF32(r, AF::Scratch) != id + 1) continue;
    ids.insert(id);
    const int32_t partner = AF32(r, AF::Partner) - 4;
    if (partner >= 0 && GetAudioFileInSong(from, partner)) ids.insert(partner);
  }
  for (int32_t id : ids) {
    uint8_t* copy = CopyRecordForUndo(from, id);
    if (!copy) return;
    for (int32_t i = 0; i < AF32(copy, AF::Count); ++i) Put16(RegionOf(copy, i) + RF::OldIndex, static_cast<uint16_t>(i));
  }
}

void NoteRegionPlacesForUndo(int32_t id, const std::vector<int32_t>& newIndex) {
  if (UndoState().type != kUndoAudioWindow) return;
  uint8_t* undo = UndoSong();
  if (!undo || undo == CurrentSong() || id < 0 || id >= TableSizeOf(undo, kAudioFileTable)) return;
  uint8_t* saved = GetAudioFileInSong(undo, id);
  if (!saved || AF32(saved, AF::Count) != static_cast<int32_t>(newIndex.size())) return;
  // A later move is applied to the place the region had after the earlier one.
  for (int32_t i = 0; i < AF32(saved, AF::Count); ++i) {
    const int32_t at = static_cast<int16_t>(Get16(RegionOf(saved, i) + RF::OldIndex));
    if (at >= 0 && at < static_cast<int32_t>(newIndex.size()))
      Put16(RegionOf(saved, i) + RF::OldIndex, static_cast<uint16_t>(newIndex[static_cast<size_t>(at)]));
  }
}

int32_t RestoreMarkedFilesFromUndo(uint8_t* undo) {
  if (!undo || !CurrentSong() || undo == CurrentSong()) return 0;
  int32_t restored = 0;
  bool incomplete = false;
  const int32_t size = TableSizeOf(undo, kAudioFileTable);
  for (int32_t id = 0; id < size; id += 4) {
    uint8_t* saved = GetAudioFileInSong(undo, id);
    uint8_t* current = GetAudioFile(id);
    if (!saved || RecordSize(saved) < kNewAudioFileRecSize) continue;
    if (!current) {
      incomplete = true;
      continue;
    }
    const int32_t n = AF32(saved, AF::Count), m = AF32(current, AF::Count);
    // Where each saved region stands now; every place at most once.
    std::vector<int32_t> newIndex(static_cast<size_t>(m), -1);
    bool matched = n >= 1 && n <= m;
    for (int32_t j = 0; matched && j < n; ++j) {
      const int32_t at = static_cast<int16_t>(Get16(RegionOf(saved, j) + RF::OldIndex));
      matched = at >= 0 && at < m && newIndex[static_cast<size_t>(at)] < 0;
      if (matched) newIndex[static_cast<size_t>(at)] = j;
    }
    if (!matched) {
      incomplete = true;
      continue;
    }
    std::vector<uint8_t> regions(static_cast<size_t>(m) * kAudioRegionSize);
    for (int32_t j = 0; j < n; ++j)
      std::memcpy(&regions[static_cast<size_t>(j) * kAudioRegionSize], RegionOf(saved, j), kAudioRegionSize);
    int32_t next = n;
    for (int32_t k = 0; k < m; ++k) {
      if (newIndex[static_cast<size_t>(k)] >= 0) continue;
      std::memcpy(&regions[static_cast<size_t>(next) * kAudioRegionSize], RegionOf(current, k), kAudioRegionSize);
      newIndex[static_cast<size_t>(k)] = next++;
    }
    for (int32_t j = 0; j < m; ++j) Put16(&regions[static_cast<size_t>(j) * kAudioRegionSize] + RF::OldIndex, static_cast<uint16_t>(j));
    std::memcpy(current + kAudioFileRegions, regions.data(), regions.size());
    bool moved = false;
    for (int32_t k = 0; k < m; ++k) moved |= newIndex[static_cast<size_t>(k)] != k;
    if (moved) RenumberAudioRegionEvents(id, newIndex);
    current = GetAudioFile(id);
    for (int32_t i = 0; current && i < m; ++i) RegionChanged(id, i);
    ++restored;
  }
  if (restored) {
    PlayListStale() = true;
    updates::PostUpdateMessage(1032, nullptr, -1, 0, nullptr, nullptr, 8448);
  }
  if (incomplete) AlertBox(1, "[1][Warning!|Couldn't complete Undo][Exit]");
  return incomplete ? -1 : restored;
}

// ---- The clipboard ---------------------------------------------------------------------

void CopyAudioRefsToClip(uint8_t* from, int32_t seq) {
  uint8_t* clip = CurrentSong();
  if (!from || !clip || from == clip) return;
  std::set<int32_t> ids;
  uint8_t* object = SeqTableEntryOrNull(kSeqTable, seq);
  if (!object || object == NullObject(clip)) return;
  for (uint8_t* e = FirstHead(ObjectEvents(object)); e; e = NextEvent(e)) {
    if (e[0] != kStatusRegionLaunch) continue;
    const int32_t id = Get16(e + 12);
    const uint8_t* record = GetAudioFileInSong(from, id);
    if (!record) continue;
    ids.insert(id);
    const int32_t partner = AF32(record, AF::Partner) - 4;
    if (partner >= 0 && GetAudioFileInSong(from, partner)) ids.insert(partner);
  }
  for (int32_t id : ids)
    if (!GetAudioFile(id) && !CopyRecordForUndo(from, id)) return;
}

namespace {

// Whether two records describe the same file: name, folder and frame count.
bool SameFile(const uint8_t* a, const uint8_t* b) {
  return std::memcmp(a + AF::Name, b + AF::Name, AF::Type - AF::Name) == 0 && AF32(a, AF::Frames) == AF32(b, AF::Frames);
}

// Whether two regions are the same: start, length, anchor and name.
bool SameSpan(const uint8_t* a, const uint8_t* b) {
  return std::memcmp(a + RF::Start, b + RF::Start, RF::State - RF::Start) == 0 &&
         std::strncmp(reinterpret_cast<const char*>(a + RF::Name), reinterpret_cast<const char*>(b + RF::Name),
                      RF::LoopStart - RF::Name) == 0;
}

// The current song's record of the file of clipboard record `clipId`: the
// record at the same id when it is that file, else the first one that is,
// else a new copy. -1 when none could be made.
int32_t FileForClipRecord(uint8_t* clip, int32_t clipId, std::vector<std::pair<int32_t, int32_t>>* made) {
  const uint8_t* source = GetAudioFileInSong(clip, clipId);
  if (!source) return -1;
  if (const uint8_t* same = GetAudioFile(clipId); same && SameFile(same, source)) return clipId;
  for (int32_t id = 0; id < AudioFileCount(); id += 4)
    if (const uint8_t* r = GetAudioFile(id); r && SameFile(r, GetAudioFileInSong(clip, clipId))) return id;
  for (const auto& [from, to] : *made)
    if (from == clipId) return to;
  // The clipboard's record lies in another block: copying it here never moves it.
  const int32_t id = NewAudioFileRec(source, RecordSize(source), true);
  if (id < 0) return -1;
  uint8_t* r = GetAudioFile(id);
  // The file reference, overview and found mark are the other song's: this
  // record opens the file itself once the events are in.
  ResetAudioFileRuntime(r);
  SetAF32(r, AF::Partner, 0);
  made->push_back({clipId, id});
  return id;
}

// The index of a region of file `id` with the span of clipboard region
// `index` of `clipId`: the same index when it matches, else the first that
// does, else a new copy. -1 when none could be made.
int32_t RegionForClipRegion(uint8_t* clip, int32_t clipId, int32_t index, int32_t id) {
  const uint8_t* record = GetAudioFileInSong(clip, clipId);
  if (!record || index < 0 || index >= AF32(record, AF::Count)) return -1;
  uint8_t wanted[kAudioRegionSize];
  std::memcpy(wanted, RegionOf(const_cast<uint8_t*>(record), index), kAudioRegionSize);
  uint8_t* r = GetAudioFile(id);
  if (!r) return -1;
  const int32_t count = AF32(r, AF::Count);
  if (index < count && SameSpan(RegionOf(r, index), wanted)) return index;
  for (int32_t i = 0; i < count; ++i)
    if (SameSpan(RegionOf(r, i), wanted)) return i;
  if (count < 1) return -1;
  const int32_t added = AddRegion(id, 0, false);
  if (added < 0) return -1;
  uint8_t* region = RegionOf(GetAudioFile(id), added);
  // The span and the name of the clipboard's region; not in use yet.
  std::memcpy(region + RF::Start, wanted + RF::Start, RF::State - RF::Start);
  std::memcpy(region + RF::NameWidth, wanted + RF::NameWidth, RF::LoopStart - RF::NameWidth);
  region[RF::State] = 0;
  return added;
}

}  // namespace

int32_t TakeOverAudioRefs(uint8_t* clip, int32_t seq) {
  uint8_t* song = CurrentSong();
  if (!clip || !song || clip == song) return 0;
  std::vector<std::pair<int32_t, int32_t>> made;
  int32_t changed = 0;
  bool removed = false;
  int64_t at = 0;
  for (;;) {
    uint8_t* object = SeqTableEntryOrNull(kSeqTable, seq);
    if (!object || object == NullObject(CurrentSong())) break;
    uint8_t* list = ObjectEvents(object);
    uint8_t* e = FirstHead(list + at);
    if (!e) break;
    at = e - list;
    if (e[0] != kStatusRegionLaunch || !IsSelected(e)) {
      at = NextEvent(e) ? NextEvent(e) - list : FindListEnd(e) - list;
      continue;
    }
    const int32_t clipId = Get16(e + 12), index = Get16(e + 22);
    const int32_t id = FileForClipRecord(clip, clipId, &made);
    // A file copied here brings its other half along.
    const bool copied = std::any_of(made.begin(), made.end(), [&](const auto& m) { return m.first == clipId; });
    if (id >= 0 && copied)
      if (const uint8_t* source = GetAudioFileInSong(clip, clipId); source && AF32(source, AF::Partner) > 0)
        if (GetAudioFileInSong(clip, AF32(source, AF::Partner) - 4))
          FileForClipRecord(clip, AF32(source, AF::Partner) - 4, &made);
    const int32_t region = id >= 0 ? RegionForClipRegion(clip, clipId, index, id) : -1;
    list = ObjectEvents(SeqTableEntryOrNull(kSeqTable, seq));
    e = list + at;
    if (region < 0) {
      // Nothing to play: the event goes, the next one moves to its place.
      ClearEvent(e);
      removed = true;
    } else if (id != clipId || region != index) {
      Put16(e + 12, static_cast<uint16_t>(id));
      Put16(e + 22, static_cast<uint16_t>(region));
      ++changed;
    }
    at = NextEvent(e) ? NextEvent(e) - list : FindListEnd(e) - list;
  }
  // New records of a linked pair name each other again.
  for (const auto& [from, to] : made) {
    const int32_t partner = AF32(GetAudioFileInSong(clip, from), AF::Partner) - 4;
    for (const auto& [pf, pt] : made)
      if (pf == partner) SetAF32(GetAudioFile(to), AF::Partner, pt + 4);
  }
  // A copy plays only once its file is open here.
  for (const auto& entry : made)
    if (uint8_t* r = GetAudioFile(entry.second)) OpenAudioFileSearched(r, nullptr);
  if (removed) CompactEvents(kSeqTable, seq, false);
  if (changed || removed || !made.empty()) PlayListStale() = true;
  return changed;
}

// ---- The audio window's clipboard ---------------------------------------------------

namespace {

std::string FieldText(const uint8_t* p, int n) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
}

// A record of the current song (not marked for removal) with the name and
// folder of `source`, letter case ignored; -1 when none.
int32_t SameNamedFile(const uint8_t* source) {
  const std::string name = FieldText(source + AF::Name, AF::Folder - AF::Name);
  const std::string folder = FieldText(source + AF::Folder, AF::Type - AF::Folder);
  for (int32_t id = 0; id < AudioFileCount(); id += 4) {
    const uint8_t* r = GetAudioFile(id);
    if (!r || static_cast<int8_t>(r[AF::State]) == -2) continue;
    if (strcasecmp(FieldText(r + AF::Name, AF::Folder - AF::Name).c_str(), name.c_str()) == 0 &&
        strcasecmp(FieldText(r + AF::Folder, AF::Type - AF::Folder).c_str(), folder.c_str()) == 0)
      return id;
  }
  return -1;
}

}  // namespace

void CopyAudioSelectionToClip(uint8_t* from) {
  uint8_t* clip = CurrentSong();
  if (!from || !clip || from == clip) return;
  const int32_t count = TableSizeOf(from, kAudioFileTable);
  for (int32_t id = 0; id < count; id += 4) {
    const uint8_t* r = GetAudioFileInSong(from, id);
    if (r && r[AF::State] == 1 && !CopyRecordForUndo(from, id)) return;
  }
}

int32_t PasteAudioFiles(uint8_t* clip, bool open) {
  if (!clip || !CurrentSong() || clip == CurrentSong()) return 0;
  std::vector<std::pair<int32_t, int32_t>> made;  // clipboard id, new id
  const int32_t count = TableSizeOf(clip, kAudioFileTable);
  for (int32_t clipId = 0; clipId < count; clipId += 4) {
    const uint8_t* source = GetAudioFileInSong(clip, clipId);
    if (!source || source[AF::State] != 1) continue;
    if (SameNamedFile(source) >= 0) {
      char name[kAudioFileTitleChars + 1] = {};
      AudioFileDisplayName(name, source, false);
      AlertFormat(1, "[1][\"@\"|already exists|in this Song!][Ok]", {name});
      continue;
    }
    // The clipboard's record lies in another block: adding one here never moves it.
    const int32_t id = NewAudioFileRec(source, RecordSize(source), true);
    if (id < 0) break;
    uint8_t* r = GetAudioFile(id);
    ResetAudioFileRuntime(r);
    SetAF32(r, AF::Partner, 0);
    // No event of this song plays its regions yet.
    for (int32_t i = 0; i < AF32(r, AF::Count); ++i) Put16(RegionOf(r, i) + RF::Uses, 0);
    made.push_back({clipId, id});
  }
  for (const auto& [from, to] : made) {
    const int32_t partner = AF32(GetAudioFileInSong(clip, from), AF::Partner) - 4;
    for (const auto& [pf, pt] : made)
      if (pf == partner && partner >= 0) SetAF32(GetAudioFile(to), AF::Partner, pt + 4);
  }
  if (open)
    for (const auto& entry : made)
      if (uint8_t* r = GetAudioFile(entry.second)) OpenAudioFileSearched(r, nullptr);
  if (!made.empty()) PlayListStale() = true;
  updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
  return static_cast<int32_t>(made.size());
}
