/*
 * Routes each message of the recorder windows through one shared log: its filter decides what is
 * recorded, then its handler may answer in place of DefWindowProc.
 */
#include "host/user/tests/TestWindows.h"

#include "host/user/Paint.h"

namespace testwin {

Log& TheLog() {
  static Log log;
  return log;
}

namespace {
LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Log& log = TheLog();
  // The filter limits only the recording; the handler still sees every message. Recording comes
  // first, so messages sent from within the handler are logged after the one that caused them.
  if (!log.filter || log.filter(msg)) log.all.push_back({hwnd, msg, wParam, lParam});
  LRESULT r = 0;
  if (log.handler && log.handler(hwnd, msg, wParam, lParam, &r)) return r;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

void RegisterRecorder() {
  static const bool done = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = "Recorder";
    wc.cbWndExtra = 16;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    RegisterClass(&wc);
    // Reuses the filled structure, so both classes share procedure, extra bytes and brush and
    // differ only in name and style.
    wc.lpszClassName = "RecorderDbl";
    wc.style = CS_DBLCLKS;
    RegisterClass(&wc);
    return true;
  }();
  (void)done;
}

HWND Make(DWORD style, int x, int y, int w, int h, HWND parent, int id, DWORD exStyle, const char* text, const char* cls) {
  RegisterRecorder();
  return CreateWindowEx(exStyle, cls, text, style, x, y, w, h, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void Pump() {
  MSG m;
  // The bound ends the loop even when handling a message keeps producing another, such as a
  // WM_PAINT that never validates its window.
  for (int guard = 0; guard < 100000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

}  // namespace testwin
