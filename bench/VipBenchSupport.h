// What the benchmarks of virtual projects share: a project of stereo tracks,
// each playing one source from its start at unity gain and centre.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace bench {

// `tracks` tracks of `length` frames (0: as long as the longest source),
// track i playing sources[i % sources.size()] for as long as both last.
inline ProjektInfo* OneObjectPerTrack(const char* name, int tracks, const std::vector<ProjektInfo*>& sources,
                                      LONG length = 0) {
  if (sources.empty()) return nullptr;
  if (length <= 0)
    for (ProjektInfo* s : sources) length = std::max(length, s->pi_Length);
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = tracks;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = length;
  params.pp_Sample.sp_Bits = 16;
  params.pp_TemplateIndex = 6;
  std::snprintf(params.pp_Name, sizeof params.pp_Name, "%s", name);
  ProjektInfo* v = CreateProjekt(&params);
  if (!v) return nullptr;
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t), ++i) {
    t->si_TrackIndex = i;
    ProjektInfo* src = sources[static_cast<size_t>(i) % sources.size()];
    PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
    if (!o) return nullptr;
    o->ple_SI = FirstEntry<SampleInfo>(&src->pi_Channels);
    o->ple_PI = src;
    o->ple_StartZeit = 0;
    o->ple_EndZeit = std::min(length, src->pi_Length);
    o->ple_SourceStart = 0;
    o->ple_SourceEnd = o->ple_EndZeit;
    o->ple_TimeStamp = -1;
    LockSample(o->ple_SI);
    InsertObjectSorted(o, t);
    t->si_Volume = 32767;
    t->si_Pan = 0;
  }
  return v;
}

}  // namespace bench
