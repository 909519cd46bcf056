/*
 * Each operation that moves, hides or drops the caret first restores the pixels under it, then
 * changes the thread's record, and draws again only if the caret is still due to be seen. The
 * drawn flag says whether the rectangle is inverted at this moment, so it must change with every
 * inversion.
 */
#include "host/user/Caret.h"

#include "host/base/Errors.h"
#include "host/gdi/RasterOps.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace {

struct Caret {
  HWND owner = nullptr;
  int width = 0, height = 0;
  POINT pos{0, 0};
  int hidden = 1;  // a new caret is hidden
  bool drawn = false;
};

thread_local Caret tCaret;
UINT gBlinkTime = 530;

// Inverting twice restores the pixels, so one routine both draws and erases.
void Invert() {
  Caret& c = tCaret;
  if (!IsWindow(c.owner)) return;
  HDC dc = GetDC(c.owner);
  PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
  ReleaseDC(c.owner, dc);
  c.drawn = !c.drawn;
}

void Erase() {
  if (tCaret.drawn) Invert();
}

void Draw() {
  if (!tCaret.drawn && tCaret.hidden == 0 && host::user::DisplayInteractive()) Invert();
}

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DestroyCaret();
  tCaret.owner = hwnd;
  tCaret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  tCaret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  tCaret.pos = POINT{0, 0};
  tCaret.hidden = 1;
  tCaret.drawn = false;
  return TRUE;
}

BOOL DestroyCaret() {
  if (!tCaret.owner) return FALSE;
  Erase();
  tCaret = Caret{};
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  if (!tCaret.owner || (hwnd && hwnd != tCaret.owner)) return FALSE;
  Erase();
  // Hides nest: a visible caret hidden twice has a count of 2 and needs two ShowCaret calls.
  ++tCaret.hidden;
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  if (!tCaret.owner || (hwnd && hwnd != tCaret.owner)) return FALSE;
  // Stopping at zero keeps surplus shows from cancelling a later hide.
  if (tCaret.hidden > 0) --tCaret.hidden;
  Draw();
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!tCaret.owner) return FALSE;
  Erase();
  tCaret.pos = POINT{x, y};
  Draw();
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = tCaret.pos;
  return TRUE;
}

UINT GetCaretBlinkTime() { return gBlinkTime; }

BOOL SetCaretBlinkTime(UINT milliseconds) {
  gBlinkTime = milliseconds;
  return TRUE;
}

namespace host::user {
void CaretWindowGone(HWND hwnd) {
  // The record is dropped without erasing, as the pixels go with the window.
  if (tCaret.owner == hwnd) tCaret = Caret{};
}
}  // namespace host::user
