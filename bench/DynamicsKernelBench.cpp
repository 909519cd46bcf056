// The old dynamics effect (236) as a compressor (threshold -20 dB, ratio 4,
// attack 2 ms, release 20 ms) on 60 s of a 1 kHz sine swept in level plus
// noise, float stereo at 44.1 kHz, pulled in buffers of 8192 frames, against
// `sox compand` set to the same transfer curve on the same file, in the same
// run. One line: the mean time per 8192-frame buffer of each; ratio = sox /
// ours, above 1 is faster. Each side runs three times and its best run counts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectFactory.h"

namespace {

constexpr int kSeconds = 60;
constexpr LONG kFrames = 8192;
constexpr double kCentreDb = -20.0, kRatio = 4.0;

struct FileSource {
  EffectPull pull{};
  const std::vector<float>* data = nullptr;
  size_t next = 0;
  static int Fill(EffectPull* r) {
    auto* s = reinterpret_cast<FileSource*>(r);
    auto* f = static_cast<float*>(r->ep_Buffer);
    const size_t n = static_cast<size_t>(r->ep_Bytes) / 4;
    for (size_t i = 0; i < n; ++i) f[i] = s->next < s->data->size() ? (*s->data)[s->next++] : 0.0f;
    return 1;
  }
};

std::vector<float> ReadRaw(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  std::vector<float> v(static_cast<size_t>(f.tellg()) / 4);
  f.seekg(0);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
  return v;
}

// Seconds for the whole file through a new effect, or a negative value.
double RunOnce(const std::string& raw, size_t* buffers) {
  CAudioEffect* e = CreateAudioEffect(236);
  if (!e) return -1.0;
  e->SwitchOn(1, 0, 0);
  const float settings[][2] = {{6, 7}, {0, static_cast<float>(kCentreDb)}, {1, static_cast<float>(kRatio)},
                               {4, 2}, {5, 20}, {2, -100}, {7, 0}};
  for (const auto& s : settings) e->SetParameterValueById(static_cast<LONG>(s[0]), s[1], 1, 0);
  const auto start = bench::Clock::now();
  const std::vector<float> input = ReadRaw(raw);
  FileSource src;
  src.data = &input;
  std::vector<float> out(2 * kFrames);
  *buffers = input.size() / out.size();
  for (size_t b = 0; b < *buffers; ++b)
    if (e->FillAudioBufferAsynchron(out.data(), static_cast<DWORD>(out.size() * 4), &src.pull, PULL_MIX_SOURCE, 0,
                                    FORMAT_FLOAT_STEREO, FORMAT_FLOAT_STEREO, FileSource::Fill) != EFFECT_OK)
      return -1.0;
  const double t = bench::Seconds(start);
  e->GlobalPlayStop();
  e->CloseEffect();
  return t;
}

// The curve in dB for sox: out = C + (L - C) / ((1 - C) R) in amplitude above C.
std::string CompandPoints() {
  const double c = std::pow(10.0, kCentreDb / 20.0);
  std::string points = "-90,-90," + std::to_string(kCentreDb) + "," + std::to_string(kCentreDb);
  for (double db = kCentreDb + 2.5; db <= 0.0; db += 2.5) {
    const double l = std::pow(10.0, db / 20.0);
    points += "," + std::to_string(db) + "," + std::to_string(20.0 * std::log10(c + (l - c) / ((1 - c) * kRatio)));
  }
  return points;
}

int Fail(const char* why) {
  std::fprintf(stderr, "bench dynamics_kernel: %s\n", why);
  return 1;
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  const std::string wav = dir + "bench-dynamics.wav", raw = dir + "bench-dynamics.raw";
  const std::string secs = std::to_string(kSeconds);
  if (!bench::Sh("sox -n -r 44100 -c 2 -b 32 -e floating-point " + wav + " synth " + secs +
                 " sine 1000 whitenoise remix 1v0.9,2v0.02 1v0.9,2v0.02 tremolo 0.5 90") ||
      !bench::Sh("sox " + wav + " -t raw " + raw))
    return Fail("sox could not make the input");
  double ours = 1e9;
  size_t buffers = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const double t = RunOnce(raw, &buffers);
    if (t < 0) return Fail("the effect did not run");
    ours = std::min(ours, t);
  }
  double sox = 1e9;
  const std::string compand = " -t null - compand 0.002,0.02 " + CompandPoints();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto start = bench::Clock::now();
    if (!bench::Sh("sox " + wav + compand)) return Fail("sox compand failed");
    sox = std::min(sox, bench::Seconds(start));
  }
  std::remove(wav.c_str());
  std::remove(raw.c_str());
  if (buffers == 0) return Fail("no buffers");
  const double perOurs = 1000.0 * ours / static_cast<double>(buffers), perSox = 1000.0 * sox / static_cast<double>(buffers);
  std::printf("bench dynamics_kernel_8192_frames: ours %.3f ms, reference %.3f ms, ratio %.2f (sox compand, per buffer)\n",
              perOurs, perSox, perSox / std::max(perOurs, 1e-9));
  return 0;
}
