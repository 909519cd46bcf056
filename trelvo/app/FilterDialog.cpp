// The filter command: the marked range of a wave project through up to
// three simple recursive filters (a band-pass resonator, a low-pass and a
// high-pass), each switched on in the "Filter" dialog. 8-bit and 16-bit
// channels are filtered in double precision; float channels stay as they are.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"

namespace {

// IDC_FILTER_PREVIEW has a number of its own beside IDOK (1) and IDCANCEL (2), so FilterProc can
// tell the four buttons apart by id alone. IDC_FILTER_HELP also leaves the dialog: it is posted
// unchanged to the main frame as a menu command.
enum : int {
  IDD_FILTER = 118,
  IDC_HIGH_FREQ = 210,
  IDC_HIGH_BAR = 207,
  IDC_HIGH_ON = 214,
  IDC_BAND_FREQ = 211,
  IDC_BAND_BAR = 212,
  IDC_BAND_WIDTH = 213,
  IDC_BAND_ON = 215,
  IDC_LOW_FREQ = 208,
  IDC_LOW_BAR = 209,
  IDC_LOW_ON = 216,
  IDC_FILTER_HELP = 57670,
  IDC_FILTER_PREVIEW = 3,
};
enum : LONG { CODE_FILTER = 71 };
constexpr double kPi = 3.141592654;
// Upper end of the bars only. A frequency typed above it stays in its field and reaches
// FilterRange as typed, while the bar rests at its top.
constexpr int kBarTop = 20000;

void RegisterTemplate() {
  // The template is registered on the first call only; later openings of the dialog find it
  // already there.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_NUMBER | ES_RIGHT | WS_BORDER | tab;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_FILTER, "Filter", host::kModalDialogStyle, 252, 124);
    struct Column {
      const char* name;
      short x;
      int freq, bar, on;
    } columns[] = {{"Highpass", 7, IDC_HIGH_FREQ, IDC_HIGH_BAR, IDC_HIGH_ON},
                   {"Bandpass", 89, IDC_BAND_FREQ, IDC_BAND_BAR, IDC_BAND_ON},
                   {"Lowpass", 171, IDC_LOW_FREQ, IDC_LOW_BAR, IDC_LOW_ON}};
    for (const Column& c : columns) {
      d.items.push_back({"BUTTON", c.name, -1, c.x, 4, 74, 92, BS_GROUPBOX | WS_VISIBLE});
      d.items.push_back({"STATIC", "Freq. in Hz", -1, static_cast<short>(c.x + 6), 16, 48, 8, label});
      d.items.push_back({"EDIT", "", c.freq, static_cast<short>(c.x + 6), 26, 44, 13, edit | WS_GROUP});
      d.items.push_back({"SCROLLBAR", "", c.bar, static_cast<short>(c.x + 56), 14, 10, 62, SBS_VERT | tab});
      d.items.push_back({"BUTTON", "active", c.on, static_cast<short>(c.x + 6), 80, 46, 10, BS_AUTOCHECKBOX | tab});
    }
    // The bandwidth belongs to the middle column (x 95 is its left edge 89 plus 6) and has no
    // scroll bar, so it stays outside the loop.
    d.items.push_back({"STATIC", "Bandwidth", -1, 95, 44, 48, 8, label});
    d.items.push_back({"EDIT", "", IDC_BAND_WIDTH, 95, 54, 44, 13, edit});
    d.items.push_back({"BUTTON", "OK", IDOK, 7, 104, 56, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "Cancel", IDCANCEL, 68, 104, 56, 14, BS_PUSHBUTTON | tab});
    d.items.push_back({"BUTTON", "&Help", IDC_FILTER_HELP, 129, 104, 56, 14, BS_PUSHBUTTON | tab});
    d.items.push_back({"BUTTON", "Preview", IDC_FILTER_PREVIEW, 190, 104, 55, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, d);
  });
}

// The values of one run of the dialog.
struct FilterValues {
  // FilterDialog fills these by position, so the order must match its initialiser. The bits of
  // select are 1 for the low-pass, 2 for the band-pass and 4 for the high-pass.
  LONG high, band, width, low, select;
};

int EditOfBar(int bar) { return bar == IDC_HIGH_BAR ? IDC_HIGH_FREQ : bar == IDC_BAND_BAR ? IDC_BAND_FREQ : IDC_LOW_FREQ; }
// Gives 0 for a control without a bar, the bandwidth field included; WM_COMMAND uses that to pass
// over its change messages.
int BarOfEdit(int edit) {
  return edit == IDC_HIGH_FREQ ? IDC_HIGH_BAR : edit == IDC_BAND_FREQ ? IDC_BAND_BAR : edit == IDC_LOW_FREQ ? IDC_LOW_BAR : 0;
}

// The bars show the value inverted: their top is 20000.
void SetBar(HWND dialog, int bar, LONG value) {
  // The range is set before the position, because a position is held within the current range. A
  // value of 440 puts the thumb at 19560, and 30000 puts it at 0, the top.
  HWND h = GetDlgItem(dialog, bar);
  SetScrollRange(h, SB_CTL, 0, kBarTop, FALSE);
  SetScrollPos(h, SB_CTL, kBarTop - std::clamp<LONG>(value, 0, kBarTop), TRUE);
}

LONG ReadEdit(HWND dialog, int id) {
  // Room for ten digits and the terminator. An empty field reads as 0, and a number too large for
  // a long comes back as the largest long.
  char text[11] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return static_cast<LONG>(std::strtol(text, nullptr, 10));
}

INT_PTR CALLBACK FilterProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* v = reinterpret_cast<FilterValues*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // The pointer to the caller's FilterValues is kept with the window, since later messages
      // don't carry it. The values must outlive the dialog, which holds because FilterDialog waits
      // for the modal call.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      v = reinterpret_cast<FilterValues*>(lParam);
      SetDlgItemInt(dialog, IDC_HIGH_FREQ, static_cast<UINT>(v->high), TRUE);
      SetDlgItemInt(dialog, IDC_BAND_FREQ, static_cast<UINT>(v->band), TRUE);
      SetDlgItemInt(dialog, IDC_BAND_WIDTH, static_cast<UINT>(v->width), TRUE);
      SetDlgItemInt(dialog, IDC_LOW_FREQ, static_cast<UINT>(v->low), TRUE);
      CheckDlgButton(dialog, IDC_HIGH_ON, (v->select & 4) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_BAND_ON, (v->select & 2) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_LOW_ON, (v->select & 1) ? BST_CHECKED : BST_UNCHECKED);
      // Filling the fields above has already sent EN_CHANGE and moved the bars, but before they
      // had their range. SetBar gives them the range and then the right position.
      SetBar(dialog, IDC_HIGH_BAR, v->high);
      SetBar(dialog, IDC_BAND_BAR, v->band);
      SetBar(dialog, IDC_LOW_BAR, v->low);
      return TRUE;
    case WM_VSCROLL: {
      HWND bar = reinterpret_cast<HWND>(lParam);
      int pos = GetScrollPos(bar, SB_CTL);
      // Up lowers the position and so raises the frequency: from 19000 (1000 Hz) one line up gives
      // 18999, shown as 1001.
      switch (LOWORD(wParam)) {
        case SB_LINEUP: pos -= 1; break;
        case SB_LINEDOWN: pos += 1; break;
        case SB_PAGEUP: pos -= 10; break;
        case SB_PAGEDOWN: pos += 10; break;
        case SB_THUMBTRACK:
        // The message carries 16 bits of position, which is enough because 20000 fits a signed
        // short.
        case SB_THUMBPOSITION: pos = static_cast<SHORT>(HIWORD(wParam)); break;
        default: break;
      }
      pos = std::clamp(pos, 0, kBarTop);
      SetScrollPos(bar, SB_CTL, pos, TRUE);
      char text[16];
      std::snprintf(text, sizeof text, "%ld", static_cast<long>(kBarTop - pos));
      // Writing the field sends EN_CHANGE, which sets the bar to the position it already has. It
      // ends there, as SetScrollPos sends no scroll message.
      SetDlgItemText(dialog, EditOfBar(GetDlgCtrlID(bar)), text);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (HIWORD(wParam) == EN_CHANGE && BarOfEdit(id)) {
        HWND bar = GetDlgItem(dialog, BarOfEdit(id));
        SetScrollPos(bar, SB_CTL, kBarTop - std::clamp<LONG>(ReadEdit(dialog, id), 0, kBarTop), TRUE);
        return TRUE;
      }
      if (id == IDOK) {
        // The caller's values change on OK only; Cancel ends the dialog with them untouched.
        v->high = ReadEdit(dialog, IDC_HIGH_FREQ);
        v->band = ReadEdit(dialog, IDC_BAND_FREQ);
        v->width = ReadEdit(dialog, IDC_BAND_WIDTH);
        v->low = ReadEdit(dialog, IDC_LOW_FREQ);
        v->select = (IsDlgButtonChecked(dialog, IDC_LOW_ON) == BST_CHECKED ? 1 : 0) |
                    (IsDlgButtonChecked(dialog, IDC_BAND_ON) == BST_CHECKED ? 2 : 0) |
                    (IsDlgButtonChecked(dialog, IDC_HIGH_ON) == BST_CHECKED ? 4 : 0);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (id == IDC_FILTER_HELP) {
        PostMessage(GetMainFrameWindow(), WM_COMMAND, IDC_FILTER_HELP, 0);
        return TRUE;
      }
      return id == IDC_FILTER_PREVIEW;  // Preview does nothing
    }
    default:
      return FALSE;
  }
}

// Flushes a fading filter tail to exact zero long before it reaches denormal numbers, which many
// processors handle slowly.
double Tiny(double v) { return std::fabs(v) < 1e-200 ? 0.0 : v; }

// One pass of a filter over the values [a, b) of a record, the state kept
// per interleaved channel; `step` maps a value and its channel's state to
// the unclamped result and updates the state with the clamped one.
template <typename State, typename Step>
void Pass(SampleInfo* si, LONGLONG a, LONGLONG b, Step step) {
  if (si->si_Bits > 16) return;  // float channels stay as they are
  const LONGLONG k = si->si_Channels > 1 ? si->si_Channels : 1;
  const double lo = si->si_MinValue, hi = si->si_MaxValue;
  // The states start at zero in each pass, so a filter knows nothing of the values before the
  // range.
  std::vector<State> states(static_cast<size_t>(k));
  // Reading and writing go through two pointers opened at the same value. Each turn of the loop
  // uses each of them once, which keeps them together.
  VPointer* r = CreatePointer(si, a, 0, __FILE__, __LINE__, 0);
  VPointer* w = r ? CreatePointer(si, a, VP_WRITE, __FILE__, __LINE__, 0) : nullptr;
  if (!r || !w) {
    if (r) FreeVPointer(r, __FILE__, __LINE__);
    return;
  }
  // A stop request ends the pass between two values; those already written stay filtered.
  for (LONGLONG i = a; i < b && g_KeepRunning.load(); ++i) {
    // Works because a is a multiple of k, so the first value belongs to channel 0. In stereo,
    // offset 5 gives state 1, the second channel.
    State& s = states[static_cast<size_t>((i - a) % k)];
    const double y = std::clamp(Tiny(step(s, static_cast<double>(ReadSample(r)), lo, hi)), lo, hi);
    // Cuts towards zero: 12.9 becomes 12 and -12.9 becomes -12. The states keep their fractions.
    WriteSample(w, static_cast<float>(std::trunc(y)));
  }
  FreeVPointer(w, __FILE__, __LINE__);
  FreeVPointer(r, __FILE__, __LINE__);
}

// Holds the last two results as computed; Pass clamps only what it writes.
struct ResonatorState {
  double y1 = 0, y2 = 0;
};
struct LowPassState {
  double y1 = 0;
};
struct HighPassState {
  double x1 = 0, y1 = 0;
};

}  // namespace

// Returns 0 when nothing was begun and 1 otherwise, also after a stop. Several selected filters
// run one after another over the record, band-pass, low-pass, high-pass, each reading what the one
// before wrote.
int FilterRange(ProjektInfo* project, LONG select, LONG high, LONG band, LONG width, LONG low) {
  if (!project || !IsValidWaveProject(project) || project->pi_Rate <= 0) return 0;
  LONG start = 0, end = 0;
  if (!BeginRangeWork(project, CODE_FILTER, &start, &end)) return 0;
  const double fs = project->pi_Rate;
  ProgressTracker progress;
  LONG channel = 0, channels = 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) ++channels;
  progress.Start(0, channels, 21313, 0);
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si && g_KeepRunning.load(); si = NextEntry(si)) {
    // The range counts sample frames, while Pass counts single values. In a stereo record, frame
    // 1000 starts at value 2000; c is 64 bits wide, so the products are too.
    const LONGLONG c = si->si_Channels > 1 ? si->si_Channels : 1;
    const LONGLONG a = start * c, b = end * c;
    if (select & 2) {
      // r is the feedback on the value before last and falls as the width grows: 100 Hz at 44100
      // gives about 0.986. A width of 0 gives r = 1 and a0 = 0, so the result is all zeros.
      const double r = std::exp(-2.0 * kPi * width / fs);
      const double b1 = -4.0 * r * std::cos(2.0 * kPi * band / fs) / (1.0 + r);
      // Scales white noise to leave with the power it came in with. The root stays real for widths
      // of 0 and more, because 4r is never above (1 + r) squared.
      const double a0 = std::sqrt(((1.0 + r) * (1.0 + r) - b1 * b1) * (1.0 - r) / (1.0 + r));
      Pass<ResonatorState>(si, a, b, [=](ResonatorState& s, double x, double, double) {
        const double v = Tiny(a0 * x - b1 * s.y1 - r * s.y2);
        s.y2 = s.y1;
        s.y1 = v;
        return v;
      });
    }
    if (select & 1) {
      // One pole whose corner lies at the chosen frequency, unity gain at DC.
      const double k = std::exp(-2.0 * kPi * low / fs);
      // With low = 1000 at 44100, k is about 0.867: after silence an input of 1000 gives about
      // 132.8, and steady input climbs towards 1000. The clamped result is what feeds back.
      Pass<LowPassState>(si, a, b, [=](LowPassState& s, double x, double lo, double hi) {
        const double y = std::clamp(Tiny((1.0 - k) * x + k * s.y1), lo, hi);
        s.y1 = y;
        return y;
      });
    }
    if (select & 4) {
      // One pole and a zero at DC, the corner at the chosen frequency,
      // unity gain at half the rate.
      const double k = std::exp(-2.0 * kPi * high / fs);
      // With the same k of 0.867, a jump from 0 to 1000 gives about 934, then about 810 while the
      // input stays at 1000. x1 holds the input, not the result.
      Pass<HighPassState>(si, a, b, [=](HighPassState& s, double x, double lo, double hi) {
        const double y = std::clamp(Tiny(0.5 * (1.0 + k) * (x - s.x1) + k * s.y1), lo, hi);
        s.y1 = y;
        s.x1 = x;
        return y;
      });
    }
    progress.Update(++channel);
  }
  progress.Stop();
  // A stop leaves the flag cleared, and the loops here would then end at once on the next run.
  g_KeepRunning = 1;
  // Also done after a stop, since part of the range may already hold new values.
  BuildProjectSubSamples(project, start, end - start);
  RedrawVipsUsingProject(project, 0);
  ++project->pi_Changes;
  RedrawProject(project);
  return 1;
}

int FilterDialog(ProjektInfo* project) {
  if (!project) return 0;
  const RangeInfo& range = project->pi_RangeInfo;
  // Equal edges mean that no range is marked.
  if (range.ri_Left == range.ri_Right) {
    MsgNoRangeMarked();
    return 0;
  }
  RegisterTemplate();
  FilterValues v{g_Settings.HighPassCenter, g_Settings.BandPassCenter, g_Settings.BandPassWidth, g_Settings.LowPassCenter,
                 g_Settings.PassSelect};
  // A dialog that can't be created returns something other than IDOK as well and ends here, with
  // the settings unchanged.
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_FILTER), GetMainFrameWindow(), FilterProc,
                     reinterpret_cast<LPARAM>(&v)) != IDOK)
    return 0;
  // The choices are kept before the work starts, so they remain even if FilterRange refuses the
  // project.
  g_Settings.HighPassCenter = v.high;
  g_Settings.BandPassCenter = v.band;
  g_Settings.BandPassWidth = v.width;
  g_Settings.LowPassCenter = v.low;
  g_Settings.PassSelect = v.select;
  return FilterRange(project, v.select, v.high, v.band, v.width, v.low);
}
