// Reading the headers of 2000 audio files (WAVE and AIFF, mono and stereo,
// some with loop chunks) with the sequencer's header parser, against soxi
// reading the headers of the same files in one run. The file layer waits
// 16 to 32 ms before every uncached read (one per header, the read cache
// serves the rest), so our figure is bounded by that wait.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/platform/Files.h"

namespace AF = AudioFileField;

int main() {
  const std::string dir = bench::TempFolder();
  if (dir.empty()) return 1;
  constexpr int kFiles = 2000;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    const bool wave = i % 2 == 0;
    const std::string name = "f" + std::to_string(i) + (wave ? ".wav" : ".aif");
    FileSpec spec{};
    PathToFileSpec((dir + name).c_str(), &spec);
    FileRef ref = 0;
    if (CreateAudioFileWithHeader(&spec, &ref, 2000 + i, 44100, wave ? kTypeWAVE : kTypeAIFF, nullptr, true, 16,
                                  1 + i % 3 / 2) != 0) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      return 1;
    }
    if (wave && i % 4 == 0) AppendSmplChunk(nullptr, 0, 2000, 100, 1000, 60, 44100, ref);
    FSClose(ref);
    names.push_back(name);
  }
  std::vector<uint8_t> record(kNewAudioFileRecSize);
  int32_t frames = 0;
  double ours = 1e9;
  for (int pass = 0; pass < 1; ++pass) {
    const auto t0 = bench::Clock::now();
    frames = 0;
    for (const std::string& name : names) {
      std::memset(record.data(), 0, record.size());
      uint8_t* r = record.data();
      std::memcpy(r + AF::Name, name.c_str(), name.size());
      SetAF32(r, AF::Count, 1);
      FileSpec spec{};
      PathToFileSpec((dir + name).c_str(), &spec);
      FileRef ref = 0;
      if (FSpOpenRead(&spec, &ref) != 0) return 1;
      SetAF16(r, AF::FileRef, ref);
      if (ReadAudioFileHeader(r, nullptr, kQuietHeaderRead) != 1) return 1;
      frames += AF32(r, AF::Frames);
      FSClose(ref);
    }
    ours = std::min(ours, bench::Seconds(t0));
  }
  std::string command = "cd '" + dir + "' && soxi -s";
  for (const std::string& name : names) command += " " + name;
  double reference = 1e9;
  for (int pass = 0; pass < 3; ++pass) {
    const auto t0 = bench::Clock::now();
    if (!bench::Sh(command)) {
      std::fprintf(stderr, "soxi failed\n");
      return 1;
    }
    reference = std::min(reference, bench::Seconds(t0));
  }
  if (frames <= 0) return 1;
  std::printf("bench audio-headers-2000-files: ours %.0f files/s, reference %.0f files/s, ratio %.4f\n",
              kFiles / ours, kFiles / reference, reference / ours);
  return 0;
}
