// Small WAV files written for the checks, in the run's own temporary folder.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace wavefix {

inline std::string TempPath(const std::string& name) {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/" + name;
}

struct WavSpec {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  bool dataChunk = true;
  bool riffWave = true;
};

// A WAV file of `spec` holding `data` as its sample bytes.
inline void WriteWav(const std::string& path, const WavSpec& spec, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint16_t align = static_cast<uint16_t>(spec.channels * spec.bits / 8);
  const uint32_t dataBytes = spec.dataChunk ? static_cast<uint32_t>(data.size()) : 0;
  f.write(spec.riffWave ? "RIFF" : "RIFX", 4);
  u32(36 + dataBytes + (spec.dataChunk ? 0 : -8u));
  f.write(spec.riffWave ? "WAVE" : "AVI ", 4);
  f.write("fmt ", 4);
  u32(16);
  u16(spec.tag);
  u16(spec.channels);
  u32(spec.rate);
  u32(spec.rate * align);
  u16(align);
  u16(spec.bits);
  if (spec.dataChunk) {
    f.write("data", 4);
    u32(dataBytes);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
}

// 16-bit samples as bytes.
inline std::vector<uint8_t> Bytes16(const std::vector<int16_t>& s) {
  std::vector<uint8_t> b(s.size() * 2);
  std::memcpy(b.data(), s.data(), b.size());
  return b;
}

// A mono 16-bit sine of `frames` frames at `amplitude` of full scale.
inline std::vector<int16_t> Sine(double hz, double amplitude, int frames, int rate = 44100) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    s[i] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * 3.14159265358979323846 * hz * i / rate)));
  return s;
}

// Frame numbers as samples: frame i holds i (mod 32768), to tell where a read came from.
inline std::vector<int16_t> Ramp(int frames) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) s[i] = static_cast<int16_t>(i % 32768);
  return s;
}

// The 16-bit samples of a WAV file's data chunk.
inline std::vector<int16_t> ReadWav16(const std::string& path, int* channels = nullptr) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && channels) {
      uint16_t c;
      std::memcpy(&c, &bytes[at + 10], 2);
      *channels = c;
    }
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      std::vector<int16_t> s(n);
      std::memcpy(s.data(), &bytes[at + 8], n * 2);
      return s;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace wavefix
