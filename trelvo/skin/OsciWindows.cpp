#include "trelvo/skin/OsciWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/afx/Afx.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Profile.h"
#include "host/kernel/Time.h"
#include "host/user/Menus.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/skin/SkinBitmaps.h"
#include "trelvo/skin/Visualisation.h"

namespace {

constexpr const char* kClassName = "TrelvoVisualisation";

OsciSettings gRecords[kOsciRecords] = {DefaultOsciSettings(0), DefaultOsciSettings(1), DefaultOsciSettings(2),
                                       DefaultOsciSettings(3)};

// One open window: its record number (0..2 playback, 3 the record window)
// and its display, which works on the live record for playback window 1
// and on a copy otherwise.
struct OsciWindow {
  HWND hwnd = nullptr;
  int record = 0;
  LONG kind = OSCI_KIND_PLAYBACK;
  DWORD activated = 0;
  HWND owner = nullptr;  // a dialog's own window (works on a copy, stores nothing back)
  // Dragging by the caption strip: the cursor and the window's origin when
  // the button went down (screen coordinates).
  bool dragging = false;
  POINT dragCursor{}, dragOrigin{};
  // The popup asked for by a button still held (Setup, the right button):
  // it opens when the button comes up, so that the release does not pick
  // the item it opens under.
  bool setupPressed = false, rightPressed = false;
  OsciDisplay display;
  OsciSettings& settings() { return *display.settings; }
  int number() const { return record == 3 ? 1 : record + 1; }
};
std::vector<OsciWindow*>& Windows() {
  static std::vector<OsciWindow*> windows;
  return windows;
}
OsciWindow* gLast = nullptr;

OsciWindow* WindowOf(HWND hwnd) {
  for (OsciWindow* w : Windows())
    if (w->hwnd == hwnd) return w;
  return nullptr;
}

void StoreBack(OsciWindow* w) {
  if (w->owner) return;
  RECT r{};
  ::GetWindowRect(w->hwnd, &r);
  OsciSettings& s = w->settings();
  s.Left = r.left;
  s.Top = r.top;
  s.Right = r.right;
  s.Bottom = r.bottom;
  if (w->record > 0 && w->record < kOsciRecords) {
    // The open mark is the record's own, set when the windows are closed
    // together.
    const LONG open = gRecords[w->record].OsciFlags & OSCI_FLAG_OPEN;
    gRecords[w->record] = s;
    gRecords[w->record].OsciFlags = (s.OsciFlags & ~OSCI_FLAG_OPEN) | open;
  }
}

int CountKind(LONG kind) {
  int n = 0;
  for (OsciWindow* w : Windows()) n += w->kind == kind ? 1 : 0;
  return n;
}

// "Visualisation", with the number while several playback windows are open
// and " (R)" for the record window.
std::string TitleOf(const OsciWindow* w) {
  char title[kResStringSize];
  const char* base = LoadResString(41, "Visualisation");
  if (w->kind == OSCI_KIND_RECORD)
    std::snprintf(title, sizeof title, "%s (R)", base);
  else if (CountKind(OSCI_KIND_PLAYBACK) > 1)
    std::snprintf(title, sizeof title, "%s %d", base, w->number());
  else
    std::snprintf(title, sizeof title, "%s", base);
  return title;
}

// The window's name follows its caption's title (the strip draws it; the
// desktop's window list shows the name).
void SetTitles() {
  for (OsciWindow* w : Windows()) {
    ::SetWindowText(w->hwnd, TitleOf(w).c_str());
    RECT strip{0, 0, 0, OsciCaptionHeight()};
    ::GetClientRect(w->hwnd, &strip);
    strip.bottom = OsciCaptionHeight();
    if (strip.bottom > 0) ::InvalidateRect(w->hwnd, &strip, FALSE);
  }
}

// The caption strip: its picture's left part stretched over the width but
// the close button's 15 pixels, the button at the right edge; "Setup" and
// "Reset" at the left with a separator after each, the title in the middle
// (as far as the width gives room).
void DrawCaption(const OsciWindow* w, HDC dc, LONG width) {
  SkinBitmap* b = OsciCaptionBitmap();
  if (!b || width <= 0) return;
  const LONG h = b->height, close = kOsciCloseWidth;
  if (b->width > close) DrawSkinBitmapColumns(b, dc, 0, 0, 0, std::max<LONG>(1, width - close), 0, b->width - close);
  RECT button{b->width - close, 0, b->width, h};
  DrawSkinBitmap(b, dc, width - close, 0, &button, SKIN_DRAW_UNSCALED);
  const COLORREF text = 0xFAFAFA;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, text);
  HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  auto write = [&](const char* s, LONG x, LONG room, bool centred) {
    RECT r{x, 0, x + room, h};
    ::DrawText(dc, s, -1, &r, (centred ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  };
  auto separator = [&](LONG x) {
    const RECT line{x, 0, x + 1, h};
    HBRUSH brush = ::CreateSolidBrush(text);
    ::FillRect(dc, &line, brush);
    ::DeleteObject(brush);
  };
  if (width > 46) {
    write(LoadResString(42, "Setup"), 1, 31, false);
    separator(kOsciSetupEnd);
  }
  if (width > 78) {
    write(LoadResString(43, "Reset"), 34, 30, false);
    separator(kOsciResetEnd);
  }
  if (width >= 159) write(TitleOf(w).c_str(), (width - 159) / 2 + 65, 80, true);
  ::SelectObject(dc, oldFont);
}

// The drawing rectangle of a client area: 2 pixels inside, room for the
// labels with the grid, whole grid steps for the scopes, room for the
// readouts of a peak meter.
void Layout(OsciWindow* w, HDC dc, const RECT& c) {
  OsciDisplay& d = w->display;
  const OsciSettings& s = w->settings();
  // The drawing area: 2 pixels in at the sides and the bottom, under the
  // caption at the top, and the rectangle 2 (left, top) and 3 (right,
  // bottom) pixels inside that.
  const RECT area{c.left + 2, c.top + kOsciCaptionSpace, c.right - 2, c.bottom - 2};
  if (area.right > area.left && area.bottom > area.top) {
    RECT edge = area;
    ::DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
  }
  LONG l = area.left + 2, t = area.top + 2, r = area.right - 3, b = area.bottom - 3;
  d.readouts = d.captions = false;
  if ((s.OsciFlags & OSCI_FLAG_GRID) && d.mode != OSCI_MODE_PHASE) {
    r -= 22;
    t += 3;
    if (d.mode == OSCI_MODE_SCOPE) {
      l += 3;
      b -= 3;
    } else {
      l += 5;
      b -= 12;
    }
  }
  if (d.mode == OSCI_MODE_PHASE || d.mode == OSCI_MODE_SCOPE) {
    const LONG width = (r - l) / 10 * 10;
    const LONG height = d.mode == OSCI_MODE_PHASE ? (b - t) / 10 * 10 : (b - t) / 8 * 8;
    l += (r - l - width) / 2;
    t += (b - t - height) / 2;
    r = l + width;
    b = t + height;
  }
  if (d.mode == OSCI_MODE_PEAK && (s.OsciFlags & OSCI_FLAG_VALUES)) {
    d.readouts = d.captions = true;
    l += (s.OsciFlags & OSCI_FLAG_RMS) ? 23 : 22;
    t += 10;
    if (!(s.OsciFlags & OSCI_FLAG_GRID)) {
      r -= 22;
      b -= 10;
    }
    if (w->kind == OSCI_KIND_RECORD && b - t > r - l && !(s.OsciFlags & OSCI_FLAG_RMS)) {
      l -= 22;
      if (!(s.OsciFlags & OSCI_FLAG_GRID)) r += 22;
      d.captions = false;
    }
  }
  d.layoutValid = false;
  SetOsciDrawRect(&d, l, t, r, b);
  DrawOsciFrame(&d, dc, true);
  DrawOsciReadoutCaptions(&d, dc, IsOsciLayoutWide(&d));
}

void Paint(OsciWindow* w, HDC dc) {
  RECT c{};
  ::GetClientRect(w->hwnd, &c);
  HBRUSH back = ::CreateSolidBrush(0xC0C0C0);
  ::FillRect(dc, &c, back);
  ::DeleteObject(back);
  DrawCaption(w, dc, c.right - c.left);
  OsciDisplay& d = w->display;
  const LONG type = w->settings().OsciType;
  if (type >= 0 && type <= 4 && type != d.mode) {
    d.mode = type;
    ResetOsciDisplay(&d, true);
  }
  SetOsciBandCount(&d, 0);
  BuildOsciColorTable(&d);
  ResetOsciDisplay(&d, false);
  Layout(w, dc, c);
  if (!IsPlaying() && (d.mode == OSCI_MODE_PEAK || d.mode == OSCI_MODE_SPECTRUM)) {
    d.lastDraw -= 30;
    const OsciCollector* collector = GetOsciCollector(d.kind);
    DrawOsciDisplay(&d, dc, collector ? collector->scopeFrames : 0, d.lastDraw + 30);
  }
}

// The output device items of a menu that is opening: the main frame knows
// their ids as a track's outputs, here they are the window's own, always
// there and checked for the device followed.
void MarkOsciDeviceItems(HMENU menu) {
  const LONG followed = GetVisualizedDeviceIndex();
  for (UINT id = kOsciDeviceFirst; id < kOsciDeviceFirst + kMaxWaveDevices; ++id) {
    if (::GetMenuState(menu, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) break;
    ::EnableMenuItem(menu, id, MF_BYCOMMAND | MF_ENABLED);
    ::CheckMenuItem(menu, id,
                    MF_BYCOMMAND | (followed == static_cast<LONG>(id - kOsciDeviceFirst) ? MF_CHECKED : MF_UNCHECKED));
  }
}

// The popup at a screen point, in groups that fit a small screen: the main
// frame checks and enables the items of each part as it opens and gets the
// command picked, but an output device, which the window follows itself
// ("Master" and the devices of the machine).
void ShowMenu(HWND hwnd, POINT at) {
  HMENU menu = ::CreatePopupMenu();
  HMENU into = menu;
  auto item = [&](UINT id, const char* text) { ::AppendMenu(into, MF_STRING, id, text); };
  auto separator = [&] { ::AppendMenu(into, MF_SEPARATOR, 0, nullptr); };
  auto group = [&](const char* text) {
    into = ::CreatePopupMenu();
    ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(into), text);
  };
  item(33708, "Oscilloscope");
  item(33709, "Phase correlation");
  item(33710, "Peakmeter");
  item(33711, "Spectroscope");
  item(33719, "Spectrogram");
  separator();
  item(33712, "Bold");
  item(33713, "Show Grid");
  item(33731, "Gradient Colors");
  separator();
  group("Scale");
  item(33718, "0 dB Max ");
  item(33714, "6 dB Max");
  separator();
  item(33884, "-10 dB Min ");
  item(33715, "-30 dB Min ");
  item(33716, "-60 dB Min ");
  item(33717, "-90 dB Min");
  group("Peaks");
  item(33836, "Show Peakmeter Values");
  item(33855, "Show RMS");
  separator();
  item(33839, "Show peak hold");
  item(33841, "Short peak hold time");
  item(33840, "Long peak hold time");
  item(33848, "Permanent peak hold");
  item(33843, "Peak hold time...");
  separator();
  item(33850, "Quick peak decay");
  item(33851, "Medium peak decay");
  item(33854, "Slow peak decay");
  item(33853, "Peak decay...");
  group("Speed");
  item(33732, "Fast");
  item(33733, "Medium");
  item(33734, "Slow");
  item(33862, "Update interval...");
  group("Frequencies");
  item(33735, "Logarithmic frequencies");
  item(33863, "Frequency bands...");
  separator();
  item(33727, "Show Maximum of summarize frequency bands");
  item(33728, "Show Average of summarize frequency bands");
  item(33729, "Show Power of summarize frequency bands");
  separator();
  item(33736, "Show Left channel");
  item(33737, "Show Right channel");
  item(33738, "Show Left + Right");
  item(33739, "Show Left - Right");
  group("Colors");
  item(32995, "Oscilloscope Gr&id...");
  item(32996, "&Oscilloscope Background...");
  item(32997, "Oscilloscope W&ave Color...");
  item(33856, "Peak color top...");
  item(33857, "Peak color mid...");
  item(33858, "Peak color bottom...");
  item(33894, "RMS color...");
  group("Output");
  item(33868, "Master");
  AppendOsciDeviceItems(into);
  group("Setups");
  item(33859, "Load Setup...");
  item(33860, "Save Setup...");
  // The setups of the preset folder, to load with one pick.
  if (!FxPresetName("vis", 0).empty()) {
    separator();
    AppendFxPresets(into, "vis");
    g_PopupListMode = 5;
  }
  into = menu;
  separator();
  item(33838, "Open new Visualization");
  item(33837, "Reset all");
  ApplyMenuConfig(menu);
  // Each part is brought up to date as it opens (WM_INITMENUPOPUP).
  const UINT picked = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_RETURNCMD, at.x - 10, at.y - 22, 0, hwnd, nullptr));
  ::DestroyMenu(menu);
  if (!picked) return;
  if (picked >= kOsciDeviceFirst && picked < kOsciDeviceFirst + kMaxWaveDevices) {
    SetVisualizedDevice(static_cast<LONG>(picked - kOsciDeviceFirst));
    return;
  }
  if (HWND frame = GetMainFrameWindow()) ::PostMessage(frame, WM_COMMAND, MAKEWPARAM(picked, 0), 0);
}

void ShowMenuAtClient(HWND hwnd, LPARAM lParam) {
  POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  ::ClientToScreen(hwnd, &at);
  ShowMenu(hwnd, at);
}

// The close button: window 1 stays while other playback windows are open.
void CloseFromCaption(OsciWindow* w) {
  if (w->kind == OSCI_KIND_PLAYBACK && w->number() == 1 && CountKind(OSCI_KIND_PLAYBACK) > 1) return;
  // Closed by the user: not reopened at the next start.
  w->settings().OsciFlags &= ~OSCI_FLAG_OPEN;
  if (!w->owner) gRecords[w->record].OsciFlags &= ~OSCI_FLAG_OPEN;
  ::PostMessage(w->hwnd, WM_CLOSE, 0, 0);
}

// A left click in the caption strip acts by where it lies.
void CaptionClick(OsciWindow* w, LPARAM lParam) {
  const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  RECT c{};
  ::GetClientRect(w->hwnd, &c);
  switch (OsciCaptionHit(c.right - c.left, p.x, p.y)) {
    case OSCI_CAPTION_CLOSE: CloseFromCaption(w); return;
    case OSCI_CAPTION_SETUP:
      if (::GetKeyState(VK_LBUTTON) & 0x8000)
        w->setupPressed = true;
      else
        ShowMenuAtClient(w->hwnd, lParam);
      return;
    case OSCI_CAPTION_RESET: ResetLastOsciKind(true, true); return;
    case OSCI_CAPTION_DRAG: {
      RECT r{};
      ::GetWindowRect(w->hwnd, &r);
      POINT cursor = p;
      ::ClientToScreen(w->hwnd, &cursor);
      w->dragging = true;
      w->dragCursor = cursor;
      w->dragOrigin = {r.left, r.top};
      ::SetCapture(w->hwnd);
      return;
    }
    default: return;
  }
}

void DragTo(OsciWindow* w, LPARAM lParam) {
  POINT cursor{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  ::ClientToScreen(w->hwnd, &cursor);
  ::SetWindowPos(w->hwnd, nullptr, w->dragOrigin.x + cursor.x - w->dragCursor.x,
                 w->dragOrigin.y + cursor.y - w->dragCursor.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Phase correlation keeps the drawing area square: the window is as wide
// as it is high under the caption.
bool SquareForPhase(OsciWindow* w) {
  if (w->display.mode != OSCI_MODE_PHASE) return false;
  RECT r{};
  ::GetWindowRect(w->hwnd, &r);
  const LONG caption = OsciCaptionHeight();
  const LONG width = r.right - r.left, height = r.bottom - r.top - caption;
  if (width == height) return false;
  const LONG side = std::max<LONG>(80, (width + height) / 2);
  ::SetWindowPos(w->hwnd, nullptr, 0, 0, side, side + caption, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

LRESULT CALLBACK OsciProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  OsciWindow* w = WindowOf(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      if (w) Paint(w, dc);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_ACTIVATE:
      if (w && LOWORD(wParam) != WA_INACTIVE) {
        gLast = w;
        w->activated = ::GetTickCount();
      }
      break;
    case WM_MOUSEACTIVATE:
      if (w) gLast = w;
      break;
    case WM_CHAR:
      // Space toggles playback of the active project, as in its view (a key
      // down posted to the frame would reach no view).
      if (wParam == ' ') {
        if (ProjektInfo* project = GetActiveProject()) MySpace(project, 0);
        return 0;
      }
      break;
    case WM_INITMENUPOPUP:
      // The popup's parts: the main frame enables and checks them for the
      // settings of this window, the window its own output devices.
      if (CWnd* frame = AfxGetMainWnd()) frame->SendMessage(WM_INITMENUPOPUP, wParam, lParam);
      MarkOsciDeviceItems(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_RBUTTONDOWN:
      if (w) {
        gLast = w;
        if (::GetKeyState(VK_RBUTTON) & 0x8000)
          w->rightPressed = true;
        else
          ShowMenuAtClient(hwnd, lParam);
      }
      return 0;
    case WM_RBUTTONUP:
      if (w && w->rightPressed) {
        w->rightPressed = false;
        ShowMenuAtClient(hwnd, lParam);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (w) {
        gLast = w;
        w->activated = ::GetTickCount();
        CaptionClick(w, lParam);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (w && w->dragging) DragTo(w, lParam);
      return 0;
    case WM_LBUTTONUP:
      if (w && w->dragging) {
        w->dragging = false;
        ::ReleaseCapture();
      }
      if (w && w->setupPressed) {
        w->setupPressed = false;
        RECT c{};
        ::GetClientRect(hwnd, &c);
        const LONG x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
        if (OsciCaptionHit(c.right - c.left, x, y) == OSCI_CAPTION_SETUP) ShowMenuAtClient(hwnd, lParam);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (w) w->dragging = false;
      return 0;
    case WM_SIZE:
      if (w && SquareForPhase(w)) return 0;
      ::InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_CLOSE: ::DestroyWindow(hwnd); return 0;
    case WM_DESTROY:
      if (w) {
        StoreBack(w);
        // The owning dialog forgets the window.
        if (w->owner && ::IsWindow(w->owner)) ::SendMessage(w->owner, kOsciClosedMessage, 0, reinterpret_cast<LPARAM>(hwnd));
        auto& all = Windows();
        for (size_t i = 0; i < all.size(); ++i)
          if (all[i] == w) all.erase(all.begin() + static_cast<long>(i));
        if (gLast == w) gLast = all.empty() ? nullptr : all.back();
        delete w;
        SetTitles();
      }
      return 0;
    default: break;
  }
  return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterWindowClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = OsciProc;
    wc.hInstance = ::GetModuleHandle(nullptr);
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    ::RegisterClass(&wc);
  });
}

// A saved place onto the desktop's work area (the window has no title bar
// of the desktop's to pull it back by): up from below its bottom, down to
// its top, left from beyond its right edge, right to its left edge; a
// window wholly right of it comes back 200 pixels inside.
void KeepOnDesktop(RECT* r) {
  RECT desk{};
  if (!::SystemParametersInfo(SPI_GETWORKAREA, 0, &desk, 0) || desk.right <= desk.left)
    desk = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  LONG dx = 0, dy = 0;
  if (r->bottom > desk.bottom) dy = desk.bottom - r->bottom;
  if (r->top + dy < desk.top) dy = desk.top - r->top;
  if (r->left >= desk.right) dx = desk.right - 200 - r->left;
  else if (r->right > desk.right) dx = desk.right - r->right;
  if (r->left + dx < desk.left) dx = desk.left - r->left;
  ::OffsetRect(r, dx, dy);
}

// A window for a record at the given place (its stored one when null), in
// a mode (the record's when negative, else one no window shows).
OsciWindow* OpenWindow(int record, const RECT* place, LONG mode = -1, HWND ownedBy = nullptr) {
  RegisterWindowClass();
  auto* w = new OsciWindow;
  w->record = record;
  w->kind = record == 3 ? OSCI_KIND_RECORD : OSCI_KIND_PLAYBACK;
  w->owner = ownedBy;
  InitOsciDisplay(&w->display, w->number(), w->kind);
  if (ownedBy) w->display.settings = &w->display.copy;
  OsciSettings& s = w->settings();
  if (mode < 0) mode = s.OsciType;
  if (mode < 0 || mode > 4) mode = w->kind == OSCI_KIND_PLAYBACK ? PickOsciMode() : OSCI_MODE_PEAK;
  s.OsciType = mode;
  w->display.mode = mode;
  ResetOsciDisplay(&w->display, true);
  RECT r = place ? *place : RECT{s.Left, s.Top, s.Right, s.Bottom};
  if (r.right - r.left < 80 || r.bottom - r.top < 50) r = {40, 40, 300, 160};
  if (!place) KeepOnDesktop(&r);
  Windows().push_back(w);
  HWND owner = ownedBy ? ownedBy : GetMainFrameWindow();
  w->hwnd = ::CreateWindowEx(WS_EX_TOOLWINDOW, kClassName, "Visualisation",
                             WS_POPUP | WS_THICKFRAME | WS_VISIBLE, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, owner, nullptr, ::GetModuleHandle(nullptr), nullptr);
  if (!w->hwnd) {
    Windows().pop_back();
    delete w;
    return nullptr;
  }
  gLast = w;
  w->activated = ::GetTickCount();
  SetTitles();
  ::UpdateWindow(w->hwnd);
  return w;
}

void RefuseMoreWindows() {
  MessageBoxText(LoadResString(384, "No more Visualization Windows can be opened."), MB_OK | MB_ICONINFORMATION);
}

bool RecordOpen(int record) {
  for (OsciWindow* w : Windows())
    if (w->record == record) return true;
  return false;
}

void ReadRecord(OsciSettings* s, const char* factors, const char* colors, const char* window, const char* file) {
  auto get = [&](const char* section, const char* key, LONG def) {
    return file ? static_cast<LONG>(::GetPrivateProfileInt(section, key, def, file))
                : static_cast<LONG>(GetIniIntFrom(section, key, def, nullptr));
  };
  s->OsciType = get(factors, "OsciType", s->OsciType);
  s->OsciFlags = get(factors, "OsciFlags", s->OsciFlags);
  s->OsciPeakDecay = get(factors, "OsciPeakDecay", s->OsciPeakDecay);
  s->OsciPeakMax = get(factors, "OsciPeakMax", s->OsciPeakMax);
  s->OsciPeakMin = get(factors, "OsciPeakMin", s->OsciPeakMin);
  s->OsciPeakHold = get(factors, "OsciPeakHold", s->OsciPeakHold);
  s->OsciPeakHoldDownDecay = get(factors, "OsciPeakHoldDownDecay", s->OsciPeakHoldDownDecay);
  s->OsciAnalyzerBands = get(factors, "OsciAnalyzerBands", s->OsciAnalyzerBands);
  s->OsciGridColor = static_cast<COLORREF>(get(colors, "OsciGridColor", static_cast<LONG>(s->OsciGridColor)));
  s->OsciWaveColor = static_cast<COLORREF>(get(colors, "OsciWaveColor", static_cast<LONG>(s->OsciWaveColor)));
  s->OsciBackColor = static_cast<COLORREF>(get(colors, "OsciBackColor", static_cast<LONG>(s->OsciBackColor)));
  s->OsciPeakColor0 = static_cast<COLORREF>(get(colors, "OsciPeakColor0", static_cast<LONG>(s->OsciPeakColor0)));
  s->OsciPeakColor1 = static_cast<COLORREF>(get(colors, "OsciPeakColor1", static_cast<LONG>(s->OsciPeakColor1)));
  s->OsciPeakColor2 = static_cast<COLORREF>(get(colors, "OsciPeakColor2", static_cast<LONG>(s->OsciPeakColor2)));
  s->OsciRmsColor = static_cast<COLORREF>(get(colors, "OsciRmsColor", static_cast<LONG>(s->OsciRmsColor)));
  s->Left = get(window, "Left", s->Left);
  s->Top = get(window, "Top", s->Top);
  s->Right = get(window, "Right", s->Right);
  s->Bottom = get(window, "Bottom", s->Bottom);
}

bool WriteRecord(const OsciSettings& s, const char* factors, const char* colors, const char* window, const char* file) {
  bool ok = true;
  auto put = [&](const char* section, const char* key, LONG value) { ok = WriteIniIntTo(section, key, value, file) && ok; };
  put(factors, "OsciType", s.OsciType);
  put(factors, "OsciFlags", s.OsciFlags);
  put(factors, "OsciPeakDecay", s.OsciPeakDecay);
  put(factors, "OsciPeakMax", s.OsciPeakMax);
  put(factors, "OsciPeakMin", s.OsciPeakMin);
  put(factors, "OsciPeakHold", s.OsciPeakHold);
  put(factors, "OsciPeakHoldDownDecay", s.OsciPeakHoldDownDecay);
  put(factors, "OsciAnalyzerBands", s.OsciAnalyzerBands);
  put(colors, "OsciGridColor", static_cast<LONG>(s.OsciGridColor));
  put(colors, "OsciWaveColor", static_cast<LONG>(s.OsciWaveColor));
  put(colors, "OsciBackColor", static_cast<LONG>(s.OsciBackColor));
  put(colors, "OsciPeakColor0", static_cast<LONG>(s.OsciPeakColor0));
  put(colors, "OsciPeakColor1", static_cast<LONG>(s.OsciPeakColor1));
  put(colors, "OsciPeakColor2", static_cast<LONG>(s.OsciPeakColor2));
  put(colors, "OsciRmsColor", static_cast<LONG>(s.OsciRmsColor));
  put(window, "Left", s.Left);
  put(window, "Top", s.Top);
  put(window, "Right", s.Right);
  put(window, "Bottom", s.Bottom);
  return ok;
}

void SectionNames(int record, char* factors, char* colors, char* window) {
  const char* form = record == 3 ? "%s_R%d" : "%s_P%d";
  const int n = record == 3 ? 1 : record + 1;
  std::snprintf(factors, 32, form, "Factors", n);
  std::snprintf(colors, 32, form, "Colors", n);
  std::snprintf(window, 32, form, "Window", n);
}

}  // namespace

OsciSettings DefaultOsciSettings(int record) {
  OsciSettings s;
  if (record == 0 || record == 3) s.OsciFlags = 0x1B;
  const int full = ::GetSystemMetrics(SM_CYFULLSCREEN);
  RECT desk{};
  ::GetWindowRect(::GetDesktopWindow(), &desk);
  if (desk.right <= 0) desk.right = ::GetSystemMetrics(SM_CXSCREEN);
  s.Left = 0;
  s.Top = full - 132;
  s.Right = desk.right - 470;
  s.Bottom = full - 54;
  return s;
}

OsciSettings& GetOsciRecord(int record) { return gRecords[record >= 0 && record < kOsciRecords ? record : 0]; }

void LoadOsciSettings() {
  for (int i = 0; i < kOsciRecords; ++i) {
    char f[32], c[32], w[32];
    SectionNames(i, f, c, w);
    gRecords[i] = DefaultOsciSettings(i);
    ReadRecord(&gRecords[i], f, c, w, nullptr);
  }
}

void SaveOsciSettings() {
  if (HasActiveOsciWindow()) ReopenOsciWindows();
  WriteIniInt("Factors", "VisualisationEnabled", HasActiveOsciWindow() ? 1 : 0);
  for (int i = 0; i < kOsciRecords; ++i) {
    char f[32], c[32], w[32];
    SectionNames(i, f, c, w);
    WriteRecord(gRecords[i], f, c, w, nullptr);
  }
}

bool LoadOsciSetup(const char* path, OsciSettings* settings) {
  if (!path || !settings || ::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return false;
  OsciSettings s = *settings;
  s.OsciType = 2;
  s.OsciFlags = 0x1A;
  ReadRecord(&s, "Factors", "Colors", "Window", path);
  // The window stays where it is.
  s.Left = settings->Left;
  s.Top = settings->Top;
  s.Right = settings->Right;
  s.Bottom = settings->Bottom;
  *settings = s;
  return true;
}

bool SaveOsciSetup(const char* path, const OsciSettings& settings) {
  return path && WriteRecord(settings, "Factors", "Colors", "Window", path);
}

bool ActivateLastOsci() {
  if (!gLast || !gLast->hwnd) return false;
  ::SetActiveWindow(gLast->hwnd);
  return true;
}

bool ReopenVisualisationWindows(bool reopen, bool openOne) {
  // The record window's record belongs to the record window.
  if (reopen)
    for (int i = 0; i < 3; ++i)
      if ((gRecords[i].OsciFlags & OSCI_FLAG_OPEN) && !RecordOpen(i)) OpenWindow(i, nullptr);
  if (CountKind(OSCI_KIND_PLAYBACK) == 0 && openOne) OpenWindow(0, nullptr);
  return CountKind(OSCI_KIND_PLAYBACK) > 0;
}

void ReopenOsciWindows() {
  for (OsciWindow* w : Windows()) StoreBack(w);
  for (int i = 0; i < 3; ++i) {
    if (RecordOpen(i))
      gRecords[i].OsciFlags |= OSCI_FLAG_OPEN;
    else
      gRecords[i].OsciFlags &= ~OSCI_FLAG_OPEN;
  }
}

void CloseFloatingWindows() {
  const std::vector<OsciWindow*> all = Windows();
  for (OsciWindow* w : all)
    if (w->kind == OSCI_KIND_PLAYBACK) ::DestroyWindow(w->hwnd);
}

bool HasActiveOsciWindow() { return CountKind(OSCI_KIND_PLAYBACK) > 0; }
int CountOsciWindows() { return CountKind(OSCI_KIND_PLAYBACK); }

OsciSettings* GetLastOsciSettings() {
  if (!gLast) return nullptr;
  RECT r{};
  ::GetWindowRect(gLast->hwnd, &r);
  OsciSettings& s = gLast->settings();
  s.Left = r.left;
  s.Top = r.top;
  s.Right = r.right;
  s.Bottom = r.bottom;
  return &s;
}

HWND GetLastOsciWindow() { return gLast ? gLast->hwnd : nullptr; }

void RefreshOsciWindows() {
  for (OsciWindow* w : Windows()) {
    if (w->record > 0) StoreBack(w);
    ::InvalidateRect(w->hwnd, nullptr, TRUE);
  }
}

void SetOsciDisplayKind(LONG kind) {
  if (!GetLastOsciSettings() || kind < 0 || kind > 4) return;
  SetLastOsciMode(kind);
  RefreshOsciWindows();
}

void ResetOsciSettings() {
  if (!gLast) return;
  OsciSettings& s = gLast->settings();
  const OsciSettings kept = s;
  s = DefaultOsciSettings(gLast->record);
  s.OsciType = 2;
  s.Left = kept.Left;
  s.Top = kept.Top;
  s.Right = kept.Right;
  s.Bottom = kept.Bottom;
  RefreshOsciWindows();
}

bool OpenNewOsciWindow() {
  // The lowest free number; a fourth playback window is refused.
  int record = -1;
  for (int i = 0; i < 3 && record < 0; ++i)
    if (!RecordOpen(i)) record = i;
  if (record < 0) {
    RefuseMoreWindows();
    return false;
  }
  RECT r{40, 40, 300, 160};
  const RECT* place = nullptr;
  if (gLast && record > 0) {
    ::GetWindowRect(gLast->hwnd, &r);
    ::OffsetRect(&r, 15, 15);
    place = &r;
  }
  OsciWindow* w = OpenWindow(record, place, PickOsciMode());
  if (!w) return false;
  ::InvalidateRect(w->hwnd, nullptr, TRUE);
  return true;
}

LONG PickOsciMode() {
  bool shown[5] = {};
  int playback = 0;
  for (OsciWindow* w : Windows())
    if (w->kind == OSCI_KIND_PLAYBACK) {
      ++playback;
      if (w->display.mode >= 0 && w->display.mode <= 4) shown[w->display.mode] = true;
    }
  const LONG first = gRecords[0].OsciType;
  if (playback == 0 && first >= 0 && first <= 4) return first;
  for (LONG mode : {2, 3, 1, 0, 4})
    if (!shown[mode]) return mode;
  return first >= 0 && first <= 4 ? first : OSCI_MODE_PEAK;
}

namespace {

// A mode change: the peak meter is a narrow strip, the other modes need
// room; leaving or entering it resizes the window along its long side.
void SetOsciMode(OsciWindow* w, LONG mode) {
  OsciDisplay& d = w->display;
  const LONG old = d.mode;
  const bool wide = IsOsciLayoutWide(&d);
  w->settings().OsciType = mode;
  d.mode = mode;
  ResetOsciDisplay(&d, true);
  RECT r{};
  ::GetWindowRect(w->hwnd, &r);
  LONG width = r.right - r.left, height = r.bottom - r.top;
  if (old == OSCI_MODE_PEAK && mode != OSCI_MODE_PEAK) {
    if (wide && height < 200) {
      if (r.top >= 200) r.top = r.bottom - 200;
      height = 200;
    } else if (!wide && width < 200) {
      if (r.left >= 200) r.left = r.right - 200;
      width = 200;
    }
  } else if (mode == OSCI_MODE_PEAK && old != OSCI_MODE_PEAK) {
    if (wide && height > 90) {
      if (r.top >= 90) r.top = r.bottom - 90;
      height = 90;
    } else if (!wide && width > 100) {
      if (r.left >= 100) r.left = r.right - 100;
      width = 100;
    }
  }
  ::SetWindowPos(w->hwnd, nullptr, r.left, r.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (mode == OSCI_MODE_PHASE && old != OSCI_MODE_PHASE) SquareForPhase(w);
  ::InvalidateRect(w->hwnd, nullptr, TRUE);
  // Entering the peak meter resets both collectors fully.
  if (mode == OSCI_MODE_PEAK) {
    ResetOsciCollector(GetOsciCollector(OSCI_KIND_PLAYBACK), true);
    ResetOsciCollector(GetOsciCollector(OSCI_KIND_RECORD), true);
  }
}

}  // namespace

bool SetLastOsciMode(LONG mode) {
  if (!gLast || mode < 0 || mode > 4) return false;
  SetOsciMode(gLast, mode);
  return true;
}

bool CanOpenOsciWindow() {
  if (!gLast) return true;
  return CountKind(gLast->kind) < (gLast->kind == OSCI_KIND_RECORD ? 1 : 3);
}

LONG GetLastOsciKind() { return gLast ? gLast->kind : OSCI_KIND_RECORD; }

int ListOsciWindows(LONG kind, HWND* windows, OsciDisplay** displays, int max) {
  int n = 0;
  for (OsciWindow* w : Windows()) {
    if (w->kind != kind || n >= max) continue;
    windows[n] = w->hwnd;
    displays[n] = &w->display;
    ++n;
  }
  return n;
}

int CountOsciWindows(LONG kind) { return CountKind(kind); }

HWND OpenRecordOsci(HWND) {
  const std::vector<OsciWindow*> all = Windows();
  for (OsciWindow* w : all)
    if (w->kind == OSCI_KIND_RECORD) ::DestroyWindow(w->hwnd);
  OsciWindow* w = OpenWindow(3, nullptr, OSCI_MODE_PEAK);
  if (!w) return nullptr;
  if (gRecords[3].OsciType == -1) {
    w->settings().OsciFlags |= OSCI_FLAG_VALUES;
    w->settings().OsciFlags &= ~OSCI_FLAG_RMS;
  }
  ::InvalidateRect(w->hwnd, nullptr, TRUE);
  return w->hwnd;
}

HWND OpenOwnedOsci(HWND owner, LONG mode, const RECT& place) {
  if (!owner || mode < 0 || mode > 4) return nullptr;
  int record = -1;
  for (int i = 0; i < 3 && record < 0; ++i)
    if (!RecordOpen(i)) record = i;
  if (record < 0) {
    RefuseMoreWindows();
    return nullptr;
  }
  OsciWindow* w = OpenWindow(record, &place, mode, owner);
  if (!w) return nullptr;
  ::InvalidateRect(w->hwnd, nullptr, TRUE);
  return w->hwnd;
}

// "Master": the windows follow the active play unit again.
void SetVisualisationOutput(bool master) {
  if (master) SetVisualizedDevice(-1);
}
bool IsVisualisationOnMaster() { return GetVisualizedDeviceIndex() < 0; }

namespace {
constexpr const char* kCaptionFile = "vex_osci_caption.bmp";
constexpr int kCaptionBitmapId = 10;
}  // namespace

SkinBitmap* OsciCaptionBitmap() {
  if (SkinBitmap* b = FindSkinBitmap(kCaptionBitmapId)) return b->kind ? b : nullptr;
  // Looked for again while missing (the list is made anew at start-up); a
  // skin without it has no strip.
  SkinBitmap* b = LoadGlobalSkinBitmap(kCaptionFile, kCaptionBitmapId);
  return b && b->kind ? b : nullptr;
}

LONG OsciCaptionHeight() {
  const SkinBitmap* b = OsciCaptionBitmap();
  return b ? b->height : 0;
}

LONG OsciCaptionHit(LONG width, LONG x, LONG y) {
  if (y < 0 || y >= OsciCaptionHeight() || x < 0 || x >= width) return OSCI_CAPTION_NONE;
  if (x > width - kOsciCloseWidth) return OSCI_CAPTION_CLOSE;
  if (width > 46 && x <= kOsciSetupEnd) return OSCI_CAPTION_SETUP;
  if (width > 78 && x <= kOsciResetEnd) return OSCI_CAPTION_RESET;
  return OSCI_CAPTION_DRAG;
}

void AppendOsciDeviceItems(HMENU menu) {
  const LONG count = std::min<LONG>(GetWaveOutDeviceCount(), kMaxWaveDevices);
  for (LONG i = 0; i < count; ++i) {
    char name[kDeviceNameLength] = "", text[kDeviceNameLength + 16];
    GetWaveOutDeviceName(i, name, sizeof name);
    std::snprintf(text, sizeof text, "%2ld.  %s", static_cast<long>(i + 1), name);
    ::AppendMenu(menu, MF_STRING, kOsciDeviceFirst + static_cast<UINT>(i), text);
  }
}
