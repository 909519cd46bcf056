#include "kestrom/song/SongFile.h"
#include "kestrom/song/HyperSets.h"

#include <algorithm>
#include <cstring>

#include "host/base/Errors.h"
#include "host/kernel/Files.h"
#include "kestrom/audio/AudioReconcile.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/audiofiles/AudioCalibration.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/ByteOrder.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"
#include "kestrom/song/StudioDevices.h"
#include "kestrom/song/Tempo.h"

namespace {

SongLoadState gState;
bool gWaits = true;

// Header fields of the load and the write that the song block has no name for.
constexpr int kPauseFlag = 232;
constexpr int kStartPending = 231;
constexpr int kMidiRecordFlag = 234;
constexpr int kSyncSource = 244;
constexpr int kLiveCopyFrom = 230;
constexpr int kLiveCopyTo = 612;
constexpr int kLiveCopyBytes = 382 - 230;
// The sync option byte: earlier builds kept "External Stop ends Record
// Mode" in its bit 0x04 (the time code jump mode's, which nothing sets),
// today's keep it in 0x20.
constexpr int kSyncFlags = 308;
constexpr uint8_t kOldExternalStop = 0x04;
constexpr uint8_t kExternalStop = 0x20;
constexpr int kArrangeStart = 307;
constexpr int kOldSectionPointers = 886;
constexpr int kOldHeaderGrowth = 1002;
constexpr int kOldHeaderKeep = 1008;
constexpr int kRecordParamOffset = 90;
constexpr int kRecordParamTaken = 110;

void WaitTicks(uint32_t ticks) {
  if (!gWaits) return;
  uint32_t start = SysTicks();
  while (SysTicks() - start < ticks) {
  }
}

// Every refusal of a load ends here: a new empty song in the same block.
void MakeNewEmptySong(uint8_t* block, uint32_t handleSize) {
  AttachSongBlock(block, handleSize);
  NewEmptySong();
  CompleteEnvironment();
  gState.newSongWord = 1;
}

// Raises a song of the old header: the 1002 bytes in front of the old
// section pointers at 886 become the room of today's header. Only the file's
// own bytes move; the rest of the block is free room.
bool RaiseOldHeader(uint8_t* block, int32_t byteCount, uint32_t handleSize) {
  const int64_t blockEnd = static_cast<int64_t>(handleSize) - kSongSlack;
  const int64_t end = std::min<int64_t>(byteCount, blockEnd - kOldHeaderKeep);
  if (end < kOldSectionPointers || byteCount > blockEnd - kOldHeaderKeep) return false;
  std::memmove(block + kOldSectionPointers + kOldHeaderGrowth, block + kOldSectionPointers,
               static_cast<size_t>(end - kOldSectionPointers));
  std::memset(block + kOldSectionPointers, 0, kOldHeaderGrowth);
  Put16(block + SongField::Version, 1001);
  Put32(block + SongField::BaseAddress, GetU32(block + SongField::BaseAddress) - kOldHeaderGrowth);
  AlertBox(1, "[1][This song has been|converted to a new Format.][OK]");
  return true;
}

// Looks for the live magic at even offsets; every hit moves the data from
// there to the block start, and the last hit wins.
void SearchFragments(uint8_t* block, int32_t byteCount, uint32_t handleSize) {
  CursorPush();
  WaitTicks(50);
  for (int64_t i = 0; i < static_cast<int64_t>(byteCount) - kFragmentTail; i += 2) {
    if (GetU32(block + i) != kSongMagic) continue;
    std::memmove(block, block + i, static_cast<size_t>(byteCount - i));
    std::memset(block + byteCount - i, 0, static_cast<size_t>(i));
    SetSongBusy(block, 255);
    Put32(block + SongField::BlockEnd, kSongVirtualBase + handleSize - kSongSlack);
    AlertBox(1, "[1][Fragments found!|Trying to recreate...][OK]");
  }
  CursorPop();
}

// The version ladder; false after a refusal (its alert shown).
bool ClimbVersions(uint8_t* block, int32_t byteCount, uint32_t handleSize) {
  int16_t version = Get16(block + SongField::Version);
  if (version < kOldestSongVersion) {
    AlertBox(1, WithDocumentName("[3][Sorry, too old Song format!][ABORT]").c_str());
    return false;
  }
  if (version == 601 || version == 602) {
    version = 603;
    Put16(block + SongField::Version, 603);
    block[SongField::Raised603] = 1;
  }
  if (version < 1001) {
    if (!RaiseOldHeader(block, byteCount, handleSize)) {
      AlertBox(1, WithDocumentName("[1][Read error!|Illegal format of file][Abort]").c_str());
      return false;
    }
    version = 1001;
  }
  if (version < 1200) {
    Put16(block + SongField::Version, kSongFileVersion);
    AlertBox(1,
             "[1][Song converted to 3.5 format.|Please note that 3.5 format songs cannot be opened with previous "
             "versions of ^P][OK]");
    DetachConvertedSong();
  } else if (version > kNewestAcceptedVersion) {
    AlertBox(1, WithDocumentName("[1][Sorry, can't load this song|because it is created|by a newer version.|Please "
                                 "update your program!][OK]")
                    .c_str());
    return false;
  } else if (version > kNewestLoadedVersion) {
    AlertBox(1,
             "[1][Warning! This song was|created by a newer version.|This may cause problems.|Please update your "
             "program][OK]");
  }
  return true;
}

// The record object's parameters outlive the song; the record object itself
// becomes a default sequence.
void TakeRecordObject(uint8_t* song) {
  uint8_t* record = RecordObject(song);
  const uint8_t* t = SequenceHeaderTemplate();
  if (record[kRecordParamTaken] != 0) {
    std::memcpy(gState.recordParams, record + kRecordParamOffset, kRecordParamBytes);
    Put16(gState.recordParams + 2, GetU16(t + 62));
    Put16(gState.recordParams + 4, GetU16(t + 64));
  }
  InitEmptySequence(record);
  std::memcpy(record + SeqField::Name, t + SeqField::Name, kSeqNameLength);
  Put16(record + 62, GetU16(t + 62));
}

// The null object's events go; a list that runs past the null object is
// not the null object's and stays.
void RemoveNullObjectEvents(uint8_t* song) {
  uint8_t* list = ObjectEvents(NullObject(song));
  uint8_t* end = FindListEnd(list);
  if (end > list && end + kCellSize <= RecordObject(song)) RemoveBytes(list, static_cast<int32_t>(end - list));
}

// The launches of the root folder that lack their fourth cell get one, with
// the default launch parameters in it.
void CompleteRootLaunches(int32_t root) {
  uint8_t* song = CurrentSong();
  bool added = false;
  for (;;) {
    uint8_t* found = nullptr;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(root))); e; e = NextEvent(e))
      if (e[0] == kStatusLaunch && GetEventCellCount(e) == 3) {
        found = e;
        break;
      }
    if (!found) break;
    const int64_t head = found - song;
    if (InsertCells(found + 3 * kCellSize, 1) != 0) break;
    uint8_t* e = song + head;
    Put32(e + 18, DefaultLaunchParams().params | kContinuationCell);
    Put16(e + 22, DefaultLaunchParams().lastShort);
    added = true;
  }
  if (added) AlertBox(1, "[1][Data To Launch|Event added!][OK]");
}

// What every load ends with, loaded song or new one.
void FinishLoad(uint8_t* song) {
  if (song[SongField::Byte349] == 0) song[SongField::Byte349] = 1;
  Put32(song + SongField::RememberedSeq1, 0);
  Put32(song + SongField::RememberedSeq2, 0);
  NameRootFromDocument();
  const uint32_t position = GetU32(song + SongField::FilePosition);
  Put32(song + SongField::SongPosition, position);
  Put32(song + SongField::SongPosition2, position);
  song[SongField::LoadFlags] |= 1;
  Put32(song + SongField::PositionMs, static_cast<uint32_t>(TicksPerBar(kBar1)));
  if (Handle doc = CurrentDocument()) Doc(doc)->opened = 1;
  LoadStudioDevices();
  gState.songStateWord = 2;
  StructUnlock();
  // The song's audio configurations, checked and rebuilt for the open device.
  PrepareSongAudio();
  // The devices take the song's rate.
  ApplySongRate();
}

// Whether what the repair left is a song the program can go on with: its
// stored addresses describe the block and its root folder exists.
bool UsableSong(uint8_t* song, uint32_t handleSize) {
  const uint8_t* root = GetSeq(Get32(song + SongField::RootFolder));
  return SongLayoutValid(song, handleSize) && root && root != NullObject(song);
}

// A load that cannot be used after all ends like any refusal.
void RefuseLoaded(uint8_t* block, uint32_t handleSize) {
  AlertBox(1, WithDocumentName("[1][Read error!|Illegal format of file][Abort]").c_str());
  MakeNewEmptySong(block, handleSize);
  FinishLoad(block);
}

}  // namespace

namespace kestrom::test {
void SetSongWaits(bool on) { gWaits = on; }
}  // namespace kestrom::test

SongLoadState& LoadState() { return gState; }

void SongLoad(uint8_t* block, int32_t byteCount, bool isNew, uint32_t handleSize) {
  gState.savedPlayFlag = 0;
  gState.savedSyncSource = 0;
  TopSong(nullptr);
  if (byteCount < 0) byteCount = 0;
  if (static_cast<uint32_t>(byteCount) > handleSize) byteCount = static_cast<int32_t>(handleSize);
  AttachSongBlock(block, handleSize);
  SetSongBusy(block, 255);
  StructLock();

  bool loaded = false;
  if (!isNew) {
    if (byteCount <= kSongFileMinimum) {
      AlertBox(1, WithDocumentName("[1][Read error!|Illegal format of file][Abort]").c_str());
    } else {
      // A conversion that fails leaves no live magic: the fragment search
      // may still find a song in the file.
      if (GetU32(block) == kSwappedSongMagic && !ConvertSongByteOrder() && GetU32(block) == kSongMagic)
        Put32(block, kSwappedSongMagic);
      if (GetU32(block) != kSongMagic &&
          AlertBox(1,
                   "[1][Damaged Song or not a ^P|Song! Search for fragments?|Damaged songs might create|problems "
                   "and crashes!][Cancel|Search]") == 2)
        SearchFragments(block, byteCount, handleSize);
      if (GetU32(block) != kSongMagic)
        AlertBox(1, WithDocumentName("[3][Read Error!|This is not a ^P song!][ABORT]").c_str());
      else if (ClimbVersions(block, byteCount, handleSize))
        loaded = true;
    }
  }

  if (loaded) {
    // The stored addresses become the block's; a block they do not describe
    // is no song.
    if (!SetCurrentSongBlock(block, handleSize)) {
      AlertBox(1, WithDocumentName("[1][Read error!|Illegal format of file][Abort]").c_str());
      loaded = false;
    }
  }
  if (!loaded) {
    MakeNewEmptySong(block, handleSize);
    FinishLoad(block);
    return;
  }

  uint8_t* song = block;
  // What the file brought ends within its bytes (and the growth of an old
  // header); the room behind is empty.
  const uint32_t loadedEnd =
      kSongVirtualBase + static_cast<uint32_t>(std::min<int64_t>(int64_t{byteCount} + kOldHeaderGrowth, handleSize));
  CheckState().loadedEnd = loadedEnd;
  // The walks of the check stop there too: a used end the file does not
  // give, or one out in the room, would have them walk the whole room.
  const uint32_t used = GetU32(song + SongField::UsedEnd);
  if (used < kSongVirtualBase + kSongHeaderSize || used > loadedEnd - kCellSize)
    Put32(song + SongField::UsedEnd, std::min(loadedEnd - kCellSize, GetU32(song + SongField::BlockEnd)));
  SongCheck();
  uint8_t* null = NullObject(song);
  Put16(null + SeqField::TrackListSize, 0);
  Put16(null + SeqField::Flags, 0);
  TakeRecordObject(song);
  StructLock();
  clearrec();
  StructUnlock();
  CheckState().loadedEnd = 0;
  RefreshSongCache();
  // What the repair could not make a song of (no root folder, stored
  // addresses that no longer describe the block) is refused like any
  // other file that is no song.
  if (!UsableSong(song, handleSize)) {
    RefuseLoaded(block, handleSize);
    return;
  }
  // The run-time fields of the audio file records (open files, overview
  // handles) belong to the run that saved the song.
  ResetAudioFilesAfterLoad();

  // An engine option keeps songs from starting to play when they open.
  gState.savedPlayFlag = (PrefsBlock()[kPrefsEngineOptions] & 0x40) ? 0 : song[SongField::PlayFlag];
  gState.savedSyncSource = song[kSyncSource];
  song[kSyncSource] = 0;
  song[kMidiRecordFlag] = 0;
  song[kStartPending] = 0;
  song[SongField::PlayFlag] = 0;
  if ((song[kSyncFlags] & (kOldExternalStop | kExternalStop)) == kOldExternalStop)
    song[kSyncFlags] = static_cast<uint8_t>((song[kSyncFlags] & ~kOldExternalStop) | kExternalStop);
  std::memcpy(song + kLiveCopyTo, song + kLiveCopyFrom, kLiveCopyBytes);
  EnsureDefaultTempo();
  SyncTempoAtLoad(song);
  CompleteEnvironment();
  CreateDefaultHyperSets();

  const int32_t root = Get32(song + SongField::RootFolder);
  uint8_t* rootSeq = GetSeq(root);
  if (rootSeq && rootSeq != NullObject(song) && !(rootSeq[SeqField::FolderFlags] & kFolderBit)) {
    AlertBox(1, "[3][Warning!|Song may be damaged][Exit]");
    rootSeq[SeqField::FolderFlags] |= kFolderBit;
  }
  CompleteRootLaunches(root);
  RemoveNullObjectEvents(song);
  if (!UsableSong(song, handleSize)) {
    RefuseLoaded(block, handleSize);
    return;
  }
  gState.newSongWord = 0;
  FinishLoad(song);
}

int OpenLoadedSong() {
  uint8_t* song = CurrentSong();
  if (!song) {
    AlertBox(1, "[1][Error when loading song][Exit]");
    return 1;
  }
  TopSong(song);
  if (gState.savedPlayFlag) WaitTicks(20);
  song[kSyncSource] = gState.savedSyncSource;
  if (gState.savedPlayFlag) {
    if (song[kPauseFlag] == 0)
      song[SongField::PlayFlag] = 1;
    else
      song[kStartPending] = 1;
  }
  return 0;
}

void TopSong(uint8_t* song) {
  uint8_t* old = ::TopSong();
  if (song == old) return;
  if (old) {
    EngineCommand(1);
    EngineCommand(4);
  }
  if (song && GetU32(song) != kSongMagic) {
    AlertBox(1, "[3][Can't top this illegal song][Abort]");
    song = nullptr;
    if (!old) return;
  }
  if (old) SetSongBusy(old, 255);
  if (uint8_t* engine = EngineSong()) SetSongBusy(engine, 255);
  if (song) SetSongBusy(song, 255);
  ResetEngineEventQueue();
  SetTopSong(song);
  SetEngineSong(song);
  if (!song) return;
  uint8_t* current = CurrentSong();
  AttachSongBlock(song, SongBlockSize(song));
  LoadCurrentTempo();
  song[SongField::EngineAttached] = 1;
  RefreshSongCacheOf(song);
  // With no structure change open the engine may read the song now.
  if (StructLevel() == 0) SetSongBusy(song, 0);
  gState.songStateWord |= 1;
  if (current) AttachSongBlock(current, SongBlockSize(current));
  else ClearCurrentSong();
}

int32_t PrepareSongForWrite(intptr_t) {
  uint8_t* song = CurrentSong();
  if (!song) return 0;
  song[SongField::WriteMark] = 0x88;
  Put32(song + SongField::FilePosition,
        song[SongField::PlayFlag] ? static_cast<uint32_t>(kBar1) : GetU32(song + SongField::SongPosition));
  Put16(song + SongField::NewSongWord, static_cast<uint16_t>(gState.newSongWord));
  std::memcpy(RecordObject(song) + kRecordParamOffset, gState.recordParams, kRecordParamBytes);
  // The file holds the song unmodified; the bit comes back when the write fails.
  gState.modifiedBeforeWrite = song[SongField::Modified] & 1;
  song[SongField::Modified] &= static_cast<uint8_t>(~1u);
  // The file keeps the address its stored addresses are valid at.
  Put32(song + SongField::BaseAddress, kSongVirtualBase);
  return 0;
}

int32_t SongSave(intptr_t document) {
  Handle doc = reinterpret_cast<Handle>(document);
  if (!kestrom::IsValidHandle(doc)) return memFullErr;
  DocumentRec* d = Doc(doc);
  if (!kestrom::IsValidHandle(d->data)) return memFullErr;
  uint8_t* previous = CurrentSong();
  uint8_t* block = reinterpret_cast<uint8_t*>(d->data->data);
  const uint32_t have = static_cast<uint32_t>(GetHandleSize(d->data));
  bool switched = false;
  auto restore = [&] {
    if (previous && previous != block) AttachSongBlock(previous, SongBlockSize(previous));
  };
  if (block != previous) {
    AttachSongBlock(block, have);
    switched = true;
    AlertBox(1, "[1][Warning!|Switched to current song!][OK]");
  }
  auto failed = [&](int32_t result) {
    block[SongField::Modified] |= gState.modifiedBeforeWrite;
    restore();
    return result;
  };
  if (!CheckSongValid()) {
    AlertBox(1, "[1][Error! (1)|Couldn't save song!][Abort]");
    return failed(1);
  }
  int64_t count = static_cast<int64_t>(GetU32(block + SongField::UsedEnd) - kSongVirtualBase) + kSongFileTail;
  const int64_t minimum = static_cast<int64_t>(SectionPointer(block, kRecordSection) - kSongVirtualBase) + 248;
  if (count < minimum) {
    count = minimum;
    AlertBox(1, "[1][Warning!|Missing data added(1)][OK]");
  }
  if (count <= kSongFileMinimum) {
    AlertBox(1, "[1][Error! (2)|Couldn't save song!][Abort]");
    return failed(1);
  }
  if (count > have) {
    AlertBox(1, "[1][Memory Allocation Problem. ][Exit]");
    SetHandleSize(d->data, static_cast<int32_t>(std::min<int64_t>(count, 0x7FFFFFFF)));
    // Never write past what the handle holds.
    if (MemError() != 0) return failed(MemError());
    block = reinterpret_cast<uint8_t*>(d->data->data);
  }
  DWORD written = 0;
  int32_t result = 0;
  if (!WriteFile(d->file, block, static_cast<DWORD>(count), &written, nullptr))
    result = static_cast<int32_t>(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
  else if (written != static_cast<DWORD>(count))
    result = static_cast<int32_t>(ERROR_DISK_FULL);
  if (result != 0) return failed(result);

  NameRootFromDocument();
  if (!switched && !(PrefsBlock()[kPrefsNoRefreshAfterSave] & 0x08)) AfterSongSave();
  block[SongField::Modified] &= static_cast<uint8_t>(~1u);
  gState.modifiedBeforeWrite = 0;
  restore();
  return 0;
}

int32_t GetTrueSongSize(const uint8_t* block) {
  if (!block) return 0;
  if (GetU32(block) != kSongMagic) {
    AlertBox(1, "[1][Illegal song in GetTrueSongSize][Exit]");
    return 0;
  }
  int64_t used = static_cast<int64_t>(GetU32(block + SongField::UsedEnd)) - GetU32(block + SongField::BaseAddress);
  return used < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(used + kSongFileTail, 0x7FFFFFFF));
}

void unbuild_memory() {
  uint8_t* song = CurrentSong();
  if (!song) return;
  if (GetU32(song) != kSongMagic) {
    AlertBox(1, "[3][Didn't unbuild_memory][EXIT]");
    ClearCurrentSong();
    return;
  }
  if (song == ::TopSong()) {
    song[SongField::PlayFlag] = 0;
    WaitTicks(4);
    SetSongBusy(song, 255);
    WaitTicks(4);
    TopSong(nullptr);
  }
  if (EngineSong() == song) SetEngineSong(nullptr);
  // Messages still queued about the song are voided: nobody reads the block after this.
  updates::VoidSongMessages(song);
  Put32(song, kClosedSongMagic);
  ClearCurrentSong();
}
