// The application object: the start-up and shut-down order of the editor,
// its command line, the message pump under the crash guard, keyboard state
// before dispatch, the profile accessors, the shell document types, the
// recent-file names and the modal-state guard.
#pragma once

#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/gdi/Fonts.h"

class CVex4App : public CWinApp {
  DECLARE_DYNAMIC(CVex4App)
 public:
  CVex4App();

  BOOL InitInstance() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL PumpMessage() override;
  BOOL IsIdleMessage(MSG* pMsg) override;
  int ExitInstance() override;
  void AddToRecentFileList(LPCSTR lpszPathName) override;
  void WinHelp(DWORD_PTR dwData, UINT nCmd = 0x0001) override;

  virtual UINT GetIniInt(LPCSTR section, LPCSTR key, int defaultValue);
  virtual DWORD GetIniString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
  virtual CString GetIniCString(LPCSTR section, LPCSTR key, LPCSTR defaultValue);
  virtual BOOL WriteIniInt(LPCSTR section, LPCSTR key, LONG value);
  virtual BOOL WriteIniString(LPCSTR section, LPCSTR key, LPCSTR text);

  // Acts on the command line (step 26 of the start-up): the raw line and
  // its arguments after the program's name. Returns whether a project was
  // opened from it.
  bool ProcessCommandLine(const char* rawLine, const std::vector<CString>& arguments);

  LOGFONT m_userFontDesc{};
  LOGFONT m_savedFontDesc{};
  HFONT m_userFont = nullptr;
  HFONT m_smallFont = nullptr;

  afx_msg void OnAppAbout();
  afx_msg void OnOpenRecent(UINT nID);
  afx_msg void OnNewProjectFile();
  afx_msg void OnOpenProjectFile();
  afx_msg void OnSwitchToEnglish();
  afx_msg void OnSwitchToOwnResources();
  afx_msg void OnCloseProject();
  afx_msg void OnImportRawAudio();
  DECLARE_MESSAGE_MAP()
};

CVex4App* GetVexApp();

// Process-wide values of the application.
extern DWORD g_StartupTime;     // ms, set before the command-line files open
extern bool g_KeyHeld;          // a key is down
extern bool g_KeyRepeat;        // the key-down repeats (bit 30)
extern bool g_AcceleratorsOn;   // accelerator translation (skinned windows switch it)

// The modal-state guard of file dialogs and the record window.
extern LONG ModalStateCount;
class EnterModalState {
 public:
  EnterModalState() { ++ModalStateCount; }
  ~EnterModalState() { --ModalStateCount; }
  EnterModalState(const EnterModalState&) = delete;
  EnterModalState& operator=(const EnterModalState&) = delete;
};
inline bool IsInModalState() { return ModalStateCount != 0; }

// The please-wait box: shown and painted before a long operation starts,
// destroyed with the object.
class CPleaseWait {
 public:
  CPleaseWait();
  ~CPleaseWait();
  CPleaseWait(const CPleaseWait&) = delete;
  CPleaseWait& operator=(const CPleaseWait&) = delete;
  HWND m_hWnd = nullptr;
  bool m_painted = false;
};

// The name the recent-file list shows for an internal file name: ".HDP"
// becomes ".WAV", ".WA0" and ".WA1" ".HDP", ".HMP" ".MP3".
std::string RecentFileName(const char* name);

// A "/REGION:" argument for a project of `total` samples: start and length
// after the clamps. False when the text is not a region argument.
bool ParseRegionArgument(const char* argument, LONG total, LONG* start, LONG* length);

// Registers a shell document type from a document string (newline-separated
// fields); the command is the program path and "%1".
void RegisterShellDocumentType(const char* documentString, const char* programPath);

// Opening a command-line file is the media-open road; until it is in place
// the hook answers with no project. Tests put in their own.
struct ProjektInfo;
using CommandLineOpener = ProjektInfo* (*)(const char* path);
void SetCommandLineOpener(CommandLineOpener opener);
// Opens a file by name through that hook (null: nothing opened).
ProjektInfo* OpenFileByName(const char* path);
// Sets and shows a range of a project (the view road); tests put their own.
using RangeSetter = void (*)(ProjektInfo* project, LONG start, LONG end);
void SetRangeSetter(RangeSetter setter);
