#include "host/user/DisplayHook.h"

#include <algorithm>
#include <atomic>

#include "host/base/Strings.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

std::atomic<DisplayBackend*> gDisplay{nullptr};

// Insets of the part the desktop draws itself (frame and caption).
RECT DecorationInsets(const WindowRecord& w) {
  RECT r{0, 0, 0, 0};
  if ((w.style & WS_CAPTION) != WS_CAPTION) return r;
  WindowRecord probe;
  probe.style = w.style & ~static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL);
  probe.exStyle = w.exStyle & ~static_cast<DWORD>(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE);
  probe.isDialog = w.isDialog;
  return NonClientInsets(probe);  // no menu: the probe has none
}

bool IsTransient(const WindowRecord& w) {
  if (w.className == "#32768" || host::EqualNoCase(w.className, "ComboLBox") ||
      host::EqualNoCase(w.className, "tooltips_class32"))
    return true;
  return (w.style & WS_POPUP) && (w.style & WS_CAPTION) != WS_CAPTION && (w.exStyle & WS_EX_TOOLWINDOW);
}

}  // namespace

DisplayBackend* Display() { return gDisplay.load(); }

bool DisplayInteractive() {
  DisplayBackend* d = gDisplay.load();
  return d && d->Interactive();
}

void SetDisplayBackend(DisplayBackend* display) { gDisplay.store(display); }

bool DescribeTopLevel(HWND hwnd, TopLevelInfo* info) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !info) return false;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  if (w->IsChild()) return false;
  info->hwnd = hwnd;
  info->owner = w->parent;
  info->title = w->text;
  info->className = w->className;
  info->windowRect = w->rect;
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  info->decorated = (w->style & WS_CAPTION) == WS_CAPTION;
  RECT d = DecorationInsets(*w);
  info->shownRect = RECT{d.left, d.top, std::max<LONG>(d.left + 1, width - d.right), std::max<LONG>(d.top + 1, height - d.bottom)};
  info->visible = w->visible;
  info->minimized = w->minimized;
  info->transient = IsTransient(*w);
  info->dialog = w->isDialog || (w->parent && info->decorated);
  info->resizable = (w->style & WS_THICKFRAME) != 0;
  info->topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
  return true;
}

std::vector<HWND> TopLevelStacking() { return TopLevelWindows(); }

std::shared_ptr<host::gdi::Surface> WindowSurface(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return w->surface;
}

void WindowMovedByDisplay(HWND hwnd, RECT shown) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  RECT target;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    RECT d = DecorationInsets(*w);
    target = RECT{shown.left - d.left, shown.top - d.top, shown.right + d.right, shown.bottom + d.bottom};
    if (target.left == w->rect.left && target.top == w->rect.top && target.right == w->rect.right &&
        target.bottom == w->rect.bottom)
      return;
  }
  RunOnThread(w->thread, [hwnd, target] {
    if (!IsWindow(hwnd)) return;
    RECT now;
    GetWindowRect(hwnd, &now);
    bool sized = now.right - now.left != target.right - target.left || now.bottom - now.top != target.bottom - target.top;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (sized ? 0 : SWP_NOSIZE);
    SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top, flags);
  });
}

void CloseRequestedByDisplay(HWND hwnd) {
  if (IsWindow(hwnd)) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void FocusChangedByDisplay(HWND hwnd, bool focused) {
  DWORD thread = host::WindowThread(hwnd);
  if (!thread) return;
  RunOnThread(thread, [hwnd, focused] {
    if (!IsWindow(hwnd)) return;
    if (focused) {
      // A window disabled by a modal dialog passes activation to the dialog.
      HWND target = hwnd;
      if (!IsWindowEnabled(hwnd)) {
        HWND popup = GetLastActivePopup(hwnd);
        if (popup && popup != hwnd && IsWindowEnabled(popup)) target = popup;
        else
          for (HWND top : TopLevelWindows())
            if (GetWindow(top, GW_OWNER) == hwnd && IsWindowVisible(top) && IsWindowEnabled(top)) {
              target = top;
              break;
            }
      }
      if (GetActiveWindow() != target) SetActiveWindow(target);
    } else if (GetActiveWindow() == hwnd) {
      SetActiveWindow(nullptr);
    }
  });
}

}  // namespace host::user
