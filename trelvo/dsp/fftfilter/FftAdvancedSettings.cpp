/*
 * Builds, fills and runs a modeless settings window, with engineParams as the store behind its
 * controls. OpenFftAdvancedSettings registers the template, allocates a Window record and creates
 * the window; AdvancedProc then hands control notices to Command, which stores the value and
 * reports 1, 2 or 0 through the record's callback. ShowSettings goes the other way, from
 * engineParams to the controls, at creation and on each paint, so settings changed elsewhere show
 * up as well. Closing reports first and destroys afterwards, because destroying the window also
 * frees the record.
 */
#include "trelvo/dsp/fftfilter/FftAdvancedSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/spectral/SpectralParams.h"

// Set by OpenFftAdvancedSettings and cleared in Command once DestroyWindow has succeeded.
// WM_NCDESTROY leaves it alone, so code that destroys the window directly, as the filter dialog
// does when it closes, has to clear it itself.
SHORT g_FftAdvancedOpen = 0;

namespace {

// Command computes settings from some of these ids, so 353 to 355 and 375 to 377 have to stay
// consecutive and in this order: IDC_CH_BOTH gives 355 - 353 + 1 = 3. The ids of the filter
// precision and the curve numbers follow no sequence and are mapped one by one.
enum : int {
  IDD_ADVANCED = 222,
  IDC_PREC_NORMAL = 160,
  IDC_PREC_HIGH = 161,
  IDC_ACC_NOISE = 326,
  IDC_ACC_TONES = 327,
  IDC_CH_LEFT = 353,
  IDC_CH_RIGHT = 354,
  IDC_CH_BOTH = 355,
  IDC_TIME = 351,
  IDC_FP_LOW = 363,
  IDC_FP_NORMAL = 374,
  IDC_FP_HIGH = 373,
  IDC_RESOLUTION = 350,
  IDC_MAX_RANGE = 346,
  IDC_MIN_RANGE = 347,
  IDC_THRESHOLD = 337,
  IDC_GRID_OFF = 358,
  IDC_GRID_ON = 359,
  IDC_FIG_1 = 360,
  IDC_FIG_2 = 361,
  IDC_FIG_3 = 159,
  IDC_MORPH_1 = 375,
  IDC_MORPH_2 = 376,
  IDC_MORPH_3 = 377,
};

// What an open window needs to reach its opener. It is allocated in OpenFftAdvancedSettings, kept
// in DWLP_USER and deleted at WM_NCDESTROY, so nothing may use it after DestroyWindow. `changed`
// may be null; Notify then does nothing.
struct Window {
  HWND parent = nullptr;
  FftSettingsChanged changed = nullptr;
  bool mono = false;
};

void RegisterTemplate() { RegisterAdvancedSettingsTemplate(); }

}  // namespace

// The first call builds and registers the template and later calls return at once, so an opener
// can call this each time before it creates the window.
void RegisterAdvancedSettingsTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | tab;
    host::DialogResource d = host::MakeDialogResource(IDD_ADVANCED, "Advanced Settings",
                                                      DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                                      272, 164);
    d.items.push_back({"BUTTON", "Analysis Parameters", -1, 4, 2, 132, 100, group});
    d.items.push_back({"STATIC", "Analysis Precision", -1, 8, 12, 62, 8, label});
    // WS_GROUP on the first radio of a set ends the set before it, so an automatic radio button
    // clears only its own neighbours. Without the flag on "Noise", choosing it would also clear
    // "Normal" in the row above.
    d.items.push_back({"BUTTON", "Normal", IDC_PREC_NORMAL, 70, 12, 34, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "High", IDC_PREC_HIGH, 106, 12, 26, 10, radio});
    d.items.push_back({"STATIC", "Analysis Accuracy", -1, 8, 26, 62, 8, label});
    d.items.push_back({"BUTTON", "Noise", IDC_ACC_NOISE, 70, 26, 32, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Tones", IDC_ACC_TONES, 103, 26, 31, 10, radio});
    d.items.push_back({"STATIC", "Channels", -1, 10, 40, 36, 8, label});
    d.items.push_back({"BUTTON", "Left ", IDC_CH_LEFT, 46, 40, 28, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Right ", IDC_CH_RIGHT, 74, 40, 30, 10, radio});
    d.items.push_back({"BUTTON", "Both", IDC_CH_BOTH, 104, 40, 28, 10, radio});
    d.items.push_back({"STATIC", "Analysis Time (s)", -1, 10, 56, 60, 8, label});
    // The height of 120 covers the list that drops down, not just the closed box.
    d.items.push_back({"COMBOBOX", "", IDC_TIME, 72, 54, 40, 120, CBS_DROPDOWN | WS_VSCROLL | tab | WS_GROUP});
    d.items.push_back({"STATIC", "Resolution", -1, 10, 74, 60, 8, label});
    d.items.push_back({"COMBOBOX", "", IDC_RESOLUTION, 72, 72, 50, 120, CBS_DROPDOWNLIST | WS_VSCROLL | tab});
    d.items.push_back({"BUTTON", "Filter Parameters", -1, 138, 2, 130, 40, group});
    d.items.push_back({"STATIC", "Precision", -1, 144, 14, 34, 8, label});
    d.items.push_back({"BUTTON", "Low", IDC_FP_LOW, 174, 14, 26, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Normal", IDC_FP_NORMAL, 200, 14, 36, 10, radio});
    d.items.push_back({"BUTTON", "High", IDC_FP_HIGH, 238, 14, 28, 10, radio});
    d.items.push_back({"BUTTON", "Draw Settings", -1, 138, 44, 130, 84, group});
    d.items.push_back({"STATIC", "max. Range (dB)", -1, 144, 56, 60, 8, label});
    d.items.push_back({"EDIT", "", IDC_MAX_RANGE, 210, 54, 40, 12, edit | WS_GROUP});
    d.items.push_back({"STATIC", "min. Range (dB)", -1, 144, 70, 60, 8, label});
    d.items.push_back({"EDIT", "", IDC_MIN_RANGE, 210, 68, 40, 12, edit});
    d.items.push_back({"STATIC", "Threshold (dB)", -1, 144, 84, 60, 8, label});
    d.items.push_back({"EDIT", "", IDC_THRESHOLD, 210, 82, 40, 12, edit});
    d.items.push_back({"STATIC", "Draw Grid", -1, 144, 98, 50, 8, label});
    d.items.push_back({"BUTTON", "Off", IDC_GRID_OFF, 200, 98, 26, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "On", IDC_GRID_ON, 228, 98, 26, 10, radio});
    d.items.push_back({"STATIC", "Curve numbers", -1, 144, 112, 50, 8, label});
    d.items.push_back({"BUTTON", "1", IDC_FIG_1, 200, 112, 18, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "2", IDC_FIG_2, 220, 112, 18, 10, radio});
    d.items.push_back({"BUTTON", "3", IDC_FIG_3, 240, 112, 18, 10, radio});
    d.items.push_back({"BUTTON", "Dynamic Filter Mode", -1, 4, 104, 132, 38, group});
    d.items.push_back({"BUTTON", "1", IDC_MORPH_1, 10, 116, 18, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "2", IDC_MORPH_2, 50, 116, 18, 10, radio});
    d.items.push_back({"BUTTON", "3", IDC_MORPH_3, 96, 116, 18, 10, radio});
    d.items.push_back({"STATIC", "Direct", -1, 10, 128, 36, 8, label});
    d.items.push_back({"STATIC", "Circle/Direct", -1, 40, 128, 50, 8, label});
    d.items.push_back({"STATIC", "Circle", -1, 96, 128, 30, 8, label});
    // The button carries IDCANCEL, the id that WM_CLOSE passes to Command too, so both ways of
    // closing run the same branch.
    d.items.push_back({"BUTTON", "&Close", IDCANCEL, 210, 144, 56, 14, BS_PUSHBUTTON | tab | WS_GROUP});
    host::RegisterDialog(nullptr, d);
  });
}

namespace {

// Writing an edit field's text raises EN_CHANGE, which comes back through EditChanged and notifies
// the dialog. Comparing first keeps the repeated calls from WM_PAINT from setting that off, and
// from moving the caret while someone types.
void SetTextIfOther(HWND dialog, int id, long value) {
  char now[32] = "", want[32];
  GetDlgItemText(dialog, id, now, sizeof now);
  std::snprintf(want, sizeof want, "%ld", value);
  if (std::strcmp(now, want) != 0) SetDlgItemText(dialog, id, want);
}

// Writes the settings back into the controls (check marks only set).
void ShowSettings(HWND dialog) {
  const SpectralParams& p = engineParams;
  SetTextIfOther(dialog, IDC_THRESHOLD, p.Threshold);
  SetTextIfOther(dialog, IDC_MAX_RANGE, p.Max_Range);
  SetTextIfOther(dialog, IDC_MIN_RANGE, p.Min_Range);
  // The entry is the number of doublings above 256: 2048 = 256 << 3 selects entry 3. A size that
  // matches none of the eight leaves -1, which clears the combo box's selection.
  int index = -1;
  for (int i = 0; i < 8; ++i)
    if (p.Resolution == (256 << i)) index = i;
  SendDlgItemMessage(dialog, IDC_RESOLUTION, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // Entry 0 reads "1", so the entry is the number of seconds minus one.
  SendDlgItemMessage(dialog, IDC_TIME, CB_SETCURSEL, static_cast<WPARAM>(p.Anal_Frames - 1), 0);
  auto check = [&](int id, bool on) {
    if (on) CheckDlgButton(dialog, id, BST_CHECKED);
  };
  check(IDC_ACC_NOISE, p.Analyse_Accuracy == 1);
  check(IDC_ACC_TONES, p.Analyse_Accuracy == 2);
  check(IDC_PREC_NORMAL, p.Analyse_Precision == 0);
  check(IDC_PREC_HIGH, p.Analyse_Precision == 1);
  check(IDC_MORPH_1, p.Morph_Mode == 1);
  check(IDC_MORPH_2, p.Morph_Mode == 2);
  check(IDC_MORPH_3, p.Morph_Mode == 3);
  // The stored numbers do not rise with the precision: Low is 8, Normal 3 and High 4. Command
  // writes the same mapping, so the two places must change together.
  check(IDC_FP_LOW, p.Filter_Precision == 8);
  check(IDC_FP_NORMAL, p.Filter_Precision == 3);
  check(IDC_FP_HIGH, p.Filter_Precision == 4);
  check(IDC_CH_LEFT, p.Channels == 1);
  check(IDC_CH_RIGHT, p.Channels == 2);
  check(IDC_CH_BOTH, p.Channels == 3);
  check(IDC_GRID_OFF, p.Gitter == 1);
  check(IDC_GRID_ON, p.Gitter == 2);
  check(IDC_FIG_1, p.Number_Figures == 1);
  check(IDC_FIG_2, p.Number_Figures == 2);
  check(IDC_FIG_3, p.Number_Figures == 3);
}

// The callback runs before this returns, and the filter dialog's handler may carry out a whole new
// analysis in it.
void Notify(Window* w, int what) {
  if (w && w->changed) w->changed(w->parent, what);
}

// Runs on each change of the text, so half-typed values are stored too: an empty field or a lone
// minus sign counts as 0. A value outside the limits is written back as the held one, 300 as 100
// for the threshold. That raises EN_CHANGE again, but the second pass is within the limits, so the
// nesting ends there.
void EditChanged(HWND dialog, Window* w, int id) {
  char text[11] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  bool clamped = false;
  const int16_t v = AdvancedFieldValue(id, text, &clamped);
  switch (id) {
    case IDC_THRESHOLD: engineParams.Threshold = v; break;
    case IDC_MAX_RANGE: engineParams.Max_Range = v; break;
    case IDC_MIN_RANGE: engineParams.Min_Range = v; break;
    default: return;
  }
  if (clamped) SetDlgItemInt(dialog, id, static_cast<UINT>(static_cast<int>(v)), TRUE);
  // The threshold is only stored; the two dB ranges are also reported as a drawing change.
  if (id != IDC_THRESHOLD) Notify(w, 2);
}

// Stores first and notifies last, so that the callback already sees the new setting. `follow`
// stays 0 for the filter precision and the dynamic filter mode, which are stored without a notice.
void Command(HWND dialog, Window* w, int id, int code) {
  SpectralParams& p = engineParams;
  int follow = 0;
  switch (id) {
    case IDC_PREC_NORMAL: p.Analyse_Precision = 0; follow = 1; break;
    case IDC_PREC_HIGH: p.Analyse_Precision = 1; follow = 1; break;
    case IDC_ACC_NOISE: p.Analyse_Accuracy = 1; follow = 1; break;
    case IDC_ACC_TONES: p.Analyse_Accuracy = 2; follow = 1; break;
    case IDC_CH_LEFT:
    case IDC_CH_RIGHT:
    case IDC_CH_BOTH: p.Channels = static_cast<int16_t>(id - IDC_CH_LEFT + 1); follow = 1; break;
    case IDC_FP_LOW: p.Filter_Precision = 8; break;
    case IDC_FP_NORMAL: p.Filter_Precision = 3; break;
    case IDC_FP_HIGH: p.Filter_Precision = 4; break;
    case IDC_GRID_OFF: p.Gitter = 1; follow = 2; break;
    case IDC_GRID_ON: p.Gitter = 2; follow = 2; break;
    case IDC_FIG_1: p.Number_Figures = 1; follow = 2; break;
    case IDC_FIG_2: p.Number_Figures = 2; follow = 2; break;
    case IDC_FIG_3: p.Number_Figures = 3; follow = 2; break;
    case IDC_MORPH_1:
    case IDC_MORPH_2:
    case IDC_MORPH_3: p.Morph_Mode = static_cast<int16_t>(id - IDC_MORPH_1 + 1); break;
    case IDC_RESOLUTION:
      if (code == CBN_SELCHANGE) {
        const LRESULT i = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives -1 when nothing is selected, and the bounds keep the shift within the
        // eight listed sizes. The index and the size are stored as a pair and have to agree: entry
        // 3 goes with 2048.
        if (i >= 0 && i < 8) {
          engineState.resolutionIndex = static_cast<int16_t>(i);
          p.Resolution = 256 << i;
          // Planned here, so that a running preview never plans the new size.
          PrepareFftSize(p.Resolution);
          follow = 1;
        }
      }
      break;
    case IDC_TIME:
      if (code == CBN_SELCHANGE) {
        const LRESULT i = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
        if (i >= 0) {
          p.Anal_Frames = static_cast<int16_t>(i + 1);
          follow = 1;
        }
      }
      break;
    case IDC_THRESHOLD:
    case IDC_MAX_RANGE:
    case IDC_MIN_RANGE:
      if (code == EN_CHANGE) EditChanged(dialog, w, id);
      return;
    case IDCANCEL:
      // The order matters: DestroyWindow deletes `w` through WM_NCDESTROY, so the callback has to
      // be made before it. With the flag at 0 a further close request does nothing.
      if (g_FftAdvancedOpen == 1) {
        Notify(w, 0);
        if (DestroyWindow(dialog)) g_FftAdvancedOpen = 0;
      }
      return;
    default: return;
  }
  if (follow) Notify(w, follow);
}

INT_PTR CALLBACK AdvancedProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      // The pointer read at the top is still null for this message; the record arrives as
      // CreateDialogParam's last argument.
      w = reinterpret_cast<Window*>(lParam);
      for (int i = 1; i <= 60; ++i) {
        const std::string t = std::to_string(i);
        SendDlgItemMessage(dialog, IDC_TIME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
      }
      for (int i = 0; i < 8; ++i) {
        const std::string t = std::to_string(256 << i);
        SendDlgItemMessage(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
      }
      // With a single channel there is nothing to choose, so the three radios are greyed, though
      // ShowSettings still marks the stored choice.
      if (w->mono)
        for (int id : {IDC_CH_LEFT, IDC_CH_RIGHT, IDC_CH_BOTH}) EnableWindow(GetDlgItem(dialog, id), FALSE);
      ShowSettings(dialog);
      return TRUE;
    }
    case WM_PAINT: {
      // The pair does nothing but validate the window; without it Windows would send WM_PAINT
      // again and again.
      PAINTSTRUCT ps;
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      ShowSettings(dialog);
      return TRUE;
    }
    case WM_COMMAND: Command(dialog, w, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_CLOSE: Command(dialog, w, IDCANCEL, 0); return TRUE;
    case WM_NCDESTROY: delete w; return FALSE;
    default: return FALSE;
  }
}

}  // namespace

// strtol stops at the first character that is no digit, so "12 dB" gives 12, and null or text
// without a number gives 0. Numbers too large for a long come back as its limit and are then held
// like others. Ids without a case keep the int16_t range, so the final cast loses nothing. For
// field 337 the text "150" returns 100 and sets *clamped to true.
int16_t AdvancedFieldValue(int id, const char* text, bool* clamped) {
  const long v = text ? std::strtol(text, nullptr, 10) : 0;
  long lo = -32768, hi = 32767;
  switch (id) {
    case IDC_THRESHOLD: lo = -200; hi = 100; break;
    case IDC_MAX_RANGE: lo = -50; hi = 200; break;
    case IDC_MIN_RANGE: lo = -200; hi = 0; break;
    default: break;
  }
  const long held = std::clamp(v, lo, hi);
  if (clamped) *clamped = held != v;
  return static_cast<int16_t>(held);
}

// WM_INITDIALOG has run by the time CreateDialogParam returns. Filling the edit fields there can
// already call `changed` with 2, before the caller has the window's handle, so the callback must
// not depend on it.
HWND OpenFftAdvancedSettings(HWND dialog, bool mono, FftSettingsChanged changed) {
  RegisterTemplate();
  auto* w = new Window{dialog, changed, mono};
  HWND h = CreateDialogParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_ADVANCED), dialog, AdvancedProc,
                             reinterpret_cast<LPARAM>(w));
  if (!h) {
    delete w;
    return nullptr;
  }
  g_FftAdvancedOpen = 1;
  return h;
}
