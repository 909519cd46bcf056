#include "trelvo/arrange/ParaEqDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/dsp/EqDesign.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"

const ParaEqColumn kParaEqColumns[4] = {
    {0, 1002, 795, 1000, 793, 1001, 794, 807, "EQ1"},
    {1, 1005, 798, 1003, 796, 1004, 797, 808, "EQ2"},
    {3, 1015, 821, 1013, 812, 1014, 820, 810, "EQ3"},
    {2, 1008, 801, 1006, 799, 1007, 800, 809, "EQ4"},
};

namespace {

constexpr double kFrequencyScale = 235.29411764705884;
constexpr UINT kTextObjectEditor = 876;

LONG RateOf(const ProjektInfo* project) { return project && project->pi_Rate > 0 ? project->pi_Rate : 44000; }

struct EqDialog {
  ProjektInfo* project;
  PlayListEntry* object;
  bool loading;
};

std::string Format(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    const DWORD knob = TBS_HORZ | TBS_NOTICKS | WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(
        IDD_PARA_EQ, "Parametric Equalizer", DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 324, 192);
    for (int c = 0; c < 4; ++c) {
      const ParaEqColumn& k = kParaEqColumns[c];
      const short x = static_cast<short>(6 + c * 79);
      r.items.push_back({"BUTTON", "", -1, x, 4, 76, 150, BS_GROUPBOX | WS_VISIBLE});
      r.items.push_back({"STATIC", k.label, k.caption, static_cast<short>(x + 4), 12, 30, 9, label});
      r.items.push_back({"STATIC", "Gain dB", -1, static_cast<short>(x + 4), 26, 30, 10, label});
      r.items.push_back({"EDIT", "", k.gainBox, static_cast<short>(x + 36), 24, 36, 12, edit});
      r.items.push_back({TRACKBAR_CLASS, "", k.gainKnob, static_cast<short>(x + 4), 38, 68, 14, knob});
      r.items.push_back({"STATIC", "Freq.", -1, static_cast<short>(x + 4), 56, 30, 10, label});
      r.items.push_back({"EDIT", "", k.freqBox, static_cast<short>(x + 36), 54, 36, 12, edit});
      r.items.push_back({TRACKBAR_CLASS, "", k.freqKnob, static_cast<short>(x + 4), 68, 68, 14, knob});
      r.items.push_back({"STATIC", " Q", -1, static_cast<short>(x + 4), 86, 30, 10, label});
      r.items.push_back({"EDIT", "", k.qBox, static_cast<short>(x + 36), 84, 36, 12, edit});
      r.items.push_back({TRACKBAR_CLASS, "", k.qKnob, static_cast<short>(x + 4), 98, 68, 14, knob});
    }
    // The functions of EQ1 and EQ4, one above the other.
    const char* const eq1[3] = {"Peak", "Low Shelf", "High-Pass"};
    const char* const eq4[3] = {"Peak", "High Shelf", "Low-Pass"};
    const int eq1Ids[3] = {IDC_PEQ_EQ1_PEAK, IDC_PEQ_EQ1_LOW_SHELF, IDC_PEQ_EQ1_HIGH_PASS};
    const int eq4Ids[3] = {IDC_PEQ_EQ4_PEAK, IDC_PEQ_EQ4_HIGH_SHELF, IDC_PEQ_EQ4_LOW_PASS};
    r.items.push_back({"STATIC", "Type", -1, 10, 118, 22, 10, label});
    r.items.push_back({"STATIC", "Type", -1, 247, 118, 22, 10, label});
    for (int i = 0; i < 3; ++i) {
      const short y = static_cast<short>(116 + 12 * i);
      const DWORD first = i == 0 ? WS_GROUP : 0;
      r.items.push_back({"BUTTON", eq1[i], eq1Ids[i], 32, y, 48, 10, radio | first});
      r.items.push_back({"BUTTON", eq4[i], eq4Ids[i], 269, y, 50, 10, radio | first});
    }
    r.items.push_back({"BUTTON", "&Bypass", IDC_PEQ_BYPASS, 6, 162, 44, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE | WS_GROUP});
    r.items.push_back({"BUTTON", "Reset", IDC_PEQ_RESET, 54, 160, 40, 14, push});
    r.items.push_back({"BUTTON", "&Play / Stop", IDC_PEQ_PLAY, 98, 160, 56, 14, push});
    r.items.push_back({"BUTTON", "&OK", IDOK, 162, 174, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 216, 174, 50, 14, push});
    r.items.push_back({"BUTTON", "&Help", IDHELP, 270, 174, 50, 14, push | WS_DISABLED});
    host::RegisterDialog(nullptr, r);
  });
}

void Enable(HWND dialog, int id, bool on) {
  if (HWND c = GetDlgItem(dialog, id)) EnableWindow(c, on);
}

void SetKnob(HWND dialog, int id, LONG position) {
  const LONG top = static_cast<LONG>(SendDlgItemMessage(dialog, id, TBM_GETRANGEMAX, 0, 0));
  SendDlgItemMessage(dialog, id, TBM_SETPOS, TRUE, std::clamp<LONG>(position, 0, top));
}

// The radios and the enabling of the EQ1 and EQ4 controls by their functions;
// then the bands are designed into the object's filters.
void Update(HWND dialog, EqDialog* d) {
  const EqBand* bands = d->object->ple_Eq;
  const LONG f1 = bands[0].eb_Type, f4 = bands[2].eb_Type;
  CheckRadioButton(dialog, IDC_PEQ_EQ1_PEAK, IDC_PEQ_EQ1_HIGH_PASS,
                   f1 == EQ_HIGH_PASS ? IDC_PEQ_EQ1_HIGH_PASS : f1 == EQ_LOW_SHELF ? IDC_PEQ_EQ1_LOW_SHELF : IDC_PEQ_EQ1_PEAK);
  CheckRadioButton(dialog, IDC_PEQ_EQ4_PEAK, IDC_PEQ_EQ4_LOW_PASS,
                   f4 == EQ_LOW_PASS ? IDC_PEQ_EQ4_LOW_PASS : f4 == EQ_HIGH_SHELF ? IDC_PEQ_EQ4_HIGH_SHELF : IDC_PEQ_EQ4_PEAK);
  const ParaEqColumn& eq1 = kParaEqColumns[0];
  const ParaEqColumn& eq4 = kParaEqColumns[3];
  for (int id : {eq1.qBox, eq1.qKnob}) Enable(dialog, id, f1 != EQ_HIGH_PASS && f1 != EQ_LOW_SHELF);
  for (int id : {eq1.gainBox, eq1.gainKnob}) Enable(dialog, id, f1 != EQ_HIGH_PASS);
  for (int id : {eq4.qBox, eq4.qKnob}) Enable(dialog, id, f4 != EQ_LOW_PASS && f4 != EQ_HIGH_SHELF);
  for (int id : {eq4.gainBox, eq4.gainKnob}) Enable(dialog, id, f4 != EQ_LOW_PASS);
  UpdateObjectEqFilters(d->object, RateOf(d->project));
}

// Boxes and knobs from the bands.
void RefreshFromValues(HWND dialog, EqDialog* d) {
  d->loading = true;
  for (const ParaEqColumn& k : kParaEqColumns) {
    const EqBand& b = d->object->ple_Eq[k.band];
    SetDlgItemText(dialog, k.gainBox, Format("%.1f", b.eb_Gain).c_str());
    SetDlgItemText(dialog, k.freqBox, Format("%.1f", b.eb_Frequency).c_str());
    SetDlgItemText(dialog, k.qBox, Format("%.2f", b.eb_Width).c_str());
    SetKnob(dialog, k.gainKnob, ParaEqKnobFromGain(b.eb_Gain));
    SetKnob(dialog, k.freqKnob, ParaEqKnobFromFrequency(b.eb_Frequency));
    SetKnob(dialog, k.qKnob, ParaEqKnobFromQ(b.eb_Width));
  }
  CheckDlgButton(dialog, IDC_PEQ_BYPASS, (d->object->ple_Flags2 & OBJECT_EQ_ON) ? BST_UNCHECKED : BST_CHECKED);
  d->loading = false;
  Update(dialog, d);
}

// Which band and quantity a control belongs to: 0 gain, 1 frequency, 2 Q.
const ParaEqColumn* ColumnOf(int id, int* quantity) {
  for (const ParaEqColumn& k : kParaEqColumns) {
    if (id == k.gainBox || id == k.gainKnob) *quantity = 0;
    else if (id == k.freqBox || id == k.freqKnob) *quantity = 1;
    else if (id == k.qBox || id == k.qKnob) *quantity = 2;
    else continue;
    return &k;
  }
  return nullptr;
}

void Knob(HWND dialog, EqDialog* d, HWND bar) {
  int q = 0;
  const ParaEqColumn* k = ColumnOf(GetDlgCtrlID(bar), &q);
  if (!k || d->loading) return;
  const LONG v = static_cast<LONG>(SendMessage(bar, TBM_GETPOS, 0, 0));
  EqBand& b = d->object->ple_Eq[k->band];
  if (q == 0) {
    b.eb_Gain = static_cast<float>(ParaEqGainFromKnob(v));
    SetDlgItemText(dialog, k->gainBox, Format("%.1f", b.eb_Gain).c_str());
  } else if (q == 1) {
    b.eb_Frequency = static_cast<float>(std::min(ParaEqFrequencyFromKnob(v), RateOf(d->project) / 2.0));
    SetDlgItemText(dialog, k->freqBox, Format("%.1f", b.eb_Frequency).c_str());
  } else {
    b.eb_Width = static_cast<float>(ParaEqQFromKnob(v));
    SetDlgItemText(dialog, k->qBox, Format("%.2f", b.eb_Width).c_str());
  }
  Update(dialog, d);
}

void BoxLeft(HWND dialog, EqDialog* d, int id) {
  int q = 0;
  const ParaEqColumn* k = ColumnOf(id, &q);
  // Only the boxes hold text: a knob (the focus at OK, say) is no box.
  if (!k || d->loading || (id != k->gainBox && id != k->freqBox && id != k->qBox)) return;
  char text[11] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  EqBand& b = d->object->ple_Eq[k->band];
  d->loading = true;
  if (q == 0) {
    b.eb_Gain = static_cast<float>(ParaEqLimitGain(text));
    SetKnob(dialog, k->gainKnob, ParaEqKnobFromGain(b.eb_Gain));
  } else if (q == 1) {
    b.eb_Frequency = static_cast<float>(ParaEqLimitFrequency(text, RateOf(d->project)));
    SetKnob(dialog, k->freqKnob, ParaEqKnobFromFrequency(b.eb_Frequency));
  } else {
    b.eb_Width = static_cast<float>(ParaEqLimitQ(text));
    SetKnob(dialog, k->qKnob, ParaEqKnobFromQ(b.eb_Width));
  }
  // The box shows what the band holds (a clamped value included).
  const double shown = q == 0 ? b.eb_Gain : q == 1 ? b.eb_Frequency : b.eb_Width;
  SetDlgItemText(dialog, id, Format(q == 2 ? "%.2f" : "%.1f", shown).c_str());
  d->loading = false;
  Update(dialog, d);
}

INT_PTR CALLBACK EqProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<EqDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<EqDialog*>(lParam);
      std::string caption = "Parametric Equalizer - ";
      caption += LoadResString(kTextObjectEditor, "Object Editor");
      SetWindowText(dialog, caption.c_str());
      const LONG top = ParaEqFrequencyKnobTop(RateOf(d->project));
      for (const ParaEqColumn& k : kParaEqColumns) {
        SendDlgItemMessage(dialog, k.gainKnob, TBM_SETRANGE, TRUE, MAKELPARAM(0, 400));
        SendDlgItemMessage(dialog, k.freqKnob, TBM_SETRANGE, TRUE, MAKELPARAM(0, top));
        SendDlgItemMessage(dialog, k.qKnob, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
      }
      RefreshFromValues(dialog, d);
      return TRUE;
    }
    case WM_HSCROLL:
      if (d) Knob(dialog, d, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // The band labels are captions.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      return AnswerDialogColour(msg, wParam, lParam, msg == WM_CTLCOLORSTATIC && id >= 807 && id <= 810);
    }
    case WM_COMMAND: {
      if (!d) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_KILLFOCUS) {
        BoxLeft(dialog, d, id);
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      PlayListEntry* o = d->object;
      switch (id) {
        case IDOK:
        case IDCANCEL:
          // A box still being typed in counts as left.
          if (id == IDOK) BoxLeft(dialog, d, GetDlgCtrlID(GetFocus()));
          EndDialog(dialog, id);
          return TRUE;
        case IDC_PEQ_EQ1_PEAK:
        case IDC_PEQ_EQ1_LOW_SHELF:
        case IDC_PEQ_EQ1_HIGH_PASS:
        case IDC_PEQ_EQ4_PEAK:
        case IDC_PEQ_EQ4_HIGH_SHELF:
        case IDC_PEQ_EQ4_LOW_PASS: {
          static const LONG kFunction[] = {EQ_PEAK, EQ_LOW_SHELF, EQ_PEAK, EQ_HIGH_SHELF, EQ_LOW_PASS, EQ_HIGH_PASS};
          const bool eq1 = id == IDC_PEQ_EQ1_PEAK || id == IDC_PEQ_EQ1_LOW_SHELF || id == IDC_PEQ_EQ1_HIGH_PASS;
          o->ple_Eq[eq1 ? 0 : 2].eb_Type = kFunction[id - IDC_PEQ_EQ1_PEAK];
          // A new function starts from cleared filter histories.
          ClearEqFilterStates(o->ple_EqFilter, 4);
          Update(dialog, d);
          return TRUE;
        }
        case IDC_PEQ_BYPASS:
          QueryChannelModuleState(o, 2, IsDlgButtonChecked(dialog, id) == BST_CHECKED ? MODULE_OFF : MODULE_ON);
          return TRUE;
        case IDC_PEQ_RESET:
          InitEqBands(o->ple_Eq, 4);
          RefreshFromValues(dialog, d);
          return TRUE;
        case IDC_PEQ_PLAY:
          ClearEqFilterStates(o->ple_EqFilter, 4);
          if (d->project) MySpace(d->project, 0);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

double ReadNumber(const char* text) { return text ? std::atof(text) : 0.0; }

}  // namespace

LONG ParaEqFrequencyKnobTop(LONG rate) {
  if (rate <= 2) return 800;
  return static_cast<LONG>((std::log10(rate / 2.0) - 1) * kFrequencyScale);
}
double ParaEqFrequencyFromKnob(LONG position) { return std::pow(10.0, position * 0.00425 + 1); }
LONG ParaEqKnobFromFrequency(double frequency) {
  return frequency > 0 ? static_cast<LONG>((std::log10(frequency) - 1) * kFrequencyScale) : 0;
}
double ParaEqQFromKnob(LONG position) { return std::pow(10.0, (position - 100) * 0.01); }
LONG ParaEqKnobFromQ(double q) { return q > 0 ? static_cast<LONG>(std::log10(q) * 100 + 100) : 0; }
double ParaEqGainFromKnob(LONG position) { return (position - 200) * 0.1; }
// Rounded: a truncated gain of -0.3 (-2.9999) would land one step off.
LONG ParaEqKnobFromGain(double gain) { return std::lround(gain * 10 + 200); }

double ParaEqLimitFrequency(const char* text, LONG rate) {
  const double v = ReadNumber(text);
  return std::clamp(std::isfinite(v) ? v : 1.0, 1.0, std::max(1.0, rate / 2.0));
}
double ParaEqLimitQ(const char* text) {
  const double v = ReadNumber(text);
  return std::clamp(std::isfinite(v) ? v : 0.1, 0.1, 10.0);
}
double ParaEqLimitGain(const char* text) {
  const double v = ReadNumber(text);
  return std::clamp(std::isfinite(v) ? v : 0.0, -20.0, 20.0);
}

INT_PTR RunParaEqOnObject(HWND owner, ProjektInfo* project, PlayListEntry* object) {
  if (!object) return IDCANCEL;
  RegisterTemplate();
  EqDialog d{project, object, false};
  return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PARA_EQ), owner, EqProc, reinterpret_cast<LPARAM>(&d));
}
