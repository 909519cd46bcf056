/*
 * Changes which part of a project the current display shows: a span of samples horizontally, and a
 * range of sample values or a window of tracks vertically. The commands read the present section
 * from the first track's display record or the project's track window, work out new bounds and
 * pass them to a few setters that store them, bring the other tracks into line and redraw. The
 * vertical setters refuse an empty or unchanged window, and the commands hand that result back as
 * false. Where a VIP has to grow, its length is changed before the section is set. The border and
 * extent searches only read the object lists.
 */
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

// False for null and for a VIP that stands for a wave project, so ZoomToSeconds and ZoomOutSection
// do not lengthen such a VIP to fit the section.
bool IsPlainVip(const ProjektInfo* p) {
  return p && p->pi_Type == PROJECT_VIP && !(p->pi_Status & PS_STANDS_FOR_WAVE);
}

// The first track's record serves as the master copy of the section. Null without a project or
// without tracks, so a test of this result covers both cases.
DisplayInfo* Section(ProjektInfo* p) {
  SampleInfo* t = p ? FirstEntry<SampleInfo>(&p->pi_Channels) : nullptr;
  return t ? &t->si_Displays[GetCurrentDisplay(p)] : nullptr;
}

// True for both sorts of VIP; callers that must treat one standing for a wave project differently
// test StandsForWave as well.
bool IsVipProject(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }
bool StandsForWave(const ProjektInfo* p) { return IsVipProject(p) && (p->pi_Status & PS_STANDS_FOR_WAVE); }

// The bounds are 64-bit so that callers can add and subtract without overflow before the values
// are narrowed here. A negative start becomes 0.
void SetSpan(ProjektInfo* p, LONGLONG s, LONGLONG e, bool redraw = true) {
  DisplayInfo* di = Section(p);
  if (!di) return;
  di->di_FirstSample = static_cast<LONG>(std::max<LONGLONG>(s, 0));
  // Measured from the start just stored, so the section is at least one sample wide even when e
  // lies at or before s.
  di->di_LastSample = static_cast<LONG>(std::max<LONGLONG>(e, di->di_FirstSample + 1));
  SyncChannelSections(p, GetCurrentDisplay(p));
  if (redraw) RedrawChangedSections(p);
}

// The section of display `di` (a first-track record) becomes s .. e; the
// display's tracks follow and the changed displays are drawn again.
void SetDisplaySpan(ProjektInfo* p, DisplayInfo* di, LONGLONG s, LONGLONG e, bool redraw) {
  di->di_FirstSample = static_cast<LONG>(std::max<LONGLONG>(s, 0));
  di->di_LastSample = static_cast<LONG>(std::max<LONGLONG>(e, di->di_FirstSample + 1));
  // The record written belongs to the first track only; the other tracks must be synchronised
  // before the redraw, or they would be drawn with the old section.
  SyncChannelSections(p, di->di_DisplayIndex);
  if (redraw) RedrawChangedSections(p);
}

// The vertical values of the current display become top .. bottom.
bool SetValues(ProjektInfo* p, double top, double bottom) {
  DisplayInfo* di = Section(p);
  // Written as a negation so that a NaN is refused along with an empty or reversed range.
  if (!di || !(top > bottom)) return false;
  const float t = static_cast<float>(top), b = static_cast<float>(bottom);
  // Compared after narrowing to float: a change too small for the stored precision counts as no
  // change and causes no redraw.
  if (t == di->di_TopValue && b == di->di_BottomValue) return false;
  di->di_TopValue = t;
  di->di_BottomValue = b;
  SyncChannelSections(p, GetCurrentDisplay(p));
  RedrawChangedSections(p);
  return true;
}

// The VIP's window of tracks on the current display becomes first .. end.
bool SetTrackWindow(ProjektInfo* p, LONG first, LONG end) {
  const LONG d = GetCurrentDisplay(p);
  // The visible track bounds are kept per display for indices 0 to 2; end is exclusive, so end
  // equal to first would show no track.
  if (d < 0 || d > 2 || end <= first) return false;
  if (first == p->pi_VisibleStartChannels[d] && end == p->pi_VisibleEndChannels[d]) return false;
  p->pi_VisibleStartChannels[d] = first;
  p->pi_VisibleEndChannels[d] = end;
  UpdateProjectViews(p, 0);
  return true;
}

// The amplitude limits: the first channel's sample range.
struct Limits {
  double max, min;
  bool floating;
};
// Without a track the 16-bit range is used. Four bytes per sample is taken as floating point,
// which ZoomOutValues does not hold to the limits.
Limits ValueLimits(ProjektInfo* p) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!t) return {32767.0, -32768.0, false};
  return {static_cast<double>(t->si_MaxValue), static_cast<double>(t->si_MinValue), t->si_BytesPerSample == 4};
}

struct Values {
  double top, bottom, height;
};
bool CurrentValues(ProjektInfo* p, Values* v) {
  DisplayInfo* di = Section(p);
  if (!di) return false;
  v->top = di->di_TopValue;
  v->bottom = di->di_BottomValue;
  v->height = v->top - v->bottom;
  return true;
}

// Success also tells the caller to move tracks instead of amplitude values. False for a wave
// project, and it leaves both outputs untouched then.
bool TrackWindow(ProjektInfo* p, LONG* first, LONG* end) {
  const LONG d = GetCurrentDisplay(p);
  if (!IsVipProject(p) || d < 0 || d > 2 || !Section(p)) return false;
  *first = p->pi_VisibleStartChannels[d];
  *end = p->pi_VisibleEndChannels[d];
  return true;
}

// The amplitude zooms of a wave project (and of a VIP standing for one).
bool ZoomInValues(ProjektInfo* p) {
  Values v;
  return CurrentValues(p, &v) && SetValues(p, v.top - v.height / 4, v.bottom + v.height / 4);
}
bool ZoomOutValues(ProjektInfo* p) {
  Values v;
  if (!CurrentValues(p, &v)) return false;
  const Limits l = ValueLimits(p);
  // The height is tested before it doubles. Floating-point samples may be viewed beyond their
  // nominal limits, so only this bound stops the zoom.
  if (l.floating) return v.height <= 1073741822.0 && SetValues(p, v.top + v.height / 2, v.bottom - v.height / 2);
  return SetValues(p, std::min(l.max, v.top + v.height / 2), std::max(l.min, v.bottom - v.height / 2));
}

}  // namespace

LONG HighestTrackEnd(const ProjektInfo* project) {
  if (!IsVipProject(project) || StandsForWave(project)) return 1;
  // The lower bound of 1 keeps a window from 0 to this end from being empty.
  return std::max<LONG>(project->pi_Mode, 1);
}

int CenterSection(ProjektInfo* project, DisplayInfo* section, LONG p, int redraw, int keep) {
  DisplayInfo* di = section ? section : Section(project);
  if (!di) return 0;
  const LONGLONG s = di->di_FirstSample, e = di->di_LastSample, d = e - s, len = project->pi_Length;
  LONGLONG a, b;
  // The centred section fits before the project end. At a start below 0 it is shifted, not cut: p
  // = 50 with a width of 200 gives 0 .. 200.
  if (p + d / 2 <= len) {
    if (keep && s < p && p < e) return 0;
    a = p - d / 2;
    b = p + d / 2;
    if (a < 0) a = 0, b = d;
  } else {
    // Too near the end to centre, so the section rests against it: length 1000, width 200 and p =
    // 950 give 800 .. 1000.
    b = len;
    a = len - d;
  }
  SetDisplaySpan(project, di, a, b, redraw != 0);
  return 1;
}

void RangeToSection(ProjektInfo* project, int redraw) {
  if (!Section(project)) return;
  const RangeInfo& r = project->pi_RangeInfo;
  if (r.ri_Left == r.ri_Right) {
    CenterSection(project, nullptr, r.ri_Left, redraw, 1);
    return;
  }
  // The two edges of a range may be stored in either order, hence the min and max.
  SetSpan(project, std::min(r.ri_Left, r.ri_Right), std::max(r.ri_Left, r.ri_Right), redraw != 0);
}

void ZoomToSeconds(ProjektInfo* project, LONG seconds) {
  DisplayInfo* di = Section(project);
  if (!di || project->pi_Rate <= 0 || seconds <= 0) return;
  // Multiplied in 64 bits and capped before use; 60 seconds at a rate of 44100 make 2646000
  // samples.
  const LONGLONG w = std::min<LONGLONG>(static_cast<LONGLONG>(seconds) * project->pi_Rate, kMaxWaveProjectLength);
  if (IsPlainVip(project) && project->pi_Length < w) {
    ChangeProjectLength(project, w, 1);
    UpdateProjectStatusText(project);
  }
  LONGLONG s = di->di_FirstSample;
  // Slides the start back so the new width ends at the project end: length 1000, width 400 and
  // start 800 give 600 .. 1000.
  if (s + w > project->pi_Length && project->pi_Length >= w) s = project->pi_Length - w;
  SetSpan(project, s, s + w);
}

bool SectionUp(ProjektInfo* project, LONG step) {
  LONG first, end;
  if (TrackWindow(project, &first, &end)) {
    const LONG n = end - first, by = step > 0 ? step : n;
    // Stopping at track 0 keeps the number of visible tracks: a page up from 3 .. 7 gives 0 .. 4.
    const LONG to = std::max<LONG>(0, first - by);
    return SetTrackWindow(project, to, to + n);
  }
  Values v;
  if (!CurrentValues(project, &v)) return false;
  // The limit applies to the upper edge and the lower edge follows from it, so the height survives
  // a move that is cut short.
  const double top = std::min(ValueLimits(project).max, v.top + v.height);
  return SetValues(project, top, top - v.height);
}

bool SectionDown(ProjektInfo* project, LONG step) {
  LONG first, end;
  if (TrackWindow(project, &first, &end)) {
    const LONG n = end - first, by = step > 0 ? step : n, highest = HighestTrackEnd(project);
    // The end is limited first and the start derived from it: with 10 tracks a page down from 4 ..
    // 8 gives 6 .. 10.
    const LONG to = std::max<LONG>(0, std::min(end + by, highest) - n);
    return SetTrackWindow(project, to, to + n);
  }
  Values v;
  if (!CurrentValues(project, &v)) return false;
  const double bottom = std::max(ValueLimits(project).min, v.bottom - v.height);
  return SetValues(project, bottom + v.height, bottom);
}

bool HalfSectionUp(ProjektInfo* project) {
  LONG first, end;
  // Tracks move by one here, whatever the window size; amplitude windows move by half their
  // height.
  if (TrackWindow(project, &first, &end)) return first > 0 && SetTrackWindow(project, first - 1, end - 1);
  Values v;
  if (!CurrentValues(project, &v)) return false;
  const double top = std::min(ValueLimits(project).max, v.top + v.height / 2);
  return SetValues(project, top, top - v.height);
}

bool HalfSectionDown(ProjektInfo* project) {
  LONG first, end;
  if (TrackWindow(project, &first, &end))
    return end < HighestTrackEnd(project) && SetTrackWindow(project, first + 1, end + 1);
  Values v;
  if (!CurrentValues(project, &v)) return false;
  const double bottom = std::max(ValueLimits(project).min, v.bottom - v.height / 2);
  return SetValues(project, bottom + v.height, bottom);
}

bool SectionToUpperEnd(ProjektInfo* project) {
  Values v;
  if (!CurrentValues(project, &v)) return false;
  const double max = ValueLimits(project).max;
  return SetValues(project, max, max - v.height);
}

bool SectionToLowerEnd(ProjektInfo* project) {
  Values v;
  if (!CurrentValues(project, &v)) return false;
  const double min = ValueLimits(project).min;
  return SetValues(project, min + v.height, min);
}

bool ZoomOneBitPerPixel(ProjektInfo* project) {
  Values v;
  DisplayInfo* di = Section(project);
  if (!di || !CurrentValues(project, &v)) return false;
  // Makes the value range as large as the display is high in pixels, with the lower edge fixed:
  // 200 pixels above -100 reach up to 100. The minimum of 1 keeps the range valid for a display
  // without height.
  return SetValues(project, std::min(ValueLimits(project).max, v.bottom + std::max<LONG>(di->di_Height, 1)), v.bottom);
}

bool ZoomDefaultVertical(ProjektInfo* project) {
  const Limits l = ValueLimits(project);
  return Section(project) && SetValues(project, l.max, l.min);
}

bool ZoomInTrack(ProjektInfo* project) {
  LONG first, end;
  // A VIP standing for a wave project also passes TrackWindow, so it has to be sorted out first to
  // get the amplitude zoom.
  if (StandsForWave(project) || !TrackWindow(project, &first, &end)) return ZoomInValues(project);
  const LONG n = end - first, highest = HighestTrackEnd(project);
  if (n < 2) return false;
  // Large windows halve and small ones lose a single track: 16 becomes 8, but 8 becomes 7.
  const LONG size = n > 8 ? n / 2 : n - 1;
  const LONG current = GetCurrentTrack(project);
  // Brings the current track to the top if it was visible, without passing the old end or the last
  // track. From 0 .. 16 of 16 tracks with track 10 current, the result is 8 .. 16.
  if (current >= first && current < end) first = std::max<LONG>(0, std::min({current, end - size, highest - size}));
  return SetTrackWindow(project, first, first + size);
}

bool ZoomOutTrack(ProjektInfo* project) {
  LONG first, end;
  if (StandsForWave(project) || !TrackWindow(project, &first, &end)) return ZoomOutValues(project);
  const LONG highest = HighestTrackEnd(project), n = end - first;
  if (first <= 0 && end >= highest) return false;
  // Below 8 tracks the window gains one, at the bottom if there is room and otherwise at the top:
  // 5 .. 8 of 8 tracks becomes 4 .. 8.
  if (n < 8) {
    if (end + 1 > highest) {
      end = highest;
      first -= 1;
    } else {
      end += 1;
    }
  } else {
    // From 8 tracks on, half the size is added on both sides: 4 .. 12 of 40 tracks becomes 0 ..
    // 16.
    end += std::max<LONG>(1, n / 2);
    first -= n / 2;
  }
  end = std::min(end, highest);
  first = std::max<LONG>(first, 0);
  // Happens when the old window lay beyond the last track; all tracks are shown then.
  if (first > end) first = 0, end = highest;
  return SetTrackWindow(project, first, end);
}

bool ZoomInWave(ProjektInfo* project) {
  if (!IsVipProject(project) || StandsForWave(project)) return ZoomInTrack(project);
  Values v;
  // Halves the height with the lower edge fixed, so ZoomOutWave, which doubles it from the same
  // edge, is the reverse step.
  return CurrentValues(project, &v) && v.height >= 8 && SetValues(project, v.top - v.height / 2, v.bottom);
}

bool ZoomOutWave(ProjektInfo* project) {
  if (!IsVipProject(project) || StandsForWave(project)) return ZoomOutTrack(project);
  Values v;
  return CurrentValues(project, &v) && v.height <= 1073741822.0 && SetValues(project, v.top + v.height, v.bottom);
}

bool RangeToVerticalSection(ProjektInfo* project) {
  if (!project) return false;
  const RangeInfo& r = project->pi_RangeInfo;
  LONG first, end;
  if (TrackWindow(project, &first, &end)) {
    if (r.ri_Left == r.ri_Right || r.ri_StartChannel < 0) return false;
    const LONG a = std::max<LONG>(0, r.ri_StartChannel);
    // ri_EndChannel is inclusive and the window end is not, hence the + 1: tracks 2 to 4 give 2 ..
    // 5.
    const LONG b = std::min(std::max(r.ri_EndChannel, a) + 1, HighestTrackEnd(project));
    return a < b && SetTrackWindow(project, a, b);
  }
  if (r.ri_Top == r.ri_Bottom) return false;
  return SetValues(project, std::max(r.ri_Top, r.ri_Bottom), std::min(r.ri_Top, r.ri_Bottom));
}

bool ShowAllVertical(ProjektInfo* project) {
  LONG first, end;
  if (TrackWindow(project, &first, &end)) return SetTrackWindow(project, 0, HighestTrackEnd(project));
  return ZoomDefaultVertical(project);
}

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
  // The project grows first, so that the section set next lies within it. Length 1000, section 800
  // .. 1000 and step 100 give a VIP of length 1100 showing 900 .. 1100.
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
    // Objects from 1600 to 3200 get a margin of 100 and show as 1500 .. 3300. Without objects the
    // end is 0 and the start is the project length; the margin is then 0 and the two tests below
    // fall back to the whole project.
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
  // The message appears only when the section already covers the maximum length; short of that,
  // the new end is simply capped.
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
      // Zero stands for nothing found, so a border exactly at p is not offered and repeated calls
      // move on.
      if (at > p && (best == 0 || at - p < best)) best = at - p;
    };
    offer(GetObjectPosition(o, OP_LEFT_BORDER, OP_ARRANGEMENT));
    // The hotspot is stored relative to the object's start. With a start of 80 and a hotspot of
    // 60, p = 100 gets a distance of 40.
    if (o->ple_Hotspot > 0) offer(o->ple_StartZeit + o->ple_Hotspot);
    offer(GetObjectPosition(o, OP_RIGHT_BORDER, OP_ARRANGEMENT));
    if (best) return best;
  }
  return 0;
}

LONG PrevBorderOnTrack(SampleInfo* track, LONG p) {
  // Walks from the last object backwards, so that the later objects in the list are asked first.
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

// Asks each track for its own distance and keeps the smallest. Zeros are skipped, or a track
// without a border would win: 0, 200 and 40 give 40.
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
    // The index advances in the loop header, so skipped tracks still count and i stays the track's
    // true position.
    if ((options & LOE_CURRENT_TRACK) && i != current) continue;
    if ((options & LOE_SKIP_SILENT) && (t->si_TrackFlags & (TF_MUTED | TF_SILENCED))) continue;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) end = std::max(end, o->ple_EndZeit);
    // Reached only by a track that passed the tests above; with LOE_SKIP_SILENT this is the first
    // track that is not silent.
    if (options & LOE_FIRST_TRACK) break;
  }
  return end;
}

LONG GetFirstObjectStart(ProjektInfo* project) {
  if (!project) return 0;
  // Remains the result when there are no objects, which ShowAllSection relies on.
  LONG start = project->pi_Length;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) start = std::min(start, o->ple_StartZeit);
  return start;
}
