/*
 * Changes a project record for the transport: its play device mode, a marker at the play position,
 * and its range. The marker and range functions redraw the project's views afterwards.
 */
#include "trelvo/app/ProjectTransport.h"

#include <algorithm>
#include <utility>

#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/ProjektInfo.h"

void SetVipPlayDeviceMode(ProjektInfo* vip, int several) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return;
  vip->pi_PlayDeviceMode = several ? PLAY_DEVICE_MULTI : PLAY_DEVICE_SINGLE;
}

LONG GetVipPlayDeviceMode(const ProjektInfo* vip) {
  // A null project, or a stored value other than PLAY_DEVICE_MULTI, reads as single.
  return vip && vip->pi_PlayDeviceMode == PLAY_DEVICE_MULTI ? PLAY_DEVICE_MULTI : PLAY_DEVICE_SINGLE;
}

PlayListEntry* SetMarkerAtPlayPosition(ProjektInfo* project) {
  if (!project || !IsPlaying()) return nullptr;
  const LONG at = GetPlayPosition(project);
  if (at < 0) return nullptr;
  PlayListEntry* marker = NewCursorEntry(project, at, "Marker");
  if (marker) {
    ++project->pi_Changes;
    UpdateProjectViews(project, 0);
  }
  return marker;
}

void SetProjectRange(ProjektInfo* project, LONG start, LONG end) {
  if (!project) return;
  // A negative length counts as 0, which keeps the clamp bounds ordered. With length 1000, (1200,
  // -50) is swapped and becomes 0 to 1000.
  const LONG length = project->pi_Length > 0 ? project->pi_Length : 0;
  if (start > end) std::swap(start, end);
  project->pi_RangeInfo.ri_Left = std::clamp<LONG>(start, 0, length);
  project->pi_RangeInfo.ri_Right = std::clamp<LONG>(end, 0, length);
  UpdateProjectViews(project, 0);
}
