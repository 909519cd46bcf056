// Escape held down while an operation runs: the abort question comes, the
// user answers "Cancel" twice and the operation stops. The key goes up once
// the question was asked (or after 2 s).
#pragma once

#include <thread>

#include "host/kernel/Threads.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/Progress.h"

struct AbortByEscape {
  AbortByEscape() {
    SetForegroundWindow(g_MainFrame ? g_MainFrame->m_hWnd : nullptr);
    for (int i = 0; i < 2; ++i) {
      host::test::DialogAnswer cancel;
      cancel.button = 2;
      host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, cancel);
    }
    host::SetKeyState(VK_ESCAPE, true);
    releaser = std::thread([] {
      for (int i = 0; i < 400 && !g_AbortAsking.load(); ++i) Sleep(5);
      host::SetKeyState(VK_ESCAPE, false);
    });
  }
  ~AbortByEscape() {
    releaser.join();
    host::SetKeyState(VK_ESCAPE, false);
    g_KeepRunning = 1;
  }
  std::thread releaser;
};
