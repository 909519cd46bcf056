// The mixdown of a virtual project into a WAV file: a project of one stereo
// track playing a 16-bit WAV of 1 GB (BENCH_MIXDOWN_MB megabytes) from its
// start, rendered through a play unit without a device and written with the
// program's export, against `sox in.wav out.wav` on the same file in the
// same run. Ratio = sox time / ours.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/VipBenchSupport.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// The processor time of this program (every thread) so far, in seconds.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
  double megabytes = 1024;
  if (const char* s = std::getenv("BENCH_MIXDOWN_MB"); s && std::atof(s) > 0) megabytes = std::atof(s);
  const double seconds = megabytes * 1024 * 1024 / (44100.0 * 4);
  const std::string dir = bench::TempFolder();
  const std::string in = dir + "bench-mixdown-in.wav", ours = dir + "bench-mixdown-out.wav",
                    peer = dir + "bench-mixdown-sox.wav";
  char synth[64];
  std::snprintf(synth, sizeof synth, "synth %.3f sine 440 sine 663 vol 0.8", seconds);
  if (!bench::Sh("sox -n -b 16 -c 2 -r 44100 '" + in + "' " + synth)) {
    std::fprintf(stderr, "bench_mixdown: sox could not make %s\n", in.c_str());
    return 1;
  }
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_mixdown: no data model root or main frame\n");
    return 1;
  }
  InitAudioOutUnits();
  ProjektInfo* source = LoadWaveProject(in.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
  ProjektInfo* vip = source ? bench::OneObjectPerTrack("mixdown", 1, {source}) : nullptr;
  if (!vip) {
    std::fprintf(stderr, "bench_mixdown: cannot open %s in a project\n", in.c_str());
    return 1;
  }
  bench::Sh("cat '" + in + "' >/dev/null");
  auto start = bench::Clock::now();
  const double cpu = CpuSeconds();
  CloseAllAudioOutUnits();
  ResetMixerForPlayback(vip, 0);
  if (ExportProjectAsWave(vip, ours.c_str()) != 1) {
    std::fprintf(stderr, "bench_mixdown: the export failed\n");
    return 1;
  }
  const double taken = bench::Seconds(start), busy = CpuSeconds() - cpu;
  start = bench::Clock::now();
  if (!bench::Sh("sox '" + in + "' '" + peer + "'")) {
    std::fprintf(stderr, "bench_mixdown: sox could not copy %s\n", in.c_str());
    return 1;
  }
  const double reference = bench::Seconds(start);
  std::error_code e;
  const auto written = std::filesystem::file_size(ours, e), wanted = std::filesystem::file_size(peer, e);
  std::filesystem::remove(in, e);
  std::filesystem::remove(ours, e);
  std::filesystem::remove(peer, e);
  if (written + 4096 < wanted) {
    std::fprintf(stderr, "bench_mixdown: %llu bytes written, sox wrote %llu\n", static_cast<unsigned long long>(written),
                 static_cast<unsigned long long>(wanted));
    return 1;
  }
  std::printf("bench mixdown-%.0fMB-1-track: ours %.2f s, reference %.2f s, ratio %.2f (ours busy %.2f s of processor)\n",
              megabytes, taken, reference, reference / taken, busy);
  return 0;
}
