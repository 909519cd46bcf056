// Cursors and icons: the system's own (IDC_*, IDI_*), those of a program's
// resources, and those made from bit masks. Cursors and icons loaded by
// number are shared: loading one again gives the same handle, and
// destroying one does nothing.
#pragma once

#include <vector>

#include "host/base/Types.h"

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// A null module loads the system's cursors; a module its resource cursors
// (host::RegisterCursor). Null with ERROR_RESOURCE_NAME_NOT_FOUND otherwise.
HCURSOR LoadCursor(HINSTANCE module, LPCSTR name);
// Masks are 1 bit per pixel, rows padded to 16 bits: AND 1 / XOR 0 keeps the
// screen, 0/0 black, 0/1 white, 1/1 inverts.
HCURSOR CreateCursor(HINSTANCE module, int hotX, int hotY, int width, int height, const void* andPlane,
                     const void* xorPlane);
BOOL DestroyCursor(HCURSOR cursor);
// Returns the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The display counter: the cursor shows while it is >= 0.
int ShowCursor(BOOL show);
BOOL ClipCursor(const RECT* rect);

HICON LoadIcon(HINSTANCE module, LPCSTR name);
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

namespace host::user {
// What a cursor looks like, for the display: a system cursor by number, or
// masks (andMask/xorMask as for CreateCursor), or 32-bit pixels of an icon.
struct CursorImage {
  int systemId = 0;
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<BYTE> andMask;
  std::vector<BYTE> xorMask;
  std::vector<uint32_t> argb;  // icons: 0xAARRGGBB, rows top-down
};
bool DescribeCursor(HCURSOR cursor, CursorImage* shape);
bool CursorShown();
}  // namespace host::user
