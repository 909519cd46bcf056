// The dynamics dialog on a real X display (run by dynamics-end-to-end.sh
// under Xvfb), driven by X events: a virtual project with one object of a
// loud 1 kHz sine whose dynamics are a limiter at 0 dB; a double click opens
// the object editor, its Maxi page's dynamics "Edit..." the dialog. With the
// curve drawn, Play starts the project on the file device; a second into it
// the threshold fader is dragged down, the curve is shot again, and after the
// end of the playback OK closes the dialog. The script checks the shots (the
// curve's limit falls) and the played file (the sine limited to the new
// threshold after the drag, untouched before it); the frame and the
// threshold go to $E2E_WORK/threshold.txt. The same from the mixer: the
// master's limiter edit button opens the master chain's dynamics editor,
// whose threshold fader, dragged while playing, limits the master's output
// (the played file kept as master.wav, frame and threshold in master.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/mm/Timer.h"
#include "host/user/Controls.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/ObjectEditorDialogSupport.h"
#include "trelvo/app/tests/end-to-end/MixerSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/CompressorDialog.h"
#include "trelvo/dsp/DynamicsProcessing.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/Sctrl.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {

TEST(DynamicsEndToEnd, ADraggedThresholdChangesTheCurveAndThePlayedLevel) {
  const std::string out = gWork + "/out.wav";
  ASSERT_TRUE(std::getenv("HOST_AUDIO_OUT"));
  ProjektInfo* wave =
      LoadWaveProject((gWork + "/tone.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  ProjektInfo* vip = NewStereoVip("dyn.vip", 9);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, wave);
  ASSERT_NE(o, nullptr);
  // The object's dynamics: a limiter at 0 dB, which passes the sine.
  SetLimiterDefaults(&o->ple_Dynamics);
  o->ple_Dynamics.db_Threshold = 0.0f;
  o->ple_Dynamics.db_Ratio = 10.0f;
  PrepareDynamicsState(&o->ple_Dynamics);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("dyn")};
  ASSERT_FALSE(w.id.empty());
  Xdo("windowactivate --sync " + w.id);
  Settle();

  std::string editor;
  HWND dialog = nullptr;
  ASSERT_TRUE(OpenObjectEditorMaxi(vip, view, w, &editor, &dialog));

  const std::string dynCaption =
      std::string("Compressor / Expander / Noise Gate / Limiter - ") + LoadResString(876, "Object Editor");
  LONG changedFrame = -1;
  float threshold = 0.0f;
  bool played = false;
  DialogUser user;
  user.Start("^Compressor / Expander", [&](DialogUser& u) {
    HWND dyn = FindWindow(nullptr, dynCaption.c_str());
    auto failed = [](const char* what) {
      std::fprintf(stderr, "user: %s (playing %d, clock %lld, at %lu ms)\n", what, IsPlaying() ? 1 : 0,
                   static_cast<long long>(GetPlayClockPosition()), static_cast<unsigned long>(timeGetTime()));
    };
    if (!dyn || !u.Settled()) return failed("no dynamics dialog");
    Shot("dyn-open.png");
    Capture("import -window " + u.Window() + " " + gWork + "/dyn-dialog-open.png");
    if (!Xdo(At(u.Window(), InDialog(dyn, IDC_COMP_PLAY)) + " click 1")) return failed("Play");
    if (!xsession::WaitFor([] { return IsPlaying(); }, 10000)) return failed("Play started nothing");
    if (!xsession::WaitFor([] { return IsPlaying() && GetPlayClockPosition() >= 44100; }, 20000))
      return failed("no playback past a second");
    // The meters follow what plays: In and Out show the sine's -3 dB.
    const DynamicsSettings& rec = g_DynamicsRecord;
    if (!xsession::WaitFor([&] { return rec.InMeter.hold > -4.0f && rec.OutMeter.hold > -4.0f; }, 10000))
      return failed("the meters do not move while playing");
    u.Settled();
    Capture("import -window " + u.Window() + " " + gWork + "/dyn-dialog-metering.png");
    {
      // Where each meter's bar column runs in the window's picture: x, bottom row, height.
      std::ofstream meters(gWork + "/meters.txt");
      for (const LevelMeterState* m : {&rec.InMeter, &rec.OutMeter, &rec.ReductionMeter}) {
        const POINT at = InXWindow(dyn, dyn, POINT{m->x - m->width / 2 - 1, m->y});
        meters << at.x << " " << at.y << " " << m->height << "\n";
      }
    }
    // The threshold fader's thumb (at the top for 0 dB) dragged down.
    HWND fader = GetDlgItem(dyn, IDC_COMP_THRESHOLD_FADER);
    RECT thumb{};
    SendMessage(fader, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const POINT grip = InXWindow(dyn, fader, POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    if (!Xdo(At(u.Window(), grip) + " mousedown 1")) return failed("fader");
    Xdo(At(u.Window(), POINT{grip.x, grip.y + 20}));
    Xdo(At(u.Window(), POINT{grip.x, grip.y + 40}) + " mouseup 1");
    if (!xsession::WaitFor([&] { return o->ple_Dynamics.db_Threshold <= -10.0f; }, 10000))
      return failed("the drag set no threshold");
    // The drag's last move and its release handled: the threshold it ends at.
    u.Settled();
    changedFrame = static_cast<LONG>(GetPlayClockPosition());
    threshold = o->ple_Dynamics.db_Threshold;
    Shot("dyn-limited.png");
    Capture("import -window " + u.Window() + " " + gWork + "/dyn-dialog-limited.png");
    // Reset clears the holds: Out comes down to the limited level, In stays.
    if (!Xdo(At(u.Window(), InDialog(dyn, IDC_COMP_RESET)) + " click 1")) return failed("Reset");
    if (!xsession::WaitFor([&] { return rec.OutMeter.hold > -100.0f && rec.OutMeter.hold < threshold + 1.0f &&
                                        rec.InMeter.hold > -4.0f; }, 10000))
      return failed("Reset left the holds");
    u.Settled();
    Capture("import -window " + u.Window() + " " + gWork + "/dyn-dialog-reset.png");
    played = xsession::WaitFor([] { return !IsPlaying(); }, 60000);
    if (u.Do(At(u.Window(), InDialog(dyn, IDOK)) + " click 1")) u.WaitClosed();
  });
  const POINT edit = InDialog(dialog, IDC_OE_DYN_EDIT);
  Xdo(At(editor, edit) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return user.Finished(); }, 90));
  EXPECT_TRUE(user.Closed());
  user.Join();
  Settle();
  EXPECT_TRUE(played) << "the playback ended";
  EXPECT_LE(o->ple_Dynamics.db_Threshold, -10.0f) << "OK kept the dragged threshold";
  EXPECT_GT(changedFrame, 0);
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
  std::ofstream(gWork + "/threshold.txt") << changedFrame << " " << threshold << "\n";
  if (HWND e = GetObjectEditorWindow()) {
    const POINT ok = InDialog(e, IDOK);
    Xdo(At(editor, ok) + " click 1");
    PumpUntil([&] { return GetObjectEditorWindow() == nullptr; });
  }
}

TEST(DynamicsEndToEnd, TheMixersLimiterEditButtonOpensTheMasterDynamicsWhoseThresholdLimitsWhatPlays) {
  const std::string out = gWork + "/out.wav";
  // The object's run is kept apart.
  std::rename(out.c_str(), (gWork + "/object.wav").c_str());
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  ProjektInfo* wave =
      LoadWaveProject((gWork + "/tone.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  ProjektInfo* vip = NewStereoVip("master.vip", 9);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(Place(vip, wave), nullptr);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();

  // The toolbar's Mixer button, then a click on the master's limiter edit
  // button.
  ASSERT_TRUE(ClickMixerButton()) << "no toolbar shows the mixer's button";
  ASSERT_TRUE(PumpUntil([] { return IsMixerWindowOpen() == 1; })) << "no mixer window";
  const std::string window = XWindowTitled("^Trelvo$");
  ASSERT_FALSE(window.empty());
  HWND mixer = GetMixerWindow(vip);
  ASSERT_NE(mixer, nullptr);
  SctrlControl* edit = SctrlFind(GetMixerRoot(vip), 333, -1, 0);
  ASSERT_TRUE(edit && (edit->state & SCT_VISIBLE));
  SctrlControl* limiterSwitch = SctrlFind(GetMixerRoot(vip), 319, -1, 0);
  ASSERT_NE(limiterSwitch, nullptr);
  EXPECT_EQ(limiterSwitch->buttonState, 0) << "the master's dynamics start off";
  Settle();
  Shot("master-mixer.png");

  const char* const caption = "Compressor / Expander / Noise Gate / Limiter";
  CAudioEffect* dynamics = nullptr;
  LONG changedFrame = -1;
  float threshold = 0.0f;
  bool played = false;
  DialogUser user;
  user.Start("^Compressor / Expander", [&](DialogUser& u) {
    HWND dyn = FindWindow(nullptr, caption);
    auto failed = [](const char* what) { std::fprintf(stderr, "user: %s\n", what); };
    if (!dyn || !u.Settled()) return failed("no dynamics editor");
    // The editor works on the master chain's dynamics stage.
    CAudioEffChain* chain = FirstChain(vip->pi_Master.mc_Chains, vip->pi_Master.mc_ChainCount);
    dynamics = chain ? chain->FindFirstEff(236, 0) : nullptr;
    if (!dynamics) return failed("no dynamics stage in the master chain");
    Shot("master-dyn-open.png");
    Capture("import -window " + u.Window() + " " + gWork + "/master-dyn-dialog-open.png");
    if (!IsPlaying()) return failed("the project stopped playing");
    HWND fader = GetDlgItem(dyn, IDC_COMP_THRESHOLD_FADER);
    RECT thumb{};
    SendMessage(fader, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const POINT grip = InXWindow(dyn, fader, POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    if (!Xdo(At(u.Window(), grip) + " mousedown 1")) return failed("fader");
    Xdo(At(u.Window(), POINT{grip.x, grip.y + 20}));
    Xdo(At(u.Window(), POINT{grip.x, grip.y + 40}) + " mouseup 1");
    // The threshold as the editor's box shows it.
    auto shown = [dyn] {
      char text[32] = "";
      GetDlgItemText(dyn, IDC_COMP_THRESHOLD, text, sizeof text);
      return static_cast<float>(std::atof(text));
    };
    if (!xsession::WaitFor([&] { return shown() <= -10.0f; }, 10000)) return failed("the drag set no threshold");
    // The drag's last move and its release handled: the threshold it ends at.
    u.Settled();
    changedFrame = static_cast<LONG>(GetPlayClockPosition());
    threshold = shown();
    Shot("master-dyn-limited.png");
    Capture("import -window " + u.Window() + " " + gWork + "/master-dyn-dialog-limited.png");
    played = xsession::WaitFor([] { return !IsPlaying(); }, 60000);
    if (u.Do(At(u.Window(), InDialog(dyn, IDOK)) + " click 1")) u.WaitClosed();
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
  ASSERT_NE(dynamics, nullptr) << "the edit button opened no dynamics editor";
  EXPECT_TRUE(played) << "the playback ended";
  EXPECT_LE(dynamics->GetParameterValueById(0), -10.0f) << "OK kept the dragged threshold";
  EXPECT_EQ(limiterSwitch->buttonState, 1) << "the limiter's switch shows it on";
  EXPECT_GT(changedFrame, 0);
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/master.wav").c_str()), 0);
  std::ofstream(gWork + "/master.txt") << changedFrame << " " << threshold << "\n";
  Shot("master-mixer-after.png");
}

}  // namespace
