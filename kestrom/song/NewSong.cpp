/*
 * Builds an empty song in the current song block and edits the track entries of its folders.
 * NewEmptySong clears the block first, then adds defaults, tempo, the trash and the root folder,
 * since the later steps store their objects in the tables that InitSongBlock sets up. Track
 * entries lie in a row inside a folder's sequence header, so inserting or deleting one moves the
 * bytes behind it and adjusts two size words. Launch events name their track by its negated
 * number, and CheckLaunches copies the track's settings back into them.
 */
#include "kestrom/song/NewSong.h"
#include "kestrom/song/HyperSets.h"

#include <algorithm>
#include <cstring>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"
#include "kestrom/song/Tempo.h"

namespace {

int32_t gLastFolder = -1;
bool gChannelFollow = false;

// The whole field is zeroed and at most one byte less than its size copied, so a long name is cut
// but still ends in a zero.
void SetName(uint8_t* seq, const char* name) {
  std::memset(seq + SeqField::Name, 0, kSeqNameLength);
  std::memcpy(seq + SeqField::Name, name, std::min<size_t>(std::strlen(name), kSeqNameLength - 1));
}

void MakeFolder(uint8_t* seq) { seq[SeqField::FolderFlags] |= kFolderBit; }

void SetTrackInstrumentWord(int32_t folder, int n, int32_t instrument) {
  if (uint8_t* t = GetTrackEntry(folder, n)) Put16(t + 6, static_cast<uint16_t>(instrument));
}

// An instrument without an object counts as not of type 18.
bool IsType18(int32_t instrument) {
  uint8_t* env = GetEnvObject(instrument);
  return env && env[EnvField::Type] == 18;
}

}  // namespace

int32_t& LastTouchedFolder() { return gLastFolder; }
bool& ChannelFollowOption() { return gChannelFollow; }

int GetTrackCount(int32_t folder) {
  uint8_t* seq = GetSeq(folder);
  return seq ? Get16(seq + SeqField::TrackListSize) / kTrackEntrySize : 0;
}

void InitSongBlock() {
  uint8_t* song = CurrentSong();
  if (EngineSong()) {
    if (!song) {
      AlertBox(1, "[3][Severe Error!|Restart Program z!v][OK]");
      SetEngineSong(nullptr);
    } else if (EngineSong() == song) {
      AlertBox(1, "[3][Severe Error!|Restart Program z=v][OK]");
      SetEngineSong(nullptr);
    }
  }
  if (!song) return;
  StructLock();
  // The block's end and the busy byte describe the memory block rather than the song in it, so
  // they are carried over the clearing.
  const uint32_t blockEnd = GetU32(song + SongField::BlockEnd);
  const uint8_t busy = song[SongField::Busy];
  std::memset(song, 0, kSongRecordSize);
  // The second stretch of kSongRecordSize bytes lies between the two cleared ranges and keeps its
  // contents.
  std::memset(song + 2 * kSongRecordSize, 0, kSectionPointers - 2 * kSongRecordSize);
  Put32(song + SongField::BlockEnd, blockEnd);
  song[SongField::Busy] = busy;
  Put32(song + SongField::Magic, kSongMagic);
  Put32(song + SongField::BaseAddress, kSongVirtualBase);
  Put32(song + SongField::RootFolder, kRootFolder);
  Put16(song + SongField::Version, 1200);
  Put16(song + SongField::Word6, 20);
  Put16(song + SongField::Word8, 0);
  Put16(song + SongField::Word300, 382);
  Put16(song + SongField::Word682, 382);
  Put16(song + SongField::Word372, 0xFFFF);
  song[SongField::WriteMark] = 0x88;
  uint16_t count = 0;
  // With every section pointer on the same address all tables start out empty; the record section
  // gets its own address below, once its sequence is laid out behind the null sequence.
  for (int k = 0; k < kSectionCount; ++k, ++count) SetSectionPointer(song, k, kSongVirtualBase + kSongHeaderSize);
  Put16(song + SongField::SectionCountWord, count);
  uint8_t* null = song + kSongHeaderSize;
  InitEmptySequence(null);
  std::memcpy(null + SeqField::Name, SequenceHeaderTemplate() + SeqField::Name, kSeqNameLength);
  uint8_t* record = null + kEmptySequenceSize;
  InitEmptySequence(record);
  std::memcpy(record + SeqField::Name, SequenceHeaderTemplate() + SeqField::Name, kSeqNameLength);
  SetSectionPointer(song, kRecordSection, StoredAddress(song, record));
  clearrec();
  ++EnvWalkCounter();
  if (uint8_t* entry = NewEnvObject(3, 0)) {
    uint8_t* env = EntryObject(song, entry);
    Put16(env + EnvField::Kind, 307);
    env[EnvField::Flags] = 0x80;
  }
  --EnvWalkCounter();
  StructUnlock();
}

void CreateTrashFolder() {
  uint8_t* seq = SeqObjectForWrite(kSeqTable, kTrashFolder, 0);
  if (!seq) return;
  if (GetTrackCount(kTrashFolder) == 0) InsertTrack(kTrashFolder, -1, 0);
  seq = GetSeq(kTrashFolder);
  MakeFolder(seq);
  SetName(seq, " TRASH");
  Put32(seq + SeqField::Length, static_cast<uint32_t>(kMaxSeqLength));
}

// Instrument numbers go up in steps of 4. If 68 is of type 18, three tracks get 64, 72 and 76.
int AddDefaultTracks(int32_t folder, int count) {
  int32_t instrument = 64;
  for (int i = 0; i < count; ++i) {
    while (IsType18(instrument)) instrument += 4;
    int n = InsertTrack(folder, -1, instrument);
    if (n < 0) return -1;
    // InsertTrack uses its instrument argument just for a fresh entry; an appended track is a copy
    // of the last one, so its instrument word has to be set here.
    SetTrackInstrumentWord(folder, n, instrument);
    instrument += 4;
  }
  return 0;
}

int32_t CreateRootFolder(int count, bool extra) {
  uint8_t* song = CurrentSong();
  uint8_t* entry = NewSeqSlot();
  if (!song || !entry) return -1;
  // A sequence's number is the byte offset of its slot in the table.
  const int32_t folder = static_cast<int32_t>(entry - TableStart(song, kSeqTable));
  uint8_t* seq = GetSeq(folder);
  MakeFolder(seq);
  SetName(seq, " Root");
  // From here on a failed insertion still returns the folder, with the tracks made so far.
  if (AddDefaultTracks(folder, count) < 0) return folder;
  if (extra) {
    for (int32_t i : {CurrentInstrumentNumber(), 0}) {
      int n = InsertTrack(folder, -1, i);
      if (n < 0) return folder;
      SetTrackInstrumentWord(folder, n, i);
    }
  }
  // With 16 tracks and no extra ones, position 18 is past the end and the track becomes number 17.
  // With the two extra tracks it goes in before the 18th.
  int n = InsertTrack(folder, 18, 32);
  if (n < 0) return folder;
  SetTrackInstrumentWord(folder, n, 32);
  const EnvironmentTrackSetup& setup = EnvTrackSetup();
  // Runs count + 1 times, the last round using base - 4. From i = 8 on the numbers continue at
  // secondBase if there is one, so i = 9 gives secondBase + step. Positions 0 and 1 both mean the
  // front, so the entry for i = 1 lands before that for i = 0, which later rounds keep pushing
  // back.
  for (int i = 0; i <= setup.count; ++i) {
    int32_t number = i == setup.count ? setup.base - 4
                     : (i >= 8 && setup.secondBase) ? setup.secondBase + (i - 8) * setup.step
                                                    : setup.base + i * setup.step;
    int t = InsertTrack(folder, i, number);
    if (t < 0) break;
    SetTrackInstrumentWord(folder, t, number);
  }
  return folder;
}

void NewEmptySong() {
  uint8_t* song = CurrentSong();
  if (!song) return;
  StructLock();
  InitSongBlock();
  SetEngineSongDefaults(song);
  EnsureDefaultTempo();
  CreateTrashFolder();
  int32_t root = CreateRootFolder(kDefaultTrackCount, false);
  // Tracks count from 1, so the track count is also the number of the root folder's last track. It
  // can be read only after CreateRootFolder has added them all.
  Put16(song + SongField::RecordTrack, static_cast<uint16_t>(GetTrackCount(root)));
  SetSeqLength(root, Get32(song + SongField::SongEnd) - kBar1);
  CreateDefaultHyperSets();
  StructUnlock();
}

// Returns the new track's number, counted from 1, or -1. Position 0 puts a fresh entry at the
// front, 1 to n puts a copy of that track before it, and any other position appends a copy of the
// last track. With 16 tracks, position 5 gives number 5 and position -1 gives 17. An empty folder
// gets a fresh entry whatever the position.
int InsertTrack(int32_t folder, int position, int32_t instrument) {
  uint8_t* song = CurrentSong();
  if (!song || folder < 0 || folder % 4 != 0) return -1;
  if (SeqEmpty(kSeqTable, folder) >= 2 && !SeqObjectForWrite(kSeqTable, folder, 0)) return -1;
  uint8_t* seq = GetSeq(folder);
  const int n = Get16(seq + SeqField::TrackListSize) / kTrackEntrySize;
  if (n < 0) return -1;  // a damaged track list
  uint8_t entry[kTrackEntrySize] = {};
  int number;
  if (n == 0 || position == 0) {
    entry[0] = 1;
    Put16(entry + 6, static_cast<uint16_t>(instrument));
    Put16(entry + 8, 1);
    number = 1;
  } else {
    number = (position >= 1 && position <= n) ? position : n + 1;
    const uint8_t* model = GetTrackEntry(folder, number <= n ? number : n);
    if (!model) return -1;  // a track list that its header does not hold
    std::memcpy(entry, model, kTrackEntrySize);
    // The copy does not inherit these two flag bits or the long at 10. Bit 0 of byte 3 is the one
    // CheckLaunches passes on to the launches.
    entry[3] &= static_cast<uint8_t>(~0x01);
    entry[2] &= static_cast<uint8_t>(~0x20);
    Put32(entry + 10, 0);
  }
  const int64_t seqOffset = seq - song;
  StructLock();
  int r = ins(seq + kTrackListOffset + kTrackEntrySize * (number - 1), kTrackEntrySize);
  if (r == 0) {
    seq = song + seqOffset;
    std::memcpy(seq + kTrackListOffset + kTrackEntrySize * (number - 1), entry, kTrackEntrySize);
    // Both sizes must grow with the bytes inserted: the track count is derived from the list size,
    // and the header now takes up more room. They stay as they were if ins refuses.
    Put16(seq + SeqField::HeaderSize, static_cast<uint16_t>(GetU16(seq + SeqField::HeaderSize) + kTrackEntrySize));
    Put16(seq + SeqField::TrackListSize,
          static_cast<uint16_t>(Get16(seq + SeqField::TrackListSize) + kTrackEntrySize));
  }
  StructUnlock();
  gLastFolder = folder;
  return r == 0 ? number : -1;
}

int DeleteTrack(int32_t folder, int position) {
  uint8_t* song = CurrentSong();
  const int n = GetTrackCount(folder);
  if (!song || n == 0) {
    AlertBox(1, "[3][Nothing to delete.|If you really want to delete|a track, you have to|create one first.][Cancel]");
    return -1;
  }
  // A position out of range means the last track, and 0 means the first.
  if (position < 0 || position > n) position = n;
  if (position == 0) position = 1;
  const int16_t minusTrack = static_cast<int16_t>(-position);
  // Each search starts again from the folder's first event, so no event pointer is kept across a
  // deletion that may move the cells.
  auto launchOnTrack = [&]() -> uint8_t* {
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e))
      if ((e[0] & 0xF0) == kStatusLaunch && Get16(e + 14) == minusTrack) return e;
    return nullptr;
  };
  if (launchOnTrack()) {
    // The second button, OK, answers 2; any other answer leaves track and objects alone.
    if (AlertBox(1, "[3][There are Objects in this track!|Delete Track and Objects?][Cancel|OK]") != 2) return -1;
    while (uint8_t* e = launchOnTrack())
      if (DeleteEventCells(e, -1) != 0) return -1;
  }
  StructLock();
  uint8_t* seq = GetSeq(folder);
  const int64_t seqOffset = seq - song;
  int r = ins(seq + kTrackListOffset + kTrackEntrySize * (position - 1), -kTrackEntrySize);
  if (r == 0) {
    seq = song + seqOffset;
    Put16(seq + SeqField::HeaderSize, static_cast<uint16_t>(GetU16(seq + SeqField::HeaderSize) - kTrackEntrySize));
    Put16(seq + SeqField::TrackListSize,
          static_cast<uint16_t>(Get16(seq + SeqField::TrackListSize) - kTrackEntrySize));
  }
  StructUnlock();
  return r == 0 ? position : -1;
}

// Everything but the word at 8 is copied; that word becomes 0 in the target. Nothing happens if
// either entry is missing.
void CopyTrackEntry(int32_t folderA, int n, int32_t folderB, int m) {
  uint8_t* from = GetTrackEntry(folderA, n);
  uint8_t* to = GetTrackEntry(folderB, m);
  if (!from || !to) return;
  std::memmove(to, from, kTrackEntrySize);
  Put16(to + 8, 0);
}

// Brings each launch in line with its track entry: a launch holding -3 takes the instrument word
// of track 3, and that track's bit 0 of byte 3 becomes bit 0x10 of its byte 4. A launch with a
// track number of 0 or above, or beyond the track list, is reported and left unchanged.
void CheckLaunches(int32_t folder) {
  const int tracks = GetTrackCount(folder);
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e)) {
    if ((e[0] & 0xF0) != kStatusLaunch) continue;
    int16_t minusTrack = Get16(e + 14);
    if (minusTrack >= 0) {
      AlertBox(1, "[1][LAUNCH without Tracknumber found][CANCEL]");
      continue;
    }
    if (-minusTrack > tracks) {
      AlertBox(1, "[1][Tracknumber of LAUNCH|too high!][CANCEL]");
      continue;
    }
    uint8_t* track = GetTrackEntry(folder, -minusTrack);
    if (!track) continue;
    Put16(e + 16, GetU16(track + 6));
    e[4] = static_cast<uint8_t>((e[4] & ~0x10) | ((track[3] & 1) ? 0x10 : 0));
    if (gChannelFollow && IsSelected(e) && e[0] == kStatusLaunch) {
      uint8_t* env = GetEnvObject(GetU16(track + 6));
      uint8_t* seq = GetSeq(Get16(e + 12));
      // The null object is excluded since it is not a sequence of its own. The top bit of the byte
      // survives: 0x85 with channel 3 becomes 0x83.
      if (env && env[EnvField::Type] != 3 && seq && seq != NullObject(CurrentSong()))
        seq[SeqField::Flags + 1] =
            static_cast<uint8_t>((seq[SeqField::Flags + 1] & 0x80) | (env[EnvField::MidiChannel] & 0x7F));
    }
  }
}
