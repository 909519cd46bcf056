#include "host/user/DisplayHook.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/TextFit.h"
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

// Menus, drop-down lists and tool tips: shown over everything and given no
// desktop frame. Besides the system's own classes, a captionless tool popup
// that is kept on top or has no title (a program's own tip or list chooser)
// is one. A titled tool popup that is not kept on top (a floating console
// owned by its frame) is a window of its own that the desktop stacks.
bool IsTransient(const WindowRecord& w) {
  if (w.className == "#32768" || host::EqualNoCase(w.className, "ComboLBox") ||
      host::EqualNoCase(w.className, "tooltips_class32"))
    return true;
  if (!(w.style & WS_POPUP) || (w.style & WS_CAPTION) == WS_CAPTION || !(w.exStyle & WS_EX_TOOLWINDOW)) return false;
  return (w.exStyle & WS_EX_TOPMOST) || w.text.empty();
}

// The folder HOST_DISPLAY_DUMP names, read once (empty: no dumps). Never
// destroyed: a window may still be presented from another thread while the
// program's statics are torn down at exit.
const std::string& DumpFolder() {
  static const std::string* folder = [] {
    const char* f = std::getenv("HOST_DISPLAY_DUMP");
    return new std::string(f ? f : "");
  }();
  return *folder;
}

// Writes a file whole: into a temporary name first, then renamed over it.
void WriteWhole(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (ok) std::rename(temp.c_str(), path.c_str());
  else std::remove(temp.c_str());
}

// The controls of a window in its dialogs (child dialogs' controls in their
// place), with their rectangles relative to `origin` (screen coordinates).
void ListControls(HWND parent, POINT origin, std::string& out, int depth) {
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    std::shared_ptr<WindowRecord> p = FindWindowRecord(parent);
    if (!p) return;
    children = p->children;
  }
  for (auto it = children.begin(); it != children.end(); ++it) {
    std::shared_ptr<WindowRecord> c = FindWindowRecord(*it);
    if (!c || !IsWindowVisible(*it)) continue;
    bool container;
    std::string line;
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      container = (c->exStyle & WS_EX_CONTROLPARENT) || c->isDialog;
      if (!container) {
        RECT r = ScreenWindowRect(*it);
        char head[256];
        std::snprintf(head, sizeof head, "control %ld %s %08lx %ld %ld %ld %ld ", static_cast<long>(c->id),
                      c->className.c_str(), static_cast<unsigned long>(c->style), static_cast<long>(r.left - origin.x),
                      static_cast<long>(r.top - origin.y), static_cast<long>(r.right - origin.x),
                      static_cast<long>(r.bottom - origin.y));
        line = head;
        for (char ch : c->text) line += ch == '\n' || ch == '\r' ? ' ' : ch;
        line += '\n';
      }
    }
    if (container && depth < 8) ListControls(*it, origin, out, depth + 1);
    else out += line;
  }
}

}  // namespace

void NotePresented(HWND hwnd, unsigned long displayId, const RECT& shown) {
  const std::string& folder = DumpFolder();
  if (folder.empty()) return;
  std::shared_ptr<host::gdi::Surface> s = WindowSurface(hwnd);
  if (!s) return;
  // Windows are presented from more than one thread: one dump at a time, so
  // that the picture and the control list left last are of the same present.
  static std::mutex dumping;
  std::lock_guard<std::mutex> one(dumping);
  static unsigned long sequence = 0;
  unsigned long seq = ++sequence;
  RECT r{std::max<LONG>(0, shown.left), std::max<LONG>(0, shown.top), std::min<LONG>(s->width, shown.right),
         std::min<LONG>(s->height, shown.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return;
  int width = r.right - r.left, height = r.bottom - r.top;
  std::string image = "P6\n# seq " + std::to_string(seq) + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  size_t at = image.size();
  image.resize(at + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    for (int y = 0; y < height; ++y) {
      const BYTE* from = s->Row(r.top + y) + static_cast<size_t>(r.left) * 4;
      for (int x = 0; x < width; ++x, from += 4) {
        image[at++] = static_cast<char>(from[2]);
        image[at++] = static_cast<char>(from[1]);
        image[at++] = static_cast<char>(from[0]);
      }
    }
  }
  RECT window = ScreenWindowRect(hwnd);
  std::string controls = "seq " + std::to_string(seq) + "\n";
  ListControls(hwnd, POINT{window.left + r.left, window.top + r.top}, controls, 0);
  std::string base = folder + "/" + std::to_string(displayId);
  WriteWhole(base + ".ppm", image);
  WriteWhole(base + ".txt", controls);
}

void NoteTextDrawn(HWND control) {
  const std::string& folder = DumpFolder();
  if (folder.empty()) return;
  TextRoom room;
  if (!ControlTextRoom(control, &room) || (room.neededWidth <= room.width && room.neededHeight <= room.height)) return;
  std::string text, title;
  long id = 0;
  std::string cls;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    std::shared_ptr<WindowRecord> c = FindWindowRecord(control);
    if (!c) return;
    text = c->text;
    id = static_cast<long>(c->id);
    cls = c->className;
    HWND top = control;
    for (std::shared_ptr<WindowRecord> p = c; p && p->IsChild(); p = FindWindowRecord(p->parent)) top = p->parent;
    if (std::shared_ptr<WindowRecord> t = FindWindowRecord(top)) title = t->text;
  }
  for (char& ch : text)
    if (ch == '\n' || ch == '\r') ch = ' ';
  char head[160];
  std::snprintf(head, sizeof head, "cut %ld %s %d %d %d %d ", id, cls.c_str(), room.neededWidth, room.width,
                room.neededHeight, room.height);
  const std::string line = head + title + "|" + text + "\n";
  // Once per control and text (the set outlives the statics, as the folder).
  static std::mutex noting;
  static std::set<std::string>& noted = *new std::set<std::string>;
  std::lock_guard<std::mutex> one(noting);
  if (!noted.insert(std::to_string(reinterpret_cast<uintptr_t>(control)) + line).second) return;
  if (FILE* f = std::fopen((folder + "/cut.txt").c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

DisplayBackend* Display() { return gDisplay.load(); }

bool DisplayInteractive() {
  DisplayBackend* d = gDisplay.load();
  return d && d->Interactive();
}

void SetDisplayBackend(DisplayBackend* display) { gDisplay.store(display); }

bool CatchUpInput(int ms) {
  DisplayBackend* d = gDisplay.load();
  return d && d->CatchUpInput(ms);
}

bool WaitUntilOnScreen(HWND hwnd, int ms) {
  DisplayBackend* d = gDisplay.load();
  return d && d->WaitOnScreen(hwnd, ms);
}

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
  info->shownInactive = w->shownInactive;
  // A window with a caption keeps its buttons; without WS_SYSMENU it has none.
  const bool sysMenu = (w->style & WS_SYSMENU) != 0;
  info->closeBox = sysMenu;
  info->minimizeBox = sysMenu && (w->style & WS_MINIMIZEBOX) && !w->IsChild();
  info->maximizeBox = sysMenu && (w->style & WS_MAXIMIZEBOX) && !w->IsChild();
  info->outline.clear();
  if (w->hasOutline) {
    for (RECT r : w->outline) {
      OffsetRect(&r, -d.left, -d.top);
      info->outline.push_back(r);
    }
    // A region that leaves nothing keeps one empty rectangle, so that it
    // still differs from "no outline".
    if (info->outline.empty()) info->outline.push_back(RECT{0, 0, 0, 0});
  }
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
  unsigned serial = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // A report supersedes the ones not yet taken: taken later, an older
    // place would be sent back to the display as the program's own move.
    serial = ++w->displayMoves;
    RECT d = DecorationInsets(*w);
    target = RECT{shown.left - d.left, shown.top - d.top, shown.right + d.right, shown.bottom + d.bottom};
    if (target.left == w->rect.left && target.top == w->rect.top && target.right == w->rect.right &&
        target.bottom == w->rect.bottom)
      return;
  }
  RunOnThread(w->thread, [hwnd, target, serial, w] {
    if (!IsWindow(hwnd)) return;
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      if (w->displayMoves != serial) return;
    }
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
  // The program may activate a window of its own before it gets to this
  // report (a window shown and another activated at once, while the desktop
  // focused the first): its later choice stands, and the display is giving
  // that window the keyboard already.
  const unsigned long activations = ProgramActivationCount();
  RunOnThread(thread, [hwnd, focused, activations] {
    if (!IsWindow(hwnd)) return;
    if (focused && ProgramActivationCount() != activations) return;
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
      if (GetActiveWindow() != target) ActivateForDisplay(hwnd, target);
      else if (target != hwnd && Display()) Display()->WindowActivated(target);  // the keyboard back to the dialog
    } else if (GetActiveWindow() == hwnd) {
      SetActiveWindow(nullptr);
    }
  });
}

}  // namespace host::user
