// What host/user and the display back end (host/display) tell each other.
// host/user never links the display: the display registers itself here, and
// without it every window lives in memory only (headless).
//
// The display owns the desktop side: it shows top-level windows, presents
// the damaged parts of their surfaces, and reports what the user does
// through the functions below, which turn it into the platform's input and
// messages. Tests call the same functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/Surface.h"

namespace host::user {

// Calls from host/user to the display. They may come from any thread and
// must not block on the display's own work.
struct DisplayBackend {
  virtual ~DisplayBackend() = default;
  // True when windows are shown on a real display: modal loops then wait for
  // the user instead of ending when the queue runs dry.
  virtual bool Interactive() const = 0;
  virtual void WindowShown(HWND hwnd) = 0;
  virtual void WindowHidden(HWND hwnd) = 0;
  virtual void WindowMoved(HWND hwnd) = 0;
  // The window's outline changed (TopLevelInfo::outline tells it).
  virtual void WindowOutlineChanged(HWND hwnd) { (void)hwnd; }
  virtual void WindowTextChanged(HWND hwnd) = 0;
  virtual void WindowDestroyed(HWND hwnd) = 0;
  virtual void WindowActivated(HWND hwnd) = 0;
  // A top-level window took another place in the z-order (TopLevelStacking
  // tells the new order).
  virtual void StackingChanged(HWND hwnd) = 0;
  virtual void CursorChanged(HCURSOR cursor) = 0;
  // Text on the desktop's clipboard: publish ours, or fetch another
  // program's (false when there is none).
  virtual void ClipboardChanged(bool hasText, const std::string& ansiText) = 0;
  virtual bool FetchClipboardText(std::string* ansiText) = 0;
  // The size of the desktop in pixels (false: the headless size).
  virtual bool ScreenSize(int* width, int* height) = 0;
  // Takes in every event the server holds for the program, so that the
  // button and key states are those of now (false: not done within `ms`).
  virtual bool CatchUpInput(int ms) {
    (void)ms;
    return false;
  }
  // Waits until the desktop shows the window with all it has drawn so far
  // (false: not within `ms`).
  virtual bool WaitOnScreen(HWND hwnd, int ms) {
    (void)hwnd;
    (void)ms;
    return false;
  }
};

// Registers the display (null: headless again).
void SetDisplayBackend(DisplayBackend* display);
// Brings the button and key states up to what the user has done by now:
// the input the display has not read yet is read (false when headless or
// not done within `ms`). For a loop that judges a press by how long the
// button stays down: a release that already happened is then seen, however
// late this thread got to look.
bool CatchUpInput(int ms = 500);
// Waits until a shown top-level window is on the screen with what it has
// painted so far (a window manager may take a while to map it), `ms` at
// most; messages other threads send meanwhile are served. False when
// headless or not done in time.
bool WaitUntilOnScreen(HWND hwnd, int ms);

// --- What the display needs to know of a top-level window ---------------

struct TopLevelInfo {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  std::string title;      // code page 1252
  std::string className;
  RECT windowRect{};      // screen coordinates
  // The part the display shows as its own window: the window without the
  // frame and caption the desktop draws itself, or the whole window for
  // windows without a caption. In window coordinates of the surface.
  RECT shownRect{};
  bool visible = false;
  bool minimized = false;
  bool decorated = false;  // has a caption: the desktop draws frame and title
  bool transient = false;  // menus, drop-down lists, tool tips: no desktop frame at all
  bool dialog = false;
  bool resizable = false;
  bool topmost = false;    // WS_EX_TOPMOST: above every window without it
  // Shown without activation: the desktop must not give it the keyboard
  // when it appears.
  bool shownInactive = false;
  // The caption's buttons the window asks for (WS_MINIMIZEBOX,
  // WS_MAXIMIZEBOX, WS_SYSMENU): the desktop offers only those.
  bool minimizeBox = false, maximizeBox = false, closeBox = false;
  // The outline the window gave itself (SetWindowRgn), rectangles in
  // coordinates of the shown part; empty: all of it shows.
  std::vector<RECT> outline;
};
bool DescribeTopLevel(HWND hwnd, TopLevelInfo* info);
// The top-level windows of this program, the topmost first.
std::vector<HWND> TopLevelStacking();
std::shared_ptr<host::gdi::Surface> WindowSurface(HWND hwnd);

// Called by the display after it presented a window (its own thread). With
// HOST_DISPLAY_DUMP naming a folder, tests see there what the window looks
// like now: "<displayId>.ppm" (the shown part of its surface, a binary PPM)
// and "<displayId>.txt" (one line per control of the window's dialogs:
// "control <id> <class> <style in hex> <left> <top> <right> <bottom> <text>",
// in the image's coordinates). Both carry the same "seq <n>" line (a comment
// in the PPM) and are replaced whole each time. Without the variable it
// does nothing.
void NotePresented(HWND hwnd, unsigned long displayId, const RECT& shownRect);
// Called by the controls when they draw their text: with HOST_DISPLAY_DUMP
// set, a text that does not fit its control (TextFit.h) is written once as
// a line of "cut.txt" in that folder: "cut <control id> <class> <needed
// width> <width> <needed height> <height> <window title>|<text>".
void NoteTextDrawn(HWND control);

// --- What the user does --------------------------------------------------

// A key went down or up: vk is the virtual key (VK_LSHIFT and the like are
// reported as VK_SHIFT with the side kept in the key state), scan the scan
// code, ch the character the key makes on the user's layout (-1 unknown, 0
// none), time the message time. `letGo`: a release of a key the user let
// go while another client had the keyboard (a window manager's key
// binding): it ends the key, but an Alt let go so is no tap of Alt alone.
void KeyboardInput(int vk, bool down, UINT scan, bool extended, int ch, DWORD time, bool letGo = false);
// The mouse moved or a button changed (WM_MOUSEMOVE, WM_LBUTTONDOWN, ...,
// WM_MOUSEWHEEL with a delta) at a screen point.
void MouseInput(UINT message, POINT screen, int wheelDelta, DWORD time);
// The desktop moved or resized the shown part of a window (screen
// coordinates of shownRect).
void WindowMovedByDisplay(HWND hwnd, RECT shownScreenRect);
// The desktop asks the window to close (its close button, Alt+F4 of the
// desktop): WM_SYSCOMMAND with SC_CLOSE, which becomes WM_CLOSE.
void CloseRequestedByDisplay(HWND hwnd);
// The desktop gave the window the keyboard focus, or took it away.
void FocusChangedByDisplay(HWND hwnd, bool focused);
// Files dropped at a screen point (code page 1252 paths).
void FilesDroppedByDisplay(POINT screen, const std::vector<std::string>& files);

// --- Whether the program has done what the user did ------------------------

// How often the thread's retrieval (GetMessage, PeekMessage, WaitMessage)
// found nothing while no input was left in its queue: input queued before
// the count was read has been handled once it grows.
uint64_t InputDrainCount(DWORD thread);
// Whether the thread has handled all input queued before `count` was read:
// its count grew since, it waits for messages with nothing queued, or it has
// no queue any more.
bool InputDrainedSince(DWORD thread, uint64_t count);
// How many timer messages the thread has taken, and whether one of its
// timers is due within 100 ms: work a program does on such timers after
// input (deferred updates) is done once two more have come and gone.
uint64_t TimerDispatchCount(DWORD thread);
bool TimerDueSoon(DWORD thread);

}  // namespace host::user
