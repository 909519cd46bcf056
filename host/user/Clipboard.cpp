/*
 * Holds one clipboard for all threads of the program, as a map from format number to memory
 * handle. The mutex protects single calls only; what lasts from OpenClipboard to CloseClipboard is
 * the recorded thread id, which the reading and changing calls check. Window messages to the owner
 * are sent with the mutex released, so an owner on another thread can call back in to render data.
 * Changes gather in a flag and reach the desktop once, on close.
 */
#include "host/user/Clipboard.h"

#include <cstring>
#include <map>
#include <mutex>

#include "host/base/Errors.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Threads.h"
#include "host/user/DisplayHook.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

struct Clipboard {
  std::recursive_mutex mutex;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> data;  // null: promised, rendered on request
  bool changed = false;         // set while open: tell the desktop on close
};

// Never deleted, so the clipboard stays usable while static objects are being destroyed at exit.
Clipboard& C() {
  static auto* c = new Clipboard;
  return *c;
}

bool IsOpenHere() { return C().openThread && C().openThread == GetCurrentThreadId(); }

std::string TextOf(HANDLE h) {
  if (!h) return {};
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string s;
  // The length is bounded by the block size, so a block without a terminating zero is not read
  // past its end.
  if (p) s.assign(p, strnlen(p, GlobalSize(h)));
  GlobalUnlock(h);
  return s;
}

void FreeAll() {
  for (auto& [format, h] : C().data)
    if (h) GlobalFree(h);
  C().data.clear();
}

// Text another program of the desktop holds, as clipboard memory.
HANDLE DesktopText() {
  DisplayBackend* d = Display();
  std::string text;
  if (!d || !d->FetchClipboardText(&text)) return nullptr;
  // One byte more than the text for its terminator: "abc" takes 4 bytes. The caller owns the
  // returned handle until it enters the map.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!mem) return nullptr;
  char* p = static_cast<char*>(GlobalLock(mem));
  std::memcpy(p, text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  return mem;
}

}  // namespace
}  // namespace host::user

using host::user::C;

BOOL OpenClipboard(HWND owner) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(C().mutex);
  // The thread that already has the clipboard open may open it again; this only replaces the
  // window.
  if (C().openThread && C().openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  C().openThread = GetCurrentThreadId();
  C().openWindow = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  // These are copied out under the lock, so that the display is called after the mutex is
  // released.
  bool changed;
  std::string text;
  bool hasText;
  {
    std::lock_guard<std::recursive_mutex> lock(C().mutex);
    if (!host::user::IsOpenHere()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    C().openThread = 0;
    C().openWindow = nullptr;
    changed = C().changed;
    C().changed = false;
    auto it = C().data.find(CF_TEXT);
    hasText = it != C().data.end();
    // Promised text is not rendered here: its null handle gives hasText true with an empty string.
    if (hasText) text = host::user::TextOf(it->second);
  }
  if (changed)
    if (host::user::DisplayBackend* d = host::user::Display()) d->ClipboardChanged(hasText, text);
  return TRUE;
}

BOOL EmptyClipboard() {
  HWND oldOwner;
  {
    std::lock_guard<std::recursive_mutex> lock(C().mutex);
    if (!host::user::IsOpenHere()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    oldOwner = C().owner;
  }
  if (oldOwner && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
  std::lock_guard<std::recursive_mutex> lock(C().mutex);
  host::user::FreeAll();
  // The new owner is the window given to OpenClipboard, or null if it was opened without one. That
  // window later receives WM_RENDERFORMAT for its promises.
  C().owner = C().openWindow;
  C().changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<std::recursive_mutex> lock(C().mutex);
  bool open = host::user::IsOpenHere();
  // An owner renders promised data while the clipboard is not open.
  bool rendering = !open && C().data.count(format) && !C().data[format];
  if (!open && !rendering) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!format) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto it = C().data.find(format);
  // Setting the same handle again must not free it, since it is about to be stored.
  if (it != C().data.end() && it->second && it->second != data) GlobalFree(it->second);
  C().data[format] = data;
  C().changed = true;
  if (rendering && format == CF_TEXT) C().changed = false;
  // Null means failure to the caller, so a successful promise returns 1 instead.
  return data ? data : reinterpret_cast<HANDLE>(1);
}

HANDLE GetClipboardData(UINT format) {
  HWND owner;
  {
    std::lock_guard<std::recursive_mutex> lock(C().mutex);
    if (!host::user::IsOpenHere()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (format == CF_TEXT) {
      // Text another program of the desktop put there since is newer than ours.
      if (HANDLE h = host::user::DesktopText()) {
        auto old = C().data.find(CF_TEXT);
        if (old != C().data.end() && old->second) GlobalFree(old->second);
        C().data[CF_TEXT] = h;
        return h;
      }
    }
    auto it = C().data.find(format);
    // Three cases: a real handle is returned at once, a missing format gives null, and an entry
    // with a null handle goes on to be rendered by the owner.
    if (it != C().data.end() && it->second) return it->second;
    if (it == C().data.end()) return nullptr;
    owner = C().owner;
  }
  // Promised data: its owner renders it now.
  if (owner && IsWindow(owner)) SendMessage(owner, WM_RENDERFORMAT, format, 0);
  // The owner may have changed the map while the message ran, so the format is looked up afresh.
  // If nothing was rendered the handle is still null.
  std::lock_guard<std::recursive_mutex> lock(C().mutex);
  auto it = C().data.find(format);
  return it != C().data.end() ? it->second : nullptr;
}

// Works without opening the clipboard, and counts a promised format as available.
BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::recursive_mutex> lock(C().mutex);
  if (C().data.count(format)) return TRUE;
  if (format == CF_TEXT) {
    host::user::DisplayBackend* d = host::user::Display();
    std::string text;
    return d && d->FetchClipboardText(&text) ? TRUE : FALSE;
  }
  return FALSE;
}

int CountClipboardFormats() {
  std::lock_guard<std::recursive_mutex> lock(C().mutex);
  return static_cast<int>(C().data.size());
}

UINT EnumClipboardFormats(UINT format) {
  std::lock_guard<std::recursive_mutex> lock(C().mutex);
  if (!host::user::IsOpenHere()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // The map is sorted, so formats come in ascending order: with 1, 8 and 13 present, passing 1
  // gives 8 and passing 13 gives 0. Clearing the last error lets the caller tell this 0 from a
  // failure.
  auto it = format ? C().data.upper_bound(format) : C().data.begin();
  SetLastError(ERROR_SUCCESS);
  return it == C().data.end() ? 0 : it->first;
}

HWND GetClipboardOwner() {
  std::lock_guard<std::recursive_mutex> lock(C().mutex);
  return IsWindow(C().owner) ? C().owner : nullptr;
}

HWND GetOpenClipboardWindow() {
  std::lock_guard<std::recursive_mutex> lock(C().mutex);
  return C().openThread && IsWindow(C().openWindow) ? C().openWindow : nullptr;
}
