// The window table and the internal services shared by the units of
// host/user (not for other code).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Surface.h"
#include "host/user/Dialog.h"
#include "host/user/DisplayHook.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

namespace host::user {

// Per-window state of a control class (button, edit, list box, ...).
struct ControlData {
  virtual ~ControlData() = default;
};

// The state of a standard scroll bar (a window's own or a scroll bar control).
struct ScrollBarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabledArrows = 0;  // ESB_* bits
};

struct ClassRecord {
  WNDCLASS wc{};  // lpszClassName is not kept here
  std::string name;
  ATOM atom = 0;
  HICON iconSmall = nullptr;
  std::vector<BYTE> extra;  // class extra bytes
};

struct WindowRecord {
  HWND handle = nullptr;
  std::string className;
  std::shared_ptr<ClassRecord> cls;  // null for the built-in control classes
  UINT classStyle = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // the parent of a child window, the owner of a popup
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  std::string text;
  RECT rect{};  // screen coordinates; a child's in its parent's client coordinates
  DWORD thread = 0;
  HFONT font = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::vector<HWND> children;  // z-order: the topmost first
  bool visible = false;
  bool shownInactive = false;  // last shown without activation (SW_SHOWNOACTIVATE, SW_SHOWNA)
  unsigned displayMoves = 0;   // places the display reported, counted: only the newest is taken
  bool enabled = true;
  bool destroying = false;
  int check = BST_UNCHECKED;
  // Dialogs.
  bool isDialog = false;
  DLGPROC dlgProc = nullptr;
  LONG_PTR msgResult = 0;
  LONG_PTR dlgUser = 0;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;
  HWND disabledOwner = nullptr;  // disabled by the modal loop: enabled again as the dialog ends
  int dialogId = 0;
  int defaultId = IDOK;
  HFONT ownedFont = nullptr;  // the template's font, deleted with the dialog
  std::function<void(HWND)> script;  // a test's script, run inside the modal loop
  HWND savedFocus = nullptr;  // focus to give back when the window is activated again

  // Menus.
  HMENU menu = nullptr;     // the menu bar of a top-level window
  HMENU sysMenu = nullptr;  // a private copy of the system menu, once asked for
  HICON icon = nullptr;
  HICON iconSmall = nullptr;

  // Painting: the invalid part of the client area (client coordinates).
  host::gdi::Region update;
  bool erase = false;
  bool frameDirty = false;
  bool internalPaint = false;
  bool redraw = true;  // WM_SETREDRAW
  // Top-level windows: the pixels of the whole window.
  std::shared_ptr<host::gdi::Surface> surface;

  // Placement.
  bool minimized = false;
  // The window's own outline (SetWindowRgn), rectangles in window
  // coordinates; none: the whole window.
  std::vector<RECT> outline;
  bool hasOutline = false;
  bool maximized = false;
  RECT restoreRect{};  // the normal rectangle while minimized or maximized
  bool hasRestoreRect = false;

  // The window's own scroll bars.
  ScrollBarState hscroll, vscroll;
  // State of the control class.
  std::shared_ptr<ControlData> control;

  bool IsChild() const { return (style & WS_CHILD) != 0; }
};

// Guards every field of every record and the z-order lists; never held while
// a window procedure runs.
std::recursive_mutex& TableMutex();
std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd);
// Every window, in no particular order.
std::vector<std::shared_ptr<WindowRecord>> AllWindows();
// Drops the messages still posted to a window that is being destroyed.
void PurgeWindowMessages(HWND hwnd, DWORD thread);
// Non-client insets of a window (frame, caption, menu bar, edges, scroll
// bars), from its styles.
RECT NonClientInsets(const WindowRecord& w);
// The height of the menu bar of a window (0 without one).
int MenuBarHeight(const WindowRecord& w);

// The control state of type T of a window, made on first use (or when the
// window holds another type's).
template <class T>
std::shared_ptr<T> ControlDataOf(const std::shared_ptr<WindowRecord>& w) {
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  auto d = std::dynamic_pointer_cast<T>(w->control);
  if (!d) {
    d = std::make_shared<T>();
    w->control = d;
  }
  return d;
}

// The same by handle; null for a window that does not exist.
template <class T>
std::shared_ptr<T> ControlDataOf(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  return w ? ControlDataOf<T>(w) : nullptr;
}

// --- The window tree (Window.cpp) ---------------------------------------

// Top-level windows, the topmost first.
std::vector<HWND> TopLevelWindows();
// Children of a window, the topmost first.
std::vector<HWND> ChildWindows(HWND parent);
// The top-level ancestor of a window (the window itself for a top-level one).
HWND RootWindow(HWND hwnd);
// Whether `w` is `ancestor` or one of its descendants.
bool IsSelfOrDescendant(HWND ancestor, HWND w);
// The whole window and the client area in screen coordinates.
RECT ScreenWindowRect(HWND hwnd);
RECT ScreenClientRect(HWND hwnd);
// Moves a window in the z-order of its siblings (HWND_TOP, HWND_BOTTOM,
// HWND_TOPMOST, HWND_NOTOPMOST or after a sibling). Owned pop-ups stay above
// their owner.
void ZOrderWindow(HWND hwnd, HWND after);
// The deepest visible window at a screen point (child windows included),
// skipping those whose hit test is transparent when `hitTest` is set.
HWND WindowAtPoint(POINT screen);
// Where a point goes past a child whose hit test is transparent: the deepest
// window under it among the siblings below that child, else the parent.
HWND WindowBelowTransparent(HWND child, POINT screen);
// Sends a message to the window and its descendants, parents first.
void SendToTree(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// --- Queues (MessageQueue.cpp) ------------------------------------------

// Raw input waiting in a thread's queue; turned into messages when it is
// retrieved, as on the platform.
struct RawInput {
  enum class Kind { Key, Mouse };
  Kind kind = Kind::Key;
  // Keys.
  int vk = 0;
  bool down = false;
  UINT scan = 0;
  bool extended = false;
  int ch = -1;  // the character the key makes: -1 unknown, 0 none
  bool repeat = false;  // a press of a key already down: the keyboard repeating it
  bool letGo = false;   // a release of a key let go while another client had the keyboard
  // Mouse: WM_MOUSEMOVE, WM_xBUTTONDOWN/UP or WM_MOUSEWHEEL, in screen coordinates.
  UINT message = 0;
  POINT pt{0, 0};
  int wheel = 0;
  DWORD time = 0;
};
// Queues raw input for a thread; false when the thread has no queue.
bool QueueInput(DWORD thread, const RawInput& input);
// Runs a task on a thread inside its message retrieval (or while it waits in
// SendMessage), before posted messages; false when the thread has no queue.
bool RunOnThread(DWORD thread, std::function<void()> task);
// Wakes a thread waiting for messages so that it looks again for paint and
// timer messages.
void WakeThread(DWORD thread);
// Serves sent messages and tasks of the calling thread; true when any ran.
bool ServePending();
// Whether the calling thread's queue holds posted messages or input.
bool HasQueuedWork();

// --- Painting (Paint.cpp) -----------------------------------------------

// The next window of a thread that needs WM_PAINT (parents before children),
// matching a window filter; null when none.
HWND NextWindowToPaint(DWORD thread, HWND filter);
// Marks a thread as maybe having windows to paint.
void NotePaintPending(DWORD thread);
// Creates, resizes or drops the surface of a top-level window after its
// rectangle changed (copying what remains of the old pixels).
void UpdateSurface(const std::shared_ptr<WindowRecord>& w);
// Invalidates a window's client rectangle in its own coordinates (null: all),
// with its children when `children`.
void InvalidateClient(HWND hwnd, const RECT* rect, bool erase, bool children);
// The area of the parent a child window covered, made invalid (the child was
// hidden, moved or destroyed).
void InvalidateUncovered(HWND parent, const RECT& parentClientRect);

// --- Timers (Timers.cpp) ------------------------------------------------

// A due timer of the thread as a WM_TIMER message; with `remove` the timer
// starts its next period.
bool TakeTimerMessage(DWORD thread, HWND filter, MSG* out, bool remove);
// Milliseconds until the thread's next timer is due (-1: none).
long long NextTimerDelay(DWORD thread);
void KillWindowTimers(HWND hwnd);
// Whether a WM_TIMER lParam is the procedure of a live timer.
bool IsTimerProc(HWND hwnd, UINT_PTR id, LPARAM proc);

// --- Input state (Input.cpp) --------------------------------------------

HWND ThreadFocus(DWORD thread);
HWND ThreadActive(DWORD thread);
// Called while a window is being destroyed: focus, activation and capture
// leave it.
void WindowGoingAway(HWND hwnd);
// Activates another window after `hwnd` was hidden or is going away.
void ActivateOtherWindow(HWND hwnd);
// Activates `target` because the display gave the keyboard to `focused`
// (`target` itself, or the dialog of a window it disables); the display is
// told of the activation only when it did not choose that window itself.
void ActivateForDisplay(HWND focused, HWND target);
// Counts the activations the program made of its own accord (those it told
// the display of): a report of the display older than the last of them is
// out of date.
unsigned long ProgramActivationCount();
// Turns raw input into the message it becomes on this thread; false when it
// is dropped (eaten by activation, no target). With `commit` the input is
// being removed: key state, activation and double-click tracking follow it.
bool CookInput(const RawInput& raw, MSG* out, bool commit);
// Whether the last key that went down was Alt (Alt released alone opens the
// menu bar).
bool AltPressedAlone();
// The keyboard state as messages see it (updated as input is retrieved).
void SetSyncKeyState(int vk, bool down);
// Key-state flags (MK_*) of the synchronous state.
WPARAM MouseKeyFlags();
// The character a key makes with the current shift state (US layout), or 0.
int KeyCharacter(int vk, bool shift, bool ctrl, bool caps);
// The character recorded for a key-down message by its injector (-1: none recorded).
int RecordedCharacter(const MSG& msg);

// The caret leaves a window that is destroyed (Caret.cpp).
void CaretWindowGone(HWND hwnd);

// --- Geometry (WindowPos.cpp) -------------------------------------------

// DefWindowProc's WM_WINDOWPOSCHANGED: WM_SIZE and WM_MOVE as they apply.
void SendSizeAndMove(HWND hwnd, const WINDOWPOS& wp);
// Minimizes (SW_MINIMIZE), maximizes (SW_MAXIMIZE) or restores (SW_RESTORE)
// a window, showing it when `show`: a hidden window keeps the state for
// when it is shown.
void Place(HWND hwnd, int state, bool activate, bool show);

// --- Menus (Menus.cpp) --------------------------------------------------

// The system's handling of keys that reach the menu bar (SC_KEYMENU) and of
// clicks in it; both run the menu loop.
void MenuBarKey(HWND hwnd, int ch);
void MenuBarClick(HWND hwnd, POINT screen);
bool MenuItemDisabled(HMENU menu, UINT id, bool* found);
// The item count and widths of the menu bar, for painting and hit tests.
void PaintMenuBar(HWND hwnd, HDC windowDc);
int MenuBarItemAt(HWND hwnd, POINT screen);

// --- Scroll bars (ScrollBar.cpp) ----------------------------------------

// Tracks a click on a window's own scroll bar (SB_HORZ or SB_VERT).
void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen);
void PaintWindowScrollBars(HWND hwnd, HDC windowDc);

// --- MDI (Mdi.cpp) ------------------------------------------------------

// The MDI client of an MDI child, or null.
HWND MdiClientOf(HWND child);
// A child of `parent` was moved, sized, shown or hidden: an MDI client
// updates its scroll bars.
void MdiChildMoved(HWND parent);

// --- Modal loops (Dialog.cpp) -------------------------------------------

// Runs a nested message loop until `done` says so. Headless, it also ends
// when the queue has nothing left (a loop that waits for the user would
// never end); returns false then, true when `done` ended it.
bool RunNestedLoop(const std::function<bool()>& done, HWND dialog = nullptr);

// --- Window procedures in 32-bit longs (Window.cpp) ----------------------

// The procedure a value of GetWindowLong stands for (or the value itself).
void* ProcFromValue(LONG_PTR value);

// --- The display (DisplayHook.cpp) --------------------------------------

DisplayBackend* Display();
bool DisplayInteractive();

}  // namespace host::user
