// Menus built from object lists: item texts, the bar with its command ids
// and the handlers' states, window menus merged and taken out again, popups,
// marks, and the Windows menu's screen-set title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/MenuBar.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/Text.h"
#include "host/user/Paint.h"
#include "host/user/Scripted.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/shell/SettingsWindows.h"

namespace {

std::vector<int> gRan;
int32_t Handler(int n) {
  if (n >= 0x200) return (n & 0xFF) == 2;  // item 2 checked
  if (n >= 0x100) return (n & 0xFF) != 3;  // item 3 greyed
  gRan.push_back(n);
  return 0;
}
int32_t Other(int n) {
  if (n < 0x100) gRan.push_back(100 + n);
  return 1;
}

MenuObject Item(const char* text, int number, MenuItemHandler h = Handler, uint16_t flags = 0) {
  MenuObject o;
  o.type = kMenuItemObject;
  o.text = text;
  o.number = static_cast<uint8_t>(number);
  o.handler = h;
  o.flags = flags;
  return o;
}

std::string MenuText(HMENU menu, UINT position) {
  char text[128] = {};
  GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

std::vector<std::string> Texts(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
  {
    // A popup's state holds its item count in the high byte.
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    out.push_back(!(state & MF_POPUP) && (state & MF_SEPARATOR) ? "-" : MenuText(menu, static_cast<UINT>(i)));
  }
  return out;
}

TEST(MenuItemTextTest, Texts) {
  static const MenuKeyCommand ctrlN{8, 'N'}, all{4 | 8 | 0x10, VK_F5}, shiftLeft{4, VK_LEFT};
  const struct {
    const char* text;
    const MenuKeyCommand* key;
    std::string shown;
  } table[] = {
      {"&New|^N", nullptr, "&New"},
      {" Undo|^Z|Undoes the last action", nullptr, "Undo"},
      {"\xA0Loop", nullptr, "Loop"},
      {"\xFBLoop", nullptr, "Loop"},
      {"Open(&O)...", nullptr, "Open..."},
      {"About ^0...", nullptr, std::string("About ") + kProductTitle + "..."},
      {"Tempo   \tignored", nullptr, "Tempo"},
      {"-", nullptr, "-"},
      {"", nullptr, "-"},
      {"&New", &ctrlN, "&New\tCtrl+N"},
      {"Jump", &all, "Jump\tCtrl+Alt+Shift+F5"},
      {"Back", &shiftLeft, "Back\tShift+Left"},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.text);
    MenuObject o = Item(t.text, 1);
    o.key = t.key;
    EXPECT_EQ(MenuItemText(&o), t.shown);
  }
}

class ObjectMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRan.clear();
    file_ = {Item("&New|^N", 1), Item("&Open...", 2, Handler, kAskChecked), Item("-", 0),
             Item("&Close", 3, Handler, kAskEnabled)};
    edit_ = {Item(" Undo|^Z", 1, Other), Item(" Cut", 2, Other)};
    options_ = {Item("Metronome", 1, Other)};
    windows_ = {Item("Open &Arrange|^1", 1, Other), Item("&Next Window", 0, NextWindowCommand)};
    MakeTitle(fileTitle_, "&File", file_);
    MakeTitle(editTitle_, " &Edit ", edit_);
    MakeTitle(optionsTitle_, " &Options ", options_);
    MakeTitle(windowsTitle_, "&Windows  XXX", windows_);
    global_.type = kMenuBarObject;
    global_.list = {&fileTitle_, &editTitle_, &optionsTitle_, &windowsTitle_};
    SetGlobalMenuList(&global_);
    bar_ = BuildObjectMenuBar();
  }
  static void MakeTitle(MenuObject& title, const char* text, std::vector<MenuObject>& items) {
    title.type = kMenuTitleObject;
    title.text = text;
    title.list.clear();
    for (MenuObject& i : items) title.list.push_back(&i);
  }
  std::vector<MenuObject> file_, edit_, options_, windows_;
  MenuObject fileTitle_, editTitle_, optionsTitle_, windowsTitle_, global_;
  HMENU bar_ = nullptr;
};

TEST_F(ObjectMenusTest, BarWithIdsAndStates) {
  ASSERT_NE(bar_, nullptr);
  EXPECT_EQ(Texts(bar_), (std::vector<std::string>{"&File", "&Edit", "&Options", "&Windows  XXX"}));
  HMENU file = GetSubMenu(bar_, 0);
  EXPECT_EQ(Texts(file), (std::vector<std::string>{"&New", "&Open...", "-", "&Close"}));
  EXPECT_EQ(GetMenuItemID(file, 0), kGlobalMenuIds);
  EXPECT_EQ(GetMenuItemID(file, 3), kGlobalMenuIds + 3);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar_, 1), 0), kGlobalMenuIds + 4);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(file, 0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(file, 3, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_EQ(MenuBarCount(), 4);
  // A command runs its item's handler with the number, and so does a text.
  EXPECT_TRUE(RunMenuCommand(kGlobalMenuIds + 1));
  EXPECT_TRUE(RunMenuCommand(kGlobalMenuIds + 5));
  EXPECT_FALSE(RunMenuCommand(kGlobalMenuIds + 99));
  EXPECT_EQ(gRan, (std::vector<int>{2, 102}));
  EXPECT_EQ(FindMenuItemByText("&Close"), &file_[3]);
  // States follow the handlers when a menu opens.
  file_[1].flags = kAskEnabled;
  file_[1].number = 3;
  UpdateMenuForOpen(file);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED);
}

TEST_F(ObjectMenusTest, WindowMenusMergeAndLeave) {
  std::vector<MenuObject> windowOptions = {Item("Grid", 1, Other), Item("Snap", 2, Other)};
  std::vector<MenuObject> windowEdit = {Item("Select All", 3, Other)};
  std::vector<MenuObject> functions = {Item("Quantize", 4, Other)};
  MenuObject o, e, f, menus;
  MakeTitle(o, " &Options ", windowOptions);
  MakeTitle(e, " &Edit ", windowEdit);
  MakeTitle(f, "F&unctions", functions);
  menus.type = kMenuBarObject;
  menus.list = {&o, &e, &f};
  InstallWindowMenus(nullptr, &menus);
  EXPECT_EQ(Texts(bar_), (std::vector<std::string>{"&File", "&Edit", "&Options", "F&unctions", "&Windows  XXX"}));
  EXPECT_EQ(Texts(GetSubMenu(bar_, 2)), (std::vector<std::string>{"Metronome", "-", "Grid", "Snap"}));
  EXPECT_EQ(Texts(GetSubMenu(bar_, 1)), (std::vector<std::string>{"Select All"}));
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar_, 2), 2), kWindowMenuIds);
  EXPECT_TRUE(RunMenuCommand(GetMenuItemID(GetSubMenu(bar_, 3), 0)));
  EXPECT_FALSE(RunMenuCommand(kGlobalMenuIds + 4));  // the global Edit items are away
  EXPECT_EQ(gRan, (std::vector<int>{104}));

  // Another window in front, without menus: exactly the merged items go and
  // the global Edit items come back.
  InstallWindowMenus(nullptr, nullptr);
  EXPECT_EQ(Texts(bar_), (std::vector<std::string>{"&File", "&Edit", "&Options", "&Windows  XXX"}));
  EXPECT_EQ(Texts(GetSubMenu(bar_, 2)), (std::vector<std::string>{"Metronome"}));
  EXPECT_EQ(Texts(GetSubMenu(bar_, 1)), (std::vector<std::string>{"Undo", "Cut"}));
  EXPECT_TRUE(RunMenuCommand(kGlobalMenuIds + 5));
  EXPECT_FALSE(RunMenuCommand(kWindowMenuIds));
  EXPECT_EQ(gRan, (std::vector<int>{104, 102}));
  // And in again: the same merge.
  InstallWindowMenus(nullptr, &menus);
  EXPECT_EQ(Texts(GetSubMenu(bar_, 2)), (std::vector<std::string>{"Metronome", "-", "Grid", "Snap"}));
  // Items the program puts into a global menu meanwhile (a song in the
  // Windows menu) stay when the merged ones go.
  HMENU options = GetSubMenu(bar_, 2);
  InsertMenu(options, 0, MF_BYPOSITION | MF_STRING, 50, "First");
  AppendMenu(options, MF_STRING, 51, "Song.MSP");
  InstallWindowMenus(nullptr, nullptr);
  EXPECT_EQ(Texts(options), (std::vector<std::string>{"First", "Metronome", "Song.MSP"}));
}

TEST_F(ObjectMenusTest, PopupIdsAndSubmenus) {
  std::vector<MenuObject> inner = {Item("Deep", 7, Other)};
  MenuObject sub;
  MakeTitle(sub, "More", inner);
  sub.flags = kSubmenuTitle;
  std::vector<MenuObject> items = {Item("First", 1, Other)};
  MenuObject popup;
  MakeTitle(popup, "popup", items);
  popup.list.push_back(&sub);
  // Tracking ends at once here (no display); the menu stays for its command.
  PostMessage(nullptr, WM_NULL, 0, 0);
  EndMenu();
  TrackObjectMenu(&popup, nullptr, 10, 10);
  HMENU m = LastPopupMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"First", "More"}));
  EXPECT_EQ(GetMenuItemID(m, 0), kPopupMenuIds);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 1), 0), kPopupMenuIds + 1);
  EXPECT_TRUE(RunMenuCommand(kPopupMenuIds + 1));
  EXPECT_EQ(gRan, (std::vector<int>{107}));
}

TEST_F(ObjectMenusTest, MarksLeaveOneChecked) {
  std::vector<MenuObject> grid = {Item("1/4", 1, Other), Item("1/8", 2, Other), Item("1/16", 3, Other),
                                  Item("Off", 1, Handler)};
  MenuObject title, bar;
  MakeTitle(title, "Grid", grid);
  bar.type = kMenuBarObject;
  bar.list = {&title};
  MarkMenuItems(&bar, Other, 0x8000, 1);
  MarkMenuItem(&bar, Other, 2, 2);
  EXPECT_EQ(static_cast<unsigned char>(grid[0].text[0]), kCheckOff);
  EXPECT_EQ(static_cast<unsigned char>(grid[1].text[0]), kCheckOn);
  EXPECT_EQ(static_cast<unsigned char>(grid[2].text[0]), kCheckOff);
  EXPECT_EQ(grid[3].text, "Off");  // another handler's item is left alone
  EXPECT_EQ(MenuItemText(&grid[1]), "1/8");
  MarkMenuItems(&bar, nullptr, 1, 2);
  EXPECT_TRUE(grid[0].greyed);
  EXPECT_TRUE(grid[3].greyed);
  EXPECT_FALSE(grid[1].greyed);
  MarkMenuItems(&bar, nullptr, 0x8000, 3);
  EXPECT_FALSE(grid[0].greyed);
  MarkMenuItem(&bar, Other, 2, 0);
  EXPECT_EQ(static_cast<unsigned char>(grid[1].text[0]), kCheckOff);
}

TEST_F(ObjectMenusTest, WindowsTitleShowsTheScreenSet) {
  SetMenuNumberTitle(nullptr, true, 3);
  EXPECT_EQ(MenuText(bar_, 3), "&Windows  #3");
  SetMenuNumberTitle(nullptr, false, 7);
  EXPECT_EQ(MenuText(bar_, 3), "&Windows   7");
}

}  // namespace

namespace {

TEST_F(ObjectMenusTest, TheWindowsMenuIsTheOneWithTheNextWindowItem) {
  // Found by its item, not by its title.
  windowsTitle_.text = "&Fenster  XXX";
  bar_ = BuildObjectMenuBar();
  EXPECT_EQ(WindowMenuHandle(), GetSubMenu(bar_, 3));
  SetMenuNumberTitle(nullptr, true, 2);
  EXPECT_EQ(MenuText(bar_, 3), "&Fenster  #2");
  // A Windows menu without room for the number keeps its title.
  windowsTitle_.text = "&Window";
  bar_ = BuildObjectMenuBar();
  SetMenuNumberTitle(nullptr, true, 2);
  EXPECT_EQ(MenuText(bar_, 3), "&Window");
  windows_.pop_back();
  MakeTitle(windowsTitle_, "&Windows  XXX", windows_);
  bar_ = BuildObjectMenuBar();
  EXPECT_EQ(WindowMenuHandle(), nullptr);
}

TEST_F(ObjectMenusTest, ItemTextsChangeAndComeBackWithTheirStates) {
  HMENU edit = GetSubMenu(bar_, 1);
  EnableMenuItem(edit, 0, MF_BYPOSITION | MF_GRAYED);
  SetMenuItemText("Undo Text Font", 0);
  EXPECT_EQ(MenuText(edit, 0), "Undo Text Font");
  EXPECT_TRUE(GetMenuState(edit, 0, MF_BYPOSITION) & MF_GRAYED);
  const UINT cutId = GetMenuItemID(edit, 1);
  SetMenuItemTextById(cutId, "Cut Events");
  EXPECT_EQ(MenuText(edit, 1), "Cut Events");
  EXPECT_EQ(GetMenuItemID(edit, 1), cutId);
  // The item's own text again: one item, then all.
  RefreshMenuItemText(&edit_[1]);
  EXPECT_EQ(MenuText(edit, 1), "Cut");
  EXPECT_EQ(MenuText(edit, 0), "Undo Text Font");
  RefreshMenuItemText(nullptr);
  EXPECT_EQ(MenuText(edit, 0), "Undo");

  // Titles from their menus, the front window's included.
  EXPECT_EQ(FindMenuTitleByMenu(edit), &editTitle_);
  std::vector<MenuObject> functions = {Item("Quantize", 1, Other)};
  MenuObject functionsTitle, windowBar;
  MakeTitle(functionsTitle, "F&unctions", functions);
  windowBar.type = kMenuBarObject;
  windowBar.list = {&functionsTitle};
  InstallWindowMenus(nullptr, &windowBar);
  EXPECT_EQ(FindMenuTitleByMenu(GetSubMenu(bar_, 3)), &functionsTitle);
  InstallWindowMenus(nullptr, nullptr);
  EXPECT_EQ(FindMenuTitleByMenu(GetSubMenu(bar_, 3)), &windowsTitle_);
  EXPECT_EQ(FindMenuTitleByMenu(nullptr), nullptr);
}

int32_t OpenWindow(int n) { return n < 0x100 ? 0 : 1; }

TEST_F(ObjectMenusTest, OpenWindowItemsGoIntoTheClassCountTable) {
  if (TheApp().windowClassCount < 300) TheApp().windowClassCount = 300;
  AllocClassCountTable();
  OpenWindowMenuHandler = OpenWindow;
  windows_ = {Item("Open &Arrange|^1", 9, OpenWindow), Item("Open &Transport", 102, OpenWindow),
              Item("Open &Score", 100, OpenWindow),     Item("Not a window", 5, Other),
              Item("&Next Window", 0, NextWindowCommand)};
  MakeTitle(windowsTitle_, "&Windows  XXX", windows_);
  bar_ = BuildObjectMenuBar();
  OpenWindowMenuHandler = nullptr;
  HMENU windows = GetSubMenu(bar_, 3);
  const ClassCountEntry* arrange = ClassCount(9);
  ASSERT_NE(arrange, nullptr);
  EXPECT_EQ(static_cast<UINT>(arrange->command), GetMenuItemID(windows, 0));
  EXPECT_STREQ(arrange->title, "Open &Arrange|^1");
  EXPECT_EQ(arrange->singleWindow, 0);
  // Class 102 is recorded at 2 as a single-window class.
  const ClassCountEntry* transport = ClassCount(2);
  EXPECT_EQ(static_cast<UINT>(transport->command), GetMenuItemID(windows, 1));
  EXPECT_EQ(transport->singleWindow, 1);
  EXPECT_EQ(ClassCount(102)->command, 0);
  EXPECT_EQ(ClassCount(0)->singleWindow, 1);  // class 100 is single-window too
  EXPECT_EQ(ClassCount(5)->command, 0);       // another handler records nothing
}

TEST_F(ObjectMenusTest, KeyCommandsLinkToTheirItemsAtTheFirstBuildOnly) {
  uint8_t* keys = KeyAssignment(751);
  ASSERT_NE(keys, nullptr);
  const uint8_t saved[kKeyAssignmentSize] = {keys[0], keys[1], keys[2], keys[3], keys[4], keys[5]};
  keys[KeyByte::Key] = 'K';
  keys[KeyByte::Modifiers] = kModControl | kModShift;
  uint8_t* none = KeyAssignment(752);
  const uint8_t savedNone = none[KeyByte::Key];
  none[KeyByte::Key] = 0;
  std::vector<MenuObject> items = {Item("&Key Commands...", 0, KeyCommandsWindowCommand), Item("Plain", 1, Other),
                                   Item("&Preferences...", 0, PreferencesCommand)};
  MakeTitle(windowsTitle_, "&Windows  XXX", items);
  MenuBuildCounter() = 0;
  bar_ = BuildObjectMenuBar();
  EXPECT_GE(MenuBuildCounter(), 12);
  // A command without a key shows none.
  EXPECT_EQ(Texts(GetSubMenu(bar_, 3)),
            (std::vector<std::string>{"&Key Commands...\tCtrl+Shift+K", "Plain", "&Preferences..."}));
  none[KeyByte::Key] = savedNone;
  // Later builds leave items without a key alone.
  std::vector<MenuObject> later = {Item("&Key Commands...", 0, KeyCommandsWindowCommand)};
  MakeTitle(windowsTitle_, "&Windows  XXX", later);
  bar_ = BuildObjectMenuBar();
  EXPECT_EQ(Texts(GetSubMenu(bar_, 3)), (std::vector<std::string>{"&Key Commands..."}));
  std::copy(std::begin(saved), std::end(saved), keys);
}

// The bar follows the front program window: its menus come in while it is
// in front and go when another window (without menus) comes in front.
MenuObject* gArrangeMenus = nullptr;

TEST(FrontWindowMenusTest, TheBarTakesTheMenusOfTheFrontWindow) {
  RegisterWindowClasses();
  if (TheApp().windowClassCount < 300) TheApp().windowClassCount = 300;
  AllocClassCountTable();
  HWND frame = CreateFrameWindow();
  ASSERT_NE(frame, nullptr);
  ShowWindow(frame, SW_SHOW);
  std::vector<MenuObject> functions = {Item("Quantize", 1, Other)};
  MenuObject title, menus;
  title.type = kMenuTitleObject;
  title.text = "F&unctions";
  title.list = {&functions[0]};
  menus.type = kMenuBarObject;
  menus.list = {&title};
  gArrangeMenus = &menus;
  WindowMenuListHook = [](HWND w) -> MenuObject* {
    char text[64] = "";
    GetWindowText(w, text, sizeof text);
    return std::string(text) == "Arrange" ? gArrangeMenus : nullptr;
  };
  auto pump = [] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  };
  HMENU bar = GetMenu(frame);
  const std::vector<std::string> plain = Texts(bar);
  RECT r{20, 20, 320, 220};
  WindowRec* arrange = CreateProgramWindow(0, &r, "Arrange", 9, 0, 0);
  ASSERT_NE(arrange, nullptr);
  pump();
  std::vector<std::string> merged = plain;
  merged.insert(merged.begin() + MenuBar().windowMenuPosition, "F&unctions");  // before the Windows menu
  EXPECT_EQ(Texts(bar), merged);
  EXPECT_EQ(MenuWindow(), arrange->window);
  // The window's menus also stand at the top of its system menu, under ids
  // of their own, and a choice there runs the item.
  HMENU system = GetSystemMenu(arrange->window, FALSE);
  ASSERT_NE(system, nullptr);
  const int systemItems = GetMenuItemCount(system);
  EXPECT_EQ(MenuText(system, 0), "F&unctions");
  EXPECT_TRUE(GetMenuState(system, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(system, 0), 0), kSystemMenuIds);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, MenuBar().windowMenuPosition), 0), kWindowMenuIds);
  gRan.clear();
  SendMessage(arrange->window, WM_SYSCOMMAND, kSystemMenuIds, 0);
  EXPECT_EQ(gRan, (std::vector<int>{101}));
  EXPECT_FALSE(RunMenuCommand(kSystemMenuIds));  // not a bar command
  WindowRec* other = CreateProgramWindow(0, &r, "Other", 4, 0, 0);
  ASSERT_NE(other, nullptr);
  pump();
  EXPECT_EQ(Texts(bar), plain);
  SelectProgramWindow(arrange);
  pump();
  EXPECT_EQ(Texts(bar), merged);
  EXPECT_EQ(GetMenuItemCount(system), systemItems);  // in once
  EXPECT_NE(MenuText(GetSystemMenu(other->window, FALSE), 0), "F&unctions");
  // While the framework defers menu work one job does it later, for the
  // window in front when it runs.
  MenuWorkDeferred() = true;
  SelectProgramWindow(other);
  pump();
  EXPECT_EQ(Texts(bar), merged);
  EXPECT_EQ(PendingJobs(), 1);
  RunJobs();
  EXPECT_EQ(Texts(bar), merged);
  MenuWorkDeferred() = false;
  RunJobs();
  EXPECT_EQ(Texts(bar), plain);
  EXPECT_EQ(PendingJobs(), 0);
  SelectProgramWindow(arrange);
  pump();
  EXPECT_EQ(Texts(bar), merged);
  CloseProgramWindow(arrange);
  pump();
  EXPECT_EQ(Texts(bar), plain);
  CloseProgramWindow(other);
  pump();
  EXPECT_EQ(Texts(bar), plain);
  WindowMenuListHook = nullptr;
  DestroyWindow(frame);
  pump();
}

// Menu lists drawn in a window: the boxes of a column and a row, and what
// lands on the pixels.
class ItemDrawersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = kestrom::testing::MakeTestWindow("ItemDrawerWindow", "items", 10, 10, 400, 240);
    ASSERT_NE(window_, nullptr);
    dc_ = GetDC(window_);
    SetPortDC(dc_, window_);
    TextFont(0);
    RECT all{0, 0, 400, 240};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    SetPortDC(nullptr, nullptr);
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  }
  int Width(const char* text) {
    SIZE size{0, 0};
    GetTextExtentPoint32(dc_, text, static_cast<int>(strlen(text)), &size);
    return size.cx;
  }
  // Whether text left dark pixels in the box.
  bool Inked(const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (GetRValue(GetPixel(dc_, x, y)) < 100) return true;
    return false;
  }
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(ItemDrawersTest, AColumnStacksItemsAndSeparatorsAndContinuesARow) {
  std::vector<MenuObject> items = {Item("&One", 1), Item("-", 0), Item("Two", 2), Item("Three", 3, Handler, kContinueRow),
                                   Item("Four", 4)};
  MenuObject column;
  column.type = kItemColumnObject;
  for (MenuObject& i : items) column.list.push_back(&i);
  std::vector<RECT> boxes;
  const SIZE measured = DrawItemColumn(&column, 20, 10, false, &boxes);
  ASSERT_EQ(boxes.size(), 5u);
  const int cell = std::max(Port().cellHeight, 13);
  EXPECT_EQ(boxes[0].top, 10);
  EXPECT_EQ(boxes[0].bottom, 10 + cell);
  EXPECT_EQ(boxes[0].right - boxes[0].left, Width("One") + 12);  // the mnemonic's '&' is not shown
  EXPECT_EQ(boxes[1].bottom - boxes[1].top, 5);
  EXPECT_EQ(boxes[2].top, 10 + cell + 5);
  // "Three" beside "Two", as wide as its text + 12.
  EXPECT_EQ(boxes[3].left, boxes[2].right);
  EXPECT_EQ(boxes[3].top, boxes[2].top);
  EXPECT_EQ(boxes[3].right - boxes[3].left, Width("Three") + 12);
  EXPECT_EQ(boxes[4].top, boxes[2].bottom);
  EXPECT_EQ(measured.cy, 3 * cell + 5);
  EXPECT_EQ(measured.cx, boxes[3].right - 20);
  EXPECT_EQ(boxes[1].right, 20 + measured.cx);  // a separator spans the column
  // Measuring draws nothing; drawing puts the texts in their boxes and a frame round.
  EXPECT_FALSE(Inked(RECT{0, 0, 400, 240}));
  const SIZE drawn = DrawItemColumn(&column, 20, 10, true);
  EXPECT_EQ(drawn.cx, measured.cx);
  for (size_t i : {0u, 2u, 3u, 4u}) EXPECT_TRUE(Inked(RECT{boxes[i].left + 1, boxes[i].top + 1, boxes[i].right - 1,
                                                            boxes[i].bottom - 1}))
                                        << i;
  EXPECT_EQ(GetPixel(dc_, 19, 9) & 0xFFFFFF, 0u);
  EXPECT_EQ(GetPixel(dc_, 20 + measured.cx, 10 + measured.cy) & 0xFFFFFF, 0u);
}

TEST_F(ItemDrawersTest, ARowPutsTitlesSideBySideCentredOnARamp) {
  std::vector<MenuObject> a = {Item("x", 1)}, b = {Item("y", 2)};
  MenuObject file, edit, bar;
  file.type = edit.type = kMenuTitleObject;
  file.text = "&File";
  file.list = {&a[0]};
  edit.text = " &Edit ";
  edit.list = {&b[0]};
  bar.type = kMenuBarObject;
  bar.list = {&file, &edit};
  TEXTMETRIC tm{};
  GetTextMetrics(dc_, &tm);
  std::vector<RECT> boxes;
  const SIZE size = DrawItemRow(&bar, 10, 20, 40, false, false, &boxes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].right - boxes[0].left, Width("File") + 12);
  EXPECT_EQ(boxes[1].left, boxes[0].right);
  EXPECT_EQ(boxes[1].right - boxes[1].left, Width("Edit") + 12);
  EXPECT_EQ(boxes[0].top, 20 + (40 - tm.tmHeight) / 2);
  EXPECT_EQ(size.cy, 40);
  DrawItemRow(&bar, 10, 20, 40, true, false, &boxes);
  EXPECT_EQ(boxes[0].top, 20);  // at the top with the framework's flag
  DrawItemRow(&bar, 10, 20, 40, false, true);
  // The ramp: lighter at the top than at the bottom; the separator line at the right end.
  const COLORREF topColour = GetPixel(dc_, 12, 21) & 0xFFFFFF, bottomColour = GetPixel(dc_, 12, 59) & 0xFFFFFF;
  EXPECT_GT(GetRValue(topColour), GetRValue(bottomColour));
  EXPECT_EQ(bottomColour, RGB(192, 192, 192) & 0xFFFFFF) << std::hex << bottomColour;
  EXPECT_EQ(GetPixel(dc_, 10 + size.cx - 1, 30) & 0xFFFFFF, GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF);
  EXPECT_TRUE(Inked(RECT{boxes[0].left + 1, 21, boxes[0].right, 59}));
}

// A parameter menu's popup: the hooks before it, the menu shown and its
// choice, the opener drawn released again and the end told.
std::vector<std::string> gHookCalls;
int gViewId = 0;

TEST_F(ObjectMenusTest, AParameterMenuRunsItsHooksAroundThePopup) {
  gHookCalls.clear();
  MenuFrameworkHooks& h = MenuHooks();
  h.scoreMenus = [](MenuObject* list) { gHookCalls.push_back("score " + list->text); };
  h.currentViewId = [] { return gViewId; };
  h.sampleEditorUndoTexts = [] { gHookCalls.push_back("undo texts"); };
  h.redrawPressed = [](MenuObject* o) { gHookCalls.push_back("pressed " + o->text); };
  h.redrawBar = [](MenuObject* o, int regions) {
    gHookCalls.push_back("bar " + std::to_string(o->pressed) + " " + std::to_string(regions));
  };
  h.menuEnded = [] { gHookCalls.push_back("ended"); };
  std::vector<MenuObject> items = {Item("Quantize", 4, Other), Item("Legato", 5, Other)};
  MenuObject button;
  MakeTitle(button, "Functions", items);
  gViewId = 1;
  host::test::ResetScripts();
  HWND owner = kestrom::testing::MakeTestWindow("ParamMenuOwner", "owner", 10, 10, 200, 100);
  host::test::PushMenuAnswer(kPopupMenuIds + 1);
  PopupParamMenu(&button, owner, 10, 10);
  const auto menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].items.size(), 2u);
  EXPECT_EQ(gHookCalls, (std::vector<std::string>{"score Functions", "pressed Functions", "ended"}));
  // The choice arrives as a command of the popup.
  EXPECT_TRUE(RunPopupCommand(kPopupMenuIds + 1));
  EXPECT_EQ(gRan, (std::vector<int>{105}));

  // From a menu bar object in the sample editor's view: its Undo texts are
  // set and the bar is drawn released over its regions.
  gHookCalls.clear();
  MenuObject bar;
  bar.type = kMenuBarObject;
  bar.text = "bar";
  bar.pressed = true;
  bar.list = {&button};
  gViewId = kSampleEditorView;
  host::test::PushMenuAnswer(0);
  PopupParamMenu(&bar, owner, 10, 10);
  EXPECT_EQ(gHookCalls,
            (std::vector<std::string>{"score bar", "undo texts", "bar 0 " + std::to_string(kMenuBarRegions), "ended"}));
  EXPECT_FALSE(bar.pressed);
  host::test::TakeMenuRecords();
  // A window's own menu runs the hooks when it opens; a global one does not.
  gHookCalls.clear();
  gViewId = 1;
  MenuObject windowBar;
  windowBar.type = kMenuBarObject;
  windowBar.list = {&button};
  InstallWindowMenus(nullptr, &windowBar);
  UpdateMenuForOpen(GetSubMenu(bar_, 0));
  EXPECT_TRUE(gHookCalls.empty());
  UpdateMenuForOpen(GetSubMenu(bar_, 3));
  EXPECT_EQ(gHookCalls, std::vector<std::string>{"score Functions"});
  InstallWindowMenus(nullptr, nullptr);
  h = MenuFrameworkHooks{};
  DestroyWindow(owner);
}

}  // namespace
