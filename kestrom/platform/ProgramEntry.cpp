/*
 * Admits one running instance, runs the application and pumps its messages. WinMain holds a named
 * mutex, hands over to AppStart and tears down once that returns. MainMessageLoop offers a fetched
 * message to dialogs, command keys and the MDI client before it dispatches it normally. The loop
 * and RunUiTimer share the timer period and the count of quiet steps: quiet timer steps lengthen
 * the period, and the loop shortens it again. Other threads only clear an atomic flag and post a
 * message, which leaves the timer itself to the loop.
 */
#include "kestrom/platform/ProgramEntry.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/gdi/DeviceContext.h"
#include "host/kernel/Handles.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Time.h"
#include "host/user/Clipboard.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Mdi.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/Dialogs.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DroppedFiles.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/MenuBar.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/AppStart.h"

namespace {

bool gStarted = false;
bool gQuit = false;
// The user-interface timer: its period, the quiet steps in a row, and
// whether it sleeps (read by other threads that wake it).
constexpr int kQuietSteps = 10;
constexpr int32_t kLongestSleep = 1000;
UINT gUiPeriod = kUiTimerPeriod;
int gQuietSteps = 0;
std::atomic<bool> gUiAsleep{false};
CommandKeyFunction gCommandKeyHook = nullptr;
bool gRunning = false;
FileSpec gProgramFolder{};

bool IsModifierKey(WPARAM vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

// Keys for the frame, its client or a program window; a control of a
// window (an edit field, a list) keeps its keys.
bool TakesCommandKeys(HWND hwnd) {
  return !hwnd || hwnd == FrameWindow() || hwnd == MdiClientWindow() || WindowRecFromHwnd(hwnd) != nullptr;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, kMutexName);
  // The error code has to be read straight after CreateMutex, before another call can overwrite
  // it. If no mutex could be made, the handle is null and the program starts without this check.
  if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    // A file to open goes to the running program, which opens it; the alert
    // says why nothing else happens.
    if (!HandFileToRunningProgram(commandLine)) AlertBox(1, "[1][This program is already running.][Exit]");
    CloseHandle(mutex);
    return 0;
  }
  AppRecord& app = TheApp();
  app.instance = instance;
  host::CopyBounded(app.commandLine, kCommandLineSize, UnquotedCommandLine(commandLine));
  NoteStartFolder();
  AppStart();
  if (HWND frame = FrameWindow()) DestroyWindow(frame);
  if (mutex) CloseHandle(mutex);
  ShutdownToolbox();
  return 0;
}

bool ToolboxStarted() { return gStarted; }
FileSpec& ProgramFolderSpec() { return gProgramFolder; }

void InitScreenInfo() {
  InitScreenMetrics();
  char path[2 * kFileSpecField] = {};
  // The zeroed buffer and a limit below its size keep the path terminated even when it is cut.
  GetModuleFileName(nullptr, path, kFileSpecField - 1);
  std::memset(&gProgramFolder, 0, sizeof gProgramFolder);
  PathToFileSpec(path, &gProgramFolder);
  SetCurrentFolder(gProgramFolder.folder);
}

void InitToolbox() {
  gStarted = true;
  if (!TheApp().instance) TheApp().instance = GetModuleHandle(nullptr);
  RegisterWindowClasses();
  InitApplicationZone();
  for (int i = 0; i < 3; ++i) MoreMasters();
  InitCursor();
  InitScreenInfo();
  // The zone must span at least 102400 bytes, and PurgeSpace must then report a total of at least
  // 51200. The contiguous size is fetched but not tested.
  if (ZoneLimit() - ZoneStart() < 102400) FatalError(-1);
  int32_t total = 0, contiguous = 0;
  PurgeSpace(&total, &contiguous);
  if (total < 51200) FatalError(-1);
}

void ShutdownToolbox() {
  if (!gStarted) return;
  gStarted = false;
  DeleteDrawingObjects();
  DestroyProgramCursors();
}

bool& QuitFlag() { return gQuit; }
CommandKeyFunction& CommandKeyHook() { return gCommandKeyHook; }
bool ProgramRunning() { return gRunning; }
void SetProgramRunning(int running) { gRunning = running != 0; }

void InitMouseWheel() {
  HWND driver = FindWindow("MouseZ", "Magellan MSWHEEL");
  // A registered message has the same number in every program that registers the same string,
  // which is how the driver's window understands these.
  UINT roll = RegisterWindowMessage("MSWHEEL_ROLLMSG");
  UINT support = RegisterWindowMessage("MSH_WHEELSUPPORT_MSG");
  UINT lines = RegisterWindowMessage("MSH_SCROLL_LINES_MSG");
  kestrom::SetWheelMessage(roll);
  // Three lines stand unless the driver's window exists, reports support and answers with a
  // positive count.
  WheelScrollLines() = 3;
  if (driver && SendMessage(driver, support, 0, 0)) {
    LRESULT n = SendMessage(driver, lines, 0, 0);
    if (n > 0) WheelScrollLines() = static_cast<int>(n);
  }
}

namespace {
void SetUiPeriod(UINT ms) {
  // SetTimer on a running timer restarts its countdown. The loop calls this for nearly every
  // message, so without the early return steady input would keep putting off the tick.
  if (ms == gUiPeriod) return;
  gUiPeriod = ms;
  gUiAsleep.store(ms > kUiTimerPeriod);
  if (HWND frame = FrameWindow()) SetTimer(frame, kUiTimerId, ms, UITimerProc);
}
}  // namespace

UINT UiTimerPeriod() { return gUiPeriod; }

void WakeUserInterface() {
  // The exchange lets just one of several waking threads post. WM_NULL does nothing itself; it
  // makes GetMessage return, and the loop then restores the short period on its own thread.
  if (!gUiAsleep.exchange(false)) return;
  if (HWND frame = FrameWindow()) PostMessage(frame, WM_NULL, 0, 0);
}

void RunUiTimer() {
  AppRecord& app = TheApp();
  // An idle hook that pumps messages can bring the timer back in here; the nested pass must do
  // nothing.
  if (app.messageNesting != 0) return;
  app.messageNesting = 1;
  ReadModifierKeys();
  if (IdleAllowed() && app.idleHook) app.idleHook();
  app.messageNesting = 0;
  // Asleep after a few quiet steps, until the next work is due.
  const int32_t sleep = app.sleepHook ? app.sleepHook() : 0;
  // If the hook answers 5000, nine passes keep 10 ms and the tenth sets 1000, the longest sleep;
  // an answer of 50 would set 50. Without a hook the value is 0 and the timer stays awake.
  if (sleep <= static_cast<int32_t>(kUiTimerPeriod)) {
    gQuietSteps = 0;
    SetUiPeriod(kUiTimerPeriod);
  } else if (++gQuietSteps >= kQuietSteps) {
    SetUiPeriod(static_cast<UINT>(std::min(sleep, kLongestSleep)));
  }
}

void CALLBACK UITimerProc(HWND, UINT, UINT_PTR, DWORD) { RunUiTimer(); }

bool RunCommandKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  const int vk = static_cast<int>(msg.wParam);
  if (IsModifierKey(msg.wParam) || !TakesCommandKeys(msg.hwnd)) return false;
  int modifiers = 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) modifiers |= kMenuKeyShift;
  if (GetKeyState(VK_CONTROL) & 0x8000) modifiers |= kMenuKeyControl;
  if (GetKeyState(VK_MENU) & 0x8000) modifiers |= kMenuKeyAlt;
  const bool keypad = vk >= VK_NUMPAD0 && vk <= VK_DIVIDE;
  // The hook comes before the menus, so a key it takes never reaches RunMenuKey.
  if (gCommandKeyHook && gCommandKeyHook(vk, modifiers, keypad) == 0) return true;
  return RunMenuKey(vk, modifiers, keypad);
}

void MainMessageLoop() {
  InitMouseWheel();
  InitCursor();
  HWND frame = FrameWindow();
  SetTimer(frame, kUiTimerId, kUiTimerPeriod, UITimerProc);
  ShowWindow(frame, SW_SHOW);
  UpdateWindow(frame);
  OpenCommandLineFile();
  if (!CurrentDocument()) OpenAutoloadSong();
  SetProgramRunning(1);
  MSG msg;
  while (!gQuit) {
    // GetMessage gives 0 for WM_QUIT and -1 for an error; both end the loop.
    if (GetMessage(&msg, nullptr, 0, 0) <= 0) break;
    // Anything for the program but the timer's own tick wakes the timer.
    if (!(msg.message == WM_TIMER && msg.wParam == kUiTimerId)) {
      // If the tick counted too, it would reset the quiet steps each time and the timer could
      // never fall asleep.
      gQuietSteps = 0;
      SetUiPeriod(kUiTimerPeriod);
    }
    Mouse().screenPoint = msg.pt;
    RestoreBusyCursor();
    // Keys typed into a modeless dialog or settings sheet belong to it.
    if (IsModelessDialogMessage(&msg) || IsSheetMessage(&msg)) continue;
    if (msg.message == WM_KEYDOWN && !IsModifierKey(msg.wParam)) UpdateWindowMenus(FrontProgramWindow(false), -1);
    if (RunCommandKey(msg)) continue;
    // Coming after RunCommandKey, the built-in MDI keys such as Ctrl+F4 act only when no command
    // has taken them.
    if (MdiClientWindow() && TranslateMDISysAccel(MdiClientWindow(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  SetProgramRunning(0);
}

void Delay(int n) {
  const uint16_t product = static_cast<uint16_t>(n * 60);
  const DWORD wait = product / 1000u;
  // The unsigned difference stays right when the tick count wraps to 0 during the wait.
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < wait) {
  }
}

void Beep(int n) {
  MessageBeep(MB_ICONASTERISK);
  Delay(n);
}
