// The mixer end to ends' common start: a stereo VIP with $E2E_WORK's sine.wav
// on track 1 and noise.wav on track 2 in a project window, View > Mixer opened
// on it, and points of the mixer's client area for xdotool.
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
  // View > Mixer: the window "Trelvo".
  AfxGetMainWnd()->PostMessage(WM_COMMAND, 33271, 0);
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
