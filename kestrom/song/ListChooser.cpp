/*
 * Shows a small pop-up list in one or two columns and hands the number of the clicked item to a
 * callback. There is one chooser at a time, held in gChooser: OpenListChooser fills it and hooks
 * the window's slots, Draw and MouseDown read it, and closing the window empties it. Drawing and
 * hit testing share one layout, so they must number the cells in the same way, down each column
 * first.
 */
#include "kestrom/song/ListChooser.h"

#include <algorithm>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"

namespace {

constexpr COLORREF kBack = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kMarked = RGB(0x30, 0x50, 0x90);
constexpr COLORREF kText = RGB(0, 0, 0);

struct Chooser {
  WindowRec* window = nullptr;
  std::vector<std::string> items;
  int current = -1;
  ListChooserLayout layout;
  std::function<void(int)> target;
};
Chooser gChooser;

int32_t Draw(intptr_t, intptr_t, intptr_t) {
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT r;
  GetClientRect(w->window, &r);
  PaintRectInColor(0, 0, r.right, r.bottom, kBack);
  const ListChooserLayout& l = gChooser.layout;
  for (int i = 0; i < static_cast<int>(gChooser.items.size()); ++i) {
    // With 4 rows, item 5 stands in column 1, row 1. The lower limit of 1 avoids a division by
    // zero rows.
    const int x = (i / std::max(1, l.rows)) * l.columnWidth, y = (i % std::max(1, l.rows)) * kChooserRowHeight;
    const bool marked = i == gChooser.current;
    if (marked) PaintRectInColor(x, y, l.columnWidth, kChooserRowHeight, kMarked);
    DrawStringInColors(x + 4, y + 1, gChooser.items[i].c_str(), marked ? RGB(255, 255, 255) : kText,
                       marked ? kMarked : kBack);
  }
  return 0;
}

int32_t MouseDown(intptr_t x, intptr_t y, intptr_t) {
  // A click beside the items gives -1, which ChooseListItem turns down, so the list stays open.
  ChooseListItem(ChooserItemAt(gChooser.layout, static_cast<int>(gChooser.items.size()), static_cast<int>(x),
                               static_cast<int>(y)));
  return 0;
}

int32_t Closed(intptr_t, intptr_t, intptr_t) {
  gChooser = Chooser{};
  return 0;
}

}  // namespace

ListChooserLayout ChooserLayout(const std::vector<std::string>& items) {
  ListChooserLayout l;
  const int count = static_cast<int>(items.size());
  l.columns = count > 4 ? 2 : 1;
  // Rounds up: 5 items in 2 columns need 3 rows, with the last cell empty.
  l.rows = (count + l.columns - 1) / l.columns;
  int widest = 24;
  for (const std::string& s : items) widest = std::max(widest, StringWidth(s.c_str()));
  l.columnWidth = widest + 8;
  return l;
}

int ChooserItemAt(const ListChooserLayout& l, int count, int x, int y) {
  // Negative coordinates are refused before dividing, since -3 / 20 is 0 and would hit the first
  // cell.
  if (x < 0 || y < 0 || l.rows < 1 || l.columnWidth < 1) return -1;
  const int column = x / l.columnWidth, row = y / kChooserRowHeight;
  if (column >= l.columns || row >= l.rows) return -1;
  const int item = column * l.rows + row;
  // The empty cell of an odd count has a row and column but no item.
  return item < count ? item : -1;
}

WindowRec* OpenListChooser(const std::vector<std::string>& items, int current, int x, int y,
                           std::function<void(int)> target) {
  // Closed first, because its Closed handler would otherwise wipe the state of the new list. An
  // empty list therefore still closes the old one.
  if (gChooser.window) CloseProgramWindow(gChooser.window);
  if (items.empty()) return nullptr;
  Chooser c;
  c.items = items;
  c.current = current;
  c.layout = ChooserLayout(items);
  c.target = std::move(target);
  RECT rect{x, y, x + c.layout.columns * c.layout.columnWidth, y + c.layout.rows * kChooserRowHeight};
  // Kept on the screen.
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // Moves left by the overhang, but no further than the left edge: 1200 .. 1300 on a screen 1280
  // wide becomes 1180 .. 1280.
  if (rect.right > screenW) OffsetRect(&rect, std::max<int>(-rect.left, screenW - rect.right), 0);
  if (rect.bottom > screenH) OffsetRect(&rect, 0, std::max<int>(-rect.top, screenH - rect.bottom));
  gChooser = std::move(c);
  WindowRec* w = CreateProgramWindow(kWinThinFrame | kWinNoDocument | kWinNoSizing | kWinFloating, &rect, "",
                                     kChooserWindowClass, 0, 0);
  if (!w) {
    gChooser = Chooser{};
    return nullptr;
  }
  w->slots[kSlotDraw] = Draw;
  w->slots[kSlotMouseDown] = MouseDown;
  w->slots[kSlotClosed] = Closed;
  gChooser.window = w;
  // The draw slot is set only after the window was created, so a repaint is requested now.
  InvalidateRect(w->window, nullptr, FALSE);
  return w;
}

WindowRec* OpenChooserWindow() { return gChooser.window; }

bool ChooseListItem(int item) {
  if (!gChooser.window || item < 0 || item >= static_cast<int>(gChooser.items.size())) return false;
  // The target runs after the window is gone, so that what it draws is not
  // covered by the chooser.
  std::function<void(int)> target = std::move(gChooser.target);
  CloseProgramWindow(gChooser.window);
  // Emptied before the callback runs, so that a chooser opened by the callback keeps its state.
  gChooser = Chooser{};
  if (target) target(item);
  return true;
}
