#include "host/user/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/base/Errors.h"
#include "host/base/HandleTable.h"
#include "host/base/Strings.h"
#include "host/gdi/DeviceContext.h"
#include "host/kernel/Threads.h"
#include "host/user/MessageQueue.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

HandleTable<WindowRecord>& Windows() {
  static HandleTable<WindowRecord> table(HandleTag::Window);
  return table;
}

struct ClassRecord {
  WNDCLASS wc{};
  std::string name;
};

std::map<std::string, ClassRecord>& Classes() {
  static std::map<std::string, ClassRecord> classes;
  return classes;
}

thread_local HWND tFocus = nullptr;

// --- Built-in control classes -------------------------------------------

void NotifyParent(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  switch (msg) {
    case BM_GETCHECK: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return w->check;
    }
    case BM_SETCHECK: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      w->check = static_cast<int>(wParam);
      return 0;
    }
    case BM_CLICK: {
      DWORD type;
      {
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        if (!w->enabled) return 0;
        type = w->style & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX) w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        if (type == BS_AUTO3STATE) w->check = (w->check + 1) % 3;
      }
      if (type == BS_AUTORADIOBUTTON) {
        // Checks this button and clears the other automatic radio buttons of
        // the same parent.
        std::shared_ptr<WindowRecord> p = FindWindowRecord(w->parent);
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        if (p)
          for (HWND c : p->children)
            if (std::shared_ptr<WindowRecord> s = FindWindowRecord(c);
                s && host::EqualNoCase(s->className, "BUTTON") && (s->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
              s->check = BST_UNCHECKED;
        w->check = BST_CHECKED;
      }
      NotifyParent(hwnd, BN_CLICKED);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

HWND Encode(uintptr_t v) { return reinterpret_cast<HWND>(v); }

void ChildToScreenOffset(const WindowRecord& w, LONG& dx, LONG& dy) {
  // Offset of a child's parent-client coordinates in screen coordinates.
  dx = dy = 0;
  std::shared_ptr<WindowRecord> p = FindWindowRecord(w.parent);
  while (p) {
    RECT nc = NonClientInsets(*p);
    dx += p->rect.left + nc.left;
    dy += p->rect.top + nc.top;
    if (!p->IsChild()) break;
    p = FindWindowRecord(p->parent);
  }
}

void SendDestroy(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    children = w->children;
  }
  for (HWND c : children) SendDestroy(c);
}

void SendNcDestroyAndRemove(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    children = w->children;
  }
  for (HWND c : children) SendNcDestroyAndRemove(c);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  if (std::shared_ptr<WindowRecord> p = FindWindowRecord(w->parent); p && w->IsChild())
    p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
  if (tFocus == hwnd) tFocus = nullptr;
  PurgeWindowMessages(hwnd, w->thread);
  Windows().Remove(reinterpret_cast<uintptr_t>(hwnd));
}

}  // namespace

std::recursive_mutex& TableMutex() {
  static std::recursive_mutex m;
  return m;
}

std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd) { return Windows().Get(reinterpret_cast<uintptr_t>(hwnd)); }

RECT NonClientInsets(const WindowRecord& w) {
  RECT r{0, 0, 0, 0};
  LONG frame = 0;
  if (w.style & WS_THICKFRAME)
    frame = 4;
  else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME) || (w.isDialog && (w.style & DS_MODALFRAME)))
    frame = GetSystemMetrics(SM_CXDLGFRAME);
  else if (w.style & WS_BORDER)
    frame = GetSystemMetrics(SM_CXBORDER);
  r.left = r.right = r.bottom = frame;
  r.top = frame + ((w.style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0);
  return r;
}

}  // namespace host::user

using host::user::FindWindowRecord;
using host::user::TableMutex;
using host::user::WindowRecord;

namespace host {

DWORD WindowThread(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  return w ? w->thread : 0;
}

WNDPROC BuiltinClassProc(const char* className) {
  if (!className) return nullptr;
  if (EqualNoCase(className, "BUTTON")) return host::user::ButtonProc;
  if (EqualNoCase(className, "STATIC")) return host::user::StaticProc;
  if (EqualNoCase(className, "EDIT")) return host::user::EditProc;
  return nullptr;
}

}  // namespace host

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  std::string key = host::UpperString(wc->lpszClassName);
  auto& classes = host::user::Classes();
  if (classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  host::user::ClassRecord rec;
  rec.wc = *wc;
  rec.name = wc->lpszClassName;
  rec.wc.lpszClassName = nullptr;
  classes[key] = rec;
  return static_cast<ATOM>(0xC000 + classes.size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  if (!className || IS_INTRESOURCE(className)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  if (host::user::Classes().erase(host::UpperString(className))) return TRUE;
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, LPWNDCLASS wc) {
  if (!className || IS_INTRESOURCE(className) || !wc) return FALSE;
  if (WNDPROC p = host::BuiltinClassProc(className)) {
    *wc = WNDCLASS{};
    wc->lpfnWndProc = p;
    wc->lpszClassName = className;
    return TRUE;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  auto it = host::user::Classes().find(host::UpperString(className));
  if (it == host::user::Classes().end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = it->second.wc;
  wc->lpszClassName = className;
  return TRUE;
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  if (!className || IS_INTRESOURCE(className)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto w = std::make_shared<WindowRecord>();
  w->className = className;
  if (WNDPROC p = host::BuiltinClassProc(className)) {
    w->proc = p;
  } else {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    auto it = host::user::Classes().find(host::UpperString(className));
    if (it == host::user::Classes().end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    w->proc = it->second.wc.lpfnWndProc;
    w->className = it->second.name;
    w->extra.assign(static_cast<size_t>(std::max(0, it->second.wc.cbWndExtra)), 0);
  }
  if ((style & WS_CHILD) && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  w->instance = instance;
  w->parent = parent;
  w->style = style;
  w->exStyle = exStyle;
  w->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menuOrId) : 0;
  w->thread = GetCurrentThreadId();
  w->enabled = (style & WS_DISABLED) == 0;
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
    height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
  }
  w->rect = RECT{x, y, x + width, y + height};
  host::EnsureMessageQueue();
  HWND hwnd = reinterpret_cast<HWND>(host::user::Windows().Add(w));
  if (!hwnd) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  w->handle = hwnd;
  if (style & WS_CHILD) {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    if (std::shared_ptr<WindowRecord> p = FindWindowRecord(parent)) p->children.push_back(hwnd);
  }
  CREATESTRUCT cs{param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                  windowName,  className, exStyle};
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (style & WS_VISIBLE) {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    w->visible = true;
  }
  return hwnd;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}

BOOL DestroyWindow(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    if (w->destroying) return TRUE;
    w->destroying = true;
  }
  // Owned pop-ups go first, as on the platform.
  std::vector<HWND> owned;
  host::user::Windows().ForEach([&](uintptr_t h, const std::shared_ptr<WindowRecord>& o) {
    if (o->parent == hwnd && !o->IsChild()) owned.push_back(host::user::Encode(h));
  });
  for (HWND o : owned) DestroyWindow(o);
  host::user::SendDestroy(hwnd);
  host::user::SendNcDestroyAndRemove(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) != nullptr; }

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      const char* t = reinterpret_cast<const char*>(lParam);
      w->text = t ? t : "";
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(lParam);
      if (!buf || wParam == 0) return 0;
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      host::CopyBounded(buf, wParam, w->text);
      return static_cast<LRESULT>(std::strlen(buf));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_SETFONT: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return reinterpret_cast<LRESULT>(w->font);
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      return 0;
  }
}

HWND GetParent(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return w->parent;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  if (processId) *processId = GetCurrentProcessId();
  return w->thread;
}

HWND GetDlgItem(HWND dialog, int id) {
  std::shared_ptr<WindowRecord> d = FindWindowRecord(dialog);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  for (HWND c : d->children)
    if (std::shared_ptr<WindowRecord> w = FindWindowRecord(c); w && w->id == id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  return w ? static_cast<int>(w->id) : 0;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  switch (relation) {
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER:
      return w->IsChild() ? nullptr : w->parent;
    case GW_HWNDNEXT: {
      std::shared_ptr<WindowRecord> p = FindWindowRecord(w->parent);
      if (!p || !w->IsChild()) return nullptr;
      auto it = std::find(p->children.begin(), p->children.end(), hwnd);
      return (it == p->children.end() || ++it == p->children.end()) ? nullptr : *it;
    }
    default:
      return nullptr;
  }
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  return IsWindow(hwnd) ? static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  if (w->isDialog && index >= 0) {
    if (index == DWLP_MSGRESULT) return w->msgResult;
    if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dlgProc);
    if (index == DWLP_USER) return w->dlgUser;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  LONG_PTR old = 0;
  auto swap = [&](auto& field, auto v) {
    old = (LONG_PTR)field;
    field = v;
  };
  if (w->isDialog && index >= 0 && (index == DWLP_MSGRESULT || index == DWLP_DLGPROC || index == DWLP_USER)) {
    if (index == DWLP_MSGRESULT) swap(w->msgResult, value);
    if (index == DWLP_DLGPROC) swap(w->dlgProc, reinterpret_cast<DLGPROC>(value));
    if (index == DWLP_USER) swap(w->dlgUser, value);
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC: swap(w->proc, reinterpret_cast<WNDPROC>(value)); break;
    case GWLP_HINSTANCE: swap(w->instance, reinterpret_cast<HINSTANCE>(value)); break;
    case GWLP_HWNDPARENT: swap(w->parent, reinterpret_cast<HWND>(value)); break;
    case GWLP_ID: swap(w->id, value); break;
    case GWL_STYLE: swap(w->style, static_cast<DWORD>(value)); break;
    case GWL_EXSTYLE: swap(w->exStyle, static_cast<DWORD>(value)); break;
    case GWLP_USERDATA: swap(w->userData, value); break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        break;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (w && index >= 0 && !w->isDialog) {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    if (static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
      LONG v;
      std::memcpy(&v, w->extra.data() + index, sizeof v);
      return v;
    }
  }
  return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (w && index >= 0 && !w->isDialog) {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    if (static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
      LONG old;
      std::memcpy(&old, w->extra.data() + index, sizeof old);
      std::memcpy(w->extra.data() + index, &value, sizeof value);
      return old;
    }
  }
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  *rect = w->rect;
  if (w->IsChild()) {
    LONG dx, dy;
    host::user::ChildToScreenOffset(*w, dx, dy);
    OffsetRect(rect, dx, dy);
  }
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  RECT nc = host::user::NonClientInsets(*w);
  rect->left = rect->top = 0;
  rect->right = std::max<LONG>(0, w->rect.right - w->rect.left - nc.left - nc.right);
  rect->bottom = std::max<LONG>(0, w->rect.bottom - w->rect.top - nc.top - nc.bottom);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  }
  RECT client;
  GetClientRect(hwnd, &client);
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT r;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    r = w->rect;
    if (flags & SWP_SHOWWINDOW) w->visible = true;
    if (flags & SWP_HIDEWINDOW) w->visible = false;
  }
  if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE)) return TRUE;
  return MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !point) return FALSE;
  RECT r;
  GetWindowRect(hwnd, &r);
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  RECT nc = host::user::NonClientInsets(*w);
  point->x += r.left + nc.left;
  point->y += r.top + nc.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  POINT origin{0, 0};
  if (!point || !ClientToScreen(hwnd, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  bool was;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    was = w->visible;
    w->visible = command != SW_HIDE;
  }
  if (was != (command != SW_HIDE)) SendMessage(hwnd, WM_SHOWWINDOW, command != SW_HIDE, 0);
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  for (std::shared_ptr<WindowRecord> p = w; p; p = p->IsChild() ? FindWindowRecord(p->parent) : nullptr)
    if (!p->visible) return FALSE;
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    if (enable)
      w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else
      w->style |= WS_DISABLED;
  }
  if (wasDisabled == (enable != FALSE)) SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return w->enabled ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd) {
  HWND old = host::user::tFocus;
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  if (old == hwnd) return old;
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  host::user::tFocus = hwnd;
  if (hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return IsWindow(host::user::tFocus) ? host::user::tFocus : nullptr; }

HDC GetDC(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return host::gdi::CreateWindowDC(hwnd);
}

int ReleaseDC(HWND hwnd, HDC dc) { return host::gdi::ReleaseWindowDC(hwnd, dc) ? 1 : 0; }

namespace {
void ScreenSize(int& w, int& h) {
  w = 1024;
  h = 768;
  if (const char* s = std::getenv("HOST_SCREEN"); s && *s) {
    int a = 0, b = 0;
    if (std::sscanf(s, "%dx%d", &a, &b) == 2 && a >= 320 && b >= 200 && a <= 16384 && b <= 16384) {
      w = a;
      h = b;
    }
  }
}
}  // namespace

int GetSystemMetrics(int index) {
  int w, h;
  ScreenSize(w, h);
  switch (index) {
    case SM_CXSCREEN: return w;
    case SM_CYSCREEN: return h;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    default: return 0;
  }
}

BOOL SystemParametersInfo(UINT action, UINT, LPVOID pvParam, UINT) {
  if (action == SPI_GETWORKAREA && pvParam) {
    int w, h;
    ScreenSize(w, h);
    *static_cast<RECT*>(pvParam) = RECT{0, 0, w, h};
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}
