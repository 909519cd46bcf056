// The parametric equalizer on a real X display (run by para-eq-end-to-end.sh
// under Xvfb), driven by X events: a virtual project with one object of two
// sines (1 kHz and 5 kHz); a double click opens the object editor, its Maxi
// page's EQ "Edit..." the equalizer. With the dialog drawn (graph flat), Play
// starts the project on the file device; a second into it EQ2's gain knob
// (1 kHz) is dragged to the right, the graph is shot again, and after the
// end of the playback OK closes the dialog. The script checks the shots
// (the curve rises) and the played file (1 kHz louder after the drag, 5 kHz
// as before); the frame where the gain changed goes to $E2E_WORK/boost.txt.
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
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ParaEqDialog.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/dsp/EqResponseGraph.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {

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
  const DisplayInfo& lane = Track(vip, 0)->si_Displays[0];
  const POINT body = InXWindow(AfxGetMainWnd()->m_hWnd, view->m_hWnd,
                               POINT{SampleToPixel(&lane, 44100), lane.di_Top + lane.di_Height / 2});
  ASSERT_TRUE(Xdo(Move(w, body) + " click --repeat 2 --delay 60 1"));
  ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorWindow() != nullptr; }));
  Settle();
  std::string editor = XWindowTitled("Object Editor");
  ASSERT_FALSE(editor.empty());
  Xdo("windowfocus --sync " + editor);
  Settle();
  HWND dialog = GetObjectEditorWindow();
  ASSERT_TRUE(Xdo(At(editor, InDialog(dialog, IDC_OE_MAXI)) + " click 1"));
  ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorTemplate() == 2165 && GetObjectEditorWindow(); }));
  dialog = GetObjectEditorWindow();
  Settle();
  char caption[128] = "";
  GetWindowText(dialog, caption, sizeof caption);
  const std::string title = std::string(caption).substr(0, std::string(caption).find(' '));
  xsession::WaitFor([&] { return !(editor = Capture("xdotool search --name '^" + title + "' | tail -1")).empty(); },
                    10000);
  ASSERT_FALSE(editor.empty());
  Xdo("windowfocus --sync " + editor);
  Settle();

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
    Shot("peq-boosted.png");
    Capture("import -window " + u.Window() + " " + gWork + "/peq-dialog-boosted.png");
    played = xsession::WaitFor([] { return !IsPlaying(); }, 60000);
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
