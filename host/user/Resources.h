// Resources of a module: string tables and dialog templates, declared in
// code tables by each program and found by number through the platform's
// resource functions. A null module means the program itself.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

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
};

struct DialogResource {
  int id = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string caption;
  std::string font;  // face name; empty: the system font
  WORD pointSize = 8;
  std::vector<DialogItem> items;
};

// Registration (safe during static initialisation); a later entry with the
// same number replaces an earlier one.
void RegisterStringTable(HINSTANCE module, const StringEntry* entries, size_t count);
void RegisterDialog(HINSTANCE module, const DialogResource& dialog);
// The template of a dialog by number (MAKEINTRESOURCE) or null.
const DialogResource* FindDialogResource(HINSTANCE module, LPCSTR name);
// The text of a string-table entry, or null.
const char* FindString(HINSTANCE module, UINT id);

}  // namespace host

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size);
