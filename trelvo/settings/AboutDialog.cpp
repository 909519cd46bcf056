#include "trelvo/settings/AboutDialog.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "host/base/Format.h"
#include "host/kernel/Files.h"
#include "host/kernel/Memory.h"
#include "host/kernel/System.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PartFiles.h"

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

HWND gSystemInformation = nullptr;

host::DialogResource SystemInformationTemplate() {
  host::DialogResource d =
      host::MakeDialogResource(IDD_SYSTEM_INFORMATION, "SystemInformation", host::kModalDialogStyle, 220, 170);
  const DWORD label = SS_LEFT | WS_VISIBLE, value = SS_LEFT | WS_VISIBLE;
  d.items = {
      {"STATIC", "Date / Time:", -1, 8, 8, 60, 9, label},
      {"STATIC", "", IDC_SYSINFO_TIME, 72, 8, 140, 9, value},
      {"STATIC", "Open files:", -1, 8, 20, 60, 9, label},
      {"STATIC", "", IDC_SYSINFO_OPEN_FILES, 72, 20, 140, 9, value},
      {"STATIC", "System memory:", -1, 8, 32, 60, 9, label},
      {"STATIC", "", IDC_SYSINFO_SYSTEM_MEMORY, 72, 32, 140, 9, value},
      {"STATIC", "Trelvo:", -1, 8, 44, 60, 9, label},
      {"STATIC", "", IDC_SYSINFO_PROGRAM_MEMORY, 72, 44, 140, 9, value},
      {"STATIC", "Number of tasks:", 292, 8, 56, 60, 9, SS_LEFT},
      {"STATIC", "", 224, 72, 56, 140, 9, SS_LEFT},
      {"STATIC", "Resources:", 293, 8, 56, 60, 9, SS_LEFT},
      {"STATIC", "", 225, 72, 56, 140, 9, SS_LEFT},
      {"LISTBOX", "", IDC_SYSINFO_DRIVES, 8, 58, 204, 62, LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_VISIBLE},
      {"STATIC", "", IDC_SYSINFO_SYSTEM, 8, 126, 204, 9, value},
      {"BUTTON", "C&ontinue", IDOK, 85, 146, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
  };
  return d;
}

std::string ByteSize(LONGLONG bytes) {
  char text[64];
  return FormatByteSize(bytes, text);
}

void FillSystemInformation(HWND dialog) {
  const std::time_t now = std::time(nullptr);
  char when[64] = "";
  if (const char* c = std::ctime(&now)) {
    std::snprintf(when, sizeof when, "%s", c);
    if (char* nl = std::strchr(when, '\n')) *nl = '\0';
  }
  SetDlgItemText(dialog, IDC_SYSINFO_TIME, when);
  char files[64];
  SetDlgItemText(dialog, IDC_SYSINFO_OPEN_FILES, FormatSampleCount(GetOpenFilesCount(), files));
  MEMORYSTATUS memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatus(&memory);
  SetDlgItemText(dialog, IDC_SYSINFO_SYSTEM_MEMORY, ByteSize(memory.dwAvailPageFile).c_str());
  SetDlgItemText(dialog, IDC_SYSINFO_PROGRAM_MEMORY, ByteSize(ProgramMemoryBytes()).c_str());
  // The drives from C to N that are there, with their free space.
  const DWORD drives = GetLogicalDrives();
  for (char c = 'C'; c <= 'N'; ++c) {
    if (!(drives & (1u << (c - 'A')))) continue;
    const std::string root = host::Format("%c:\\", c);
    if (GetDriveType(root.c_str()) == DRIVE_NO_ROOT_DIR) continue;
    std::string line = host::Format("%c: ", c) + ByteSize(static_cast<LONGLONG>(GetFreeDiskSpace(root.c_str())));
    if (IsCdDrive(c - 'A')) line += " (CD-ROM)";
    SendDlgItemMessage(dialog, IDC_SYSINFO_DRIVES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  OSVERSIONINFO v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (GetVersionEx(&v))
    SetDlgItemText(dialog, IDC_SYSINFO_SYSTEM,
                   OperatingSystemText(v.dwPlatformId, v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber).c_str());
}

INT_PTR CALLBACK SystemInformationProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      gSystemInformation = dialog;
      FillSystemInformation(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY: gSystemInformation = nullptr; return FALSE;
    default: return FALSE;
  }
}

}  // namespace

LONGLONG ProgramMemoryBytes() {
  LONGLONG bytes = 0;
  for (int i = 0; i < kMemTypeCount; ++i) bytes += GetMemTypeCount(i);
  return bytes + static_cast<LONGLONG>(kCacheBlockBytes + 32) * GetCacheStatistics().blocks;
}

std::string OperatingSystemText(DWORD platform, DWORD major, DWORD minor, DWORD build) {
  const DWORD b = build & 0xFFFF;
  switch (platform) {
    case VER_PLATFORM_WIN32s: return host::Format("Microsoft Win32s %lu.%lu (Build %lu)", static_cast<unsigned long>(major), static_cast<unsigned long>(minor), static_cast<unsigned long>(b));
    case VER_PLATFORM_WIN32_WINDOWS:
      return host::Format("Microsoft Windows %s %lu.%lu (Build %lu)", major > 3 && minor != 0 ? "98" : "95",
                          static_cast<unsigned long>(major), static_cast<unsigned long>(minor), static_cast<unsigned long>(b));
    default:
      return host::Format("Microsoft Windows NT %lu.%lu (Build %lu)", static_cast<unsigned long>(major),
                          static_cast<unsigned long>(minor), static_cast<unsigned long>(b));
  }
}

void ShowSystemInformation() {
  static std::once_flag once;
  std::call_once(once, [] { host::RegisterDialog(nullptr, SystemInformationTemplate()); });
  DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SYSTEM_INFORMATION), GetMainFrameWindow(), SystemInformationProc, 0);
  gSystemInformation = nullptr;
}

HWND GetSystemInformationWindow() { return gSystemInformation; }

void ShowAbout() {
  static std::once_flag once;
  std::call_once(once, [] { host::RegisterDialog(nullptr, AboutTemplate()); });
  DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_ABOUT), GetMainFrameWindow(), AboutProc, 0);
  gAbout = nullptr;
}

HWND GetAboutWindow() { return gAbout; }
