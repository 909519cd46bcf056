// The multiband stereo enhancer's editor (dialog 1565): widths, pans and
// crossovers on faders, the band response graph, solo, the modes, three
// setups and the ".ste" presets. Every change goes into the effect's named
// parameters at once and redesigns the crossovers when a design input
// changed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/bmpdlg/UniButton.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/BandGraph.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/EnhancerKernels.h"
#include "trelvo/dsp/EnhancerPreview.h"
#include "trelvo/dsp/EnhancerPresets.h"
#include "trelvo/dsp/EnhancerSkin.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/skin/OsciWindows.h"

namespace {

// Some groups are addressed by offset, so their ids must stay consecutive: IDC_CROSS1 + 0..1,
// IDC_GAIN_L1 + 0..2 (486 to 488), IDC_GAIN_R1 + 0..2 (489 to 491) and IDC_SETUP1 + 0..2. The
// faders, knobs, width edits and solo switches of the bands are not consecutive and go through the
// tables below.
enum : int {
  IDC_FREQ1 = 912, IDC_FREQ2 = 913,
  IDC_WIDTH1 = 914, IDC_WIDTH2 = 915, IDC_WIDTH3 = 916,
  IDC_PAN1 = 900, IDC_PAN2 = 901, IDC_PAN3 = 917,
  IDC_WIDTH_EDIT1 = 1002, IDC_WIDTH_EDIT2 = 1005, IDC_WIDTH_EDIT3 = 1008,
  IDC_FREQ_EDIT1 = 1000, IDC_FREQ_EDIT2 = 1003, IDC_VOLUME_EDIT = 1010,
  IDC_CROSS1 = 484, IDC_CROSS2 = 485,
  IDC_GAIN_L1 = 486, IDC_GAIN_R1 = 489,
  IDC_SOLO1 = 472, IDC_SOLO2 = 473, IDC_SOLO3 = 475, IDC_SOLO_MODE = 471,
  IDC_Q_LOW = 468, IDC_Q_NORM = 469, IDC_Q_HIDDEN = 470, IDC_Q_HIGH = 474,
  IDC_XLIN = 312, IDC_XLOG = 313, IDC_YLIN = 311, IDC_YLOG = 309,
  IDC_MULTIBAND = 310, IDC_DIRPAN = 479, IDC_BYPASS = 301, IDC_COPY = 302,
  IDC_SETUP1 = 265, IDC_SETUP2 = 266, IDC_SETUP3 = 267,
  IDC_PRESETS = 500, IDC_LOAD = 190, IDC_SAVE = 191, IDC_DELETE = 194,
  IDC_PLAY = 189, IDC_CORRELATOR = 505, IDC_GRAPH = 507, IDC_HELP_BUTTON = 57670, IDC_PREVIEW = 498,
  IDC_VOLUME_BAR = 253,
};
// Texts of the question that OK asks while a band is still soloed.
constexpr UINT kTextSoloActive = 223, kTextContinue = 21247, kTextCancel = 21368;

// The index in these tables is the band: 0 Bass, 1 Mid, 2 High. The tables must keep the same
// order, since one loop variable picks the control and its parameter name together.
const int kWidthFader[3] = {IDC_WIDTH1, IDC_WIDTH2, IDC_WIDTH3};
const int kWidthEdit[3] = {IDC_WIDTH_EDIT1, IDC_WIDTH_EDIT2, IDC_WIDTH_EDIT3};
const int kPanKnob[3] = {IDC_PAN1, IDC_PAN2, IDC_PAN3};
const int kSolo[3] = {IDC_SOLO1, IDC_SOLO2, IDC_SOLO3};
const char* const kStereo[3] = {"stereo1", "stereo2", "stereo3"};
const char* const kPan[3] = {"pan1", "pan2", "pan3"};

// The hidden scroll bars and the values they follow: the crossovers on
// their fader scale (0..340, left to right), the widths, pans and the
// volume 0..200 (the top is the maximum).
struct BarOf {
  int id;
  // For the two crossovers SyncBars reads the digit at position 4 ("freq1"[4] is '1') to choose
  // the frequency range, so these names cannot change their shape.
  const char* name;
  bool horizontal;
};
const BarOf kBars[] = {{244, "freq1", true},     {247, "freq2", true},   {246, "stereo1", false},
                       {249, "stereo2", false},  {252, "stereo3", false}, {510, "pan1", false},
                       {511, "pan2", false},     {512, "pan3", false},   {IDC_VOLUME_BAR, "volume", false}};

// The Phase Correlator button: a colour button whose face stays sunk and
// dithered with white while the correlator it opened is open.
class CorrelatorButton : public CColorButton {
 public:
  // The look follows the check state, which ToggleCorrelator sets and the correlator's closing
  // message clears, and not the click itself. Unchecked, the base class draws the button.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    if (SendMessage(BM_GETCHECK, 0, 0) != BST_CHECKED) {
      CColorButton::DrawItem(item);
      return;
    }
    CDC* dc = CDC::FromHandle(item->hDC);
    const RECT r = item->rcItem;
    DrawBevel(dc, r, -bevelWidth);
    const RECT face{r.left + bevelWidth, r.top + bevelWidth, r.right - bevelWidth, r.bottom - bevelWidth};
    DrawDitherRect(dc, face, RGB(255, 255, 255));
    char text[128] = "";
    GetWindowText(text, sizeof text);
    CFont* font = GetFont();
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor((item->itemState & ODS_DISABLED) ? disabledColour : textColour);
    RECT t = face;
    // One pixel right and down, so that the caption moves with the sunk face.
    OffsetRect(&t, 1, 1);
    dc->DrawText(text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old) dc->SelectObject(old);
  }
};

// Program-lifetime state of every enhancer editor.
EnhancerSetup g_MixerSnapshot;
// The Mid width cut to a whole number: 87.6 is kept as 87. Choosing "Parameters from Mixer" writes
// this value last, so it replaces the fraction held in g_MixerSnapshot.
LONG g_MixerSnapshotMid = 100;
// Position in the preset list, 0 being "Parameters from Mixer". It outlives the dialog, and files
// may come and go meanwhile, so FillPresetList clamps it before use.
LONG g_PresetIndex = 0;
// Set on OK by comparing the parameters with g_LastPreset. The next opening reads it to decide
// whether the remembered entry may be applied again, then clears it.
bool g_ChangedSincePreset = false;
// Contents of the preset file last loaded or saved, the reference for the comparison made on OK.
EnhancerSetup g_LastPreset;
std::string g_LoadFolder, g_SaveFolder;

// One editor lives on the stack of DoModal for as long as the modal dialog runs. The dialog keeps
// its address in DWLP_USER, and the window procedure passes it to the functions below.
struct Editor {
  CDSP10* self = nullptr;
  TDspEngineContext* c = nullptr;
  TDspParamAccessor* a = nullptr;
  HWND dialog = nullptr;
  // A counter, so raises can nest. While it is above zero the edits' EN_CHANGE messages are
  // ignored and EditorUpdate stops before the redesign. Each raise needs its matching decrement,
  // or the editor would stop reacting to typed values.
  int guard = 0;
  // Taken when the dialog opens and written back on Cancel; the bypass is held apart because it is
  // read and written by its number, 18.
  EnhancerSetup cancelCopy;
  float cancelBypass = 0;
  HWND correlator = nullptr;  // the phase correlator window, while it is open
  // The skinned controls, bound to the template's items.
  CWnd owner;
  RL_Fader widthFader[3], freqFader[2];
  CRellKnob panKnob[3];
  TWEdit widthEdit[3];
  RL_UniButton solo[3];
  // As many as kButtons in AttachControls has entries; a ninth id there needs a larger array here.
  // The same holds for `frames` and kFrames.
  CColorButton buttons[8];
  CorrelatorButton correlatorButton;
  CColoredFrame frames[8];
};

float P(Editor& e, const char* name) { return e.a->DspGetEnhancerParam(name); }
void Set(Editor& e, const char* name, float v) { e.a->DspSetEnhancerParam(name, v, 0); }
// Any value but 0 of "twochannel" means that the three bands are worked separately.
bool Multiband(Editor& e) { return P(e, "twochannel") != 0.0f; }

}  // namespace

// The crossover fader's position of a frequency and back (0..340, log).
LONG EnhancerFreqToFader(float f, float fmin, float fmax) {
  // The range is first stretched linearly to 10..25409 and then taken as a logarithm, so fmin
  // gives 0 and fmax 340. With 75..18000, 400 Hz becomes about 470.5, whose log10 is 2.6726, which
  // gives 167. A frequency well below fmin would make v zero or negative, hence the floor before
  // the logarithm. fmin and fmax must differ.
  const double v = 25399.0 / (fmax - fmin) * (f - fmin) + 10.0;
  return static_cast<LONG>((std::log10(std::max(v, 1e-9)) - 1.0) * 100.0);
}
LONG EnhancerFaderToFreq(LONG p, float fmin, float fmax) {
  // The added 0.5 aims at the middle of a fader step, so that the cut frequency still maps back to
  // the same position: 167 gives 401 Hz, and 401 Hz gives 167 again.
  return static_cast<LONG>(fmin + (std::pow(10.0, (p + 0.5) * 0.01 + 1.0) - 10.0) / (25399.0 / (fmax - fmin)));
}
// The left and right gain labels of a pan (dB).
void EnhancerPanGains(float p, LONG* left, LONG* right) {
  // The pan attenuates the side it turns away from and leaves the other at 0 dB: 50 gives left -6
  // and right 0, 150 gives left 0 and right -6, 100 gives 0 for both. The ends are answered with
  // -90, because the logarithm of 0 has no finite value. Fractions are cut toward zero.
  if (p > 100.0f) {
    *left = 0;
    *right = p >= 200.0f ? -90 : static_cast<LONG>(20.0 * std::log10((100.0 - p) * 0.01 + 1.0));
  } else {
    *left = p <= 0.0f ? -90 : static_cast<LONG>(20.0 * std::log10(p * 0.01));
    *right = 0;
  }
}

namespace {

LONG Rate(Editor& e) {
  // The mixer's project, else the current one (which a preview plays).
  ProjektInfo* p = e.self->m_Project ? e.self->m_Project : DspCurrentProject();
  // Without a project, or with one whose rate is not set, 44100 keeps the divisions by the rate's
  // bin width in DrawGraph valid.
  return p && p->pi_Rate > 0 ? p->pi_Rate : 44100;
}

// `format` must be for a floating-point value, also where a whole number is shown. Callers that
// want the fraction cut and not rounded cast to LONG first: 399.7 then shows as 399.
void SetText(HWND d, int id, const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  SetDlgItemText(d, id, text);
}

// The group box that marks the place is hidden by InitEditor, but a hidden window still has its
// rectangle. If the item is missing the result is empty, and DrawGraph then draws nothing.
RECT GraphArea(HWND d) {
  RECT r{};
  if (HWND g = GetDlgItem(d, IDC_GRAPH)) {
    GetWindowRect(g, &r);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

void ShowCrossings(Editor& e) {
  const EnhancerDesign* d = EnhancerDesignOf(e.c);
  for (int i = 0; i < 2; ++i) {
    // Entries 3 and 4 of the design's bands are read as the crossings in Hz. A negative value, a
    // missing design or the single-band mode shows "-"; 2500 shows as "2.50" beside the kHz label.
    const LONG hz = d && Multiband(e) ? d->bands[3 + i] : -1;
    if (hz < 0)
      SetDlgItemText(e.dialog, IDC_CROSS1 + i, "-");
    else
      SetText(e.dialog, IDC_CROSS1 + i, "%.2f", hz / 1000.0);
  }
}

// After every change: the settings, and a redesign when an input changed.
void EditorUpdate(Editor& e, bool force = false) {
  // Comes before the guard is tested, so the settings are copied even while the controls are being
  // filled; just the costlier redesign waits.
  CopyEnhancerParams(e.c, -1);
  // Code that raises the guard has to lower it before its own call of this function, or the
  // redesign is skipped.
  if (e.guard) return;
  if (force || EnhancerDesignChanged(e.c)) {
    UpdateEnhancerDesign(e.c, Rate(e));
    if (e.dialog) {
      ShowCrossings(e);
      const RECT g = GraphArea(e.dialog);
      // No background erase: DrawGraph fills the whole area itself, and erasing first would
      // flicker.
      InvalidateRect(e.dialog, &g, FALSE);
    }
  }
}

// The labels show what the pan value does to each side, so they are rewritten after a knob turn
// and after a refresh.
void ShowPanGains(Editor& e) {
  for (int b = 0; b < 3; ++b) {
    LONG l = 0, r = 0;
    EnhancerPanGains(P(e, kPan[b]), &l, &r);
    SetText(e.dialog, IDC_GAIN_L1 + b, "%.0f", static_cast<double>(l));
    SetText(e.dialog, IDC_GAIN_R1 + b, "%.0f", static_cast<double>(r));
  }
}

void EnableControls(Editor& e) {
  const BOOL multi = Multiband(e) ? TRUE : FALSE;
  // The Mid band's width edit and gain labels are left out of this list on purpose of the mode:
  // with multiband off, Mid is the band that stays in use. The bare numbers are the hidden bars of
  // the two crossovers and of the Bass and High widths.
  for (int id : std::initializer_list<int>{IDC_WIDTH_EDIT1, IDC_WIDTH_EDIT3, IDC_GAIN_L1, IDC_GAIN_L1 + 2, IDC_GAIN_R1,
                                           IDC_GAIN_R1 + 2, IDC_SOLO1, IDC_SOLO2, IDC_SOLO3, IDC_Q_LOW, IDC_Q_NORM,
                                           IDC_Q_HIGH, IDC_FREQ_EDIT1, IDC_FREQ_EDIT2, 244, 247, 246, 252})
    if (HWND w = GetDlgItem(e.dialog, id)) EnableWindow(w, multi);
  // The Bass and High faders and knobs and the crossovers only in
  // multiband mode; the Mid ones always. They redraw at once.
  for (int b : {0, 2}) {
    // The handle is tested because a control that could not be bound to its template item has
    // none.
    if (e.widthFader[b].GetSafeHwnd()) e.widthFader[b].EnableFader(multi);
    if (e.panKnob[b].GetSafeHwnd()) e.panKnob[b].EnableKnob(multi);
  }
  for (RL_Fader& f : e.freqFader)
    if (f.GetSafeHwnd()) f.EnableFader(multi);
  // The volume goes the opposite way: it is enabled while multiband is off.
  for (int id : {IDC_VOLUME_EDIT, IDC_VOLUME_BAR})
    if (HWND w = GetDlgItem(e.dialog, id)) EnableWindow(w, !multi);
  if (HWND w = GetDlgItem(e.dialog, IDC_DIRPAN)) EnableWindow(w, TRUE);
}

void SetFaders(Editor& e) {
  for (int b = 0; b < 3; ++b) {
    if (e.widthFader[b].GetSafeHwnd()) e.widthFader[b].SetPos(static_cast<int>(P(e, kStereo[b])));
    // The knob runs against the parameter: a pan of 150 sits at knob value 50. OnKnob and
    // AttachControls use the same reversal, and the three must agree.
    if (e.panKnob[b].GetSafeHwnd()) e.panKnob[b].SetValue(200 - static_cast<int>(P(e, kPan[b])));
  }
  // The ranges 75..18000 and 125..19000 appear again in SyncBars, AttachControls and OnFader. A
  // range changed in one place alone would make the thumb jump or a drag set another frequency
  // than the one shown.
  if (e.freqFader[0].GetSafeHwnd())
    e.freqFader[0].SetPos(static_cast<int>(EnhancerFreqToFader(P(e, "freq1"), 75, 18000)));
  if (e.freqFader[1].GetSafeHwnd())
    e.freqFader[1].SetPos(static_cast<int>(EnhancerFreqToFader(P(e, "freq2"), 125, 19000)));
}

// The hidden scroll bars follow the values.
void SyncBars(Editor& e) {
  for (const BarOf& bar : kBars) {
    HWND w = GetDlgItem(e.dialog, bar.id);
    if (!w) continue;
    if (bar.horizontal) {
      const bool first = bar.name[4] == '1';
      SetScrollRange(w, SB_CTL, 0, 340, FALSE);
      SetScrollPos(w, SB_CTL,
                   static_cast<int>(first ? EnhancerFreqToFader(P(e, "freq1"), 75, 18000)
                                          : EnhancerFreqToFader(P(e, "freq2"), 125, 19000)),
                   FALSE);
    } else {
      // The value is clamped because the bar has no positions outside 0..200.
      ScrollCtlSetRange(w, 200, std::clamp<LONG>(static_cast<LONG>(P(e, bar.name)), 0, 200));
    }
  }
}

void RefreshControls(Editor& e) {
  // Writing an edit's text sends EN_CHANGE. Without the guard the rounded text would come back as
  // the parameter: a width of 87.64 is shown as 87.6 and would be stored as 87.6.
  ++e.guard;
  SetText(e.dialog, IDC_FREQ_EDIT1, "%.0f", static_cast<LONG>(P(e, "freq1")));
  SetText(e.dialog, IDC_FREQ_EDIT2, "%.0f", static_cast<LONG>(P(e, "freq2")));
  for (int b = 0; b < 3; ++b) SetText(e.dialog, kWidthEdit[b], "%5.1f", P(e, kStereo[b]));
  SetText(e.dialog, IDC_VOLUME_EDIT, "%.0f", static_cast<LONG>(P(e, "volume")));
  ShowPanGains(e);
  CheckRadioButton(e.dialog, IDC_XLIN, IDC_XLOG, P(e, "scalex") == 1.0f ? IDC_XLIN : IDC_XLOG);
  // This range runs from 309 to 311 and so takes in the multiband check box, 310. Its check has to
  // be set after this call, as happens further down.
  CheckRadioButton(e.dialog, IDC_YLOG, IDC_YLIN, P(e, "scaley") == 1.0f ? IDC_YLIN : IDC_YLOG);
  const LONG mute = static_cast<LONG>(P(e, "mute")), channel = static_cast<LONG>(P(e, "mutechannel"));
  CheckDlgButton(e.dialog, IDC_SOLO_MODE, mute ? BST_CHECKED : BST_UNCHECKED);
  // "mutechannel" counts the bands from 1, the tables from 0, and 0 stands for no solo.
  for (int b = 0; b < 3; ++b) CheckDlgButton(e.dialog, kSolo[b], mute == 1 && channel == b + 1 ? BST_CHECKED : BST_UNCHECKED);
  const LONG q = static_cast<LONG>(P(e, "quality"));
  // Cleared one by one and not with CheckRadioButton, because the ids 468 to 474 also enclose the
  // solo mode box and the first two solo switches.
  for (int id : {IDC_Q_LOW, IDC_Q_NORM, IDC_Q_HIDDEN, IDC_Q_HIGH}) CheckDlgButton(e.dialog, id, BST_UNCHECKED);
  // A quality of 3 lights the visible "high"; the hidden button of the same rank stays unchecked
  // here.
  CheckDlgButton(e.dialog, q == 1 ? IDC_Q_LOW : q == 2 ? IDC_Q_NORM : IDC_Q_HIGH, BST_CHECKED);
  CheckDlgButton(e.dialog, IDC_MULTIBAND, Multiband(e) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(e.dialog, IDC_DIRPAN, P(e, "dirpan") != 0.0f ? BST_CHECKED : BST_UNCHECKED);
  SetFaders(e);
  SyncBars(e);
  EnableControls(e);
  --e.guard;
  // The guard is down again, so this call can redesign. If the caller still held the guard, it
  // would stop after copying the settings.
  EditorUpdate(e);
  // EditorUpdate shows the crossings only after a redesign; this covers a refresh in which no
  // design input changed.
  ShowCrossings(e);
}

// Keeps freq2 at or above freq1.
void KeepCrossoverOrder(Editor& e) {
  // With freq1 at 5000 and freq2 at 3000, freq2 is raised to 5000. Dragging freq2 below freq1
  // therefore holds its value at freq1. The second line acts just when freq2 did not take the
  // raised value, and then lowers freq1 to meet it.
  if (P(e, "freq2") < P(e, "freq1") * 1.0f) Set(e, "freq2", P(e, "freq1"));
  if (P(e, "freq1") * 1.0f > P(e, "freq2")) Set(e, "freq1", P(e, "freq2") / 1.0f);
}

// ---- The graph ------------------------------------------------------------------------------------

void DrawGraph(Editor& e, HDC dc) {
  const RECT r = GraphArea(e.dialog);
  // Too small for the margins below, or no graph item at all.
  if (r.right - r.left < 20 || r.bottom - r.top < 20) return;
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &r, grey);
  // The margins leave 30 pixels for the level numbers on the left and 16 for the frequency labels
  // below.
  RECT plot = {r.left + 30, r.top + 4, r.right - 6, r.bottom - 16};
  FillRect(dc, &plot, black);
  const bool logX = P(e, "scalex") != 1.0f, logY = P(e, "scaley") != 1.0f;
  const double rate = Rate(e);
  // The band graph: 60 dB (or the linear magnitude) over the plot's height,
  // the curves' points as bins of an FFT of twice their count.
  BandGraphState g;
  g.L = plot.left;
  g.T = plot.top;
  g.R = plot.right;
  g.B = plot.bottom;
  const float H = static_cast<float>(g.B - g.T);
  // The curve's points reach from 0 Hz to half the rate, so one bin is rate / fftSize Hz wide.
  // Frequencies become bins by dividing by that width.
  g.fftSize = 2 * kEnhancerCurve;
  // A logarithmic axis cannot begin at 0, so it starts at the bin of 20 Hz.
  g.firstBin = logX ? static_cast<float>(20.0 / (rate / g.fftSize)) : 0.0f;
  g.lastBin = kEnhancerCurve - 1;
  g.Freq_lin_vs_log = logX ? 2 : 1;
  g.dB_lin_vs_log = logY ? 2 : 1;
  // Six divisions of the 60 dB make 10 dB each; the linear axis has four.
  g.levelDivisions = logY ? 6 : 4;
  g.Gitter = 2;
  g.levelZoom = logY ? 60.0f : 1e6f;
  g.levelScale = H;
  // On the linear scale the full level is 1e6, and 1000 is a thousandth of it, which is -60 dB.
  g.levelOffset = logY ? H : 1000.0f;  // the linear axis starts at -60 dB
  HPEN grid = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
  HPEN curve = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  HGDIOBJ old = SelectObject(dc, grid);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (double hz : {100.0, 1000.0, 10000.0}) {
    const int x = g.L + static_cast<int>(BandOffsetOfBin(g, static_cast<float>(hz / (rate / g.fftSize))));
    MoveToEx(dc, x, plot.top, nullptr);
    LineTo(dc, x, plot.bottom);
    char label[16];
    // 100 is labelled "100", 1000 "1k" and 10000 "10k".
    std::snprintf(label, sizeof label, hz >= 1000 ? "%.0fk" : "%.0f", hz >= 1000 ? hz / 1000 : hz);
    TextOut(dc, x - 8, plot.bottom + 2, label, static_cast<int>(std::strlen(label)));
  }
  DrawLevelAxis(g, dc);
  SelectObject(dc, curve);
  if (const EnhancerDesign* d = EnhancerDesignOf(e.c)) {
    const bool multi = Multiband(e);
    // Multiband shows the smoothed outer curves, the single-band mode the plain ones; the Mid
    // curve is the same in both.
    const float* curves[3] = {multi ? d->smoothLow : d->low, d->mid, multi ? d->smoothHigh : d->high};
    std::vector<float> m(kEnhancerCurve);
    for (const float* c : curves) {
      // Scaled so that a point at kEnhancerSpektrMax becomes 1e6, the full level that the linear
      // axis above is set up for.
      for (LONG k = 0; k < kEnhancerCurve; ++k) m[k] = c[k] / kEnhancerSpektrMax * 1e6f;
      DrawSpectrumCurve(g, dc, m.data(), kEnhancerCurve, r.left, r.right);
    }
  }
  // A pen cannot be deleted while it is selected into the device context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(grid);
  DeleteObject(curve);
  DeleteObject(grey);
  DeleteObject(black);
}

// ---- Presets and setups ---------------------------------------------------------------------------

void FillPresetList(Editor& e) {
  HWND combo = GetDlgItem(e.dialog, IDC_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  // Has to be added first: entry 0 is treated as the mixer entry elsewhere, and the files follow
  // it.
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetMixerEntry));
  AddPresetNames(combo, kEnhancerPresetExt);
  const LRESULT count = SendMessage(combo, CB_GETCOUNT, 0, 0);
  // With a remembered index of 5 and three entries left, 2 is selected. The inner maximum covers
  // an empty list or a failed count, where count - 1 is negative.
  g_PresetIndex = std::clamp<LONG>(g_PresetIndex, 0, static_cast<LONG>(std::max<LRESULT>(count - 1, 0)));
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(g_PresetIndex), 0);
  // Entry 0 has no file, so Delete needs a selection from 1 on.
  EnableWindow(GetDlgItem(e.dialog, IDC_DELETE), count > 1 && g_PresetIndex >= 1);
}

// Also used for files outside the preset folder, so it takes a full path and leaves the list's
// selection alone.
void LoadPreset(Editor& e, const std::string& path) {
  g_LastPreset = ReadEnhancerPreset(path);
  ++e.guard;
  ApplyEnhancerSetup(e.a, g_LastPreset, true, false);
  // Lowered before RefreshControls, whose EditorUpdate would otherwise skip the redesign.
  --e.guard;
  ForceEnhancerRedesign(e.c);
  RefreshControls(e);
}

void ApplyPresetEntry(Editor& e) {
  HWND combo = GetDlgItem(e.dialog, IDC_PRESETS);
  const LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
  // With nothing selected the message answers -1, which is remembered as 0.
  g_PresetIndex = static_cast<LONG>(std::max<LRESULT>(index, 0));
  const std::string text = SelectedPresetText(combo);
  if (text == " " || text.empty()) return;
  // Position 0 counts as the mixer entry whatever its text. It is served from the snapshot taken
  // when the editor opened, not from a file.
  if (text == kPresetMixerEntry || index == 0) {
    EnableWindow(GetDlgItem(e.dialog, IDC_DELETE), FALSE);
    g_PresetIndex = 0;
    ApplyEnhancerSetup(e.a, g_MixerSnapshot, false, false);
    // The Mid width once more from its whole-number copy.
    Set(e, "stereo2", static_cast<float>(g_MixerSnapshotMid));
    ForceEnhancerRedesign(e.c);
    RefreshControls(e);
    return;
  }
  LoadPreset(e, PresetPath(text, kEnhancerPresetExt));
  EnableWindow(GetDlgItem(e.dialog, IDC_DELETE), TRUE);
}

void SwitchSetup(Editor& e, LONG index) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  // The Shift state is handed on to the setups. With Shift held the controls are neither refreshed
  // nor the crossovers redesigned here; without it the parameters may all have changed, so both
  // are needed.
  e.self->m_Setups.Switch(e.a, index, shift);
  if (!shift) {
    ForceEnhancerRedesign(e.c);
    RefreshControls(e);
  }
}

// ---- The template ---------------------------------------------------------------------------------

void RegisterTemplate() {
  // The template is built in memory once per process and registered under its id; later openings
  // find it there.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | tab;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    const DWORD check = BS_AUTOCHECKBOX | tab;
    const DWORD edit = ES_LEFT | WS_BORDER | tab;
    // The faders and knobs: statics the skinned controls take over.
    const DWORD skinned = SS_NOTIFY | tab;
    host::DialogResource d = host::MakeDialogResource(IDD_MULTIBAND_ENHANCER, "Multiband Stereo Enhancer",
                                                      host::kModalDialogStyle, 475, 295);
    // Positions and sizes are dialog units. Labels that the code never addresses share the id -1.
    // The order of the calls is also the tab order.
    auto add = [&](const char* cls, const char* text, int id, int x, int y, int cx, int cy, DWORD style) {
      d.items.push_back({cls, text, id, static_cast<short>(x), static_cast<short>(y), static_cast<short>(cx),
                         static_cast<short>(cy), style});
    };
    // The frames first, so that their captions and the controls inside
    // them paint over their lines.
    const DWORD frame = SS_LEFT | WS_VISIBLE;
    add("STATIC", "", 902, 308, 2, 164, 120, frame);
    for (int b = 0; b < 3; ++b) add("STATIC", "", 904 + b, 4 + b * 100, 124, 98, 134, frame);
    add("STATIC", "", 907, 308, 124, 164, 24, frame);
    add("STATIC", "", 908, 308, 148, 164, 66, frame);
    add("STATIC", "", 850, 308, 214, 164, 24, frame);
    add("STATIC", "", 844, 308, 236, 164, 24, frame);
    // The graph and the filter settings.
    add("BUTTON", "Filter Graph (dB/ Hz)", IDC_GRAPH, 6, 4, 300, 120, BS_GROUPBOX);
    add("STATIC", "Filter Settings", 903, 314, 2, 52, 8, label);
    add("STATIC", "Split-Freq 1:", -1, 312, 16, 50, 8, label);
    add("STATIC", "", IDC_FREQ1, 362, 12, 70, 14, skinned);
    add("EDIT", "", IDC_FREQ_EDIT1, 434, 14, 34, 12, edit | ES_READONLY);
    add("STATIC", "Split-Freq 2:", -1, 312, 30, 50, 8, label);
    add("STATIC", "", IDC_FREQ2, 362, 27, 70, 14, skinned);
    add("EDIT", "", IDC_FREQ_EDIT2, 434, 28, 34, 12, edit | ES_READONLY);
    add("STATIC", "Crossings:", -1, 312, 44, 40, 8, label);
    add("STATIC", "-", IDC_CROSS1, 354, 44, 30, 8, label);
    add("STATIC", "kHz", -1, 386, 44, 16, 8, label);
    add("STATIC", "-", IDC_CROSS2, 404, 44, 30, 8, label);
    add("STATIC", "kHz", -1, 436, 44, 16, 8, label);
    add("STATIC", "Band Separation:", -1, 312, 58, 70, 8, label);
    // WS_GROUP starts a radio group that reaches to the next control with the same style. An
    // automatic radio button clears the others of its group, so the quality, frequency axis, level
    // axis and setup buttons must not run into one another.
    add("BUTTON", "low", IDC_Q_LOW, 312, 68, 40, 10, radio | WS_GROUP);
    add("BUTTON", "norm.", IDC_Q_NORM, 354, 68, 40, 10, radio);
    add("BUTTON", "high", IDC_Q_HIGH, 396, 68, 40, 10, radio);
    add("BUTTON", "High", IDC_Q_HIDDEN, 440, 68, 20, 10, BS_AUTORADIOBUTTON);
    add("STATIC", "Freq lin/ log", -1, 312, 82, 70, 8, label);
    add("BUTTON", "lin", IDC_XLIN, 312, 92, 30, 10, radio | WS_GROUP);
    add("BUTTON", "log", IDC_XLOG, 344, 92, 30, 10, radio);
    add("STATIC", "dB lin/ log", -1, 390, 82, 70, 8, label);
    add("BUTTON", "lin", IDC_YLIN, 390, 92, 30, 10, radio | WS_GROUP);
    add("BUTTON", "log", IDC_YLOG, 422, 92, 30, 10, radio);
    add("BUTTON", "&Multi Band Mode ", IDC_MULTIBAND, 312, 106, 80, 10, check | WS_GROUP);
    add("BUTTON", "&Direction Pan Mode", IDC_DIRPAN, 394, 106, 76, 10, check);
    // A one-pixel item without WS_VISIBLE. It holds a state that the solo code sets, and the user
    // does not see it.
    add("BUTTON", "solo mode", IDC_SOLO_MODE, 0, 0, 1, 1, BS_AUTOCHECKBOX);
    // The three bands.
    const char* names[3] = {"Bass", "Mid", "High"};
    // The three bands are the same column moved by 100 units: x is 6, 106 and 206. The ids come
    // from the tables or from a base plus b.
    for (int b = 0; b < 3; ++b) {
      const int x = 6 + b * 100;
      add("STATIC", names[b], 909 + b, x + 2, 124, 18, 8, label);
      add("STATIC", "Expand", -1, x + 30, 146, 30, 8, label);
      add("STATIC", "Normal", -1, x + 30, 177, 30, 8, label);
      add("STATIC", "Mono", -1, x + 30, 208, 30, 8, label);
      add("STATIC", "", kWidthFader[b], x + 6, 144, 18, 74, skinned);
      add("EDIT", "", kWidthEdit[b], x + 60, 175, 30, 12, edit);
      add("STATIC", "Pan", -1, x + 6, 227, 20, 8, label);
      add("STATIC", "", kPanKnob[b], x + 30, 220, 20, 19, skinned);
      add("STATIC", "L", -1, x + 6, 243, 8, 8, label);
      add("STATIC", "0", IDC_GAIN_L1 + b, x + 16, 243, 22, 8, label);
      add("STATIC", "R", -1, x + 40, 243, 8, 8, label);
      add("STATIC", "0", IDC_GAIN_R1 + b, x + 50, 243, 22, 8, label);
      add("STATIC", "", kSolo[b], x + 60, 134, 9, 9, skinned);
      add("STATIC", "solo", -1, x + 71, 135, 20, 8, label);
    }
    add("EDIT", "", IDC_VOLUME_EDIT, 0, 0, 1, 1, ES_LEFT);
    // The scroll bars kept in step with the values, never shown.
    for (const BarOf& bar : kBars) add("SCROLLBAR", "", bar.id, 0, 0, 1, 1, bar.horizontal ? SBS_HORZ : SBS_VERT);
    // Setups, presets and the buttons.
    add("BUTTON", "Setup &1", IDC_SETUP1, 318, 134, 44, 10, radio | WS_GROUP);
    add("BUTTON", "Setup &2", IDC_SETUP2, 366, 134, 44, 10, radio);
    add("BUTTON", "Setup &3", IDC_SETUP3, 414, 134, 44, 10, radio);
    add("STATIC", "Presets", -1, 318, 156, 40, 8, label);
    // Its WS_GROUP also ends the group of the setup buttons above.
    add("COMBOBOX", "", IDC_PRESETS, 318, 166, 144, 120, CBS_DROPDOWNLIST | WS_VSCROLL | tab | WS_GROUP);
    add("BUTTON", "&Load", IDC_LOAD, 318, 182, 46, 14, push);
    add("BUTTON", "&Save", IDC_SAVE, 367, 182, 46, 14, push);
    add("BUTTON", "Delete", IDC_DELETE, 416, 182, 46, 14, push);
    add("BUTTON", "&Bypass", IDC_BYPASS, 318, 200, 60, 10, check);
    add("BUTTON", "Create Cop&y", IDC_COPY, 0, 0, 1, 1, BS_AUTOCHECKBOX);
    add("BUTTON", "&Play / Stop", IDC_PLAY, 318, 221, 70, 14, push);
    // BS_CHECKBOX and not the automatic kind: a click does not change the check, the code sets it
    // when the correlator has really opened.
    add("BUTTON", "Phas&e Correlator", IDC_CORRELATOR, 392, 221, 70, 14, BS_CHECKBOX | BS_PUSHLIKE | tab);
    add("BUTTON", "&OK", IDOK, 318, 243, 46, 14, BS_DEFPUSHBUTTON | tab);
    add("BUTTON", "&Cancel", IDCANCEL, 367, 243, 46, 14, push);
    add("BUTTON", "&Help", IDC_HELP_BUTTON, 416, 243, 46, 14, push);
    // Buttons the editor has no use for, never shown.
    add("BUTTON", "Pre&view", IDC_PREVIEW, 0, 0, 1, 1, BS_PUSHBUTTON);
    add("BUTTON", "FFT", 1011, 0, 0, 1, 1, BS_PUSHBUTTON);
    add("BUTTON", "&FFT-3D", 1012, 0, 0, 1, 1, BS_PUSHBUTTON);
    host::RegisterDialog(nullptr, d);
  });
}

void HideControl(HWND d, int id) {
  if (HWND w = GetDlgItem(d, id)) ShowWindow(w, SW_HIDE);
}

// Binds the skinned controls to the template's items: the width faders
// 0..200 with their home at 100 (top "Expand"), the crossover faders on
// their 0..340 log scale, the pan knobs 0..200 (200 - pan) with their home
// at the centre, and the typed widths 1.0..200.0.
void AttachControls(Editor& e, HWND dialog) {
  // The faders and switches name their pictures by resource id, so the bitmaps are registered
  // before a control is set up with them.
  RegisterDialogSkinBitmaps();
  // Ties a window object to the dialog's existing handle, so that the controls have an owner.
  // WM_DESTROY undoes it.
  e.owner.Attach(dialog);
  CWnd* owner = &e.owner;
  const COLORREF noBar = static_cast<COLORREF>(-1);
  for (int b = 0; b < 3; ++b) {
    // A control is set up only when its template item was found and bound; the later handle tests
    // rely on this.
    if (e.widthFader[b].SubclassDlgItem(static_cast<UINT>(kWidthFader[b]), owner))
      e.widthFader[b].Setup(kWidthFader[b], 200, 100, 20, static_cast<int>(P(e, kStereo[b])), owner, IDB_VFADER_THUMB,
                            IDB_VFADER_THUMB_HOME, IDB_VFADER_TRACK, FADER_REPAINT_NOW, IDB_VFADER_OVERLAY, noBar);
    if (e.panKnob[b].SubclassDlgItem(static_cast<UINT>(kPanKnob[b]), owner)) {
      CDIB face;
      face.LoadFromResource(MAKEINTRESOURCE(IDB_PAN_KNOB));
      // The pan is reversed here as in SetFaders: 0 becomes 200 and 200 becomes 0, and the home of
      // 100 is the centre either way.
      e.panKnob[b].SetupFromDib(kPanKnob[b], 200, 100, &face, 200 - static_cast<int>(P(e, kPan[b])), owner,
                                KNOB_TRANSPARENT, 0, 0, 0, 0);
      e.panKnob[b].SetColours(RGB(255, 255, 255), RGB(0, 90, 0));
    }
    if (e.solo[b].SubclassDlgItem(static_cast<UINT>(kSolo[b]), owner))
      e.solo[b].Setup(kSolo[b], IDB_SOLO_UP, IDB_SOLO_DOWN, "solo", UNIBUTTON_TOGGLE, 0, 0, 0);
    if (e.widthEdit[b].SubclassDlgItem(static_cast<UINT>(kWidthEdit[b]), owner)) {
      e.widthEdit[b].Setup(1.0, 200.0, 1.0, 0);
      e.widthEdit[b].SetFormat("%.1f");
    }
  }
  const struct {
    int id, centre;
    float low, high;
  } kFreq[2] = {{IDC_FREQ1, 0, 75, 18000}, {IDC_FREQ2, 0, 125, 19000}};
  for (int i = 0; i < 2; ++i)
    if (e.freqFader[i].SubclassDlgItem(static_cast<UINT>(kFreq[i].id), owner)) {
      // The double-click positions are worked out from frequencies: 400 Hz gives 167 on the first
      // scale and 8000 Hz gives 302 on the second.
      const int home = static_cast<int>(EnhancerFreqToFader(i == 0 ? 400.0f : 8000.0f, kFreq[i].low, kFreq[i].high));
      e.freqFader[i].Setup(kFreq[i].id, 340, home, 20,
                           static_cast<int>(EnhancerFreqToFader(P(e, i == 0 ? "freq1" : "freq2"), kFreq[i].low,
                                                                kFreq[i].high)),
                           owner, IDB_HFADER_THUMB, IDB_HFADER_THUMB_HOME, IDB_HFADER_TRACK,
                           FADER_HORIZONTAL | FADER_REPAINT_NOW, IDB_HFADER_OVERLAY, noBar);
    }
  // The buttons draw themselves on light grey; the group frames in their
  // two styles.
  const COLORREF face = RGB(192, 192, 192), text = RGB(0, 0, 0), greyed = RGB(160, 160, 160);
  // Eight ids for the eight members of e.buttons; their order does not matter. The preview button
  // is bound although InitEditor hides it.
  const int kButtons[] = {IDC_SAVE, IDC_LOAD, IDC_DELETE, IDOK, IDCANCEL, IDC_HELP_BUTTON, IDC_PREVIEW, IDC_PLAY};
  for (size_t i = 0; i < std::size(kButtons); ++i) e.buttons[i].Attach(kButtons[i], owner, face, text, greyed, 2, 0);
  e.correlatorButton.Attach(IDC_CORRELATOR, owner, face, text, greyed, 2, 0);
  const int kFrames[] = {850, 902, 904, 905, 906, 907, 908, 844};
  // Frame 844, around OK, Cancel and Help, gets style 4, the others style 1.
  for (size_t i = 0; i < std::size(kFrames); ++i) e.frames[i].Attach(kFrames[i], owner, kFrames[i] == 844 ? 4 : 1);
}

// The skinned control behind a window, or null.
RL_Fader* FaderOf(Editor& e, HWND w) {
  // Needed before the loops: a fader that was never bound has a null handle and would match a null
  // window.
  if (!w) return nullptr;
  for (RL_Fader& f : e.widthFader)
    if (f.GetSafeHwnd() == w) return &f;
  for (RL_Fader& f : e.freqFader)
    if (f.GetSafeHwnd() == w) return &f;
  return nullptr;
}

// Runs inside WM_INITDIALOG. The order matters: the controls are bound first, then the parameters
// are copied for the mixer entry and for Cancel, and after that the code begins to change them.
BOOL InitEditor(Editor& e, HWND dialog) {
  e.dialog = dialog;
  AttachControls(e, dialog);
  // The settings the effect had when the editor opened, for "Parameters from Mixer".
  g_MixerSnapshot = ReadEnhancerSetup(e.a, false);
  g_MixerSnapshotMid = static_cast<LONG>(P(e, "stereo2"));
  // Both copies are taken before solo is switched off and before a remembered preset is applied,
  // so neither change gets into them.
  e.cancelCopy = ReadEnhancerSetup(e.a, true);
  e.cancelBypass = e.a->DspGetEnhancerParamById(18);
  ++e.guard;
  e.a->DspSetEnhancerParamById(19, 0, 0);
  g_KeepRunning = 1;
  // The setups belong to the effect object and outlast the dialog, so they are stored from the
  // current parameters just at the first opening.
  if (!e.self->m_Setups.initialised) e.self->m_Setups.StoreAll(e.a);
  CheckRadioButton(dialog, IDC_SETUP1, IDC_SETUP3, IDC_SETUP1 + e.self->m_Setups.current);
  for (int id : std::initializer_list<int>{IDC_GRAPH, IDC_COPY, IDC_SOLO_MODE, IDC_Q_HIDDEN, IDC_VOLUME_EDIT,
                                           IDC_PREVIEW, 1011, 1012})
    HideControl(dialog, id);
  // At least 451 pixels high.
  RECT r{};
  GetWindowRect(dialog, &r);
  // SWP_NOMOVE makes the two zeros for the position meaningless; the width is passed on unchanged.
  if (r.bottom - r.top < 451) SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left, 451, SWP_NOMOVE | SWP_NOZORDER);
  CheckDlgButton(dialog, IDC_BYPASS, e.cancelBypass != 0.0f ? BST_CHECKED : BST_UNCHECKED);
  // Solo starts off.
  Set(e, "mute", 0);
  Set(e, "mutechannel", 0);
  // Has to be down before RefreshControls and ApplyPresetEntry, because both end in an
  // EditorUpdate that does the redesign.
  --e.guard;
  ForceEnhancerRedesign(e.c);
  RefreshControls(e);
  // The list shows "Parameters from Mixer" first; the remembered entry is
  // applied unless the settings were changed since it was loaded.
  FillPresetList(e);
  // An index of 0 needs nothing, since the mixer's settings are already in place.
  if (!g_ChangedSincePreset && g_PresetIndex > 0) ApplyPresetEntry(e);
  g_ChangedSincePreset = false;
  return TRUE;
}

// A fader moved (dragged, paged, wheeled or double-clicked home).
void OnFader(Editor& e, RL_Fader* fader) {
  // The fader's own id tells which value moved. Bass, High and the crossovers are ignored while
  // multiband is off; Mid works in both modes.
  const int id = fader->id, pos = fader->GetPos();
  const bool multi = Multiband(e);
  for (int b = 0; b < 3; ++b)
    if (id == kWidthFader[b] && (b == 1 || multi)) {
      Set(e, kStereo[b], static_cast<float>(pos));
      // Without the guard the new text would come back through EN_CHANGE and set the width a
      // second time.
      ++e.guard;
      SetText(e.dialog, kWidthEdit[b], "%5.1f", pos);
      --e.guard;
    }
  if ((id == IDC_FREQ1 || id == IDC_FREQ2) && multi) {
    if (id == IDC_FREQ1)
      Set(e, "freq1", static_cast<float>(EnhancerFaderToFreq(pos, 75, 18000)));
    else
      Set(e, "freq2", static_cast<float>(EnhancerFaderToFreq(pos, 125, 19000)));
    // Must come before the texts are written, since it may move the other crossover or take back
    // the one just set.
    KeepCrossoverOrder(e);
    // The other crossover follows when the order moved it; the dragged one
    // keeps its thumb where the pointer is.
    RL_Fader& other = e.freqFader[id == IDC_FREQ1 ? 1 : 0];
    if (other.GetSafeHwnd())
      other.SetPos(static_cast<int>(id == IDC_FREQ1 ? EnhancerFreqToFader(P(e, "freq2"), 125, 19000)
                                                    : EnhancerFreqToFader(P(e, "freq1"), 75, 18000)));
    SetText(e.dialog, IDC_FREQ_EDIT1, "%.0f", static_cast<LONG>(P(e, "freq1")));
    SetText(e.dialog, IDC_FREQ_EDIT2, "%.0f", static_cast<LONG>(P(e, "freq2")));
    ShowPanGains(e);
  }
  // Once, after both crossovers have their final values, so that a drag causes one redesign and
  // not two.
  EditorUpdate(e);
  SyncBars(e);
}

// The volume bar scrolled: 0..200, 10 a page; the edit shows it.
void OnVolumeBar(Editor& e, UINT code, LONG position) {
  HWND bar = GetDlgItem(e.dialog, IDC_VOLUME_BAR);
  // The bar's step is worked out from the parameter and not from the bar, so the two cannot drift
  // apart.
  const LONG now = std::clamp<LONG>(static_cast<LONG>(P(e, "volume")), 0, 200);
  Set(e, "volume", static_cast<float>(ScrollCtlHandle(code, position, bar, 200, now, 10)));
  ++e.guard;
  // Reads the parameter again, so the edit shows the value that was kept and not the one asked
  // for.
  SetText(e.dialog, IDC_VOLUME_EDIT, "%.0f", static_cast<LONG>(P(e, "volume")));
  --e.guard;
  SyncBars(e);
  EditorUpdate(e);
}

// A knob turned: its value is 200 - pan.
void OnKnob(Editor& e, int id, int value) {
  // A knob at 50 sets a pan of 150. As with the faders, just the Mid knob counts while multiband
  // is off.
  const bool multi = Multiband(e);
  for (int b = 0; b < 3; ++b)
    if (id == kPanKnob[b] && (b == 1 || multi)) Set(e, kPan[b], static_cast<float>(200 - value));
  ShowPanGains(e);
  EditorUpdate(e);
  SyncBars(e);
}

// The correlator beside the dialog, its top at the dialog's top: on the
// side with more room (the right one when equal); a third of the dialog's
// height square when it opens, else its size kept.
RECT CorrelatorPlace(HWND dialog, HWND correlator) {
  RECT d{}, screen{};
  GetWindowRect(dialog, &d);
  GetWindowRect(GetDesktopWindow(), &screen);
  // Used while no correlator exists: a dialog 600 high gives a square of 200.
  LONG side = (d.bottom - d.top) / 3;
  LONG width = side, height = side;
  if (correlator) {
    RECT c{};
    GetWindowRect(correlator, &c);
    width = c.right - c.left;
    height = c.bottom - c.top;
  }
  // On a screen 1920 wide, a dialog from 300 to 1000 has 920 free on its right, so the correlator
  // starts at 1000. One from 900 to 1700 has 220 right and 900 left, so a correlator 200 wide
  // starts at 700.
  const LONG left = screen.right - d.right >= d.left - screen.left ? d.right : d.left - width;
  return RECT{left, d.top, left + width, d.top + height};
}

void ToggleCorrelator(Editor& e) {
  HWND d = e.dialog;
  if (e.correlator) {
    // Its closing message forgets it and releases the button.
    DestroyWindow(e.correlator);
    return;
  }
  const RECT place = CorrelatorPlace(d, nullptr);
  e.correlator = OpenOwnedOsci(d, OSCI_MODE_PHASE, place);
  // If the window did not open, the button stays released and the next click tries again.
  if (!e.correlator) return;
  ForceEnhancerRedesign(e.c);
  CheckDlgButton(d, IDC_CORRELATOR, BST_CHECKED);
}

void CloseEditor(Editor& e, int result) {
  // Done while the dialog and its Editor still exist, because the correlator's closing message
  // comes back to this dialog.
  if (e.correlator) DestroyWindow(e.correlator);
  // A preview this editor started ends with it: its blocks run the engine
  // of the effect the editor belongs to.
  if (IsEnhancerPreviewOf(e.c)) {
    // The audio output stops before the preview ends, so that no further block is asked of an
    // effect whose editor has gone. A preview of another effect is left running.
    if (g_PreviewPlaying) StopAndCloseAudioOut(0);
    EndEnhancerPreview();
  }
  EndDialog(e.dialog, result);
}

BOOL OnCommand(Editor& e, int id, int code) {
  HWND d = e.dialog;
  // Read for whatever control sent the command; it has a meaning just in the cases of check boxes,
  // radio buttons and solo switches. Automatic buttons have already changed their state by now.
  const bool checked = IsDlgButtonChecked(d, id) == BST_CHECKED;
  switch (id) {
    case IDC_WIDTH_EDIT1:
    case IDC_WIDTH_EDIT2:
    case IDC_WIDTH_EDIT3: {
      // The guard separates typing from texts that the editor writes itself.
      if (code != EN_CHANGE || e.guard) return TRUE;
      const int b = id == IDC_WIDTH_EDIT1 ? 0 : id == IDC_WIDTH_EDIT2 ? 1 : 2;
      char text[32] = {};
      GetDlgItemText(d, id, text, sizeof text);
      char* end = nullptr;
      const float v = std::strtof(text, &end);
      // An empty or half-typed field leaves the parameter as it was. strtof also accepts "inf" and
      // "nan", so the value is tested as well.
      if (end == text || !std::isfinite(v)) return TRUE;
      // 250 becomes 200 and 0.5 becomes 1. The edit is not rewritten, so the caret stays where the
      // user is typing.
      Set(e, kStereo[b], std::clamp(v, 1.0f, 200.0f));
      if (e.widthFader[b].GetSafeHwnd()) e.widthFader[b].SetPos(static_cast<int>(P(e, kStereo[b])));
      SyncBars(e);
      EditorUpdate(e);
      return TRUE;
    }
    case IDC_VOLUME_EDIT: {
      // A typed volume (a whole number); the parameter keeps it in its range.
      if (code != EN_CHANGE || e.guard) return TRUE;
      char text[32] = {};
      GetDlgItemText(d, id, text, sizeof text);
      // atol gives 0 for a text without a leading number, so an emptied field sets the volume to
      // 0.
      Set(e, "volume", static_cast<float>(std::atol(text)));
      SyncBars(e);
      EditorUpdate(e);
      return TRUE;
    }
    case IDC_MULTIBAND:
      Set(e, "twochannel", checked ? 1.0f : 0.0f);
      EnableControls(e);
      EditorUpdate(e);
      // Switching the mode turns the crossings on or off even where EditorUpdate finds nothing to
      // redesign.
      ShowCrossings(e);
      return TRUE;
    case IDC_DIRPAN:
      Set(e, "dirpan", checked ? 1.0f : 0.0f);
      EditorUpdate(e);
      return TRUE;
    case IDC_XLIN:
    case IDC_XLOG:
      // 1 is the linear axis and 2 the logarithmic one; DrawGraph and RefreshControls treat any
      // value but 1 as logarithmic.
      Set(e, "scalex", id == IDC_XLIN ? 1.0f : 2.0f);
      EditorUpdate(e);
      return TRUE;
    case IDC_YLIN:
    case IDC_YLOG:
      Set(e, "scaley", id == IDC_YLIN ? 1.0f : 2.0f);
      EditorUpdate(e);
      return TRUE;
    case IDC_Q_LOW:
    case IDC_Q_NORM:
    case IDC_Q_HIDDEN:
    case IDC_Q_HIGH:
      // "high" asks for 4, which the parameter's range holds to 3.
      Set(e, "quality", id == IDC_Q_LOW ? 1.0f : id == IDC_Q_NORM ? 2.0f : id == IDC_Q_HIDDEN ? 3.0f : 4.0f);
      EditorUpdate(e);
      return TRUE;
    case IDC_SOLO1:
    case IDC_SOLO2:
    case IDC_SOLO3: {
      // The switch reports its press and release too; the click decides.
      if (code != BN_CLICKED) return TRUE;
      // Counted from 1 here, unlike the band index of the width edits, because "mutechannel" uses
      // 0 for none.
      const int b = id == IDC_SOLO1 ? 1 : id == IDC_SOLO2 ? 2 : 3;
      ++e.guard;
      if (checked) {
        CheckDlgButton(d, IDC_SOLO_MODE, BST_CHECKED);
        Set(e, "mute", 1);
        Set(e, "mutechannel", static_cast<float>(b));
        // One band at most is soloed: pressing Mid while Bass is down releases Bass. Releasing the
        // pressed switch ends the solo altogether.
        for (int o : kSolo)
          if (o != id) CheckDlgButton(d, o, BST_UNCHECKED);
      } else {
        CheckDlgButton(d, IDC_SOLO_MODE, BST_UNCHECKED);
        Set(e, "mute", 0);
        Set(e, "mutechannel", 0);
      }
      --e.guard;
      EditorUpdate(e);
      return TRUE;
    }
    case IDC_BYPASS:
      e.a->DspSetEnhancerParamById(18, checked ? 1.0f : 0.0f, 0);
      EditorUpdate(e);
      return TRUE;
    case IDC_SETUP1:
    case IDC_SETUP2:
    case IDC_SETUP3:
      // A click on the setup already in use does nothing, so the values being edited are not
      // replaced by the stored ones.
      if (code == BN_CLICKED && id - IDC_SETUP1 != e.self->m_Setups.current) SwitchSetup(e, id - IDC_SETUP1);
      // A double click on the first setup shows the parameters anew.
      if (code == BN_DBLCLK && id == IDC_SETUP1) RefreshControls(e);
      return TRUE;
    case IDC_PRESETS:
      // Sent for the user's choice; selections that the code makes itself send no message and are
      // applied by an explicit call.
      if (code == CBN_SELCHANGE) ApplyPresetEntry(e);
      return TRUE;
    case IDC_LOAD: {
      const std::string path = AskPresetFile(d, false, kEnhancerPresetFilter, kEnhancerPresetExt, &g_LoadFolder);
      if (path.empty()) return TRUE;
      HWND combo = GetDlgItem(d, IDC_PRESETS);
      // A file from another folder may share its name with an entry without being that entry, so
      // the list is searched just for files of the preset folder.
      if (InPresetFolder(path)) {
        const LRESULT at = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(PresetNameOf(path).c_str()));
        if (at >= 0) SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
      }
      LoadPreset(e, path);
      return TRUE;
    }
    case IDC_SAVE: {
      const std::string path = AskPresetFile(d, true, kEnhancerPresetFilter, kEnhancerPresetExt, &g_SaveFolder);
      if (path.empty()) return TRUE;
      // When writing fails, the list and the reference preset stay as they were.
      if (!WriteEnhancerPreset(path, e.a)) {
        MessageBoxText(("The preset could not be written: " + path).c_str(), MB_OK | MB_ICONERROR);
        return TRUE;
      }
      // Read back from the file, so that the comparison on OK is made against what loading this
      // preset would give.
      g_LastPreset = ReadEnhancerPreset(path);
      // The list is filled anew before the search, or a newly named preset would not be found in
      // it.
      FillPresetList(e);
      HWND combo = GetDlgItem(d, IDC_PRESETS);
      const LRESULT at = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(PresetNameOf(path).c_str()));
      if (at >= 0 && InPresetFolder(path)) {
        SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        g_PresetIndex = static_cast<LONG>(at);
        EnableWindow(GetDlgItem(d, IDC_DELETE), TRUE);
      }
      ForceEnhancerRedesign(e.c);
      return TRUE;
    }
    case IDC_DELETE:
      // Deleting moves the selection to the entry before without a message, so that entry is
      // applied here. After entry 1 this is the mixer entry.
      if (DeleteSelectedPreset(GetDlgItem(d, IDC_PRESETS), kEnhancerPresetExt)) ApplyPresetEntry(e);
      return TRUE;
    case IDC_PLAY:
      // The transport of the mixer's project the editor works for; without
      // one the current project plays through the effect (preview 36).
      if (e.self->m_Project) {
        if (e.c->Controls) e.c->Controls->EnhancerResetPending = 0;
        EditorUpdate(e);
        MySpace(e.self->m_Project, 0);
      } else if (ProjektInfo* current = DspCurrentProject()) {
        if (PrepareEffectPreview(current, PREVIEW_STEREO_ENHANCER) != 1) {
          EndEnhancerPreview();
          return TRUE;
        }
        EditorUpdate(e);
        // The preview plays the wave project (a VIP's selected object's).
        ProjektInfo* played = current;
        if (current->pi_Type == PROJECT_VIP) {
          PlayListEntry* object = FindFirstSelectedObject(current);
          // A VIP without a selected object has no wave project to play, and the null keeps the
          // preview from starting.
          played = object ? object->ple_PI : nullptr;
        }
        RegisterEnhancerPreview();
        // The order of the tests carries the steps: playback is started only after the preview has
        // taken the effect and the project, and a failed start gives them back.
        if (played && BeginEnhancerPreview(e.c, played) &&
            StartEffectPreview(current, d, PREVIEW_STEREO_ENHANCER, 2) != 1)
          EndEnhancerPreview();
      }
      return TRUE;
    case IDOK:
      // Asked because the solo would stay in the settings that OK accepts. An answer of 0 keeps
      // the editor open.
      if (P(e, "mute") == 1.0f &&
          !TwoReqId(kTextSoloActive, kTextContinue, kTextCancel, nullptr))
        return TRUE;
      CopyEnhancerParams(e.c, -1);
      // Compared before the dialog closes, for the next opening: a preset altered by hand must not
      // be applied over those alterations.
      g_ChangedSincePreset = EnhancerSettingsDiffer(e.a, g_LastPreset);
      // The setup in use receives the edited values; without this, switching away and back later
      // would bring up its older ones.
      e.self->m_Setups.setup[e.self->m_Setups.current] = ReadEnhancerSetup(e.a, true);
      CloseEditor(e, IDOK);
      return TRUE;
    case IDCANCEL:
      // The parameters go back to what they were when the editor opened.
      ApplyEnhancerSetup(e.a, e.cancelCopy, true, true);
      // The bypass button changes parameter 18 at once, so it needs its own way back.
      e.a->DspSetEnhancerParamById(18, e.cancelBypass, 0);
      CopyEnhancerParams(e.c, -1);
      if (e.c->EnhancerState) e.c->EnhancerState->Params[10] = 0;
      // Called directly and not through EditorUpdate, since the dialog is closing and its graph
      // needs no redraw.
      UpdateEnhancerDesign(e.c, Rate(e));
      CloseEditor(e, IDCANCEL);
      return TRUE;
    case IDC_HELP_BUTTON:
      ForwardHelpToMainWindow();
      return TRUE;
    case IDC_CORRELATOR:
      ToggleCorrelator(e);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK EnhancerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the address. A dialog gets some messages earlier, hence
  // the tests in the cases below.
  auto* e = reinterpret_cast<Editor*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // Stored before InitEditor runs, because filling the controls sends WM_COMMAND back to this
      // procedure.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      return InitEditor(*reinterpret_cast<Editor*>(lParam), dialog);
    case WM_PAINT: {
      if (!e) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dialog, &ps);
      DrawGraph(*e, dc);
      EndPaint(dialog, &ps);
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (!e) return TRUE;
      // lParam is the window of the control that scrolled. The faders report like scroll bars, so
      // they are looked up first; of the plain bars just the volume's is answered.
      if (RL_Fader* f = FaderOf(*e, reinterpret_cast<HWND>(lParam)))
        OnFader(*e, f);
      else if (msg == WM_VSCROLL && lParam && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_VOLUME_BAR)
        OnVolumeBar(*e, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return TRUE;
    case WM_DRAWITEM:
      // The colour buttons draw themselves.
      return ReflectDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)) ? TRUE : FALSE;
    case WM_KNOB_CHANGE:
      if (e) OnKnob(*e, static_cast<int>(wParam), static_cast<int>(lParam));
      return TRUE;
    case WM_MOUSEWHEEL:
      // To the control under the pointer: a fader or knob steps, an edit
      // counts.
      ForwardWheel(static_cast<short>(HIWORD(wParam)));
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      // 903 is the caption of the filter settings and 909 to 911 those of the three bands; they
      // are coloured as captions, other statics as plain text.
      const bool caption = msg == WM_CTLCOLORSTATIC && (id == 903 || (id >= 909 && id <= 911));
      return AnswerDialogColour(msg, wParam, lParam, caption);
    }
    case WM_DESTROY:
      // The skinned controls go with their windows.
      if (e && e->owner.GetSafeHwnd()) e->owner.Detach();
      return FALSE;
    case WM_COMMAND:
      return e ? OnCommand(*e, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    case kOsciClosedMessage:
      // The correlator closed (by the editor or by its own close button).
      if (e && reinterpret_cast<HWND>(lParam) == e->correlator) {
        e->correlator = nullptr;
        CheckDlgButton(dialog, IDC_CORRELATOR, BST_UNCHECKED);
      }
      return TRUE;
    case WM_MOVE:
      // Keeps the correlator beside the dialog while it is dragged, changing sides when the other
      // one has more room. SWP_NOACTIVATE leaves the focus with the dialog.
      if (e && e->correlator) {
        const RECT r = CorrelatorPlace(dialog, e->correlator);
        SetWindowPos(e->correlator, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int CDSP10::DoModal() {
  // Answers 1 for OK, 2 for Cancel and -1 when the editor could not be opened, here for want of a
  // context, parameters or state.
  if (!m_Context || !m_Context->Params || !m_Context->EnhancerState) return -1;
  // The buffers have to exist before the dialog does, since InitEditor already asks for a design
  // and the first paint reads its curves.
  if (!EnhancerKernelAlloc(m_Context)) return -1;
  RegisterTemplate();
  Editor e;
  e.self = this;
  e.c = m_Context;
  e.a = m_Context->Params;
  // Returns only after EndDialog, which is why the address of the local Editor may be handed to
  // the dialog.
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_MULTIBAND_ENHANCER), nullptr,
                                   EnhancerProc, reinterpret_cast<LPARAM>(&e));
  if (r == IDOK) return 1;
  if (r == IDCANCEL) return 2;
  return -1;
}
