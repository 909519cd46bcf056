// The audio file layer's rate-converting writer: ten minutes of 44.1 kHz
// 16-bit audio written at 48 kHz into a file, against numpy's linear
// interpolation of the same signal written to a file by the interpreter.
// Both are given in times real time (ten minutes of output over the time
// taken); the best of three rounds each. The file layer waits about two of
// its 16 ms ticks before every write, so the writer is given a 2 MB buffer.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kestrom/audiofiles/ResampledWrite.h"
#include "kestrom/platform/Files.h"

int main() {
  constexpr int kRounds = 3;
  constexpr int32_t kInputRate = 44100, kOutputRate = 48000;
  constexpr int32_t kSamples = kInputRate * 600;
  const double seconds = static_cast<double>(kSamples) / kInputRate;
  std::vector<int16_t> input(kSamples);
  for (int32_t i = 0; i < kSamples; ++i)
    input[i] = static_cast<int16_t>(20000 * std::sin(i * 0.031) + 5000 * std::sin(i * 0.0007));
  const std::string folder = bench::TempFolder();
  const std::string inputPath = folder + "bench-resampler-in.raw", outputPath = folder + "bench-resampler-out.raw";
  if (FILE* f = std::fopen(inputPath.c_str(), "wb")) {
    std::fwrite(input.data(), 2, input.size(), f);
    std::fclose(f);
  }

  double ours = 0;
  std::vector<int16_t> buffer(1 << 20);
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::remove(outputPath);
    FileSpec spec{};
    PathToFileSpec(outputPath.c_str(), &spec);
    if (FSpCreate(&spec) != 0 || FSpOpenRW(&spec, &OpenAudioFile()) != 0) {
      std::fprintf(stderr, "bench_resampler: cannot create %s\n", outputPath.c_str());
      return 1;
    }
    ResampleRecord record{0, kOutputRate, kInputRate, 0, static_cast<int32_t>(buffer.size())};
    const auto start = bench::Clock::now();
    const int result = WriteResampled(&record, buffer.data(), input.data(), kSamples);
    const double taken = bench::Seconds(start);
    FSClose(OpenAudioFile());
    OpenAudioFile() = 0;
    if (result != 1) {
      std::fprintf(stderr, "bench_resampler: the write failed\n");
      return 1;
    }
    ours = std::max(ours, seconds / taken);
  }

  const std::string command =
      "/usr/bin/python3 -c \"import sys,time\nimport numpy as np\n"
      "x = np.fromfile(sys.argv[1], dtype='<i2').astype(np.float64)\n"
      "best = 1e30\n"
      "for _ in range(" + std::to_string(kRounds) + "):\n"
      "    t = time.perf_counter()\n"
      "    at = np.arange(int((len(x) - 1) * " + std::to_string(kOutputRate) + " / " + std::to_string(kInputRate) +
      ") + 1) * (" + std::to_string(kInputRate) + " / " + std::to_string(kOutputRate) + ")\n"
      "    np.interp(at, np.arange(len(x)), x).astype('<i2').tofile(sys.argv[2])\n"
      "    best = min(best, time.perf_counter() - t)\n"
      "print(best)\" '" + inputPath + "' '" + outputPath + "'";
  double referenceSeconds = 0;
  if (FILE* p = popen(command.c_str(), "r")) {
    if (std::fscanf(p, "%lf", &referenceSeconds) != 1) referenceSeconds = 0;
    pclose(p);
  }
  std::filesystem::remove(inputPath);
  std::filesystem::remove(outputPath);
  if (referenceSeconds <= 0) {
    std::fprintf(stderr, "bench_resampler: numpy (python3-numpy) did not run\n");
    return 1;
  }
  const double reference = seconds / referenceSeconds;
  std::printf("bench resampler-44k1-to-48k: ours %.0f x real time, reference %.0f x real time, ratio %.2f\n", ours,
              reference, ours / reference);
  return 0;
}
