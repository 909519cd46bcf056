// The running application on a real X display (run by
// vip-stretch-end-to-end.sh under Xvfb), driven by X events as a user works
// it: a stereo WAV (a second of 440 Hz left and 660 Hz right, then a second
// of 550 / 825 Hz) shown through a virtual project (edited as objects), its
// first second marked. "Resample / Timestretching..." is picked from the
// menu bar's "Effects" menu; in the dialog the Drum Loop Mode's "Find Beat
// Markers" puts the range's markers into the project, then "Smooth", the
// time factor 2.0 typed and OK. The objects are read back (the first plays
// a copy twice as long, the second moved behind it), and the markers (the
// range's ends and one after it, moved with it); Ctrl+Z and Redo take the
// stretch back and again; S saves the arrangement into the WAV, which the
// script reads with numpy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Modules.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/BeatDetector.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VipLinks.h"

CVex4App gApp;

namespace {

int ShownPopups() {
  int n = 0;
  for (HWND w = FindWindowEx(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowEx(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) ++n;
  return n;
}

std::vector<LONG> Markers(ProjektInfo* p) {
  std::vector<LONG> v;
  for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) v.push_back(m->ple_StartZeit);
  return v;
}

bool Has(const std::vector<LONG>& v, LONG x) { return std::find(v.begin(), v.end(), x) != v.end(); }

TEST(VipStretchEndToEnd, TheMarkedSecondOfAWaveEditedAsObjectsStretchedTwice) {
  const char* helpers = std::getenv("XSESSION_HELPERS");
  const char* dump = std::getenv("HOST_DISPLAY_DUMP");
  ASSERT_TRUE(helpers && dump) << "XSESSION_HELPERS and HOST_DISPLAY_DUMP are not set";
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  const std::string wav = gWork + "/tone.wav";
  ProjektInfo* opened = OpenMediaFile(wav.c_str(), 1, 1, nullptr, nullptr, 0);
  ASSERT_NE(opened, nullptr);
  Settle();
  // Options > Project Properties > Destructive Wave Edit Mode switched off.
  ProjektInfo* vip = opened->pi_Type == PROJECT_VIP ? opened : nullptr;
  if (!vip) {
    AfxGetMainWnd()->PostMessage(WM_COMMAND, ID_DESTRUCTIVE_WAVE_EDIT_MODE, 0);
    PumpUntil([&] {
      for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
        if ((v->pi_Status & PS_STANDS_FOR_WAVE) && GetProjectFrame(v)) vip = v;
      return vip != nullptr;
    });
  }
  ASSERT_NE(vip, nullptr) << "the WAV is not shown through a virtual project";
  ProjektInfo* wave = GetVipWaveProject(vip);
  ASSERT_NE(wave, nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  const LONG length = vip->pi_Length;
  ASSERT_EQ(length, 88200);
  // A marker of the arrangement after the second to be stretched.
  trelvo::dsp::AddMarker(vip, 66150, "Verse");
  vip->pi_RangeInfo.ri_Left = 0;
  vip->pi_RangeInfo.ri_Right = 44100;
  RedrawProject(vip);
  Settle();
  const std::string frame = XWindowTitled("^Quarn Trelvo");
  ASSERT_FALSE(frame.empty());
  Xdo("windowactivate --sync " + frame);
  Settle();
  view->SetFocus();
  Settle();
  Shot("marked.png");

  // The dialog's user: Drum Loop Mode and Find Beat Markers, then Smooth,
  // 2.0 typed into the time factor and Tab, OK; each control found where
  // the display shows it.
  DialogUser user;
  bool clicked = true;
  user.Start("^Resampling / Time Stretching / Pitch Shifting", [&](DialogUser& u) {
    const std::string d = u.Window();
    auto where = [&](int id) {
      return Capture("python3 " + std::string(helpers) + "/xsession.py where " + d + " " + dump + " " +
                     std::to_string(id));
    };
    auto click = [&](int id, const char* how = "click 1") {
      const std::string xy = where(id);
      const bool ok = !xy.empty() && xy.find("FAIL") == std::string::npos &&
                      u.Do("mousemove --window " + d + " " + xy + " " + how);
      clicked = clicked && ok;
      return ok;
    };
    click(512);
    click(573);
    Shot("beats-found.png");
    click(463);
    click(163, "click --repeat 3 1");
    u.Do("key --window " + d + " ctrl+a BackSpace");
    u.Do("type --window " + d + " 2.0");
    u.Do("key --window " + d + " Tab");
    Shot("typed.png");
    click(1);
    u.WaitClosed();
  });
  // Effects, then down to its third item, "Resample / Timestretching...".
  std::thread menu([&] {
    Xdo("mousemove --window " + frame + " 258 9 click 1");
    if (!xsession::WaitFor([] { return ShownPopups() == 1; }, 10000)) return;
    Shot("effects-menu.png");
    Xdo("key --window " + frame + " Down Down Down Return");
  });
  PlayListEntry* first = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(first, nullptr);
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  const bool ran = PumpUntil([&] { return vip->pi_UndoSnapshotCount > snapshots; }, 120);
  menu.join();
  user.Join();
  ASSERT_FALSE(user.Window().empty()) << "the menu showed no resampling dialog";
  EXPECT_TRUE(clicked) << "a control of the dialog was not found";
  ASSERT_TRUE(ran) << "the stretch did not run on the objects";
  Settle();
  Shot("stretched.png");

  // The objects: the first second plays a copy twice as long in one of the
  // VIP's own files, the rest of the file follows it unchanged.
  first = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(first, nullptr);
  PlayListEntry* second = NextEntry(first);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->ple_PI, wave) << "the stretched second does not play a copy";
  EXPECT_EQ(first->ple_StartZeit, 0);
  EXPECT_EQ(first->ple_EndZeit, 88200);
  EXPECT_EQ(first->ple_SourceEnd - first->ple_SourceStart, 88200);
  EXPECT_EQ(second->ple_PI, wave);
  EXPECT_EQ(second->ple_StartZeit, 88200);
  EXPECT_EQ(second->ple_EndZeit, 132300);
  EXPECT_EQ(second->ple_SourceStart, 44100);
  EXPECT_EQ(NextEntry(second), nullptr);
  EXPECT_EQ(vip->pi_Length, 132300);
  // The markers: the range's ends put in by the beat search at their new
  // places, the one after the range moved by the second gained.
  const std::vector<LONG> m = Markers(vip);
  EXPECT_TRUE(Has(m, 0) && Has(m, 88200)) << "the range's markers are not at the stretched range's ends";
  EXPECT_TRUE(Has(m, 110250)) << "the marker after the range did not follow";
  EXPECT_FALSE(Has(m, 66150)) << "the marker after the range stayed";

  // Ctrl+Z brings the arrangement before the stretch back, Ctrl+A (Redo)
  // the stretched one.
  Xdo("windowactivate --sync " + frame);
  Settle();
  view->SetFocus();
  Settle();
  auto firstEnd = [&] {
    const PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
    return o ? o->ple_EndZeit : -1;
  };
  // Before the stretch the file played as one object (the command split
  // it at the range).
  Xdo("key --clearmodifiers ctrl+z");
  ASSERT_TRUE(PumpUntil([&] { return vip->pi_Length == 88200; }, 20))
      << "Undo left the project " << vip->pi_Length << " long; snapshots " << snapshots << " then "
      << vip->pi_UndoSnapshotCount << ", at " << vip->pi_UndoPosition;
  Settle();
  Shot("undone.png");
  first = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ple_PI, wave);
  EXPECT_EQ(first->ple_SourceStart, 0);
  EXPECT_EQ(firstEnd(), 88200);
  EXPECT_EQ(NextEntry(first), nullptr);
  // The snapshot before it was taken when the file was opened, before the
  // test's marker: none of the stretch's markers stays.
  EXPECT_FALSE(Has(Markers(vip), 110250) || Has(Markers(vip), 88200)) << "Undo kept the stretch's markers";
  Xdo("key --clearmodifiers ctrl+a");
  ASSERT_TRUE(PumpUntil([&] { return vip->pi_Length == 132300; }, 20)) << "Redo left the project " << vip->pi_Length;
  Settle();
  first = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->ple_PI, wave);
  EXPECT_EQ(firstEnd(), 88200);
  ASSERT_NE(NextEntry(first), nullptr);
  EXPECT_EQ(NextEntry(first)->ple_StartZeit, 88200);
  EXPECT_TRUE(Has(Markers(vip), 110250));

  // S: the arrangement goes back into the WAV.
  Xdo("key --window " + frame + " s");
  ASSERT_TRUE(PumpUntil([&] { return vip->pi_Changes == 0; }, 60)) << "S did not save the project";
  Settle();
  Shot("saved.png");
}

}  // namespace
