#include "host/gdi/GdiObjects.h"

#include <atomic>
#include <mutex>

#include "host/base/HandleTable.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Regions.h"

namespace host::gdi {
namespace {

HandleTable<GdiObject>& Table() {
  static HandleTable<GdiObject>* table = new HandleTable<GdiObject>(HandleTag::Gdi);
  return *table;
}

// Held while an object is looked up and selected, and while one is checked and
// deleted, so that an object is never deleted between the two steps of a
// selection.
std::mutex& SelectionMutex() {
  static std::mutex mutex;
  return mutex;
}

constexpr int kStockCount = 20;

std::shared_ptr<GdiObject> MakeStock(int index) {
  LOGFONT lf;
  if (StockFontLogFont(index, &lf)) return std::make_shared<FontObject>(lf);
  if (index == DEFAULT_PALETTE) return MakeDefaultPalette();
  return MakeStockPenOrBrush(index);
}

}  // namespace

Selection::Selection(HGDIOBJ handle, std::shared_ptr<GdiObject> object)
    : handle_(handle), object_(std::move(object)) {
  Hold();
}

Selection::Selection(const Selection& other) : handle_(other.handle_), object_(other.object_) { Hold(); }

Selection& Selection::operator=(const Selection& other) {
  if (this != &other) {
    if (other.object_) other.object_->selections.fetch_add(1);
    Drop();
    handle_ = other.handle_;
    object_ = other.object_;
  }
  return *this;
}

Selection::~Selection() { Drop(); }

void Selection::Hold() {
  if (object_) object_->selections.fetch_add(1);
}

void Selection::Drop() {
  if (object_) object_->selections.fetch_sub(1);
}

namespace {
std::atomic<unsigned long> gObjectsAdded{0};
}  // namespace

HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object) {
  gObjectsAdded.fetch_add(1, std::memory_order_relaxed);
  uintptr_t h = Table().Add(std::move(object));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return reinterpret_cast<HGDIOBJ>(h);
}

std::shared_ptr<GdiObject> GetGdiObject(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> o = Table().Get(reinterpret_cast<uintptr_t>(handle));
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

Selection StockSelection(int index) {
  HGDIOBJ h = GetStockObject(index);
  if (!h) return Selection();
  return Selection(h, Table().Get(reinterpret_cast<uintptr_t>(h)));
}

}  // namespace host::gdi

using namespace host::gdi;

HGDIOBJ GetStockObject(int index) {
  static std::mutex mutex;
  static HGDIOBJ stock[kStockCount] = {};
  if (index < 0 || index >= kStockCount) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (!stock[index]) {
    if (std::shared_ptr<GdiObject> object = MakeStock(index)) {
      object->stock = true;
      stock[index] = AddGdiObject(std::move(object));
    }
  }
  return stock[index];
}

namespace {

// Whether a bitmap is held by a memory DC other than `dc`.
bool HeldElsewhere(const std::shared_ptr<BitmapObject>& b, HDC dc) {
  if (b->stock) return false;
  HDC owner = b->selectedInto.load();
  if (!owner || owner == dc) return false;
  std::shared_ptr<DeviceContext> other = FindDeviceContext(owner);
  if (!other) return false;
  std::lock_guard<std::mutex> lock(other->mutex);
  return other->state.bitmap.object() == b;
}

}  // namespace

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return nullptr;
  if (object) {
    // The font, pen or brush the DC already holds: it is the previous one
    // too, and a selected object cannot be deleted, so nothing to look up.
    std::lock_guard<std::mutex> lock(record->mutex);
    const DcState& st = record->state;
    if (object == st.font.handle() || object == st.pen.handle() || object == st.brush.handle()) return object;
  }
  std::shared_ptr<GdiObject> o;
  {
    std::lock_guard<std::mutex> selecting(SelectionMutex());
    o = GetGdiObject(object);
    if (!o) return nullptr;
  }
  DWORD type = o->ObjectType();
  if (type == OBJ_REGION) {
    int result = SelectClipRgn(dc, static_cast<HRGN>(object));
    return result == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(result));
  }
  if (type == OBJ_BITMAP) {
    auto b = std::static_pointer_cast<BitmapObject>(o);
    if (record->kind != DeviceContext::Kind::Memory || HeldElsewhere(b, dc)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  std::lock_guard<std::mutex> selecting(SelectionMutex());
  // Looked up again under the lock: the object may have been deleted meanwhile.
  o = GetGdiObject(object);
  if (!o) return nullptr;
  Selection selection(object, o);
  std::lock_guard<std::mutex> lock(record->mutex);
  Selection* slot = nullptr;
  switch (type) {
    case OBJ_FONT: slot = &record->state.font; break;
    case OBJ_PEN:
    case OBJ_EXTPEN: slot = &record->state.pen; break;
    case OBJ_BRUSH: slot = &record->state.brush; break;
    case OBJ_BITMAP: slot = &record->state.bitmap; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  HGDIOBJ previous = slot->handle();
  if (type == OBJ_BITMAP) {
    if (BitmapObject* old = slot->as<BitmapObject>()) {
      HDC expected = dc;
      old->selectedInto.compare_exchange_strong(expected, nullptr);
    }
    if (!o->stock) static_cast<BitmapObject&>(*o).selectedInto.store(dc);
    record->ClipChanged();
  }
  *slot = selection;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::shared_ptr<GdiObject> removed;
  {
    std::lock_guard<std::mutex> selecting(SelectionMutex());
    std::shared_ptr<GdiObject> o = GetGdiObject(object);
    if (!o) return FALSE;
    if (o->stock) return TRUE;
    if (o->selections.load() > 0) return FALSE;
    removed = Table().Remove(reinterpret_cast<uintptr_t>(object));
  }
  // The object itself goes when `removed` does, outside the lock.
  return removed ? TRUE : FALSE;
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
  std::shared_ptr<GdiObject> o = GetGdiObject(object);
  if (!o) return 0;
  if (!buffer) return o->Describe(0, nullptr);
  if (size <= 0) return 0;
  return o->Describe(size, buffer);
}

DWORD GetObjectType(HGDIOBJ handle) {
  if (std::shared_ptr<DeviceContext> dc = FindDeviceContext(static_cast<HDC>(handle)))
    return dc->kind == DeviceContext::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
  std::shared_ptr<GdiObject> o = GetGdiObject(handle);
  return o ? o->ObjectType() : 0;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return nullptr;
  std::lock_guard<std::mutex> lock(record->mutex);
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return record->state.pen.handle();
    case OBJ_BRUSH: return record->state.brush.handle();
    case OBJ_FONT: return record->state.font.handle();
    case OBJ_BITMAP: return record->state.bitmap.handle();
    case OBJ_PAL: return record->state.palette.handle();
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

BOOL GdiFlush() { return TRUE; }

namespace host::gdi::test {
unsigned long ObjectsAdded() { return gObjectsAdded.load(std::memory_order_relaxed); }
}  // namespace host::gdi::test
