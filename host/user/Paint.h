// Painting: invalid areas, WM_PAINT, BeginPaint/EndPaint, scrolling a
// window's pixels, and the surfaces windows paint into.
//
// Each top-level window owns one 32-bit surface of its whole rectangle;
// child windows paint into their top-level window's surface through their
// visible part (host/gdi/Surface.h). A window's invalid area is a region in
// its client coordinates; the queue gives WM_PAINT to windows that have one,
// parents before children, when nothing else is waiting.
#pragma once

#include <cstdint>
#include <memory>

#include "host/base/Types.h"
#include "host/gdi/Surface.h"

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT, *PPAINTSTRUCT;

// RedrawWindow flags.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// ScrollWindowEx flags.
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// A null rectangle stands for the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRgn(HWND hwnd, HRGN region);
// Sends WM_PAINT at once when the window has an invalid area.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// While a window is locked, drawing into it changes nothing; unlocking it
// makes it invalid. One window at a time; null unlocks.
BOOL LockWindowUpdate(HWND hwnd);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect);
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect, HRGN updateRegion,
                   LPRECT updateRect, UINT flags);

namespace host::test {
// The surface a top-level window (or a child's top-level window) paints into.
std::shared_ptr<host::gdi::Surface> WindowSurface(HWND hwnd);
// A pixel of a window as 0x00RRGGBB, in client (or whole-window) coordinates;
// 0xFFFFFFFF outside the window or without a surface.
uint32_t WindowPixel(HWND hwnd, int x, int y, bool client = true);
}  // namespace host::test
