// 16-bit PCM WAV files for the edit tests: written from samples, and the
// samples of a file's "data" chunk read back (files sox wrote included).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wavfiles {

// A 44.1 kHz 16-bit WAV of interleaved samples.
inline void WriteWav(const std::string& path, const std::vector<int16_t>& data, int channels) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(data.size() * 2);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(44100);
  u32(44100 * 2 * channels);
  u16(static_cast<uint16_t>(2 * channels));
  u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(data.data()), bytes);
}

// The 16-bit samples of a WAV's "data" chunk (cut to the file's end).
inline std::vector<int16_t> WavSamples(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  for (size_t p = 12; p + 8 <= all.size();) {
    uint32_t size = 0;
    std::memcpy(&size, &all[p + 4], 4);
    if (std::memcmp(&all[p], "data", 4) == 0) {
      size = static_cast<uint32_t>(std::min<size_t>(size, all.size() - p - 8));
      std::vector<int16_t> v(size / 2);
      std::memcpy(v.data(), &all[p + 8], v.size() * 2);
      return v;
    }
    p += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace wavfiles
