// A display for tests: interactive (a user at it), and every call from
// host/user answered with nothing done. Tests override what they watch.
#pragma once
#include <string>

#include "host/user/DisplayHook.h"

namespace testwin {

struct QuietDisplay : host::user::DisplayBackend {
  bool Interactive() const override { return true; }
  void WindowShown(HWND) override {}
  void WindowHidden(HWND) override {}
  void WindowMoved(HWND) override {}
  void WindowTextChanged(HWND) override {}
  void WindowDestroyed(HWND) override {}
  void WindowActivated(HWND) override {}
  void StackingChanged(HWND) override {}
  void CursorChanged(HCURSOR) override {}
  void ClipboardChanged(bool, const std::string&) override {}
  bool FetchClipboardText(std::string*) override { return false; }
  bool ScreenSize(int*, int*) override { return false; }
};

}  // namespace testwin
