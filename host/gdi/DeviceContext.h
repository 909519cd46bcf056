// Device contexts: state records (selected objects, colours, modes, origins,
// clip region) over what they draw on, in their own handle table:
// - a memory DC (CreateCompatibleDC) draws into the bitmap selected into it
//   (at first a 1 x 1 monochrome stock bitmap);
// - a window DC (host/user's GetDC, GetWindowDC and BeginPaint, through
//   CreateWindowDC) draws into its window's part of a surface (Surface.h);
// - a printer DC (CreateDC, Printing.h) draws into the page of its print job;
// - an information context (CreateIC) answers questions and draws nothing.
//
// Coordinates given to drawing functions are logical; the mapping mode, the
// window and viewport origins and extents turn them into device pixels.
// SaveDC/RestoreDC copy DcState as a whole.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PixelBuffer.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Surface.h"

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Mapping modes.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define CLR_INVALID 0xFFFFFFFFu

// GetDeviceCaps indexes.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119

// TECHNOLOGY values.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

// RASTERCAPS bits.
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

// Arc directions.
#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

namespace host::gdi {

// The state that SaveDC saves and RestoreDC brings back.
struct DcState {
  Selection font;
  Selection pen;
  Selection brush;
  Selection bitmap;  // memory DCs
  Selection palette;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = 13;  // R2_COPYPEN
  int polyFillMode = ALTERNATE;
  int stretchMode = 1;  // BLACKONWHITE
  UINT textAlign = 0;   // TA_LEFT | TA_TOP | TA_NOUPDATECP
  int charExtra = 0;
  int arcDirection = AD_COUNTERCLOCKWISE;
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  POINT brushOrg{0, 0};  // device coordinates
  POINT position{0, 0};  // the current position (logical)
  // The clip region in device coordinates; null: none.
  std::shared_ptr<const Region> clip;

  // Logical to device and back.
  POINT ToDevice(LONG x, LONG y) const;
  POINT ToLogical(LONG x, LONG y) const;
  // A rectangle turned into device pixels, with left <= right and top <= bottom.
  RECT RectToDevice(const RECT& logical) const;
  // A logical length along x or y in device pixels (absolute value).
  LONG WidthToDevice(LONG w) const;
  LONG HeightToDevice(LONG h) const;
  bool Identity() const {
    return windowExt.cx == viewportExt.cx && windowExt.cy == viewportExt.cy;
  }
};

struct PrintJob;

// What a drawing operation draws on, taken from a DC with its lock held.
struct Canvas {
  PixelBuffer pixels;
  std::mutex* pixelMutex = nullptr;
  std::shared_ptr<void> keep;         // keeps the memory alive
  std::shared_ptr<Surface> surface;   // damage goes there (window and printer DCs)
  POINT origin{0, 0};                 // where device (0, 0) lies in the pixels
  const Region* clip = nullptr;       // what may be drawn, in pixel coordinates

  bool drawable() const { return pixels.valid() && clip && !clip->empty(); }
};

struct DeviceContext {
  enum class Kind { Memory, Window, Printer, Info };

  DeviceContext(Kind k, HWND w) : kind(k), window(w) {}
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  const Kind kind;
  // The window of a window DC (null for the screen).
  const HWND window;

  // Guards every field below.
  std::mutex mutex;
  DcState state;
  std::vector<DcState> saved;

  // Window DCs: where the window lies on its surface; drawing is further
  // limited to `limit` (device coordinates) when `limited`.
  WindowSurfaceInfo surface;
  bool limited = false;
  RECT limit{0, 0, 0, 0};

  // Printer DCs and information contexts of printers.
  std::shared_ptr<PrintJob> job;

  // Whether drawing onto this DC turns colour into black and white (a memory
  // DC holding a monochrome device bitmap).
  bool Monochrome() const;
  // The pixels, origin and clip for drawing; false (canvas not drawable) when
  // the DC draws into nothing. Call with `mutex` held; the canvas is valid
  // until the state changes or the mutex is released.
  bool GetCanvas(Canvas* canvas);
  // Size of what the DC draws on, in device pixels (the screen for a window DC
  // without a surface).
  SIZE DeviceSize() const;
  // Forgets the computed clip after a change of clip, bitmap or window limit.
  void ClipChanged() { visibleValid_ = false; }
  // The area drawing may change, in device coordinates.
  Region VisibleDeviceRegion();

 private:
  Region visible_;  // pixel coordinates
  bool visibleValid_ = false;
};

// The record of a DC handle, or null (ERROR_INVALID_HANDLE).
std::shared_ptr<DeviceContext> GetDeviceContext(HDC dc);
// The same without touching the last-error value.
std::shared_ptr<DeviceContext> FindDeviceContext(HDC dc);
// Adds a DC record with the default state; null when the table is full.
HDC AddDeviceContext(std::shared_ptr<DeviceContext> record);
// Removes a DC and lets go of its objects.
void RemoveDeviceContext(HDC dc);

// A DC for a window (null: the whole screen) with the default state, drawing
// into the window's client area (client == true) or whole window as host/user's
// resolver (Surface.h) places it.
HDC CreateWindowDC(HWND window, bool client = true);
// Gives back a DC from CreateWindowDC; false (nothing done) when the DC is not
// a window DC of that window.
bool ReleaseWindowDC(HWND window, HDC dc);
// Limits drawing of a window DC to a rectangle in its device coordinates (the
// update rectangle of BeginPaint), apart from the DC's own clip region.
bool LimitWindowDC(HDC dc, const RECT& rect);

// Locks one DC, or two for operations between DCs (a source may be the
// destination itself), and their pixels, for one drawing operation. Damage
// noted with Damage() reaches the surfaces when the scope ends, after every
// lock is released.
class DrawScope {
 public:
  explicit DrawScope(HDC dc, HDC source = nullptr, bool needSource = false);
  ~DrawScope();
  DrawScope(const DrawScope&) = delete;
  DrawScope& operator=(const DrawScope&) = delete;

  // False when a handle was not a DC (the last error is set).
  bool ok() const { return ok_; }
  DeviceContext& dc() { return *dc_; }
  DeviceContext* source() { return source_.get(); }
  Canvas& canvas() { return canvas_; }
  Canvas& sourceCanvas() { return sourceCanvas_; }
  // Notes a changed rectangle in the destination's pixel coordinates.
  void Damage(const RECT& pixels);

 private:
  bool ok_ = false;
  std::shared_ptr<DeviceContext> dc_;
  std::shared_ptr<DeviceContext> source_;
  std::unique_lock<std::mutex> dcLock_;
  std::unique_lock<std::mutex> sourceLock_;
  std::unique_lock<std::mutex> pixelLock_;
  std::unique_lock<std::mutex> sourcePixelLock_;
  Canvas canvas_;
  Canvas sourceCanvas_;
  RECT damage_{0, 0, 0, 0};
};

}  // namespace host::gdi

typedef struct _devicemodeA DEVMODEA, DEVMODE, *LPDEVMODE, *PDEVMODE;

// A memory DC compatible with `dc` (null: with the screen).
HDC CreateCompatibleDC(HDC dc);
// "DISPLAY" gives a DC of the whole screen; a printer's name a printer DC
// (Printing.h). CreateIC gives an information context that draws nothing.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode);
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode);
// Deletes a memory, printer or information DC; a window DC is given back with
// ReleaseDC instead.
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
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
// Extents count only in MM_ISOTROPIC and MM_ANISOTROPIC (elsewhere the call
// succeeds and changes nothing); a zero extent is refused.
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous);
BOOL GetWindowExtEx(HDC dc, LPSIZE extent);
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous);
BOOL GetViewportExtEx(HDC dc, LPSIZE extent);
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);
// Where the DC's device (0, 0) lies on the screen.
BOOL GetDCOrgEx(HDC dc, LPPOINT origin);
// The window of a window DC (null for other DCs).
HWND WindowFromDC(HDC dc);
