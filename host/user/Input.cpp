/*
 * Keeps the keyboard, mouse, focus, activation and capture state, and turns raw input into window
 * messages. KeyboardInput and MouseInput update the asynchronous key table as events arrive and
 * queue them to the thread of a target window; there CookInput picks the final window, builds the
 * message and updates the synchronous table. Focus, active window and click history are kept per
 * thread under gMutex, while foreground and capture are atomics shared by the program. Messages
 * are sent with gMutex released, because their handlers may call back into functions that lock it
 * and it is not recursive.
 */
#include "host/user/Input.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "host/base/Errors.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/DisplayHook.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// The state of a key as input arrives, before a thread has taken its message. pressedSinceQuery
// lasts until GetAsyncKeyState reads it.
struct AsyncKey {
  std::atomic<bool> down{false};
  std::atomic<bool> pressedSinceQuery{false};
  std::atomic<bool> toggled{false};
};
// The state of a key as of the input messages already taken, which is what GetKeyState reports.
struct SyncKey {
  std::atomic<bool> down{false};
  std::atomic<bool> toggled{false};
};

// Both tables are indexed by virtual key and serve the whole program, not one thread. Their fields
// are atomic, so they are read without gMutex.
AsyncKey gAsync[256];
SyncKey gSync[256];
// The top-level window each held key went down in (under gMutex): its
// repeats go there only.
HWND gPressedIn[256];

// A character delivered along with a key press. The time, lParam and virtual key let
// RecordedCharacter find it again from the message.
struct RecordedChar {
  DWORD time;
  LPARAM lParam;
  WPARAM vk;
  int ch;
};

// The last button press, for telling double clicks. The empty value has message 0, which matches
// no press.
struct LastClick {
  UINT message = 0;
  DWORD time = 0;
  POINT pt{0, 0};
  HWND hwnd = nullptr;
};

// The input state of one thread. altAlone holds while Alt was the last key pressed, so a release
// of Alt can be told from the end of a combination.
struct ThreadInput {
  HWND focus = nullptr;
  HWND active = nullptr;
  LastClick lastClick;
  std::deque<RecordedChar> chars;
  bool altAlone = false;
};

std::mutex gMutex;
// Call with gMutex held. The map is allocated once and not destroyed, so it can still be used
// while the program's static objects are torn down.
std::unordered_map<DWORD, ThreadInput>& Threads() {
  static auto* threads = new std::unordered_map<DWORD, ThreadInput>;
  return *threads;
}
// The handle may outlive its window, so readers check it with IsWindow.
std::atomic<HWND> gForeground{nullptr};
std::atomic<unsigned long> gProgramActivations{0};
std::atomic<HWND> gCapture{nullptr};
POINT gCursor{0, 0};

// Call with gMutex held; the first use by a thread creates its entry.
ThreadInput& Own() { return Threads()[GetCurrentThreadId()]; }

int Generic(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// The extended flag tells right Ctrl and Alt from left. It says nothing about Shift, so a generic
// Shift counts as the left one.
int Specific(int vk, bool extended) {
  switch (vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return vk;
  }
}

void SetAsync(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  AsyncKey& k = gAsync[vk];
  // The exchange returns the earlier state, so an automatic repeat neither flips the toggle nor
  // counts as a new press.
  bool was = k.down.exchange(down);
  if (down && !was) {
    k.pressedSinceQuery = true;
    k.toggled = !k.toggled;
  }
}

void SetSync(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  SyncKey& k = gSync[vk];
  bool was = k.down.exchange(down);
  if (down && !was) k.toggled = !k.toggled;
}

// Sets a key and its generic or side form.
void SetBoth(void (*set)(int, bool), int vk, bool down, bool extended) {
  int generic = Generic(vk);
  // A side key is taken as it is; a generic one is given a side, so VK_CONTROL with the extended
  // flag becomes VK_RCONTROL.
  int specific = vk == generic ? Specific(vk, extended) : vk;
  set(specific, down);
  if (generic != specific) {
    // The generic key is down while either side is.
    int other = 0;
    if (generic == VK_SHIFT) other = specific == VK_LSHIFT ? VK_RSHIFT : VK_LSHIFT;
    if (generic == VK_CONTROL) other = specific == VK_LCONTROL ? VK_RCONTROL : VK_LCONTROL;
    if (generic == VK_MENU) other = specific == VK_LMENU ? VK_RMENU : VK_LMENU;
    // The setter that was passed in decides which table is asked. With both Shift keys down,
    // releasing the left one clears VK_LSHIFT but leaves VK_SHIFT down.
    bool otherDown = set == SetAsync ? gAsync[other].down.load() : gSync[other].down.load();
    set(generic, down || otherDown);
  }
}

bool SyncDown(int vk) { return vk >= 0 && vk < 256 && gSync[vk].down; }

bool IsButtonDown(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }
bool IsButtonUp(UINT m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP; }
// Returns 0 for moves and the wheel, which callers take as no button.
int ButtonKey(UINT m) {
  switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return VK_MBUTTON;
    default: return 0;
  }
}

// The window the display has just given the keyboard to, while this thread
// makes it the active window: the display needs no word of that activation.
thread_local HWND tFocusedByDisplay = nullptr;

// Makes hwnd, or nothing if null, the active window of the calling thread and returns the one
// before. The old window is told first, then the new state is recorded, then the new window is
// told. Null comes back for a dead window or one of another thread, but also when nothing was
// active before.
HWND ActivateInternal(HWND hwnd, WORD how) {
  DWORD self = GetCurrentThreadId();
  HWND old;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    old = Own().active;
  }
  if (old && !IsWindow(old)) old = nullptr;
  if (hwnd && (!IsWindow(hwnd) || host::WindowThread(hwnd) != self)) return nullptr;
  // Nothing changes for the thread, so no messages go out; only the foreground is taken back from
  // another thread's window.
  if (old == hwnd) {
    if (hwnd) gForeground = hwnd;
    return old;
  }
  if (old) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    // The window may have been destroyed while it handled the first message. The high word tells
    // whether it is minimized.
    if (IsWindow(old)) SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
  }
  {
    std::lock_guard<std::mutex> lock(gMutex);
    // Recorded before the new window hears of it: a handler that calls SetFocus then finds its
    // top-level window active already and does not activate it again.
    Own().active = hwnd;
  }
  HWND oldForeground = gForeground.load();
  if (oldForeground && !IsWindow(oldForeground)) oldForeground = nullptr;
  if (hwnd) {
    gForeground = hwnd;
    ZOrderWindow(hwnd, HWND_TOP);
    // WM_ACTIVATEAPP goes out only when no live window of the program was in the foreground, not
    // on a switch between its windows.
    if (!oldForeground)
      for (HWND top : TopLevelWindows())
        if (host::WindowThread(top) == self) SendMessage(top, WM_ACTIVATEAPP, TRUE, 0);
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (IsWindow(hwnd)) SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    // The display gives the keyboard to the window that is active now, and
    // is not told of the one it chose itself: a window that activated
    // another while it was being activated, or an answer to the display's
    // own report, would make two windows take the keyboard from each other
    // for ever.
    bool stillActive;
    {
      std::lock_guard<std::mutex> lock(gMutex);
      stillActive = Own().active == hwnd;
    }
    if (DisplayBackend* d = Display(); d && stillActive && hwnd != tFocusedByDisplay) {
      gProgramActivations.fetch_add(1, std::memory_order_acq_rel);
      d->WindowActivated(hwnd);
    }
  } else {
    // The foreground is given up only if it was this thread's old window; a window of another
    // thread keeps it.
    if (oldForeground == old) gForeground = nullptr;
    if (old && oldForeground == old)
      for (HWND top : TopLevelWindows())
        if (host::WindowThread(top) == self) SendMessage(top, WM_ACTIVATEAPP, FALSE, 0);
    HWND focus;
    {
      std::lock_guard<std::mutex> lock(gMutex);
      focus = Own().focus;
    }
    // Without an active window the thread has no focus either. SetFocus with null does not
    // activate anything, so this does not recurse.
    if (focus) SetFocus(nullptr);
  }
  return old;
}

}  // namespace

// The earlier value is put back afterwards, so nested reports work. Only an activation of the
// focused window itself is kept from the display; if target is another window, the display is
// told.
void ActivateForDisplay(HWND focused, HWND target) {
  HWND saved = tFocusedByDisplay;
  tFocusedByDisplay = focused;
  SetActiveWindow(target);
  tFocusedByDisplay = saved;
}

// The count rises once for each activation passed on to the display, so a caller can compare two
// readings to see whether one came between.
unsigned long ProgramActivationCount() { return gProgramActivations.load(std::memory_order_acquire); }

// Takes gMutex itself, so it must not be called with the lock held. Looking up with find leaves no
// entry for a thread that has none, and the handle returned may be dead.
HWND ThreadFocus(DWORD thread) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = Threads().find(thread);
  return it == Threads().end() ? nullptr : it->second.focus;
}

HWND ThreadActive(DWORD thread) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = Threads().find(thread);
  return it == Threads().end() ? nullptr : it->second.active;
}

// Removes a window from the input state of all threads. The new focus is chosen under the lock,
// but its WM_SETFOCUS is sent only after the lock is released.
void WindowGoingAway(HWND hwnd) {
  HWND newFocus = nullptr;
  bool focusMoved = false;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto& [tid, t] : Threads()) {
      if (t.focus == hwnd) {
        // The focus goes to the parent of a child window that is destroyed.
        std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
        HWND parent = w && w->IsChild() ? w->parent : nullptr;
        std::shared_ptr<WindowRecord> p = FindWindowRecord(parent);
        // A parent that is itself being destroyed does not get the focus, as it would lose it
        // again at once.
        t.focus = (p && !p->destroying) ? parent : nullptr;
        newFocus = t.focus;
        focusMoved = true;
      }
      if (t.active == hwnd) t.active = nullptr;
      if (t.lastClick.hwnd == hwnd) t.lastClick = LastClick{};
    }
  }
  if (gForeground.load() == hwnd) gForeground = nullptr;
  HWND expected = hwnd;
  // The capture is cleared only if this window still has it, so one that another window has just
  // taken is kept.
  gCapture.compare_exchange_strong(expected, nullptr);
  if (focusMoved && newFocus) SendMessage(newFocus, WM_SETFOCUS, 0, 0);
}

// Passes activation on from hwnd, if it is the active window. Its owner comes first, then the
// first usable top-level window that is not a tool window; windows whose parent field names hwnd
// are passed over. If none is left, the thread ends up with no active window.
void ActivateOtherWindow(HWND hwnd) {
  DWORD self = GetCurrentThreadId();
  if (ThreadActive(self) != hwnd) return;
  auto usable = [&](HWND h) {
    std::shared_ptr<WindowRecord> w = FindWindowRecord(h);
    return w && h != hwnd && w->visible && w->enabled && !w->destroying && w->thread == self && !w->IsChild() &&
           w->parent != hwnd;
  };
  HWND next = nullptr;
  HWND owner = GetWindow(hwnd, GW_OWNER);
  if (owner && usable(owner)) {
    next = owner;
  } else {
    for (HWND top : TopLevelWindows())
      if (usable(top) && !(GetWindowLongPtr(top, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
        next = top;
        break;
      }
  }
  ActivateInternal(next, WA_ACTIVE);
}

void SetSyncKeyState(int vk, bool down) { SetBoth(SetSync, vk, down, false); }

// Built from the synchronous table, so the flags fit the message being made and not the keys of
// this instant.
WPARAM MouseKeyFlags() {
  WPARAM f = 0;
  if (SyncDown(VK_LBUTTON)) f |= MK_LBUTTON;
  if (SyncDown(VK_RBUTTON)) f |= MK_RBUTTON;
  if (SyncDown(VK_MBUTTON)) f |= MK_MBUTTON;
  if (SyncDown(VK_SHIFT)) f |= MK_SHIFT;
  if (SyncDown(VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

// Translates a key by the US layout; 0 means it gives no character. Ctrl with a letter gives its
// control code, so Ctrl+C is 3.
int KeyCharacter(int vk, bool shift, bool ctrl, bool caps) {
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return vk - 'A' + 1;
    // Shift and Caps Lock cancel each other: with both on, A gives 'a'.
    return (shift != caps) ? vk : vk - 'A' + 'a';
  }
  if (ctrl) {
    switch (vk) {
      case VK_OEM_4: return 27;
      case VK_OEM_5: return 28;
      case VK_OEM_6: return 29;
      case VK_RETURN: return '\n';
      case VK_BACK: return 127;
      default: return 0;
    }
  }
  // The string is indexed by the digit and starts with the sign over 0: Shift+2 gives '@'.
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
  }
}

// Finds the character that came with a key message of the calling thread. The answer -1 means
// nothing was recorded, which differs from a recorded 0.
int RecordedCharacter(const MSG& msg) {
  std::lock_guard<std::mutex> lock(gMutex);
  // The newest first: a key pressed twice within a tick has two records.
  const std::deque<RecordedChar>& chars = Own().chars;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it)
    if (it->time == msg.time && it->lParam == msg.lParam && it->vk == msg.wParam) return it->ch;
  return -1;
}

bool AltPressedAlone() {
  std::lock_guard<std::mutex> lock(gMutex);
  return Own().altAlone;
}

// Turns one raw event into a message for the calling thread; false means there is nothing to
// deliver. Without commit it is only a look: key states, click history, activation and other
// threads' queues stay as they are, though WM_NCHITTEST is still sent.
bool CookInput(const RawInput& raw, MSG* out, bool commit) {
  DWORD self = GetCurrentThreadId();
  if (raw.kind == RawInput::Kind::Key) {
    int vk = Generic(raw.vk);
    // Read before the table is updated below, since it becomes the "was down" bit of the message.
    bool wasDown = SyncDown(vk);
    // For Alt and Ctrl themselves the event decides, because the table does not hold their new
    // state yet.
    bool alt = vk == VK_MENU ? raw.down : SyncDown(VK_MENU);
    bool ctrl = vk == VK_CONTROL ? raw.down : SyncDown(VK_CONTROL);
    HWND focus = ThreadFocus(self), active = ThreadActive(self);
    if (focus && !IsWindow(focus)) focus = nullptr;
    if (active && !IsWindow(active)) active = nullptr;
    HWND target = focus ? focus : active;
    HWND top = target ? RootWindow(target) : nullptr;
    // A key held down while another window came up (a question its press
    // asked) repeats into nothing: the new window gets only fresh presses.
    bool strayRepeat;
    {
      std::lock_guard<std::mutex> lock(gMutex);
      // Compared before the entry is overwritten. Repeats do not change the entry, so a stray one
      // stays stray until the key is pressed afresh.
      strayRepeat = raw.down && raw.repeat && gPressedIn[vk] != top;
      if (commit) {
        if (!raw.down || !raw.repeat) gPressedIn[vk] = raw.down ? top : nullptr;
        if (raw.down) Own().altAlone = vk == VK_MENU;
        // Keys went to another client between Alt's press and this release
        // (Alt+F4 to the window manager): no tap of Alt alone, no menu.
        if (raw.letGo) Own().altAlone = false;
      }
    }
    // The state changes even when no message results; otherwise a key released without a target
    // would seem held for ever.
    if (commit) SetBoth(SetSync, raw.vk, raw.down, raw.extended);
    if (!target || strayRepeat) return false;
    // Keys are system keys with Alt down, for F10, or when no window has the focus. Ctrl together
    // with Alt gives ordinary keys. The last test covers the release of Alt, for which alt is
    // already false.
    bool sys = !focus || vk == VK_F10 || (alt && !ctrl) || (vk == VK_MENU && !ctrl);
    UINT message = sys ? (raw.down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (raw.down ? WM_KEYDOWN : WM_KEYUP);
    UINT scan = raw.scan ? raw.scan : MapVirtualKey(static_cast<UINT>(vk), MAPVK_VK_TO_VSC);
    // Bits 0 to 15 hold the repeat count, 16 to 23 the scan code and 24 the extended flag; below,
    // 29 is Alt, 30 the earlier state and 31 a release. Pressing A (scan code 30) gives 0x001E0001
    // and releasing it 0xC01E0001.
    DWORD lp = 1u | ((scan & 0xFFu) << 16) | (raw.extended ? 1u << 24 : 0u);
    if (sys && alt) lp |= 1u << 29;
    if (!raw.down || wasDown) lp |= 1u << 30;
    if (!raw.down) lp |= 1u << 31;
    POINT pt{0, 0};
    GetCursorPos(&pt);
    *out = MSG{target, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp), raw.time, pt};
    if (commit && raw.down && raw.ch >= 0) {
      std::lock_guard<std::mutex> lock(gMutex);
      std::deque<RecordedChar>& chars = Own().chars;
      chars.push_back({raw.time, out->lParam, out->wParam, raw.ch});
      // Only the newest 32 are kept; a message that waits longer finds no character.
      if (chars.size() > 32) chars.pop_front();
    }
    return true;
  }

  UINT m = raw.message;
  POINT pt = raw.pt;
  if (commit) {
    // Set before the flags are read, so a press carries its own button flag and a release does
    // not.
    if (int key = ButtonKey(m)) SetSync(key, IsButtonDown(m));
  }
  WPARAM keys = MouseKeyFlags();
  // A mere look must not touch the table, so the same flags are worked out by hand.
  if (!commit) {
    if (IsButtonDown(m)) keys |= m == WM_LBUTTONDOWN ? MK_LBUTTON : m == WM_RBUTTONDOWN ? MK_RBUTTON : MK_MBUTTON;
    if (IsButtonUp(m)) keys &= ~static_cast<WPARAM>(m == WM_LBUTTONUP ? MK_LBUTTON : m == WM_RBUTTONUP ? MK_RBUTTON : MK_MBUTTON);
  }
  // The wheel goes to the focus window, not the one under the pointer, and its position stays in
  // screen coordinates.
  if (m == WM_MOUSEWHEEL) {
    HWND focus = ThreadFocus(self), active = ThreadActive(self);
    HWND target = focus && IsWindow(focus) ? focus : active;
    if (!target || !IsWindow(target)) return false;
    *out = MSG{target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(static_cast<SHORT>(raw.wheel))),
               MAKELPARAM(pt.x, pt.y), raw.time, pt};
    return true;
  }

  HWND capture = gCapture.load();
  HWND hwnd = nullptr;
  LRESULT hit = HTCLIENT;
  // A capture window of this thread gets the event without a hit test or a check for being
  // enabled, and the position counts as its client area.
  if (capture && IsWindow(capture) && host::WindowThread(capture) == self) {
    hwnd = capture;
  } else {
    hwnd = WindowAtPoint(pt);
    // Goes from the window under the pointer to the one that really takes the event. A window of
    // another thread ends the search, as that thread has to do its own hit test.
    while (hwnd) {
      if (host::WindowThread(hwnd) != self) break;
      std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
      bool child = w && w->IsChild();
      if (child && !IsWindowEnabled(hwnd)) {
        hwnd = GetParent(hwnd);  // disabled children leave the click to their parent
        continue;
      }
      hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
      if (hit == HTTRANSPARENT && child) {
        // Past a group box or label to the control under it, else its parent.
        hwnd = WindowBelowTransparent(hwnd, pt);
        continue;
      }
      break;
    }
    if (!hwnd) return false;
    if (host::WindowThread(hwnd) != self) {
      // Queued only on commit; otherwise each look at the event would pass on another copy.
      if (commit) QueueInput(host::WindowThread(hwnd), raw);
      return false;
    }
    // A disabled top-level window, such as the owner of a modal dialog, takes no mouse input and
    // answers a press with a beep.
    if (!IsWindowEnabled(RootWindow(hwnd))) {
      if (commit && IsButtonDown(m)) MessageBeep(0);
      return false;
    }
  }

  bool eat = false;
  if (IsButtonDown(m) && commit) {
    HWND top = RootWindow(hwnd);
    if (top != ThreadActive(self)) {
      // The window is asked before it is activated. An answer of 0 counts as MA_ACTIVATE, and the
      // two "eat" answers drop the press whether or not they activate.
      LRESULT ma = SendMessage(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, m));
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) ActivateInternal(top, WA_CLICKACTIVE);
      eat = ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT;
    }
    // A click in an inactive MDI child activates it.
    for (HWND h = hwnd; h && IsWindow(h); h = GetParent(h)) {
      LONG_PTR ex = GetWindowLongPtr(h, GWL_EXSTYLE);
      if (ex & WS_EX_MDICHILD) {
        HWND client = GetParent(h);
        if (client && reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)) != h)
          SendMessage(h, WM_CHILDACTIVATE, 0, 0);
        break;
      }
      if (!(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;
    }
    // The handlers called above may have destroyed the window.
    if (!IsWindow(hwnd)) return false;
  }
  // While the window has the capture the cursor shape is left alone.
  if (commit && !(capture && hwnd == capture) && (m == WM_MOUSEMOVE || IsButtonDown(m)))
    SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(hit, m));
  if (eat || !IsWindow(hwnd)) return false;

  UINT message = m;
  if (IsButtonDown(m)) {
    std::lock_guard<std::mutex> lock(gMutex);
    LastClick& last = Own().lastClick;
    std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
    // Outside the client area double clicks work without CS_DBLCLKS.
    bool dblclks = hit != HTCLIENT || (w && (w->classStyle & CS_DBLCLKS));
    // The second press must hit the same window with the same button, in time, and within half the
    // system's double-click size on either side: a width of 4 allows 2 pixels.
    bool isDouble = last.message == m && last.hwnd == hwnd && raw.time - last.time <= GetDoubleClickTime() &&
                    std::abs(pt.x - last.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                    std::abs(pt.y - last.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // A double-click message lies two above its press: WM_LBUTTONDOWN 0x0201 becomes 0x0203.
    if (isDouble && dblclks) message = m + 2;
    // A double click empties the history, so a third quick press is a plain one again and not a
    // second double click.
    if (commit) last = (isDouble && dblclks) ? LastClick{} : LastClick{m, raw.time, pt, hwnd};
  }
  // Client messages carry client coordinates and key flags. Others carry the hit code and screen
  // coordinates, and their number moves to the non-client range: 0x0201 - 0x0200 + 0x00A0 =
  // 0x00A1, WM_NCLBUTTONDOWN.
  if (hit == HTCLIENT) {
    POINT c = pt;
    ScreenToClient(hwnd, &c);
    *out = MSG{hwnd, message, keys, MAKELPARAM(c.x, c.y), raw.time, pt};
    // Parents hear of clicks in their children.
    if (commit && IsButtonDown(m)) {
      HWND child = hwnd;
      // Climbs until a window is no child or has asked not to notify its parent. Each parent gets
      // the position in its own client coordinates.
      while ((GetWindowLongPtr(child, GWL_STYLE) & WS_CHILD) && !(GetWindowLongPtr(child, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY)) {
        HWND parent = GetParent(child);
        if (!parent) break;
        POINT pc = pt;
        ScreenToClient(parent, &pc);
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(m, 0), MAKELPARAM(pc.x, pc.y));
        child = parent;
      }
      if (!IsWindow(hwnd)) return false;
    }
  } else {
    *out = MSG{hwnd, message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y),
               raw.time, pt};
  }
  return true;
}

// Records a key event and queues it to the thread of the foreground window, or of the first
// visible top-level window if there is none. The target only selects the thread; CookInput finds
// the window that gets the message.
void KeyboardInput(int vk, bool down, UINT scan, bool extended, int ch, DWORD time, bool letGo) {
  if (vk <= 0 || vk > 255) return;
  // Must be read before the table is updated, or every press would look like a repeat.
  bool repeat = down && gAsync[Generic(vk)].down;
  SetBoth(SetAsync, vk, down, extended);
  HWND target = gForeground.load();
  if (!target || !IsWindow(target)) {
    target = nullptr;
    for (HWND top : TopLevelWindows())
      if (IsWindowVisible(top)) {
        target = top;
        break;
      }
  }
  if (!target) return;
  RawInput raw;
  raw.kind = RawInput::Kind::Key;
  raw.vk = vk;
  raw.down = down;
  raw.scan = scan;
  raw.extended = extended;
  raw.ch = ch;
  raw.repeat = repeat;
  raw.letGo = letGo && !down;
  // A time of 0 stands for now.
  raw.time = time ? time : GetTickCount();
  QueueInput(host::WindowThread(target), raw);
}

void MouseInput(UINT message, POINT screen, int wheelDelta, DWORD time) {
  // A press shows in the button's state before its message is queued, a
  // release after it: a loop that reads the state and then polls the queue
  // finds the message of every release it saw, and a window taking a press
  // finds the button down.
  const int key = ButtonKey(message);
  if (key && IsButtonDown(message)) SetAsync(key, true);
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gCursor = screen;
  }
  HWND capture = gCapture.load();
  HWND target = capture && IsWindow(capture) ? capture : WindowAtPoint(screen);
  if (message == WM_MOUSEWHEEL) {
    // The wheel ignores the capture and follows the foreground window, as CookInput later sends it
    // to the focus.
    target = gForeground.load();
    if (!target || !IsWindow(target)) target = WindowAtPoint(screen);
  }
  if (target) {
    RawInput raw;
    raw.kind = RawInput::Kind::Mouse;
    raw.message = message;
    raw.pt = screen;
    raw.wheel = wheelDelta;
    raw.time = time ? time : GetTickCount();
    QueueInput(host::WindowThread(target), raw);
  }
  if (key && !IsButtonDown(message)) SetAsync(key, false);
}

}  // namespace host::user

namespace host {
// Sets both tables directly, without queuing a message.
void SetKeyState(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  user::SetBoth(user::SetAsync, vk, down, false);
  user::SetBoth(user::SetSync, vk, down, false);
}
}  // namespace host

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  host::user::AsyncKey& k = host::user::gAsync[vk];
  SHORT r = k.down ? static_cast<SHORT>(0x8000) : 0;
  // Reading clears the mark: a key tapped between two calls gives 1 on the next call and 0 on the
  // one after.
  if (k.pressedSinceQuery.exchange(false)) r |= 1;
  return r;
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  host::user::SyncKey& k = host::user::gSync[vk];
  // The top bit tells that the key is down and the lowest one its toggle state, which flips on
  // each new press.
  return static_cast<SHORT>((k.down ? 0x8000 : 0) | (k.toggled ? 1 : 0));
}

// The caller's buffer must hold 256 bytes, one for each virtual key.
BOOL GetKeyboardState(PBYTE state) {
  if (!state) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < 256; ++i)
    state[i] = static_cast<BYTE>((host::user::gSync[i].down ? 0x80 : 0) | (host::user::gSync[i].toggled ? 1 : 0));
  return TRUE;
}

namespace {
// Scan codes of the standard keyboard (set 1) by virtual key.
UINT ScanOf(UINT vk) {
  static const char* row1 = "1234567890";
  static const char* letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  // Runs parallel to the letters above: 'A' is at index 10 and has scan code 30. Change both lists
  // together.
  static const UINT letterScan[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                    33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (int i = 0; i < 10; ++i)
    if (vk == static_cast<UINT>(row1[i])) return static_cast<UINT>(2 + i);
  for (int i = 0; i < 26; ++i)
    if (vk == static_cast<UINT>(letters[i])) return letterScan[i];
  // F1 to F10 run from 59 to 68; F11 and F12 are out of sequence and stand in the switch.
  if (vk >= VK_F1 && vk <= VK_F10) return 59 + (vk - VK_F1);
  switch (vk) {
    case VK_ESCAPE: return 1;
    case VK_OEM_MINUS: return 12;
    case VK_OEM_PLUS: return 13;
    case VK_BACK: return 14;
    case VK_TAB: return 15;
    case VK_OEM_4: return 26;
    case VK_OEM_6: return 27;
    case VK_RETURN: return 28;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: return 29;
    case VK_OEM_1: return 39;
    case VK_OEM_7: return 40;
    case VK_OEM_3: return 41;
    case VK_SHIFT:
    case VK_LSHIFT: return 42;
    case VK_OEM_5: return 43;
    case VK_OEM_COMMA: return 51;
    case VK_OEM_PERIOD: return 52;
    case VK_OEM_2:
    case VK_DIVIDE: return 53;
    case VK_RSHIFT: return 54;
    case VK_MULTIPLY: return 55;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: return 56;
    case VK_SPACE: return 57;
    case VK_CAPITAL: return 58;
    case VK_NUMLOCK: return 69;
    case VK_SCROLL: return 70;
    case VK_NUMPAD7:
    case VK_HOME: return 71;
    case VK_NUMPAD8:
    case VK_UP: return 72;
    case VK_NUMPAD9:
    case VK_PRIOR: return 73;
    case VK_SUBTRACT: return 74;
    case VK_NUMPAD4:
    case VK_LEFT: return 75;
    case VK_NUMPAD5:
    case VK_CLEAR: return 76;
    case VK_NUMPAD6:
    case VK_RIGHT: return 77;
    case VK_ADD: return 78;
    case VK_NUMPAD1:
    case VK_END: return 79;
    case VK_NUMPAD2:
    case VK_DOWN: return 80;
    case VK_NUMPAD3:
    case VK_NEXT: return 81;
    case VK_NUMPAD0:
    case VK_INSERT: return 82;
    case VK_DECIMAL:
    case VK_DELETE: return 83;
    case VK_OEM_102: return 86;
    case VK_F11: return 87;
    case VK_F12: return 88;
    default: return 0;
  }
}
}  // namespace

UINT MapVirtualKey(UINT code, UINT mapType) {
  switch (mapType) {
    case MAPVK_VK_TO_VSC: return ScanOf(code);
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
      // Inverts ScanOf by trying the virtual keys in rising order, so where keys share a code the
      // lowest one not skipped wins. Code 42 gives VK_SHIFT, or VK_LSHIFT for the EX form; code 71
      // gives VK_HOME and not VK_NUMPAD7.
      for (UINT vk = 1; vk < 256; ++vk) {
        if (ScanOf(vk) != code) continue;
        UINT generic = static_cast<UINT>(host::user::Generic(static_cast<int>(vk)));
        if (mapType == MAPVK_VSC_TO_VK && generic != vk) return generic;
        if (mapType == MAPVK_VSC_TO_VK_EX && generic == vk && (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU))
          continue;  // the side forms come later in the table
        if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) continue;  // the cursor keys share their codes
        return vk;
      }
      return 0;
    case MAPVK_VK_TO_CHAR: {
      int ch = host::user::KeyCharacter(static_cast<int>(code), false, false, false);
      // Letters come back in upper case, although KeyCharacter without Shift gives lower case.
      if (code >= 'A' && code <= 'Z') return code;
      return static_cast<UINT>(ch);
    }
    default: return 0;
  }
}

HWND GetForegroundWindow() {
  HWND h = host::user::gForeground.load();
  return IsWindow(h) ? h : nullptr;
}

// ActivateInternal refuses windows of other threads, so the activation of such a window runs on
// its own thread. The foreground is set at once, and the window is checked again there because it
// may have gone in the meantime.
BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  HWND top = host::user::RootWindow(hwnd);
  DWORD thread = host::WindowThread(top);
  if (thread == GetCurrentThreadId()) {
    host::user::ActivateInternal(top, WA_ACTIVE);
  } else {
    host::user::gForeground = top;
    host::user::RunOnThread(thread, [top] {
      if (IsWindow(top)) host::user::ActivateInternal(top, WA_ACTIVE);
    });
  }
  return TRUE;
}

HWND GetActiveWindow() {
  HWND h = host::user::ThreadActive(GetCurrentThreadId());
  return IsWindow(h) ? h : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  if (hwnd) {
    if (!IsWindow(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // A child stands for its top-level window. Null skips these checks and leaves the thread
    // without an active window.
    hwnd = host::user::RootWindow(hwnd);
    if (host::WindowThread(hwnd) != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  return host::user::ActivateInternal(hwnd, WA_ACTIVE);
}

// Moves the focus within the calling thread, activating the top-level window first if needed, and
// returns the focus as it was before the call.
HWND SetFocus(HWND hwnd) {
  DWORD self = GetCurrentThreadId();
  HWND previous = host::user::ThreadFocus(self);
  if (previous && !IsWindow(previous)) previous = nullptr;
  if (!hwnd) {
    {
      std::lock_guard<std::mutex> lock(host::user::gMutex);
      host::user::Own().focus = nullptr;
    }
    if (previous) SendMessage(previous, WM_KILLFOCUS, 0, 0);
    return previous;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (host::WindowThread(hwnd) != self) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HWND top = host::user::RootWindow(hwnd);
  if (host::user::ThreadActive(self) != top) host::user::ActivateInternal(top, WA_ACTIVE);
  // Read again because handlers run by the activation may have moved the focus, perhaps to hwnd
  // itself.
  HWND old = host::user::ThreadFocus(self);
  if (old && !IsWindow(old)) old = nullptr;
  if (old == hwnd) return previous;
  {
    std::lock_guard<std::mutex> lock(host::user::gMutex);
    // Recorded before WM_KILLFOCUS is sent, so a handler that calls GetFocus sees the new window.
    host::user::Own().focus = hwnd;
  }
  if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The handler of WM_KILLFOCUS may have moved the focus on or destroyed the window; it then gets
  // no WM_SETFOCUS.
  if (host::user::ThreadFocus(self) == hwnd && IsWindow(hwnd))
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return previous;
}

HWND GetFocus() {
  HWND h = host::user::ThreadFocus(GetCurrentThreadId());
  return IsWindow(h) ? h : nullptr;
}

// There is one capture for the whole program, so taking it also takes it from a window of another
// thread. The loser is told unless it is the same window.
HWND SetCapture(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND old = host::user::gCapture.exchange(hwnd);
  if (old && !IsWindow(old)) old = nullptr;
  if (old && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  // Cleared before the message goes out, so the handler already finds no capture.
  HWND old = host::user::gCapture.exchange(nullptr);
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  HWND h = host::user::gCapture.load();
  return IsWindow(h) ? h : nullptr;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(host::user::gMutex);
  *point = host::user::gCursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // Keeps the point on the screen: a width of 1920 allows 0 to 1919. The inner max keeps the range
  // valid if a metric is 0.
  POINT p{std::clamp(x, 0, std::max(0, w - 1)), std::clamp(y, 0, std::max(0, h - 1))};
  // Going through MouseInput stores the position and also queues a move message, as a real
  // movement would.
  host::user::MouseInput(WM_MOUSEMOVE, p, 0, 0);
  return TRUE;
}
