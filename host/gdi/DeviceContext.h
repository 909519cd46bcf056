// Device contexts: state records (selected objects, colours, modes, origins)
// in their own handle table. A memory DC comes from CreateCompatibleDC; a
// window DC is made by host/user for GetDC/BeginPaint through CreateWindowDC
// and given back through ReleaseWindowDC.
//
// The record is where drawing attaches later: the surface a DC paints into
// (a window's 32-bit DIB, a memory bitmap, a print page) and its clip region
// join the fields below; SaveDC/RestoreDC copy DcState as a whole.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/GdiObjects.h"

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Mapping modes (only MM_TEXT is supported: logical units are pixels).
#define MM_TEXT 1

#define CLR_INVALID 0xFFFFFFFFu

// GetDeviceCaps indexes.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// RASTERCAPS bits.
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

namespace host::gdi {

// The state that SaveDC saves and RestoreDC brings back.
struct DcState {
  Selection font;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
};

struct DeviceContext {
  enum class Kind { Memory, Window };

  DeviceContext(Kind k, HWND w) : kind(k), window(w) {}
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  const Kind kind;
  // The window of a window DC (null for the screen).
  const HWND window;

  // Guards state and saved.
  std::mutex mutex;
  DcState state;
  std::vector<DcState> saved;
};

// The record of a DC handle, or null (ERROR_INVALID_HANDLE).
std::shared_ptr<DeviceContext> GetDeviceContext(HDC dc);
// The same without touching the last-error value.
std::shared_ptr<DeviceContext> FindDeviceContext(HDC dc);

// A DC for a window (null: the whole screen), with the default state.
HDC CreateWindowDC(HWND window);
// Gives back a DC from CreateWindowDC; false (nothing done) when the DC is not
// a window DC of that window.
bool ReleaseWindowDC(HWND window, HDC dc);

}  // namespace host::gdi

// A memory DC compatible with `dc` (null: with the screen).
HDC CreateCompatibleDC(HDC dc);
// Deletes a memory DC; a window DC is given back with ReleaseDC instead.
BOOL DeleteDC(HDC dc);
// Returns the number of the saved state (1 for the first), 0 on failure.
int SaveDC(HDC dc);
// A positive number restores that state, a negative one counts back from the
// most recent (-1); the states above the restored one are dropped.
BOOL RestoreDC(HDC dc, int savedDC);
int GetDeviceCaps(HDC dc, int index);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
