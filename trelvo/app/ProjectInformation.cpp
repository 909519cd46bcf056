/*
 * Shows one project record in a modal dialog and writes a single flag of it back on OK.
 * RunProjectInformation hands the record over as the dialog's init parameter, and DialogProc keeps
 * the pointer in the window's DWLP_USER slot for later messages, so the record must stay alive
 * until the dialog ends.
 */
#include "trelvo/app/ProjectInformation.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "host/kernel/Paths.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

void RegisterTemplate() {
  constexpr DWORD kText = SS_LEFT | WS_VISIBLE;
  host::DialogResource d =
      host::MakeDialogResource(IDD_PROJECT_INFORMATION, "Project Information", host::kModalDialogStyle, 300, 110);
  d.items = {
      {"STATIC", "File:", -1, 7, 9, 50, 9, kText},
      {"STATIC", "", IDC_INFO_FILE, 60, 9, 233, 18, kText},
      {"STATIC", "Kind:", -1, 7, 30, 50, 9, kText},
      {"STATIC", "", IDC_INFO_KIND, 60, 30, 233, 9, kText},
      {"STATIC", "Format:", -1, 7, 43, 50, 9, kText},
      {"STATIC", "", IDC_INFO_FORMAT, 60, 43, 233, 9, kText},
      {"STATIC", "Length:", -1, 7, 56, 50, 9, kText},
      {"STATIC", "", IDC_INFO_LENGTH, 60, 56, 233, 9, kText},
      {"BUTTON", "&Read only", IDC_INFO_READ_ONLY, 7, 72, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
      {"BUTTON", "&OK", IDOK, 180, 90, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
      {"BUTTON", "&Cancel", IDCANCEL, 239, 90, 54, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
  };
  host::RegisterDialog(nullptr, d);
}

// The type is tested first, so SI_FILE only tells the two wave kinds apart.
const char* KindText(const ProjektInfo* p) {
  if (p->pi_Type == PROJECT_VIP) return "Virtual project (VIP)";
  return (p->pi_Flags & SI_FILE) ? "Hard-disk wave project" : "RAM wave project";
}

void Fill(HWND dialog, ProjektInfo* p) {
  // GetProjectFilePath copies with a bound of MAX_PATH, so this buffer must not be smaller.
  char path[MAX_PATH];
  GetProjectFilePath(p, path);
  SetDlgItemText(dialog, IDC_INFO_FILE, host::DisplayPath(path).c_str());
  SetDlgItemText(dialog, IDC_INFO_KIND, KindText(p));
  char format[96];
  if (p->pi_Type == PROJECT_VIP) {
    // For a VIP, pi_Mode is taken as the track count.
    const long tracks = p->pi_Mode;
    std::snprintf(format, sizeof format, "%ld Hz, %ld %s", static_cast<long>(p->pi_Rate), tracks,
                  tracks == 1 ? "track" : "tracks");
  } else {
    // An interleaved stereo record holds two channels.
    long channels = 0;
    // Any si_Channels value other than 2 counts as one channel: a stereo record followed by a mono
    // one gives 3.
    for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si))
      channels += si->si_Channels == 2 ? 2 : 1;
    std::snprintf(format, sizeof format, "%ld Hz, %ld %s", static_cast<long>(p->pi_Rate), channels,
                  channels == 1 ? "channel" : "channels");
  }
  SetDlgItemText(dialog, IDC_INFO_FORMAT, format);
  char time[64];
  FormatMilliseconds(p, p->pi_Length, time, 1);
  const std::string length = std::to_string(p->pi_Length) + " samples (" + time + ")";
  SetDlgItemText(dialog, IDC_INFO_LENGTH, length.c_str());
  CheckDlgButton(dialog, IDC_INFO_READ_ONLY, (p->pi_Status & PS_READ_ONLY) ? BST_CHECKED : BST_UNCHECKED);
  // A VIP's box still shows its PS_READ_ONLY bit, but greyed; the OK branch repeats this type test
  // and leaves a VIP's bit alone.
  EnableWindow(GetDlgItem(dialog, IDC_INFO_READ_ONLY), p->pi_Type == PROJECT_WAVE);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that come before WM_INITDIALOG has filled the slot, hence the null test
  // under IDOK.
  auto* p = reinterpret_cast<ProjektInfo*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      // The record comes from lParam here because p was read before the slot was set.
      Fill(dialog, reinterpret_cast<ProjektInfo*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (p && p->pi_Type == PROJECT_WAVE) {
          if (IsDlgButtonChecked(dialog, IDC_INFO_READ_ONLY) == BST_CHECKED)
            p->pi_Status |= PS_READ_ONLY;
          else
            p->pi_Status &= ~static_cast<DWORD>(PS_READ_ONLY);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Esc and the close box also arrive as IDCANCEL, so those ways out leave the flag unchanged
      // too.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR RunProjectInformation(ProjektInfo* project) {
  // The same value DialogBoxParam returns on failure, so a caller handles both cases alike.
  if (!project) return -1;
  static std::once_flag once;
  // The template must be registered before DialogBoxParam looks it up by its id; later calls skip
  // this step.
  std::call_once(once, RegisterTemplate);
  return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PROJECT_INFORMATION), GetMainFrameWindow(), DialogProc,
                        reinterpret_cast<LPARAM>(project));
}
