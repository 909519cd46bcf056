// The sequencer's audio engine streaming 24 stereo tracks from 24 distinct
// 16-bit WAV files (10 minutes each) through its disk threads, block mix and
// real-time pass on the null device at its fastest clock (each part waits
// only for the engine's own work, see Ready), with no overrun code allowed. References,
// timed the same way in the same run: "sox -m" of the same 24 files to
// /dev/null, and "cat" of them to /dev/null. Ours reads the files without
// the system cache (O_DIRECT); the files are dropped from the cache before
// each reference, so that every side reads them from the disk.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/tests/NullSinkDriver.h"
#include "kestrom/platform/Files.h"

namespace {

constexpr int kTracks = 24;
constexpr int kSeconds = 600;
constexpr int32_t kRate = 44100;

AudioRegion gRegions[kTracks];

// The null device's clock: each part waits for the engine's deferred jobs,
// and within four engine blocks of a disk-block boundary also for the disk
// thread, whose reads the block mix of the next disk block needs. Elsewhere
// the reads go on while the parts run.
bool Ready(const NullSinkDriver& e) {
  const int64_t t = e.DiskBlock();
  if (e.position % t >= t - 4 * static_cast<int64_t>(e.Block())) return NullSinkDriver::WaitIdle(20000);
  const DWORD start = GetTickCount();
  while (!JobRingEmpty()) {
    if (GetTickCount() - start >= 20000) return false;
    Sleep(0);
  }
  return true;
}
AudioRegion* Regions(int32_t owner, int32_t, int32_t) {
  return owner >= 0 && owner < kTracks && gRegions[owner].file ? &gRegions[owner] : nullptr;
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  if (dir.empty()) return 1;
  std::vector<std::string> files;
  std::string list;
  for (int i = 0; i < kTracks; ++i) {
    const std::string wav = dir + "track" + std::to_string(i) + ".wav";
    const std::string make = "sox -n -b 16 -c 2 -r 44100 '" + wav + "' synth " + std::to_string(kSeconds) +
                             " sine " + std::to_string(200 + 37 * i) + " sine " + std::to_string(300 + 41 * i) +
                             " gain -20";
    if (!bench::Sh(make)) {
      std::fprintf(stderr, "bench_engine_stream: sox could not make %s\n", wav.c_str());
      return 1;
    }
    files.push_back(wav);
    list += " '" + wav + "'";
  }

  NullSinkDriver engine;
  EngineSettings settings{0, 0, 0, kTracks};
  engine.settings = &settings;
  engine.requestedTracks = kTracks;
  engine.driverBuffer = 1024;
  if (engine.Open() != 0 || engine.TracksReached() < kTracks) {
    std::fprintf(stderr, "bench_engine_stream: the engine did not open %d tracks\n", kTracks);
    return 1;
  }
  engine.MakeOutputs();
  engine.GetInfo(48);  // stereo tracks
  engine.SetRegionProvider(Regions);
  std::vector<AudioTrackInterface*> tracks;
  for (int i = 0; i < kTracks; ++i) {
    FileSpec spec{};
    PathToFileSpec(files[i].c_str(), &spec);
    StreamFile* f = nullptr;
    if (engine.OpenStreamFile(&spec, &f) != 0) {
      std::fprintf(stderr, "bench_engine_stream: cannot stream %s\n", files[i].c_str());
      return 1;
    }
    gRegions[i] = AudioRegion{nullptr, 0, kSeconds * kRate, f, 0};
    AudioTrackInterface* t = engine.CreateTrack(i);
    t->SetOwner(i);
    t->SetMode(1);
    t->SetVolume(64);
    tracks.push_back(t);
  }

  const int64_t frames = static_cast<int64_t>(kSeconds) * kRate;
  const auto start = bench::Clock::now();
  engine.Prepare();
  engine.Start();
  engine.StartStreaming(0);
  int32_t code = 0;
  while (engine.position < frames && code == 0) {
    if (!Ready(engine)) {
      std::fprintf(stderr, "bench_engine_stream: the engine's jobs did not finish\n");
      return 1;
    }
    engine.Part();
    if ((engine.position / engine.driverBuffer) % 64 == 0) code = engine.Poll();
  }
  if (code == 0) code = engine.Poll();
  const double ours = bench::Seconds(start);
  engine.Stop();
  for (AudioTrackInterface* t : tracks) delete t;
  engine.Close();
  if (code != 0) {
    std::fprintf(stderr, "bench_engine_stream: the engine reported %d (%s)\n", code, AudioErrorText(code));
    return 1;
  }

  auto timed = [&files](const std::string& command) {
    for (const std::string& f : files)
      if (!bench::DropFromCache(f)) return -1.0;
    const auto t0 = bench::Clock::now();
    const bool ok = bench::Sh(command);
    return ok ? bench::Seconds(t0) : -1.0;
  };
  const double sox = timed("sox -m" + list + " -t raw /dev/null");
  const double cat = timed("cat" + list + " > /dev/null");
  if (sox <= 0 || cat <= 0) {
    std::fprintf(stderr, "bench_engine_stream: a reference failed\n");
    return 1;
  }
  std::printf("bench engine-stream-24-tracks-10min-vs-sox-mix: ours %.2f s, reference %.2f s, ratio %.2f\n", ours, sox,
              sox / ours);
  std::printf("bench engine-stream-24-tracks-10min-vs-cat: ours %.2f s, reference %.2f s, ratio %.2f\n", ours, cat,
              cat / ours);
  return 0;
}
