#include "trelvo/dsp/DspEditors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Timers.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/dsp/dehiss/FftFilterEditor.h"
#include "trelvo/dsp/noise/NrAdvancedSettings.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/WaveOutput.h"

LONG g_Dsp9Variant = DSP9_OFFLINE_DEHISSER;

// ---- The dialogs -------------------------------------------------------------------------------------

namespace {

// One edited value: its label, how it is read and how it is written.
struct EditorField {
  const char* label;
  std::function<float()> get;
  std::function<void(float)> set;
};

enum EditorKind { EDITOR_PLAIN, EDITOR_NOISE };

struct EditorRun {
  EditorKind kind = EDITOR_PLAIN;
  std::vector<EditorField> fields;
  CDSP1* noise = nullptr;
  CAudioEffect* effect = nullptr;  // brought up to date after OK
};

constexpr short kFieldTop = 8, kFieldStep = 16, kLabelWidth = 110, kEditWidth = 60;
// Where the noise editor draws its graph, in dialog units.
constexpr RECT kGraphUnits{8, 28, 322, 108};

// The print view's area: the rectangle of the hidden frame 507.
RECT GraphRect(HWND dialog) {
  RECT r = kGraphUnits;
  if (HWND frame = GetDlgItem(dialog, 507)) {
    GetWindowRect(frame, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  } else {
    MapDialogRect(dialog, &r);
  }
  return r;
}

// The template of a dialog: a label and an edit per field, for the noise
// editor its noise-print list, buttons, switches and graph, then OK and
// Cancel.
// Registered on every run: the noise editor's number is also the offline
// noise reduction dialog's, which registers its own template under it.
void RegisterEditorTemplate(LONG id, const char* caption, size_t fields, EditorKind kind) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  const short width = kind == EDITOR_NOISE ? 330 : 200;
  short y = kFieldTop;
  host::DialogResource d = host::MakeDialogResource(static_cast<int>(id), caption, host::kModalDialogStyle, width, 0);
  if (kind == EDITOR_NOISE) {
    d.items.push_back({"STATIC", "Noise print:", -1, 8, static_cast<short>(y + 2), 50, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"COMBOBOX", "", IDC_NR_PRINTS, 60, y, 140, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Reset", IDC_NR_CAPTURE, 208, y, 54, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Test &Mono", IDC_NR_PLAY_CAPTURED, 268, y, 54, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    y = static_cast<short>(y + 20);
    // The print view is drawn by the dialog itself over this hidden frame.
    d.items.push_back({"BUTTON", "", 507, static_cast<short>(kGraphUnits.left), static_cast<short>(kGraphUnits.top),
                       static_cast<short>(kGraphUnits.right - kGraphUnits.left),
                       static_cast<short>(kGraphUnits.bottom - kGraphUnits.top), BS_GROUPBOX});
    y = static_cast<short>(y + 86);
    d.items.push_back({"BUTTON", "&Bypass", IDC_NR_BYPASS, 8, y, 50, 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Sub B&ass Cut", IDC_NR_SUBBASS, 62, y, 64, 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Removed &Noise", IDC_NR_INVERSE, 130, y, 70, 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Play", IDC_NR_PLAY, 216, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "&Pre&view", IDC_NR_SAVE, 272, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    y = static_cast<short>(y + 20);
    d.items.push_back({"BUTTON", "S&ettings ...", IDC_NR_SETTINGS, 8, y, 60, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "&Save", IDC_NR_PRESET_SAVE, 216, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "&Load", IDC_NR_PRESET_LOAD, 272, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    y = static_cast<short>(y + 20);
  }
  for (size_t i = 0; i < fields; ++i) {
    const int n = static_cast<int>(i);
    d.items.push_back({"STATIC", "", IDC_DSP_FIRST_LABEL + n, 8, static_cast<short>(y + 2), kLabelWidth, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_DSP_FIRST_FIELD + n, static_cast<short>(12 + kLabelWidth), y, kEditWidth, 12,
                       ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    y = static_cast<short>(y + kFieldStep);
  }
  y = static_cast<short>(y + 6);
  d.items.push_back({"BUTTON", "OK", IDOK, static_cast<short>(width - 116), y, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
  d.items.push_back({"BUTTON", "Cancel", IDCANCEL, static_cast<short>(width - 58), y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
  d.cy = static_cast<short>(y + 22);
  host::RegisterDialog(nullptr, d);
}

void ShowValue(HWND dialog, int id, float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  SetDlgItemText(dialog, id, text);
}

// The switches show the denoiser's flags.
void FillNoiseControls(HWND dialog, CDSP1* e) {
  TDspParamAccessor* a = e->m_Context->Params;
  const auto show = [&](int id, const char* name) {
    const UINT state = a->DspGetDenoiserParam(name) != 0.0f ? BST_CHECKED : BST_UNCHECKED;
    if (IsDlgButtonChecked(dialog, id) != state) CheckDlgButton(dialog, id, state);
  };
  show(IDC_NR_BYPASS, "bypflag");
  show(IDC_NR_SUBBASS, "SubBassFilterFlag");
  show(IDC_NR_INVERSE, "inversflag");
}

constexpr UINT_PTR kLiveTimer = 1;
constexpr const char* kPresetFilter = "(*.nrd)|*.nrd|(*.*)|*.*||";
std::string s_presetFolder;

// Ends the live feed of the editor's window.
void StopLiveFeed(HWND dialog, CDSP1* e) {
  KillTimer(dialog, kLiveTimer);
  CloseDisplaySpectrumFeed();
  if (e) e->m_LiveShown = false;
}

void RedrawGraph(HWND dialog) {
  const RECT r = GraphRect(dialog);
  InvalidateRect(dialog, &r, FALSE);
}

// What the denoiser's settings window reports: on closing the editor
// takes OK and its settings button back; a drawing setting repaints the
// print view (the precision reaches the playing effect by itself).
void NoiseSettingsChanged(HWND dialog, int what) {
  auto* run = reinterpret_cast<EditorRun*>(GetWindowLongPtr(dialog, DWLP_USER));
  if (!run || !run->noise) return;
  if (what == NR_SETTINGS_CLOSED) {
    run->noise->m_Advanced = nullptr;
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    EnableWindow(GetDlgItem(dialog, IDC_NR_SETTINGS), TRUE);
  } else if (what == NR_SETTINGS_DRAWING) {
    RedrawGraph(dialog);
  }
}

void OpenNoiseSettings(HWND dialog, CDSP1* e) {
  if (e->m_Advanced) return;
  e->m_Advanced = OpenNrAdvancedSettings(dialog, ContextNrAdvancedFields(e->m_Context, &e->m_AdvancedOpen),
                                         IsMonoProject(e->m_Project), NoiseSettingsChanged);
  if (!e->m_Advanced) return;
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_NR_SETTINGS), FALSE);
}

void CloseNoiseSettings(CDSP1* e) {
  if (e && e->m_Advanced) SendMessage(e->m_Advanced, WM_CLOSE, 0, 0);
  if (e) e->m_Advanced = nullptr;
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* run = reinterpret_cast<EditorRun*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      run = reinterpret_cast<EditorRun*>(lParam);
      for (size_t i = 0; i < run->fields.size(); ++i) {
        SetDlgItemText(dialog, IDC_DSP_FIRST_LABEL + static_cast<int>(i), run->fields[i].label);
        ShowValue(dialog, IDC_DSP_FIRST_FIELD + static_cast<int>(i), run->fields[i].get());
      }
      if (run->kind == EDITOR_NOISE) {
        // The list drives combo box 251 while the window is open.
        run->noise->m_NoisePrints.AttachDialog(dialog, IDC_NR_PRINTS);
        // At least 270 pixels wide, for the print view.
        RECT w{};
        GetWindowRect(dialog, &w);
        if (w.right - w.left < 270) SetWindowPos(dialog, nullptr, 0, 0, 270, w.bottom - w.top, SWP_NOMOVE | SWP_NOZORDER);
        run->noise->InitNoisePrintView(dialog);
        run->noise->InitNoisePrintList();
        FillNoiseControls(dialog, run->noise);
        // The playing effect's spectra, taken from its blocks on a timer.
        run->noise->m_LiveShown = false;
        OpenDisplaySpectrumFeed(run->noise->m_Context);
        SetTimer(dialog, kLiveTimer, 30, nullptr);
      }
      return TRUE;
    }
    case WM_TIMER: {
      if (!run || run->kind != EDITOR_NOISE || wParam != kLiveTimer) return FALSE;
      if (run->noise->TakeLiveSpectra()) RedrawGraph(dialog);
      return TRUE;
    }
    case WM_PAINT: {
      if (!run || run->kind != EDITOR_NOISE) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dialog, &ps);
      const RECT r = GraphRect(dialog);
      run->noise->LayoutNoiseGraph(&r);
      run->noise->DrawNoiseGraph(r.left, r.right, dc, 2048, 5000.0f, 1);
      EndPaint(dialog, &ps);
      FillNoiseControls(dialog, run->noise);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        // Not while the settings window is open (OK is disabled then).
        if (run->noise && run->noise->m_Advanced) return TRUE;
        for (size_t i = 0; i < run->fields.size(); ++i) {
          char text[64] = {};
          GetDlgItemText(dialog, IDC_DSP_FIRST_FIELD + static_cast<int>(i), text, sizeof text);
          char* end = nullptr;
          const float v = std::strtof(text, &end);
          // A field that holds no number keeps its value.
          if (end != text && std::isfinite(v)) run->fields[i].set(v);
        }
        // A playing effect takes the new values at its next buffer.
        if (run->effect && run->effect->CheckOn(0)) run->effect->UpdateCoefficients(-1);
        if (run->noise) StopLiveFeed(dialog, run->noise);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        CloseNoiseSettings(run->noise);
        if (run->noise) StopLiveFeed(dialog, run->noise);
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (!run || run->kind != EDITOR_NOISE) return FALSE;
      CDSP1* e = run->noise;
      if (id == IDC_NR_PRINTS && HIWORD(wParam) == CBN_SELCHANGE) {
        e->SelectNoisePrint();
        RedrawGraph(dialog);
      } else if (id == IDC_NR_CAPTURE) {
        e->CaptureNoisePrint();
        RedrawGraph(dialog);
      } else if (id == IDC_NR_SAVE) {
        e->SaveNoisePrintSample();
      } else if (id == IDC_NR_PLAY) {
        e->PlayNoisePrintSample();
      } else if (id == IDC_NR_PLAY_CAPTURED) {
        e->PlayCapturedNoise();
      } else if (id == IDC_NR_SETTINGS) {
        OpenNoiseSettings(dialog, e);
      } else if (id == IDC_NR_BYPASS || id == IDC_NR_SUBBASS || id == IDC_NR_INVERSE) {
        const char* name = id == IDC_NR_BYPASS ? "bypflag" : id == IDC_NR_SUBBASS ? "SubBassFilterFlag" : "inversflag";
        e->m_Context->Params->DspSetDenoiserParam(name, IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1.0f : 0.0f);
      } else if (id == IDC_NR_PRESET_SAVE) {
        const std::string path = AskPresetFile(dialog, true, kPresetFilter, "nrd", &s_presetFolder);
        if (path.empty()) return TRUE;
        char file[1024];
        NoisePresetFileName(path.c_str(), file, sizeof file);
        if (!SaveDenoiserPreset(e->m_Context, e->m_PresetRows, file))
          MessageBoxText(("Cannot write " + std::string(file)).c_str(), MB_OK);
      } else if (id == IDC_NR_PRESET_LOAD) {
        const std::string path = AskPresetFile(dialog, false, kPresetFilter, "nrd", &s_presetFolder);
        if (!path.empty() && LoadDenoiserPreset(e->m_Context, &e->m_PresetRows, path.c_str())) {
          for (size_t i = 0; i < run->fields.size(); ++i)
            ShowValue(dialog, IDC_DSP_FIRST_FIELD + static_cast<int>(i), run->fields[i].get());
          RedrawGraph(dialog);
        }
      } else {
        return FALSE;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Runs one editor: 1 OK, 2 Cancel, -1 when the dialog could not be shown.
int RunEditor(LONG id, const char* caption, EditorRun& run) {
  RegisterEditorTemplate(id, caption, run.fields.size(), run.kind);
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(id), nullptr, EditorProc,
                                   reinterpret_cast<LPARAM>(&run));
  if (r == IDOK) return 1;
  if (r == IDCANCEL) return 2;
  return -1;
}

EditorField DenoiserField(TDspParamAccessor* a, const char* label, const char* name) {
  return {label, [a, name] { return a->DspGetDenoiserParam(name); }, [a, name](float v) { a->DspSetDenoiserParam(name, v); }};
}
EditorField DehisserField(TDspParamAccessor* a, const char* label, const char* name) {
  return {label, [a, name] { return a->DspGetDehisserParam(name); }, [a, name](float v) { a->DspSetDehisserParam(name, v); }};
}
EditorField FilterField(TDspParamAccessor* a, const char* label, LONG id) {
  return {label, [a, id] { return a->DspGetFftFilterParamById(id); },
          [a, id](float v) { a->DspSetFftFilterParamById(id, v, 0); }};
}

}  // namespace

int CDSP1::DoModal() {
  if (!m_Context || !m_Context->Params) return -1;
  TDspParamAccessor* a = m_Context->Params;
  EditorRun run;
  run.kind = EDITOR_NOISE;
  run.noise = this;
  run.effect = m_Context->DenoiserEffect;
  run.fields = {DenoiserField(a, "Reduction strength", "ampfaktor"), DenoiserField(a, "Noise level", "mix"),
                DenoiserField(a, "Sample length", "Length"), DenoiserField(a, "Auto length (0/1)", "AutoLengthFlag")};
  const int r = RunEditor(IDD_NOISE_REDUCTION, "Noise Reduction", run);
  // The list runs on its own again, keeping what the window showed.
  m_NoisePrints.AttachDialog(nullptr, IDC_NR_PRINTS);
  if (r == 1)
    CommitNoiseSettings();
  else
    CancelNoiseSettings();
  return r;
}

int CDSP9::DoModal() {
  if (!m_Context || !m_Context->Params) return -1;
  TDspParamAccessor* a = m_Context->Params;
  EditorRun run;
  const LONG variant = g_Dsp9Variant;
  if (variant == DSP9_FFT_FILTER) return RunFftFilterEditor(m_Context);
  run.effect = variant == DSP9_FFT_FILTER ? m_Context->FftFilterEffect : m_Context->DehisserEffect;
  if (variant == DSP9_FFT_FILTER)
    run.fields = {FilterField(a, "Volume (dB)", 7), FilterField(a, "Filter scale", 18)};
  else
    run.fields = {DehisserField(a, "Reduction strength", "ampfaktor"), DehisserField(a, "Noise level", "mix")};
  const char* caption = variant == DSP9_FFT_FILTER ? "FFT Filter Realtime" : (variant == DSP9_DEHISSER ? "Dehisser" : "Dehisser ");
  return RunEditor(variant, caption, run);
}


