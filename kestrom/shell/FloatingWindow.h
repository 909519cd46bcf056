// The one floating program window built around any object list (colour
// window, position entry, tool panels), the walks that run code in every
// program window with the whole drawing context saved and restored, the
// drop target of a drag between windows, and small services of the current
// window.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/shell/PortState.h"

struct WindowRec;
struct WindowClassRec;

// Flags of OpenProgramWindow.
constexpr uint32_t kFloatFrameList = 0x0001;
constexpr uint32_t kFloatStyle2 = 0x0002;
constexpr uint32_t kFloatRelative = 0x0004;
constexpr uint32_t kFloatCentred = 0x0008;
constexpr uint32_t kFloatToolStyle = 0x0020;
constexpr uint32_t kFloatToggle = 0x0080;
constexpr uint32_t kFloatNoDocumentBit = 0x0100;
constexpr uint32_t kFloatThinFrame = 0x0200;
constexpr uint32_t kFloatNewPosition = 0x8000;

typedef void (*FloatingCloseCallback)(void* data);

// Opens the floating window on an object list (none when it was toggled
// closed, when the open is deferred because the call comes from inside the
// floating window, or when the window could not be made).
WindowRec* OpenProgramWindow(const char* title, void* objectList, void* data, int x, int y, int width, int height,
                             uint32_t flags);
// The close callback for the next floating window.
FloatingCloseCallback& NextFloatingCloseCallback();
WindowRec* FloatingWindow();
bool IsFloatingWindow(const WindowRec* window);
bool IsFloatingCurrent();
bool CloseFloatingIfCurrent();
bool RaiseFloatingWindow();
// Called when the floating window closes: its position is remembered for its
// object list, its close callback runs.
void FloatingWindowClosed(WindowRec* window);
// The object list a window shows (the floating window: its shown list).
void* ShownObjectList(WindowRec* window);
void* FrontShownObjectList();
// The client-area origin of a window (an MDI child's in the frame's client
// area).
POINT WindowClientOrigin(WindowRec* window);
void CloseFrontWindow();

// Names the value field (and its data) in which typing starts when the
// floating window open now is next drawn; closeAfter above 0 closes the
// window once that entry is done.
void SetEntryFieldRequest(void* field, void* data, int closeAfter);
WindowRec* EntryFieldRequestWindow();
// Redraws the current window's views (a built song needed) and starts the
// requested field entry when the request names this window; 1 when drawn.
int RedrawCurrentWindow();
// The mouse press of the current window: an open edit is ended first (in a
// window behind the front one that is all), then the content click; 1 when
// the click ran.
int ClickCurrentWindow();
// Resizes the current window to a client size and repaints it at once,
// colours applied meanwhile; the repaint's result.
int SizeAndRedrawWindow(int width, int height);

// Everything a nested pass changes: the current window, the device context,
// the capture, the port state.
struct DrawingContext {
  WindowRec* window = nullptr;
  HDC dc = nullptr;
  HWND dcWindow = nullptr;
  bool tookDC = false;
  HWND capture = nullptr;
  RECT screenBounds{0, 0, 0, 0};
  PortState port;
  int16_t textFont = 0;
  bool onBar = false, characterField = false;
};
void SaveDrawingContext(DrawingContext* context);
void RestoreDrawingContext(const DrawingContext* context);
// The window becomes the current port (none: the screen).
void MakeWindowCurrent(WindowRec* window);

// Calls the function with the view of every program window that has one,
// with that window current.
void ForAllWindows(void (*function)(WindowClassRec* view, WindowRec* window));
void RedrawAllWindows();
// The first program window whose title ends with the text (case-sensitive).
WindowRec* FindWindowByName(const char* text);

// Drop targets of a drag between windows.
void DropTargetBegin();
bool DropTargetFind(WindowRec* under);
void DropTargetSwitch();
void DropTargetBack();
void DropTargetRestore();
void DropTargetActivate();
WindowClassRec* DropTargetView();
WindowRec* DropTargetWindow();
WindowRec* DropSourceWindow();
