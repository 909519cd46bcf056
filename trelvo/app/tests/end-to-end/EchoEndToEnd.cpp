// The running application on a real X display (run by echo-end-to-end.sh
// under Xvfb): a VIP with noise bursts on its first track. View > Mixer,
// then a right click on track 1's delay knob opens "Echo / Delay / Reverb -
// Mixer Track 1"; the user picks "1 Delay", types 120 BPM (500 ms) and a level of 50 and
// switches Bypass off, and OK keeps them in the track's echo. Space plays the project on the file
// device, whose output the script compares with numpy's echo of the bursts. Screenshots
// go to $E2E_WORK.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <string>
#include <thread>

#include "host/kernel/Modules.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/MixerSupport.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/VipLinks.h"

CVex4App gApp;

namespace {

constexpr const char* kCaption = "Echo / Delay / Reverb - Mixer Track 1";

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
  std::strcpy(o->ple_Name, "bursts");
  LockSample(o->ple_SI);
  InsertObjectSorted(o, Track(vip, 0));
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  UpdateTrackOverlaps(vip, Track(vip, 0));
  return o;
}

// A point of a window's client area as its X window sees it.
POINT InClient(HWND w, int x, int y) {
  POINT p{x, y}, origin{0, 0};
  ClientToScreen(w, &p);
  ClientToScreen(w, &origin);
  return POINT{p.x - origin.x, p.y - origin.y};
}

// The centre (or, with `left`, a point near the left end) of a dialog
// control as the dialog's X window sees it.
POINT ControlPoint(HWND dialog, int id, bool left = false) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  return POINT{(left ? r.left + 8 : (r.left + r.right) / 2) - origin.x, (r.top + r.bottom) / 2 - origin.y};
}

bool ClickAt(const std::string& window, POINT p, int button = 1) {
  return Xdo("mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " click " +
             std::to_string(button));
}

// Clicks into a field, clears it and types `text`.
bool TypeInto(const std::string& window, HWND dialog, int id, const std::string& text) {
  if (!ClickAt(window, ControlPoint(dialog, id, true))) return false;
  if (!Xdo("key --window " + window + " End")) return false;
  for (int i = 0; i < 10; ++i) Xdo("key --window " + window + " BackSpace");
  return Xdo("type --window " + window + " " + text);
}

TEST(EchoEndToEnd, TheMixersEchoDialogChangesTheSavedMix) {
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  ProjektInfo* bursts = LoadWaveProject((gWork + "/bursts.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr,
                                        nullptr, nullptr, 0);
  ASSERT_TRUE(bursts);
  ProjektInfo* vip = NewStereoVip("echo.vip", 3);
  ASSERT_NE(vip, nullptr);
  ASSERT_TRUE(Place(vip, bursts));
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  SelectTrack(vip, 0);
  Settle();
  ASSERT_TRUE(ClickMixerButton()) << "no toolbar shows the mixer's button";
  ASSERT_TRUE(PumpUntil([] { return IsMixerWindowOpen() == 1; })) << "no mixer window";
  const std::string mixerWindow = XWindowTitled("^Trelvo$");
  ASSERT_FALSE(mixerWindow.empty());
  HWND mixer = GetMixerWindow(vip);
  SctrlControl* knob = SctrlFind(GetStripGroup(vip, 0), 204, 0, -1);
  ASSERT_TRUE(mixer && knob);
  Settle();
  const EchoSettings& echo = Track(vip, 0)->si_Effects.te_Echo;

  // The user, while this thread runs the mixer and then the dialog.
  std::atomic<int> step{0};
  std::string failure;
  std::thread user([&] {
    if (!ClickAt(mixerWindow, InClient(mixer, knob->x + knob->width / 2, knob->y + knob->height / 2), 3)) {
      failure = "xdotool";
      return;
    }
    HWND dialog = nullptr;
    std::string window;
    if (!xsession::WaitFor([&] {
          dialog = FindWindow(nullptr, kCaption);
          window = XWindowTitled(std::string("^") + kCaption + "$");
          return dialog && !window.empty();
        }, 15000)) {
      failure = "the right click on the delay knob opened no echo dialog";
      return;
    }
    step = 1;
    xsession::WaitFor([&] { return IsWindowVisible(dialog) != FALSE; }, 5000);
    Shot("echo-open.png");
    ClickAt(window, ControlPoint(dialog, 429));  // "1 Delay"
    TypeInto(window, dialog, 188, "120");
    Xdo("key --window " + window + " Tab");  // leaving the BPM field sets the delay
    TypeInto(window, dialog, 863, "50");
    ClickAt(window, ControlPoint(dialog, 301));  // Bypass off: the track's echo on
    if (!xsession::WaitFor([&] {
          return echo.es_DelayMs == 500.0f && echo.es_Level == 16384 && echo.es_Mode == 0 &&
                 (Track(vip, 0)->si_Effects.te_Flags & TE_ECHO_ON);
        },
                           10000)) {
      failure = "the typed values did not reach the track's echo: " + std::to_string(echo.es_DelayMs) + " ms, level " +
                std::to_string(echo.es_Level) + ", mode " + std::to_string(echo.es_Mode);
    }
    Shot("echo-set.png");
    ClickAt(window, ControlPoint(dialog, IDOK));
    xsession::WaitFor([&] { return !IsWindow(dialog); }, 10000);
    step = 2;
  });
  const bool closed = PumpUntil([&] { return step == 2 || !failure.empty(); }, 60);
  user.join();
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_TRUE(closed) << "the echo dialog did not close";
  EXPECT_FLOAT_EQ(echo.es_DelayMs, 500.0f);
  EXPECT_EQ(echo.es_DelayLength, 2 * 22050);
  EXPECT_TRUE(Track(vip, 0)->si_Effects.te_Flags & TE_ECHO_ON);

  // What the track holds, for the script's messages.
  std::ofstream(gWork + "/echo.txt") << "level " << echo.es_Level << " delay " << echo.es_DelayLength << " bytes "
                                     << echo.es_BufferBytes << " flags " << std::hex
                                     << Track(vip, 0)->si_Effects.te_Flags << "\n";

  // Space in the mixer plays the project on the file device.
  const std::string out = gWork + "/out.wav";
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("key --window " + mixerWindow + " space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60)) << "nothing played";
  Settle();

  // Shift+E saves the project's mix as a wave file: it holds the echo too.
  const std::string mix = gWork + "/mix.wav";
  host::test::FileDialogAnswer answer;
  answer.files = {mix};
  host::test::PushFileDialogAnswer(answer);
  ASSERT_TRUE(Xdo("key --window " + XWindowTitled("^Quarn Trelvo") + " shift+e"));
  size_t seen = 0;
  ASSERT_TRUE(PumpUntil([&] {
    const size_t now = host::test::ReadWholeFile(mix).size();
    const bool done = now >= 44 + 4 * 3 * 44100 && now == seen;
    seen = now;
    return done;
  }, 60)) << "no whole mix saved";
  Settle();
}

}  // namespace
