// The audio file layer's rate-converting writer: ten minutes of 44.1 kHz
// 16-bit audio written at 48 kHz into a file in 2 MB pieces, against
// libsamplerate's linear converter on the same samples writing the same
// pieces with fwrite, in the same run. Both are given in times real time
// (ten minutes of input over the time taken, file writes included); the best
// of three rounds each, the two sides in turn. The file layer waits about two
// of its 16 ms ticks before every write: that part of ours is timed on its
// own and follows on stderr.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kestrom/audiofiles/ResampledWrite.h"
#include "kestrom/platform/Files.h"

#include <samplerate.h>

int main() {
  constexpr int kRounds = 3;
  constexpr int32_t kInputRate = 44100, kOutputRate = 48000;
  constexpr int32_t kSamples = kInputRate * 600;
  const double seconds = static_cast<double>(kSamples) / kInputRate;
  std::vector<int16_t> input(kSamples);
  for (int32_t i = 0; i < kSamples; ++i)
    input[i] = static_cast<int16_t>(20000 * std::sin(i * 0.031) + 5000 * std::sin(i * 0.0007));
  const std::string folder = bench::TempFolder();
  const std::string outputPath = folder + "bench-resampler-out.raw";

  const std::string peerPath = folder + "bench-resampler-peer.raw";
  std::vector<int16_t> buffer(1 << 20);
  std::vector<float> peerIn(kSamples), peerOut(buffer.size());
  std::vector<int16_t> peerPiece(buffer.size());
  double ours = 0, reference = 0;
  long outputSamples = 0, peerSamples = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::remove(outputPath);
    FileSpec spec{};
    PathToFileSpec(outputPath.c_str(), &spec);
    if (FSpCreate(&spec) != 0 || FSpOpenRW(&spec, &OpenAudioFile()) != 0) {
      std::fprintf(stderr, "bench_resampler: cannot create %s\n", outputPath.c_str());
      return 1;
    }
    ResampleRecord record{0, kOutputRate, kInputRate, 0, static_cast<int32_t>(buffer.size())};
    auto start = bench::Clock::now();
    const int result = WriteResampled(&record, buffer.data(), input.data(), kSamples);
    double taken = bench::Seconds(start);
    FSClose(OpenAudioFile());
    OpenAudioFile() = 0;
    if (result != 1) {
      std::fprintf(stderr, "bench_resampler: the write failed\n");
      return 1;
    }
    outputSamples = record.filePosition;
    ours = std::max(ours, seconds / taken);

    // The peer: the same samples through libsamplerate's linear converter,
    // each buffer of output written to its file as it fills.
    start = bench::Clock::now();
    FILE* out = std::fopen(peerPath.c_str(), "wb");
    SRC_STATE* state = nullptr;
    int error = 0;
    if (out) state = src_new(SRC_LINEAR, 1, &error);
    bool ok = out && state;
    peerSamples = 0;
    if (ok) {
      src_short_to_float_array(input.data(), peerIn.data(), kSamples);
      SRC_DATA data{};
      data.data_in = peerIn.data();
      data.input_frames = kSamples;
      data.src_ratio = static_cast<double>(kOutputRate) / kInputRate;
      while (ok) {
        data.data_out = peerOut.data();
        data.output_frames = static_cast<long>(peerOut.size());
        data.end_of_input = 1;
        if (src_process(state, &data) != 0) ok = false;
        if (data.output_frames_gen == 0) break;
        src_float_to_short_array(peerOut.data(), peerPiece.data(), static_cast<int>(data.output_frames_gen));
        ok = ok && std::fwrite(peerPiece.data(), 2, static_cast<size_t>(data.output_frames_gen), out) ==
                       static_cast<size_t>(data.output_frames_gen);
        peerSamples += data.output_frames_gen;
        data.data_in += data.input_frames_used;
        data.input_frames -= data.input_frames_used;
      }
    }
    if (state) src_delete(state);
    if (out && std::fclose(out) != 0) ok = false;
    taken = bench::Seconds(start);
    if (!ok) {
      std::fprintf(stderr, "bench_resampler: libsamplerate's conversion failed (%s)\n", src_strerror(error));
      return 1;
    }
    reference = std::max(reference, seconds / taken);
  }
  // Both made the same length of output (give or take the last sample).
  if (std::labs(outputSamples - peerSamples) > 2 || outputSamples < kSamples) {
    std::fprintf(stderr, "bench_resampler: %ld samples written, the peer %ld\n", outputSamples, peerSamples);
    return 1;
  }
  // The file layer's wait before each of our writes, alone.
  const long writes = (outputSamples + static_cast<long>(buffer.size()) - 1) / static_cast<long>(buffer.size());
  const auto waitStart = bench::Clock::now();
  for (long i = 0; i < writes; ++i) DiskAccessWait(static_cast<int32_t>(2 * buffer.size()));
  const double waits = bench::Seconds(waitStart);
  std::filesystem::remove(peerPath);
  std::filesystem::remove(outputPath);
  std::printf("bench resampler-44k1-to-48k: ours %.0f x real time, reference %.0f x real time, ratio %.2f\n", ours,
              reference, ours / reference);
  std::fflush(stdout);
  std::fprintf(stderr, "(of ours, the file layer's wait before its %ld writes: %.3f s of %.3f s)\n", writes, waits,
               seconds / ours);
  return 0;
}
