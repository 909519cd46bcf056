// The Effects menu on a virtual project in the running application: its
// entries are on while an object is selected, and "Remove DC Offset" takes
// the offset out of the selected object's span of its source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

// Projects created through Make are remembered in made_, so that TearDown can close them even when
// an assertion ends the test early.
class OfflineObjectsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Newest first: the virtual project, whose object refers to the wave project, closes before
    // that wave project does.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (ProjektInfo* p = *it; CFrameWnd* frame = GetProjectFrame(p)) {
        // With both change marks at zero, the project no longer counts as edited when WM_CLOSE
        // arrives.
        p->pi_Edited = 0;
        p->pi_Changes = 0;
        frame->SendMessage(WM_CLOSE, 0, 0);
        host::test::PumpUntilIdle();
      }
  }
  // Returns null if the command creates no project, and then nothing is recorded for TearDown. The
  // name must fit pp_Name with its terminating zero, since strcpy checks no length.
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
  std::vector<ProjektInfo*> made_;
};

// The entry of the id in the menu or its pop-ups, with the pop-up that holds it.
bool FindEntry(HMENU menu, UINT id, HMENU* holder, std::string* text) {
  // Depth-first search; the first match wins. On false, holder and text are left as they were.
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      if (FindEntry(sub, id, holder, text)) return true;
      // An item that opens a pop-up has no command id of its own to compare.
      continue;
    }
    if (::GetMenuItemID(menu, i) != id) continue;
    char t[256] = "";
    ::GetMenuString(menu, static_cast<UINT>(i), t, sizeof t, MF_BYPOSITION);
    *holder = menu;
    *text = t;
    return true;
  }
  return false;
}

TEST_F(OfflineObjectsTest, RemoveDcOffsetFromTheMenuWorksOnTheSelectedObject) {
  ProjektInfo* wave = Make(PROJECT_WAVE, "offset source");
  ProjektInfo* vip = Make(PROJECT_VIP, "offset vip");
  ASSERT_TRUE(wave && vip);
  // The source: 300 and 700 by turns, a mean of 500.
  SampleInfo* channel = FirstEntry<SampleInfo>(&wave->pi_Channels);
  ASSERT_NE(channel, nullptr);
  VPointer* w = CreatePointer(channel, 0, VP_WRITE, __FILE__, __LINE__, 0);
  // Each write moves the pointer on by one sample, so even positions get 300 and odd ones 700.
  for (LONG i = 0; i < 4000; ++i) WriteSample(w, (i % 2) ? 700.0f : 300.0f);
  FreeVPointer(w, __FILE__, __LINE__);
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  ASSERT_NE(o, nullptr);
  o->ple_SI = channel;
  o->ple_PI = wave;
  // Both spans are 1000 samples long: 100 to 1100 in the virtual project plays 1000 to 2000 of the
  // source. An even count holds as many 300s as 700s, so the span's mean is exactly 500.
  o->ple_StartZeit = 100;
  o->ple_EndZeit = 1100;
  o->ple_SourceStart = 1000;
  o->ple_SourceEnd = 2000;
  o->ple_LeftBorder = 1000;
  o->ple_RightBorder = 2000;
  o->ple_TimeStamp = -1;
  LockSample(channel);
  InsertObjectSorted(o, FirstEntry<SampleInfo>(&vip->pi_Channels));
  // The focus makes the virtual project the active one, which the assertion below confirms before
  // the menu is used.
  GetProjectView(vip)->SetFocus();
  host::test::PumpUntilIdle();
  ASSERT_EQ(GetActiveProject(), vip);

  HWND frame = GetMainFrameWindow();
  HMENU holder = nullptr;
  std::string text;
  ASSERT_TRUE(FindEntry(::GetMenu(frame), 33197, &holder, &text)) << "no Remove DC Offset entry";
  EXPECT_EQ(text, "Remove DC &Offset");
  // Entry states are refreshed when a pop-up is about to open, so each check first sends that
  // message for the pop-up holding the entry.
  auto grey = [&] {
    ::SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(holder), 0);
    return (::GetMenuState(holder, 33197, MF_BYCOMMAND) & MF_GRAYED) != 0;
  };
  EXPECT_TRUE(grey()) << "on without a selected object";
  o->ple_Flags |= OF_SELECTED;
  EXPECT_FALSE(grey());
  ::SendMessage(frame, WM_COMMAND, 33197, 0);
  host::test::PumpUntilIdle();
  // The object's span has lost its mean of 500; the rest of the source kept it.
  VPointer* r = CreatePointer(channel, 0, 0, __FILE__, __LINE__, 0);
  std::vector<float> after(4000);
  for (float& v : after) v = ReadSample(r);
  FreeVPointer(r, __FILE__, __LINE__);
  // 999 and 2000 are the neighbours just outside the span; its end is exclusive.
  for (LONG i : {0L, 999L, 2000L, 3999L}) EXPECT_EQ(after[static_cast<size_t>(i)], (i % 2) ? 700.0f : 300.0f) << i;
  // 300 - 500 = -200 at even positions and 700 - 500 = 200 at odd ones.
  for (LONG i : {1000L, 1001L, 1500L, 1999L}) EXPECT_EQ(after[static_cast<size_t>(i)], (i % 2) ? 200.0f : -200.0f) << i;
  EXPECT_EQ(o->ple_PI, wave);
}

}  // namespace
