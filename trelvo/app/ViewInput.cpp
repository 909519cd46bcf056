#include "trelvo/app/ViewInput.h"
#include "trelvo/app/TrackDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/kernel/Time.h"
#include "host/mm/Timer.h"
#include "host/user/Cursors.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ViewCursors.h"
#include "trelvo/app/ViewMenus.h"
#include "trelvo/app/LevelEditor.h"
#include "trelvo/app/ViewTips.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/Navigation.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/arrange/ScrollZoom.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

bool gLeftDown = false;
bool gKHeld = false;
bool gSpaceReleased = false;
bool gCrossWindowDrag = false;
bool gShiftSeen = false;
bool gIgnoreNextClick = false;
bool gRightButtonEditing = false;
// A right press opened its menu: the release opens none.
bool gPressMenuShown = false;
LONG gSavedMouseMode = -1;
bool gRestoreAtRelease = false;
DragStartRecord gDragStart{};

// The press of the current click (either button) and the click test.
DWORD gPressTime = 0;
POINT gPressPoint{0, 0};
bool gStillClick = false;
bool gTimeExceeded = true;
bool gMoved = true;

// Scrubbing.
bool gKeyboardScrub = false;
LONG gScrubDisplay = 0;
double gSavedSpeed = 1.0;
DWORD gSavedPlayFlags = 0;
bool gScrubInRange = false;
RangeInfo gScrubRange{};

bool Vertical(const ProjektInfo* project) { return (DrawModeFlags(project) & DMF_VERTICAL) != 0; }

// The point as the arrangement sees it: x and y exchanged for vertical tracks.
POINT ArrangePoint(const ProjektInfo* project, POINT p) { return Vertical(project) ? POINT{p.y, p.x} : p; }

bool IsVip(const ProjektInfo* project) { return project && project->pi_Type == PROJECT_VIP; }

bool ArmedForRecording(ProjektInfo* project) {
  if (!IsVip(project) || (project->pi_Status & PS_STANDS_FOR_WAVE)) return false;
  LONG count = 0;
  CountArmedTracks(project, &count);
  return count > 0;
}

// Playback prepared at normal speed and started.
void PlayFromCursor(ProjektInfo* project) {
  SetPlaySpeed(1.0);
  if (PreLoadPlay(project)) StartPlayback(project);
}

// ---- Sections ---------------------------------------------------------------

constexpr LONG kMaxLength = 0x78000000;

LONG CurrentDisplay(const ProjektInfo* project) {
  const LONG d = project->pi_CurrentDisplay;
  return d > 0 && d < std::clamp<LONG>(project->pi_Displays, 1, 3) ? d : 0;
}

DisplayInfo* SectionRecord(ProjektInfo* project) {
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  return first ? &first->si_Displays[CurrentDisplay(project)] : nullptr;
}

// The first track's section of the display is copied to every track and
// the displays that changed are drawn again.
void SyncAndRedraw(ProjektInfo* project) {
  const LONG d = CurrentDisplay(project);
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  for (SampleInfo* t = first ? NextEntry(first) : nullptr; t; t = NextEntry(t)) {
    DisplayInfo& di = t->si_Displays[d];
    di.di_FirstSample = first->si_Displays[d].di_FirstSample;
    di.di_LastSample = first->si_Displays[d].di_LastSample;
    di.di_TopValue = first->si_Displays[d].di_TopValue;
    di.di_BottomValue = first->si_Displays[d].di_BottomValue;
  }
  CVex4View* view = GetProjectView(project);
  if (!view || !view->m_hWnd) {
    UpdateProjectViews(project, 0);
    return;
  }
  CClientDC dc(view);
  RedrawChangedSections(project, dc.m_hDC, view->Layout());
}

bool SetSection(ProjektInfo* project, DisplayInfo* di, LONGLONG first, LONGLONG last) {
  if (first == di->di_FirstSample && last == di->di_LastSample) return false;
  di->di_FirstSample = static_cast<LONG>(first);
  di->di_LastSample = static_cast<LONG>(last);
  SyncAndRedraw(project);
  return true;
}

}  // namespace

// ---- Program-wide state ----------------------------------------------------

bool IsLeftButtonDown() { return gLeftDown; }
void SetLeftButtonDown(bool down) { gLeftDown = down; }
bool IsKHeld() { return gKHeld; }
void SetCrossWindowDrag(bool on) { gCrossWindowDrag = on; }
bool IsCrossWindowDrag() { return gCrossWindowDrag; }
void SetIgnoreNextClick(bool on) { gIgnoreNextClick = on; }
bool IsShiftSeen() { return gShiftSeen; }
LONG GetSavedMouseMode() { return gSavedMouseMode; }
bool IsMouseModeRestorePending() { return gRestoreAtRelease; }
void SetRightButtonEditing(bool on) { gRightButtonEditing = on; }
bool IsRightButtonEditing() { return gRightButtonEditing; }
const DragStartRecord& GetDragStart() { return gDragStart; }

void ViewAutoScrollTick() {
  CVex4View* view = gDragStart.view;
  ProjektInfo* project = gDragStart.project;
  if (!gLeftDown || !view || !view->m_hWnd || !project || !gDragStart.display) return;
  ProjektInfo* dragged = IsObjectDragRunning() ? GetObjectDragSource() : project;
  if (!dragged) return;
  POINT at{};
  if (!GetCursorPos(&at)) return;
  ScreenToClient(view->m_hWnd, &at);
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const LONG display = static_cast<DisplayInfo*>(gDragStart.display)->di_DisplayIndex;
  AutoScrollWhileDragging(dragged, display, ArrangePoint(dragged, at), ctrl && !(gDragStart.modifiers & 2));
}
bool IsKeyboardScrub() { return gKeyboardScrub; }
void SetScrubDisplay(LONG display) { gScrubDisplay = std::clamp<LONG>(display, 0, 2); }
bool LastMoveTimeExceeded() { return gTimeExceeded; }
bool LastMoveMoved() { return gMoved; }

bool TakeSpaceReleased() {
  const bool was = gSpaceReleased;
  gSpaceReleased = false;
  return was;
}

void RestorePendingMouseMode() {
  if (!gRestoreAtRelease) return;
  gRestoreAtRelease = false;
  if (gSavedMouseMode >= 0) g_Settings.MouseMode = gSavedMouseMode;
  gSavedMouseMode = -1;
}

DWORD DrawModeClickTime(const ProjektInfo* project) { return (ProjectDrawMode(project) & 1) ? 0 : 200; }

// ---- Keys ------------------------------------------------------------------

namespace {

bool IsTemporaryModeKey(UINT key) { return key == VK_OEM_PERIOD || key == VK_OEM_MINUS; }
bool IsScrubKey(UINT key) { return key == VK_INSERT || key == VK_NUMPAD0; }

}  // namespace

bool DoKeyDown(ProjektInfo* project, UINT key, UINT, UINT flags, HWND) {
  if (!project) return false;
  if (key != 'K') gKHeld = false;
  const bool repeat = (flags & kKeyRepeatFlag) != 0;
  if (key == VK_SPACE) {
    if (g_DerivedOptions & OPTION_SPACE_TRACE) {
      char line[64];
      std::snprintf(line, sizeof line, "DoKeyDown: Space Key  Flags: %08x", flags);
      WriteCrashLog(line, 0);
    }
    // Holding the key gives one toggle, not one per repeat.
    if (!repeat) MySpace(project, 0);
    return true;
  }
  if (key == 'K') {
    gKHeld = true;
    return false;
  }
  if (IsTemporaryModeKey(key)) {
    // In ranges mode the key switches to objects (".") or volume ("-")
    // while it is held.
    if (GetMouseMode(project) == MOUSE_RANGES && gSavedMouseMode < 0) {
      gSavedMouseMode = g_Settings.MouseMode;
      gRestoreAtRelease = false;
      g_Settings.MouseMode = key == VK_OEM_PERIOD ? MOUSE_OBJECTS : MOUSE_VOLUME;
    }
    return true;
  }
  if (IsScrubKey(key)) {
    if (repeat) return true;
    gKeyboardScrub = true;
    // The display of the track under the mouse, display 1 when none.
    LONG display = 0;
    if (CVex4View* view = GetProjectView(project); view && view->m_hWnd) {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(view->m_hWnd, &p);
      p = ArrangePoint(project, p);
      if (DisplayInfo* di = TrackDisplayAt(project, p.x, p.y, nullptr)) display = di->di_DisplayIndex;
    }
    SetScrubDisplay(display);
    StartMouseScrub(project);
    return true;
  }
  return false;
}

bool DoKeyUp(ProjektInfo* project, UINT key, UINT, UINT flags) {
  gKHeld = false;
  if (!project) return false;
  if (IsTemporaryModeKey(key)) {
    if (gSavedMouseMode < 0) return false;
    if (gLeftDown) {
      gRestoreAtRelease = true;
    } else {
      g_Settings.MouseMode = gSavedMouseMode;
      gSavedMouseMode = -1;
    }
    return true;
  }
  if (key == VK_SPACE) {
    if (!(flags & kKeyRepeatFlag)) gSpaceReleased = true;
    return true;
  }
  if (IsScrubKey(key)) {
    StopMouseScrub(project);
    gKeyboardScrub = false;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return true;
  }
  return false;
}

void DoMiddleButton(ProjektInfo* project) {
  if (project) MySpace(project, 0);
}

// ---- Wheel steps -------------------------------------------------------------

bool ScrollModeStep(ProjektInfo* project, int direction) {
  DisplayInfo* di = project ? SectionRecord(project) : nullptr;
  if (!di) return false;
  const LONGLONG s = di->di_FirstSample, e = di->di_LastSample, d = e - s, len = project->pi_Length;
  if (d <= 0) return false;
  const LONGLONG step = std::max<LONGLONG>(1, d / 12);
  if (direction < 0) return s < step ? SetSection(project, di, 0, d) : SetSection(project, di, s - step, e - step);
  if (e + step <= len) return SetSection(project, di, s + step, e + step);
  return SetSection(project, di, std::max<LONGLONG>(0, len - d), len);
}

bool ZoomSectionStep(ProjektInfo* project, bool in) {
  DisplayInfo* di = project ? SectionRecord(project) : nullptr;
  if (!di) return false;
  const LONGLONG s = di->di_FirstSample, e = di->di_LastSample, d = e - s, len = project->pi_Length;
  if (in) {
    if (d < 8) return false;
    const RangeInfo& r = project->pi_RangeInfo;
    const bool cursor = r.ri_Left == r.ri_Right;
    LONGLONG a, b;
    if (!cursor && s < r.ri_Right && r.ri_Right < e && r.ri_Left < s) {
      a = r.ri_Right - d / 4, b = r.ri_Right + d / 4;
    } else if (cursor ? (s <= r.ri_Left && r.ri_Left <= e) : (s < r.ri_Left && r.ri_Left < e)) {
      a = r.ri_Left - d / 4, b = r.ri_Left + d / 4;
    } else {
      a = s + d / 4, b = e - d / 4;
    }
    if (a < 0) a = 0, b = d / 2;
    if (b > len) b = len, a = std::max<LONGLONG>(0, len - d / 2);
    return SetSection(project, di, a, b);
  }
  const LONGLONG a = std::max<LONGLONG>(0, s - d / 2);
  const LONGLONG b = std::min<LONGLONG>({e + d / 2, kMaxLength, std::max<LONGLONG>(len, 1)});
  return SetSection(project, di, a, b);
}

bool HalfSectionVertical(ProjektInfo* project, bool up) {
  return project && (up ? HalfSectionUp(project) : HalfSectionDown(project));
}

bool ZoomTrackStep(ProjektInfo* project, bool in) {
  return project && (in ? ZoomInTrack(project) : ZoomOutTrack(project));
}

bool ZoomWaveStep(ProjektInfo* project, bool in) {
  return project && (in ? ZoomInWave(project) : ZoomOutWave(project));
}

bool DoMouseWheel(ProjektInfo* project, short delta, bool shift, bool ctrl) {
  if (!project || delta == 0) return false;
  const bool away = delta > 0;
  if (shift && ctrl) return HalfSectionVertical(project, away);
  if (shift) return IsVip(project) ? ZoomWaveStep(project, away) : ZoomTrackStep(project, away);
  if (ctrl) return ZoomSectionStep(project, away);
  if (IsPlaying()) return false;  // no scrolling under the play cursor
  return ScrollModeStep(project, away ? -1 : 1);
}

// ---- Scrubbing -----------------------------------------------------------------

void StartMouseScrub(ProjektInfo* project) {
  if (!project) return;
  CVex4View* view = GetProjectView(project);
  RangeInfo& r = project->pi_RangeInfo;
  POINT mouse{0, 0};
  GetCursorPos(&mouse);
  if (view && view->m_hWnd) ScreenToClient(view->m_hWnd, &mouse);
  const POINT at = ArrangePoint(project, mouse);
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  DisplayInfo* di = first ? &first->si_Displays[gScrubDisplay] : nullptr;
  if (!IsViewMouseTracking()) {
    gSavedSpeed = GetPlaySpeed();
    gSavedPlayFlags = GetProjectPlayFlags(project);
    // A scrub that starts with a press inside the marked range keeps it.
    const LONG sample = di ? PixelToSample(di, at.x) : 0;
    gScrubInRange = gLeftDown && !gKeyboardScrub && r.ri_Left < r.ri_Right && r.ri_Left <= sample && sample <= r.ri_Right;
    gScrubRange = r;
    if (!gScrubInRange) r.ri_Right = r.ri_Left;
    ResetProjectEffectStates(project);
  }
  SetViewMouseTracking(1);
  SetProjectPlayFlags(project, GetProjectPlayFlags(project) | PF_ONCE);

  const bool playing = IsPlaying();
  auto pointerTo = [&](LONG sample) {
    if (!di || !view || !view->m_hWnd) return;
    POINT p{SampleToPixel(di, sample), di->di_Top + di->di_Height / 2};
    if (Vertical(project)) std::swap(p.x, p.y);
    ClientToScreen(view->m_hWnd, &p);
    SetCursorPos(p.x, p.y);
  };
  auto cursorToMouse = [&] {
    if (di) SetPlayPosition(project, PixelToSample(di, at.x), 0);
  };
  double speed = -1;  // -1: the speed follows the mouse
  switch (g_Settings.ScrubbingMode) {
    case 0:
      pointerTo(playing ? GetPlayPosition(project) : r.ri_Left);
      if (playing) speed = 0;
      break;
    case 1:
      if (!gKeyboardScrub && !playing) cursorToMouse();
      if (di && view && view->m_hWnd) {
        POINT p{di->di_Left + di->di_Width / 2, di->di_Top + di->di_Height / 2};
        if (Vertical(project)) std::swap(p.x, p.y);
        ClientToScreen(view->m_hWnd, &p);
        SetCursorPos(p.x, p.y);
      }
      break;
    default:
      if (gKeyboardScrub)
        pointerTo(playing ? GetPlayPosition(project) : r.ri_Left);
      else
        cursorToMouse();
      speed = g_Settings.ScrubbingMode == 3 ? g_Settings.ScrubbingSpeed : 0.0;
      break;
  }
  if (!playing) {
    if (ArmedForRecording(project))
      StartRecording(project, project->pi_Rate, 1, 1);
    else
      PlayFromCursor(project);
  }
  if (speed >= 0) SetPlaySpeed(speed);
  if (gScrubInRange) r = RangeInfo{gScrubRange};
  UpdateProjectViews(project, PV_VIEW);
}

void SetScrubOrigin(LONG position) {
  gScrubRange.ri_Left = gScrubRange.ri_Right = position;
}

void StopMouseScrub(ProjektInfo* project) {
  if (!IsViewMouseTracking()) return;
  if (project) ResetProjectEffectStates(project);
  SetViewMouseTracking(0);
  if (project && !gScrubInRange) project->pi_RangeInfo = gScrubRange;
  StopPlayback(2);
  // The play speed comes back, and so does the project's loop choice: a
  // scrub is no reason to lose it.
  SetPlaySpeed(gSavedSpeed);
  if (project) SetProjectPlayFlags(project, gSavedPlayFlags);
  gKeyboardScrub = false;
  gScrubInRange = false;
  if (project) UpdateProjectViews(project, PV_VIEW);
}

void StartPlayFromCursor(ProjektInfo* project) {
  if (!project) return;
  const DWORD now = timeGetTime();
  if (!IsPlaying() && now > g_LastSyncStartTime && now < g_LastSyncStartTime + 200) {
    g_SyncWait = 0;
    return;
  }
  g_MasterPeakHoldDb[0] = g_MasterPeakHoldDb[1] = -100.0f;
  if (ArmedForRecording(project))
    StartRecording(project, project->pi_Rate, 1, 1);
  else
    PlayFromCursor(project);
}

// ---- Mouse -----------------------------------------------------------------------

namespace {

void StartClick(POINT point) {
  gStillClick = true;
  gPressTime = GetTickCount();
  gPressPoint = point;
}

// The project under the mouse while a drag may cross into another window:
// the project of the view, child frame or tool tip under the pointer.
ProjektInfo* ProjectUnderMouse(CVex4View* view, POINT* point) {
  POINT screen = *point;
  ClientToScreen(view->m_hWnd, &screen);
  for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    CVex4View* target = dynamic_cast<CVex4View*>(w);
    if (!target)
      if (auto* frame = dynamic_cast<CFrameWnd*>(w)) target = dynamic_cast<CVex4View*>(frame->GetActiveView());
    if (!target || !target->m_hWnd) continue;
    POINT client = screen;
    ScreenToClient(target->m_hWnd, &client);
    *point = client;
    return target->GetProject();
  }
  return nullptr;
}

// Whether a screen point lies on the main window's free area, outside
// every project window.
bool OverMainWindowFreeArea(POINT screen) {
  auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  return frame && frame->m_hWndMDIClient && WindowFromPoint(screen) == frame->m_hWndMDIClient;
}

ProjektInfo* TargetProject(CVex4View* view, POINT* point) {
  if (IsObjectDragRunning() && !IsObjectDragLeaving()) return GetObjectDragSource();
  if (gCrossWindowDrag) return ProjectUnderMouse(view, point);
  return view->GetProject();
}

}  // namespace

void ViewLeftDown(CVex4View* view, UINT flags, POINT point) {
  HideViewTip(view);
  CloseTrackLevelEditor(true);
  gLeftDown = true;
  StartClick(point);
  gCrossWindowDrag = false;
  gShiftSeen = (flags & MK_SHIFT) != 0;
  ProjektInfo* project = view->GetProject();
  const POINT at = project ? ArrangePoint(project, point) : point;
  gDragStart = DragStartRecord{};
  gDragStart.project = project;
  gDragStart.view = view;
  gDragStart.display = project ? TrackDisplayAt(project, at.x, at.y, nullptr) : nullptr;
  if (gDragStart.project && gDragStart.display && !(DrawModeFlags(project) & DMF_NO_ARRANGE_MOUSE)) {
    gDragStart.mayStart = 1;
    gDragStart.modifiers = static_cast<BYTE>(((flags & MK_SHIFT) ? 1 : 0) | ((flags & MK_CONTROL) ? 2 : 0));
  }
  view->SetFocus();
  view->SetCapture();
  if (gIgnoreNextClick) {
    gIgnoreNextClick = false;
    return;
  }
  if (!project) return;
  // The display's own buttons and scroll bars take the press first. A
  // button does its work at the press and a menu it opens takes the
  // release, so the view holds neither the mouse nor a pressed button.
  if (DisplayButtonClick(project, at.x, at.y)) {
    gLeftDown = false;
    gDragStart.mayStart = 0;
    if (GetCapture() == view->m_hWnd) ReleaseCapture();
    return;
  }
  if (ScrollBarClick(project, at.x, at.y, GetTickCount())) return;
  ViewLButtonDown(project, at.x, at.y, flags);
  // The scrubbing mouse mode plays from the press while the button is held.
  if ((GetMouseMode(project) & MOUSE_SCRUB_BIT) && gDragStart.display) {
    SetScrubDisplay(static_cast<DisplayInfo*>(gDragStart.display)->di_DisplayIndex);
    StartMouseScrub(project);
  }
}

void ViewMove(CVex4View* view, UINT flags, POINT point) {
  if (flags & MK_SHIFT) gShiftSeen = true;
  RelayViewTipMove(view, flags, point);
  if (ScrollBarHeld()) {
    if (ProjektInfo* project = view->GetProject()) {
      const POINT at = ArrangePoint(project, point);
      ScrollBarDrag(project, at.x, at.y, flags);
    }
    return;
  }
  POINT p = point;
  ProjektInfo* target = TargetProject(view, &p);
  gTimeExceeded = gMoved = true;
  ProjektInfo* own = view->GetProject();
  if (gStillClick && own && (DrawModeFlags(own) & DMF_CLICK_TEST)) {
    gTimeExceeded = GetTickCount() - gPressTime >= DrawModeClickTime(own);
    const bool near = std::labs(point.x - gPressPoint.x) <= kClickDistance &&
                      std::labs(point.y - gPressPoint.y) <= kClickDistance;
    gMoved = gTimeExceeded || !near;
    gStillClick = !gTimeExceeded;
  }
  if (target) {
    const POINT at = ArrangePoint(target, p);
    ViewMouseMove(target, at.x, at.y, gShiftSeen, flags, gTimeExceeded, gMoved);
    // In cut mode the cursor of a virtual project follows the mouse.
    if (IsVip(target) && GetMouseMode(target) == MOUSE_CUT && !IsPlaying()) {
      if (DisplayInfo* di = TrackDisplayAt(target, at.x, at.y, nullptr)) {
        RangeInfo& r = target->pi_RangeInfo;
        r.ri_Left = r.ri_Right = PixelToSample(di, at.x);
        r.ri_StartChannel = r.ri_EndChannel = -1;
        UpdateProjectViews(target, PV_VIEW);
      }
    }
  } else if (IsObjectDragLeaving()) {
    POINT screen = point;
    ClientToScreen(view->m_hWnd, &screen);
    ObjectDragOutOfWindow(screen.x, screen.y);
  } else if (IsRangeDropRunning()) {
    POINT screen = point;
    ClientToScreen(view->m_hWnd, &screen);
    RangeDropOutside(OverMainWindowFreeArea(screen));
  }
}

void ViewLeftUp(CVex4View* view, UINT flags, POINT point) {
  gLeftDown = false;
  gDragStart.mayStart = 0;
  if (ScrollBarHeld()) {
    ScrollBarRelease(view->GetProject());
    ReleaseCapture();
    return;
  }
  POINT p = point;
  ProjektInfo* target = gCrossWindowDrag ? ProjectUnderMouse(view, &p) : view->GetProject();
  if (target) {
    const LONG editedBefore = target->pi_Edited;
    const POINT at = ArrangePoint(target, p);
    ViewLButtonUp(target, at.x, at.y, flags);
    if ((GetMouseMode(target) & MOUSE_SCRUB_BIT) && !gKeyboardScrub) StopMouseScrub(target);
    if (!editedBefore && target->pi_Edited) UpdateProjectStatusText(target);
  } else if (IsRangeDropRunning()) {
    // A range released over no project window: on the main window's free
    // area it becomes a new virtual project.
    POINT screen = point;
    ClientToScreen(view->m_hWnd, &screen);
    RangeDropReleasedOutside(OverMainWindowFreeArea(screen));
  }
  ReleaseCapture();
  ResetArrangeHover();
  gStillClick = false;
  RestorePendingMouseMode();
  // The edit the button made is over: its tip (a value shown while
  // dragging) leaves the screen, in the window it started in too.
  HideViewTip(view);
  if (target)
    if (CVex4View* other = GetProjectView(target); other && other != view) HideViewTip(other);
}

void ViewCaptureLost() {
  ResetArrangeHover();
  gDragStart.mayStart = 0;
  gStillClick = false;
}

ViewMenu RightPressMenu(ProjektInfo* project, LONG x, LONG y) {
  if (!project) return ViewMenu::None;
  const LONG mode = GetMouseMode(project);
  const bool overTrack = TrackIndexAt(project, x, y) >= 0;
  if (gRightButtonEditing) {
    if (project->pi_Type == PROJECT_WAVE || mode != 0 || (!overTrack && RulerAt(project, x, y) < 0))
      return ViewMenu::General;
    return ViewMenu::Arrange;
  }
  // The header areas, menu buttons, level scales and time edit windows are
  // not part of this layout; the ruler band is the marker bar and the
  // time ruler at once.
  PlayListEntry* marker = nullptr;
  if (MarkerHitInRuler(project, x, y, 0, TRUE, &marker, nullptr, nullptr) && marker) return ViewMenu::Locator;
  const LONG ruler = RulerAt(project, x, y);
  if (ruler >= 3) {
    SetActiveDisplay(project, ruler - 3);
    return ViewMenu::Horizontal;
  }
  if (ruler >= 0) return ViewMenu::Vertical;
  if (IsVip(project) && mode != MOUSE_DRAW_VOLUME && mode != MOUSE_DRAW_PANORAMA && overTrack) return ViewMenu::Arrange;
  return ViewMenu::None;
}

ViewMenu RightReleaseMenu(ProjektInfo* project, LONG x, LONG y) {
  if (!project) return ViewMenu::None;
  const LONG mode = GetMouseMode(project);
  if (gRightButtonEditing) return mode == 0 ? ViewMenu::Arrange : ViewMenu::None;
  if (TrackHeaderAt(project, x, y) >= 0) return ViewMenu::TrackType;
  const LONG track = TrackIndexAt(project, x, y);
  if (track >= 0) {
    if (IsVip(project) && mode != MOUSE_CUT && mode != MOUSE_ZOOM && FindFirstSelectedObject(project))
      return ViewMenu::Object;
    return ViewMenu::Track;
  }
  if (RulerAt(project, x, y) >= 0) return ViewMenu::None;
  return ViewMenu::Project;
}

void ViewRightDown(CVex4View* view, UINT flags, POINT point) {
  HideViewTip(view);
  CloseTrackLevelEditor(true);
  StartClick(point);
  view->SetCapture();
  ProjektInfo* project = view->GetProject();
  if (!project) return;
  if (CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
  const POINT at = ArrangePoint(project, point);
  if (GetMouseMode(project) == MOUSE_ZOOM && ZoomModeClick(project, at.x, at.y, flags, false)) return;
  if (Vertical(project)) return;
  const ViewMenu menu = RightPressMenu(project, at.x, at.y);
  if (menu == ViewMenu::Arrange) {
    ViewRButtonDown(project, at.x, at.y, flags);
  } else if (menu == ViewMenu::None) {
    // Outside the tracks only the horizontal scroll bars take the press;
    // the release opens the menu of the area.
    ScrollBarRightPress(project, at.x, at.y);
  } else {
    // The menu's own loop takes the release; no release menu follows.
    ReleaseCapture();
    gPressMenuShown = true;
    ShowViewMenu(project, menu, at, point);
  }
}

void ViewRightUp(CVex4View* view, UINT flags, POINT point) {
  ReleaseCapture();
  if (gPressMenuShown) {
    gPressMenuShown = false;
    return;
  }
  POINT p = point;
  ProjektInfo* project = gCrossWindowDrag ? ProjectUnderMouse(view, &p) : view->GetProject();
  if (!project) return;
  const POINT at = ArrangePoint(project, p);
  if (gRightButtonEditing) {
    if (GetMouseMode(project) == 0) ViewButtonUpObjects(project, at.x, at.y, flags);
    return;
  }
  if (IsVip(project) && HeaderRightClick(project, at.x, at.y)) return;
  ViewButtonUpObjects(project, at.x, at.y, flags);
  const ViewMenu menu = RightReleaseMenu(project, at.x, at.y);
  if (menu == ViewMenu::TrackType || menu == ViewMenu::Track) {
    const LONG track = menu == ViewMenu::Track ? TrackIndexAt(project, at.x, at.y) : TrackHeaderAt(project, at.x, at.y);
    if (track >= 0) SelectTrack(project, track);
  }
  if (menu != ViewMenu::None) ShowViewMenu(project, menu, at, p);
}

void ViewLeftDoubleClick(CVex4View* view, UINT flags, POINT point) {
  ProjektInfo* project = view->GetProject();
  if (!project) return;
  // A track's volume or panorama value is typed in place.
  LONG levelKind = 0;
  const LONG levelTrack = LevelDisplayAt(view, point, &levelKind);
  if (levelTrack >= 0 && OpenTrackLevelEditor(project, levelTrack, levelKind)) return;
  const POINT at = ArrangePoint(project, point);
  if (GetMouseMode(project) == MOUSE_ZOOM && ZoomModeClick(project, at.x, at.y, flags, true)) return;
  ViewLButtonDblClk(project, at.x, at.y);
}

void ViewRightDoubleClick(CVex4View* view, UINT flags, POINT point) {
  ProjektInfo* project = view->GetProject();
  if (!project) return;
  // Over a track's record or mute button the track's device steps on.
  for (const TrackHeaderControls& h : view->TrackHeaders()) {
    for (const int control : {TC_RECORD, TC_MUTE}) {
      const HeaderButton& b = h.th_Controls[control];
      if (b.hb_Height <= 0 || point.x < b.hb_X || point.x >= b.hb_X + b.hb_Width || point.y < b.hb_Y ||
          point.y >= b.hb_Y + b.hb_Height)
        continue;
      if (StepTrackDevice(project, const_cast<SampleInfo*>(h.th_Track), control == TC_RECORD))
        UpdateProjectViews(project, 1);
      return;
    }
  }
  const POINT at = ArrangePoint(project, point);
  if (GetMouseMode(project) == MOUSE_ZOOM && ZoomModeClick(project, at.x, at.y, flags, false)) return;
  if (gRightButtonEditing && GetMouseMode(project) == 0) ViewRButtonDblClk(project, at.x, at.y, flags);
}

// ---- Cursor ------------------------------------------------------------------------

HCURSOR ViewCursorAt(ProjektInfo* project, LONG x, LONG y) {
  if (!project || !(DrawModeFlags(project) & DMF_OWN_CURSORS)) return nullptr;
  const LONG mode = GetMouseMode(project);
  const bool vip = IsVip(project);
  const bool waveLike = !vip || (project->pi_Status & PS_STANDS_FOR_WAVE);
  auto system = [](LPCSTR id) { return LoadCursor(nullptr, id); };
  if (IsObjectDragLeaving()) return ViewCursor(464);
  PlayListEntry* marker = nullptr;
  if (MarkerHitInRuler(project, x, y, 0, TRUE, &marker, nullptr, nullptr) && marker)
    return (mode & MOUSE_TOOL_BIT) ? ViewCursor(547) : system(IDC_SIZEWE);
  if (IsObjectDragRunning()) return system(IDC_SIZEWE);
  const LONG track = TrackIndexAt(project, x, y);
  if (track >= 0) {
    char text[32];
    std::snprintf(text, sizeof text, "Track %ld", static_cast<long>(track + 1));
    SetStatusPaneText(text, 0, 0);
    if (vip && (mode & MOUSE_TOOL_BIT)) return ViewCursor(547);
    if (IsViewMouseTracking() && !(mode & MOUSE_SCRUB_BIT)) return ViewCursor(431);
    if (vip && mode == MOUSE_CUT) return ViewCursor(409);
    if (mode == MOUSE_ZOOM) return ViewCursor(408);
    const LONG waveMode = g_Settings.MouseModeWave;
    if ((waveLike && (waveMode == 8 || waveMode == 16)) ||
        (vip && (mode == MOUSE_DRAW_VOLUME || mode == MOUSE_DRAW_PANORAMA)))
      return ViewCursor(204);
    if (mode == MOUSE_VOLUME) return ViewCursor(205);
  }
  if (NearRangeBorder(project, x, y, 5) || IsRulerDragRunning()) return system(IDC_SIZEWE);
  if (track >= 0 && (mode & MOUSE_SCRUB_BIT)) {
    if (IsViewMouseTracking() && g_Settings.ScrubbingMode == 1) return ViewCursor(GetPlaySpeed() < 0 ? 459 : 458);
    return ViewCursor(431);
  }
  if (track >= 0 && (mode & 1)) return ViewCursor(209);
  return nullptr;
}
