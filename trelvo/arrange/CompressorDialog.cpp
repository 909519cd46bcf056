/*
 * Edits the dynamics settings of a mixer track, the master or an object live, with a curve, level
 * meters and presets. EditMixCompressor loads the block into the shared record g_DynamicsRecord;
 * the controls change that record, Revalidate limits it and refreshes them, and DrawCurve passes
 * it to the live block and its partner. The edit is therefore already in effect when OK is
 * pressed, and Cancel restores saved copies. Presets read and write the same record. The functions
 * outside the dialog hold the limits, the fader scales, the curve geometry and the preset format.
 */
#include "trelvo/arrange/CompressorDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/kernel/Profile.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Timers.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/dsp/DynamicsProcessing.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/skin/MixerFx.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/ProjectWindows.h"

namespace {

// The mode list in its order and the mode each item stands for.
const char* const kModeNames[6] = {"Compr. Max", "Compressor", "Expander", "Gate", "Limiter 100", "Limiter"};
// The three mode tables share one order: a list item's index picks its name, its type and its
// starting values, so they must be reordered together.
const LONG kModeTypes[6] = {DYN_COMP_MAX, DYN_COMPRESSOR, DYN_EXPANDER, DYN_GATE, DYN_LIMITER_100, DYN_LIMITER};
// Threshold, ratio, gate, attack, release of each item.
const float kModeValues[6][5] = {
    {-6.0f, 2.0f, -100.0f, 20.0f, 100.0f}, {-20.0f, 2.0f, -100.0f, 20.0f, 100.0f},
    {-10.0f, 4.0f, -100.0f, 20.0f, 100.0f}, {0.0f, 1.0f, -40.0f, 50.0f, 50.0f},
    {-12.0f, 100.0f, -100.0f, 20.0f, 100.0f}, {-0.2f, 10.0f, -100.0f, 2.0f, 6.0f},
};

struct Fader {
  int fader, box;
  LONG top;
  bool vertical;
};
// The order is used by index: SetFaders, Moved and the first five columns of the template expect
// ratio, threshold, attack, release, gain, gate.
const Fader kFaders[6] = {
    {IDC_COMP_RATIO_FADER, IDC_COMP_RATIO, 90, true},     {IDC_COMP_THRESHOLD_FADER, IDC_COMP_THRESHOLD, 600, true},
    {IDC_COMP_ATTACK_FADER, IDC_COMP_ATTACK, 500, true},  {IDC_COMP_RELEASE_FADER, IDC_COMP_RELEASE, 500, true},
    {IDC_COMP_GAIN_FADER, IDC_COMP_GAIN, 400, true},      {IDC_COMP_GATE_FADER, IDC_COMP_GATE, 100, false},
};

// Lives on the stack of EditMixCompressor for as long as the modal dialog runs. `s` refers to the
// program's one record, so one such dialog may be open at a time. `loading` is set while code
// fills the controls, and Moved and BoxLeft then ignore what arrives.
struct CompDialog {
  ProjektInfo* project;
  DynamicsBlock* block;
  DynamicsBlock* partner;
  PlayListEntry* object;
  LONG context, index;
  DynamicsSettings& s;     // the program's dynamics record
  bool loading;
  DynamicsSettings mixer;  // the values at opening
  bool previewing;         // this dialog started preview 7
};

enum : UINT_PTR { kMeterTimer = 1 };

// The values of a record, none of its tables or meters.
void CopyDynamicsValues(DynamicsSettings* to, const DynamicsSettings& from) {
  to->Type = from.Type;
  to->Threshold = from.Threshold;
  to->Ratio = from.Ratio;
  to->Attack = from.Attack;
  to->Release = from.Release;
  to->Gate = from.Gate;
  to->Gain = from.Gain;
  to->Distortion = from.Distortion;
  to->DistDB = from.DistDB;
}

std::string Format(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

// A function-local static is built at the first call, so the references further down can bind to
// it during static initialisation without depending on the order of source files.
DynamicsPresetMemory& SharedDynamicsPresets() {
  static DynamicsPresetMemory memory;
  return memory;
}

void RegisterDynamicsDialogTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, label = SS_LEFT | WS_VISIBLE;
    const DWORD fader = TBS_VERT | TBS_NOTICKS | WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    host::DialogResource r = host::MakeDialogResource(IDD_COMPRESSOR, "Compressor / Expander / Noise Gate / Limiter",
                                                      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                                      484, 214);
    // The curve's square sits at this hidden group.
    r.items.push_back({"BUTTON", "Compressor Graph (dB In/ dB Out)", IDC_COMP_GRAPH, 22, 8, 128, 128, BS_GROUPBOX});
    static const char* const kLabels[5] = {"Ratio", "Thresh.", "Attack", "Release", "Gain"};
    static const char* const kBoxLabels[5] = {"Ratio", "Thresh. dB", "Attack ms", "Release ms", "Output (dB)"};
    // The three section headings over the faders.
    r.items.push_back({"STATIC", "Comp./Expander", 934, 182, 4, 78, 9, label});
    r.items.push_back({"STATIC", "Envelope", 963, 262, 4, 78, 9, label});
    r.items.push_back({"STATIC", "Gain", 930, 342, 4, 36, 9, label});
    for (int i = 0; i < 5; ++i) {
      const short x = static_cast<short>(184 + i * 40);
      r.items.push_back({"STATIC", kLabels[i], -1, x, 16, 38, 10, label});
      r.items.push_back({TRACKBAR_CLASS, "", kFaders[i].fader, x, 26, 20, 80, fader});
      // The gain caption alone has an id, because UpdateOutputGainState greys it together with its
      // fader and box.
      r.items.push_back({"STATIC", kBoxLabels[i], i == 4 ? IDC_COMP_GAIN_LABEL : -1, x, 108, 38, 10, label});
      r.items.push_back({"EDIT", "", kFaders[i].box, x, 118, 34, 12, edit});
    }
    r.items.push_back({"STATIC", "Gate-Fader", -1, 184, 138, 40, 10, label});
    r.items.push_back({TRACKBAR_CLASS, "", IDC_COMP_GATE_FADER, 224, 136, 96, 14,
                       TBS_HORZ | TBS_NOTICKS | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"EDIT", "", IDC_COMP_GATE, 322, 136, 28, 12, edit});
    r.items.push_back({"STATIC", "Level dB", -1, 352, 138, 30, 10, label});
    r.items.push_back({"STATIC", "Mode:", -1, 10, 152, 24, 10, label});
    r.items.push_back({"COMBOBOX", "", IDC_COMP_MODE, 36, 150, 70, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Linear", IDC_COMP_LINEAR, 110, 150, 40, 14, push});
    r.items.push_back({"BUTTON", "Bypass", IDC_COMP_BYPASS, 184, 154, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "Play / S&top", IDC_COMP_PLAY, 228, 152, 56, 14, push});
    r.items.push_back({"BUTTON", "Create Copy", IDC_COMP_COPY, 290, 154, 56, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"STATIC", "&Presets", -1, 10, 178, 28, 10, label});
    r.items.push_back({"COMBOBOX", "", IDC_COMP_PRESETS, 40, 176, 140, 80,
                       CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "&Load", IDC_COMP_LOAD, 184, 176, 32, 14, push});
    r.items.push_back({"BUTTON", "&Save", IDC_COMP_SAVE, 218, 176, 32, 14, push});
    r.items.push_back({"BUTTON", "Delete", IDC_COMP_DELETE, 252, 176, 34, 14, push});
    // OK, Cancel and Help on a row of their own, so that the list shows its entries whole.
    r.items.push_back({"BUTTON", "&OK", IDOK, 220, 194, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    r.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 274, 194, 50, 14, push});
    r.items.push_back({"BUTTON", "&Help", IDHELP, 328, 194, 50, 14, push | WS_DISABLED});
    // The level meters stand beside these two places; "Preview" switches the look-ahead.
    r.items.push_back({"STATIC", "In", IDC_COMP_IN_CAPTION, 390, 4, 16, 9, label});
    r.items.push_back({"STATIC", "Out", IDC_COMP_OUT_CAPTION, 412, 4, 18, 9, label});
    r.items.push_back({"STATIC", "", IDC_COMP_LEVEL_METERS, 400, 14, 13, 124, SS_LEFT});
    r.items.push_back({"STATIC", "", IDC_COMP_REDUCTION_METER, 450, 44, 13, 94, SS_LEFT});
    r.items.push_back({"BUTTON", "Reset", IDC_COMP_RESET, 392, 150, 36, 14, push});
    r.items.push_back({"BUTTON", "Preview", IDC_COMP_PREVIEW, 290, 166, 56, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    // Everything right of the curve moves over to leave its "Out [dB]" whole.
    for (host::DialogItem& item : r.items)
      if (item.x >= 180) item.x = static_cast<short>(item.x + 16);
    host::RegisterDialog(nullptr, r);
  });
}

namespace {

// Trackbar positions count from the top; the faders count from the bottom.
void SetFaderPos(HWND dialog, const Fader& f, LONG position) {
  // Values can lie beyond a scale: a limiter's ratio of 20 gives 95, and the ratio fader ends at
  // 90.
  position = std::clamp<LONG>(position, 0, f.top);
  SendDlgItemMessage(dialog, f.fader, TBM_SETPOS, TRUE, f.vertical ? f.top - position : position);
}
LONG FaderPos(HWND bar, const Fader& f) {
  const LONG p = static_cast<LONG>(SendMessage(bar, TBM_GETPOS, 0, 0));
  return f.vertical ? f.top - p : p;
}

// An unknown type also gives 0, the item of DYN_COMP_MAX; EditMixCompressor tells the two apart.
LONG ModeItem(LONG type) {
  for (int i = 0; i < 6; ++i)
    if (kModeTypes[i] == type) return i;
  return 0;
}

void Enable(HWND dialog, int id, bool on) {
  if (HWND c = GetDlgItem(dialog, id)) EnableWindow(c, on);
}

// The record into the live block (and its partner), derived again.
void WriteBlock(CompDialog* d) {
  DynamicsBlock* b = d->block;
  b->db_Attack = d->s.Attack;
  b->db_Release = d->s.Release;
  b->db_Threshold = d->s.Threshold;
  b->db_Ratio = d->s.Ratio;
  b->db_Gate = d->s.Gate;
  b->db_Mode = d->s.Type;
  b->db_OutputGain = d->s.Gain;
  PrepareDynamicsState(b);
  if (d->partner && d->partner != b) {
    // The struct copy overwrites the pointer to the partner's table as well, so the pointer is set
    // aside first. A partner equal to the block needs no second pass.
    SHORT* curve = d->partner->db_Curve;
    *d->partner = *b;
    // The partner keeps its own curve table; none is shared.
    d->partner->db_Curve = curve;
    PrepareDynamicsState(d->partner);
  }
}

RECT GraphRect(HWND dialog) {
  RECT r{10, 10, 210, 210};
  if (HWND g = GetDlgItem(dialog, IDC_COMP_GRAPH)) {
    GetWindowRect(g, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  // Just the group's upper left corner counts. The square is always 200 pixels wide, because the
  // curve is reckoned at 2.5 pixels per dB, 80 dB across.
  const LONG left = r.left, top = r.top - 3 < 0 ? 0 : r.top - 3;
  return RECT{left, top, left + 200, top + 200};
}

// Besides painting, this is the step that makes a change take effect: WriteBlock runs first, even
// if no device context can be had. It also greys the fields that do not apply to a mode, the
// threshold for the gate and the ratio for gate and limiters.
void DrawCurve(HWND dialog, CompDialog* d) {
  WriteBlock(d);
  const LONG t = d->s.Type;
  const bool ratio = t == DYN_COMP_MAX || t == DYN_EXPANDER || t == DYN_COMPRESSOR;
  Enable(dialog, IDC_COMP_THRESHOLD, t != DYN_GATE);
  Enable(dialog, IDC_COMP_THRESHOLD_FADER, t != DYN_GATE);
  Enable(dialog, IDC_COMP_RATIO, ratio);
  Enable(dialog, IDC_COMP_RATIO_FADER, ratio);
  HDC dc = GetDC(dialog);
  if (!dc) return;
  const RECT sq = GraphRect(dialog);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &sq, black);
  DeleteObject(black);
  HPEN grid = CreatePen(PS_SOLID, 1, RGB(0, 128, 0)), curve = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  HGDIOBJ oldPen = SelectObject(dc, grid);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (int i = 0; i < 5; ++i) {
    const LONG y = sq.top + i * 50, x = sq.right - i * 50;
    MoveToEx(dc, sq.left, y, nullptr);
    LineTo(dc, sq.right, y);
    MoveToEx(dc, x, sq.top, nullptr);
    LineTo(dc, x, sq.bottom);
    char text[8];
    std::snprintf(text, sizeof text, "%3d", -20 * i);
    // Rows labelled left of the square from the top, columns under it from the right.
    TextOut(dc, sq.left - 24, y - 6, text, static_cast<int>(std::string(text).size()));
    TextOut(dc, x - 8, sq.bottom + 2, text, static_cast<int>(std::string(text).size()));
  }
  TextOut(dc, sq.right + 2, sq.top, "Out [dB]", 8);
  TextOut(dc, sq.right + 2, sq.bottom - 12, "In", 2);
  MoveToEx(dc, sq.left, sq.bottom, nullptr);
  LineTo(dc, sq.right, sq.top);
  // DynamicsCurvePoints writes at most five points, three for the gate's step, one for the bend
  // and one for the end.
  POINT points[6];
  const int n = DynamicsCurvePoints(d->s, sq.left, sq.top, points);
  SelectObject(dc, curve);
  Polyline(dc, points, n);
  // The old objects go back into the context first, because a selected pen must not be deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  DeleteObject(grid);
  DeleteObject(curve);
  ReleaseDC(dialog, dc);
}

void WriteBoxes(HWND dialog, const DynamicsSettings& s) {
  SetDlgItemText(dialog, IDC_COMP_RATIO, Format("%.2f", s.Ratio).c_str());
  SetDlgItemText(dialog, IDC_COMP_THRESHOLD, Format("%.1f", s.Threshold).c_str());
  SetDlgItemText(dialog, IDC_COMP_ATTACK, Format("%.1f", s.Attack).c_str());
  SetDlgItemText(dialog, IDC_COMP_RELEASE, Format("%.1f", s.Release).c_str());
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(s.Gate));
  SetDlgItemText(dialog, IDC_COMP_GATE, text);
  SetDlgItemText(dialog, IDC_COMP_GAIN, Format("%.1f", s.Gain).c_str());
}

void SetFaders(HWND dialog, const DynamicsSettings& s) {
  // The fader has no sign, so a negative ratio is shown by its magnitude.
  SetFaderPos(dialog, kFaders[0], DynamicsFaderFromRatio(std::fabs(s.Ratio), s.Type));
  // Counted in tenths of a dB from the bottom: a threshold of -20 dB gives 400 of 600, and a gain
  // of 0 dB gives 200 of 400.
  SetFaderPos(dialog, kFaders[1], static_cast<LONG>(10 * s.Threshold + 600));
  SetFaderPos(dialog, kFaders[2], DynamicsFaderFromTime(s.Attack));
  SetFaderPos(dialog, kFaders[3], DynamicsFaderFromTime(s.Release));
  SetFaderPos(dialog, kFaders[4], static_cast<LONG>(10 * s.Gain + 200));
  SetFaderPos(dialog, kFaders[5], static_cast<LONG>(s.Gate + 100));
}

// Where the gain can't be edited it is also set to 0, so no greyed value stays in force. Call it
// before Revalidate, which shows the value and passes it on.
void UpdateOutputGainState(HWND dialog, CompDialog* d) {
  const bool on = DynamicsOutputGainEditable(d->context, d->s.Type);
  if (!on) d->s.Gain = 0.0f;
  for (int id : {static_cast<int>(IDC_COMP_GAIN_FADER), static_cast<int>(IDC_COMP_GAIN), static_cast<int>(IDC_COMP_GAIN_LABEL)})
    Enable(dialog, id, on);
}

// Limits, faders, boxes and the curve after a change of several values;
// the gate level is shown in the project's display.
void Revalidate(HWND dialog, CompDialog* d) {
  // Limits come first, so that faders, boxes and the live block get the same values; DrawCurve
  // comes last because it writes the block.
  ValidateDynamicsSettings(&d->s);
  MarkLevelInRange(d->project, d->s.Gate);
  d->loading = true;
  SetFaders(dialog, d->s);
  WriteBoxes(dialog, d->s);
  SendDlgItemMessage(dialog, IDC_COMP_MODE, CB_SETCURSEL, static_cast<WPARAM>(ModeItem(d->s.Type)), 0);
  d->loading = false;
  DrawCurve(dialog, d);
}

void Moved(HWND dialog, CompDialog* d, HWND bar) {
  if (d->loading || !bar) return;
  const int id = GetDlgCtrlID(bar);
  // The fader's index picks the value, which is written to the record and to its own box.
  // Revalidate is not called, as the scales are laid out to fit the limits: threshold positions 0
  // to 600 give -60.0 to 0.0 dB.
  for (int i = 0; i < 6; ++i) {
    const Fader& f = kFaders[i];
    if (f.fader != id) continue;
    const LONG p = FaderPos(bar, f);
    DynamicsSettings& s = d->s;
    const char* format = "%.1f";
    float* value = nullptr;
    switch (i) {
      case 0: s.Ratio = static_cast<float>(DynamicsRatioFromFader(p, s.Type)); value = &s.Ratio; format = "%.2f"; break;
      case 1: s.Threshold = static_cast<float>((p - 600) / 10.0); value = &s.Threshold; break;
      case 2: s.Attack = static_cast<float>(DynamicsTimeFromFader(p)); value = &s.Attack; break;
      case 3: s.Release = static_cast<float>(DynamicsTimeFromFader(p)); value = &s.Release; break;
      case 4: s.Gain = static_cast<float>((p - 200) / 10.0); value = &s.Gain; format = "%.2f"; break;
      default: s.Gate = static_cast<SHORT>(p - 100); format = "%.0f"; break;
    }
    d->loading = true;
    SetDlgItemText(dialog, f.box, Format(format, value ? *value : s.Gate).c_str());
    d->loading = false;
    if (i == 1) MarkLevelInRange(d->project, static_cast<LONG>(s.Threshold));
    if (i == 5) MarkLevelInRange(d->project, s.Gate);
    DrawCurve(dialog, d);
    return;
  }
}

// Takes over a typed value when its box is left. Text without a number reads as 0 and is then
// limited, so an empty attack box becomes 0.1 ms. Ids of other controls change nothing.
void BoxLeft(HWND dialog, CompDialog* d, int id) {
  if (d->loading) return;
  char text[32] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  const float v = static_cast<float>(std::atof(text));
  DynamicsSettings& s = d->s;
  switch (id) {
    case IDC_COMP_RATIO:
      if (!text[0]) return;  // an empty ratio box is ignored
      s.Ratio = v;
      break;
    case IDC_COMP_THRESHOLD: s.Threshold = v; break;
    case IDC_COMP_ATTACK: s.Attack = v; break;
    case IDC_COMP_RELEASE: s.Release = v; break;
    // Held to the SHORT range before the cast: 40000 becomes 32767 and is limited to 0, while a
    // bare cast would wrap to -25536 and end at -100.
    case IDC_COMP_GATE: s.Gate = static_cast<SHORT>(std::clamp<long>(std::atol(text), -32768, 32767)); break;
    case IDC_COMP_GAIN: s.Gain = v; break;
    default: return;
  }
  Revalidate(dialog, d);
}

constexpr const char* kPresetExt = "dyn";
constexpr const char* kPresetFilter = "Preset for Dynamic Section Parameters(*.dyn)|*.dyn|All Files (*.*)|*.*||";
std::string& s_loadFolder = SharedDynamicsPresets().loadFolder;
std::string& s_saveFolder = SharedDynamicsPresets().saveFolder;
std::string& s_otherPath = SharedDynamicsPresets().otherPath;
// The values "Unsaved Parameters" restores, set at the first opening.
DynamicsSettings s_unsaved = DynamicsDefaults();
bool s_firstOpening = true;

// The two fixed entries stand before the files. The first is selected, and Delete is off because
// it is no file.
void FillPresets(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_COMP_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetMixerEntry));
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetUnsavedEntry));
  AddPresetNames(combo, kPresetExt);
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  Enable(dialog, IDC_COMP_DELETE, false);
}

void SelectFileEntry(HWND dialog, const std::string& path) {
  HWND combo = GetDlgItem(dialog, IDC_COMP_PRESETS);
  // Files outside the preset folder share one list entry, and s_otherPath remembers which file it
  // means; the next such file replaces it.
  const bool other = !InPresetFolder(path);
  const std::string name = other ? std::string(kPresetOtherFolderEntry) : PresetNameOf(path);
  if (other) s_otherPath = path;
  LRESULT i = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
  if (i == CB_ERR) i = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // CB_SETCURSEL sends no CBN_SELCHANGE, so PresetChosen does not run and a caller that loads has
  // to read the file itself.
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  Enable(dialog, IDC_COMP_DELETE, !other);
}

// The meters stand beside the place 2417 (In at its left edge - 1, Out at
// + 35) and at 1037 (the reduction, left edge - 5).
RECT ControlRect(HWND dialog, int id) {
  RECT r{0, 0, 0, 0};
  if (HWND c = GetDlgItem(dialog, id)) {
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

void LayoutMeters(HWND dialog, DynamicsSettings& s) {
  const RECT levels = ControlRect(dialog, IDC_COMP_LEVEL_METERS);
  const RECT reduction = ControlRect(dialog, IDC_COMP_REDUCTION_METER);
  s.InMeter = {levels.left - 1, levels.bottom, -100.0f, 10, 200};
  s.OutMeter = {levels.left + 35, levels.bottom, -100.0f, 10, 200};
  s.ReductionMeter = {reduction.left - 5, reduction.bottom, -100.0f, 10, 150};
}

void DrawEmptyMeters(HWND dialog, DynamicsSettings& s) {
  DrawGainReductionMeter(dialog, &s.ReductionMeter, 0.0f);
  DrawLevelMeter(dialog, &s.InMeter, -100.0f, 1, 0);
  DrawLevelMeter(dialog, &s.OutMeter, -100.0f, 1, 0);
  DrawLevelMeterScale(dialog, &s.InMeter);
  DrawGainReductionScale(dialog, &s.ReductionMeter);
}

// Reset: the peak holds of In and Out, the meters drawn again.
void ResetMeters(HWND dialog, DynamicsSettings& s) {
  s.InMeter.hold = -100.0f;
  DrawLevelMeter(dialog, &s.InMeter, -90.0f, 1, 0);
  s.OutMeter.hold = -100.0f;
  DrawLevelMeter(dialog, &s.OutMeter, -100.0f, 1, 0);
}

// What the preview or the mix engine handed over since the last tick.
void DrawMeters(HWND dialog, DynamicsSettings& s) {
  TakenLevels taken{};
  if (TakeEffectLevels(&g_DynamicsLevels, &taken))
    DrawTakenLevels(dialog, &s.InMeter, &s.OutMeter, &s.ReductionMeter, taken);
}

// While the dialog is open the edited blocks and the preview report their
// levels to it; afterwards nothing does.
void MetersOn(CompDialog* d, bool on) {
  for (DynamicsBlock* b : {d->block, d->partner}) {
    if (!b) continue;
    if (on)
      b->db_MeterFlags |= 1;
    else
      b->db_MeterFlags &= ~static_cast<DWORD>(1);
  }
  // Emptied at both switches, so levels left over from an earlier dialog do not show up in the
  // next one.
  ResetEffectLevels(&g_DynamicsLevels);
  d->s.Levels = on ? &g_DynamicsLevels : nullptr;
  g_DynamicsMetersOn = on ? 1 : 0;
}

// Everything that refers to this window or to `d` stops before EndDialog: first the timer, then a
// preview this dialog started and that still plays, then the level reports. `d` belongs to
// EditMixCompressor's stack frame, so nothing may reach it later.
void Close(HWND dialog, CompDialog* d, INT_PTR result) {
  KillTimer(dialog, kMeterTimer);
  // A preview of this dialog plays to its window: it ends with it.
  if (d->previewing && g_PreviewPlaying) StopAndCloseAudioOut(0);
  d->previewing = false;
  MetersOn(d, false);
  EndDialog(dialog, result);
}

void PresetChosen(HWND dialog, CompDialog* d) {
  HWND combo = GetDlgItem(dialog, IDC_COMP_PRESETS);
  const std::string name = SelectedPresetText(combo);
  if (name.empty() || name == " ") return;
  if (name == kPresetMixerEntry) {
    // The saved copy was made before the meters were laid out and switched on, so a plain
    // assignment would bring back their old places and level pointer.
    CopyDynamicsValues(&d->s, d->mixer);
    Enable(dialog, IDC_COMP_DELETE, false);
  } else if (name == kPresetUnsavedEntry) {
    DynamicsSettings& s = d->s;
    s.Type = s_unsaved.Type;
    s.Threshold = s_unsaved.Threshold;
    s.Ratio = s_unsaved.Ratio;
    s.Attack = s_unsaved.Attack;
    s.Release = s_unsaved.Release;
    s.Gate = s_unsaved.Gate;
    s.Gain = s_unsaved.Gain;
    s.Distortion = s_unsaved.Distortion;
    s.DistDB = s_unsaved.DistDB;
    Enable(dialog, IDC_COMP_DELETE, false);
  } else if (name == kPresetOtherFolderEntry) {
    ReadDynamicsPreset(s_otherPath.c_str(), &d->s);
    Enable(dialog, IDC_COMP_DELETE, false);
  } else {
    ReadDynamicsPreset(PresetPath(name, kPresetExt).c_str(), &d->s);
    Enable(dialog, IDC_COMP_DELETE, true);
  }
  // A file can hold any number, so its values pass the limits before they reach the block.
  Revalidate(dialog, d);
}

INT_PTR CALLBACK CompProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it; messages that arrive earlier are the reason for the
  // tests below.
  auto* d = reinterpret_cast<CompDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<CompDialog*>(lParam);
      AppendEditModeToCaption(dialog, d->context, d->index);
      // Ranges come before the first Revalidate, because a trackbar starts with 0 to 100 and could
      // not take a threshold position such as 200.
      for (const Fader& f : kFaders) SendDlgItemMessage(dialog, f.fader, TBM_SETRANGE, TRUE, MAKELPARAM(0, f.top));
      for (const char* name : kModeNames)
        SendDlgItemMessage(dialog, IDC_COMP_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      if (s_firstOpening) {
        s_unsaved = DynamicsDefaults();
        s_firstOpening = false;
      }
      d->mixer = d->s;
      FillPresets(dialog);
      // "Preview" belongs to the effect's editor only.
      ShowWindow(GetDlgItem(dialog, IDC_COMP_PREVIEW), SW_HIDE);
      LayoutMeters(dialog, d->s);
      MetersOn(d, true);
      SetTimer(dialog, kMeterTimer, 40, nullptr);
      // A mixer block is edited: Create Copy has no meaning here.
      Enable(dialog, IDC_COMP_COPY, false);
      if (d->project && (d->project->pi_Flags & (1u << 26))) ShowWindow(GetDlgItem(dialog, IDC_COMP_COPY), SW_HIDE);
      UpdateOutputGainState(dialog, d);
      if (d->object)
        CheckDlgButton(dialog, IDC_COMP_BYPASS, (d->object->ple_Flags2 & OBJECT_DYNAMICS_ON) ? BST_UNCHECKED : BST_CHECKED);
      Revalidate(dialog, d);
      return TRUE;
    }
    case WM_PAINT: {
      // The empty pair marks the window as painted, else WM_PAINT would come again without end.
      // The drawing then uses its own context, which isn't clipped to the update region.
      PAINTSTRUCT ps;
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      if (d) {
        DrawCurve(dialog, d);
        DrawEmptyMeters(dialog, d->s);
      }
      return TRUE;
    }
    case WM_TIMER:
      if (d && wParam == kMeterTimer) DrawMeters(dialog, d->s);
      return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (d) Moved(dialog, d, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      const bool caption = msg == WM_CTLCOLORSTATIC && (id == 802 || id == 803 || id == 930 || id == 934 || id == 963);
      return AnswerDialogColour(msg, wParam, lParam, caption);
    }
    case WM_COMMAND: {
      if (!d) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_KILLFOCUS) {
        BoxLeft(dialog, d, id);
        return TRUE;
      }
      if (id == IDC_COMP_PRESETS) {
        if (code == CBN_SELCHANGE) PresetChosen(dialog, d);
        return TRUE;
      }
      if (id == IDC_COMP_MODE && code == CBN_SELENDOK) {
        const LRESULT item = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
        // The mode brings its own threshold, ratio, gate and times and sets the distortion to 0,
        // so it is loaded before BuildDistortionTable. The gain is kept unless
        // UpdateOutputGainState clears it, so that call stands before Revalidate.
        if (item >= 0 && item < 6) LoadDynamicsMode(&d->s, static_cast<int>(item));
        BuildDistortionTable(&d->s);  // no shaping: the table goes
        UpdateOutputGainState(dialog, d);
        Revalidate(dialog, d);
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDOK:
          // Enter presses OK while the focus stays in a box, so no EN_KILLFOCUS has come; the
          // focused box is read here.
          BoxLeft(dialog, d, GetDlgCtrlID(GetFocus()));
          Close(dialog, d, IDOK);
          return TRUE;
        case IDCANCEL:
          Close(dialog, d, IDCANCEL);
          return TRUE;
        case IDC_COMP_RESET:
          ResetMeters(dialog, d->s);
          return TRUE;
        case IDC_COMP_LOAD: {
          const std::string path = AskPresetFile(dialog, false, kPresetFilter, kPresetExt, &s_loadFolder);
          if (path.empty()) return TRUE;
          SelectFileEntry(dialog, path);
          ReadDynamicsPreset(path.c_str(), &d->s);
          Revalidate(dialog, d);
          return TRUE;
        }
        case IDC_COMP_SAVE: {
          const std::string path = AskPresetFile(dialog, true, kPresetFilter, kPresetExt, &s_saveFolder);
          if (path.empty()) return TRUE;
          if (!WriteDynamicsPreset(path.c_str(), d->s)) {
            MessageBoxText(("The preset could not be written: " + path).c_str(), MB_OK);
            return TRUE;
          }
          SelectFileEntry(dialog, path);
          return TRUE;
        }
        case IDC_COMP_DELETE:
          if (DeleteSelectedPreset(GetDlgItem(dialog, IDC_COMP_PRESETS), kPresetExt)) PresetChosen(dialog, d);
          return TRUE;
        case IDC_COMP_LINEAR:
          // A ratio of 1 puts the bend on the diagonal: log10(1) is 0, so nothing is raised or
          // pressed down in the modes that use a ratio.
          d->s.Ratio = 1.0f;
          d->s.Gain = 0.0f;
          Revalidate(dialog, d);
          return TRUE;
        case IDC_COMP_BYPASS: {
          // The first match decides: an object goes before track and master, and the record's own
          // Bypass is used if none fits.
          const bool checked = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
          // The switch of what the dialog edits goes opposite to the box.
          if (d->object)
            QueryChannelModuleState(d->object, 4, checked ? MODULE_OFF : MODULE_ON);
          else if (d->context == EDIT_MIXER_TRACK && d->project)
            SwitchTrackFx(d->project, GetVipTrack(d->project, d->index), MIXFX_DYNAMICS, checked ? 0 : 1);
          else if (d->context == EDIT_MIXER_MASTER && d->project)
            SwitchMasterFx(d->project, MIXFX_DYNAMICS, checked ? 0 : 1, 0);
          else
            d->s.Bypass = checked ? 1 : 0;
          ResetMeters(dialog, d->s);
          return TRUE;
        }
        case IDC_COMP_PLAY:
          // With a current project (the program's, else the one in front)
          // the transport; without one the preview of the dialog's project
          // through the record.
          if (ProjektInfo* current = g_CurrentProject ? g_CurrentProject : GetActiveProject()) {
            MySpace(current, 0);
          } else if (PrepareEffectPreview(d->project, PREVIEW_DYNAMICS) == 1) {
            RegisterDynamicsPreviews();
            d->s.Restart = 1;
            // Close stops the playback only if this is true, so it is set from the result of the
            // start.
            d->previewing = StartEffectPreview(d->project, dialog, PREVIEW_DYNAMICS, -1) == 1;
          }
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

}  // namespace

// Holds the values to fixed ranges. A value that isn't finite falls to the lower limit, the gain
// to 0 dB; this is tested first because std::clamp would hand a NaN through.
void ValidateDynamicsSettings(DynamicsSettings* s) {
  if (!s) return;
  auto hold = [](float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
  s->Attack = hold(s->Attack, 0.1f, 10000.0f);
  s->Release = hold(s->Release, 0.1f, 10000.0f);
  s->Threshold = hold(s->Threshold, -60.0f, 0.0f);
  s->Gain = std::isfinite(s->Gain) ? std::clamp(s->Gain, -20.0f, 20.0f) : 0.0f;
  s->Gate = static_cast<SHORT>(std::clamp<int>(s->Gate, -100, 0));
  const float top = s->Type == DYN_LIMITER ? 20.0f : 10.0f;
  const float magnitude = std::isfinite(s->Ratio) ? std::clamp(std::fabs(s->Ratio), 1.0f, top) : 1.0f;
  // The sign survives: -15 becomes -10 for a compressor, and 0 becomes 1.
  s->Ratio = s->Ratio < 0 ? -magnitude : magnitude;
}

bool DynamicsOutputGainEditable(LONG context, LONG type) {
  if (context >= 1 && context <= 3) return true;
  if (context == 4 || context == 5) return false;
  return type == DYN_COMPRESSOR;
}

void LoadDynamicsMode(DynamicsSettings* s, int item) {
  if (!s || item < 0 || item > 5) return;
  s->Type = kModeTypes[item];
  s->Threshold = kModeValues[item][0];
  s->Ratio = kModeValues[item][1];
  s->Gate = static_cast<SHORT>(kModeValues[item][2]);
  s->Attack = kModeValues[item][3];
  s->Release = kModeValues[item][4];
  s->Distortion = 0;
  s->DistDB = -20;
}

// The small surplus protects the way back, which truncates: p = 7 gives 1.700001, ten times that
// is cut to 17, and 17 - 10 is 7 again. A bare 1.7 could be held slightly lower and come back as
// 6. The limiter moves in steps of 0.2, the others in 0.1.
double DynamicsRatioFromFader(LONG p, LONG type) {
  return type == DYN_LIMITER ? (p + 5.00001) / 5.0 : (p + 10.00001) / 10.0;
}
LONG DynamicsFaderFromRatio(double ratio, LONG type) {
  return type == DYN_LIMITER ? static_cast<LONG>(5 * ratio) - 5 : static_cast<LONG>(10 * ratio) - 10;
}
// A logarithmic scale, 100 positions per factor of ten: 0 gives 0.1 ms, 300 gives 100 ms, 500
// gives 10000 ms.
double DynamicsTimeFromFader(LONG p) { return std::max(0.1, std::pow(10.0, p / 100.0) / 10.0); }
// The inverse, cut to a whole position: 20 ms gives 230. Zero and below have no logarithm and give
// 0.
LONG DynamicsFaderFromTime(double ms) { return ms > 0 ? static_cast<LONG>(100 * std::log10(10 * ms)) : 0; }

// Turns the settings into a polyline in a 200 by 200 square with its corner at L, T; y grows
// downwards, so T is 0 dB out and B is -80 dB. `p` needs room for five points; the return value is
// the number written.
int DynamicsCurvePoints(const DynamicsSettings& s, LONG L, LONG T, POINT* p) {
  const LONG R = L + 200, B = T + 200;
  const double lr = s.Ratio != 0 ? std::log10(std::fabs(s.Ratio)) : 0.0;
  // At threshold -20, ratio 2 and gate -40: t = 50 pixels, r = 15, g = 100 from the left and e =
  // 11. Without a gate a compressor then bends at (R - 50, T + 50) and ends at (R, T + 11).
  const LONG t = static_cast<LONG>(-2.5 * s.Threshold);
  const LONG r = static_cast<LONG>(50 * lr);
  const LONG g = static_cast<LONG>(200 + 2.5 * s.Gate);
  const LONG e = static_cast<LONG>(0.76 * t * lr);
  // At -80 dB the gate would sit on the left edge (g = 0), so gates from there down draw no step.
  const bool gate = s.Gate >= -79;
  int n = 0;
  auto add = [&](LONG x, LONG y) { p[n++] = POINT{x, y}; };
  // The gate's step: along the floor to the gate level, then up to y.
  auto step = [&](LONG y) {
    add(L, B);
    add(L + g, B);
    add(L + g, y);
  };
  switch (s.Type) {
    case DYN_COMP_MAX: {
      if (!gate) { add(L, B - r); add(R - r - t, T + t); add(R, T); break; }
      const LONG y = std::max(B - r - g, T);
      step(y);
      if (T + t < y) add(R - r - t, T + t);
      add(R, T);
      break;
    }
    case DYN_COMPRESSOR: {
      if (!gate) { add(L, B); add(R - t, T + t); add(R, T + e); break; }
      // With threshold -20 and gate -10, t is 50 and g is 175: B - g would be T + 25, so y is held
      // at T + 50. The bend then lies no higher than the step and is left out, since the gate
      // opens beyond it.
      const LONG y = std::max(B - g, T + t);
      step(y);
      if (T + t < y) add(R - t, T + t);
      add(R, T + e);
      break;
    }
    case DYN_EXPANDER: {
      // An expander lowers quiet input, so its line meets the floor at L + r. If the gate lies
      // left of that (r >= g), its step would cut nothing off and the plain line is drawn.
      if (!gate || r >= g) { add(L + r, B); add(R - t, T + r + t); add(R, T); break; }
      // Ratio 4 and gate -40 give r = 30 and g = 100, so the step rises to B - 70: input at -40 dB
      // leaves at -52 dB.
      const LONG w = std::clamp(B + r - g, T, B);
      step(w);
      if (T + r + t < w) add(R - t, T + r + t);
      add(R, T);
      break;
    }
    case DYN_LIMITER_100:
      // Raised by t throughout, so the top is reached at the threshold: -12 dB gives t = 30 and a
      // level top over the last 30 pixels.
      if (!gate) { add(L, B - t); add(R - t, T); add(R, T); break; }
      step(std::max(B - t - g, T));
      add(R - t, T);
      add(R, T);
      break;
    case DYN_GATE:
      if (!gate) { add(L, B); add(R, T); break; }
      step(B - g);
      add(R, T);
      break;
    default: {  // the limiter
      if (!gate) { add(L, B); add(R - t, T + t); add(R, T + t); break; }
      const LONG y = std::max(B - g, T + t);
      step(y);
      if (T + t < y) add(R - t, T + t);
      add(R, T + t);
      break;
    }
  }
  return n;
}

// Runs the dialog on a live block. Returns 1 after OK; a null block, Cancel or a dialog that could
// not be opened gives 0. `partner` is a second block that follows the same settings and may be
// null or the block itself.
int EditMixCompressor(HWND owner, ProjektInfo* project, DynamicsBlock* block, DynamicsBlock* partner, LONG context,
                      LONG index, PlayListEntry* object) {
  if (!block) return 0;
  RegisterDynamicsDialogTemplate();
  // Saved in full, because the dialog writes to both blocks while it is open.
  const DynamicsBlock before = *block;
  const DynamicsBlock partnerBefore = partner ? *partner : DynamicsBlock{};
  CompDialog d{project, block, partner, object, context, index, g_DynamicsRecord, false, {}, false};
  // The block's settings into the program's record, which the dialog edits.
  d.s.Attack = block->db_Attack;
  d.s.Release = block->db_Release;
  d.s.Threshold = block->db_Threshold;
  d.s.Ratio = block->db_Ratio;
  d.s.Gate = static_cast<SHORT>(std::clamp(block->db_Gate, -32768.0f, 32767.0f));
  d.s.Gain = block->db_OutputGain;
  d.s.Type = static_cast<SHORT>(block->db_Mode);
  // ModeItem gives 0 for the first item and for an unknown type; the second test singles out the
  // unknown one, which becomes DYN_COMP_MAX.
  if (ModeItem(d.s.Type) == 0 && d.s.Type != DYN_COMP_MAX) d.s.Type = DYN_COMP_MAX;
  const INT_PTR result =
      DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_COMPRESSOR), owner, CompProc, reinterpret_cast<LPARAM>(&d));
  if (result == IDOK) return 1;
  // The settings as they were; the curve table stays the block's own.
  SHORT* curve = block->db_Curve;
  *block = before;
  block->db_Curve = curve;
  // Derived again, so that the working state follows the restored values and not the last edit.
  PrepareDynamicsState(block);
  if (partner && partner != block) {
    SHORT* pc = partner->db_Curve;
    *partner = partnerBefore;
    partner->db_Curve = pc;
    PrepareDynamicsState(partner);
  }
  return 0;
}

bool WriteDynamicsPreset(const char* path, const DynamicsSettings& s) {
  if (!path) return false;
  bool ok = true;
  // The write stands before `&& ok`, so the remaining keys are still written after one has failed
  // and the result stays false.
  auto put = [&](const char* key, const char* format, auto value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    ok = WritePrivateProfileString("Dynamics", key, text, path) != 0 && ok;
  };
  auto putInt = [&](const char* key, long value) { put(key, "%ld", value); };
  auto putReal = [&](const char* key, double value) { put(key, "%lf", value); };
  putInt("Type", static_cast<long>(s.Type));
  putReal("Threshold", static_cast<double>(s.Threshold));
  putReal("Ratio", static_cast<double>(s.Ratio));
  putReal("Attack", static_cast<double>(s.Attack));
  putReal("Release", static_cast<double>(s.Release));
  putInt("Gate", static_cast<long>(s.Gate));
  putInt("Distortion", static_cast<long>(s.Distortion));
  putInt("DistDB", static_cast<long>(s.DistDB));
  putReal("Gain", static_cast<double>(s.Gain));
  return ok;
}

// A missing key, or a missing file, gives the fallback written here: mode CompMax, -6 dB, ratio 1,
// 20 and 100 ms, gate -100, gain 0. Limits are not applied; the dialog calls Revalidate after each
// read.
void ReadDynamicsPreset(const char* path, DynamicsSettings* s) {
  if (!path || !s) return;
  char text[64];
  auto number = [&](const char* key, const char* fallback) {
    GetPrivateProfileString("Dynamics", key, fallback, text, sizeof text, path);
    return static_cast<float>(std::atof(text));
  };
  const int type = static_cast<INT>(GetPrivateProfileInt("Dynamics", "Type", 1, path));
  switch (type) {
    case 1: s->Type = CompMax; break;
    case 2: s->Type = Expander; break;
    case 3: s->Type = Limiter; break;
    case 4:
    case 6: s->Type = Gate; break;
    case 5: s->Type = Limiter100; break;
    case 7: s->Type = Compressor; break;
    default: break;  // the mode stays
  }
  s->Threshold = number("Threshold", "-6.0");
  s->Ratio = number("Ratio", "1.0");
  s->Attack = number("Attack", "20.0");
  s->Release = number("Release", "100.0");
  s->Gate = static_cast<SHORT>(std::clamp(static_cast<INT>(GetPrivateProfileInt("Dynamics", "Gate", -100, path)), -32768, 32767));
  s->Gain = number("Gain", "0");
}
