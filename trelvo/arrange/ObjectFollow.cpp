/*
 * Moves the objects behind a position when others make room or close up, and finds locked objects
 * that stand in the way. CheckLockedObjectsConflict runs FindLockedObjectAfter over a range of
 * tracks and asks the user; ShiftObjectsFrom does the moving on one track and checks no locks
 * itself.
 */
#include "trelvo/arrange/ObjectFollow.h"

#include <algorithm>

#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr UINT kTextConflict = 21440;
constexpr UINT kTextDontMove = 21441;
constexpr UINT kTextCancel = 21368;
constexpr UINT kTextIgnoreLock = 21442;

// A lock counts only while the setting that disables moving is on.
bool LockedAndFixed(const PlayListEntry* o) {
  return (o->ple_Flags & OF_LOCKED) && (static_cast<DWORD>(g_Settings.Flags) & kDisableMovingFlag);
}

}  // namespace

int IsFollowMode(const ProjektInfo* project) {
  // Such a project goes by its type alone; the object mode setting is not consulted.
  if (project && (project->pi_Status & PS_STANDS_FOR_WAVE)) return project->pi_Type == PROJECT_VIP ? 1 : 0;
  return (g_Settings.ObjectMode & OBJECT_MODE_FOLLOW) ? 1 : 0;
}

int ShiftObjectsFrom(ProjektInfo* project, SampleInfo* track, LONG delta, LONG position) {
  if (!project || !track || delta == 0) return 0;
  bool moved = false;
  LONG furthest = 0;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    // The start decides: with position 1000 and delta 200, an object at 900 to 1100 stays, one at
    // 1000 to 1500 goes to 1200 to 1700.
    if (o->ple_StartZeit < position) continue;
    MoveObjectOnTrack(o, delta);
    furthest = std::max(furthest, o->ple_EndZeit);
    moved = true;
  }
  // Markers belong to the project, so tying them to the first track moves them once when several
  // tracks are shifted in turn.
  if (track == FirstEntry<SampleInfo>(&project->pi_Channels))
    for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) {
      if (m->ple_StartZeit < position) continue;
      m->ple_StartZeit += delta;
      m->ple_EndZeit += delta;
      furthest = std::max(furthest, m->ple_StartZeit);
      moved = true;
    }
  // The project only grows here; a negative delta does not shorten it.
  if (furthest > project->pi_Length) ChangeProjectLength(project, furthest, 0);
  return moved ? 1 : 0;
}

int FindLockedObjectAfter(ProjektInfo* project, SampleInfo* track, LONG position, LONG* outPosition, DWORD flags) {
  if (!track) return 0;
  const bool stopAtGap =
      g_Settings.ObjectMode == OBJECT_MODE_STOP_AT_GAP && !(project && (project->pi_Status & PS_STANDS_FOR_WAVE));
  const PlayListEntry* previous = nullptr;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; previous = o, o = NextEntry(o)) {
    if (o->ple_StartZeit >= position) {
      if (LockedAndFixed(o)) {
        if (outPosition) *outPosition = o->ple_StartZeit;
        return 1;
      }
      // The first gap ends the search, so locked objects beyond it do not count. The result is 0,
      // yet outPosition holds the start of the object after the gap.
      if (stopAtGap && previous && previous->ple_EndZeit < o->ple_StartZeit) {
        if (outPosition) *outPosition = o->ple_StartZeit;
        return 0;
      }
    } else if ((flags & 0x2000) && o->ple_EndZeit >= position && LockedAndFixed(o)) {
      // With 0x2000, a locked object that starts earlier but reaches the position counts too, and
      // its end is reported.
      if (outPosition) *outPosition = o->ple_EndZeit;
      return 1;
    }
  }
  return 0;
}

int CheckLockedObjectsConflict(ProjektInfo* project, LONG firstTrack, LONG lastTrack, LONG position, DWORD flags) {
  if (!project) return 0;
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
    if (index < firstTrack || index > lastTrack) continue;
    if ((flags & 0x4000) && (t->si_TrackFlags & TF_TRACK_LOCKED)) continue;
    LONG at = 0;
    // The first conflict ends the loop, so the user is asked once for the whole range.
    if (FindLockedObjectAfter(project, t, position, &at, flags))
      return ThreeReqId(kTextConflict, kTextDontMove, kTextCancel, kTextIgnoreLock);
  }
  return 0;
}
