// A small window program for the display test: it shows one window, paints
// its client area in one colour, and writes the messages it receives to the
// file named by its first argument, one a line ("WM_KEYDOWN 65").
#include <cstdio>
#include <cstring>

#include "host/display/Display.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"

namespace {

FILE* gLog = nullptr;

void Log(const char* name, unsigned long value) {
  if (!gLog) return;
  std::fprintf(gLog, "%s %lu\n", name, value);
  std::fflush(gLog);
}

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN: Log("WM_KEYDOWN", wParam); break;
    case WM_KEYUP: Log("WM_KEYUP", wParam); break;
    case WM_CHAR: Log("WM_CHAR", wParam); break;
    case WM_SYSKEYDOWN: Log("WM_SYSKEYDOWN", wParam); break;
    case WM_SYSCOMMAND: Log("WM_SYSCOMMAND", wParam & 0xFFF0); break;
    case WM_SETFOCUS: Log("WM_SETFOCUS", 0); break;
    case WM_CLOSE: Log("WM_CLOSE", 0); break;
    case WM_TIMER:
      // A probe that is never closed ends by itself.
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH b = CreateSolidBrush(RGB(0, 128, 255));
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(hwnd, &ps);
      Log("WM_PAINT", 0);
      return 0;
    }
    case WM_DESTROY:
      Log("WM_DESTROY", 0);
      PostQuitMessage(0);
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
  if (!host::display::Start()) {
    Log("NO_DISPLAY", 0);
    return 3;
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = "ProbeWindow";
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, "ProbeWindow", "Probe window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 320, 240,
                             nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 4;
  SetTimer(hwnd, 1, 20000, nullptr);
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
