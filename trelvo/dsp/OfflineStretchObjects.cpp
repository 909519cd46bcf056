#include "trelvo/dsp/OfflineStretchObjects.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

#include "host/user/MessageBox.h"
#include "trelvo/app/OfflineObjects.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectFollow.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/dsp/BeatDetector.h"
#include "trelvo/dsp/OfflineStretch.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/dsp/TimeStretch.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipLinks.h"

using trelvo::dsp::g_StretchUnit;

namespace {

constexpr UINT kUndoResampling = 531, kUndoPitchShift = 532, kUndoTimeStretching = 533;

struct Item {
  PlayListEntry* object;
  SampleInfo* track;
  std::vector<std::pair<PlayListEntry*, SampleInfo*>> twins;  // the other channels over the same span
};

double RateOf(const PlayListEntry* o) { return o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0; }

// The object's section in object units: its source span, with a looped
// object's loop.
void Section(const PlayListEntry* o, LONG* lo, LONG* hi) {
  *lo = std::min(o->ple_SourceStart, o->ple_SourceEnd);
  *hi = std::max(o->ple_SourceStart, o->ple_SourceEnd);
  if (o->ple_Flags & OF_LOOP) {
    *lo = std::min(*lo, std::min(o->ple_LoopStart, o->ple_LoopEnd));
    *hi = std::max(*hi, std::max(o->ple_LoopStart, o->ple_LoopEnd));
  }
}

// The channel of `target` at the place the object's channel has in its
// source.
SampleInfo* SameChannel(ProjektInfo* source, const SampleInfo* si, ProjektInfo* target) {
  if (source == target) return const_cast<SampleInfo*>(si);
  size_t index = 0;
  for (SampleInfo* c = FirstEntry<SampleInfo>(&source->pi_Channels); c && c != si; c = NextEntry(c)) ++index;
  SampleInfo* first = FirstEntry<SampleInfo>(&target->pi_Channels);
  SampleInfo* c = first;
  for (size_t i = 0; c && i < index; ++i) c = NextEntry(c);
  return c ? c : first;
}

// The object plays the new material: its section, which began at `lo`
// object units, now begins at frame `at` of `target` and is `factor` times
// as long (`frames` frames); on its track it is as much longer, its fades
// with it.
void PlayNewMaterial(PlayListEntry* o, ProjektInfo* target, LONG at, LONG frames, LONG lo, double factor) {
  const double x = RateOf(o);
  const double base = at / x;
  // Never past the material's last frame.
  const LONG limit = static_cast<LONG>((static_cast<double>(at) + frames) / x);
  auto map = [&](LONG u) {
    return std::min(limit, static_cast<LONG>(std::lround(base + (static_cast<double>(u) - lo) * factor)));
  };
  SampleInfo* si = SameChannel(o->ple_PI, o->ple_SI, target);
  if (si != o->ple_SI) {
    if (o->ple_SI) UnLockSample(o->ple_SI);
    if (si) LockSample(si);
  }
  o->ple_PI = target;
  o->ple_SI = si;
  const LONG oldStart = o->ple_SourceStart;
  o->ple_SourceStart = map(o->ple_SourceStart);
  o->ple_SourceEnd = map(o->ple_SourceEnd);
  if (o->ple_Flags & OF_LOOP) {
    o->ple_LoopStart = map(o->ple_LoopStart);
    o->ple_LoopEnd = map(o->ple_LoopEnd);
  }
  if (o->ple_TimeStamp >= 0) o->ple_TimeStamp += o->ple_SourceStart - oldStart;
  o->ple_FadeInLength = static_cast<LONG>(std::lround(o->ple_FadeInLength * factor));
  o->ple_FadeOutLength = static_cast<LONG>(std::lround(o->ple_FadeOutLength * factor));
  o->ple_EndZeit = o->ple_StartZeit + static_cast<LONG>(std::lround((o->ple_EndZeit - o->ple_StartZeit) * factor));
  UpdateObjectPositions(o, 48, OP_SOURCE_SAMPLES);
}

// The selected objects that play an open wave project; an object over the
// same span of another channel of that project follows the first one.
std::vector<Item> SelectedItems(ProjektInfo* vip) {
  std::vector<Item> items;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (!(o->ple_Flags & OF_SELECTED) || !o->ple_PI || !o->ple_SI || !IsValidWaveProject(o->ple_PI) ||
          o->ple_PI->pi_Length <= 0)
        continue;
      Item* pair = nullptr;
      for (Item& it : items)
        if (it.object->ple_PI == o->ple_PI && it.object->ple_SI != o->ple_SI &&
            it.object->ple_SourceStart == o->ple_SourceStart && it.object->ple_SourceEnd == o->ple_SourceEnd &&
            it.object->ple_StartZeit == o->ple_StartZeit && it.object->ple_EndZeit == o->ple_EndZeit)
          pair = &it;
      if (pair)
        pair->twins.emplace_back(o, t);
      else
        items.push_back({o, t, {}});
    }
  return items;
}

UINT UndoTextOf(int effect) {
  return effect == 16 ? kUndoPitchShift : effect == 17 ? kUndoResampling : kUndoTimeStretching;
}

}  // namespace

int RunResampleEffectOnObjects(ProjektInfo* vip) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return 0;
  std::vector<Item> items = SelectedItems(vip);
  if (items.empty()) return 0;
  for (const Item& it : items)
    if (it.object->ple_SI->si_Bits <= 8) {
      MessageBoxText(LoadResString(kTextSixteenBitOnly,
                                   "This function is only available with 16-bit-projects! Convert the project first "
                                   "to 16 Bit!\n(Menu Special / Change Bit Resolution...)"),
                     MB_OK);
      return 0;
    }
  const int effect = RunResampleDialog(vip);
  if (effect != 15 && effect != 16 && effect != 17) return 0;
  StopPlayback(1);
  // The length factor the dialog left: the stored factor for the phase
  // vocoder, the engine's own for the other algorithms; pitch shifting
  // keeps the length.
  const double resa = g_Settings.ResaFaktor;
  const double factor =
      effect == 16 ? 1.0 : (g_StretchSettings.Algorithm == 2 ? resa : g_StretchUnit.params.timeFactor);
  if (!(factor > 0.0) || !(resa > 0.0)) return 0;
  bool follow = IsFollowMode(vip) != 0;
  // Locked objects that the objects' new ends would move: the question of
  // the edits that move what follows (cancel, don't move, ignore the lock).
  if (follow && factor != 1.0) {
    LONG from = INT32_MAX;
    for (const Item& it : items) from = std::min(from, it.object->ple_EndZeit);
    const int answer = CheckLockedObjectsConflict(vip, 0, INT32_MAX, from, 0);
    if (answer == 2) {
      trelvo::dsp::FreeStretchUnit(&g_StretchUnit);
      trelvo::dsp::FreeBeatBuffers();
      return 0;
    }
    if (answer == 1) follow = false;
  }
  const bool waveEdit = (vip->pi_Status & PS_STANDS_FOR_WAVE) != 0;
  SampleInfo* firstTrack = FirstEntry<SampleInfo>(&vip->pi_Channels);
  // The later objects first: what follows an object has moved before the
  // objects ahead of it take their turn.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& l, const Item& r) { return l.object->ple_StartZeit > r.object->ple_StartZeit; });
  int done = 0;
  LONG rangeStart = INT32_MAX, rangeEnd = INT32_MIN;
  {
    OfflineEffectRun run;
    for (Item& it : items) {
      if (g_KeepRunning.load() == 0) break;
      PlayListEntry* o = it.object;
      ProjektInfo* source = o->ple_PI;
      LONG lo = 0, hi = 0;
      Section(o, &lo, &hi);
      const double x = RateOf(o);
      const LONG a = std::clamp<LONG>(static_cast<LONG>(lo * x), 0, source->pi_Length);
      const LONG b = std::clamp<LONG>(static_cast<LONG>(hi * x), 0, source->pi_Length);
      if (a >= b) continue;
      const LONG length = b - a;
      const LONG frames = effect == 16 ? length : static_cast<LONG>(length * factor);
      if (frames <= 0) continue;
      // Pitch shifting needs scratch room behind its result.
      const LONGLONG room = effect == 16 ? static_cast<LONGLONG>(length * (1.0 / resa + 1.0)) + 2 : frames + 2LL;
      bool made = false;
      ProjektInfo* target = ObjectEffectTarget(vip, source, static_cast<LONG>(room), &made);
      if (!target) break;
      const LONG at = target->pi_Length;
      auto dropTarget = [&] {
        if (made)
          CloseAndDeleteProject(target);
        else
          SetProjectLength(target, at);
      };
      if (!SetProjectLength(target, at + room)) {
        dropTarget();
        break;
      }
      const int ran =
          effect == 16 ? ApplyPitchShift(target, source, a, b, at) : ApplyTimeStretch(target, source, a, b, at);
      if (!ran || g_KeepRunning.load() == 0) {
        dropTarget();
        break;
      }
      SetProjectLength(target, static_cast<LONGLONG>(at) + frames);
      BuildProjectSubSamples(target, at, frames);
      // What the object covered on its track before.
      const LONG start = o->ple_StartZeit, oldEnd = o->ple_EndZeit;
      std::vector<SampleInfo*> tracks{it.track};
      for (const auto& [twin, track] : it.twins)
        if (std::find(tracks.begin(), tracks.end(), track) == tracks.end()) tracks.push_back(track);
      const bool moves = follow && factor != 1.0;
      // On the first track the markers inside the object stretch with it
      // where the markers behind it move.
      std::vector<PlayListEntry*> inside;
      if (moves && std::find(tracks.begin(), tracks.end(), firstTrack) != tracks.end())
        for (auto* m = FirstEntry<PlayListEntry>(&vip->pi_Markers); m; m = NextEntry(m))
          if (m->ple_StartZeit > start && m->ple_StartZeit < oldEnd) inside.push_back(m);
      PlayNewMaterial(o, target, at, frames, lo, factor);
      for (const auto& [twin, track] : it.twins) PlayNewMaterial(twin, target, at, frames, lo, factor);
      const LONG delta = o->ple_EndZeit - oldEnd;
      if (moves && delta != 0) {
        for (SampleInfo* t : tracks) ShiftObjectsFrom(vip, t, delta, oldEnd);
        for (PlayListEntry* m : inside) {
          const LONG width = m->ple_EndZeit - m->ple_StartZeit;
          m->ple_StartZeit = start + static_cast<LONG>(std::lround((m->ple_StartZeit - start) * factor));
          m->ple_EndZeit = m->ple_StartZeit + width;
        }
        // A wave file edited as objects is as long as what it plays.
        if (waveEdit && delta < 0) ChangeProjectLength(vip, static_cast<LONGLONG>(vip->pi_Length) + delta, 0);
      }
      if (o->ple_EndZeit > vip->pi_Length) ChangeProjectLength(vip, o->ple_EndZeit, 0);
      for (SampleInfo* t : tracks) UpdateTrackOverlaps(vip, t);
      target->pi_SelectedRange = nullptr;
      target->pi_RangeInfo.ri_Left = at;
      target->pi_RangeInfo.ri_Right = at + frames;
      SetEffectMarker(target, at, effect);
      ++target->pi_Changes;
      target->pi_Edited = 1;
      // A companion is kept on disk at once, so that the VIP finds it.
      const SampleInfo* kept = FirstEntry<SampleInfo>(&target->pi_Channels);
      if (target != source && kept && (kept->si_Flags & SI_FILE)) SaveProject(target, 0, 0, 0, 0);
      RedrawVipsUsingProject(target, 0);
      rangeStart = std::min(rangeStart, o->ple_StartZeit);
      rangeEnd = std::max(rangeEnd, o->ple_EndZeit);
      ++done;
    }
  }
  trelvo::dsp::FreeStretchUnit(&g_StretchUnit);
  trelvo::dsp::FreeBeatBuffers();
  EndProgress();
  g_KeepRunning = 1;
  if (!done) {
    RedrawProject(vip);
    return 0;
  }
  // In a wave file edited as objects the range is what was processed, at
  // its new length, as in a wave project.
  if (waveEdit && rangeStart < rangeEnd) {
    vip->pi_SelectedRange = nullptr;
    vip->pi_RangeInfo.ri_Left = rangeStart;
    vip->pi_RangeInfo.ri_Right = rangeEnd;
  }
  ++vip->pi_Changes;
  SaveUndoSnapshot(vip, UndoTextOf(effect), 0, 0);
  RedrawTimeRulers(vip);
  RedrawProject(vip);
  return 1;
}

void ReplaceVipSpanMarkers(ProjektInfo* source, ProjektInfo* vip, LONG start, LONG end) {
  if (!source || !vip || vip->pi_Type != PROJECT_VIP || start > end) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  if (!first) return;
  for (auto* o = FirstEntry<PlayListEntry>(&first->si_Objects); o; o = NextEntry(o)) {
    if (o->ple_PI != source) continue;
    const double x = RateOf(o);
    const LONG s = static_cast<LONG>(start / x), e = static_cast<LONG>(end / x);
    if (o->ple_SourceStart > s || o->ple_SourceEnd < e) continue;
    DeleteMarkers(vip, o->ple_StartZeit + s - o->ple_SourceStart, o->ple_StartZeit + e - o->ple_SourceStart + 1,
                  nullptr, -1, 0, 0);
  }
  MirrorMarkersIntoVip(source, vip, start, end);
  RedrawTimeRulers(vip);
  RedrawProject(vip);
}
