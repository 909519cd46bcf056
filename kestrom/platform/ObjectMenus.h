// Menus built from the framework's object lists: a menu bar object holds
// menu titles, each with its items (a handler and a number) and submenus.
// The bar is built from the global menu list; a window's menus are merged
// into it while the window is in front and go again when it leaves; popup
// menus are built from any list. A chosen command id is turned back into
// its item, whose handler runs with the item's number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/base/Types.h"

constexpr int16_t kMenuBarObject = 147;
constexpr int16_t kMenuTitleObject = 9;
constexpr int16_t kMenuItemObject = 10;
constexpr int16_t kItemColumnObject = 148;

// Item flags: ask the handler whether the item is enabled, checked; the
// item continues the row of the one before it (item columns).
constexpr uint16_t kAskEnabled = 0x100;
constexpr uint16_t kAskChecked = 0x200;
constexpr uint16_t kContinueRow = 0x400;
// Flags of a title inside an item list: a submenu.
constexpr uint16_t kSubmenuTitle = 0x4400;

// The check slot: the first character of an item's text.
constexpr unsigned char kCheckBlank = 32;
constexpr unsigned char kCheckOff = 160;
constexpr unsigned char kCheckOn = 251;

// Command ids: the global menus, a window's menus, popup menus.
constexpr UINT kGlobalMenuIds = 2000;
constexpr UINT kWindowMenuIds = 6000;
constexpr UINT kPopupMenuIds = 7000;
// The window menus copied into a window's system menu, counted per window;
// a chosen one arrives as WM_SYSCOMMAND (RunSystemMenuCommand).
constexpr UINT kSystemMenuIds = 9000;

// Handlers answer 0x100 + number (enabled?) and 0x200 + number (checked?);
// with the number alone they run.
typedef int32_t (*MenuItemHandler)(int number);

// A key command of an item: modifiers 4 Shift, 8 Control, 0x10 Alt, and a
// virtual key.
struct MenuKeyCommand {
  int modifiers = 0;
  int key = 0;
};

struct MenuObject {
  int16_t type = 0;
  uint16_t flags = 0;
  bool greyed = false;   // bit 15 of an item's type word
  std::string text;      // "display|key|help", with its check slot
  MenuItemHandler handler = nullptr;
  uint8_t number = 0;
  std::vector<MenuObject*> list;  // a bar's titles, a title's items
  const MenuKeyCommand* key = nullptr;
  bool pressed = false;  // a menu bar or button drawn pressed while its popup is open
};

// ---- Texts ---------------------------------------------------------------------------

// The shown text of an item: check slot skipped, up to a tab or "|", a
// bracketed mnemonic "(&X)" dropped, "^0" the product name, the key of its
// key command after a tab, trailing blanks removed; "-" for no text.
std::string MenuItemText(const MenuObject* item);
// "Ctrl+", "Alt+", "Shift+" in that order, then the key's name.
std::string KeyComboText(const MenuKeyCommand& key);

// ---- The bar and the window menus -----------------------------------------------------

// The global menu list (a bar object) the bar is built from.
void SetGlobalMenuList(MenuObject* bar);
// Builds the bar from the global list (ids from kGlobalMenuIds).
HMENU BuildObjectMenuBar();
HMENU ObjectMenuBar();
// Merges the window's menus (a bar object, or null for none) into the bar,
// after taking out those of the window before: a title equal to a global one
// before the Windows menu adds its items there after a separator (the Edit
// menu's take the place of the global ones); others stand before the
// Windows menu. `frame` gets its bar redrawn.
void InstallWindowMenus(HWND frame, MenuObject* windowMenus);
// The menus a program window brings while it is in front (its main view's
// menu bar object; null for none), given by the framework.
extern MenuObject* (*WindowMenuListHook)(HWND window);
// Called where the front program window changes (null: none is in front):
// the bar takes that window's menus.
void FrontWindowMenus(HWND frame, HWND window);
// The window whose menus the bar holds.
HWND MenuWindow();
// Set by the framework while menu work must wait: a front-window change
// then posts one rebuild job, which takes the menus of the window in front
// when it runs.
bool& MenuWorkDeferred();
void RebuildMenusJob(intptr_t frame, intptr_t, intptr_t);
// The shell's open-window command (the window class number in the low 7
// bits of the item number): its items are recorded in the class-count
// table while the bar is built.
extern MenuItemHandler OpenWindowMenuHandler;
// The number of bar builds so far; key commands 751 to 776 are linked to
// their items during the first one only.
int& MenuBuildCounter();
// A separator and the window's menus at the top of its system menu.
void BuildSystemMenu(HWND window, MenuObject* windowMenus);
// Runs the item of `window`'s system menu with that id (false when it is
// none of them).
bool RunSystemMenuCommand(HWND window, UINT id);
// The number of global menus and where the window's menus begin.
int MenuBarCount();
int MdiMenuOffset();

// ---- Popups ---------------------------------------------------------------------------

// A popup of the list at a screen point, owned by `owner`; the choice comes
// later as WM_COMMAND with an id from kPopupMenuIds.
void TrackObjectMenu(MenuObject* list, HWND owner, int x, int y);
// What popups of parameter menus need of the framework: the score
// editor's hook for its own menu list, the current view's id (the sample
// editor's view 4182 has its Undo and Redo texts set), the pressed-state
// redraw of the button that opened a popup, the redraw of a menu bar
// object by regions, and the word that the menu has ended.
struct MenuFrameworkHooks {
  void (*scoreMenus)(MenuObject* list) = nullptr;
  int (*currentViewId)() = nullptr;
  void (*sampleEditorUndoTexts)() = nullptr;
  void (*redrawPressed)(MenuObject* opener) = nullptr;
  void (*redrawBar)(MenuObject* bar, int regions) = nullptr;
  void (*menuEnded)() = nullptr;
};
MenuFrameworkHooks& MenuHooks();
constexpr int kSampleEditorView = 4182;
constexpr int kMenuBarRegions = 0x3000;
// The hooks before a menu of the list opens.
void UpdateMenuHooks(MenuObject* list);
// The object that opened a popup drawn again as released.
void RedrawMenuButton(MenuObject* opener);
// A popup of a parameter menu list at a screen point of the owner: hooks,
// the popup, the opener redrawn, the framework told that the menu ended.
void PopupParamMenu(MenuObject* list, HWND owner, int x, int y);

// The popup built last (until the next one), for its command.
HMENU LastPopupMenu();

// ---- Commands and states --------------------------------------------------------------

// The item of a command id of the bar, the window menus or the last popup.
MenuObject* FindMenuItemById(UINT id);
MenuObject* FindMenuItemByText(const char* text);
// The items of the bar with their command ids: the front window's first,
// then the global ones, each in id order.
std::vector<std::pair<UINT, MenuObject*>> BarMenuItems();
// Runs the item of a command id (the undo step is named after the item);
// false when the id has none.
bool RunMenuCommand(UINT id);
bool RunPopupCommand(UINT id);
void RunMenuItem(MenuObject* item);
// Asks the handlers of a menu's items for their states and shows them.
void UpdateMenuForOpen(HMENU menu);

void SetItemCheck(MenuObject* item, bool on);
void SetItemEnabled(MenuObject* item, bool on);
// Over a list (bars, titles, submenus): the items of the handler (any for
// null) and number (any for 0x8000): 0 uncheck, 1 check, 2 grey, 3 enable.
void MarkMenuItems(MenuObject* list, MenuItemHandler handler, int number, int operation);
// Mode 0 unchecks, 1 checks the item; mode 2 unchecks every item of the
// handler and checks this one.
void MarkMenuItem(MenuObject* list, MenuItemHandler handler, int number, int mode);

// The menu that holds the next-window item (the Windows menu), or null.
HMENU WindowMenuHandle();
// The title object of a menu of the bar (global or the front window's).
MenuObject* FindMenuTitleByMenu(HMENU submenu);
// Shows another text for the Edit menu's item at a position, for a command
// id's item, or the item's own text again (every item for null); the items'
// states stay.
void SetMenuItemText(const char* text, int position);
void SetMenuItemTextById(UINT id, const char* text);
void RefreshMenuItemText(MenuObject* item);

// The Windows menu's title ends in three characters: a blank, '#' when the
// screen-set flag is set (else a blank), and the screen-set digit.
void SetMenuNumberTitle(HWND frame, bool screenSetFlag, int screenSet);

// Menu lists drawn inside windows, in the port's current font. A column
// (type 148) stacks its items: separators 5 pixels high, text items one
// cell (at least 13 pixels); an item flagged kContinueRow stands beside the
// one before it, its text + 12 wide. A row (type 147) puts its titles side
// by side, each as wide as its text, centred in `height` unless `top`; its
// background is a ramp between the bar colours when there is spare height,
// with a separator line at its right end. Both are framed when drawn; with
// `draw` false they only measure. The size taken, and each entry's box.
SIZE DrawItemColumn(const MenuObject* list, int x, int y, bool draw, std::vector<RECT>* boxes = nullptr);
SIZE DrawItemRow(const MenuObject* bar, int x, int y, int height, bool top, bool draw,
                 std::vector<RECT>* boxes = nullptr);
// The two colours of the bar's ramp, top and bottom.
constexpr COLORREF kItemRowTop = RGB(255, 255, 255), kItemRowBottom = RGB(192, 192, 192);

// A triangle pointing down or right inside a box of the port.
void DrawPopupArrow(int x, int y, int width, int height, bool down);
