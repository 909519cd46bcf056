/*
 * Keeps the table that turns an HDC into its DeviceContext record and implements the calls that
 * create, save, query and delete DCs and change their mapping. Creation fills a record with stock
 * selections before giving it a handle; later calls find it by that handle, and the field getters
 * and setters work under its mutex through WithState. Drawing code opens a DrawScope, which locks
 * the DCs, has GetCanvas work out pixels, origin and visible region, then locks the pixels. Locks
 * follow that order, DC before pixels, and are dropped before damage is reported. Removal empties
 * the record, so a thread still holding it finds nothing to draw on.
 */
#include "host/gdi/DeviceContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/base/Errors.h"
#include "host/base/HandleTable.h"
#include "host/base/Strings.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DcState.h"
#include "host/gdi/Printing.h"

namespace host::gdi {

WindowSurfaceInfo ResolveWindowSurface(HWND window, bool client);

namespace {

// The table is allocated once and never destroyed, so DCs can still be looked up and deleted by
// static destructors running at exit.
HandleTable<DeviceContext>& Table() {
  static HandleTable<DeviceContext>* table = new HandleTable<DeviceContext>(HandleTag::DeviceContext);
  return *table;
}

// The desktop size: HOST_SCREEN=WxH, else 1024x768.
void ScreenSize(int* width, int* height) {
  *width = 1024;
  *height = 768;
  const char* env = std::getenv("HOST_SCREEN");
  if (!env) return;
  int w = 0, h = 0;
  char tail = 0;
  // The %c catches trailing text: "800x600" converts two fields and is taken, while "800x600x"
  // converts three and leaves the default size in place. Zero, negative or over-65535 sizes leave
  // it too.
  if (std::sscanf(env, "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && w <= 65535 && h <= 65535) {
    *width = w;
    *height = h;
  }
}

// Computes v * num / den in 64 bits, rounded to nearest with halves away from zero, so that
// mirrored coordinates round alike: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3. A zero den returns
// v unscaled, and results beyond the LONG range are clamped.
LONG Scale(long long v, long long num, long long den) {
  if (den == 0) return static_cast<LONG>(v);
  // The rounding below adds den / 2 and needs a positive den; moving the sign to num leaves the
  // quotient unchanged.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  long long q = v * num;
  long long r = q >= 0 ? (q + den / 2) / den : -((-q + den / 2) / den);
  return static_cast<LONG>(std::clamp<long long>(r, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
}

void DefaultState(DcState& s) {
  s.font = StockSelection(SYSTEM_FONT);
  s.pen = StockSelection(BLACK_PEN);
  s.brush = StockSelection(WHITE_BRUSH);
  s.palette = StockSelection(DEFAULT_PALETTE);
}

}  // namespace

// Subtracts the window origin, scales by viewport over window extent, then adds the viewport
// origin. In MM_LOMETRIC at 96 dpi the extents are 2540 and 960 (-960 for y), so with zero origins
// a logical y of 254 becomes -96.
POINT DcState::ToDevice(LONG x, LONG y) const {
  if (Identity())
    return POINT{static_cast<LONG>(x - windowOrg.x + viewportOrg.x), static_cast<LONG>(y - windowOrg.y + viewportOrg.y)};
  return POINT{Scale(static_cast<long long>(x) - windowOrg.x, viewportExt.cx, windowExt.cx) + viewportOrg.x,
               Scale(static_cast<long long>(y) - windowOrg.y, viewportExt.cy, windowExt.cy) + viewportOrg.y};
}

// Runs the steps of ToDevice backwards with the extents swapped. Both directions round, so where
// several logical units share a pixel a round trip may not give back the starting point.
POINT DcState::ToLogical(LONG x, LONG y) const {
  if (Identity())
    return POINT{static_cast<LONG>(x - viewportOrg.x + windowOrg.x), static_cast<LONG>(y - viewportOrg.y + windowOrg.y)};
  return POINT{Scale(static_cast<long long>(x) - viewportOrg.x, windowExt.cx, viewportExt.cx) + windowOrg.x,
               Scale(static_cast<long long>(y) - viewportOrg.y, windowExt.cy, viewportExt.cy) + windowOrg.y};
}

// A negative extent, as the metric modes have for y, swaps top and bottom on the way; the corners
// are put in order again so callers get a normalized rectangle.
RECT DcState::RectToDevice(const RECT& r) const {
  POINT a = ToDevice(r.left, r.top);
  POINT b = ToDevice(r.right, r.bottom);
  return NormalizedRect(a.x, a.y, b.x, b.y);
}

// A width is a distance, so the origins play no part and the sign an extent may carry is dropped.
LONG DcState::WidthToDevice(LONG w) const {
  if (Identity()) return std::abs(w);
  return std::abs(Scale(w, viewportExt.cx, windowExt.cx));
}

LONG DcState::HeightToDevice(LONG h) const {
  if (Identity()) return std::abs(h);
  return std::abs(Scale(h, viewportExt.cy, windowExt.cy));
}

bool DeviceContext::Monochrome() const {
  if (kind != Kind::Memory) return false;
  const BitmapObject* b = state.bitmap.as<BitmapObject>();
  return b && b->monoDevice;
}

// The extent a DC reports for itself: its bitmap, its printed page, or the part of its window
// surface measured from the DC's origin to the clip's right and bottom edges. A printer DC without
// a job and a window DC without a surface fall back to the screen size.
SIZE DeviceContext::DeviceSize() const {
  int w, h;
  switch (kind) {
    case Kind::Memory:
      if (const BitmapObject* b = state.bitmap.as<BitmapObject>()) return SIZE{b->width, b->height};
      return SIZE{0, 0};
    case Kind::Printer:
    case Kind::Info:
      if (job) return SIZE{job->width, job->height};
      break;
    case Kind::Window:
      if (surface.surface)
        return SIZE{surface.clip.right - surface.origin.x, surface.clip.bottom - surface.origin.y};
      break;
  }
  ScreenSize(&w, &h);
  return SIZE{w, h};
}

// Fills in what is needed to draw: pixels, their mutex, an owner that keeps them alive, the origin
// and the visible region in surface coordinates. The caller must hold the record's mutex, since
// the cached region is read and rewritten here. False means nothing can be drawn, yet the canvas
// may already be partly filled in, which DrawScope and VisibleDeviceRegion make use of.
bool DeviceContext::GetCanvas(Canvas* c) {
  *c = Canvas{};
  RECT bounds{0, 0, 0, 0};
  std::vector<RECT> exclude;
  switch (kind) {
    case Kind::Memory: {
      BitmapObject* b = state.bitmap.as<BitmapObject>();
      if (!b) return false;
      c->pixels = b->Pixels();
      c->pixelMutex = &b->mutex;
      c->keep = state.bitmap.object();
      bounds = RECT{0, 0, b->width, b->height};
      break;
    }
    case Kind::Window: {
      Surface* s = surface.surface.get();
      if (!s) return false;
      c->pixels.top = s->pixels.data();
      c->pixels.pitch = s->stride;
      c->pixels.width = s->width;
      c->pixels.height = s->height;
      c->pixels.bitCount = 32;
      c->pixelMutex = &s->mutex;
      c->keep = surface.surface;
      c->surface = surface.surface;
      c->origin = surface.origin;
      bounds = RectIntersection(surface.clip, RECT{0, 0, s->width, s->height});
      exclude = surface.exclude;
      // The limit is stored relative to the DC's origin while the bounds are in surface
      // coordinates, so it is shifted first: with an origin of (10, 20), a limit of 0,0,50,50
      // becomes 10,20,60,70.
      if (limited) {
        RECT l = limit;
        l.left += surface.origin.x;
        l.right += surface.origin.x;
        l.top += surface.origin.y;
        l.bottom += surface.origin.y;
        bounds = RectIntersection(bounds, l);
      }
      break;
    }
    case Kind::Printer: {
      // A printer DC has pixels to draw on only while its job has a page.
      if (!job || !job->page) return false;
      Surface* s = job->page.get();
      c->pixels.top = s->pixels.data();
      c->pixels.pitch = s->stride;
      c->pixels.width = s->width;
      c->pixels.height = s->height;
      c->pixels.bitCount = 32;
      c->pixelMutex = &s->mutex;
      c->keep = job->page;
      c->origin = POINT{job->offsetX, job->offsetY};
      // The printable area starts at the job's offset within the page surface; it is cut to the
      // surface so that no region reaches outside the pixels.
      bounds = RectIntersection(RECT{job->offsetX, job->offsetY, job->offsetX + job->width, job->offsetY + job->height},
                                RECT{0, 0, s->width, s->height});
      break;
    }
    case Kind::Info:
      return false;
  }
  // Combining regions is costly, so the result is kept until visibleValid_ is cleared. A change to
  // the bounds, the excluded rectangles, the limit or the clip that leaves the flag set goes on
  // using the old region.
  if (!visibleValid_) {
    Region v(bounds);
    for (const RECT& e : exclude) v = Region::Combine(v, Region(e), RGN_DIFF);
    if (state.clip) {
      Region clip = *state.clip;
      // The clip is kept relative to the DC's origin, so a copy is moved to surface coordinates
      // and the state's own region stays as it was.
      clip.Offset(c->origin.x, c->origin.y);
      v = Region::Combine(v, clip, RGN_AND);
    }
    visible_ = std::move(v);
    visibleValid_ = true;
  }
  // Points into this record rather than copying, so the canvas's clip is good only while the
  // record lives and its mutex is held.
  c->clip = &visible_;
  return c->drawable();
}

Region DeviceContext::VisibleDeviceRegion() {
  Canvas c;
  // GetCanvas can return false after setting the clip, for instance when everything is clipped
  // away. That region is still the right answer; the fallback below is for a DC that has no
  // surface at all.
  if (GetCanvas(&c) || c.clip) {
    Region r = *c.clip;
    r.Offset(-c.origin.x, -c.origin.y);
    return r;
  }
  // Nothing to draw on: the DC's whole extent, less nothing, within its clip.
  SIZE size = DeviceSize();
  Region r(RECT{0, 0, size.cx, size.cy});
  if (state.clip) r = Region::Combine(r, *state.clip, RGN_AND);
  return r;
}

namespace {

// Counts the DCs taken out of the table: a DC found before the last removal
// may be gone.
std::atomic<uint64_t> gRemovals{0};

}  // namespace

// Every drawing call looks its DC up, mostly the same one many times over:
// each thread keeps the last one it found, good until any DC is removed,
// instead of locking the table on every call.
std::shared_ptr<DeviceContext> FindDeviceContext(HDC dc) {
  struct Last {
    HDC handle = nullptr;
    uint64_t removals = 0;
    std::weak_ptr<DeviceContext> record;
  };
  // Drawing may still come while the thread ends (a static's destructor at
  // exit deleting its DCs) after its cache is gone: a plain flag, which
  // needs no destructor, says so and the table is asked instead.
  [[gnu::tls_model("initial-exec")]] thread_local bool cacheGone = false;
  struct Slot {
    Last last;
    ~Slot() { cacheGone = true; }
  };
  // Must come before the first use of slot, which would otherwise touch a thread_local object
  // whose destructor has already run.
  if (cacheGone) return Table().Get(reinterpret_cast<uintptr_t>(dc));
  [[gnu::tls_model("initial-exec")]] thread_local Slot slot;
  Last& last = slot.last;
  // The count is read before the table is asked. If a DC is removed in between, the entry is
  // stored with the older count and fails the comparison next time, instead of passing as current.
  const uint64_t removals = gRemovals.load(std::memory_order_acquire);
  if (dc && last.handle == dc && last.removals == removals)
    if (std::shared_ptr<DeviceContext> r = last.record.lock()) return r;
  std::shared_ptr<DeviceContext> r = Table().Get(reinterpret_cast<uintptr_t>(dc));
  // Failed lookups are not remembered. The record is held weakly, so a thread's cache does not
  // keep a deleted DC alive.
  if (r) last = Last{dc, removals, r};
  return r;
}

std::shared_ptr<DeviceContext> GetDeviceContext(HDC dc) {
  std::shared_ptr<DeviceContext> record = FindDeviceContext(dc);
  if (!record) SetLastError(ERROR_INVALID_HANDLE);
  return record;
}

// Selects the default objects, overwriting the matching fields the caller may have set, and does
// so before the handle exists, so that no other thread can find the DC half set up. Returns null
// with ERROR_NOT_ENOUGH_MEMORY when the table gives no handle.
HDC AddDeviceContext(std::shared_ptr<DeviceContext> record) {
  DefaultState(record->state);
  if (record->kind == DeviceContext::Kind::Memory) record->state.bitmap = DefaultBitmapSelection();
  uintptr_t h = Table().Add(std::move(record));
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<HDC>(h);
}

// Takes a DC out of the table and lets go of its objects at once, so that they
// can be deleted even while another thread still holds the record.
void RemoveDeviceContext(HDC dc) {
  // Before the DC leaves the table: no thread takes it from its last lookup
  // afterwards.
  gRemovals.fetch_add(1, std::memory_order_acq_rel);
  std::shared_ptr<DeviceContext> record = Table().Remove(reinterpret_cast<uintptr_t>(dc));
  if (!record) return;
  std::lock_guard<std::mutex> lock(record->mutex);
  auto release = [dc](DcState& s) {
    if (BitmapObject* b = s.bitmap.as<BitmapObject>()) {
      // The bitmap is freed only if it still names this DC, so a mark set by another DC survives.
      // A failed exchange overwrites its first argument, hence the fresh copy for each call.
      HDC expected = dc;
      b->selectedInto.compare_exchange_strong(expected, nullptr);
    }
  };
  release(record->state);
  // Saved states hold selections too; skipping them would leave a bitmap marked as in use by a DC
  // that is gone.
  for (DcState& s : record->saved) release(s);
  record->state = DcState{};
  record->saved.clear();
  record->surface = WindowSurfaceInfo{};
  record->job.reset();
}

HDC CreateWindowDC(HWND window, bool client) {
  auto record = std::make_shared<DeviceContext>(DeviceContext::Kind::Window, window);
  record->surface = ResolveWindowSurface(window, client);
  return AddDeviceContext(std::move(record));
}

// Refuses a DC that is not a window DC or that was made for another window, and sets no error code
// in either case.
bool ReleaseWindowDC(HWND window, HDC dc) {
  std::shared_ptr<DeviceContext> record = FindDeviceContext(dc);
  if (!record || record->kind != DeviceContext::Kind::Window || record->window != window) return false;
  RemoveDeviceContext(dc);
  return true;
}

// Narrows drawing to `rect`, given relative to the DC's origin. Repeated calls intersect, so a
// limit can shrink but not grow: 0,0,50,50 followed by 30,30,90,90 leaves 30,30,50,50.
bool LimitWindowDC(HDC dc, const RECT& rect) {
  std::shared_ptr<DeviceContext> record = FindDeviceContext(dc);
  if (!record || record->kind != DeviceContext::Kind::Window) return false;
  std::lock_guard<std::mutex> lock(record->mutex);
  record->limit = record->limited ? RectIntersection(record->limit, rect) : rect;
  record->limited = true;
  record->ClipChanged();
  return true;
}

// Locks everything one drawing call needs. An invalid handle ends the constructor before ok_ is
// set; a valid DC with nothing to draw on still gets ok_, with empty pixels.
DrawScope::DrawScope(HDC dc, HDC source, bool needSource) {
  dc_ = GetDeviceContext(dc);
  if (!dc_) return;
  if (needSource) {
    source_ = GetDeviceContext(source);
    if (!source_) return;
  }
  if (source_ && source_ != dc_) {
    dcLock_ = std::unique_lock<std::mutex>(dc_->mutex, std::defer_lock);
    sourceLock_ = std::unique_lock<std::mutex>(source_->mutex, std::defer_lock);
    // Two threads may copy between the same two DCs in opposite directions; std::lock takes both
    // mutexes without deadlock. When source and target are one DC the mutex is taken once, as a
    // std::mutex cannot be locked twice by its owner.
    std::lock(dcLock_, sourceLock_);
  } else {
    dcLock_ = std::unique_lock<std::mutex>(dc_->mutex);
  }
  bool drawable = dc_->GetCanvas(&canvas_);
  bool sourceDrawable = false;
  if (source_) {
    if (source_ == dc_) {
      sourceCanvas_ = canvas_;
      sourceDrawable = drawable;
    } else {
      // Reading needs pixels but no visible region, so a source whose clip is empty still counts
      // as long as its pixels are valid.
      sourceDrawable = source_->GetCanvas(&sourceCanvas_) || sourceCanvas_.pixels.valid();
    }
  }
  std::mutex* a = drawable ? canvas_.pixelMutex : nullptr;
  std::mutex* b = sourceDrawable && source_ ? sourceCanvas_.pixelMutex : nullptr;
  // Different DCs can share one surface and so one pixel mutex; comparing the addresses avoids
  // locking it a second time.
  if (a && b && a != b) {
    pixelLock_ = std::unique_lock<std::mutex>(*a, std::defer_lock);
    sourcePixelLock_ = std::unique_lock<std::mutex>(*b, std::defer_lock);
    std::lock(pixelLock_, sourcePixelLock_);
  } else if (a) {
    pixelLock_ = std::unique_lock<std::mutex>(*a);
  } else if (b) {
    sourcePixelLock_ = std::unique_lock<std::mutex>(*b);
  }
  // The target's pixel mutex was not taken for its sake in this case, so the pixels are cleared to
  // keep callers from writing through them.
  if (!drawable) canvas_.pixels = PixelBuffer{};
  ok_ = true;
}

void DrawScope::Damage(const RECT& r) { damage_ = RectUnion(damage_, r); }

// AddDamage runs after the locks are released, so it never runs under the mutexes of this scope.
// Only window canvases carry a surface; drawing into bitmaps and printer pages reports no damage.
DrawScope::~DrawScope() {
  std::shared_ptr<Surface> surface = canvas_.surface;
  if (sourcePixelLock_.owns_lock()) sourcePixelLock_.unlock();
  if (pixelLock_.owns_lock()) pixelLock_.unlock();
  if (sourceLock_.owns_lock()) sourceLock_.unlock();
  if (dcLock_.owns_lock()) dcLock_.unlock();
  if (surface && !RectEmpty(damage_)) surface->AddDamage(damage_);
}

}  // namespace host::gdi

using namespace host::gdi;

namespace {

int DpiX(const DeviceContext& r) { return r.job ? r.job->dpiX : 96; }
int DpiY(const DeviceContext& r) { return r.job ? r.job->dpiY : 96; }

// Logical units per inch of the metric and English mapping modes.
int UnitsPerInchTimes10(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 2540;    // 0.1 mm
    case MM_HIMETRIC: return 25400;   // 0.01 mm
    case MM_LOENGLISH: return 1000;   // 0.01 inch
    case MM_HIENGLISH: return 10000;  // 0.001 inch
    case MM_TWIPS: return 14400;      // 1/1440 inch
    default: return 0;
  }
}

// Gives a mode its starting extents. MM_ISOTROPIC starts with those of MM_LOMETRIC, and a mode
// without a physical unit, such as MM_TEXT, gets 1:1.
void SetFixedExtents(DeviceContext& r, int mode) {
  DcState& s = r.state;
  int units = UnitsPerInchTimes10(mode == MM_ISOTROPIC ? MM_LOMETRIC : mode);
  if (!units) {
    s.windowExt = SIZE{1, 1};
    s.viewportExt = SIZE{1, 1};
    return;
  }
  s.windowExt = SIZE{units, units};
  // Both extents carry the factor of ten, so it cancels: 960 / 2540 is 96 pixels for 254 units of
  // 0.1 mm. The minus sign makes y grow upwards.
  s.viewportExt = SIZE{DpiX(r) * 10, -DpiY(r) * 10};
}

// In MM_ISOTROPIC one logical unit has the same size along both axes: the
// viewport extent that would make it larger along one axis is reduced.
void FixIsotropic(DcState& s) {
  if (s.mapMode != MM_ISOTROPIC) return;
  // The divisions rely on non-zero window extents: SetFixedExtents writes none that are zero and
  // SetExtent refuses them.
  double sx = std::abs(static_cast<double>(s.viewportExt.cx) / s.windowExt.cx);
  double sy = std::abs(static_cast<double>(s.viewportExt.cy) / s.windowExt.cy);
  if (sx > sy) {
    // With a window of 100 x 100 and a viewport of 200 x 100, sx is 2 and sy is 1, so the viewport
    // width drops to 100. The sign is kept because it holds the axis direction.
    LONG v = static_cast<LONG>(std::lround(sy * std::abs(s.windowExt.cx)));
    s.viewportExt.cx = s.viewportExt.cx < 0 ? -v : v;
  } else if (sy > sx) {
    LONG v = static_cast<LONG>(std::lround(sx * std::abs(s.windowExt.cy)));
    s.viewportExt.cy = s.viewportExt.cy < 0 ? -v : v;
  }
  // Rounding can bring a small extent down to 0, which would make ToLogical divide by zero and
  // skip the scaling; 1 is the smallest extent left.
  if (s.viewportExt.cx == 0) s.viewportExt.cx = 1;
  if (s.viewportExt.cy == 0) s.viewportExt.cy = 1;
}

}  // namespace

// The given DC is only checked for validity; nothing is copied from it, and null is accepted.
HDC CreateCompatibleDC(HDC dc) {
  if (dc && !GetDeviceContext(dc)) return nullptr;
  return AddDeviceContext(std::make_shared<DeviceContext>(DeviceContext::Kind::Memory, nullptr));
}

namespace {

// "DISPLAY" counts as the driver, or as the device when no driver is given, and yields a DC of the
// screen with a null window, whether or not `info` is set. Other names go to the printer code, the
// device name taking precedence over the driver.
HDC CreateDeviceDC(LPCSTR driver, LPCSTR device, const DEVMODE* mode, bool info) {
  if ((driver && host::EqualNoCase(driver, "DISPLAY")) || (!driver && device && host::EqualNoCase(device, "DISPLAY")))
    return CreateWindowDC(nullptr, true);
  if (!device && !driver) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePrinterDC(device ? device : driver, mode, info);
}

}  // namespace

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODE* mode) {
  return CreateDeviceDC(driver, device, mode, false);
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODE* mode) {
  return CreateDeviceDC(driver, device, mode, true);
}

BOOL DeleteDC(HDC dc) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return FALSE;
  if (record->kind == DeviceContext::Kind::Window) {
    // A window DC belongs to its window and goes back through ReleaseDC; the
    // screen DC of CreateDC("DISPLAY") is deleted here.
    if (record->window) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  if (record->kind == DeviceContext::Kind::Printer) {
    // The lock ends with this block, because RemoveDeviceContext takes the same mutex.
    std::lock_guard<std::mutex> lock(record->mutex);
    // A job still open when its DC goes is abandoned, as a spooler drops it.
    if (record->job && record->job->inDoc) DiscardJob(*record->job);
  }
  RemoveDeviceContext(dc);
  return TRUE;
}

int SaveDC(HDC dc) {
  return WithState(dc, 0, [](DeviceContext& r) {
    r.saved.push_back(r.state);
    return static_cast<int>(r.saved.size());
  });
}

BOOL RestoreDC(HDC dc, int savedDC) {
  return WithState(dc, FALSE, [savedDC](DeviceContext& r) {
    long count = static_cast<long>(r.saved.size());
    // Positive values name a level, negative ones count back from the newest. With three saved
    // states, -1 gives level 3 and -3 gives level 1.
    long level = savedDC > 0 ? savedDC : count + savedDC + 1;
    if (savedDC == 0 || level < 1 || level > count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    r.state = r.saved[level - 1];
    // The restored level is dropped along with those above it: restoring level 2 of three leaves
    // one saved state.
    r.saved.resize(level - 1);
    r.ClipChanged();
    return TRUE;
  });
}

// With a job attached the answers describe its page, otherwise the screen. Window and memory DCs
// therefore report the whole screen here, unlike DeviceSize.
int GetDeviceCaps(HDC dc, int index) {
  return WithState(dc, 0, [index](DeviceContext& r) {
    const PrintJob* job = r.job.get();
    int width, height;
    if (job) {
      width = job->width;
      height = job->height;
    } else {
      ScreenSize(&width, &height);
    }
    int dpiX = DpiX(r), dpiY = DpiY(r);
    switch (index) {
      case DRIVERVERSION: return 0x4000;
      case TECHNOLOGY: return job ? DT_RASPRINTER : DT_RASDISPLAY;
      // Pixels to millimetres by way of the resolution: 1024 pixels at 96 dpi are 270.9 mm,
      // reported as 271.
      case HORZSIZE: return static_cast<int>(std::lround(width * 25.4 / dpiX));
      case VERTSIZE: return static_cast<int>(std::lround(height * 25.4 / dpiY));
      case HORZRES:
      case DESKTOPHORZRES: return width;
      case VERTRES:
      case DESKTOPVERTRES: return height;
      case BITSPIXEL: return job ? 24 : 32;
      case PLANES: return 1;
      case NUMBRUSHES:
      case NUMPENS:
      case NUMCOLORS: return -1;
      case NUMFONTS: return 0;
      case CURVECAPS: return 0x1FF;
      case LINECAPS: return 0xFE;
      case POLYGONALCAPS: return 0xFF;
      case TEXTCAPS: return 0x7E0F;
      case CLIPCAPS: return 1;
      case RASTERCAPS: {
        int caps = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        if (!job) caps |= RC_FLOODFILL;
        return caps;
      }
      case ASPECTX:
      case ASPECTY: return 36;
      case ASPECTXY: return 51;
      case LOGPIXELSX: return dpiX;
      case LOGPIXELSY: return dpiY;
      case SIZEPALETTE: return 0;
      case NUMRESERVED: return 20;
      case COLORRES: return 24;
      case PHYSICALWIDTH: return job ? job->physicalWidth : 0;
      case PHYSICALHEIGHT: return job ? job->physicalHeight : 0;
      case PHYSICALOFFSETX: return job ? job->offsetX : 0;
      case PHYSICALOFFSETY: return job ? job->offsetY : 0;
      case VREFRESH: return job ? 0 : 60;
      case BLTALIGNMENT: return 0;
      default: return 0;
    }
  });
}

COLORREF SetTextColor(HDC dc, COLORREF color) { return SetStateColor(dc, &DcState::textColor, color); }
COLORREF GetTextColor(HDC dc) { return GetStateColor(dc, &DcState::textColor); }
COLORREF SetBkColor(HDC dc, COLORREF color) { return SetStateColor(dc, &DcState::bkColor, color); }
COLORREF GetBkColor(HDC dc) { return GetStateColor(dc, &DcState::bkColor); }

int SetBkMode(HDC dc, int mode) {
  return SetStateMode(dc, &DcState::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE);
}

int GetBkMode(HDC dc) { return GetStateMode(dc, &DcState::bkMode); }

int SetMapMode(HDC dc, int mode) {
  return WithState(dc, 0, [mode](DeviceContext& r) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    int previous = r.state.mapMode;
    // MM_ANISOTROPIC keeps the extents it finds; the other modes set theirs.
    if (mode != MM_ANISOTROPIC) SetFixedExtents(r, mode);
    r.state.mapMode = mode;
    return previous;
  });
}

int GetMapMode(HDC dc) { return GetStateMode(dc, &DcState::mapMode); }

namespace host::gdi {

// The caller works out `valid`, but it is looked at after the DC is found, so a bad handle gives
// ERROR_INVALID_HANDLE even with a bad mode.
int SetStateMode(HDC dc, int DcState::*field, int mode, bool valid) {
  return WithState(dc, 0, [&](DeviceContext& r) {
    if (!valid) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return std::exchange(r.state.*field, mode);
  });
}

int GetStateMode(HDC dc, int DcState::*field) {
  return WithState(dc, 0, [&](DeviceContext& r) { return r.state.*field; });
}

COLORREF SetStateColor(HDC dc, COLORREF DcState::*field, COLORREF color) {
  // The cast makes WithState deduce COLORREF as its result type, the same as the lambda returns.
  return WithState(dc, static_cast<COLORREF>(CLR_INVALID),
                   [&](DeviceContext& r) { return std::exchange(r.state.*field, color); });
}

COLORREF GetStateColor(HDC dc, COLORREF DcState::*field) {
  return WithState(dc, static_cast<COLORREF>(CLR_INVALID), [&](DeviceContext& r) { return r.state.*field; });
}

BOOL SetStatePoint(HDC dc, POINT DcState::*field, int x, int y, LPPOINT previous, bool offset) {
  return WithState(dc, FALSE, [&](DeviceContext& r) {
    POINT old = r.state.*field;
    if (previous) *previous = old;
    // An offset of (3, -2) moves (10, 5) to (13, 3). The logical origins play no part in the
    // region GetCanvas caches, so it stays valid.
    r.state.*field = offset ? POINT{old.x + x, old.y + y} : POINT{x, y};
    return TRUE;
  });
}

namespace {

// Reads a field of the DC's state into *out; FALSE with
// ERROR_INVALID_PARAMETER for a null `out`.
template <typename T>
BOOL GetStateValue(HDC dc, T DcState::*field, T* out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithState(dc, FALSE, [&](DeviceContext& r) {
    *out = r.state.*field;
    return TRUE;
  });
}

}  // namespace

BOOL GetStatePoint(HDC dc, POINT DcState::*field, LPPOINT point) { return GetStateValue(dc, field, point); }

}  // namespace host::gdi

namespace {

// Extents change only in MM_ISOTROPIC and MM_ANISOTROPIC. The other modes report success and leave
// them alone, and `previous` is filled in even when the new values are ignored or refused.
BOOL SetExtent(HDC dc, SIZE DcState::*field, int x, int y, LPSIZE previous) {
  return WithState(dc, FALSE, [&](DeviceContext& r) {
    if (previous) *previous = r.state.*field;
    if (r.state.mapMode != MM_ISOTROPIC && r.state.mapMode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    r.state.*field = SIZE{x, y};
    // Runs after either extent is set, so in MM_ISOTROPIC a new window extent can shrink the
    // viewport extent as well. The viewport extent read back may thus be smaller than the one that
    // was set.
    FixIsotropic(r.state);
    return TRUE;
  });
}

BOOL GetExtent(HDC dc, SIZE DcState::*field, LPSIZE extent) { return GetStateValue(dc, field, extent); }

}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetStatePoint(dc, &DcState::windowOrg, x, y, previous, false);
}
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) { return GetStatePoint(dc, &DcState::windowOrg, origin); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetStatePoint(dc, &DcState::viewportOrg, x, y, previous, false);
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) { return GetStatePoint(dc, &DcState::viewportOrg, origin); }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
  return SetStatePoint(dc, &DcState::windowOrg, dx, dy, previous, true);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
  return SetStatePoint(dc, &DcState::viewportOrg, dx, dy, previous, true);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous) {
  return SetExtent(dc, &DcState::windowExt, x, y, previous);
}
BOOL GetWindowExtEx(HDC dc, LPSIZE extent) { return GetExtent(dc, &DcState::windowExt, extent); }
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous) {
  return SetExtent(dc, &DcState::viewportExt, x, y, previous);
}
BOOL GetViewportExtEx(HDC dc, LPSIZE extent) { return GetExtent(dc, &DcState::viewportExt, extent); }

namespace {

// Maps points between logical and device coordinates in place.
BOOL MapPoints(HDC dc, LPPOINT points, int count, bool toDevice) {
  // A null array is accepted with a count of 0, which then succeeds if the DC is valid.
  if (count < 0 || (count > 0 && !points)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithState(dc, FALSE, [&](DeviceContext& r) {
    for (int i = 0; i < count; ++i)
      points[i] = toDevice ? r.state.ToDevice(points[i].x, points[i].y) : r.state.ToLogical(points[i].x, points[i].y);
    return TRUE;
  });
}

}  // namespace

BOOL LPtoDP(HDC dc, LPPOINT points, int count) { return MapPoints(dc, points, count, true); }
BOOL DPtoLP(HDC dc, LPPOINT points, int count) { return MapPoints(dc, points, count, false); }

BOOL GetDCOrgEx(HDC dc, LPPOINT origin) {
  if (!origin) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithState(dc, FALSE, [&](DeviceContext& r) {
    *origin = POINT{0, 0};
    // The DC's origin on the screen is the surface's screen position plus the DC's offset within
    // it. Other kinds of DC, and windows without a surface, give (0, 0).
    if (r.kind == DeviceContext::Kind::Window && r.surface.surface)
      *origin = POINT{r.surface.screen.x + r.surface.origin.x, r.surface.screen.y + r.surface.origin.y};
    return TRUE;
  });
}

// Returns null for the DC of the whole screen too, as its window is null, and sets no error for a
// bad handle.
HWND WindowFromDC(HDC dc) {
  std::shared_ptr<DeviceContext> record = FindDeviceContext(dc);
  if (!record || record->kind != DeviceContext::Kind::Window) return nullptr;
  return record->window;
}
