// The real-time FFT filter's editor opened from the mixer (run by
// master-fft-filter-end-to-end.sh under Xvfb), driven by X events: a virtual
// project with one object of a 500 Hz and a 5 kHz tone plays on the file
// device (space in the mixer); a second into it a click on the master's FFT
// filter edit button opens "FFT Filter Realtime" on the master chain's
// filter; its curve is drawn down along the bottom of the graph over the
// upper frequencies while playing, and OK closes it. The played file is kept
// as master.wav, the frame the curve took effect in master.txt; the script
// checks both tones before and after it, and the editor's In and Out meters
// in its pictures while playing and after a Reset that followed the
// drawing. Screenshots of the mixer and of the editor go to $E2E_WORK.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/mm/Timer.h"
#include "host/user/Controls.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/MixerSupport.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/Sctrl.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"

CVex4App gApp;

namespace {

constexpr int kGraphBox = 509;  // the editor's graph is drawn into this box's rectangle
constexpr int kMeterPlace = 835;  // the meters stand beside this place
constexpr int kResetMeters = 236;
constexpr LONG kFilterType = 202;
constexpr LONG kCurveBuffer = 10;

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

// A point of a dialog's child window as the dialog's X window sees it.
POINT InXWindow(HWND top, HWND window, POINT client) {
  POINT screen = client, origin{0, 0};
  ClientToScreen(window, &screen);
  ClientToScreen(top, &origin);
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

// The gain of the filter curve at a frequency (2048-point bins at 44.1 kHz).
float CurveAt(CAudioEffect* filter, double hz) {
  const auto* curve = filter ? static_cast<const float*>(filter->GetParamBufferData(kCurveBuffer, 0)) : nullptr;
  if (!curve) return -1.0f;
  return curve[static_cast<int>(hz * 2048.0 / 44100.0)];
}

TEST(MasterFftFilterEndToEnd, TheMixersFftEditButtonOpensTheEditorWhoseCurveFiltersWhatPlays) {
  const std::string out = gWork + "/out.wav";
  ASSERT_TRUE(std::getenv("HOST_AUDIO_OUT"));
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  ProjektInfo* wave =
      LoadWaveProject((gWork + "/tones.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  ProjektInfo* vip = NewStereoVip("master.vip", 12);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(Place(vip, wave), nullptr);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();

  // The toolbar's Mixer button.
  ASSERT_TRUE(ClickMixerButton()) << "no toolbar shows the mixer's button";
  ASSERT_TRUE(PumpUntil([] { return IsMixerWindowOpen() == 1; })) << "no mixer window";
  const std::string window = XWindowTitled("^Trelvo$");
  ASSERT_FALSE(window.empty());
  HWND mixer = GetMixerWindow(vip);
  ASSERT_NE(mixer, nullptr);
  SctrlControl* edit = SctrlFind(GetMixerRoot(vip), 324, -1, 0);
  ASSERT_TRUE(edit && (edit->state & SCT_VISIBLE)) << "no FFT filter edit button in the master strip";
  SctrlControl* fftSwitch = SctrlFind(GetMixerRoot(vip), 313, -1, 0);
  ASSERT_NE(fftSwitch, nullptr);
  EXPECT_EQ(fftSwitch->buttonState, 0) << "the master's FFT filter starts off";
  Settle();
  Shot("master-mixer.png");

  CAudioEffect* filter = nullptr;
  LONG changedFrame = -1;
  float before = -1.0f, after = -1.0f;
  DialogUser user;
  user.Start("^FFT Filter Realtime$", [&](DialogUser& u) {
    HWND editor = FindWindow(nullptr, "FFT Filter Realtime");
    auto failed = [](const char* what) { std::fprintf(stderr, "user: %s\n", what); };
    if (!editor || !u.Settled()) return failed("no FFT filter editor");
    // The editor works on the master chain's FFT filter.
    CAudioEffChain* chain = FirstChain(vip->pi_Master.mc_Chains, vip->pi_Master.mc_ChainCount);
    if (chain) {
      chain->BeginIteration();
      filter = chain->FindFirstEff(kFilterType, 0);
      chain->EndIteration();
    }
    if (!filter) return failed("no FFT filter in the master chain");
    before = CurveAt(filter, 5000.0);
    Shot("master-fft-open.png");
    Capture("import -window " + u.Window() + " " + gWork + "/master-fft-editor-open.png");
    if (!IsPlaying()) return failed("the project stopped playing");
    // Two seconds played with the flat curve: the meters show what plays.
    if (!xsession::WaitFor([] { return IsPlaying() && GetPlayClockPosition() >= 3 * 44100; }, 20000))
      return failed("no playback past three seconds");
    u.Settled();
    Capture("import -window " + u.Window() + " " + gWork + "/master-fft-editor-metering.png");
    {
      // Each meter's bar column in the window's picture (x, bottom row,
      // height): In right of the place's left - 1, Out of its left + 35,
      // both 10 wide and 200 high on its bottom.
      HWND place = GetDlgItem(editor, kMeterPlace);
      RECT p{};
      GetWindowRect(place, &p);
      MapWindowPoints(nullptr, editor, reinterpret_cast<POINT*>(&p), 2);
      std::ofstream meters(gWork + "/meters.txt");
      for (LONG right : {p.left - 1, p.left + 35}) {
        const POINT at = InXWindow(editor, editor, POINT{right - 6, p.bottom});
        meters << at.x << " " << at.y << " " << 200 << "\n";
      }
    }
    // Along the graph's bottom edge (its lowest gain) from three quarters of
    // its width (about 3 kHz on the logarithmic axis) to its right edge.
    HWND box = GetDlgItem(editor, kGraphBox);
    RECT g{};
    GetClientRect(box, &g);
    const LONG y = g.bottom - 3, x0 = g.left + (g.right - g.left) * 3 / 4, x1 = g.right - 3;
    const POINT from = InXWindow(editor, box, POINT{x0, y});
    if (!Xdo(At(u.Window(), from) + " mousedown 1")) return failed("the press on the graph");
    for (LONG x = x0 + 6; x < x1; x += 6) Xdo(At(u.Window(), InXWindow(editor, box, POINT{x, y})));
    Xdo(At(u.Window(), InXWindow(editor, box, POINT{x1, y})) + " mouseup 1");
    if (!xsession::WaitFor([&] { return CurveAt(filter, 5000.0) < 0.1f; }, 10000))
      return failed("the drawing did not lower the curve at 5 kHz");
    changedFrame = static_cast<LONG>(GetPlayClockPosition());
    after = CurveAt(filter, 5000.0);
    u.Settled();
    Shot("master-fft-drawn.png");
    Capture("import -window " + u.Window() + " " + gWork + "/master-fft-editor-drawn.png");
    // A second later Reset clears the holds; another second on, Out shows
    // the lowered tone while In stays.
    if (!xsession::WaitFor([&] { return !IsPlaying() || GetPlayClockPosition() >= changedFrame + 44100; }, 20000))
      return failed("the playback did not go on after the drawing");
    if (!Xdo(At(u.Window(), InDialog(editor, kResetMeters)) + " click 1")) return failed("Reset");
    if (!xsession::WaitFor([&] { return !IsPlaying() || GetPlayClockPosition() >= changedFrame + 2 * 44100; }, 20000))
      return failed("the playback did not go on after Reset");
    u.Settled();
    Capture("import -window " + u.Window() + " " + gWork + "/master-fft-editor-reset.png");
    // Three more seconds with the drawn curve.
    const LONG until = changedFrame + 3 * 44100;
    if (!xsession::WaitFor([until] { return !IsPlaying() || GetPlayClockPosition() >= until; }, 20000))
      return failed("the playback did not go on");
    if (u.Do(At(u.Window(), InDialog(editor, IDOK)) + " click 1")) u.WaitClosed();
  });
  // Space in the mixer plays the project; a second into it the edit button
  // is clicked.
  ASSERT_TRUE(Xdo("key --window " + window + " space"));
  ASSERT_TRUE(PumpUntil([] { return IsPlaying() && GetPlayClockPosition() >= 44100; }, 30)) << "nothing plays";
  const POINT at = InMixer(mixer, edit->x + edit->width / 2, edit->y + edit->height / 2);
  Xdo("mousemove --window " + window + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return user.Finished(); }, 90));
  EXPECT_TRUE(user.Closed());
  user.Join();
  Settle();
  ASSERT_NE(filter, nullptr) << "the edit button opened no FFT filter editor";
  EXPECT_FLOAT_EQ(before, 1.0f) << "the curve starts flat";
  EXPECT_LT(after, 0.1f) << "the drawing lowered the curve";
  EXPECT_GT(changedFrame, 0);
  EXPECT_LT(CurveAt(filter, 5000.0), 0.1f) << "OK kept the drawn curve";
  EXPECT_EQ(fftSwitch->buttonState, 1) << "the FFT filter's switch shows it on";
  Shot("master-mixer-after.png");
  // The rest of the project plays out.
  StopPlayback(1);
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/master.wav").c_str()), 0);
  std::ofstream(gWork + "/master.txt") << changedFrame << "\n";

  // A right click on the master's "Stereo Enh." label opens the master
  // chain's multiband stereo enhancer in its editor; Cancel closes it.
  SctrlControl* label = SctrlFind(GetMixerRoot(vip), 670, -1, 0);
  ASSERT_TRUE(label && (label->state & SCT_VISIBLE)) << "no stereo enhancer label in the master strip";
  bool enhancer = false;
  DialogUser editorUser;
  editorUser.Start("^Multiband Stereo Enhancer", [&](DialogUser& u) {
    if (!u.Settled()) return;
    enhancer = true;
    Capture("import -window " + u.Window() + " " + gWork + "/master-enhancer-editor.png");
    Shot("master-enhancer-open.png");
    if (u.Do("key --window " + u.Window() + " Escape")) u.WaitClosed();
  });
  const POINT on = InMixer(mixer, label->x + label->width / 2, label->y + label->height / 2);
  Xdo("mousemove --window " + window + " " + std::to_string(on.x) + " " + std::to_string(on.y) + " click 3");
  EXPECT_TRUE(PumpUntil([&] { return editorUser.Finished(); }, 60));
  EXPECT_TRUE(editorUser.Closed());
  editorUser.Join();
  EXPECT_TRUE(enhancer) << "the label's right click opened no stereo enhancer editor";
}

}  // namespace
