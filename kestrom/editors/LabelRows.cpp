#include "kestrom/editors/LabelRows.h"

#include <algorithm>

#include "host/user/Input.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/Frames.h"

KeepPortFont::KeepPortFont() : font_(Port().fontNumber) {}
KeepPortFont::~KeepPortFont() { TextFont(font_); }

int DrawLabelRow(const char* label, int width, const std::string& value, int fieldWidth, int x, int y,
                 LabelRowPlace* place) {
  int cellW = 7, cellH = 12, ascent = 10;
  TextFontMeasure(Port().fontNumber, &cellW, &cellH, &ascent);
  if (fieldWidth < 0) fieldWidth = -fieldWidth * std::max(cellW, 4);
  const int h = std::max(kLabelRowHeight, cellH + 2);
  PaintRectInColor(x, y, width, h, RGB(0xC8, 0xC8, 0xC8));
  FrameRaised(x, y, width, h);
  const int textY = y + (h - cellH) / 2;
  DrawStringInColors(x + 4, textY, label, RGB(0, 0, 0), RGB(0xC8, 0xC8, 0xC8));
  const int fx = x + width - fieldWidth - 2;
  PaintRectInColor(fx, y + 1, fieldWidth, h - 2, RGB(0xD8, 0xD8, 0xD8));
  FrameSunken(fx, y + 1, fieldWidth, h - 2);
  const int tw = StringWidth(value.c_str());
  DrawStringInColors(std::max(fx + 2, fx + fieldWidth - tw - 3), textY, value.c_str(), RGB(0, 0, 0),
                     RGB(0xD8, 0xD8, 0xD8));
  if (place) *place = LabelRowPlace{x, y, width, h, fx, fieldWidth};
  return y + h + 3;
}

bool InLabelRowField(const LabelRowPlace& p, int x, int y) {
  return p.width > 0 && x >= p.fieldX && x < p.fieldX + p.fieldWidth && y >= p.y && y < p.y + p.height;
}

namespace {

WNDPROC gEditProc = nullptr;

// Return enters the text, Escape drops it.
LRESULT CALLBACK RowEntryProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    if (wParam == VK_ESCAPE) InlineEdit().completion = nullptr;
    CloseInlineEdit();
    return 0;
  }
  if (msg == WM_CHAR && (wParam == '\r' || wParam == 27)) return 0;
  return CallWindowProc(gEditProc, hwnd, msg, wParam, lParam);
}

}  // namespace

int OpenRowEntry(const LabelRowPlace& p, char* buffer, int maximum, void (*done)()) {
  if (p.width <= 0) return 0;
  RECT r{p.fieldX, p.y + 1, p.fieldX + p.fieldWidth, p.y + p.height - 1};
  if (!OpenInlineEdit(buffer, maximum, &r)) return 0;
  InlineEdit().completion = done;
  WNDPROC previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(InlineEdit().edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RowEntryProc)));
  if (!gEditProc) gEditProc = previous;
  return 1;
}

int ReserveBoxMargin(int* x, int* width) {
  *x += 5;
  *width -= 14;
  return 14;
}

void ListIndent(ListCursor& c) {
  c.y += 3;
  c.savedX = c.x;
  c.savedWidth = c.width;
  c.x += 3;
  c.width -= 5;
}

void ListOutdent(ListCursor& c) {
  c.y += 13;
  c.x = c.savedX;
  c.width = c.savedWidth;
}
