// Remove unused Samples: the spans of a wave project that no object of an
// open virtual project plays are cut out of it, and the objects' source
// positions follow, so that the project keeps only the material in use.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/WaveRangeEdits.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using Span = std::pair<LONG, LONG>;

// What the objects of every open VIP play of the project, merged, in
// project frames (an object's source positions times its rate factor).
std::vector<Span> UsedSpans(ProjektInfo* wave) {
  std::vector<Span> spans;
  if (!g_GlobalInfo) return spans;
  for (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
        if (o->ple_PI != wave) continue;
        const double r = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
        double a = o->ple_SourceStart * r, b = o->ple_SourceEnd * r;
        if ((o->ple_Flags & OF_LOOP) && o->ple_LoopEnd > o->ple_LoopStart && o->ple_LoopStart >= 0) {
          a = std::min<double>(a, o->ple_LoopStart);
          b = std::max<double>(b, o->ple_LoopEnd);
        }
        const LONG from = std::max<LONG>(0, static_cast<LONG>(std::floor(a)));
        const LONG to = std::min<LONG>(wave->pi_Length, static_cast<LONG>(std::ceil(b)));
        if (to > from) spans.emplace_back(from, to);
      }
  std::sort(spans.begin(), spans.end());
  std::vector<Span> merged;
  for (const Span& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

// A hard-disk project whose sample file is open for reading only.
bool IsReadOnlySource(ProjektInfo* wave) {
  SampleInfo* first = FirstEntry<SampleInfo>(&wave->pi_Channels);
  return first && (first->si_TrackFlags & TF_READ_ONLY);
}

}  // namespace

LONG RemoveUnusedSamples(ProjektInfo* wave) {
  if (!wave || !IsValidWaveProject(wave) || wave->pi_Length <= 0) return 0;
  // A project that no VIP plays keeps all of its samples: nothing tells
  // which of them are wanted.
  if (!FindVipUsingProject(wave)) return 0;
  const std::vector<Span> used = UsedSpans(wave);
  std::vector<Span> gaps;
  LONG at = 0;
  for (const Span& s : used) {
    if (s.first > at) gaps.emplace_back(at, s.first);
    at = std::max(at, s.second);
  }
  if (at < wave->pi_Length) gaps.emplace_back(at, wave->pi_Length);
  const RangeInfo saved = wave->pi_RangeInfo;
  LONG removed = 0;
  // From the end, so that the gaps before stay where they are.
  for (auto g = gaps.rbegin(); g != gaps.rend(); ++g) {
    wave->pi_RangeInfo.ri_Left = g->first;
    wave->pi_RangeInfo.ri_Right = g->second;
    if (!DeleteWaveRange(wave, 21378, 0)) break;
    removed += g->second - g->first;
  }
  wave->pi_RangeInfo = saved;
  wave->pi_RangeInfo.ri_Left = wave->pi_RangeInfo.ri_Right = 0;
  RedrawProject(wave);
  return removed;
}

int RemoveUnusedSamplesOfVip(ProjektInfo* vip) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return 0;
  std::vector<ProjektInfo*> sources;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_PI && IsValidWaveProject(o->ple_PI) && !IsReadOnlySource(o->ple_PI) &&
          std::find(sources.begin(), sources.end(), o->ple_PI) == sources.end())
        sources.push_back(o->ple_PI);
  if (sources.empty()) return 0;
  if (!TwoReq("Remove the samples that no object plays from every wave project of this virtual project?", 501,
              21368, nullptr))
    return 0;
  for (ProjektInfo* w : sources) RemoveUnusedSamples(w);
  return 1;
}
