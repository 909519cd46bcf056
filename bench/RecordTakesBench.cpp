// Recording 24 mono tracks at once into pre-sized standby files through the
// sequencer's audio engine on the null device at its fastest clock (each
// part waits only for the engine's own work), no lost buffer allowed (the
// engine's poll must stay 0), the takes kept and cut to their length. The
// reference, timed the same way in the same run: 24 parallel "sox" copies of
// a WAV file of the same length. BENCH_SECONDS sets the length (600).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/ChannelRecords.h"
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

void FillInput(int32_t channel, int64_t start, std::vector<float>& samples) {
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(((start + static_cast<int64_t>(i)) * (31 + channel)) % 20001 - 10000) / 32768.0f;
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
  engine.Prepare();
  engine.Start();
  engine.StartStreaming(0);
  int32_t code = 0;
  while (engine.position < frames + engine.driverBuffer * 4 && code == 0) {
    if (!NullSinkDriver::WaitIdle(20000)) {
      std::fprintf(stderr, "bench_record_takes: the engine's jobs did not finish\n");
      return 1;
    }
    engine.Part();
    if ((engine.position / engine.driverBuffer) % 64 == 0) code = engine.Poll();
  }
  if (!NullSinkDriver::WaitIdle(20000)) return 1;
  if (code == 0) code = engine.Poll();
  engine.Stop();
  // The next takes' standby files are not part of this recording.
  RecordOptions() &= static_cast<uint8_t>(~kRecordPreallocateOption);
  const int kept = FinishRecording(false, 0, 0, frames, false);
  const double ours = bench::Seconds(start);
  if (code != 0 || kept != kTracks) {
    std::fprintf(stderr, "bench_record_takes: the engine reported %d, %d takes kept\n", code, kept);
    return 1;
  }
  DeleteStandbyFiles(false, 0);

  // The reference: 24 parallel copies of a file of the same length.
  const std::string source = dir + "source.wav";
  if (!bench::Sh("sox -n -b 16 -c 1 -r 44100 '" + source + "' synth " + std::to_string(seconds) + " sine 440 gain -20")) {
    std::fprintf(stderr, "bench_record_takes: sox could not make the source\n");
    return 1;
  }
  std::string copies;
  for (int i = 0; i < kTracks; ++i) copies += "sox '" + source + "' '" + dir + "copy" + std::to_string(i) + ".wav' & ";
  const auto t0 = bench::Clock::now();
  const bool ok = bench::Sh("sh -c \"" + copies + "wait\"");
  const double reference = bench::Seconds(t0);
  if (!ok) return 1;
  std::printf("bench record-24-mono-tracks-%ds-vs-24-sox-copies: ours %.2f s, reference %.2f s, ratio %.2f\n",
              seconds, ours, reference, reference / ours);
  AllocChannelRecords(kKindAsio, false);
  d->driver = nullptr;
  engine.Close();
  return 0;
}
