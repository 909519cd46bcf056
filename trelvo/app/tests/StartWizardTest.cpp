// The start wizard: when it shows, what each choice does to the start-with-
// recording option, the "Always show on Startup" box, and the tips file
// read one tip at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/StartWizard.h"
#include "trelvo/app/tests/ShellTestSupport.h"
#include "trelvo/arrange/NewVip.h"
#include "trelvo/settings/ProgramSettings.h"

namespace {

class StartWizardTest : public ProfileFixture {
 protected:
  void TearDown() override {
    g_Settings.Flags = savedFlags_;
    ProfileFixture::TearDown();
  }
  DWORD savedFlags_ = g_Settings.Flags;
};

TEST_F(StartWizardTest, EachChoiceSetsOrKeepsTheStartWithRecordingOption) {
  struct Case {
    int choice;
    bool fromStartup;
    bool before;
    bool after;
  };
  const Case cases[] = {
      {0, true, true, false},   // "Close" at start clears it
      {0, false, true, true},   // from the menu it stays
      {3, true, false, true},   // "new project and record window"
      {6, true, true, true},    // the tutorial leaves it
      {6, true, false, false},
      {2, false, true, false},  // the demo project (missing here) clears it
      {5, true, true, false},   // the help clears it
      {1, true, true, false},   // a missing video clears it all the same
      {-1, true, true, true},   // no wizard shown: nothing changes
  };
  for (const Case& c : cases) {
    g_Settings.Flags = c.before ? (g_Settings.Flags | kFlagsStartWithRecording) : (g_Settings.Flags & ~kFlagsStartWithRecording);
    CarryOutWizardChoice(c.choice, c.fromStartup);
    EXPECT_EQ((g_Settings.Flags & kFlagsStartWithRecording) != 0, c.after)
        << "choice " << c.choice << (c.fromStartup ? " at start" : " from the menu");
  }
}

TEST_F(StartWizardTest, ItShowsAtStartUnlessSwitchedOffAndItsBoxSwitchesIt) {
  WriteIniInt("Tip", "StartUp", 1);
  StartWizardChoice = -1;
  EXPECT_EQ(ShowStartWizard(false), 0);
  EXPECT_EQ(StartWizardChoice, -1);
  host::test::TakeDialogRecords();
  // The menu's command shows it anyway; the box starts unticked then, and
  // a choice button ends it with its choice.
  bool ticked = true, demoEnabled = true;
  host::test::PushDialogScript(IDD_START_WIZARD, [&](HWND d) {
    ticked = IsDlgButtonChecked(d, IDC_WIZARD_SHOW_AT_START) == BST_CHECKED;
    demoEnabled = IsWindowEnabled(GetDlgItem(d, IDC_WIZARD_DEMO)) != FALSE;
    CheckDlgButton(d, IDC_WIZARD_SHOW_AT_START, BST_CHECKED);
    host::test::ClickButton(d, IDC_WIZARD_NEW_AND_RECORD);
  });
  EXPECT_EQ(ShowStartWizard(true), 1);
  EXPECT_FALSE(ticked);
  EXPECT_FALSE(demoEnabled) << "no tutorial project beside the program";
  EXPECT_EQ(StartWizardChoice, 3);
  EXPECT_EQ(GetIniInt("Tip", "StartUp", 7), 0u) << "the ticked box shows it at the next start";
  // Shown at start now; unticked and closed, it stays away next time.
  host::test::PushDialogScript(IDD_START_WIZARD, [](HWND d) {
    CheckDlgButton(d, IDC_WIZARD_SHOW_AT_START, BST_UNCHECKED);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShowStartWizard(false), 1);
  EXPECT_EQ(StartWizardChoice, 0);
  EXPECT_EQ(GetIniInt("Tip", "StartUp", 7), 1u);
}

TEST_F(StartWizardTest, TipsComeOneAtATimeSkippingCommentsAndStartAgainAtTheEnd) {
  const std::string tips = dir_ + "/tips.txt";
  std::FILE* f = std::fopen(tips.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("; comment\nFirst tip\n\tindented\n second\nSecond tip\n\n", f);
  std::fclose(f);
  EXPECT_EQ(NextTipFrom(tips), "First tip");
  EXPECT_EQ(NextTipFrom(tips), "Second tip");
  EXPECT_EQ(NextTipFrom(tips), "First tip");
  // Without a file the text says so.
  EXPECT_EQ(NextTipFrom(dir_ + "/none.txt"), "Tips file does not exist in the prescribed directory");
  // A file without any tip line gives the trouble text and ends.
  f = std::fopen(tips.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("; only comments\n\n", f);
  std::fclose(f);
  EXPECT_EQ(NextTipFrom(tips), "Trouble reading the tips file");
}

}  // namespace
