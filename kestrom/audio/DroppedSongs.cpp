// Songs and Standard MIDI Files dropped on an arrange window: the events
// of their root folder copied into the window's folder at the bar and track
// under the mouse.
#include <algorithm>
#include <cstring>
#include <string>

#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/RegionUndo.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/SongImport.h"
#include "kestrom/song/ValueChange.h"

namespace {

// Whether every sequence of the current song `b` lies in its used data and
// its event list ends there: the copy walks them without the current song's
// limits.
bool ListsEndInside(uint8_t* b) {
  const uint8_t* limit = CellLimit(b + kSongHeaderSize);
  if (!limit) return false;
  for (int32_t n = 0; n + 4 <= TableSizeOf(b, kSeqTable); n += 4) {
    uint8_t* o = SongTableEntryOrNullOf(b, kSeqTable, n);
    if (!o || o == NullObject(b)) continue;
    if (o < b || o >= limit) return false;
    const uint8_t* p = ObjectEvents(o);
    if (p < b) return false;
    while (p + kCellSize <= limit && Get32(p) < kEndCell) p += kCellSize;
    if (p + kCellSize > limit) return false;
  }
  return true;
}

// A dropped song's block, made current once so that its stored addresses
// are its own, and checked as a loaded song is; false (with the reason
// shown) when it cannot be copied from.
bool TakeDroppedSongBlock(Handle block, int64_t bytes) {
  uint8_t* b = reinterpret_cast<uint8_t*>(block->data);
  const uint32_t size = static_cast<uint32_t>(GetHandleSize(block));
  const int16_t version = Get16(b + SongField::Version);
  const std::string reason = ImportAlert("[1][Read error!|Illegal format of file][Abort]");
  if (bytes <= kSongFileMinimum || version < kSongFileVersion || version > kNewestLoadedVersion ||
      !SetCurrentSongBlock(b, size)) {
    AlertBox(1, reason.c_str());
    return false;
  }
  // The check walks no further than the bytes the file brought.
  const uint32_t loadedEnd = kSongVirtualBase + static_cast<uint32_t>(bytes);
  const uint32_t used = GetU32(b + SongField::UsedEnd);
  if (used < kSongVirtualBase + kSongHeaderSize || used > loadedEnd - kCellSize)
    Put32(b + SongField::UsedEnd, std::min(loadedEnd - kCellSize, GetU32(b + SongField::BlockEnd)));
  CheckState().loadedEnd = loadedEnd;
  SongCheck();
  CheckState().loadedEnd = 0;
  RefreshSongCache();
  const uint8_t* root = GetSeq(Get32(b + SongField::RootFolder));
  if (!SongLayoutValid(b, size) || !root || root == NullObject(b) || !ListsEndInside(b)) {
    AlertBox(1, reason.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool IsDroppedSongData(const uint8_t* data, int64_t size) {
  return data && size >= 4 && (std::memcmp(data, "MThd", 4) == 0 || GetU32(data) == kSongMagic);
}

int InsertDroppedSong(const uint8_t* data, int64_t size, const char* name, int32_t folder, int track,
                      int32_t position) {
  uint8_t* song = CurrentSong();
  if (!song || !IsDroppedSongData(data, size) || !SeqUsable(folder) || !IsFolder(folder)) return 0;
  const bool midi = std::memcmp(data, "MThd", 4) == 0;
  if (size > kMaxImportBlock) return -1;
  const uint32_t songSize = SongBlockSize(song);
  const int16_t quiet = QuietWord();
  // The reasons name the dropped file.
  const std::string importName = ImportName();
  ImportName() = name ? name : "";
  Handle source = nullptr;
  bool ok = false;
  if (midi) {
    Handle file = NewHandle(static_cast<int32_t>(size));
    if (file) {
      std::memcpy(file->data, data, static_cast<size_t>(size));
      ok = RunSongImport(&source, file, true, false) == 0;
      DisposeHandle(file);
    }
  } else {
    // Room behind the file's bytes for the check's repairs.
    source = NewHandleClear(static_cast<int32_t>(std::min<int64_t>(size + size / 2 + 65536, kMaxImportBlock)));
    if (source) {
      std::memcpy(source->data, data, static_cast<size_t>(size));
      ok = TakeDroppedSongBlock(source, size);
    }
  }
  QuietWord() = quiet;
  ImportName() = importName;
  ClearCurrentSong();
  AttachSongBlock(song, songSize);
  RefreshSongCache();
  if (!ok) {
    if (source) DisposeHandle(source);
    return -1;
  }
  uint8_t* from = reinterpret_cast<uint8_t*>(source->data);
  const int32_t root = Get32(from + SongField::RootFolder);
  // The copied events are told from the folder's own by their selection.
  if (uint8_t* r = SongTableEntryOrNullOf(from, kSeqTable, root); r && r != NullObject(from))
    for (uint8_t* e = FirstHead(ObjectEvents(r)); e; e = NextEvent(e)) e[5] |= 0x80;
  DeselectEvents(ObjectEvents(GetSeq(folder)));
  int result = 0;
  ++QuietWord();
  CopyInProgress() = true;
  StructLock();
  if (CopyEvents(from, kSeqTable, root, kSeqTable, folder, 0, kCopyAll | kCopyDeep) < 0) result = -1;
  StructUnlock();
  if (result == 0) TakeOverAudioRefs(from, folder);
  CopyInProgress() = false;
  --QuietWord();
  if (result == 0) {
    if (const uint8_t* first = FindSelectedEvent(ObjectEvents(GetSeq(folder)), -1)) {
      // The bar under the mouse, in the folder's own time.
      const int32_t at = LaunchPosition(folder, QuantizePosition(position, 0, 1 | 0x200));
      const int32_t amount = (at & ~0xFF) - (Get32(first) & ~0xFF);
      const int firstTrack = IsLaunchEvent(first) ? -Get16(first + 14) : 0;
      if (amount) SeqValueChange(folder, amount >> 8, 1);
      if (firstTrack > 0 && track > 0 && track != firstTrack) SeqValueChange(folder, track - firstTrack, 26);
    }
    FitSeqLengthEx(Get32(CurrentSong() + SongField::RootFolder), 2, false);
    // The objects take the instruments of the tracks they landed on.
    UpdateLaunches(folder);
    const int savedMode = TrackQuestionMode();
    TrackQuestionMode() = 1;
    SetFolderTrackCount(folder, 0, -1);
    TrackQuestionMode() = savedMode;
    CheckLaunches(folder);
    UpdateLaunches(folder);
    RefreshSongCache();
    AudioFilesChanged() = true;
  }
  DisposeHandle(source);
  return result;
}
