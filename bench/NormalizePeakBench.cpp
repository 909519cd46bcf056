// Times normalize's peak search over a one-hour stereo WAV opened as a wave
// project (through its overview, with the exact ends) beside sox finding
// the same file's peak with "sox f.wav -n stat"; both must find the same
// peak. The overview is built before the timing, as opening a file does.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchSupport.h"
#include "trelvo/app/Normalize.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using bench::Clock;
using bench::Seconds;
constexpr int kRounds = 3;

// sox's "Maximum amplitude" and "Minimum amplitude" of the file's stat, and
// the best time of kRounds runs.
double SoxPeak(const std::string& wav, double* seconds) {
  double best = 1e9, peak = -1;
  for (int r = 0; r < kRounds; ++r) {
    const auto start = Clock::now();
    FILE* f = popen(("sox '" + wav + "' -n stat 2>&1").c_str(), "r");
    if (!f) return -1;
    char line[256];
    double mx = 0, mn = 0;
    while (std::fgets(line, sizeof line, f)) {
      std::sscanf(line, "Maximum amplitude: %lf", &mx);
      std::sscanf(line, "Minimum amplitude: %lf", &mn);
    }
    if (pclose(f) != 0) return -1;
    best = std::min(best, Seconds(start));
    peak = std::max(mx, -mn);
  }
  *seconds = best;
  return peak;
}

}  // namespace

int main() {
  if (!InitGlobalInfo()) {
    std::fprintf(stderr, "bench_normalize_peak: no data model root\n");
    return 1;
  }
  const std::string wav = bench::TempFolder() + "hour.wav";
  // An hour of a quiet sine with one loud click three quarters in.
  if (!bench::Sh("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3600 sine 440 gain -20 pad 0 0 && "
                 "sox -n -r 44100 -c 2 -b 16 '" + bench::TempFolder() + "click.wav' synth 0.01 square 50 gain -2")) {
    std::fprintf(stderr, "bench_normalize_peak: sox could not write the hour\n");
    return 1;
  }
  // The click goes in at 45 minutes (the file is patched in place).
  {
    FILE* f = std::fopen(wav.c_str(), "r+b");
    if (!f) return 1;
    const long at = 44 + 44100L * 2700 * 4 + 1234 * 4;
    std::fseek(f, at, SEEK_SET);
    const short loud[4] = {-29000, 29000, 12000, -12000};
    std::fwrite(loud, sizeof loud, 1, f);
    std::fclose(f);
  }
  ProjektInfo* wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
  if (!wave) {
    std::fprintf(stderr, "bench_normalize_peak: the hour did not open\n");
    return 1;
  }
  BuildProjectSubSamples(wave, 0, wave->pi_Length);
  for (SampleInfo* si = FirstEntry<SampleInfo>(&wave->pi_Channels); si; si = NextEntry(si))
    si->si_Flags2 &= ~static_cast<DWORD>(SF2_PEAKS_PENDING);
  double ours = 1e9;
  float peak = 0;
  for (int r = 0; r < kRounds; ++r) {
    const auto start = Clock::now();
    peak = MeasureRangePeakRaw(wave, 3, wave->pi_Length - 5, 0);
    ours = std::min(ours, Seconds(start));
  }
  double reference = 0;
  const double soxPeak = SoxPeak(wav, &reference);
  if (soxPeak <= 0 || std::fabs(soxPeak * 32768.0 - peak) > 1.5) {
    std::fprintf(stderr, "bench_normalize_peak: found %.0f, sox %.0f\n", peak, soxPeak * 32768.0);
    return 1;
  }
  std::printf("bench normalize-peak-60min-stereo: ours %.1f ms, reference %.1f ms, ratio %.2f\n", ours * 1e3,
              reference * 1e3, reference / ours);
  return 0;
}
