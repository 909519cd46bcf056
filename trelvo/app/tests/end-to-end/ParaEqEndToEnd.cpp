// The parametric equalizer on a real X display (run by para-eq-end-to-end.sh
// under Xvfb), driven by X events: a virtual project with one object of two
// sines (1 kHz and 5 kHz); a double click opens the object editor, its Maxi
// page's EQ "Edit..." the equalizer. With the dialog drawn (graph flat), Play
// starts the project on the file device; a second into it EQ2's gain knob
// (1 kHz) is dragged to the right, the graph is shot again, and after the
// end of the playback OK closes the dialog. The script checks the shots
// (the curve rises) and the played file (1 kHz louder after the drag, 5 kHz
// as before); the frame where the gain changed goes to $E2E_WORK/boost.txt.
// The In and Out meters are shot empty before Play, showing the levels after
// the drag, and empty again after the playback and their Reset; where they
// stand and what they held go to $E2E_WORK/meters.txt.
#include <gtest/gtest.h>

#include <cstdio>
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
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ParaEqDialog.h"
#include "trelvo/dsp/EffectMeters.h"
#include "trelvo/dsp/EqResponseGraph.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {

TEST(ParaEqEndToEnd, ADraggedBandGainChangesTheGraphAndThePlayedBand) {
  const std::string out = gWork + "/out.wav";
  ASSERT_TRUE(std::getenv("HOST_AUDIO_OUT"));
  ProjektInfo* wave =
      LoadWaveProject((gWork + "/tones.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  ProjektInfo* vip = NewStereoVip("eq.vip", 9);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, wave);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("eq")};
  ASSERT_FALSE(w.id.empty());
  Xdo("windowactivate --sync " + w.id);
  Settle();

  // The object editor by a double click, its Maxi page by its button.
  std::string editor;
  HWND dialog = nullptr;
  ASSERT_TRUE(OpenObjectEditorMaxi(vip, view, w, &editor, &dialog));

  const std::string eqCaption = std::string("Parametric Equalizer - ") + LoadResString(876, "Object Editor");
  LONG boostFrame = -1;
  bool played = false;
  DialogUser user;
  user.Start("^Parametric Equalizer", [&](DialogUser& u) {
    HWND eq = FindWindow(nullptr, eqCaption.c_str());
    auto failed = [](const char* what) {
      std::fprintf(stderr, "user: %s (playing %d, clock %lld, at %lu ms)\n", what, IsPlaying() ? 1 : 0,
                   static_cast<long long>(GetPlayClockPosition()), static_cast<unsigned long>(timeGetTime()));
    };
    if (!eq || !u.Settled()) return failed("no equalizer dialog");
    if (IsDlgButtonChecked(eq, IDC_PEQ_BYPASS) == BST_CHECKED && !u.Do(At(u.Window(), InDialog(eq, IDC_PEQ_BYPASS)) + " click 1"))
      return;
    u.Settled();
    Shot("peq-flat.png");
    // The dialog's own picture and where the plot lies in it.
    Capture("import -window " + u.Window() + " " + gWork + "/peq-dialog-flat.png");
    const EqGraphFrame f = g_EqGraphFrame;
    std::ofstream(gWork + "/graph.txt") << f.left << " " << f.top << " " << f.right << " " << f.bottom << "\n";
    // Where each meter's bar column runs in the window's picture.
    std::vector<POINT> meterAt;
    for (const LevelMeterState* m : {&g_ParaEqInMeter, &g_ParaEqOutMeter})
      meterAt.push_back(InXWindow(eq, eq, POINT{m->x - m->width / 2 - 1, m->y}));
    // While it plays the program is never idle: these steps do not wait for it.
    if (!Xdo(At(u.Window(), InDialog(eq, IDC_PEQ_PLAY)) + " click 1")) return failed("Play");
    if (!xsession::WaitFor([] { return IsPlaying(); }, 10000)) return failed("Play started nothing");
    // A second into the playback the knob is dragged.
    if (!xsession::WaitFor([] { return IsPlaying() && GetPlayClockPosition() >= 44100; }, 20000))
      return failed("no playback past a second");
    const POINT knob = InDialog(eq, kParaEqColumns[1].gainKnob);
    if (!Xdo(At(u.Window(), knob) + " mousedown 1")) return failed("knob");
    Xdo(At(u.Window(), POINT{knob.x + 30, knob.y}));
    Xdo(At(u.Window(), POINT{knob.x + 60, knob.y}) + " mouseup 1");
    if (!xsession::WaitFor([&] { return o->ple_Eq[1].eb_Gain >= 6.0f; }, 10000)) return failed("the drag set no gain");
    boostFrame = static_cast<LONG>(GetPlayClockPosition());
    // The meters follow: Out above In once the boosted band plays.
    const LevelMeterState &in = g_ParaEqInMeter, &outMeter = g_ParaEqOutMeter;
    if (!xsession::WaitFor([&] { return in.hold > -60.0f && outMeter.hold > in.hold + 2.0f; }, 10000))
      return failed("the meters do not follow the boost");
    Shot("peq-boosted.png");
    Capture("import -window " + u.Window() + " " + gWork + "/peq-dialog-boosted.png");
    {
      std::ofstream meters(gWork + "/meters.txt");
      meters << meterAt[0].x << " " << meterAt[0].y << " " << in.height << " " << in.hold << "\n";
      meters << meterAt[1].x << " " << meterAt[1].y << " " << outMeter.height << " " << outMeter.hold << "\n";
    }
    played = xsession::WaitFor([] { return !IsPlaying(); }, 60000);
    // Reset empties both meters; nothing plays that could fill them again.
    if (!Xdo(At(u.Window(), InDialog(eq, IDC_PEQ_METER_RESET)) + " click 1")) return failed("Reset");
    if (!xsession::WaitFor([&] { return in.hold <= -100.0f && outMeter.hold <= -100.0f; }, 10000))
      return failed("Reset left the holds");
    u.Settled();
    Capture("import -window " + u.Window() + " " + gWork + "/peq-dialog-reset.png");
    if (u.Do(At(u.Window(), InDialog(eq, IDOK)) + " click 1")) u.WaitClosed();
  });
  const POINT edit = InDialog(dialog, IDC_OE_EQ_EDIT);
  Xdo(At(editor, edit) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return user.Finished(); }, 90));
  EXPECT_TRUE(user.Closed());
  user.Join();
  Settle();
  EXPECT_TRUE(played) << "the playback ended";
  EXPECT_GE(o->ple_Eq[1].eb_Gain, 6.0f) << "the drag raised EQ2";
  EXPECT_GT(boostFrame, 0);
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
  std::ofstream(gWork + "/boost.txt") << boostFrame << " " << o->ple_Eq[1].eb_Gain << "\n";
  if (HWND e = GetObjectEditorWindow()) {
    const POINT ok = InDialog(e, IDOK);
    Xdo(At(editor, ok) + " click 1");
    PumpUntil([&] { return GetObjectEditorWindow() == nullptr; });
  }
}

}  // namespace
