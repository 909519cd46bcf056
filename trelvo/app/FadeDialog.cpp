// The fade dialog of the processing commands: fade in or fade out over the
// range, linear.
#include <mutex>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/SampleProcessing.h"

namespace {

enum : int { IDD_FADE = 2172, IDC_FADE_IN = 1000, IDC_FADE_OUT = 1001, IDC_FADE_PROMPT = 1002 };

// The choice of the last fade, offered again (within a run).
int gLastFadeOut = 0;

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_FADE, "Fade In/Out", host::kModalDialogStyle, 170, 84);
    d.items.push_back({"STATIC", "Linear fade over the marked range:", IDC_FADE_PROMPT, 8, 8, 154, 10,
                       SS_LEFT | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Fade &In", IDC_FADE_IN, 16, 24, 70, 12, BS_AUTORADIOBUTTON | WS_GROUP | tab});
    d.items.push_back({"BUTTON", "Fade &Out", IDC_FADE_OUT, 16, 40, 70, 12, BS_AUTORADIOBUTTON | tab});
    d.items.push_back({"BUTTON", "&OK", IDOK, 26, 62, 54, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 90, 62, 54, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, d);
  });
}

INT_PTR CALLBACK FadeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      CheckDlgButton(dialog, gLastFadeOut ? IDC_FADE_OUT : IDC_FADE_IN, BST_CHECKED);
      SetFocus(GetDlgItem(dialog, gLastFadeOut ? IDC_FADE_OUT : IDC_FADE_IN));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        *reinterpret_cast<int*>(GetWindowLongPtr(dialog, DWLP_USER)) =
            IsDlgButtonChecked(dialog, IDC_FADE_OUT) == BST_CHECKED ? 1 : 0;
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

int FadeDialog(ProjektInfo* project) {
  if (!project) return 0;
  RegisterTemplate();
  int fadeOut = gLastFadeOut;
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_FADE), GetMainFrameWindow(), FadeProc,
                     reinterpret_cast<LPARAM>(&fadeOut)) != IDOK)
    return 0;
  gLastFadeOut = fadeOut;
  return FadeRange(project, fadeOut);
}
