/*
 * Runs a modal dialog that edits the dynamics parameters held by a TDspParamAccessor, while the
 * control texts and faders are only views of them. A fader move or a field losing focus goes
 * through the limit or conversion functions into a parameter, updates the partner control and ends
 * in DrawTransferCurve, which also hands the parameters to the engine block. Presets and mode
 * defaults go the other way: they set parameters, write the fields, and ApplyDynamicsEdits then
 * reads the fields back to limit the values and move the faders. A timer draws the meters from
 * atomics in the running kernel. The values found on opening are kept in Editor so that Cancel can
 * put them back.
 */
#include "trelvo/dsp/OldDynamicsEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "trelvo/arrange/CompressorDialog.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/DynamicsKernel.h"
#include "trelvo/dsp/DynamicsProcessing.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/MessageBoxes.h"

// Row order is the order the items enter the mode list, and ApplyModeDefaults takes the list
// selection as row number. Row and typ are different numbers: row 1 has typ 7 and row 5 has typ 3,
// so convert with OldDynamicsModeItem.
const OldDynamicsMode kOldDynamicsModes[6] = {
    {"Compr. Max", 1, -6.0f, 2.0f, -100.0f, 100.0f, 20.0f, 100.0f, true, true},
    {"Compressor", 7, -20.0f, 2.0f, -100.0f, 100.0f, 20.0f, 100.0f, true, true},
    {"Expander", 2, -10.0f, 4.0f, -100.0f, 100.0f, 20.0f, 100.0f, true, true},
    {"Gate", 4, 0.0f, 1.0f, -40.0f, 0.0f, 50.0f, 50.0f, false, false},
    {"Limiter 100", 5, -12.0f, 100.0f, -100.0f, 100.0f, 20.0f, 100.0f, true, false},
    {"Limiter", 3, -0.2f, 10.0f, -100.0f, 100.0f, 2.0f, 6.0f, true, false},
};

// One global set of meters, so only one of these dialogs can use it at a time.
// LayoutDynamicsMeters gives it positions before anything is drawn with it.
OldDynamicsMeters g_OldDynamicsMeters{};

namespace {

// The names cross over here: the IDC_COMP_THRESHOLD controls edit the parameter "center", while
// the parameter "threshold" belongs to the gate controls. kFaders holds the pairing.
enum : int {
  kCentreEdit = IDC_COMP_THRESHOLD,
  kRatioEdit = IDC_COMP_RATIO,
  kAttackEdit = IDC_COMP_ATTACK,
  kReleaseEdit = IDC_COMP_RELEASE,
  kGainEdit = IDC_COMP_GAIN,
  kGateEdit = IDC_COMP_GATE,
  kCentreFader = IDC_COMP_THRESHOLD_FADER,
  kRatioFader = IDC_COMP_RATIO_FADER,
  kAttackFader = IDC_COMP_ATTACK_FADER,
  kReleaseFader = IDC_COMP_RELEASE_FADER,
  kGainFader = IDC_COMP_GAIN_FADER,
  kGateFader = IDC_COMP_GATE_FADER,
  kMeterTimer = 1,
};

struct FaderInfo {
  int fader, edit;
  // Highest trackbar position, the range being 0 to top. It must fit the conversions below: 600
  // steps of 0.1 cover a centre of -60 to 0.
  LONG top;
  bool vertical;
  const char* name;
};
const FaderInfo kFaders[6] = {
    {kCentreFader, kCentreEdit, 600, true, "center"},  {kRatioFader, kRatioEdit, 90, true, "ratio"},
    {kAttackFader, kAttackEdit, 500, true, "attack"},  {kReleaseFader, kReleaseEdit, 500, true, "release"},
    {kGainFader, kGainEdit, 400, true, "volband"},     {kGateFader, kGateEdit, 100, false, "threshold"},
};

// Matches either id of a pair, so a caller that accepts only the fader or only the edit field has
// to compare again, as Moved and ApplyField do.
const FaderInfo* FaderOf(int id) {
  for (const FaderInfo& f : kFaders)
    if (f.fader == id || f.edit == id) return &f;
  return nullptr;
}

constexpr const char* kPresetExt = "dyn";
constexpr const char* kPresetFilter = "Preset for Dynamic Section Parameters(*.dyn)|*.dyn|All Files (*.*)|*.*||";
// The start values: typ, center, ratio, attack, release, threshold, volband.
const char* const kStartNames[7] = {"typ", "center", "ratio", "attack", "release", "threshold", "volband"};

// Lives on the stack of DoModal and is reached through DWLP_USER, which holds because the dialog
// is modal and ends before DoModal returns.
struct Editor {
  TDspEngineContext* ctx;
  TDspParamAccessor* p;
  HWND dialog;
  // What the mixer entry of the preset list brings back, in the order of kStartNames.
  float start[7];
  float before[9];  // everything, for Cancel: the seven, bypass, DisPrevFlag
  // True while the code itself writes to controls; Moved and FocusLost then ignore what arrives,
  // so a programmed change is not taken for user input.
  bool loading;
};

float Get(Editor& e, const char* name) { return e.p->DspGetDynamicsParam(name); }
void Set(Editor& e, const char* name, float v) { e.p->DspSetDynamicsParam(name, v); }
LONG Typ(Editor& e) { return static_cast<LONG>(Get(e, "typ")); }

void Enable(HWND dialog, int id, bool on) {
  if (HWND c = GetDlgItem(dialog, id)) EnableWindow(c, on);
}

std::string Format(const char* format, double v) {
  char text[40];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Trackbar positions count from the top; the vertical faders from the bottom.
void SetFader(Editor& e, const FaderInfo& f, float value) {
  // The conversion does not limit its result, so it is clamped here. A centre of -20 gives 10 *
  // -20 + 600 = 400, and the vertical trackbar is set to 600 - 400 = 200.
  const LONG pos = std::clamp<LONG>(OldDynamicsFaderPosition(f.fader, value, Typ(e)), 0, f.top);
  e.loading = true;
  SendDlgItemMessage(e.dialog, f.fader, TBM_SETPOS, TRUE, f.vertical ? f.top - pos : pos);
  e.loading = false;
}

// Changes a parameter too: in a mode without editable output gain, volband is set to 0 and stays 0
// when the mode changes back. It reads typ, so typ must be set first, and the fields have to be
// written afterwards to show the 0.
void UpdateOutputGainControls(Editor& e) {
  const bool on = DynamicsOutputGainEditable(0, Typ(e));
  if (!on) Set(e, "volband", 0.0f);
  for (int id : {static_cast<int>(kGainFader), static_cast<int>(kGainEdit), static_cast<int>(IDC_COMP_GAIN_LABEL)})
    Enable(e.dialog, id, on);
}

// Only the position comes from the control; the side is fixed at 200 pixels because the grid
// spacing and labels in DrawTransferCurve count on it.
RECT GraphSquare(HWND dialog) {
  RECT r{10, 10, 210, 210};
  if (HWND g = GetDlgItem(dialog, IDC_COMP_GRAPH)) {
    GetWindowRect(g, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return RECT{r.left, r.top - 3, r.left + 200, r.top - 3 + 200};
}

void DrawTransferCurve(Editor& e) {
  // This is where edits reach the engine block, so a path that changes parameters has to end here,
  // directly or through a repaint.
  DynamicsParamsToBlock(e.ctx);
  const LONG t = Typ(e);
  Enable(e.dialog, kCentreEdit, OldDynamicsCentreEnabled(t));
  Enable(e.dialog, kCentreFader, OldDynamicsCentreEnabled(t));
  Enable(e.dialog, kRatioEdit, OldDynamicsRatioEnabled(t));
  Enable(e.dialog, kRatioFader, OldDynamicsRatioEnabled(t));
  HDC dc = GetDC(e.dialog);
  if (!dc) return;
  const RECT sq = GraphSquare(e.dialog);
  const LONG L = sq.left, T = sq.top, R = sq.right, B = sq.bottom;
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &sq, black);
  DeleteObject(black);
  HPEN grid = CreatePen(PS_SOLID, 1, RGB(0, 128, 0)), curve = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  HGDIOBJ oldPen = SelectObject(dc, grid);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  // Five lines, 50 pixels and 20 dB apart, make 2.5 pixels per dB. For d = 2 the line lies at T +
  // 100 with the label -40; the labels below count from the right edge, so 0 dB is at the top
  // right.
  for (int d = 0; d <= 4; ++d) {
    MoveToEx(dc, L, T + 50 * d, nullptr);
    LineTo(dc, R, T + 50 * d);
    MoveToEx(dc, L + 50 * d, T, nullptr);
    LineTo(dc, L + 50 * d, B);
    char text[8];
    std::snprintf(text, sizeof text, "%3d", -20 * d);
    TextOut(dc, L - 30, T + 50 * d - 5, text, static_cast<int>(std::strlen(text)));
    TextOut(dc, R - 50 * d - 10, B + 5, text, static_cast<int>(std::strlen(text)));
  }
  // The diagonal is output equal to input, the reference for reading the curve.
  MoveToEx(dc, L, B, nullptr);
  LineTo(dc, R, T);
  TextOut(dc, R + 10, T - 5, "Out [dB]", 8);
  TextOut(dc, R + 10, B + 5, "In", 2);
  DynamicsSettings s = DynamicsDefaults();
  s.Type = static_cast<SHORT>(t);
  s.Threshold = Get(e, "center");
  s.Ratio = Get(e, "ratio");
  // Limited to the range of SHORT before the cast, since converting a float outside it is
  // undefined.
  s.Gate = static_cast<SHORT>(std::clamp(Get(e, "threshold"), -32768.0f, 32767.0f));
  // DynamicsCurvePoints fills this array and returns the number used, so it must not produce more
  // than six points.
  POINT points[6];
  const int n = DynamicsCurvePoints(s, L, T, points);
  SelectObject(dc, curve);
  Polyline(dc, points, n);
  // The old objects go back into the device context first, because a pen must not be deleted while
  // it is selected.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  DeleteObject(grid);
  DeleteObject(curve);
  ReleaseDC(e.dialog, dc);
}

// Writes texts and check boxes but moves no fader. The decimals matter, because ApplyDynamicsEdits
// reads these texts back: an attack of 12.34 is shown, and then stored, as 12.3.
void WriteFields(Editor& e) {
  e.loading = true;
  SetDlgItemText(e.dialog, kCentreEdit, Format("%.1f", Get(e, "center")).c_str());
  SetDlgItemText(e.dialog, kRatioEdit, Format("%.2f", Get(e, "ratio")).c_str());
  SetDlgItemText(e.dialog, kGateEdit, Format("%.0f", Get(e, "threshold")).c_str());
  SetDlgItemText(e.dialog, kAttackEdit, Format("%.1f", Get(e, "attack")).c_str());
  SetDlgItemText(e.dialog, kReleaseEdit, Format("%.1f", Get(e, "release")).c_str());
  SetDlgItemText(e.dialog, kGainEdit, Format("%.1f", Get(e, "volband")).c_str());
  // DisPrevFlag is inverted: 1 means preview off, so the box is checked for any other value.
  CheckDlgButton(e.dialog, IDC_COMP_PREVIEW, Get(e, "DisPrevFlag") != 1.0f ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(e.dialog, IDC_COMP_BYPASS, Get(e, "bypass") == 1.0f ? BST_CHECKED : BST_UNCHECKED);
  e.loading = false;
}

void SelectModeItem(Editor& e) {
  // For a typ that is not in the table the item is -1, which clears the selection of the list.
  SendDlgItemMessage(e.dialog, IDC_COMP_MODE, CB_SETCURSEL, static_cast<WPARAM>(OldDynamicsModeItem(Typ(e))), 0);
}

// Reads one field into its parameter within the limits; false for an
// empty ratio field. *corrected when the limits changed what was typed.
bool ApplyField(Editor& e, int id, bool* corrected) {
  const FaderInfo* f = FaderOf(id);
  // An unknown id or a fader id counts as success with nothing to do, so it does not stop a loop
  // over fields.
  if (!f || f->edit != id) return true;
  const bool longField = id == kAttackEdit || id == kReleaseEdit;
  char text[20] = "";
  // The sizes include the terminating zero, so at most 19 or 10 characters are read.
  GetDlgItemText(e.dialog, id, text, longField ? 20 : 11);
  if (id == kRatioEdit && !text[0]) return false;
  // Text that is no number reads as 0. The gate goes through atol, so "-40.7" is already -40 here
  // and does not count as corrected.
  const float typed = id == kGateEdit ? static_cast<float>(std::atol(text)) : static_cast<float>(std::atof(text));
  const float v = OldDynamicsLimit(id, typed, Typ(e));
  // A typed centre of -75 becomes -60 and is reported. The text itself is not rewritten here; the
  // caller invalidates the dialog and the repaint writes the limited value.
  if (corrected && v != typed) *corrected = true;
  Set(e, f->name, v);
  SetFader(e, *f, v);
  return true;
}

// The texts are the source here, so parameters changed by code must be in the fields before this
// call or the old texts overwrite them. An empty ratio ends the loop: attack, centre and gain are
// stored by then, gate and release are not read.
void ApplyDynamicsEdits(Editor& e) {
  bool corrected = false;
  for (int id : {kAttackEdit, kCentreEdit, kGainEdit, kRatioEdit, kGateEdit, kReleaseEdit})
    if (!ApplyField(e, id, &corrected)) break;
  DrawTransferCurve(e);
  if (corrected) InvalidateRect(e.dialog, nullptr, FALSE);
}

void SetAllFaders(Editor& e) {
  for (const FaderInfo& f : kFaders) SetFader(e, f, Get(e, f.name));
}

void ApplyModeDefaults(Editor& e, LONG item) {
  // Also catches the -1 that the list returns when nothing is selected.
  if (item < 0 || item > 5) return;
  const OldDynamicsMode& m = kOldDynamicsModes[item];
  // typ goes first because UpdateOutputGainControls decides by it, and that call precedes
  // WriteFields so that a cleared gain shows in its field.
  Set(e, "typ", static_cast<float>(m.typ));
  Set(e, "center", m.center);
  Set(e, "ratio", m.ratio);
  Set(e, "threshold", m.threshold);
  Set(e, "thresgain", m.thresgain);
  Set(e, "attack", m.attack);
  Set(e, "release", m.release);
  UpdateOutputGainControls(e);
  WriteFields(e);
  InvalidateRect(e.dialog, nullptr, FALSE);
}

// With fresh false, or without a kernel, the meters are drawn at rest: reduction 0, levels -100.
// With fresh true they change only when the kernel has reported.
void DrawMeters(Editor& e, bool fresh) {
  HWND w = e.dialog;
  OldDynamicsMeters& m = g_OldDynamicsMeters;
  DynamicsKernelState* k = e.ctx->DynamicsKernel;
  if (!fresh || !k) {
    DrawGainReductionMeter(w, &m.reduction, 0.0f);
    DrawLevelMeter(w, &m.input, -100.0f, 1, 0);
    DrawLevelMeter(w, &m.output, -100.0f, 1, 0);
    return;
  }
  // Reading the count also clears it, so each report is used once. At zero the meters keep their
  // last picture.
  if (k->meterReports.exchange(0) == 0) return;
  // The exchange takes the peak and starts a new one in a single step, so a value the kernel
  // stores in between is not wiped unseen.
  DrawLevelMeterValue(w, &m.input, k->inputPeak.exchange(0.0f), 1);
  DrawLevelMeterValue(w, &m.output, k->outputPeak.exchange(0.0f), 1);
  DrawGainReductionMeter(w, &m.reduction, k->meterGainDb.load());
}

void ResetDynamicsMeters(Editor& e) {
  OldDynamicsMeters& m = g_OldDynamicsMeters;
  m.input.hold = -100.0f;
  DrawLevelMeter(e.dialog, &m.input, -90.0f, 1, 0);
  m.output.hold = -100.0f;
  DrawLevelMeter(e.dialog, &m.output, -100.0f, 1, 0);
}

RECT ControlRect(HWND dialog, int id) {
  RECT r{0, 0, 0, 0};
  if (HWND c = GetDlgItem(dialog, id)) {
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

// Converts the two placeholder controls into meter positions in client coordinates, measured from
// their bottom edge. The input and output meters stand 36 pixels apart.
void LayoutDynamicsMeters(HWND dialog) {
  const RECT levels = ControlRect(dialog, IDC_COMP_LEVEL_METERS);
  const RECT reduction = ControlRect(dialog, IDC_COMP_REDUCTION_METER);
  OldDynamicsMeters& m = g_OldDynamicsMeters;
  m.input = {levels.left - 1, levels.bottom, -100.0f, 10, 200};
  m.output = {levels.left + 35, levels.bottom, -100.0f, 10, 200};
  m.reduction = {reduction.left - 5, reduction.bottom, -100.0f, 10, 150};
}

// The meters' scales: dB marks beside the level meters and the reduction meter.
void DrawMeterScales(HWND dialog) {
  DrawLevelMeterScale(dialog, &g_OldDynamicsMeters.input);
  DrawGainReductionScale(dialog, &g_OldDynamicsMeters.reduction);
}

// ---- Presets --------------------------------------------------------------------------------------

HWND PresetList(Editor& e) { return GetDlgItem(e.dialog, IDC_COMP_PRESETS); }

LRESULT FindOrAdd(HWND combo, const char* text) {
  // The search starts at the top of the list and ignores case, so a file saved again under its
  // name reuses its entry.
  LRESULT i = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  if (i == CB_ERR) i = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  return i;
}

void LoadDynamicsPreset(Editor& e, const std::string& path) {
  // A missing file is not an error here: each key then takes its fallback and the dialog shows
  // those values.
  ReadOldDynamicsPreset(path.c_str(), e.p);
  SelectModeItem(e);
  UpdateOutputGainControls(e);
  WriteFields(e);
  InvalidateRect(e.dialog, nullptr, FALSE);
}

void SelectDynamicsPreset(Editor& e) {
  DynamicsPresetMemory& mem = SharedDynamicsPresets();
  HWND combo = PresetList(e);
  const LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
  // The index is kept in memory shared beyond this dialog, which is how the next opening finds the
  // same entry.
  mem.index = sel < 0 ? 0 : static_cast<LONG>(sel);
  const std::string name = SelectedPresetText(combo);
  if (name.empty() || name == " ") return;
  if (name == kPresetMixerEntry) {
    Enable(e.dialog, IDC_COMP_DELETE, false);
    mem.index = 0;
    // Restores the seven sound parameters only; bypass and the preview flag stay as they are.
    for (int i = 0; i < 7; ++i) Set(e, kStartNames[i], e.start[i]);
    SelectModeItem(e);
    UpdateOutputGainControls(e);
    WriteFields(e);
    InvalidateRect(e.dialog, nullptr, FALSE);
  } else if (name == kPresetOtherFolderEntry) {
    // This entry stands for one file outside the preset folder, whose path SelectFileEntry stored.
    // The index goes back to 0, so the next opening does not try to select it.
    LoadDynamicsPreset(e, mem.otherPath);
    Enable(e.dialog, IDC_COMP_DELETE, false);
    mem.index = 0;
  } else {
    LoadDynamicsPreset(e, PresetPath(name, kPresetExt));
    Enable(e.dialog, IDC_COMP_DELETE, true);
  }
}

void FillDynamicsPresetList(Editor& e) {
  DynamicsPresetMemory& mem = SharedDynamicsPresets();
  HWND combo = PresetList(e);
  EffectPresetFolder();
  FindOrAdd(combo, kPresetMixerEntry);
  Enable(e.dialog, IDC_COMP_DELETE, false);
  // Comparing the counts around AddPresetNames tells whether it added anything; if not, the first
  // entry is selected and nothing is loaded.
  const LRESULT before = SendMessage(combo, CB_GETCOUNT, 0, 0);
  AddPresetNames(combo, kPresetExt);
  const LRESULT count = SendMessage(combo, CB_GETCOUNT, 0, 0);
  if (count == before) {
    SendMessage(combo, CB_SETCURSEL, 0, 0);
  } else {
    // The remembered index can lie past the end when files have gone: 5 with three entries becomes
    // 2.
    mem.index = std::clamp<LONG>(mem.index, 0, static_cast<LONG>(count - 1));
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(mem.index), 0);
    // Opening the dialog therefore already sets parameters. With the mixer entry selected these
    // are the start values, so e.start must be filled before this.
    SelectDynamicsPreset(e);
  }
  Enable(e.dialog, IDC_COMP_DELETE, count > 0 && mem.index >= 1);
}

// The list entry of a file chosen in the file dialog.
void SelectFileEntry(Editor& e, const std::string& path) {
  DynamicsPresetMemory& mem = SharedDynamicsPresets();
  HWND combo = PresetList(e);
  // Only selects and remembers an entry. CB_SETCURSEL sends no CBN_SELCHANGE, so the caller has to
  // load the file itself.
  if (!InPresetFolder(path)) {
    const LRESULT i = FindOrAdd(combo, kPresetOtherFolderEntry);
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    Enable(e.dialog, IDC_COMP_DELETE, false);
    mem.otherPath = path;
    mem.index = 0;
    return;
  }
  const LRESULT i = FindOrAdd(combo, PresetNameOf(path).c_str());
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  mem.index = static_cast<LONG>(i);
  Enable(e.dialog, IDC_COMP_DELETE, true);
}

// ---- The dialog ------------------------------------------------------------------------------------

void Moved(Editor& e, HWND bar) {
  // bar is null when the message comes from a scroll bar of the window itself and not from a
  // trackbar.
  if (e.loading || !bar) return;
  const FaderInfo* f = FaderOf(GetDlgCtrlID(bar));
  if (!f || f->fader != GetDlgCtrlID(bar)) return;
  const LONG raw = static_cast<LONG>(SendMessage(bar, TBM_GETPOS, 0, 0));
  // The reverse of SetFader: a centre trackbar at 200 is position 600 - 200 = 400, which is (400 -
  // 600) * 0.1 = -20.
  const float v = OldDynamicsFaderValue(f->fader, f->vertical ? f->top - raw : raw, Typ(e));
  Set(e, f->name, v);
  const char* format = f->fader == kGateFader ? "%.0lf" : (f->fader == kGainFader || f->fader == kRatioFader ? "%.2f" : "%.1f");
  e.loading = true;
  SetDlgItemText(e.dialog, f->edit, Format(format, v).c_str());
  e.loading = false;
  DrawTransferCurve(e);
}

void FocusLost(Editor& e, int id) {
  const FaderInfo* f = FaderOf(id);
  if (e.loading || !f || f->edit != id) return;
  bool corrected = false;
  // An emptied ratio field leaves the parameter at its last value, and there is nothing new to
  // draw.
  if (!ApplyField(e, id, &corrected)) return;
  if (corrected) InvalidateRect(e.dialog, nullptr, FALSE);
  DrawTransferCurve(e);
}

void Paint(Editor& e) {
  PAINTSTRUCT ps;
  // The pair only validates the window, without which WM_PAINT would keep coming. The drawing then
  // uses its own device contexts and is not clipped to the invalid part.
  BeginPaint(e.dialog, &ps);
  EndPaint(e.dialog, &ps);
  // Rewrites the fields from the parameters, so a repaint replaces text that is typed but not yet
  // applied.
  WriteFields(e);
  DrawTransferCurve(e);
  DrawMeters(e, false);
  DrawMeterScales(e.dialog);
  UpdateOutputGainControls(e);
}

void Close(Editor& e, bool ok) {
  KillTimer(e.dialog, kMeterTimer);
  // The kernel can outlive the dialog, so it must let go of the window handle before the window is
  // destroyed.
  if (DynamicsKernelState* k = e.ctx->DynamicsKernel) k->meterWindow.store(nullptr);
  // Cancel restores all nine saved values and passes them to the block again, since the edits had
  // already reached it. OK has nothing to store for the same reason.
  if (!ok) {
    for (int i = 0; i < 7; ++i) Set(e, kStartNames[i], e.before[i]);
    Set(e, "bypass", e.before[7]);
    Set(e, "DisPrevFlag", e.before[8]);
    DynamicsParamsToBlock(e.ctx);
  }
  EndDialog(e.dialog, ok ? IDOK : IDCANCEL);
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer. Some messages arrive earlier, hence the tests
  // of e below.
  auto* e = reinterpret_cast<Editor*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      e = reinterpret_cast<Editor*>(lParam);
      e->dialog = dialog;
      for (int i = 0; i < 7; ++i) e->start[i] = e->before[i] = Get(*e, kStartNames[i]);
      // The gate field holds whole numbers, so the start value is cut to match. The copy in before
      // keeps the fraction for Cancel.
      e->start[5] = std::trunc(e->start[5]);
      e->before[7] = Get(*e, "bypass");
      e->before[8] = Get(*e, "DisPrevFlag");
      // The running kernel meters into this window from now on.
      if (DynamicsKernelAlloc(e->ctx)) e->ctx->DynamicsKernel->meterWindow.store(dialog);
      // The dialog opens with the effect active. This must follow the saving of before[7], or
      // Cancel would lose the old state.
      Set(*e, "bypass", 0.0f);
      LayoutDynamicsMeters(dialog);
      ShowWindow(GetDlgItem(dialog, IDC_COMP_COPY), SW_HIDE);
      for (const OldDynamicsMode& m : kOldDynamicsModes)
        SendDlgItemMessage(dialog, IDC_COMP_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.item));
      SelectModeItem(*e);
      // Ranges come before positions, since a trackbar limits a position to its current range.
      for (const FaderInfo& f : kFaders) SendDlgItemMessage(dialog, f.fader, TBM_SETRANGE, TRUE, MAKELPARAM(0, f.top));
      SetAllFaders(*e);
      WriteFields(*e);
      AppendEditModeToCaption(dialog, 0, -1);
      FillDynamicsPresetList(*e);
      ResetDynamicsMeters(*e);
      UpdateOutputGainControls(*e);
      DynamicsParamsToBlock(e->ctx);
      // 40 milliseconds give about 25 meter updates a second.
      SetTimer(dialog, kMeterTimer, 40, nullptr);
      return TRUE;
    }
    case WM_PAINT:
      if (e) Paint(*e);
      return TRUE;
    case WM_TIMER:
      if (e && wParam == kMeterTimer) DrawMeters(*e, true);
      return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (e) Moved(*e, reinterpret_cast<HWND>(lParam));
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
      // For the colour messages a dialog procedure returns the brush itself, not TRUE or FALSE.
      return AnswerDialogColour(msg, wParam, lParam, caption);
    }
    case WM_COMMAND: {
      if (!e) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_KILLFOCUS) {
        FocusLost(*e, id);
        return TRUE;
      }
      if (id == IDC_COMP_PRESETS) {
        if (code == CBN_SELCHANGE) {
          SelectDynamicsPreset(*e);
          // Reads the freshly written fields back, which limits the preset's values, moves the
          // faders and updates the block.
          ApplyDynamicsEdits(*e);
        }
        return TRUE;
      }
      if (id == IDC_COMP_MODE) {
        if (code == CBN_SELCHANGE) {
          ApplyModeDefaults(*e, static_cast<LONG>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0)));
          ApplyDynamicsEdits(*e);
        }
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDOK:
          // Enter triggers OK without moving the focus, so the field being edited has sent no
          // EN_KILLFOCUS and is read here.
          FocusLost(*e, GetDlgCtrlID(GetFocus()));
          Close(*e, true);
          return TRUE;
        case IDCANCEL:
          Close(*e, false);
          return TRUE;
        case IDC_COMP_LINEAR:
          Set(*e, "ratio", 1.0f);
          e->loading = true;
          // The field has to show 1.00 before ApplyDynamicsEdits, which would otherwise store the
          // old ratio text over the parameter.
          SetDlgItemText(dialog, kRatioEdit, Format("%.2f", 1.0).c_str());
          e->loading = false;
          ApplyDynamicsEdits(*e);
          InvalidateRect(dialog, nullptr, FALSE);
          return TRUE;
        case IDC_COMP_BYPASS:
          Set(*e, "bypass", IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1.0f : 0.0f);
          // The repaint ends in DrawTransferCurve, which passes the parameters on to the block.
          InvalidateRect(dialog, nullptr, FALSE);
          return TRUE;
        case IDC_COMP_PREVIEW:
          Set(*e, "DisPrevFlag", IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 0.0f : 1.0f);
          InvalidateRect(dialog, nullptr, FALSE);
          return TRUE;
        case IDC_COMP_PLAY:
          InvalidateRect(dialog, nullptr, FALSE);
          if (ProjektInfo* project = g_MixProject ? g_MixProject : DspCurrentProject()) MySpace(project, 0);
          return TRUE;
        case IDC_COMP_RESET:
          ResetDynamicsMeters(*e);
          return TRUE;
        case IDC_COMP_LOAD: {
          const std::string path =
              AskPresetFile(dialog, false, kPresetFilter, kPresetExt, &SharedDynamicsPresets().loadFolder);
          if (path.empty()) return TRUE;
          SelectFileEntry(*e, path);
          LoadDynamicsPreset(*e, path);
          ApplyDynamicsEdits(*e);
          return TRUE;
        }
        case IDC_COMP_SAVE: {
          const std::string path =
              AskPresetFile(dialog, true, kPresetFilter, kPresetExt, &SharedDynamicsPresets().saveFolder);
          if (path.empty()) return TRUE;
          if (!WriteOldDynamicsPreset(path.c_str(), e->p)) {
            MessageBoxText(("The preset could not be written: " + path).c_str(), MB_OK);
            return TRUE;
          }
          // The values are already in the dialog, so the entry is selected without loading the
          // file.
          SelectFileEntry(*e, path);
          return TRUE;
        }
        case IDC_COMP_DELETE:
          if (DeleteSelectedPreset(PresetList(*e), kPresetExt)) {
            // The deleted preset's values do not stay: whatever entry is selected now is loaded in
            // their place.
            SelectDynamicsPreset(*e);
            ApplyDynamicsEdits(*e);
          }
          if (SendMessage(PresetList(*e), CB_GETCOUNT, 0, 0) <= 0) Enable(dialog, IDC_COMP_DELETE, false);
          InvalidateRect(dialog, nullptr, FALSE);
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

// Table row for a typ, for example 7 gives 1 and 3 gives 5. A typ without a row, such as 6, gives
// -1.
LONG OldDynamicsModeItem(LONG typ) {
  for (LONG i = 0; i < 6; ++i)
    if (kOldDynamicsModes[i].typ == typ) return i;
  return -1;
}

// Both tests agree with the last two values of each row in kOldDynamicsModes; a changed mode needs
// both places.
bool OldDynamicsCentreEnabled(LONG typ) { return typ == 1 || typ == 2 || typ == 7 || typ == 3 || typ == 5; }
bool OldDynamicsRatioEnabled(LONG typ) { return typ == 1 || typ == 2 || typ == 7; }

float OldDynamicsLimit(int field, float v, LONG typ) {
  // NaN passes through std::clamp unchanged, so it is turned into 0 first, as is infinity.
  if (!std::isfinite(v)) v = 0.0f;
  switch (field) {
    case kCentreEdit: return std::clamp(v, -60.0f, 0.0f);
    case kRatioEdit: {
      // The limit applies to the size and the sign is put back: -15 becomes -10, or stays -15 with
      // typ 3, and 0.5 becomes 1.
      const float m = std::clamp(std::fabs(v), 1.0f, typ == 3 ? 20.0f : 10.0f);
      return v < 0 ? -m : m;
    }
    case kAttackEdit:
    case kReleaseEdit: return std::clamp(v, 0.1f, 10000.0f);
    case kGainEdit: return std::clamp(v, -20.0f, 20.0f);
    case kGateEdit: return std::clamp(std::trunc(v), -100.0f, 0.0f);
    default: return v;
  }
}

// Expects positions counted from the low end, already turned round for vertical faders. Gain runs
// from -20 at 0 to 20 at 400, the gate from -100 at 0 to 0 at 100.
float OldDynamicsFaderValue(int fader, LONG pos, LONG typ) {
  switch (fader) {
    case kCentreFader: return (pos - 600) * 0.1f;
    // typ 3 is passed as DYN_LIMITER here and in OldDynamicsFaderPosition; both directions need
    // the same scale or the fader would jump after a move.
    case kRatioFader: return static_cast<float>(DynamicsRatioFromFader(pos, typ == 3 ? DYN_LIMITER : typ));
    case kAttackFader:
    case kReleaseFader: return static_cast<float>(DynamicsTimeFromFader(pos));
    case kGainFader: return (pos - 200) * 0.1f;
    case kGateFader: return static_cast<float>(pos - 100);
    default: return 0.0f;
  }
}

LONG OldDynamicsFaderPosition(int fader, float v, LONG typ) {
  switch (fader) {
    case kCentreFader: return static_cast<LONG>(10.0 * v + 600);
    // The position carries no sign, so ratios of -4 and 4 stand at the same place.
    case kRatioFader: return DynamicsFaderFromRatio(std::fabs(v), typ == 3 ? DYN_LIMITER : typ);
    case kAttackFader:
    case kReleaseFader: return DynamicsFaderFromTime(v);
    case kGainFader: return static_cast<LONG>(std::trunc(v)) * 10 + 200;
    case kGateFader: return static_cast<LONG>(v + 100);
    default: return 0;
  }
}

bool WriteOldDynamicsPreset(const char* path, TDspParamAccessor* p) {
  if (!path || !p) return false;
  bool ok = true;
  auto put = [&](const char* key, const std::string& text) {
    // The write stands before && ok, so after a failed key the others are still written while the
    // result stays false.
    ok = WritePrivateProfileString("Dynamics", key, text.c_str(), path) != 0 && ok;
  };
  auto real = [&](const char* key, const char* name) { put(key, Format("%lf", p->DspGetDynamicsParam(name))); };
  char whole[24];
  std::snprintf(whole, sizeof whole, "%ld", static_cast<long>(p->DspGetDynamicsParam("typ")));
  put("Type", whole);
  // The file's keys differ from the parameter names: "Threshold" holds center and "Gate" holds
  // threshold. ReadOldDynamicsPreset must keep the same pairs.
  real("Threshold", "center");
  real("Ratio", "ratio");
  real("Attack", "attack");
  real("Release", "release");
  std::snprintf(whole, sizeof whole, "%ld", static_cast<long>(p->DspGetDynamicsParam("threshold")));
  put("Gate", whole);
  real("Gain", "volband");
  return ok;
}

void ReadOldDynamicsPreset(const char* path, TDspParamAccessor* p) {
  if (!path || !p) return;
  // A file without the key gives 1, whereas a number outside the list below, such as 6, leaves the
  // current typ.
  const LONG type = static_cast<LONG>(GetPrivateProfileInt("Dynamics", "Type", 1, path));
  if (type == 1 || type == 2 || type == 3 || type == 4 || type == 5 || type == 7)
    p->DspSetDynamicsParam("typ", static_cast<float>(type));
  // Values are stored as read, without limits; in the dialog ApplyDynamicsEdits applies them
  // afterwards. A key missing from the file resets its parameter to the fallback instead of
  // leaving it.
  const struct {
    const char *key, *fallback, *name;
  } keys[] = {{"Threshold", "-6.0", "center"}, {"Ratio", "1.0", "ratio"},        {"Attack", "20.0", "attack"},
              {"Release", "100.0", "release"}, {"Gate", "-100", "threshold"}, {"Gain", "0", "volband"}};
  for (const auto& k : keys) {
    char text[101] = "";
    GetPrivateProfileString("Dynamics", k.key, k.fallback, text, sizeof text, path);
    p->DspSetDynamicsParam(k.name, static_cast<float>(std::atof(text)));
  }
}

// Returns 1 for OK, 2 for Cancel and -1 when there is no context, no parameters or the dialog
// could not be created.
int CCOMPRVEXOLD::DoModal() {
  if (!m_Context || !m_Context->Params) return -1;
  // The template must be registered before DialogBoxParam asks for it.
  RegisterDynamicsDialogTemplate();
  Editor e{m_Context, m_Context->Params, nullptr, {}, {}, false};
  const INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_COMPRESSOR), nullptr, EditorProc, reinterpret_cast<LPARAM>(&e));
  if (r == IDOK) return 1;
  if (r == IDCANCEL) return 2;
  return -1;
}
