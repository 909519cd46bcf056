// What the end-to-end programs that work on a virtual project's arrangement
// share: a new stereo VIP in the work folder, its tracks, points of a view as
// the X window of the main frame sees them, screenshots and the end of a
// playback on the file device. Included after RunningApplication.h.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Dialog.h"
#include "host/user/Window.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// The X window of the main frame.
struct XWindow {
  std::string id;
  // A point of the view's client area in the X window's coordinates.
  POINT From(CVex4View* view, POINT client) const {
    POINT screen = client;
    ClientToScreen(view->m_hWnd, &screen);
    RECT frame{};
    GetWindowRect(AfxGetMainWnd()->m_hWnd, &frame);
    return POINT{screen.x - frame.left, screen.y - frame.top};
  }
};

// A control of a dialog as xdotool clicks it: the X window shows the
// dialog's client area; the control's centre in its coordinates.
inline std::string ClickControl(const std::string& xwindow, HWND dialog, int id) {
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  RECT control{};
  GetWindowRect(GetDlgItem(dialog, id), &control);
  const LONG x = (control.left + control.right) / 2 - origin.x, y = (control.top + control.bottom) / 2 - origin.y;
  const std::string command =
      "mousemove --window " + xwindow + " " + std::to_string(x) + " " + std::to_string(y) + " click 1";
  std::fprintf(stderr, "user: %s\n", command.c_str());
  return command;
}

inline std::string Move(const XWindow& w, POINT p) {
  return "mousemove --window " + w.id + " " + std::to_string(p.x) + " " + std::to_string(p.y);
}

inline SampleInfo* Track(ProjektInfo* p, int i) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  for (int k = 0; k < i && t; ++k) t = NextEntry(t);
  return t;
}

// The whole of `wave` as an object named `name` at the start of track `track`.
inline PlayListEntry* PlaceWave(ProjektInfo* vip, int track, ProjektInfo* wave, const char* name) {
  PlayListEntry* o = CreatePlayListEntry("E2E", __LINE__);
  if (!o) return nullptr;
  o->ple_PI = wave;
  o->ple_SI = FirstEntry<SampleInfo>(&wave->pi_Channels);
  o->ple_StartZeit = 0;
  o->ple_EndZeit = wave->pi_Length;
  o->ple_SourceEnd = wave->pi_Length;
  o->ple_RightBorder = wave->pi_Length;
  o->ple_TimeStamp = -1;
  host::CopyBounded(o->ple_Name, sizeof o->ple_Name, name);
  LockSample(o->ple_SI);
  InsertObjectSorted(o, Track(vip, track));
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  UpdateTrackOverlaps(vip, Track(vip, track));
  return o;
}

// A stereo 16-bit VIP of `seconds` at 44.1 kHz, saved as `name` in the work folder.
inline ProjektInfo* NewStereoVip(const char* name, LONG seconds) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = 2;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = seconds * 44100;
  params.pp_Sample.sp_Bits = 16;
  params.pp_TemplateIndex = 6;
  std::strcpy(params.pp_Name, name);
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, gWork + "/");
  return CreateProjekt(&params);
}

// A screenshot of the whole display into the work folder.
inline void Shot(const std::string& name) { xsession::Screenshot(gWork + "/" + name); }

// True once playback has stopped and the file device's WAV at `out` has
// stopped growing (asked again and again while waiting).
inline bool PlayedOut(const std::string& out) {
  static size_t last = 0;
  if (IsPlaying()) return false;
  const size_t now = host::test::ReadWholeFile(out).size();
  const bool stable = now > 44 && now == last;
  last = now;
  return stable;
}

}  // namespace
