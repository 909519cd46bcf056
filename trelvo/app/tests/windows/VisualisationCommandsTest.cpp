// The visualisation windows through the main frame's commands: the window
// menu's toggle that remembers which were open, the settings commands on the
// window active last with their rules, the setup files and the window's
// own right-button menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/NumberDialog.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/tests/MenuItemState.h"
#include "trelvo/skin/OsciWindows.h"

// Sends menu command ids to the frame of the one running application, then checks the window
// count, the OsciSettings records and the menu item states. The application and its records
// outlive each test, so the fixture closes the windows and resets the records before a test, and
// closes the windows again after it. Dialogs and popup menus open inside a command, so their
// answers must be queued before the command is sent. The settings pointer a test takes from the
// last window is read again after each command to see its effect.
extern CVex4App gApp;

namespace {

class VisualisationCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = dynamic_cast<CMainFrame*>(gApp.m_pMainWnd);
    ASSERT_NE(frame_, nullptr);
    CloseFloatingWindows();
    host::test::PumpUntilIdle();
    // The windows are closed and the queue is drained first, so no open window is left while its
    // record is reset. The second loop clears the open bit whatever the defaults hold; otherwise
    // the toggle could find windows to bring back and the count of 1 would fail.
    for (int i = 0; i < kOsciRecords; ++i) GetOsciRecord(i) = DefaultOsciSettings(i);
    for (int i = 0; i < kOsciRecords; ++i) GetOsciRecord(i).OsciFlags &= ~OSCI_FLAG_OPEN;
    dir_ = host::test::MakeTempFolder("osci");
  }
  void TearDown() override {
    CloseFloatingWindows();
    host::test::PumpUntilIdle();
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void Command(UINT id) {
    frame_->SendMessage(WM_COMMAND, id, 0);
    host::test::PumpUntilIdle();
  }
  // Asks the frame for the item's state along the command routing, without running the command;
  // the handler leaves enabled and checked in the returned ItemState.
  ItemState Update(UINT id) {
    ItemState ui(id);
    frame_->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui;
  }
  // Call this before the command that opens the number dialog. The script runs after this function
  // has returned, so it captures its own copy of the text.
  static void Type(const char* value) {
    const std::string v = value;
    host::test::PushDialogScript(IDD_NUMBER_INPUT, [v](HWND d) {
      SetDlgItemText(d, IDC_NUMBER_VALUE, v.c_str());
      host::test::ClickButton(d, IDOK);
    });
  }
  CMainFrame* frame_ = nullptr;
  std::string dir_;
};

TEST_F(VisualisationCommandsTest, TheWindowEntryOpensClosesAndReopensWhatWasOpen) {
  EXPECT_EQ(Update(33275).checked, 0);
  Command(33275);
  ASSERT_EQ(CountOsciWindows(), 1);
  // Taken before the second window opens, because GetLastOsciWindow then returns the new one.
  HWND first = GetLastOsciWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(Update(33275).checked, 1);
  Command(33838);
  ASSERT_EQ(CountOsciWindows(), 2);
  RECT a{}, b{};
  GetWindowRect(first, &a);
  GetWindowRect(GetLastOsciWindow(), &b);
  EXPECT_EQ(b.left - a.left, 15);
  EXPECT_EQ(b.top - a.top, 15);
  // Closed through the entry, both are remembered as open ...
  Command(33275);
  EXPECT_EQ(CountOsciWindows(), 0);
  EXPECT_TRUE(GetOsciRecord(0).OsciFlags & OSCI_FLAG_OPEN);
  EXPECT_TRUE(GetOsciRecord(1).OsciFlags & OSCI_FLAG_OPEN);
  EXPECT_FALSE(GetOsciRecord(2).OsciFlags & OSCI_FLAG_OPEN);
  // ... and come back together.
  Command(33275);
  EXPECT_EQ(CountOsciWindows(), 2);
}

TEST_F(VisualisationCommandsTest, SettingsCommandsChangeTheActiveWindowUnderTheirRules) {
  // Without a window the settings commands do nothing and are greyed.
  EXPECT_FALSE(Update(33713).enabled);
  Command(33713);
  Command(33275);
  OsciSettings* s = GetLastOsciSettings();
  ASSERT_NE(s, nullptr);
  // The kinds exclude each other: picking 33708 checks it and leaves 33710 unchecked.
  Command(33708);
  EXPECT_EQ(s->OsciType, 0);
  EXPECT_EQ(Update(33708).checked, 1);
  EXPECT_EQ(Update(33710).checked, 0);
  EXPECT_FALSE(Update(33735).enabled) << "logarithmic frequencies belong to the spectra";
  EXPECT_TRUE(Update(32997).enabled) << "the trace colour belongs to the scope";
  Command(33711);
  EXPECT_TRUE(Update(33735).enabled);
  const LONG flags = s->OsciFlags;
  Command(33713);
  // The XOR leaves just the bits that changed, so this also proves that no other flag was touched.
  EXPECT_EQ(s->OsciFlags ^ flags, OSCI_FLAG_GRID);
  Command(33739);
  EXPECT_EQ(s->OsciFlags & OSCI_CHANNEL_MASK, 0x300);
  Command(33738);
  EXPECT_EQ(s->OsciFlags & OSCI_CHANNEL_MASK, 0);
  Command(33729);
  EXPECT_EQ(s->OsciFlags & (OSCI_FLAG_AVERAGE | OSCI_FLAG_POWER), OSCI_FLAG_POWER);
  Command(33727);
  EXPECT_EQ(s->OsciFlags & (OSCI_FLAG_AVERAGE | OSCI_FLAG_POWER), 0);
  Command(33714);
  EXPECT_EQ(s->OsciPeakMax, 6);
  Command(33717);
  EXPECT_EQ(s->OsciPeakMin, -90);
  Command(33848);
  EXPECT_EQ(s->OsciPeakHold, -1);
  // "Show peak hold" is checked while the no-hold bit is clear.
  EXPECT_EQ(Update(33839).checked, 1);
  Command(33839);
  EXPECT_EQ(Update(33839).checked, 0);
  // Quick decay with the slow interval: the decay stays above it.
  Command(33734);
  EXPECT_EQ(s->OsciPeakDecay, 1000);
  Command(33850);
  EXPECT_EQ(s->OsciPeakHoldDownDecay, 1100);
  Command(33732);
  Command(33851);
  EXPECT_EQ(s->OsciPeakHoldDownDecay, 868);
  // The bands are kept within 5..500.
  struct Band {
    const char* typed;
    LONG stored;
  };
  for (const Band& b : {Band{"3", 5}, Band{"900", 500}, Band{"64", 64}}) {
    Type(b.typed);
    Command(33863);
    EXPECT_EQ(s->OsciAnalyzerBands, b.stored) << b.typed;
  }
  // Typed times are shown x1.152 and stored x0.868; 0 holds for ever.
  Type("1152");
  // 1152 x 0.868 is 999.936, so the stored 1000 needs rounding; cutting off the fraction would
  // give 999.
  Command(33853);
  EXPECT_EQ(s->OsciPeakHoldDownDecay, 1000);
  Type("0");
  Command(33843);
  EXPECT_EQ(s->OsciPeakHold, -1);
  Command(33837);
  EXPECT_EQ(s->OsciPeakMin, -60) << "Reset all";
  EXPECT_EQ(s->OsciPeakHoldDownDecay, 868);
}

TEST_F(VisualisationCommandsTest, SetupFilesKeepTheSettingsAndTheMenuComesOnTheRightButton) {
  Command(33275);
  OsciSettings* s = GetLastOsciSettings();
  ASSERT_NE(s, nullptr);
  s->OsciPeakMin = -30;
  // Three different bytes, so a swapped colour channel would show after loading.
  s->OsciWaveColor = 0x123456;
  host::test::FileDialogAnswer answer;
  answer.files = {dir_ + "/mine.txt"};
  host::test::PushFileDialogAnswer(answer);
  Command(33860);
  const std::string saved = dir_ + "/mine.vis";
  ASSERT_TRUE(std::filesystem::exists(saved)) << "the extension is forced";
  // Both values are overwritten so that only a real load can bring back -30 and 0x123456.
  s->OsciPeakMin = -90;
  s->OsciWaveColor = 0;
  answer.files = {saved};
  host::test::PushFileDialogAnswer(answer);
  Command(33859);
  EXPECT_EQ(s->OsciPeakMin, -30);
  EXPECT_EQ(s->OsciWaveColor, 0x123456u);
  host::test::TakeFileDialogRecords();
  // The window's right button offers its menu; the pick reaches the frame.
  const LONG flags = s->OsciFlags;
  // Drops earlier records, so the menu examined below comes from this click.
  host::test::TakeMenuRecords();
  host::test::PushMenuAnswer(33712);
  SendMessage(GetLastOsciWindow(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
  host::test::PumpUntilIdle();
  EXPECT_EQ(s->OsciFlags ^ flags, OSCI_FLAG_BOLD);
  const auto menus = host::test::TakeMenuRecords();
  ASSERT_FALSE(menus.empty());
  // Stays false if the menu lacks the entry, so a missing item fails as well as an unchecked one.
  bool checkedKind = false;
  for (const auto& item : menus.back().items)
    if (item.id == 33710) checkedKind = (item.flags & MF_CHECKED) != 0;
  EXPECT_TRUE(checkedKind) << "the menu shows the window's kind";
}

}  // namespace
