// Times 100 000 font and colour switches of the sequencer's drawing port
// (font number, foreground and background colour entries, the font selected
// into the port's context) against the same number of plain host font
// selections with text and background colours on the same context, in one
// run.
#include <chrono>
#include <cstdio>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Text.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSwitches = 100000;
constexpr int kRounds = 5;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

}  // namespace

int main() {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "PortFontBench";
  RegisterClass(&wc);
  HWND window = CreateWindow("PortFontBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr, nullptr,
                             nullptr);
  HDC dc = GetDC(window);
  if (!window || !dc) {
    std::fprintf(stderr, "bench_port_font: no window\n");
    return 1;
  }
  SetPortDC(dc, window);
  // The plain side selects three fonts made once, as the port keeps its own.
  HFONT fonts[3];
  for (int i = 0; i < 3; ++i) {
    LOGFONT lf{};
    lf.lfHeight = -(9 + 2 * i);
    fonts[i] = CreateFontIndirect(&lf);
  }
  auto port = [] {
    for (int i = 0; i < kSwitches; ++i) {
      TextFont(i % 3);
      ForeColorEntry(i % 40);
      BackColorEntry((i + 7) % 40);
      SelectPortFont();
    }
  };
  auto plain = [&] {
    for (int i = 0; i < kSwitches; ++i) {
      SelectObject(dc, fonts[i % 3]);
      SetTextColor(dc, RGB(i % 40, 0, 0));
      SetBkColor(dc, RGB(0, (i + 7) % 40, 0));
    }
  };
  port();  // warm-up: the port makes its fonts once
  double ours = 1e30, reference = 1e30;
  for (int r = 0; r < kRounds; ++r) {
    auto t = Clock::now();
    port();
    ours = std::min(ours, Ms(t));
    t = Clock::now();
    plain();
    reference = std::min(reference, Ms(t));
  }
  SetPortDC(nullptr, nullptr);
  for (HFONT f : fonts) DeleteObject(f);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  std::printf("bench port_font_switches: ours %.2f ms, reference %.2f ms, ratio %.2f\n", ours, reference,
              ours > 0 ? reference / ours : 0.0);
  return 0;
}
