// The view and song commands: the display mode a view kind switches, the
// option bit, the song's sync flag and the queries without a song.
#include <gtest/gtest.h>

#include "kestrom/editors/ViewCommands.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

class ViewCommandsTest : public kestrom::testing::SongTest {};

TEST_F(ViewCommandsTest, TheModeOfAViewKindSwitchesOnAndOff) {
  struct Case {
    uint16_t classWord;
    uint8_t options;
    int mode;
  };
  const Case cases[] = {
      {0x0001, 0, 0x46}, {0x2081, 0, 0x46}, {0x0002, 0, 0x20}, {0x0008, 0, 0x88}, {0x0010, 0, 0x60},
      {0x0004, 0, 0},    {0x7049, 0, 0x60},    {0x009C, 0x20, 42}, {0x009C, 0, 0},
  };
  for (const Case& c : cases) {
    WindowClassRec view;
    view.classWord = c.classWord;
    view.optionByte = c.options;
    EXPECT_EQ(ViewModeOfKind(&view), c.mode) << std::hex << c.classWord;
    EXPECT_EQ(ToggleViewModeOf(&view, 0), c.mode ? 1 : 0);
    EXPECT_EQ(view.viewMode, c.mode) << std::hex << c.classWord;
  }
  // Above 11 the mode goes off; the checked query says whether it is on.
  WindowClassRec view;
  view.classWord = 0x0002;
  view.viewMode = 12;
  EXPECT_EQ(ToggleViewModeOf(&view, 0x200), 1);
  ToggleViewModeOf(&view, 0);
  EXPECT_EQ(view.viewMode, 0);
  EXPECT_EQ(ToggleViewModeOf(&view, 0x200), 0);
  ToggleViewModeOf(&view, 0);
  EXPECT_EQ(view.viewMode, 0x20);
  // Views of kind 0x1010 reset their second mode word.
  WindowClassRec second;
  second.classWord = 0x1010;
  second.secondMode = 7;
  ToggleViewModeOf(&second, 0);
  EXPECT_EQ(second.viewMode, 0x60);
  EXPECT_EQ(second.secondMode, -1);
  EXPECT_EQ(ToggleViewModeOf(nullptr, 0x100), 0);
}

TEST_F(ViewCommandsTest, TheOptionBitIsCheckedWhileClear) {
  WindowClassRec view;
  view.optionByte = 0x21;
  EXPECT_EQ(ToggleViewOptionOf(&view, 0x200), 1);
  ToggleViewOptionOf(&view, 0);
  EXPECT_EQ(view.optionByte, 0x25);
  EXPECT_EQ(ToggleViewOptionOf(&view, 0x200), 0);
  ToggleViewOptionOf(&view, 0);
  EXPECT_EQ(view.optionByte, 0x21);
}

TEST_F(ViewCommandsTest, TheSyncFlagFollowsTheSecondOption) {
  uint8_t* song = Song();
  EXPECT_EQ(ToggleSongSyncFlag(0x100), 1);
  EXPECT_EQ(ToggleSongSyncFlag(0x200), 0);
  UpdateQueue().clear();
  EXPECT_EQ(ToggleSongSyncFlag(0), 1);
  EXPECT_EQ(song[kSyncFlagField], 1);
  EXPECT_EQ(song[kSyncSavedFlagsField], 1);
  EXPECT_EQ(ToggleSongSyncFlag(0x200), 1);
  // With the second option the command works on bit value 2.
  song[kSyncSecondOptionField] = 1;
  EXPECT_EQ(ToggleSongSyncFlag(0x200), 0);
  ToggleSongSyncFlag(0);
  EXPECT_EQ(song[kSyncFlagField], 3);
  EXPECT_EQ(song[kSyncSavedFlagsField], 3);
}

TEST(ViewCommandsWithoutSongTest, EverythingIsDisabled) {
  for (auto command : {ToggleSongSyncFlag, ToggleScreensetFlag, OpenWindowClass5, ToggleWindow2081, OpenEditorCommand,
                       ToggleWindowOfClass}) {
    EXPECT_EQ(command(0x100), 0);
    EXPECT_EQ(command(0), 0);
  }
}

}  // namespace
