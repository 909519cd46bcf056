// The declipper against "ffmpeg -af adeclip", the classic noise reduction and
// the dehisser against "sox noisered", each on the same 60 s of 16-bit
// stereo at 44.1 kHz.
// Declipper: a 440 Hz sine at -3 dB raised by sox "gain 6" (clipped); the
// quality is the RMS error to the unclipped sine over the clipped samples
// (16-bit steps, ours divided by its gain pass; ffmpeg writes floats so its
// peaks are not cut again); ratio reference / ours, above 1 is better.
// Classic noise reduction: a 300-3000 Hz sweep at -6 dB plus white noise at
// -26 dB, the profile from 5 s of noise alone, "Fine" resolution, "High"
// precision, the first opening's absorption; sox with its profile at 0.21.
// Lines: the time and the drop of the noise left (the difference to the
// clean sweep) in dB; ratios reference time / ours and ours / reference drop.
// Dehisser: a 1 kHz tone at -6 dB with faint white hiss (-74 dB), both faders
// at the top (absorption 100, reduction 30 dB), "Normal" resolution and
// overlap, against sox noisered with a profile of 5 s of the hiss alone at
// 0.21; the time, and the drop of the hiss floor away from the tone (with
// the change of the tone's level beside it); an info line gives the drop on
// the hiss alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fftw3.h>

#include "bench/BenchSupport.h"
#include "bench/WaveBenchSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/dsp/classicnr/ClassicNoiseReduction.h"
#include "trelvo/dsp/declip/Declip.h"
#include "trelvo/dsp/dehiss/DehissKernel.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

constexpr LONG kRate = 44100;

// The samples of a WAV as 16-bit values (float files scaled by 32768).
std::vector<float> ReadPcm(const std::string& wav, const std::string& raw) {
  std::vector<float> v;
  if (!bench::Sh("sox '" + wav + "' -t raw -e float -b 32 '" + raw + "'")) return v;
  std::ifstream f(raw, std::ios::binary | std::ios::ate);
  v.resize(static_cast<size_t>(f.tellg()) / 4);
  f.seekg(0);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
  std::remove(raw.c_str());
  for (float& x : v) x *= 32768.0f;
  return v;
}

int Fail(const char* why) {
  std::fprintf(stderr, "bench restoration: %s\n", why);
  return 1;
}

double Energy(const std::vector<float>& a, const std::vector<float>& b) {
  double e = 0.0;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) e += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
  return e;
}

// The hiss floor of interleaved stereo v (its first n values): Hann-windowed
// spectra of 4096 frames a channel, hop 2048, summed over the bins from
// 100 Hz to 20 kHz that lie more than 300 Hz from the 1 kHz tone (so a
// tool's gain changes on the tone itself do not count), after skipping the
// first and last second (the tools' start and end). The tone's own power
// (the bins within 300 Hz) in `tone`.
double HissFloor(const std::vector<float>& v, size_t n, double* tone) {
  constexpr int kN = 4096;
  std::vector<float> in(kN);
  std::vector<fftwf_complex> out(kN / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(kN, in.data(), out.data(), FFTW_ESTIMATE);
  double floor = 0.0, t = 0.0;
  const size_t frames = n / 2;
  for (size_t c = 0; c < 2; ++c)
    for (size_t f = kRate; f + kN + kRate <= frames; f += kN / 2) {
      for (int i = 0; i < kN; ++i)
        in[i] = v[2 * (f + i) + c] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / kN));
      fftwf_execute(plan);
      for (int k = 1; k <= kN / 2; ++k) {
        const double hz = static_cast<double>(k) * kRate / kN, p = out[k][0] * out[k][0] + out[k][1] * out[k][1];
        if (std::fabs(hz - 1000.0) <= 300.0)
          t += p;
        else if (hz >= 100.0 && hz <= 20000.0)
          floor += p;
      }
    }
  fftwf_destroy_plan(plan);
  if (tone) *tone = t;
  return floor;
}

int Declipper(const std::string& dir) {
  const std::string orig = dir + "dc-orig.wav", clip = dir + "dc-clip.wav", ff = dir + "dc-ffmpeg.wav",
                    raw = dir + "dc.raw";
  if (!bench::Sh("sox -n -r 44100 -c 2 -b 16 '" + orig + "' synth 60 sine 440 gain -3") ||
      !bench::Sh("sox '" + orig + "' '" + clip + "' gain 6"))
    return Fail("sox could not make the clipped sine");
  const std::vector<float> o = ReadPcm(orig, raw), c = ReadPcm(clip, raw);
  if (c.size() < static_cast<size_t>(2 * kRate * 60) || o.size() != c.size()) return Fail("the input is short");
  g_Declip = DeclipSettings{};
  g_KeepRunning = 1;
  // Timed from the file, as ffmpeg reads and decodes it.
  const auto start = bench::Clock::now();
  const std::vector<SHORT> clipPcm = bench::ReadWavData<SHORT>(clip);
  ProjektInfo* target = clipPcm.size() == c.size() ? bench::StereoRamWave(clipPcm, dir, "clip", kRate) : nullptr;
  if (!target) return Fail("no project");
  const LONG runs = ApplyDeclip(target, 0, target->pi_Length);
  const double ours = bench::Seconds(start);
  const float g = g_DeclipRun.declipGain;
  const std::vector<float> out = bench::ProjectSamples(target);
  const auto ffStart = bench::Clock::now();
  const bool ffOk = bench::Sh("ffmpeg -nostdin -y -i '" + clip + "' -af adeclip -c:a pcm_f32le '" + ff + "'");
  const double ref = bench::Seconds(ffStart);
  if (!ffOk) return Fail("ffmpeg adeclip failed");
  const std::vector<float> fo = ReadPcm(ff, raw);
  for (const std::string& f : {orig, clip, ff}) std::remove(f.c_str());
  const double scale = std::pow(10.0, 6.0 / 20.0);
  double eIn = 0.0, eOurs = 0.0, eRef = 0.0;
  size_t m = 0;
  for (size_t i = 0; i < c.size() && i < fo.size() && i < out.size(); ++i)
    if (std::fabs(c[i]) >= 32391.0f) {
      const double want = o[i] * scale;
      eIn += (c[i] - want) * (c[i] - want);
      eOurs += (out[i] / g - want) * (out[i] / g - want);
      eRef += (fo[i] - want) * (fo[i] - want);
      ++m;
    }
  if (m == 0) return Fail("nothing was clipped");
  const double rIn = std::sqrt(eIn / m), rOurs = std::sqrt(eOurs / m), rRef = std::sqrt(eRef / m);
  std::printf("bench declip_60s_stereo: ours %.3f s, reference %.3f s, ratio %.2f (ffmpeg adeclip, %ld runs)\n", ours,
              ref, ref / ours, static_cast<long>(runs));
  std::printf("bench declip_rms_error: ours %.1f, reference %.1f, ratio %.2f (16-bit steps over %zu clipped samples, "
              "clipped %.1f, gain %.4f)\n",
              rOurs, rRef, rRef / std::max(rOurs, 1e-9), m, rIn, g);
  return 0;
}

int ClassicNr(const std::string& dir) {
  const std::string clean = dir + "cnr-clean.wav", noise = dir + "cnr-noise.wav", noisy = dir + "cnr-noisy.wav",
                    sample = dir + "cnr-sample.wav", prof = dir + "cnr.prof", soxOut = dir + "cnr-sox.wav",
                    raw = dir + "cnr.raw";
  if (!bench::Sh("sox -n -r 44100 -c 2 -b 16 '" + clean + "' synth 60 sine 300-3000 gain -6") ||
      !bench::Sh("sox -R -n -r 44100 -c 2 -b 16 '" + noise + "' synth 60 whitenoise gain -26") ||
      !bench::Sh("sox -m -v 1 '" + clean + "' -v 1 '" + noise + "' '" + noisy + "'") ||
      !bench::Sh("sox -n -r 44100 -c 2 -b 16 '" + sample + "' synth 5 whitenoise gain -26") ||
      !bench::Sh("sox '" + sample + "' -n noiseprof '" + prof + "'"))
    return Fail("sox could not make the noisy sweep");
  const std::vector<float> ref = ReadPcm(clean, raw), in = ReadPcm(noisy, raw), ns = ReadPcm(sample, raw);
  if (ref.size() < static_cast<size_t>(2 * kRate * 60) || in.size() != ref.size()) return Fail("the input is short");
  ProjektInfo* noiseProject = bench::StereoRamWave(ns, dir, "cnr-noise", kRate);
  if (!noiseProject) return Fail("no noise project");
  g_ClassicNr = ClassicNrState{};
  ApplyClassicNrDefaults(g_ClassicNr);
  g_ClassicNr.resolution = 3;
  g_ClassicNr.fftSize = ClassicFftSizeOfResolution(3);
  g_ClassicNr.precision = 2;
  // Timed from the file, as sox reads and decodes it.
  const auto start = bench::Clock::now();
  const std::vector<SHORT> noisyPcm = bench::ReadWavData<SHORT>(noisy);
  ProjektInfo* target = noisyPcm.size() == in.size() ? bench::StereoRamWave(noisyPcm, dir, "cnr-noisy", kRate) : nullptr;
  if (!target) return Fail("no project");
  const int r = ApplyClassicNoiseReduction(target, noiseProject, 0, target->pi_Length);
  const double ours = bench::Seconds(start);
  if (r != 1) return Fail("the classic noise reduction failed");
  const std::vector<float> out = bench::ProjectSamples(target);
  const auto soxStart = bench::Clock::now();
  const bool soxOk = bench::Sh("sox '" + noisy + "' '" + soxOut + "' noisered '" + prof + "' 0.21");
  const double sox = bench::Seconds(soxStart);
  if (!soxOk) return Fail("sox noisered failed");
  const std::vector<float> so = ReadPcm(soxOut, raw);
  for (const std::string& f : {clean, noise, noisy, sample, prof, soxOut}) std::remove(f.c_str());
  const double before = Energy(in, ref);
  const double dropOurs = 10.0 * std::log10(before / Energy(out, ref));
  const double dropSox = 10.0 * std::log10(before / Energy(so, ref));
  std::printf("bench classic_noise_reduction_60s_stereo: ours %.3f s, reference %.3f s, ratio %.2f (N 16384, High; sox "
              "noisered 0.21)\n",
              ours, sox, sox / ours);
  std::printf("bench classic_noise_reduction_noise_drop: ours %.2f dB, reference %.2f dB, ratio %.2f (noise left "
              "against the clean sweep)\n",
              dropOurs, dropSox, dropOurs / (dropSox != 0.0 ? dropSox : 1e-9));
  FreeClassicNrProfiles();
  return 0;
}

int Dehisser(const std::string& dir) {
  const std::string clean = dir + "dh-clean.wav", hiss = dir + "dh-hiss.wav", noisy = dir + "dh-noisy.wav",
                    sample = dir + "dh-sample.wav", prof = dir + "dh.prof", soxOut = dir + "dh-sox.wav",
                    raw = dir + "dh.raw";
  if (!bench::Sh("sox -n -r 44100 -c 2 -b 16 '" + clean + "' synth 60 sine 1000 gain -6") ||
      !bench::Sh("sox -R -n -r 44100 -c 2 -b 16 '" + hiss + "' synth 60 whitenoise vol 0.0002") ||
      !bench::Sh("sox -m -v 1 '" + clean + "' -v 1 '" + hiss + "' '" + noisy + "'") ||
      !bench::Sh("sox -n -r 44100 -c 2 -b 16 '" + sample + "' synth 5 whitenoise vol 0.0002") ||
      !bench::Sh("sox '" + sample + "' -n noiseprof '" + prof + "'"))
    return Fail("sox could not make the hissing tone");
  const std::vector<float> in = ReadPcm(noisy, raw), hissIn = ReadPcm(hiss, raw);
  if (in.size() < static_cast<size_t>(2 * kRate * 60) || hissIn.size() != in.size()) return Fail("the input is short");
  // Ours on a file, timed from reading it, as sox reads and decodes it.
  auto ours = [&](const std::string& wav, std::vector<float>* out) {
    engineParams = SpectralParams{};
    engineParams.Resolution = 2048;
    engineParams.Filter_Precision = 8;
    engineParams.Mode = 1;
    engineParams.Vol = 100.0f;
    engineParams.Mix = 30.0f;
    g_Engine.enginePreview = 0;
    g_Curves.curvesFirstUse = 1;
    RegisterDehisser();
    const auto start = bench::Clock::now();
    const std::vector<SHORT> pcm = bench::ReadWavData<SHORT>(wav);
    ProjektInfo* target = pcm.size() == in.size() ? bench::StereoRamWave(pcm, dir, "dh-noisy", kRate) : nullptr;
    if (!target || !ApplyFftFilter(target, target, 0, target->pi_Length, 2)) return -1.0;
    const double t = bench::Seconds(start);
    *out = bench::ProjectSamples(target);
    DeleteProjekt(target);
    return t;
  };
  auto sox = [&](const std::string& wav, std::vector<float>* out) {
    const auto start = bench::Clock::now();
    if (!bench::Sh("sox '" + wav + "' '" + soxOut + "' noisered '" + prof + "' 0.21")) return -1.0;
    const double t = bench::Seconds(start);
    *out = ReadPcm(soxOut, raw);
    return t;
  };
  std::vector<float> out, so, hissOut, hissSo;
  const double tOurs = ours(noisy, &out), tSox = sox(noisy, &so);
  const bool hissOk = ours(hiss, &hissOut) >= 0.0 && sox(hiss, &hissSo) >= 0.0;
  for (const std::string& f : {clean, hiss, noisy, sample, prof, soxOut}) std::remove(f.c_str());
  if (tOurs < 0.0 || tSox < 0.0 || !hissOk) return Fail("the dehisser or sox noisered failed");
  // sox leaves out the last part of a window at the end: both are measured
  // over what both wrote.
  const size_t n = std::min({out.size(), so.size(), hissOut.size(), hissSo.size()});
  if (out.size() != in.size() || n < in.size() - 2 * 4096) return Fail("an output is short");
  double toneIn = 0.0, toneOurs = 0.0, toneSox = 0.0;
  const double before = HissFloor(in, n, &toneIn);
  const double dropOurs = 10.0 * std::log10(before / HissFloor(out, n, &toneOurs));
  const double dropSox = 10.0 * std::log10(before / HissFloor(so, n, &toneSox));
  const double hissBefore = HissFloor(hissIn, n, nullptr);
  std::printf("bench dehisser_60s_stereo: ours %.3f s, reference %.3f s, ratio %.2f (N 2048, Normal overlap; sox "
              "noisered 0.21)\n",
              tOurs, tSox, tSox / tOurs);
  std::printf("bench dehisser_hiss_drop: ours %.2f dB, reference %.2f dB, ratio %.2f (the floor more than 300 Hz "
              "from the tone; the tone %+.2f dB and %+.2f dB)\n",
              dropOurs, dropSox, dropOurs / (dropSox != 0.0 ? dropSox : 1e-9), 10.0 * std::log10(toneOurs / toneIn),
              10.0 * std::log10(toneSox / toneIn));
  // The hiss alone may come out as silence (every sample rounds to 0).
  auto drop = [&](const std::vector<float>& v) {
    const double left = HissFloor(v, n, nullptr);
    char text[32] = "all (silence)";
    if (left > 0.0) std::snprintf(text, sizeof text, "%.2f dB", 10.0 * std::log10(hissBefore / left));
    return std::string(text);
  };
  std::printf("info dehisser_hiss_alone_drop: ours %s, sox noisered %s\n", drop(hissOut).c_str(), drop(hissSo).c_str());
  return 0;
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  if (dir.empty() || !InitGlobalInfo() || !CreateMainFrameWindow()) return Fail("no scratch folder or data model");
  const int a = Declipper(dir);
  const int b = ClassicNr(dir);
  const int c = Dehisser(dir);
  return a || b || c;
}
