// What the end-to-end programs that run an effect on the objects of a virtual
// project share: spans of a WAV placed as objects of a new stereo VIP, its
// project window shown with the keyboard, and an item of the menu bar's
// "Effects" menu picked by its key. Included after ArrangementSupport.h.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/user/Window.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/VipLinks.h"

namespace {

// The program's popup menus on the screen.
inline int ShownPopups() {
  int n = 0;
  for (HWND w = FindWindowEx(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowEx(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) ++n;
  return n;
}

// The frame's X window has the keyboard, and the project's view the focus.
inline void GiveKeyboard(const std::string& frame, CVex4View* view) {
  Xdo("windowactivate --sync " + frame);
  Settle();
  view->SetFocus();
  Settle();
  xsession::WaitFor([&] { return Capture("xdotool getwindowfocus 2>/dev/null") == frame; }, 10000);
}

// Frames from .. to of `wave` as an object of `vip` at `at` on track `track`,
// as the editor's range goes into an arrangement; false when none was made.
inline bool InsertSpan(ProjektInfo* vip, ProjektInfo* wave, LONG from, LONG to, LONG at, LONG track) {
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  wave->pi_RangeInfo.ri_Left = from;
  wave->pi_RangeInfo.ri_Right = to;
  wave->pi_SelectedRange = nullptr;
  return InsertWaveObjects(vip, at, track, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0, nullptr, 1) !=
         nullptr;
}

// The project window of `vip` opened and its view given the keyboard: sets
// `view` and the main frame's X window `frame`. Fails the test (fatally) when
// a step does not come about.
inline void ShowWithKeyboard(ProjektInfo* vip, CVex4View*& view, std::string& frame) {
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  Settle();
  view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  frame = XWindowTitled("^Quarn Trelvo");
  ASSERT_FALSE(frame.empty());
  GiveKeyboard(frame, view);
}

// A new stereo VIP whose one object, selected, plays a span of a WAV, shown
// with the keyboard.
struct SelectedSpan {
  ProjektInfo* wave = nullptr;
  ProjektInfo* vip = nullptr;
  PlayListEntry* object = nullptr;
  CVex4View* view = nullptr;
  std::string frame;
};

// Opens the WAV `wav`, places its frames from .. to at `at` on track 1 of a
// new 4-second VIP `name` (the object named `object_name` when given) and
// shows it. Fails the test (fatally) when a step does not come about.
inline void OpenSelectedSpan(SelectedSpan& s, const std::string& wav, const char* name, LONG from, LONG to, LONG at,
                             const char* object_name = nullptr) {
  s.wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(s.wave, nullptr);
  s.vip = NewStereoVip(name, 4);
  ASSERT_NE(s.vip, nullptr);
  ASSERT_TRUE(InsertSpan(s.vip, s.wave, from, to, at, 0));
  s.object = FirstEntry<PlayListEntry>(&Track(s.vip, 0)->si_Objects);
  ASSERT_NE(s.object, nullptr);
  if (object_name) host::CopyBounded(s.object->ple_Name, sizeof s.object->ple_Name, object_name);
  s.object->ple_Flags |= OF_SELECTED;
  ASSERT_NO_FATAL_FAILURE(ShowWithKeyboard(s.vip, s.view, s.frame));
}

// Effects > the entry with key `key`: the bar's "Effects" title clicked,
// then the key once the menu shows (screenshot `shot` of the open menu),
// while this thread runs the program's messages until `done` holds,
// `seconds` at most; whether it came to hold.
template <typename F>
bool EffectFromTheMenu(const std::string& frame, F done, const char* shot, const char* key, int seconds = 20) {
  std::thread user([&] {
    Xdo("mousemove --window " + frame + " 258 9 click 1");
    if (!xsession::WaitFor([] { return ShownPopups() == 1; }, 10000)) return;
    Shot(shot);
    Xdo(std::string("key --window ") + frame + " " + key);
  });
  const bool ok = PumpUntil(done, seconds);
  user.join();
  return ok;
}

}  // namespace
