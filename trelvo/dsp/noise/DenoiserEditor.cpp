// The real-time denoiser's editor (CDSP1): the noise reduction dialog's
// controls over one denoiser's context. Every value lives in the effect:
// the strength S is its "ampfaktor", the mix depth its "mix", the FFT size
// and precision the context's frame setup, the smoothing the kernel's; the
// noise type, material and absorption rows are kept by the editor beside
// the context. Changes reach the playing effect at its next buffer. The
// noise sample list is the noise print list; "&Pre&view" saves the captured
// print as a sample file, "&Play / Stop" plays the target project through
// the effect, "Reset" captures a print from it and "Test &Mono" plays what
// was captured.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "host/kernel/Modules.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/noise/DenoiserPresets.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/noise/NoiseReductionControls.h"
#include "trelvo/dsp/noise/NrAdvancedSettings.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"
#include "trelvo/dsp/spectral/EffectGraph.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectWindows.h"

namespace {

using namespace noise_controls;

enum : int {
  // The capture's length ("Length") and its automatic length ("AutoLengthFlag").
  IDC_CAPTURE_LENGTH = IDC_DSP_FIRST_FIELD + 2, IDC_AUTO_LENGTH = IDC_DSP_FIRST_FIELD + 3,
};

constexpr UINT_PTR kLiveTimer = 1;
std::string s_presetFolder;

struct TwinRun {
  CDSP1* e = nullptr;
  bool loading = false;
  bool played = false;  // "&Play / Stop" started the target's playback
};

// Registered on every run: the offline noise reduction dialog registers
// its own template under the same number.
void RegisterTwinTemplate() {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  host::DialogResource d =
      host::MakeDialogResource(IDD_NOISE_REDUCTION, "Noise Reduction", host::kModalDialogStyle, 420, 390);
  noise_controls::OwnRows own;
  own.sample = {{"STATIC", "Noise print:", -1, 8, 28, 56, 9, kLabel},
                {"COMBOBOX", "", IDC_NR_PRINTS, 66, 26, 180, 120, kList},
                {"BUTTON", "Play", IDC_NR_PLAY, 250, 25, 36, 14, kPush},
                {"BUTTON", "Reset", IDC_NR_CAPTURE, 290, 25, 36, 14, kPush},
                {"BUTTON", "Test &Mono", IDC_NR_PLAY_CAPTURED, 330, 25, 46, 14, kPush}};
  // The strength field takes "ampfaktor" as typed (0 .. 100).
  own.strengthStyle = 0;
  // The print's sample, the settings window.
  own.listening = {{"BUTTON", "S&ettings ...", IDC_NR_SETTINGS, 128, 334, 56, 14, kPush},
                   {"STATIC", "Capture length:", -1, 196, 337, 56, 9, kLabel},
                   {"EDIT", "", IDC_CAPTURE_LENGTH, 254, 335, 40, 12, kEdit},
                   {"BUTTON", "Auto length", IDC_AUTO_LENGTH, 300, 336, 56, 10, kCheck}};
  // The denoiser's switches.
  own.switches = {{"BUTTON", "&Bypass", IDC_NR_BYPASS, 8, 356, 44, 10, kCheck | WS_GROUP},
                  {"BUTTON", "Sub B&ass Cut", IDC_NR_SUBBASS, 56, 356, 60, 10, kCheck},
                  {"BUTTON", "Removed &Noise", IDC_NR_INVERSE, 120, 356, 66, 10, kCheck}};
  own.closingY = 370;
  noise_controls::AddNoiseReductionControls(d, own);
  host::RegisterDialog(nullptr, d);
}

TDspParamAccessor* ParamsOf(CDSP1* e) { return e->m_Context->Params; }

struct Smoothing {
  SHORT attack = 1, release = 10, smooth = 1;
};
Smoothing SmoothingOf(CDSP1* e) {
  Smoothing s;
  GetDenoiserSmoothing(e->m_Context, &s.attack, &s.release, &s.smooth);
  return s;
}

EffectGraphSettings* ViewOf(CDSP1* e) { return e->m_Context->EffectGraph ? &e->m_Context->EffectGraph->Settings : nullptr; }

// The print view drawn again.
void RedrawGraph(HWND dialog) {
  RECT r{};
  if (HWND frame = GetDlgItem(dialog, IDC_GRAPH)) {
    GetWindowRect(frame, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  InvalidateRect(dialog, &r, FALSE);
}

// The radio buttons and switches from the effect (also at every paint).
void ShowButtons(HWND dialog, TwinRun* run) {
  CDSP1* e = run->e;
  TDspParamAccessor* a = ParamsOf(e);
  const DenoiserPresetRows& rows = e->m_PresetRows;
  const LONG n = e->m_Context->FrameSetup->FftSize, p = e->m_Context->FrameSetup->Precision;
  const bool loading = run->loading;
  run->loading = true;
  for (int id : {IDC_ABS_LOW, IDC_ABS_MEDIUM, IDC_ABS_HIGH, IDC_RES_LOW, IDC_RES_MEDIUM, IDC_RES_HIGH, IDC_PREC_LOW,
                 IDC_PREC_NORMAL, IDC_PREC_HIGH})
    CheckDlgButton(dialog, id, BST_UNCHECKED);
  CheckDlgButton(dialog, rows.Stren == 1 ? IDC_ABS_LOW : rows.Stren == 3 ? IDC_ABS_HIGH : IDC_ABS_MEDIUM, BST_CHECKED);
  // A size from the settings window without a button checks none.
  if (n == 2048 || n == 4096 || n == 8192)
    CheckDlgButton(dialog, n == 2048 ? IDC_RES_LOW : n == 8192 ? IDC_RES_HIGH : IDC_RES_MEDIUM, BST_CHECKED);
  ShowPrecision(dialog, p);
  if (const EffectGraphSettings* v = ViewOf(e)) {
    CheckRadioButton(dialog, IDC_VIEW_BARS, IDC_VIEW_LINES, v->Drawmode == 2 ? IDC_VIEW_BARS : IDC_VIEW_LINES);
    CheckRadioButton(dialog, IDC_FREQ_LIN, IDC_FREQ_LOG, v->Freq_lin_vs_log == 2 ? IDC_FREQ_LOG : IDC_FREQ_LIN);
    CheckRadioButton(dialog, IDC_DB_LIN, IDC_DB_LOG, v->dB_lin_vs_log == 1 ? IDC_DB_LIN : IDC_DB_LOG);
  }
  const auto flag = [&](int id, const char* name) {
    const UINT state = a->DspGetDenoiserParam(name) != 0.0f ? BST_CHECKED : BST_UNCHECKED;
    if (IsDlgButtonChecked(dialog, id) != state) CheckDlgButton(dialog, id, state);
  };
  flag(IDC_NR_BYPASS, "bypflag");
  flag(IDC_NR_SUBBASS, "SubBassFilterFlag");
  flag(IDC_NR_INVERSE, "inversflag");
  run->loading = loading;
}

// Everything from the effect: the buttons, edits, faders and lists.
void ShowState(HWND dialog, TwinRun* run) {
  CDSP1* e = run->e;
  TDspParamAccessor* a = ParamsOf(e);
  const DenoiserPresetRows& rows = e->m_PresetRows;
  const Smoothing m = SmoothingOf(e);
  const LONG mix = static_cast<LONG>(a->DspGetDenoiserParam("mix"));
  run->loading = true;
  ShowButtons(dialog, run);
  SetFader(dialog, kAttackFader, m.attack);
  SetFader(dialog, kReleaseFader, m.release);
  SetFader(dialog, kSmoothFader, m.smooth);
  SetFader(dialog, kFineFader, rows.StrengthFine + 20);
  SetFader(dialog, kMixFader, mix);
  SetNumber(dialog, IDC_ATTACK_EDIT, m.attack);
  SetNumber(dialog, IDC_RELEASE_EDIT, m.release);
  SetNumber(dialog, IDC_SMOOTH_EDIT, m.smooth);
  SetNumber(dialog, IDC_MIX_EDIT, mix == 40 ? 100 : mix);
  char text[32];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(a->DspGetDenoiserParam("ampfaktor")));
  SetDlgItemText(dialog, IDC_STRENGTH, text);
  SendDlgItemMessage(dialog, IDC_NOISE_TYPE, CB_SETCURSEL, static_cast<WPARAM>(rows.Presnoise), 0);
  SendDlgItemMessage(dialog, IDC_MATERIAL, CB_SETCURSEL, static_cast<WPARAM>(rows.Presaudio), 0);
  SetNumber(dialog, IDC_CAPTURE_LENGTH, static_cast<long>(a->DspGetDenoiserParam("Length")));
  CheckDlgButton(dialog, IDC_AUTO_LENGTH, a->DspGetDenoiserParam("AutoLengthFlag") != 0.0f ? BST_CHECKED : BST_UNCHECKED);
  run->loading = false;
}

// The strength of the absorption rows becomes the denoiser's "ampfaktor".
void StrengthChanged(HWND dialog, TwinRun* run) {
  const DenoiserPresetRows& rows = run->e->m_PresetRows;
  ParamsOf(run->e)->DspSetDenoiserParam("ampfaktor", NoiseStrengthFactor(rows.Strength, rows.StrengthFine));
  ShowState(dialog, run);
  RedrawGraph(dialog);
}

void LoadPreset(HWND dialog, TwinRun* run, const std::string& path) {
  if (path.empty() || !LoadDenoiserPreset(run->e->m_Context, &run->e->m_PresetRows, path.c_str())) return;
  ShowState(dialog, run);
  RedrawGraph(dialog);
}

void FaderMoved(HWND dialog, TwinRun* run, HWND bar) {
  if (run->loading || !bar) return;
  CDSP1* e = run->e;
  const int id = GetDlgCtrlID(bar);
  const LONG v = static_cast<LONG>(SendMessage(bar, TBM_GETPOS, 0, 0));
  Smoothing m = SmoothingOf(e);
  switch (id) {
    case IDC_ATTACK: m.attack = static_cast<SHORT>(kAttackFader.top - v); break;
    case IDC_RELEASE: m.release = static_cast<SHORT>(kReleaseFader.top - v); break;
    case IDC_SMOOTH: m.smooth = static_cast<SHORT>(kSmoothFader.top - v); break;
    case IDC_FINE:
      e->m_PresetRows.StrengthFine = static_cast<SHORT>(kFineFader.top - v - 20);
      StrengthChanged(dialog, run);
      return;
    case IDC_MIX:
      ParamsOf(e)->DspSetDenoiserParam("mix", static_cast<float>(kMixFader.top - v));
      ShowState(dialog, run);
      return;
    default: return;
  }
  SetDenoiserSmoothing(e->m_Context, m.attack, m.release, m.smooth);
  ShowState(dialog, run);
  if (id == IDC_SMOOTH) RedrawGraph(dialog);
}

// A typed number (truncated) becomes the value and moves its fader.
void EditChanged(HWND dialog, TwinRun* run, int id) {
  if (run->loading) return;
  CDSP1* e = run->e;
  char text[16] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  const LONG v = static_cast<LONG>(std::atof(text));
  Smoothing m = SmoothingOf(e);
  switch (id) {
    case IDC_ATTACK_EDIT: m.attack = static_cast<SHORT>(std::clamp<LONG>(v, 0, 100)); break;
    case IDC_RELEASE_EDIT: m.release = static_cast<SHORT>(std::clamp<LONG>(v, 0, 100)); break;
    case IDC_SMOOTH_EDIT: m.smooth = static_cast<SHORT>(std::clamp<LONG>(v, 0, 20)); break;
    case IDC_MIX_EDIT:
      ParamsOf(e)->DspSetDenoiserParam("mix", static_cast<float>(std::clamp<LONG>(v, 0, 40)));
      run->loading = true;
      SetFader(dialog, kMixFader, std::clamp<LONG>(v, 0, 40));
      run->loading = false;
      return;
    default: return;
  }
  SetDenoiserSmoothing(e->m_Context, m.attack, m.release, m.smooth);
  run->loading = true;
  SetFader(dialog, kAttackFader, m.attack);
  SetFader(dialog, kReleaseFader, m.release);
  SetFader(dialog, kSmoothFader, m.smooth);
  run->loading = false;
  if (id == IDC_SMOOTH_EDIT) RedrawGraph(dialog);
}

// The strength field and the capture length as typed; false (with the
// message, the dialog staying open) for a strength outside 0 .. 100.
bool ReadTypedFields(HWND dialog, CDSP1* e) {
  char text[64] = "";
  GetDlgItemText(dialog, IDC_STRENGTH, text, sizeof text);
  char* end = nullptr;
  const double s = std::strtod(text, &end);
  if (end == text || !std::isfinite(s) || s < 0.0 || s > 100.0) {
    MessageBoxText("Please enter a number between 0 and 100.", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, IDC_STRENGTH));
    return false;
  }
  TDspParamAccessor* a = ParamsOf(e);
  a->DspSetDenoiserParam("ampfaktor", static_cast<float>(s));
  GetDlgItemText(dialog, IDC_CAPTURE_LENGTH, text, sizeof text);
  const long length = std::strtol(text, &end, 10);
  // A field without a number keeps the length.
  if (end != text) a->DspSetDenoiserParam("Length", static_cast<float>(std::clamp<long>(length, 500, 25000)));
  a->DspSetDenoiserParam("AutoLengthFlag", IsDlgButtonChecked(dialog, IDC_AUTO_LENGTH) == BST_CHECKED ? 1.0f : 0.0f);
  return true;
}

void StopLiveFeed(HWND dialog, CDSP1* e) {
  KillTimer(dialog, kLiveTimer);
  CloseDisplaySpectrumFeed();
  e->m_LiveShown = false;
}

void CloseSettings(CDSP1* e) {
  if (e->m_Advanced) SendMessage(e->m_Advanced, WM_CLOSE, 0, 0);
  e->m_Advanced = nullptr;
}

// What the settings window reports: on closing the editor takes OK and its
// settings button back; the precision shows on the buttons; a drawing
// setting repaints the print view.
void SettingsChanged(HWND dialog, int what) {
  auto* run = reinterpret_cast<TwinRun*>(GetWindowLongPtr(dialog, DWLP_USER));
  if (!run) return;
  if (what == NR_SETTINGS_CLOSED) {
    run->e->m_Advanced = nullptr;
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    EnableWindow(GetDlgItem(dialog, IDC_NR_SETTINGS), TRUE);
  } else if (what == NR_SETTINGS_PRECISION) {
    ShowState(dialog, run);
  } else if (what == NR_SETTINGS_DRAWING) {
    RedrawGraph(dialog);
  }
}

void OpenSettings(HWND dialog, CDSP1* e) {
  if (e->m_Advanced) return;
  e->m_Advanced = OpenNrAdvancedSettings(dialog, ContextNrAdvancedFields(e->m_Context, &e->m_AdvancedOpen),
                                         IsMonoProject(e->m_Project), SettingsChanged);
  if (!e->m_Advanced) return;
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_NR_SETTINGS), FALSE);
}

BOOL Command(HWND dialog, TwinRun* run, int id, int code) {
  CDSP1* e = run->e;
  TDspParamAccessor* a = ParamsOf(e);
  switch (id) {
    case IDOK:
      // Not while the settings window is open (OK is disabled then).
      if (e->m_Advanced || !ReadTypedFields(dialog, e)) return TRUE;
      StopLiveFeed(dialog, e);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      // A playback the editor started stops with it.
      if (run->played && IsPlaying()) StopPlayback(1);
      CloseSettings(e);
      StopLiveFeed(dialog, e);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kHelpCommand:
      ForwardHelpToMainWindow();
      return TRUE;
    case IDC_NR_PRINTS:
      if (code == CBN_SELCHANGE) {
        e->SelectNoisePrint();
        RedrawGraph(dialog);
      }
      return TRUE;
    case IDC_NR_CAPTURE:
      if (!ReadTypedFields(dialog, e)) return TRUE;
      e->CaptureNoisePrint();
      RedrawGraph(dialog);
      return TRUE;
    case IDC_NR_SAVE: e->SaveNoisePrintSample(); return TRUE;
    case IDC_NR_PLAY: e->PlayNoisePrintSample(); return TRUE;
    case IDC_NR_PLAY_CAPTURED: e->PlayCapturedNoise(); return TRUE;
    case IDC_PLAY_STOP:
      // The target through the effect chain that holds the denoiser.
      if (e->m_Project) {
        ActivateProject(e->m_Project, 0x1);
        MySpace(e->m_Project, 0);
        run->played = IsPlaying();
      }
      return TRUE;
    case IDC_NR_SETTINGS: OpenSettings(dialog, e); return TRUE;
    case IDC_NR_BYPASS:
    case IDC_NR_SUBBASS:
    case IDC_NR_INVERSE: {
      const char* name = id == IDC_NR_BYPASS ? "bypflag" : id == IDC_NR_SUBBASS ? "SubBassFilterFlag" : "inversflag";
      a->DspSetDenoiserParam(name, IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1.0f : 0.0f);
      return TRUE;
    }
    case IDC_NOISE_TYPE:
    case IDC_MATERIAL:
      if (code != CBN_SELCHANGE || run->loading) return TRUE;
      ApplyDenoiserPresetRow(e->m_Context, &e->m_PresetRows,
                             SendDlgItemMessage(dialog, IDC_NOISE_TYPE, CB_GETCURSEL, 0, 0),
                             SendDlgItemMessage(dialog, IDC_MATERIAL, CB_GETCURSEL, 0, 0));
      ShowState(dialog, run);
      RedrawGraph(dialog);
      return TRUE;
    case IDC_PRESETS: {
      if (code != CBN_SELCHANGE) return TRUE;
      const LRESULT k = SendDlgItemMessage(dialog, IDC_PRESETS, CB_GETCURSEL, 0, 0);
      const std::string name = SelectedPresetText(GetDlgItem(dialog, IDC_PRESETS));
      if (k > 0 && !name.empty() && name != " ") LoadPreset(dialog, run, PresetPath(name, kPresetExt));
      return TRUE;
    }
    case IDC_NR_PRESET_LOAD:
      LoadPreset(dialog, run, AskPresetFile(dialog, false, kPresetFilter, kPresetExt, &s_presetFolder));
      return TRUE;
    case IDC_NR_PRESET_SAVE: {
      const std::string path = AskPresetFile(dialog, true, kPresetFilter, kPresetExt, &s_presetFolder);
      if (path.empty()) return TRUE;
      char file[1024];
      NoisePresetFileName(path.c_str(), file, sizeof file);
      if (!SaveDenoiserPreset(e->m_Context, e->m_PresetRows, file))
        MessageBoxText(("Cannot write " + std::string(file)).c_str(), MB_OK);
      FillPresetList(dialog);
      return TRUE;
    }
    case IDC_PRESET_DELETE:
      DeleteSelectedPreset(GetDlgItem(dialog, IDC_PRESETS), kPresetExt);
      return TRUE;
    case IDC_ABS_LOW:
    case IDC_ABS_MEDIUM:
    case IDC_ABS_HIGH:
      e->m_PresetRows.Stren = static_cast<SHORT>(id == IDC_ABS_LOW ? 1 : id == IDC_ABS_HIGH ? 3 : 2);
      e->m_PresetRows.Strength = static_cast<SHORT>(id == IDC_ABS_LOW ? 2 : id == IDC_ABS_HIGH ? 9 : 4);
      StrengthChanged(dialog, run);
      return TRUE;
    case IDC_RES_LOW:
    case IDC_RES_MEDIUM:
    case IDC_RES_HIGH:
      SetDenoiserFrame(e->m_Context, id == IDC_RES_LOW ? 2048 : id == IDC_RES_HIGH ? 8192 : 4096,
                       e->m_Context->FrameSetup->Precision);
      ShowState(dialog, run);
      return TRUE;
    case IDC_PREC_LOW:
    case IDC_PREC_NORMAL:
    case IDC_PREC_HIGH:
      SetDenoiserFrame(e->m_Context, e->m_Context->FrameSetup->FftSize,
                       id == IDC_PREC_LOW ? 8 : id == IDC_PREC_HIGH ? 4 : 3);
      ShowState(dialog, run);
      return TRUE;
    case IDC_VIEW_BARS:
    case IDC_VIEW_LINES:
    case IDC_FREQ_LIN:
    case IDC_FREQ_LOG:
    case IDC_DB_LIN:
    case IDC_DB_LOG:
      if (EffectGraphSettings* v = ViewOf(e)) {
        if (id == IDC_VIEW_BARS || id == IDC_VIEW_LINES) v->Drawmode = id == IDC_VIEW_BARS ? 2 : 1;
        if (id == IDC_FREQ_LIN || id == IDC_FREQ_LOG) v->Freq_lin_vs_log = id == IDC_FREQ_LOG ? 2 : 1;
        if (id == IDC_DB_LIN || id == IDC_DB_LOG) v->dB_lin_vs_log = id == IDC_DB_LOG ? 2 : 1;
        RedrawGraph(dialog);
      }
      return TRUE;
    case IDC_ATTACK_EDIT:
    case IDC_RELEASE_EDIT:
    case IDC_SMOOTH_EDIT:
    case IDC_MIX_EDIT:
      if (code == EN_CHANGE) EditChanged(dialog, run, id);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK TwinProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* run = reinterpret_cast<TwinRun*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      run = reinterpret_cast<TwinRun*>(lParam);
      CDSP1* e = run->e;
      FillControls(dialog);
      // The list drives combo box 251 while the window is open.
      e->m_NoisePrints.AttachDialog(dialog, IDC_NR_PRINTS);
      // At least 270 pixels wide, for the print view.
      RECT w{};
      GetWindowRect(dialog, &w);
      if (w.right - w.left < 270) SetWindowPos(dialog, nullptr, 0, 0, 270, w.bottom - w.top, SWP_NOMOVE | SWP_NOZORDER);
      e->InitNoisePrintView(dialog);
      e->InitNoisePrintList();
      ShowState(dialog, run);
      // The playing effect's spectra, taken from its blocks on a timer.
      e->m_LiveShown = false;
      OpenDisplaySpectrumFeed(e->m_Context);
      SetTimer(dialog, kLiveTimer, 30, nullptr);
      return TRUE;
    }
    case WM_TIMER:
      if (!run || wParam != kLiveTimer) return FALSE;
      if (run->e->TakeLiveSpectra()) RedrawGraph(dialog);
      return TRUE;
    case WM_PAINT: {
      if (!run) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dialog, &ps);
      RECT r{};
      if (HWND frame = GetDlgItem(dialog, IDC_GRAPH)) {
        GetWindowRect(frame, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      }
      run->e->LayoutNoiseGraph(&r);
      run->e->DrawNoiseGraph(r.left, r.right, dc, 2048, 5000.0f, 1);
      EndPaint(dialog, &ps);
      // The switches follow the effect (the FX rack may set them meanwhile).
      ShowButtons(dialog, run);
      return TRUE;
    }
    case WM_VSCROLL:
      if (run) FaderMoved(dialog, run, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_COMMAND:
      return run ? Command(dialog, run, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int CDSP1::DoModal() {
  if (!m_Context || !m_Context->Params || !m_Context->FrameSetup) return -1;
  // The smoothing lives in the kernel's state: made here when the effect
  // has not played yet (off the audio thread, under the context lock as a
  // play start makes it).
  if (!m_Context->SpectralKernel) {
    DspSpectralGuard guard(m_Context);
    SpectralKernelAlloc(m_Context);
  }
  RegisterTwinTemplate();
  TwinRun run;
  run.e = this;
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_NOISE_REDUCTION), nullptr, TwinProc,
                                   reinterpret_cast<LPARAM>(&run));
  // The list runs on its own again, keeping what the window showed.
  m_NoisePrints.AttachDialog(nullptr, IDC_NR_PRINTS);
  if (r == IDOK) {
    // A playing effect takes the new values at its next buffer.
    if (CAudioEffect* effect = m_Context->DenoiserEffect; effect && effect->CheckOn(0)) effect->UpdateCoefficients(-1);
    CommitNoiseSettings();
    return 1;
  }
  CancelNoiseSettings();
  return r == IDCANCEL ? 2 : -1;
}
