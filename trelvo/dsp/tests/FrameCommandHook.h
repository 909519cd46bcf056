// Records the commands the main window receives while the hook lives.
#pragma once

#include <vector>

#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"

// The state is static because a window procedure gets no object. Lifetimes must not overlap: a
// second hook would save Proc itself as previous, and Proc would then call itself without end.
struct FrameCommandHook {
  static inline std::vector<UINT> ids;
  static inline WNDPROC previous = nullptr;
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // The high word holds the notification code, so it is dropped.
    if (msg == WM_COMMAND) ids.push_back(LOWORD(wp));
    return CallWindowProc(previous, w, msg, wp, lp);
  }
  FrameCommandHook() {
    // The list outlives its hook, so the next one clears it.
    ids.clear();
    previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(GetMainFrameWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  ~FrameCommandHook() { SetWindowLongPtr(GetMainFrameWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
};
