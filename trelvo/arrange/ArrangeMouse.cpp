#include "trelvo/arrange/ArrangeMouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Time.h"
#include "host/user/Cursors.h"
#include "host/user/Input.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ClipboardEdits.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/DropFeedback.h"
#include "trelvo/arrange/EnvelopeEditing.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/NewVip.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectMouse.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/ScrollZoom.h"
#include "trelvo/arrange/TrackHeaders.h"
#include "trelvo/arrange/WavePencil.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipLinks.h"

DWORD g_RangeMarkTime = 0;
DWORD g_ObjectClickTime = 0;

namespace {

// Text numbers of the undo steps and names made here.
constexpr UINT kUndoRemoveMarker = 573;  // "Remove Marker"
constexpr UINT kUndoDragAndDrop = 576;   // "Drag and Drop"
constexpr UINT kUndoMoveMarkers = 578;   // "Move Markers"
constexpr UINT kTextUntitled = 1113;     // "Untitled"
// The mouse mode that erases markers on the rulers.
constexpr LONG kMarkerEraseMode = 16384;
// Flag of pi_Flags: the header strip's marker lock is on.
constexpr DWORD kMarkersLocked = 0x400;
// The ruler zooms once the mouse is this far above or below the press.
constexpr LONG kRulerZoomDeadZone = 20;
constexpr LONG kShortestSection = 32;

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

// A press on a ruler: what it does while the mouse is held.
enum : DWORD {
  RG_LOCATE = 1,    // the play position follows the mouse
  RG_RANGE = 2,     // a range in time from the ruler's lower half
  RG_ZOOMED = 4,    // dragged up or down: the section zoomed
  RG_SCROLL = 8,    // Alt: the section follows the mouse
  RG_MARKER = 16,   // a marker was grabbed
};
struct RulerGesture {
  ProjektInfo* project = nullptr;
  LONG display = -1;
  DWORD bits = 0;
  bool ctrl = false;     // Ctrl at the press
  bool extend = false;   // Shift at the press: a grabbed marker stays
  LONG originSpan = 0;   // the section length at the press
  LONG originY = 0;
  LONG lastX = 0;
  PlayListEntry* marker = nullptr;
  bool markerChanged = false;
  bool scrubbing = false;  // Ctrl on a marker scrubs while held
};
RulerGesture gRuler;

// A range of a wave project dragged out of its window.
struct RangeDrop {
  ProjektInfo* source = nullptr;
  bool running = false;
};
RangeDrop gDrop;

// The range as it was before the last range press, for a double click.
struct SavedRange {
  ProjektInfo* project = nullptr;
  RangeInfo range{};
};
SavedRange gSaved;

bool RangesMode(const ProjektInfo* project) {
  if (project->pi_Type == PROJECT_WAVE) return true;
  const LONG mode = GetMouseMode(project);
  return mode == 0 || (mode & 1);
}

// Wave projects (and virtual projects standing for one) give their ranges
// to other projects by a drag.
bool IsDropSource(const ProjektInfo* project) {
  return project && (project->pi_Type == PROJECT_WAVE || (project->pi_Status & PS_STANDS_FOR_WAVE));
}

LONG DisplayCount(const ProjektInfo* project) { return std::clamp<LONG>(project->pi_Displays, 1, 3); }

// The first visible track's record of display d (the one whose section
// and ruler stand for the display), or null.
DisplayInfo* FirstRecord(ProjektInfo* project, LONG d) {
  if (d < 0 || d > 2) return nullptr;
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

// The section of display d set to start .. end on every track and drawn
// again where it changed.
void SetDisplaySection(ProjektInfo* project, LONG d, LONG start, LONG end) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    t->si_Displays[d].di_FirstSample = start;
    t->si_Displays[d].di_LastSample = end;
  }
  RedrawChangedSections(project);
  RedrawScrollBars(project);
}

// Display d shows `span` samples about `position` (kept in place on screen
// when it lies in the section).
void ZoomSectionTo(ProjektInfo* project, LONG d, LONG span, LONG position) {
  DisplayInfo* record = FirstRecord(project, d);
  if (!record) return;
  DisplayInfo zoomed = *record;
  CenterSectionSpan(project, &zoomed, span, position);
  if (zoomed.di_FirstSample == record->di_FirstSample && zoomed.di_LastSample == record->di_LastSample) return;
  SetDisplaySection(project, d, zoomed.di_FirstSample, zoomed.di_LastSample);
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
  gSaved = SavedRange{project, project->pi_RangeInfo};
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

// ---- Ruler gestures -----------------------------------------------------------------------------

// The press of a ruler gesture on display d: its section length and y.
void StartRulerGesture(ProjektInfo* project, LONG d, LONG x, LONG y, DWORD bits, UINT flags) {
  gRuler = RulerGesture{};
  gRuler.project = project;
  gRuler.display = d;
  gRuler.bits = bits;
  gRuler.ctrl = (flags & MK_CONTROL) != 0;
  gRuler.extend = (flags & MK_SHIFT) != 0;
  gRuler.originY = y;
  gRuler.lastX = x;
  if (const DisplayInfo* record = FirstRecord(project, d))
    gRuler.originSpan = record->di_LastSample - record->di_FirstSample;
}

// Dragged more than 20 pixels up or down, the display zooms: e to the
// power 0.05 x g, with g four per four pixels beyond the dead zone (down
// zooms in), at most the project's length and at least 32 samples; back
// within the dead zone the section has its length of the press again.
void RulerZoomStep(ProjektInfo* project, LONG x, LONG y) {
  const DisplayInfo* record = FirstRecord(project, gRuler.display);
  if (!record || gRuler.originSpan <= 0) return;
  // The position kept in place: the range end of a ruler range, the sample
  // under the mouse while scrolling, else the range start.
  const RangeInfo& r = project->pi_RangeInfo;
  LONG keep = r.ri_Left;
  if (gRuler.bits & RG_RANGE) keep = r.ri_Right;
  if (gRuler.bits & RG_SCROLL) keep = PixelToSample(record, x);
  const LONG distance = std::labs(y - gRuler.originY);
  if (distance <= kRulerZoomDeadZone) {
    if (gRuler.bits & RG_ZOOMED) ZoomSectionTo(project, gRuler.display, gRuler.originSpan, keep);
    gRuler.bits &= ~static_cast<DWORD>(RG_ZOOMED);
    return;
  }
  const LONG steps = (distance - kRulerZoomDeadZone) / 4;
  const double g = 4.0 * steps * (y > gRuler.originY ? -1.0 : 1.0);
  double span = gRuler.originSpan * std::exp(0.05 * g);
  span = std::min<double>(span, std::max<LONG>(project->pi_Length, kShortestSection));
  span = std::max<double>(span, kShortestSection);
  ZoomSectionTo(project, gRuler.display, static_cast<LONG>(span), keep);
  gRuler.bits |= RG_ZOOMED;
}

// Alt on the ruler: the section follows the mouse, by the samples between
// the previous and the current x.
void RulerScrollStep(ProjektInfo* project, LONG x) {
  const DisplayInfo* record = FirstRecord(project, gRuler.display);
  if (!record || x == gRuler.lastX || record->di_Width <= 0) return;
  const LONG s = record->di_FirstSample, e = record->di_LastSample, span = e - s;
  // Measured on the section's scale, also where the mouse has left it.
  const LONG delta = static_cast<LONG>(std::clamp<LONGLONG>(
      static_cast<LONGLONG>(gRuler.lastX - x) * span / record->di_Width, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
  gRuler.lastX = x;
  const LONG start = std::clamp<LONG>(s + delta, 0, std::max<LONG>(0, project->pi_Length - span));
  if (start != s) SetDisplaySection(project, gRuler.display, start, start + span);
}

// A grabbed marker follows the mouse within the section (once the drag
// delay has passed, at once with Alt); while nothing plays the range is a
// cursor at it. Not while the markers are locked or for a Shift press.
void DragMarker(ProjektInfo* project, LONG x, bool delayElapsed) {
  PlayListEntry* m = gRuler.marker;
  if (!(gRuler.bits & RG_MARKER) || !m || gRuler.extend || (project->pi_Flags & kMarkersLocked)) return;
  if (!IsValidCursorEntry(project, m)) return;
  if (!delayElapsed && GetKeyState(VK_MENU) >= 0) return;
  const DisplayInfo* record = FirstRecord(project, gRuler.display);
  if (!record) return;
  const LONG c = PixelToSample(record, x);
  if (!IsPlaying() && !gRuler.scrubbing) {
    RangeInfo& r = project->pi_RangeInfo;
    r.ri_Left = r.ri_Right = c;
  }
  if (c == m->ple_StartZeit) return;
  m->ple_StartZeit = m->ple_EndZeit = c;
  gRuler.markerChanged = true;
  RangeChanged(project);
}

// The release of a grabbed marker: sorted into the list again, a cursor at
// it while nothing plays, one undo step when it moved.
void EndMarkerDrag(ProjektInfo* project) {
  PlayListEntry* m = gRuler.marker;
  if (gRuler.scrubbing) StopMouseScrub(project);
  if (!m || !IsValidCursorEntry(project, m)) return;
  // A Shift press extended the range to the marker: both stay.
  if (gRuler.extend) return;
  RemoveListEntry(m, &project->pi_MarkerCount);
  InsertCursorEntrySorted(project, m);
  RenumberCdMarkers(project);
  project->pi_CurrentMarker = m;
  if (!IsPlaying()) project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = m->ple_StartZeit;
  if (gRuler.markerChanged) {
    MarkVipModified(project);
    SaveUndoSnapshot(project, kUndoMoveMarkers, 0, 0);
  }
  RangeChanged(project);
}

// A press in marker erase mode on a marker deletes it.
bool EraseMarkerAt(ProjektInfo* project, LONG x, LONG y) {
  if (GetMouseMode(project) != kMarkerEraseMode) return false;
  PlayListEntry* marker = nullptr;
  if (!MarkerHitInRuler(project, x, y, 0, TRUE, &marker, nullptr, nullptr) || !marker) return false;
  DeleteMarkerEntry(project, marker);
  RenumberCdMarkers(project);
  MarkVipModified(project);
  SaveUndoSnapshot(project, kUndoRemoveMarker, 0, 0);
  RedrawTimeRulers(project);
  UpdateProjectViews(project, PV_VIEW);
  return true;
}

// ---- Ranges dropped on other projects -------------------------------------------------------------

// The source's range (its order made right) as objects of the target from
// `position` on track `track`: through the clipboard from a virtual project
// standing for a wave project, as new objects from a wave project. One undo
// step "Drag and Drop"; the target becomes the active project.
bool DropRangeInto(ProjektInfo* source, ProjektInfo* target, LONG position, LONG track) {
  NormalizeRange(source->pi_RangeInfo);
  const RangeInfo& range = source->pi_RangeInfo;
  if (range.ri_Right <= range.ri_Left || !IsValidVip(target)) return false;
  bool placed = false;
  if (source->pi_Type == PROJECT_VIP) {
    RangeInfo span = range;
    span.ri_StartChannel = span.ri_EndChannel = 0;
    if (CopyTrackSpanToClip(source, &span, 0)) {
      RangeInfo place{};
      place.ri_Left = position;
      place.ri_StartChannel = place.ri_EndChannel = track;
      placed = PasteClipAt(target, source, &place, 0, 0, 0, nullptr) != 0;
      if (ProjektInfo* clip = FindClipProject(PROJECT_VIP)) CloseProject(clip);
    }
    if (SampleInfo* t = TrackAt(target, track)) MarkTrackChanged(target, t);
  } else if (g_GlobalInfo) {
    ProjektInfo* current = g_GlobalInfo->gi_CurrentWaveProject;
    PlayListEntry* selected = source->pi_SelectedRange;
    // The range itself, not a stored range the project may have selected.
    source->pi_SelectedRange = nullptr;
    g_GlobalInfo->gi_CurrentWaveProject = source;
    placed = InsertWaveObjects(target, position, track, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 1,
                               nullptr, 0) != nullptr;
    source->pi_SelectedRange = selected;
    if (current && IsValidWaveProject(current)) g_GlobalInfo->gi_CurrentWaveProject = current;
  }
  if (!placed) {
    UpdateProjectViews(target, PV_VIEW);
    return false;
  }
  RedrawProject(target);
  SaveUndoSnapshot(target, kUndoDragAndDrop, 0, 0);
  ActivateProject(target, 0x3);
  return true;
}

// A new virtual project "Untitled" one range long, at the source's rate,
// in its folder, with a window.
ProjektInfo* NewUntitledVip(ProjektInfo* source) {
  const RangeInfo& range = source->pi_RangeInfo;
  const ProjektInfo* wave = source->pi_Type == PROJECT_VIP ? GetVipWaveProject(source) : source;
  LONG channels = 0;
  for (SampleInfo* c = FirstEntry<SampleInfo>(&source->pi_Channels); c; c = NextEntry(c)) ++channels;
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_TemplateIndex = 6;
  params.pp_Channels = std::max<LONG>(4, channels);
  params.pp_Rate = wave ? wave->pi_Rate : source->pi_Rate;
  params.pp_Sample.sp_Length = std::max<LONG>(1, range.ri_Right - range.ri_Left);
  params.pp_Sample.sp_Bits = 16;
  params.pp_Tempo = source->pi_Tempo > 0 ? source->pi_Tempo : 120.0;
  params.pp_Resolution = 384;
  const std::string name = std::string(LoadResString(kTextUntitled, "Untitled")) + ".VIP";
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name.c_str());
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, (wave ? wave : source)->pi_Folder);
  ProjektInfo* vip = CreateProjectThroughCommand(&params);
  // As any new virtual project: the user's settings for new ones, and its
  // window across the main window.
  if (vip) ApplyNewVipFlags(vip);
  return vip;
}

void EndRangeDrop() {
  if (!gDrop.running) return;
  EndDropFeedback();
  SetCrossWindowDrag(false);
  gDrop = RangeDrop{};
}

}  // namespace

void NormalizeAllRanges() {
  if (!g_GlobalInfo) return;
  for (ListHeader* list : {&g_GlobalInfo->gi_WaveProjects, &g_GlobalInfo->gi_Vips})
    for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p)) {
      RangeInfo& r = p->pi_RangeInfo;
      if (r.ri_Left > r.ri_Right) std::swap(r.ri_Left, r.ri_Right);
    }
}

bool IsRangeDropRunning() { return gDrop.running; }
ProjektInfo* GetRangeDropSource() { return gDrop.running ? gDrop.source : nullptr; }

void RangeDropOutside(bool overFreeArea) {
  if (!gDrop.running) return;
  EndDropFeedback();
  SetCursor(LoadCursor(nullptr, overFreeArea ? IDC_ARROW : IDC_NO));
}

ProjektInfo* RangeDropReleasedOutside(bool overFreeArea) {
  if (!gDrop.running) return nullptr;
  ProjektInfo* source = gDrop.source;
  EndRangeDrop();
  gRange = RangeGesture{};
  if (!overFreeArea || !source) return nullptr;
  NormalizeRange(source->pi_RangeInfo);
  if (source->pi_RangeInfo.ri_Right <= source->pi_RangeInfo.ri_Left) return nullptr;
  ProjektInfo* vip = NewUntitledVip(source);
  if (!vip) return nullptr;
  DropRangeInto(source, vip, 0, 0);
  return vip;
}

void ViewLButtonDown(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  if (!project) return;
  gRange = RangeGesture{};
  gRuler = RulerGesture{};
  // Only a range press keeps a range for the double click that follows.
  gSaved = SavedRange{};
  EndRangeDrop();
  gRange.press = POINT{x, y};
  const LONG display = DisplayIndexAtPoint(project, x, y);
  if (display >= 0) SetActiveDisplay(project, display);
  if (flags & MK_RBUTTON) return;
  if (TrackHeaderClick(project, x, y, flags)) return;
  if (EraseMarkerAt(project, x, y)) return;

  // A marker on a ruler becomes the current marker (and the play position
  // while nothing plays, unless Shift is held) and is grabbed.
  PlayListEntry* marker = nullptr;
  LONG markerDisplay = -1;
  if (MarkerHitInRuler(project, x, y, flags, FALSE, &marker, &markerDisplay, nullptr) && marker) {
    StartRulerGesture(project, markerDisplay, x, y, RG_MARKER, flags);
    gRuler.marker = marker;
    RangeInfo& r = project->pi_RangeInfo;
    if (flags & MK_SHIFT) {
      // The range grows to the marker.
      if (marker->ple_StartZeit > r.ri_Left) {
        r.ri_Right = marker->ple_StartZeit;
      } else {
        r.ri_Right = r.ri_Left;
        r.ri_Left = marker->ple_StartZeit;
      }
    }
    if (flags & MK_CONTROL) {
      SetScrubDisplay(markerDisplay);
      StartMouseScrub(project);
      gRuler.scrubbing = true;
    }
    UpdateProjectViews(project, PV_VIEW);
    return;
  }
  LONG position = 0, rulerDisplay = -1;
  if (const LONG half = BarAt(project, x, y, &position, &rulerDisplay)) {
    gRange.display = rulerDisplay;
    if (GetKeyState(VK_MENU) < 0) {
      StartRulerGesture(project, rulerDisplay, x, y, RG_SCROLL, flags);
      return;
    }
    if (half == 2) {
      StartRulerGesture(project, rulerDisplay, x, y, RG_RANGE, flags);
      RangeMouseDown(project, x, -1, flags);
    } else {
      StartRulerGesture(project, rulerDisplay, x, y, RG_LOCATE, flags);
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
  if (gDrop.running) {
    // The drop target follows the mouse: a track of another virtual project.
    if (project == gDrop.source) RangeDropOutside(false);
    else UpdateDropFeedback(gDrop.source, project, x, y);
    return;
  }
  if (gRuler.project == project && gRuler.display >= 0) {
    RulerZoomStep(project, x, y);
    if (gRuler.bits & RG_SCROLL) {
      RulerScrollStep(project, x);
      return;
    }
    if (gRuler.bits & RG_MARKER) {
      DragMarker(project, x, delayElapsed);
      return;
    }
    if (gRuler.bits & RG_LOCATE) {
      if (x != gRuler.lastX)
        if (const DisplayInfo* record = FirstRecord(project, gRuler.display)) {
          gRuler.lastX = x;
          SetPlayPosition(project, PixelToSample(record, x), 3);
          UpdateProjectViews(project, PV_VIEW);
        }
      return;
    }
  }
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
  const bool alt = GetKeyState(VK_MENU) < 0;
  if (!delayElapsed && !moved && !alt) return;
  // A range grabbed inside and carried out of every display is dragged to
  // another project.
  if (gRange.inside && !gRange.fromRuler && IsDropSource(project) && DisplayIndexAtPoint(project, x, y) < 0) {
    gDrop = RangeDrop{project, true};
    SetCrossWindowDrag(true);
    gRange.running = false;
    SetCursor(LoadCursor(nullptr, IDC_NO));
    return;
  }
  DragRange(project, x, gRange.fromRuler ? -1 : y, shiftSeen || (flags & MK_SHIFT));
}

void ViewLButtonUp(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  if (!project) return;
  NormalizeAllRanges();
  if (gDrop.running) {
    // Dropped on a track of another virtual project: the range goes there.
    ProjektInfo* source = gDrop.source;
    const DropFeedbackState feedback = GetDropFeedback();
    EndRangeDrop();
    gRange = RangeGesture{};
    if (project != source && feedback.target == project)
      DropRangeInto(source, project, feedback.start, feedback.firstTrack);
    return;
  }
  if (gRuler.project == project && gRuler.display >= 0) {
    const RulerGesture ruler = gRuler;
    gRuler = RulerGesture{};
    if (ruler.bits & RG_MARKER) {
      gRuler = ruler;
      EndMarkerDrag(project);
      gRuler = RulerGesture{};
    }
    // A Ctrl gesture that zoomed gives the section its length back.
    if (ruler.ctrl && (ruler.bits & RG_ZOOMED))
      ZoomSectionTo(project, ruler.display, ruler.originSpan, project->pi_RangeInfo.ri_Left);
    if (!(ruler.bits & RG_RANGE)) return;
  }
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

namespace {

// A double click on an envelope of a VIP track: on a point it removes the
// point, on a curve it sets a new one there; elsewhere on an object it opens
// the object editor on it. True when it took the double click.
bool ObjectDoubleClick(ProjektInfo* project, LONG x, LONG y) {
  if (!project || project->pi_Type != PROJECT_VIP) return false;
  SampleInfo* onTrack = nullptr;
  if (DisplayInfo* di = DisplayInfoAtPoint(project, x, y, &onTrack); di && onTrack) {
    LONG kind = -1;
    if (HitTestEnvelopePoint(project, onTrack, di, x, y, &kind)) {
      AddOrRemoveEnvelopePoint(project, onTrack, di, x, y, kind);
      return true;
    }
    if (ClickOnEnvelopeLine(project, onTrack, di, x, y)) return true;
  }
  LONG track = -1;
  if (PlayListEntry* o = ObjectUnderPoint(project, x, y, &track)) {
    if (GetObjectEditorObject() == o) return true;
    CloseObjectEditor(nullptr, false);
    OpenObjectEditor(project, track, o);
    return true;
  }
  return false;
}

// The range of the press before the double click comes back; a double
// click inside it shows it in the display and leaves a cursor at its start.
void RangeDoubleClick(ProjektInfo* project, LONG x, LONG y) {
  if (gSaved.project != project) return;
  RangeInfo& r = project->pi_RangeInfo;
  r = gSaved.range;
  NormalizeRange(r);
  DisplayInfo* record = DisplayInfoAtPoint(project, x, y, nullptr);
  const LONG sample = record ? PixelToSample(record, x) : -1;
  if (record && r.ri_Left < r.ri_Right && r.ri_Left <= sample && sample <= r.ri_Right) {
    const LONG d = record->di_DisplayIndex;
    SetDisplaySection(project, d, r.ri_Left, r.ri_Right);
    r.ri_Right = r.ri_Left;
  }
  RangeChanged(project);
}

// The lower half of a ruler: the range of the press comes back; on it a
// virtual project's range takes one track, all tracks or no bound in turn;
// on the newest earlier range that one is recalled.
void RulerLowerDoubleClick(ProjektInfo* project, LONG d, LONG x) {
  const DisplayInfo* record = FirstRecord(project, d);
  if (!record) return;
  if (gSaved.project == project) {
    project->pi_RangeInfo = gSaved.range;
    NormalizeRange(project->pi_RangeInfo);
  }
  const LONG hit = RangeHitAtPixel(project, record, x);
  if (hit == 8) {
    RecallRange(project);
  } else if (hit == 4 && project->pi_Type == PROJECT_VIP && !(project->pi_Status & PS_STANDS_FOR_WAVE)) {
    RangeInfo& r = project->pi_RangeInfo;
    const LONG last = std::max<LONG>(0, project->pi_Mode - 1);
    if (r.ri_StartChannel < 0 || r.ri_EndChannel < 0) {
      r.ri_StartChannel = r.ri_EndChannel = GetCurrentTrack(project);
    } else if (r.ri_StartChannel == 0 && r.ri_EndChannel == last) {
      r.ri_StartChannel = r.ri_EndChannel = -1;
    } else {
      r.ri_StartChannel = 0;
      r.ri_EndChannel = last;
    }
  }
  RangeChanged(project);
}

// The upper half of a ruler: the range from the nearest marker before the
// point (0 without one) to the nearest after it (the project's end). A
// virtual project that shows its sources' markers counts those within the
// objects too, where the objects play them.
void RulerUpperDoubleClick(ProjektInfo* project, LONG d, LONG position) {
  LONG from = 0, to = project->pi_Length;
  auto take = [&](LONGLONG at) {
    if (at <= position) from = static_cast<LONG>(std::max<LONGLONG>(from, at));
    else to = static_cast<LONG>(std::min<LONGLONG>(to, at));
  };
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) take(m->ple_StartZeit);
  const bool sourceMarkers = project->pi_Type == PROJECT_VIP &&
                             (((project->pi_Flags & 0x100000) && d != 0) || (DrawModeExtras(project) & 0x1));
  if (sourceMarkers)
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
        if (!o->ple_PI || o->ple_PI->pi_Type != PROJECT_WAVE) continue;
        const double speed = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
        for (auto* m = FirstEntry<PlayListEntry>(&o->ple_PI->pi_Markers); m; m = NextEntry(m)) {
          if (m->ple_StartZeit < o->ple_SourceStart || m->ple_StartZeit > o->ple_SourceEnd) continue;
          const LONGLONG at = o->ple_StartZeit + static_cast<LONGLONG>((m->ple_StartZeit - o->ple_SourceStart) / speed);
          if (at >= o->ple_StartZeit && at <= o->ple_EndZeit) take(at);
        }
      }
  if (to <= from) return;
  SetRangeFromTo(project, from, to);
  RangeChanged(project);
}

}  // namespace

int TrackHeaderDoubleClick(ProjektInfo* project, LONG x, LONG y) {
  const CVex4View* view = project ? GetProjectView(project) : nullptr;
  if (!view) return 0;
  if (project->pi_Type == PROJECT_VIP) {
    for (const TrackHeaderControls& h : view->TrackHeaders()) {
      for (bool volume : {true, false}) {
        // A double click on a fader steps it, on its knob it resets it
        // (unity volume, centre); the track follows.
        HeaderButton fader = h.th_Controls[volume ? TC_VOLUME : TC_PAN];
        const int part = ClickSlider(&fader, x, y, true, volume ? 32767 : 0);
        if (!part) continue;
        if (volume)
          SetHeaderVolume(project, h.th_Index, fader.hb_Value, part >= 1 && part <= 3);
        else
          SetHeaderPan(project, h.th_Index, fader.hb_Value, part >= 1 && part <= 3);
        return 1;
      }
    }
  }
  return DisplayButtonClick(project, x, y);
}

// Double clicks: on objects and envelopes (outside the ranges mode), on the
// header faders and the display buttons, on the scroll bars, on the range
// in the tracks and on the two halves of the rulers.
void ViewLButtonDblClk(ProjektInfo* project, LONG x, LONG y) {
  if (!project) return;
  const LONG mode = GetMouseMode(project);
  const bool rangesMode = project->pi_Type == PROJECT_WAVE || (mode & 1);
  if (!rangesMode && ObjectDoubleClick(project, x, y)) return;
  if (TrackHeaderDoubleClick(project, x, y)) return;
  if (ScrollBarDoubleClick(project, x, y)) return;
  // The rulers before the tracks: a track's hit test reaches into them.
  LONG position = 0, display = -1;
  if (const LONG half = BarAt(project, x, y, &position, &display)) {
    if (half == 2) RulerLowerDoubleClick(project, display, x);
    else RulerUpperDoubleClick(project, display, position);
    return;
  }
  if (TrackIndexAt(project, x, y) >= 0 && (rangesMode || mode == 0 || (mode & 0x800))) RangeDoubleClick(project, x, y);
}

void ViewRButtonDown(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  if (!project) return;
  if (ScrollBarRightPress(project, x, y)) return;
  if (project->pi_Type != PROJECT_VIP) return;
  gRange = RangeGesture{};
  gRange.press = POINT{x, y};
  ObjectMouseDown(project, x, y, flags | MK_RBUTTON);
}

void ViewButtonUpObjects(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  if (!project) return;
  if (ScrollBarHeld()) ScrollBarRelease(project);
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
  if (gRuler.scrubbing && gRuler.project) StopMouseScrub(gRuler.project);
  gRuler = RulerGesture{};
  EndRangeDrop();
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
