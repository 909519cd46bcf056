// Helpers shared by the common controls (internal to host/user).
#pragma once

#include <map>
#include <mutex>

#include "host/user/CommCtrl.h"
#include "host/user/Window.h"

namespace host::user {
// Sends WM_NOTIFY with the header filled in (hdr may be the head of a larger record).
LRESULT SendNotify(HWND from, HWND to, UINT code, NMHDR* hdr);
// The height of a line of the control's font.
int FontHeight(HWND hwnd);

// Windows whose procedure a control replaced to watch their messages (a tool
// tip's tools, an up-down control's buddy): each one's own procedure and the
// control.
class SubclassTable {
 public:
  struct Entry {
    WNDPROC proc = nullptr;
    HWND control = nullptr;
  };
  // Gives `window` the procedure `hook` once (a window already in the table
  // keeps its entry).
  void Install(HWND window, HWND control, WNDPROC hook);
  // For the hook: the window's entry (empty when it has none); the entry is
  // dropped with WM_NCDESTROY.
  Entry Find(HWND window, UINT msg);
  // Passes a message on to the window's own procedure.
  static LRESULT CallOwn(const Entry& e, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  std::mutex mutex_;
  std::map<HWND, Entry> entries_;
};
}  // namespace host::user
