// A frame window holding one editor view split into two panes (a title
// line, a header row, a left column of row numbers, 10 000 rows of content
// on a dotted background and both scroll bars), for the end-to-end test.
// Down, Page Down and Right scroll it; a click on a bar steps, pages or
// drags the thumb; a drag on the divider moves it; a drag in the content
// draws a marquee that scrolls the view when the mouse leaves it, and with
// Control held the hand drags it. It prints where the content and the bars
// are (in the frame's client coordinates), after each scroll the position,
// the height of the strip the content drawer was asked to paint and where
// the vertical thumb is, after a marquee its rectangle on the content,
// after a divider drag the first pane's height, and when closed the
// positions.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Views.h"

namespace {

constexpr int kRowHeight = 16, kRows = 10000;
View gView;
int gStrip = 0;  // the tallest area the content drawer painted since the last report

void Text(HDC dc, int x, int y, const char* text) { TextOut(dc, x, y, text, static_cast<int>(std::strlen(text))); }

void Rows(View*, int x, int y, void*) {
  HDC dc = Port().dc;
  RECT clip{};
  GetClipBox(dc, &clip);
  gStrip = std::max<int>(gStrip, clip.bottom - clip.top);
  const int first = std::max(0, (static_cast<int>(clip.top) - y) / kRowHeight);
  const int last = std::min(kRows - 1, (static_cast<int>(clip.bottom) - y) / kRowHeight);
  SetBkMode(dc, TRANSPARENT);
  for (int row = first; row <= last; ++row) {
    const int top = y + row * kRowHeight;
    // Every other row shows the view's background.
    if (row % 2) {
      const RECT band{clip.left, top, clip.right, top + kRowHeight};
      HBRUSH brush = CreateSolidBrush(RGB(236, 242, 255));
      FillRect(dc, &band, brush);
      DeleteObject(brush);
    }
    char text[64];
    std::snprintf(text, sizeof text, "Note C%d  velocity %d", row % 8 + 1, (row * 7) % 128);
    Text(dc, x + 8, top + 1, text);
    std::snprintf(text, sizeof text, "%d.%d.%d", row / 16 + 1, row / 4 % 4 + 1, row % 4 * 120);
    Text(dc, x + 260, top + 1, text);
  }
}

void RowNumbers(View*, int x, int y, void*) {
  HDC dc = Port().dc;
  RECT clip{};
  GetClipBox(dc, &clip);
  FillRect(dc, &clip, GetSysColorBrush(COLOR_BTNFACE));
  const int first = std::max(0, (static_cast<int>(clip.top) - y) / kRowHeight);
  const int last = std::min(kRows - 1, (static_cast<int>(clip.bottom) - y) / kRowHeight);
  SetBkMode(dc, TRANSPARENT);
  for (int row = first; row <= last; ++row) {
    char text[16];
    std::snprintf(text, sizeof text, "%5d", row + 1);
    Text(dc, x + 4, y + row * kRowHeight + 1, text);
  }
}

void Header(View*, int x, int y, void*) {
  HDC dc = Port().dc;
  RECT clip{};
  GetClipBox(dc, &clip);
  FillRect(dc, &clip, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  Text(dc, x + 8, y + 2, "Event");
  Text(dc, x + 260, y + 2, "Position");
}

void Corner(View*, int x, int y, void*) {
  HDC dc = Port().dc;
  RECT clip{};
  GetClipBox(dc, &clip);
  FillRect(dc, &clip, GetSysColorBrush(COLOR_BTNSHADOW));
  SetBkMode(dc, TRANSPARENT);
  Text(dc, x + 4, y + 2, "Row");
}

// The frame's X window is its client area.
void PrintPlaces() {
  const RECT c = GetContentRect(&gView, 0);
  RECT panes[2];
  ViewPanes(&gView, panes);
  std::printf("content %ld %ld %ld %ld\n", static_cast<long>(c.left), static_cast<long>(c.top),
              static_cast<long>(c.right), static_cast<long>(panes[0].bottom));
  // The vertical bar beside the first pane, the horizontal one below.
  std::printf("vbar %d %ld %ld\n", gView.width - GetSystemMetrics(SM_CXVSCROLL) / 2, static_cast<long>(panes[0].top),
              static_cast<long>(panes[0].bottom));
  std::printf("hbar %d %ld %d\n", 0, static_cast<long>(c.right), gView.height - GetSystemMetrics(SM_CYHSCROLL) / 2);
  std::fflush(stdout);
}

// The middle of the vertical thumb, as a click finds it.
int ThumbMiddle() {
  RECT panes[2];
  ViewPanes(&gView, panes);
  const POINT at{gView.width - GetSystemMetrics(SM_CXVSCROLL) / 2, 0};
  int first = -1, last = -1;
  for (int y = panes[0].top; y < panes[0].bottom; ++y)
    if (ViewBarPartAt(&gView, POINT{at.x, y}) == kBarThumbV) {
      if (first < 0) first = y;
      last = y;
    }
  return first < 0 ? -1 : (first + last) / 2;
}

void Report(const char* what) {
  std::printf("%s h=%d v=%d strip=%d thumb=%d\n", what, gView.hPosition, gView.vPosition, gStrip, ThumbMiddle());
  std::fflush(stdout);
  gStrip = 0;
}

void WithPort(HWND hwnd, void (*step)(HWND)) {
  HDC dc = GetDC(hwnd);
  SetPortDC(dc, hwnd);
  step(hwnd);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(hwnd, dc);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      gView.width = static_cast<int16_t>(LOWORD(lParam));
      gView.height = static_cast<int16_t>(HIWORD(lParam));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      SetPortDC(dc, hwnd);
      DrawListWindow(&gView, kRegionsFull, nullptr);
      SetPortDC(nullptr, nullptr);
      EndPaint(hwnd, &ps);
      gStrip = 0;
      return 0;
    }
    case WM_KEYDOWN: {
      gStrip = 0;
      static WPARAM key;
      key = wParam;
      WithPort(hwnd, [](HWND) {
        if (key == VK_DOWN) SetVScroll(&gView, true, kRowHeight);
        if (key == VK_UP) SetVScroll(&gView, true, -kRowHeight);
        if (key == VK_NEXT) ScrollCommand(&gView, 1);
        if (key == VK_RIGHT) SetHScroll(&gView, true, 20);
        if (key == VK_END) ScrollCommand(&gView, 3);
      });
      Report("scrolled");
      return 0;
    }
    case WM_LBUTTONDOWN: {
      UpdateMouseState(hwnd, msg, wParam, lParam, true);
      MousePortWindow() = hwnd;
      gStrip = 0;
      static POINT click;
      click = POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
      if (OnPaneDivider(&gView, click)) {
        WithPort(hwnd, [](HWND) { TrackPaneDivider(&gView, click, nullptr); });
        std::printf("divided first=%d\n", gView.paneHeights[0]);
        Report("divided");
        return 0;
      }
      if (ViewBarPartAt(&gView, click) != kBarNone) {
        WithPort(hwnd, [](HWND) { TrackViewBar(&gView, click, nullptr); });
        Report("barred");
        return 0;
      }
      if (wParam & MK_CONTROL) {
        // With Control the hand grabs the content.
        WithPort(hwnd, [](HWND) { HandScroll(&gView); });
        Report("handed");
        return 0;
      }
      WithPort(hwnd, [](HWND) {
        const RECT m = TrackMarquee(&gView, nullptr, nullptr);
        std::printf("marquee %ld %ld %ld %ld\n", static_cast<long>(m.left), static_cast<long>(m.top),
                    static_cast<long>(m.right), static_cast<long>(m.bottom));
        // The marquee's last picture stays for the screenshot.
        RECT r = m;
        DrawFocusRect(Port().dc, &r);
      });
      Report("dragged");
      return 0;
    }
    case WM_CLOSE:
      Report("closed");
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main() {
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "ListFrame";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClass(&wc);
  gView.flags = kViewTitle | kViewHBar | kViewVBar | kViewHeaderColumn | kViewSizeBox;
  gView.title = "List Window";
  gView.leftColumn = 56;
  gView.headerHeight = 18;
  gView.paneFlag = 1;
  gView.paneHeights[0] = 240;
  gView.contentWidth = 900;
  gView.contentHeight = kRows * kRowHeight;
  gView.content = Rows;
  gView.leftColumnDrawer = RowNumbers;
  gView.header = Header;
  gView.corner = Corner;
  gView.pattern = 1;
  HWND frame = CreateWindow("ListFrame", "Event List", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 560, 420, nullptr,
                            nullptr, nullptr, nullptr);
  if (!frame) return 1;
  TheApp().frame = frame;
  RECT client;
  GetClientRect(frame, &client);
  gView.width = static_cast<int16_t>(client.right);
  gView.height = static_cast<int16_t>(client.bottom);
  PrintPlaces();
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  DestroyWindow(frame);
  return 0;
}
