// Recording 24 mono tracks at once into pre-sized standby files through the
// sequencer's audio engine on the null device at its fastest clock, no lost
// buffer allowed (the engine's poll must stay 0), the takes kept and cut to
// their length. The fastest clock runs the next part as soon as the engine
// could take it: once the deferred jobs are done, and at a disk-block
// boundary (where the record buffers turn over) also once the disk thread
// has written the last block, so that the writes go on during the parts as
// they do in real time. The engine writes the takes without the system
// cache; the reference, timed the same way in the same run, is 24 parallel
// "sox" copies of a WAV file of the same length, each flushed to the disk
// before its copy counts as done, so that both sides leave the same bytes on
// the disk and none waiting in the cache. BENCH_SECONDS sets the length
// (600). Where our time goes follows on stderr, with the time of the same
// writes made one at a time by a plain loop (the floor of a single writer)
// and by 24 such loops at once, and the time of the copies left in the
// cache.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/BenchSupport.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audio/DiskThreads.h"
#include "kestrom/audio/RecordPaths.h"
#include "kestrom/audio/StandbyFiles.h"
#include "kestrom/audio/tests/NullSinkDriver.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kTracks = 24;
constexpr int32_t kRate = 44100;

AudioTrackInterface* Track(AudioTrackHandle* h) { return reinterpret_cast<AudioTrackInterface*>(h); }

// Each input repeats a cycle of 20001 frames, ((frame * (31 + channel)) mod
// 20001 - 10000) / 32768, taken from a table so that the device's own input
// costs the run no more than a copy.
constexpr int32_t kCycle = 20001;
std::vector<std::vector<float>> gCycles;

void MakeCycles() {
  gCycles.assign(kTracks, std::vector<float>(kCycle));
  for (int32_t c = 0; c < kTracks; ++c)
    for (int32_t f = 0; f < kCycle; ++f)
      gCycles[c][f] = static_cast<float>((static_cast<int64_t>(f) * (31 + c)) % kCycle - 10000) / 32768.0f;
}

void FillInput(int32_t channel, int64_t start, std::vector<float>& samples) {
  const std::vector<float>& cycle = gCycles[static_cast<size_t>(channel)];
  size_t done = 0;
  int32_t at = static_cast<int32_t>(start % kCycle);
  while (done < samples.size()) {
    const size_t n = std::min(samples.size() - done, static_cast<size_t>(kCycle - at));
    std::copy_n(cycle.begin() + at, n, samples.begin() + static_cast<std::ptrdiff_t>(done));
    done += n;
    at = 0;
  }
}

// Waits at most `ms` for `ready`; false when it did not come.
template <typename Ready>
bool WaitFor(Ready ready, uint32_t ms) {
  const DWORD start = GetTickCount();
  while (!ready()) {
    if (GetTickCount() - start >= ms) return false;
    Sleep(0);
  }
  return true;
}

// Writes `fileBytes` into each of kTracks files pre-sized to it (sparse, as
// the standby files are), one unbuffered `blockBytes` write at a time per
// writer: one writer taking each block of every file in turn, or one writer
// per file, all at once. The seconds taken, or -1 on a failure.
double PlainWrites(const std::string& dir, int64_t fileBytes, int64_t blockBytes, bool parallel) {
  void* data = nullptr;
  if (posix_memalign(&data, 4096, static_cast<size_t>(blockBytes)) != 0) return -1;
  std::memset(data, 0x5A, static_cast<size_t>(blockBytes));
  auto name = [&](int i) { return dir + "plain" + std::to_string(i) + ".raw"; };
  std::vector<int> fds;
  bool ok = true;
  for (int i = 0; i < kTracks && ok; ++i) {
    const int fd = ::open(name(i).c_str(), O_CREAT | O_RDWR | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) fds.push_back(fd);
    ok = fd >= 0 && ::ftruncate(fd, fileBytes) == 0;
    if (ok) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_DIRECT);
  }
  std::atomic<bool> failed{!ok};
  auto writeFile = [&](int fd) {
    for (int64_t at = 0; at < fileBytes && !failed; at += blockBytes)
      if (::pwrite(fd, data, static_cast<size_t>(blockBytes), at) != blockBytes) failed = true;
  };
  const auto start = bench::Clock::now();
  if (!failed && parallel) {
    std::vector<std::thread> writers;
    for (int fd : fds) writers.emplace_back(writeFile, fd);
    for (std::thread& w : writers) w.join();
  } else if (!failed) {
    for (int64_t at = 0; at < fileBytes && !failed; at += blockBytes)
      for (int fd : fds)
        if (::pwrite(fd, data, static_cast<size_t>(blockBytes), at) != blockBytes) failed = true;
  }
  const double seconds = bench::Seconds(start);
  for (size_t i = 0; i < fds.size(); ++i) {
    ::close(fds[i]);
    std::remove(name(static_cast<int>(i)).c_str());
  }
  std::free(data);
  return failed ? -1 : seconds;
}

// kTracks parallel "sox" copies of `source` into `prefix`N.wav, each flushed
// to the disk (fdatasync) before it counts as done when `flush`. The seconds
// taken, or -1 when a copy or its flush failed.
double SoxCopies(const std::string& dir, const std::string& source, const std::string& prefix, bool flush) {
  std::string script;
  for (int i = 0; i < kTracks; ++i) {
    const std::string copy = "'" + dir + prefix + std::to_string(i) + ".wav'";
    script += "(sox '" + source + "' " + copy + (flush ? " && sync -d " + copy : std::string()) + ") & p" +
              std::to_string(i) + "=$!; ";
  }
  // Each copy's own exit status: a plain "wait" would report none.
  script += "s=0; for p in";
  for (int i = 0; i < kTracks; ++i) script += " $p" + std::to_string(i);
  script += "; do wait $p || s=1; done; exit $s";
  const std::string file = dir + prefix + ".sh";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    const bool written = std::fputs(script.c_str(), f) >= 0;
    if (std::fclose(f) != 0 || !written) return -1;
  } else {
    return -1;
  }
  const auto start = bench::Clock::now();
  const bool ok = bench::Sh("sh '" + file + "'");
  const double seconds = bench::Seconds(start);
  return ok ? seconds : -1;
}

}  // namespace

int main() {
  const char* env = std::getenv("BENCH_SECONDS");
  const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 600;
  const std::string dir = bench::TempFolder();
  if (dir.empty()) return 1;
  setenv("HOST_DRIVE_R", dir.c_str(), 1);

  Handle song = NewHandleClear(200000);
  AttachSongBlock(reinterpret_cast<uint8_t*>(song->data), 200000);
  NewEmptySong();

  EngineLink& l = AudioEngineLink();
  l.TrackSetInput = [](AudioTrackHandle* t, int32_t v) { return Track(t)->SetInput(v); };
  l.TrackSetRecordEnable = [](AudioTrackHandle* t, int32_t v) { return Track(t)->SetRecordEnable(v); };
  l.SetRecording = [](AudioEngine* e) { return e->SetRecording(); };
  l.ClearRecording = [](AudioEngine* e) { return e->ClearRecording(); };
  l.BeginFileWrite = [](AudioEngine* e, void* f) { return e->BeginFileWrite(static_cast<StreamFile*>(f)); };
  l.EndFileWrite = [](AudioEngine* e, void* f) { return e->EndFileWrite(static_cast<StreamFile*>(f)); };
  l.SetRecordTargetProvider = [](AudioEngine* e, void* p) {
    return e->SetRecordTargetProvider(reinterpret_cast<RecordTargetProvider>(p));
  };

  NullSinkDriver engine;
  EngineSettings settings{0, 0, 0, kTracks};
  engine.settings = &settings;
  engine.requestedTracks = kTracks;
  engine.driverBuffer = 1024;
  engine.inputCount = kTracks;
  if (engine.Open() != 0 || engine.TracksReached() < kTracks) {
    std::fprintf(stderr, "bench_record_takes: the engine did not open %d tracks\n", kTracks);
    return 1;
  }
  engine.MakeOutputs();
  engine.inputs.assign(kTracks, std::vector<float>(1024));
  MakeCycles();
  engine.fillInput = FillInput;
  ResetAudioDevice(kKindAsio);
  AudioDevice* d = GetAudioDevice(kKindAsio);
  d->driver = &engine;
  d->capacity[0] = kTracks;
  d->capacity[1] = kTracks;
  RebuildActiveList();
  AllocChannelRecords(kKindAsio, true);
  StoreRecordPath(GetGlobalRecordPath(), "R:\\", "Bench");
  RecordOptions() |= kRecordPreallocateOption;
  int n = 0;
  ChannelRec* r = DeviceChannelRecs(kKindAsio, 0, &n);
  for (int i = 0; i < n; ++i) {
    r[i].flags |= 0x200;
    AudioTrackInterface* t = engine.CreateTrack(i);
    t->SetOwner(i);
    t->SetRecordId(ChannelRecordId(kKindAsio, i));
    r[i].engineTrack = reinterpret_cast<AudioTrackHandle*>(t);
  }
  for (int i = 0; i < kTracks; ++i)
    if (ArmRecordChannels(kKindAsio, i, -1, true, false) != 1) {
      std::fprintf(stderr, "bench_record_takes: track %d could not be armed\n", i + 1);
      return 1;
    }
  const int32_t frames = seconds * kRate;
  if (MaxRecordLength() < frames) {
    std::fprintf(stderr, "bench_record_takes: the drive holds %d frames per file, %d needed\n", MaxRecordLength(),
                 frames);
    return 1;
  }

  const auto start = bench::Clock::now();
  if (StartRecordingFiles(0, frames) != kTracks) {
    std::fprintf(stderr, "bench_record_takes: the recording did not start on every track\n");
    return 1;
  }
  const double startSeconds = bench::Seconds(start);
  engine.Prepare();
  engine.Start();
  engine.StartStreaming(0);
  int32_t code = 0;
  double jobWaits = 0, diskWaits = 0;
  const int32_t block = engine.DiskBlock();
  while (engine.position < frames + engine.driverBuffer * 4 && code == 0) {
    // The part that starts a disk block turns the record buffers over: the
    // block before the last one must be on the disk by then.
    const bool turnover = engine.position > 0 && engine.position % block < engine.driverBuffer;
    auto t = bench::Clock::now();
    if (!WaitFor(JobRingEmpty, 20000)) {
      std::fprintf(stderr, "bench_record_takes: the engine's jobs did not finish\n");
      return 1;
    }
    jobWaits += bench::Seconds(t);
    t = bench::Clock::now();
    if (turnover && !WaitFor(DiskThreadIdle, 20000)) {
      std::fprintf(stderr, "bench_record_takes: the disk thread did not finish\n");
      return 1;
    }
    diskWaits += bench::Seconds(t);
    engine.Part();
    if ((engine.position / engine.driverBuffer) % 64 == 0) code = engine.Poll();
  }
  if (!NullSinkDriver::WaitIdle(20000)) return 1;
  if (code == 0) code = engine.Poll();
  engine.Stop();
  const double recordSeconds = bench::Seconds(start) - startSeconds;
  // The next takes' standby files are not part of this recording.
  RecordOptions() &= static_cast<uint8_t>(~kRecordPreallocateOption);
  const int kept = FinishRecording(false, 0, 0, frames, false);
  const double ours = bench::Seconds(start);
  if (code != 0 || kept != kTracks) {
    std::fprintf(stderr, "bench_record_takes: the engine reported %d, %d takes kept\n", code, kept);
    return 1;
  }
  std::fprintf(stderr,
               "(ours: start %.2f s, recording %.2f s, of which waiting for the jobs %.2f s and for the disk at "
               "block turnovers %.2f s; finish %.2f s)\n",
               startSeconds, recordSeconds, jobWaits, diskWaits, ours - startSeconds - recordSeconds);
  DeleteStandbyFiles(false, 0);

  // Where the disk part of our time goes: the same bytes written by a plain
  // loop in the recorder's order (each block of every track in turn), one
  // unbuffered write of a disk block at a time, into files pre-sized as the
  // standby files are; then the same files written by 24 such loops at once,
  // one per file, as the 24 copies of the reference write.
  const int64_t blockBytes = static_cast<int64_t>(block) * 2;
  const int64_t fileBytes = 44 + static_cast<int64_t>(frames) * 2;
  const double oneWriter = PlainWrites(dir, fileBytes, blockBytes, false);
  const double parallelWriters = PlainWrites(dir, fileBytes, blockBytes, true);
  if (oneWriter < 0 || parallelWriters < 0) {
    std::fprintf(stderr, "bench_record_takes: the plain writes failed\n");
    return 1;
  }
  std::fprintf(stderr,
               "(the disk alone, unbuffered %lld-byte writes: one at a time in the same order %.2f s; "
               "%d writers at once, one per file, %.2f s)\n",
               static_cast<long long>(blockBytes), oneWriter, kTracks, parallelWriters);

  // The reference: 24 parallel copies of a file of the same length, each
  // flushed to the disk (fdatasync) before it is done, as our takes are on
  // the disk when the recording ends. The source is read from the cache,
  // flushed first so that its own writing is not timed. The same copies
  // left in the cache are timed after it, for stderr.
  const std::string source = dir + "source.wav";
  if (!bench::Sh("sox -n -b 16 -c 1 -r 44100 '" + source + "' synth " + std::to_string(seconds) +
                 " sine 440 gain -20 && sync -d '" + source + "'")) {
    std::fprintf(stderr, "bench_record_takes: sox could not make the source\n");
    return 1;
  }
  const double reference = SoxCopies(dir, source, "copy", true);
  const double cached = SoxCopies(dir, source, "cached", false);
  if (reference < 0 || cached < 0) {
    std::fprintf(stderr, "bench_record_takes: a sox copy failed\n");
    return 1;
  }
  std::fprintf(stderr, "(the %d sox copies left in the cache, not flushed: %.2f s, ratio %.2f)\n", kTracks, cached,
               cached / ours);
  // Both sides wrote the same number of sample bytes.
  const int64_t sampleBytes = static_cast<int64_t>(frames) * 2 * kTracks;
  for (const char* prefix : {"copy", "cached"}) {
    int64_t copied = 0;
    for (int i = 0; i < kTracks; ++i) {
      const std::string copy = dir + prefix + std::to_string(i) + ".wav";
      std::error_code e;
      copied += static_cast<int64_t>(std::filesystem::file_size(copy, e)) - 44;
      std::remove(copy.c_str());
    }
    if (copied != sampleBytes) {
      std::fprintf(stderr, "bench_record_takes: the %s files hold %lld sample bytes, the takes %lld\n", prefix,
                   static_cast<long long>(copied), static_cast<long long>(sampleBytes));
      return 1;
    }
  }
  std::printf("bench record-24-mono-tracks-%ds-vs-24-sox-copies: ours %.2f s, reference %.2f s, ratio %.2f\n",
              seconds, ours, reference, reference / ours);
  AllocChannelRecords(kKindAsio, false);
  d->driver = nullptr;
  engine.Close();
  return 0;
}
