/*
 * A modeless dialog edits a group of settings through raw pointers. Clicks and typing reach
 * AdvancedProc, Command writes through the pointers at once, and the opener's callback is told
 * which kind of value changed. Two builders fill the pointers, one from the program-wide noise
 * reduction globals and one from a denoiser context; a null pointer means that setting is skipped.
 * The open flag, owned by the opener, keeps a second window from being opened over the same
 * settings.
 */
#include "trelvo/dsp/noise/NrAdvancedSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/fftfilter/FftAdvancedSettings.h"
#include "trelvo/dsp/spectral/EffectGraph.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

SHORT g_NrAdvancedOpen = 0;

namespace {

enum : int {
  IDD_ADVANCED = 222,
  IDC_PREC_NORMAL = 160, IDC_PREC_HIGH = 161,
  IDC_ACC_NOISE = 326, IDC_ACC_TONES = 327,
  IDC_CH_LEFT = 353, IDC_CH_RIGHT = 354, IDC_CH_BOTH = 355,
  IDC_TIME = 351, IDC_RESOLUTION = 350,
  IDC_FP_LOW = 363, IDC_FP_NORMAL = 374, IDC_FP_HIGH = 373,
  IDC_MAX_RANGE = 346, IDC_MIN_RANGE = 347, IDC_THRESHOLD = 337,
  IDC_GRID_OFF = 358, IDC_GRID_ON = 359,
  IDC_FIG_1 = 360, IDC_FIG_2 = 361, IDC_FIG_3 = 159,
  IDC_MORPH_1 = 375, IDC_MORPH_2 = 376, IDC_MORPH_3 = 377,
};

// State of one open window, allocated by OpenNrAdvancedSettings and deleted at WM_NCDESTROY. It
// does not own what the pointers in f lead to: those settings and the open flag must outlive the
// window.
struct Window {
  HWND parent = nullptr;
  NrAdvancedFields f;
  bool mono = false;
  NrSettingsChanged changed = nullptr;
};

void Notify(Window* w, int what) {
  if (w && w->changed) w->changed(w->parent, what);
}

template <typename T>
void Store(T* field, long value) {
  if (field) *field = static_cast<T>(value);
}

// Setting the text of an edit control makes it send EN_CHANGE, which stores and notifies again.
// Comparing first keeps ShowSettings, which also runs at each repaint, from feeding that loop and
// from moving the caret while the user types.
void SetTextIfOther(HWND dialog, int id, const int16_t* value) {
  if (!value) return;
  char now[32] = "", want[32];
  GetDlgItemText(dialog, id, now, sizeof now);
  std::snprintf(want, sizeof want, "%d", static_cast<int>(*value));
  if (std::strcmp(now, want) != 0) SetDlgItemText(dialog, id, want);
}

// Every setting back into its control; check marks are only set.
void ShowSettings(HWND dialog, const NrAdvancedFields& f) {
  SetTextIfOther(dialog, IDC_THRESHOLD, f.Threshold);
  SetTextIfOther(dialog, IDC_MAX_RANGE, f.Max_Range);
  SetTextIfOther(dialog, IDC_MIN_RANGE, f.Min_Range);
  if (f.Resolution) {
    // The list holds 256 << i, so 2048 is found at i = 3. A size that is not in the list leaves
    // -1, which CB_SETCURSEL takes as "no selection".
    int index = -1;
    for (int i = 0; i < 8; ++i)
      if (*f.Resolution == (256 << i)) index = i;
    SendDlgItemMessage(dialog, IDC_RESOLUTION, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  // The list starts at 1 frame, so a stored 12 selects index 11.
  if (f.Anal_Frames) SendDlgItemMessage(dialog, IDC_TIME, CB_SETCURSEL, static_cast<WPARAM>(*f.Anal_Frames - 1), 0);
  auto check = [&](int id, const auto* field, long value) {
    if (field && *field == value) CheckDlgButton(dialog, id, BST_CHECKED);
  };
  check(IDC_ACC_NOISE, f.Analyse_Accuracy, 1);
  check(IDC_ACC_TONES, f.Analyse_Accuracy, 2);
  check(IDC_PREC_NORMAL, f.Analyse_Precision, 0);
  check(IDC_PREC_HIGH, f.Analyse_Precision, 1);
  check(IDC_MORPH_1, f.Morph_Mode, 1);
  check(IDC_MORPH_2, f.Morph_Mode, 2);
  check(IDC_MORPH_3, f.Morph_Mode, 3);
  check(IDC_FP_LOW, f.Filter_Precision, 3);
  check(IDC_FP_NORMAL, f.Filter_Precision, 4);
  check(IDC_FP_HIGH, f.Filter_Precision, 8);
  check(IDC_CH_LEFT, f.Channels, 1);
  check(IDC_CH_RIGHT, f.Channels, 2);
  check(IDC_CH_BOTH, f.Channels, 3);
  check(IDC_GRID_OFF, f.Gitter, 1);
  check(IDC_GRID_ON, f.Gitter, 2);
  check(IDC_FIG_1, f.Number_Figures, 1);
  check(IDC_FIG_2, f.Number_Figures, 2);
  check(IDC_FIG_3, f.Number_Figures, 3);
}

// Runs at each keystroke, so half-typed text is stored too: an emptied field stores 0 and the next
// repaint shows "0". A new threshold is stored without a notification, while the two range limits
// ask the parent to redraw.
void EditChanged(HWND dialog, Window* w, int id) {
  char text[11] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  const int16_t v = NrFieldValue(text);
  switch (id) {
    case IDC_THRESHOLD: Store(w->f.Threshold, v); return;
    case IDC_MAX_RANGE: Store(w->f.Max_Range, v); break;
    case IDC_MIN_RANGE: Store(w->f.Min_Range, v); break;
    default: return;
  }
  Notify(w, NR_SETTINGS_DRAWING);
}

// A flag other than 1 means the window is not counted as open, so a close request that arrives
// while the dialog is still being created is ignored.
void Close(HWND dialog, Window* w) {
  if (!w->f.openFlag || *w->f.openFlag != 1) return;
  // DestroyWindow sends WM_NCDESTROY, which deletes w. The flag's address is therefore taken out
  // first, and w must not be touched after that call.
  SHORT* flag = w->f.openFlag;
  // The parent forgets the window and enables its buttons before it goes.
  Notify(w, NR_SETTINGS_CLOSED);
  if (DestroyWindow(dialog)) *flag = 0;
}

void Command(HWND dialog, Window* w, int id, int code) {
  NrAdvancedFields& f = w->f;
  // Zero stands for "tell nobody". It is also the value of NR_SETTINGS_CLOSED, so a change must
  // not be reported with it. The morph buttons leave it at 0 and are stored silently.
  int follow = 0;
  switch (id) {
    case IDC_PREC_NORMAL: Store(f.Analyse_Precision, 0); follow = NR_SETTINGS_ANALYSIS; break;
    case IDC_PREC_HIGH: Store(f.Analyse_Precision, 1); follow = NR_SETTINGS_ANALYSIS; break;
    case IDC_ACC_NOISE: Store(f.Analyse_Accuracy, 1); follow = NR_SETTINGS_ANALYSIS; break;
    case IDC_ACC_TONES: Store(f.Analyse_Accuracy, 2); follow = NR_SETTINGS_ANALYSIS; break;
    case IDC_CH_LEFT:
    case IDC_CH_RIGHT:
    // Relies on the three ids being consecutive: 354 gives 354 - 353 + 1 = 2, the right channel.
    case IDC_CH_BOTH: Store(f.Channels, id - IDC_CH_LEFT + 1); follow = NR_SETTINGS_ANALYSIS; break;
    case IDC_FP_LOW:
    case IDC_FP_NORMAL:
    case IDC_FP_HIGH:
      // Both places get the same code, so the edited settings and the precision held by the engine
      // stay equal.
      Store(f.Filter_Precision, NrPrecisionOfButton(id));
      Store(f.Filter_Precision2, NrPrecisionOfButton(id));
      follow = NR_SETTINGS_PRECISION;
      break;
    case IDC_GRID_OFF: Store(f.Gitter, 1); follow = NR_SETTINGS_DRAWING; break;
    case IDC_GRID_ON: Store(f.Gitter, 2); follow = NR_SETTINGS_DRAWING; break;
    case IDC_FIG_1: Store(f.Number_Figures, 1); follow = NR_SETTINGS_DRAWING; break;
    case IDC_FIG_2: Store(f.Number_Figures, 2); follow = NR_SETTINGS_DRAWING; break;
    case IDC_FIG_3: Store(f.Number_Figures, 3); follow = NR_SETTINGS_DRAWING; break;
    case IDC_MORPH_1:
    case IDC_MORPH_2:
    case IDC_MORPH_3: Store(f.Morph_Mode, id - IDC_MORPH_1 + 1); break;
    case IDC_RESOLUTION: {
      if (code != CBN_SELCHANGE) return;
      const LRESULT i = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
      // CB_GETCURSEL answers with a negative value when nothing is selected; 7 is the last entry,
      // 32768.
      if (i < 0 || i >= 8) return;
      // A size the reduction's buffers cannot hold would leave the audio
      // unprocessed: the list goes back to the size in use.
      if ((256 << i) > f.maxResolution) {
        ShowSettings(dialog, f);
        return;
      }
      // Index and size are stored as a pair and must agree: index 4 belongs to 256 << 4 = 4096.
      Store(f.resolutionIndex, i);
      SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      Store(f.Resolution, 256 << i);
      // Planned here, off any audio thread.
      PrepareFftSize(256 << i);
      follow = NR_SETTINGS_RESOLUTION;
      break;
    }
    case IDC_TIME: {
      if (code != CBN_SELCHANGE) return;
      const LRESULT i = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
      if (i < 0) return;
      Store(f.Anal_Frames, i + 1);
      SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      follow = NR_SETTINGS_ANALYSIS;
      break;
    }
    case IDC_THRESHOLD:
    case IDC_MAX_RANGE:
    case IDC_MIN_RANGE:
      if (code == EN_CHANGE) EditChanged(dialog, w, id);
      return;
    case IDCANCEL: Close(dialog, w); return;
    default: return;
  }
  if (follow) Notify(w, follow);
}

// The window is modeless over a modal dialog, whose loop translates the
// keys of that dialog only: its controls pass Escape on as "&Close".
std::map<HWND, WNDPROC> g_ControlProcs;

LRESULT CALLBACK ControlProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto it = g_ControlProcs.find(control);
  if (it == g_ControlProcs.end()) return DefWindowProc(control, msg, wParam, lParam);
  // Copied out of the map, since WM_NCDESTROY erases the entry before the message is passed on
  // below.
  const WNDPROC old = it->second;
  if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
    // Posted, not sent: closing destroys this very control, which should happen after its
    // procedure has returned.
    PostMessage(GetParent(control), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  if (msg == WM_NCDESTROY) g_ControlProcs.erase(control);
  return CallWindowProc(old, control, msg, wParam, lParam);
}

BOOL CALLBACK SubclassControl(HWND control, LPARAM) {
  // Subclassing a control twice would save ControlProc as its own predecessor, and it would then
  // call itself without end.
  if (g_ControlProcs.count(control)) return TRUE;
  const auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(control, GWLP_WNDPROC));
  if (!old) return TRUE;
  g_ControlProcs[control] = old;
  SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
  return TRUE;
}

INT_PTR CALLBACK AdvancedProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Still null for messages that come before WM_INITDIALOG, hence the tests of w in the cases
  // below.
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      // Must come before the controls are filled: setting an edit field sends EN_CHANGE straight
      // back here, and Command needs w by then.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      w = reinterpret_cast<Window*>(lParam);
      // A mono project has one channel to analyse.
      if (w->mono)
        for (int id : {IDC_CH_LEFT, IDC_CH_RIGHT, IDC_CH_BOTH}) EnableWindow(GetDlgItem(dialog, id), FALSE);
      for (int i = 1; i <= 60; ++i) {
        const std::string t = std::to_string(i);
        SendDlgItemMessage(dialog, IDC_TIME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
      }
      for (int i = 0; i < 8; ++i) {
        const std::string t = std::to_string(256 << i);
        SendDlgItemMessage(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
      }
      // Comes after both lists are filled, because an entry has to exist before it can be
      // selected.
      ShowSettings(dialog, w->f);
      EnumChildWindows(dialog, SubclassControl, 0);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The Begin and End pair validates the window; without it WM_PAINT would keep coming. The
      // refresh that follows brings in values changed from outside the window.
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      if (w) ShowSettings(dialog, w->f);
      return TRUE;
    }
    case WM_COMMAND:
      if (w) Command(dialog, w, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      if (w) Close(dialog, w);
      return TRUE;
    // The last message a window receives, so w stays valid for whatever the controls send during
    // destruction.
    case WM_NCDESTROY:
      delete w;
      SetWindowLongPtr(dialog, DWLP_USER, 0);
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

// The three ids, 363, 374 and 373, do not follow the order of the codes, so they are mapped one by
// one instead of by subtraction.
LONG NrPrecisionOfButton(int id) {
  switch (id) {
    case IDC_FP_LOW: return 3;
    case IDC_FP_NORMAL: return 4;
    case IDC_FP_HIGH: return 8;
    default: return 0;
  }
}

// Parsing stops at the first character that is not part of the number, so "-12x" gives -12. Only
// the low 16 bits are kept: 70000 is stored as 4464.
int16_t NrFieldValue(const char* text) {
  return static_cast<int16_t>(text ? std::strtol(text, nullptr, 10) : 0);
}

// The pointers lead to globals, so they stay valid for the whole run and two results of this
// function edit the same values.
NrAdvancedFields OfflineNrAdvancedFields() {
  SpectralParams& p = noiseReductionParams;
  NrAdvancedFields f;
  f.Resolution = &p.Resolution;
  f.Analyse_Precision = &p.Analyse_Precision;
  f.Analyse_Accuracy = &p.Analyse_Accuracy;
  f.Channels = &p.Channels;
  f.Anal_Frames = &p.Anal_Frames;
  f.Max_Range = &p.Max_Range;
  f.Min_Range = &p.Min_Range;
  f.Threshold = &p.Threshold;
  f.Gitter = &p.Gitter;
  f.Number_Figures = &p.Number_Figures;
  f.Morph_Mode = &p.Morph_Mode;
  f.Filter_Precision = &p.Filter_Precision;
  f.Filter_Precision2 = &engineParams.Filter_Precision;
  f.resolutionIndex = &noiseReductionState.resolutionIndex;
  f.openFlag = &g_NrAdvancedOpen;
  // Refuses the last two list entries, 16384 and 32768.
  f.maxResolution = 8192;
  return f;
}

// Without an effect graph just the open flag is filled in, so a window opened on the result stores
// nothing. Otherwise the pointers lead into the graph, which must stay allocated while the window
// is open. resolutionIndex is left null, so the list index is not stored for a context.
NrAdvancedFields ContextNrAdvancedFields(TDspEngineContext* c, SHORT* openFlag) {
  NrAdvancedFields f;
  f.openFlag = openFlag;
  if (!c || !c->EffectGraph) return f;
  EffectGraphSettings& s = c->EffectGraph->Settings;
  f.Resolution = &s.Resolution;
  f.Analyse_Precision = &s.Analyse_Precision;
  f.Analyse_Accuracy = &s.Analyse_Accuracy;
  f.Channels = &s.Channels;
  f.Anal_Frames = &s.Anal_Frames;
  f.Max_Range = &s.Max_Range;
  f.Min_Range = &s.Min_Range;
  f.Threshold = &s.Threshold;
  f.Gitter = &s.Gitter;
  f.Number_Figures = &s.Number_Figures;
  f.Morph_Mode = &s.Morph_Mode;
  f.Filter_Precision = &s.Filter_Precision;
  // The frame engine takes its precision from here at every buffer; the
  // window starts from the precision it runs with.
  if (c->FrameSetup) {
    f.Filter_Precision2 = &c->FrameSetup->Precision;
    // A write in a function that otherwise collects addresses: the graph's own precision is
    // overwritten, so the button shown matches the engine.
    s.Filter_Precision = c->FrameSetup->Precision;
  }
  // The real-time kernel's arrays go up to 16384.
  f.maxResolution = 16384;
  return f;
}

HWND OpenNrAdvancedSettings(HWND parent, const NrAdvancedFields& fields, bool mono, NrSettingsChanged changed) {
  // Null is returned for an open window as well as for a failed creation; the flag, 1 in the first
  // case, tells them apart.
  if (!fields.openFlag || *fields.openFlag == 1) return nullptr;
  RegisterAdvancedSettingsTemplate();
  auto* w = new Window{parent, fields, mono, changed};
  HWND h = CreateDialogParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_ADVANCED), parent, AdvancedProc,
                             reinterpret_cast<LPARAM>(w));
  if (!h) {
    delete w;
    return nullptr;
  }
  *fields.openFlag = 1;
  return h;
}

// Two mono records count as stereo, as does one record with two channels, and an empty project is
// not mono either. The value kept in the loop is that of the last record, which matters just when
// there is a single one.
bool IsMonoProject(ProjektInfo* p) {
  if (!p) return false;
  int records = 0;
  bool one = false;
  for (auto* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) {
    ++records;
    one = si->si_Channels <= 1;
  }
  return records == 1 && one;
}
