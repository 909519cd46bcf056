// Window outlines: the region a window gives itself with SetWindowRgn.
#include <memory>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/Regions.h"
#include "host/user/DisplayHook.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

// Keeps a window's outline as a plain list of rectangles in its record, from which GetWindowRgn
// later builds a new region, so neither call needs the handle that was given here.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  std::shared_ptr<host::user::WindowRecord> w = host::user::FindWindowRecord(hwnd);
  if (!w) return 0;
  std::shared_ptr<host::gdi::RegionObject> r = region ? host::gdi::GetRegion(region) : nullptr;
  // A handle that names no region fails before anything changes, while a null handle is valid and
  // clears the outline.
  if (region && !r) return 0;
  bool top;
  {
    std::lock_guard<std::recursive_mutex> lock(host::user::TableMutex());
    // The flag is separate because an empty region is an outline with no rectangles.
    w->hasOutline = r != nullptr;
    w->outline = r ? r->Get().rects() : std::vector<RECT>{};
    top = !w->IsChild();
  }
  // The region is the system's now.
  if (region) DeleteObject(region);
  if (top)
    if (host::user::DisplayBackend* d = host::user::Display()) d->WindowOutlineChanged(hwnd);
  if (redraw) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  std::shared_ptr<host::user::WindowRecord> w = host::user::FindWindowRecord(hwnd);
  std::shared_ptr<host::gdi::RegionObject> r = region ? host::gdi::GetRegion(region) : nullptr;
  if (!w || !r) return ERROR;
  host::gdi::Region copy;
  {
    std::lock_guard<std::recursive_mutex> lock(host::user::TableMutex());
    if (!w->hasOutline) return ERROR;
    for (const RECT& rect : w->outline) copy = host::gdi::Region::Combine(copy, host::gdi::Region(rect), RGN_OR);
  }
  // Built in a local first, so the caller's region stays untouched when ERROR is returned.
  r->Set(copy);
  return copy.Type();
}
