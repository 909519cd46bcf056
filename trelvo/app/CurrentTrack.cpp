/*
 * Keeps a project's current track within its track count and its range in step with that track.
 * SelectTrack stores the number, and GetCurrentTrack checks it again on reading, so a number too
 * high for the present tracks reads as 0. When the new track lies outside a channel-limited range,
 * the old range goes into the history first, since lifting the limit overwrites its channels.
 */
#include "trelvo/app/CurrentTrack.h"

#include <algorithm>

#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

void PushRangeHistory(ProjektInfo* project) {
  if (!project) return;
  RangeInfo* h = project->pi_RangeHistory;
  const RangeInfo& r = project->pi_RangeInfo;
  // A cursor is not remembered; the same span again only refreshes the
  // newest entry (its vertical extent and channels may differ).
  if (r.ri_Left == r.ri_Right) return;
  if (h[0].ri_Left == r.ri_Left && h[0].ri_Right == r.ri_Right) {
    h[0] = r;
    return;
  }
  // Entries 0 to 3 move to 1 to 4 and the oldest drops out. Copying from the back keeps the
  // overlapping entries intact.
  std::copy_backward(h, h + 4, h + 5);
  h[0] = r;
}

void SelectTrack(ProjektInfo* project, LONG track) {
  if (!project || track < 0 || track >= project->pi_Mode || track == GetCurrentTrack(project)) return;
  project->pi_CurrentTrack = track;
  RangeInfo& r = project->pi_RangeInfo;
  if (r.ri_StartChannel >= 0) {
    // An end channel below the start counts as a range of the start channel alone.
    const LONG last = std::max(r.ri_StartChannel, r.ri_EndChannel);
    if (track < r.ri_StartChannel || track > last) {
      PushRangeHistory(project);
      r.ri_StartChannel = r.ri_EndChannel = -1;
    }
  }
  UpdateProjectViews(project, 0);
}

LONG GetCurrentTrack(const ProjektInfo* project) {
  if (!project || project->pi_CurrentTrack < 0 || project->pi_CurrentTrack >= project->pi_Mode) return 0;
  return project->pi_CurrentTrack;
}

LONG GetRangeFirstTrack(const ProjektInfo* project) {
  if (!project) return 0;
  if (project->pi_RangeInfo.ri_StartChannel >= 0) return project->pi_RangeInfo.ri_StartChannel;
  return GetCurrentTrack(project);
}

SampleInfo* GetCurrentTrackRecord(ProjektInfo* project) {
  if (!project) return nullptr;
  LONG index = GetCurrentTrack(project);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), --index)
    if (index == 0) return t;
  return nullptr;
}
