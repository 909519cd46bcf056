// Times 1000 one-pixel scrolls of a 10 000-row editor view: each step sets
// the view's position, which moves the pixels with ScrollDC and redraws only
// the uncovered strip, against a plain loop doing the same through the same
// port (ScrollDC by one pixel, then the one-pixel strip of the row it
// uncovers filled and its text written clipped to the strip), in one run. A
// step that leaves more than one strip to redraw fails the benchmark.
#include <algorithm>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Views.h"

namespace {

constexpr int kRows = 10000;
constexpr int kRowHeight = 16;
constexpr int kSteps = 1000;
constexpr int kRounds = 3;
const RECT kContent{0, 0, 600, 400};

long gLargestStrip = 0;

// The view's content drawer: the rows that meet the DC's clip box, the
// content's origin at (x, y).
void DrawRows(View*, int x, int y, void*) {
  HDC dc = Port().dc;
  RECT box{};
  if (GetClipBox(dc, &box) == NULLREGION) return;
  box.top = std::max(box.top, kContent.top);
  box.bottom = std::min(box.bottom, kContent.bottom);
  gLargestStrip = std::max<long>(gLargestStrip, static_cast<long>(box.right - box.left) * (box.bottom - box.top));
  const int first = std::max(0, (static_cast<int>(box.top) - y) / kRowHeight);
  const int last = std::min(kRows - 1, (static_cast<int>(box.bottom) - 1 - y) / kRowHeight);
  char text[32];
  for (int row = first; row <= last; ++row) {
    RECT r{kContent.left, y + row * kRowHeight, kContent.right, y + (row + 1) * kRowHeight};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(row % 2 ? LTGRAY_BRUSH : WHITE_BRUSH)));
    const int n = std::snprintf(text, sizeof text, "Event %d", row);
    TextOut(dc, x + 4, r.top + 1, text, n);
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
  View view;
  view.width = static_cast<int16_t>(kContent.right);
  view.height = static_cast<int16_t>(kContent.bottom);
  view.contentWidth = kContent.right;
  view.contentHeight = kRows * kRowHeight;
  view.content = DrawRows;
  double ours = 1e30, reference = 1e30;
  long largestStrip = 0;
  for (int round = 0; round < kRounds; ++round) {
    SetVScroll(&view, false, 0);
    DrawListWindow(&view, kRegionsFull, nullptr);
    gLargestStrip = 0;
    auto t = bench::Clock::now();
    for (int step = 1; step <= kSteps; ++step) SetVScroll(&view, true, 1);
    ours = std::min(ours, bench::Seconds(t));
    largestStrip = std::max(largestStrip, gLargestStrip);
    SetVScroll(&view, false, 0);
    DrawListWindow(&view, kRegionsFull, nullptr);
    t = bench::Clock::now();
    char text[32];
    for (int step = 1; step <= kSteps; ++step) {
      ScrollDC(dc, 0, -1, &kContent, &kContent, nullptr, nullptr);
      const int y = kContent.bottom - 1, row = (y + step) / kRowHeight;
      const RECT strip{kContent.left, y, kContent.right, kContent.bottom};
      FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(row % 2 ? LTGRAY_BRUSH : WHITE_BRUSH)));
      const int n = std::snprintf(text, sizeof text, "Event %d", row);
      ExtTextOut(dc, kContent.left + 4, row * kRowHeight - step + 1, ETO_CLIPPED, &strip, text, static_cast<UINT>(n),
                 nullptr);
    }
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
