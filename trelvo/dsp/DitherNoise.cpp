/*
 * Fills the shared noise table from the stored dither kind and depth, and runs the dialog that
 * edits those two settings. The settings are the only link between the halves: OK writes them
 * first and then rebuilds the table from them, so a change made elsewhere reaches the table only
 * after another call of BuildDitherNoiseTable.
 */
#include "trelvo/dsp/DitherNoise.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/user/Dialog.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "trelvo/app/PlaybackResources.h"
#include "trelvo/settings/ProgramSettings.h"

float g_DitherNoise[kDitherNoiseCount] = {};

namespace {
// Draws of the range 0..32767 of the C library's generator.
LONG Rand15() { return std::rand() & 0x7FFF; }
}  // namespace

void BuildDitherNoiseTable() {
  const LONG kind = g_Settings.DitherFlags;
  if (kind == DITHER_NONE) {
    for (float& v : g_DitherNoise) v = 0.0f;
    return;
  }
  if (kind != DITHER_RECTANGULAR && kind != DITHER_TRIANGULAR) return;
  // The table counts 256 units to a step, and a draw spans about 32768 values. Depth 0 gives a =
  // 1/128, so values run from -128 to just under 128, one step; depth 1 doubles that to two.
  const float a = static_cast<float>(std::pow(2.0, static_cast<double>(g_Settings.DitherBits)) / 128.0);
  double sum = 0.0;
  for (float& v : g_DitherNoise) {
    if (kind == DITHER_RECTANGULAR) {
      v = static_cast<float>(Rand15() - 16384) * a;
    } else {
      const float r1 = static_cast<float>(Rand15());
      // The sum of two draws spans twice the range of one, so the factor 0.5 keeps the same peaks
      // as the rectangular kind.
      v = (r1 + static_cast<float>(Rand15()) - 32768.0f) * a * 0.5f;
    }
    sum += v;
  }
  const float mean = static_cast<float>(sum * (1.0 / kDitherNoiseCount));
  for (float& v : g_DitherNoise) v -= mean;
}

float CDither::ParseDepth(const char* text) {
  // At most ten characters count, and the eleventh byte stays zero as the terminator. Null becomes
  // an empty text, for which strtod leaves end at cut, giving 0; "20" is held to 16.
  char cut[11] = {};
  if (text)
    for (int i = 0; i < 10 && text[i]; ++i) cut[i] = text[i];
  char* end = nullptr;
  double d = std::strtod(cut, &end);
  if (end == cut || d != d || d < 0.0) return 0.0f;
  if (d > 16.0) return 16.0f;
  return static_cast<float>(d);
}

INT_PTR CDither::DoModal() {
  EnsurePlaybackResources();
  return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD), parent_, DialogProc, reinterpret_cast<LPARAM>(this));
}

void CDither::ShowSettings(HWND dialog) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(g_Settings.DitherBits));
  SetDlgItemText(dialog, IDC_DEPTH, text);
  const LONG kind = g_Settings.DitherFlags;
  CheckDlgButton(dialog, IDC_NO_DITHER, kind == DITHER_NONE ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_RECTANGULAR, kind == DITHER_RECTANGULAR ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_TRIANGULAR, kind == DITHER_TRIANGULAR ? BST_CHECKED : BST_UNCHECKED);
}

void CDither::OnOK(HWND dialog) {
  char text[11] = {};
  GetDlgItemText(dialog, IDC_DEPTH, text, sizeof text);
  g_Settings.DitherBits = ParseDepth(text);
  // With no button checked, as after an unknown stored kind, the kind stays unchanged.
  if (IsDlgButtonChecked(dialog, IDC_NO_DITHER) == BST_CHECKED) g_Settings.DitherFlags = DITHER_NONE;
  if (IsDlgButtonChecked(dialog, IDC_RECTANGULAR) == BST_CHECKED) g_Settings.DitherFlags = DITHER_RECTANGULAR;
  if (IsDlgButtonChecked(dialog, IDC_TRIANGULAR) == BST_CHECKED) g_Settings.DitherFlags = DITHER_TRIANGULAR;
  BuildDitherNoiseTable();
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK CDither::DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the object, hence the checks below.
  auto* self = reinterpret_cast<CDither*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      reinterpret_cast<CDither*>(lParam)->ShowSettings(dialog);
      return TRUE;
    case WM_PAINT: {
      // Every paint shows the stored settings again.
      if (self) self->ShowSettings(dialog);
      PAINTSTRUCT ps;
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (self) self->OnOK(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
