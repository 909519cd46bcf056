/*
 * Runs the offline dehisser: a modal dialog edits the shared engineParams, and on OK the spectral
 * engine's tool 2 works through the range with them. RunDehisserEffect opens the dialog, which
 * loads the stored dehisser settings into the engine, analyses the project and then answers each
 * control by changing engineParams directly. The graph depends on an order: the analysis fills the
 * spectrum, UpdateHissDisplay derives the filtered curve and the threshold line from it, and
 * PaintDehissGraph draws all three. Both previews and the final run share g_Engine, so each sets
 * its preview fields anew before it starts. OK and Cancel both store the settings for the next
 * opening.
 */
#include "trelvo/dsp/dehiss/DehisserDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/kernel/Modules.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/EnhancerSkin.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/RangeEffect.h"
#include "trelvo/dsp/dehiss/DehissKernel.h"
#include "trelvo/dsp/dehiss/FaderTrack.h"
#include "trelvo/dsp/fftfilter/FftFilterDialog.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/dsp/spectral/SpectrumGraph.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// The template, Command and ShowState meet through these ids. Captions carry plain numbers in the
// template, and IsCaption lists those that get the caption colours.
enum : int {
  IDD_DEHISSER_GL = 1564,
  IDC_PRESETS = 981, IDC_LOAD = 190, IDC_SAVE = 191, IDC_DELETE = 196,
  IDC_ABSORPTION = 984, IDC_MIX = 985, IDC_ABSORPTION_EDIT = 467, IDC_MIX_EDIT = 498,
  IDC_SMOOTH = 345, IDC_NORMAL = 343, IDC_HIGH = 344,
  IDC_RES_LOW = 369, IDC_RES_NORMAL = 370, IDC_RES_HIGH = 371,
  IDC_POLYLINE = 315, IDC_BARS = 316, IDC_FREQ_LIN = 312, IDC_FREQ_LOG = 313, IDC_DB_LIN = 311, IDC_DB_LOG = 309,
  IDC_BYPASS = 500, IDC_INVERT = 502, IDC_CREATE_COPY = 302,
  IDC_PREVIEW = 189, IDC_PLAY_STOP = 195, IDC_GRAPH = 507, IDC_HELP_BUTTON = 57670,
};
// The effect's number, which names its "Create Copy" bit.
constexpr LONG kCreateCopyEffect = 35;
constexpr LONG kUndoCodeDehisser = 35;
constexpr LONG kEffectDehisser = 35;
constexpr DWORD kEscapeHoldMs = 5000;       // the longest wait for Escape's release
// The faders' pictures: the program's thumb, its thumb at the centre mark,
// and the dehisser's track; drawn at once while dragged, sized to the track.
constexpr int IDB_DEHISS_TRACK = 608;
constexpr int kFaderStyle = 0x94;
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr const char* kExt = "deh";
constexpr const char* kFilter = "(*.deh)|*.deh|(*.*)|*.*||";

// While true, InitDialog replaces the loaded settings with FirstOpeningDefaults. It is cleared
// during the first opening, so later ones keep what was stored.
bool s_firstOpen = true;
// Shared by the load and the save question, and kept between openings of the dialog.
std::string s_presetFolder;

// One per opening, on the stack of RunDehisserDialog. The window holds only its address, in
// DWLP_USER, so the object has to outlive the window.
struct DehissDialog {
  ProjektInfo* project = nullptr;
  int createCopy = 0;
  // Set while code writes into the controls. An edit reports EN_CHANGE for a text set by the
  // program too, and without this flag that would come back as the user's input.
  bool loading = false;
  // 1 while the playing preview is the rendered excerpt, 0 for the live one.
  int previewRendered = 0;
  // Whether "Preview" holds a rendering this dialog made.
  bool renderedHere = false;
  // The dialog as the owner of its skinned controls.
  CWnd owner;
  RL_Fader absorption, mix;
  CColorButton buttons[8];
};
// The reduction of the last rendered preview (beside the engine's applied
// settings).
float s_appliedMix = 0.0f;

void RegisterTemplate() {
  // The template is built in code and registered once per program run, however often the dialog
  // opens.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | tab, label = SS_LEFT | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    const DWORD check = BS_AUTOCHECKBOX | tab;
    // The faders stand in statics that they subclass.
    const DWORD fader = SS_NOTIFY | tab;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | tab;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_DEHISSER_GL, "Dehisser ", host::kModalDialogStyle, 406, 223);
    auto add = [&](const char* cls, const char* text, int id, short x, short y, short w, short h, DWORD style) {
      d.items.push_back({cls, text, id, x, y, w, h, style});
    };
    add("STATIC", "Prese&ts", -1, 8, 8, 30, 9, label);
    add("COMBOBOX", "", IDC_PRESETS, 40, 6, 180, 120, CBS_DROPDOWNLIST | WS_VSCROLL | tab);
    add("BUTTON", "&Load", IDC_LOAD, 226, 5, 36, 14, push);
    add("BUTTON", "&Save", IDC_SAVE, 266, 5, 36, 14, push);
    add("BUTTON", "Delete", IDC_DELETE, 306, 5, 36, 14, push);
    add("STATIC", "Graph", 983, 8, 24, 40, 9, label);
    // The graph is drawn into this box's rectangle; the box itself stays hidden.
    add("BUTTON", "", IDC_GRAPH, 30, 44, 208, 120, BS_GROUPBOX);
    add("STATIC", "Absorption", 973, 244, 24, 40, 9, label);
    add("STATIC", "Reduction", 979, 286, 24, 36, 9, label);
    add("STATIC", "", IDC_ABSORPTION, 252, 36, 20, 110, fader);
    add("STATIC", "", IDC_MIX, 292, 36, 20, 110, fader);
    add("EDIT", "", IDC_ABSORPTION_EDIT, 246, 150, 30, 12, edit);
    add("STATIC", "1-100", -1, 248, 164, 30, 9, label);
    add("EDIT", "", IDC_MIX_EDIT, 286, 150, 30, 12, edit);
    add("STATIC", "-dB", -1, 290, 164, 24, 9, label);
    add("BUTTON", "Options", 806, 322, 24, 80, 46, group);
    add("BUTTON", "&Bypass", IDC_BYPASS, 326, 36, 74, 10, check);
    add("BUTTON", "&Invers Dehissing", IDC_INVERT, 326, 52, 74, 10, check);
    add("STATIC", "Overlap", 974, 342, 74, 46, 9, label);
    // WS_GROUP starts a radio group, which lasts until the next control with that style. An
    // automatic radio button clears the others of its group, so without it on the first button of
    // each set, choosing a resolution would clear the overlap. The one on Preview ends the last
    // set.
    add("BUTTON", "S&mooth", IDC_SMOOTH, 344, 86, 44, 10, radio | WS_GROUP);
    add("BUTTON", "Normal", IDC_NORMAL, 344, 98, 44, 10, radio);
    add("BUTTON", "High", IDC_HIGH, 344, 110, 44, 10, radio);
    add("STATIC", "Resolution", 977, 342, 126, 46, 9, label);
    add("BUTTON", "Low", IDC_RES_LOW, 344, 138, 44, 10, radio | WS_GROUP);
    add("BUTTON", "&Normal", IDC_RES_NORMAL, 344, 150, 44, 10, radio);
    add("BUTTON", "High", IDC_RES_HIGH, 344, 162, 44, 10, radio);
    add("STATIC", "Drawmode", -1, 8, 176, 40, 9, label);
    add("BUTTON", "Lines", IDC_POLYLINE, 8, 188, 36, 10, radio | WS_GROUP);
    add("BUTTON", "Bars", IDC_BARS, 46, 188, 30, 10, radio);
    add("STATIC", "Freq lin/ log", -1, 86, 176, 50, 9, label);
    add("BUTTON", "lin", IDC_FREQ_LIN, 86, 188, 24, 10, radio | WS_GROUP);
    add("BUTTON", "log", IDC_FREQ_LOG, 112, 188, 24, 10, radio);
    add("STATIC", "dB lin/ log", -1, 146, 176, 50, 9, label);
    add("BUTTON", "lin", IDC_DB_LIN, 146, 188, 24, 10, radio | WS_GROUP);
    add("BUTTON", "log", IDC_DB_LOG, 172, 188, 24, 10, radio);
    add("BUTTON", "Pre&view", IDC_PREVIEW, 206, 186, 44, 14, push | WS_GROUP);
    add("BUTTON", "&Play / Stop", IDC_PLAY_STOP, 254, 186, 48, 14, push);
    add("BUTTON", "Create Cop&y", IDC_CREATE_COPY, 8, 206, 70, 10, check);
    add("BUTTON", "&OK", IDOK, 254, 204, 46, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP);
    add("BUTTON", "&Cancel", IDCANCEL, 304, 204, 46, 14, push);
    add("BUTTON", "&Help", IDC_HELP_BUTTON, 354, 204, 46, 14, push);
    host::RegisterDialog(nullptr, d);
  });
}

// Overwrites the loaded settings at the first opening. Absorption 10 and reduction 15 are the
// starting point for the faders.
void FirstOpeningDefaults() {
  SpectralParams& p = engineParams;
  // The transform size stands in engineParams, g_Graph and engineState; all of them are set to
  // 2048 together so that curves and graph count the same 1024 bins.
  p.Resolution = 2048;
  g_Graph.fftSize = 2048;
  engineState.fftSize = engineState.curveSize = 2048;
  engineState.resolutionIndex = 3;
  p.Channels = 3;
  p.Number_Figures = 3;
  p.Drawmode = 1;
  p.Freq_lin_vs_log = 1;
  p.dB_lin_vs_log = 2;
  p.Notes_vs_kHz = 1;
  p.Threshold = -120;
  p.Edit_Mode = 2;
  p.Max_Range = 30;
  p.Min_Range = -114;
  p.Gitter = 2;
  p.Filter_Precision = 8;
  p.Analyse_Accuracy = 2;
  p.Analyse_Precision = 1;
  p.Morph_Mode = 2;
  p.Anal_Frames = 1;
  g_Graph.zoomStep = 0;
  p.Zoomx = 0;
  p.Scrollx = 1.0f;
  p.Scrolly = 500.0f;
  p.Zoomy = 500;
  p.Zoomy_Filter = 500.0f;
  p.Vol = 10.0f;
  p.Mix = 15.0f;
  const int16_t words[4] = {1, 0, 1, 1};
  std::copy(std::begin(words), std::end(words), engineState.stateWords);
}

// ---- Graph ----------------------------------------------------------------------------------------

// A curve over the visible bins: bars down from it for `Drawmode` 2 unless
// `line` (the threshold line is always a polyline).
void PolylineOf(HDC dc, const float* curve, LONG xFrom, LONG xTo, bool line = false) {
  if (!curve) return;
  // At least 1, so that the upper bound half - 1 of the clamp below does not fall under its lower
  // bound 0.
  const int half = std::max<LONG>(2, g_Graph.fftSize) / 2;
  const int first = std::clamp(static_cast<int>(std::trunc(g_Graph.firstBin)), 0, half - 1);
  std::vector<POINT> pts;
  for (int i = first; i < half; ++i) {
    const LONG x = static_cast<LONG>(GraphXOfBin(static_cast<float>(i)));
    // Counts on x growing with the bin: the first bin past the right edge ends the loop.
    if (x > g_Graph.R) break;
    // Levels beyond the axis are drawn at its edge instead of over the labels.
    const LONG y = std::clamp(static_cast<LONG>(LevelToGraphY(curve[i])), g_Graph.T, g_Graph.B);
    if (engineParams.Drawmode == 2 && !line) {
      // The x limits apply to the bars only; a polyline runs over the whole visible width.
      if (x >= xFrom && x <= xTo) {
        MoveToEx(dc, x, g_Graph.B, nullptr);
        LineTo(dc, x, y);
      }
      continue;
    }
    // Bins left of the plot are pulled to its edge, so that the line starts there.
    pts.push_back({std::max(x, g_Graph.L), y});
  }
  if (pts.size() > 1) Polyline(dc, pts.data(), static_cast<int>(pts.size()));
}

// Draws the whole graph straight onto the dialog, outside WM_PAINT as well, holding the curve lock
// so that the arrays do not change under it. It needs ready curves and a plot rectangle with some
// width; otherwise it returns before a device context is taken.
void PaintDehissGraph(HWND window) {
  CCurveLock lock;
  if (!window || g_Curves.curvesReady != 1 || g_Graph.R <= g_Graph.L) return;
  HDC dc = GetDC(window);
  if (!dc) return;
  // The margins first, so that labels drawn again leave nothing behind.
  if (g_Graph.marginBrush) {
    const RECT top{25, g_Graph.T - 19, g_Graph.R + 1, g_Graph.T + 20}, left{8, g_Graph.T - 19, g_Graph.L, g_Graph.B + 5};
    FillRect(dc, &top, g_Graph.marginBrush);
    FillRect(dc, &left, g_Graph.marginBrush);
  }
  const RECT area{g_Graph.L, g_Graph.T, g_Graph.R, g_Graph.B + 1};
  FillRect(dc, &area, g_Graph.backBrush);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldPen = SelectObject(dc, g_Graph.gridPen);
  // The axes below turn pixels into bins and levels with g_Graph's zoom, scale and offsets, so
  // these are worked out first.
  CalcGraphScale();
  SetTextColor(dc, RGB(0, 0, 255));
  const LONG w = g_Graph.R - g_Graph.L, h = g_Graph.B - g_Graph.T;
  // Frequency axis: 6 divisions labelled in kHz (none unless the labels
  // are in Hz).
  for (int i = 0; engineParams.Notes_vs_kHz == 1 && i <= 6; ++i) {
    // Multiplied before dividing, so rounding does not add up: a width of 208 gives 0, 34, 69,
    // 104, 138, 173 and 208, and the last line lands on the right edge.
    const LONG x = g_Graph.L + i * w / 6;
    // Bin times rate over transform size: bin 100 at 44100 Hz and size 2048 is 2153 Hz, shown as
    // 2.2; bin 10 is 215 Hz, shown with two decimals as 0.22.
    const double f = GraphBinAt(static_cast<float>(x)) * static_cast<double>(g_Graph.projectRate) / g_Graph.fftSize;
    if (engineParams.Gitter == 2) {
      MoveToEx(dc, x, g_Graph.T, nullptr);
      LineTo(dc, x, g_Graph.B);
    }
    char text[32];
    if (f <= 0.0)
      std::snprintf(text, sizeof text, "0");
    else
      std::snprintf(text, sizeof text, f < 1000.0 ? "%#.2f" : "%#.1f", f / 1000.0);
    const LONG tx = i == 0 ? g_Graph.L - 5 : (i == 6 ? g_Graph.L / 2 + i * w / 6 : g_Graph.L / 2 + i * w / 6 + 5);
    TextOut(dc, tx, g_Graph.T - 16, text, static_cast<int>(std::strlen(text)));
  }
  // Level axis: 6 divisions, each line labelled with its level in dB.
  const bool dbAxis = engineParams.dB_lin_vs_log == 2;
  const float zoom = g_Graph.levelZoom, scale = g_Graph.levelScale != 0.0f ? g_Graph.levelScale : 1.0f;
  for (int i = 0; i <= 6; ++i) {
    const LONG y = g_Graph.T + i * h / 6;
    if (engineParams.Gitter == 2) {
      MoveToEx(dc, g_Graph.L, y, nullptr);
      LineTo(dc, g_Graph.R, y);
    }
    // On the dB axis the height is already proportional to dB. On the linear axis the magnitude is
    // converted: 1000 gives 60 - 120 = -60. The lower limit 1.0001 keeps the logarithm defined for
    // heights at or below zero.
    const float v =
        dbAxis ? zoom * (g_Graph.B - y + g_Graph.levelOffset + g_Graph.levelLogOffset) / scale - 120.0f
               : 20.0f * std::log10(std::max(1.0001f, (g_Graph.B - y) * zoom / scale + g_Graph.levelOffset)) - 120.0f;
    char text[32];
    // One decimal above -10, where the steps matter most; below that the value is cut toward zero,
    // so -57.6 reads -57.
    if (v > -10.0f)
      std::snprintf(text, sizeof text, "%#.1f", v);
    else
      std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
    // The text starts m + 1 pixels left of the plot, so longer labels move further out: m is 23
    // for -57, 20 for 1.5, which has no minus sign, and 29 for -114.
    LONG m = v == 0.0f ? 22 : 23;
    if (v >= 0.0f) m -= 3;
    if (v < -100.0f) m += 6;
    const LONG ty = i == 0 ? y - 2 : (i == 6 ? y - 8 : y - 3);
    TextOut(dc, g_Graph.L - m - 1, ty, text, static_cast<int>(std::strlen(text)));
  }
  // The order is the stacking: the filtered spectrum covers the original where they meet, and the
  // threshold lies on top of both.
  SelectObject(dc, g_Graph.spectrumPen);
  PolylineOf(dc, g_Curves.spectrum[1], g_Graph.L, g_Graph.R);
  SelectObject(dc, g_Graph.filteredPen);
  PolylineOf(dc, g_Curves.filteredSpectrum[1], g_Graph.L, g_Graph.R);
  SelectObject(dc, g_Graph.filterPen);
  PolylineOf(dc, g_Curves.filterGain[2], g_Graph.L, g_Graph.R, true);
  // The graph's pens belong to g_Graph and are deleted later; a pen still selected into a device
  // context cannot be deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  ReleaseDC(window, dc);
  // Notes the settings that were drawn. The early returns above skip it, so a paint that drew
  // nothing does not count as one.
  SnapshotGraphSettings();
}

// ---- Controls -------------------------------------------------------------------------------------

void SetNumber(HWND dialog, int id, long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", value);
  SetDlgItemText(dialog, id, text);
}

// The value is held to the fader's own range: a reduction of 45 puts the thumb at 30.
void SetFader(DehissDialog* d, int id, LONG value) {
  RL_Fader& f = id == IDC_ABSORPTION ? d->absorption : d->mix;
  f.SetPos(static_cast<int>(std::clamp<LONG>(value, 0, id == IDC_ABSORPTION ? 100 : 30)));
}

// Copies engineParams into the controls, with loading set so that the edits' notifications are
// ignored. A value that no button stands for, such as resolution 512, leaves its overlap or
// resolution group unmarked; draw mode and the two axis groups show their first button for
// anything but 2.
void ShowState(HWND dialog, DehissDialog* d) {
  const SpectralParams& p = engineParams;
  d->loading = true;
  auto radio = [&](std::initializer_list<int> ids, int on) {
    for (int id : ids) CheckDlgButton(dialog, id, id == on ? BST_CHECKED : BST_UNCHECKED);
  };
  // Framing 2 and 8 both appear as Normal, while pressing Normal stores 8.
  radio({IDC_SMOOTH, IDC_NORMAL, IDC_HIGH},
        p.Filter_Precision == 7 ? IDC_SMOOTH : (p.Filter_Precision == 2 || p.Filter_Precision == 8) ? IDC_NORMAL
                                            : p.Filter_Precision == 3                              ? IDC_HIGH
                                                                                                    : 0);
  radio({IDC_RES_LOW, IDC_RES_NORMAL, IDC_RES_HIGH},
        p.Resolution == 1024 ? IDC_RES_LOW : p.Resolution == 4096 ? IDC_RES_HIGH : p.Resolution == 2048 ? IDC_RES_NORMAL : 0);
  radio({IDC_POLYLINE, IDC_BARS}, p.Drawmode == 2 ? IDC_BARS : IDC_POLYLINE);
  radio({IDC_FREQ_LIN, IDC_FREQ_LOG}, p.Freq_lin_vs_log == 2 ? IDC_FREQ_LOG : IDC_FREQ_LIN);
  radio({IDC_DB_LIN, IDC_DB_LOG}, p.dB_lin_vs_log == 2 ? IDC_DB_LOG : IDC_DB_LIN);
  // Also changes a setting: a linear frequency axis goes with labels in Hz, and PaintDehissGraph
  // leaves the axis out when Notes_vs_kHz is not 1.
  if (p.Freq_lin_vs_log == 1) engineParams.Notes_vs_kHz = 1;
  CheckDlgButton(dialog, IDC_BYPASS, p.BypDehiss ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_INVERT, p.invertDehiss ? BST_CHECKED : BST_UNCHECKED);
  SetFader(d, IDC_ABSORPTION, static_cast<LONG>(p.Vol));
  SetFader(d, IDC_MIX, static_cast<LONG>(p.Mix));
  SetNumber(dialog, IDC_ABSORPTION_EDIT, static_cast<long>(p.Vol));
  SetNumber(dialog, IDC_MIX_EDIT, static_cast<long>(p.Mix));
  d->loading = false;
}

void Repaint(HWND dialog) {
  if (g_Curves.curvesReady == 1) PaintDehissGraph(dialog);
}

void RepaintIfChanged(HWND dialog) {
  if (g_Curves.curvesReady == 1 && GraphSettingsChanged()) PaintDehissGraph(dialog);
}

// AnalyseCurveSlot is not told the slot; the three runs differ by engineParams.Mode, which is set
// before each. The mode found on entry is put back at the end.
void Analyse(DehissDialog* d) {
  const int16_t mode = engineParams.Mode;
  engineParams.Mode = 1;
  AnalyseCurveSlot(d->project, d->project, engineParams.Anal_Frames);
  engineParams.Mode = 2;
  AnalyseCurveSlot(d->project, d->project, 0.5f);
  engineParams.Mode = 3;
  AnalyseCurveSlot(d->project, d->project, 0.5f);
  engineParams.Mode = mode;
}

void FillPresetList(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  // The entry for unsaved settings always takes index 0, which is why Command loads a preset only
  // for an index above 0.
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetUnsavedEntry));
  AddPresetNames(combo, kExt);
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// Brings graph and controls in line with freshly read engineParams. The graph's size follows the
// new resolution before the curves are prepared, and the analysis comes before UpdateHissDisplay,
// which works on its spectrum.
void PresetLoaded(HWND dialog, DehissDialog* d) {
  g_Graph.fftSize = engineParams.Resolution;
  PrepareSpectralCurves();
  if (GraphSettingsChanged()) {
    Analyse(d);
    UpdateHissDisplay();
  }
  ShowState(dialog, d);
  Repaint(dialog);
}

// Stops the live or the rendered preview; true when nothing plays.
bool StopPreview() {
  // The live preview runs on its own audio output, the rendered one on ordinary playback, so they
  // are closed by different calls. One call here ends only one of the two.
  if (g_PreviewPlaying) {
    StopAndCloseAudioOut(0);
    g_Engine.enginePreview = 0;
  } else if (IsPlaying()) {
    StopPlayback(1);
  }
  return !g_PreviewPlaying && !IsPlaying();
}

// "Pre&view": the first seconds of the range dehissed into "Preview" and
// played once; played again as it is while absorption, reduction and
// resolution stay those of the last rendering; a press while it plays stops it.
void RenderedPreview(DehissDialog* d) {
  // Something other than a rendered preview is playing, such as the live one; this press then does
  // nothing.
  if (IsPlaying() && !d->previewRendered) return;
  d->previewRendered = 1;
  // Takes the engine out of live preview before a rendering, since TogglePreview leaves other
  // values in these fields.
  g_Engine.sourceChannelMode = 2;
  g_Engine.engineRestart = 2;
  g_Engine.previewRingCounter = 0;
  g_Engine.monitorChannel = 0;
  g_Engine.enginePreview = 0;
  g_Engine.previewBlockLength = 10;
  g_Engine.singleChannelTest = 0;
  auto& last = g_Engine.appliedParams;
  const SpectralParams& p = engineParams;
  // Exact comparison works because the remembered values are plain copies. renderedHere starts
  // false in each dialog, so the first press renders even with unchanged settings: Preview may
  // hold a sound this dialog did not make.
  if (d->renderedHere && p.Vol == last.Vol && p.Mix == s_appliedMix && p.Resolution == last.Resolution &&
      FindPreviewProject()) {
    PlayPreviewProject(kEffectDehisser);
  } else if (IsPlaying()) {
    // Settings changed while the rendering plays: this press stops it, the
    // next one renders.
    StopPlayback(1);
  } else {
    last.Vol = p.Vol;
    s_appliedMix = p.Mix;
    last.Resolution = p.Resolution;
    d->renderedHere = true;
    PreviewEffectOnRange(d->project, kEffectDehisser, d->project);
  }
  g_Graph.curveChanged = 0;
}

// Starts the live preview, or stops whatever is playing and leaves it at that. RegisterDehisser
// comes before the start because playback is asked for by the number 34, under which the block
// function is registered.
void TogglePreview(HWND dialog, DehissDialog* d) {
  d->previewRendered = 0;
  if (g_PreviewPlaying || IsPlaying()) {
    StopPreview();
    return;
  }
  RegisterDehisser();
  g_Engine.enginePreview = 1;
  g_Engine.engineRestart = 1;
  g_Engine.previewRingCounter = 0;
  g_Engine.sourceChannelMode = 2;
  g_Engine.blockCounter = 1.0f;
  SampleInfo* first = FirstEntry<SampleInfo>(&d->project->pi_Channels);
  // The same rule as in DehisserPreviewBlock. Both must agree, since the output is opened with
  // this count and the block is filled by the other.
  const LONG channels = first && (first->si_Channels == 2 || NextEntry(first)) ? 2 : 1;
  if (channels == 1 && first && first->si_Channels == 1) g_Engine.sourceChannelMode = 1;
  StartSourcePlayback(d->project, dialog, 34, channels);
}

// Reads up to nine characters, which fit a 32-bit long. An empty field or one without a leading
// number gives 0, and 12.7 gives 12.
LONG WholeNumber(HWND dialog, int id) {
  char text[10] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return std::atol(text);
}

BOOL Command(HWND dialog, DehissDialog* d, int id, int code) {
  switch (id) {
    case IDC_PRESETS: {
      if (code != CBN_SELCHANGE) return TRUE;
      const LRESULT k = SendDlgItemMessage(dialog, IDC_PRESETS, CB_GETCURSEL, 0, 0);
      const std::string name = SelectedPresetText(GetDlgItem(dialog, IDC_PRESETS));
      // Index 0 is the unsaved entry, and a blank name would not lead to a preset file. If the
      // load fails, neither settings nor graph change.
      if (k > 0 && name != " " && !name.empty() && LoadDehisserPresetFile(PresetPath(name, kExt).c_str(), &engineParams))
        PresetLoaded(dialog, d);
      return TRUE;
    }
    case IDC_LOAD: {
      const std::string path = AskPresetFile(dialog, false, kFilter, kExt, &s_presetFolder);
      if (!path.empty() && LoadDehisserPresetFile(path.c_str(), &engineParams)) PresetLoaded(dialog, d);
      return TRUE;
    }
    case IDC_SAVE: {
      const std::string path = AskPresetFile(dialog, true, kFilter, kExt, &s_presetFolder);
      if (path.empty()) return TRUE;
      if (!SaveDehisserPresetFile(path.c_str(), engineParams))
        MessageBoxText(("Cannot write " + path).c_str(), MB_OK);
      FillPresetList(dialog);
      return TRUE;
    }
    case IDC_DELETE:
      DeleteSelectedPreset(GetDlgItem(dialog, IDC_PRESETS), kExt);
      return TRUE;
    case IDC_ABSORPTION_EDIT:
      if (code != EN_CHANGE || d->loading) return TRUE;
      engineParams.Vol = static_cast<float>(WholeNumber(dialog, id));
      // Keeps FaderMoved from answering a scroll message raised by SetFader; it would rewrite the
      // number while the user is still typing it.
      d->loading = true;
      SetFader(d, IDC_ABSORPTION, static_cast<LONG>(engineParams.Vol));
      d->loading = false;
      if (g_Curves.curvesReady == 1 && GraphSettingsChanged()) {
        UpdateHissDisplay();
        PaintDehissGraph(dialog);
      }
      return TRUE;
    case IDC_MIX_EDIT:
      if (code != EN_CHANGE || d->loading) return TRUE;
      // No repaint follows, because the drawn curves depend on the absorption and not on the
      // reduction.
      engineParams.Mix = static_cast<float>(WholeNumber(dialog, id));
      d->loading = true;
      SetFader(d, IDC_MIX, static_cast<LONG>(engineParams.Mix));
      d->loading = false;
      return TRUE;
    case IDC_SMOOTH:
    case IDC_NORMAL:
    case IDC_HIGH:
      engineParams.Filter_Precision = id == IDC_SMOOTH ? 7 : id == IDC_NORMAL ? 8 : 3;
      RepaintIfChanged(dialog);
      return TRUE;
    case IDC_RES_LOW:
    case IDC_RES_NORMAL:
    case IDC_RES_HIGH:
      engineParams.Resolution = id == IDC_RES_LOW ? 1024 : id == IDC_RES_NORMAL ? 2048 : 4096;
      g_Graph.fftSize = engineParams.Resolution;
      // The transform size decides how many bins the spectrum has, so the displayed spectrum is
      // analysed again before the threshold is laid over it.
      engineParams.Mode = 1;
      AnalyseCurveSlot(d->project, d->project, engineParams.Anal_Frames);
      UpdateHissDisplay();
      RepaintIfChanged(dialog);
      return TRUE;
    case IDC_POLYLINE:
    case IDC_BARS:
      engineParams.Drawmode = id == IDC_POLYLINE ? 1 : 2;
      RepaintIfChanged(dialog);
      return TRUE;
    case IDC_DB_LIN:
    case IDC_DB_LOG:
      engineParams.dB_lin_vs_log = id == IDC_DB_LIN ? 1 : 2;
      RepaintIfChanged(dialog);
      return TRUE;
    case IDC_FREQ_LIN:
    case IDC_FREQ_LOG:
      engineParams.Freq_lin_vs_log = id == IDC_FREQ_LIN ? 1 : 2;
      if (id == IDC_FREQ_LIN) engineParams.Notes_vs_kHz = 1;
      if (g_Curves.curvesReady == 1 && GraphSettingsChanged()) {
        // Scale first, then the scroll position for it, then the drawing: the new axis type
        // changes where each bin lies.
        CalcGraphScale();
        RecalcScrollForZoom();
        PaintDehissGraph(dialog);
      }
      return TRUE;
    case IDC_BYPASS:
      // The kernel reads bypass and inversion from engineParams at each frame, so a running live
      // preview follows these switches without a restart.
      engineParams.BypDehiss = IsDlgButtonChecked(dialog, IDC_BYPASS) == BST_CHECKED ? 1 : 0;
      return TRUE;
    case IDC_INVERT:
      engineParams.invertDehiss = IsDlgButtonChecked(dialog, IDC_INVERT) == BST_CHECKED ? 1 : 0;
      return TRUE;
    case IDC_PREVIEW:
      RenderedPreview(d);
      return TRUE;
    case IDC_PLAY_STOP:
      TogglePreview(dialog, d);
      return TRUE;
    case IDC_HELP_BUTTON:
      if (HWND frame = GetMainFrameWindow()) PostMessage(frame, WM_COMMAND, IDC_HELP_BUTTON, 0);
      return TRUE;
    case IDOK:
      // The run uses the same g_Engine as the previews, so the dialog stays open when playback
      // could not be stopped.
      if ((g_PreviewPlaying || IsPlaying()) && !StopPreview()) return TRUE;
      // The buffers are still needed for the run after the dialog, so they are not freed here;
      // this tells RunDehisserEffect to do it afterwards.
      g_ReleaseBuffersAfterRun = 1;
      g_Engine.previewBlockLength = 10;
      g_Engine.enginePreview = 0;
      g_Engine.monitorChannel = 0;
      g_Engine.sourceChannelMode = 2;
      g_Engine.engineRestart = 2;
      g_Engine.previewRingCounter = 0;
      SaveEngineParamsAsDehisser(&engineState, &engineParams);
      d->createCopy = IsDlgButtonChecked(dialog, IDC_CREATE_COPY) == BST_CHECKED ? 1 : 0;
      FreeGraphGdiObjects();
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      // One call stops either the live output or ordinary playback; the second reaches the other
      // when both were running.
      StopPreview();
      StopPreview();
      // No run follows a cancel, so the buffers go at once.
      FreeFftFilterBuffers();
      // Settings are kept on Cancel too; only the sound and the stored copy option stay as they
      // were.
      SaveEngineParamsAsDehisser(&engineState, &engineParams);
      // The Escape that cancelled must not reach the window below (a key
      // that stays down does not hold the dialog for ever).
      WaitForEscapeRelease(kEscapeHoldMs);
      EndDialog(dialog, IDCANCEL);
      FreeGraphGdiObjects();
      return TRUE;
    default:
      return FALSE;
  }
}

// Takes a fader's position into engineParams and its number field. The fader is recognised by its
// window handle, and a message without one, or from another window, is ignored.
void FaderMoved(HWND dialog, DehissDialog* d, HWND bar) {
  if (d->loading || !bar) return;
  const int id = bar == d->absorption.GetSafeHwnd() ? IDC_ABSORPTION : bar == d->mix.GetSafeHwnd() ? IDC_MIX : 0;
  if (!id) return;
  const LONG v = (id == IDC_ABSORPTION ? d->absorption : d->mix).GetPos();
  // SetNumber raises EN_CHANGE in the field; without the flag Command would set the fader again
  // while it is being dragged.
  d->loading = true;
  if (id == IDC_ABSORPTION) {
    engineParams.Vol = static_cast<float>(v);
    SetNumber(dialog, IDC_ABSORPTION_EDIT, v);
  } else if (id == IDC_MIX) {
    engineParams.Mix = static_cast<float>(v);
    SetNumber(dialog, IDC_MIX_EDIT, v);
  }
  d->loading = false;
  if (g_Curves.curvesReady == 1 && GraphSettingsChanged()) {
    UpdateHissDisplay();
    PaintDehissGraph(dialog);
  }
}

// The faders (centre marks 50 and 15) and the colour buttons.
void SkinControls(HWND dialog, DehissDialog* d) {
  // The pictures are registered before the faders ask for them by id, and the owner is attached
  // before the controls receive it as parent. WM_DESTROY detaches the owner again.
  RegisterDialogSkinBitmaps();
  RegisterFaderTrack(IDB_DEHISS_TRACK, GetDlgItem(dialog, IDC_ABSORPTION));
  d->owner.Attach(dialog);
  const struct {
    RL_Fader* fader;
    int id, max, centre;
    float value;
  } kFaders[] = {{&d->absorption, IDC_ABSORPTION, 100, 50, engineParams.Vol}, {&d->mix, IDC_MIX, 30, 15, engineParams.Mix}};
  for (const auto& f : kFaders)
    if (f.fader->SubclassDlgItem(static_cast<UINT>(f.id), &d->owner)) {
      f.fader->Setup(f.id, f.max, f.centre, 20, std::clamp(static_cast<int>(f.value), 0, f.max), &d->owner,
                     IDB_VFADER_THUMB, IDB_VFADER_THUMB_HOME, IDB_DEHISS_TRACK, kFaderStyle, 0,
                     static_cast<COLORREF>(-1));
      f.fader->ShowWindow(SW_SHOW);
    }
  const int kButtons[] = {IDC_SAVE, IDC_LOAD, IDOK, IDCANCEL, IDC_HELP_BUTTON, IDC_PLAY_STOP, IDC_PREVIEW, IDC_DELETE};
  // Each button needs its own object in the dialog's array, so a longer or shorter id list stops
  // the build.
  static_assert(std::size(kButtons) == sizeof(DehissDialog::buttons) / sizeof(DehissDialog::buttons[0]));
  for (size_t i = 0; i < std::size(kButtons); ++i)
    d->buttons[i].Attach(kButtons[i], &d->owner, kFace, RGB(0, 0, 0), RGB(128, 128, 128), 2, 0);
}

// The captions of the dialog's groups. The "Options" group box (806) keeps
// the dialog's colours: a box fills its whole inside with the brush it is
// given, which would hide the check boxes' face.
bool IsCaption(int id) {
  for (int c : {802, 803, 929, 973, 974, 977, 979, 983, 1052})
    if (id == c) return true;
  return false;
}

bool InitDialog(HWND dialog, DehissDialog* d) {
  AppendEditModeToCaption(dialog, EDIT_DESTRUCTIVE, -1);
  RECT wr{};
  GetWindowRect(dialog, &wr);
  // Makes the window at least 270 pixels high and keeps its width and position.
  if (wr.bottom - wr.top < 270) SetWindowPos(dialog, nullptr, 0, 0, wr.right - wr.left, 270, SWP_NOMOVE | SWP_NOZORDER);
  if (s_firstOpen) FirstOpeningDefaults();
  g_Engine.engineRestart = 2;
  g_Engine.levelPeak = 0.0f;
  engineParams.Mode = 1;
  // Marks the curves as not ready, so nothing is drawn from an earlier opening's data before the
  // analysis below.
  g_Curves.curvesReady = 0;
  g_Curves.curvesFirstUse = 1;
  g_Curves.curveSizeChanged = 0;
  g_Graph.mouseDown = 0;
  g_Graph.dragActive = 0;
  g_Graph.curveChanged = 1;
  // Inversion does not carry over from one opening to the next, unlike the bypass, which stays as
  // loaded.
  engineParams.invertDehiss = 0;
  g_ReleaseBuffersAfterRun = 0;
  g_Graph.fftSize = engineParams.Resolution;
  CreateGraphGdiObjects(dialog);
  // The threshold line is blue here, the peak of the level axis 1.1.
  if (g_Graph.filterPen) DeleteObject(g_Graph.filterPen);
  g_Graph.filterPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  g_Graph.levelPeakFactor = 1.1f;
  // On for the analysis only and switched off again after it, so that a later rendering or run
  // does not start in preview state.
  g_Engine.enginePreview = 1;
  ClearDrawnCurve();
  // The frequency labels are multiplied by this rate; with 0 they would all read 0.
  g_Graph.projectRate = d->project->pi_Rate > 0 ? d->project->pi_Rate : 44100;
  Analyse(d);
  s_firstOpen = false;
  g_Engine.enginePreview = 0;
  // Has to follow the analysis: it returns without doing anything until the curves are ready.
  UpdateHissDisplay();
  SkinControls(dialog, d);
  FillPresetList(dialog);
  CheckDlgButton(dialog, IDC_CREATE_COPY, d->createCopy ? BST_CHECKED : BST_UNCHECKED);
  // RunDehisserEffect turns this project type away before the dialog opens, but a direct call of
  // RunDehisserDialog can still bring one here.
  if (d->project->pi_Type == PROJECT_VIP) ShowWindow(GetDlgItem(dialog, IDC_CREATE_COPY), SW_HIDE);
  ShowState(dialog, d);
  InvalidateRect(dialog, nullptr, TRUE);
  return true;
}

INT_PTR CALLBACK DehissProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it; messages arrive before that, which is why the cases
  // below test it.
  auto* d = reinterpret_cast<DehissDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      return InitDialog(dialog, reinterpret_cast<DehissDialog*>(lParam)) ? TRUE : FALSE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Only validates the window, without which WM_PAINT would keep coming. The graph is then
      // drawn in full through its own device context, free of the update region's clipping.
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      if (d) {
        ShowState(dialog, d);
        Repaint(dialog);
      }
      return TRUE;
    }
    case WM_VSCROLL:
      if (d) FaderMoved(dialog, d, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      // Edits and lists in the edit colours, the captions in the caption
      // colours; the other labels take the dialog's text colour on the
      // dialog's own face.
      const bool caption = msg == WM_CTLCOLORSTATIC && IsCaption(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
      if (msg != WM_CTLCOLORSTATIC || caption) return AnswerDialogColour(msg, wParam, lParam, caption);
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetDialogColours().dialogText);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // For the colour messages a dialog procedure returns the brush itself. This one belongs to
      // the system and must not be deleted.
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DRAWITEM:
      // The colour buttons draw themselves.
      return ReflectDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)) ? TRUE : FALSE;
    case WM_DESTROY:
      // The skinned controls go with their windows.
      if (d && d->owner.GetSafeHwnd()) d->owner.Detach();
      return FALSE;
    case WM_COMMAND:
      return d ? Command(dialog, d, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    default:
      return FALSE;
  }
}


}  // namespace

// Derives the two displayed curves from the analysed spectrum. Absorption 10 gives t = 0.585: a
// bin at 3.0 is shown filtered at 2.415, one at 0.4 at the minimum. This is a plain subtraction
// for the picture, not the kernel's gain, so reduction and inversion do not show in it.
void UpdateHissDisplay() {
  CCurveLock lock;
  const int half = std::max<int>(2, g_Graph.fftSize) / 2;
  const float t = DehissDisplayThreshold(engineParams.Vol);
  const float* s = g_Curves.spectrum[1];
  float* filtered = g_Curves.filteredSpectrum[1];
  float* line = g_Curves.filterGain[2];
  if (!s || !filtered || !line || g_Curves.curvesReady != 1) return;
  for (int k = 0; k < half; ++k) {
    const float v = s[k] - t;
    // Stays just above zero, so that a logarithmic level axis can still take the value.
    filtered[k] = v > 0.0f ? v : 0.0001f;
    // The same for each bin, which makes the threshold a horizontal line.
    line[k] = g_Engine.levelFloor + t;
  }
}

int RunDehisserDialog(ProjektInfo* project) {
  if (!project) return 0;
  RegisterTemplate();
  RegisterDehisser();
  // Comes before the dialog, whose setup works on engineParams and would otherwise show what
  // another tool left there.
  LoadParamsIntoEngine(&dehisserState, &dehisserParams);
  DehissDialog d;
  d.project = project;
  d.createCopy = EffectCreatesCopy(kCreateCopyEffect) ? 1 : 0;
  const INT_PTR r = RunSpectralDialog(IDD_DEHISSER_GL, DehissProc, reinterpret_cast<LPARAM>(&d));
  // Any other end leaves the copy option as it was and tells the caller not to process.
  if (r != IDOK) return 0;
  SetEffectCreatesCopy(kCreateCopyEffect, d.createCopy != 0);
  return 1;
}

// Turns away empty projects and those of type PROJECT_VIP, then shows the dialog and processes the
// range. RunRangeEffect supplies the bounds a and b and takes the undo code; the result is 0 when
// the user cancelled or nothing was done.
int RunDehisserEffect(ProjektInfo* project) {
  if (!project || project->pi_Type == PROJECT_VIP || project->pi_Length <= 0) return 0;
  if (!RunDehisserDialog(project)) return 0;
  const int done = RunRangeEffect(project, kUndoCodeDehisser, [project](LONG a, LONG b) {
    g_Engine.enginePreview = 0;
    // Empties the tool's slot before RegisterDehisser fills it, so the run starts with this kernel
    // whatever was registered during the dialog.
    SetSpectralToolKernel(2, nullptr);
    RegisterDehisser();
    return ApplyFftFilter(project, project, a, b, 2);
  });
  if (done) RedrawProject(project, nullptr, false);
  // Outside the test for success, so the buffers kept by OK are also freed after a run that
  // failed.
  if (g_ReleaseBuffersAfterRun == 1) FreeFftFilterBuffers();
  g_ReleaseBuffersAfterRun = 0;
  return done;
}
