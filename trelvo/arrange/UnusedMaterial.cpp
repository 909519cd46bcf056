#include "trelvo/arrange/UnusedMaterial.h"

#include <algorithm>
#include <vector>

#include "trelvo/app/DocCommands.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SampleMoves.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

constexpr UINT kTextCutting = 21303;

struct Span {
  LONGLONG start, end;  // source samples, end exclusive
};

struct User {
  ProjektInfo* vip;
  PlayListEntry* object;
};

LONG Interleave(const SampleInfo* c) { return c->si_Channels == 2 ? 2 : 1; }
double Rate(const PlayListEntry* o) { return o->ple_RateFactor > 0 ? o->ple_RateFactor : 1.0; }

// Every object of an open VIP that plays the channel.
std::vector<User> UsersOf(const ProjektInfo* wave, const SampleInfo* channel) {
  std::vector<User> users;
  if (!g_GlobalInfo) return users;
  for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if (o->ple_PI == wave && o->ple_SI == channel) users.push_back({v, o});
  return users;
}

// The used span of an object with the margins, within the source.
Span UsedSpan(const PlayListEntry* o, LONGLONG length) {
  const double r = Rate(o);
  LONGLONG a = static_cast<LONGLONG>(o->ple_SourceStart * r), b = static_cast<LONGLONG>(o->ple_SourceEnd * r);
  if (o->ple_Flags & OF_LOOP) {
    a = std::min<LONGLONG>(a, static_cast<LONGLONG>(o->ple_LoopStart * r));
    b = static_cast<LONGLONG>(o->ple_LoopEnd * r);
  }
  return {std::max<LONGLONG>(0, a - kUnusedMaterialMargin), std::min<LONGLONG>(length, b + kUnusedMaterialMargin)};
}

// The spans merged into disjoint ones in order.
std::vector<Span> Merge(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.start < y.start; });
  std::vector<Span> out;
  for (const Span& s : spans) {
    if (s.end <= s.start) continue;
    if (!out.empty() && s.start <= out.back().end)
      out.back().end = std::max(out.back().end, s.end);
    else
      out.push_back(s);
  }
  return out;
}

// The material removed before a source position: the gaps before the span
// that holds it.
LONGLONG RemovedBefore(const std::vector<Span>& spans, LONGLONG position) {
  LONGLONG removed = 0, previousEnd = 0;
  for (const Span& s : spans) {
    if (s.start > position) break;
    removed += s.start - previousEnd;
    previousEnd = s.end;
  }
  return removed;
}

// Each VIP whose objects were re-pointed counts as modified once and loses
// its undo steps (they hold the old source positions).
void Forget(std::vector<ProjektInfo*>& vips) {
  std::sort(vips.begin(), vips.end());
  vips.erase(std::unique(vips.begin(), vips.end()), vips.end());
  for (ProjektInfo* v : vips) {
    ++v->pi_Changes;
    ClearUndoSnapshots(v, 1);
  }
}

}  // namespace

LONG RemoveUnusedMaterial(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_WAVE) return 0;
  const LONGLONG length = project->pi_Length;
  std::vector<SampleInfo*> channels;
  std::vector<std::vector<Span>> spans;
  for (SampleInfo* c = FirstEntry<SampleInfo>(&project->pi_Channels); c; c = NextEntry(c)) {
    channels.push_back(c);
    std::vector<Span> used;
    for (const User& u : UsersOf(project, c)) used.push_back(UsedSpan(u.object, length));
    spans.push_back(used);
  }
  // The two channels of a stereo pair keep the same spans.
  if (channels.size() == 2) {
    spans[1].insert(spans[1].end(), spans[0].begin(), spans[0].end());
    spans[0] = spans[1];
  }
  for (auto& s : spans) s = Merge(s);
  LONGLONG newLength = 0;
  {
    // A move stopped half-way would leave the channels unlike each other
    // and the objects pointing at the wrong material: Escape waits.
    UninterruptedMoves uninterrupted;
    for (size_t i = 0; i < channels.size(); ++i) {
      if (spans[i].empty()) {
        newLength = std::max(newLength, length);
        continue;
      }
      SampleInfo* c = channels[i];
      const LONG k = Interleave(c);
      LONGLONG removed = 0, previousEnd = 0, kept = 0;
      for (const Span& s : spans[i]) {
        removed += s.start - previousEnd;
        if (removed > 0) CopySampleData(c, c, s.start * k, (s.start - removed) * k, (s.end - s.start) * k, kTextCutting, 0);
        kept += s.end - s.start;
        previousEnd = s.end;
      }
      newLength = std::max(newLength, kept);
    }
  }
  if (newLength == length) return static_cast<LONG>(length);
  // The objects follow their material.
  std::vector<ProjektInfo*> vips;
  for (size_t i = 0; i < channels.size(); ++i)
    for (const User& u : UsersOf(project, channels[i])) {
      PlayListEntry* o = u.object;
      const double r = Rate(o);
      const LONGLONG playedStart = static_cast<LONGLONG>(o->ple_SourceStart * r);
      const LONG shift = static_cast<LONG>(RemovedBefore(spans[i], playedStart) / r);
      if (shift) {
        MoveObjectBy(o, -shift);
        if (o->ple_Flags & OF_LOOP) {
          o->ple_LoopStart -= shift;
          o->ple_LoopEnd -= shift;
        }
      }
      vips.push_back(u.vip);
    }
  Forget(vips);
  SetProjectLength(project, newLength);
  for (SampleInfo* c = FirstEntry<SampleInfo>(&project->pi_Channels); c; c = NextEntry(c))
    for (DisplayInfo& di : c->si_Displays) {
      di.di_FirstSample = 0;
      di.di_LastSample = static_cast<LONG>(newLength);
    }
  BuildProjectSubSamples(project, 0, newLength);
  ++project->pi_Changes;
  UpdateProjectStatusText(project);
  RedrawProject(project);
  return static_cast<LONG>(newLength);
}

int RemoveUnusedMaterialAll() {
  if (!TwoReq("This operation changes all physical projects and may take a long time!\n"
              "If multiple VIPs access the same physical projects all VIPs must be opened to avoid data loss!\n"
              "Undo is not available after this operation. ",
              21247, 21248, nullptr))
    return 0;
  if (!g_GlobalInfo) return 1;
  std::vector<ProjektInfo*> waves;
  for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) waves.push_back(w);
  for (ProjektInfo* w : waves)
    if (CheckProjectWritable(w, 1, 1)) RemoveUnusedMaterial(w);
  return 1;
}

bool HasFloatSourceInSpan(ProjektInfo* vip, LONG from, LONG to) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return false;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (o->ple_StartZeit > to || o->ple_EndZeit < from || !o->ple_PI) continue;
      const SampleInfo* first = FirstEntry<SampleInfo>(&o->ple_PI->pi_Channels);
      if (first && first->si_Bits == 32) return true;
    }
  return false;
}
