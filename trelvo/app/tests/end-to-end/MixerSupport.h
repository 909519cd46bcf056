// The mixer end to ends' common start: a stereo VIP with $E2E_WORK's sine.wav
// on track 1 and noise.wav on track 2 in a project window, the mixer opened
// by its toolbar button, and points of the mixer's client area for xdotool.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/app/ProjectDoc.h"

// A click on the main frame's toolbar button of View > Mixer, as a user
// gives it: the pointer moved onto the button on the X display and pressed.
// False when no bar shows the button or xdotool failed.
inline bool ClickMixerButton() {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  if (!frame) return false;
  for (UINT id : {ID_BAR_TOOLS, ID_BAR_POSITION, ID_BAR_RANGE, ID_BAR_MOUSEMODE}) {
    auto* bar = dynamic_cast<CToolBar*>(frame->GetControlBar(id));
    if (!bar || !bar->IsWindowVisible()) continue;
    for (int i = 0; i < bar->GetCount(); ++i) {
      UINT command, style;
      int image;
      bar->GetButtonInfo(i, command, style, image);
      if (command != 33271 || (LOWORD(style) & TBSTYLE_SEP)) continue;
      RECT r;
      bar->GetItemRect(i, &r);
      POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ::ClientToScreen(bar->m_hWnd, &c);
      // Two moves, so that the button sees the pointer arrive over it.
      return Xdo("mousemove " + std::to_string(c.x - 2) + " " + std::to_string(c.y - 2)) &&
             Xdo("mousemove " + std::to_string(c.x) + " " + std::to_string(c.y)) && Xdo("click 1");
    }
  }
  return false;
}

struct MixerSession {
  ProjektInfo* vip = nullptr;
  HWND mixer = nullptr;
  std::string window;  // the mixer's X window
};

// Opens the session on a VIP of that name and length; fails the test when a
// step does not come about.
inline void OpenSineAndNoiseMixer(const char* name, LONG seconds, MixerSession* s) {
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  ProjektInfo* sine = LoadWaveProject((gWork + "/sine.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr,
                                      nullptr, 0);
  ProjektInfo* noise = LoadWaveProject((gWork + "/noise.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr,
                                       nullptr, 0);
  ASSERT_TRUE(sine && noise);
  s->vip = NewStereoVip(name, seconds);
  ASSERT_NE(s->vip, nullptr);
  ASSERT_TRUE(PlaceWave(s->vip, 0, sine, "sine") && PlaceWave(s->vip, 1, noise, "noise"));
  ASSERT_NE(CreateProjectWindow(s->vip), nullptr);
  SelectTrack(s->vip, 0);
  Settle();
  // The toolbar's Mixer button: the window "Trelvo".
  ASSERT_TRUE(ClickMixerButton()) << "no toolbar shows the mixer's button";
  ASSERT_TRUE(PumpUntil([] { return IsMixerWindowOpen() == 1; })) << "no mixer window";
  s->window = XWindowTitled("^Trelvo$");
  ASSERT_FALSE(s->window.empty()) << "the mixer's X window is not there";
  s->mixer = GetMixerWindow(s->vip);
  ASSERT_NE(s->mixer, nullptr);
}

// A point of the mixer's client area as the mixer's X window sees it: the
// X window is the client area (a window manager's frame lies outside it).
inline POINT InMixer(HWND mixer, int x, int y) {
  POINT p{x, y}, origin{0, 0};
  ClientToScreen(mixer, &p);
  ClientToScreen(mixer, &origin);
  return POINT{p.x - origin.x, p.y - origin.y};
}

inline std::string MoveTo(const std::string& window, POINT p) {
  return "mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y);
}
