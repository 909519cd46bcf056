// GDI objects: fonts, pens, brushes, bitmaps, regions and palettes. Every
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
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Failure value of the functions that return a count or a region type.
#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

namespace host::gdi {

struct GdiObject {
  GdiObject() = default;
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  // OBJ_FONT, OBJ_PEN, ...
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
  template <typename T>
  T* as() const {
    return static_cast<T*>(object_.get());
  }

 private:
  void Hold();
  void Drop();
  HGDIOBJ handle_ = nullptr;
  std::shared_ptr<GdiObject> object_;
};

namespace test {
// How many objects were added to the table since the program started
// (stock objects included).
unsigned long ObjectsAdded();
}  // namespace test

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

// A stock object as a selection (for the initial state of a DC).
Selection StockSelection(int index);

}  // namespace host::gdi

HGDIOBJ GetStockObject(int index);
// Selects a font, pen, brush or (into a memory DC) bitmap and returns the one
// it replaces; a region becomes the clip region and the region's type is
// returned. Null (HGDI_ERROR for a region) on failure: an invalid DC or
// object, or a bitmap that another DC holds or whose format the DC cannot take.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for an invalid handle and for an object selected into a device context.
BOOL DeleteObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, LPVOID buffer);
// OBJ_FONT, OBJ_DC, OBJ_MEMDC, ...; 0 for an invalid handle.
DWORD GetObjectType(HGDIOBJ handle);
// The object of a type currently selected into a DC (OBJ_PEN, OBJ_BRUSH,
// OBJ_FONT, OBJ_BITMAP, OBJ_PAL), or null.
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// Drawing is synchronous here; nothing is batched.
BOOL GdiFlush();
