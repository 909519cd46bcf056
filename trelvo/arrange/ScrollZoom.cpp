#include "trelvo/arrange/ScrollZoom.h"

#include <algorithm>

#include "host/user/Messages.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectMouse.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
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

struct BarDrag {
  LONG display = -1;  // d for a vertical bar, d + 3 for a horizontal one
  LONG mode = HB_MOVE;
  bool active = false;
  LONG lastX = 0;
  LONG startY = 0;
  LONG firstTrack = 0;  // the first visible track at a vertical drag's start
};

LONG TrackTotal(ProjektInfo* p) {
  LONG n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) ++n;
  return n;
}

// Display d shows `visible` tracks from `first` on (kept within the track
// list); the view is laid out and drawn again.
void ShowTracksFrom(ProjektInfo* p, LONG d, LONG first) {
  const LONG tracks = TrackTotal(p);
  const LONG visible = p->pi_VisibleEndChannels[d] - p->pi_VisibleStartChannels[d];
  first = std::clamp<LONG>(first, 0, std::max<LONG>(0, tracks - visible));
  if (first == p->pi_VisibleStartChannels[d]) return;
  p->pi_VisibleStartChannels[d] = first;
  p->pi_VisibleEndChannels[d] = first + visible;
  UpdateProjectViews(p, PV_VIEW);
}
BarDrag g_BarDrag;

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
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
    t->si_Displays[d].di_FirstSample = s;
    t->si_Displays[d].di_LastSample = e;
  }
  RedrawChangedSections(p);
  RedrawScrollBars(p);
}

LONGLONG BarExtent(ProjektInfo* p) { return p->pi_Length > 0 ? p->pi_Length : 16000; }

}  // namespace

DisplayInfo* CenterSectionSpan(ProjektInfo* p, DisplayInfo* r, LONG span, LONG pos) {
  if (!p || !r) return r;
  span = std::max<LONG>(span, 2);
  const LONGLONG f = r->di_FirstSample, e = r->di_LastSample;
  const LONG L = p->pi_RangeInfo.ri_Left, R = p->pi_RangeInfo.ri_Right;
  LONGLONG ns, ne;
  if (pos >= 0 && f <= pos && pos <= e) {
    const double x = e <= f ? 0.5 : static_cast<double>(pos - f) / static_cast<double>(e - f);
    ns = static_cast<LONGLONG>(pos - x * span);
    ne = static_cast<LONGLONG>(pos + (1 - x) * span);
  } else {
    LONGLONG c = f + (e - f) / 2;
    if (L == R) {
      if (f <= L && L <= e) c = L;
    } else {
      const bool endIn = f <= R && R <= e;
      if ((endIn && f < L && L <= e) || (!endIn && f <= L && L <= e)) c = L;
    }
    ns = c - span / 2;
    ne = c + span / 2;
  }
  const LONGLONG length = p->pi_Length;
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
  HThumb t{barLeft, barLeft, 5, 1, 0};
  if (extent <= 0 || barWidth <= 0) return t;
  s = std::clamp<LONGLONG>(s, 0, extent);
  e = std::clamp<LONGLONG>(e, 0, extent);
  const LONG raw = static_cast<LONG>((e - s) * barWidth / extent);
  t.rawWidth = raw;
  t.tolerance = raw <= 7 ? 5 : 1;
  if (raw < 16) {
    const LONG missing = 16 - raw;
    const LONGLONG w = std::max<LONG>(1, barWidth - missing);
    t.left = barLeft + static_cast<LONG>(s * w / extent);
    t.right = std::max(t.left + 16, barLeft + static_cast<LONG>(e * w / extent) + missing);
    t.edge = 3;
  } else {
    t.left = barLeft + static_cast<LONG>(s * barWidth / extent);
    t.right = barLeft + static_cast<LONG>(e * barWidth / extent);
    t.edge = 5;
  }
  return t;
}

LONG ClassifyHBarPress(const HThumb& t, LONG x) {
  if (x < t.left - 1) return HB_PAGE_LEFT;
  if (x > t.right + t.tolerance) return HB_PAGE_RIGHT;
  if (t.right - t.edge <= x && x <= t.right + 1) return HB_RIGHT_EDGE;
  if (t.left - 1 <= x && x < t.left + t.edge) return HB_LEFT_EDGE;
  if (t.left - 1 < x && x < t.right + 1) return HB_MOVE;
  return HB_NOTHING;
}

bool DragSectionEdge(LONG mode, LONG u, LONG g, LONG* start, LONG* end) {
  const LONG s = *start, e = *end;
  switch (mode) {
    case HB_LEFT_EDGE:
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
  s = std::clamp<LONG>(s, 0, std::max<LONG>(0, p->pi_Length - span));
  ApplySection(p, d, s, s + span);
}

void StartScrollRepeat(ProjektInfo*, LONG kind, DWORD now) { g_ScrollRepeat = ScrollRepeatState{kind, now}; }

void StopScrollRepeat() { g_ScrollRepeat.kind = 0; }

bool ScrollRepeatTick(ProjektInfo* p, DWORD now) {
  const LONG kind = g_ScrollRepeat.kind & 3;
  if (g_ScrollRepeat.kind == 0) return false;
  if (kind != 1 && kind != 2) {
    g_ScrollRepeat.kind = 0;
    return false;
  }
  if (!(g_ScrollRepeat.kind & 4)) {
    if (now - g_ScrollRepeat.last < kFirstRepeatDelay) return false;
    g_ScrollRepeat.kind |= 4;
  } else if (now - g_ScrollRepeat.last < kRepeatInterval) {
    return false;
  }
  g_ScrollRepeat.last = now;
  if (p) ScrollSectionByTwelfth(p, std::clamp<LONG>(p->pi_CurrentDisplay, 0, 2), kind == 1 ? -1 : 1);
  return true;
}

LONG AutoScrollStep(LONG dist, LONG span, LONG width, bool widen) {
  if (width <= 0 || dist <= 0) return 0;
  const double step = widen ? dist * static_cast<double>(span) * 1.5 / width
                            : dist * static_cast<double>(span) * 2.0 / width;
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
    const LONG ns = std::max<LONG>(0, s - step), ne = std::min<LONG>(p->pi_Length - 1, e + step);
    if (ns == s && ne == e) return 0;
    ApplySection(p, d, ns, ne);
    return step;
  }
  step = dir < 0 ? std::min(step, s) : std::min<LONG>(step, std::max<LONG>(0, p->pi_Length - e));
  if (step < 1) return 0;
  ApplySection(p, d, s + dir * step, e + dir * step);
  return step;
}

LONG AutoScrollWhileDragging(ProjektInfo* p, LONG d, POINT mouse, bool widen) {
  constexpr DWORD kNoBorderScroll = 0x8000;
  if (!p || d < 0 || d > 2 || IsPlaying() || (DrawModeFlags(p) & kNoBorderScroll)) return 0;
  const LassoState& lasso = GetLassoState();
  const bool objects = IsObjectDragRunning() && GetObjectDragState().od_Project == p;
  const bool lassoing = lasso.ls_Running && lasso.ls_Project == p;
  const DisplayInfo* di = FirstRecord(p, d);
  if (!objects && !lassoing && !IsRangeDragRunning()) return 0;
  if (!di || di->di_Width <= 0) return 0;
  const LONG left = di->di_Left, right = di->di_Left + di->di_Width;
  if (mouse.x >= left && mouse.x <= right) return 0;
  const LONG step = AutoScrollDisplay(p, d, mouse.x, widen);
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
    if (vbar.bottom > vbar.top && x >= vbar.left && x <= vbar.right && y >= vbar.top && y <= vbar.bottom) {
      const LONG tracks = std::max<LONG>(1, TrackTotal(p));
      const LONG first = p->pi_VisibleStartChannels[d], end = p->pi_VisibleEndChannels[d];
      const LONGLONG h = vbar.bottom - vbar.top;
      const LONG top = vbar.top + static_cast<LONG>(h * first / tracks);
      const LONG bottom = vbar.top + static_cast<LONG>(h * end / tracks);
      SetActiveDisplay(p, d);
      g_BarDrag = BarDrag{d, HB_MOVE, false, x, y, first};
      if (y < top) ShowTracksFrom(p, d, first - (end - first));
      else if (y > bottom) ShowTracksFrom(p, d, first + (end - first));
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
    g_BarDrag = BarDrag{d + 3, HB_MOVE, false, x, y, 0};
    if (what == HB_PAGE_LEFT || what == HB_PAGE_RIGHT) {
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
    // Vertical: the mouse's offset from the press in track rows.
    const LONG d = g_BarDrag.display;
    const RECT vbar = GetVScrollBarRect(p, d);
    const LONG h = std::max<LONG>(1, vbar.bottom - vbar.top);
    const LONG rows = static_cast<LONG>(static_cast<LONGLONG>(y - g_BarDrag.startY) * TrackTotal(p) / h);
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
    const LONG samples = static_cast<LONG>(std::min<LONGLONG>(extent * std::abs(dx) / width, 0x7FFFFFFF));
    if (dx < 0) {
      e = static_cast<LONG>(std::min<LONGLONG>(static_cast<LONGLONG>(e) + samples, p->pi_Length));
      s = e - span;
    } else {
      s = std::max<LONG>(0, s - samples);
      e = s + span;
    }
  } else {
    const LONG u = static_cast<LONG>(std::clamp<LONGLONG>((x - bar.left) * extent / width, 0, extent));
    const LONG g = (flags & kCtrlKey) ? p->pi_RangeInfo.ri_Left : s + span / 2;
    if (!DragSectionEdge(g_BarDrag.mode, u, g, &s, &e)) return;
  }
  s = std::clamp<LONG>(s, 0, p->pi_Length);
  e = std::clamp<LONG>(e, s + 1, std::max<LONG>(s + 1, p->pi_Length));
  g_BarDrag.lastX = x;
  ApplySection(p, d, s, e);
}

void ScrollBarRelease(ProjektInfo*) {
  g_BarDrag = BarDrag{};
  StopScrollRepeat();
}

bool ScrollBarHeld() { return g_BarDrag.display >= 0; }
