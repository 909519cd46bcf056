#include "trelvo/skin/OsciWindows.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/afx/Afx.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Profile.h"
#include "host/user/Menus.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/Profile.h"
#include "trelvo/settings/MenuConfig.h"

namespace {

constexpr const char* kClassName = "TrelvoVisualisation";

OsciSettings gRecords[kOsciRecords] = {DefaultOsciSettings(0), DefaultOsciSettings(1), DefaultOsciSettings(2),
                                       DefaultOsciSettings(3)};
bool gMaster = true;

// One open window: its record number and the copy it works on (record 0
// is the live one of playback window 1).
struct OsciWindow {
  HWND hwnd = nullptr;
  int record = 0;
  OsciSettings copy;
  OsciSettings& settings() { return record == 0 ? gRecords[0] : copy; }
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

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  ::MoveToEx(dc, x0, y0, nullptr);
  ::LineTo(dc, x1, y1);
}

// The window's face: its background, the grid and scale when asked for,
// and the trace of its kind over a silent signal when nothing plays into
// it.
void Paint(HWND hwnd, HDC dc, const OsciSettings& s) {
  RECT c{};
  ::GetClientRect(hwnd, &c);
  HBRUSH back = ::CreateSolidBrush(s.OsciBackColor);
  ::FillRect(dc, &c, back);
  ::DeleteObject(back);
  const int width = (s.OsciFlags & OSCI_FLAG_BOLD) ? 2 : 1;
  const int w = c.right, h = c.bottom;
  const LONG kind = s.OsciType < 0 || s.OsciType > 4 ? 2 : s.OsciType;
  ::SetBkMode(dc, TRANSPARENT);
  if (s.OsciFlags & OSCI_FLAG_GRID) {
    HPEN grid = ::CreatePen(PS_DOT, 1, s.OsciGridColor);
    HGDIOBJ old = ::SelectObject(dc, grid);
    for (int i = 1; i < 4; ++i) {
      Line(dc, w * i / 4, 0, w * i / 4, h);
      Line(dc, 0, h * i / 4, w, h * i / 4);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(grid);
    ::SetTextColor(dc, s.OsciGridColor);
    ::TextOut(dc, 4, 2, kOsciKindNames[kind], static_cast<int>(std::strlen(kOsciKindNames[kind])));
    if (kind >= 2) {
      char top[16], bottom[16];
      std::snprintf(top, sizeof top, "%+ld dB", static_cast<long>(s.OsciPeakMax));
      std::snprintf(bottom, sizeof bottom, "%ld dB", static_cast<long>(s.OsciPeakMin));
      ::TextOut(dc, w - 48, 2, top, static_cast<int>(std::strlen(top)));
      ::TextOut(dc, w - 48, h - 16, bottom, static_cast<int>(std::strlen(bottom)));
    }
  }
  HPEN trace = ::CreatePen(PS_SOLID, width, s.OsciWaveColor);
  HGDIOBJ old = ::SelectObject(dc, trace);
  switch (kind) {
    case 0: Line(dc, 0, h / 2, w, h / 2); break;
    case 1: ::Ellipse(dc, w / 2 - 2, h / 2 - 2, w / 2 + 3, h / 2 + 3); break;
    case 2: {
      // Two bars at the bottom of the scale: left and right.
      HBRUSH bar = ::CreateSolidBrush(s.OsciPeakColor0);
      const RECT left{w / 4 - 12, h - 8, w / 4 + 12, h - 4}, right{3 * w / 4 - 12, h - 8, 3 * w / 4 + 12, h - 4};
      ::FillRect(dc, &left, bar);
      ::FillRect(dc, &right, bar);
      ::DeleteObject(bar);
      break;
    }
    default: Line(dc, 0, h - 4, w, h - 4); break;
  }
  ::SelectObject(dc, old);
  ::DeleteObject(trace);
}

void ShowMenu(HWND hwnd, LPARAM lParam) {
  HMENU menu = ::CreatePopupMenu();
  auto item = [&](UINT id, const char* text) { ::AppendMenu(menu, MF_STRING, id, text); };
  auto separator = [&] { ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr); };
  item(33708, "Oscilloscope");
  item(33709, "Phase correlation");
  item(33710, "Peakmeter");
  item(33711, "Spectroscope");
  item(33719, "Spectrogram");
  separator();
  item(33712, "Bold");
  item(33713, "Show Grid");
  item(33731, "Gradient Colors");
  item(33735, "Logarithmic frequencies");
  item(33727, "Show Maximum of summarize frequency bands");
  item(33728, "Show Average of summarize frequency bands");
  item(33729, "Show Power of summarize frequency bands");
  separator();
  item(33736, "Show Left channel");
  item(33737, "Show Right channel");
  item(33738, "Show Left + Right");
  item(33739, "Show Left - Right");
  separator();
  item(33718, "0 dB Max ");
  item(33714, "6 dB Max");
  item(33884, "-10 dB Min ");
  item(33715, "-30 dB Min ");
  item(33716, "-60 dB Min ");
  item(33717, "-90 dB Min");
  separator();
  item(33836, "Show Peakmeter Values");
  item(33855, "Show RMS");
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
  item(33732, "Fast");
  item(33733, "Medium");
  item(33734, "Slow");
  item(33862, "Update interval...");
  item(33863, "Frequency bands...");
  separator();
  item(32995, "Oscilloscope Gr&id...");
  item(32996, "&Oscilloscope Background...");
  item(32997, "Oscilloscope W&ave Color...");
  item(33856, "Peak color top...");
  item(33857, "Peak color mid...");
  item(33858, "Peak color bottom...");
  item(33894, "RMS color...");
  separator();
  item(33868, "Master");
  item(33838, "Open new Visualization");
  item(33837, "Reset all");
  item(33859, "Load Setup...");
  item(33860, "Save Setup...");
  // The setups of the preset folder, to load with one pick.
  if (!FxPresetName("vis", 0).empty()) {
    separator();
    AppendFxPresets(menu, "vis");
    g_PopupListMode = 5;
  }
  ApplyMenuConfig(menu);
  POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  ::ClientToScreen(hwnd, &at);
  // The main frame handles the picks on the settings of this window.
  if (CWnd* frame = AfxGetMainWnd()) frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_LEFTALIGN, at.x, at.y, 0, GetMainFrameWindow(), nullptr);
  ::DestroyMenu(menu);
}

LRESULT CALLBACK OsciProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  OsciWindow* w = WindowOf(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      if (w) Paint(hwnd, dc, w->settings());
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_ACTIVATE:
      if (w && LOWORD(wParam) != WA_INACTIVE) gLast = w;
      break;
    case WM_MOUSEACTIVATE:
      if (w) gLast = w;
      break;
    case WM_RBUTTONDOWN:
      if (w) {
        gLast = w;
        ShowMenu(hwnd, lParam);
      }
      return 0;
    case WM_SIZE: ::InvalidateRect(hwnd, nullptr, TRUE); break;
    case WM_CLOSE: ::DestroyWindow(hwnd); return 0;
    case WM_DESTROY:
      if (w) {
        StoreBack(w);
        auto& all = Windows();
        for (size_t i = 0; i < all.size(); ++i)
          if (all[i] == w) all.erase(all.begin() + static_cast<long>(i));
        if (gLast == w) gLast = all.empty() ? nullptr : all.back();
        delete w;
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

// A window for a record at the given place (its stored one when null).
OsciWindow* OpenWindow(int record, const RECT* place) {
  RegisterWindowClass();
  auto* w = new OsciWindow;
  w->record = record;
  w->copy = gRecords[record];
  OsciSettings& s = w->settings();
  if (s.OsciType < 0) s.OsciType = 2;
  RECT r = place ? *place : RECT{s.Left, s.Top, s.Right, s.Bottom};
  if (r.right - r.left < 80 || r.bottom - r.top < 50) r = {40, 40, 300, 160};
  Windows().push_back(w);
  char title[64];
  std::snprintf(title, sizeof title, "Visualization %d", record + 1);
  HWND owner = GetMainFrameWindow();
  w->hwnd = ::CreateWindowEx(WS_EX_TOOLWINDOW, kClassName, title,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, owner, nullptr, ::GetModuleHandle(nullptr), nullptr);
  if (!w->hwnd) {
    Windows().pop_back();
    delete w;
    return nullptr;
  }
  gLast = w;
  ::UpdateWindow(w->hwnd);
  return w;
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
  if (Windows().empty() && openOne) OpenWindow(0, nullptr);
  return !Windows().empty();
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
  for (OsciWindow* w : all) ::DestroyWindow(w->hwnd);
}

bool HasActiveOsciWindow() { return !Windows().empty(); }
int CountOsciWindows() { return static_cast<int>(Windows().size()); }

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
    if (w->record > 0) gRecords[w->record] = w->copy;
    ::InvalidateRect(w->hwnd, nullptr, TRUE);
  }
}

void SetOsciDisplayKind(LONG kind) {
  OsciSettings* s = GetLastOsciSettings();
  if (!s || kind < 0 || kind > 4) return;
  s->OsciType = kind;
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
  // The first record without a window, else another view of the last.
  int record = -1;
  for (int i = 0; i < 3 && record < 0; ++i)
    if (!RecordOpen(i)) record = i;
  if (record < 0) record = 2;
  RECT r{40, 40, 300, 160};
  if (gLast) {
    ::GetWindowRect(gLast->hwnd, &r);
    ::OffsetRect(&r, 15, 15);
  }
  const OsciSettings from = gLast ? gLast->settings() : gRecords[record];
  OsciWindow* w = OpenWindow(record, &r);
  if (!w) return false;
  if (record > 0) w->copy = from;
  ::InvalidateRect(w->hwnd, nullptr, TRUE);
  return true;
}

void SetVisualisationOutput(bool master) { gMaster = master; }
bool IsVisualisationOnMaster() { return gMaster; }
