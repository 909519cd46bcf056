// Draw modes and colours: the draw mode a project gets, the draw mode page
// keeping the edits of both modes, and the colour presets written as ".col"
// files (read back here and by Python's configparser), loaded, restored and
// deleted from their own folder only.
#include "trelvo/arrange/DrawModeSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/store/GlobalInfo.h"

namespace {

// Runs the draw mode and colour dialogs and the preset file functions against the process-wide
// g_Settings and g_Colors, which SetUp saves and TearDown puts back. Presets go below a program
// folder made under dir_. A dialog test queues its script before it calls EditDrawModes or
// EditColorSetup, because the script runs while that call is open and has to close the dialog with
// a button.
class DrawModeSetupTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    host::test::ResetScripts();
    savedSettings_ = g_Settings;
    savedColors_ = g_Colors;
    folder_ = dir_ + "/program/";
    std::filesystem::create_directories(folder_);
    trelvo::test::SetFoldersProgramFolder(folder_);
  }
  void TearDown() override {
    trelvo::test::SetFoldersProgramFolder("");
    g_Settings = savedSettings_;
    g_Colors = savedColors_;
    // The object size sets are computed from g_Settings, so putting the words back alone would
    // leave the sizes of the last test's words behind.
    DeriveObjectSizeSets();
    host::test::ResetScripts();
    ArrangeFixture::TearDown();
  }
  // The script is put between double quotes on a command line, so it may use single quotes only.
  // The captured output keeps the newline of print, which is why the expected text below ends in
  // one.
  static std::string Python(const std::string& script) {
    return Capture("/usr/bin/python3 -c \"" + script + "\"");
  }
  std::string folder_;
  ProgramSettings savedSettings_{};
  DisplayColors savedColors_{};
};

TEST_F(DrawModeSetupTest, SetDrawModeReducesAndLimitsTheMode) {
  ProjektInfo* vip = MakeVip(1);
  ASSERT_NE(vip, nullptr);
  // Modes 2 and 3 become 0 and 1, yet 100 gives 1 although it is even, so the low bit alone does
  // not decide: values too large end at 1 and negative ones at 0.
  const struct {
    LONG in, out;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {5, 1}, {-1, 0}, {-3, 0}, {100, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(SetDrawMode(vip, c.in), c.out) << c.in;
    EXPECT_EQ(vip->pi_DrawMode, c.out) << c.in;
  }
  // For a project standing for a wave the mode lies 2 higher, so 1 comes back as 3.
  vip->pi_Status |= PS_STANDS_FOR_WAVE;
  EXPECT_EQ(SetDrawMode(vip, 1), 3);
  EXPECT_EQ(SetDrawMode(nullptr, 1), 0);
}

TEST_F(DrawModeSetupTest, ThePageKeepsTheEditsOfBothModesAndOkStoresThem) {
  ProjektInfo* vip = MakeVip(1);
  ASSERT_NE(vip, nullptr);
  vip->pi_DrawMode = 0;
  // 84293203 is 0x5063653, with bit 0x80000 clear, and 528402 is 0x81012, with 0x80000 and 0x2
  // set. The click on 1215 therefore sets a bit in the first word and the click on 1202 clears one
  // in the second.
  g_Settings.ObjectDef1 = 84293203;
  g_Settings.ObjectDef2 = 528402;
  host::test::PushDialogScript(IDD_DRAW_MODE, [](HWND d) {
    EXPECT_EQ(SendDlgItemMessage(d, IDC_DRAWMODE_LIST, LB_GETCURSEL, 0, 0), 0) << "the active mode is shown";
    // Mode 1: "Large Object Handles" on; mode 2: "Object Name" off.
    host::test::ClickButton(d, 1215);
    // LB_SETCURSEL sends no LBN_SELCHANGE to the parent, so the script sends the notification
    // itself; without it the page would not learn of the new selection.
    SendDlgItemMessage(d, IDC_DRAWMODE_LIST, LB_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_DRAWMODE_LIST, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_DRAWMODE_LIST)));
    EXPECT_EQ(IsDlgButtonChecked(d, 1215), BST_CHECKED) << "mode 2 has large handles";
    host::test::ClickButton(d, 1202);
    SendDlgItemMessage(d, IDC_DRAWMODE_LIST, LB_SETCURSEL, 0, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_DRAWMODE_LIST, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_DRAWMODE_LIST)));
    EXPECT_EQ(IsDlgButtonChecked(d, 1215), BST_CHECKED) << "the edit of mode 1 was kept";
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(EditDrawModes(vip), IDOK);
  EXPECT_EQ(g_Settings.ObjectDef1, 84293203u | 0x80000u);
  EXPECT_EQ(g_Settings.ObjectDef2, 528402u & ~0x2u);
  EXPECT_EQ(g_ObjectSizeSets[0][2], 8) << "the handle sizes follow";
  EXPECT_EQ(g_ObjectSizeSets[0][3], 12);

  host::test::PushDialogScript(IDD_DRAW_MODE, [](HWND d) {
    host::test::ClickButton(d, 1201);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(EditDrawModes(vip), IDCANCEL);
  EXPECT_EQ(g_Settings.ObjectDef1, 84293203u | 0x80000u) << "Cancel keeps the words";
}

TEST_F(DrawModeSetupTest, APresetFileHoldsEveryKeyInOrderAndConfigparserReadsIt) {
  DisplayColors c = g_Colors;
  c.BackGround = RGB(1, 2, 3);
  c.OsciBackColor = RGB(9, 8, 7);
  const std::string file = ColourPresetFolder() + "mine.col";
  ASSERT_TRUE(SaveColorScheme(&c, nullptr, file.c_str()));
  // configparser lowercases keys by default; optionxform = str keeps their case, and the sections
  // keep file order, so the first and last key can be checked.
  const std::string keys = Python(
      "import configparser; p = configparser.RawConfigParser(); p.optionxform = str; p.read('" + file +
      "'); print(list(p['Colors'])[0], list(p['Colors'])[-1], len(p['Colors']), len(p['Colors_P0']), "
      "p['Colors']['BackGround'], p['Colors_P0']['OsciBackColor'], 'Window' in p['Colors'])");
  // Colours are written as decimal COLORREF values, red in the low byte: RGB(1, 2, 3) is 197121.
  EXPECT_EQ(keys, "BackGround TimeWindowFont 19 6 " + std::to_string(RGB(1, 2, 3)) + " " +
                      std::to_string(RGB(9, 8, 7)) + " True\n");
  DisplayColors back{};
  LoadColorScheme(&back, file.c_str());
  EXPECT_EQ(back.BackGround, RGB(1, 2, 3));
  EXPECT_EQ(back.OsciBackColor, RGB(9, 8, 7));
  EXPECT_EQ(back.Window, 0u) << "Window is written, never read";
  EXPECT_EQ(ListColourPresets(), (std::vector<std::string>{"mine"}));
}

TEST_F(DrawModeSetupTest, APresetWithoutTheVisualisationSectionKeepsThoseColours) {
  const std::string file = ColourPresetFolder() + "main.col";
  // Only two keys of one section are in this file, written as key = value with spaces around the
  // sign, which the loader has to accept.
  Python("import configparser; p = configparser.RawConfigParser(); p.optionxform = str; p['Colors'] = "
         "{'Grid': '255', 'RubberBands': '65280'}; p.write(open('" + file + "', 'w'))");
  DisplayColors c = g_Colors;
  c.OsciWaveColor = RGB(1, 1, 1);
  const COLORREF background = c.BackGround;
  LoadColorScheme(&c, file.c_str());
  EXPECT_EQ(c.Grid, 255u);
  EXPECT_EQ(c.RubberBands, 65280u);
  EXPECT_EQ(c.OsciWaveColor, RGB(1, 1, 1));
  EXPECT_EQ(c.BackGround, background);
}

TEST_F(DrawModeSetupTest, DeletingAPresetStaysInsideThePresetFolder) {
  const std::string outside = folder_ + "victim.col";
  std::ofstream(outside) << "[Colors]\n";
  const std::string inside = ColourPresetFolder() + "victim.col";
  std::ofstream(inside) << "[Colors]\n";
  // The folder part of the name is dropped, so this deletes victim.col in the preset folder.
  EXPECT_TRUE(DeleteColourPreset("../victim"));
  EXPECT_FALSE(std::filesystem::exists(inside));
  EXPECT_TRUE(std::filesystem::exists(outside)) << "a name with a folder cannot reach out";
  EXPECT_FALSE(DeleteColourPreset(".."));
  EXPECT_EQ(ColourPresetFile("a\\b\\c"), ColourPresetFolder() + "c.col");
}

TEST_F(DrawModeSetupTest, RestoreLastAndCancelBringBackTheOpeningColours) {
  const COLORREF opening = g_Colors.Grid;
  for (const char* name : {"one", "two"}) {
    DisplayColors c = g_Colors;
    c.Grid = name[0] == 'o' ? RGB(1, 0, 0) : RGB(2, 0, 0);
    ASSERT_TRUE(SaveColorScheme(&c, nullptr, (ColourPresetFolder() + name + ".col").c_str()));
  }
  auto choose = [](HWND d, int index) {
    SendDlgItemMessage(d, IDC_COLOR_PRESETS, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_COLOR_PRESETS, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_COLOR_PRESETS)));
  };
  COLORREF afterTwo = 0, restored = 0;
  host::test::PushDialogScript(IDD_COLOR_SETUP, [&](HWND d) {
    EXPECT_EQ(SendDlgItemMessage(d, IDC_COLOR_PRESETS, LB_GETCOUNT, 0, 0), 2);
    choose(d, 0);
    choose(d, 1);
    afterTwo = g_Colors.Grid;
    host::test::ClickButton(d, IDC_COLOR_RESTORE_LAST);
    restored = g_Colors.Grid;
    // A preset is chosen again because after Restore Last the opening colour is already back, and
    // Cancel would have nothing to undo.
    choose(d, 0);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(EditColorSetup(), IDCANCEL);
  EXPECT_EQ(afterTwo, RGB(2, 0, 0)) << "a chosen preset applies at once";
  EXPECT_EQ(restored, opening);
  EXPECT_EQ(g_Colors.Grid, opening) << "Cancel puts the old colours back";
}

}  // namespace
