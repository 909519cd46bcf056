// The window classes the system provides (buttons, edits, list boxes, the
// common controls, dialogs, MDI clients, menus), registered by their units.
#pragma once

#include "host/base/Types.h"
#include "host/user/Cursors.h"
#include "host/user/Window.h"

namespace host::user {

struct BuiltinClass {
  const char* name;
  WNDPROC proc;
  UINT style;
  int wndExtra;
  LPCSTR cursor;       // IDC_* of LoadCursor
  HBRUSH background;   // (HBRUSH)(COLOR_x + 1) or null
};

// Safe during static initialisation.
bool RegisterBuiltinClass(const BuiltinClass& c);
// Case-insensitive; null when no built-in class has the name.
const BuiltinClass* FindBuiltinClass(const char* name);

}  // namespace host::user
