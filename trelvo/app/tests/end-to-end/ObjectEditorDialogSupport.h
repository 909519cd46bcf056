// What the end-to-end programs of the object editor's dialogs share: an
// object placed on a virtual project, points of a dialog's controls as its X
// window sees them, and the object editor opened on its Maxi page by X
// events. Included after ArrangementSupport.h.
#pragma once

#include <string>

#include "host/user/Window.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/store/EntryPools.h"

namespace {

// The whole of `wave` as an object at the start of the first track.
PlayListEntry* Place(ProjektInfo* vip, ProjektInfo* wave) {
  PlayListEntry* o = CreatePlayListEntry("E2E", __LINE__);
  if (!o) return nullptr;
  o->ple_PI = wave;
  o->ple_SI = FirstEntry<SampleInfo>(&wave->pi_Channels);
  o->ple_StartZeit = 0;
  o->ple_EndZeit = wave->pi_Length;
  o->ple_SourceEnd = wave->pi_Length;
  o->ple_RightBorder = wave->pi_Length;
  o->ple_TimeStamp = -1;
  std::strcpy(o->ple_Name, "tones");
  LockSample(o->ple_SI);
  InsertObjectSorted(o, Track(vip, 0));
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  UpdateTrackOverlaps(vip, Track(vip, 0));
  return o;
}

POINT InXWindow(HWND top, HWND window, POINT client) {
  POINT screen = client, origin{0, 0};
  ClientToScreen(window, &screen);
  ClientToScreen(top, &origin);
  if (GetMenu(top)) origin.y -= GetSystemMetrics(SM_CYMENU);
  return POINT{screen.x - origin.x, screen.y - origin.y};
}
POINT InDialog(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  RECT c{};
  GetClientRect(control, &c);
  return InXWindow(dialog, control, POINT{c.right / 2, c.bottom / 2});
}
std::string At(const std::string& xwindow, POINT p) {
  return "mousemove --window " + xwindow + " " + std::to_string(p.x) + " " + std::to_string(p.y);
}

// A double click on the object at one second opens the object editor, its
// Maxi button the Maxi page; `editor` gets the editor's X window and
// `dialog` its window. False when a step did not come about.
[[maybe_unused]] bool OpenObjectEditorMaxi(ProjektInfo* vip, CVex4View* view, const XWindow& w, std::string* editor, HWND* dialog) {
  const DisplayInfo& lane = Track(vip, 0)->si_Displays[0];
  const POINT body = InXWindow(AfxGetMainWnd()->m_hWnd, view->m_hWnd,
                               POINT{SampleToPixel(&lane, 44100), lane.di_Top + lane.di_Height / 2});
  if (!Xdo(Move(w, body) + " click --repeat 2 --delay 60 1")) return false;
  if (!PumpUntil([&] { return GetObjectEditorWindow() != nullptr; })) return false;
  Settle();
  *editor = XWindowTitled("Object Editor");
  if (editor->empty()) return false;
  Xdo("windowfocus --sync " + *editor);
  Settle();
  *dialog = GetObjectEditorWindow();
  if (!Xdo(At(*editor, InDialog(*dialog, IDC_OE_MAXI)) + " click 1")) return false;
  if (!PumpUntil([&] { return GetObjectEditorTemplate() == 2165 && GetObjectEditorWindow(); })) return false;
  *dialog = GetObjectEditorWindow();
  Settle();
  // The Maxi page is a new window: its X window anew, by its title.
  char caption[128] = "";
  GetWindowText(*dialog, caption, sizeof caption);
  const std::string title = std::string(caption).substr(0, std::string(caption).find(' '));
  xsession::WaitFor([&] { return !(*editor = Capture("xdotool search --name '^" + title + "' | tail -1")).empty(); },
                    10000);
  if (editor->empty()) return false;
  Xdo("windowfocus --sync " + *editor);
  Settle();
  return true;
}

}  // namespace
