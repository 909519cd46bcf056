// The FFT filter's offline engine with a static band-pass curve (gain 1
// from 300 Hz to 3 kHz, 0 elsewhere; N = 2048, framing "Normal") over 10
// minutes of 16-bit stereo pink noise at 44.1 kHz in a RAM wave project,
// against "sox in.wav -t null - sinc 300-3000" on the same file, in one run,
// both timed from the file: ours reads the WAV's samples into the project
// and filters them, as sox reads, decodes and filters them.
// ratio = sox / ours, above 1 is faster. A logarithmic sweep through both
// gives the response: the largest deviation from 0 dB over 400 Hz ... 2.5
// kHz and the level at 100 Hz and 8 kHz, printed as "info" lines.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/WaveBenchSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr LONG kRate = 44100;

std::vector<SHORT> ReadRaw(const std::string& wav, const std::string& raw) {
  std::vector<SHORT> pcm;
  if (!bench::Sh("sox '" + wav + "' -t raw -e signed -b 16 '" + raw + "'")) return pcm;
  std::ifstream f(raw, std::ios::binary | std::ios::ate);
  const auto bytes = static_cast<size_t>(f.tellg());
  pcm.resize(bytes / 2);
  f.seekg(0);
  f.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
  std::remove(raw.c_str());
  return pcm;
}

std::vector<float> Left(ProjektInfo* w) {
  SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels);
  std::vector<float> v(static_cast<size_t>(si->si_Length / 2));
  VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  for (float& x : v) {
    x = ReadSample(r);
    ReadSample(r);
  }
  FreeVPointer(r, __FILE__, __LINE__);
  return v;
}

// The band-pass curve on the static slot.
bool SetUpFilter() {
  engineParams = SpectralParams{};
  engineParams.Resolution = 2048;
  engineParams.Filter_Precision = 3;
  engineParams.Mode = 1;
  engineParams.Edit_Mode = 2;
  g_Curves.curvesFirstUse = 1;
  if (!PrepareSpectralCurves()) return false;
  for (int k = 0; k < 1024; ++k) {
    const double f = k * static_cast<double>(kRate) / 2048.0;
    g_Curves.filterGain[1][k] = (f >= 300.0 && f <= 3000.0) ? 1.0f : 0.0f;
  }
  return true;
}

// Level in dB of the output against the input of a sweep, over the part of
// the sweep at frequency f (a 1/6-octave slice of its time, by the sweep's law).
double LevelAt(const std::vector<float>& in, const std::vector<float>& out, double f, double seconds) {
  const double f0 = 20.0, f1 = 20000.0;
  auto t = [&](double hz) { return seconds * std::log(hz / f0) / std::log(f1 / f0); };
  const size_t a = static_cast<size_t>(t(f / std::pow(2.0, 1.0 / 12)) * kRate);
  const size_t b = std::min(in.size(), static_cast<size_t>(t(f * std::pow(2.0, 1.0 / 12)) * kRate));
  double ei = 0, eo = 0;
  for (size_t i = a; i < b && i < out.size(); ++i) {
    ei += static_cast<double>(in[i]) * in[i];
    eo += static_cast<double>(out[i]) * out[i];
  }
  return ei > 0 && eo > 0 ? 10.0 * std::log10(eo / ei) : -200.0;
}

void Response(const char* who, const std::vector<float>& in, const std::vector<float>& out, double seconds) {
  double worst = 0.0;
  for (double f = 400.0; f <= 2500.0; f *= std::pow(2.0, 1.0 / 6)) worst = std::max(worst, std::fabs(LevelAt(in, out, f, seconds)));
  std::printf("info fft_filter_bandpass response %s: passband 400-2500 Hz within %.2f dB, 100 Hz %.1f dB, 8 kHz %.1f dB\n",
              who, worst, LevelAt(in, out, 100.0, seconds), LevelAt(in, out, 8000.0, seconds));
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  if (dir.empty() || !InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench fft_filter: no scratch folder or data model\n");
    return 1;
  }
  const std::string wav = dir + "noise.wav", sweep = dir + "sweep.wav", raw = dir + "pcm.raw";
  if (!bench::Sh("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 600 pinknoise gain -6") ||
      !bench::Sh("sox -n -r 44100 -c 2 -b 16 '" + sweep + "' synth 20 sine 20/20000 gain -6")) {
    std::fprintf(stderr, "bench fft_filter: sox could not make the input\n");
    return 1;
  }
  if (!SetUpFilter()) {
    std::fprintf(stderr, "bench fft_filter: no curves\n");
    return 1;
  }
  const auto start = bench::Clock::now();
  const std::vector<SHORT> pcm = bench::ReadWavData<SHORT>(wav);
  ProjektInfo* w = pcm.empty() ? nullptr : bench::StereoRamWave(pcm, dir, "bench", kRate);
  if (!w) {
    std::fprintf(stderr, "bench fft_filter: no project\n");
    return 1;
  }
  const int done = ApplyFftFilter(w, w, 0, w->pi_Length, 1);
  const double ours = bench::Seconds(start);
  DeleteProjekt(w);
  const auto soxStart = bench::Clock::now();
  const bool soxOk = bench::Sh("sox '" + wav + "' -t null - sinc 300-3000");
  const double sox = bench::Seconds(soxStart);
  if (!done || !soxOk) {
    std::fprintf(stderr, "bench fft_filter: %s\n", done ? "sox failed" : "the filter failed");
    return 1;
  }
  std::printf("bench fft_filter_bandpass_10min_stereo: ours %.3f s, reference %.3f s, ratio %.2f\n", ours, sox, sox / ours);

  // The sweep through both.
  std::vector<SHORT> s = ReadRaw(sweep, raw);
  ProjektInfo* ws = s.empty() ? nullptr : bench::StereoRamWave(s, dir, "bench", kRate);
  const std::string soxOut = dir + "sweep-sox.wav";
  if (!ws || !SetUpFilter() || !ApplyFftFilter(ws, ws, 0, ws->pi_Length, 1) ||
      !bench::Sh("sox '" + sweep + "' '" + soxOut + "' sinc 300-3000")) {
    std::fprintf(stderr, "bench fft_filter: the sweep could not be run\n");
    return 1;
  }
  std::vector<float> in(s.size() / 2);
  for (size_t i = 0; i < in.size(); ++i) in[i] = s[2 * i];
  Response("ours", in, Left(ws), 20.0);
  std::vector<SHORT> so = ReadRaw(soxOut, raw);
  std::vector<float> sl(so.size() / 2);
  for (size_t i = 0; i < sl.size(); ++i) sl[i] = so[2 * i];
  Response("sox", in, sl, 20.0);
  return 0;
}
