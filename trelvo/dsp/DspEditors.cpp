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
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/dehiss/FftFilterEditor.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/WaveOutput.h"

LONG g_Dsp9Variant = DSP9_OFFLINE_DEHISSER;

// ---- The noise-print graph ---------------------------------------------------------------------------

// The graph's rectangle lives in the first four words of the context's
// graph layout block.
void CDSP1::LayoutNoiseGraph(const RECT* rect) {
  if (!m_Context || !m_Context->GraphLayout || !rect) return;
  LONG* w = m_Context->GraphLayout->Words;
  w[0] = rect->left;
  w[1] = rect->top;
  w[2] = rect->right;
  w[3] = rect->bottom;
}

namespace {
constexpr COLORREF kGraphBackground = RGB(16, 24, 40);
constexpr COLORREF kGraphGrid = RGB(48, 64, 96);
constexpr COLORREF kGraphCurve = RGB(60, 230, 90);
// The level range the graph shows, in dB against the scale value.
constexpr float kGraphTopDb = 40.0f, kGraphBottomDb = -60.0f;
}  // namespace

void CDSP1::DrawNoiseGraph(LONG left, LONG right, HDC dc, LONG fftSize, float scale, LONG) {
  if (!dc || !m_Context || !m_Context->GraphLayout || !m_Context->Params || right <= left) return;
  const LONG* w = m_Context->GraphLayout->Words;
  const LONG top = w[1], bottom = w[3];
  if (bottom <= top) return;
  const RECT area{left, top, right, bottom};
  HBRUSH back = CreateSolidBrush(kGraphBackground);
  FillRect(dc, &area, back);
  DeleteObject(back);
  HPEN grid = CreatePen(PS_SOLID, 1, kGraphGrid);
  HGDIOBJ old = SelectObject(dc, grid);
  // A line every 20 dB.
  for (float db = kGraphTopDb; db >= kGraphBottomDb; db -= 20.0f) {
    const LONG y = top + static_cast<LONG>((kGraphTopDb - db) / (kGraphTopDb - kGraphBottomDb) * (bottom - top - 1));
    MoveToEx(dc, left, y, nullptr);
    LineTo(dc, right, y);
  }
  const float* curve = m_Context->Params->DspGetFloatBuffer("Analysebuffer");
  HPEN pen = CreatePen(PS_SOLID, 1, kGraphCurve);
  SelectObject(dc, pen);
  const LONG bins = std::clamp<LONG>(fftSize / 2, 2, 1024);
  if (curve && scale > 0.0f) {
    std::vector<POINT> points;
    points.reserve(static_cast<size_t>(right - left));
    for (LONG x = left; x < right; ++x) {
      // Log frequency: bin 1 at the left edge, the last bin at the right.
      const double t = static_cast<double>(x - left) / std::max<LONG>(1, right - left - 1);
      const LONG bin = std::clamp<LONG>(static_cast<LONG>(std::lround(std::pow(static_cast<double>(bins - 1), t))), 1, bins - 1);
      const float v = std::max(curve[bin], 1e-6f);
      const float db = std::clamp(20.0f * std::log10(v / scale), kGraphBottomDb, kGraphTopDb);
      const LONG y = top + static_cast<LONG>((kGraphTopDb - db) / (kGraphTopDb - kGraphBottomDb) * (bottom - top - 1));
      points.push_back({x, y});
    }
    if (!points.empty()) Polyline(dc, points.data(), static_cast<int>(points.size()));
  }
  SelectObject(dc, old);
  DeleteObject(pen);
  DeleteObject(grid);
}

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

RECT GraphRect(HWND dialog) {
  RECT r = kGraphUnits;
  MapDialogRect(dialog, &r);
  return r;
}

// The template of a dialog: a label and an edit per field, for the noise
// editor its noise-print list, buttons, switches and graph, then OK and
// Cancel.
void RegisterEditorTemplate(LONG id, const char* caption, size_t fields, EditorKind kind) {
  static std::mutex lock;
  static std::vector<LONG> done;
  std::lock_guard<std::mutex> guard(lock);
  if (std::find(done.begin(), done.end(), id) != done.end()) return;
  done.push_back(id);
  const short width = kind == EDITOR_NOISE ? 330 : 200;
  short y = kFieldTop;
  host::DialogResource d = host::MakeDialogResource(static_cast<int>(id), caption, host::kModalDialogStyle, width, 0);
  if (kind == EDITOR_NOISE) {
    d.items.push_back({"STATIC", "Noise print:", -1, 8, static_cast<short>(y + 2), 50, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"COMBOBOX", "", IDC_NR_PRINTS, 60, y, 140, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Reset", IDC_NR_CAPTURE, 208, y, 54, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Test &Mono", IDC_NR_PLAY_CAPTURED, 268, y, 54, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    y = static_cast<short>(y + 20);
    // The graph is drawn by the dialog itself into kGraphUnits.
    y = static_cast<short>(y + 86);
    d.items.push_back({"BUTTON", "Noise reduction on", IDC_NR_ON, 8, y, 100, 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Removed noise only", IDC_NR_REMOVED, 112, y, 100, 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Play", IDC_NR_PLAY, 216, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "&Pre&view", IDC_NR_SAVE, 272, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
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

void FillNoiseControls(HWND dialog, CDSP1* e) {
  TDspParamAccessor* a = e->m_Context->Params;
  CheckDlgButton(dialog, IDC_NR_ON, a->DspGetDenoiserParam("bypflag") == 0.0f ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_NR_REMOVED, e->IsRemovedNoiseOnly() ? BST_CHECKED : BST_UNCHECKED);
}

void RedrawGraph(HWND dialog) {
  const RECT r = GraphRect(dialog);
  InvalidateRect(dialog, &r, FALSE);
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
        run->noise->InitNoisePrintList();
        FillNoiseControls(dialog, run->noise);
      }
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
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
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
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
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
      } else if (id == IDC_NR_ON) {
        e->SetReductionBypass(IsDlgButtonChecked(dialog, IDC_NR_ON) == BST_CHECKED);
      } else if (id == IDC_NR_REMOVED) {
        e->SetRemovedNoiseFlag(IsDlgButtonChecked(dialog, IDC_NR_REMOVED) == BST_CHECKED);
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


