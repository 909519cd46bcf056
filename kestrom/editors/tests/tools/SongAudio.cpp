// Audio objects and regions of song files for the end-to-end runs, through
// the sequencer's own document open and song loader (headless):
//   audio-track IN OUT [N]  opens IN (a song or a MIDI file), puts an
//                        audio object on tracks 1..N (1 unless given) of
//                        the root folder, track t on channel t, and writes
//                        the song to OUT
//   audio-objects IN OUT INPUT:MODE...  as audio-track, one track per
//                        argument, each pointing at the mono track object
//                        of its index in the PC AV configuration, with that
//                        input and input mode (1: the input names a pair)
//   stereo-track IN OUT  as audio-track with one track pointing at stereo
//                        track 0 of the PC AV configuration
//   config-object IN OUT TRACK TYPE INDEX  opens IN and gives track
//                        TRACK of the root folder (0: a new track after the
//                        last) an audio object named "Object TRACK" that
//                        shows object TYPE INDEX of the PC AV configuration
//                        (made when the configuration has none)
//   alias-of-root IN OUT  opens IN, launches from track 2 of the root
//                        folder at bar 6 a one-bar alias of the root folder
//                        itself (a circular structure) and writes OUT
//   cycle IN OUT L R     opens IN, switches the cycle on from bar L to bar
//                        R (autopunch off) and writes OUT
//   same-instrument IN OUT T  opens IN, lets every track of the root folder
//                        behind track T play track T's instrument and
//                        writes OUT
//   regions SONG         one line per audio region object of the root
//                        folder: "region track T bar B beat Q tick K file
//                        NAME frames F start S length L"
//   files SONG           one line per audio file record: "file NAME frames F
//                        regions N order O partner P" (P the partner's
//                        name, "-" when none)
// Exits 2 when a file does not open as a song.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioReconcile.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/editors/tests/tools/SongTool.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

constexpr uint8_t kAudioObject = 17;

int WriteSong(const char* out) {
  uint8_t* song = CurrentSong();
  const int64_t count = static_cast<int64_t>(GetU32(song + SongField::UsedEnd) - kSongVirtualBase) + kSongFileTail;
  std::FILE* f = std::fopen(out, "wb");
  if (!f || std::fwrite(song, 1, static_cast<size_t>(count), f) != static_cast<size_t>(count) || std::fclose(f) != 0) {
    std::fprintf(stderr, "%s: not written\n", out);
    return 1;
  }
  return 0;
}

int AudioTrack(const char* in, const char* out, int tracks, bool (*point)(uint8_t* env, int track) = nullptr) {
  uint8_t* song = in ? songtool::OpenSong(in) : CurrentSong();
  if (!song) return 2;
  for (int t = 1; t <= tracks; ++t) {
    uint8_t* env = NewEnvObject(kAudioObject, -1);
    uint8_t* entry = GetTrackEntry(kRootFolder, t);
    if (!env || !entry) {
      std::fprintf(stderr, "%s: no audio object on track %d\n", in ? in : "song", t);
      return 1;
    }
    song = CurrentSong();
    const int32_t number = static_cast<int32_t>(env - TableStart(song, kEnvTable));
    uint8_t* o = GetEnvObject(number);
    o[EnvField::Channel] = static_cast<uint8_t>(t - 1);
    std::memset(o + EnvField::Name, 0, 32);
    std::snprintf(reinterpret_cast<char*>(o + EnvField::Name), 31, "Audio %d", t);
    Put16(GetTrackEntry(kRootFolder, t) + 6, static_cast<uint16_t>(number));
    if (point && !point(GetEnvObject(number), t)) {
      std::fprintf(stderr, "no audio object for track %d\n", t);
      return 1;
    }
  }
  // The launches on the tracks take the tracks' new instruments.
  UpdateLaunches(kRootFolder);
  return WriteSong(out);
}

int SameInstrument(const char* in, const char* out, int from) {
  if (!songtool::OpenSong(in)) return 2;
  const uint8_t* first = GetTrackEntry(kRootFolder, from);
  if (!first) return 1;
  const uint16_t instrument = GetU16(first + 6);
  const int tracks = Get16(GetSeq(kRootFolder) + SeqField::TrackListSize) / kTrackEntrySize;
  for (int t = from + 1; t <= tracks; ++t)
    if (uint8_t* entry = GetTrackEntry(kRootFolder, t)) Put16(entry + 6, instrument);
  UpdateLaunches(kRootFolder);
  return WriteSong(out);
}

int AliasOfRoot(const char* in, const char* out) {
  if (!songtool::OpenSong(in)) return 2;
  constexpr int32_t kBar = 3840 << 8;
  StructLock();
  uint8_t* slot = NewSeqSlot();
  StructUnlock();
  if (!slot) return 1;
  const int32_t alias = static_cast<int32_t>(slot - TableStart(CurrentSong(), kSeqTable));
  Put32(GetSeq(alias) + SeqField::Alias, static_cast<uint32_t>(kRootFolder));
  SetSeqLength(alias, kBar);
  const int32_t at = Get32(CurrentSong() + SongField::FolderOrigin) - GetSeqStart(kRootFolder) + 5 * kBar;
  StructLock();
  uint8_t* e = InsertEventCells(GetSeq(kRootFolder), 4, at | kStatusLaunch, 0);
  if (e) InitLaunchEvent(e, 2, alias, Get16(GetTrackEntry(kRootFolder, 2) + 6));
  StructUnlock();
  if (!e) return 1;
  return WriteSong(out);
}

int AudioObjects(const char* in, const char* out, char** specs, int count) {
  if (!songtool::OpenSong(in)) return 2;
  for (int t = 1; t <= count; ++t) {
    int input = 0, mode = 0;
    uint8_t* block = UpgradeAudioConfig(kKindPcAv);
    if (std::sscanf(specs[t - 1], "%d:%d", &input, &mode) != 2 || !block) {
      std::fprintf(stderr, "%s: not INPUT:MODE\n", specs[t - 1]);
      return 1;
    }
    uint8_t r[kAudioRecordFixed];
    InitAudioRecord(block, r, kMonoTrack, t - 1);
    Put16(r + ObjField::Input, static_cast<uint16_t>(input));
    r[ObjField::InputMode] = static_cast<uint8_t>(mode);
    InsertAudioRecord(block, block, r);
  }
  if (const int failed = AudioTrack(nullptr, out, count, [](uint8_t* env, int t) {
        return PointEnvAtAudioObject(env, kKindPcAv, kMonoTrack, t - 1);
      }))
    return failed;
  return 0;
}

int StereoTrack(const char* in, const char* out) {
  if (!songtool::OpenSong(in)) return 2;
  uint8_t* block = UpgradeAudioConfig(kKindPcAv);
  if (!block) return 1;
  uint8_t r[kAudioRecordFixed];
  InitAudioRecord(block, r, kStereoTrack, 0);
  InsertAudioRecord(block, block, r);
  return AudioTrack(nullptr, out, 1,
                    [](uint8_t* env, int) { return PointEnvAtAudioObject(env, kKindPcAv, kStereoTrack, 0); });
}

int ConfigObject(const char* in, const char* out, int track, int type, int index) {
  if (!songtool::OpenSong(in)) return 2;
  // A new object moves the slot references of the objects behind it.
  InstallAudioEnvironmentLinks();
  uint8_t* block = UpgradeAudioConfig(kKindPcAv);
  if (!block) return 1;
  if (!GetAudioObjByType(block, type, index)) {
    uint8_t r[kAudioRecordFixed];
    InitAudioRecord(block, r, type, index);
    if (!InsertAudioRecord(block, block, r)) return 1;
  }
  // Marked populated, so that the objects the device adds when it opens
  // move the new object's slot reference along (else it would show the
  // object that takes its slot).
  GetAudioConfig(kKindPcAv)[ConfigField::Populated] = 1;
  const int tracks = Get16(GetSeq(kRootFolder) + SeqField::TrackListSize) / kTrackEntrySize;
  uint8_t* env = NewEnvObject(kAudioObject, -1);
  if (!env || track < 0 || track > tracks) return 1;
  const int32_t number = static_cast<int32_t>(env - TableStart(CurrentSong(), kEnvTable));
  if (track == 0) {
    InsertTrack(kRootFolder, -1, number);
    track = tracks + 1;
  }
  uint8_t* o = GetEnvObject(number);
  std::memset(o + EnvField::Name, 0, 32);
  std::snprintf(reinterpret_cast<char*>(o + EnvField::Name), 31, "Object %d", track);
  uint8_t* entry = GetTrackEntry(kRootFolder, track);
  if (!entry || !PointEnvAtAudioObject(o, kKindPcAv, type, index)) {
    std::fprintf(stderr, "no object %d:%d on track %d\n", type, index, track);
    return 1;
  }
  Put16(entry + 6, static_cast<uint16_t>(number));
  UpdateLaunches(kRootFolder);
  return WriteSong(out);
}

int Cycle(const char* in, const char* out, int left, int right) {
  uint8_t* song = songtool::OpenSong(in);
  if (!song) return 2;
  constexpr int32_t kBar = 3840 << 8;
  SetSongByte(song, EngineSongField::CycleActive, 1);
  SetSongByte(song, EngineSongField::CycleSkip, 0);
  SetSongWord(song, EngineSongField::LeftLocator, kBar1 + (left - 1) * kBar);
  SetSongWord(song, EngineSongField::RightLocator, kBar1 + (right - 1) * kBar);
  return WriteSong(out);
}

int Regions(const char* path) {
  uint8_t* song = songtool::OpenSong(path);
  if (!song) return 2;
  uint8_t* root = GetSeq(kRootFolder);
  constexpr int32_t kTicksPerBar = 3840;
  for (uint8_t* e = root ? FirstHead(ObjectEvents(root)) : nullptr; e && !IsEndCell(e); e = NextEvent(e)) {
    if (e[0] != kStatusRegionLaunch) continue;
    const int track = -static_cast<int16_t>(Get16(e + 14));
    const int32_t ticks = (LaunchTime(kRootFolder, static_cast<int32_t>(Get32(e) & ~0xFF)) - kBar1) >> 8;
    uint8_t* region = GetRegionOfRef(e);
    uint8_t* file = GetAudioFile(Get16(e + 12));
    char name[64] = "-";
    if (file) AudioFileDisplayName(name, file, false);
    std::printf("region track %d bar %d beat %d tick %d file %s frames %d start %d length %d\n", track,
                ticks / kTicksPerBar + 1, ticks % kTicksPerBar / 960 + 1, ticks % 960, name,
                file ? AF32(file, AF::Frames) : -1, region ? AF32(region, RF::Start) : -1,
                region ? AF32(region, RF::Length) : -1);
  }
  return 0;
}

int Files(const char* path) {
  if (!songtool::OpenSong(path)) return 2;
  for (int32_t id = 0; id < AudioFileCount(); id += 4) {
    uint8_t* file = GetAudioFile(id);
    if (!file) continue;
    char name[64] = "-", partner[64] = "-";
    AudioFileDisplayName(name, file, false);
    if (uint8_t* p = GetLinkedPartner(file)) AudioFileDisplayName(partner, p, false);
    std::printf("file %s frames %d regions %d order %d partner %s\n", name, AF32(file, AF::Frames),
                AF32(file, AF::Count), static_cast<int>(GetU16(file + AF::Order)), partner);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "audio-track") == 0)
    return AudioTrack(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 1);
  if (argc == 4 && std::strcmp(argv[1], "stereo-track") == 0) return StereoTrack(argv[2], argv[3]);
  if (argc >= 5 && std::strcmp(argv[1], "audio-objects") == 0) return AudioObjects(argv[2], argv[3], argv + 4, argc - 4);
  if (argc == 3 && std::strcmp(argv[1], "regions") == 0) return Regions(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "files") == 0) return Files(argv[2]);
  if (argc == 7 && std::strcmp(argv[1], "config-object") == 0)
    return ConfigObject(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
  if (argc == 6 && std::strcmp(argv[1], "cycle") == 0)
    return Cycle(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  if (argc == 4 && std::strcmp(argv[1], "alias-of-root") == 0) return AliasOfRoot(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "same-instrument") == 0)
    return SameInstrument(argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(stderr, "usage: %s audio-track IN OUT [N] | audio-objects IN OUT INPUT:MODE... | stereo-track IN OUT | "
               "config-object IN OUT TRACK TYPE INDEX | alias-of-root IN OUT | "
               "cycle IN OUT L R | same-instrument IN OUT T | regions SONG | files SONG\n",
               argv[0]);
  return 1;
}
