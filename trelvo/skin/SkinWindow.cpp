// The skinned window classes, the registry, keyboard navigation, the
// in-place editor, the inspector and the skinned window procedure.
#include "trelvo/skin/SkinWindow.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/RasterOps.h"
#include "host/kernel/Modules.h"
#include "host/mm/Timer.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ToolTip.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/ControlInspector.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/TransportConsole.h"
#include "trelvo/store/PlayListEntry.h"

const char* const kSkinWindowClass = "New Style Mixer Window Class";
const char* const kSkinWindowClassZoom = "New Style Mixer Window Class Zoom";
const char* const kMixerEditClass = "MixerEdit";
ProjektInfo* (*g_MixerProject)() = nullptr;
ProjektInfo* (*g_ActiveProject)() = nullptr;
// A press counts at the time its message was queued: presses that wait in
// the queue and are handled in one pass keep the times they were made at.
static DWORD PressTime() { return GetMessageTime(); }
DWORD (*g_SkinClock)() = PressTime;

namespace {

SkinWindowEntry* gRegistry = nullptr;
WNDPROC gEditProc = nullptr;

// The window procedure's framework-wide state.
struct ProcState {
  UINT_PTR repeatTimer = 0;
  SctrlControl* repeatControl = nullptr;
  int ticks = 0;
  int savedX = 0, savedY = 0;
  DWORD lastLeft = 0, lastRight = 0;
  bool sizing = false;
  int pendingWidth = 0, pendingHeight = 0;
} gProc;

bool IsFaderKind(const SctrlControl* c) {
  return c && (c->kind == SCTRL_FADER || c->kind == SCTRL_HFADER || c->kind == SCTRL_KNOB);
}

bool Candidate(const SctrlControl* c) {
  if (!(c->state & SCT_VISIBLE)) return false;
  switch (c->kind) {
    case 1: case 11: case 12: case 13: case 35: return true;
    case 0: case 20: case 30: case 36: case 40: case 41: case 50: return (c->style & SCS_EDITABLE) != 0;
    default: return false;
  }
}

struct Neighbour {
  SctrlControl* from;
  int direction;
  SctrlControl* best = nullptr;
  int bestMain = 0, bestCross = 0;
  SctrlControl* sameRow = nullptr;
  int sameRowDx = 0;
};

void Consider(Neighbour& n, SctrlControl* c) {
  if (c == n.from || !Candidate(c)) return;
  const SctrlControl* f = n.from;
  const int dx = c->x - f->x, dy = c->y - f->y;
  const int adx = std::abs(dx), ady = std::abs(dy);
  if (n.direction == 1 || n.direction == 2) {
    const bool side = n.direction == 1 ? dx < 0 : dx >= 1;
    const bool tallFader = c->kind == SCTRL_FADER && c->y < f->y && c->bottom > f->bottom;
    if (!side || !(ady <= adx || tallFader)) return;
    if (!n.best || adx < n.bestMain || (adx == n.bestMain && ady < n.bestCross)) {
      n.best = c;
      n.bestMain = adx;
      n.bestCross = ady;
    }
    if (dy == 0 && (!n.sameRow || adx < n.sameRowDx)) {
      n.sameRow = c;
      n.sameRowDx = adx;
    }
    return;
  }
  const bool side = n.direction == 4 ? dy < 0 : dy > 0;
  if (!side) return;
  const SctrlControl* fp = f->parent;
  if (fp && fp->kind == SCTRL_GROUP_PAIR) {
    if (!c->parent || c->parent->kind != SCTRL_GROUP_PAIR || c->parent->index / 2 != fp->index / 2) return;
  } else if (fp && fp->kind == SCTRL_GROUP_NAV) {
    if (c->parent != fp || adx > ady) return;
  } else if (adx > ady) {
    return;
  }
  if (!n.best || ady < n.bestMain || (ady == n.bestMain && adx < n.bestCross)) {
    n.best = c;
    n.bestMain = ady;
    n.bestCross = adx;
  }
}

void Search(Neighbour& n, SctrlControl* c) {
  for (SctrlControl* child = c->firstChild; child; child = child->next) {
    if (SctrlIsGroup(child->kind)) {
      if (child->kind <= SCTRL_GROUP_EMBEDDED || child->kind >= SCTRL_EMBEDDED_WINDOW) Search(n, child);
      continue;
    }
    Consider(n, child);
  }
}

// The object an in-place editor's window is bound to: a time entry or a
// numeric edit. The editor's procedure hands it the messages it does not
// take itself; the object's own defaults go to the system edit procedure.
template <class Base>
class BoundEdit : public Base {
 public:
  void Bind(HWND hwnd, WNDPROC system) {
    this->Attach(hwnd);
    this->m_pfnSuper = system;
  }
  void Unbind() {
    this->m_pfnSuper = nullptr;
    this->Detach();
  }
};

struct EditorObject {
  BoundEdit<CSmpteEdit>* time = nullptr;
  BoundEdit<TWEdit>* numeric = nullptr;
  int depth = 0;         // messages of it being handled now
  bool retired = false;  // the edit ended while it handled one
  CWnd* Object() const { return time ? static_cast<CWnd*>(time) : static_cast<CWnd*>(numeric); }
  void Unbind() {
    if (time) time->Unbind();
    if (numeric) numeric->Unbind();
  }
  ~EditorObject() {
    delete time;
    delete numeric;
  }
};

EditorObject* EditorObjectOf(const SctrlControl* w) { return w ? static_cast<EditorObject*>(w->editorObject) : nullptr; }

// Lets the editor window go; the object is freed now, or once the message
// of it being handled returns.
void ReleaseEditorObject(EditorObject* o) {
  if (!o) return;
  o->Unbind();
  if (o->depth > 0) o->retired = true;
  else delete o;
}

LRESULT ToEditorObject(EditorObject* o, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++o->depth;
  const LRESULT result = AfxCallWndProc(o->Object(), hwnd, msg, wParam, lParam);
  // An edit that ended inside its own handler is freed once that returned.
  if (--o->depth == 0 && o->retired) delete o;
  return result;
}

LRESULT CALLBACK MixerEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SctrlControl* root = FindSkinWindowRoot(hwnd);
  SctrlControl* editing = root && root->editor == hwnd ? root->editing : nullptr;
  switch (msg) {
    case WM_KEYDOWN:
      if (editing && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
        SctrlEndEdit(editing, wParam == VK_RETURN ? 1 : 0);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == '\r' || wParam == '\t' || wParam == 27) return 0;
      break;
    case WM_KILLFOCUS:
      if (editing) {
        SctrlEndEdit(editing, 0);
        return 0;
      }
      break;
    case WM_DESTROY:
      // Destroyed with its window while open: the window no longer has one.
      if (editing) {
        EditorObject* o = EditorObjectOf(root);
        root->editor = nullptr;
        root->editing = nullptr;
        root->editorObject = nullptr;
        ReleaseEditorObject(o);
      }
      break;
  }
  if (EditorObject* o = editing ? EditorObjectOf(root) : nullptr) return ToEditorObject(o, hwnd, msg, wParam, lParam);
  return CallWindowProc(gEditProc, hwnd, msg, wParam, lParam);
}

void KillRepeat(HWND hwnd) {
  if (gProc.repeatTimer) KillTimer(hwnd, gProc.repeatTimer);
  gProc.repeatTimer = 0;
  g_SctrlRepeatRequest = 0;
}

void Paint(HWND hwnd, SkinWindowEntry* e) {
  SctrlControl* w = e->root;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // The scratch DC of the faders.
  HDC scratch = CreateCompatibleDC(dc);
  HBITMAP scratchBitmap = CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
  HGDIOBJ oldScratch = SelectObject(scratch, scratchBitmap);
  w->paintDC = dc;
  w->cacheDC = scratch;
  const double zx = g_SkinZoomX, zy = g_SkinZoomY;
  if (w->zoomMode == 3) {
    g_SkinZoomX = w->zoomX;
    g_SkinZoomY = w->zoomY;
    SetStretchBltMode(dc, HALFTONE);
  } else {
    g_SkinZoomX = g_SkinZoomY = 1.0;
  }
  if (static_cast<int>(g_SkinZoomY * 1000 + 0.5) != g_SkinFontZoom) BuildSkinFonts(g_SkinZoomY);
  if (w->zoomMode != 1) {
    w->paintBitmaps = w->paintOverlays = 1;
    SetBkMode(dc, TRANSPARENT);
    SctrlPaint(w);
  }
  if (w->zoomMode == 2) w->zoomMode = 1;
  if (e->onAfterPaint) e->onAfterPaint(e);
  SelectObject(scratch, oldScratch);
  DeleteObject(scratchBitmap);
  DeleteDC(scratch);
  w->cacheDC = nullptr;
  w->paintDC = nullptr;
  g_SkinZoomX = zx;
  g_SkinZoomY = zy;
  EndPaint(hwnd, &ps);
}

void PostToMain(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (HWND main = GetMainFrameWindow()) PostMessage(main, msg, wParam, lParam);
}

// Moves or resizes the focused control (or the window) in layout-edit mode.
void EditGeometry(SkinWindowEntry* e, int key, bool resize) {
  SctrlControl* w = e->root;
  const int step = (GetKeyState(VK_MENU) & 0x8000) ? 10 : 1;
  const int dx = key == VK_LEFT ? -step : key == VK_RIGHT ? step : 0;
  const int dy = key == VK_UP ? -step : key == VK_DOWN ? step : 0;
  SctrlControl* c = w->focused;
  auto grow = [](int& size, int& edge, int origin, int d) {
    size += d;
    if (size < 0) size = 0;
    edge = origin + size;
  };
  if (!c) {
    if (!resize) return;
    grow(w->width, w->right, w->x, dx);
    grow(w->height, w->bottom, w->y, dy);
    return;
  }
  SctrlInvalidate(c);
  const bool box = (w->editFlags & (1u << 6)) && IsFaderKind(c);
  if (!resize) {
    if (box) {
      c->boxX += dx;
      c->boxY += dy;
    } else {
      c->x += dx, c->right += dx, c->relX += dx;
      c->y += dy, c->bottom += dy, c->relY += dy;
    }
  } else if (box) {
    c->boxWidth = std::max(0, c->boxWidth + dx);
    c->boxHeight = std::max(0, c->boxHeight + dy);
  } else {
    grow(c->width, c->right, c->x, dx);
    grow(c->height, c->bottom, c->y, dy);
  }
  SctrlInvalidate(c);
  ShowControlProperties(c, e);
}

bool KeyDown(HWND hwnd, SkinWindowEntry* e, WPARAM key, LPARAM lParam) {
  SctrlControl* w = e->root;
  if (e->onKeyDown && e->onKeyDown(hwnd, WM_KEYDOWN, key, lParam)) return true;
  const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000, shift = GetKeyState(VK_SHIFT) & 0x8000,
             alt = GetKeyState(VK_MENU) & 0x8000;
  const bool editMode = w->editFlags & (1u << 5);
  SctrlControl* f = w->focused;
  switch (key) {
    case VK_RETURN:
      if (!f) return true;
      if (IsFaderKind(f) || (f->style & SCS_EDITABLE)) SctrlBeginEdit(f);
      else if (f->kind == SCTRL_BUTTON) SctrlSetValue(f, -1, 3);
      return true;
    case VK_PRIOR:
    case VK_NEXT:
      if (!f) return true;
      if (f->kind == SCTRL_BUTTON) SctrlSetValue(f, -1, 3);
      else SctrlWheelStep(f, (key == VK_NEXT ? 1 : 0) | (shift ? 2 : 0));
      return true;
    case VK_END:
      if (!f || !f->onRightClick) break;
      f->onRightClick(f, GetWindowProject(w), SctrlTrackOf(f), f->index, f->subindex, 0);
      return true;
    case VK_HOME:
      if (ctrl) {
        if (!editMode) break;
        if (e->onSaveLayout) e->onSaveLayout(e);
        PostToMain(WM_KEYDOWN, key, lParam);
        return true;
      }
      if (!f || !IsFaderKind(f)) return true;
      if (f->value == f->defaultValue) {
        SctrlSetValue(f, f->resetValue, 19);
      } else {
        f->resetValue = f->value;
        SctrlSetValue(f, f->defaultValue, 19);
      }
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (ctrl || shift) {
        if (!editMode) break;
        EditGeometry(e, static_cast<int>(key), !ctrl);
        return true;
      }
      if (f) {
        const int dir = key == VK_LEFT ? 1 : key == VK_RIGHT ? 2 : key == VK_UP ? 4 : 8;
        if (SctrlControl* n = SctrlFindNeighbour(w, f, dir)) SctrlSelect(w, n, 0);
      } else if (SctrlControl* strip = SctrlFind(w, 704, w->scrollPos, -1)) {
        if (SctrlIsGroup(strip->kind))
          if (SctrlControl* first = SctrlFind(strip, -1, -1, -1)) SctrlSelect(w, first, 0);
      }
      return true;
    case 'M':
      if (!(ctrl && shift && alt)) break;
      SctrlSelect(w, nullptr, 0);
      w->editFlags ^= 1u << 5;
      SctrlInvalidate(w);
      return true;
  }
  PostToMain(WM_KEYDOWN, key, lParam);
  return true;
}

int MouseEvent(UINT msg) {
  switch (msg) {
    case WM_MOUSEMOVE: return SCM_MOVE;
    case WM_LBUTTONDOWN: return SCM_LDOWN;
    case WM_LBUTTONUP: return SCM_LUP;
    case WM_LBUTTONDBLCLK: return SCM_LDBL;
    case WM_RBUTTONDOWN: return SCM_RDOWN;
    case WM_RBUTTONDBLCLK: return SCM_RDBL;
    default: return 0;
  }
}

void Mouse(HWND hwnd, SkinWindowEntry* e, UINT msg, WPARAM wParam, LPARAM lParam) {
  SctrlControl* w = e->root;
  int event = MouseEvent(msg);
  if (event != SCM_MOVE) KillRepeat(hwnd);
  // Quick second presses become double-clicks.
  if (event == SCM_LDOWN || event == SCM_RDOWN) {
    DWORD& last = event == SCM_LDOWN ? gProc.lastLeft : gProc.lastRight;
    const DWORD now = g_SkinClock();
    if (last && now > last && now - last <= GetDoubleClickTime()) {
      event = event == SCM_LDOWN ? SCM_LDBL : SCM_RDBL;
      last = 0;
    } else {
      last = now;
    }
  }
  const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  int keys = 0;
  if (wParam & MK_SHIFT) keys |= SCK_SHIFT;
  if (wParam & MK_CONTROL) keys |= SCK_CTRL;
  SctrlMouse(w, x, y, event, keys);
  // In layout-edit mode the caption names the control a click focused.
  if ((w->editFlags & (1u << 5)) && (event == SCM_LDOWN || event == SCM_LDBL) && w->focused)
    ShowControlProperties(w->focused, e);
  // The tip: a dragged control shows its text at once, a move over the
  // window lets it come up after a rest, a press or release hides it.
  if (CToolTip* tip = e->tip) {
    if (event == SCM_MOVE && w->captured) RouteStatusText(tip, e, POINT{x, y}, 1);
    else if (event == SCM_MOVE) tip->RelayMouseMove(x, y, e->kind);
    else if (event == SCM_LDOWN || event == SCM_LUP || event == SCM_RDOWN) {
      tip->HideTip();
      e->tipHiddenAt = w->hover;
    }
  }
  const int request = g_SctrlRepeatRequest;
  if (request == SCM_STEP_DOWN || request == SCM_STEP_UP || request == SCM_REPEAT) {
    gProc.repeatControl = w->hover;
    if (gProc.repeatControl) {
      SetTimer(hwnd, static_cast<UINT_PTR>(request),
               static_cast<UINT>(request == SCM_REPEAT ? e->repeatDelay : 400), nullptr);
      gProc.repeatTimer = static_cast<UINT_PTR>(request);
      gProc.ticks = 0;
      gProc.savedX = static_cast<int>(x / w->zoomX);
      gProc.savedY = static_cast<int>(y / w->zoomY);
    }
  }
  g_SctrlRepeatRequest = 0;
}

void Timer(HWND hwnd, SkinWindowEntry* e, WPARAM id, LPARAM lParam) {
  if (id == SCM_STEP_DOWN || id == SCM_STEP_UP || id == SCM_REPEAT) {
    SctrlControl* w = e->root;
    SctrlControl* c = gProc.repeatControl;
    // A tick of a repeat that already ended (left in the queue) does nothing.
    if (!c || c != w->hover || gProc.repeatTimer != id) {
      KillRepeat(hwnd);
      return;
    }
    if (gProc.ticks == 0) {
      KillTimer(hwnd, id);
      SetTimer(hwnd, id, static_cast<UINT>(id == SCM_REPEAT ? e->repeatPeriod : 100), nullptr);
    }
    ++gProc.ticks;
    SctrlMouse(c, gProc.savedX, gProc.savedY, static_cast<int>(id), 0);
    return;
  }
  if (e->onTimer) e->onTimer(hwnd, WM_TIMER, id, lParam);
}

}  // namespace

void ResetSkinWindowState() {
  gProc = ProcState{};
  g_SctrlRepeatRequest = 0;
}

ATOM RegisterSkinWindowClasses(int zoom) {
  WNDCLASS wc{};
  wc.lpfnWndProc = SkinWindowProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.style = zoom ? (CS_HREDRAW | CS_VREDRAW) : 0;
  wc.lpszClassName = zoom ? kSkinWindowClassZoom : kSkinWindowClass;
  return RegisterClass(&wc);
}

HWND CreateSkinWindow(SctrlControl* w, int zoom, int noSystemMenu, const char* title) {
  if (!w) return nullptr;
  DWORD style, exStyle = 0;
  if (w->windowStyle & 1) {
    style = WS_CAPTION | (noSystemMenu ? 0 : WS_SYSMENU);
    if (zoom) style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    else exStyle |= WS_EX_TOOLWINDOW;
  } else {
    style = WS_POPUP | (zoom ? (WS_BORDER | WS_THICKFRAME) : 0);
  }
  RECT r{0, 0, static_cast<int>(w->width * w->zoomX), static_cast<int>(w->height * w->zoomY)};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  HWND hwnd = CreateWindowEx(exStyle, zoom ? kSkinWindowClassZoom : kSkinWindowClass, title ? title : "", style,
                             w->winX, w->winY, r.right - r.left, r.bottom - r.top, GetMainFrameWindow(), nullptr,
                             GetModuleHandle(nullptr), nullptr);
  w->hwnd = hwnd;
  return hwnd;
}

void RegisterSkinWindow(SkinWindowEntry* entry, int kind, SctrlControl* root) {
  if (!entry) return;
  for (SkinWindowEntry** p = &gRegistry; *p;) {
    if ((*p)->kind == kind || *p == entry) *p = (*p)->next;
    else p = &(*p)->next;
  }
  entry->root = root;
  entry->kind = kind;
  entry->repeatDelay = 400;
  entry->repeatPeriod = 100;
  entry->hwnd = nullptr;
  entry->tables[0] = entry->tables[1] = nullptr;
  InitSkinBitmapList(&entry->bitmaps, GetBitmapFolder());
  entry->next = nullptr;
  SkinWindowEntry** tail = &gRegistry;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
}

void UnregisterSkinWindow(SkinWindowEntry* entry) {
  for (SkinWindowEntry** p = &gRegistry; *p; p = &(*p)->next)
    if (*p == entry) {
      *p = entry->next;
      return;
    }
}

SkinWindowEntry* FindSkinWindow(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (SkinWindowEntry* e = gRegistry; e; e = e->next)
    if (e->hwnd == hwnd || (e->root && e->root->hwnd == hwnd)) return e;
  return nullptr;
}

int GetSkinWindowKind(HWND hwnd) {
  SkinWindowEntry* e = FindSkinWindow(hwnd);
  return e ? e->kind : 0;
}

SctrlControl* FindSkinWindowRoot(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (SkinWindowEntry* e = gRegistry; e; e = e->next) {
    if (!e->root) continue;
    if (e->hwnd == hwnd || e->root->hwnd == hwnd || e->root->editor == hwnd) return e->root;
  }
  return nullptr;
}

bool IsSkinEditor(HWND hwnd) {
  if (!hwnd) return false;
  for (SkinWindowEntry* e = gRegistry; e; e = e->next)
    if (e->root && e->root->editor == hwnd) return true;
  return false;
}

bool IsSkinLayoutEditing(HWND hwnd) {
  SctrlControl* root = hwnd ? FindSkinWindowRoot(hwnd) : nullptr;
  return root && root->hwnd == hwnd && (root->editFlags & (1u << 5));
}

SctrlControl* SctrlFindNeighbour(SctrlControl* root, SctrlControl* from, int direction) {
  if (!root || !from) return nullptr;
  Neighbour n{from, direction};
  Search(n, root);
  return n.sameRow ? n.sameRow : n.best;
}

ATOM RegisterMixerEditClass() {
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, "EDIT", &wc)) return 0;
  gEditProc = wc.lpfnWndProc;
  wc.lpfnWndProc = MixerEditProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = kMixerEditClass;
  return RegisterClass(&wc);
}

void SctrlBeginEdit(SctrlControl* c) {
  if (!c || !c->window || !c->window->hwnd) return;
  SctrlControl* w = c->window;
  if (w->editing) SctrlEndEdit(w->editing, 0);
  char text[64] = {};
  int x, y, width, height;
  if (IsFaderKind(c)) {
    if (c->toDisplay && c->fromDisplay)
      std::snprintf(text, sizeof text, "%.2f", c->toDisplay(c, GetWindowProject(w), SctrlTrackOf(c), c->index));
    else std::snprintf(text, sizeof text, "%.3f", c->value);
    x = SctrlZoomX(c->x + c->boxX);
    y = SctrlZoomY(c->y + c->boxY);
    width = c->boxWidth + 15;
    height = c->boxHeight + 5;
  } else if (c->style & SCS_EDITABLE) {
    std::snprintf(text, sizeof text, "%s", c->text);
    x = SctrlZoomX(c->x);
    y = SctrlZoomY(c->y);
    width = c->width + 15;
    height = c->height + 5;
  } else {
    return;
  }
  if (!gEditProc) RegisterMixerEditClass();
  ProjektInfo* project = GetWindowProject(w);
  const bool time = (c->style & SCS_TIME) && project;
  const bool variant = (c->style & SCS_TIME2) != 0;
  const DWORD style = time ? WS_CHILD | WS_VISIBLE | ES_RIGHT | ES_MULTILINE | ES_AUTOHSCROLL
                           : WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
  if (time) {
    x -= 5;
    width -= 5;
  }
  HWND edit = CreateWindowEx(WS_EX_TRANSPARENT, kMixerEditClass, text, style, x, y, width, height, w->hwnd, nullptr,
                             GetModuleHandle(nullptr), nullptr);
  if (!edit) return;
  auto* object = new EditorObject;
  if (time) {
    object->time = new BoundEdit<CSmpteEdit>;
    object->time->Bind(edit, gEditProc);
    const LONG value = c->getTime ? static_cast<LONG>(c->getTime(c, 0))
                       : variant  ? ParsePositionSigned(project, text, TFF_DURATION)
                                  : ParsePosition(project, text, 0);
    object->time->Setup(project, value, variant ? 27 : 10, nullptr);
  } else if (c->style & SCS_NUMERIC) {
    object->numeric = new BoundEdit<TWEdit>;
    object->numeric->Bind(edit, gEditProc);
    object->numeric->Setup(c->editStep != 0 ? c->editStep : 0.1, kEditNoLimit, kEditNoLimit,
                           EDIT_DEFER | EDIT_DEFER_KILLFOCUS);
  } else {
    delete object;
    object = nullptr;
  }
  w->editorObject = object;
  const int font = c->editFont >= 0 ? c->editFont : w->fontEdit;
  if (font >= 0 && font < 10 && g_SkinFonts[font].font)
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_SkinFonts[font].font), 0);
  SendMessage(edit, EM_SETSEL, 0, -1);
  w->editor = edit;
  w->editing = c;
  SetFocus(edit);
}

void SctrlEndEdit(SctrlControl* c, int confirm) {
  if (!c || !c->window) return;
  SctrlControl* w = c->window;
  HWND edit = w->editor;
  if (!edit || w->editing != c) return;
  EditorObject* object = EditorObjectOf(w);
  // Cleared first: destroying the editor takes its focus away.
  w->editor = nullptr;
  w->editing = nullptr;
  w->editorObject = nullptr;
  ProjektInfo* project = GetWindowProject(w);
  bool timeTaken = false;
  long long samples = 0;
  if (confirm) {
    char text[101] = {};
    if (object && object->time) {
      samples = object->time->GetValue();
      timeTaken = true;
      if (!c->setTime)
        FormatPosition(project, static_cast<LONG>(samples), text,
                       (c->style & SCS_TIME2) ? static_cast<DWORD>(TFF_DURATION) : 0u, 1);
    } else {
      GetWindowText(edit, text, sizeof text);
    }
    if (IsFaderKind(c)) {
      char* end = nullptr;
      double v = std::strtod(text, &end);
      if (end != text) {
        if (c->toDisplay && c->fromDisplay)
          v = c->fromDisplay(c, project, SctrlTrackOf(c), c->index, c->subindex, v);
        if (v >= 0 && v <= 1) SctrlSetValue(c, v, 19);
      }
    } else if ((c->style & SCS_EDITABLE) && !c->setTime) {
      SctrlChangeText(c, text, 99);
      if (c->onChange) c->onChange(c, project, SctrlTrackOf(c), c->index, c->subindex, 1.0f);
    }
  }
  ReleaseEditorObject(object);
  RECT r;
  GetWindowRect(edit, &r);
  DestroyWindow(edit);
  if (timeTaken && c->setTime) c->setTime(c, samples);
  w->dirtyAll = 1;
  if (w->hwnd) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(w->hwnd, &a);
    ScreenToClient(w->hwnd, &b);
    RECT area{a.x, a.y, b.x, b.y};
    InvalidateRect(w->hwnd, &area, FALSE);
    SetFocus(w->hwnd);
  }
}

const char* SkinControlName(const SkinWindowEntry* e, const SctrlControl* c, char* column, size_t columnSize) {
  if (column && columnSize) column[0] = 0;
  if (!e || !c) return "ctrl:";
  for (const SctrlCtrlInfo* t : e->tables) {
    const int i = SctrlCtrlInfoIndexOfId(t, c->id);
    if (!i) continue;
    if (t[i].columns > 1 && column && columnSize) std::snprintf(column, columnSize, "%d", c->subindex);
    return t[i].name;
  }
  return "ctrl:";
}

void ShowControlProperties(SctrlControl* c, SkinWindowEntry* e) {
  if (!c || !e || !e->root || !e->root->hwnd) return;
  char column[16] = {};
  const char* name = SkinControlName(e, c, column, sizeof column);
  char caption[200];
  std::snprintf(caption, sizeof caption, "%s %s:[%3d,%3d] parent:[%3d,%3d] size:[%3d,%3d]", name, column, c->x, c->y,
                c->relX, c->relY, c->width, c->height);
  SetWindowText(e->root->hwnd, caption);
}

void RunControlInspector(SctrlControl* c) {
  if (!c || !c->window) return;
  CSctrlProperties dialog(c, CWnd::FromHandle(c->window->hwnd));
  dialog.DoModal();
}

int GetDlgItemClientRect(HWND dialog, int itemId, RECT* out) {
  HWND item = dialog ? GetDlgItem(dialog, itemId) : nullptr;
  if (!item || !out) return 0;
  RECT r;
  GetWindowRect(item, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(dialog, &a);
  ScreenToClient(dialog, &b);
  *out = RECT{a.x, a.y, b.x, b.y};
  return 1;
}

int ObjectFlagBit11(const PlayListEntry* object) { return object ? static_cast<int>((object->ple_Flags >> 11) & 1) : 0; }

int GetControlTooltip(char* text, size_t size, SkinWindowEntry* e, SctrlControl** control) {
  if (!e || !e->root) return 0;
  SctrlControl* c = control && *control ? *control : e->root->hover;
  if (control) *control = c;
  if (!c || c->kind == SCTRL_METER || c->kind == SCTRL_DRAG_AREA || !e->tables[0]) return 0;
  const int i = SctrlCtrlInfoIndexOfId(e->tables[0], c->id);
  if (!i) return 0;
  const SctrlCtrlInfo& info = e->tables[0][i];
  char buffer[256] = {};
  if (info.stringId) LoadString(GetModuleHandle(nullptr), static_cast<UINT>(info.stringId), buffer, sizeof buffer);
  else if (info.description && *info.description) std::snprintf(buffer, sizeof buffer, "%s", info.description);
  if (!buffer[0]) return 0;
  if (text && size) std::snprintf(text, size, "%s", buffer);
  return 1;
}

int RouteStatusText(CToolTip* tip, SkinWindowEntry* e, POINT pointer, int tipFlag) {
  if (!e) return 0;
  if (e->kind == 1) return ShowMixerControlTip(nullptr, tipFlag);
  if (e->kind != 2) return 0;
  char text[256];
  if (!GetTransportStatusText(text, sizeof text, e, nullptr, pointer)) return 0;
  if (tip) {
    tip->SetStyleFlags(TTF_FIRST_LINE_ONLY, TTF_FIRST_LINE_ONLY);
    tip->SetTipText(text);
  }
  return 1;
}

void SctrlError(const char* text, int nonFatal) {
  MessageBox(nullptr, text, nonFatal ? "sctrl Error" : "Fatal sctrl Error", MB_OK);
}

void ShowSkinMessage(const char* format, ...) {
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  MessageBox(nullptr, buffer, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void GetPrimaryScreenRect(RECT* out) {
  if (out) *out = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void GetVirtualScreenRect(RECT* out) {
  if (!out) return;
  out->left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  out->top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  out->right = out->left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  out->bottom = out->top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (out->right == 0 || out->bottom == 0) GetPrimaryScreenRect(out);
}

int IsCaptionOnScreen(const RECT* r) {
  if (!r) return 0;
  const RECT caption{r->left, r->top, r->right - 20, r->top + 15};
  RECT screen, primary, work{};
  GetVirtualScreenRect(&screen);
  GetPrimaryScreenRect(&primary);
  if (SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
    if (screen.bottom == primary.bottom) screen.bottom = work.bottom;
    if (screen.right == primary.right) screen.right = work.right;
  }
  RECT both;
  return IntersectRect(&both, &caption, &screen) ? 1 : 0;
}

LRESULT CALLBACK SkinWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SkinWindowEntry* e = FindSkinWindow(hwnd);
  if (!e || !e->root || (e->root->windowStyle & (1u << 16))) return DefWindowProc(hwnd, msg, wParam, lParam);
  SctrlControl* w = e->root;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd, e);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
      KeyDown(hwnd, e, wParam, lParam);
      return 0;
    case WM_COMMAND:
      if (w->editing && reinterpret_cast<HWND>(lParam) == w->editor) return 0;
      if (lParam == 0) {
        if (e->onMenuCommand && e->onMenuCommand(hwnd, msg, wParam, 0)) return 0;
        PostToMain(WM_COMMAND, wParam, 0);
        return 0;
      }
      if (e->onControlCommand) {
        e->onControlCommand(hwnd, msg, wParam, lParam);
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      Mouse(hwnd, e, msg, wParam, lParam);
      return 0;
    case WM_RBUTTONUP:
      KillRepeat(hwnd);
      return 0;
    case WM_TIMER:
      Timer(hwnd, e, wParam, lParam);
      return 0;
    case WM_MOUSEWHEEL: {
      const short delta = static_cast<short>(HIWORD(wParam));
      int flags = (GetKeyState(VK_SHIFT) & 0x8000) ? 2 : 0;
      if (delta < 0) flags |= 1;
      if (w->focused) SctrlWheelStep(w->focused, flags);
      if (e->tip) {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(hwnd, &at);
        RouteStatusText(e->tip, e, at, 1);
      }
      return 0;
    }
    case WM_SIZE:
      if (e->onSize) e->onSize(hwnd, msg, wParam, lParam);
      return 0;
    case WM_ENTERSIZEMOVE:
      gProc.sizing = true;
      break;
    case WM_EXITSIZEMOVE:
      gProc.sizing = false;
      break;
    case WM_WINDOWPOSCHANGED: {
      RECT r;
      GetWindowRect(hwnd, &r);
      if (!IsCaptionOnScreen(&r)) {
        WINDOWPLACEMENT p{};
        p.length = sizeof p;
        GetWindowPlacement(hwnd, &p);
        OffsetRect(&p.rcNormalPosition, -p.rcNormalPosition.left, -p.rcNormalPosition.top);
        SetWindowPlacement(hwnd, &p);
        return 0;
      }
      break;
    }
    case WM_DESTROY:
      KillRepeat(hwnd);
      gProc.repeatControl = nullptr;
      if (e->onDestroy) e->onDestroy(hwnd, msg, wParam, lParam);
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void InitSkinWindows() {
  gRegistry = nullptr;
  ResetSkinWindowState();
  InitSkinBitmapList(GlobalSkinBitmaps(), GetBitmapFolder());
  InitSkinPens();
  const int heights[10] = {-14, -11, 11, 14, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) g_SkinFonts[i] = {heights[i], nullptr};
  g_SctrlMessageFlags = 20;
  RegisterSkinWindowClasses(0);
  RegisterSkinWindowClasses(1);
  RegisterMixerEditClass();
}

void ShutdownSkinWindows() {
  // The arrangement skin and the console go first: both hold pictures of
  // the shared list. The mixer's pictures go too, so that a later start
  // sets the shared resources up again.
  FreeArrangementSkin();
  FreeTransportConsole();
  FreeMixerSkin();
  FreeSkinBitmapList(GlobalSkinBitmaps());
  FreeSkinPens();
  FreeSkinFonts();
  gRegistry = nullptr;
}
