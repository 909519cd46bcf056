/*
 * Runs the offline noise reduction from the settings dialog to the processed range.
 * RunNoiseReductionEffect opens the modal dialog, gets the chosen noise sample back and applies
 * the effect to the target. Inside the dialog, control changes go into the program-wide noise
 * settings, then through SettingsChanged to the engine's copy and the profile check, and ShowState
 * writes the settings back to the controls. NoiseSelected looks the sample up by name and renews
 * the graph. The work buffers are allocated when the dialog opens and must outlive an OK, because
 * the effect runs after the window has closed.
 */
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
#include "trelvo/dsp/noise/NoiseReductionControls.h"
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

using namespace noise_controls;

enum : int {
  IDD_NOISE_REDUCTION_GL = 200,
  IDC_NOISE = 251, IDC_NOISE_PLAY = 326, IDC_NOISE_LOAD = 998,
  IDC_PLAY_ORIGINAL = 494,
  IDC_CREATE_COPY = 302,
  IDC_SETTINGS = 1009,
};
// The effect's number, which names its "Create Copy" bit.
constexpr LONG kCreateCopyEffect = 34;
constexpr LONG kUndoCodeNoiseReduction = 34;
constexpr LONG kPlayBufferFrames = 8192;  // at least, while the dialog is open
constexpr UINT kTextNoNoiseSample = 207;
constexpr const char* kNoiseFilter = "RAP & HDP & WAV (*.rap;*.hdp;*.wav;)|*.rap;*.hdp;*.wav;|All files (*.*)|*.*||";

// The two flags last for the program run. The first is cleared before the buffers are allocated
// and the second after, so an opening that fails for lack of memory still leaves the built-in row
// to be applied next time.
bool s_firstOpening = true;
bool s_firstShowing = true;
// Shared by the preset Load and Save dialogs and kept between openings of this dialog.
std::string s_presetFolder;

// Lives on the stack of RunNoiseReductionDialog and is reached through DWLP_USER, which holds
// because the dialog is modal. The project pointers are borrowed. While loading is set, the fader,
// edit, noise type and material handlers ignore notifications, since the program itself is writing
// the controls.
struct NrDialog {
  ProjektInfo* target = nullptr;
  ProjektInfo* noise = nullptr;
  int createCopy = 0;
  bool loading = false;
  HWND advanced = nullptr;  // the open settings window
};

// Registered on every run: the denoiser's editor registers its own
// template under the same number.
void RegisterTemplate() {
  host::DialogResource d =
      host::MakeDialogResource(IDD_NOISE_REDUCTION_GL, "Noise Reduction", host::kModalDialogStyle, 420, 372);
  noise_controls::OwnRows own;
  own.sample = {{"STATIC", "Noise Sample:", -1, 8, 28, 56, 9, kLabel},
                {"COMBOBOX", "", IDC_NOISE, 66, 26, 180, 120, kList},
                {"BUTTON", "Play", IDC_NOISE_PLAY, 250, 25, 36, 14, kPush},
                {"BUTTON", "Load", IDC_NOISE_LOAD, 290, 25, 36, 14, kPush}};
  // The field shows the computed strength factor and is not a place to type one.
  own.strengthStyle = WS_DISABLED;
  own.listening = {{"BUTTON", "Play Ori&ginal", IDC_PLAY_ORIGINAL, 128, 334, 60, 14, kPush},
                   {"BUTTON", "S&ettings ...", IDC_SETTINGS, 192, 334, 56, 14, kPush}};
  own.switches = {{"BUTTON", "Create cop&y", IDC_CREATE_COPY, 8, 358, 70, 10, kCheck}};
  // The row is 16 units high and ends at 370, just inside the dialog's height of 372.
  own.closingY = 354;
  noise_controls::AddNoiseReductionControls(d, own);
  host::RegisterDialog(nullptr, d);
}

// Radio buttons, edits and faders from the state.
void ShowState(HWND dialog, NrDialog* d) {
  const NoiseReductionState& s = g_NoiseReduction;
  const NoiseSmoothingState& m = g_NoiseSmoothing;
  // Filling the edit fields below sends EN_CHANGE; the flag keeps EditChanged from reading
  // half-updated controls back into the settings.
  d->loading = true;
  for (int id : {IDC_ABS_LOW, IDC_ABS_MEDIUM, IDC_ABS_HIGH, IDC_RES_LOW, IDC_RES_MEDIUM, IDC_RES_HIGH, IDC_PREC_LOW,
                 IDC_PREC_NORMAL, IDC_PREC_HIGH})
    CheckDlgButton(dialog, id, BST_UNCHECKED);
  CheckDlgButton(dialog, s.Stren == 1 ? IDC_ABS_LOW : s.Stren == 3 ? IDC_ABS_HIGH : IDC_ABS_MEDIUM, BST_CHECKED);
  // An FFT size from the settings window without a button checks none.
  if (s.Res >= 1 && s.Res <= 3)
    CheckDlgButton(dialog, s.Res == 1 ? IDC_RES_LOW : s.Res == 3 ? IDC_RES_HIGH : IDC_RES_MEDIUM, BST_CHECKED);
  const LONG p = noiseReductionParams.Filter_Precision;
  ShowPrecision(dialog, p);
  const SpectralParams& v = noiseReductionParams;
  // The fallbacks differ: an unknown Drawmode shows as lines and an unknown frequency mode as
  // linear, but an unknown dB mode shows as logarithmic.
  CheckRadioButton(dialog, IDC_VIEW_BARS, IDC_VIEW_LINES, v.Drawmode == 2 ? IDC_VIEW_BARS : IDC_VIEW_LINES);
  CheckRadioButton(dialog, IDC_FREQ_LIN, IDC_FREQ_LOG, v.Freq_lin_vs_log == 2 ? IDC_FREQ_LOG : IDC_FREQ_LIN);
  CheckRadioButton(dialog, IDC_DB_LIN, IDC_DB_LOG, v.dB_lin_vs_log == 1 ? IDC_DB_LIN : IDC_DB_LOG);
  SetFader(dialog, kFaders[0], m.Attack);
  SetFader(dialog, kFaders[1], m.Release);
  SetFader(dialog, kFaders[2], m.Smooth);
  // StrengthFine runs from -20 to 20 and the fader from 0 to 40: -5 becomes the value 15, which
  // SetFader places at position 25.
  SetFader(dialog, kFaders[3], s.StrengthFine + 20);
  SetFader(dialog, kFaders[4], m.MixVex50);
  SetNumber(dialog, IDC_ATTACK_EDIT, m.Attack);
  SetNumber(dialog, IDC_RELEASE_EDIT, m.Release);
  SetNumber(dialog, IDC_SMOOTH_EDIT, m.Smooth);
  // Full mix is shown as 100, lower values as they are. Typing 100 works in reverse, since
  // EditChanged limits it to 40.
  SetNumber(dialog, IDC_MIX_EDIT, m.MixVex50 == 40 ? 100 : m.MixVex50);
  // Must come before the text is formatted, or the field would show the factor of the previous
  // settings.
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
  // The copy comes first because the FFT size follows Res there, and the profile check compares
  // that size with the one last analysed.
  CopyNoiseParamsToEngine();
  CheckProfileCurrent();
  ShowState(dialog, d);
}

// A single space is the entry FillNoiseList adds when there is no sample to offer.
bool IsBlank(const std::string& name) { return name.empty() || name == " "; }

std::string SelectedText(HWND dialog, int id) { return SelectedPresetText(GetDlgItem(dialog, id)); }

// The open wave project of a name (case ignored), or null.
ProjektInfo* FindWaveProject(const std::string& name) {
  if (!g_GlobalInfo || IsBlank(name)) return nullptr;
  // The lock covers the walk through the list but not the returned pointer. Callers therefore look
  // the sample up again before they use it for a preview or an OK. With two projects of the same
  // name, the first in the list wins.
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
  // The target cannot be its own noise sample, so a remembered name that now belongs to the target
  // gives the blank entry instead.
  if (first == d->target) first = nullptr;
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first ? first->pi_Name : " "));
  if (g_GlobalInfo) {
    CListLock lock;
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
      if (p != d->target && p != first) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->pi_Name));
  }
  // Entry 0 is either the wanted sample or the blank one, so selecting it makes the list agree
  // with `first`.
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// The list's choice becomes the noise sample.
void NoiseChosen(HWND dialog, NrDialog* d) {
  // Turns the selected name into an open project again, so a sample closed in the meantime gives
  // null instead of an old pointer. The remembered name is kept in that case, while
  // g_NoiseSampleProject becomes null for the previews.
  const LRESULT index = SendDlgItemMessage(dialog, IDC_NOISE, CB_GETCURSEL, 0, 0);
  g_NoiseReduction.noiseSelection = g_NoiseReduction.currentNoiseSelection = static_cast<LONG>(index);
  // Runs before the name comparison below because it sets profileStale itself and would overwrite
  // that result. The check knows just the list position: after Load, a new sample can stand at
  // position 0 where the old one stood, and the name tells them apart.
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
  // The lookup comes first because the analysis needs the project. Without a sample the curves are
  // not analysed again, but the graph is still redrawn.
  NoiseChosen(dialog, d);
  PrepareSpectralCurves();
  if (d->noise) {
    AnalyseNoiseDisplay(d->noise, recomputeLevels);
    UpdateAdjustedNoiseCurve();
  }
  RedrawGraph(dialog);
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
  // Ordinary playback is stopped as well. The result is false when the preview still counts as
  // playing after the stop; OK and Cancel then leave the dialog open, since the preview works with
  // buffers they are about to give up.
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
  // May refuse; nothing in the engine has been changed by this function up to here. The kernel,
  // parameters and flags below are in place before the playback starts.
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
  // The record starts with values such as -1 for the FFT size, which match no real setting, so the
  // answer is false until an apply has completed.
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
  // While something plays, the call goes out with the sample chosen last, without a new lookup or
  // a message about a missing one.
  if (IsPlaying()) {
    PreviewEffectOnRange(d->target, 34, d->noise);
    return;
  }
  // Equal settings are not enough: the rendered project must also still be there to be played.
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
    // Undoes the reversal of SetFader: the fine fader at position 5 gives 40 - 5 = 35, stored as
    // StrengthFine 15.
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
    // Static smoothing and strength shape the adjusted curve. Attack, release and mix do not, so
    // moving them leaves the graph alone.
    if (id == IDC_SMOOTH || id == IDC_FINE) AdjustedChanged(dialog);
  }
}

void EditChanged(HWND dialog, NrDialog* d, int id) {
  if (d->loading) return;
  char text[16] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  // An empty field or plain text reads as 0, and decimals are cut off: 12.7 becomes 12.
  const LONG v = static_cast<LONG>(std::atof(text));
  switch (id) {
    case IDC_ATTACK_EDIT: g_NoiseSmoothing.Attack = static_cast<SHORT>(std::clamp<LONG>(v, 0, 100)); break;
    case IDC_RELEASE_EDIT: g_NoiseSmoothing.Release = static_cast<SHORT>(std::clamp<LONG>(v, 0, 100)); break;
    case IDC_SMOOTH_EDIT: g_NoiseSmoothing.Smooth = static_cast<SHORT>(std::clamp<LONG>(v, 0, 20)); break;
    case IDC_MIX_EDIT: g_NoiseSmoothing.MixVex50 = static_cast<SHORT>(std::clamp<LONG>(v, 0, 40)); break;
    default: return;
  }
  // The faders follow, but the field is not rewritten, so typing is not disturbed: after 150 in
  // the attack field the text stays, while the setting and the fader are at 100. The fine fader is
  // left out because it has no field.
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
  // The callback receives a window handle and no context, so the dialog's data comes from the
  // window itself.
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
      // Res must change before SettingsChanged: with a button's code still in it, the copy would
      // replace the new size by that button's size. A size such as 16384 gives 0, which leaves it
      // untouched.
      g_NoiseReduction.Res = static_cast<SHORT>(n == 2048 ? 1 : n == 4096 ? 2 : n == 8192 ? 3 : 0);
      SettingsChanged(dialog, d);
      NoiseSelected(dialog, d, true);
      break;
    }
    case NR_SETTINGS_PRECISION:
      // The precision matters for the profile check but not for the graph, so no new analysis is
      // made here.
      SettingsChanged(dialog, d);
      break;
    default:
      // Display fields (ranges, analysis settings): drawn anew when they differ.
      if (NoiseGraphSettingsChanged()) RedrawGraph(dialog);
      break;
  }
}

// Allows one settings window at a time and turns off OK while it is open; AdvancedChanged turns
// the buttons on again when it reports the closing. If the window cannot be opened, the buttons
// stay as they are.
void OpenSettings(HWND dialog, NrDialog* d) {
  if (d->advanced) return;
  d->advanced = OpenNrAdvancedSettings(dialog, OfflineNrAdvancedFields(), IsMonoProject(d->target), AdvancedChanged);
  if (!d->advanced) return;
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_SETTINGS), FALSE);
}

void CloseSettings(NrDialog* d) {
  // SendMessage waits until the close has been handled, so a closing report still finds the dialog
  // and its data.
  if (d->advanced) SendMessage(d->advanced, WM_CLOSE, 0, 0);
  d->advanced = nullptr;
}

// Returns TRUE for the commands it knows, even when the notification code calls for no action, and
// FALSE for the rest.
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
      // Position 0 is the unsaved entry, and a file that cannot be loaded leaves the dialog
      // unrefreshed.
      if (k > 0 && !IsBlank(name) && LoadNoiseReductionPreset(PresetPath(name, kPresetExt).c_str())) PresetLoaded(dialog, d);
      return TRUE;
    }
    case IDC_PRESET_LOAD: {
      const std::string path = AskPresetFile(dialog, false, kPresetFilter, kPresetExt, &s_presetFolder);
      if (!path.empty() && LoadNoiseReductionPreset(path.c_str())) PresetLoaded(dialog, d);
      return TRUE;
    }
    case IDC_PRESET_SAVE: {
      const std::string path = AskPresetFile(dialog, true, kPresetFilter, kPresetExt, &s_presetFolder);
      if (path.empty()) return TRUE;
      char file[MAX_PATH];
      NoisePresetFileName(path.c_str(), file, sizeof file);
      if (!SaveNoiseReductionPreset(file)) MessageBoxText(("Cannot write " + std::string(file)).c_str(), MB_OK);
      FillPresetList(dialog);
      return TRUE;
    }
    case IDC_PRESET_DELETE:
      DeleteSelectedPreset(GetDlgItem(dialog, IDC_PRESETS), kPresetExt);
      return TRUE;
    case IDC_NOISE_LOAD: {
      char folder[MAX_PATH] = "", name[MAX_PATH] = "NoisePrintSamples.wav";
      std::snprintf(folder, sizeof folder, "%s", (ProgramFolder() + "NoisePrintSamples").c_str());
      if (!FileOpenDialogFilter(21273, folder, name, kNoiseFilter)) return TRUE;
      std::string path = std::string(folder);
      // The dialog gives folder and name separately; a separator is added when the folder does not
      // already end with one.
      if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
      path += name;
      ProjektInfo* p = OpenWaveFile(nullptr, path.c_str(), 0);
      // A failed load or the target itself changes nothing. Otherwise the new sample becomes entry
      // 0 of the rebuilt list, where NoiseSelected then finds it.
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
      // Stren remembers the button and Strength is the number that counts: 2, 4 or 9. The fine
      // value stays, and the profile does not depend on either, so no profile check follows.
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
      // Both sets are written: the dialog's own, which ShowState reads, and the engine's, from
      // which the graph is drawn.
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
      // The preview must be down before the dialog ends. The noise buffers are not released here,
      // because the effect still needs them; RunNoiseReductionEffect does that afterwards.
      if (!StopPreview()) return TRUE;
      g_Engine.enginePreview = 0;
      NoiseChosen(dialog, d);
      // The dialog closes even without a sample; the null pointer then makes the caller skip the
      // effect.
      if (!d->noise) MessageBoxId(kTextNoNoiseSample, MB_OK);
      d->createCopy = IsDlgButtonChecked(dialog, IDC_CREATE_COPY) == BST_CHECKED ? 1 : 0;
      CheckProfileCurrent();
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      // The order matters: first the preview, then the settings window that reports to this
      // dialog, then the buffers.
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
  // Null until WM_INITDIALOG has stored the pointer; Windows sends some messages before that,
  // hence the tests for d below.
  auto* d = reinterpret_cast<NrDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<NrDialog*>(lParam);
      if (s_firstOpening) {
        ApplyNoiseReductionDefaults();
        s_firstOpening = false;
      }
      // Values no setting can have make the profile count as out of date, so a profile from an
      // earlier opening is not taken over.
      g_NoiseSmoothing.appliedAttack = g_NoiseSmoothing.appliedSmooth = -100;
      g_NoiseSmoothing.appliedMixVex50 = -110;
      g_NoiseReduction.profileFftSize = -100;
      g_NoiseReduction.profilePrecision[0] = g_NoiseReduction.profilePrecision[1] = -100;
      g_NoiseReduction.profileStale = 1;
      g_Engine.enginePreview = 0;
      g_Engine.engineRestart = 2;
      // Holds back FreeNoiseReductionBuffers; RunNoiseReductionDialog clears the flag once the
      // dialog has ended.
      g_NoiseBuffers.initInProgress = 1;
      if (!AllocNoiseReductionBuffers()) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      // The engine's set is loaded first and the size and precision are copied over it; the curves
      // and the graph are prepared from the result.
      LoadParamsIntoEngine(&noiseReductionState, &noiseReductionParams);
      CopyNoiseParamsToEngine();
      PrepareSpectralCurves();
      CreateNoiseGraph(dialog);
      RegisterNoiseReduction();
      // Ranges and list entries must exist before SettingsChanged shows the state, or fader
      // positions and list selections would not take hold.
      FillControls(dialog);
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
      // The empty pair marks the window as painted; without it Windows would keep sending
      // WM_PAINT.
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

// Returns the chosen noise sample, or null when the dialog was cancelled, could not run or was
// confirmed without a sample. The "Create copy" choice is stored after an OK, even if no sample
// was chosen.
ProjektInfo* RunNoiseReductionDialog(ProjektInfo* target) {
  if (!target || !CloseOldPreviewProject(target)) return nullptr;
  RegisterTemplate();
  NrDialog d;
  d.target = target;
  d.createCopy = EffectCreatesCopy(kCreateCopyEffect) ? 1 : 0;
  // The previews play buffers of at least 8192 frames; the setting comes back afterwards.
  const LONG buffer = g_Settings.RamBuffer;
  // A setting of 4096 is raised to 8192, while 16384 stays.
  g_Settings.RamBuffer = std::max<LONG>(buffer, kPlayBufferFrames);
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_NOISE_REDUCTION_GL),
                                   GetMainFrameWindow(), NrProc, reinterpret_cast<LPARAM>(&d));
  g_Settings.RamBuffer = buffer;
  // From here on the caller's FreeNoiseReductionBuffers takes effect again.
  g_NoiseBuffers.initInProgress = 0;
  FreeNoiseGraph();
  if (r != IDOK) return nullptr;
  SetEffectCreatesCopy(kCreateCopyEffect, d.createCopy != 0);
  return d.noise;
}

// Returns 0 when nothing was done: for a VIP or empty project, without a noise sample, or when the
// range effect reports no success.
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
    // ApplyNoiseReduction returns the preview flag on success. With the flag cleared here, success
    // is 0 and becomes 1 for RunRangeEffect, while a failed analysis (-1) becomes 0.
    g_Engine.enginePreview = 0;
    return ApplyNoiseReduction(project, noise, a, b) == 0 ? 1 : 0;
  });
  if (done) RedrawProject(project, nullptr, false);
  // Both sets of buffers were in use until the range was finished, so they are released here
  // whether or not it succeeded.
  FreeFftFilterBuffers();
  FreeNoiseReductionBuffers();
  return done;
}
