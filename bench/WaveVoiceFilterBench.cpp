// The wave player's voice filter (three low-pass stages with resonance, the
// filter and amplitude envelopes; cutoff 40, about 250 Hz) on 60 s of a
// 440 Hz sine plus noise, float stereo at 44.1 kHz, read from a raw file and
// run in the voice's parts of 8820 frames (200 ms), against three one-pole
// `sox lowpass -1` stages at 250 Hz on the same file, in the same run. One
// line: the mean time per part of each; ratio = sox / ours, above 1 is
// faster. Each side runs three times and its best run counts.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kestrom/waveplayer/WaveVoiceFilter.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kPartFrames = 8820;

std::vector<float> ReadRaw(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return {};
  std::vector<float> v(static_cast<size_t>(f.tellg()) / 4);
  f.seekg(0);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
  return v;
}

// Seconds for the whole file through a new filter, or a negative value; the
// parts run and the output's sum of squares (so the work is not dropped).
double RunOnce(const std::string& raw, size_t* parts, double* energy) {
  WaveVoiceFilter filter;
  if (filter.Setup(2, 2, 44100) != 0) return -1.0;
  const float values[kFilterValueCount] = {40, 20, 0, 100, 0, 0, 100, 0, 0};
  filter.SetParameters(values, 44100);
  filter.Trigger(100);
  const auto start = bench::Clock::now();
  std::vector<float> data = ReadRaw(raw);
  if (data.empty()) return -1.0;
  const size_t frames = data.size() / 2;
  *parts = 0;
  for (size_t at = 0; at + kPartFrames <= frames; at += kPartFrames) {
    _ORVUxfer rec[2] = {{data.data() + 2 * at, 0, 2, kPartFrames, kOrvuFloat32, 1.0f},
                        {data.data() + 2 * at + 1, 0, 2, kPartFrames, kOrvuFloat32, 1.0f}};
    if (filter.Process(rec, rec) != kPartFrames) return -1.0;
    ++*parts;
  }
  const double t = bench::Seconds(start);
  double sum = 0;
  for (float x : data) sum += static_cast<double>(x) * x;
  *energy = sum;
  return t;
}

int Fail(const char* why) {
  std::fprintf(stderr, "bench wave_voice_filter: %s\n", why);
  return 1;
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  if (dir.empty()) return Fail("no scratch folder");
  const std::string wav = dir + "bench-voice.wav", raw = dir + "bench-voice.raw";
  const std::string secs = std::to_string(kSeconds);
  if (!bench::Sh("sox -n -r 44100 -c 2 -b 32 -e floating-point " + wav + " synth " + secs +
                 " sine 440 whitenoise remix 1v0.5,2v0.1 1v0.5,2v0.1") ||
      !bench::Sh("sox " + wav + " -t raw " + raw))
    return Fail("sox could not make the input");
  double ours = 1e9, energy = 0;
  size_t parts = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const double t = RunOnce(raw, &parts, &energy);
    if (t < 0) return Fail("the filter did not run");
    ours = std::min(ours, t);
  }
  if (!(energy > 0)) return Fail("the filter gave silence");
  double sox = 1e9;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto start = bench::Clock::now();
    if (!bench::Sh("sox " + wav + " -t null - lowpass -1 250 lowpass -1 250 lowpass -1 250"))
      return Fail("sox lowpass failed");
    sox = std::min(sox, bench::Seconds(start));
  }
  std::remove(wav.c_str());
  std::remove(raw.c_str());
  if (parts == 0) return Fail("no parts");
  const double perOurs = 1000.0 * ours / static_cast<double>(parts), perSox = 1000.0 * sox / static_cast<double>(parts);
  std::printf("bench wave_voice_filter_8820_frames: ours %.3f ms, reference %.3f ms, ratio %.2f "
              "(three sox lowpass stages, per part)\n",
              perOurs, perSox, perSox / std::max(perOurs, 1e-9));
  return 0;
}
