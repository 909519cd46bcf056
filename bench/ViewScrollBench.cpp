// Times 1000 one-pixel scrolls of a 10 000-row view: each step moves the
// pixels with ScrollDC and redraws only the uncovered strip, against a full
// redraw of the visible rows per step, in one run. A step that leaves more
// than one strip to redraw fails the benchmark.
#include <algorithm>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Scrolling.h"

namespace {

constexpr int kRows = 10000;
constexpr int kRowHeight = 16;
constexpr int kSteps = 1000;
constexpr int kRounds = 3;
const RECT kContent{0, 0, 600, 400};

// Draws the rows of the view that meet the DC's clip box, the view scrolled
// down by `position` pixels.
void DrawRows(HDC dc, int position) {
  RECT box{};
  if (GetClipBox(dc, &box) == NULLREGION) return;
  box.top = std::max(box.top, kContent.top);
  box.bottom = std::min(box.bottom, kContent.bottom);
  const int first = std::max(0, (position + box.top) / kRowHeight);
  const int last = std::min(kRows - 1, (position + box.bottom - 1) / kRowHeight);
  char text[32];
  for (int row = first; row <= last; ++row) {
    RECT r{kContent.left, row * kRowHeight - position, kContent.right, (row + 1) * kRowHeight - position};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(row % 2 ? LTGRAY_BRUSH : WHITE_BRUSH)));
    const int n = std::snprintf(text, sizeof text, "Event %d", row);
    TextOut(dc, 4, r.top + 1, text, n);
  }
}

}  // namespace

int main() {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "ViewScrollBench";
  RegisterClass(&wc);
  HWND window = CreateWindow("ViewScrollBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, kContent.right,
                             kContent.bottom, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(window);
  if (!window || !dc) {
    std::fprintf(stderr, "bench_view_scroll: no window\n");
    return 1;
  }
  SetPortDC(dc, window);
  double ours = 1e30, reference = 1e30;
  long largestStrip = 0;
  for (int round = 0; round < kRounds; ++round) {
    DrawRows(dc, 0);
    auto t = bench::Clock::now();
    for (int step = 1; step <= kSteps; ++step) {
      ScrollPortContents(kContent, 0, 1);
      RECT box{};
      GetClipBox(dc, &box);
      largestStrip = std::max<long>(largestStrip, static_cast<long>(box.right - box.left) * (box.bottom - box.top));
      DrawRows(dc, step);
      ClearPortClipRegion();
    }
    ours = std::min(ours, bench::Seconds(t));
    t = bench::Clock::now();
    for (int step = 1; step <= kSteps; ++step) DrawRows(dc, step);
    reference = std::min(reference, bench::Seconds(t));
  }
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  const long strip = kContent.right - kContent.left;
  if (largestStrip > strip) {
    std::fprintf(stderr, "bench_view_scroll: a step redrew %ld pixels, more than one strip (%ld)\n", largestStrip,
                 strip);
    return 1;
  }
  std::printf("bench view_scroll_1px: ours %.1f ms, reference %.1f ms, ratio %.2f\n", ours * 1e3, reference * 1e3,
              ours > 0 ? reference / ours : 0.0);
  return 0;
}
