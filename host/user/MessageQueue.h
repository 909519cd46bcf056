// Message queues, one per thread that has windows or asks for messages.
// Retrieval follows the platform's order: messages sent from other threads
// are served first (inside GetMessage/PeekMessage and while the thread itself
// waits in SendMessage), then posted messages in order, then input (keys and
// mouse, turned into messages as they are taken), then WM_QUIT, then
// WM_PAINT for windows with an invalid area (parents before children), then
// WM_TIMER for due timers.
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

// hwnd may be HWND_BROADCAST: every top-level window of every program of
// the user. A window of another program gets registered messages and the
// few system messages that carry no pointer (see host/user/UserPrograms.h).
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends to a window of this thread at once; to another thread's window the
// message is queued and the call returns without waiting.
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
LRESULT DispatchMessage(const MSG* msg);
// Posts WM_CHAR (WM_SYSCHAR) for a key-down message that makes a character.
BOOL TranslateMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
BOOL InSendMessage();
DWORD GetMessageTime();
// The cursor position of the last message retrieved, screen coordinates
// packed as MAKELONG(x, y).
DWORD GetMessagePos();
// QS_* bits: HIWORD what is in the queue now, LOWORD what arrived since the
// last call.
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();

namespace host {
// Makes sure the calling thread has a message queue (the platform creates
// it on the first call that needs one).
void EnsureMessageQueue();
// Removes the calling thread's queue (at thread end); posted messages left
// in it are dropped.
void DropMessageQueue();
}  // namespace host
