#include "trelvo/settings/AboutDialog.h"

#include <mutex>
#include <string>

#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"

namespace {

constexpr UINT kProgramTitleText = 179;
HWND gAbout = nullptr;

host::DialogResource AboutTemplate() {
  host::DialogResource d = host::MakeDialogResource(IDD_ABOUT, "About", host::kModalDialogStyle, 236, 132);
  d.items = {
      {"STATIC", "", IDC_ABOUT_NAME, 10, 10, 216, 10, SS_LEFT | WS_VISIBLE},
      {"STATIC", "Version 4", IDC_ABOUT_VERSION, 10, 22, 216, 10, SS_LEFT | WS_VISIBLE},
      {"STATIC", "Audio editor and multitrack hard-disk recorder", -1, 10, 38, 216, 10, SS_LEFT | WS_VISIBLE},
      {"STATIC",
       "Fonts through FreeType and Fontconfig; audio and video codecs through FFmpeg; MPEG audio through LAME, "
       "mpg123 and TwoLAME; FFT and filters through FFTW; CD audio through libcdio; internet through libcurl.",
       -1, 10, 54, 216, 44, SS_LEFT | WS_VISIBLE},
      {"BUTTON", "OK", IDOK, 93, 108, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
  };
  return d;
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      gAbout = dialog;
      const char* title = LoadResString(kProgramTitleText, static_cast<const char*>(nullptr));
      if (title && *title) {
        SetDlgItemText(dialog, IDC_ABOUT_NAME, title);
        SetWindowText(dialog, (std::string("About ") + title).c_str());
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY: gAbout = nullptr; return FALSE;
    default: return FALSE;
  }
}

}  // namespace

void ShowAbout() {
  static std::once_flag once;
  std::call_once(once, [] { host::RegisterDialog(nullptr, AboutTemplate()); });
  DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_ABOUT), GetMainFrameWindow(), AboutProc, 0);
  gAbout = nullptr;
}

HWND GetAboutWindow() { return gAbout; }
