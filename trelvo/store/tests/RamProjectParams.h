// Parameters of a RAM project for the tests and fuzzers: one-channel 16-bit
// records at 44100 Hz.
#pragma once

#include <cstdio>
#include <string>

#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

inline ProjectParams RamProjectParams(LONG kind, LONG channels, LONG length, const char* name,
                                      const std::string& folder, LONG templateIndex = 0, LONG visible = 1) {
  ProjectParams p{};
  p.pp_Kind = kind;
  p.pp_Channels = channels;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = length;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  p.pp_Visible = visible;
  p.pp_TemplateIndex = templateIndex;
  std::snprintf(p.pp_Name, sizeof p.pp_Name, "%s", name);
  std::snprintf(p.pp_Folder, sizeof p.pp_Folder, "%s/", folder.c_str());
  return p;
}
