// The offline spectral noise reduction against "sox noisered" on the same
// 60 s of 16-bit stereo at 44.1 kHz (a 300-3000 Hz sweep at -6 dB plus
// white noise at -26 dB) with the same noise-only sample for the profile
// (5 s, made apart from the mix's noise). Ours runs with the settings the
// dialog opens with but full depth and static smoothing 1; sox with its
// profile at 0.21. Three lines: the time
// (sox's profile taken beforehand, ours analyses inside the run), the SNR
// gain against the clean sweep, and the log-spectral distance to it (2048
// points, Hann, 75 % overlap; lower is closer). ratio: time and distance
// reference / ours, gain ours / reference; above 1 is better.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/WaveBenchSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr LONG kRate = 44100;

std::vector<float> ReadPcm(const std::string& wav, const std::string& raw) {
  std::vector<float> v;
  if (!bench::Sh("sox '" + wav + "' -t raw -e signed -b 16 '" + raw + "'")) return v;
  std::ifstream f(raw, std::ios::binary | std::ios::ate);
  std::vector<SHORT> pcm(static_cast<size_t>(f.tellg()) / 2);
  f.seekg(0);
  f.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
  std::remove(raw.c_str());
  v.assign(pcm.begin(), pcm.end());
  return v;
}

// 10 log10 of clean energy over error energy, both channels.
double SnrDb(const std::vector<float>& clean, const std::vector<float>& x) {
  double s = 0.0, e = 0.0;
  const size_t n = std::min(clean.size(), x.size());
  for (size_t i = 0; i < n; ++i) {
    s += static_cast<double>(clean[i]) * clean[i];
    e += (static_cast<double>(x[i]) - clean[i]) * (static_cast<double>(x[i]) - clean[i]);
  }
  return 10.0 * std::log10(s / std::max(e, 1e-9));
}

// Mean over frames and channels of the RMS difference of the dB power spectra.
double LogSpectralDistance(const std::vector<float>& clean, const std::vector<float>& x) {
  constexpr int n = 2048, hop = 512;
  std::vector<float> a(n + 2), b(n + 2);
  double total = 0.0;
  long frames = 0;
  const size_t len = std::min(clean.size(), x.size()) / 2;
  for (int c = 0; c < 2; ++c)
    for (size_t s = 0; s + n <= len; s += hop) {
      for (int i = 0; i < n; ++i) {
        const float w = 0.5f * (1.0f - std::cos(6.2831853f * i / n));
        a[i] = clean[2 * (s + i) + c] * w;
        b[i] = x[2 * (s + i) + c] * w;
      }
      RealFft(a.data(), n);
      RealFft(b.data(), n);
      double d = 0.0;
      for (int k = 1; k < n / 2; ++k) {
        const double pa = a[2 * k] * a[2 * k] + a[2 * k + 1] * a[2 * k + 1] + 1e-3;
        const double pb = b[2 * k] * b[2 * k] + b[2 * k + 1] * b[2 * k + 1] + 1e-3;
        d += std::pow(10.0 * std::log10(pb / pa), 2);
      }
      total += std::sqrt(d / (n / 2 - 1));
      ++frames;
    }
  return frames ? total / frames : 0.0;
}

int Fail(const char* why) {
  std::fprintf(stderr, "bench noise_reduction: %s\n", why);
  return 1;
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  if (dir.empty() || !InitGlobalInfo() || !CreateMainFrameWindow()) return Fail("no scratch folder or data model");
  const std::string clean = dir + "nr-clean.wav", noise = dir + "nr-noise.wav", noisy = dir + "nr-noisy.wav",
                    sample = dir + "nr-sample.wav", prof = dir + "nr.prof", soxOut = dir + "nr-sox.wav",
                    raw = dir + "nr.raw";
  if (!bench::Sh("sox -n -r 44100 -c 2 -b 16 '" + clean + "' synth 60 sine 300-3000 gain -6") ||
      !bench::Sh("sox -R -n -r 44100 -c 2 -b 16 '" + noise + "' synth 60 whitenoise gain -26") ||
      !bench::Sh("sox -m -v 1 '" + clean + "' -v 1 '" + noise + "' '" + noisy + "'") ||
      !bench::Sh("sox -n -r 44100 -c 2 -b 16 '" + sample + "' synth 5 whitenoise gain -26") ||
      !bench::Sh("sox '" + sample + "' -n noiseprof '" + prof + "'"))
    return Fail("sox could not make the input");
  const std::vector<float> ref = ReadPcm(clean, raw), in = ReadPcm(noisy, raw), ns = ReadPcm(sample, raw);
  if (ref.size() < static_cast<size_t>(2 * kRate * 60) || in.size() != ref.size()) return Fail("the input is short");

  ProjektInfo* noiseProject = bench::StereoRamWave(ns, dir, "noise", kRate);
  if (!noiseProject) return Fail("no noise project");
  ApplyNoiseReductionDefaults();
  ApplyNoisePresetRow(g_NoiseReduction.Presnoise, g_NoiseReduction.Presaudio);  // the dialog's first showing
  // Full depth and the least static smoothing, as the end-to-end test sets
  // them: the across-bin average of Smooth 4 also lowers a lone tone (the
  // sweep) by about 5.5 dB, and mix 20 keeps a fifth of the noise.
  g_NoiseSmoothing.Smooth = 1;
  g_NoiseSmoothing.MixVex50 = 40;
  if (!AllocNoiseReductionBuffers()) return Fail("no buffers");
  g_Engine.enginePreview = 0;
  g_NoiseReduction.profileStale = 1;
  // Timed from the file, as sox reads and decodes it.
  const auto start = bench::Clock::now();
  const std::vector<SHORT> noisyPcm = bench::ReadWavData<SHORT>(noisy);
  ProjektInfo* target = noisyPcm.size() == in.size() ? bench::StereoRamWave(noisyPcm, dir, "noisy", kRate) : nullptr;
  if (!target) return Fail("no project");
  const int r = ApplyNoiseReduction(target, noiseProject, 0, target->pi_Length);
  const double ours = bench::Seconds(start);
  if (r != 0) return Fail("the noise reduction failed");
  const std::vector<float> out = bench::ProjectSamples(target);

  const auto soxStart = bench::Clock::now();
  const bool soxOk = bench::Sh("sox '" + noisy + "' '" + soxOut + "' noisered '" + prof + "' 0.21");
  const double sox = bench::Seconds(soxStart);
  if (!soxOk) return Fail("sox noisered failed");
  const std::vector<float> so = ReadPcm(soxOut, raw);
  for (const std::string& f : {clean, noise, noisy, sample, prof, soxOut}) std::remove(f.c_str());

  const double before = SnrDb(ref, in);
  const double gainOurs = SnrDb(ref, out) - before, gainSox = SnrDb(ref, so) - before;
  const double lsdOurs = LogSpectralDistance(ref, out), lsdSox = LogSpectralDistance(ref, so),
               lsdIn = LogSpectralDistance(ref, in);
  std::printf("bench noise_reduction_60s_stereo: ours %.3f s, reference %.3f s, ratio %.2f (sox noisered 0.21)\n", ours,
              sox, sox / ours);
  std::printf("bench noise_reduction_snr_gain: ours %.2f dB, reference %.2f dB, ratio %.2f (input SNR %.2f dB)\n",
              gainOurs, gainSox, gainOurs / (gainSox != 0.0 ? gainSox : 1e-9), before);
  std::printf("bench noise_reduction_log_spectral_distance: ours %.2f dB, reference %.2f dB, ratio %.2f (input %.2f dB)\n",
              lsdOurs, lsdSox, lsdSox / std::max(lsdOurs, 1e-9), lsdIn);
  FreeNoiseReductionBuffers();
  return 0;
}
