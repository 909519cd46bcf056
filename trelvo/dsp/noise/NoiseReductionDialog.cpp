#include "trelvo/dsp/noise/NoiseReductionDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/StartWizard.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/RangeEffect.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/noise/NoiseSpectrumDisplay.h"
#include "trelvo/dsp/noise/NrAdvancedSettings.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

enum : int {
  IDD_NOISE_REDUCTION_GL = 200,
  IDC_PRESETS = 981, IDC_PRESET_LOAD = 483, IDC_PRESET_SAVE = 389, IDC_PRESET_DELETE = 393,
  IDC_NOISE = 251, IDC_NOISE_PLAY = 326, IDC_NOISE_LOAD = 998,
  IDC_NOISE_TYPE = 387, IDC_MATERIAL = 388,
  IDC_ATTACK = 995, IDC_RELEASE = 996, IDC_SMOOTH = 997,
  IDC_ATTACK_EDIT = 256, IDC_RELEASE_EDIT = 258, IDC_SMOOTH_EDIT = 259,
  IDC_FINE = 993, IDC_ABS_LOW = 386, IDC_ABS_MEDIUM = 320, IDC_ABS_HIGH = 321, IDC_STRENGTH = 463,
  IDC_MIX = 994, IDC_MIX_EDIT = 255,
  IDC_RES_LOW = 381, IDC_RES_MEDIUM = 382, IDC_RES_HIGH = 383,
  IDC_PREC_LOW = 384, IDC_PREC_NORMAL = 385, IDC_PREC_HIGH = 322,
  IDC_PREVIEW = 189, IDC_PLAY_STOP = 491, IDC_PLAY_ORIGINAL = 494,
  IDC_CREATE_COPY = 302,
  IDC_SETTINGS = 1009,
  IDC_GRAPH = 507,
  IDC_VIEW_BARS = 484, IDC_VIEW_LINES = 485, IDC_FREQ_LIN = 486, IDC_FREQ_LOG = 487, IDC_DB_LIN = 488, IDC_DB_LOG = 489,
  // The hidden precision group the settings window keeps in step.
  IDC_HIDDEN_TEST = 390, IDC_HIDDEN_LOW = 392, IDC_HIDDEN_NORMAL = 391, IDC_HIDDEN_HIGH = 328,
};
// The effect's number, which names its "Create Copy" bit.
constexpr LONG kCreateCopyEffect = 34;
constexpr LONG kUndoCodeNoiseReduction = 34;
constexpr LONG kPlayBufferFrames = 8192;  // at least, while the dialog is open
constexpr UINT kTextNoNoiseSample = 207;
// The Help button's command, which the main window answers.
constexpr int kHelpCommand = 57670;
constexpr const char* kExt = "nrd";
constexpr const char* kFilter = "(*.nrd)|*.nrd|(*.*)|*.*||";
constexpr const char* kNoiseFilter = "RAP & HDP & WAV (*.rap;*.hdp;*.wav;)|*.rap;*.hdp;*.wav;|All files (*.*)|*.*||";
const char* const kNoiseTypes[] = {"Medium Tonal Noise (e.g. Hum)", "Hard Tonal Noise (e.g. hum)", "Low Broadband Noise",
                                   "Medium Broadband Noise", "Hard Broadband Noise", "Grammophone1 (Medium)",
                                   "Grammophone2 (Hard)"};
const char* const kMaterials[] = {"Speaking Voice", "Singing Voice", "Fast Beats / Percussion  ", "Songs",
                                  "Orchestral Instuments"};

bool s_firstOpening = true;
bool s_firstShowing = true;
std::string s_presetFolder;

struct NrDialog {
  ProjektInfo* target = nullptr;
  ProjektInfo* noise = nullptr;
  int createCopy = 0;
  bool loading = false;
  HWND advanced = nullptr;  // the open settings window
};

// Faders: trackbars count from the top, the values from the bottom.
struct Fader {
  int id, edit;
  LONG top;
};
const Fader kFaders[] = {{IDC_ATTACK, IDC_ATTACK_EDIT, 100}, {IDC_RELEASE, IDC_RELEASE_EDIT, 100},
                         {IDC_SMOOTH, IDC_SMOOTH_EDIT, 20},  {IDC_FINE, 0, 40},
                         {IDC_MIX, IDC_MIX_EDIT, 40}};

// Registered on every run: the denoiser's editor registers its own
// template under the same number.
void RegisterTemplate() {
  {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD push = BS_PUSHBUTTON | tab, label = SS_LEFT | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    const DWORD fader = TBS_VERT | TBS_NOTICKS | tab;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | tab;
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | tab;
    host::DialogResource d =
        host::MakeDialogResource(IDD_NOISE_REDUCTION_GL, "Noise Reduction", host::kModalDialogStyle, 420, 372);
    auto add = [&](const char* cls, const char* text, int id, short x, short y, short w, short h, DWORD style) {
      d.items.push_back({cls, text, id, x, y, w, h, style});
    };
    add("COMBOBOX", "", IDC_PRESETS, 8, 6, 200, 120, list);
    add("BUTTON", "&Load", IDC_PRESET_LOAD, 212, 5, 36, 14, push);
    add("BUTTON", "&Save", IDC_PRESET_SAVE, 252, 5, 36, 14, push);
    add("BUTTON", "Delete", IDC_PRESET_DELETE, 292, 5, 36, 14, push);
    add("STATIC", "Noise Sample:", -1, 8, 28, 56, 9, label);
    add("COMBOBOX", "", IDC_NOISE, 66, 26, 180, 120, list);
    add("BUTTON", "Play", IDC_NOISE_PLAY, 250, 25, 36, 14, push);
    add("BUTTON", "Load", IDC_NOISE_LOAD, 290, 25, 36, 14, push);
    add("STATIC", "Noise:", -1, 8, 48, 56, 9, label);
    add("COMBOBOX", "", IDC_NOISE_TYPE, 66, 46, 140, 120, list);
    add("STATIC", "Audio Material:", -1, 212, 48, 56, 9, label);
    add("COMBOBOX", "", IDC_MATERIAL, 270, 46, 140, 120, list);
    // Artifact suppression.
    add("BUTTON", "Artifact Suppression", -1, 8, 66, 150, 130, BS_GROUPBOX | WS_VISIBLE);
    add("STATIC", "Smooth Attack:", -1, 12, 78, 46, 16, label);
    add("STATIC", "Smooth Release:", -1, 60, 78, 46, 16, label);
    add("STATIC", "Static Filter Smooth:", -1, 108, 78, 48, 16, label);
    add(TRACKBAR_CLASS, "", IDC_ATTACK, 22, 96, 20, 78, fader);
    add(TRACKBAR_CLASS, "", IDC_RELEASE, 70, 96, 20, 78, fader);
    add(TRACKBAR_CLASS, "", IDC_SMOOTH, 118, 96, 20, 78, fader);
    add("EDIT", "", IDC_ATTACK_EDIT, 16, 178, 32, 12, edit);
    add("EDIT", "", IDC_RELEASE_EDIT, 64, 178, 32, 12, edit);
    add("EDIT", "", IDC_SMOOTH_EDIT, 112, 178, 32, 12, edit);
    // Absorption.
    add("BUTTON", "Absorption", -1, 164, 66, 120, 130, BS_GROUPBOX | WS_VISIBLE);
    add("BUTTON", "Low", IDC_ABS_LOW, 170, 80, 44, 10, radio | WS_GROUP);
    add("BUTTON", "Medium", IDC_ABS_MEDIUM, 170, 94, 44, 10, radio);
    add("BUTTON", "High", IDC_ABS_HIGH, 170, 108, 44, 10, radio);
    add("STATIC", "Fine", -1, 226, 78, 30, 9, label);
    add(TRACKBAR_CLASS, "", IDC_FINE, 230, 90, 20, 84, fader | WS_GROUP);
    add("EDIT", "", IDC_STRENGTH, 170, 178, 60, 12, edit | WS_DISABLED);
    // Mix.
    add("BUTTON", "Mix (Reduction)", -1, 290, 66, 66, 130, BS_GROUPBOX | WS_VISIBLE);
    add(TRACKBAR_CLASS, "", IDC_MIX, 313, 80, 20, 94, fader);
    add("EDIT", "", IDC_MIX_EDIT, 298, 178, 28, 12, edit);
    add("STATIC", "-dB", -1, 328, 180, 18, 9, label);
    // Resolution and precision.
    add("STATIC", "Resol&ution:", -1, 362, 70, 56, 9, label);
    add("BUTTON", "Low", IDC_RES_LOW, 364, 82, 50, 10, radio | WS_GROUP);
    add("BUTTON", "Medium", IDC_RES_MEDIUM, 364, 94, 50, 10, radio);
    add("BUTTON", "High", IDC_RES_HIGH, 364, 106, 50, 10, radio);
    add("STATIC", "P&recision:", -1, 362, 124, 56, 9, label);
    add("BUTTON", "Low", IDC_PREC_LOW, 364, 136, 50, 10, radio | WS_GROUP);
    add("BUTTON", "Normal", IDC_PREC_NORMAL, 364, 148, 50, 10, radio);
    add("BUTTON", "High", IDC_PREC_HIGH, 364, 160, 50, 10, radio);
    // The graph (the hidden group box's rectangle, with room for the
    // axis labels around it) and its display buttons.
    add("BUTTON", "Graph", IDC_GRAPH, 30, 214, 356, 96, BS_GROUPBOX);
    add("STATIC", "View Mode:", -1, 8, 322, 40, 9, label);
    add("BUTTON", "Lines", IDC_VIEW_LINES, 50, 321, 32, 10, radio | WS_GROUP);
    add("BUTTON", "Bars", IDC_VIEW_BARS, 84, 321, 30, 10, radio);
    add("STATIC", "Freq lin/ log", -1, 130, 322, 50, 9, label);
    add("BUTTON", "lin", IDC_FREQ_LIN, 182, 321, 26, 10, radio | WS_GROUP);
    add("BUTTON", "log", IDC_FREQ_LOG, 210, 321, 26, 10, radio);
    add("STATIC", "dB lin/ log", -1, 250, 322, 44, 9, label);
    add("BUTTON", "lin", IDC_DB_LIN, 296, 321, 26, 10, radio | WS_GROUP);
    add("BUTTON", "log", IDC_DB_LOG, 324, 321, 26, 10, radio);
    // Listening and closing.
    add("BUTTON", "&Pre&view", IDC_PREVIEW, 8, 334, 56, 14, push | WS_GROUP);
    add("BUTTON", "&Play / Stop", IDC_PLAY_STOP, 68, 334, 56, 14, push);
    add("BUTTON", "Play Ori&ginal", IDC_PLAY_ORIGINAL, 128, 334, 60, 14, push);
    add("BUTTON", "S&ettings ...", IDC_SETTINGS, 192, 334, 56, 14, push);
    add("BUTTON", "Test", IDC_HIDDEN_TEST, 0, 0, 1, 1, BS_AUTORADIOBUTTON | WS_GROUP);
    add("BUTTON", "Niedrig", IDC_HIDDEN_LOW, 0, 0, 1, 1, BS_AUTORADIOBUTTON);
    add("BUTTON", "Normal", IDC_HIDDEN_NORMAL, 0, 0, 1, 1, BS_AUTORADIOBUTTON);
    add("BUTTON", "Hoch", IDC_HIDDEN_HIGH, 0, 0, 1, 1, BS_AUTORADIOBUTTON);
    add("BUTTON", "Create cop&y", IDC_CREATE_COPY, 8, 358, 70, 10, BS_AUTOCHECKBOX | tab);
    add("BUTTON", "&OK", IDOK, 248, 354, 50, 16, BS_DEFPUSHBUTTON | tab | WS_GROUP);
    add("BUTTON", "&Cancel", IDCANCEL, 302, 354, 50, 16, push);
    add("BUTTON", "&Help", kHelpCommand, 356, 354, 50, 16, push);
    host::RegisterDialog(nullptr, d);
  }
}

void SetFader(HWND dialog, const Fader& f, LONG value) {
  value = std::clamp<LONG>(value, 0, f.top);
  SendDlgItemMessage(dialog, f.id, TBM_SETPOS, TRUE, f.top - value);
}

void SetNumber(HWND dialog, int id, long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", value);
  SetDlgItemText(dialog, id, text);
}

// Radio buttons, edits and faders from the state.
void ShowState(HWND dialog, NrDialog* d) {
  const NoiseReductionState& s = g_NoiseReduction;
  const NoiseSmoothingState& m = g_NoiseSmoothing;
  d->loading = true;
  for (int id : {IDC_ABS_LOW, IDC_ABS_MEDIUM, IDC_ABS_HIGH, IDC_RES_LOW, IDC_RES_MEDIUM, IDC_RES_HIGH, IDC_PREC_LOW,
                 IDC_PREC_NORMAL, IDC_PREC_HIGH})
    CheckDlgButton(dialog, id, BST_UNCHECKED);
  CheckDlgButton(dialog, s.Stren == 1 ? IDC_ABS_LOW : s.Stren == 3 ? IDC_ABS_HIGH : IDC_ABS_MEDIUM, BST_CHECKED);
  // An FFT size from the settings window without a button checks none.
  if (s.Res >= 1 && s.Res <= 3)
    CheckDlgButton(dialog, s.Res == 1 ? IDC_RES_LOW : s.Res == 3 ? IDC_RES_HIGH : IDC_RES_MEDIUM, BST_CHECKED);
  const LONG p = noiseReductionParams.Filter_Precision;
  if (p == 8 || p == 3 || p == 4)
    CheckDlgButton(dialog, p == 8 ? IDC_PREC_LOW : p == 4 ? IDC_PREC_HIGH : IDC_PREC_NORMAL, BST_CHECKED);
  const struct {
    int id;
    LONG code;
  } hidden[] = {{IDC_HIDDEN_TEST, 10}, {IDC_HIDDEN_NORMAL, 3}, {IDC_HIDDEN_HIGH, 4}, {IDC_HIDDEN_LOW, 8}};
  for (const auto& h : hidden) CheckDlgButton(dialog, h.id, h.code == p ? BST_CHECKED : BST_UNCHECKED);
  const SpectralParams& v = noiseReductionParams;
  CheckRadioButton(dialog, IDC_VIEW_BARS, IDC_VIEW_LINES, v.Drawmode == 2 ? IDC_VIEW_BARS : IDC_VIEW_LINES);
  CheckRadioButton(dialog, IDC_FREQ_LIN, IDC_FREQ_LOG, v.Freq_lin_vs_log == 2 ? IDC_FREQ_LOG : IDC_FREQ_LIN);
  CheckRadioButton(dialog, IDC_DB_LIN, IDC_DB_LOG, v.dB_lin_vs_log == 1 ? IDC_DB_LIN : IDC_DB_LOG);
  SetFader(dialog, kFaders[0], m.Attack);
  SetFader(dialog, kFaders[1], m.Release);
  SetFader(dialog, kFaders[2], m.Smooth);
  SetFader(dialog, kFaders[3], s.StrengthFine + 20);
  SetFader(dialog, kFaders[4], m.MixVex50);
  SetNumber(dialog, IDC_ATTACK_EDIT, m.Attack);
  SetNumber(dialog, IDC_RELEASE_EDIT, m.Release);
  SetNumber(dialog, IDC_SMOOTH_EDIT, m.Smooth);
  SetNumber(dialog, IDC_MIX_EDIT, m.MixVex50 == 40 ? 100 : m.MixVex50);
  UpdateStrengthFactor();
  char text[32];
  std::snprintf(text, sizeof text, "%f", g_NoiseReduction.strengthFactor);
  SetDlgItemText(dialog, IDC_STRENGTH, text);
  SendDlgItemMessage(dialog, IDC_NOISE_TYPE, CB_SETCURSEL, static_cast<WPARAM>(s.Presnoise), 0);
  SendDlgItemMessage(dialog, IDC_MATERIAL, CB_SETCURSEL, static_cast<WPARAM>(s.Presaudio), 0);
  d->loading = false;
}

// After any change of the settings: the engine's copy and the profile check.
void SettingsChanged(HWND dialog, NrDialog* d) {
  CopyNoiseParamsToEngine();
  CheckProfileCurrent();
  ShowState(dialog, d);
}

bool IsBlank(const std::string& name) { return name.empty() || name == " "; }

std::string SelectedText(HWND dialog, int id) { return SelectedPresetText(GetDlgItem(dialog, id)); }

// The open wave project of a name (case ignored), or null.
ProjektInfo* FindWaveProject(const std::string& name) {
  if (!g_GlobalInfo || IsBlank(name)) return nullptr;
  CListLock lock;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    if (strcasecmp(p->pi_Name, name.c_str()) == 0) return p;
  return nullptr;
}

// The noise sample list: `first` (or the remembered one, or a blank entry),
// then every other open wave project but the target.
void FillNoiseList(HWND dialog, NrDialog* d, ProjektInfo* first) {
  HWND combo = GetDlgItem(dialog, IDC_NOISE);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (!first) first = FindWaveProject(g_NoiseReduction.noiseSampleName);
  if (first == d->target) first = nullptr;
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first ? first->pi_Name : " "));
  if (g_GlobalInfo) {
    CListLock lock;
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
      if (p != d->target && p != first) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->pi_Name));
  }
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// The list's choice becomes the noise sample.
void NoiseChosen(HWND dialog, NrDialog* d) {
  const LRESULT index = SendDlgItemMessage(dialog, IDC_NOISE, CB_GETCURSEL, 0, 0);
  g_NoiseReduction.noiseSelection = g_NoiseReduction.currentNoiseSelection = static_cast<LONG>(index);
  CheckProfileCurrent();
  const std::string name = SelectedText(dialog, IDC_NOISE);
  d->noise = FindWaveProject(name);
  if (d->noise) {
    host::CopyBounded(g_NoiseReduction.noiseSampleName, sizeof g_NoiseReduction.noiseSampleName, d->noise->pi_Name);
    // Another project under the same list position is another sample.
    if (std::strcmp(g_NoiseReduction.profileNoiseSampleName, d->noise->pi_Name) != 0) g_NoiseReduction.profileStale = 1;
  }
  g_NoiseSampleProject = d->noise;
}

// The graph drawn again from the curves as they are.
void RedrawGraph(HWND dialog) { PaintNoiseGraph(dialog); }

// A change of the strength or of the smoothing: the adjusted curve anew.
void AdjustedChanged(HWND dialog) {
  UpdateAdjustedNoiseCurve();
  RedrawGraph(dialog);
}

// The chosen noise sample looked up and, when it is open, analysed for the
// graph (the level axis anew when asked).
void NoiseSelected(HWND dialog, NrDialog* d, bool recomputeLevels = false) {
  NoiseChosen(dialog, d);
  PrepareSpectralCurves();
  if (d->noise) {
    AnalyseNoiseDisplay(d->noise, recomputeLevels);
    UpdateAdjustedNoiseCurve();
  }
  RedrawGraph(dialog);
}

void FillPresetList(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_PRESETS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetUnsavedEntry));
  AddPresetNames(combo, kExt);
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

void PresetLoaded(HWND dialog, NrDialog* d) {
  // Profile-changing keys only matter through the check below; the
  // display keys reach the graph through the engine's set.
  engineParams.Drawmode = noiseReductionParams.Drawmode;
  engineParams.Freq_lin_vs_log = noiseReductionParams.Freq_lin_vs_log;
  engineParams.dB_lin_vs_log = noiseReductionParams.dB_lin_vs_log;
  SettingsChanged(dialog, d);
  NoiseSelected(dialog, d, true);
}

// The live preview: stopped when it runs, else started on the target.
bool StopPreview() {
  if (IsPlaying() && !g_PreviewPlaying) StopPlayback(1);
  if (!g_PreviewPlaying) return true;
  StopAndCloseAudioOut(0);
  g_Engine.enginePreview = 0;
  return !g_PreviewPlaying;
}

void TogglePreview(HWND dialog, NrDialog* d) {
  if (g_PreviewPlaying) {
    StopPreview();
    return;
  }
  NoiseChosen(dialog, d);
  if (!d->noise) {
    MessageBoxId(kTextNoNoiseSample, MB_OK);
    return;
  }
  if (!PrepareEffectPreview(d->target, PREVIEW_NOISE_REDUCTION)) return;
  RegisterNoiseReduction();
  CopyNoiseParamsToEngine();
  g_Engine.enginePreview = 1;
  g_Engine.engineRestart = 1;
  g_Engine.sourceChannelMode = 2;
  g_Engine.monitorChannel = 0;
  StartEffectPreview(d->target, dialog, PREVIEW_NOISE_REDUCTION, -1);
}

// Nothing that shapes the result changed since the last completed run.
bool SameAsLastApplied() {
  const NoiseAppliedRecord& last = g_NoiseApplied;
  return last.Strength == g_NoiseReduction.Strength && last.StrengthFine == g_NoiseReduction.StrengthFine &&
         last.Res == g_NoiseReduction.Res && last.precision == noiseReductionParams.Filter_Precision &&
         last.fftSize == noiseReductionParams.Resolution && last.Attack == g_NoiseSmoothing.Attack &&
         last.Release == g_NoiseSmoothing.Release && last.Smooth == g_NoiseSmoothing.Smooth &&
         last.MixVex50 == g_NoiseSmoothing.MixVex50 &&
         g_NoiseReduction.appliedNoiseSelection == g_NoiseReduction.currentNoiseSelection;
}

// The rendered preview: the first seconds of the range denoised into
// "Preview" and played once, or played again as it is while nothing
// changed since; a press while it plays stops it. Not while the live
// preview runs.
void RenderedPreview(HWND dialog, NrDialog* d) {
  if (g_PreviewPlaying) return;
  g_Engine.enginePreview = 0;
  g_Engine.engineRestart = 2;
  g_Engine.sourceChannelMode = 2;
  g_Engine.monitorChannel = 0;
  g_Engine.previewRingCounter = 0;
  if (IsPlaying()) {
    PreviewEffectOnRange(d->target, 34, d->noise);
    return;
  }
  if (SameAsLastApplied() && FindPreviewProject()) {
    PlayPreviewProject(34);
    return;
  }
  NoiseChosen(dialog, d);
  if (!d->noise) {
    MessageBoxId(kTextNoNoiseSample, MB_OK);
    return;
  }
  PreviewEffectOnRange(d->target, 34, d->noise);
}

void FaderMoved(HWND dialog, NrDialog* d, HWND bar) {
  if (d->loading || !bar) return;
  const int id = GetDlgCtrlID(bar);
  for (const Fader& f : kFaders) {
    if (f.id != id) continue;
    const LONG v = f.top - static_cast<LONG>(SendMessage(bar, TBM_GETPOS, 0, 0));
    switch (id) {
      case IDC_ATTACK: g_NoiseSmoothing.Attack = static_cast<SHORT>(v); break;
      case IDC_RELEASE: g_NoiseSmoothing.Release = static_cast<SHORT>(v); break;
      case IDC_SMOOTH: g_NoiseSmoothing.Smooth = static_cast<SHORT>(v); break;
      case IDC_FINE: g_NoiseReduction.StrengthFine = static_cast<SHORT>(v - 20); break;
      case IDC_MIX: g_NoiseSmoothing.MixVex50 = static_cast<SHORT>(v); break;
      default: break;
    }
    ShowState(dialog, d);
    if (id == IDC_SMOOTH || id == IDC_FINE) AdjustedChanged(dialog);
  }
}

void EditChanged(HWND dialog, NrDialog* d, int id) {
  if (d->loading) return;
  char text[16] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  const LONG v = static_cast<LONG>(std::atof(text));
  switch (id) {
    case IDC_ATTACK_EDIT: g_NoiseSmoothing.Attack = static_cast<SHORT>(std::clamp<LONG>(v, 0, 100)); break;
    case IDC_RELEASE_EDIT: g_NoiseSmoothing.Release = static_cast<SHORT>(std::clamp<LONG>(v, 0, 100)); break;
    case IDC_SMOOTH_EDIT: g_NoiseSmoothing.Smooth = static_cast<SHORT>(std::clamp<LONG>(v, 0, 20)); break;
    case IDC_MIX_EDIT: g_NoiseSmoothing.MixVex50 = static_cast<SHORT>(std::clamp<LONG>(v, 0, 40)); break;
    default: return;
  }
  d->loading = true;
  SetFader(dialog, kFaders[0], g_NoiseSmoothing.Attack);
  SetFader(dialog, kFaders[1], g_NoiseSmoothing.Release);
  SetFader(dialog, kFaders[2], g_NoiseSmoothing.Smooth);
  SetFader(dialog, kFaders[4], g_NoiseSmoothing.MixVex50);
  d->loading = false;
  if (id == IDC_SMOOTH_EDIT) AdjustedChanged(dialog);
}

// What the settings window reports: the dialog shows the new precision or
// FFT size (the buttons of a size they do not offer all cleared) and
// checks its profile; on closing it takes its buttons back.
void AdvancedChanged(HWND dialog, int what) {
  auto* d = reinterpret_cast<NrDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  if (!d) return;
  switch (what) {
    case NR_SETTINGS_CLOSED:
      d->advanced = nullptr;
      EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
      EnableWindow(GetDlgItem(dialog, IDC_SETTINGS), TRUE);
      break;
    case NR_SETTINGS_RESOLUTION: {
      const LONG n = noiseReductionParams.Resolution;
      g_NoiseReduction.Res = static_cast<SHORT>(n == 2048 ? 1 : n == 4096 ? 2 : n == 8192 ? 3 : 0);
      SettingsChanged(dialog, d);
      NoiseSelected(dialog, d, true);
      break;
    }
    case NR_SETTINGS_PRECISION:
      SettingsChanged(dialog, d);
      break;
    default:
      // Display fields (ranges, analysis settings): drawn anew when they differ.
      if (NoiseGraphSettingsChanged()) RedrawGraph(dialog);
      break;
  }
}

void OpenSettings(HWND dialog, NrDialog* d) {
  if (d->advanced) return;
  d->advanced = OpenNrAdvancedSettings(dialog, OfflineNrAdvancedFields(), IsMonoProject(d->target), AdvancedChanged);
  if (!d->advanced) return;
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_SETTINGS), FALSE);
}

void CloseSettings(NrDialog* d) {
  if (d->advanced) SendMessage(d->advanced, WM_CLOSE, 0, 0);
  d->advanced = nullptr;
}

BOOL Command(HWND dialog, NrDialog* d, int id, int code) {
  switch (id) {
    case IDC_SETTINGS:
      OpenSettings(dialog, d);
      return TRUE;
    case kHelpCommand:
      ForwardHelpToMainWindow();
      return TRUE;
    case IDC_NOISE:
      if (code == CBN_SELCHANGE) NoiseSelected(dialog, d);
      return TRUE;
    case IDC_NOISE_TYPE:
    case IDC_MATERIAL:
      if (code != CBN_SELCHANGE || d->loading) return TRUE;
      ApplyNoisePresetRow(SendDlgItemMessage(dialog, IDC_NOISE_TYPE, CB_GETCURSEL, 0, 0),
                          SendDlgItemMessage(dialog, IDC_MATERIAL, CB_GETCURSEL, 0, 0));
      SettingsChanged(dialog, d);
      NoiseSelected(dialog, d, true);
      return TRUE;
    case IDC_PRESETS: {
      if (code != CBN_SELCHANGE) return TRUE;
      const LRESULT k = SendDlgItemMessage(dialog, IDC_PRESETS, CB_GETCURSEL, 0, 0);
      const std::string name = SelectedText(dialog, IDC_PRESETS);
      if (k > 0 && !IsBlank(name) && LoadNoiseReductionPreset(PresetPath(name, kExt).c_str())) PresetLoaded(dialog, d);
      return TRUE;
    }
    case IDC_PRESET_LOAD: {
      const std::string path = AskPresetFile(dialog, false, kFilter, kExt, &s_presetFolder);
      if (!path.empty() && LoadNoiseReductionPreset(path.c_str())) PresetLoaded(dialog, d);
      return TRUE;
    }
    case IDC_PRESET_SAVE: {
      const std::string path = AskPresetFile(dialog, true, kFilter, kExt, &s_presetFolder);
      if (path.empty()) return TRUE;
      char file[MAX_PATH];
      NoisePresetFileName(path.c_str(), file, sizeof file);
      if (!SaveNoiseReductionPreset(file)) MessageBoxText(("Cannot write " + std::string(file)).c_str(), MB_OK);
      FillPresetList(dialog);
      return TRUE;
    }
    case IDC_PRESET_DELETE:
      DeleteSelectedPreset(GetDlgItem(dialog, IDC_PRESETS), kExt);
      return TRUE;
    case IDC_NOISE_LOAD: {
      char folder[MAX_PATH] = "", name[MAX_PATH] = "NoisePrintSamples.wav";
      std::snprintf(folder, sizeof folder, "%s", (ProgramFolder() + "NoisePrintSamples").c_str());
      if (!FileOpenDialogFilter(21273, folder, name, kNoiseFilter)) return TRUE;
      std::string path = std::string(folder);
      if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
      path += name;
      ProjektInfo* p = OpenWaveFile(nullptr, path.c_str(), 0);
      if (p && p != d->target) {
        FillNoiseList(dialog, d, p);
        NoiseSelected(dialog, d);
      }
      return TRUE;
    }
    case IDC_NOISE_PLAY:
      if (d->noise) PreviewPlayToggle(d->noise, 1);
      return TRUE;
    case IDC_PLAY_ORIGINAL:
      if (g_PreviewPlaying) StopPreview();
      PreviewPlayToggle(d->target, 0);
      return TRUE;
    case IDC_ABS_LOW:
    case IDC_ABS_MEDIUM:
    case IDC_ABS_HIGH:
      g_NoiseReduction.Stren = static_cast<SHORT>(id == IDC_ABS_LOW ? 1 : id == IDC_ABS_HIGH ? 3 : 2);
      g_NoiseReduction.Strength = static_cast<SHORT>(id == IDC_ABS_LOW ? 2 : id == IDC_ABS_HIGH ? 9 : 4);
      ShowState(dialog, d);
      AdjustedChanged(dialog);
      return TRUE;
    case IDC_RES_LOW:
    case IDC_RES_MEDIUM:
    case IDC_RES_HIGH:
      g_NoiseReduction.Res = static_cast<SHORT>(id == IDC_RES_LOW ? 1 : id == IDC_RES_HIGH ? 3 : 2);
      SettingsChanged(dialog, d);
      NoiseSelected(dialog, d, true);
      return TRUE;
    case IDC_VIEW_BARS:
    case IDC_VIEW_LINES:
    case IDC_FREQ_LIN:
    case IDC_FREQ_LOG:
    case IDC_DB_LIN:
    case IDC_DB_LOG: {
      SpectralParams& v = noiseReductionParams;
      if (id == IDC_VIEW_BARS || id == IDC_VIEW_LINES) v.Drawmode = engineParams.Drawmode = id == IDC_VIEW_BARS ? 2 : 1;
      if (id == IDC_FREQ_LIN || id == IDC_FREQ_LOG)
        v.Freq_lin_vs_log = engineParams.Freq_lin_vs_log = id == IDC_FREQ_LOG ? 2 : 1;
      if (id == IDC_DB_LIN || id == IDC_DB_LOG) v.dB_lin_vs_log = engineParams.dB_lin_vs_log = id == IDC_DB_LOG ? 2 : 1;
      if (NoiseGraphSettingsChanged()) RedrawGraph(dialog);
      return TRUE;
    }
    case IDC_PREC_LOW:
    case IDC_PREC_NORMAL:
    case IDC_PREC_HIGH:
      noiseReductionParams.Filter_Precision = id == IDC_PREC_LOW ? 8 : id == IDC_PREC_HIGH ? 4 : 3;
      SettingsChanged(dialog, d);
      return TRUE;
    case IDC_ATTACK_EDIT:
    case IDC_RELEASE_EDIT:
    case IDC_SMOOTH_EDIT:
    case IDC_MIX_EDIT:
      if (code == EN_CHANGE) EditChanged(dialog, d, id);
      return TRUE;
    case IDC_PREVIEW:
      RenderedPreview(dialog, d);
      return TRUE;
    case IDC_PLAY_STOP:
      TogglePreview(dialog, d);
      return TRUE;
    case IDOK: {
      // Not while the settings window is open (its button is disabled then).
      if (d->advanced) return TRUE;
      if (!StopPreview()) return TRUE;
      g_Engine.enginePreview = 0;
      NoiseChosen(dialog, d);
      if (!d->noise) MessageBoxId(kTextNoNoiseSample, MB_OK);
      d->createCopy = IsDlgButtonChecked(dialog, IDC_CREATE_COPY) == BST_CHECKED ? 1 : 0;
      CheckProfileCurrent();
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      if (!StopPreview()) return TRUE;
      CloseSettings(d);
      FreeFftFilterBuffers();
      FreeNoiseGraph();
      FreeNoiseReductionBuffers();
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK NrProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<NrDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<NrDialog*>(lParam);
      if (s_firstOpening) {
        ApplyNoiseReductionDefaults();
        s_firstOpening = false;
      }
      g_NoiseSmoothing.appliedAttack = g_NoiseSmoothing.appliedSmooth = -100;
      g_NoiseSmoothing.appliedMixVex50 = -110;
      g_NoiseReduction.profileFftSize = -100;
      g_NoiseReduction.profilePrecision[0] = g_NoiseReduction.profilePrecision[1] = -100;
      g_NoiseReduction.profileStale = 1;
      g_Engine.enginePreview = 0;
      g_Engine.engineRestart = 2;
      g_NoiseBuffers.initInProgress = 1;
      if (!AllocNoiseReductionBuffers()) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      LoadParamsIntoEngine(&noiseReductionState, &noiseReductionParams);
      CopyNoiseParamsToEngine();
      PrepareSpectralCurves();
      CreateNoiseGraph(dialog);
      RegisterNoiseReduction();
      for (const Fader& f : kFaders) SendDlgItemMessage(dialog, f.id, TBM_SETRANGE, TRUE, MAKELPARAM(0, f.top));
      for (const char* t : kNoiseTypes) SendDlgItemMessage(dialog, IDC_NOISE_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      for (const char* t : kMaterials) SendDlgItemMessage(dialog, IDC_MATERIAL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      FillPresetList(dialog);
      if (s_firstShowing) {
        ApplyNoisePresetRow(g_NoiseReduction.Presnoise, g_NoiseReduction.Presaudio);
        s_firstShowing = false;
      }
      CheckDlgButton(dialog, IDC_CREATE_COPY, d->createCopy ? BST_CHECKED : BST_UNCHECKED);
      FillNoiseList(dialog, d, nullptr);
      SettingsChanged(dialog, d);
      NoiseSelected(dialog, d, true);
      AppendEditModeToCaption(dialog, EDIT_DESTRUCTIVE, -1);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      RedrawGraph(dialog);
      return TRUE;
    }
    case WM_VSCROLL:
      if (d) FaderMoved(dialog, d, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_COMMAND:
      return d ? Command(dialog, d, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    default:
      return FALSE;
  }
}


}  // namespace

ProjektInfo* RunNoiseReductionDialog(ProjektInfo* target) {
  if (!target || !CloseOldPreviewProject(target)) return nullptr;
  RegisterTemplate();
  NrDialog d;
  d.target = target;
  d.createCopy = EffectCreatesCopy(kCreateCopyEffect) ? 1 : 0;
  // The previews play buffers of at least 8192 frames; the setting comes back afterwards.
  const LONG buffer = g_Settings.RamBuffer;
  g_Settings.RamBuffer = std::max<LONG>(buffer, kPlayBufferFrames);
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_NOISE_REDUCTION_GL),
                                   GetMainFrameWindow(), NrProc, reinterpret_cast<LPARAM>(&d));
  g_Settings.RamBuffer = buffer;
  g_NoiseBuffers.initInProgress = 0;
  FreeNoiseGraph();
  if (r != IDOK) return nullptr;
  SetEffectCreatesCopy(kCreateCopyEffect, d.createCopy != 0);
  return d.noise;
}

int RunNoiseReductionEffect(ProjektInfo* project) {
  if (!project || project->pi_Type == PROJECT_VIP || project->pi_Length <= 0) return 0;
  ProjektInfo* noise = RunNoiseReductionDialog(project);
  if (!noise) {
    FreeNoiseReductionBuffers();
    return 0;
  }
  // A noise sample loaded from a file opened in front: the target stays the current project.
  if (g_CurrentProject != project) ActivateProject(project, 0x3);
  const int done = RunRangeEffect(project, kUndoCodeNoiseReduction, [project, noise](LONG a, LONG b) {
    g_Engine.enginePreview = 0;
    return ApplyNoiseReduction(project, noise, a, b) == 0 ? 1 : 0;
  });
  if (done) RedrawProject(project, nullptr, false);
  FreeFftFilterBuffers();
  FreeNoiseReductionBuffers();
  return done;
}
