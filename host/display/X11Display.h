// The X11 back end of the display (internal to host/display): one thread
// owns the connection; host/user's calls become requests to that thread.
#pragma once

#include <memory>
#include <string>

#include "host/user/DisplayHook.h"

namespace host::display {

class X11Display : public host::user::DisplayBackend {
 public:
  X11Display();
  ~X11Display() override;
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // Connects and starts the thread; false when no server answers.
  bool Open(const char* name);
  void Close();

  bool Interactive() const override { return true; }
  void WindowShown(HWND hwnd) override;
  void WindowHidden(HWND hwnd) override;
  void WindowMoved(HWND hwnd) override;
  void WindowTextChanged(HWND hwnd) override;
  void WindowOutlineChanged(HWND hwnd) override;
  void WindowDestroyed(HWND hwnd) override;
  void WindowActivated(HWND hwnd) override;
  void StackingChanged(HWND hwnd) override;
  void CursorChanged(HCURSOR cursor) override;
  void ClipboardChanged(bool hasText, const std::string& ansiText) override;
  bool FetchClipboardText(std::string* ansiText) override;
  bool ScreenSize(int* width, int* height) override;
  bool CatchUpInput(int ms) override { return Sync(ms); }
  bool WaitOnScreen(HWND hwnd, int ms) override;
  // See host::display::SyncWithServer.
  bool Sync(int ms);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::display
