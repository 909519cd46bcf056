// The application and its threads: CWinThread runs a thread's message loop
// (PumpMessage, PreTranslateMessage, OnIdle with the idle-time update of
// command UI, IsIdleMessage); CWinApp is the program's one application
// object, with the start-up (AfxWinMain: InitInstance, Run, ExitInstance),
// the profile functions on its private profile file, the recent-file list,
// the command line and the document templates.
#pragma once

#include "host/afx/CmdTarget.h"
#include "host/afx/String.h"
#include "host/afx/Wnd.h"
#include "host/base/Types.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Threads.h"
#include "host/user/MessageQueue.h"

#include <chrono>
#include <thread>
#include <vector>

class CDocManager;
class CDocTemplate;
class CDocument;
class CRecentFileList;

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  // Starts the thread (suspended with CREATE_SUSPENDED).
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  // The object deletes itself when the thread ends.
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  operator HANDLE() const { return m_hThread; }

  int GetThreadPriority();
  BOOL SetThreadPriority(int nPriority);
  DWORD ResumeThread();
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

  virtual BOOL InitInstance();
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL PumpMessage();
  // lCount counts the idle passes since the last message that restarted
  // idle processing; TRUE asks for another pass.
  virtual BOOL OnIdle(LONG lCount);
  // FALSE for messages that must not restart idle processing (repeated
  // mouse moves at the same place, painting, caret blinks).
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual int ExitInstance();
  virtual CWnd* GetMainWnd();
  virtual void Delete();

  MSG m_msgCur{};
  LPVOID m_pThreadParams = nullptr;
  AFX_THREADPROC m_pfnThreadProc = nullptr;

 protected:
  // Gives a message without a window to the thread's message map.
  BOOL DispatchThreadMessageEx(MSG* msg);
  CPoint m_ptCursorLast{-1, -1};
  UINT m_nMsgLast = 0;

  friend DWORD WINAPI AfxThreadEntry(LPVOID);
};

// What the command line asks for (ParseCommandLine).
class CCommandLineInfo : public CObject {
 public:
  CCommandLineInfo() = default;
  // Called for each argument; bFlag when it began with '-' or '/' (which is
  // not part of pszParam).
  virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 } m_nShellCommand = FileNew;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;
};

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;

  LPCSTR m_pszAppName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  HINSTANCE m_hPrevInstance = nullptr;
  LPSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  LPCSTR m_pszExeName = nullptr;
  LPCSTR m_pszHelpFilePath = nullptr;
  // The private profile file of the profile functions: the program's name
  // with ".INI", in the Windows folder.
  LPCSTR m_pszProfileName = nullptr;
  CDocManager* m_pDocManager = nullptr;
  CRecentFileList* m_pRecentFileList = nullptr;
  BOOL m_bHelpMode = FALSE;

  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  int Run() override;
  BOOL OnIdle(LONG lCount) override;
  int ExitInstance() override;

  // Profile functions.
  UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
  CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
  // A null entry deletes the section, a null value the entry.
  BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

  // Documents.
  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
  virtual void AddToRecentFileList(LPCSTR lpszPathName);
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL bEndSession);
  int GetOpenDocumentCount();
  // Shows the file dialog for a document name (TRUE when one was chosen).
  BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                        CDocTemplate* pTemplate);

  // Start-up.
  // Reads the recent-file list ("Recent File List", "File1".."FileN").
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  void SaveStdProfileSettings();
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
  void EnableShellOpen();
  BOOL Enable3dControls() { return TRUE; }
  void HideApplication();

  virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = 0x0001 /* HELP_CONTEXT */);

  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCSTR lpszIconName) const;

  // The framework's command handlers, for the program's message map.
  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();
  afx_msg void OnFilePrintSetup();
  afx_msg void OnAppExit();
  afx_msg void OnHelp();
  // The help file's index, finder, "using help" and context pages.
  afx_msg void OnHelpIndex();
  afx_msg void OnHelpFinder();
  afx_msg void OnHelpUsing();
  afx_msg void OnContextHelp();
  afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
  afx_msg BOOL OnOpenRecentFile(UINT nID);

  // The arguments of the command line after the program's name.
  const std::vector<CString>& GetArguments() const { return m_args; }

 protected:
  void SetCurrentHandles();
  std::vector<CString> m_args;
  CString m_strAppName, m_strExeName, m_strHelpFile, m_strProfile, m_strCmdLine;

  DECLARE_MESSAGE_MAP()

  friend BOOL AfxWinInit(HINSTANCE, HINSTANCE, LPSTR, int);
};

// The recent-file list of the File menu.
class CRecentFileList {
 public:
  CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize, int nMaxDispLen = 30);
  virtual ~CRecentFileList() = default;

  int GetSize() const { return m_nSize; }
  CString& operator[](int nIndex);
  virtual void Remove(int nIndex);
  // Puts the full path first; an equal path already listed moves up.
  virtual void Add(LPCSTR lpszPathName);
  // The name shown in the menu (shortened to the display length).
  BOOL GetDisplayName(CString& strName, int nIndex, LPCSTR lpszCurDir, int nCurDir, BOOL bAtLeastName = TRUE) const;
  // Replaces the menu's first recent-file item by the items of the list.
  virtual void UpdateMenu(CCmdUI* pCmdUI);
  virtual void ReadList();
  virtual void WriteList();

  int m_nSize;
  std::vector<CString> m_arrNames;
  CString m_strSectionName;
  CString m_strEntryFormat;
  UINT m_nStart;
  int m_nMaxDisplayLength;
  CString m_strOriginal;
};

// Shows the wait cursor while it lives.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
void AfxPostQuitMessage(int nExitCode);
// The caption is the application's name; without an icon in nType, OK and
// OK/Cancel boxes get the exclamation mark and Yes/No boxes the question mark.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
// The control container needs nothing here.
void AfxEnableControlContainer();
// The full path of a file name; FALSE when it cannot be made.
BOOL AfxFullPath(LPSTR lpszPathOut, LPCSTR lpszFileIn);
// Whether two paths name the same file (compared without regard to case).
BOOL AfxComparePath(LPCSTR lpszPath1, LPCSTR lpszPath2);
// The file name of a path shortened to nMaxLength characters.
void AfxAbbreviate(LPSTR lpszCanon, int cchMax, BOOL bAtLeastName);

namespace host::afx {
// Runs the application from a program's main(): the arguments become the
// command line (each quoted when it holds blanks).
int RunApplication(int argc, char** argv);
}  // namespace host::afx

namespace host::test {
// Handles the messages waiting for the calling thread the way CWinThread::Run
// does, with its idle passes, until nothing is left; false when WM_QUIT came.
bool PumpUntilIdle(CWinThread* thread = nullptr);

// Pumps as PumpUntilIdle does, 10 ms apart, until `done()` holds; false when
// it still did not after `rounds` rounds.
template <typename F>
bool PumpUntil(F done, int rounds = 1000) {
  for (int i = 0; i < rounds; ++i) {
    PumpUntilIdle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}
}  // namespace host::test
