/*
 * Packs file names into a movable memory block laid out as a DROPFILES record, posts it to a
 * window in WM_DROPFILES, and decodes such blocks again for the query functions. The display's
 * drop and the test's drop meet in DropOn, which looks for an accepting window, builds the block
 * and posts it. Once the post succeeds the block is the receiver's, which reads it with the
 * DragQuery functions and releases it with DragFinish. Nothing is cached: each query locks the
 * block and decodes its names anew.
 */
#include "host/user/DropFiles.h"

#include <cstring>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/kernel/Memory.h"
#include "host/user/DisplayHook.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

constexpr size_t kMaxDropBytes = 16u * 1024u * 1024u;

// The names of a drop record, checked against the memory's size.
std::vector<std::string> Names(HDROP drop, DROPFILES* header) {
  std::vector<std::string> names;
  HGLOBAL mem = reinterpret_cast<HGLOBAL>(drop);
  SIZE_T size = GlobalSize(mem);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(mem));
  // On this path the header is left untouched, so a caller that wants it must initialise it first.
  if (!p || size < sizeof(DROPFILES)) {
    if (p) GlobalUnlock(mem);
    return names;
  }
  DROPFILES h;
  std::memcpy(&h, p, sizeof h);
  if (header) *header = h;
  size_t at = h.pFiles;
  // An offset inside the record or past the block yields no names, though the header has been
  // handed out.
  if (at >= sizeof(DROPFILES) && at < size) {
    if (!h.fWide) {
      while (at < size && p[at]) {
        // The search stops at the block's end, so a last name without a terminator cannot run past
        // it.
        size_t len = strnlen(reinterpret_cast<const char*>(p + at), size - at);
        names.emplace_back(reinterpret_cast<const char*>(p + at), len);
        at += len + 1;
      }
    } else {
      while (at + 1 < size) {
        std::string utf8;
        bool any = false;
        while (at + 1 < size) {
          WORD c;
          // Copied bytewise because the offset comes from the record and may be odd.
          std::memcpy(&c, p + at, 2);
          at += 2;
          if (!c) break;
          any = true;
          if (c < 0x80) {
            utf8 += static_cast<char>(c);
          } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
          } else {
            // Three bytes for the rest: 0x20AC becomes E2 82 AC.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
          }
        }
        // An empty name is the extra terminator that closes the list.
        if (!any) break;
        names.push_back(host::Utf8ToAnsi(utf8));
      }
    }
  }
  GlobalUnlock(mem);
  return names;
}

// Writes ANSI names; "a" and "bc" take 2 + 3 + 1 bytes after the record. The caller owns the
// result, which is null when the block would be too large or cannot be allocated.
HDROP MakeDrop(POINT pt, bool nonClient, const std::vector<std::string>& files) {
  size_t bytes = sizeof(DROPFILES) + 1;
  for (const std::string& f : files) bytes += f.size() + 1;
  if (bytes > kMaxDropBytes) return nullptr;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!mem) return nullptr;
  BYTE* p = static_cast<BYTE*>(GlobalLock(mem));
  DROPFILES h{sizeof(DROPFILES), pt, nonClient ? TRUE : FALSE, FALSE};
  std::memcpy(p, &h, sizeof h);
  size_t at = sizeof(DROPFILES);
  for (const std::string& f : files) {
    std::memcpy(p + at, f.c_str(), f.size() + 1);
    at += f.size() + 1;
  }
  p[at] = 0;
  GlobalUnlock(mem);
  return reinterpret_cast<HDROP>(mem);
}

bool DropOn(HWND hwnd, POINT screen, const std::vector<std::string>& files) {
  // The first window from the one under the point up that accepts files.
  HWND target = hwnd;
  // Only child windows pass the drop upwards, since GetParent of a popup gives its owner.
  while (target && !(GetWindowLongPtr(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
    target = (GetWindowLongPtr(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
  if (!target || files.empty()) return false;
  POINT client = screen;
  ScreenToClient(target, &client);
  RECT r;
  GetClientRect(target, &r);
  HDROP drop = MakeDrop(client, !PtInRect(&r, client), files);
  if (!drop) return false;
  // A failed post leaves the block here, so it is freed here.
  if (!PostMessage(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
    GlobalFree(reinterpret_cast<HGLOBAL>(drop));
    return false;
  }
  return true;
}

}  // namespace

void FilesDroppedByDisplay(POINT screen, const std::vector<std::string>& files) {
  HWND hwnd = WindowAtPoint(screen);
  if (hwnd) DropOn(hwnd, screen, files);
}

}  // namespace host::user

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
  SetWindowLongPtr(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  std::vector<std::string> names = host::user::Names(drop, nullptr);
  // Tested before the range check, which would reject this index.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (index >= names.size()) {
    if (buffer && size) buffer[0] = '\0';
    return 0;
  }
  const std::string& n = names[index];
  if (!buffer) return static_cast<UINT>(n.size());
  if (size == 0) return 0;
  host::CopyBounded(buffer, size, n);
  return static_cast<UINT>(std::strlen(buffer));
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
  DROPFILES h{};
  host::user::Names(drop, &h);
  if (point) *point = h.pt;
  return h.fNC ? FALSE : TRUE;
}

void DragFinish(HDROP drop) { GlobalFree(reinterpret_cast<HGLOBAL>(drop)); }

namespace host::test {
bool DropFiles(HWND hwnd, POINT clientPoint, const std::vector<std::string>& files) {
  if (!IsWindow(hwnd)) return false;
  // DropOn takes screen coordinates because the accepting window may be an ancestor with another
  // client origin.
  POINT screen = clientPoint;
  ClientToScreen(hwnd, &screen);
  return host::user::DropOn(hwnd, screen, files);
}
}  // namespace host::test
