// The click settings sheet: its controls show the song's click notes and
// settings and write what the user changes into the song's click object,
// and nothing once the song it was opened for is no longer the current one.
#include <gtest/gtest.h>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Dialogs.h"
#include "kestrom/platform/ParamDialogs.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/shell/ClickSheet.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (IsModelessDialogMessage(&m) || IsSheetMessage(&m)) continue;
    DispatchMessage(&m);
  }
}

// The controls of the page in the order they are made.
constexpr int kPlaying = 101, kDivisionSounds = 112, kBeatNote = 109, kDivisionVelocity = 116;

class ClickSheetTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    CompleteEnvironment();
    frame_ = kestrom::testing::MakeTestWindow("ClickSheetFrame", "frame", 0, 0, 400, 300);
    TheApp().frame = frame_;
  }
  void TearDown() override {
    CloseAllSheets();
    Pump();
    TheApp().frame = nullptr;
    DestroyWindow(frame_);
    SongTest::TearDown();
  }
  HWND frame_ = nullptr;
};

TEST_F(ClickSheetTest, TheSheetWritesTheClickNotesIntoItsSong) {
  uint8_t* click = SongClickObject(Block());
  ASSERT_NE(click, nullptr);
  Block()[kSongClickSettings] = kClickWhileRecording;
  HWND sheet = OpenClickSheet(Block());
  ASSERT_NE(sheet, nullptr);
  Pump();
  HWND page = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  ASSERT_NE(page, nullptr);
  // The song's values: division off, the notes at 37.
  EXPECT_EQ(IsDlgButtonChecked(page, kPlaying), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page, kDivisionSounds), BST_UNCHECKED);
  EXPECT_EQ(SendDlgItemMessage(page, kBeatNote, CB_GETCURSEL, 0, 0), 37);
  SendDlgItemMessage(page, kPlaying, BM_CLICK, 0, 0);
  SendDlgItemMessage(page, kDivisionSounds, BM_CLICK, 0, 0);
  SendDlgItemMessage(page, kBeatNote, CB_SETCURSEL, 39, 0);
  SendMessage(page, WM_COMMAND, MAKEWPARAM(kBeatNote, CBN_SELCHANGE),
              reinterpret_cast<LPARAM>(GetDlgItem(page, kBeatNote)));
  // A click at the far end of the division's velocity bar: the top.
  HWND bar = GetDlgItem(page, kDivisionVelocity);
  ASSERT_NE(bar, nullptr);
  RECT r{};
  GetClientRect(bar, &r);
  POINT end{r.right - 1, 5};
  ClientToScreen(bar, &end);
  SetCursorPos(end.x, end.y);
  auto* record = static_cast<ParamPage*>(ParamSheetOf(ClickSheetList())->Page(0)->GetUserData());
  ParamItemCallback(kItemClicked, record, kDivisionVelocity, reinterpret_cast<INT_PTR>(page));
  Pump();
  EXPECT_EQ(Block()[kSongClickSettings], kClickWhileRecording | kClickWhilePlaying);
  EXPECT_FALSE(ReadClickNote(click, ClickField::Division).Off());
  EXPECT_EQ(ReadClickNote(click, ClickField::Beat).note, 39);
  EXPECT_EQ(ReadClickNote(click, ClickField::Division).velocity, 127);
  EXPECT_EQ(ReadClickNote(click, ClickField::Bar).velocity, 112);  // left as it was
  // The song is closed: the open sheet changes nothing any more.
  ClearCurrentSong();
  SendDlgItemMessage(page, kDivisionSounds, BM_CLICK, 0, 0);
  Pump();
  EXPECT_FALSE(ReadClickNote(click, ClickField::Division).Off());
  // Without a click object there is no sheet.
  EXPECT_EQ(OpenClickSheet(nullptr), nullptr);
}

}  // namespace
