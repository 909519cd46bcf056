/*
 * Keeps cursors and icons as one kind of user object, reached through handles, and draws icons on
 * a device context. Loading by name or number goes through a shared map, so a repeated load gives
 * the handle made first, while cursors made from masks belong to their creator until destroyed.
 * The current cursor and the display counter are process-wide atomics, and the display backend,
 * when there is one, is told after either is changed. Drawing picks the form by what the image
 * holds: pixels, then masks, then a system number.
 */
#include "host/user/Cursors.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "host/base/Errors.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/DisplayHook.h"
#include "host/user/Resources.h"
#include "host/user/UserObjects.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

struct CursorObject : UserObject {
  CursorObject() : UserObject(Kind::Cursor) {}
  // Set for what LoadShared makes. The map goes on handing out such a handle, so DestroyCursor
  // must leave the object alive.
  bool shared = false;
  bool icon = false;
  CursorImage shape;
};

// Guards the map of shared handles; gCurrent and gShowCount are atomics and are used without it.
std::mutex gMutex;
// The map is allocated once and never deleted, so it stays usable while static objects are being
// destroyed at exit.
std::map<std::pair<uintptr_t, std::string>, HCURSOR>& SharedCursors() {
  static auto* shared = new std::map<std::pair<uintptr_t, std::string>, HCURSOR>;
  return *shared;
}
std::atomic<HCURSOR> gCurrent{nullptr};
std::atomic<int> gShowCount{0};

// The prefix keeps a cursor and an icon of the same number apart: 32512 gives "C:#32512" or
// "I:#32512". The number test has to come first, because such a name is not a pointer that can be
// read.
std::string NameKey(LPCSTR name, bool icon) {
  std::string prefix = icon ? "I:" : "C:";
  if (IS_INTRESOURCE(name)) return prefix + "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  return prefix + name;
}

HCURSOR Add(std::shared_ptr<CursorObject> c) {
  uintptr_t h = AddUserObject(std::move(c));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return reinterpret_cast<HCURSOR>(h);
}

// The gap at 32647 matches the IDC_ numbers, which go from 32646 to 32648.
bool IsSystemCursor(ULONG_PTR id) {
  return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651 && id != 32647);
}

bool IsSystemIcon(ULONG_PTR id) { return id >= 32512 && id <= 32517; }

// A cursor or icon loaded by name or number: the same handle every time.
HCURSOR LoadShared(HINSTANCE module, LPCSTR name, bool icon) {
  // Checked ahead of everything else because a null name would otherwise pass for resource number
  // 0.
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uintptr_t key = reinterpret_cast<uintptr_t>(module);
  std::string nameKey = NameKey(name, icon);
  {
    // The lock is released before the object is built, so two threads may both miss here and build
    // the same one; the insertion below settles it.
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = SharedCursors().find({key, nameKey});
    if (it != SharedCursors().end()) return it->second;
  }
  auto c = std::make_shared<CursorObject>();
  c->shared = true;
  c->icon = icon;
  if (!module) {
    // A textual name becomes 0, which neither range accepts, so the system's own set is reached by
    // number only.
    ULONG_PTR id = IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : 0;
    if (!(icon ? IsSystemIcon(id) : IsSystemCursor(id))) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    c->shape.systemId = static_cast<int>(id);
    c->shape.width = c->shape.height = 32;
  } else if (icon) {
    const host::IconResource* r = host::FindIconResource(module, name);
    if (!r) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    c->shape.width = r->width;
    c->shape.height = r->height;
    c->shape.argb = r->pixels;
  } else {
    const host::CursorResource* r = host::FindCursorResource(module, name);
    if (!r) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    c->shape.width = r->width;
    c->shape.height = r->height;
    c->shape.hotX = r->hotX;
    c->shape.hotY = r->hotY;
    c->shape.andMask = r->andMask;
    c->shape.xorMask = r->xorMask;
  }
  HCURSOR h = Add(c);
  if (!h) return nullptr;
  std::lock_guard<std::mutex> lock(gMutex);
  // If another thread inserted this key meanwhile, emplace keeps that entry. The new object is
  // then removed and the earlier handle returned, so all callers share one.
  auto [it, inserted] = SharedCursors().emplace(std::make_pair(key, nameKey), h);
  if (!inserted) {
    RemoveUserObject(reinterpret_cast<uintptr_t>(h));
    return it->second;
  }
  return h;
}

// Icons are stored under Kind::Cursor too, which is why this one lookup serves both handle types.
// The returned pointer keeps the object alive while the caller uses it.
std::shared_ptr<CursorObject> Find(const void* handle) {
  return GetUserObjectAs<CursorObject>(handle, UserObject::Kind::Cursor);
}

// The leftmost pixel is the highest bit of its byte. For stride 2, x = 10, y = 3 this reads byte 3
// * 2 + 1 = 7 with mask 0x80 >> 2 = 0x20. A position past the end of the plane counts as 0.
bool Bit(const std::vector<BYTE>& plane, int stride, int x, int y) {
  size_t i = static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x / 8);
  return i < plane.size() && (plane[i] & (0x80 >> (x % 8)));
}

}  // namespace

// The system's icons, drawn in 32 x 32 pixels: a stop sign, a question, a
// warning triangle, an information sign, or a plain window.
BOOL DrawSystemIcon(HDC dc, int x, int y, int id) {
  COLORREF fill = RGB(255, 255, 255), mark = RGB(0, 0, 0);
  const char* glyph = nullptr;
  bool triangle = false, window = false;
  switch (id) {
    case 32513: fill = RGB(255, 0, 0), mark = RGB(255, 255, 255), glyph = "X"; break;
    case 32514: fill = RGB(0, 0, 255), mark = RGB(255, 255, 255), glyph = "?"; break;
    case 32515: fill = RGB(255, 255, 0), glyph = "!", triangle = true; break;
    case 32516: fill = RGB(0, 0, 255), mark = RGB(255, 255, 255), glyph = "i"; break;
    default: window = true; break;
  }
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  if (window) {
    Rectangle(dc, x + 2, y + 4, x + 30, y + 28);
    RECT bar{x + 3, y + 5, x + 29, y + 10};
    HBRUSH caption = CreateSolidBrush(RGB(0, 0, 128));
    FillRect(dc, &bar, caption);
    DeleteObject(caption);
  } else if (triangle) {
    POINT pts[3] = {{x + 16, y + 1}, {x + 31, y + 30}, {x + 1, y + 30}};
    Polygon(dc, pts, 3);
  } else {
    Ellipse(dc, x + 1, y + 1, x + 31, y + 31);
  }
  // The old brush and pen go back first, since a GDI object must not be deleted while it is
  // selected into a device context.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  if (glyph) {
    // For the triangle the text box starts 6 lower, which moves its centre from y + 16 to y + 19,
    // where the shape is wider.
    RECT r{x, y + (triangle ? 6 : 0), x + 32, y + 32};
    HFONT font = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    COLORREF oldColor = SetTextColor(dc, mark);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawText(dc, glyph, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
    DeleteObject(font);
  }
  return TRUE;
}

bool DescribeCursor(HCURSOR cursor, CursorImage* shape) {
  std::shared_ptr<CursorObject> c = Find(cursor);
  if (!c || !shape) return false;
  *shape = c->shape;
  return true;
}

bool CursorShown() { return gShowCount.load() >= 0; }

}  // namespace host::user

using host::user::CursorObject;

HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) { return host::user::LoadShared(module, name, false); }

HICON LoadIcon(HINSTANCE module, LPCSTR name) {
  return reinterpret_cast<HICON>(host::user::LoadShared(module, name, true));
}

HCURSOR CreateCursor(HINSTANCE, int hotX, int hotY, int width, int height, const void* andPlane, const void* xorPlane) {
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || !andPlane || !xorPlane) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto c = std::make_shared<CursorObject>();
  // Rows are padded to whole 16-bit words: a width of 16 takes 2 bytes, 17 takes (32 / 16) * 2 =
  // 4. Both planes must supply stride * height bytes, and DrawIcon computes the same stride to
  // read them.
  int stride = ((width + 15) / 16) * 2;
  size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  const BYTE* a = static_cast<const BYTE*>(andPlane);
  const BYTE* x = static_cast<const BYTE*>(xorPlane);
  c->shape.width = width;
  c->shape.height = height;
  // Keeps the hot spot inside the image: for width 32, a hotX of 40 becomes 31.
  c->shape.hotX = std::clamp(hotX, 0, width - 1);
  c->shape.hotY = std::clamp(hotY, 0, height - 1);
  c->shape.andMask.assign(a, a + bytes);
  c->shape.xorMask.assign(x, x + bytes);
  return host::user::Add(c);
}

BOOL DestroyCursor(HCURSOR cursor) {
  std::shared_ptr<CursorObject> c = host::user::Find(cursor);
  if (!c) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (c->shared) return TRUE;
  // Done while the handle is still valid, so that the current cursor does not stay on a removed
  // object and the display hears of the change.
  if (host::user::gCurrent.load() == cursor) SetCursor(nullptr);
  host::user::RemoveUserObject(reinterpret_cast<uintptr_t>(cursor));
  return TRUE;
}

BOOL DestroyIcon(HICON icon) { return DestroyCursor(reinterpret_cast<HCURSOR>(icon)); }

HCURSOR SetCursor(HCURSOR cursor) {
  // Null skips the check, as it means no cursor. An unknown handle leaves the current cursor as it
  // was.
  if (cursor && !host::user::Find(cursor)) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  HCURSOR old = host::user::gCurrent.exchange(cursor);
  if (old != cursor)
    if (host::user::DisplayBackend* d = host::user::Display()) d->CursorChanged(cursor);
  return old;
}

HCURSOR GetCursor() { return host::user::gCurrent.load(); }

// Calls nest: from 0, two hides give -2, and two shows are needed before the cursor is visible
// again. The display is told on every call, even if visibility stays the same.
int ShowCursor(BOOL show) {
  int count = show ? ++host::user::gShowCount : --host::user::gShowCount;
  if (host::user::DisplayBackend* d = host::user::Display()) d->CursorChanged(host::user::gCurrent.load());
  return count;
}

BOOL ClipCursor(const RECT*) { return TRUE; }

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  std::shared_ptr<CursorObject> c = host::user::Find(icon);
  if (!c) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  const host::user::CursorImage& s = c->shape;
  if (!s.argb.empty()) {
    for (int j = 0; j < s.height; ++j)
      for (int i = 0; i < s.width; ++i) {
        size_t k = static_cast<size_t>(j) * static_cast<size_t>(s.width) + static_cast<size_t>(i);
        if (k >= s.argb.size()) break;
        uint32_t p = s.argb[k];
        // Alpha is a threshold and nothing is blended: below 128 the pixel is skipped, from 128 up
        // it is drawn fully opaque.
        if ((p >> 24) < 128) continue;
        SetPixelV(dc, x + i, y + j, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
      }
    return TRUE;
  }
  if (!s.andMask.empty()) {
    // AND then XOR on the screen, as the masks say.
    int stride = ((s.width + 15) / 16) * 2;
    for (int j = 0; j < s.height; ++j)
      for (int i = 0; i < s.width; ++i) {
        bool a = host::user::Bit(s.andMask, stride, i, j), xr = host::user::Bit(s.xorMask, stride, i, j);
        // AND 1 with XOR 0 keeps the screen, so the pixel is neither read nor written.
        if (a && !xr) continue;
        COLORREF now = GetPixel(dc, x + i, y + j);
        // With both bits set the colour is inverted within its 24 bits, so 0x0000FF becomes
        // 0xFFFF00; with AND 0 the XOR bit alone chooses white or black.
        COLORREF out = a ? (now ^ 0xFFFFFFu) & 0xFFFFFFu : (xr ? RGB(255, 255, 255) : RGB(0, 0, 0));
        SetPixelV(dc, x + i, y + j, out);
      }
    return TRUE;
  }
  return host::user::DrawSystemIcon(dc, x, y, s.systemId);
}
