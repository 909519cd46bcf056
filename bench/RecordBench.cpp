// Recording and the read-ahead cache.
//
// record: 16 stereo inputs of 10 minutes each through the file device with
// the fast clock (four takes of four armed stereo tracks on their own
// devices, the eight-channel limit of one take), written to take files with
// their overview data; timed against sox copying the same input into 16
// files the same way, four takes of four copies running at once, in the
// same run.
//
// read-ahead: 64 tracks of file sources read through the disk cache from the
// start to the end (the cache thread reading ahead of the position); bytes
// per second against cat of the same files, both from the disk.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/VipBenchSupport.h"
#include "host/user/MessageQueue.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/RecordBuffers.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using bench::Clock;
using bench::Seconds;
using bench::TempFolder;
using bench::NewVip;
using bench::Sh;

int RecordPart(const std::string& dir, const std::string& wav) {
  const LONG frames = 44100 * 600;
  setenv("HOST_AUDIO_IN", wav.c_str(), 1);
  ResetWaveDeviceTables();
  InitAudioInUnits();
  std::snprintf(g_Settings.RecordDirectory, sizeof g_Settings.RecordDirectory, "%srec/", dir.c_str());
  SetKeepTakeQuestion([](ProjektInfo*, LONG) { return 1; });
  Sh("rm -rf '" + dir + "rec'");
  const auto start = Clock::now();
  for (int take = 0; take < 4; ++take) {
    char name[32];
    std::snprintf(name, sizeof name, "benchrec%d", take);
    ProjektInfo* v = NewVip(4, 44100, name);
    if (!v) return 1;
    LONG i = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t), ++i) {
      t->si_RecInput = REC_INPUT_STEREO;
      t->si_RecDevice = i;
      t->si_TrackFlags |= TF_ARMED;
      std::snprintf(t->si_TakeFile, sizeof t->si_TakeFile, "%s_%ld", name, static_cast<long>(i + 1));
    }
    if (!StartRecording(v, 44100, 1, 1)) {
      std::fprintf(stderr, "bench_record: the take did not start\n");
      return 1;
    }
    bool done = false;
    while (!done) {
      MSG m;
      while (!done && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (!DispatchRecordMessage(m)) DispatchMessage(&m);
        done = true;
        for (int u = 0; u < 4; ++u) done = done && g_AudioInUnits[u].ru_Frames >= frames;
      }
      if (!done) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    StopRecording(v);
  }
  const double ours = Seconds(start);
  const auto refStart = Clock::now();
  for (int take = 0; take < 4; ++take) {
    // Four copies at once; each one's status is waited for by its process id.
    std::string four;
    for (int i = 0; i < 4; ++i)
      four += "sox '" + wav + "' '" + dir + "bench-record-sox-" + std::to_string(i) + ".wav' & p" + std::to_string(i) +
              "=\\$!; ";
    four += "s=0; for p in \\$p0 \\$p1 \\$p2 \\$p3; do wait \\$p || s=1; done; exit \\$s";
    if (!Sh("bash -c \"" + four + "\"")) {
      std::fprintf(stderr, "bench_record: a sox copy failed\n");
      return 1;
    }
  }
  const double reference = Seconds(refStart);
  Sh("rm -rf '" + dir + "rec' '" + dir + "bench-record-sox-'[0-3].wav");
  std::printf("bench record-16-stereo-inputs-10min: ours %.2f s, reference %.2f s, ratio %.2f\n", ours, reference,
              reference / ours);
  return 0;
}

int ReadAheadPart(const std::string& dir) {
  const int tracks = 64;
  const int seconds = 20;
  const LONG length = 44100 * seconds;
  ProjektInfo* v = NewVip(tracks, length, "benchcache");
  if (!v) return 1;
  std::string files;
  std::vector<std::string> paths;
  for (int i = 0; i < tracks; ++i) {
    std::string path = dir + "bench-cache-" + std::to_string(i) + ".wav";
    paths.push_back(path);
    if (!Sh("sox -n -b 16 -c 2 -r 44100 '" + path + "' synth " + std::to_string(seconds) + " sine " +
            std::to_string(200 + 10 * i)))
      return 1;
    files += " '" + path + "'";
    ProjektInfo* s = LoadWaveProject(path.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
    if (!s) return 1;
    PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
    o->ple_SI = FirstEntry<SampleInfo>(&s->pi_Channels);
    o->ple_PI = s;
    o->ple_StartZeit = 0;
    o->ple_EndZeit = o->ple_SourceEnd = length;
    o->ple_TimeStamp = -1;
    LockSample(o->ple_SI);
    InsertObjectSorted(o, GetVipTrack(v, i));
  }
  g_Settings.CacheMem[3] = 10;  // 64 MB over 32 tracks
  // Both sides read the files from the disk: the read-ahead bypasses the
  // system cache, so each side starts with the files written back and
  // dropped from it.
  auto dropAll = [&] {
    for (const std::string& path : paths)
      if (!bench::DropFromCache(path)) return false;
    return true;
  };
  if (!dropAll()) return 1;
  const auto start = Clock::now();
  if (!StartPlaybackCache(v, 0)) {
    std::fprintf(stderr, "bench_record: the cache did not start\n");
    return 1;
  }
  std::vector<short> buffer(4096 * 2);
  LONGLONG bytes = 0;
  for (LONG at = 0; at + 4096 <= length; at += 4096) {
    SetCachePosition(v, at);
    for (int i = 0; i < tracks; ++i) {
      SampleInfo* track = GetVipTrack(v, i);
      PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects);
      while (!ReadFromCache(v, track, o->ple_SI, at, 4096, buffer.data(), at, CACHE_FORMAT_RAW))
        std::this_thread::yield();
      bytes += 4096 * 4;
    }
  }
  const double ours = Seconds(start);
  StopPlaybackCache(v);
  SetCachedProject(nullptr);
  if (!dropAll()) return 1;
  const auto refStart = Clock::now();
  if (!Sh("cat" + files + " > /dev/null")) return 1;
  const double reference = Seconds(refStart);
  Sh("rm -f '" + dir + "'bench-cache-*.wav '" + dir + "'bench-cache-*.HDP '" + dir + "'bench-cache-*.H0");
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  std::printf("bench read-ahead-64-file-tracks: ours %.1f MB/s, reference %.1f MB/s, ratio %.2f\n", mb / ours,
              mb / reference, reference / ours);
  return 0;
}

}  // namespace

int main() {
  const std::string dir = TempFolder();
  const std::string wav = dir + "bench-record-10min.wav";
  if (!Sh("sox -n -b 16 -c 2 -r 44100 '" + wav + "' synth 600 sine 440 sine 663 vol 0.8")) {
    std::fprintf(stderr, "bench_record: sox could not make %s\n", wav.c_str());
    return 1;
  }
  setenv("HOST_AUDIO", "file", 1);
  setenv("HOST_AUDIO_OUT", (dir + "bench-record-out.wav").c_str(), 1);
  setenv("HOST_AUDIO_CLOCK", "fast", 1);
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_record: no data model root or main frame\n");
    return 1;
  }
  InitAudioOutUnits();
  int status = RecordPart(dir, wav);
  if (status == 0) status = ReadAheadPart(dir);
  Sh("rm -f '" + wav + "' '" + dir + "bench-record-out.wav'");
  return status;
}
