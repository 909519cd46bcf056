// The program's menus as object lists: the global menus the bar is built
// from ("&File", " &Edit ", " Audio ", " &Options ", "&Transport",
// "&Windows  XXX", "&Help") and the menus that editor windows bring while
// they are in front. Item texts read "display|key|help": the key part
// becomes the item's key command (shown after a tab, run from the
// keyboard), the help part is the status-bar text of the item.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/platform/ObjectMenus.h"

// The global menu list (a bar object), made on first use; its objects live
// for the rest of the run.
MenuObject* ProgramGlobalMenus();
// The title of the global list with this text (null: none).
MenuObject* ProgramMenuTitle(const char* text);
// The Transport menu's title: its first items are the transport table's,
// in its order.
MenuObject* TransportMenuTitle();

// The menus a window of a class brings (null: none): the arrange window's
// " &Edit ", " F&unctions " and " &View ", the score window's " &Edit " and
// " &Options ".
MenuObject* ProgramWindowMenus(int classNumber);
// The sample editor's menu commands (installed by the sample editor).
extern int32_t (*gSampleEditorMenuCommand)(int number);
// Its audition of the selection (key command "Play/Stop Selection").
constexpr int kSampleEditorPlayStop = 21;
// The video player's commands (installed by the video window).
extern int32_t (*gVideoPlayerCommand)(int number);
// Adds to the Help menu one item for each help file found (after a
// separator), each opening its file's help window.
void AppendHelpItems(MenuObject* help);
// The same for a program window (the framework's window menu hook).
MenuObject* ProgramMenusOfWindow(HWND window);

// The key of a key text ("^N", "n*", "^aLEFT", "sHELP", "BS"): modifiers
// 8 Control, 0x10 Alt, 4 Shift; keypad keys by their own virtual keys.
// False (and no key) for an empty or unknown text.
bool ParseMenuKeyText(const char* code, MenuKeyCommand* key);
// The help part of an item's text (null: none).
const char* MenuItemHelpText(const MenuObject* item);

// Command handlers of the menus that have no home of their own yet: 0x100
// asks whether they can run, 0x200 whether they are checked.
int32_t UndoCommand(int flags);
// On the sequence of the front editor window: select all, flip the
// selection, select inside the locators.
int32_t SelectAllCommand(int flags);
int32_t ToggleSelectionCommand(int flags);
int32_t SelectInsideLocatorsCommand(int flags);
// The score window's "Text Font" command: enabled while a score window is
// in front.
int32_t TextFontCommand(int flags);
int32_t AboutCommand(int flags);
