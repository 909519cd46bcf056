// Pixel surfaces: the memory that windows paint into and that the display
// presents. A surface is 32 bits per pixel, bytes in the order blue, green,
// red, unused (the platform's BGRA DIB layout), rows top-down, `stride` bytes
// apart.
//
// host/user owns which surface a window paints into: each top-level window
// owns one surface sized to its window rectangle; child windows paint into
// their top-level's surface through their clip rectangle. host/user tells
// host/gdi where a window lies through the resolver registered with
// SetWindowSurfaceResolver; GetDC, GetWindowDC and BeginPaint make their DCs
// with CreateWindowDC, which asks the resolver. Without a resolver, or for a
// window it does not know, a window DC draws into nothing but keeps working
// (metrics, extents, state).
//
// Every drawing operation on a surface adds the rectangle it changed to the
// surface's damage; the display takes the damage and presents that area.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "host/base/Types.h"

namespace host::gdi {

struct Surface {
  Surface(int width, int height);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  const int width;
  const int height;
  const int stride;  // bytes per row: width * 4

  // The first byte of row y (0 is the top row).
  BYTE* Row(int y) { return pixels.data() + static_cast<size_t>(y) * stride; }
  const BYTE* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
  // The pixel at (x, y) as 0x00RRGGBB (the blue byte lowest).
  uint32_t Pixel(int x, int y) const;

  // Held while the pixels are written (by drawing) or read (by the display).
  std::mutex mutex;
  std::vector<BYTE> pixels;  // height * stride bytes, zero (black) at first

  // Adds a changed area (clipped to the surface) to the damage. Safe from any
  // thread; needs no lock held. Calls the damage hook when the damage was
  // empty before.
  void AddDamage(const RECT& area);
  // Takes the damage rectangle and leaves it empty; false when there is none.
  bool TakeDamage(RECT* area);

 private:
  std::mutex damageMutex_;
  RECT damage_{0, 0, 0, 0};
};

// A new surface, all black; null for a size <= 0 or too large to allocate.
std::shared_ptr<Surface> CreateSurface(int width, int height);

// Called (on the drawing thread, with no lock held) when a surface that had no
// damage gets some, so that the display wakes up and presents it. One hook
// for the process; null removes it.
void SetSurfaceDamageHook(void (*hook)(Surface* surface));

// Where a window's DC draws: the surface, where the DC's (0, 0) lies in it (the
// client area's corner, or the whole window's for client == false), and the
// part of the surface the window may change, in surface coordinates: `clip`
// less every rectangle in `exclude` (children of a WS_CLIPCHILDREN window,
// overlapping siblings). A null surface means the window draws into nothing.
struct WindowSurfaceInfo {
  std::shared_ptr<Surface> surface;
  POINT origin{0, 0};
  POINT screen{0, 0};  // where the surface's (0, 0) lies on the screen
  RECT clip{0, 0, 0, 0};
  std::vector<RECT> exclude;
};

using WindowSurfaceResolver = WindowSurfaceInfo (*)(HWND window, bool client);

// Registers host/user's resolver (one for the process; null removes it). It is
// called by CreateWindowDC on the thread that asks for the DC, with no GDI lock
// held.
void SetWindowSurfaceResolver(WindowSurfaceResolver resolve);

}  // namespace host::gdi
