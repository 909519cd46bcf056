/*
 * Keeps the single floating program window, the save and restore of the whole drawing state, and
 * the walks and drag switches built on that. OpenProgramWindow fills the one static record, has
 * CreateEditorWindow make the window and leaves drawing and clicks to FloatingHandler; a call from
 * inside the floating window goes through gDeferred and a posted job instead. SaveDrawingContext
 * and RestoreDrawingContext must bracket whatever makes another window current, because the
 * restore is also what gives back the device context MakeWindowCurrent took. A drag runs
 * DropTargetBegin, then DropTargetFind, which saves the source's state before the first switch
 * away from it.
 */
#include "kestrom/shell/FloatingWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/FieldInput.h"
#include "kestrom/shell/FieldLookup.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ObjectLists.h"
#include "kestrom/shell/PageLayout.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/song/SongBlock.h"

namespace {

WindowRec* gFloating = nullptr;
// Static because the window is created from its address and ShownObjectList reads the shown list
// out of it afterwards. Opening another floating window overwrites it.
WindowClassRec gFloatingRecord;
// The list shown last and the place where the floating window last closed. Opening the same list
// again returns to that place; another list uses the coordinates passed in.
void* gLastShown = nullptr;
int16_t gLastX = 0, gLastY = 0;
void* gFloatingData = nullptr;
// gNextCloseCallback waits for the window still to be opened, gCloseCallback belongs to the one
// open now. Two variables keep a callback set for the next window from running when the present
// one closes.
FloatingCloseCallback gCloseCallback = nullptr, gNextCloseCallback = nullptr;

// Room for one request only: a second deferred open before the job runs replaces the first. The
// title is copied in because the caller's text may be gone by then.
struct DeferredOpen {
  char title[256];
  void* list;
  void* data;
  int x, y, width, height;
  uint32_t flags;
} gDeferred;

WindowRec* gDropSource = nullptr;
WindowRec* gDropTarget = nullptr;
DrawingContext gDropContext, gDropSwitch;
bool gDropSaved = false;

// The floating window draws the object list it shows and hands clicks to
// its fields.
int32_t FloatingHandler(int reason, WindowClassRec*, WindowRec* window, intptr_t argument) {
  if (!window) return 0;
  switch (reason) {
    case kReasonDraw: {
      RECT r;
      GetClientRect(window->window, &r);
      NormalBackColor();
      EraseRect(0, 0, r.right, r.bottom);
      ThePort().objectList = window->objects.objectList;
      RedrawWindowObjects();
      return 0;
    }
    case kReasonClick:
      // The argument packs x in the low and y in the high 16 bits: 0x0014000A gives x 10, y 20.
      // The cast to int16_t keeps coordinates left of or above the window negative.
      MouseX() = static_cast<int16_t>(argument & 0xFFFF);
      MouseY() = static_cast<int16_t>((argument >> 16) & 0xFFFF);
      InputSource() = 1;
      StampClickTime();
      // The lookup would otherwise be free to keep its previous answer, though the mouse position
      // has just been replaced.
      RetestFields() = true;
      if (FieldUnderMouse()) FieldClick();
      InputSource() = 0;
      return 0;
    default: return 0;
  }
}

// Closes the floating window first, so that the open that follows does not take the toggle or
// deferral path on its account.
void DeferredOpenJob(intptr_t, intptr_t, intptr_t) {
  if (gFloating) CloseProgramWindow(gFloating);
  // Worked from a copy, since OpenProgramWindow may write gDeferred again, and its title argument
  // would then be the very buffer being filled.
  const DeferredOpen d = gDeferred;
  OpenProgramWindow(d.title, d.list, d.data, d.x, d.y, d.width, d.height, d.flags);
}


// Takes the window handle and looks the record up when the job runs. If no record belongs to the
// handle any more, nothing is selected.
void SelectJob(intptr_t hwnd, intptr_t, intptr_t) {
  if (WindowRec* w = WindowRecFromHwnd(reinterpret_cast<HWND>(hwnd))) SelectProgramWindow(w);
}

}  // namespace

FloatingCloseCallback& NextFloatingCloseCallback() { return gNextCloseCallback; }
WindowRec* FloatingWindow() { return gFloating; }
bool IsFloatingWindow(const WindowRec* window) { return window && window == gFloating; }
bool IsFloatingCurrent() { return gFloating && CurrentWindow() == gFloating; }

bool CloseFloatingIfCurrent() {
  if (!IsFloatingCurrent()) return false;
  CloseCurrentWindowLater(gFloating);
  return true;
}

bool RaiseFloatingWindow() {
  if (!gFloating) return false;
  SelectProgramWindow(gFloating);
  return true;
}

POINT WindowClientOrigin(WindowRec* window) {
  POINT p{0, 0};
  if (!window || !window->window) return p;
  ClientToScreen(window->window, &p);
  // An MDI child is placed relative to the MDI client area, so its screen point is converted once
  // more; other windows keep screen coordinates.
  if (GetWindowLongPtr(window->window, GWL_EXSTYLE) & WS_EX_MDICHILD)
    if (HWND client = MdiClientWindow()) ScreenToClient(client, &p);
  return p;
}

// The place is read while the window still exists. The globals are cleared before the callback
// runs, so a callback that opens a new floating window finds none open and its new callback is not
// wiped out afterwards.
void FloatingWindowClosed(WindowRec* window) {
  if (window != gFloating) return;
  const POINT origin = WindowClientOrigin(window);
  gLastX = static_cast<int16_t>(origin.x);
  gLastY = static_cast<int16_t>(origin.y);
  FloatingCloseCallback callback = gCloseCallback;
  gCloseCallback = nullptr;
  gFloating = nullptr;
  if (callback) callback(gFloatingData);
}

void* ShownObjectList(WindowRec* window) {
  if (!window) return nullptr;
  if (window == gFloating) return gFloatingRecord.object.child;
  return window->objects.objectList;
}

// Asks for the front floating window first and falls back to the front ordinary one; with neither,
// the answer is null.
void* FrontShownObjectList() {
  WindowRec* front = FrontProgramWindow(true);
  if (!front) front = FrontProgramWindow(false);
  return ShownObjectList(front);
}

WindowRec* OpenProgramWindow(const char* title, void* objectList, void* data, int x, int y, int width, int height,
                             uint32_t flags) {
  const char* text = title ? ResolveText(title) : nullptr;
  if (!text) text = title ? title : "";
  // A second request for the list already on show closes it. The close is queued rather than done
  // here, as the call may come from a field of that window.
  if ((flags & kFloatToggle) && gFloating && ShownObjectList(gFloating) == objectList) {
    CloseCurrentWindowLater(gFloating);
    return nullptr;
  }
  DrawingContext saved;
  SaveDrawingContext(&saved);
  uint32_t style = (flags & kFloatStyle2) ? 0x2670000 : 0x2470000;
  if (flags & kFloatNoDocumentBit) style &= ~0x400000u;
  style |= (flags & kFloatThinFrame) ? 3 : 4;
  if (flags & kFloatToolStyle) style = 0x5F0800;
  // Relative coordinates count from the current window's client origin. Centring comes after and
  // replaces them, and a remembered position further down replaces both.
  if (flags & kFloatRelative) {
    const POINT o = WindowClientOrigin(CurrentWindow());
    x += o.x;
    y += o.y;
  }
  if (flags & kFloatCentred) {
    const RECT area = Screen().workArea;
    // On a work area from 0 to 1920, a window 300 wide starts at (1920 - 300) / 2 = 810.
    x = area.left + (area.right - area.left - width) / 2;
    y = area.top + (area.bottom - area.top - height) / 2;
  }
  if (gFloating && CurrentWindow() == gFloating) {
    // From inside the floating window: closed and opened again next round.
    std::strncpy(gDeferred.title, text, sizeof gDeferred.title - 1);
    gDeferred.title[sizeof gDeferred.title - 1] = 0;
    gDeferred.list = objectList;
    gDeferred.data = data;
    gDeferred.x = x;
    gDeferred.y = y;
    gDeferred.width = width;
    gDeferred.height = height;
    // x and y are already final here. Left set, the two flags would shift or centre the window
    // again when the job opens it. gNextCloseCallback is not cleared on this path, so the later
    // open still finds it.
    gDeferred.flags = flags & ~kFloatRelative & ~kFloatCentred;
    PostJob(DeferredOpenJob, 0, 0, 0);
    RestoreDrawingContext(&saved);
    return nullptr;
  }
  // Comes before the remembered position is read, because FloatingWindowClosed is what records it.
  if (gFloating) CloseProgramWindow(gFloating);
  if (objectList == gLastShown && !(flags & kFloatNewPosition)) {
    x = gLastX;
    y = gLastY;
  }
  gLastShown = objectList;
  gFloatingRecord = WindowClassRec{};
  gFloatingRecord.object.flags = 0xE0;
  gFloatingRecord.object.child = objectList;
  gFloatingRecord.object.data = reinterpret_cast<intptr_t>(data);
  gFloatingRecord.object.width = static_cast<int16_t>(width);
  gFloatingRecord.object.height = static_cast<int16_t>(height);
  gFloatingRecord.handler = FloatingHandler;
  ExactPlacementRequest() = true;
  // Floating: the platform's floating window kind.
  WindowRec* w = CreateEditorWindow(&gFloatingRecord, text, 0, x, y, style | 0x100000, -1);
  if (w) {
    w->objects.objectList = objectList;
    w->objects.data = data;
    gFloating = w;
    gCloseCallback = gNextCloseCallback;
    gFloatingData = data;
    ShowWindow(w->window, SW_SHOWNA);
  }
  // Cleared even when no window could be made, so that the callback cannot attach itself to some
  // later, unrelated window.
  gNextCloseCallback = nullptr;
  RestoreDrawingContext(&saved);
  return w;
}

// Picks the floating window first, then the current one, then the window holding the mouse
// capture, then the active child. WM_CLOSE is posted, so the window is still there when this
// returns.
void CloseFrontWindow() {
  HWND target = nullptr;
  if (gFloating)
    target = gFloating->window;
  else if (CurrentWindow())
    target = CurrentWindow()->window;
  else if (HWND capture = GetCapture())
    target = capture;
  else if (WindowRec* child = ActiveChildWindow())
    target = child->window;
  if (target) PostMessage(target, WM_CLOSE, 0, 0);
}

// ---- Drawing contexts ---------------------------------------------------------------

namespace {
// The device contexts MakeWindowCurrent took (with their windows), and the
// last ones given back, so that a saved context that held one of those
// takes a new one.
struct TakenDC {
  // A null window marks a screen context made with CreateDC. It must end with DeleteDC, whereas a
  // window's context must go through ReleaseDC.
  HDC dc;
  HWND window;
};
std::vector<TakenDC> gTaken;
std::vector<HDC> gGivenBack;

HDC TakeDC(HWND window) {
  HDC dc = window ? GetDC(window) : CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (dc) gTaken.push_back({dc, window});
  // Windows may hand out a handle value that was released before. It is live again now, so it must
  // not count as given back.
  std::erase(gGivenBack, dc);
  return dc;
}

// A context that is not in gTaken, such as one the port had before any switch, is left alone. The
// list of returned handles is held to the last 16.
void GiveBackTakenDC(HDC dc) {
  for (size_t i = 0; i < gTaken.size(); ++i) {
    if (gTaken[i].dc != dc) continue;
    if (gTaken[i].window)
      ReleaseDC(gTaken[i].window, dc);
    else
      DeleteDC(dc);
    gTaken.erase(gTaken.begin() + static_cast<std::ptrdiff_t>(i));
    gGivenBack.push_back(dc);
    if (gGivenBack.size() > 16) gGivenBack.erase(gGivenBack.begin());
    return;
  }
}

bool WasGivenBack(HDC dc) { return dc && std::find(gGivenBack.begin(), gGivenBack.end(), dc) != gGivenBack.end(); }
}  // namespace

// The capture is noted only while a mouse button is down; otherwise null is stored, and the
// restore may then release a capture set in between.
void SaveDrawingContext(DrawingContext* c) {
  c->window = CurrentWindow();
  c->dc = Port().dc;
  c->dcWindow = Port().window;
  c->tookDC = Port().dc != nullptr;
  c->capture = GetMouseButtons() ? GetCapture() : nullptr;
  c->screenBounds = ScreenBounds();
  GetPortState(&c->port);
  c->textFont = Port().fontNumber;
  c->onBar = OnBarFlag();
  c->characterField = CharacterFieldFlag();
}

void RestoreDrawingContext(const DrawingContext* c) {
  // A device context that MakeWindowCurrent took in between is given back
  // (a window's released, a screen context deleted); when the saved one was
  // given back meanwhile, one is taken again.
  HDC dc = c->dc;
  if (Port().dc && Port().dc != c->dc) GiveBackTakenDC(Port().dc);
  if (c->tookDC && WasGivenBack(c->dc)) dc = TakeDC(c->dcWindow);
  // The device context is put back before the port state, clip and font, which are then applied to
  // it. A negative font number means there is none to select.
  SetPortDC(dc, c->dcWindow);
  // The mouse capture as it was: the window that held it holds it again.
  if (c->capture) {
    if (GetCapture() != c->capture) SetCapture(c->capture);
  } else if (GetCapture() && !GetMouseButtons()) {
    ReleaseCapture();
  }
  RestoreCurrentWindow(c->window);
  SetScreenBounds(c->screenBounds);
  SetPortState(&c->port);
  OnBarFlag() = c->onBar;
  CharacterFieldFlag() = c->characterField;
  ApplyClip();
  if (c->textFont >= 0) TextFont(c->textFont);
  UpdateMouseXY();
}

// Replaces the port's device context without giving the former one back, so a call belongs between
// SaveDrawingContext and RestoreDrawingContext. Without a window the clip is opened to
// kWholeWindowClip.
void MakeWindowCurrent(WindowRec* window) {
  if (!window) {
    SetPortDC(TakeDC(nullptr), nullptr);
    SetScreenBounds(RECT{0, 0, kWholeWindowClip, kWholeWindowClip});
    ThePort().clipLeft = ThePort().clipTop = 0;
    ThePort().clipRight = ThePort().clipBottom = kWholeWindowClip;
    return;
  }
  SetPortDC(TakeDC(window->window), window->window);
  RestoreCurrentWindow(window);
  RECT r;
  GetClientRect(window->window, &r);
  SetScreenBounds(r);
  if (GetMouseButtons()) SetCapture(window->window);
  ThePort().clipLeft = r.left;
  ThePort().clipTop = r.top;
  ThePort().clipRight = r.right;
  ThePort().clipBottom = r.bottom;
  ThePort().currentSwitch = nullptr;
  ThePort().objectList = window->objects.objectList;
  UpdateMouseXY();
}

// ---- Walks --------------------------------------------------------------------------

namespace {
// WalkOne has no parameter free for the function, so it travels in this global. ForAllWindows puts
// the former value back, which lets a walk start inside another walk.
void (*gWalkFunction)(WindowClassRec*, WindowRec*) = nullptr;
int32_t WalkOne(intptr_t, intptr_t) {
  WindowRec* w = CurrentWindow();
  if (WindowClassRec* v = WindowView(w)) {
    const PortState saved = ThePort();
    ThePort().objectList = w->objects.objectList;
    ThePort().currentView = v;
    gWalkFunction(v, w);
    SetPortState(&saved);
  }
  return 0;
}
}  // namespace

void ForAllWindows(void (*function)(WindowClassRec* view, WindowRec* window)) {
  if (!function) return;
  DrawingContext saved;
  SaveDrawingContext(&saved);
  auto* keep = gWalkFunction;
  gWalkFunction = function;
  // The next window is looked up from w after the function has run on it, so the function must not
  // destroy w.
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (WindowView(w)) CallWindowFunction(w, WalkOne, 0, 0);
  gWalkFunction = keep;
  RestoreDrawingContext(&saved);
}

void RedrawAllWindows() {
  ForAllWindows([](WindowClassRec*, WindowRec* w) { InvalidateRect(w->window, nullptr, FALSE); });
}

WindowRec* FindWindowByName(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) {
    char title[256] = {0};
    GetWindowTitle(w, title);
    title[254] = 0;
    const size_t t = std::strlen(title);
    // Compares the tail of the title: "Mixer" matches "Song 1 - Mixer" but not "Mixer 2". An empty
    // text matches the first window.
    if (t >= n && std::memcmp(title + t - n, text, n) == 0) return w;
  }
  return nullptr;
}

// ---- Drop targets ---------------------------------------------------------------------

void DropTargetBegin() {
  gDropSaved = false;
  gDropSource = CurrentWindow();
  gDropTarget = gDropSource;
}

// Saves the source's state once per drag, on the first call. False means that there is no window
// under the mouse or that it is the current one already; the earlier target then stays.
bool DropTargetFind(WindowRec* under) {
  if (!gDropSaved) {
    SaveDrawingContext(&gDropContext);
    gDropSaved = true;
  }
  if (!under || under == CurrentWindow()) return false;
  gDropTarget = under;
  return true;
}

// Saves the present state in gDropSwitch for DropTargetBack. Turning to the source restores its
// saved context instead of building a fresh one, which keeps its port state.
void DropTargetSwitch() {
  HeldAlready() = true;
  SaveDrawingContext(&gDropSwitch);
  if (gDropTarget == gDropSource)
    RestoreDrawingContext(&gDropContext);
  else
    MakeWindowCurrent(gDropTarget);
}

void DropTargetBack() { RestoreDrawingContext(&gDropSwitch); }

void DropTargetRestore() {
  gDropTarget = CurrentWindow();
  if (gDropTarget != gDropSource) {
    SaveDrawingContext(&gDropSwitch);
    if (gDropSaved) RestoreDrawingContext(&gDropContext);
  }
}

// Selecting goes through the job ring, so the window order changes only after the running code has
// returned.
void DropTargetActivate() {
  if (gDropTarget && gDropTarget != gDropSource)
    PostJob(SelectJob, reinterpret_cast<intptr_t>(gDropTarget->window), 0, 0);
}

WindowClassRec* DropTargetView() { return WindowView(gDropTarget); }
WindowRec* DropTargetWindow() { return gDropTarget; }
WindowRec* DropSourceWindow() { return gDropSource; }

namespace {
struct EntryFieldRequest {
  WindowRec* window = nullptr;
  void* field = nullptr;
  void* data = nullptr;
};
EntryFieldRequest gEntryRequest;
}  // namespace

void SetEntryFieldRequest(void* field, void* data, int closeAfter) {
  // With no floating window open this stores null, and RedrawCurrentWindow then starts no entry.
  gEntryRequest.window = FloatingWindow();
  gEntryRequest.field = field;
  gEntryRequest.data = data;
  InlineEdit().closeWindowAfter = closeAfter > 0;
}

WindowRec* EntryFieldRequestWindow() { return gEntryRequest.window; }

int RedrawCurrentWindow() {
  WindowRec* w = CurrentWindow();
  uint8_t* song = CurrentSong();
  if (!w || !song || GetU32(song) != kSongMagic) return 0;
  PortState saved;
  GetPortState(&saved);
  ThePort().objectList = w->objects.objectList;
  RedrawWindowObjects();
  // Typing starts in the field asked for once its window is drawn.
  if (gEntryRequest.window && gEntryRequest.window == w) {
    // Cleared before typing starts, so that a redraw caused by the entry itself does not start it
    // a second time.
    gEntryRequest.window = nullptr;
    StartFieldEntryAt(gEntryRequest.field, gEntryRequest.data);
  }
  SetPortState(&saved);
  return 1;
}

int ClickCurrentWindow() {
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  ThePort().objectList = w->objects.objectList;
  // A press outside an open edit ends it first; in a window behind, that
  // press is all.
  if (CloseInlineEdit() && w != FrontProgramWindow((w->flags & kWinFloating) != 0)) return 0;
  ClipToWindow();
  ContentClick();
  // A struct level still above zero after the click means that some nested section was not closed;
  // the user is told and the click counts as not done.
  if (StructLevel() > 0) {
    AlertBox(1, "[1][Internal Job-Conflict|Please restart program][EXIT]");
    return 0;
  }
  return 1;
}

int SizeAndRedrawWindow(int width, int height) {
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  const uint8_t lock = ColorLock();
  ColorLock() = 0;
  SizeProgramWindow(w, width, height, false);
  InvalidateRect(w->window, nullptr, TRUE);
  // UpdateWindow paints before it returns, so the colour lock can be put back right after it and
  // is off for the whole repaint.
  const BOOL painted = UpdateWindow(w->window);
  ColorLock() = lock;
  return painted ? 1 : 0;
}
