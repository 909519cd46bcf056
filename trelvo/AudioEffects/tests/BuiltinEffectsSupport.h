// What the tests of the built-in effects share: test signals, an effect
// opened for playing in a given format and fed in blocks, and the numpy
// models of builtin_effects_model.py run on the same input.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "trelvo/AudioEffects/RealtimeEffects.h"

namespace fxbuiltin {

// Interleaved stereo 16-bit signals of `frames` frames.
inline std::vector<SHORT> Sine16(size_t frames, double hz, double amplitude, double rightHz = 0.0) {
  std::vector<SHORT> s(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    s[2 * i] = static_cast<SHORT>(std::lrint(amplitude * std::sin(2.0 * M_PI * hz * i / 44100.0)));
    s[2 * i + 1] = static_cast<SHORT>(std::lrint(amplitude * std::sin(2.0 * M_PI * (rightHz ? rightHz : hz) * i / 44100.0 + 0.7)));
  }
  return s;
}

// Uniform noise of the given peak (a fixed generator: the same every run).
inline std::vector<SHORT> Noise16(size_t frames, int peak, unsigned seed = 12345) {
  std::vector<SHORT> s(2 * frames);
  for (SHORT& v : s) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<SHORT>(static_cast<int>((seed >> 8) % (2u * peak + 1)) - peak);
  }
  return s;
}

// Zeros with one sample of `value` at sample index `at`.
inline std::vector<SHORT> Impulse16(size_t frames, SHORT value, size_t at = 0) {
  std::vector<SHORT> s(2 * frames, 0);
  s[at] = value;
  return s;
}

inline std::vector<SHORT> Concat(std::vector<SHORT> a, const std::vector<SHORT>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 16-bit samples as floats (exact: k / 32768).
inline std::vector<float> ToFloat(const std::vector<SHORT>& s) {
  std::vector<float> f(s.size());
  for (size_t i = 0; i < s.size(); ++i) f[i] = s[i] / 32768.0f;
  return f;
}

// A factory-built effect, switched on, with the given format code as input
// and output, playing; closed with its play stopped.
class Playing {
 public:
  explicit Playing(LONG type, LONG format = FORMAT_INT16_STEREO, bool on = true)
      : effect(CreateAudioEffect(type)), format_(format) {
    if (!effect) return;
    if (on) effect->SwitchOn(1, 0, 0);
    effect->GlobalPlayStart();
    Start();
  }
  // A local play start in the format (a stop forgets it).
  void Start() {
    effect->SetFormatProperty(PROPERTY_INPUT_FORMAT, format_);
    effect->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, format_);
    effect->LocalPlayStart();
  }
  ~Playing() {
    if (!effect) return;
    effect->LocalPlayStop();
    effect->GlobalPlayStop();
    effect->CloseEffect();
  }
  Playing(const Playing&) = delete;
  Playing& operator=(const Playing&) = delete;

  void Set(LONG id, float value) { effect->SetParameterValueById(id, value, 1, 0); }

  // Runs DoEffect over the samples in blocks of `blockBytes`.
  template <typename T>
  void Process(std::vector<T>& samples, DWORD blockBytes = 4096) {
    auto* b = reinterpret_cast<BYTE*>(samples.data());
    const DWORD total = static_cast<DWORD>(samples.size() * sizeof(T));
    for (DWORD at = 0; at < total; at += blockBytes) effect->DoEffect(b + at, std::min(blockBytes, total - at));
  }

  CAudioEffect* effect;

 private:
  LONG format_;
};

// The model's output for the input (16-bit or float samples), with
// parameters "name=value ...".
template <typename T>
std::vector<T> Model(const std::string& kind, const std::vector<T>& in, const std::string& params) {
  const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  const std::string src = dir + "/model-in.raw", dst = dir + "/model-out.raw";
  {
    std::ofstream f(src, std::ios::binary);
    f.write(reinterpret_cast<const char*>(in.data()), static_cast<std::streamsize>(in.size() * sizeof(T)));
  }
  std::remove(dst.c_str());
  const std::string command =
      "/usr/bin/python3 " TEST_SOURCE_DIR "/builtin_effects_model.py " + kind + " " + src + " " + dst + " " + params;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<T> out(in.size());
  std::ifstream f(dst, std::ios::binary);
  f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(T)));
  EXPECT_EQ(static_cast<size_t>(f.gcount()), out.size() * sizeof(T)) << command;
  return out;
}

// The first index where two 16-bit blocks differ, -1 when they agree.
inline long FirstDifference(const std::vector<SHORT>& a, const std::vector<SHORT>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return -1;
}

inline double MaxDifference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 1e9;
  double m = 0.0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(static_cast<double>(a[i]) - b[i]));
  return m;
}

}  // namespace fxbuiltin
