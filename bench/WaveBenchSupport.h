// RAM wave projects for the editor's effect benchmarks: a stereo project
// made from interleaved samples, and its samples read back.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/VPointer.h"

namespace bench {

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
