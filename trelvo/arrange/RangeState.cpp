/*
 * Converts between pixels and sample positions or values of the track displays, and finds which
 * display, track, ruler, marker or range lies under a point. Each track carries one DisplayInfo
 * record per display, and these records hold the geometry and the shown section that the
 * conversions read. The ruler tests use the record of a display's first visible track to stand for
 * the whole display. Point tests go through the displays from 0 upward and end at the first match.
 * Outside the project, the file keeps the map of last drawn sections and the marker hit flag.
 */
#include "trelvo/arrange/ViewMemories.h"
#include "trelvo/arrange/RangeState.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Values and section as of the last drawing. Position and size are not part of it, so
// SectionChanged does not report a display that was merely moved or resized.
struct DrawnState {
  float top, bottom;
  LONG first, last;
};
// Keyed by the record's address; a record that goes away only costs one
// full redraw of its successor at the same address.
std::map<const DisplayInfo*, DrawnState> gDrawn;

// Limits the count to 1 to 3, as a track has three display records: 0 gives 1, and 5 gives 3. The
// loops can then index the per-display arrays with it.
LONG ClampDisplays(const ProjektInfo* p) { return p->pi_Displays < 1 ? 1 : (p->pi_Displays > 3 ? 3 : p->pi_Displays); }

// Calls f(display, track index, track) for each track in a display's half-open window [start,
// end). The index counts from the head of the whole track list, not from the first visible track.
// When f returns true, the walk ends for the remaining displays too.
template <typename F>
void ForVisibleTracks(ProjektInfo* project, F&& f) {
  const LONG displays = ClampDisplays(project);
  for (LONG d = 0; d < displays; ++d) {
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
      if (index < project->pi_VisibleStartChannels[d] || index >= project->pi_VisibleEndChannels[d]) continue;
      if (f(d, index, t)) return;
    }
  }
}

// Right and bottom edges are exclusive: left 100, width 50 and grow 3 accept x from 97 to 152.
// growUp extends the rectangle at the top only.
bool Inside(const DisplayInfo& di, LONG x, LONG y, LONG grow, LONG growUp) {
  return x >= di.di_Left - grow && x < di.di_Left + di.di_Width + grow && y >= di.di_Top - grow - growUp &&
         y < di.di_Top + di.di_Height + grow;
}

}  // namespace

void ResetProjectView(ProjektInfo* project) {
  if (!project) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = 0;
  const LONG maxValue = first ? first->si_MaxValue : 32767;
  const LONG minValue = first ? first->si_MinValue : -32768;
  // Half of the first track's value range: 32767 and -32768 give 16383 and -16384. The same 16-bit
  // limits serve a project without tracks.
  project->pi_RangeInfo.ri_Top = maxValue / 2;
  project->pi_RangeInfo.ri_Bottom = minValue / 2;
  for (SampleInfo* t = first; t; t = NextEntry(t)) {
    // Covers all records of the track, including those of displays not in use now, and takes each
    // track's own value limits rather than the first track's.
    for (DisplayInfo& di : t->si_Displays) {
      di.di_TopValue = static_cast<float>(t->si_MaxValue);
      di.di_BottomValue = static_cast<float>(t->si_MinValue);
      di.di_FirstSample = 0;
      di.di_LastSample = project->pi_Length;
    }
  }
  ResetViewMemories(project);
}

void MarkActiveDisplay(ProjektInfo* project) {
  if (!project) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (LONG d = 0; d < 3; ++d) {
      DisplayInfo& di = t->si_Displays[d];
      di.di_DisplayIndex = d;
      // Clears bit 0 before setting it for the current display, so the mark moves from the old
      // display to the new one while the other flag bits stay.
      di.di_Flags = (di.di_Flags & ~1) | (d == project->pi_CurrentDisplay ? 1 : 0);
    }
}

void SetActiveDisplay(ProjektInfo* project, LONG n) {
  if (!project || n < 0) return;
  if (n >= project->pi_Displays) n = 0;
  // The records hold a copy of this choice, so MarkActiveDisplay has to run after the field is
  // changed.
  project->pi_CurrentDisplay = n;
  MarkActiveDisplay(project);
}

// Left and top are not copied: the target display keeps its place in the window and takes over
// only size, values and section.
void CopyDisplaySection(ProjektInfo* project, LONG from, LONG to) {
  if (!project || from < 0 || from > 2 || to < 0 || to > 2) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    const DisplayInfo& a = t->si_Displays[from];
    DisplayInfo& b = t->si_Displays[to];
    b.di_Width = a.di_Width;
    b.di_Height = a.di_Height;
    b.di_TopValue = a.di_TopValue;
    b.di_BottomValue = a.di_BottomValue;
    b.di_FirstSample = a.di_FirstSample;
    b.di_LastSample = a.di_LastSample;
  }
}

// Without a usable width there is nothing to divide by, and the section start is returned.
LONG PixelToSample(const DisplayInfo* di, LONG x) {
  if (!di || di->di_Width <= 0) return di ? di->di_FirstSample : 0;
  // 64-bit products: a long section times a wide window exceeds 32 bits.
  const LONGLONG span = static_cast<LONGLONG>(di->di_LastSample) - di->di_FirstSample;
  // Multiplying before dividing keeps the fraction. With left 10, width 100 and section 1000 to
  // 2000, x = 35 gives 1000 + 25 * 1000 / 100 = 1250. An x beside the display falls outside the
  // section and is clamped below.
  LONGLONG p = di->di_FirstSample + (static_cast<LONGLONG>(x) - di->di_Left) * span / di->di_Width;
  if (p < di->di_FirstSample) p = di->di_FirstSample;
  if (p > di->di_LastSample) p = di->di_LastSample;
  return static_cast<LONG>(p);
}

LONG SampleToPixel(const DisplayInfo* di, LONGLONG position) {
  if (!di) return 0;
  const LONGLONG span = static_cast<LONGLONG>(di->di_LastSample) - di->di_FirstSample;
  // The test on span also keeps an empty section away from the division at the end.
  if (position <= di->di_FirstSample || span <= 0) return di->di_Left;
  if (position >= di->di_LastSample) return di->di_Left + di->di_Width;
  const LONGLONG offset = position - di->di_FirstSample;
  // Doubling both sides adds half a pixel without floating point. With left 10, width 100 and
  // section 1000 to 2000, position 1255 gives (255 * 100 * 2 + 1000) / 2000 = 26, so pixel 36.
  return static_cast<LONG>(di->di_Left + (offset * di->di_Width * 2 + span) / (span * 2));
}

// Pixels grow downward while values fall from top to bottom. With values 100 to -100 over a height
// of 200, the row 50 pixels below the top gives 100 - 50 * 200 / 200 = 50.
float PixelToValue(const DisplayInfo* di, LONG y) {
  if (!di) return 0.0f;
  if (di->di_Height <= 0) return di->di_TopValue;
  const double v = di->di_TopValue - static_cast<double>(y - di->di_Top) *
                                         (static_cast<double>(di->di_TopValue) - di->di_BottomValue) / di->di_Height;
  // Ordering the two limits first lets the clamp also work when the bottom value is the larger
  // one.
  const double lo = std::fmin(di->di_TopValue, di->di_BottomValue), hi = std::fmax(di->di_TopValue, di->di_BottomValue);
  return static_cast<float>(std::fmax(lo, std::fmin(hi, v)));
}

// The grown rectangles of neighbours can overlap; the lower display number wins, then the earlier
// track. *track is cleared first, so it is null after a miss.
DisplayInfo* DisplayInfoAtPoint(ProjektInfo* project, LONG x, LONG y, SampleInfo** track) {
  if (track) *track = nullptr;
  if (!project) return nullptr;
  DisplayInfo* found = nullptr;
  ForVisibleTracks(project, [&](LONG d, LONG, SampleInfo* t) {
    if (!Inside(t->si_Displays[d], x, y, 3, 0)) return false;
    found = &t->si_Displays[d];
    if (track) *track = t;
    return true;
  });
  return found;
}

LONG TrackIndexAtPoint(ProjektInfo* project, LONG x, LONG y) {
  if (!project) return -1;
  LONG found = -1;
  ForVisibleTracks(project, [&](LONG d, LONG index, SampleInfo* t) {
    if (!Inside(t->si_Displays[d], x, y, 3, 0)) return false;
    found = index;
    return true;
  });
  return found;
}

// The extra 20 pixels apply above each visible track, not just the first: a track with its top at
// 100 answers from y = 77.
LONG DisplayIndexAtPoint(ProjektInfo* project, LONG x, LONG y) {
  if (!project) return -1;
  LONG found = -1;
  ForVisibleTracks(project, [&](LONG d, LONG, SampleInfo* t) {
    if (!Inside(t->si_Displays[d], x, y, 3, 20)) return false;
    found = d;
    return true;
  });
  return found;
}

void RememberDrawnSections(const DisplayInfo* di) {
  if (di) gDrawn[di] = {di->di_TopValue, di->di_BottomValue, di->di_FirstSample, di->di_LastSample};
}

// A record that was never remembered counts as changed, which makes its first drawing a full one.
// The floats can be compared exactly because the stored ones are plain copies.
bool SectionChanged(const DisplayInfo* di) {
  if (!di) return false;
  auto it = gDrawn.find(di);
  if (it == gDrawn.end()) return true;
  const DrawnState& s = it->second;
  return s.top != di->di_TopValue || s.bottom != di->di_BottomValue || s.first != di->di_FirstSample ||
         s.last != di->di_LastSample;
}

// The pointer serves as a key and is not read through; an address that was not remembered is
// ignored.
void ForgetDrawnSections(const DisplayInfo* di) { gDrawn.erase(di); }

bool g_MarkerHitFlag = false;

namespace {

// The first visible track's record of display d, or null.
DisplayInfo* FirstRecordOf(ProjektInfo* project, LONG d) {
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index)
    if (index >= project->pi_VisibleStartChannels[d] && index < project->pi_VisibleEndChannels[d])
      return &t->si_Displays[d];
  return nullptr;
}

// The band ends one row above di_Top, so it does not overlap the track itself. Horizontally it
// takes one extra pixel on each side.
bool InRuler(const DisplayInfo* r, LONG x, LONG y) {
  return x >= r->di_Left - 1 && x <= r->di_Left + r->di_Width && y >= r->di_Top - kRulerHeight && y <= r->di_Top - 1;
}

bool InUpperHalf(const DisplayInfo* r, LONG y) { return y < r->di_Top - kRulerHeight / 2; }

constexpr DWORD kLowerRulerMarkerBits = 0x2000 | 0x4000;

}  // namespace

// The out parameters are written only on a hit; after a result of 0 they hold what the caller put
// there.
LONG RulerHitAtPoint(ProjektInfo* project, LONG x, LONG y, LONG* position, DisplayInfo** record) {
  if (!project) return 0;
  for (LONG d = 0; d < ClampDisplays(project); ++d) {
    DisplayInfo* r = FirstRecordOf(project, d);
    if (!r || !InRuler(r, x, y)) continue;
    if (position) *position = PixelToSample(r, x);
    if (record) *record = r;
    return InUpperHalf(r, y) ? 1 : 2;
  }
  return 0;
}

// A marker hit is tried first and counts in either half of the ruler, so a marker in the lower
// half also gives a display number here. Unless noSelect is set, the call selects that marker as
// MarkerHitInRuler does.
LONG RulerUpperHitDisplay(ProjektInfo* project, LONG x, LONG y, DWORD flags, BOOL noSelect) {
  if (!project) return 0;
  PlayListEntry* marker = nullptr;
  LONG display = -1;
  if (MarkerHitInRuler(project, x, y, flags, noSelect, &marker, &display, nullptr)) return display + 1;
  for (LONG d = 0; d < ClampDisplays(project); ++d) {
    DisplayInfo* r = FirstRecordOf(project, d);
    if (r && InRuler(r, x, y) && y <= r->di_Top - kRulerHeight / 2) return d + 1;
  }
  return 0;
}

LONG RulerLowerHitDisplay(ProjektInfo* project, LONG x, LONG y) {
  if (!project) return 0;
  for (LONG d = 0; d < ClampDisplays(project); ++d) {
    DisplayInfo* r = FirstRecordOf(project, d);
    if (r && InRuler(r, x, y) && y >= r->di_Top - kRulerHeight / 2) return d + 1;
  }
  return 0;
}

LONG RangeHitAtPixel(ProjektInfo* project, const DisplayInfo* record, LONG x) {
  if (!project || !record) return 0;
  auto within = [&](const RangeInfo& r) {
    // The ends of a range may be stored in either order. Comparing in pixels with both ends
    // included keeps a range shorter than one pixel hittable on its column.
    const LONG a = SampleToPixel(record, std::min(r.ri_Left, r.ri_Right));
    const LONG b = SampleToPixel(record, std::max(r.ri_Left, r.ri_Right));
    return x >= a && x <= b;
  };
  const RangeInfo& range = project->pi_RangeInfo;
  // A current range with any length decides alone: a miss gives 0 without looking at the history.
  if (range.ri_Left != range.ri_Right) return within(range) ? 4 : 0;
  const RangeInfo& last = project->pi_RangeHistory[0];
  if (last.ri_Left != last.ri_Right && within(last)) return 8;
  return 0;
}

DisplayInfo* MarkerHitInRuler(ProjektInfo* project, LONG x, LONG y, DWORD flags, BOOL noSelect, PlayListEntry** marker,
                              LONG* display, LONG* cursorHit) {
  if (!project) return nullptr;
  for (LONG d = 0; d < ClampDisplays(project); ++d) {
    DisplayInfo* r = FirstRecordOf(project, d);
    if (!r || !InRuler(r, x, y)) continue;
    // The tolerance is five pixels, expressed in samples, so it follows the zoom: at 10 samples
    // per pixel it is 50 samples to each side. Clamping in PixelToSample keeps markers outside the
    // shown section from matching.
    const LONG f = PixelToSample(r, x - 5), g = PixelToSample(r, x + 5);
    const bool lower = !InUpperHalf(r, y);
    // The first match in list order is taken, not the nearest marker.
    for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) {
      if (m->ple_StartZeit < f || m->ple_StartZeit > g) continue;
      if (((m->ple_Flags & kLowerRulerMarkerBits) != 0) != lower) continue;
      // With noSelect the call is a pure query and leaves project, hit flag and play position
      // alone.
      if (!noSelect) {
        project->pi_CurrentMarker = m;
        g_MarkerHitFlag = true;
        if (!IsPlaying() && !(flags & 4)) SetPlayPosition(project, m->ple_StartZeit, 3);
      }
      if (marker) *marker = m;
      if (display) *display = d;
      return r;
    }
    // Reached when no marker matched, in either half of the ruler. *marker stays untouched
    // although a record is returned, and *cursorHit is not reset on other paths, so callers should
    // initialise both.
    if (cursorHit && project->pi_RangeInfo.ri_Left >= f && project->pi_RangeInfo.ri_Left <= g) {
      *cursorHit = 1;
      if (display) *display = d;
      return r;
    }
  }
  return nullptr;
}

RECT GetRulerRect(ProjektInfo* project, LONG display) {
  RECT rc{0, 0, 0, 0};
  if (!project || display < 0 || display >= ClampDisplays(project)) return rc;
  const DisplayInfo* r = FirstRecordOf(project, display);
  if (!r) return rc;
  constexpr LONG kGap = 0;  // the ruler has no separator line of its own
  // The right side stops two pixels short of the display's width, so this rectangle is narrower
  // than the band InRuler accepts.
  return RECT{r->di_Left, r->di_Top - kGap - kRulerHeight, r->di_Left + r->di_Width - 2, r->di_Top - kGap};
}

void SetSnapping(ProjektInfo* project, bool on) {
  if (!project) return;
  auto valid = [](LONG mode) { return mode >= 1 && mode <= 4; };
  if (!on) {
    // Saving only modes 1 to 4 means a second switch-off does not overwrite the kept mode with 0.
    // Mode 3 switched off and on again is 3; switching on while already on changes nothing.
    if (valid(project->pi_SnapMode)) project->pi_GridSnapMode = project->pi_SnapMode;
    project->pi_SnapMode = 0;
  } else if (project->pi_SnapMode == 0) {
    project->pi_SnapMode = valid(project->pi_GridSnapMode) ? project->pi_GridSnapMode : 1;
  }
}

LONG SnapToGrid(ProjektInfo* project, const DisplayInfo* record, LONG position) {
  if (!project) return position;
  switch (project->pi_SnapMode) {
    case 1: {
      // The nearest object border on any track, taken when it is less than
      // 10 pixels away.
      LONGLONG best = -1, bestDistance = 0;
      for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
        for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
          for (LONG border : {o->ple_StartZeit, o->ple_EndZeit}) {
            const LONGLONG distance = std::llabs(static_cast<LONGLONG>(border) - position);
            // A negative best means no border was found yet. Of two borders equally far away, the
            // one met first stays.
            if (best < 0 || distance < bestDistance) best = border, bestDistance = distance;
          }
      // Without a display record the distance cannot be measured in pixels, so nothing snaps.
      if (best < 0 || !record) return position;
      const LONG pixels = std::labs(SampleToPixel(record, best) - SampleToPixel(record, position));
      return pixels < 10 ? static_cast<LONG>(best) : position;
    }
    case 2:
    case 3:
    case 4: {
      double interval = project->pi_GridInterval;
      if (project->pi_GridDivision > 1) interval /= project->pi_GridDivision;
      // Written as a negation so that a NaN interval is turned away along with zero and negative
      // ones.
      if (!(interval > 0)) return position;
      const double offset = static_cast<double>(position) - project->pi_TimeOffset;
      double n = std::trunc(offset / interval);
      if (offset - n * interval > interval / 2) n += 1;
      return static_cast<LONG>(n * interval + project->pi_TimeOffset);
    }
    default:
      return position;
  }
}
