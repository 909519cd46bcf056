/*
 * Changes wave projects or swaps them for others while the objects that play them keep to the same
 * sound. The operations find those objects by walking the open VIPs in g_GlobalInfo, change or
 * replace the samples, and then convert the objects' positions to match. VIPs that are not open
 * are not reached. After cutting or halving, the affected VIPs also lose their undo steps through
 * Forget, because old positions no longer fit the material. HasFloatSourceInSpan only looks and
 * changes nothing.
 */
#include "trelvo/arrange/UnusedMaterial.h"

#include <algorithm>
#include <vector>

#include "trelvo/app/DocCommands.h"
#include "trelvo/app/FileCommands.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SampleMoves.h"
#include "trelvo/arrange/TimeEdits.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/HalveSamples.h"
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

// The VIP is kept beside the object so that its change count and undo steps can be dealt with
// afterwards. Both are plain pointers into the lists and hold only while no object is removed.
struct User {
  ProjektInfo* vip;
  PlayListEntry* object;
};

// Values per sample position: a two-channel record stores both channels interleaved, so positions
// are doubled for CopySampleData.
LONG Interleave(const SampleInfo* c) { return c->si_Channels == 2 ? 2 : 1; }
// A factor of zero or less counts as 1, which also keeps the later division by the rate valid.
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
  // Object positions times the rate factor give positions in the wave: a start of 1000 at factor
  // 0.5 is wave sample 500.
  LONGLONG a = static_cast<LONGLONG>(o->ple_SourceStart * r), b = static_cast<LONGLONG>(o->ple_SourceEnd * r);
  if (o->ple_Flags & OF_LOOP) {
    // A looping object may start before its loop or inside it, so the earlier of the two starts
    // counts. Its end is the loop end, whatever the source end says.
    a = std::min<LONGLONG>(a, static_cast<LONGLONG>(o->ple_LoopStart * r));
    b = static_cast<LONGLONG>(o->ple_LoopEnd * r);
  }
  // The margin is cut off at both ends of the wave, so a span does not reach outside it.
  return {std::max<LONGLONG>(0, a - kUnusedMaterialMargin), std::min<LONGLONG>(length, b + kUnusedMaterialMargin)};
}

// The spans merged into disjoint ones in order.
std::vector<Span> Merge(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.start < y.start; });
  std::vector<Span> out;
  for (const Span& s : spans) {
    if (s.end <= s.start) continue;
    // Touching spans are joined too, as the end is exclusive: 0-100, 80-150 and 150-200 become
    // 0-200, while 300-400 stays apart. Sorting first makes it enough to compare with the last
    // span.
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
  // With spans 100-200 and 500-600, position 550 has 100 + 300 = 400 samples removed before it. A
  // position before the first span gives 0.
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
  // The caller's vector itself is sorted and freed of duplicates; HalveVip relies on this when it
  // goes through the VIPs again.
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
    // Both channels get the union of their spans. If they were cut differently, left and right
    // would no longer line up.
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
      // A channel that no object plays keeps its full length, so a wave project without users is
      // not emptied.
      if (spans[i].empty()) {
        newLength = std::max(newLength, length);
        continue;
      }
      SampleInfo* c = channels[i];
      const LONG k = Interleave(c);
      LONGLONG removed = 0, previousEnd = 0, kept = 0;
      for (const Span& s : spans[i]) {
        removed += s.start - previousEnd;
        // Spans move towards the front in rising order, so each copy writes over material already
        // moved or dropped. With spans 100-200 and 500-600 the first goes to 0 and the second to
        // 100, and 200 samples are kept.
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
      // The start is taken without the margin. It lies inside the object's own merged span, so the
      // gaps before it are exactly what the material moved by.
      const LONGLONG playedStart = static_cast<LONGLONG>(o->ple_SourceStart * r);
      // Divided by the rate to get back to object units: 400 wave samples removed at factor 0.5
      // shift the object by 800.
      const LONG shift = static_cast<LONG>(RemovedBefore(spans[i], playedStart) / r);
      if (shift) {
        MoveObjectBy(o, -shift);
        // The loop points are positions in the source as well and have to move by the same amount.
        if (o->ple_Flags & OF_LOOP) {
          o->ple_LoopStart -= shift;
          o->ple_LoopEnd -= shift;
        }
      }
      // Added even without a shift, since the VIP's undo steps may hold objects that played
      // material which is now gone.
      vips.push_back(u.vip);
    }
  Forget(vips);
  SetProjectLength(project, newLength);
  for (SampleInfo* c = FirstEntry<SampleInfo>(&project->pi_Channels); c; c = NextEntry(c))
    for (DisplayInfo& di : c->si_Displays) {
      // The old view could lie past the new end, so the displays show the whole shortened wave.
      di.di_FirstSample = 0;
      di.di_LastSample = static_cast<LONG>(newLength);
    }
  BuildProjectSubSamples(project, 0, newLength);
  ++project->pi_Changes;
  UpdateProjectStatusText(project);
  RedrawProject(project);
  return static_cast<LONG>(newLength);
}

namespace {

// The warning before the operations that change every wave project a VIP
// plays and keep no undo step.
bool WarnAboutPhysicalChanges() {
  // A non-zero answer means go on; callers ask before they touch anything.
  return TwoReq("This operation changes all physical projects and may take a long time!\n"
                "If multiple VIPs access the same physical projects all VIPs must be opened to avoid data loss!\n"
                "Undo is not available after this operation. ",
                21247, 21248, nullptr) != 0;
}

// The index in the result is the channel number, by which ReplaceObjectSource matches old and new
// channels.
std::vector<SampleInfo*> ChannelList(ProjektInfo* p) {
  std::vector<SampleInfo*> v;
  for (SampleInfo* c = FirstEntry<SampleInfo>(&p->pi_Channels); c; c = NextEntry(c)) v.push_back(c);
  return v;
}

// Every object of every open VIP that plays the wave project.
std::vector<User> ObjectsPlaying(const ProjektInfo* wave) {
  std::vector<User> users;
  if (!g_GlobalInfo) return users;
  for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if (o->ple_PI == wave) users.push_back({v, o});
  return users;
}

}  // namespace

LONG ReplaceObjectSource(ProjektInfo* oldProject, ProjektInfo* newProject, LONG offset, int ask) {
  if (!oldProject || !newProject || oldProject == newProject) return 0;
  // Checked before the question, so the user is not asked about a project that no object uses.
  bool used = false;
  for (SampleInfo* c = FirstEntry<SampleInfo>(&oldProject->pi_Channels); c; c = NextEntry(c))
    if (c->si_Users > 0) used = true;
  if (!used) return 0;
  if (ask) {
    const std::string text = host::Format("Project '%s' is used by virtual projects!\nChange objects to new project?",
                                          oldProject->pi_Name);
    if (!TwoReq(text.c_str(), 21458, 21459, nullptr)) return 0;
  }
  const std::vector<SampleInfo*> from = ChannelList(oldProject), to = ChannelList(newProject);
  std::vector<ProjektInfo*> changed;
  LONG moved = 0;
  for (const User& u : ObjectsPlaying(oldProject)) {
    PlayListEntry* o = u.object;
    // An object on the second old channel goes to the second new one. Where the new project has no
    // such channel, the object stays on its old source and is not counted.
    const size_t at = static_cast<size_t>(std::find(from.begin(), from.end(), o->ple_SI) - from.begin());
    if (at >= from.size() || at >= to.size()) {
      MessageBoxText("Trouble while Changing Objects", MB_OK);
      continue;
    }
    // The order matters: the old channel is released while ple_SI still points to it, and the new
    // one is locked after the switch, so that the locks follow the object.
    UnLockSample(o->ple_SI);
    o->ple_SI = to[at];
    o->ple_PI = newProject;
    LockSample(o->ple_SI);
    // The offset is where the old material begins in the new project, so all source positions move
    // by it: with 500, a start of 100 becomes 600.
    o->ple_SourceStart += offset;
    o->ple_SourceEnd += offset;
    o->ple_LeftBorder += offset;
    o->ple_RightBorder += offset;
    UpdateObjectPositions(o, 48, OP_SOURCE_SAMPLES);
    // A negative time stamp is left alone, so that the offset cannot turn it into a position.
    if (o->ple_TimeStamp >= 0) o->ple_TimeStamp += offset;
    o->ple_LoopStart += offset;
    o->ple_LoopEnd += offset;
    changed.push_back(u.vip);
    ++moved;
  }
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  for (ProjektInfo* v : changed) ++v->pi_Changes;
  return moved;
}

int HalveVip(ProjektInfo* vip) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return 0;
  if (!WarnAboutPhysicalChanges()) return 0;
  // Collected without duplicates, because a wave played by several objects must be halved just
  // once.
  std::vector<ProjektInfo*> waves;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_PI && std::find(waves.begin(), waves.end(), o->ple_PI) == waves.end()) waves.push_back(o->ple_PI);
  std::vector<ProjektInfo*> vips;
  for (ProjektInfo* w : waves) {
    const LONG oldLength = w->pi_Length;
    // A wave that could not be halved is passed over together with its objects, whose positions
    // still fit it.
    if (!HalveWaveSamples(w)) continue;
    // The wave project's own sections, ranges and markers stay on their
    // material.
    AdjustPositionsForEdit(w, oldLength, 0, 0, EDIT_HALVED, 0.5, 0, 1);
    for (const User& u : ObjectsPlaying(w)) {
      PlayListEntry* o = u.object;
      // Whole-number division, so 1001 becomes 500. Source positions, places on the track and
      // fades are halved together to keep their proportions.
      for (LONG* v : {&o->ple_SourceStart, &o->ple_SourceEnd, &o->ple_StartZeit, &o->ple_EndZeit, &o->ple_DrawEnd,
                      &o->ple_Hotspot, &o->ple_FadeInLength, &o->ple_FadeOutLength, &o->ple_LoopStart,
                      &o->ple_LoopEnd, &o->ple_LeftBorder, &o->ple_RightBorder})
        *v /= 2;
      UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
      vips.push_back(u.vip);
    }
  }
  Forget(vips);
  // Starts and ends have changed, so the overlaps are worked out anew, once per VIP after Forget
  // has dropped the duplicates.
  for (ProjektInfo* v : vips)
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t)) UpdateTrackOverlaps(v, t);
  const LONG oldLength = vip->pi_Length;
  vip->pi_Length = oldLength / 2;
  // Length and rate are halved together, so the playing time stays: 480000 samples at 48000 and
  // 240000 at 24000 both last ten seconds. The lower bound of 1 keeps the rate from becoming zero.
  SetProjectSampleRate(vip, std::max<LONG>(1, vip->pi_Rate / 2));
  AdjustPositionsForEdit(vip, 0, 0, 0, EDIT_HALVED, 0.5, 1, 1);
  HalveEnvelopePositions(vip);
  ++vip->pi_Changes;
  RedrawProject(vip);
  return 1;
}

int RemoveUnusedMaterialAll() {
  if (!WarnAboutPhysicalChanges()) return 0;
  if (!g_GlobalInfo) return 1;
  // The list is copied first, so the loop does not depend on it while the projects are being
  // changed.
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
      // Both borders count as inside: an object that ends exactly at the start of the span, or
      // begins exactly at its end, is still looked at.
      if (o->ple_StartZeit > to || o->ple_EndZeit < from || !o->ple_PI) continue;
      // The first channel stands for the whole wave project, and the search stops at the first one
      // with 32 bits.
      const SampleInfo* first = FirstEntry<SampleInfo>(&o->ple_PI->pi_Channels);
      if (first && first->si_Bits == 32) return true;
    }
  return false;
}
