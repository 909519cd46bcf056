// Plays a 10-minute stereo 44.1 kHz WAV, opened as a wave project, with the
// space key: through the file device with the fast clock, timed against
// `sox in.wav out.wav` in the same run; then on the null device in real time
// with 256-frame buffers for the first BENCH_SECONDS seconds (60 by
// default), each refill of the playback thread timed as a fraction of the
// buffer period, against the plain player of PlainPlayer.h playing the same
// file on the same device with the same buffers; late buffers (returned when
// the device had played everything else) are counted on both sides.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <thread>

#include "bench/BenchSupport.h"
#include "bench/PlainPlayer.h"
#include "host/kernel/Threads.h"
#include "host/user/MessageQueue.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PlaybackThread.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

using bench::Clock;
using bench::Seconds;
using bench::TempFolder;

using bench::Pump;
using bench::PumpUntil;

bool Finished() { return !IsPlaying() && !IsAnyUnitOpen(); }

// Refill times in ns, filled by the playback thread's probe.
std::vector<int64_t> gRefills;
std::atomic<size_t> gRefillCount{0};
void NoteRefill(int64_t, int64_t start, int64_t end) {
  const size_t i = gRefillCount.fetch_add(1, std::memory_order_relaxed);
  if (i < gRefills.size()) gRefills[i] = end - start;
}

}  // namespace

int main() {
  const std::string dir = TempFolder();
  const std::string wav = dir + "bench-playback-10min.wav";
  const std::string out = dir + "bench-playback-out.wav";
  const std::string ref = dir + "bench-playback-sox.wav";
  const std::string make =
      "sox -n -b 16 -c 2 -r 44100 '" + wav + "' synth 600 sine 440 sine 663 vol 0.8 >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "bench_playback: sox could not make %s\n", wav.c_str());
    return 1;
  }
  setenv("HOST_AUDIO", "file", 1);
  setenv("HOST_AUDIO_OUT", out.c_str(), 1);
  setenv("HOST_AUDIO_CLOCK", "fast", 1);
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_playback: no data model root or main frame\n");
    return 1;
  }
  InitAudioOutUnits();
  if (!StartPlaybackThread()) {
    std::fprintf(stderr, "bench_playback: no playback thread\n");
    return 1;
  }
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
  if (!p) {
    std::fprintf(stderr, "bench_playback: cannot open %s\n", wav.c_str());
    return 1;
  }

  // The file device as fast as buffers come.
  auto start = Clock::now();
  MySpace(p, 0);
  if (!IsPlaying() || !PumpUntil(Finished, 600.0)) {
    std::fprintf(stderr, "bench_playback: playback through the file device did not end\n");
    return 1;
  }
  const double ours = Seconds(start);
  // Everything was played: the output holds at least the whole project.
  const long long played = g_PlayClock.pc_RenderClock;
  if (played < p->pi_Length) {
    std::fprintf(stderr, "bench_playback: only %lld of %ld frames were played\n", played,
                 static_cast<long>(p->pi_Length));
    return 1;
  }
  start = Clock::now();
  if (std::system(("sox '" + wav + "' '" + ref + "' >/dev/null 2>&1").c_str()) != 0) {
    std::fprintf(stderr, "bench_playback: sox could not copy %s\n", wav.c_str());
    return 1;
  }
  const double reference = Seconds(start);
  std::printf("bench playback-file-10min-stereo16: ours %.2f s, reference %.2f s, ratio %.2f\n", ours, reference,
              reference / ours);
  std::fflush(stdout);

  // The null device in real time with 256-frame buffers.
  double seconds = 60.0;
  if (const char* s = std::getenv("BENCH_SECONDS"); s && std::atof(s) > 0) seconds = std::atof(s);
  constexpr LONG kFrames = 256;
  const double periodNs = 1e9 * kFrames / 44100;
  setenv("HOST_AUDIO", "null", 1);
  ResetWaveDeviceTables();
  g_Settings.TestBuffer = kFrames;
  gRefills.assign(static_cast<size_t>(seconds * 44100 / kFrames) + 1024, 0);
  playback_test::SetRefillProbe(NoteRefill);
  MySpace(p, 0);
  if (!IsPlaying()) {
    std::fprintf(stderr, "bench_playback: playback on the null device did not start\n");
    return 1;
  }
  PumpUntil([] { return false; }, seconds);
  playback_test::SetRefillProbe(nullptr);
  const AudioOutUnit& unit = g_AudioOutUnits[0];
  const long late = unit.pu_Underruns;
  const LONG buffers = unit.pu_BufferCount;
  MySpace(p, 0);
  PumpUntil(Finished, 10.0);
  std::vector<int64_t> times(gRefills.begin(),
                             gRefills.begin() + static_cast<long>(std::min(gRefillCount.load(), gRefills.size())));
  const bench::PeriodUse oursNull = bench::Summarise(std::move(times), late, periodNs);
  bench::RefillFigures plain = bench::PlayPlain({wav}, 44100, kFrames, buffers, seconds);
  const bench::PeriodUse plainNull = bench::Summarise(std::move(plain.refillNs), plain.late, periodNs);
  if (oursNull.buffers == 0 || plainNull.buffers == 0) {
    std::fprintf(stderr, "bench_playback: no buffer was refilled on the null device\n");
    return 1;
  }
  std::printf(
      "bench playback-null-256-p99: ours %.1f %%, reference %.1f %%, ratio %.2f (of the buffer period; late "
      "buffers ours %ld of %ld, reference %ld of %ld in %.0f s)\n",
      100 * oursNull.p99, 100 * plainNull.p99, plainNull.p99 / std::max(oursNull.p99, 1e-6), oursNull.late,
      oursNull.buffers, plainNull.late, plainNull.buffers, seconds);

  DeleteProjekt(p);
  std::remove(out.c_str());
  std::remove(ref.c_str());
  return 0;
}
