// A small window program for the display tests: it shows one window, paints
// its client area in one colour, and writes the messages it receives to the
// file named by its first argument, one a line ("WM_KEYDOWN 65").
//
// With "stack" as its second argument it also shows an owned window ("Probe
// owned") a little later, activates its main window again at once (as a
// program that shows a palette and goes back to its frame does), repaints
// its main window with the same colour every 30 ms, opens a pop-up menu on
// the M key (and brings the main window to the top while it is open),
// shows a dialog activated while hidden on the D key, shows a topmost tip
// while it is in the background and paints green from the G key on. Key and activation lines
// then name the window: "WM_KEYDOWN 65 main", "WM_ACTIVATE owned".
// Left presses and releases, and moves with the left button down, are
// written with their x coordinate. The S key is handled slowly: "SLOW_DONE"
// follows its key line 300 ms later. The T key's work is done by a timer
// 40 ms later: "TICK_DONE". In stacking mode each repaint of the
// timer writes "REPAINT".
//
// With "held" as its second argument it waits, once its window is shown
// and painted, until the desktop shows it, writes "ON_SCREEN" (or
// "NOT_ON_SCREEN" after 20 s) and stops itself (SIGSTOP): what the server
// shows then is all it will show.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/display/Display.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"

namespace {

FILE* gLog = nullptr;
bool gStack = false;
HWND gMain = nullptr, gOwned = nullptr, gDialog = nullptr, gTip = nullptr;
COLORREF gColour = RGB(0, 128, 255);

constexpr UINT_PTR kEndTimer = 1, kOwnedTimer = 2, kRepaintTimer = 3, kRaiseTimer = 4, kTipTimer = 5,
                   kTickTimer = 6;

void Log(const char* name, unsigned long value, HWND hwnd = nullptr) {
  if (!gLog) return;
  if (gStack && hwnd)
    std::fprintf(gLog, "%s %lu %s\n", name, value, hwnd == gOwned ? "owned" : hwnd == gDialog ? "dialog" : "main");
  else
    std::fprintf(gLog, "%s %lu\n", name, value);
  std::fflush(gLog);
}

void OpenMenu(HWND hwnd) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 100, "&First");
  AppendMenu(menu, MF_STRING, 101, "&Second");
  Log("MENU_OPEN", 0);
  // While the menu is open its owner goes to the top of the others.
  SetTimer(hwnd, kRaiseTimer, 200, nullptr);
  POINT at{20, 20};
  ClientToScreen(hwnd, &at);
  TrackPopupMenu(menu, TPM_LEFTALIGN, at.x, at.y, 0, hwnd, nullptr);
  DestroyMenu(menu);
  Log("MENU_CLOSED", 0);
}

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
      Log("WM_KEYDOWN", wParam, hwnd);
      if (wParam == 'S') {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Log("SLOW_DONE", 0);
      }
      if (wParam == 'T') SetTimer(hwnd, kTickTimer, 40, nullptr);
      if (gStack && wParam == 'M') OpenMenu(hwnd);
      if (gStack && wParam == 'D' && !gDialog) {
        // A dialog made hidden gets the focus before it is shown, as
        // dialogs do when they focus their first control.
        gDialog = CreateWindowEx(0, "ProbeWindow", "Probe dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 120, 100, 200,
                                 120, gMain, nullptr, nullptr, nullptr);
        SetActiveWindow(gDialog);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ShowWindow(gDialog, SW_SHOW);
        Log("DIALOG_SHOWN", 0);
      }
      if (gStack && wParam == 'N') {
        // The program drops its activation while the server leaves it the keyboard.
        SetActiveWindow(nullptr);
        Log("DEACTIVATED", 0);
      }
      if (gStack && wParam == 'G') {
        gColour = RGB(0, 160, 0);
        InvalidateRect(gMain, nullptr, FALSE);
      }
      break;
    case WM_LBUTTONDOWN: Log("WM_LBUTTONDOWN", LOWORD(lParam)); break;
    case WM_LBUTTONDBLCLK: Log("WM_LBUTTONDBLCLK", LOWORD(lParam)); break;
    case WM_LBUTTONUP: Log("WM_LBUTTONUP", LOWORD(lParam)); break;
    case WM_MOUSEMOVE:
      if (wParam & MK_LBUTTON) Log("WM_MOUSEMOVE_DRAG", LOWORD(lParam));
      break;
    case WM_KEYUP: Log("WM_KEYUP", wParam, hwnd); break;
    case WM_CHAR: Log("WM_CHAR", wParam, hwnd); break;
    case WM_SYSKEYDOWN: Log("WM_SYSKEYDOWN", wParam, hwnd); break;
    case WM_SYSCOMMAND: Log("WM_SYSCOMMAND", wParam & 0xFFF0); break;
    case WM_SETFOCUS: Log("WM_SETFOCUS", 0, hwnd); break;
    case WM_ACTIVATE:
      if (gStack && LOWORD(wParam) != WA_INACTIVE) Log("WM_ACTIVATE", LOWORD(wParam), hwnd);
      break;
    case WM_ACTIVATEAPP:
      // In the background the program shows a tip, as tool tips show over
      // a window under the pointer; back in front it hides it.
      if (gStack && hwnd == gMain && !wParam && !gTip) SetTimer(gMain, kTipTimer, 300, nullptr);
      if (gStack && hwnd == gMain && wParam && gTip && IsWindowVisible(gTip)) {
        ShowWindow(gTip, SW_HIDE);
        Log("TIP_HIDDEN", 0);
      }
      break;
    case WM_CLOSE: Log("WM_CLOSE", 0); break;
    case WM_TIMER:
      if (wParam == kOwnedTimer) {
        KillTimer(hwnd, kOwnedTimer);
        // Shown later than its owner, then the owner is made active again
        // while the display still reports the owned window's focus.
        ShowWindow(gOwned, SW_SHOW);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetActiveWindow(gMain);
        Log("OWNED_SHOWN", 0);
        return 0;
      }
      if (wParam == kTipTimer) {
        KillTimer(hwnd, kTipTimer);
        // Topmost and without a caption, as tool tips are.
        gTip = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ProbeWindow", "Probe tip", WS_POPUP | WS_BORDER, 600, 40,
                              80, 30, gMain, nullptr, nullptr, nullptr);
        ShowWindow(gTip, SW_SHOWNA);
        Log("TIP_SHOWN", 0);
        return 0;
      }
      if (wParam == kTickTimer) {
        KillTimer(hwnd, kTickTimer);
        Log("TICK_DONE", 0);
        return 0;
      }
      if (wParam == kRaiseTimer) {
        KillTimer(hwnd, kRaiseTimer);
        BringWindowToTop(gMain);
        Log("RAISED", 0);
        return 0;
      }
      if (wParam == kRepaintTimer) {
        // The same picture again: nothing new to show.
        InvalidateRect(hwnd, nullptr, FALSE);
        Log("REPAINT", 0);
        return 0;
      }
      // A probe that is never closed ends by itself.
      DestroyWindow(gMain);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH b = CreateSolidBrush(hwnd == gMain ? gColour : RGB(255, 128, 0));
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(hwnd, &ps);
      if (!gStack || hwnd != gMain) Log("WM_PAINT", 0);
      return 0;
    }
    case WM_DESTROY:
      if (hwnd == gMain) {
        Log("WM_DESTROY", 0);
        PostQuitMessage(0);
      }
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gLog = std::fopen(argv[1], "w");
  if (!gLog) return 2;
  gStack = argc > 2 && std::strcmp(argv[2], "stack") == 0;
  if (!host::display::Start()) {
    Log("NO_DISPLAY", 0);
    return 3;
  }
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = "ProbeWindow";
  RegisterClass(&wc);
  gMain = CreateWindowEx(0, "ProbeWindow", "Probe window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 320, 240, nullptr,
                         nullptr, nullptr, nullptr);
  if (!gMain) return 4;
  if (argc > 2 && std::strcmp(argv[2], "held") == 0) {
    UpdateWindow(gMain);
    Log(host::user::WaitUntilOnScreen(gMain, 20000) ? "ON_SCREEN" : "NOT_ON_SCREEN", 0);
    raise(SIGSTOP);
  }
  SetTimer(gMain, kEndTimer, 20000, nullptr);
  if (gStack) {
    // Owned, overlapping the right part of the main window.
    gOwned = CreateWindowEx(0, "ProbeWindow", "Probe owned", WS_POPUP | WS_CAPTION | WS_SYSMENU, 250, 120, 200, 150,
                            gMain, nullptr, nullptr, nullptr);
    if (!gOwned) return 4;
    SetTimer(gMain, kOwnedTimer, 300, nullptr);
    SetTimer(gMain, kRepaintTimer, 30, nullptr);
  }
  Log("READY", 0);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  Log("EXIT", 0);
  std::fclose(gLog);
  host::display::Stop();
  return 0;
}
