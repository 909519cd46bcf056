#include "trelvo/app/WaveformGenerator.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double Shape(LONG shape, double phase, std::minstd_rand& noise) {
  switch (shape) {
    case WAVEFORM_SQUARE: return phase < 0.5 ? 1.0 : -1.0;
    case WAVEFORM_SAWTOOTH: return 2.0 * phase - 1.0;
    case WAVEFORM_NOISE: return std::uniform_real_distribution<double>(-1.0, 1.0)(noise);
    default: return std::sin(2.0 * kPi * phase);
  }
}

enum : int {
  IDD_WAVEFORM = 2173,
  IDC_WF_SINE = 1000,
  IDC_WF_SQUARE = 1001,
  IDC_WF_SAW = 1002,
  IDC_WF_NOISE = 1003,
  IDC_WF_FREQUENCY = 1004,
  IDC_WF_MILLIS = 1005,
  IDC_WF_PERCENT = 1006,
};

WaveformRequest gLast;

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE, edit = ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | tab;
    host::DialogResource d =
        host::MakeDialogResource(IDD_WAVEFORM, "Waveform Generator", host::kModalDialogStyle, 200, 132);
    d.items.push_back({"BUTTON", "S&ine", IDC_WF_SINE, 10, 8, 80, 12, BS_AUTORADIOBUTTON | WS_GROUP | tab});
    d.items.push_back({"BUTTON", "S&quare", IDC_WF_SQUARE, 10, 22, 80, 12, BS_AUTORADIOBUTTON | tab});
    d.items.push_back({"BUTTON", "Saw&tooth", IDC_WF_SAW, 10, 36, 80, 12, BS_AUTORADIOBUTTON | tab});
    d.items.push_back({"BUTTON", "White &Noise", IDC_WF_NOISE, 10, 50, 80, 12, BS_AUTORADIOBUTTON | tab});
    d.items.push_back({"STATIC", "Frequency (Hz):", -1, 100, 10, 56, 10, SS_LEFT | WS_VISIBLE | WS_GROUP});
    d.items.push_back({"EDIT", "", IDC_WF_FREQUENCY, 158, 8, 34, 13, edit});
    d.items.push_back({"STATIC", "Length (ms):", -1, 100, 28, 56, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_WF_MILLIS, 158, 26, 34, 13, edit});
    d.items.push_back({"STATIC", "Level (%):", -1, 100, 46, 56, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_WF_PERCENT, 158, 44, 34, 13, edit});
    d.items.push_back({"BUTTON", "&OK", IDOK, 40, 106, 54, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 106, 106, 54, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, d);
  });
}

INT_PTR CALLBACK WaveformProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      const auto* r = reinterpret_cast<const WaveformRequest*>(lParam);
      CheckDlgButton(dialog, IDC_WF_SINE + r->wr_Shape, BST_CHECKED);
      SetDlgItemInt(dialog, IDC_WF_FREQUENCY, static_cast<UINT>(r->wr_Frequency), FALSE);
      SetDlgItemInt(dialog, IDC_WF_MILLIS, static_cast<UINT>(r->wr_Millis), FALSE);
      SetDlgItemInt(dialog, IDC_WF_PERCENT, static_cast<UINT>(r->wr_Percent), FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* r = reinterpret_cast<WaveformRequest*>(GetWindowLongPtr(dialog, DWLP_USER));
        for (LONG s = WAVEFORM_SINE; s <= WAVEFORM_NOISE; ++s)
          if (IsDlgButtonChecked(dialog, IDC_WF_SINE + s) == BST_CHECKED) r->wr_Shape = s;
        BOOL ok = FALSE;
        const UINT f = GetDlgItemInt(dialog, IDC_WF_FREQUENCY, &ok, FALSE);
        if (ok) r->wr_Frequency = static_cast<LONG>(f);
        const UINT ms = GetDlgItemInt(dialog, IDC_WF_MILLIS, &ok, FALSE);
        if (ok) r->wr_Millis = static_cast<LONG>(ms);
        const UINT pc = GetDlgItemInt(dialog, IDC_WF_PERCENT, &ok, FALSE);
        if (ok) r->wr_Percent = static_cast<LONG>(pc);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

ProjektInfo* GenerateWaveform(const WaveformRequest& r) {
  if (r.wr_Rate < 8000 || r.wr_Rate > 384000 || r.wr_Frequency < 1 || r.wr_Frequency > r.wr_Rate / 2 ||
      r.wr_Millis < 1 || r.wr_Millis > 600000 || r.wr_Percent < 1 || r.wr_Percent > 100)
    return nullptr;
  const LONG frames = static_cast<LONG>(static_cast<LONGLONG>(r.wr_Millis) * r.wr_Rate / 1000);
  if (frames < 1) return nullptr;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = r.wr_Rate;
  params.pp_Sample.sp_Length = frames;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  params.pp_Tempo = 120.0;
  params.pp_Resolution = 384;
  for (int n = 1; n < 10000; ++n) {
    std::snprintf(params.pp_Name, sizeof params.pp_Name, "Generator%d", n);
    if (!FindProject(params.pp_Name, FIND_WAVE, 0, nullptr)) break;
  }
  ProjektInfo* p = CreateProjekt(&params);
  if (!p) return nullptr;
  p->pi_Rate = r.wr_Rate;
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  VPointer* w = si ? CreatePointer(si, 0, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0) : nullptr;
  if (!w) {
    DeleteProjekt(p);
    return nullptr;
  }
  std::minstd_rand noise(12345);
  const double amplitude = 32767.0 * r.wr_Percent / 100.0;
  for (LONG i = 0; i < frames; ++i) {
    const double cycles = static_cast<double>(i) * r.wr_Frequency / r.wr_Rate;
    const float v = static_cast<float>(std::nearbyint(amplitude * Shape(r.wr_Shape, cycles - std::floor(cycles), noise)));
    WriteSample(w, v);
    WriteSample(w, v);
  }
  FreeVPointer(w, __FILE__, __LINE__);
  p->pi_Length = frames;
  BuildProjectSubSamples(p, 0, frames);
  return p;
}

int WaveformGeneratorDialog() {
  RegisterTemplate();
  WaveformRequest r = gLast;
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_WAVEFORM), GetMainFrameWindow(), WaveformProc,
                     reinterpret_cast<LPARAM>(&r)) != IDOK)
    return 0;
  ProjektInfo* p = GenerateWaveform(r);
  if (!p) {
    MessageBoxText("The frequency, length or level is out of range.", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  gLast = r;
  CreateProjectWindow(p);
  return 1;
}
