// The built-in effects over 10 minutes of float stereo at 44.1 kHz (pink
// noise made by sox) in 4096-frame blocks, each against the sox effect of
// the same kind on the same file, in one run: the compressor against
// compand, the echoes against echo, the reverb against reverb, the
// parametric and graphic EQs against equalizer, the enhancer and karaoke
// against oops. Ours is the processing time of the blocks, sox's the wall
// time of "sox in.wav -t null - EFFECT" (its reading of the file included);
// ratio = sox / ours, above 1 is faster. Lines "bench NAME: ours X s,
// reference Y s, ratio R".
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

double Ours(const Case& c, const std::vector<float>& input, std::vector<float>& work) {
  CAudioEffect* e = CreateAudioEffect(c.type);
  if (!e) return -1.0;
  e->SwitchOn(1, 0, 0);
  for (const auto& [id, value] : c.set) e->SetParameterValueById(id, value, 1, 0);
  e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  e->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, FORMAT_FLOAT_STEREO);
  e->LocalPlayStart();
  std::memcpy(work.data(), input.data(), input.size() * 4);
  auto* b = reinterpret_cast<BYTE*>(work.data());
  const DWORD total = static_cast<DWORD>(work.size() * 4);
  const auto start = bench::Clock::now();
  for (DWORD at = 0; at < total; at += kBlockBytes) e->DoEffect(b + at, std::min(kBlockBytes, total - at));
  const double seconds = bench::Seconds(start);
  e->LocalPlayStop();
  e->GlobalPlayStop();
  e->CloseEffect();
  // Something was done to the audio.
  return std::memcmp(work.data(), input.data(), input.size() * 4) == 0 ? -1.0 : seconds;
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
      {"enhancer", 171, {}, "oops"},
      {"karaoke", 172, {}, "oops"},
  };
  int failed = 0;
  for (const Case& c : cases) {
    Case run = c;
    if (c.type == 101) {
      // "Loudness", the bands of the sox line.
      const float gains[10] = {3.3f, 3.3f, 1.5f, 0, 0, 0, 1.5f, 1.5f, 3.3f, 5.2f};
      for (LONG i = 0; i < 10; ++i) run.set.push_back({i, gains[i]});
    }
    const double ours = Ours(run, input, work);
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
