// Audio objects and regions of song files for the end-to-end runs, through
// the sequencer's own document open and song loader (headless):
//   audio-track IN OUT [N]  opens IN (a song or a MIDI file), puts an
//                        audio object on tracks 1..N (1 unless given) of
//                        the root folder, track t on channel t, and writes
//                        the song to OUT
//   regions SONG         one line per audio region object of the root
//                        folder: "region track T bar B beat Q tick K file
//                        NAME frames F start S length L"
// Exits 2 when a file does not open as a song.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/editors/tests/tools/SongTool.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

constexpr uint8_t kAudioObject = 17;

int AudioTrack(const char* in, const char* out, int tracks) {
  uint8_t* song = songtool::OpenSong(in);
  if (!song) return 2;
  for (int t = 1; t <= tracks; ++t) {
    uint8_t* env = NewEnvObject(kAudioObject, -1);
    uint8_t* entry = GetTrackEntry(kRootFolder, t);
    if (!env || !entry) {
      std::fprintf(stderr, "%s: no audio object on track %d\n", in, t);
      return 1;
    }
    song = CurrentSong();
    const int32_t number = static_cast<int32_t>(env - TableStart(song, kEnvTable));
    uint8_t* o = GetEnvObject(number);
    o[EnvField::Channel] = static_cast<uint8_t>(t - 1);
    std::memset(o + EnvField::Name, 0, 32);
    std::snprintf(reinterpret_cast<char*>(o + EnvField::Name), 31, "Audio %d", t);
    Put16(GetTrackEntry(kRootFolder, t) + 6, static_cast<uint16_t>(number));
  }
  song = CurrentSong();
  const int64_t count = static_cast<int64_t>(GetU32(song + SongField::UsedEnd) - kSongVirtualBase) + kSongFileTail;
  std::FILE* f = std::fopen(out, "wb");
  if (!f || std::fwrite(song, 1, static_cast<size_t>(count), f) != static_cast<size_t>(count) || std::fclose(f) != 0) {
    std::fprintf(stderr, "%s: not written\n", out);
    return 1;
  }
  return 0;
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

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "audio-track") == 0)
    return AudioTrack(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 1);
  if (argc == 3 && std::strcmp(argv[1], "regions") == 0) return Regions(argv[2]);
  std::fprintf(stderr, "usage: %s audio-track IN OUT [N] | regions SONG\n", argv[0]);
  return 1;
}
