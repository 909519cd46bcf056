// Helpers of the host/user tests: a window class that records what it
// receives, and pumping the queue until it is empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

namespace testwin {

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Every window of class "Recorder" appends what it receives here (all
// messages, or the ones `filter` accepts) and can answer through `handler`.
struct Log {
  std::vector<Received> all;
  std::function<bool(UINT)> filter;
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;
  std::vector<UINT> Messages(HWND hwnd = nullptr) const {
    std::vector<UINT> r;
    for (const Received& m : all)
      if (!hwnd || m.hwnd == hwnd) r.push_back(m.msg);
    return r;
  }
  int Count(UINT msg, HWND hwnd = nullptr) const {
    int n = 0;
    for (const Received& m : all)
      if (m.msg == msg && (!hwnd || m.hwnd == hwnd)) ++n;
    return n;
  }
};

Log& TheLog();
void RegisterRecorder();  // classes "Recorder" and "RecorderDbl" (CS_DBLCLKS)
HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, int id = 0, DWORD exStyle = 0,
          const char* text = "w", const char* cls = "Recorder");
// Dispatches until nothing is left (sent, posted, input, paint; due timers too).
void Pump();

}  // namespace testwin
