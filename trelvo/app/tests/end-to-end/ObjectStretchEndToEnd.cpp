// The running application on a real X display (run by
// object-stretch-end-to-end.sh under Xvfb), driven by X events as a user
// works it: a virtual project of one track holds a tone burst (one second
// of 440 Hz left and 660 Hz right, then a second of silence); a double
// click on it opens the object editor, whose Time/Pitch page's stretch knob
// is turned by keys to a stretch of about 1.5; then factors are typed into
// the stretch factor field (1.7 and Tab, 1.25 and Return, which closes the
// editor as OK does); the project plays on the file device through the
// object's stretcher. The script checks the
// played burst with numpy (as much longer, its pitch kept). What it needs
// goes to $E2E_WORK/played.txt (source frames and the stretch).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/ObjectEditorDialogSupport.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {

POINT FromView(CVex4View* view, POINT client) { return InXWindow(AfxGetMainWnd()->m_hWnd, view->m_hWnd, client); }

TEST(ObjectStretchEndToEnd, AnObjectStretchedInTheEditorPlaysStretched) {
  const std::string out = gWork + "/out.wav";
  ASSERT_TRUE(std::getenv("HOST_AUDIO_OUT"));
  g_Settings.DitherFlags = 1;
  ProjektInfo* a = LoadWaveProject((gWork + "/burst.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(a, nullptr);
  ProjektInfo* vip = NewStereoVip("stretch.vip", 4);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, a);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  XWindow w{XWindowTitled("stretch")};
  ASSERT_FALSE(w.id.empty()) << "no X window shows the project";
  Xdo("windowactivate --sync " + w.id);
  Settle();
  Shot("project.png");

  // A double click on the object opens the object editor.
  const DisplayInfo& lane = Track(vip, 0)->si_Displays[0];
  const POINT body = FromView(view, POINT{SampleToPixel(&lane, 22050), lane.di_Top + lane.di_Height / 2});
  ASSERT_TRUE(Xdo(Move(w, body) + " click --repeat 2 --delay 60 1"));
  ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorWindow() != nullptr; }));
  EXPECT_EQ(GetObjectEditorObject(), o);
  Settle();
  std::string shown = XWindowTitled("Object Editor");
  ASSERT_FALSE(shown.empty()) << "the editor is shown";
  HWND dialog = GetObjectEditorWindow();
  // Its Time/Pitch page by its button.
  const POINT pageButton = InDialog(dialog, IDC_OE_PAGE_TIME_PITCH);
  ASSERT_TRUE(Xdo(At(shown, pageButton) + " click 1"));
  ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorTemplate() == 2153 && GetObjectEditorWindow(); }));
  dialog = GetObjectEditorWindow();
  Settle();
  char caption[128] = "";
  GetWindowText(dialog, caption, sizeof caption);
  const std::string title = std::string(caption).substr(0, std::string(caption).find(' '));
  xsession::WaitFor([&] { return !(shown = Capture("xdotool search --name '^" + title + "' | tail -1")).empty(); },
                    10000);
  ASSERT_FALSE(shown.empty()) << caption;
  Xdo("windowfocus --sync " + shown);
  Settle();
  Shot("time-pitch.png");
  // The stretch knob clicked and taken to its end (a stretch of 1.995),
  // then back by steps to about 1.5.
  const POINT knob = InDialog(dialog, IDC_OE_STRETCH_KNOB);
  ASSERT_TRUE(Xdo(At(shown, knob) + " click 1"));
  Settle();
  ASSERT_TRUE(Xdo("key End"));
  ASSERT_TRUE(PumpUntil([&] { return ObjectStretch(o) < 0.6; })) << ObjectStretch(o);
  // Left, a key at a time, each waited for, until the stretch is below 1.6.
  for (int i = 0; i < 40 && 1.0 / ObjectStretch(o) >= 1.6; ++i) {
    const double was = ObjectStretch(o);
    ASSERT_TRUE(Xdo("key Left"));
    ASSERT_TRUE(PumpUntil([&] { return ObjectStretch(o) != was; })) << i;
  }
  const double turned = 1.0 / ObjectStretch(o);
  EXPECT_GT(turned, 1.3);
  EXPECT_LT(turned, 1.6);
  Settle();
  Shot("stretched.png");

  // A factor typed into its field is taken when the field is left (Tab),
  // not while it is typed.
  const POINT field = InDialog(dialog, IDC_OE_STRETCH_FACTOR);
  // The field reached by a click, or by Shift+Tab from the button after it.
  const auto typeFactor = [&](const char* factor, const std::string& reach) {
    ASSERT_TRUE(Xdo(reach));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == GetDlgItem(dialog, IDC_OE_STRETCH_FACTOR); }))
        << "the focus is on " << GetDlgCtrlID(GetFocus());
    ASSERT_TRUE(Xdo("key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace"));
    ASSERT_TRUE(Xdo(std::string("type --delay 40 ") + factor));
    char text[32] = "";
    ASSERT_TRUE(PumpUntil([&] {
      GetDlgItemText(dialog, IDC_OE_STRETCH_FACTOR, text, sizeof text);
      return std::string(text) == factor;
    })) << text;
  };
  typeFactor("1.7", At(shown, field) + " click 1");
  EXPECT_DOUBLE_EQ(1.0 / ObjectStretch(o), turned) << "nothing taken while typing";
  ASSERT_TRUE(Xdo("key Tab"));
  ASSERT_TRUE(PumpUntil([&] { return std::fabs(1.0 / ObjectStretch(o) - 1.7) < 1e-6; })) << 1.0 / ObjectStretch(o);
  char shownFactor[32] = "";
  GetDlgItemText(dialog, IDC_OE_STRETCH_FACTOR, shownFactor, sizeof shownFactor);
  EXPECT_STREQ(shownFactor, "1.700");
  // Then 1.25 typed and Return: taken, and the editor closes as by OK.
  typeFactor("1.25", "key shift+Tab");
  EXPECT_NEAR(1.0 / ObjectStretch(o), 1.7, 1e-6);
  ASSERT_TRUE(Xdo("key Return"));
  ASSERT_TRUE(PumpUntil([&] { return GetObjectEditorWindow() == nullptr; }));
  const double factor = 1.0 / ObjectStretch(o);
  EXPECT_NEAR(factor, 1.25, 1e-6);
  EXPECT_NEAR(o->ple_EndZeit - o->ple_StartZeit, a->pi_Length * factor, a->pi_Length * factor * 1e-3);
  EXPECT_EQ(o->ple_PlayState.ops_ResampleMode, RESAMPLE_STRETCH);

  // Played on the file device (again, at most three times, when a loaded
  // server ended a playback early).
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
  view->SetFocus();
  const size_t want = 44 + 4 * static_cast<size_t>(a->pi_Length * factor);
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::remove(out.c_str());
    ASSERT_TRUE(Xdo("key --window " + w.id + " shift+space"));
    ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
    if (host::test::ReadWholeFile(out).size() >= want) break;
    Settle();
  }
  Shot("played.png");
  std::ofstream f(gWork + "/played.txt");
  f << a->pi_Length << " " << factor << "\n";
  vip->pi_Changes = 0;
  a->pi_Changes = 0;
}

}  // namespace
