#include "host/gdi/GdiObjects.h"

#include <mutex>

#include "host/base/HandleTable.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"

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

HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object) {
  uintptr_t h = Table().Add(std::move(object));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return reinterpret_cast<HGDIOBJ>(h);
}

std::shared_ptr<GdiObject> GetGdiObject(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> o = Table().Get(reinterpret_cast<uintptr_t>(handle));
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

}  // namespace host::gdi

using namespace host::gdi;

HGDIOBJ GetStockObject(int index) {
  static std::mutex mutex;
  static HGDIOBJ stock[kStockCount] = {};
  if (index < 0 || index >= kStockCount) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (!stock[index]) {
    LOGFONT lf;
    if (StockFontLogFont(index, &lf)) {
      auto font = std::make_shared<FontObject>(lf);
      font->stock = true;
      stock[index] = AddGdiObject(std::move(font));
    }
  }
  return stock[index];
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return nullptr;
  std::lock_guard<std::mutex> selecting(SelectionMutex());
  std::shared_ptr<GdiObject> o = GetGdiObject(object);
  if (!o) return nullptr;
  if (o->ObjectType() != OBJ_FONT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Selection selection(object, std::move(o));
  std::lock_guard<std::mutex> lock(record->mutex);
  HGDIOBJ previous = record->state.font.handle();
  record->state.font = selection;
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
