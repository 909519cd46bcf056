/*
 * Edits and draws the volume and panorama envelopes that lie over the tracks of a virtual project.
 * Mouse pixels are turned into a sample position and an envelope value, and the point lists of the
 * tracks are searched or changed with these. Full painting draws lines and handles in the
 * envelope's colour, while moves and selection changes invert pixels, so that the same drawing
 * done twice cancels out. For this reason a point carries, beside its selection flag, a second
 * flag telling whether its selection box is on screen, and the two must be brought back into step
 * after a change.
 */
#include "trelvo/arrange/EnvelopeEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/user/Input.h"
#include "trelvo/arrange/ColourDialog.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/ViewMapping.h"

namespace {

bool IsVipProject(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }

// Finds the other half of a linked stereo pair by its place in the track list: the left track's
// partner comes right after it, the right track's right before it. Reordering tracks must keep
// such pairs adjacent. Null for an unlinked track.
SampleInfo* Partner(SampleInfo* t) {
  if (!t || !(t->si_TrackFlags & TF_LINKED_PAIR)) return nullptr;
  if (t->si_Flags & SI_LEFT) return NextEntry(t);
  if (t->si_Flags & SI_RIGHT) return PrevEntry(t);
  return nullptr;
}

ListHeader* Points(SampleInfo* t, LONG kind) { return &t->si_Envelopes[kind].er_Points; }

// A display may hold its first and last sample in either order, so the section's ends are taken
// with min and max.
LONG SectionStart(const DisplayInfo* di) { return std::min(di->di_FirstSample, di->di_LastSample); }
LONG SectionEnd(const DisplayInfo* di) { return std::max(di->di_FirstSample, di->di_LastSample); }

// The last click of SelectEnvelopePointAt, for Shift spans.
struct LastClick {
  // No envelope has kind -1, so a Shift click after a reset finds no earlier click to span from.
  LONG kind = -1;
  LONG position = 0;
  SampleInfo* track = nullptr;
};
LastClick gLast;

// Points of linked tracks hold no reference to each other; a twin is recognised by equal position
// and equal value. It is no longer found once only one of the two has been moved.
RubberListEntry* SamePoint(SampleInfo* t, LONG kind, const RubberListEntry* like) {
  if (!t) return nullptr;
  for (auto* r = FirstEntry<RubberListEntry>(Points(t, kind)); r; r = NextEntry(r))
    if (r->rle_Position == like->rle_Position && r->rle_Value == like->rle_Value) return r;
  return nullptr;
}

// rle_Factor is derived from the value, so it has to be computed again whenever rle_Value is
// changed in place.
void RecomputeFactor(SampleInfo* t, LONG kind, RubberListEntry* r) {
  if (kind == ENV_VOLUME || kind == ENV_PANORAMA) r->rle_Factor = EnvelopePointFactor(t, kind, r->rle_Value);
}

std::vector<SampleInfo*> TracksOf(ProjektInfo* p) {
  std::vector<SampleInfo*> v;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) v.push_back(t);
  return v;
}

// The polyline of an envelope as pixel vertices: (0, ref), the points,
// (length, ref).
struct Vertex {
  LONG position, value;
};
// The two added ends mean that an envelope without points is a flat line at the reference value,
// and that at least one segment exists for drawing and hit testing.
std::vector<Vertex> Polyline(ProjektInfo* p, SampleInfo* t, LONG kind) {
  const LONG ref = EnvelopeReference(t, kind);
  std::vector<Vertex> v{{0, ref}};
  for (auto* r = FirstEntry<RubberListEntry>(Points(t, kind)); r; r = NextEntry(r))
    v.push_back({r->rle_Position, r->rle_Value});
  v.push_back({p->pi_Length, ref});
  return v;
}

// The result can be empty or have its edges crossed when the rectangle lies outside the display,
// so callers test right > left and bottom > top before they draw.
RECT ClipToDisplay(RECT r, const DisplayInfo* di) {
  r.left = std::max(r.left, di->di_Left);
  r.top = std::max(r.top, di->di_Top);
  r.right = std::min(r.right, di->di_Left + di->di_Width);
  r.bottom = std::min(r.bottom, di->di_Top + di->di_Height);
  return r;
}

bool InSection(const DisplayInfo* di, LONG position) {
  return position >= SectionStart(di) && position <= SectionEnd(di);
}

// The segments of the polyline inside the visible section, cut by linear
// interpolation at its edges, drawn with the selected pen.
void DrawPolyline(ProjektInfo* p, SampleInfo* t, LONG kind, const DisplayInfo* di, HDC dc) {
  const std::vector<Vertex> v = Polyline(p, t, kind);
  const LONG s0 = SectionStart(di), s1 = SectionEnd(di);
  // The product is formed in 64 bits: 10,000,000 samples times a value difference of 30,000 is far
  // beyond a 32-bit LONG. Equal positions are caught first to avoid a division by zero.
  auto valueAt = [](const Vertex& a, const Vertex& b, LONG pos) {
    if (b.position == a.position) return a.value;
    return static_cast<LONG>(a.value + static_cast<LONGLONG>(pos - a.position) * (b.value - a.value) /
                                           (b.position - a.position));
  };
  for (size_t i = 1; i < v.size(); ++i) {
    Vertex a = v[i - 1], b = v[i];
    if (b.position < s0 || a.position > s1) continue;
    // Both cuts interpolate on the uncut vertices, so the slope stays exact. With a segment from
    // (0, 0) to (1000, 500) and a section starting at 200, the line begins at (200, 100).
    if (a.position < s0) a = {s0, valueAt(v[i - 1], v[i], s0)};
    if (b.position > s1) b = {s1, valueAt(v[i - 1], v[i], s1)};
    const LONG x1 = SampleToPixel(di, a.position), x2 = SampleToPixel(di, b.position);
    const LONG y1 = std::clamp(EnvelopeValueToPixel(di, a.value, kind), di->di_Top, di->di_Top + di->di_Height - 1);
    const LONG y2 = std::clamp(EnvelopeValueToPixel(di, b.value, kind), di->di_Top, di->di_Top + di->di_Height - 1);
    OrientedMoveTo(p, dc, x1, y1);
    OrientedLineTo(p, dc, x2, y2);
  }
}

// Draws through a device context of the project's window, or the one given.
template <typename F>
void WithDc(ProjektInfo* p, HDC dc, F&& f) {
  if (dc) {
    f(dc);
    return;
  }
  ProjectWindowDC w(p);
  if (w.dc()) f(w.dc());
}

}  // namespace

// Volume follows the value range the display currently shows. Panorama is mapped through a copy of
// the display with the full 16-bit range, so its line stays put when that range changes. Other
// kinds give 0. EnvelopePixelToValue must use the same ranges, or a clicked point would land away
// from the pointer.
LONG EnvelopeValueToPixel(const DisplayInfo* di, LONG value, LONG kind) {
  if (!di) return 0;
  if (kind == ENV_VOLUME) return ValueToPixel(di, static_cast<float>(value));
  if (kind != ENV_PANORAMA) return 0;
  DisplayInfo fixed = *di;
  fixed.di_TopValue = 32767.0f;
  fixed.di_BottomValue = -32768.0f;
  return ValueToPixel(&fixed, static_cast<float>(value));
}

LONG EnvelopePixelToValue(const DisplayInfo* di, LONG y, LONG kind) {
  if (!di) return 0;
  if (kind == ENV_VOLUME) return static_cast<LONG>(PixelToValue(di, y));
  if (kind != ENV_PANORAMA) return 0;
  DisplayInfo fixed = *di;
  fixed.di_TopValue = 32767.0f;
  fixed.di_BottomValue = -32768.0f;
  return static_cast<LONG>(PixelToValue(&fixed, y));
}

// Drawing uses half of this size to each side of the point, hit testing the whole of it: a width
// of 8 draws a box 8 pixels wide but catches clicks over 16.
LONG EnvelopeHandleWidth(const ProjektInfo* p) { return g_ObjectSizeSets[ProjectDrawMode(p)][2]; }
LONG EnvelopeHandleHeight(const ProjektInfo* p) { return g_ObjectSizeSets[ProjectDrawMode(p)][3]; }

// Works as a toggle: a click on an existing point deletes it, a click elsewhere inserts one. The
// catch area here is a fixed 8 by 8 pixels, -4 to 3 around the point, whatever the handle size of
// the draw mode.
int AddOrRemoveEnvelopePoint(ProjektInfo* p, SampleInfo* t, DisplayInfo* di, LONG x, LONG y, LONG kind) {
  if (!IsVipProject(p) || !t || !di || !IsEnvelopeEnabled(t, kind)) return 0;
  const LONG position = PixelToSample(di, x);
  const LONG value = EnvelopePixelToValue(di, y, kind);
  int changed = 0;
  RubberListEntry* hit = nullptr;
  for (auto* r = FirstEntry<RubberListEntry>(Points(t, kind)); r; r = NextEntry(r)) {
    const LONG dx = x - SampleToPixel(di, r->rle_Position);
    const LONG dy = y - EnvelopeValueToPixel(di, r->rle_Value, kind);
    if (dx >= -4 && dx <= 3 && dy >= -4 && dy <= 3) {
      hit = r;
      break;
    }
  }
  if (hit) {
    DeleteEnvelopePoint(t, hit, kind, 1);
    changed = 1;
  } else {
    if (InsertRubberPoint(t, position, value, 0, kind, 0)) changed = 1;
    // Insertion is done per track, so a linked partner needs its own call to keep both halves
    // alike.
    if (SampleInfo* partner = Partner(t)) InsertRubberPoint(partner, position, value, 0, kind, 1);
  }
  if (changed) {
    MarkTrackChanged(p, t);
    MarkVipModified(p);
    UpdateProjectViews(p, PV_TRACKS);
  }
  SaveUndoSnapshot(p, IDS_UNDO_NEW_RUBBER, 0, 0);
  return changed;
}

// Takes the enabled envelopes in order of kind and interpolates each line at the clicked sample;
// the first one within 3 pixels of y gets the click. Between (0, 0) and (1000, 800), position 250
// gives the value 200. Since the click is passed on to the toggle, one on an existing point of the
// line removes that point.
int ClickOnEnvelopeLine(ProjektInfo* p, SampleInfo* t, DisplayInfo* di, LONG x, LONG y) {
  if (!IsVipProject(p) || !t || !di) return 0;
  const LONG position = PixelToSample(di, x);
  for (LONG kind = 0; kind < ENV_KINDS; ++kind) {
    if (!IsEnvelopeEnabled(t, kind)) continue;
    const std::vector<Vertex> v = Polyline(p, t, kind);
    for (size_t i = 1; i < v.size(); ++i) {
      const Vertex a = v[i - 1], b = v[i];
      if (position < a.position || position > b.position) continue;
      // A vertical step at the pixel's position counts as a hit and changes
      // nothing.
      if (a.position == b.position) return 1;
      const LONG value = static_cast<LONG>(a.value + static_cast<LONGLONG>(position - a.position) *
                                                         (b.value - a.value) / (b.position - a.position));
      const LONG py = EnvelopeValueToPixel(di, value, kind);
      if (std::labs(py - y) <= 3) {
        AddOrRemoveEnvelopePoint(p, t, di, x, y, kind);
        return 1;
      }
      // The segment that covers the position has been tested, so the search goes on with the next
      // kind.
      break;
    }
  }
  return 0;
}

RubberListEntry* HitTestEnvelopePoint(ProjektInfo* p, SampleInfo* t, const DisplayInfo* di, LONG x, LONG y,
                                      LONG* kindOut) {
  if (!IsVipProject(p) || !t || !di) return nullptr;
  const LONG w = EnvelopeHandleWidth(p), h = EnvelopeHandleHeight(p);
  for (LONG kind = 0; kind < ENV_KINDS; ++kind) {
    if (!IsEnvelopeEnabled(t, kind)) continue;
    for (auto* r = FirstEntry<RubberListEntry>(Points(t, kind)); r; r = NextEntry(r)) {
      const LONG dx = x - SampleToPixel(di, r->rle_Position);
      const LONG dy = y - EnvelopeValueToPixel(di, r->rle_Value, kind);
      // Half-open on both axes, so the area is exactly 2w by 2h pixels. Where handles overlap, the
      // lower kind and then the earlier point in the list wins.
      if (dx >= -w && dx < w && dy >= -h && dy < h) {
        if (kindOut) *kindOut = kind;
        return r;
      }
    }
  }
  return nullptr;
}

// Selects or toggles the point under the mouse and leaves other points alone, except for a Shift
// span and the linked twin. EK_REMEMBER selects at once but stores the former state in bit 4 of
// rle_Flags2; a later call with EK_BY_REMEMBERED toggles from that state. A selected point thus
// stays selected at the first call, and the second one with Control held deselects it.
RubberListEntry* SelectEnvelopePointAt(ProjektInfo* p, SampleInfo* t, const DisplayInfo* di, LONG x, LONG y,
                                       UINT keys) {
  LONG kind = -1;
  RubberListEntry* r = HitTestEnvelopePoint(p, t, di, x, y, &kind);
  if (!r) return nullptr;
  const bool wasSelected = (r->rle_Flags & RP_SELECTED) != 0;
  if (keys & EK_REMEMBER) {
    r->rle_Flags2 = wasSelected ? (r->rle_Flags2 | 4u) : (r->rle_Flags2 & ~4u);
    r->rle_Flags |= RP_SELECTED;
  } else {
    const bool before = (keys & EK_BY_REMEMBERED) ? (r->rle_Flags2 & 4u) != 0 : wasSelected;
    const bool select = !before;
    const bool multi = (keys & (MK_SHIFT | MK_CONTROL)) != 0;
    // Without Shift or Control a click never deselects, so an already selected point remains so.
    if (select || !multi)
      r->rle_Flags |= RP_SELECTED;
    else
      r->rle_Flags &= ~static_cast<DWORD>(RP_SELECTED);
  }
  if (SampleInfo* partner = Partner(t))
    if (RubberListEntry* twin = SamePoint(partner, kind, r))
      twin->rle_Flags = (twin->rle_Flags & ~static_cast<DWORD>(RP_SELECTED)) | (r->rle_Flags & RP_SELECTED);
  if ((keys & MK_SHIFT) && gLast.kind == kind && gLast.track == t) {
    const LONG a = std::min(gLast.position, r->rle_Position), b = std::max(gLast.position, r->rle_Position);
    for (auto* q = FirstEntry<RubberListEntry>(Points(t, kind)); q; q = NextEntry(q))
      if (q->rle_Position >= a && q->rle_Position <= b) {
        // The clicked point's state before the click decides for the whole span, both ends
        // included: selected if it was unselected, cleared otherwise. The clicked point itself
        // ends up selected either way.
        if (!wasSelected)
          q->rle_Flags |= RP_SELECTED;
        else
          q->rle_Flags &= ~static_cast<DWORD>(RP_SELECTED);
      }
    r->rle_Flags |= RP_SELECTED;
  }
  UpdateSelectionMarks(p);
  gLast = LastClick{kind, r->rle_Position, t};
  return r;
}

void DeselectAllEnvelopePoints(ProjektInfo* p) {
  if (!p) return;
  for (SampleInfo* t : TracksOf(p))
    for (LONG k = 0; k < ENV_KINDS; ++k)
      for (auto* r = FirstEntry<RubberListEntry>(Points(t, k)); r; r = NextEntry(r))
        r->rle_Flags &= ~static_cast<DWORD>(RP_SELECTED);
  gLast = LastClick{};
  UpdateSelectionMarks(p);
}

// Both ends are exclusive, and points selected before stay selected. Nothing is drawn here; the
// boxes appear once UpdateSelectionMarks or a repaint has run.
void SelectPointsInSpan(SampleInfo* t, LONG from, LONG to) {
  if (!t) return;
  for (LONG k = 0; k < ENV_KINDS; ++k) {
    if (!IsEnvelopeEnabled(t, k)) continue;
    for (auto* r = FirstEntry<RubberListEntry>(Points(t, k)); r; r = NextEntry(r))
      if (r->rle_Position > from && r->rle_Position < to) r->rle_Flags |= RP_SELECTED;
  }
}

// Compares distances in envelope values, not in pixels. On a tie the lower kind wins, and -1 means
// that no enabled envelope was close enough.
LONG NearestEnvelopeKind(ProjektInfo* p, SampleInfo* t, const DisplayInfo* di, LONG x, LONG y) {
  if (!p || !t || !di) return -1;
  if (p->pi_Type != PROJECT_VIP) return 0;
  const LONG position = PixelToSample(di, x);
  LONG best = -1;
  // Larger than 65535, the greatest distance between two 16-bit values.
  LONGLONG bestDistance = 66000;
  for (LONG kind = 0; kind < ENV_KINDS; ++kind) {
    if (!IsEnvelopeEnabled(t, kind)) continue;
    const LONGLONG d = std::llabs(static_cast<LONGLONG>(EnvelopeValueAt(p, t, position, kind)) -
                                  EnvelopePixelToValue(di, y, kind));
    if (d < bestDistance) {
      bestDistance = d;
      best = kind;
    }
  }
  return best;
}

// Moves the marked points of all tracks, one envelope kind at a time. Both steps are subtracted,
// so a positive s moves points to earlier positions and a negative one to later positions. With a
// grabbed point, fixed neighbours limit the move; without one, fixed points in the way are removed
// and the project may grow. The return value is s after any limiting.
LONG MoveSelectedEnvelopePoints(ProjektInfo* p, LONG s, LONG valueStep, RubberListEntry* grabbed, int redraw,
                                int anchored) {
  if (!IsVipProject(p)) return 0;
  constexpr DWORD kMoving = RP_SELECTED | RP_MOVES_WITH_SELECTION;
  auto moving = [](const RubberListEntry* r) { return (r->rle_Flags & kMoving) != 0; };
  const std::vector<SampleInfo*> tracks = TracksOf(p);
  for (LONG kind = 0; kind < ENV_KINDS; ++kind) {
    LONG leftGap = 0x7FFFFFFF, rightGap = 0x7FFFFFFF, lastMoving = -1;
    bool any = false;
    for (SampleInfo* t : tracks) {
      if (!IsEnvelopeEnabled(t, kind)) continue;
      LONG first = -1, last = -1;
      const RubberListEntry* anchor = nullptr;  // the non-moving point before the first moving one
      const RubberListEntry* prevFixed = nullptr;
      // A run of moving points can be followed by a fixed one much later, so their positions are
      // collected until that point turns up and each gap to it can be measured.
      std::vector<LONG> pendingRight;  // moving positions still waiting for a fixed point after them
      for (auto* r = FirstEntry<RubberListEntry>(Points(t, kind)); r; r = NextEntry(r)) {
        if (moving(r)) {
          if (first < 0) {
            first = r->rle_Position;
            anchor = prevFixed;
          }
          last = r->rle_Position;
          if (prevFixed) leftGap = std::min(leftGap, r->rle_Position - prevFixed->rle_Position);
          pendingRight.push_back(r->rle_Position);
        } else {
          for (LONG pos : pendingRight) rightGap = std::min(rightGap, r->rle_Position - pos);
          pendingRight.clear();
          prevFixed = r;
        }
      }
      if (first < 0) continue;
      any = true;
      MarkTrackChanged(p, t);
      lastMoving = std::max(lastMoving, last);
      if (!grabbed && s != 0) {
        LONG a, b;
        if (s > 0) {
          // The anchored form clears the s samples after the fixed point before the group: anchor
          // 500 and s 200 give 501 to 700. The other form clears the stretch the group moves into:
          // first 1000 and s 200 give 800 to 999.
          if (anchored && anchor)
            a = anchor->rle_Position + 1, b = anchor->rle_Position + 1 + s;
          else
            a = first - s, b = first;
        } else {
          // s is negative here: last 1000 and s -200 clear 1001 to 1200.
          a = last + 1, b = last + 1 - s;
        }
        for (auto* r = FirstEntry<RubberListEntry>(Points(t, kind)); r;) {
          // Fetched first, because r may be taken out of the list below.
          auto* next = NextEntry(r);
          if (!moving(r) && r->rle_Position >= a && r->rle_Position < b)
            RemoveEnvelopePoint(&t->si_Envelopes[kind], r);
          r = next;
        }
      }
    }
    if (!any) continue;
    if (grabbed) {
      // A moving point may reach its fixed neighbour's position but not pass it, which keeps the
      // list in order: with the neighbour at 500 and the point at 800, s 400 becomes 300.
      if (s > 0 && leftGap != 0x7FFFFFFF) s = std::min(s, leftGap);
      if (s < 0 && rightGap != 0x7FFFFFFF) s = std::max(s, -rightGap);
    } else if (s < 0 && lastMoving - s > p->pi_Length) {
      // Lengthens the project before the points move past its end: last point 9000, s -2000 and
      // length 10000 give a new length of 11000.
      ChangeProjectLength(p, static_cast<LONGLONG>(lastMoving) - s, 0);
    }
    for (SampleInfo* t : tracks) {
      if (!IsEnvelopeEnabled(t, kind)) continue;
      // For a grabbed move, this inverting pass takes the old line off the screen and the one
      // after the change draws the new line. It therefore has to run before positions and values
      // are touched.
      if (redraw)
        for (LONG d = 0; d < p->pi_Displays && d < 3; ++d)
          if (IsTrackInDisplay(p, t, d)) DrawRubberBand(p, t, kind, &t->si_Displays[d], nullptr);
      for (auto* r = FirstEntry<RubberListEntry>(Points(t, kind)); r; r = NextEntry(r))
        if (moving(r)) {
          r->rle_Position -= s;
          r->rle_Value -= valueStep;
          RecomputeFactor(t, kind, r);
        }
      if (redraw)
        for (LONG d = 0; d < p->pi_Displays && d < 3; ++d)
          if (IsTrackInDisplay(p, t, d)) DrawRubberBand(p, t, kind, &t->si_Displays[d], nullptr);
    }
  }
  return s;
}

// Positions in the given list are relative to offset, and the flags go along, so selected points
// are handed over as selected. Only the first point that was really inserted is checked for being
// redundant.
void PasteEnvelopePoints(SampleInfo* t, LONG offset, ListHeader* points, LONG kind) {
  if (!t || !points || !IsEnvelopeEnabled(t, kind)) return;
  bool first = true;
  for (auto* r = FirstEntry<RubberListEntry>(points); r; r = NextEntry(r)) {
    RubberListEntry* n = InsertRubberPoint(t, offset + r->rle_Position, r->rle_Value, r->rle_Flags, kind, 0);
    if (n && first) {
      RemoveRedundantMiddlePoint(t, n, kind);
      first = false;
    }
  }
}

LONG DeleteSelectedEnvelopePoints(ProjektInfo* p, LONG kind) {
  if (!IsVipProject(p) || p->pi_Mode < 1 || kind < 0 || kind >= ENV_KINDS) return 0;
  // Old marks are cleared first so that RedrawChangedTracks repaints just the tracks that lose
  // points here.
  ClearTrackChangedMarks(p);
  LONG removed = 0;
  for (SampleInfo* t : TracksOf(p)) {
    if (!IsEnvelopeEnabled(t, kind)) continue;
    for (auto* r = FirstEntry<RubberListEntry>(Points(t, kind)); r;) {
      auto* next = NextEntry(r);
      if (r->rle_Flags & RP_SELECTED) {
        // The partner's copy may be the next point of a list we walk: take
        // it out through DeleteEnvelopePoint, which handles both lists.
        DeleteEnvelopePoint(t, r, kind, 1);
        ++removed;
        MarkTrackChanged(p, t);
      }
      r = next;
    }
  }
  if (removed) {
    MarkVipModified(p);
    SaveUndoSnapshot(p, IDS_UNDO_REMOVE_RUBBERBANDS, 0, 0);
    RedrawChangedTracks(p);
  }
  return removed;
}

// --- drawing -------------------------------------------------------------

void DrawSelectionBox(ProjektInfo* p, RubberListEntry* r, const DisplayInfo* di, LONG kind, HDC dc) {
  if (!p || !r || !di || !dc || !InSection(di, r->rle_Position)) return;
  const LONG x = SampleToPixel(di, r->rle_Position), y = EnvelopeValueToPixel(di, r->rle_Value, kind);
  const LONG hw = EnvelopeHandleWidth(p) / 2, hh = std::min(EnvelopeHandleHeight(p), di->di_Height) / 2;
  const RECT box = ClipToDisplay(RECT{x - hw, y - hh, x + hw, y + hh}, di);
  if (box.right > box.left && box.bottom > box.top) OrientedInvertRect(p, dc, box);
}

void DrawEnvelopes(ProjektInfo* p, SampleInfo* t, DisplayInfo* di, HDC dc) {
  if (!IsVipProject(p) || !t || !di || di->di_Width <= 2 || di->di_Height <= 2) return;
  WithDc(p, dc, [&](HDC d) {
    const LONG hw = EnvelopeHandleWidth(p) / 2, hh = EnvelopeHandleHeight(p) / 2;
    for (LONG kind = 0; kind < ENV_KINDS; ++kind) {
      if (!IsEnvelopeEnabled(t, kind)) continue;
      // One pen per envelope, as the colour differs by kind. The old pen has to be selected back
      // before DeleteObject, since GDI does not delete a pen that is still selected.
      HPEN pen = CreatePen(PS_SOLID, 1, EnvelopeColour(t, kind));
      HGDIOBJ oldPen = SelectObject(d, pen);
      HGDIOBJ oldBrush = SelectObject(d, GetStockObject(NULL_BRUSH));
      for (auto* r = FirstEntry<RubberListEntry>(Points(t, kind)); r; r = NextEntry(r)) {
        if (!InSection(di, r->rle_Position)) continue;
        const LONG x = SampleToPixel(di, r->rle_Position), y = EnvelopeValueToPixel(di, r->rle_Value, kind);
        const RECT dot = ClipToDisplay(RECT{x - 1, y - 1, x + 2, y + 2}, di);
        if (dot.right > dot.left && dot.bottom > dot.top) FillOrientedRect(p, d, dot.left, dot.top, dot.right,
                                                                          dot.bottom, EnvelopeColour(t, kind));
        const RECT handle = ClipToDisplay(RECT{x - hw, y - hh, x + hw + 1, y + hh + 1}, di);
        if (handle.right > handle.left && handle.bottom > handle.top)
          OrientedRectangle(p, d, handle.left, handle.top, handle.right, handle.bottom);
        // The painted background holds no box yet, so a selected point gets one and the drawn flag
        // is set to match. Otherwise the next UpdateSelectionMarks would invert the wrong boxes.
        if (r->rle_Flags & RP_SELECTED) {
          DrawSelectionBox(p, r, di, kind, d);
          r->rle_Flags |= RP_SELECTION_DRAWN;
        } else {
          r->rle_Flags &= ~static_cast<DWORD>(RP_SELECTION_DRAWN);
        }
      }
      DrawPolyline(p, t, kind, di, d);
      SelectObject(d, oldBrush);
      SelectObject(d, oldPen);
      DeleteObject(pen);
    }
  });
}

// Inverts the line and the boxes of its selected points, so calling it twice with unchanged points
// leaves the picture as it was. A null di means every display that shows the track.
void DrawRubberBand(ProjektInfo* p, SampleInfo* t, LONG kind, DisplayInfo* di, HDC dc) {
  if (!IsVipProject(p) || !t || !IsEnvelopeEnabled(t, kind)) return;
  auto one = [&](DisplayInfo* display, HDC d) {
    if (display->di_Width <= 2 || display->di_Height <= 2) return;
    const int oldRop = SetROP2(d, R2_NOT);
    DrawPolyline(p, t, kind, display, d);
    SetROP2(d, oldRop);
    for (auto* r = FirstEntry<RubberListEntry>(Points(t, kind)); r; r = NextEntry(r))
      if (r->rle_Flags & RP_SELECTED) DrawSelectionBox(p, r, display, kind, d);
  };
  WithDc(p, dc, [&](HDC d) {
    if (di) {
      one(di, d);
      return;
    }
    for (LONG n = 0; n < p->pi_Displays && n < 3; ++n)
      if (IsTrackInDisplay(p, t, n)) one(&t->si_Displays[n], d);
  });
}

// Brings the boxes on screen into line with the selection flags by inverting just those that
// differ, so repeated calls do no harm. Code that changes RP_SELECTED can call it once after all
// its changes.
void UpdateSelectionMarks(ProjektInfo* p) {
  if (!IsVipProject(p)) return;
  ProjectWindowDC w(p);
  for (SampleInfo* t : TracksOf(p))
    for (LONG k = 0; k < ENV_KINDS; ++k)
      for (auto* r = FirstEntry<RubberListEntry>(Points(t, k)); r; r = NextEntry(r)) {
        const bool selected = (r->rle_Flags & RP_SELECTED) != 0, drawn = (r->rle_Flags & RP_SELECTION_DRAWN) != 0;
        if (selected != drawn) {
          if (w.dc())
            for (LONG d = 0; d < p->pi_Displays && d < 3; ++d)
              if (IsTrackInDisplay(p, t, d)) DrawSelectionBox(p, r, &t->si_Displays[d], k, w.dc());
          r->rle_Flags ^= RP_SELECTION_DRAWN;
        }
        // The second mark follows without drawing.
        const bool second = (r->rle_Flags & RP_SECOND_MARK) != 0;
        r->rle_Flags = second ? (r->rle_Flags | RP_SECOND_DRAWN) : (r->rle_Flags & ~static_cast<DWORD>(RP_SECOND_DRAWN));
      }
}

void RedrawTrackEnvelopes(ProjektInfo* p, SampleInfo* t) {
  if (!IsVipProject(p) || !t) return;
  RedrawObject(p, t);
}

void RedrawProjectEnvelopes(ProjektInfo* p) {
  if (!IsVipProject(p)) return;
  if (SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels)) {
    first->si_Envelopes[ENV_VOLUME].er_Color = g_Colors.RubberBands;
    first->si_Envelopes[ENV_PANORAMA].er_Color = g_Colors.PanoramaRubberBands;
  }
  RedrawProject(p, nullptr, false);
}

// Changes the colour setting for all virtual projects and repaints each of them. A cancelled
// dialog returns FALSE and leaves the setting alone; choosing the same colour again returns TRUE
// without a repaint.
BOOL ChooseEnvelopeColour(LONG kind) {
  if (kind != ENV_VOLUME && kind != ENV_PANORAMA) return FALSE;
  COLORREF& stored = kind == ENV_VOLUME ? g_Colors.RubberBands : g_Colors.PanoramaRubberBands;
  COLORREF chosen = stored;
  if (!ChooseObjectColour(nullptr, &chosen)) return FALSE;
  if (chosen != stored) {
    stored = chosen;
    if (g_GlobalInfo)
      for (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
        RedrawProjectEnvelopes(v);
  }
  return TRUE;
}
