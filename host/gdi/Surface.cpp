/*
 * Keeps the pixel memory that drawing writes and the bounding rectangle of what has changed.
 * AddDamage and TakeDamage share that rectangle under damageMutex_, a lock apart from the one for
 * the pixels: drawing grows it, and the display takes and clears it in one step. The damage hook
 * and the window resolver are process-wide atomic pointers, so either can be replaced while other
 * threads load them.
 */
#include "host/gdi/Surface.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace host::gdi {
namespace {

std::atomic<void (*)(Surface*)> gDamageHook{nullptr};
std::atomic<WindowSurfaceResolver> gResolver{nullptr};

// Surfaces larger than this many pixels are refused (a 16384 x 16384 window).
constexpr long long kMaxPixels = 16384LL * 16384LL;

}  // namespace

Surface::Surface(int w, int h) : width(w), height(h), stride(w * 4) {
  pixels.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
}

uint32_t Surface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const BYTE* p = Row(y) + static_cast<size_t>(x) * 4;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

void Surface::AddDamage(const RECT& area) {
  RECT r{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min<LONG>(area.right, width),
         std::min<LONG>(area.bottom, height)};
  if (r.left >= r.right || r.top >= r.bottom) return;
  bool wasEmpty;
  {
    std::lock_guard<std::mutex> lock(damageMutex_);
    // Only the change from empty to non-empty calls the hook; later areas just widen the box. Two
    // distant corners, (0,0,10,10) and (90,90,100,100), merge into (0,0,100,100).
    wasEmpty = damage_.left >= damage_.right || damage_.top >= damage_.bottom;
    if (wasEmpty) {
      damage_ = r;
    } else {
      damage_.left = std::min(damage_.left, r.left);
      damage_.top = std::min(damage_.top, r.top);
      damage_.right = std::max(damage_.right, r.right);
      damage_.bottom = std::max(damage_.bottom, r.bottom);
    }
  }
  // The lock is released by now, so the hook may call TakeDamage without deadlocking on
  // damageMutex_.
  if (wasEmpty) {
    if (auto hook = gDamageHook.load()) hook(this);
  }
}

bool Surface::TakeDamage(RECT* area) {
  std::lock_guard<std::mutex> lock(damageMutex_);
  if (damage_.left >= damage_.right || damage_.top >= damage_.bottom) return false;
  if (area) *area = damage_;
  damage_ = RECT{0, 0, 0, 0};
  return true;
}

std::shared_ptr<Surface> CreateSurface(int width, int height) {
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in a 32-bit int and pass the
  // limit.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) return nullptr;
  try {
    return std::make_shared<Surface>(width, height);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void SetSurfaceDamageHook(void (*hook)(Surface*)) { gDamageHook.store(hook); }

void SetWindowSurfaceResolver(WindowSurfaceResolver resolve) { gResolver.store(resolve); }

// Used by the device contexts (DeviceContext.cpp).
WindowSurfaceInfo ResolveWindowSurface(HWND window, bool client) {
  WindowSurfaceResolver resolve = gResolver.load();
  if (!resolve) return {};
  return resolve(window, client);
}

}  // namespace host::gdi
