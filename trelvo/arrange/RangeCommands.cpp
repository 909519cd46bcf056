/*
 * Commands that move the current range or set a marker. The move commands change a copy of the
 * range and pass it to Finish, which clips it, settles its channels, stores it through SetRange,
 * scrolls the display and pushes the history. SetRange paints by inverting pixels, so it has to
 * know the range that is on screen before the new one replaces it; the other commands here also
 * change the current range through it. The sections and pixel scales come from the first track's
 * display record, which stands for the other tracks.
 */
#include "trelvo/arrange/RangeCommands.h"

#include <algorithm>
#include <cstdio>

#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/RulerMarks.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

bool g_RangeDragActive = false;

namespace {

// "Define new Marker"
constexpr UINT kDefineMarkerUndoText = 513;

}  // namespace

namespace {

// A cursor is a range without length. The range history uses the same test to tell a free place
// from a remembered range.
bool IsCursor(const RangeInfo& r) { return r.ri_Left == r.ri_Right; }

// The first track's record of the current display.
DisplayInfo* CurrentDisplayRecord(ProjektInfo* p) {
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!first) return nullptr;
  LONG d = p->pi_CurrentDisplay;
  // A display index outside 0 .. 2 falls back to the first display, so the array access stays in
  // bounds.
  if (d < 0 || d > 2) d = 0;
  return &first->si_Displays[d];
}

// Gives 0 when no track holds an object; MoveRangeRight takes that as a sign to use the project
// length instead.
LONG LastObjectEnd(ProjektInfo* p) {
  LONG end = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) end = std::max(end, o->ple_EndZeit);
  return end;
}

// Marks are inverted, so drawing one a second time removes it. When both ranges are real and cover
// this track, just the differing strips are inverted, or the one rectangle that lies in the lane.
// Otherwise the old mark is drawn again to remove it and the new one is drawn after it.
void DrawRangeChange(ProjektInfo* p, LONG track, const DisplayInfo* di, const RangeInfo& o, const RangeInfo& n,
                     HDC dc) {
  RECT a{}, b{};
  const bool hasA = RangeRectInLane(p, di, o, &a), hasB = RangeRectInLane(p, di, n, &b);
  if (!IsCursor(o) && !IsCursor(n) && TrackInRange(p, track, o) && TrackInRange(p, track, n)) {
    if (hasA && hasB) InvertRangeChange(p, dc, a, b);
    else if (hasA) InvertArea(p, a.left, a.top, a.right, a.bottom, dc);
    else if (hasB) InvertArea(p, b.left, b.top, b.right, b.bottom, dc);
    return;
  }
  // Drawing two equal marks would cancel out and merely flicker.
  if (o.ri_Left == n.ri_Left && o.ri_Right == n.ri_Right && o.ri_StartChannel == n.ri_StartChannel &&
      o.ri_EndChannel == n.ri_EndChannel)
    return;
  DrawRangeMark(p, track, di, o, dc);
  DrawRangeMark(p, track, di, n, dc);
}

void Finish(ProjektInfo* p, RangeInfo next, LONG kind) {
  const LONG length = p->pi_Length;
  next.ri_Right = std::min(next.ri_Right, length);
  next.ri_Left = std::max<LONG>(0, next.ri_Left);
  // Ranges of a wave project cover its channels from 0 to pi_Mode - 1, so a pi_Mode of 2 gives 0
  // .. 1, whatever the caller had set.
  if (p->pi_Type == PROJECT_WAVE || (p->pi_Status & PS_STANDS_FOR_WAVE)) {
    next.ri_StartChannel = 0;
    next.ri_EndChannel = p->pi_Mode - 1;
  }
  // A cursor carries no channels. The -1 pair also lets FillRangeChannels choose channels anew
  // when a later command opens the cursor into a range, since it leaves other values alone.
  if (IsCursor(next)) next.ri_StartChannel = next.ri_EndChannel = -1;
  FillRangeChannels(p, &next);
  SetRange(p, &p->pi_RangeInfo, next, 1);
  // Jumps to the start or end scroll without a margin. This has to follow SetRange, because
  // FollowRange reads the stored range.
  FollowRange(p, kind != RM_HOME_END);
  PushRangeHistory(p);
}

}  // namespace

void SetRange(ProjektInfo* p, RangeInfo* dst, const RangeInfo& src, int redrawPosition) {
  if (!p || !dst) return;
  // The old range is copied because the strips to invert are worked out from it and src together.
  const RangeInfo old = *dst;
  const bool changed =
      !(IsCursor(old) && IsCursor(src) && old.ri_Left == src.ri_Left) &&
      (old.ri_Left != src.ri_Left || old.ri_Right != src.ri_Right);
  {
    // Lanes are painted just for the project's current range; for another destination no project
    // is handed to the window DC.
    ProjectWindowDC own(dst == &p->pi_RangeInfo ? p : nullptr);
    if (HDC dc = own.dc()) {
      for (LONG d = 0; d < std::clamp<LONG>(p->pi_Displays, 1, 3); ++d) {
        // Counts tracks from the top. The visible tracks of a display are half open: with 2 and 5
        // the tracks 2, 3 and 4 are drawn.
        LONG index = 0;
        for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++index)
          if (index >= p->pi_VisibleStartChannels[d] && index < p->pi_VisibleEndChannels[d])
            DrawRangeChange(p, index, &t->si_Displays[d], old, src, dc);
      }
    }
  }
  *dst = src;
  // A cursor redraws the rulers even when its position stays the same.
  if (changed || IsCursor(src)) RedrawTimeRulers(p);
  if (redrawPosition) UpdateTimeFields(p, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD | TFU_SKIP_EQUAL);
}

void SetRangeFromTo(ProjektInfo* p, LONG from, LONG to) {
  if (!p || p->pi_Length <= 0) return;
  RangeInfo next = p->pi_RangeInfo;
  from = std::clamp<LONG>(from, 0, p->pi_Length);
  // Runs after from is clipped. With length 1000, from 1200 and to 500, from becomes 1000 and to
  // follows it, which gives a cursor at 1000.
  if (to <= 0 || to <= from) to = from;
  to = std::clamp<LONG>(to, 0, p->pi_Length);
  next.ri_Left = from;
  next.ri_Right = to;
  SetRange(p, &p->pi_RangeInfo, next, 1);
  PushRangeHistory(p);
}

// The step is added as it stands, so a move towards the start takes a negative one; RM_GOTO reads
// it as an absolute position. Kinds that return early leave range, display and history untouched.
void MoveRangeLeft(ProjektInfo* p, LONG kind, LONG a) {
  if (!p || p->pi_Length <= 0) return;
  if (g_RangeDragActive) {
    PushRangeHistory(p);
    return;
  }
  RangeInfo r = p->pi_RangeInfo;
  switch (kind) {
    case RM_PAGE_CURSOR:
      r.ri_Left = std::max<LONG>(0, r.ri_Left + a);
      r.ri_Right = std::max<LONG>(0, r.ri_Right + a);
      break;
    case RM_PAGE_START: r.ri_Left = r.ri_Left + a <= 0 ? 0 : r.ri_Left + a; break;
    case RM_PAGE_END:
      r.ri_Right = std::max<LONG>(0, r.ri_Right + a);
      // An end pushed before the start takes the start along: 100 .. 200 with a step of -150
      // becomes a cursor at 50.
      if (r.ri_Left > r.ri_Right) r.ri_Left = r.ri_Right;
      break;
    case RM_TO_EDGE: r.ri_Right = r.ri_Left; break;
    case RM_EXTEND: r.ri_Left = 0; break;
    case RM_FLIP: {
      const LONG len = r.ri_Right - r.ri_Left;
      // 300 .. 500 moves to 100 .. 300; a further flip would start at -100 and is refused rather
      // than shortened.
      if (r.ri_Left - len < 0) return;
      r.ri_Left -= len;
      r.ri_Right -= len;
      break;
    }
    case RM_HOME_END: r.ri_Left = r.ri_Right = 0; break;
    case RM_ALL: return;
    case RM_STEP: r.ri_Left = r.ri_Right = std::max<LONG>(0, r.ri_Left + a); break;
    case RM_GOTO: r.ri_Left = r.ri_Right = std::clamp<LONG>(a, 0, p->pi_Length); break;
    default: return;
  }
  Finish(p, r, kind);
}

// Counterpart of MoveRangeLeft with positive steps, limited by the project length. RM_GOTO is not
// handled here and falls to the default, which changes nothing.
void MoveRangeRight(ProjektInfo* p, LONG kind, LONG a) {
  if (!p || p->pi_Length <= 0) return;
  if (g_RangeDragActive) {
    PushRangeHistory(p);
    return;
  }
  const LONG length = p->pi_Length;
  RangeInfo r = p->pi_RangeInfo;
  switch (kind) {
    case RM_PAGE_CURSOR:
      r.ri_Left = std::min(length, r.ri_Left + a);
      r.ri_Right = std::min(length, r.ri_Right + a);
      break;
    case RM_PAGE_START:
      r.ri_Left = std::min(length, r.ri_Left + a);
      if (r.ri_Right < r.ri_Left) r.ri_Right = r.ri_Left;
      break;
    case RM_PAGE_END: r.ri_Right = std::min(length, r.ri_Right + a); break;
    case RM_TO_EDGE: r.ri_Left = r.ri_Right; break;
    case RM_EXTEND: r.ri_Right = length; break;
    case RM_FLIP: {
      const LONG len = r.ri_Right - r.ri_Left;
      // Added in 64 bits, because the sum of two large positions could overflow a LONG and pass
      // the test.
      if (static_cast<LONGLONG>(r.ri_Right) + len > length) return;
      r.ri_Left += len;
      r.ri_Right += len;
      break;
    }
    case RM_HOME_END: {
      LONG end = length;
      // In a virtual project the end is where the last object stops, not the project length;
      // without objects the length is used.
      if (p->pi_Type == PROJECT_VIP) {
        const LONG last = LastObjectEnd(p);
        if (last > 0) end = last;
      }
      r.ri_Left = r.ri_Right = end;
      break;
    }
    case RM_ALL: {
      const RangeInfo reset = p->pi_RangeInfo;
      r.ri_Left = 0;
      r.ri_Right = length;
      r.ri_Top = reset.ri_Top;
      r.ri_Bottom = reset.ri_Bottom;
      break;
    }
    case RM_STEP: r.ri_Left = r.ri_Right = std::min(length, r.ri_Left + a); break;
    default: return;
  }
  Finish(p, r, kind);
}

// A section of 48000 samples across 800 pixels gives 60, or 300 when fast. Zoomed in below one
// sample per pixel the division gives 0, which is raised to 1 so that a move still gets somewhere.
LONG PageMoveStep(const ProjektInfo* p, bool fast) {
  if (!p) return 1;
  const DisplayInfo* di = CurrentDisplayRecord(const_cast<ProjektInfo*>(p));
  if (!di || di->di_Width <= 0) return 1;
  LONG step = (di->di_LastSample - di->di_FirstSample) / di->di_Width;
  if (fast) step *= 5;
  return std::max<LONG>(1, step);
}

// Works on the range directly instead of through Finish, so it neither scrolls the display nor
// adds a history entry. The division comes before the doubling: 1100 samples across 300 pixels
// give 3, hence a step of 6.
void NudgeRangeBorder(ProjektInfo* p, LONG which) {
  if (!p || p->pi_Length <= 0) return;
  const DisplayInfo* di = CurrentDisplayRecord(p);
  LONG step = 1;
  if (di && di->di_Width > 0)
    step = std::max<LONG>(1, 2 * ((di->di_LastSample - di->di_FirstSample) / di->di_Width));
  RangeInfo r = p->pi_RangeInfo;
  LONG lo = std::min(r.ri_Left, r.ri_Right), hi = std::max(r.ri_Left, r.ri_Right);
  switch (which) {
    case 0: lo -= step; break;
    case 1: lo += step; break;
    case 2: hi -= step; break;
    case 3: hi += step; break;
    default: return;
  }
  lo = std::clamp<LONG>(lo, 0, p->pi_Length);
  hi = std::clamp<LONG>(hi, 0, p->pi_Length);
  // A border may pass the other one, so the ends are sorted again: 100 .. 110 with the start moved
  // right by 20 becomes 110 .. 120.
  r.ri_Left = std::min(lo, hi);
  r.ri_Right = std::max(lo, hi);
  FillRangeChannels(p, &r);
  SetRange(p, &p->pi_RangeInfo, r, 1);
}

RangeInfo* GetRangeHistoryHead(ProjektInfo* p) { return p ? &p->pi_RangeHistory[0] : nullptr; }

// With A and B remembered and C current, the first recall makes A current and leaves B, C; the
// next makes B current and leaves C, A. A newest entry without length means there is nothing to
// recall.
void RecallRange(ProjektInfo* p) {
  if (!p) return;
  RangeInfo* h = p->pi_RangeHistory;
  if (IsCursor(h[0])) return;
  const RangeInfo kept = p->pi_RangeInfo;
  const RangeInfo newest = h[0];
  SetRange(p, &p->pi_RangeInfo, newest, 1);
  // The entries move up one place, which drops the recalled one and frees the last. The copy runs
  // forwards, so the overlap does no harm.
  std::copy(h + 1, h + 5, h);
  h[4] = RangeInfo{};
  if (!IsCursor(kept))
    for (int i = 0; i < 5; ++i)
      if (IsCursor(h[i])) {
        h[i] = kept;
        break;
      }
}

void FillRangeChannels(ProjektInfo* p, RangeInfo* r) {
  if (!p) return;
  if (!r) r = &p->pi_RangeInfo;
  // Acts just on a real range whose channels are both -1; channels already chosen and cursors are
  // left alone.
  if (r->ri_StartChannel != -1 || r->ri_EndChannel != -1 || IsCursor(*r)) return;
  const RangeInfo& h = p->pi_RangeHistory[0];
  // A newest entry over channels 2 .. 4 passes them on. One on a single channel, say 3 .. 3,
  // yields the current track instead, and one without channels leaves the range at -1.
  if (h.ri_StartChannel != h.ri_EndChannel) {
    r->ri_StartChannel = h.ri_StartChannel;
    r->ri_EndChannel = h.ri_EndChannel;
  } else if (h.ri_StartChannel >= 0) {
    r->ri_StartChannel = r->ri_EndChannel = GetCurrentTrack(p);
  }
}

// Keeps the span and moves the section. With 0 .. 1200 shown the margin is 100, so a start at 1150
// scrolls to 1050 .. 2250; a start at 2450 in 2400 .. 3600 scrolls back to 1350 .. 2550.
void FollowRange(ProjektInfo* p, bool withMargin) {
  if (!p) return;
  DisplayInfo* di = CurrentDisplayRecord(p);
  if (!di) return;
  const LONG s = di->di_FirstSample, e = di->di_LastSample, span = e - s;
  const LONG m = withMargin ? span / 12 : 0;
  const LONG l = p->pi_RangeInfo.ri_Left;
  LONG ns, ne;
  if (l > e - m) {
    ns = l - m;
    ne = ns + span;
    if (ne > p->pi_Length) {
      ne = p->pi_Length;
      ns = ne - span;
    }
  } else if (l < s + m) {
    ne = l + m;
    ns = ne - span;
    if (ns < 0) {
      ns = 0;
      ne = span;
    }
  } else {
    return;
  }
  // A span longer than the project makes ns negative at the right end, hence the lower limit.
  di->di_FirstSample = std::max<LONG>(0, ns);
  di->di_LastSample = ne;
  const LONG d = std::clamp<LONG>(p->pi_CurrentDisplay, 0, 2);
  // Just the first track's record was changed; the others must receive the section before the
  // redraw.
  SyncChannelSections(p, d);
  RedrawChangedSections(p);
}

void CursorToPlayPosition(ProjektInfo* p) {
  if (!p) return;
  const LONG at = GetPlayCursorPosition(p);
  if (at != -1) {
    RangeInfo next = p->pi_RangeInfo;
    // std::clamp requires an upper bound not below the lower one, hence the inner max for a
    // negative length.
    next.ri_Left = next.ri_Right = std::clamp<LONG>(at, 0, std::max<LONG>(0, p->pi_Length));
    SetRange(p, &p->pi_RangeInfo, next, 1);
    UpdateUndoSnapshotRange(p);
  }
  p->pi_RangeHistory[0] = p->pi_RangeInfo;
}

namespace {

// The sample under a point of a display, -1 outside them.
LONG PositionAtPoint(ProjektInfo* p, LONG x, LONG y) {
  SampleInfo* track = nullptr;
  const DisplayInfo* di = DisplayInfoAtPoint(p, x, y, &track);
  if (!di) return -1;
  return std::clamp<LONG>(PixelToSample(di, x), 0, std::max<LONG>(0, p->pi_Length));
}

// The range set from a mouse command, with the drag flag down meanwhile.
void SetRangeFromMouse(ProjektInfo* p, const RangeInfo& next) {
  // The former value is put back rather than a fixed one, so the helper works both inside and
  // outside a drag.
  const bool dragging = g_RangeDragActive;
  g_RangeDragActive = false;
  SetRange(p, &p->pi_RangeInfo, next, 1);
  g_RangeDragActive = dragging;
}

}  // namespace

void SetRangeStartAtMouse(ProjektInfo* p, LONG x, LONG y) {
  if (!p || p->pi_Length <= 0) return;
  const LONG at = PositionAtPoint(p, x, y);
  if (at < 0) return;
  RangeInfo next = p->pi_RangeInfo;
  // From 100 .. 200, a point at 150 gives 150 .. 200, while one at 250 gives a cursor at 250.
  if (IsCursor(next) || at >= next.ri_Right) next.ri_Right = at;
  next.ri_Left = at;
  SetRangeFromMouse(p, next);
}

void SetRangeEndAtMouse(ProjektInfo* p, LONG x, LONG y) {
  if (!p || p->pi_Length <= 0) return;
  const LONG at = PositionAtPoint(p, x, y);
  if (at < 0) return;
  RangeInfo next = p->pi_RangeInfo;
  // From 100 .. 200, a point at 80 gives a cursor at 80; a cursor at 100 ignores that same point.
  if (!IsCursor(next)) {
    next.ri_Right = at;
    if (next.ri_Left >= at) next.ri_Left = at;
  } else if (at > next.ri_Left) {
    next.ri_Right = at;
  } else {
    return;
  }
  SetRangeFromMouse(p, next);
}

PlayListEntry* SetMarkerAtCursor(ProjektInfo* p, LONG n, bool atPlayPosition) {
  if (!p || (n < 1 && n != -1)) return nullptr;
  char name[32];
  if (n >= 1) {
    std::snprintf(name, sizeof name, "%ld", static_cast<long>(n));
  } else {
    // Takes the lowest free number: with markers 1, 2 and 4 the new one is named 3.
    for (LONG k = 1;; ++k) {
      std::snprintf(name, sizeof name, "%d", static_cast<int>(k));
      if (!FindMarkerByName(p, name)) break;
    }
  }
  LONG at = p->pi_RangeInfo.ri_Left;
  if (atPlayPosition) {
    at = GetPlayCursorPosition(p);
    if (at < 0) return nullptr;
  }
  at = std::clamp<LONG>(at, 0, std::max<LONG>(0, p->pi_Length));
  PlayListEntry* marker = n >= 1 ? FindMarkerByName(p, name) : nullptr;
  if (marker) {
    marker->ple_StartZeit = marker->ple_EndZeit = at;
    // The marker list is sorted by time, so a moved marker has to be taken out and inserted again
    // at its new place.
    RemoveListEntry(marker, &p->pi_MarkerCount);
    InsertCursorEntrySorted(p, marker);
    p->pi_CurrentMarker = marker;
  } else {
    EntryDesc desc{};
    desc.ed_Start = desc.ed_End = at;
    desc.ed_Name = name;
    // Without this, NewCursorEntry would answer with a marker already at this position, which
    // bears another name.
    desc.ed_AllowDuplicate = 1;
    marker = NewCursorEntry(p, &desc);
    if (!marker) return nullptr;
  }
  if (p->pi_Type == PROJECT_VIP && !(p->pi_Status & PS_STANDS_FOR_WAVE)) ++p->pi_Changes;
  if (!atPlayPosition) {
    UpdateTimeFields(p, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD | TFU_SKIP_EQUAL);
    RedrawTimeRulers(p);
    SaveUndoSnapshot(p, kDefineMarkerUndoText, 0, 0);
  } else {
    RedrawTimeRulers(p);
  }
  UpdateProjectStatusText(p);
  return marker;
}
