// RAM wave projects for the editor's effect benchmarks: a stereo project
// made from interleaved samples, and its samples read back; a WAV file's
// samples read as they lie in its data chunk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/VPointer.h"

namespace bench {

// The samples of a WAV file's data chunk as values of type T (the caller
// knows the file's sample format); empty when there is no data chunk.
template <typename T>
std::vector<T> ReadWavData(const std::string& wav) {
  std::ifstream f(wav, std::ios::binary);
  char id[4];
  uint32_t size = 0;
  if (!f.read(id, 4) || std::string(id, 4) != "RIFF" || !f.seekg(12)) return {};
  while (f.read(id, 4) && f.read(reinterpret_cast<char*>(&size), 4)) {
    if (std::string(id, 4) == "data") {
      std::vector<T> v(size / sizeof(T));
      if (!f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)))) return {};
      return v;
    }
    f.seekg(size + (size & 1), std::ios::cur);
  }
  return {};
}

// A RAM wave project of interleaved stereo samples of `bits` (16 or 32) at
// `rate`; null when it could not be made.
template <typename Sample>
ProjektInfo* StereoRamWave(const std::vector<Sample>& interleaved, const std::string& folder, const char* name,
                           LONG rate, int bits = 16) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = rate;
  p.pp_Sample.sp_Length = static_cast<LONG>(interleaved.size() / 2);
  p.pp_Sample.sp_Bits = bits;
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  std::snprintf(p.pp_Name, sizeof p.pp_Name, "%s", name);
  std::snprintf(p.pp_Folder, sizeof p.pp_Folder, "%s", folder.c_str());
  ProjektInfo* w = CreateProjekt(&p);
  if (!w) return nullptr;
  VPointer* out = CreatePointer(FirstEntry<SampleInfo>(&w->pi_Channels), 0, VP_WRITE, __FILE__, __LINE__, 0);
  if (!out) return nullptr;
  for (Sample v : interleaved) WriteSample(out, v);
  FreeVPointer(out, __FILE__, __LINE__);
  return w;
}

// Every sample of the project's first record, interleaved as stored.
inline std::vector<float> ProjectSamples(ProjektInfo* w) {
  SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels);
  std::vector<float> v(static_cast<size_t>(si->si_Length));
  VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  for (float& x : v) x = ReadSample(r);
  FreeVPointer(r, __FILE__, __LINE__);
  return v;
}

}  // namespace bench
