// Plays a 10-minute stereo 44.1 kHz WAV, opened as a wave project, with the
// space key: through the file device with the fast clock, timed against
// `sox in.wav out.wav` in the same run; then on the null device in real time
// with 256-frame buffers, counting the late buffers (the returned buffers
// that found every other buffer of the unit back as well). The real-time
// part plays the first BENCH_SECONDS seconds (60 by default).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/BenchSupport.h"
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
  setenv("HOST_AUDIO", "null", 1);
  ResetWaveDeviceTables();
  g_Settings.TestBuffer = 256;
  MySpace(p, 0);
  if (!IsPlaying()) {
    std::fprintf(stderr, "bench_playback: playback on the null device did not start\n");
    return 1;
  }
  PumpUntil([] { return false; }, seconds);
  const AudioOutUnit& unit = g_AudioOutUnits[0];
  const long late = unit.pu_Underruns;
  const long buffers = static_cast<long>(unit.pu_FramesRendered / 256);
  MySpace(p, 0);
  PumpUntil(Finished, 10.0);
  std::printf(
      "bench playback-null-256-late: ours %ld late buffers, reference 0 late buffers, ratio %.4f (of %ld buffers "
      "in %.0f s)\n",
      late, buffers > 0 ? static_cast<double>(late) / buffers : 0.0, buffers, seconds);

  DeleteProjekt(p);
  std::remove(out.c_str());
  std::remove(ref.c_str());
  return 0;
}
