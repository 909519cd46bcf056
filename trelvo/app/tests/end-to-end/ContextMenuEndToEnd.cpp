// The running application on a real X display (run by
// context-menu-end-to-end.sh under Xvfb, bare or with openbox): a virtual
// project with one selected object is shown; a right click on the object
// (X events by xdotool) opens the object menu above the window, captured
// as $E2E_WORK/menu.png; its keys pick "&Lock Objects" from the "&Object"
// submenu, which must lock the object. Then a click into the first time
// edit window, digits typed and Enter must move the cursor there; the
// window is captured as $E2E_WORK/typed.png. Before, the mouse resting on
// the object brings up its tip, captured as $E2E_WORK/tip.png; after, the
// large time display opens with the cursor, $E2E_WORK/timedisplay.png.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "host/afx/Afx.h"
#include "host/kernel/Modules.h"
#include "host/base/Strings.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/ToolTip.h"
#include "trelvo/app/TimeDisplay.h"
#include "trelvo/app/ViewTips.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {

std::string At(POINT p) { return "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y); }

TEST(ContextMenuEndToEnd, ARightClickOnAnObjectOpensItsMenuAndLockLocksIt) {
  const std::string wav = gWork + "/in.wav";
  ProjektInfo* wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  constexpr LONG kRate = 44100;
  ProjektInfo* vip = NewStereoVip("menus.vip", 8);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = FirstEntry<SampleInfo>(&vip->pi_Channels);
  PlayListEntry* o = CreatePlayListEntry("E2E", __LINE__);
  ASSERT_NE(o, nullptr);
  o->ple_PI = wave;
  o->ple_SI = FirstEntry<SampleInfo>(&wave->pi_Channels);
  o->ple_StartZeit = kRate;
  o->ple_EndZeit = 4 * kRate;
  o->ple_SourceEnd = o->ple_RightBorder = 3 * kRate;
  o->ple_TimeStamp = -1;
  o->ple_Flags = OF_SELECTED;
  std::strcpy(o->ple_Name, "Take");
  LockSample(o->ple_SI);
  InsertObjectSorted(o, track);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  struct Unchanged {
    ProjektInfo* p;
    ~Unchanged() {
      p->pi_Changes = 0;
      p->pi_Edited = 0;
      if (CFrameWnd* frame = GetProjectFrame(p)) frame->SendMessage(WM_CLOSE, 0, 0);
    }
  } unchanged{vip};
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  if (CFrameWnd* frame = GetProjectFrame(vip)) frame->ShowWindow(SW_MAXIMIZE);
  SetProjectTimeFormat(vip, TF_SAMPLES, 1);
  view->LayoutProjectView();
  view->Invalidate(FALSE);
  Settle();
  const std::string x = XWindowTitled("menus");
  ASSERT_FALSE(x.empty()) << "no X window shows the project";
  Xdo("windowactivate --sync " + x);
  Settle();

  // The middle of the object, in screen coordinates (those of the X root).
  DisplayInfo& d = track->si_Displays[0];
  POINT onObject{d.di_Left + static_cast<LONG>((2.5 * kRate - d.di_FirstSample) * d.di_Width /
                                               (d.di_LastSample - d.di_FirstSample)),
                 d.di_Top + d.di_Height / 2};
  ClientToScreen(view->m_hWnd, &onObject);

  // Resting on the object brings up its tip (the program's tool-tip window).
  Xdo(At(POINT{onObject.x - 20, onObject.y}));
  Settle();
  Xdo(At(onObject));
  EXPECT_TRUE(PumpUntil([&] {
    CToolTip* tip = GetViewToolTip(view, false);
    return tip && tip->IsTipShown();
  })) << "no tip came up over the object";
  Settle();
  Shot("tip.png");
  if (CToolTip* tip = GetViewToolTip(view, false)) std::ofstream(gWork + "/tip.txt") << tip->GetTipText() << "\n";

  // Resting on the first track's solo button names it.
  const std::vector<TrackHeaderControls>& headers = view->TrackHeaders();
  ASSERT_FALSE(headers.empty());
  const HeaderButton& solo = headers[0].th_Controls[TC_SOLO];
  POINT onSolo{solo.hb_X + solo.hb_Width / 2, solo.hb_Y + solo.hb_Height / 2};
  ClientToScreen(view->m_hWnd, &onSolo);
  Xdo(At(POINT{onSolo.x, onSolo.y + 1}));
  Settle();
  Xdo(At(onSolo));
  EXPECT_TRUE(PumpUntil([&] {
    CToolTip* tip = GetViewToolTip(view, false);
    return tip && tip->IsTipShown() && tip->GetTipText() == "Track 1: Solo";
  })) << "no tip over the solo button: " << GetViewToolTip(view, false)->GetTipText();
  Shot("solo-tip.png");

  // The menu runs its own loop on this thread; the user's side runs beside
  // it: the click, a look at the screen, the keys.
  DialogUser user;
  user.StartOn(x, [&onObject](DialogUser& u) {
    if (!u.Do(At(onObject) + " click 3")) return;
    Shot("menu.png");
    // "o" three times reaches the "&Object" submenu past "&Object Editor"
    // and "C&opy Objects"; Right opens it, "l" picks "&Lock Objects".
    for (const char* key : {"key o", "key o", "key o", "key Right"})
      if (!u.Do(key)) return;
    Shot("submenu.png");
    u.Do("key l");
  });
  EXPECT_TRUE(PumpUntil([&] { return user.Finished() && (o->ple_Flags & OF_LOCKED); }, 20))
      << "the pick did not lock the object";
  user.Join();
  Settle();

  // The cursor typed into the first time edit window (the start field).
  CSmpteEdit* field = GetTimeEditWindow(view, 0, 0);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->IsWindowVisible());
  CRect r;
  field->GetWindowRect(&r);
  const POINT inField{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  Xdo(At(inField) + " click 1");
  Settle();
  Xdo("type --delay 50 66150");
  Settle();
  Xdo("key Return");
  EXPECT_TRUE(PumpUntil([&] { return vip->pi_RangeInfo.ri_Left == 66150 && vip->pi_RangeInfo.ri_Right == 66150; }))
      << "the typed position did not move the cursor: " << vip->pi_RangeInfo.ri_Left;
  view->Invalidate(FALSE);
  Settle();
  Shot("typed.png");
  char shown[64] = "";
  field->GetWindowText(shown, sizeof shown);
  std::ofstream(gWork + "/field.txt") << shown << "\n";

  // The large time display (Window menu command) shows the cursor too.
  gApp.m_pMainWnd->SendMessage(WM_COMMAND, 33140, 0);
  Settle();
  ASSERT_NE(GetTimeDisplayWindow(), nullptr);
  Settle();
  Shot("timedisplay.png");
  std::ofstream(gWork + "/display.txt") << TimeDisplayRowCells(0) << "\n";
  {
    CRect r;
    GetTimeDisplayWindow()->GetWindowRect(&r);
    std::ofstream(gWork + "/geometry.txt") << r.left << " " << r.top << " " << r.right << " " << r.bottom << "\n"
                                           << Capture("xdotool search --name 'Range Time' getwindowgeometry 2>&1")
                                           << "\n";
  }
  gApp.m_pMainWnd->SendMessage(WM_COMMAND, 33140, 0);
  Settle();
  EXPECT_EQ(GetTimeDisplayWindow(), nullptr);
}

}  // namespace
