// GDI objects: fonts now, pens, brushes, bitmaps and regions later. Every
// object lives in one handle table; a handle of a deleted object, of another
// table or a made-up value is refused with ERROR_INVALID_HANDLE.
//
// An object selected into a device context (or kept in one of its saved
// states) cannot be deleted until it is selected out. Stock objects live for
// the whole run; deleting one succeeds and does nothing, as on the platform.
#pragma once

#include <atomic>
#include <memory>

#include "host/base/Errors.h"
#include "host/base/Types.h"

// Object types reported by GetObjectType.
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_MEMDC 10

// Stock objects (fonts; see Fonts.h for their faces and sizes).
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

namespace host::gdi {

struct GdiObject {
  GdiObject() = default;
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  // OBJ_FONT, ...
  virtual DWORD ObjectType() const = 0;
  // GetObject's work: copies at most `size` bytes of the object's description
  // into `buffer` and returns the count; with a null buffer, returns the size
  // of the whole description. 0 on failure.
  virtual int Describe(int size, void* buffer) const = 0;

  bool stock = false;
  // Number of device-context states (current or saved) that hold the object.
  std::atomic<int> selections{0};
};

// A reference from a device-context state to a selected object. Copies count
// as selections, so a state saved by SaveDC keeps its objects undeletable.
class Selection {
 public:
  Selection() = default;
  Selection(HGDIOBJ handle, std::shared_ptr<GdiObject> object);
  Selection(const Selection& other);
  Selection& operator=(const Selection& other);
  ~Selection();

  HGDIOBJ handle() const { return handle_; }
  const std::shared_ptr<GdiObject>& object() const { return object_; }

 private:
  void Hold();
  void Drop();
  HGDIOBJ handle_ = nullptr;
  std::shared_ptr<GdiObject> object_;
};

// Adds an object to the table; null when the table is full.
HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object);
// The object of a handle, or null (ERROR_INVALID_HANDLE).
std::shared_ptr<GdiObject> GetGdiObject(HGDIOBJ handle);

template <typename T>
std::shared_ptr<T> GetGdiObjectAs(HGDIOBJ handle, DWORD type) {
  std::shared_ptr<GdiObject> o = GetGdiObject(handle);
  if (!o) return nullptr;
  if (o->ObjectType() != type) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(o);
}

}  // namespace host::gdi

HGDIOBJ GetStockObject(int index);
// Selects a font into a device context and returns the one it replaces; null
// on failure (invalid device context or object).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for an invalid handle and for an object selected into a device context.
BOOL DeleteObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, LPVOID buffer);
// OBJ_FONT, OBJ_DC, OBJ_MEMDC, ...; 0 for an invalid handle.
DWORD GetObjectType(HGDIOBJ handle);
