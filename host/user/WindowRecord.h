// The window table shared by the units of host/user (not for other code).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/user/Dialog.h"
#include "host/user/Window.h"

namespace host::user {

struct WindowRecord {
  HWND handle = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // the parent of a child window, the owner of a popup
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  std::string text;
  RECT rect{};  // screen coordinates; a child's in its parent's client coordinates
  DWORD thread = 0;
  HFONT font = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::vector<HWND> children;  // in creation order
  bool visible = false;
  bool enabled = true;
  bool destroying = false;
  int check = BST_UNCHECKED;
  // Dialogs.
  bool isDialog = false;
  DLGPROC dlgProc = nullptr;
  LONG_PTR msgResult = 0;
  LONG_PTR dlgUser = 0;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;
  int dialogId = 0;
  int defaultId = IDOK;
  HFONT ownedFont = nullptr;  // the template's font, deleted with the dialog
  std::function<void(HWND)> script;  // a test's script, run inside the modal loop

  bool IsChild() const { return (style & WS_CHILD) != 0; }
};

// Guards every field of every record; never held while a window procedure runs.
std::recursive_mutex& TableMutex();
std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd);
// Drops the messages still posted to a window that is being destroyed.
void PurgeWindowMessages(HWND hwnd, DWORD thread);
// Non-client insets of a window (frame and caption), from its styles.
RECT NonClientInsets(const WindowRecord& w);

}  // namespace host::user
