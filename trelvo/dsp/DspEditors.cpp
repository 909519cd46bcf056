/*
 * Runs the dehisser's parameter editor as a modal dialog built at run time from a list of fields,
 * and hands the FFT filter variant to its own editor. CDSP9::DoModal binds each field to the
 * context's parameter accessor, RunEditor registers a matching template and shows it, and
 * EditorProc fills the edits and writes them back on OK. The field list lives on DoModal's stack
 * and reaches the dialog as its creation parameter, so it stays valid exactly as long as the modal
 * call runs.
 */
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

// DoModal reads this once per run, so it has to be set before the call. Its value both selects the
// editor and serves as the dialog number.
LONG g_Dsp9Variant = DSP9_OFFLINE_DEHISSER;

// ---- The dialogs -------------------------------------------------------------------------------------

namespace {

// One edited value: its label, how it is read and how it is written.
struct EditorField {
  // Only the pointer is kept, so the text must outlive the dialog; the callers here pass string
  // literals.
  const char* label;
  std::function<float()> get;
  std::function<void(float)> set;
};

// A field's position in the vector is its identity: entry i owns edit 1700 + i and label 1730 + i.
// More than 30 fields would make the edit ids run into the label ids.
struct EditorRun {
  std::vector<EditorField> fields;
  CAudioEffect* effect = nullptr;  // brought up to date after OK
};

constexpr short kFieldTop = 8, kFieldStep = 16, kLabelWidth = 110, kEditWidth = 60;
// The template of a dialog: a label and an edit per field, then OK and
// Cancel.
void RegisterEditorTemplate(LONG id, const char* caption, size_t fields) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  const short width = 200;
  short y = kFieldTop;
  host::DialogResource d = host::MakeDialogResource(static_cast<int>(id), caption, host::kModalDialogStyle, width, 0);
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
  // The height is known only after the rows are laid out. With two fields the edits sit at 8 and
  // 24, the buttons at 40 + 6 = 46, and the height becomes 68.
  d.cy = static_cast<short>(y + 22);
  host::RegisterDialog(nullptr, d);
}

void ShowValue(HWND dialog, int id, float value) {
  char text[32];
  // %g keeps six significant digits, so 0.12345678 is shown as 0.123457, and OK reads back this
  // text rather than the original float.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  SetDlgItemText(dialog, id, text);
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores the pointer; messages that arrive earlier must not touch it.
  auto* run = reinterpret_cast<EditorRun*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      run = reinterpret_cast<EditorRun*>(lParam);
      for (size_t i = 0; i < run->fields.size(); ++i) {
        SetDlgItemText(dialog, IDC_DSP_FIRST_LABEL + static_cast<int>(i), run->fields[i].label);
        ShowValue(dialog, IDC_DSP_FIRST_FIELD + static_cast<int>(i), run->fields[i].get());
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        for (size_t i = 0; i < run->fields.size(); ++i) {
          char text[64] = {};
          GetDlgItemText(dialog, IDC_DSP_FIRST_FIELD + static_cast<int>(i), text, sizeof text);
          char* end = nullptr;
          // Parsing stops at the first character that cannot belong to a number: "3.5 dB" gives
          // 3.5, while an empty field leaves end equal to text.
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
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Runs one editor: 1 OK, 2 Cancel, -1 when the dialog could not be shown.
int RunEditor(LONG id, const char* caption, EditorRun& run) {
  // The template must be registered first, since DialogBoxParam looks it up by this number.
  RegisterEditorTemplate(id, caption, run.fields.size());
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(id), nullptr, EditorProc,
                                   reinterpret_cast<LPARAM>(&run));
  if (r == IDOK) return 1;
  if (r == IDCANCEL) return 2;
  // Covers both failure results of DialogBoxParam, 0 and -1.
  return -1;
}

// Both lambdas hold the accessor and name as plain pointers, so the context's accessor must
// survive the dialog.
EditorField DehisserField(TDspParamAccessor* a, const char* label, const char* name) {
  return {label, [a, name] { return a->DspGetDehisserParam(name); }, [a, name](float v) { a->DspSetDehisserParam(name, v); }};
}
EditorField FilterField(TDspParamAccessor* a, const char* label, LONG id) {
  return {label, [a, id] { return a->DspGetFftFilterParamById(id); },
          [a, id](float v) { a->DspSetFftFilterParamById(id, v, 0); }};
}

}  // namespace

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


