// The main frame's mode commands: toggled mouse modes come back to the
// mode they replaced, object modes and grid styles are kept, and the
// toolbar commands of the classic style refuse with the program's message.
#include <gtest/gtest.h>

#include "host/user/Scripted.h"
#include "trelvo/app/FrameCommands.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ColourDialog.h"
#include "trelvo/arrange/TimeGrid.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/app/TimeDisplay.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/StoreFixture.h"

#include <cstring>

namespace {

// The commands under test write process-wide globals, so the fixture copies the settings, the
// previous mouse mode and the grid style before a test and puts them back after it. The display
// colours are not among the copies; a test that changes them has to save and restore them itself.
class FrameCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Settings;
    savedPrevious_ = g_PreviousMouseMode;
    savedGrid_ = g_GridLineStyle;
    // Taking the records also empties them, so a test counts only the message boxes its own
    // commands raise.
    host::test::TakeMessageBoxRecords();
  }
  void TearDown() override {
    g_Settings = saved_;
    g_PreviousMouseMode = savedPrevious_;
    g_GridLineStyle = savedGrid_;
  }
  ProgramSettings saved_;
  LONG savedPrevious_ = 0, savedGrid_ = 0;
};

// Each row sets only the starting mouse mode. The remembered previous mode carries over from row
// to row, so a row holds only if its own commands record the mode they replace.
TEST_F(FrameCommandsTest, AToggledMouseModeComesBackToTheModeItReplaced) {
  const struct {
    LONG start;
    std::vector<UINT> commands;
    LONG end;
  } rows[] = {
      {MOUSE_OBJECTS, {33302, 33302}, MOUSE_OBJECTS},          // zoom twice
      {MOUSE_OBJECTS, {33302, 33578, 33578}, MOUSE_OBJECTS},   // zoom is never the previous mode
      {MOUSE_RANGES, {33578, 33578}, MOUSE_RANGES},            // cut twice
      {MOUSE_OBJECTS, {33137, 33137}, MOUSE_OBJECTS},          // draw volume
      {MOUSE_OBJECTS, {33198}, MOUSE_OBJECTS | MOUSE_SCRUB_BIT},
      {MOUSE_OBJECTS, {33198, 33198}, MOUSE_OBJECTS},          // the scrub bit off again
      {MOUSE_OBJECTS, {33010}, MOUSE_RANGES},
      {MOUSE_RANGES, {33351}, 2054},
  };
  // Traced for the second row: 33302 goes from objects to zoom, the first 33578 goes from zoom to
  // cut, and the second 33578 leaves cut. It lands on objects, not zoom, because the remembered
  // mode was still objects when cut began.
  for (const auto& r : rows) {
    g_Settings.MouseMode = r.start;
    for (UINT id : r.commands) RunFrameCommand(id);
    EXPECT_EQ(g_Settings.MouseMode, r.end) << r.start << " after " << r.commands.size() << " commands";
  }
  // Zoom also sets the wave projects' range mode.
  g_Settings.MouseModeWave = 16;
  // The range mode starts at 16, so a result of 1 can only come from the command.
  RunFrameCommand(33302);
  EXPECT_EQ(g_Settings.MouseModeWave, 1);
}

TEST_F(FrameCommandsTest, ObjectModesGridStylesAndTheToolbarStyle) {
  RunFrameCommand(33670);
  EXPECT_EQ(g_Settings.ObjectMode, 16);
  RunFrameCommand(32895);
  EXPECT_EQ(g_GridLineStyle, 4);
  RunFrameCommand(33363);
  EXPECT_EQ(g_GridLineStyle, 5);

  // Classic style: the button editor refuses with message 358.
  RunFrameCommand(33512);
  // This empties the records again, so the count of two further down covers the toolbar style
  // boxes alone.
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("only possible with the new flat toolbar style"), std::string::npos);
  // Change Toolbar Style: Cancel keeps the bit, OK flips it.
  const DWORD before = g_Settings.Flags2 & kFlags2FlatToolbars;
  // The answer has to be queued before the command runs, because the box is answered while
  // RunFrameCommand is still executing.
  host::test::PushMessageBoxAnswer(IDCANCEL);
  RunFrameCommand(33517);
  EXPECT_EQ(g_Settings.Flags2 & kFlags2FlatToolbars, before);
  host::test::PushMessageBoxAnswer(IDOK);
  RunFrameCommand(33517);
  EXPECT_NE(g_Settings.Flags2 & kFlags2FlatToolbars, before);
  boxes = host::test::TakeMessageBoxRecords();
  // The cancelled run and the confirmed run each show the question, hence two records.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].text.find("changes the toolbar style"), std::string::npos);
}

}  // namespace

namespace {

// The colour commands edit their display colour; Cancel or the same colour
// leaves it.
TEST_F(FrameCommandsTest, TheColourCommandsKeepTheConfirmedColour) {
  // The whole colour set is copied because the loop overwrites one field after another.
  const DisplayColors saved = g_Colors;
  const struct {
    UINT id;
    // A pointer to member lets one loop pair each command number with the colour it must edit, so
    // a command wired to the wrong field fails in its own row.
    COLORREF DisplayColors::*field;
  } rows[] = {{32930, &DisplayColors::ForeGround},       {32965, &DisplayColors::Grid},
              {32992, &DisplayColors::RubberBands},      {33233, &DisplayColors::PanoramaRubberBands},
              {33002, &DisplayColors::BackGround},       {33707, &DisplayColors::Envelopes},
              {33591, &DisplayColors::VipBackground},    {33594, &DisplayColors::VipBackgroundTransparent},
              {33595, &DisplayColors::VipBackgroundCrossFade}, {33720, &DisplayColors::SelectedObjectColor},
              {33721, &DisplayColors::SelectedObjectColor2}, {33722, &DisplayColors::BackGround2},
              {33723, &DisplayColors::VipBackground2},   {33741, &DisplayColors::DlgBackGround},
              {33742, &DisplayColors::HighlightCrossFadeBackGround}};
  for (const auto& r : rows) {
    ASSERT_TRUE(IsFrameCommand(r.id)) << r.id;
    // The known start colour makes both outcomes visible: if Cancel were ignored, the red typed
    // below would turn up as 200 instead of 1.
    g_Colors.*r.field = RGB(1, 2, 3);
    host::test::DialogAnswer cancel;
    cancel.button = IDCANCEL;
    cancel.texts = {{IDC_COLOUR_RED, "200"}};
    host::test::PushDialogAnswer(0, cancel);
    RunFrameCommand(r.id);
    EXPECT_EQ(g_Colors.*r.field, RGB(1, 2, 3)) << r.id << " cancelled";
    host::test::DialogAnswer ok;
    // Three different values show up swapped channels as well as a lost one. The button is left at
    // its default, which has to count as confirming.
    ok.texts = {{IDC_COLOUR_RED, "10"}, {IDC_COLOUR_GREEN, "20"}, {IDC_COLOUR_BLUE, "30"}};
    host::test::PushDialogAnswer(0, ok);
    RunFrameCommand(r.id);
    EXPECT_EQ(g_Colors.*r.field, RGB(10, 20, 30)) << r.id;
  }
  g_Colors = saved;
}

// Reset all colours: the table's defaults, and objects in the old default
// colours take the new ones while objects of their own colours keep them.
class ResetColoursTest : public StoreFixture {};

TEST_F(ResetColoursTest, DefaultColouredObjectsTakeTheNewDefaults) {
  const DisplayColors saved = g_Colors;
  const COLORREF savedText = g_TimeDisplayTextColor;
  // Resetting first puts the table's defaults into g_Colors, where they can be copied as the
  // expected values. The assignments that follow then play the part of the old defaults.
  ResetColorDefaults();
  const DisplayColors defaults = g_Colors;
  g_Colors.ForeGround = RGB(1, 1, 1);
  g_Colors.BackGround = RGB(2, 2, 2);
  g_Colors.Grid = RGB(3, 3, 3);
  // This colour is kept outside g_Colors, yet the command must reset it too, to the table's
  // TimeWindowFont.
  g_TimeDisplayTextColor = RGB(4, 4, 4);
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 1000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_TemplateIndex = 6;
  std::strcpy(params.pp_Name, "colours");
  ProjektInfo* vip = CreateProjekt(&params);
  ASSERT_NE(vip, nullptr);
  SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels);
  PlayListEntry* plain = CreatePlayListEntry("TEST", __LINE__);
  PlayListEntry* own = CreatePlayListEntry("TEST", __LINE__);
  // The first object matches both old defaults. The second matches only the background, which
  // shows that the two colours are judged separately: its foreground stays RGB(9, 9, 9) while its
  // background takes the new default.
  plain->ple_ForeColor = RGB(1, 1, 1);
  plain->ple_BackColor = RGB(2, 2, 2);
  own->ple_ForeColor = RGB(9, 9, 9);
  own->ple_BackColor = RGB(2, 2, 2);
  own->ple_StartZeit = 500;
  // Both objects must hang in the project's first track before the command runs, since it finds
  // them through the project.
  AddListTail(&t->si_Objects, plain, &t->si_ObjectCount);
  AddListTail(&t->si_Objects, own, &t->si_ObjectCount);
  ASSERT_TRUE(IsFrameCommand(33588));
  RunFrameCommand(33588);
  EXPECT_EQ(g_Colors.Grid, defaults.Grid);
  EXPECT_EQ(g_TimeDisplayTextColor, defaults.TimeWindowFont);
  EXPECT_EQ(plain->ple_ForeColor, defaults.ForeGround);
  EXPECT_EQ(plain->ple_BackColor, defaults.BackGround);
  EXPECT_EQ(own->ple_ForeColor, RGB(9, 9, 9));
  EXPECT_EQ(own->ple_BackColor, defaults.BackGround);
  DeleteProjekt(vip);
  // Both globals are put back only after the last check has read them.
  g_Colors = saved;
  g_TimeDisplayTextColor = savedText;
}

}  // namespace
