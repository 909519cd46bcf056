// Windows and messages between the user's programs (internal to host/user).
//
// Each program that makes windows claims a slot (1 to 63) in the run folder
// of the configuration and listens on a datagram socket there, which only
// the user can reach. A window handle carries its program's slot, so that
// handles name one window among all the programs. Posted and sent messages
// to another program's window, broadcasts and FindWindow travel over these
// sockets; a sent message waits for the answer while serving what is sent to
// the waiting thread, as between two threads of one program.
//
// Only registered messages (0xC000 to 0xFFFF) and a few system messages
// that carry no pointer cross to another program; everything else is
// refused by the sender and dropped by the receiver.
#pragma once

#include <cstdint>
#include <string>

#include "host/base/Types.h"

namespace host::user {

constexpr unsigned kSlotShift = 22;
constexpr uintptr_t kSlotMask = 0x3F;

// The program's slot (0 before its first window, or when none was free).
unsigned OwnWindowSlot();
inline unsigned WindowSlotOf(HWND hwnd) {
  return static_cast<unsigned>((reinterpret_cast<uintptr_t>(hwnd) >> kSlotShift) & kSlotMask);
}
// Claims the slot (once) and listens in the current configuration's run
// folder; called when a window is made and before each exchange.
void JoinUserPrograms();
// Whether a handle is a window handle of another program.
bool IsOtherProgramsWindow(HWND hwnd);
// Whether a message may go to another program.
bool CrossesPrograms(UINT message);

// False (ERROR_INVALID_WINDOW_HANDLE) when that program is gone,
// ERROR_INVALID_PARAMETER for a message that does not cross.
BOOL PostToOtherProgram(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The window's answer; 0 when the program or window is gone.
LRESULT SendToOtherProgram(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// To every top-level window of every other program; `send` waits until
// each program has handled it.
void BroadcastToOtherPrograms(UINT message, WPARAM wParam, LPARAM lParam, bool send);
// A top-level window of another program by class and title (either null).
HWND FindOtherProgramsWindow(LPCSTR className, LPCSTR windowName);

// DDE conversations with another program's service (client side): connects
// to the first other program whose service takes the topic; sends an
// execute command and gives the server's flags (false when the program
// or the conversation is gone, or after `ms`); ends a conversation.
bool DdeConnectToOtherProgram(const std::string& service, const std::string& topic, unsigned* slot, uint64_t* conv);
bool DdeExecuteInOtherProgram(unsigned slot, uint64_t conv, const std::string& data, unsigned ms, DWORD* flags);
void DdeDisconnectFromOtherProgram(unsigned slot, uint64_t conv);

// This program's DDE services for other programs' clients (Ddeml.cpp). The
// thread that serves a service or a conversation (0: none); on that thread,
// a conversation taken for the topic (0: refused), an execute command's
// flags, the end of a conversation.
DWORD DdeServiceThread(const std::string& service);
DWORD DdeConversationThread(uint64_t conv);
uint64_t DdeAcceptFromOtherProgram(const std::string& service, const std::string& topic);
DWORD DdeExecuteFromOtherProgram(uint64_t conv, const std::string& data);
void DdeEndFromOtherProgram(uint64_t conv);

// This program's own top-level window by class and title (Window.cpp).
HWND FindOwnTopLevel(LPCSTR className, LPCSTR windowName);
// Waits up to `ms` for a message sent to the calling thread or a task for it
// (MessageQueue.cpp).
void WaitForSentWork(unsigned ms);

}  // namespace host::user
