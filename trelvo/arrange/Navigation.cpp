#include "trelvo/arrange/Navigation.h"

#include <algorithm>

#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/WaveRangeEdits.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

bool IsPlainVip(const ProjektInfo* p) {
  return p && p->pi_Type == PROJECT_VIP && !(p->pi_Status & PS_STANDS_FOR_WAVE);
}

DisplayInfo* Section(ProjektInfo* p) {
  SampleInfo* t = p ? FirstEntry<SampleInfo>(&p->pi_Channels) : nullptr;
  return t ? &t->si_Displays[GetCurrentDisplay(p)] : nullptr;
}

void SetSpan(ProjektInfo* p, LONGLONG s, LONGLONG e, bool redraw = true) {
  DisplayInfo* di = Section(p);
  if (!di) return;
  di->di_FirstSample = static_cast<LONG>(std::max<LONGLONG>(s, 0));
  di->di_LastSample = static_cast<LONG>(std::max<LONGLONG>(e, di->di_FirstSample + 1));
  SyncChannelSections(p, GetCurrentDisplay(p));
  if (redraw) RedrawChangedSections(p);
}

}  // namespace

void SetVipLengthFromView(ProjektInfo* project, LONG newEnd) {
  if (!project) return;
  ChangeProjectLength(project, newEnd, 0);
  UpdateProjectViews(project, 0);
  SaveUndoSnapshot(project, 517, 0, 4);
  UpdateProjectStatusText(project);
}

void SectionRightBy(ProjektInfo* project, LONG step) {
  DisplayInfo* di = Section(project);
  if (!di) return;
  const LONGLONG s = di->di_FirstSample, e = di->di_LastSample, d = e - s, len = project->pi_Length;
  if (e + step <= len) {
    SetSpan(project, s + step, e + step);
    return;
  }
  if (project->pi_Type != PROJECT_VIP) {
    SetSpan(project, len - d, len);
    return;
  }
  const LONGLONG end = std::min<LONGLONG>(e + step, kMaxWaveProjectLength);
  SetVipLengthFromView(project, static_cast<LONG>(end));
  SetSpan(project, end - d, end);
}

void ShowAllSection(ProjektInfo* project, int objects, int redraw) {
  if (!Section(project)) return;
  const LONG len = project->pi_Length;
  LONGLONG s = 0, e = len;
  if (objects && project->pi_Type == PROJECT_VIP) {
    e = GetLastObjectEnd(project, 0);
    s = GetFirstObjectStart(project);
    const LONGLONG m = std::max<LONGLONG>(0, e - s) / 16;
    e += m;
    s -= m;
    if (e == 0 || e > len) e = len;
    if (s < 0 || s >= e) s = 0;
  }
  SetSpan(project, s, e, redraw != 0);
}

void ZoomOutSection(ProjektInfo* project) {
  DisplayInfo* di = Section(project);
  if (!di) return;
  const LONGLONG s = di->di_FirstSample, e = di->di_LastSample, d = e - s, len = project->pi_Length;
  if (len >= kMaxWaveProjectLength && s <= 0 && e >= kMaxWaveProjectLength) {
    MessageBoxText("Project length is too large!", MB_OK);
    return;
  }
  const LONGLONG a = std::max<LONGLONG>(0, s - d / 2);
  LONGLONG b = std::min<LONGLONG>(e + d / 2, kMaxWaveProjectLength);
  if (b > len) {
    if (IsPlainVip(project))
      SetVipLengthFromView(project, static_cast<LONG>(b));
    else
      b = len;
  }
  SetSpan(project, a, b);
}

LONG NextBorderOnTrack(SampleInfo* track, LONG p) {
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    LONG best = 0;
    auto offer = [&](LONG at) {
      if (at > p && (best == 0 || at - p < best)) best = at - p;
    };
    offer(GetObjectPosition(o, OP_LEFT_BORDER, OP_ARRANGEMENT));
    if (o->ple_Hotspot > 0) offer(o->ple_StartZeit + o->ple_Hotspot);
    offer(GetObjectPosition(o, OP_RIGHT_BORDER, OP_ARRANGEMENT));
    if (best) return best;
  }
  return 0;
}

LONG PrevBorderOnTrack(SampleInfo* track, LONG p) {
  for (auto* o = static_cast<PlayListEntry*>(ListLast(&track->si_Objects)); o; o = PrevEntry(o)) {
    LONG best = 0;
    auto offer = [&](LONG at) {
      if (at < p && (best == 0 || p - at < best)) best = p - at;
    };
    offer(GetObjectPosition(o, OP_RIGHT_BORDER, OP_ARRANGEMENT));
    if (o->ple_Hotspot > 0) offer(o->ple_StartZeit + o->ple_Hotspot);
    offer(GetObjectPosition(o, OP_LEFT_BORDER, OP_ARRANGEMENT));
    if (best) return best;
  }
  return 0;
}

namespace {

template <typename F>
LONG NearestOverTracks(ProjektInfo* project, LONG p, F&& onTrack) {
  LONG best = 0;
  if (!project) return 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    const LONG d = onTrack(t, p);
    if (d != 0 && (best == 0 || d < best)) best = d;
  }
  return best;
}

}  // namespace

LONG NextObjectBorder(ProjektInfo* project, LONG p) { return NearestOverTracks(project, p, NextBorderOnTrack); }
LONG PrevObjectBorder(ProjektInfo* project, LONG p) { return NearestOverTracks(project, p, PrevBorderOnTrack); }

LONG GetLastObjectEnd(ProjektInfo* project, LONG options) {
  LONG end = 0;
  if (!project) return 0;
  const LONG current = GetCurrentTrack(project);
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i) {
    if ((options & LOE_CURRENT_TRACK) && i != current) continue;
    if ((options & LOE_SKIP_SILENT) && (t->si_TrackFlags & (TF_MUTED | TF_SILENCED))) continue;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) end = std::max(end, o->ple_EndZeit);
    if (options & LOE_FIRST_TRACK) break;
  }
  return end;
}

LONG GetFirstObjectStart(ProjektInfo* project) {
  if (!project) return 0;
  LONG start = project->pi_Length;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) start = std::min(start, o->ple_StartZeit);
  return start;
}
