// Resources of a module: string tables, dialog templates, menus, accelerator
// tables, cursors, icons, bitmaps and custom resources, declared in code
// tables by each program and found by number or name through the platform's
// resource functions. A null module means the program itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/user/Messages.h"

// Resource types.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)

namespace host {

struct StringEntry {
  UINT id;
  const char* text;
};

struct DialogItem {
  const char* className;  // "BUTTON", "STATIC", "EDIT", ...
  const char* text;
  int id;
  short x, y, cx, cy;  // dialog units
  DWORD style;         // WS_CHILD is implied
  DWORD exStyle = 0;
};

struct DialogResource {
  int id = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string caption;
  std::string font;  // face name; empty: the system font
  WORD pointSize = 8;
  std::vector<DialogItem> items;
  std::string name;  // a named template (then id is 0)
  DWORD exStyle = 0;
};

// A menu item of a menu template: a command (id), a separator (MF_SEPARATOR
// in flags) or a pop-up with its own items.
struct MenuItemResource {
  std::string text;
  UINT id = 0;
  UINT flags = 0;  // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_HELP, ...
  std::vector<MenuItemResource> popup;
};

struct MenuResource {
  int id = 0;
  std::string name;
  std::vector<MenuItemResource> items;
};

struct AcceleratorEntry {
  BYTE fVirt;  // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
  WORD key;
  WORD cmd;
};

struct AcceleratorResource {
  int id = 0;
  std::string name;
  std::vector<AcceleratorEntry> entries;
};

// A cursor: 1-bit masks with rows padded to 16 bits (as for CreateCursor).
struct CursorResource {
  int id = 0;
  int width = 32, height = 32;
  int hotX = 0, hotY = 0;
  std::vector<BYTE> andMask;
  std::vector<BYTE> xorMask;
};

// An icon: 32-bit pixels 0xAARRGGBB, rows top-down (alpha 0 is transparent).
struct IconResource {
  int id = 0;
  std::string name;
  int width = 32, height = 32;
  std::vector<uint32_t> pixels;
};

// The style of a modal dialog with a caption and a close box.
constexpr DWORD kModalDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// A dialog template in the programs' dialog font (MS Sans Serif, 8 points),
// without items yet.
DialogResource MakeDialogResource(int id, const char* caption, DWORD style, short cx, short cy);

// Registration (safe during static initialisation); a later entry with the
// same number or name replaces an earlier one.
void RegisterStringTable(HINSTANCE module, const StringEntry* entries, size_t count);
void RegisterDialog(HINSTANCE module, const DialogResource& dialog);
void RegisterMenu(HINSTANCE module, const MenuResource& menu);
void RegisterAccelerators(HINSTANCE module, const AcceleratorResource& table);
void RegisterCursor(HINSTANCE module, const CursorResource& cursor);
void RegisterIcon(HINSTANCE module, const IconResource& icon);
// Any other resource as bytes, by type and number or name ("TEXT", "INI",
// RT_BITMAP for a packed DIB, RT_RCDATA, ...).
void RegisterRawResource(HINSTANCE module, LPCSTR type, LPCSTR name, std::vector<BYTE> bytes);

// Look-ups by MAKEINTRESOURCE number or by name (names compare without
// regard to case, "#123" stands for number 123); null when missing.
const DialogResource* FindDialogResource(HINSTANCE module, LPCSTR name);
const MenuResource* FindMenuResource(HINSTANCE module, LPCSTR name);
const AcceleratorResource* FindAcceleratorResource(HINSTANCE module, LPCSTR name);
const CursorResource* FindCursorResource(HINSTANCE module, LPCSTR name);
const IconResource* FindIconResource(HINSTANCE module, LPCSTR name);
// The text of a string-table entry, or null.
const char* FindString(HINSTANCE module, UINT id);

}  // namespace host

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size);

// Custom resources: a handle for the resource, its bytes (LoadResource and
// LockResource give the same address, which stays valid for the whole run)
// and their count.
HRSRC FindResource(HINSTANCE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HINSTANCE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
