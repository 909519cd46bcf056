/*
 * Finds the nearest snap target as a signed distance that is handed from step to step. SnapDelta
 * starts from the project length, lets every track improve that distance through SnapDeltaOnTrack,
 * then adds the project markers and finally either the range borders or the markers of the source
 * projects. The candidates all pass through Offer, which alone decides whether the best changes,
 * so the order of the steps settles ties.
 */
#include "trelvo/arrange/SnapTargets.h"

#include <cstdlib>

#include "trelvo/app/DocCommands.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr LONG kMouseModeNoLoopSnap = 0x2000;

// Distances arrive in 64 bits, so the difference of two far apart positions cannot wrap. One is
// narrowed only when it is smaller in size than `best`, and therefore fits a LONG.
void Offer(LONG& best, LONGLONG distance) {
  if (std::llabs(distance) < std::llabs(static_cast<LONGLONG>(best))) best = static_cast<LONG>(distance);
}

// The loop repetition boundaries of a loop object nearest to the position,
// before and after it, within the object's extent.
void OfferLoopBoundaries(LONG& best, const PlayListEntry* o, LONG position) {
  const LONGLONG length = static_cast<LONGLONG>(o->ple_LoopEnd) - o->ple_LoopStart;
  // An empty or reversed loop offers nothing; a length of 0 would also divide by zero below.
  if (length <= 0) return;
  // Where the loop starts on the track: the start moved back by the part of
  // the source before the loop start.
  const LONGLONG origin = static_cast<LONGLONG>(o->ple_StartZeit) - o->ple_SourceStart + o->ple_LoopStart;
  // Division rounds towards zero, so k is lowered for a position before the origin that is not on
  // a boundary. With start 1000, source start 50 and a loop from 200 to 500, the origin is 1150.
  // Position 1100 then gives k = -1 and the boundaries 850 and 1150; 850 lies before the object
  // and is dropped, 1150 offers +50.
  LONGLONG k = (position - origin) / length;
  if (position - origin < 0 && (position - origin) % length) --k;
  for (LONGLONG at : {origin + k * length, origin + (k + 1) * length})
    if (at >= o->ple_StartZeit && at <= o->ple_EndZeit) Offer(best, at - position);
}

bool ShowsAudioMarkers(const ProjektInfo* p, LONG display) {
  return ((p->pi_Flags & 0x100000) && display != 0) || (DrawModeExtras(p) & 0x1);
}

LONG DisplayOfPlace(ProjektInfo* p, const DisplayInfo* place, SampleInfo** track) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
    for (LONG d = 0; d < 3; ++d)
      if (&t->si_Displays[d] == place) {
        *track = t;
        return d;
      }
  // Without a match `track` keeps the caller's value, which is null in SnapDelta.
  return GetCurrentDisplay(p);
}

}  // namespace

LONG SnapDeltaOnTrack(ProjektInfo* project, SampleInfo* track, LONG position, LONG best, DWORD mask, int borderMode,
                      int noLoops) {
  if (!track) return best;
  const bool loops = !noLoops && !(GetMouseMode(project) & kMouseModeNoLoopSnap);
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    if (!(o->ple_Flags & mask)) {
      if (borderMode) {
        Offer(best, static_cast<LONGLONG>(GetObjectPosition(o, OP_LEFT_BORDER, OP_ARRANGEMENT)) - position);
        Offer(best, static_cast<LONGLONG>(GetObjectPosition(o, OP_RIGHT_BORDER, OP_ARRANGEMENT)) - position);
      } else {
        Offer(best, static_cast<LONGLONG>(o->ple_StartZeit) - position);
        Offer(best, static_cast<LONGLONG>(o->ple_EndZeit) - position);
      }
      if (o->ple_Hotspot > 0) Offer(best, static_cast<LONGLONG>(o->ple_StartZeit) + o->ple_Hotspot - position);
    }
    if (loops && (o->ple_Flags & OF_LOOP)) OfferLoopBoundaries(best, o, position);
  }
  Offer(best, -static_cast<LONGLONG>(position));
  return best;
}

LONG SnapDelta(ProjektInfo* project, const DisplayInfo* place, LONG position, DWORD mask, int borderMode, int withRange,
               LONG position2, const PlayListEntry* object) {
  if (!project) return 0;
  // This is also the result when no target is nearer, so a caller can get the project length back
  // as the distance.
  LONG best = project->pi_Length;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    best = SnapDeltaOnTrack(project, t, position, best, mask, borderMode, withRange);
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m))
    if (!(m->ple_Flags & kMarkerNoSnap)) Offer(best, static_cast<LONGLONG>(m->ple_StartZeit) - position2);
  if (!withRange) {
    SampleInfo* track = nullptr;
    const LONG display = DisplayOfPlace(project, place, &track);
    // The track holding the object replaces the one found from `place`, but the display number
    // still comes from `place`. An object found on no track leaves the track null, and no source
    // markers are offered.
    if (object) {
      track = nullptr;
      for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && !track; t = NextEntry(t))
        for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
          if (o == object) track = t;
    }
    if (track && ShowsAudioMarkers(project, display))
      for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
        if (!o->ple_PI) continue;
        // A factor of 0 or less counts as 1. A marker at 48000 with factor 2 lies at 24000; with
        // source start 4000 and track start 10000 the target is 30000.
        const float rate = o->ple_RateFactor > 0 ? o->ple_RateFactor : 1.0f;
        for (auto* m = FirstEntry<PlayListEntry>(&o->ple_PI->pi_Markers); m; m = NextEntry(m)) {
          const LONGLONG at = static_cast<LONGLONG>(m->ple_StartZeit / rate);
          if (at < o->ple_SourceStart || at > o->ple_SourceEnd) continue;
          Offer(best, at + o->ple_StartZeit - o->ple_SourceStart - position2);
        }
      }
  } else {
    Offer(best, static_cast<LONGLONG>(project->pi_RangeInfo.ri_Left) - position);
    Offer(best, static_cast<LONGLONG>(project->pi_RangeInfo.ri_Right) - position);
  }
  return best;
}

LONG GetFirstSelectedStart(ProjektInfo* project) {
  if (!project) return 0;
  LONG start = project->pi_Length;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if ((o->ple_Flags & OF_SELECTED) && o->ple_StartZeit < start) start = o->ple_StartZeit;
  return start;
}
