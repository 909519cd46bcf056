/*
 * Builds the transport console as a tree of skin controls and keeps it in step with the active
 * project. A click reaches a handler through the control's callbacks; the handler changes the
 * project or the playback, and the update functions write the resulting state back into the
 * controls. gState holds the tree and the state of winding, dragging and scrubbing, gEntry the
 * window's hooks and its tip. The tree outlives the window, so closing and reopening keeps it.
 * InitTransportConsole must have built it before updates have an effect.
 */
#include "trelvo/skin/TransportConsole.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/afx/App.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/RemoteKeys.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ToolTip.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/app/ViewMenus.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/SkinLayout.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// A placement whose left is -1 stands for none: TransportConsoleOrigin then goes by the main
// frame's corner. ReadPlacement replaces this start value with the rectangle from the settings.
TransportConsoleState gState{nullptr, {-1, 0, 0, 0}, 0, 0.0, 0, 0, 0, 1.0};
SkinWindowEntry gEntry;
bool gPlacementRead = false;
bool gOpenedThisRun = false;

constexpr DWORD kMomentary = 4;
constexpr DWORD kOnRelease = 2;  // the change runs when the button is let go
constexpr DWORD kRepeats = 16;
constexpr DWORD kMarkerPunchIn = 0x2000, kMarkerPunchOut = 0x4000;
constexpr DWORD kSyncOptionBits = 0x78903;
constexpr int kTransportHelp = 132626;
// The console's own command: Play pressed.
constexpr WPARAM kStartPlayCommand = 0x7F01;

// Null means that the console is closed, even while the control tree exists. The handle is checked
// with IsWindow too, so a stale one counts as closed.
HWND Window() { return gEntry.hwnd && IsWindow(gEntry.hwnd) ? gEntry.hwnd : nullptr; }

// The console's tip: the status text of the control under the pointer. A
// shown tip goes when the pointer reaches another control, so that the
// next rest shows that one's text.
SctrlControl* gTipControl = nullptr;
struct ConsoleTipOwner : ToolTipOwner {
  // With `tip` given, the text is written into it and the control remembered in gTipControl. With
  // null just the answer counts: false when the pointer is on no control, when there is no text,
  // or when the tip on show belongs to another control.
  bool GetTipForPoint(LONG x, LONG y, CToolTip* tip) override {
    SctrlControl* w = gEntry.root;
    SctrlControl* c = w ? w->hover : nullptr;
    if (!c || c == w || !SctrlHitTest(c, static_cast<int>(x), static_cast<int>(y))) {
      gEntry.tipHiddenAt = nullptr;
      return false;
    }
    // Off the control a press hid the tip over: once no tip, which lets
    // the next rest show one again.
    if (!tip && gEntry.tipHiddenAt && gEntry.tipHiddenAt != c) {
      gEntry.tipHiddenAt = nullptr;
      return false;
    }
    char text[256];
    if (!GetTransportStatusText(text, sizeof text, &gEntry, &c, POINT{x, y})) return false;
    if (tip) {
      tip->SetWindowText(text);
      // c is still the hovered control, even where the text came from the small button overlapping
      // Play or Record, because GetTransportStatusText swaps its own copy. Moving between the two
      // therefore does not count as reaching another control.
      gTipControl = c;
    } else if (gEntry.tip && gEntry.tip->IsTipShown() && c != gTipControl) {
      return false;
    }
    return true;
  }
  bool GetTipForTool(CToolTip*, LONG, LONG) override { return false; }
} gTipOwner;
// Lends the tip the console's window handle.
CWnd gTipWindow;

void MakeConsoleTip(HWND hwnd) {
  gTipWindow.m_hWnd = hwnd;
  auto* tip = new CToolTip;
  // Without a tip the console still works: gEntry.tip keeps its null, which the code here tests
  // before use.
  if (!tip->Create(&gTipWindow, &gTipOwner)) {
    delete tip;
    return;
  }
  gEntry.tip = tip;
}

void FreeConsoleTip() {
  gTipControl = nullptr;
  gEntry.tipHiddenAt = nullptr;
  // The tip goes while gTipWindow still holds the handle it was created on; the borrowed handle is
  // taken back after that.
  delete gEntry.tip;
  gEntry.tip = nullptr;
  gTipWindow.m_hWnd = nullptr;
}

ProjektInfo* Active() { return GetActiveProject(); }

SctrlControl* Find(int id, int subindex = -1) { return gState.root ? SctrlFind(gState.root, id, -1, subindex) : nullptr; }

// Passes 0 where HideScrubSection passes SCTRL_NOTIFY: this shows a state that has already changed
// and must not act out a click.
void SetButton(int id, int on, int subindex = -1) {
  if (SctrlControl* c = Find(id, subindex)) SctrlSetValue(c, on ? 1.0 : 0.0, 0);
}

DWORD PlayFlags(ProjektInfo* p) { return GetProjectPlayFlags(p); }
void SetPlayFlag(ProjektInfo* p, DWORD bit, bool on) {
  const DWORD f = PlayFlags(p);
  SetProjectPlayFlags(p, on ? (f | bit) : (f & ~bit));
}

bool IsCursor(const ProjektInfo* p) { return p->pi_RangeInfo.ri_Left == p->pi_RangeInfo.ri_Right; }

// Returns -1 when the project has no active output unit, so callers test the result before they
// move the cursor to it.
LONG UnitPosition(ProjektInfo* p) {
  AudioOutUnit* u = GetActiveAudioOutUnit(p);
  return u ? GetPlayUnitPosition(u) : -1;
}

const DisplayInfo* FirstTrackDisplay(const ProjektInfo* p) {
  auto* t = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&p->pi_Channels));
  if (!t) return nullptr;
  // A display index outside 0 to 2 falls back to 0, so 5 reads the first display instead of
  // running past the array. KeepCursorVisible applies the same rule.
  const LONG d = p->pi_CurrentDisplay < 0 || p->pi_CurrentDisplay > 2 ? 0 : p->pi_CurrentDisplay;
  return &t->si_Displays[d];
}

void SetText(int id, const char* text) {
  SctrlControl* c = Find(id);
  // A display that is being edited is left alone; otherwise the updates that come in during
  // playback would overwrite the text being typed.
  if (!c || (c->window && c->window->editing == c)) return;
  SctrlChangeText(c, text, kSctrlTextMax - 1);
}

// ---- Control actions --------------------------------------------------------

void StartPlayFromButton() {
  // Runs from a posted command, so the project may have gone or playback may have begun since the
  // click; both are tested again here.
  ProjektInfo* p = Active();
  if (!p || IsPlaying()) return;
  TransportPlayAtSpeed(p, 1.0, SctrlGetButtonState(gState.root, TPC_LOOP, -1, 0), 0);
}

void OnPlay(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float x) {
  if (!p) {
    SctrlSetValue(c, 0, 0);
    return;
  }
  // A click that lets the button up, or one that comes during playback, stops. Passing 0 for
  // `keep` moves a plain cursor to the position playback had reached, and the update then sets the
  // button from the real state.
  if (x == 0 || IsPlaying()) {
    TransportStopPlay(p, 0);
    UpdateTransportPlayState();
    return;
  }
  // Started once the click is over: starting playback handles the window's
  // messages, and the button's release must not come before its press ends.
  if (HWND h = Window()) PostMessage(h, WM_COMMAND, kStartPlayCommand, 0);
  else StartPlayFromButton();
}

void PostMain(UINT command) { PostMessage(GetMainFrameWindow(), WM_COMMAND, command, 0); }
void OnPlaybackOptions(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) { PostMain(32954); }
void OnRecordOptions(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) { PostMain(32903); }
void OnMarkerManager(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) { PostMain(32923); }
void OnMonitor(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) { PostMain(33289); }

void OnStop(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  // Passing 1 for `keep` leaves the cursor where it is, unlike the stop through the Play button.
  // The times are refreshed even when nothing was playing.
  TransportStopPlay(p, 1);
  UpdateTransportTimes(p);
}

void MoveCursorBy(ProjektInfo* p, bool forwards, LONG step) {
  // Both directions take a positive step from the caller; the sign is turned here for the way
  // left, so 240 becomes -240.
  if (forwards) MoveRangeRight(p, RM_STEP, step);
  else MoveRangeLeft(p, RM_STEP, -step);
}

void WindFirst(ProjektInfo* p, bool forwards) {
  if (!p) return;
  gState.windStep = FirstWindStep(p);
  // Noted before StopPlayback, after which IsPlaying could no longer tell whether the release has
  // to start playback again.
  gState.resumeAfterWind = IsPlaying() ? 1 : 0;
  if (IsPlaying()) {
    // The first press during playback takes no step: it stops and puts the cursor at the position
    // reached, and the repeats move on from there. The position is read before the stop, while the
    // playback it belongs to still runs.
    const LONG at = UnitPosition(p);
    StopPlayback(1);
    if (at != -1) MoveRangeLeft(p, RM_GOTO, at);
  } else {
    MoveCursorBy(p, forwards, static_cast<LONG>(gState.windStep));
  }
  UpdateTransportTimes(p);
}

void WindRepeat(ProjektInfo* p, bool forwards) {
  if (!p) return;
  // The step grows while the cursor is short of the end it moves towards. At the end the move is
  // still made, but with the step left as it was.
  const bool room = forwards ? std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right) < p->pi_Length
                             : std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right) > 0;
  if (room) gState.windStep = NextWindStep(gState.windStep, p->pi_Length);
  MoveCursorBy(p, forwards, static_cast<LONG>(gState.windStep));
  KeepCursorVisible(p);
  UpdateTransportTimes(p);
}

void OnFfwd(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { WindFirst(p, true); }
void OnFbwd(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { WindFirst(p, false); }
void OnFfwdRepeat(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { WindRepeat(p, true); }
void OnFbwdRepeat(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { WindRepeat(p, false); }
void OnWindRelease(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { TransportResumePlay(p); }

void OnRewind(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  if (IsPlaying()) {
    gState.resumeAfterWind = 1;
    StopPlayback(1);
  } else {
    // TransportResumePlay does not clear this flag, so a 1 left over from an earlier wind or drag
    // would start playback after a rewind made at rest.
    gState.resumeAfterWind = 0;
  }
  MoveRangeLeft(p, RM_HOME_END, 0);
  TransportResumePlay(p);
  UpdateTransportTimes(p);
}

void OnRecord(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  // The action may or may not lead to a recording, so the button is set afterwards from the real
  // state rather than from the click.
  TransportRecordAction(p);
  UpdateTransportSwitches(p);
}

void OnLoop(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float x) {
  if (!p) return;
  AudioOutUnit* u = GetActiveAudioOutUnit(p);
  // While playback runs without an active unit there is nothing to pass the change to, so the
  // click is not acted on and the project's flag stays.
  if (IsPlaying() && !u) {
    SctrlSetValue(c, -1, 0);
    return;
  }
  // The flag is the reverse of the button: Loop on (x = 1) clears PF_ONCE and Loop off sets it. It
  // is written to the project for later starts and to the active unit, so that playback already
  // under way follows too.
  SetPlayFlag(p, PF_ONCE, x == 0);
  if (u) u->pu_PlayFlags = x == 0 ? (u->pu_PlayFlags | PF_ONCE) : (u->pu_PlayFlags & ~static_cast<DWORD>(PF_ONCE));
}

void OnPunch(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float x) {
  // The mode cannot be changed during playback. At rest it is set for projects of type PROJECT_VIP
  // alone.
  if (IsPlaying()) {
    SctrlSetValue(c, -1, 0);
    return;
  }
  if (p && p->pi_Type == PROJECT_VIP) SetLiveInputMode(p, x != 0);
}

void OnSync(SctrlControl* c, ProjektInfo*, SampleInfo*, int, int, float) {
  SctrlSetValue(c, -1, 0);
  // The click itself changes no setting. Whether the button is lit is decided by
  // UpdateTransportSync from the settings.
  PostMain(33007);
}

void OnPunchIn(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p || p->pi_Type != PROJECT_VIP) return;
  SetPunchMarker(p, 0);
  UpdateTransportMarkers(p);
}
void OnPunchOut(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p || p->pi_Type != PROJECT_VIP) return;
  SetPunchMarker(p, 1);
  UpdateTransportMarkers(p);
}
void OnPunchInRemove(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p || p->pi_Type != PROJECT_VIP) return;
  RemovePunchIn(p);
  RedrawTimeRulers(p);
  UpdateTransportMarkers(p);
}
void OnPunchOutRemove(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p || p->pi_Type != PROJECT_VIP) return;
  RemovePunchOut(p);
  RedrawTimeRulers(p);
  UpdateTransportMarkers(p);
}

void OnClose(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) {
  // Posted rather than sent, so that this click's handling ends before the window it came from is
  // closed.
  if (HWND h = Window()) PostMessage(h, WM_CLOSE, 0, 0);
}

// Position slider.
void OnPositionPress(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) {
  // While this is set, UpdateTransportPosition and UpdateTransportTimes leave the slider alone, so
  // they do not pull it from under the pointer. Playback stops for the drag, and the release
  // starts it again if it was running.
  gState.dragging = 1;
  gState.resumeAfterWind = IsPlaying() ? 1 : 0;
  if (IsPlaying()) StopPlayback(1);
}
void OnPosition(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  // The slider's value is a fraction of the project: 0.25 of a length of 480000 puts the cursor at
  // sample 120000.
  SetRangeFromTo(p, static_cast<LONG>(p->pi_Length * c->value), -1);
  KeepCursorVisible(p);
  UpdateTransportTimes(p);
}
void OnPositionRelease(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  gState.dragging = 0;
  TransportResumePlay(p);
}

// Scrubbing.
void ScrubStart(ProjektInfo* p, double speed) {
  // Read before TransportPlayAtSpeed sets the scrub speed; ScrubEnd puts it back once playback has
  // stopped.
  gState.savedSpeed = GetPlaySpeed();
  if (p) TransportPlayAtSpeed(p, speed, 0, 0);
}
void ScrubEnd(ProjektInfo* p) {
  TransportStopPlay(p, 0);
  SetPlaySpeed(gState.savedSpeed);
}
void OnScrubPress(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float) {
  ScrubStart(p, ScrubKnobToSpeed(c->value));
  // From here on OnScrub hands the knob's movements to playback, and UpdateScrubKnob stops moving
  // the knob.
  gState.scrubbing = 1;
}
void OnScrub(SctrlControl* c, ProjektInfo*, SampleInfo*, int, int, float) {
  if (gState.scrubbing) SetPlaySpeed(ScrubKnobToSpeed(c->value));
}
void OnScrubRelease(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float) {
  gState.scrubbing = 0;
  ScrubEnd(p);
  // The middle of the knob is speed 0, so it springs back there when let go.
  c->value = 0.5;
  SctrlInvalidate(c);
}
// The sign gives the direction and 0.125 is an eighth of the normal speed. These buttons leave
// gState.scrubbing at 0, so the knob follows them: speed 0.125 puts it at about 0.595.
void OnScrubLeftPress(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { ScrubStart(p, -0.125); }
void OnScrubRightPress(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { ScrubStart(p, 0.125); }
void OnScrubButtonRelease(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { ScrubEnd(p); }

void OnScrubSection(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float x) {
  // The width of the TPC_SCRUBWIDTH control is the amount by which the console grows or shrinks.
  // With no such control, or one of width 0, the section cannot be switched.
  SctrlControl* area = Find(TPC_SCRUBWIDTH);
  const int w = area ? area->width : 0;
  if (!gState.root || w <= 0) return;
  const bool show = x >= 0.5;
  // Bit 0 set means hidden. Asking for the state the console already has must return here, or the
  // width would be added or taken off twice.
  const bool hidden = g_Settings.TransportFlags & 1;
  if (show == !hidden) return;  // already so
  if (show) g_Settings.TransportFlags &= ~1;
  else g_Settings.TransportFlags |= 1;
  SctrlControl* root = gState.root;
  // The tree is resized before the window, because OnConsoleSize divides the new client size by
  // the root's width to get the zoom.
  SctrlSetSize(root, root->width + (show ? w : -w), root->height);
  root->winWidth = root->width;
  if (HWND h = Window()) {
    RECT r, work;
    GetWindowRect(h, &r);
    // Control sizes are unzoomed and window sizes are pixels, so the difference is scaled: 69 at a
    // zoom of 1.5 widens the window by 103 pixels, the fraction being cut off.
    const SIZE size{r.right - r.left + static_cast<int>((show ? w : -w) * root->zoomX), r.bottom - r.top};
    // Widened at the screen's right edge, it moves in rather than past it.
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const POINT at = TransportConsoleOrigin(r, nullptr, size, work);
    SetWindowPos(h, nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER);
    InvalidateRect(h, nullptr, FALSE);
  }
}

// Marker buttons.
void OnMarker(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int subindex, float) {
  if (!p) return;
  // Button subindex 0 to 11 stands for marker 1 to 12. The button jumps to its marker if there is
  // one; if not, it sets one at the cursor.
  if (!GotoMarker(p, subindex + 1)) SetMarkerAtCursor(p, subindex + 1, IsPlaying());
  UpdateTransportMarkers(p);
}
void OnMarkerDelete(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int subindex, float) {
  if (!p) return;
  char name[16];
  std::snprintf(name, sizeof name, "%d", subindex + 1);
  for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m))
    if (std::strcmp(m->ple_Name, name) == 0) {
      DeleteMarkerEntry(p, m);
      // The walk has to end here: m has been deleted, so NextEntry must not be called on it.
      break;
    }
  RedrawTimeRulers(p);
  UpdateTransportMarkers(p);
}

// Time displays.
void OnTimeMenu(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  ShowTransportPopup(Window() ? Window() : GetMainFrameWindow(), p->pi_TimeFormat);
  // The popup can change the time format, on which the times as well as the unit line and unit
  // name depend.
  UpdateTransportTimes(p);
}

void OnTimeEdited(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  // An id other than the length's or the end's counts as the start. A length is parsed as a
  // duration that may carry a sign, the other two as positions.
  const LONG kind = c->id == TPC_RANGELENGTH ? TIME_FIELD_LENGTH : c->id == TPC_RANGEEND ? TIME_FIELD_END : TIME_FIELD_START;
  const LONG value = kind == TIME_FIELD_LENGTH ? ParsePositionSigned(p, c->text, TFF_DURATION) : ParsePosition(p, c->text, 0);
  SetTimeFieldValue(p, kind, value);
  UpdateTransportTimes(p);
}

// ---- Building -------------------------------------------------------------------

SctrlControl* Make(SctrlControl* root, int kind, int id, int subindex, int x, int y, int w, int h) {
  SctrlControl* c = SctrlCreateChild(root, kind, x, y, w, h);
  if (!c) return nullptr;
  SctrlSetId(c, id, kSctrlNoTrack, subindex);
  return c;
}

SctrlControl* Button(SctrlControl* root, int id, int x, int y, int w, int h, DWORD flags, SctrlValueFn change,
                     int subindex = 0) {
  SctrlControl* c = Make(root, SCTRL_BUTTON, id, subindex, x, y, w, h);
  if (!c) return nullptr;
  c->buttonFlags = flags;
  c->backdrop = 1;
  c->onChange = change;
  return c;
}

void InitPosition(SctrlControl* root) {
  SctrlControl* c = Make(root, SCTRL_HFADER, TPC_POSITION, 0, 23, 18, 277, 12);
  if (!c) return;
  c->value = c->defaultValue = 0.0;
  c->barMargin = 32;
  c->valueFlags |= 1u << 4;
  c->onPress = OnPositionPress;
  c->onChange = OnPosition;
  c->onRelease = OnPositionRelease;
}

SctrlControl* TimeDisplay(SctrlControl* root, int id, int x, int y, int w, DWORD style, int editFont) {
  SctrlControl* c = Make(root, SCTRL_PLAIN, id, 0, x, y, w, 14);
  if (!c) return nullptr;
  c->style |= style;
  c->editFont = editFont;
  c->onRightClick = OnTimeMenu;
  c->onChange = OnTimeEdited;
  return c;
}

// Makes six displays in one go, which is why the other five have no function of their own in
// TransportCtrlTable.
void InitTimes(SctrlControl* root) {
  const DWORD edit = SCS_EDITABLE | SCS_TIME | SCS_PARENTPART;
  TimeDisplay(root, TPC_RANGESTART, 57, 3, 69, edit | SCS_CENTRED | SCS_LARGE, -1);
  TimeDisplay(root, TPC_RANGEEND, 232, 3, 68, edit | SCS_CENTRED, 4);
  TimeDisplay(root, TPC_RANGELENGTH, 145, 3, 69, edit | SCS_CENTRED | SCS_TIME2, 4);
  if (SctrlControl* c = Make(root, SCTRL_PLAIN, TPC_TIMEUNITS, 0, 145, 3, 69, 14)) {
    c->style |= SCS_SMALL | SCS_PARENTPART;
    c->textDX = 30;
    c->onPress = c->onRightClick = OnTimeMenu;
  }
  if (SctrlControl* c = Make(root, SCTRL_PLAIN, TPC_TIMEFORMAT, 0, 145, 3, 69, 14)) c->style |= SCS_SMALL | SCS_PARENTPART;
  if (SctrlControl* c = Make(root, SCTRL_PLAIN, TPC_TIMEMENU, 0, 145, 3, 69, 14)) {
    c->style |= SCS_PARENTPART;
    c->onPress = c->onRightClick = OnTimeMenu;
  }
}

// Moves a control of the console to (x, y) of the window, w by h.
void PlaceControl(SctrlControl* c, int x, int y, int w, int h) {
  if (!c || !c->parent) return;
  // A control keeps its place twice, relative to its parent and absolute, and both must change
  // together. With the parent at x = 10, a place of 24 gives relX 24 and x 34.
  c->relX = x;
  c->relY = y;
  c->x = c->parent->x + x;
  c->y = c->parent->y + y;
  SctrlSetSize(c, w, h);
}

// The unit displays are built over the range length; a skin moves them.
// Without one they would write over its value, so they take the free row
// under the buttons: the unit line (a click on it opens the unit menu) at
// the left, the unit's name at the right.
void PlaceBuiltInUnitDisplays(SctrlControl* root) {
  for (SctrlControl* c = root->firstChild; c; c = c->next) {
    if (c->id == TPC_TIMEUNITS) PlaceControl(c, 24, 63, 176, 14);
    else if (c->id == TPC_TIMEFORMAT) PlaceControl(c, 204, 63, 96, 14);
  }
}

void InitPlay(SctrlControl* root) {
  if (SctrlControl* c = Button(root, TPC_SMALLPLAY, 160, 31, 49, 29, kMomentary, OnPlaybackOptions))
    c->onRightClick = OnPlaybackOptions;
  if (SctrlControl* c = Button(root, TPC_PLAY, 160, 31, 49, 29, 0, OnPlay)) c->onRightClick = OnPlaybackOptions;
}
void InitStop(SctrlControl* root) {
  if (SctrlControl* c = Button(root, TPC_STOP, 114, 31, 43, 29, kMomentary, OnStop)) c->onRightClick = OnStop;
}
// The press runs `first`, holding the button runs `repeat`, and letting go runs OnWindRelease,
// which restarts the playback that the press stopped.
void InitWind(SctrlControl* root, int id, int x, SctrlValueFn first, SctrlValueFn repeat) {
  if (SctrlControl* c = Button(root, id, x, 31, 43, 29, kMomentary | kRepeats, first)) {
    c->onRepeat = repeat;
    c->onRelease = OnWindRelease;
  }
}
void InitFfwd(SctrlControl* root) { InitWind(root, TPC_FFWD, 211, OnFfwd, OnFfwdRepeat); }
void InitFbwd(SctrlControl* root) { InitWind(root, TPC_FBWD, 69, OnFbwd, OnFbwdRepeat); }
void InitRewind(SctrlControl* root) { Button(root, TPC_REWIND, 24, 31, 43, 29, kMomentary, OnRewind); }
void InitRecord(SctrlControl* root) {
  if (SctrlControl* c = Button(root, TPC_SMALLRECORD, 160, 31, 49, 29, kMomentary, OnRecordOptions))
    c->onRightClick = OnRecordOptions;
  if (SctrlControl* c = Button(root, TPC_RECORD, 256, 31, 43, 29, 0, OnRecord)) c->onRightClick = OnRecordOptions;
}
void InitLoop(SctrlControl* root) { Button(root, TPC_LOOP, 304, 21, 51, 18, 0, OnLoop); }
void InitSync(SctrlControl* root) {
  if (SctrlControl* c = Button(root, TPC_SYNC, 304, 2, 51, 18, 0, OnSync)) c->onRightClick = OnSync;
}
void InitPunch(SctrlControl* root) { Button(root, TPC_PUNCH, 304, 39, 51, 18, 0, OnPunch); }
void InitPunchIn(SctrlControl* root) {
  if (SctrlControl* c = Button(root, TPC_PUNCHIN, 305, 63, 23, 10, kMomentary, OnPunchIn)) c->onRightClick = OnPunchInRemove;
}
void InitPunchOut(SctrlControl* root) {
  if (SctrlControl* c = Button(root, TPC_PUNCHOUT, 330, 63, 23, 10, kMomentary, OnPunchOut))
    c->onRightClick = OnPunchOutRemove;
}
void InitClose(SctrlControl* root) { Button(root, TPC_CLOSE, 360, 4, 14, 14, kMomentary, OnClose); }
void InitScrub(SctrlControl* root) {
  if (SctrlControl* k = Make(root, SCTRL_KNOB, TPC_SCRUB, 0, 309, 24, 63, 63)) {
    k->value = k->defaultValue = 0.5;
    k->centerX = 30;
    k->centerY = 31;
    k->radius = 31;
    k->innerRadius = 23;
    k->pointerPen = 14;
    k->paintMode = 3;
    k->valueFlags |= 1u << 5;
    k->onPress = OnScrubPress;
    k->onChange = OnScrub;
    k->onRelease = OnScrubRelease;
  }
  for (int id : {TPC_SCRUBLEFT, TPC_SCRUBRIGHT})
    if (SctrlControl* c = Button(root, id, 330, 63, 23, 10, kOnRelease | kMomentary, nullptr)) {
      c->onPress = id == TPC_SCRUBLEFT ? OnScrubLeftPress : OnScrubRightPress;
      c->onRelease = OnScrubButtonRelease;
    }
  // Starts as shown, in line with bit 0 of TransportFlags being clear; InitTransportConsole hides
  // the section afterwards if the settings ask for it.
  if (SctrlControl* c = Button(root, TPC_SCRUBSECTION, 330, 63, 23, 10, 0, OnScrubSection)) c->buttonState = 1;
  if (SctrlControl* c = Make(root, SCTRL_DRAG_AREA, TPC_SCRUBWIDTH, 0, 145, 3, 69, 14)) c->style |= 1u << 11;
}
void InitMonitor(SctrlControl* root) { Button(root, TPC_MONITOR, 330, 63, 23, 10, kMomentary, OnMonitor); }
void InitMarkers(SctrlControl* root) {
  Button(root, TPC_MARKERMENU, 330, 63, 23, 10, kMomentary, OnMarkerManager);
  for (int i = 0; i < 12; ++i)
    if (SctrlControl* c = Button(root, TPC_MARKER, 330, 63, 23, 10, 0, OnMarker, i)) c->onRightClick = OnMarkerDelete;
}

// ---- Window hooks ------------------------------------------------------------

LRESULT OnConsoleDestroy(HWND hwnd, UINT, WPARAM, LPARAM) {
  // The tip goes first, while its window still exists. The placement is kept for the next opening,
  // and the tree loses its handle but is not freed, so ToggleTransportConsole can make a new
  // window for it.
  FreeConsoleTip();
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (GetWindowPlacement(hwnd, &wp)) gState.placement = wp.rcNormalPosition;
  else GetWindowRect(hwnd, &gState.placement);
  gEntry.hwnd = nullptr;
  if (gState.root) gState.root->hwnd = nullptr;
  return 1;
}

LRESULT OnConsoleCommand(HWND, UINT, WPARAM id, LPARAM) {
  if (id != kStartPlayCommand) return 0;
  StartPlayFromButton();
  return 1;
}

LRESULT OnConsoleSize(HWND, UINT, WPARAM, LPARAM lParam) {
  SctrlControl* w = gState.root;
  // In zoom mode 3 the picture follows the window: a client width of 760 for a root 380 wide gives
  // a zoom of 2.0, each axis on its own. The size test keeps the divisions from dividing by zero.
  if (w && w->zoomMode == 3 && w->width > 0 && w->height > 0) {
    w->zoomX = static_cast<double>(LOWORD(lParam)) / w->width;
    w->zoomY = static_cast<double>(HIWORD(lParam)) / w->height;
  }
  return 0;
}

LRESULT OnConsoleKey(HWND, UINT, WPARAM key, LPARAM) {
  SctrlControl* w = gState.root;
  // Return takes over the typed text and Escape drops it. Without an open editor both keys fall
  // through and are reported as not taken.
  if ((key == VK_RETURN || key == VK_ESCAPE) && w && w->editing) {
    SctrlEndEdit(w->editing, key == VK_RETURN);
    return 1;
  }
  if (key == VK_SPACE) {
    ProjektInfo* p = Active();
    if (!p) return 0;
    MySpace(p, 0);
    return 1;
  }
  if (key == VK_F1) {
    if (AfxGetApp()) AfxGetApp()->WinHelp(kTransportHelp, 1);
    return 1;
  }
  return 0;
}

void OnConsoleSaveLayout(SkinWindowEntry*) {
  if (!gState.root) return;
  FILE* f = OpenLayoutForWriting("transport.ini");
  if (!f) return;
  WriteLayout(gState.root, f, TransportCtrlTable, 0);
  std::fclose(f);
}

void ReadPlacement() {
  // The settings are read once a run. If the console is freed and built again, the place its
  // window had last wins over the stored one.
  if (gPlacementRead) return;
  gPlacementRead = true;
  const LONG* r = g_Settings.TransportWindowRect;
  gState.placement = RECT{r[0], r[1], r[2], r[3]};
}

}  // namespace

// Drives the building of the controls and gives them their names for the layout file. Between the
// first and the last row, a row without a function belongs to a control that another row's
// function creates, so dropping InitScrub, for example, would also lose the scrub buttons below
// it. The row with the null name ends the table.
const SctrlCtrlInfo TransportCtrlTable[] = {
    {-1, 0, "", nullptr, 0, ""},
    {TPC_POSITION, 1, "POSITION_CONTROL", InitPosition, 731, "Position Control"},
    {TPC_RANGESTART, 1, "RANGESTART_DISPLAY", InitTimes, 732, "Play Position/Range Start Display"},
    {TPC_RANGEEND, 1, "RANGEEND_DISPLAY", nullptr, 733, "Range End Display"},
    {TPC_RANGELENGTH, 1, "RANGELENGTH_DISPLAY", nullptr, 734, "Range Length Display"},
    {TPC_PLAY, 1, "PLAY_BUTTON", InitPlay, 735, "Play Button"},
    {TPC_STOP, 1, "STOP_BUTTON", InitStop, 736, "Stop Button"},
    {TPC_FFWD, 1, "FFWD_BUTTON", InitFfwd, 737, "Fast Foreward"},
    {TPC_FBWD, 1, "FBWD_BUTTON", InitFbwd, 738, "Fast Backward"},
    {TPC_REWIND, 1, "REWIND_BUTTON", InitRewind, 739, "Rewind"},
    {TPC_RECORD, 1, "RECORD_BUTTON", InitRecord, 740, "Record"},
    {TPC_LOOP, 1, "LOOP_BUTTON", InitLoop, 741, "Loop"},
    {TPC_SYNC, 1, "SYNC_BUTTON", InitSync, 742, "Synchronizing"},
    {TPC_PUNCH, 1, "PUNCH_BUTTON", InitPunch, 743, "Punch mode"},
    {TPC_PUNCHIN, 1, "PUNCHIN_BUTTON", InitPunchIn, 744, "Set PunchIn marker"},
    {TPC_PUNCHOUT, 1, "PUNCHOUT_BUTTON", InitPunchOut, 745, "Set PunchOut marker"},
    {TPC_CLOSE, 1, "CLOSE_BUTTON", InitClose, 746, "Close Transport Window"},
    {TPC_SCRUBSECTION, 1, "SCRUBSECTION_BUTTON", InitScrub, 814, ""},
    {TPC_SCRUB, 1, "SCRUB_CONTROL", nullptr, 811, ""},
    {TPC_SCRUBLEFT, 1, "SCRUBLEFT_BUTTON", nullptr, 812, ""},
    {TPC_SCRUBRIGHT, 1, "SCRUBRIGHT_BUTTON", nullptr, 813, ""},
    {TPC_SCRUBWIDTH, 1, "SCRUBSECTION_WIDTH", nullptr, 0, ""},
    {TPC_SMALLPLAY, 1, "SMALLPLAY_BUTTON", nullptr, 819, ""},
    {TPC_SMALLRECORD, 1, "SMALLRECORD_BUTTON", nullptr, 818, ""},
    {TPC_MONITOR, 1, "MONITOR_BUTTON", InitMonitor, 817, ""},
    {TPC_MARKER, 12, "MARKER_BUTTON", InitMarkers, 815, ""},
    {TPC_MARKERMENU, 1, "MARKERMENU_BUTTON", nullptr, 816, ""},
    {TPC_TIMEUNITS, 1, "TIMEUNITS_DISPLAY", nullptr, 0, ""},
    {TPC_TIMEFORMAT, 1, "TIMEFORMAT_DISPLAY", nullptr, 0, ""},
    {TPC_TIMEMENU, 1, "TIMEMENU_BUTTON", nullptr, 0, ""},
    {0, 0, nullptr, nullptr, 0, nullptr},
};

TransportConsoleState& GetTransportConsoleState() { return gState; }
SkinWindowEntry* GetTransportConsoleEntry() { return &gEntry; }

// ---- Pure rules -------------------------------------------------------------------

double ScrubKnobToSpeed(double x) {
  // Works on the distance from the middle. Below 0.27 the speed rises with the square, for fine
  // control near standstill: x = 0.635 gives 0.5 squared, 0.25. From 0.27 to 0.37 it holds at 1,
  // so normal speed is easy to hit, and beyond that it rises evenly to 2 at the stop. The left
  // half gives the same speeds negated.
  const double a = std::fabs(x - 0.5);
  const double s = x >= 0.5 ? 1.0 : -1.0;
  if (a < 0.26999999999999996) {
    const double r = a * 3.703704;
    return s * r * r;
  }
  if (a <= 0.36999999999999994) return s;
  return s * (1.0 + (a - 0.37) * 7.692308);
}

double SpeedToScrubKnob(double speed) {
  // The inverse of ScrubKnobToSpeed: 0.25 gives 0.635 and 1.5 gives 0.935. Speeds beyond 2 stay at
  // the stop. Speed 1 fits a whole stretch of the knob, so the middle of that stretch is taken,
  // 0.82 forwards and 0.18 backwards.
  double b = std::fabs(speed);
  const double s = speed < 0 ? -1.0 : 1.0;
  if (b > 2) b = 2;
  if (b < 1) return 0.5 + s * 0.27 * std::sqrt(b);
  if (b == 1) return 0.5 + s * 0.32;
  return 0.5 + s * (0.37 + (b - 1) * 0.13);
}

double FirstWindStep(const ProjektInfo* p) {
  const DisplayInfo* d = p ? FirstTrackDisplay(p) : nullptr;
  double step = 0;
  // The step is the share of the visible section that two units of its width show: 96000 samples
  // over a width of 800 give 240. Winding so starts at a pace that suits the zoom, and with no
  // track to measure it starts at 1.
  if (d && d->di_Width > 0) step = 2.0 * (d->di_LastSample - d->di_FirstSample) / d->di_Width;
  return std::max(step, 1.0);
}

double NextWindStep(double step, LONG length) {
  // Growth is a tenth per repeat up to an eighth of the project. With a length of 8000 a step of
  // 950 becomes 1000, not 1045, and a first step of 2000 comes down to 1000 as well.
  const double limit = static_cast<double>(length / 8);
  return std::min(step * 1.1, limit);
}

int MarkerButtonOfName(const char* name) {
  if (!name) return -1;
  static const char* const names[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  // The whole name must match, so "3" gives 2 while "03" and "13" give -1.
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return -1;
}

namespace {
struct UnitTexts {
  LONG unit;
  const char* line;
  const char* name;
};
const char* const kSmpteLine = "  Hours :   Min  :   Sec  : Frames";
const char* const kFeetLine = "       Feet + Frames";
const UnitTexts kUnitTexts[] = {
    {1, "", "Samples"},
    {2, "", "MilliSeconds"},
    {3, kSmpteLine, "SMPTE"},
    {6, "", "Bars and Beats"},
    {7, "  Minutes :   Sec : Frames", "MSF (CD-Format)"},
    {8, "Meters", "Meters"},
    {9, "Hours : Min :   Sec : MilliSec", "SMPTE/Milliseconds"},
    {10, kFeetLine, "Feet and Frames 16mm"},
    {11, kFeetLine, "Feet and Frames 35mm"},
    {12, kSmpteLine, "SMPTE 24"},
    {13, kSmpteLine, "SMPTE 25"},
    {14, kSmpteLine, "SMPTE 29D"},
    {15, kSmpteLine, "SMPTE 29ND"},
    {16, kSmpteLine, "SMPTE 30"},
    {17, "        Hours :  Min  : Seconds", "SMPTE without frames"},
};
// Null for a unit that is not listed, such as 4; UpdateTransportTimes then leaves the unit
// displays as they are.
const UnitTexts* UnitEntry(LONG unit) {
  for (const UnitTexts& u : kUnitTexts)
    if (u.unit == unit) return &u;
  return nullptr;
}
}  // namespace

const char* TransportUnitLine(LONG unit) {
  const UnitTexts* u = UnitEntry(unit);
  return u ? u->line : nullptr;
}
const char* TransportUnitName(LONG unit) {
  const UnitTexts* u = UnitEntry(unit);
  return u ? u->name : nullptr;
}

void FormatTransportTime(ProjektInfo* p, LONG value, int field, char* text, size_t size) {
  if (!text || size == 0) return;
  // Emptied before the test, so a negative value or a missing project yields an empty text and not
  // what the caller's buffer held.
  text[0] = 0;
  if (value < 0 || !p) return;
  char buffer[128] = {};
  FormatPosition(p, value, buffer, field == 1 ? static_cast<DWORD>(TFF_DURATION) : 0u, 1);
  size_t n = std::strlen(buffer);
  const LONG unit = p->pi_TimeFormat;
  if (unit == TF_SAMPLES && n > 10) {
    // Shown in thousands: the last digit group gives way to " T".
    buffer[n - 2] = 0;
    buffer[n - 4] = ' ';
    buffer[n - 3] = 'T';
  } else if (unit == TF_MILLISECONDS && n > 9) {
    // A text of ten characters loses its last three and keeps seven.
    buffer[n - 3] = 0;
  } else if (unit == TF_SMPTE_MS && buffer[0] == '0') {
    // Drops the leading zero. Moving n bytes takes the terminating null along: "01:02" has n = 5
    // and becomes "1:02".
    std::memmove(buffer, buffer + 1, n);
  }
  std::snprintf(text, size, "%s", buffer);
}

// ---- Lifecycle ------------------------------------------------------------------

void InitTransportConsole() {
  if (gState.root) return;
  // The shared skin resources and window classes come first, once.
  InitMixerSkin();
  ReadPlacement();
  // A hook that has been filled in before is kept.
  if (!g_ActiveProject) g_ActiveProject = GetActiveProject;
  SctrlControl* w = SctrlAlloc(SCTRL_WINDOW);
  if (!w) return;
  RegisterSkinWindow(&gEntry, 2, w);
  gEntry.onDestroy = OnConsoleDestroy;
  gEntry.onSize = OnConsoleSize;
  gEntry.onMenuCommand = OnConsoleCommand;
  gEntry.onKeyDown = OnConsoleKey;
  gEntry.onSaveLayout = OnConsoleSaveLayout;
  // Shorter than the entry's defaults of 400 and 100, so holding a wind button moves the cursor in
  // quick succession.
  gEntry.repeatDelay = 40;
  gEntry.repeatPeriod = 40;
  gEntry.tables[0] = TransportCtrlTable;
  SctrlInit(w, SCTRL_WINDOW, 0, 0, 380, 79);
  w->window = w;
  w->projectSource = 3;
  w->backgroundMode = 0;
  w->zoomMode = 0;
  w->globalTextColor = RGB(255, 255, 150);
  // The console's own fonts (heights set below): normal, small, and large
  // for the times and their in-place editor.
  w->fontNormal = 4;
  w->fontSmall = 6;
  w->fontLarge = 5;
  w->fontEdit = 5;
  // The window owns its picture list: the default bitmap folder, or the
  // chosen transport skin's folder in it.
  w->bitmapList = new SkinBitmapList;
  if (g_Settings.TransportSkin[0]) {
    char folder[sizeof w->bitmapList->folders];
    std::snprintf(folder, sizeof folder, "%s%s/", GetBitmapFolder(), g_Settings.TransportSkin);
    InitSkinBitmapList(w->bitmapList, folder);
  } else {
    InitSkinBitmapList(w->bitmapList, GetBitmapFolder());
  }
  g_SkinFonts[4].height = 13;
  g_SkinFonts[5].height = 22;
  g_SkinFonts[6].height = 10;
  // Must follow the three heights above, which it builds the fonts from; they belong to the slots
  // given to the window's font fields.
  BuildSkinFonts(1.0);
  gState.root = w;
  SctrlRunInitTable(w, TransportCtrlTable);
  w->windowStyle &= ~(1u << 3);
  w->windowStyle &= ~1u;
  w->windowStyle |= (1u << 1) | (1u << 3) | (1u << 5);
  // Runs after the init table, as the layout applies to controls that exist by then, and before
  // the tests of windowStyle below. Bit 0 has just been cleared, so the test for it depends on
  // what this call leaves there.
  ReadLayoutFile(w, "transport.ini", nullptr, TransportCtrlTable, nullptr);
  // Without its layout file the controls keep their built-in places and
  // draw what they draw without pictures: the times, the position line and
  // the knob's pointer. The log says which file was missing, once a run.
  static bool told = false;
  if (!LayoutFileExists("transport.ini", w)) {
    PlaceBuiltInUnitDisplays(w);
    if (!told) std::fprintf(stderr, "trelvo: no skin: %stransport.ini is missing.\n", w->bitmapList->folders);
    told = true;
  }
  if (w->windowStyle & 1) SctrlSetSize(w, w->width + 4, w->height + 21);
  if (w->windowStyle & 4) w->zoomMode = 3;
  if (w->windowStyle & 2) {
    // Dragging anywhere: an area covering the window, after every other
    // control (the first control that takes a click has it).
    SctrlCreateChild(w, SCTRL_DRAG_AREA, 0, 0, w->width, w->height);
  }
  // Taken over last, after the layout and the style tests have settled the size.
  w->winWidth = w->width;
  w->winHeight = w->height;
  if (g_Settings.TransportFlags & 1) {
    // The bit must be cleared first: OnScrubSection would take a set bit to mean that the section
    // is already hidden and return without narrowing the console. It sets the bit again itself.
    g_Settings.TransportFlags &= ~1;
    HideScrubSection();
  }
}

void FreeTransportConsole() {
  if (!gState.root) return;
  // The window goes before the tree and the entry, because OnConsoleDestroy still uses both while
  // the window is destroyed.
  if (HWND h = Window()) DestroyWindow(h);
  SctrlDestroy(gState.root);
  UnregisterSkinWindow(&gEntry);
  FreeSkinBitmapList(&gEntry.bitmaps);
  gState.root = nullptr;
  gEntry.hwnd = nullptr;
}

ProjektInfo* ToggleTransportConsole(int activate) {
  if (!gState.root) InitTransportConsole();
  if (!gState.root) return Active();
  if (HWND h = Window()) {
    // WM_CLOSE gives the window the chance to close in its own way; if it is still there
    // afterwards, it is destroyed directly.
    SendMessage(h, WM_CLOSE, 0, 0);
    if (IsWindow(h)) DestroyWindow(h);
    return Active();
  }
  SctrlControl* w = gState.root;
  w->winX = gState.placement.left;
  w->winY = gState.placement.top;
  HWND hwnd = CreateSkinWindow(w, (w->windowStyle & 4) ? 1 : 0, 0, "Transport Console");
  if (!hwnd) return Active();
  gEntry.hwnd = hwnd;
  gOpenedThisRun = true;
  MakeConsoleTip(hwnd);
  // A tool window: closing another window gives the keyboard back to the
  // main frame, not to the console.
  SetWindowLongPtr(hwnd, GWL_EXSTYLE, GetWindowLongPtr(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
  RECT r;
  // The place is worked out from the size of the finished window, so the window is created first
  // and moved before it is shown.
  GetWindowRect(hwnd, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  RECT f, work;
  HWND frame = GetMainFrameWindow();
  const bool atFrame = frame && GetWindowRect(frame, &f);
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const POINT at = TransportConsoleOrigin(gState.placement, atFrame ? &f : nullptr, SIZE{width, height}, work);
  SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(hwnd, activate ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
  // The controls are brought up to date before UpdateWindow, so that its painting shows the active
  // project.
  RefreshTransport(Active());
  UpdateTransportPlayState();
  UpdateWindow(hwnd);
  return Active();
}

POINT TransportConsoleOrigin(const RECT& placement, const RECT* frame, SIZE size, const RECT& work) {
  // Without a stored place the console sits near the frame's lower right corner: a frame ending at
  // (1600, 900) and a size of 380 x 79 give (1035, 771).
  POINT at = placement.left == -1 && frame ? POINT{frame->right - 185 - size.cx, frame->bottom - 50 - size.cy}
                                           : POINT{placement.left, placement.top};
  // The outer max decides when the window is larger than the work area: its left and top edges
  // then stay visible. On a work area from 0 to 1024, a console 380 wide placed at 900 moves to
  // 644.
  at.x = std::max(work.left, std::min(at.x, work.right - size.cx));
  at.y = std::max(work.top, std::min(at.y, work.bottom - size.cy));
  return at;
}

int IsTransportOpen() { return Window() ? 1 : 0; }
// Once the window is gone, the answer comes from the bit that SaveTransportPlacement left, so that
// function has to run while the window still exists.
int IsTransportOpenOrWasOpen() { return Window() ? 1 : static_cast<int>(gState.openAtExit & 1); }

bool TransportOpenedThisRun() { return gOpenedThisRun; }

int SaveTransportPlacement() {
  HWND h = Window();
  if (!h) {
    // With the console closed just the bit is cleared; the rectangle in the settings keeps its
    // last value.
    gState.openAtExit &= ~1u;
    return 0;
  }
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (GetWindowPlacement(h, &wp)) gState.placement = wp.rcNormalPosition;
  gState.openAtExit |= 1;
  LONG* r = g_Settings.TransportWindowRect;
  r[0] = gState.placement.left, r[1] = gState.placement.top, r[2] = gState.placement.right,
  r[3] = gState.placement.bottom;
  return 1;
}

void HideScrubSection() {
  if (!gState.root) return;
  // The notification makes the button's change function, OnScrubSection, run with 0, and that is
  // what narrows the console.
  for (SctrlControl* c = gState.root->firstChild; c; c = c->next)
    if (c->id == TPC_SCRUBSECTION) SctrlSetValue(c, 0, SCTRL_NOTIFY);
}

// ---- Updates ------------------------------------------------------------------------

void RefreshTransport(ProjektInfo* p) {
  if (!gState.root) return;
  UpdateTransportLoop(p);
  UpdateTransportSwitches(p);
  UpdateTransportTimes(p);
  UpdateTransportSync(p);
  UpdateTransportMonitor();
  UpdateTransportMarkers(p);
}

namespace {
int RecordOn(ProjektInfo* p) {
  const bool recording = IsRecordingRunning();
  // With punch-in on, a VIP project whose flag bit 26 is clear lights the button when a recording
  // runs and the project is armed. In the other cases a running recording is enough.
  if (p && p->pi_Type == PROJECT_VIP && !(p->pi_Flags & (1u << 26)) && (g_Settings.Flags & FLAGS_PUNCH_IN))
    return recording && IsVipRecordArmed(p) ? 1 : 0;
  return recording ? 1 : 0;
}
}  // namespace

void UpdateTransportPlayAndRecord(ProjektInfo* p, int playing) {
  if (!gState.root) return;
  SetButton(TPC_PLAY, p && playing);
  SetButton(TPC_RECORD, RecordOn(p));
}

void UpdateTransportPlayState() { UpdateTransportPlayAndRecord(Active(), IsPlaying() ? 1 : 0); }

void OnTransportPlayStarted() {
  if (!gState.root) return;
  ProjektInfo* p = Active();
  UpdateTransportPlayAndRecord(p, 1);
  // This can light the Loop button but does not put it out; UpdateTransportLoop sets it both ways.
  if (p && !(PlayFlags(p) & PF_ONCE)) SetButton(TPC_LOOP, 1, 0);
}

void OnTransportPlayStopped() {
  if (!gState.root) return;
  UpdateTransportPlayAndRecord(Active(), 0);
  // With playback over, the knob goes back to its middle, unless it is being held.
  UpdateScrubKnob();
}

void UpdateTransportSwitches(ProjektInfo* p) {
  if (!gState.root) return;
  SetButton(TPC_PUNCH, (g_Settings.Flags & FLAGS_PUNCH_IN) != 0);
  SetButton(TPC_RECORD, RecordOn(p));
}

void UpdateTransportLoop(ProjektInfo* p) {
  if (!gState.root) return;
  SetButton(TPC_LOOP, p && !(PlayFlags(p) & PF_ONCE), 0);
}

void UpdateTransportSync(ProjektInfo*) {
  if (!gState.root) return;
  SetButton(TPC_SYNC, (static_cast<DWORD>(g_Settings.SyncFlags) & kSyncOptionBits) != 0);
}

void UpdateTransportMonitor() {
  if (!gState.root) return;
  ProjektInfo* p = Active();
  SetButton(TPC_MONITOR, p && p->pi_Type == PROJECT_VIP && (g_Settings.Flags3 & FLAGS3_MULTI_IO_MONITOR));
}

void UpdateTransportMarkers(ProjektInfo* p) {
  if (!gState.root) return;
  if (!p) p = Active();
  // The marks are gathered in one pass and then written to all twelve buttons, so a button whose
  // marker has gone is put out as well.
  int lit[12] = {};
  int in = 0, out = 0;
  if (p)
    for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) {
      const int b = MarkerButtonOfName(m->ple_Name);
      if (b >= 0) lit[b] = 1;
      if (m->ple_Flags & kMarkerPunchIn) in = 1;
      if (m->ple_Flags & kMarkerPunchOut) out = 1;
    }
  for (int i = 0; i < 12; ++i) SetButton(TPC_MARKER, lit[i], i);
  SetButton(TPC_PUNCHIN, in);
  SetButton(TPC_PUNCHOUT, out);
}

void UpdateScrubKnob() {
  SctrlControl* k = Find(TPC_SCRUB);
  if (!Active() || !k || gState.scrubbing) return;
  const double v = SpeedToScrubKnob(IsPlaying() ? GetPlaySpeed() : 0.0);
  // Position updates come through here again and again, so the knob is redrawn just when its place
  // has changed.
  if (k->value != v) {
    k->value = v;
    SctrlInvalidate(k);
  }
}

void UpdateTransportPosition(ProjektInfo* p, LONG value, int field) {
  // Positions of a project other than the active one are dropped, since the console shows the
  // active project.
  if (!gState.root || !p || p != Active() || value < 0) return;
  char text[64];
  FormatTransportTime(p, value, field, text, sizeof text);
  SetText(field == 0 ? TPC_RANGESTART : field == 1 ? TPC_RANGELENGTH : TPC_RANGEEND, text);
  // Field 0 is the play position, the one value that moves the slider and the knob; 1 is the
  // range's length and other values its end.
  if (field != 0) return;
  if (SctrlControl* s = Find(TPC_POSITION); s && !gState.dragging && p->pi_Length > 0) {
    const double v = static_cast<double>(value) / p->pi_Length;
    if (s->value != v) {
      s->value = std::min(1.0, v);
      SctrlInvalidate(s);
    }
  }
  UpdateScrubKnob();
}

void UpdateTransportTimes(ProjektInfo* p) {
  if (!gState.root) return;
  if (!p) {
    for (int id : {TPC_RANGESTART, TPC_RANGEEND, TPC_RANGELENGTH}) SetText(id, "");
    return;
  }
  const RangeInfo& r = p->pi_RangeInfo;
  // The range can run in either direction, so the smaller bound is taken as the start. Left 500
  // and right 200 show as start 200, end 500 and length 300.
  const LONG start = std::min(r.ri_Left, r.ri_Right), end = std::max(r.ri_Left, r.ri_Right);
  char text[64];
  if (IsCursor(p)) {
    SetText(TPC_RANGEEND, "");
    SetText(TPC_RANGELENGTH, "");
  } else {
    FormatTransportTime(p, end - start, 1, text, sizeof text);
    SetText(TPC_RANGELENGTH, text);
    FormatTransportTime(p, end, 2, text, sizeof text);
    SetText(TPC_RANGEEND, text);
  }
  // During playback the start display shows the running position instead of the range's start.
  const LONG position = IsPlaying() ? GetPlayPosition(p) : start;
  FormatTransportTime(p, position, 0, text, sizeof text);
  SetText(TPC_RANGESTART, text);
  if (const char* line = TransportUnitLine(p->pi_TimeFormat)) SetText(TPC_TIMEUNITS, line);
  if (const char* name = TransportUnitName(p->pi_TimeFormat)) SetText(TPC_TIMEFORMAT, name);
  if (SctrlControl* s = Find(TPC_POSITION); s && !gState.dragging && p->pi_Length > 0) {
    s->value = std::clamp(static_cast<double>(position) / p->pi_Length, 0.0, 1.0);
    SctrlInvalidate(s);
  }
}

void KeepCursorVisible(ProjektInfo* p) {
  if (!p) return;
  auto* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!t) return;
  const LONG d = p->pi_CurrentDisplay < 0 || p->pi_CurrentDisplay > 2 ? 0 : p->pi_CurrentDisplay;
  DisplayInfo& di = t->si_Displays[d];
  const LONG c = p->pi_RangeInfo.ri_Left;
  const LONG w = di.di_LastSample - di.di_FirstSample;
  // Moves the visible section to s0 without changing its width. The first track's display is
  // altered here; SyncChannelSections and the redraw then act on that change.
  auto follow = [&](LONG s0) {
    di.di_FirstSample = s0;
    di.di_LastSample = s0 + w;
    SyncChannelSections(p, d);
    RedrawChangedSections(p);
  };
  if (di.di_LastSample < c) {
    // A cursor beyond the right edge comes to stand a twelfth of the width from the left. With w =
    // 1200 and c = 5000 the section becomes 4900 to 6100. Near the end of a project of 10000, c =
    // 9500 shows the last 1200 samples, from 8800.
    if (c + w * 11 / 12 > p->pi_Length) follow(p->pi_Length - w);
    else follow(c - w / 12);
  }
  // The mirror case: c = 3000 gives 1900 to 3100, with the cursor a twelfth from the right edge,
  // and the start does not go below 0.
  if (di.di_FirstSample > c) follow(std::max<LONG>(0, c - w + w / 12));
}

void TransportPlayAtSpeed(ProjektInfo* p, double speed, int loop, int flag) {
  if (p) {
    // Flags from an earlier start are cleared first, so a backward run does not leave its
    // direction to the next one.
    ClearProjectPlayFlags(p);
    SetPlayFlag(p, PF_ONCE, !loop);
    SetPlayFlag(p, PF_LOOP_WINDOW, flag != 0);
    SetPlaySpeed(speed);
    SetPlayFlag(p, PF_BACKWARD, speed < 0);
    if (!IsPlaying()) {
      g_SyncStart = 0;
      if (PreLoadPlay(p)) {
        StartPlayback(p);
        // Starting resets the speed; the console's speed holds.
        SetPlaySpeed(speed);
      }
    } else if (IsCursor(p)) {
      // Already playing: the new speed and flags suffice and nothing is started again. A plain
      // cursor is taken along to the current position, while a range is kept.
      const LONG at = UnitPosition(p);
      if (at >= 0) SetRangeFromTo(p, at, -1);
    }
  }
  UpdateTransportPlayState();
}

void TransportStopPlay(ProjektInfo* p, int keep) {
  if (!p || (!IsPlaying() && !IsRecordingRunning())) return;
  // Read before StopPlayback, while the unit still plays. Afterwards a plain cursor is moved there
  // if `keep` is 0; a range is left untouched in either case.
  const LONG at = UnitPosition(p);
  StopPlayback(1);
  if (!keep && at >= 0 && IsCursor(p)) MoveRangeLeft(p, RM_GOTO, at);
}

void TransportResumePlay(ProjektInfo* p) {
  // The flag is read but not cleared, so whoever calls this has to set it anew on the press:
  // WindFirst, OnRewind and OnPositionPress do. The project's play flags stay as they are, so Loop
  // holds across a wind.
  if (!gState.resumeAfterWind || !p || IsPlaying()) return;
  g_SyncStart = 0;
  if (PreLoadPlay(p)) StartPlayback(p);
}

int GetTransportStatusText(char* text, size_t size, SkinWindowEntry* e, SctrlControl** control, POINT pointer) {
  SctrlControl* c = control && *control ? *control : (e && e->root ? e->root->hover : nullptr);
  // The hovered control can be the large button even where the small one lies under the pointer,
  // so the small one is tested by position and, if hit, supplies the text.
  if (c && (c->id == TPC_PLAY || c->id == TPC_RECORD)) {
    SctrlControl* small = Find(c->id == TPC_PLAY ? TPC_SMALLPLAY : TPC_SMALLRECORD);
    if (small && SctrlHitTest(small, pointer.x, pointer.y)) c = small;
  }
  return GetControlTooltip(text, size, e, &c);
}
