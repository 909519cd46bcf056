// How closely playback follows a MIDI clock master: 100 starts from a
// 120 BPM clock stream (Start, then clocks) on the MIDI loopback, each
// measured from the sending of the clock at which the preloaded unit is to
// start to the moment the driver library started it. The reference is a
// plain reader thread that is sent the same byte stream through a pipe at
// the same moments and timestamps the same clock as it parses it. Both
// offsets are means in ms; the ratio is reference / ours.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Vexio35/Vexio35.h"
#include "bench/BenchSupport.h"
#include "host/mm/Midi.h"
#include "host/user/MessageQueue.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PlaybackThread.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr UINT kMasterPort = 2;
constexpr int kStarts = 100;
constexpr double kClockMs = 60000.0 / (120 * 24.0);

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

using bench::Pump;
// Pumps with a short rest: the chase start is timed in fractions of a
// millisecond.
template <typename Done>
bool PumpUntil(Done done, double limit) {
  return bench::PumpUntil(done, limit, 200);
}

ProjektInfo* MakeProject() {
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 44100 * 60;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  std::strcpy(params.pp_Name, "sync-bench");
  ProjektInfo* p = CreateProjekt(&params);
  if (p) p->pi_Rate = 44100;
  return p;
}

// The reference: reads the byte stream from a pipe as it comes and
// timestamps every clock after each Start (clocks[start][n - 1]: clock n).
struct Reference {
  int pipe[2] = {-1, -1};
  std::vector<std::vector<int64_t>> clocks;
  std::thread reader;
  bool Start() {
    if (::pipe(pipe) != 0) return false;
    reader = std::thread([this] {
      BYTE data[256];
      bool counting = false;
      for (;;) {
        const ssize_t n = ::read(pipe[0], data, sizeof data);
        if (n <= 0) break;
        const int64_t now = NowNs();
        for (ssize_t i = 0; i < n; ++i) {
          if (data[i] == 0xFA) {
            clocks.emplace_back();
            counting = true;
          } else if (data[i] == 0xF8 && counting) {
            clocks.back().push_back(now);
          }
        }
      }
    });
    return true;
  }
  // Ends the stream; the reader has seen all of it afterwards.
  void Finish() {
    if (pipe[1] >= 0) ::close(pipe[1]);
    pipe[1] = -1;
    if (reader.joinable()) reader.join();
    if (pipe[0] >= 0) ::close(pipe[0]);
    pipe[0] = -1;
  }
};

// Sends one byte to the loopback and the reference at the same moment.
struct Stream {
  HMIDIOUT out = nullptr;
  Reference* reference = nullptr;
  void Send(BYTE b) {
    midiOutShortMsg(out, b);
    if (::write(reference->pipe[1], &b, 1) != 1) std::fprintf(stderr, "bench_sync_chase: the reference missed a byte\n");
  }
};

}  // namespace

int main() {
  setenv("HOST_AUDIO", "null", 1);
  setenv("HOST_MIDI", "loopback", 1);
  setenv("HOST_DISPLAY", "none", 1);
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_sync_chase: no data model root or main frame\n");
    return 1;
  }
  DLLinit();
  InitAudioOutUnits();
  if (!StartPlaybackThread()) {
    std::fprintf(stderr, "bench_sync_chase: no playback thread\n");
    return 1;
  }
  ProjektInfo* p = MakeProject();
  if (!p) {
    std::fprintf(stderr, "bench_sync_chase: no project\n");
    return 1;
  }
  SetActiveProject(p);
  g_Settings.RamBuffer = 1024;
  g_Settings.BufferNumber = 2;
  InitSynchronisation();
  g_Settings.SyncMidiIn = kMasterPort;
  g_Settings.SyncBPM = 120;
  SetSyncFlags(SYNCF_CLOCK_IN);
  if (!OpenMidiSync()) {
    std::fprintf(stderr, "bench_sync_chase: the sync input did not open\n");
    return 1;
  }
  Stream stream;
  if (midiOutOpen(&stream.out, kMasterPort, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "bench_sync_chase: no loopback output\n");
    return 1;
  }
  Reference reference;
  stream.reference = &reference;
  if (!reference.Start()) {
    std::fprintf(stderr, "bench_sync_chase: cannot start the reference\n");
    return 1;
  }

  std::vector<double> ours;
  std::vector<std::vector<int64_t>> sent(kStarts);
  std::vector<LONG> startClocks(kStarts, 0);
  for (int k = 0; k < kStarts; ++k) {
    // The watcher notes when the library starts the waiting unit.
    std::atomic<int64_t> startedNs{0};
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
      while (watching.load()) {
        if (g_AudioOutUnits[0].pu_State == UNIT_PLAYING && IsPlaying()) {
          startedNs = NowNs();
          return;
        }
        std::this_thread::yield();
      }
    });
    // The master: Start, then clocks at 120 BPM until told to stop.
    std::atomic<bool> sending{true};
    std::vector<int64_t>& times = sent[k];
    std::atomic<int> count{0};
    times.assign(400, 0);
    std::thread master([&] {
      const int64_t t0 = NowNs();
      stream.Send(0xFA);
      for (int n = 1; n < 400 && sending.load(); ++n) {
        std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(t0 + static_cast<int64_t>(n * kClockMs * 1e6))));
        const int64_t at = NowNs();
        stream.Send(0xF8);
        times[n] = at;
        count = n;
      }
    });
    const bool started = PumpUntil([&] { return startedNs.load() != 0; }, 12.0);
    startClocks[k] = g_Sync.ss_StartClock;
    PumpUntil([&] { return count.load() > startClocks[k] + 2; }, 2.0);
    sending = false;
    master.join();
    watching = false;
    watcher.join();
    stream.Send(0xFC);
    PumpUntil([] { return !IsPlaying(); }, 3.0);
    StopPlayback(3);
    ResetAllAudioOutUnits(nullptr);
    CloseAllAudioOutUnits();
    if (!started || startClocks[k] <= 0 || startClocks[k] >= 400) {
      std::fprintf(stderr, "bench_sync_chase: start %d did not happen\n", k + 1);
      reference.Finish();
      return 1;
    }
    ours.push_back((startedNs.load() - times[startClocks[k]]) / 1e6);
  }
  reference.Finish();
  CloseMidiSync();
  midiOutClose(stream.out);

  // The reference's time of the same clock of every start.
  std::vector<double> referenceMs;
  for (int k = 0; k < kStarts && k < static_cast<int>(reference.clocks.size()); ++k) {
    const std::vector<int64_t>& seen = reference.clocks[static_cast<size_t>(k)];
    const LONG index = startClocks[static_cast<size_t>(k)];
    if (index >= 1 && index <= static_cast<LONG>(seen.size()))
      referenceMs.push_back((seen[static_cast<size_t>(index - 1)] - sent[k][index]) / 1e6);
  }
  if (referenceMs.size() != ours.size()) {
    std::fprintf(stderr, "bench_sync_chase: the reference saw %zu of %zu clock points\n", referenceMs.size(),
                 ours.size());
    return 1;
  }
  auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
  };
  const double o = mean(ours), r = mean(referenceMs);
  std::printf("bench sync-clock-chase-start-120bpm: ours %.3f ms, reference %.3f ms, ratio %.2f (%d starts, worst %.3f ms)\n",
              o, r, r / std::max(o, 0.001), kStarts, *std::max_element(ours.begin(), ours.end()));
  DeleteProjekt(p);
  return 0;
}
