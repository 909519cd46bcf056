// The program's entry and its main loop: the single-instance rule, the
// start-up and shut-down of the platform layer, the main message loop with
// its 10 ms user-interface timer, and the small timing calls.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "host/user/MessageQueue.h"
#include "kestrom/platform/Files.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
void InitToolbox();
void ShutdownToolbox();
bool ToolboxStarted();
// The program's own file, its folder made the current directory at start-up.
FileSpec& ProgramFolderSpec();
void InitScreenInfo();

void MainMessageLoop();
void CALLBACK UITimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);
// One pass of the timer's work (what UITimerProc does). While the
// application's sleep hook finds nothing going on for a few steps, the timer
// sleeps until the application's next work is due; any message for the
// program puts it back to 10 ms.
void RunUiTimer();
// The timer's period now (10 ms, or longer while it sleeps).
UINT UiTimerPeriod();
// Wakes a sleeping user interface from any thread (MIDI input that it shows
// or acts on); nothing when it is awake.
void WakeUserInterface();
// Runs the menu command whose key a key-down message carries (the keys of
// the menu items); false when the message is no such key.
bool RunCommandKey(const MSG& msg);
// The key-command step asked first for every command key: 0 when it took
// the key (null: none).
typedef int (*CommandKeyFunction)(int vk, int modifiers, bool keypad);
CommandKeyFunction& CommandKeyHook();
// The quit flag: the main loop ends before it fetches the next message.
bool& QuitFlag();
bool ProgramRunning();
void SetProgramRunning(int running);
void InitMouseWheel();

// Busy-waits (n x 60) / 1000 ms, the product taken in 16 bits.
void Delay(int n);
void Beep(int n);
