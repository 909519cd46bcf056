// The focus of project windows in the running application: a click into a
// window makes its project current, and a view that loses the focus closes
// its open time-field editor with the value applied.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

class ViewFocusTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (ProjektInfo* p : made_)
      if (CFrameWnd* frame = GetProjectFrame(p)) {
        frame->SendMessage(WM_CLOSE, 0, 0);
        host::test::PumpUntilIdle();
      }
  }
  ProjektInfo* NewVip(const char* name) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_VIP;
    p.pp_Channels = 2;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = 1000;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Visible = 1;
    p.pp_TemplateIndex = 6;
    std::strcpy(p.pp_Name, name);
    ProjektInfo* project = CreateProjectThroughCommand(&p);
    if (project) made_.push_back(project);
    return project;
  }
  std::vector<ProjektInfo*> made_;
};

TEST_F(ViewFocusTest, AClickActivatesAndLeavingTheViewAppliesItsTimeEditor) {
  ProjektInfo* a = NewVip("focus a");
  ProjektInfo* b = NewVip("focus b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  CVex4View* va = GetProjectView(a);
  CVex4View* vb = GetProjectView(b);
  ASSERT_NE(va, nullptr);
  ASSERT_NE(vb, nullptr);

  vb->SetFocus();
  host::test::PumpUntilIdle();
  EXPECT_EQ(GetActiveProject(), b);
  // The mouse activation makes the clicked project current.
  va->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(va->GetTopLevelParent()->m_hWnd),
                  MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(GetActiveProject(), a);

  va->SetFocus();
  host::test::PumpUntilIdle();
  a->pi_TimeFormat = TF_SAMPLES;
  std::vector<LONG> applied;
  ViewEditorState& editors = va->m_editors;
  editors.applyTime = [&](LONG, LONG, LONG value) { applied.push_back(value); };
  editors.timeEditor = std::make_unique<CSmpteEdit>();
  ASSERT_TRUE(editors.timeEditor->Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 120, 30), va, 256));
  editors.timeEditor->Setup(a, 0, SEF_OWNER_KEYS | SEF_NOTIFY_KEYS, nullptr);
  editors.timeEditor->SetWindowText("2500");
  editors.timeDisplay = 0;
  editors.timeField = 0;
  // Focus into the editor keeps it open; the focus going on to another
  // project's window applies it.
  editors.timeEditor->SetFocus();
  host::test::PumpUntilIdle();
  ASSERT_NE(editors.timeEditor, nullptr);
  EXPECT_TRUE(applied.empty());
  va->SetFocus();
  vb->SetFocus();
  host::test::PumpUntilIdle();
  EXPECT_EQ(editors.timeEditor, nullptr);
  EXPECT_EQ(applied, std::vector<LONG>{2500});
  EXPECT_EQ(GetActiveProject(), b);
}

}  // namespace
