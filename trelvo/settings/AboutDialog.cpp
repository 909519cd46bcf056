/*
 * Builds three dialog templates in memory and runs them modally: the about box, a memory survey
 * and a system information page. Each Show function hands RunModal its own once flag, template
 * builder, dialog procedure and window variable, and returns after the dialog has closed. The
 * procedures fill the controls in WM_INITDIALOG, so the figures are a snapshot from the moment of
 * opening. The window variables hold a handle from WM_INITDIALOG to WM_DESTROY, which the Get
 * functions report. The survey also writes back: OK stores its check box in g_DerivedOptions.
 */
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
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/settings/ProjectChecks.h"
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

// OK and Cancel end the dialog with their id.
INT_PTR EndOnOkOrCancel(HWND dialog, WPARAM wParam) {
  // The low word of wParam is the control id; the high word carries a notification code and must
  // be left out of the comparison. Any other id returns FALSE and the dialog stays open.
  if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
  EndDialog(dialog, LOWORD(wParam));
  return TRUE;
}

// Runs one of these dialogs modally over the main frame, its template
// registered on first use; `window` is cleared once it is closed.
void RunModal(std::once_flag& once, host::DialogResource (*make)(), int id, DLGPROC proc, HWND& window) {
  // The flag has to belong to one template. If two dialogs shared a flag, the second would not be
  // registered and could not be found by its id.
  std::call_once(once, [make] { host::RegisterDialog(nullptr, make()); });
  DialogBoxParam(nullptr, MAKEINTRESOURCE(id), GetMainFrameWindow(), proc, 0);
  window = nullptr;
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      gAbout = dialog;
      const char* title = LoadResString(kProgramTitleText, static_cast<const char*>(nullptr));
      // With a missing or empty title the name field stays blank and the caption stays the
      // template's plain "About".
      if (title && *title) {
        SetDlgItemText(dialog, IDC_ABOUT_NAME, title);
        SetWindowText(dialog, (std::string("About ") + title).c_str());
      }
      return TRUE;
    }
    case WM_COMMAND:
      return EndOnOkOrCancel(dialog, wParam);
    case WM_DESTROY: gAbout = nullptr; return FALSE;
    default: return FALSE;
  }
}

// The fields of the memory survey: control, label and the memory classes it
// adds up (first to last).
struct SurveyField {
  int id;
  const char* label;
  int first, last;
  int second = -1;  // a further class (the DSP field's two)
};
// The order here is the order on screen, left column first. Each id must be unique, since
// SurveyProc uses it to find the value field. Equal first and last values mean a single class.
const SurveyField kSurveyFields[] = {
    {206, "Base", 0, 0},       {207, "PLE", 1, 1},        {209, "PLE Pool", 2, 2},   {218, "BE", 3, 3},
    {219, "BE POOL", 4, 4},    {208, "PE", 5, 5},         {213, "Pages", 6, 6},      {211, "PI", 7, 7},
    {210, "SI", 8, 8},         {220, "FSI", 9, 9},        {212, "Pointer", 10, 10},  {214, "Blocks", 11, 11},
    {215, "Tempor\xe4r", 12, 12}, {216, "Buffer", 13, 13}, {223, "wHdr/inst", 14, 14}, {227, "RLE", 19, 19},
    {228, "RLE Pool", 20, 20}, {230, "DSP", 24, 24, 26},  {229, "Others", 15, 18},
};
// Rows in one column: of the 19 fields, 0 to 10 go to the left and 11 to 18 to the right.
constexpr int kSurveyRows = 11;
HWND gSurvey = nullptr;

// Adds the inclusive range first to last, then the single further class if there is one: "DSP" is
// class 24 plus class 26.
LONGLONG SurveyBytes(const SurveyField& f) {
  LONGLONG sum = 0;
  for (int c = f.first; c <= f.last; ++c) sum += GetMemTypeCount(c);
  if (f.second >= 0) sum += GetMemTypeCount(f.second);
  // "Others" also holds every class behind the RLE pool.
  if (f.id == 229)
    for (int c = 21; c <= 34; ++c) sum += GetMemTypeCount(c);
  return sum;
}

host::DialogResource SurveyTemplate() {
  host::DialogResource d = host::MakeDialogResource(IDD_MEMORY_SURVEY, "Memory Survey", host::kModalDialogStyle, 316, 196);
  int i = 0;
  for (const SurveyField& f : kSurveyFields) {
    const short x = i < kSurveyRows ? 7 : 162;
    // Field 12, for example, lands at x = 162 and y = 7 + 13 * 1 = 20.
    const short y = static_cast<short>(7 + 13 * (i % kSurveyRows));
    d.items.push_back({"STATIC", f.label, -1, x, y, 50, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"STATIC", "", f.id, static_cast<short>(x + 52), y, 90, 10, SS_RIGHT | WS_VISIBLE});
    ++i;
  }
  // After the loop i is the number of fields, so the sum takes row 19 % 11 = 8 of the right
  // column, y = 111, and the open files follow at 124. This works for 11 to 21 fields; with 22 the
  // remainder is 0 and the sum would cover the first row of the right column.
  const short sumY = static_cast<short>(7 + 13 * (i % kSurveyRows));
  d.items.push_back({"STATIC", "Summe", -1, 162, sumY, 50, 10, SS_LEFT | WS_VISIBLE});
  d.items.push_back({"STATIC", "", IDC_SURVEY_SUM, 214, sumY, 90, 10, SS_RIGHT | WS_VISIBLE});
  d.items.push_back({"STATIC", "Open Files:", -1, 162, static_cast<short>(sumY + 13), 50, 10, SS_LEFT | WS_VISIBLE});
  d.items.push_back({"STATIC", "", IDC_SURVEY_OPEN_FILES, 214, static_cast<short>(sumY + 13), 90, 10, SS_RIGHT | WS_VISIBLE});
  d.items.push_back({"LISTBOX", "", IDC_SURVEY_DRIVES, 7, 153, 148, 36, LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_VISIBLE});
  d.items.push_back({"BUTTON", "Write Log File", IDC_SURVEY_WRITE_LOG, 162, 155, 90, 12,
                     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE});
  d.items.push_back({"BUTTON", "OK", IDOK, 254, 175, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
  d.items.push_back({"BUTTON", "Cancel", IDCANCEL, 198, 175, 50, 14, WS_TABSTOP | WS_VISIBLE});
  return d;
}

// "C: 12.3 GB" for every drive from C to N that answers, " (CD-ROM)" added
// for CD drives.
void FillDriveList(HWND list) {
  for (char letter = 'C'; letter <= 'N'; ++letter) {
    const char root[4] = {letter, ':', '\\', '\0'};
    if (GetDriveType(root) == DRIVE_NO_ROOT_DIR) continue;
    ULARGE_INTEGER free{};
    // A drive can exist and still report no size, such as a CD drive without a disc; it gets no
    // line.
    if (!GetDiskFreeSpaceEx(root, &free, nullptr, nullptr)) continue;
    char size[64];
    std::string line = std::string(1, letter) + ": " + FormatByteSize(static_cast<LONGLONG>(free.QuadPart), size);
    // The drive number counts from A as 0, so C is passed as 2.
    if (IsCdDrive(letter - 'A')) line += " (CD-ROM)";
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
}

INT_PTR CALLBACK SurveyProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      gSurvey = dialog;
      char text[64];
      for (const SurveyField& f : kSurveyFields)
        SetDlgItemText(dialog, f.id, FormatSampleCount(static_cast<LONG>(SurveyBytes(f)), text));
      // The sum is not added up from the rows above: ProgramMemoryBytes walks the classes itself
      // and also adds the blocks of the disk cache.
      SetDlgItemText(dialog, IDC_SURVEY_SUM, FormatByteSize(ProgramMemoryBytes(), text));
      SetDlgItemText(dialog, IDC_SURVEY_OPEN_FILES, FormatSampleCount(GetOpenFilesCount(), text));
      FillDriveList(GetDlgItem(dialog, IDC_SURVEY_DRIVES));
      CheckDlgButton(dialog, IDC_SURVEY_WRITE_LOG, (g_DerivedOptions & OPTION_SPACE_TRACE) ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // The check box is read while the dialog still exists, before EndOnOkOrCancel ends it.
        // Just the one option bit changes, and Cancel skips this block, so the option keeps its
        // earlier value.
        if (IsDlgButtonChecked(dialog, IDC_SURVEY_WRITE_LOG) == BST_CHECKED)
          g_DerivedOptions |= OPTION_SPACE_TRACE;
        else
          g_DerivedOptions &= ~static_cast<DWORD>(OPTION_SPACE_TRACE);
      }
      return EndOnOkOrCancel(dialog, wParam);
    case WM_DESTROY: gSurvey = nullptr; return FALSE;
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

// The returned string is a copy, so it stays valid after the local buffer is gone and can be
// joined to other text.
std::string ByteSize(LONGLONG bytes) {
  char text[64];
  return FormatByteSize(bytes, text);
}

void FillSystemInformation(HWND dialog) {
  const std::time_t now = std::time(nullptr);
  char when[64] = "";
  // ctime returns a shared static buffer that ends in a newline, or null on failure. The text is
  // copied first and the newline cut from the copy; on null the field is left empty.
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
  // This row shows the page file space still available, not the installed memory.
  SetDlgItemText(dialog, IDC_SYSINFO_SYSTEM_MEMORY, ByteSize(memory.dwAvailPageFile).c_str());
  SetDlgItemText(dialog, IDC_SYSINFO_PROGRAM_MEMORY, ByteSize(ProgramMemoryBytes()).c_str());
  // The drives from C to N that are there, with their free space.
  const DWORD drives = GetLogicalDrives();
  for (char c = 'C'; c <= 'N'; ++c) {
    // Bit 0 of the mask stands for drive A, so C is tested with 1 << 2 = 4.
    if (!(drives & (1u << (c - 'A')))) continue;
    const std::string root = host::Format("%c:\\", c);
    if (GetDriveType(root.c_str()) == DRIVE_NO_ROOT_DIR) continue;
    // Unlike FillDriveList, this loop skips no drive because of its free space; the result of
    // GetFreeDiskSpace is shown as it comes.
    std::string line = host::Format("%c: ", c) + ByteSize(static_cast<LONGLONG>(GetFreeDiskSpace(root.c_str())));
    if (IsCdDrive(c - 'A')) line += " (CD-ROM)";
    SendDlgItemMessage(dialog, IDC_SYSINFO_DRIVES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  OSVERSIONINFO v{};
  // GetVersionEx requires the structure size to be set beforehand. If the call fails, the system
  // line stays empty.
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
      return EndOnOkOrCancel(dialog, wParam);
    case WM_DESTROY: gSystemInformation = nullptr; return FALSE;
    default: return FALSE;
  }
}

}  // namespace

LONGLONG ProgramMemoryBytes() {
  LONGLONG sum = 0;
  // Memory classes are numbered 0 to 34. A class added behind them needs a higher bound here and
  // in the "Others" loop of SurveyBytes, or its bytes are missing from the figures.
  for (int c = 0; c < 35; ++c) sum += GetMemTypeCount(c);
  const CacheStatistics cache = GetCacheStatistics();
  // Each cache block counts with its data size plus 32 bytes. The cast comes before the
  // multiplication, so the product is formed in 64 bits.
  return sum + static_cast<LONGLONG>(kCacheBlockBytes + 32) * cache.blocks;
}

void ShowMemorySurvey() {
  // The project records are checked first; their messages come before the survey.
  CheckAllProjects();
  static std::once_flag once;
  RunModal(once, SurveyTemplate, IDD_MEMORY_SURVEY, SurveyProc, gSurvey);
}

// Null unless the survey is open. As ShowMemorySurvey blocks, a handle is seen by code that runs
// while the dialog is up, such as a message handler.
HWND GetMemorySurveyWindow() { return gSurvey; }

std::string OperatingSystemText(DWORD platform, DWORD major, DWORD minor, DWORD build) {
  // Windows 95 and 98 put the version into the high word of the build number. For example 67766446
  // is 0x040A08AE, and the mask leaves 0x08AE = 2222.
  const DWORD b = build & 0xFFFF;
  switch (platform) {
    case VER_PLATFORM_WIN32s: return host::Format("Microsoft Win32s %lu.%lu (Build %lu)", static_cast<unsigned long>(major), static_cast<unsigned long>(minor), static_cast<unsigned long>(b));
    case VER_PLATFORM_WIN32_WINDOWS:
      // Version 4.10 is named "98" and version 4.0 is named "95".
      return host::Format("Microsoft Windows %s %lu.%lu (Build %lu)", major > 3 && minor != 0 ? "98" : "95",
                          static_cast<unsigned long>(major), static_cast<unsigned long>(minor), static_cast<unsigned long>(b));
    // Windows NT and every platform value not listed above get the NT wording.
    default:
      return host::Format("Microsoft Windows NT %lu.%lu (Build %lu)", static_cast<unsigned long>(major),
                          static_cast<unsigned long>(minor), static_cast<unsigned long>(b));
  }
}

void ShowSystemInformation() {
  static std::once_flag once;
  RunModal(once, SystemInformationTemplate, IDD_SYSTEM_INFORMATION, SystemInformationProc, gSystemInformation);
}

HWND GetSystemInformationWindow() { return gSystemInformation; }

void ShowAbout() {
  // The template is registered on the first opening, but AboutProc looks up the title on each
  // opening.
  static std::once_flag once;
  RunModal(once, AboutTemplate, IDD_ABOUT, AboutProc, gAbout);
}

HWND GetAboutWindow() { return gAbout; }
