// The about box of the editor: the program's name and version, what it is
// and the outside libraries it is built on, closed with OK; and the memory
// survey: the bytes of every memory class, the open files and the drives,
// after the open projects' records have been checked.
#pragma once

#include <string>

#include "host/base/Types.h"

enum : int {
  IDD_ABOUT = 1545,
  IDC_ABOUT_NAME = 1546,
  IDC_ABOUT_VERSION = 1547,
  IDD_MEMORY_SURVEY = 143,
  IDC_SURVEY_WRITE_LOG = 145,
  IDC_SURVEY_SUM = 217,
  IDC_SURVEY_OPEN_FILES = 221,
  IDC_SURVEY_DRIVES = 226,
  IDD_SYSTEM_INFORMATION = 1544,
  IDC_SYSINFO_PROGRAM_MEMORY = 217,
  IDC_SYSINFO_OPEN_FILES = 221,
  IDC_SYSINFO_SYSTEM_MEMORY = 222,
  IDC_SYSINFO_TIME = 223,
  IDC_SYSINFO_DRIVES = 226,
  IDC_SYSINFO_SYSTEM = 322,
};

// Runs the about box modally over the main frame; returns when it is closed.
void ShowAbout();
// The dialog's window while it is up (null otherwise).
HWND GetAboutWindow();

// Runs the memory survey modally; OK keeps its "Write Log File" choice (the
// Space keys of project views are logged to the crash log while it is set).
void ShowMemorySurvey();
HWND GetMemorySurveyWindow();
// The program memory: every class's bytes and the disk cache's blocks.
LONGLONG ProgramMemoryBytes();

// The system information dialog: the time, the open files, the free system
// memory, the program's own memory, the drives with their free space and
// the operating system; "C&ontinue" closes it.
void ShowSystemInformation();
// The dialog's window while it is up (null otherwise).
HWND GetSystemInformationWindow();
// The operating-system line of the dialog for a version record.
std::string OperatingSystemText(DWORD platform, DWORD major, DWORD minor, DWORD build);
