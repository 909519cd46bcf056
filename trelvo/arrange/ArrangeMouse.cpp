#include "trelvo/arrange/ArrangeMouse.h"

#include <algorithm>
#include <cstdlib>

#include "host/kernel/Time.h"
#include "host/user/Input.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/EnvelopeEditing.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectMouse.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/WavePencil.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

DWORD g_RangeMarkTime = 0;
DWORD g_ObjectClickTime = 0;

namespace {

// One range gesture at a time, from a press to its release.
struct RangeGesture {
  bool running = false;
  ProjektInfo* project = nullptr;
  LONG display = -1;        // the pressed display
  bool fromRuler = false;   // pressed on the ruler's lower half
  bool inside = false;      // pressed inside the range
  bool extend = false;      // Shift press: the range grows
  bool extendLeft = false;  // the left end moves
  POINT press{0, 0};
  DWORD pressTime = 0;      // 0 after a press inside the range
  LONG lastSample = 0;
};
RangeGesture gRange;

bool RangesMode(const ProjektInfo* project) {
  if (project->pi_Type == PROJECT_WAVE) return true;
  const LONG mode = GetMouseMode(project);
  return mode == 0 || (mode & 1);
}

LONG DisplayCount(const ProjektInfo* project) { return std::clamp<LONG>(project->pi_Displays, 1, 3); }

// The first visible track's record of display d (the one whose section
// and ruler stand for the display), or null.
DisplayInfo* FirstRecord(ProjektInfo* project, LONG d) {
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index)
    if (index >= project->pi_VisibleStartChannels[d] && index < project->pi_VisibleEndChannels[d])
      return &t->si_Displays[d];
  return nullptr;
}

LONG SampleAt(ProjektInfo* project, const DisplayInfo* record, LONG x) {
  return SnapToGrid(project, record, PixelToSample(record, x));
}

void RangeChanged(ProjektInfo* project) { UpdateProjectViews(project, PV_VIEW); }

void NormalizeRange(RangeInfo& r) {
  if (r.ri_Left > r.ri_Right) std::swap(r.ri_Left, r.ri_Right);
  if (r.ri_StartChannel > r.ri_EndChannel) std::swap(r.ri_StartChannel, r.ri_EndChannel);
  if (r.ri_Bottom > r.ri_Top) std::swap(r.ri_Bottom, r.ri_Top);
}

// Range press; y = -1 for a press on the ruler of the gesture's display.
void RangeMouseDown(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  DisplayInfo* record = nullptr;
  LONG track = -1;
  if (y < 0) {
    record = gRange.display >= 0 ? FirstRecord(project, gRange.display) : nullptr;
  } else {
    record = DisplayInfoAtPoint(project, x, y, nullptr);
    track = TrackIndexAtPoint(project, x, y);
  }
  if (!record) return;
  gRange.display = record->di_DisplayIndex;
  gRange.fromRuler = y < 0;
  const LONG sample = PixelToSample(record, x);
  gRange.lastSample = sample;
  if (track >= 0) SelectTrack(project, track);

  gRange.running = true;
  gRange.project = project;
  PushRangeHistory(project);
  gRange.pressTime = GetTickCount();

  RangeInfo& r = project->pi_RangeInfo;
  const bool inTracks = y < 0 || r.ri_StartChannel < 0 || (track >= r.ri_StartChannel && track <= r.ri_EndChannel);
  if (r.ri_Left < sample && sample < r.ri_Right && inTracks) {
    // The drag or the release decides what a press inside the range means;
    // only a release at the very press point counts as a click.
    gRange.inside = true;
    gRange.pressTime = 0;
    return;
  }
  if (flags & MK_SHIFT) {
    gRange.extend = true;
    if (r.ri_Right < sample) {
      r.ri_Right = sample;
    } else if (sample < r.ri_Left) {
      r.ri_Left = sample;
      gRange.extendLeft = true;
    }
  } else {
    r.ri_Left = r.ri_Right = SampleAt(project, record, x);
    if (track >= 0) r.ri_StartChannel = r.ri_EndChannel = track;
  }
  RangeChanged(project);
}

void DragRange(ProjektInfo* project, LONG x, LONG y, bool shiftSeen) {
  DisplayInfo* record = FirstRecord(project, gRange.display);
  if (!record) return;
  const LONG c = SampleAt(project, record, x);
  RangeInfo& r = project->pi_RangeInfo;
  const LONG track = y < 0 ? -1 : TrackIndexAtPoint(project, x, y);
  if (gRange.inside && shiftSeen) {
    // The whole range follows the mouse, its width kept.
    LONG delta = c - gRange.lastSample;
    const LONG width = r.ri_Right - r.ri_Left;
    if ((delta < 0 && r.ri_Left <= 0) || (delta > 0 && r.ri_Right >= project->pi_Length)) delta = 0;
    LONG left = std::clamp<LONG>(r.ri_Left + delta, 0, std::max<LONG>(0, project->pi_Length - width));
    r.ri_Left = left;
    r.ri_Right = left + width;
    gRange.lastSample = c;
    RangeChanged(project);
    return;
  }
  if (gRange.inside) {
    // Leaving the range re-spans it from the end that stays.
    if (c < r.ri_Left) {
      r.ri_Left = c;
      gRange.extendLeft = true;
    } else if (c > r.ri_Right) {
      r.ri_Right = c;
      gRange.extendLeft = false;
    } else {
      return;
    }
    gRange.inside = false;
    RangeChanged(project);
    return;
  }
  (gRange.extendLeft ? r.ri_Left : r.ri_Right) = c;
  if (track >= 0) {
    if (r.ri_StartChannel < 0) r.ri_StartChannel = r.ri_EndChannel = track;
    r.ri_StartChannel = std::min(r.ri_StartChannel, track);
    r.ri_EndChannel = std::max(r.ri_EndChannel, track);
  }
  RangeChanged(project);
}

void RangeMouseUp(ProjektInfo* project, LONG x, LONG y) {
  RangeInfo& r = project->pi_RangeInfo;
  DisplayInfo* record = FirstRecord(project, gRange.display);
  const LONG dx = std::labs(x - gRange.press.x), dy = std::labs(y - gRange.press.y);
  const bool exact = dx == 0 && dy == 0;
  const bool quick = gRange.pressTime != 0 && GetTickCount() - gRange.pressTime < 100 && dx < 10 && dy < 10;
  if (record && !gRange.extend && (quick || exact)) {
    const LONG at = x == gRange.press.x ? SampleAt(project, record, x) : std::min(r.ri_Left, r.ri_Right);
    r.ri_Left = r.ri_Right = at;
  }
  NormalizeRange(r);
  if (r.ri_Left != r.ri_Right) g_RangeMarkTime = GetTickCount();
  PushRangeHistory(project);
  gRange = RangeGesture{};
  RangeChanged(project);
}

}  // namespace

void ViewLButtonDown(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  if (!project) return;
  gRange = RangeGesture{};
  gRange.press = POINT{x, y};
  const LONG display = DisplayIndexAtPoint(project, x, y);
  if (display >= 0) SetActiveDisplay(project, display);
  if (flags & MK_RBUTTON) return;
  if (TrackHeaderClick(project, x, y, flags)) return;

  // A marker on a ruler becomes the current marker (and the play position
  // while nothing plays, unless Shift is held).
  PlayListEntry* marker = nullptr;
  LONG markerDisplay = -1;
  if (MarkerHitInRuler(project, x, y, flags, FALSE, &marker, &markerDisplay, nullptr)) {
    UpdateProjectViews(project, PV_VIEW);
    return;
  }
  LONG position = 0, rulerDisplay = -1;
  if (const LONG half = BarAt(project, x, y, &position, &rulerDisplay)) {
    gRange.display = rulerDisplay;
    if (half == 2) {
      RangeMouseDown(project, x, -1, flags);
    } else {
      SetPlayPosition(project, position, 3);
      UpdateProjectViews(project, PV_VIEW);
    }
    return;
  }
  if (PencilTool(project)) {
    PencilDown(project, x, y);
    return;
  }
  const LONG mode = GetMouseMode(project);
  if (project->pi_Type == PROJECT_VIP && mode == 4096) {
    CutModeClick(project, x, y, flags);
    return;
  }
  if (mode == 512 && ZoomModeClick(project, x, y, flags, true)) return;
  if (RangesMode(project)) {
    if (TrackIndexAt(project, x, y) >= 0 && !(mode & 0x80)) RangeMouseDown(project, x, y, flags);
    return;
  }
  if (ObjectMouseDown(project, x, y, flags) == OMD_RANGE) RangeMouseDown(project, x, y, flags);
}

void ViewMouseMove(ProjektInfo* project, LONG x, LONG y, bool shiftSeen, UINT flags, bool delayElapsed, bool moved) {
  if (!project) return;
  if (IsHeaderFaderDragging()) {
    HeaderFaderDrag(project, x, flags);
    return;
  }
  if (IsPencilDrawing()) {
    PencilMove(project, x, y);
    return;
  }
  if (!gRange.running || gRange.project != project) {
    ObjectMouseDrag(project, x, y, flags, delayElapsed, moved);
    return;
  }
  if (!delayElapsed && !moved) return;
  DragRange(project, x, gRange.fromRuler ? -1 : y, shiftSeen || (flags & MK_SHIFT));
}

void ViewLButtonUp(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  if (!project) return;
  if (IsHeaderFaderDragging()) {
    EndHeaderFaderDrag(project);
    return;
  }
  // A track picked up by its name lands on the track under the release.
  if (EndTrackDrag(project, x, y)) return;
  if (IsPencilDrawing()) {
    PencilUp(project);
    return;
  }
  if (gRange.running && gRange.project == project) {
    RangeMouseUp(project, x, y);
    ObjectMouseUp(project, x, y, flags);
    return;
  }
  ViewButtonUpObjects(project, x, y, flags);
}

// A double click on an envelope of a VIP track: on a point it removes the
// point, on a curve it sets a new one there; elsewhere on an object it opens
// the object editor on it.
void ViewLButtonDblClk(ProjektInfo* project, LONG x, LONG y) {
  if (!project || project->pi_Type != PROJECT_VIP) return;
  SampleInfo* onTrack = nullptr;
  if (DisplayInfo* di = DisplayInfoAtPoint(project, x, y, &onTrack); di && onTrack) {
    LONG kind = -1;
    if (HitTestEnvelopePoint(project, onTrack, di, x, y, &kind)) {
      AddOrRemoveEnvelopePoint(project, onTrack, di, x, y, kind);
      return;
    }
    if (ClickOnEnvelopeLine(project, onTrack, di, x, y)) return;
  }
  LONG track = -1;
  if (PlayListEntry* o = ObjectUnderPoint(project, x, y, &track)) {
    if (GetObjectEditorObject() == o) return;
    CloseObjectEditor(nullptr, false);
    OpenObjectEditor(project, track, o);
  }
}
void ViewRButtonDown(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  if (!project || project->pi_Type != PROJECT_VIP) return;
  gRange = RangeGesture{};
  gRange.press = POINT{x, y};
  ObjectMouseDown(project, x, y, flags | MK_RBUTTON);
}

void ViewButtonUpObjects(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  if (!project) return;
  const POINT press = GetObjectDragState().od_Press;
  if (ObjectMouseUp(project, x, y, flags) == OMD_RANGE) {
    // A universal-mode press outside the grab zone is a range click.
    gRange = RangeGesture{};
    gRange.press = press;
    RangeMouseDown(project, press.x, press.y, flags & ~static_cast<UINT>(MK_SHIFT));
    if (gRange.running) RangeMouseUp(project, x, y);
  }
  gRange = RangeGesture{};
}
void ViewRButtonDblClk(ProjektInfo*, LONG, LONG, UINT) {}
bool ZoomModeClick(ProjektInfo* project, LONG x, LONG y, UINT flags, bool zoomIn) {
  if (!project) return false;
  const LONG d = DisplayIndexAtPoint(project, x, y);
  DisplayInfo* record = d >= 0 ? FirstRecord(project, d) : nullptr;
  if (!record) return false;
  SetActiveDisplay(project, d);
  if (GetKeyState(VK_MENU) < 0) zoomIn = false;
  LONG count = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) ++count;
  LONG& first = project->pi_VisibleStartChannels[d];
  LONG& end = project->pi_VisibleEndChannels[d];
  if ((flags & MK_SHIFT) && project->pi_Type == PROJECT_VIP) {
    // Track zoom: fewer or more tracks in the display.
    const LONG n = end - first;
    const LONG t = TrackIndexAtPoint(project, x, y);
    if (zoomIn) {
      if (n <= 1) return true;
      const LONG keep = n <= 4 ? n - 1 : n / 2;
      if (t >= first && t < end) {
        first = std::max<LONG>(0, std::min({t, end - keep, count - keep}));
        end = first + keep;
      } else {
        end -= n - keep;
      }
    } else {
      if (first <= 0 && end >= count) return true;
      end = std::min(count, end + std::max<LONG>(n / 2, 1));
      first = std::max<LONG>(0, first - n / 2);
    }
    UpdateProjectViews(project, PV_VIEW);
    return true;
  }
  if (flags & MK_SHIFT) {
    // Value zoom of the display.
    float top = record->di_TopValue, bottom = record->di_BottomValue;
    if (zoomIn) {
      const float e = (top - bottom) * 0.25f;
      top -= e;
      bottom += e;
    } else {
      const LONG h = static_cast<LONG>(top - bottom) / 2;
      top += static_cast<float>(h);
      bottom -= static_cast<float>(h);
      const SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
      if (si && project->pi_BytesPerSample <= 2) {
        const float limit = project->pi_BytesPerSample == 1 ? 127.0f : 32767.0f;
        top = std::min(top, limit);
        bottom = std::max(bottom, -limit - 1.0f);
      }
    }
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
      t->si_Displays[d].di_TopValue = top;
      t->si_Displays[d].di_BottomValue = bottom;
    }
    UpdateProjectViews(project, PV_VIEW);
    return true;
  }
  // Time zoom around the click.
  LONG start = std::min(record->di_FirstSample, record->di_LastSample);
  LONG stop = std::max(record->di_FirstSample, record->di_LastSample);
  const LONG width = std::max<LONG>(1, record->di_Width);
  const LONG c = static_cast<LONG>(start + static_cast<LONGLONG>(x - record->di_Left) * (stop - start) / width);
  LONGLONG a = start, b = stop;
  if (zoomIn) {
    a += (c - start) / 2;
    b -= (stop - c) / 2;
  } else {
    a = 2LL * start - c;
    b = 2LL * stop - c;
  }
  if (a >= b) {
    a -= 1;
    b += 1;
  }
  a = std::max<LONGLONG>(0, a);
  b = std::min<LONGLONG>(project->pi_Length, b);
  if (a >= b) return true;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    t->si_Displays[d].di_FirstSample = static_cast<LONG>(a);
    t->si_Displays[d].di_LastSample = static_cast<LONG>(b);
  }
  UpdateProjectViews(project, PV_VIEW);
  return true;
}
bool HeaderRightClick(ProjektInfo* project, LONG x, LONG y) { return HeaderStripClick(project, x, y, 0) != 0; }

// A move of objects that leaves its window goes on in the project window
// under the mouse (ObjectMouse); over no project window it has no target.
bool IsObjectDragRunning() { return GetObjectDragState().od_Armed; }
bool IsObjectDragLeaving() { return ObjectDragLeftWindow(); }
ProjektInfo* GetObjectDragSource() { return GetObjectDragState().od_Project; }
void ObjectDragOutOfWindow(LONG, LONG) { ObjectDragOverNothing(); }
bool IsRulerDragRunning() { return gRange.running && gRange.fromRuler; }
bool IsRangeDragRunning() { return gRange.running; }

void ResetArrangeHover() {
  if (gRange.running && gRange.project) NormalizeRange(gRange.project->pi_RangeInfo);
  gRange = RangeGesture{};
  FinishObjectGestures();
}

LONG TrackIndexAt(ProjektInfo* project, LONG x, LONG y) { return TrackIndexAtPoint(project, x, y); }

DisplayInfo* TrackDisplayAt(ProjektInfo* project, LONG x, LONG y, SampleInfo** track) {
  if (TrackIndexAtPoint(project, x, y) < 0) {
    if (track) *track = nullptr;
    return nullptr;
  }
  return DisplayInfoAtPoint(project, x, y, track);
}

// The layout has no header column yet.
LONG TrackHeaderAt(ProjektInfo* project, LONG x, LONG y) {
  const CVex4View* view = project ? GetProjectView(project) : nullptr;
  if (!view) return -1;
  const DisplayLayout& layout = view->Layout();
  const RECT& first = layout.displays[0];
  if (layout.headerWidth <= 0 || x < first.left - layout.headerWidth || x >= first.left) return -1;
  // A header's row reaches down to the next header's track.
  const std::vector<TrackHeaderControls>& headers = view->TrackHeaders();
  for (size_t i = 0; i < headers.size(); ++i) {
    const LONG top = headers[i].th_Track->si_Displays[0].di_Top;
    const LONG bottom = i + 1 < headers.size() ? headers[i + 1].th_Track->si_Displays[0].di_Top : first.bottom;
    if (y >= top && y < bottom) return headers[i].th_Index;
  }
  return -1;
}

LONG RulerAt(ProjektInfo* project, LONG x, LONG y) {
  LONG display = -1;
  return BarAt(project, x, y, nullptr, &display) ? display + 3 : -1;
}

LONG BarAt(ProjektInfo* project, LONG x, LONG y, LONG* position, LONG* display) {
  if (!project) return 0;
  for (LONG d = 0; d < DisplayCount(project); ++d) {
    const RECT rc = GetRulerRect(project, d);
    if (rc.right <= rc.left || x < rc.left || x > rc.right || y < rc.top || y >= rc.bottom) continue;
    DisplayInfo* record = FirstRecord(project, d);
    if (position) *position = PixelToSample(record, x);
    if (display) *display = d;
    return y < rc.top + kRulerHeight / 2 ? 1 : 2;
  }
  return 0;
}

bool NearRangeBorder(ProjektInfo* project, LONG x, LONG y, LONG pixels) {
  LONG display = -1;
  if (!project || !BarAt(project, x, y, nullptr, &display)) return false;
  const DisplayInfo* record = FirstRecord(project, display);
  const RangeInfo& r = project->pi_RangeInfo;
  return std::labs(SampleToPixel(record, r.ri_Left) - x) <= pixels ||
         std::labs(SampleToPixel(record, r.ri_Right) - x) <= pixels;
}
