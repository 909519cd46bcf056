// Message queues, one per thread that has windows or asks for messages.
// Retrieval follows the platform's order: messages sent from other threads
// are served first (inside GetMessage/PeekMessage and while the thread itself
// waits in SendMessage), then posted messages in order, then WM_QUIT.
#pragma once

#include "host/base/Types.h"
#include "host/user/Messages.h"

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *LPMSG;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
LRESULT DispatchMessage(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
BOOL InSendMessage();
DWORD GetMessageTime();

namespace host {
// Makes sure the calling thread has a message queue (the platform creates
// it on the first call that needs one).
void EnsureMessageQueue();
// Removes the calling thread's queue (at thread end); posted messages left
// in it are dropped.
void DropMessageQueue();
}  // namespace host
