// The main frame's worker messages in the running application: 1141 shows
// an object of the mixer's VIP in the object editor (a pointer that is no
// object of it is ignored), 1147 adds the AUX bus a send is missing, 1143
// reloads the arrangement's skin.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MarkerSprite.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

class FrameMessagesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CloseObjectEditor(nullptr, true);
    // The VIP first: a wave project a VIP uses only hides its window.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (ProjektInfo* p = *it; CFrameWnd* frame = GetProjectFrame(p)) {
        p->pi_Edited = 0;  // nothing to save
        frame->SendMessage(WM_CLOSE, 0, 0);
        host::test::PumpUntilIdle();
      }
  }
  ProjektInfo* Make(LONG kind, const char* name) {
    ProjectParams p{};
    p.pp_Kind = kind;
    p.pp_Channels = kind == PROJECT_VIP ? 2 : 1;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = 4000;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = kind == PROJECT_WAVE ? 1 : 0;
    p.pp_Visible = 1;
    p.pp_TemplateIndex = 6;
    std::strcpy(p.pp_Name, name);
    ProjektInfo* project = CreateProjectThroughCommand(&p);
    if (project) made_.push_back(project);
    return project;
  }
  static LRESULT Send(UINT message, WPARAM w, LPARAM l) {
    LRESULT r = ::SendMessage(GetMainFrameWindow(), message, w, l);
    host::test::PumpUntilIdle();
    return r;
  }
  std::vector<ProjektInfo*> made_;
};

TEST_F(FrameMessagesTest, AnObjectOfTheMixersVipIsShownAndAMissingAuxBusAdded) {
  ProjektInfo* wave = Make(PROJECT_WAVE, "source");
  ProjektInfo* vip = Make(PROJECT_VIP, "mixer vip");
  ASSERT_TRUE(wave && vip);
  GetProjectView(vip)->SetFocus();
  host::test::PumpUntilIdle();
  ASSERT_EQ(GetActiveProject(), vip);
  SampleInfo* second = NextEntry(FirstEntry<SampleInfo>(&vip->pi_Channels));
  ASSERT_NE(second, nullptr);
  SampleInfo* channel = FirstEntry<SampleInfo>(&wave->pi_Channels);
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  ASSERT_NE(o, nullptr);
  o->ple_SI = channel;
  o->ple_PI = wave;
  o->ple_StartZeit = 100;
  o->ple_EndZeit = 2100;
  o->ple_SourceEnd = 2000;
  o->ple_TimeStamp = -1;
  LockSample(channel);
  InsertObjectSorted(o, second);
  // A pointer that is no object of the VIP is ignored; wParam 0 shows nothing.
  int stranger = 0;
  EXPECT_EQ(Send(WM_FRAME_SHOWOBJECT, 1, reinterpret_cast<LPARAM>(&stranger)), 1);
  EXPECT_EQ(GetObjectEditorWindow(), nullptr);
  EXPECT_EQ(Send(WM_FRAME_SHOWOBJECT, 0, reinterpret_cast<LPARAM>(o)), 1);
  EXPECT_EQ(GetObjectEditorWindow(), nullptr);
  EXPECT_EQ(Send(WM_FRAME_SHOWOBJECT, 1, reinterpret_cast<LPARAM>(o)), 1);
  EXPECT_NE(GetObjectEditorWindow(), nullptr);
  EXPECT_EQ(GetObjectEditorObject(), o);
  CloseObjectEditor(nullptr, true);
  host::test::PumpUntilIdle();

  // A send to track 2 of a two-track VIP: one AUX bus is added, once.
  const LONG tracks = vip->pi_Mode;
  EXPECT_EQ(Send(WM_FRAME_ADDAUXBUS, 0, 0), 1);
  EXPECT_EQ(vip->pi_Mode, tracks) << "nothing is missing yet";
  BYTE table[4 + kSendEntryBytes] = {1, 0, 0, 0};
  table[4 + 4] = static_cast<BYTE>(tracks);
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  CopySendTable(&first->si_Effects.te_Sends, table);
  EXPECT_EQ(Send(WM_FRAME_ADDAUXBUS, 0, 0), 1);
  ASSERT_EQ(vip->pi_Mode, tracks + 1);
  SampleInfo* last = first;
  while (NextEntry(last)) last = NextEntry(last);
  EXPECT_NE(last->si_TrackKind & 0x4, 0u) << "the new track is an AUX bus";
  EXPECT_EQ(Send(WM_FRAME_ADDAUXBUS, 0, 0), 1);
  EXPECT_EQ(vip->pi_Mode, tracks + 1);
  // The skin reload keeps the windows as they were.
  EXPECT_EQ(Send(WM_FRAME_RELOADSKIN, 0, 0), 1);
  EXPECT_NE(GetProjectView(vip), nullptr);
}

}  // namespace

namespace {

// The ruler's position marks move over the ruler as sprites: what they
// covered comes back when they move on or are taken off.
TEST_F(FrameMessagesTest, RulerMarksMoveOverTheRulerAndLeaveItAsItWas) {
  ProjektInfo* vip = Make(PROJECT_VIP, "marks vip");
  ASSERT_NE(vip, nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->UpdateWindow();
  host::test::PumpUntilIdle();
  const RECT ruler = view->DisplayControlsOf(0).dc_Ruler;
  ASSERT_GT(ruler.right - ruler.left, 40);
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  const DisplayInfo& di = first->si_Displays[0];
  const LONG span = di.di_LastSample - di.di_FirstSample;
  ASSERT_GT(span, 100);
  HDC dc = ::GetDC(view->m_hWnd);
  auto pixel = [&](LONG x) { return ::GetPixel(dc, x, ruler.bottom - 3); };
  const LONG a = di.di_FirstSample + span / 4, b = di.di_FirstSample + span / 2;
  MoveRulerMarks(view, a, -1);
  const LONG ax = RulerMarkX(view, 0, 0);
  ASSERT_GE(ax, ruler.left);
  EXPECT_EQ(RulerMarkX(view, 0, 1), -1) << "a mark outside the section is not shown";
  EXPECT_EQ(pixel(ax), RGB(0, 128, 0)) << "the play mark is drawn";
  // Where the mark will go, the ruler as it is now.
  MoveRulerMarks(view, b, a);
  const LONG bx = RulerMarkX(view, 0, 0);
  EXPECT_GT(bx, ax);
  EXPECT_EQ(pixel(bx), RGB(0, 128, 0));
  EXPECT_EQ(RulerMarkX(view, 0, 1), ax);
  EXPECT_EQ(pixel(ax), RGB(192, 0, 0)) << "the start mark stands where playback began";
  HideRulerMarks(view);
  EXPECT_EQ(RulerMarkX(view, 0, 0), -1);
  const COLORREF afterA = pixel(ax), afterB = pixel(bx);
  EXPECT_NE(afterA, RGB(192, 0, 0));
  EXPECT_NE(afterB, RGB(0, 128, 0)) << "the ruler under the mark came back";
  // Taken off twice, the ruler stays as it is.
  HideRulerMarks(view);
  EXPECT_EQ(pixel(bx), afterB);
  ::ReleaseDC(view->m_hWnd, dc);
}

}  // namespace
