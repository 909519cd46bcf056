// The spectral frame engine of the real-time FFT filter, per playback buffer
// of 1024 stereo frames, against the FFT filter command's offline engine on
// the same range in the same run: 60 s of 16-bit stereo noise at 44.1 kHz,
// a static curve (bins from 1/8 of the band up halved), framing "Normal",
// FFT sizes 2048, 4096 and 8192. Ours is the mean CPU time of one buffer
// (the worst one printed as info), the reference the offline run's time per
// the same 1024 frames; ratio = reference / ours, above 1 is faster. An
// info line gives the difference of the two outputs (re-aligned by the
// real-time delay) in dB below the signal.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/WaveBenchSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/spectral/FrameEngine.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr LONG kRate = 44100;
constexpr LONG kFrames = 60 * kRate;
constexpr LONG kBlock = 1024;

struct Curve {
  LONG cut;
};
void CurveKernel(void* user, float* block, LONG n, int) {
  const LONG cut = static_cast<const Curve*>(user)->cut;
  RealFft(block, static_cast<int>(n));
  for (LONG k = cut; k < n / 2; ++k) {
    block[2 * k] *= 0.5f;
    block[2 * k + 1] *= 0.5f;
  }
  CcsFftInverse(block, static_cast<int>(n));
}

struct Feed {
  const std::vector<SHORT>* data;
  size_t pos = 0, avail = 0;
  static bool Fetch(void* user, void* dst, DWORD bytes) {
    auto* f = static_cast<Feed*>(user);
    const size_t n = bytes / 2;
    if (f->avail - f->pos < n) return false;
    std::memcpy(dst, f->data->data() + f->pos, bytes);
    f->pos += n;
    return true;
  }
};

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  if (dir.empty() || !InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench frame_engine: no scratch folder or data model\n");
    return 1;
  }
  std::vector<SHORT> pcm(2 * static_cast<size_t>(kFrames));
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0.0f, 4000.0f);
  for (SHORT& s : pcm) s = static_cast<SHORT>(std::clamp(std::round(noise(rng)), -32768.0f, 32767.0f));
  int status = 0;
  for (LONG n : {2048, 4096, 8192}) {
    Curve curve{n / 16};
    // Ours: the real-time engine, buffer by buffer.
    SpectralFrameEngine e;
    e.resolution = n;
    e.precision = 3;
    e.primeFifo = 1;
    e.kernel = CurveKernel;
    e.kernelUser = &curve;
    // As the effect does when it is prepared: the transforms are planned
    // off the audio thread.
    PrepareFftSize(static_cast<int>(n));
    if (!e.Start(2 * kBlock)) {
      std::fprintf(stderr, "bench frame_engine: no engine arrays\n");
      return 1;
    }
    Feed feed{&pcm};
    std::vector<SHORT> played(pcm.size()), buf(2 * kBlock);
    double total = 0.0, worst = 0.0;
    LONG buffers = 0;
    for (size_t f = 0; f + kBlock <= static_cast<size_t>(kFrames); f += kBlock) {
      feed.avail = 2 * (f + kBlock);
      const auto t0 = bench::Clock::now();
      e.RunRealtime(Feed::Fetch, &feed, 2 * kBlock, buf.data(), nullptr);
      const double s = bench::Seconds(t0);
      total += s;
      worst = std::max(worst, s);
      ++buffers;
      std::copy(buf.begin(), buf.end(), played.begin() + static_cast<std::ptrdiff_t>(2 * f));
    }
    const double ours = total / buffers * 1e6;

    // Reference: the command's offline engine over the same range.
    ProjektInfo* w = bench::StereoRamWave(pcm, dir, "bench", kRate);
    engineParams = SpectralParams{};
    engineParams.Resolution = n;
    engineParams.Filter_Precision = 3;
    engineParams.Mode = 1;
    g_Curves.curvesFirstUse = 1;
    if (!w || !PrepareSpectralCurves()) {
      std::fprintf(stderr, "bench frame_engine: no project or curves\n");
      return 1;
    }
    for (LONG k = 0; k < n / 2; ++k) g_Curves.filterGain[1][k] = k < curve.cut ? 1.0f : 0.5f;
    const auto t0 = bench::Clock::now();
    const int done = ApplyFftFilter(w, w, 0, kFrames, 1);
    const double reference = bench::Seconds(t0) / buffers * 1e6;
    if (!done) {
      std::fprintf(stderr, "bench frame_engine: the offline engine failed\n");
      status = 1;
    }
    // Agreement of the two outputs (left channel, away from the ends).
    SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels);
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    std::vector<float> offline(static_cast<size_t>(kFrames));
    for (float& x : offline) {
      x = ReadSample(r);
      ReadSample(r);
    }
    FreeVPointer(r, __FILE__, __LINE__);
    DeleteProjekt(w);
    const size_t delay = static_cast<size_t>(2 * e.Geometry().L + e.Geometry().Ha);
    double diff = 0.0, sig = 0.0;
    const size_t playedFrames = static_cast<size_t>(buffers) * kBlock;
    for (size_t i = 4 * static_cast<size_t>(n); i + delay < playedFrames; ++i) {
      const double d = played[2 * (i + delay)] - offline[i];
      diff += d * d;
      sig += static_cast<double>(offline[i]) * offline[i];
    }
    const double db = 10.0 * std::log10(diff / sig + 1e-30);
    std::printf("bench frame_engine_realtime_buffer_%ld: ours %.1f us, reference %.1f us, ratio %.2f\n",
                static_cast<long>(n), ours, reference, reference / ours);
    std::printf("info frame_engine_realtime_buffer_%ld: worst buffer %.1f us (period %.0f us), output against the offline engine %.1f dB\n",
                static_cast<long>(n), worst * 1e6, 1e6 * kBlock / kRate, db);
    if (db > -60.0) status = 1;
  }
  return status;
}
