// The program's own menus: the bar's titles and items with their keys and
// help texts, keys that run items, the window menus that the arrange and
// score windows bring and that go again, the open-window items recorded,
// and the score's text style that the Text Font command changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/FontDialogs.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/MenuBar.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/score/ScoreTextStyle.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

std::string Text(HMENU menu, int position) {
  // A popup's state holds its item count in the high byte.
  const UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
  if (!(state & MF_POPUP) && (state & MF_SEPARATOR)) return "-";
  char text[160] = {};
  GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

std::vector<std::string> Texts(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) out.push_back(Text(menu, i));
  return out;
}

// The command id of the item whose shown text (without its key) is `name`.
UINT IdOf(HMENU menu, const std::string& name) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    const std::string t = Text(menu, i);
    if (t.substr(0, t.find('\t')) == name) return GetMenuItemID(menu, i);
  }
  return 0;
}

class ProgramMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheApp().windowClassCount = 40;
    AllocClassCountTable();
    TransportKeysByTable() = false;
    bar_ = BuildMenuBar();
    ASSERT_NE(bar_, nullptr);
  }
  void TearDown() override {
    InstallWindowMenus(nullptr, nullptr);
    TransportKeysByTable() = false;
  }
  HMENU Menu(int position) const { return GetSubMenu(bar_, position); }
  HMENU bar_ = nullptr;
};

TEST_F(ProgramMenusTest, TheBarShowsTheGlobalMenusWithTheirKeys) {
  EXPECT_EQ(Texts(bar_), (std::vector<std::string>{"&File", "&Edit", "Audio", "&Options", "&Transport",
                                                   "&Windows   1", "&Help"}));
  EXPECT_EQ(MenuBar().fileMenu, Menu(0));
  EXPECT_EQ(MenuBar().transportMenu, Menu(4));
  EXPECT_EQ(MenuBar().windowMenu, Menu(5));
  EXPECT_EQ(MenuBar().windowMenuPosition, 5);
  EXPECT_EQ(GetMenuItemID(Menu(0), 0), kGlobalMenuIds);
  // Quit anchors the recent files.
  EXPECT_EQ(MenuBar().recentAnchor, IdOf(Menu(0), "&Quit"));

  const struct {
    int menu;
    std::string shown;
  } items[] = {
      {0, "&New\tCtrl+N"},
      {0, "&Revert to Saved"},
      {1, "Undo\tCtrl+Z"},
      {4, "Record\tNum-*"},
      {4, "Record Toggle\tSpace"},
      {4, "Play\t0"},
      {4, "Cycle"},
      {4, "Fast Rewind\tCtrl+Alt+Left"},
      {4, "Send discrete Note Offs (Panic)\tShift+Help"},
      {5, "Open &Arrange\tCtrl+1"},
      {5, "Open Event &List\tCtrl+2"},
      {6, std::string("&About ") + kProductTitle + "..."},
  };
  for (const auto& c : items) {
    const std::vector<std::string> texts = Texts(Menu(c.menu));
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.shown), texts.end()) << c.shown;
  }
  // The transport table's items come first, in its order.
  int count = 0;
  const TransportMenuItem* table = TransportMenu(&count);
  for (int i = 0; i < count; ++i) EXPECT_EQ(MenuCommandFor(GetMenuItemID(Menu(4), i)), table[i].handler) << i;
}

// The Help menu gets an item per help file found; each opens its file.
TEST_F(ProgramMenusTest, TheHelpMenuHasAnItemForEachHelpFile) {
  const std::string folder = host::test::MakeTempFolder("help-menu") + "/";
  host::test::WriteWholeFile(folder + "kestrom 7 English.HLP", "Getting started");
  ResetHelpFiles(folder);
  MenuObject help;
  help.type = kMenuTitleObject;
  AppendHelpItems(&help);
  ASSERT_EQ(help.list.size(), 2u);
  EXPECT_EQ(MenuItemText(help.list[0]), "-");
  const MenuObject* item = help.list[1];
  EXPECT_EQ(MenuItemText(item), "kestrom 7 Help");
  EXPECT_STREQ(MenuItemHelpText(item), "Shows the help file");
  ASSERT_EQ(item->handler, HelpMenuCommand);
  EXPECT_EQ(item->handler(0x100 | item->number), 1);  // its file exists
  // Without help files the menu keeps only its own items.
  ResetHelpFiles(folder + "none/");
  MenuObject bare;
  AppendHelpItems(&bare);
  EXPECT_TRUE(bare.list.empty());
  ResetHelpFiles("");
  std::filesystem::remove_all(folder);
}

TEST_F(ProgramMenusTest, HelpTextsAndKeysOfTheItems) {
  const UINT newId = IdOf(Menu(0), "&New"), arrange = IdOf(Menu(5), "Open &Arrange"),
             play = IdOf(Menu(4), "Play"), cascade = IdOf(Menu(5), "&Cascade");
  ASSERT_TRUE(newId && arrange && play && cascade);
  EXPECT_STREQ(MenuItemHelp(newId), "Creates a new song");
  EXPECT_STREQ(MenuItemHelp(cascade), "Arranges the windows one behind the other");
  EXPECT_EQ(MenuItemHelp(IdOf(Menu(4), "Record Toggle")), nullptr);

  EXPECT_EQ(MenuCommandForKey('N', kMenuKeyControl, false), newId);
  EXPECT_EQ(MenuCommandForKey('1', kMenuKeyControl, false), arrange);
  EXPECT_EQ(MenuCommandForKey('N', 0, false), 0u);
  EXPECT_EQ(MenuCommandForKey(VK_NUMPAD0, 0, true), play);
  // While the key-command table assigns the transport's keys, its menu
  // leaves them to the table.
  TransportKeysByTable() = true;
  EXPECT_EQ(MenuCommandForKey(VK_NUMPAD0, 0, true), 0u);
  EXPECT_EQ(MenuCommandForKey('N', kMenuKeyControl, false), newId);
}

TEST_F(ProgramMenusTest, TheOpenWindowItemsAreRecordedByClass) {
  const ClassCountEntry* arrange = ClassCount(9);
  ASSERT_NE(arrange, nullptr);
  EXPECT_EQ(static_cast<UINT>(arrange->command), IdOf(Menu(5), "Open &Arrange"));
  EXPECT_EQ(arrange->singleWindow, 0);
  ASSERT_NE(ClassCount(1), nullptr);
  EXPECT_EQ(static_cast<UINT>(ClassCount(1)->command), IdOf(Menu(5), "Open Event &List"));
}

TEST_F(ProgramMenusTest, WindowMenusComeAndGoWithTheFrontWindow) {
  const std::vector<std::string> edit = Texts(Menu(1)), options = Texts(Menu(3));
  ASSERT_EQ(edit.front(), "Undo\tCtrl+Z");

  // The arrange window: its Edit items stand in place of the global ones,
  // Functions and View before the Windows menu.
  InstallWindowMenus(nullptr, ProgramWindowMenus(9));
  EXPECT_EQ(Texts(bar_), (std::vector<std::string>{"&File", "&Edit", "Audio", "&Options", "&Transport", "F&unctions",
                                                   "&View", "&Windows   1", "&Help"}));
  EXPECT_EQ(Texts(Menu(1)), (std::vector<std::string>{"Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
                                                      "&Paste\tCtrl+V", "Paste at original Position", "Clear\tDel",
                                                      "-", "Select", "Scroll To Selection", "-", "Quantize again",
                                                      "De-Quantize"}));
  HMENU select = GetSubMenu(Menu(1), 8);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(Text(select, 0), "Select &All\tCtrl+A");
  EXPECT_GE(GetMenuItemID(select, 0), kWindowMenuIds);
  EXPECT_EQ(MenuCommandFor(GetMenuItemID(select, 0)), SelectAllCommand);
  EXPECT_EQ(Texts(Menu(3)), options);

  // The score window: its Options items after a separator in the global
  // Options menu; the arrange window's menus are gone.
  InstallWindowMenus(nullptr, ProgramWindowMenus(8));
  EXPECT_EQ(GetMenuItemCount(bar_), 7);
  std::vector<std::string> merged = options;
  merged.push_back("-");
  merged.push_back("Text &Font...");
  EXPECT_EQ(Texts(Menu(3)), merged);
  const UINT textFont = IdOf(Menu(3), "Text &Font...");
  EXPECT_EQ(MenuCommandFor(textFont), TextFontCommand);
  EXPECT_STREQ(MenuItemHelp(textFont), "The font of the score's texts");

  // No window: the global menus as they were.
  InstallWindowMenus(nullptr, nullptr);
  EXPECT_EQ(Texts(Menu(1)), edit);
  EXPECT_EQ(Texts(Menu(3)), options);
  EXPECT_EQ(GetMenuItemCount(bar_), 7);
}

TEST_F(ProgramMenusTest, ItemsWithoutTheirWindowOrSongCannotRun) {
  // No front window and no song.
  UpdateMenuItems(Menu(1));
  for (const char* name : {"Undo", "Select &All"})
    EXPECT_TRUE(GetMenuState(Menu(1), IdOf(Menu(1), name), MF_BYCOMMAND) & MF_GRAYED) << name;
  EXPECT_EQ(TextFontCommand(kAskEnabled), 0);
  EXPECT_EQ(SelectAllCommand(0), 0);
  EXPECT_EQ(UndoCommand(0), 0);
  UpdateMenuItems(Menu(0));
  EXPECT_FALSE(GetMenuState(Menu(0), IdOf(Menu(0), "&New"), MF_BYCOMMAND) & MF_GRAYED);
}

TEST(ScoreTextStyleTest, TheTextFontChoiceBecomesTheScoresTextStyle) {
  InstallScoreTextStyle();
  const OutputFontKey before = ScoreTextStyle();
  // Faces are numbered once; a new face joins the list.
  const int times = ScoreFontNumber("times new roman");
  EXPECT_EQ(times, 0);
  EXPECT_EQ(ScoreFontNumber(""), -1);

  std::string face;
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [&](HWND d) {
    HWND list = GetDlgItem(d, IDC_FONT_FACES);
    const LRESULT last = SendMessage(list, LB_GETCOUNT, 0, 0) - 1;
    ASSERT_GE(last, 0);
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(last), 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_FONT_FACES, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    char text[64] = "";
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(text));
    face = text;
    SetDlgItemText(d, IDC_FONT_SIZE, "24");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  UpdateQueue().clear();
  ASSERT_TRUE(ChooseTextFont());
  const OutputFontKey after = ScoreTextStyle();
  ASSERT_FALSE(face.empty());
  EXPECT_EQ(after.fontNumber, ScoreFontNumber(face.c_str()));
  ASSERT_NE(ScoreFontName(after.fontNumber), nullptr);
  EXPECT_EQ(*ScoreFontName(after.fontNumber), face);
  EXPECT_NE(after, before);
  EXPECT_GT(after.size, before.size);
  EXPECT_STREQ(UndoLabel(), "Text Font");
  bool posted = false;
  for (const auto& m : UpdateQueue()) posted = posted || m.code == kTextFontUpdate;
  EXPECT_TRUE(posted);
  host::test::ResetScripts();
  ScoreTextStyle() = before;
}

}  // namespace
