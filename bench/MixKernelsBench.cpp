// Times the mix engine's sample kernels (float-to-integer conversion with
// and without dither, gain ramps, balanced adds, linear resampling) in
// nanoseconds per sample against plain C loops doing the same conversions
// on the same buffers, and the 16-bit
// dithered conversion of a 10-minute stereo float WAV against
// `sox in.wav -b 16 out.wav dither`. A ratio above 1 means ours is faster.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchSupport.h"
#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/settings/ProgramSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

// An empty asm statement that claims to read and write memory, so the compiler has to carry out
// the stores made before it although the results are not used.
inline void Clobber(void* p) { asm volatile("" : : "r"(p) : "memory"); }

double Seconds(const std::function<void()>& op, long reps) {
  auto start = Clock::now();
  for (long i = 0; i < reps; ++i) op();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Grows the count fourfold until a run takes at least an eighth of the wanted time, then scales it
// up. With a 1 ms operation and 0.05 s wanted, 16 calls take 16 ms, past the 6.25 ms mark, and the
// result is about 51. The added 1 keeps the count from being zero when a single call already lasts
// longer than the wanted time.
long Calibrate(const std::function<void()>& op, double seconds) {
  long reps = 1;
  for (;;) {
    double t = Seconds(op, reps);
    if (t >= seconds / 8) return static_cast<long>(reps * (seconds / t)) + 1;
    reps *= 4;
  }
}

// Best nanoseconds per sample of each side over interleaved rounds.
struct Result {
  double ours;
  double reference;
};

// Each side gets its own repetition count, so a fast and a slow kernel both run about 0.05 s per
// round. Dividing by repsOurs * samples or repsRef * samples makes the times comparable: 100 calls
// over 1000 samples in 0.0001 s are 1 ns per sample. The smallest of three rounds is kept, since
// disturbances can only add time.
Result Measure(const std::function<void()>& ours, const std::function<void()>& reference, double samples) {
  ours();
  reference();
  const long repsOurs = Calibrate(ours, 0.05);
  const long repsRef = Calibrate(reference, 0.05);
  Result best{1e30, 1e30};
  for (int r = 0; r < 3; ++r) {
    best.ours = std::fmin(best.ours, Seconds(ours, repsOurs) * 1e9 / (repsOurs * samples));
    best.reference = std::fmin(best.reference, Seconds(reference, repsRef) * 1e9 / (repsRef * samples));
  }
  return best;
}

// The ratio has no unit, so the same line serves ns per sample and, for the file comparison, ms.
void Print(const std::string& name, const Result& r, const char* unit = "ns/sample") {
  std::printf("bench %s: ours %.3f %s, reference %.3f %s, ratio %.2f\n", name.c_str(), r.ours, unit, r.reference,
              unit, r.reference / r.ours);
  std::fflush(stdout);
}

constexpr LONG kSamples = 1 << 20;  // a 1 M-sample buffer (512 K stereo frames)

// The peak stays below 0.9, so the undithered conversions do not reach their clipping limits.
std::vector<float> FloatSignal() {
  std::vector<float> v(kSamples);
  for (LONG i = 0; i < kSamples; ++i) v[i] = static_cast<float>(0.9 * std::sin(i * 0.00713) * std::cos(i * 0.0031));
  return v;
}

std::vector<SHORT> ShortSignal() {
  std::vector<SHORT> v(kSamples);
  for (LONG i = 0; i < kSamples; ++i) v[i] = static_cast<SHORT>(30000 * std::sin(i * 0.00713));
  return v;
}

// The same conversions written as plain C loops the way one writes them
// when speed matters: single precision where it is enough, the noise read
// in runs without a modulo, the ramps stepped instead of divided per sample,
// the resampler on a 16.16 phase like ours. The compiler is free to
// vectorise them.
constexpr LONG kPlainNoiseRun = 40000;

// A null noise pointer means no dither. Otherwise the noise table must hold at least
// kPlainNoiseRun values, and reading restarts at its beginning for each run: 1048576 samples make
// 26 full runs and a last one of 8576.
void PlainPcm16(SHORT* out, const float* in, LONG n, const float* noise) {
  for (LONG done = 0; done < n; done += kPlainNoiseRun) {
    const LONG run = std::min(kPlainNoiseRun, n - done);
    const float* x = in + done;
    SHORT* y = out + done;
    for (LONG i = 0; i < run; ++i) {
      // The noise is added at 24-bit scale and the sum divided by 256 to reach 16 bits. The
      // undithered factor is the same scale in one step: 8388607 / 256 = 32767.996.
      float v = noise ? (x[i] * 8388607.0f + noise[i]) * (1.0f / 256.0f) : x[i] * 32767.996f;
      // Clamped while still a float, since casting an out-of-range integer to SHORT would wrap
      // round instead of saturating.
      v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
      y[i] = static_cast<SHORT>(std::lrintf(v));
    }
  }
}

// Packs three bytes per sample, lowest first, so out needs 3 * n bytes. The upper limit is 32767 *
// 256 = 8388352, so an input of 1.0 is stored as 00 FF 7F.
void PlainPcm24(BYTE* out, const float* in, LONG n) {
  for (LONG i = 0; i < n; ++i) {
    float v = in[i] * 8388607.0f;
    v = v > 8388352.0f ? 8388352.0f : (v < -8388608.0f ? -8388608.0f : v);
    const int32_t r = static_cast<int32_t>(std::lrintf(v));
    out[3 * i] = static_cast<BYTE>(r);
    out[3 * i + 1] = static_cast<BYTE>(r >> 8);
    out[3 * i + 2] = static_cast<BYTE>(r >> 16);
  }
}

// 16.16 gains from `from` towards `to`, stepped per sample.
void PlainRamp16(SHORT* b, LONG n, uint32_t from, uint32_t to) {
  // The gain carries 16 more fraction bits than its 16.16 ends, so that small steps are not lost.
  // From 0 to 65536 over 1048576 samples the step is 4096, which raises the 16.16 gain by 1 every
  // 16 samples. Widening `to` before the subtraction lets a falling ramp give a negative step. n
  // must not be zero.
  const int64_t step = ((static_cast<int64_t>(to) - from) << 16) / n;
  int64_t g = static_cast<int64_t>(from) << 16;
  for (LONG i = 0; i < n; ++i, g += step) {
    const int64_t y = (b[i] * (g >> 16)) >> 16;
    b[i] = static_cast<SHORT>(y > 32767 ? 32767 : (y < -32768 ? -32768 : y));
  }
}

// Computes the gain from the index rather than adding up steps, so rounding errors do not build up
// along the ramp. The last sample gets one step less than `to`.
void PlainRampFloat(float* b, LONG n, float from, float to) {
  const float step = (to - from) / static_cast<float>(n);
  for (LONG i = 0; i < n; ++i) b[i] *= from + step * static_cast<float>(i);
}

void PlainAdd16(const SHORT* s, SHORT* d, LONG n) {
  for (LONG i = 0; i < n; ++i) {
    // The sum is formed as an int, so 30000 + 30000 = 60000 is seen whole and clamped to 32767
    // rather than wrapping.
    const int v = d[i] + s[i];
    d[i] = static_cast<SHORT>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  }
}

void PlainAddFloat(const float* s, float* d, LONG n) {
  for (LONG i = 0; i < n; ++i) d[i] += s[i];
}

// Linear interpolation of stereo frames on a 16.16 phase.
void PlainResample(SHORT* out, const SHORT* in, LONG outFrames, uint32_t step) {
  // The upper bits of pos number the input frame and the low 16 are the fraction towards the next
  // one. At step 98304 (1.5) output frame 3 is at 4.5, halfway between input frames 4 and 5. The
  // input must therefore hold one frame beyond the last position.
  uint64_t pos = 0;
  for (LONG f = 0; f < outFrames; ++f, pos += step) {
    const size_t i = static_cast<size_t>(pos >> 16);
    const int t = static_cast<int>(pos & 0xFFFF);
    for (int c = 0; c < 2; ++c) {
      const int a = in[2 * i + c], b = in[2 * i + 2 + c];
      out[2 * f + c] = static_cast<SHORT>(a + (((b - a) * t) >> 16));
    }
  }
}

// ---- The 10-minute file against sox ------------------------------------------------

int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The top byte is widened before its shift because 0x80 or more moved up by 24 does not fit an
// int. The bytes 44 AC 00 00 give 44100.
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// The float samples of a WAV file (format 3, 32 bits), or empty.
std::vector<float> ReadFloatWav(const std::string& path) {
  // Walks the chunks up to "data" and passes over the rest, "fmt " included, so the caller must
  // know that the file holds 32-bit floats.
  std::vector<float> samples;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return samples;
  BYTE header[12];
  if (std::fread(header, 1, 12, f) == 12 && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0) {
    BYTE chunk[8];
    while (std::fread(chunk, 1, 8, f) == 8) {
      uint32_t size = Le32(chunk + 4);
      if (std::memcmp(chunk, "data", 4) == 0) {
        samples.resize(size / 4);
        // A short read empties the result, so the caller sees a failure instead of a partly filled
        // buffer.
        if (std::fread(samples.data(), 4, samples.size(), f) != samples.size()) samples.clear();
        break;
      }
      // Chunks are padded to an even length, so a chunk of 5 bytes is passed over with 6.
      if (std::fseek(f, size + (size & 1), SEEK_CUR) != 0) break;
    }
  }
  std::fclose(f);
  return samples;
}

// samples counts both channels together, and the header is fixed to 16-bit stereo at 44.1 kHz.
// Returns false if the file cannot be opened, the sample data is not written whole or closing
// fails.
bool WritePcm16Wav(const std::string& path, const SHORT* data, uint32_t samples) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto put32 = [&](uint32_t v) {
    BYTE b[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto put16 = [&](uint16_t v) {
    BYTE b[2] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const uint32_t bytes = samples * 2;
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
  // and 8 for the data header make 36.
  put32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(16);
  put16(1);
  put16(2);
  put32(44100);
  put32(44100 * 4);
  put16(4);
  put16(16);
  std::fwrite("data", 1, 4, f);
  put32(bytes);
  bool ok = std::fwrite(data, 2, samples, f) == samples;
  // fclose stands first so that the file is closed even after a failed write; it also reports
  // errors from flushing the last buffered bytes.
  return std::fclose(f) == 0 && ok;
}

// Times a whole conversion on both sides, from reading the float file to closing the 16-bit one;
// the sox time also includes starting its process. The better of two rounds counts. Failing to
// make the input leaves the comparison out without failing the program.
void FileAgainstSox() {
  const std::string dir = bench::TempFolder() + "mix_kernels";
  if (Run("mkdir -p '" + dir + "'") != 0) return;
  const std::string in = dir + "/in.wav", ours = dir + "/ours.wav", theirs = dir + "/sox.wav";
  if (Run("sox -n -r 44100 -c 2 -b 32 -e floating-point '" + in + "' synth 600 sine 440 sine 660 gain -1") != 0) {
    std::fprintf(stderr, "bench_mix_kernels: sox is not available; the file comparison is left out\n");
    Run("rm -rf '" + dir + "'");
    return;
  }
  double best = 1e30, bestSox = 1e30;
  for (int round = 0; round < 2; ++round) {
    // Reading, allocating, converting and writing all lie inside the timed span, because sox does
    // the same work in its run.
    auto start = Clock::now();
    std::vector<float> samples = ReadFloatWav(in);
    std::vector<SHORT> out(samples.size());
    FloatToPcm16Dither(out.data(), samples.data(), static_cast<LONG>(samples.size()));
    bool ok = !samples.empty() && WritePcm16Wav(ours, out.data(), static_cast<uint32_t>(out.size()));
    double t = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok) {
      std::fprintf(stderr, "bench_mix_kernels: the conversion of the test file failed\n");
      break;
    }
    best = std::fmin(best, t);
    start = Clock::now();
    if (Run("sox '" + in + "' -b 16 '" + theirs + "' dither") != 0) break;
    bestSox = std::fmin(bestSox, std::chrono::duration<double>(Clock::now() - start).count());
  }
  // A side that never finished still holds 1e30, so nothing is printed unless both have a time.
  // Seconds are turned into ms here.
  if (best < 1e30 && bestSox < 1e30) Print("FloatToPcm16Dither-10min-file", {best * 1000, bestSox * 1000}, "ms");
  Run("rm -rf '" + dir + "'");
}

}  // namespace

int main() {
  // Set before the first BuildDitherNoiseTable call below, as are the flags in the loop, so the
  // table is built with the settings in force.
  g_Settings.DitherBits = 0.5f;
  const std::vector<float> floats = FloatSignal();
  const std::vector<SHORT> shorts = ShortSignal();
  std::vector<SHORT> out16(kSamples);
  std::vector<BYTE> out24(3 * static_cast<size_t>(kSamples));

  for (LONG type : {1L, 3L}) {
    g_Settings.DitherFlags = type;
    BuildDitherNoiseTable();
    // Type 1 is compared with the plain loop without noise. For type 3 the plain loop reads the
    // same noise table that was just built.
    const float* noise = type == 1 ? nullptr : g_DitherNoise;
    Print("FloatToPcm16Dither-type" + std::to_string(type),
          Measure(
              [&] {
                FloatToPcm16Dither(out16.data(), floats.data(), kSamples);
                Clobber(out16.data());
              },
              [&] {
                PlainPcm16(out16.data(), floats.data(), kSamples, noise);
                Clobber(out16.data());
              },
              kSamples));
  }
  // Back to the type without noise, since PlainPcm24 adds none.
  g_Settings.DitherFlags = 1;
  Print("FloatToPcm24Dither", Measure(
                                  [&] {
                                    FloatToPcm24Dither(out24.data(), floats.data(), 0, 0, kSamples);
                                    Clobber(out24.data());
                                  },
                                  [&] {
                                    PlainPcm24(out24.data(), floats.data(), kSamples);
                                    Clobber(out24.data());
                                  },
                                  kSamples));

  // A copy, because the ramps work in place and shorts is still needed as input for the adds and
  // the resampler. Both sides go on scaling this one buffer, call after call.
  std::vector<SHORT> work16 = shorts;
  Print("GainRamp16", Measure(
                          [&] {
                            GainRamp16(work16.data(), kSamples, 0, 65536);
                            Clobber(work16.data());
                          },
                          [&] {
                            PlainRamp16(work16.data(), kSamples, 0, 65536);
                            Clobber(work16.data());
                          },
                          kSamples));
  // Ramps that keep the level (a falling one would take the buffer into
  // denormal numbers over the repetitions).
  std::vector<float> workF = floats;
  // The end gains match in proportion: 16386 / 16384 = 1.000122, the rise given to the plain loop.
  Print("GainRampFloat", Measure(
                             [&] {
                               GainRampFloat(workF.data(), kSamples, 16384.0f, 16386.0f, 65536.0f);
                               Clobber(workF.data());
                             },
                             [&] {
                               PlainRampFloat(workF.data(), kSamples, 1.0f, 1.000122f);
                               Clobber(workF.data());
                             },
                             kSamples));

  // Not cleared between calls, so the sums pile up and PlainAdd16 soon clamps the louder samples.
  std::vector<SHORT> dst16(kSamples, 0);
  Print("AddStereoBalanced16", Measure(
                                   [&] {
                                     AddStereoBalanced16(shorts.data(), dst16.data(), kSamples, 0, 0, FALSE);
                                     Clobber(dst16.data());
                                   },
                                   [&] {
                                     PlainAdd16(shorts.data(), dst16.data(), kSamples);
                                     Clobber(dst16.data());
                                   },
                                   kSamples));
  std::vector<float> dstF(kSamples, 0.0f);
  Print("AddStereoBalancedFloat", Measure(
                                      [&] {
                                        AddStereoBalancedFloat(floats.data(), dstF.data(), kSamples, 0, 0, FALSE);
                                        Clobber(dstF.data());
                                      },
                                      [&] {
                                        PlainAddFloat(floats.data(), dstF.data(), kSamples);
                                        Clobber(dstF.data());
                                      },
                                      kSamples));

  for (double speed : {0.5, 0.9, 1.5}) {
    // Four input frames are held back so that interpolation stays inside the buffer. At speed 0.5
    // this gives 524284 / 0.5 = 1048568 output frames; the last one lies at 524283.5 and reads
    // frame 524284 of 524288.
    const LONG outFrames = static_cast<LONG>((kSamples / 2 - 4) / speed);
    std::vector<SHORT> out(2 * static_cast<size_t>(outFrames));
    char name[64];
    std::snprintf(name, sizeof name, "ResampleLinear16Stereo-%.1f", speed);
    Print(name, Measure(
                    [&] {
                      // Built anew in each call, so every repetition starts from the same zeroed
                      // state and the start of the input.
                      LinearResampler st{};
                      st.lr_In = shorts.data();
                      st.lr_Out = out.data();
                      // The length is given in samples, two per frame, and the speed as a 16.16
                      // step: 0.5 becomes 32768.
                      ResampleLinear16Stereo(&st, 2 * outFrames, static_cast<LONG>(speed * 65536));
                      Clobber(out.data());
                    },
                    [&] {
                      PlainResample(out.data(), shorts.data(), outFrames, static_cast<uint32_t>(speed * 65536));
                      Clobber(out.data());
                    },
                    2.0 * outFrames));
  }

  // The file comparison sets our dithered conversion against sox's own dither, so noise is
  // switched on again and the table rebuilt first.
  g_Settings.DitherFlags = 3;
  BuildDitherNoiseTable();
  FileAgainstSox();
  return 0;
}
