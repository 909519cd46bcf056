/*
 * Runs a modeless window that edits the cache sizes for four classes of track counts, the read
 * size and the cache options, and works out default sizes from the physical memory. The controls
 * write to g_Settings at once, so nothing is left to confirm: IDOK and IDCANCEL both just close
 * the window. gDialog holds the one open window; WM_INITDIALOG sets it, WM_DESTROY clears it, and
 * toggling, the open query and the Escape handling go by it. gLargest bounds the size indexes, so
 * it has to be set before the window opens if Init is to clamp to the right limit.
 */
#include "trelvo/engine/CacheDialog.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "host/kernel/Memory.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

constexpr LONG kMaxIndex = 14;
// WS_VISIBLE is left out: the window stays hidden while Init places and fills it, and
// ToggleCacheDialog shows it afterwards.
constexpr DWORD kModeless = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kVisible = WS_VISIBLE;

struct ClassControls {
  int field, minus, plus, mark;
};
// The row number is the class number: CacheClassOf returns it and g_Settings.CacheMem is indexed
// by it, so the rows must keep this order.
constexpr ClassControls kClasses[4] = {
    {IDC_CACHE_SIZE_8, IDC_CACHE_MINUS_8, IDC_CACHE_PLUS_8, IDC_CACHE_MARK_8},
    {IDC_CACHE_SIZE_16, IDC_CACHE_MINUS_16, IDC_CACHE_PLUS_16, IDC_CACHE_MARK_16},
    {IDC_CACHE_SIZE_32, IDC_CACHE_MINUS_32, IDC_CACHE_PLUS_32, IDC_CACHE_MARK_32},
    {IDC_CACHE_SIZE_64, IDC_CACHE_MINUS_64, IDC_CACHE_PLUS_64, IDC_CACHE_MARK_64},
};

LONG gLargest = kMaxIndex;
HWND gDialog = nullptr;
// -1 means that no position is stored yet, and Place then picks one from the main frame.
LONG gLeft = -1;
LONG gTop = -1;

host::DialogResource CacheTemplate() {
  // Each field and box as wide as its longest text; Close (and Escape) ends
  // the window, which has no other way out without a window manager.
  host::DialogResource d = host::MakeDialogResource(IDD_CACHE_SETTINGS, "Velorin settings", kModeless, 290, 146);
  const DWORD label = SS_LEFT | kVisible;
  const DWORD field = ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | kVisible;
  const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | kVisible;
  const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | kVisible;
  const char* labels[4] = {"up to 8 Tracks:", "up to 16 Tracks:", "up to 32 Tracks:", "over 32 Tracks:"};
  d.items = {{"BUTTON", "Cache Size for Tracks In Use", -1, 5, 5, 136, 82, BS_GROUPBOX | kVisible}};
  for (int i = 0; i < 4; ++i) {
    const short y = static_cast<short>(18 + 16 * i);
    // The marks start hidden; ShowMarker turns on the one of the class in use.
    d.items.push_back({"STATIC", ">", kClasses[i].mark, 8, y, 6, 10, label & ~static_cast<DWORD>(kVisible)});
    d.items.push_back({"STATIC", labels[i], -1, 15, y, 57, 10, label});
    d.items.push_back({"EDIT", "", kClasses[i].field, 73, static_cast<short>(y - 2), 38, 12, field});
    d.items.push_back({"BUTTON", "-", kClasses[i].minus, 114, static_cast<short>(y - 2), 11, 12, button});
    d.items.push_back({"BUTTON", "+", kClasses[i].plus, 126, static_cast<short>(y - 2), 11, 12, button});
  }
  d.items.push_back({"BUTTON", "Velorin Options", -1, 146, 5, 139, 116, BS_GROUPBOX | kVisible});
  d.items.push_back({"STATIC", "HD read size:", -1, 151, 18, 60, 10, label});
  d.items.push_back({"STATIC", "100 %", IDC_CACHE_READ_PERCENT, 216, 18, 40, 10, label});
  d.items.push_back({"STATIC", "Best disk performance", -1, 151, 30, 128, 10, label});
  d.items.push_back({TRACKBAR_CLASS, "", IDC_CACHE_READ_SLIDER, 151, 42, 128, 16,
                     TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP | kVisible});
  d.items.push_back({"STATIC", "Best playback stability", -1, 151, 60, 128, 10, label});
  d.items.push_back({"BUTTON", "Optimize scrubbing and play start", IDC_CACHE_OPTIMISE, 151, 76, 130, 10, check});
  d.items.push_back({"BUTTON", "Preload file cache", IDC_CACHE_PRELOAD, 151, 90, 130, 10, check});
  d.items.push_back({"BUTTON", "Show cached area while play", IDC_CACHE_SHOW_AREA, 151, 104, 130, 10,
                     BS_AUTOCHECKBOX | WS_DISABLED});
  d.items.push_back({"BUTTON", "Close", IDCANCEL, 235, 127, 50, 14, button});
  return d;
}

void EnsureTemplate() {
  static std::once_flag once;
  std::call_once(once, [] { host::RegisterDialog(nullptr, CacheTemplate()); });
}

// Index 0 and below read "cache off"; other indexes are turned into megabytes by
// CacheSizeMegabytes.
void ShowSize(HWND d, int cls) {
  const LONG index = g_Settings.CacheMem[cls];
  char text[32];
  if (index <= 0)
    std::snprintf(text, sizeof text, "%s", "cache off");
  else
    std::snprintf(text, sizeof text, "%d MB", static_cast<int>(CacheSizeMegabytes(index)));
  SetDlgItemText(d, kClasses[cls].field, text);
}

void ShowPercent(HWND d) {
  char text[32];
  std::snprintf(text, sizeof text, "%d %%", static_cast<int>(g_Settings.CacheReadPageValue));
  SetDlgItemText(d, IDC_CACHE_READ_PERCENT, text);
}

// A cls that matches no row, such as -1, hides all four marks.
void ShowMarker(HWND d, int cls) {
  for (int i = 0; i < 4; ++i) ShowWindow(GetDlgItem(d, kClasses[i].mark), i == cls ? SW_SHOW : SW_HIDE);
}

void SetOption(DWORD bit, bool on) {
  g_Settings.ProgramOptions = on ? (g_Settings.ProgramOptions | bit) : (g_Settings.ProgramOptions & ~bit);
}

// Takes the stored position only if it is not negative and lies at least 100 pixels inside the
// frame's right and bottom edges. Otherwise the window goes near the frame's lower right corner: a
// frame ending at 1280, 1024 gives 770, 794. Without a main frame the window is not moved.
void Place(HWND d) {
  RECT self{}, frame{};
  GetWindowRect(d, &self);
  const LONG w = self.right - self.left, h = self.bottom - self.top;
  HWND main = GetMainFrameWindow();
  if (!main || !GetWindowRect(main, &frame)) return;
  LONG x, y;
  if (gLeft >= 0 && gTop >= 0 && gLeft <= frame.right - 100 && gTop <= frame.bottom - 100) {
    x = gLeft;
    y = gTop;
  } else {
    x = std::max<LONG>(0, frame.right - 510);
    y = std::max<LONG>(0, frame.bottom - 230);
  }
  MoveWindow(d, x, y, w, h, FALSE);
}

void Init(HWND d) {
  gDialog = d;
  Place(d);
  SendDlgItemMessage(d, IDC_CACHE_READ_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(0, 5));
  // Slider positions 0 to 5 stand for 100 % down to 50 % in steps of 10, so 80 % sits at position
  // 2. A stored value outside that range moves only the slider to its end; the setting itself
  // stays.
  SendDlgItemMessage(d, IDC_CACHE_READ_SLIDER, TBM_SETPOS, TRUE,
                     std::clamp<LONG>((100 - g_Settings.CacheReadPageValue) / 10, 0, 5));
  ShowPercent(d);
  for (int i = 0; i < 4; ++i) {
    // The clamp is written back: with a limit of 9, opening the window turns a stored index of 12
    // into 9.
    g_Settings.CacheMem[i] = std::clamp<LONG>(g_Settings.CacheMem[i], 0, gLargest);
    ShowSize(d, i);
  }
  const DWORD o = g_Settings.ProgramOptions;
  CheckDlgButton(d, IDC_CACHE_OPTIMISE, (o & CACHE_OPTIMISE_SCRUBBING) ? BST_CHECKED : BST_UNCHECKED);
  // The option bit says "no preload", so the box shows its inverse; OnCommand inverts it again
  // when storing.
  CheckDlgButton(d, IDC_CACHE_PRELOAD, (o & CACHE_NO_PRELOAD_FILE_CACHE) ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(d, IDC_CACHE_SHOW_AREA, (o & CACHE_SHOW_CACHED_AREA) ? BST_CHECKED : BST_UNCHECKED);
  ShowWindow(GetDlgItem(d, IDC_CACHE_SHOW_AREA), SW_HIDE);
  ShowMarker(d, -1);
}

// The position has to be read before DestroyWindow, which also clears gDialog through WM_DESTROY.
void Close(HWND d) {
  RECT r{};
  if (GetWindowRect(d, &r)) {
    gLeft = r.left;
    gTop = r.top;
  }
  DestroyWindow(d);
}

void Step(HWND d, int cls, LONG delta) {
  LONG& index = g_Settings.CacheMem[cls];
  index = std::clamp<LONG>(index + delta, 0, gLargest);
  ShowSize(d, cls);
  ForgetCachePreloadTime();
  // Moves the focus off the button, so that a following Space does not press it again.
  SetFocus(GetDlgItem(d, IDC_CACHE_READ_SLIDER));
}

void OnCommand(HWND d, int id) {
  for (int i = 0; i < 4; ++i) {
    if (id == kClasses[i].minus) return Step(d, i, -1);
    if (id == kClasses[i].plus) return Step(d, i, 1);
  }
  switch (id) {
    case IDC_CACHE_PRELOAD: {
      const bool on = IsDlgButtonChecked(d, IDC_CACHE_PRELOAD) == BST_CHECKED;
      SetOption(CACHE_NO_PRELOAD_FILE_CACHE, !on);
      // The background fill stops for either state of the box; it starts again only if preloading
      // is on and a project is cached.
      StopCacheBackgroundFill();
      if (on && GetCachedProject()) RestartCacheAtCursor();
      return;
    }
    case IDC_CACHE_OPTIMISE:
      SetOption(CACHE_OPTIMISE_SCRUBBING, IsDlgButtonChecked(d, IDC_CACHE_OPTIMISE) == BST_CHECKED);
      RecomputeCacheReadAhead();
      return;
    case IDC_CACHE_SHOW_AREA: {
      const bool on = IsDlgButtonChecked(d, IDC_CACHE_SHOW_AREA) == BST_CHECKED;
      SetOption(CACHE_SHOW_CACHED_AREA, on);
      // Only switching off during playback asks for a repaint, which lets the project window drop
      // the area already drawn.
      if (!on && IsPlaying())
        if (ProjektInfo* p = GetCachedProject(); p && p->pi_Window) InvalidateRect(p->pi_Window, nullptr, FALSE);
      return;
    }
    case IDCANCEL:
    case IDOK: Close(d); return;
    default: return;
  }
}

// The track count is measured anew at each activation, so the mark follows changes made while
// another window was active. It shows only for an active project of type PROJECT_VIP.
void OnActivate(HWND d, bool active) {
  if (!active) {
    ShowMarker(d, -1);
    return;
  }
  ProjektInfo* p = GetActiveProject();
  if (!p || p->pi_Type != PROJECT_VIP) {
    ShowMarker(d, -1);
    return;
  }
  ShowMarker(d, CacheClassOf(MeasureCacheTracks(p, 0)));
}

INT_PTR CALLBACK CacheDialogProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: Init(d); return TRUE;
    case WM_COMMAND: OnCommand(d, LOWORD(wParam)); return TRUE;
    case WM_HSCROLL: {
      // For a trackbar lParam carries the control's handle; scrolling from anything else is left
      // unhandled.
      if (reinterpret_cast<HWND>(lParam) != GetDlgItem(d, IDC_CACHE_READ_SLIDER)) return FALSE;
      const LONG position =
          std::clamp<LONG>(static_cast<LONG>(SendDlgItemMessage(d, IDC_CACHE_READ_SLIDER, TBM_GETPOS, 0, 0)), 0, 5);
      g_Settings.CacheReadPageValue = 100 - position * 10;
      RecomputeCacheReadAhead();
      ShowPercent(d);
      return TRUE;
    }
    case WM_ACTIVATE: OnActivate(d, LOWORD(wParam) != WA_INACTIVE); return FALSE;
    case WM_CHAR:
      // The space key runs the transport of the current project.
      if (wParam == ' ') {
        if (ProjektInfo* p = GetActiveProject()) MySpace(p, 0);
        return TRUE;
      }
      // Other characters go on to the main frame, so its keys keep working while this window has
      // the focus.
      if (HWND main = GetMainFrameWindow()) SendMessage(main, msg, wParam, lParam);
      return TRUE;
    case WM_CLOSE: Close(d); return TRUE;
    case WM_DESTROY:
      // Clears the handle however the window is destroyed, so a later toggle opens a new one.
      if (gDialog == d) gDialog = nullptr;
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

CacheDefaults ComputeCacheDefaults(ULONGLONG physicalBytes) {
  CacheDefaults c{};
  // Half the physical memory in megabytes, after adding 1/128 of it: 512 MB gives 516 / 2 = 258.
  const ULONGLONG want = (physicalBytes + physicalBytes / 128) / (2ULL * 1024 * 1024);
  // Stays at 14 if none of the indexes 0 to 13 reaches the wanted size.
  c.cd_Largest = kMaxIndex;
  for (LONG i = 0; i < kMaxIndex; ++i)
    if (static_cast<ULONGLONG>(CacheSizeMegabytes(i)) >= want) {
      c.cd_Largest = i;
      break;
    }
  c.cd_Sizes[0] = 0;
  // The classes step down by two indexes from the largest, stopping at 0: a largest index of 9
  // gives 0, 3, 5, 7, and one of 3 gives 0, 0, 0, 1.
  c.cd_Sizes[1] = std::max<LONG>(0, c.cd_Largest - 6);
  c.cd_Sizes[2] = std::max<LONG>(0, c.cd_Largest - 4);
  c.cd_Sizes[3] = std::max<LONG>(0, c.cd_Largest - 2);
  return c;
}

// Overwrites the user's four sizes and the read size, and sets the limit that Init and Step clamp
// to.
void ApplyCacheMemoryDefaults() {
  MEMORYSTATUS m{};
  m.dwLength = sizeof m;
  GlobalMemoryStatus(&m);
  const CacheDefaults c = ComputeCacheDefaults(m.dwTotalPhys);
  gLargest = c.cd_Largest;
  for (int i = 0; i < 4; ++i) g_Settings.CacheMem[i] = c.cd_Sizes[i];
  g_Settings.CacheReadPageValue = 80;
}

LONG GetLargestCacheIndex() { return gLargest; }
// Sizes already stored above a lowered limit stay until Init or Step clamps them.
void SetLargestCacheIndex(LONG index) { gLargest = std::clamp<LONG>(index, 0, kMaxIndex); }
// The upper bounds belong to the class: 8 tracks give class 0, 9 give class 1, 33 give class 3.
int CacheClassOf(LONG tracks) { return tracks <= 8 ? 0 : tracks <= 16 ? 1 : tracks <= 32 ? 2 : 3; }

void ToggleCacheDialog() {
  if (gDialog) {
    Close(gDialog);
    return;
  }
  EnsureTemplate();
  CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_CACHE_SETTINGS), GetMainFrameWindow(), CacheDialogProc, 0);
  // CreateDialogParam sends WM_INITDIALOG before it returns, so gDialog is already set here if the
  // window was created.
  if (gDialog) ShowWindow(gDialog, SW_SHOW);
}

bool IsCacheDialogOpen() { return gDialog != nullptr; }

// Takes Escape only when it is meant for the window or one of its children; true means the key is
// used up and its target window is gone.
bool CacheDialogPreTranslate(const MSG* m) {
  if (!gDialog || !m || m->message != WM_KEYDOWN || m->wParam != VK_ESCAPE) return false;
  if (m->hwnd != gDialog && !IsChild(gDialog, m->hwnd)) return false;
  Close(gDialog);
  return true;
}
HWND GetCacheDialog() { return gDialog; }
void GetCacheDialogPosition(LONG* left, LONG* top) {
  if (left) *left = gLeft;
  if (top) *top = gTop;
}
// Takes effect at the next opening; an open window is not moved, and closing it overwrites these
// values.
void SetCacheDialogPosition(LONG left, LONG top) {
  gLeft = left;
  gTop = top;
}
