/*
 * Turns scroll bar presses, drags, repeat ticks and drags past a display's border into changes of
 * the section, tracks or values shown. ScrollBarClick and ScrollBarRightPress classify a press
 * against the thumb and leave the result in g_BarDrag; ScrollBarDrag acts on it until
 * ScrollBarRelease resets it. A press beside the horizontal thumb also starts g_ScrollRepeat,
 * which ScrollRepeatTick serves. Horizontal changes go through ApplySection, vertical ones through
 * ShowTracksFrom, ApplyValues or FullVertical, and these redraw. CenterSectionSpan and the
 * geometry functions just compute and leave applying to the caller.
 */
#include "trelvo/arrange/ScrollZoom.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/user/Messages.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/app/ViewMenus.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/Navigation.h"
#include "trelvo/arrange/ObjectMouse.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

ScrollRepeatState g_ScrollRepeat{0, 0};

namespace {

constexpr DWORD kFirstRepeatDelay = 500;
constexpr DWORD kRepeatInterval = 60;
constexpr DWORD kCtrlKey = 0x8;  // MK_CONTROL

// The one bar drag that can run at a time. display is -1 while no bar is held; display set with
// active false means that the button is down beside the thumb, where mouse moves must do nothing.
struct BarDrag {
  LONG display = -1;  // d for a vertical bar, d + 3 for a horizontal one
  LONG mode = HB_MOVE;
  bool active = false;
  LONG lastX = 0;
  LONG lastY = 0;
  LONG startY = 0;
  LONG firstTrack = 0;  // the first visible track at a vertical drag's start
};

LONG TrackTotal(ProjektInfo* p) {
  LONG n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) ++n;
  return n;
}

// The rows a VIP's vertical bar maps: every track, or up to the last shown
// one while hiding is on.
LONG RowCount(ProjektInfo* p) {
  // LastShownTrack is an index, so + 1 turns it into a count: 10 tracks with track 6 the last one
  // shown give 7 rows.
  return IsTrackHidingOn(p) ? std::min(TrackTotal(p), LastShownTrack(p) + 1) : TrackTotal(p);
}

// Display d shows `visible` tracks from `first` on (kept within the track
// list); the view is laid out and drawn again.
void ShowTracksFrom(ProjektInfo* p, LONG d, LONG first) {
  const LONG tracks = RowCount(p);
  const LONG visible = p->pi_VisibleEndChannels[d] - p->pi_VisibleStartChannels[d];
  // Keeps the number of visible tracks and stops at the list's end: 20 rows with 8 visible and a
  // wanted first of 15 give 12. The inner max covers a display that shows more tracks than there
  // are rows.
  first = std::clamp<LONG>(first, 0, std::max<LONG>(0, tracks - visible));
  if (first == p->pi_VisibleStartChannels[d]) return;
  p->pi_VisibleStartChannels[d] = first;
  p->pi_VisibleEndChannels[d] = first + visible;
  UpdateProjectViews(p, PV_VIEW);
}
BarDrag g_BarDrag;

// The record of the first visible track stands for the whole display. If the start index matches
// no track, the first channel's record is used; null comes back only when the project has no
// channels.
DisplayInfo* FirstRecord(ProjektInfo* p, LONG d) {
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  LONG index = 0;
  for (SampleInfo* t = first; t; t = NextEntry(t), ++index)
    if (index == p->pi_VisibleStartChannels[d]) return &t->si_Displays[d];
  return first ? &first->si_Displays[d] : nullptr;
}

void ApplySection(ProjektInfo* p, LONG d, LONG s, LONG e) {
  DisplayInfo* di = FirstRecord(p, d);
  if (!di) return;
  di->di_FirstSample = s;
  di->di_LastSample = e;
  // Each channel holds its own copy of the section, hidden ones too. Writing just the visible ones
  // would show a different part once another track scrolls into view.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
    t->si_Displays[d].di_FirstSample = s;
    t->si_Displays[d].di_LastSample = e;
  }
  RedrawChangedSections(p);
  RedrawScrollBars(p);
}

// An empty project still gets a positive extent, so that the bar arithmetic has something to
// divide by.
LONGLONG BarExtent(ProjektInfo* p) { return p->pi_Length > 0 ? p->pi_Length : 16000; }

// Display d of a wave project shows the values top .. bottom on every
// channel.
void ApplyValues(ProjektInfo* p, LONG d, double top, double bottom) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
    t->si_Displays[d].di_TopValue = static_cast<float>(top);
    t->si_Displays[d].di_BottomValue = static_cast<float>(bottom);
  }
  RedrawChangedSections(p);
  RedrawScrollBars(p);
}

// The shown values of a wave display moved by `delta`, their height kept,
// stopping at the channel's maximum and minimum.
void ShiftValues(ProjektInfo* p, LONG d, double delta) {
  SampleInfo* channel = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!channel || delta == 0.0) return;
  const DisplayInfo& di = channel->si_Displays[d];
  const double top = std::max(di.di_TopValue, di.di_BottomValue), bottom = std::min(di.di_TopValue, di.di_BottomValue);
  const double span = top - bottom, high = channel->si_MaxValue, low = channel->si_MinValue;
  // With the full value range already shown there is nowhere to move.
  if (span <= 0.0 || span >= high - low) return;
  double t = top + delta;
  // The span is kept and the move stops at the limit: values 50..10 moved by 80 with a maximum of
  // 100 become 100..60.
  if (t > high) t = high;
  if (t - span < low) t = low + span;
  // Already at the limit, so no redraw.
  if (t == top) return;
  ApplyValues(p, d, t, t - span);
}

void PageVertical(ProjektInfo* p, LONG d, LONG dir) {
  if (p->pi_Type == PROJECT_VIP) {
    const LONG first = p->pi_VisibleStartChannels[d], end = p->pi_VisibleEndChannels[d];
    // One page is the number of tracks shown: 8..16 goes to 16..24. ShowTracksFrom stops it at
    // either end.
    ShowTracksFrom(p, d, first + dir * (end - first));
    return;
  }
  SampleInfo* channel = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!channel) return;
  const DisplayInfo& di = channel->si_Displays[d];
  // One page up (dir -1) raises the values by the shown height.
  ShiftValues(p, d, -dir * std::fabs(static_cast<double>(di.di_TopValue) - di.di_BottomValue));
}

// All tracks of a VIP, or a wave channel's whole value range.
void FullVertical(ProjektInfo* p, LONG d) {
  if (p->pi_Type == PROJECT_VIP) {
    const LONG rows = RowCount(p);
    if (p->pi_VisibleStartChannels[d] == 0 && p->pi_VisibleEndChannels[d] == rows) return;
    p->pi_VisibleStartChannels[d] = 0;
    p->pi_VisibleEndChannels[d] = rows;
    UpdateProjectViews(p, PV_VIEW);
    return;
  }
  if (SampleInfo* channel = FirstEntry<SampleInfo>(&p->pi_Channels))
    ApplyValues(p, d, channel->si_MaxValue, channel->si_MinValue);
}

// The far edges count as inside, and an empty rectangle, which stands for a bar that is not there,
// is never hit. InButton differs: its far edges are outside.
bool InRect(const RECT& r, LONG x, LONG y) {
  return r.bottom > r.top && r.right > r.left && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

bool InButton(const HeaderButton& b, LONG x, LONG y) {
  return b.hb_Element != 0 && b.hb_Height > 0 && b.hb_Width > 0 && x >= b.hb_X && x < b.hb_X + b.hb_Width &&
         y >= b.hb_Y && y < b.hb_Y + b.hb_Height;
}

}  // namespace

// Gives the section a new span around a fixed point and writes it into r alone; the other channels
// keep theirs until the caller applies it.
DisplayInfo* CenterSectionSpan(ProjektInfo* p, DisplayInfo* r, LONG span, LONG pos) {
  if (!p || !r) return r;
  span = std::max<LONG>(span, 2);
  const LONGLONG f = r->di_FirstSample, e = r->di_LastSample;
  const LONG L = p->pi_RangeInfo.ri_Left, R = p->pi_RangeInfo.ri_Right;
  LONGLONG ns, ne;
  // A pos within the section keeps its relative place. For 0..1000 with pos 250 and span 400, x is
  // 0.25 and the result is 150..550, where 250 is again a quarter of the way in.
  if (pos >= 0 && f <= pos && pos <= e) {
    const double x = e <= f ? 0.5 : static_cast<double>(pos - f) / static_cast<double>(e - f);
    // The end as start + span: the same sum, without the rounding of a
    // second product.
    ns = static_cast<LONGLONG>(pos - x * span);
    ne = ns + span;
  } else {
    // Without a usable pos the middle is kept, unless the cursor or the range's left border is in
    // view.
    LONGLONG c = f + (e - f) / 2;
    if (L == R) {
      if (f <= L && L <= e) c = L;
    } else {
      // When the range's end is in view too, its left border must lie beyond the section's first
      // sample. In the section 100..500, the range 200..300 centres on 200 and 100..900 on 100,
      // but 100..300 keeps the middle, 300.
      const bool endIn = f <= R && R <= e;
      if ((endIn && f < L && L <= e) || (!endIn && f <= L && L <= e)) c = L;
    }
    ns = c - span / 2;
    ne = c + span / 2;
  }
  const LONGLONG length = p->pi_Length;
  // The section is pushed back inside the project with its span kept: 800..1200 in a length of
  // 1000 becomes 600..1000, and -100..300 becomes 0..400. A span longer than the project ends up
  // as 0..length.
  if (ne > length) {
    ns -= ne - length;
    ne = length;
    if (ns < 0) ns = 0;
  } else if (ns < 0) {
    ne = std::min(length, ne - ns);
    ns = 0;
  }
  r->di_FirstSample = static_cast<LONG>(ns);
  r->di_LastSample = static_cast<LONG>(ne);
  return r;
}

HThumb ComputeHThumb(LONG barLeft, LONG barWidth, LONGLONG s, LONGLONG e, LONGLONG extent) {
  // This thumb, without any width, comes back when there is nothing to map.
  HThumb t{barLeft, barLeft, 5, 1, 0};
  if (extent <= 0 || barWidth <= 0) return t;
  s = std::clamp<LONGLONG>(s, 0, extent);
  e = std::clamp<LONGLONG>(e, 0, extent);
  const LONG raw = static_cast<LONG>((e - s) * barWidth / extent);
  t.rawWidth = raw;
  t.tolerance = raw <= 7 ? 5 : 1;
  // The thumb is never narrower than 16 pixels. The pixels added are taken off the scale, so it
  // still reaches the bar's end exactly: bar 0..200, extent 1000 and section 950..1000 give raw
  // 10, missing 6 and scale 194, hence a thumb 184..200.
  if (raw < 16) {
    const LONG missing = 16 - raw;
    const LONGLONG w = std::max<LONG>(1, barWidth - missing);
    t.left = barLeft + static_cast<LONG>(s * w / extent);
    t.right = std::max(t.left + 16, barLeft + static_cast<LONG>(e * w / extent) + missing);
    // Smaller grab zones leave a middle part for moving on the narrow thumb.
    t.edge = 3;
  } else {
    t.left = barLeft + static_cast<LONG>(s * barWidth / extent);
    t.right = barLeft + static_cast<LONG>(e * barWidth / extent);
    t.edge = 5;
  }
  return t;
}

LONG ClassifyHBarRightPress(const HThumb& t, LONG x) {
  // On a very narrow thumb the two edge zones are not offered, and a press on it does nothing.
  if (t.rawWidth >= 8) {
    if (t.left - 1 <= x && x <= t.left + 2) return HB_LEFT_ONLY;
    if (t.right - 2 <= x && x <= t.right + 1) return HB_RIGHT_ONLY;
  }
  if (x < t.left) return HB_PAGE_LEFT;
  if (x > t.right) return HB_PAGE_RIGHT;
  return HB_NOTHING;
}

LONG ClassifyHBarPress(const HThumb& t, LONG x) {
  if (x < t.left - 1) return HB_PAGE_LEFT;
  if (x > t.right + t.tolerance) return HB_PAGE_RIGHT;
  if (t.right - t.edge <= x && x <= t.right + 1) return HB_RIGHT_EDGE;
  if (t.left - 1 <= x && x < t.left + t.edge) return HB_LEFT_EDGE;
  if (t.left - 1 < x && x < t.right + 1) return HB_MOVE;
  return HB_NOTHING;
}

// Sets new borders from the sample u under the mouse. The EDGE modes mirror the other border about
// g: 100..300 with g = 200 and u = 150 gives 150..250. On false, *start and *end are unchanged.
bool DragSectionEdge(LONG mode, LONG u, LONG g, LONG* start, LONG* end) {
  const LONG s = *start, e = *end;
  switch (mode) {
    case HB_LEFT_EDGE:
      // The dragged edge may not reach or cross the mirror point, or the borders would swap.
      if (u >= g) return false;
      u = std::min(u, e - 8);
      *start = u;
      *end = 2 * g - u;
      return true;
    case HB_RIGHT_EDGE:
      if (u <= g) return false;
      u = std::max(u, s + 8);
      *start = 2 * g - u;
      *end = u;
      return true;
    // One border moves and the other stays, with at least 8 samples between them. The result can
    // still lie outside the project, so the caller clamps it.
    case HB_LEFT_ONLY: *start = std::min(u, e - 8); return true;
    case HB_RIGHT_ONLY: *end = std::max(u, s + 8); return true;
    default: return false;
  }
}

void ScrollSectionByTwelfth(ProjektInfo* p, LONG d, LONG dir) {
  if (!p) return;
  DisplayInfo* di = FirstRecord(p, d);
  if (!di) return;
  const LONG span = di->di_LastSample - di->di_FirstSample;
  const LONG step = std::max<LONG>(1, span / 12);
  LONG s = di->di_FirstSample + dir * step;
  // Clamping the start rather than both borders keeps the span at the project's end: 9000..9960 in
  // a length of 10000 has step 80, and 9080 is cut to 9040, giving 9040..10000.
  s = std::clamp<LONG>(s, 0, std::max<LONG>(0, p->pi_Length - span));
  ApplySection(p, d, s, s + span);
}

// The caller makes the first step itself; ticks then continue from the time given here. A running
// repeat is replaced.
void StartScrollRepeat(ProjektInfo*, LONG kind, DWORD now) { g_ScrollRepeat = ScrollRepeatState{kind, now}; }

void StopScrollRepeat() { g_ScrollRepeat.kind = 0; }

bool ScrollRepeatTick(ProjektInfo* p, DWORD now) {
  // The low two bits hold the direction, 1 towards the start and 2 towards the end; bit 4 records
  // that the first, longer delay is over.
  const LONG kind = g_ScrollRepeat.kind & 3;
  if (g_ScrollRepeat.kind == 0) return false;
  if (kind != 1 && kind != 2) {
    g_ScrollRepeat.kind = 0;
    return false;
  }
  if (!(g_ScrollRepeat.kind & 4)) {
    // The unsigned difference stays right when the tick counter wraps. A press at 1000 repeats at
    // 1500 at the earliest, then from 1560 on.
    if (now - g_ScrollRepeat.last < kFirstRepeatDelay) return false;
    g_ScrollRepeat.kind |= 4;
  } else if (now - g_ScrollRepeat.last < kRepeatInterval) {
    return false;
  }
  // Counting from now and not from the due time means that a late tick causes no burst of steps to
  // catch up.
  g_ScrollRepeat.last = now;
  if (p) ScrollSectionByTwelfth(p, std::clamp<LONG>(p->pi_CurrentDisplay, 0, 2), kind == 1 ? -1 : 1);
  return true;
}

LONG AutoScrollStep(LONG dist, LONG span, LONG width, bool widen) {
  if (width <= 0 || dist <= 0) return 0;
  // The step grows with the distance and with the span shown: 10 pixels outside a display 800 wide
  // that shows 8000 samples gives 200, or 150 when widening.
  const double step = widen ? dist * static_cast<double>(span) * 1.5 / width
                            : dist * static_cast<double>(span) * 2.0 / width;
  // Limited before the cast, because converting a double beyond the LONG range is undefined.
  return static_cast<LONG>(std::min(step, 2147483647.0));
}

LONG AutoScrollDisplay(ProjektInfo* p, LONG d, LONG x, bool widen) {
  if (!p || d < 0 || d > 2) return 0;
  DisplayInfo* di = FirstRecord(p, d);
  if (!di || di->di_Width <= 0) return 0;
  LONG dist = 0, dir = 0;
  if (x < di->di_Left) dist = di->di_Left - x, dir = -1;
  else if (x > di->di_Left + di->di_Width) dist = x - (di->di_Left + di->di_Width), dir = 1;
  else return 0;
  const LONG s = di->di_FirstSample, e = di->di_LastSample, span = e - s;
  LONG step = AutoScrollStep(dist, span, di->di_Width, widen);
  if (widen) {
    // Widening grows both ends whichever side the mouse is on, each stopping at the project's
    // limit.
    const LONG ns = std::max<LONG>(0, s - step), ne = std::min<LONG>(p->pi_Length - 1, e + step);
    if (ns == s && ne == e) return 0;
    ApplySection(p, d, ns, ne);
    return step;
  }
  // The step is cut to the samples left on that side, so both borders move equally and the span is
  // kept: at s = 30 a step of 200 to the left becomes 30.
  step = dir < 0 ? std::min(step, s) : std::min<LONG>(step, std::max<LONG>(0, p->pi_Length - e));
  if (step < 1) return 0;
  ApplySection(p, d, s + dir * step, e + dir * step);
  return step;
}

LONG AutoScrollWhileDragging(ProjektInfo* p, LONG d, POINT mouse, bool widen) {
  constexpr DWORD kNoBorderScroll = 0x8000;
  // No border scrolling during playback, or when the draw mode has the bit that turns it off.
  if (!p || d < 0 || d > 2 || IsPlaying() || (DrawModeFlags(p) & kNoBorderScroll)) return 0;
  const LassoState& lasso = GetLassoState();
  const bool objects = IsObjectDragRunning() && GetObjectDragState().od_Project == p;
  const bool lassoing = lasso.ls_Running && lasso.ls_Project == p;
  const DisplayInfo* di = FirstRecord(p, d);
  // Scrolls just for a drag under way: objects or a lasso of this very project, or a range drag.
  if (!objects && !lassoing && !IsRangeDragRunning()) return 0;
  if (!di || di->di_Width <= 0) return 0;
  const LONG left = di->di_Left, right = di->di_Left + di->di_Width;
  if (mouse.x >= left && mouse.x <= right) return 0;
  const LONG step = AutoScrollDisplay(p, d, mouse.x, widen);
  // The section did not move, so what is dragged needs no update.
  if (step < 1) return 0;
  // What is dragged follows: a step at the display's edge, on the mouse's row.
  const LONG x = mouse.x < left ? left + 1 : right - 1;
  ViewMouseMove(p, x, mouse.y, false, MK_LBUTTON, true, true);
  return step;
}

int ScrollBarClick(ProjektInfo* p, LONG x, LONG y, DWORD now) {
  if (!p) return 0;
  for (LONG d = 0; d < std::clamp<LONG>(p->pi_Displays, 1, 3); ++d) {
    // The vertical bar of a VIP whose tracks do not fit: a page of tracks
    // above or below the thumb, a drag on it.
    const RECT vbar = GetVScrollBarRect(p, d);
    if (InRect(vbar, x, y)) {
      // A page above or below the thumb, a drag on it: of the tracks of a
      // VIP, of the shown values of a wave project.
      const VThumb thumb = ComputeVThumb(p, d, vbar);
      SetActiveDisplay(p, d);
      // Recorded even for a press beside the thumb, so that ScrollBarHeld answers true until the
      // release. The press row and first track are what a track drag is measured from.
      g_BarDrag = BarDrag{d, HB_MOVE, false, x, y, y, p->pi_VisibleStartChannels[d]};
      if (y < thumb.top) PageVertical(p, d, -1);
      else if (y > thumb.bottom) PageVertical(p, d, 1);
      else g_BarDrag.active = true;
      return 1;
    }
    const RECT bar = GetHScrollBarRect(p, d);
    if (x < bar.left || x > bar.right || y < bar.top || y > bar.bottom || bar.right <= bar.left) continue;
    DisplayInfo* di = FirstRecord(p, d);
    if (!di) return 0;
    SetActiveDisplay(p, d);
    const HThumb t = ComputeHThumb(bar.left, bar.right - bar.left, di->di_FirstSample, di->di_LastSample, BarExtent(p));
    const LONG what = ClassifyHBarPress(t, x);
    // Starts inactive; the page cases leave it so, and ScrollBarDrag then ignores mouse moves.
    g_BarDrag = BarDrag{d + 3, HB_MOVE, false, x, y, y, 0};
    if (what == HB_PAGE_LEFT || what == HB_PAGE_RIGHT) {
      // Steps once at the press itself; the repeat takes over while the button stays down.
      ScrollSectionByTwelfth(p, d, what == HB_PAGE_LEFT ? -1 : 1);
      StartScrollRepeat(p, what == HB_PAGE_LEFT ? 1 : 2, now);
    } else if (what != HB_NOTHING) {
      g_BarDrag.mode = what;
      g_BarDrag.active = true;
    }
    return 1;
  }
  return 0;
}

void ScrollBarDrag(ProjektInfo* p, LONG x, LONG y, DWORD flags) {
  if (!p || !g_BarDrag.active || g_BarDrag.display < 0) return;
  if (g_BarDrag.display < 3) {
    const LONG d = g_BarDrag.display;
    const RECT vbar = GetVScrollBarRect(p, d);
    const LONG h = std::max<LONG>(1, vbar.bottom - vbar.top);
    if (p->pi_Type != PROJECT_VIP) {
      // The values follow the thumb by the distance the mouse moved.
      const LONG dy = g_BarDrag.lastY - y;
      if (dy == 0) return;
      const VThumb thumb = ComputeVThumb(p, d, vbar);
      g_BarDrag.lastY = y;
      // Moving up gives a positive dy and so raises the values; the bar's full height stands for
      // the whole range from thumb.low to thumb.high.
      ShiftValues(p, d, dy * (thumb.high - thumb.low) / h);
      return;
    }
    // The mouse's offset from the press in track rows.
    const LONG rows = static_cast<LONG>(static_cast<LONGLONG>(y - g_BarDrag.startY) * RowCount(p) / h);
    // Measured from the press, not from the last move, so rounding to whole rows does not add up.
    // With 40 rows on a bar 200 high, 12 pixels down give 2 rows.
    ShowTracksFrom(p, d, g_BarDrag.firstTrack + rows);
    return;
  }
  const LONG d = g_BarDrag.display - 3;
  DisplayInfo* di = FirstRecord(p, d);
  if (!di) return;
  const RECT bar = GetHScrollBarRect(p, d);
  const LONG width = std::max<LONG>(1, bar.right - bar.left);
  const LONGLONG extent = BarExtent(p);
  LONG s = di->di_FirstSample, e = di->di_LastSample;
  const LONG span = e - s;
  const LONG dx = g_BarDrag.lastX - x;
  if (dx == 0) return;
  if (g_BarDrag.mode == HB_MOVE) {
    // The product is formed in 64 bits and capped before it becomes a LONG. An extent of 100000 on
    // a bar 500 wide makes 3 pixels worth 600 samples.
    const LONG samples = static_cast<LONG>(std::min<LONGLONG>(extent * std::abs(dx) / width, 0x7FFFFFFF));
    if (dx < 0) {
      // The border in the direction of travel is stopped first and the other one derived from it,
      // which keeps the span at either end of the project.
      e = static_cast<LONG>(std::min<LONGLONG>(static_cast<LONGLONG>(e) + samples, p->pi_Length));
      s = e - span;
    } else {
      s = std::max<LONG>(0, s - samples);
      e = s + span;
    }
  } else {
    // An edge follows the mouse's place on the bar rather than the distance moved.
    const LONG u = static_cast<LONG>(std::clamp<LONGLONG>((x - bar.left) * extent / width, 0, extent));
    // The mirror point for the EDGE modes: the section's middle, or the range's left border while
    // Ctrl is held. The ONLY modes do not use it.
    const LONG g = (flags & kCtrlKey) ? p->pi_RangeInfo.ri_Left : s + span / 2;
    if (!DragSectionEdge(g_BarDrag.mode, u, g, &s, &e)) return;
  }
  // A mirrored border can fall outside the project. The clamps bring both back in and leave at
  // least one sample between them.
  s = std::clamp<LONG>(s, 0, p->pi_Length);
  e = std::clamp<LONG>(e, s + 1, std::max<LONG>(s + 1, p->pi_Length));
  g_BarDrag.lastX = x;
  ApplySection(p, d, s, e);
}

// Needed at every button release: without it ScrollBarHeld stays true and a started repeat goes on
// scrolling.
void ScrollBarRelease(ProjektInfo*) {
  g_BarDrag = BarDrag{};
  StopScrollRepeat();
}

bool ScrollBarHeld() { return g_BarDrag.display >= 0; }

int ScrollBarRightPress(ProjektInfo* p, LONG x, LONG y) {
  if (!p) return 0;
  for (LONG d = 0; d < std::clamp<LONG>(p->pi_Displays, 1, 3); ++d) {
    const RECT bar = GetHScrollBarRect(p, d);
    if (x < bar.left || x > bar.right || y < bar.top || y > bar.bottom || bar.right <= bar.left) continue;
    DisplayInfo* di = FirstRecord(p, d);
    if (!di) return 0;
    SetActiveDisplay(p, d);
    const HThumb t = ComputeHThumb(bar.left, bar.right - bar.left, di->di_FirstSample, di->di_LastSample, BarExtent(p));
    const LONG what = ClassifyHBarRightPress(t, x);
    const RangeInfo& r = p->pi_RangeInfo;
    if (what == HB_LEFT_ONLY || what == HB_RIGHT_ONLY) {
      g_BarDrag = BarDrag{d + 3, what, true, x, y, y, 0};
    } else if (what == HB_PAGE_LEFT) {
      // PrevObjectBorder gives a distance, with 0 for no move: from 5000 a result of 800 sets the
      // cursor to 4200.
      if (const LONG back = PrevObjectBorder(p, r.ri_Left)) SetRangeFromTo(p, r.ri_Left - back, r.ri_Left - back);
    } else if (what == HB_PAGE_RIGHT) {
      // The search to the right starts at the later of the two borders, so it leaves the range
      // even when it was dragged backwards.
      const LONG from = std::max(r.ri_Left, r.ri_Right);
      if (const LONG on = NextObjectBorder(p, from)) SetRangeFromTo(p, from + on, from + on);
    }
    return 1;
  }
  return 0;
}

int ScrollBarDoubleClick(ProjektInfo* p, LONG x, LONG y) {
  if (!p) return 0;
  for (LONG d = 0; d < std::clamp<LONG>(p->pi_Displays, 1, 3); ++d) {
    const RECT vbar = GetVScrollBarRect(p, d);
    if (InRect(vbar, x, y)) {
      SetActiveDisplay(p, d);
      const VThumb thumb = ComputeVThumb(p, d, vbar);
      if (y < thumb.top) PageVertical(p, d, -1);
      else if (y > thumb.bottom) PageVertical(p, d, 1);
      else FullVertical(p, d);
      return 1;
    }
    const RECT bar = GetHScrollBarRect(p, d);
    if (!InRect(bar, x, y)) continue;
    DisplayInfo* di = FirstRecord(p, d);
    if (!di) return 0;
    SetActiveDisplay(p, d);
    const HThumb t = ComputeHThumb(bar.left, bar.right - bar.left, di->di_FirstSample, di->di_LastSample, BarExtent(p));
    const LONG what = ClassifyHBarPress(t, x);
    // Pages one step like a single press, but starts no repeat.
    if (what == HB_PAGE_LEFT || what == HB_PAGE_RIGHT)
      ScrollSectionByTwelfth(p, d, what == HB_PAGE_LEFT ? -1 : 1);
    else if (p->pi_Length > 0 && (di->di_FirstSample != 0 || di->di_LastSample != p->pi_Length))
      ApplySection(p, d, 0, p->pi_Length);  // the thumb: the whole project
    return 1;
  }
  return 0;
}

int DisplayButtonClick(ProjektInfo* p, LONG x, LONG y) {
  const CVex4View* view = p ? GetProjectView(p) : nullptr;
  if (!view) return 0;
  for (LONG d = 0; d < std::clamp<LONG>(p->pi_Displays, 1, 3); ++d) {
    const DisplayControls& c = view->DisplayControlsOf(static_cast<int>(d));
    // Vertical zoom in and out, horizontal zoom in and out.
    for (int i = 0; i < 4; ++i) {
      if (!InButton(c.dc_Zoom[i], x, y)) continue;
      // The zoom calls below get the project and a direction but no display, so the clicked one
      // has to be made active first.
      SetActiveDisplay(p, d);
      // Indices 0 and 1 are vertical zoom, 2 and 3 horizontal; the first of each pair zooms in.
      if (i < 2)
        ZoomTrackStep(p, i == 0);
      else
        ZoomSectionStep(p, i == 2);
      return 1;
    }
    for (const HeaderButton& b : c.dc_Scales) {
      if (!InButton(b, x, y)) continue;
      SetActiveDisplay(p, d);
      const bool vertical = b.hb_Element == SKIN_VZOOMMENU_BUTTON;
      POINT client{x, y};
      // x and y are in layout coordinates, where the vertical layout has the axes exchanged, so
      // the client point needs them swapped back.
      if (IsVerticalLayout(p)) std::swap(client.x, client.y);
      ShowViewMenu(p, vertical ? ViewMenu::Vertical : ViewMenu::Horizontal, POINT{x, y}, client);
      return 1;
    }
  }
  return 0;
}
