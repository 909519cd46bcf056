// The built-in effects over 10 minutes of float stereo at 44.1 kHz (pink
// noise made by sox) in 4096-frame blocks, each against the sox effect of
// the same kind on the same file, in one run: the compressor against
// compand, the echoes against echo, the reverb against reverb, the
// parametric and graphic EQs against equalizer, the stereo enhancer
// and karaoke against remix with the same channel mix. Both sides are timed
// the same way, from the file to the processed samples: ours reads and
// decodes the 16-bit WAV into float blocks and runs the effect over them,
// sox is the wall time of "sox in.wav -t null - EFFECT". ratio = sox / ours,
// above 1 is faster. Lines "bench NAME: ours X s, reference Y s, ratio R".
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"

namespace {

constexpr LONG kRate = 44100;
constexpr long kSeconds = 600;
constexpr DWORD kBlockBytes = 4096 * 8;

struct Case {
  const char* name;
  LONG type;
  std::vector<std::pair<LONG, float>> set;
  std::string sox;
};

// The WAV's 16-bit samples (its data chunk) into `work` as float,
// then the effect over them in blocks; the seconds taken, or -1 when the file
// could not be read or the effect changed nothing.
double Ours(const Case& c, const std::string& wav, const std::vector<float>& input, std::vector<float>& work) {
  CAudioEffect* e = CreateAudioEffect(c.type);
  if (!e) return -1.0;
  e->SwitchOn(1, 0, 0);
  for (const auto& [id, value] : c.set) e->SetParameterValueById(id, value, 1, 0);
  e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  e->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, FORMAT_FLOAT_STEREO);
  e->LocalPlayStart();
  auto* b = reinterpret_cast<BYTE*>(work.data());
  const DWORD total = static_cast<DWORD>(work.size() * 4);
  std::vector<SHORT> pcm(work.size());
  const auto start = bench::Clock::now();
  bool read = false;
  if (FILE* f = std::fopen(wav.c_str(), "rb")) {
    unsigned char chunk[12];
    bool found = std::fread(chunk, 1, 12, f) == 12 && std::memcmp(chunk, "RIFF", 4) == 0;
    while (found && std::fread(chunk, 1, 8, f) == 8 && std::memcmp(chunk, "data", 4) != 0) {
      const long size = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<long>(chunk[7]) << 24;
      found = std::fseek(f, size + (size & 1), SEEK_CUR) == 0;
    }
    read = found && std::fread(pcm.data(), 2, pcm.size(), f) == pcm.size();
    std::fclose(f);
  }
  for (size_t i = 0; i < pcm.size(); ++i) work[i] = pcm[i] * (1.0f / 32768.0f);
  for (DWORD at = 0; at < total; at += kBlockBytes) e->DoEffect(b + at, std::min(kBlockBytes, total - at));
  const double seconds = bench::Seconds(start);
  e->LocalPlayStop();
  e->GlobalPlayStop();
  e->CloseEffect();
  // The file was read whole and something was done to the audio.
  return read && std::memcmp(work.data(), input.data(), input.size() * 4) != 0 ? seconds : -1.0;
}

double Sox(const std::string& wav, const std::string& effect) {
  const auto start = bench::Clock::now();
  if (!bench::Sh("sox " + wav + " -t null - " + effect)) return -1.0;
  return bench::Seconds(start);
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  const std::string wav = dir + "bench-builtin-effects.wav", raw = dir + "bench-builtin-effects.raw";
  const std::string make = "sox -n -r 44100 -c 2 -b 16 " + wav + " synth " + std::to_string(kSeconds) + " pinknoise gain -6";
  if (!bench::Sh(make) || !bench::Sh("sox " + wav + " -t raw -e signed -b 16 " + raw)) {
    std::fprintf(stderr, "bench builtin_effects: sox could not make the input\n");
    return 1;
  }
  std::vector<SHORT> pcm(2 * static_cast<size_t>(kSeconds) * kRate);
  {
    std::ifstream f(raw, std::ios::binary);
    f.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    if (static_cast<size_t>(f.gcount()) != pcm.size() * 2) {
      std::fprintf(stderr, "bench builtin_effects: the input is short\n");
      return 1;
    }
  }
  std::remove(raw.c_str());
  std::vector<float> input(pcm.size()), work(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) input[i] = pcm[i] / 32768.0f;
  pcm.clear();
  pcm.shrink_to_fit();

  const std::string tenBands =
      "equalizer 60 1q 3.3 equalizer 170 1q 3.3 equalizer 310 1q 1.5 equalizer 600 1q 0 equalizer 800 1q 0 "
      "equalizer 1000 1q 0 equalizer 3000 1q 1.5 equalizer 6000 1q 1.5 equalizer 12000 1q 3.3 equalizer 16000 1q 5.2";
  const Case cases[] = {
      {"compressor", 85, {}, "compand 0.02,0.1 6:-60,-60,-6,-3 0 -90 0.02"},
      {"echo_2_repeats", 47, {{2, 2.0f}, {1, 22050.0f}}, "echo 0.8 0.9 250 0.6 500 0.36"},
      {"delay_line", 50, {{1, 22050.0f}}, "echos 0.8 0.9 250 0.6"},
      {"multi_tap", 55, {}, "echo 0.8 0.9 115 0.3 175 0.25 222 0.2 285 0.15 390 0.1"},
      {"reverb", 25, {}, "reverb 50 50 100"},
      {"parametric_eq", 121, {{1, 12.0f}}, "equalizer 2000 1q 12"},
      {"graphic_eq", 101, {}, tenBands},
      // "enhance" 150: each side less half the other, times 1 + 0.5 / 3.
      {"enhancer", 171, {{0, 150.0f}}, "remix 1v1.1666667,2v-0.5833333 2v1.1666667,1v-0.5833333"},
      // "enhance" 200 (the default): each side less the other, times 4 / 3.
      {"karaoke", 172, {}, "remix 1v1.3333333,2v-1.3333333 2v1.3333333,1v-1.3333333"},
  };
  int failed = 0;
  for (const Case& c : cases) {
    Case run = c;
    if (c.type == 101) {
      // "Loudness", the bands of the sox line.
      const float gains[10] = {3.3f, 3.3f, 1.5f, 0, 0, 0, 1.5f, 1.5f, 3.3f, 5.2f};
      for (LONG i = 0; i < 10; ++i) run.set.push_back({i, gains[i]});
    }
    const double ours = Ours(run, wav, input, work);
    const double sox = Sox(wav, c.sox);
    if (ours <= 0.0 || sox <= 0.0) {
      std::fprintf(stderr, "bench builtin_%s: %s\n", c.name, ours <= 0.0 ? "the effect changed nothing" : "sox failed");
      ++failed;
      continue;
    }
    std::printf("bench builtin_%s: ours %.3f s, reference %.3f s, ratio %.2f\n", c.name, ours, sox, sox / ours);
    std::fflush(stdout);
  }
  std::remove(wav.c_str());
  return failed ? 1 : 0;
}
