/*
 * Carries an application from its command line through its message loop to its exit code, and
 * holds the document, profile, path and recent-file services around it. RunApplication joins the
 * arguments into one line; AfxWinMain passes it to AfxWinInit, then calls InitApplication,
 * InitInstance and Run in that order. Run alternates OnIdle with PumpMessage until WM_QUIT and
 * ends in ExitInstance, whose value is the exit code. Shared state is one process-wide application
 * pointer, set by the CWinApp constructor, and one thread object pointer per thread, set as a
 * started thread begins. The application object must exist before AfxWinMain runs, or that returns
 * -1.
 */
#include "host/afx/App.h"

#include <atomic>
#include <cstring>

#include "host/afx/DocTemplate.h"
#include "host/afx/Document.h"
#include "host/afx/Frames.h"
#include "host/afx/HandleMaps.h"
#include "host/afx/Resources.h"
#include "host/base/Config.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Profile.h"
#include "host/user/Cursors.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

// Atomic because any thread may ask for the application. The CWinApp built last holds the place.
std::atomic<CWinApp*> gApp{nullptr};
// Set in AfxThreadEntry, so it stays null on the application's own thread and on threads started
// without a CWinThread.
thread_local CWinThread* tThread = nullptr;

}  // namespace

CWinApp* AfxGetApp() { return gApp.load(); }

// A started thread finds its object in tThread; the application's thread is known by its id
// instead. On any other thread the result is null, so callers have to test it.
CWinThread* AfxGetThread() {
  if (tThread) return tThread;
  CWinApp* app = gApp.load();
  if (app && app->m_nThreadID == ::GetCurrentThreadId()) return app;
  return nullptr;
}

// Asks the current thread's object, not the application: a worker gets the window copied into it
// by AfxBeginThread, and a thread without an object gets null.
CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}

LPCSTR AfxGetAppName() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pszAppName : nullptr;
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

void AfxEnableControlContainer() {}

// ---- CWinThread ------------------------------------------------------------------

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pThreadParams(pParam), m_pfnThreadProc(pfnThreadProc) {}

// Closing the handle does not stop the thread. The thread-local pointer can be cleared here only
// when the object dies on its own thread.
CWinThread::~CWinThread() {
  if (m_hThread) ::CloseHandle(m_hThread);
  if (tThread == this) tThread = nullptr;
}

// Runs on the new thread. With a thread function that function is the whole work; without one the
// object runs its own loop. Run calls ExitInstance itself, so it is called here only when
// InitInstance refuses.
DWORD WINAPI AfxThreadEntry(LPVOID param) {
  auto* thread = static_cast<CWinThread*>(param);
  tThread = thread;
  UINT code = 0;
  if (thread->m_pfnThreadProc) {
    code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  } else if (thread->InitInstance()) {
    code = static_cast<UINT>(thread->Run());
  } else {
    code = static_cast<UINT>(thread->ExitInstance());
  }
  // Order matters: Delete may free the object, so the thread pointer is cleared first and the exit
  // code is already in a local.
  host::afx::DeleteTempMaps();
  tThread = nullptr;
  thread->Delete();
  return code;
}

// The thread is always created suspended, so that the handle and id are stored before it can run,
// use them or delete this object. Once it is resumed the object may be gone at any moment, hence
// no member is touched after that.
BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  DWORD id = 0;
  HANDLE h = ::CreateThread(lpSecurityAttrs, nStackSize, AfxThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &id);
  if (!h) return FALSE;
  m_hThread = h;
  m_nThreadID = id;
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(h);
  return TRUE;
}

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

// Ends the object only if it owns itself. CWinApp turns this off, so an application object is left
// to whoever made it.
void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

CWnd* CWinThread::GetMainWnd() {
  if (m_pActiveWnd) return m_pActiveWnd;
  if (m_pMainWnd) return m_pMainWnd;
  return CWnd::GetActiveWindow();
}

// The base class has no loop to offer: a thread without a function whose class does not override
// this goes straight to ExitInstance.
BOOL CWinThread::InitInstance() { return FALSE; }

// After WM_QUIT the last message fetched is the quit message, and its wParam is the code given to
// PostQuitMessage: a 3 posted there becomes the value Run returns.
int CWinThread::ExitInstance() {
  host::afx::DeleteTempMaps();
  return static_cast<int>(m_msgCur.wParam);
}

// Serves messages posted to the thread, which have no window, from the thread's own message map.
// FALSE means no entry was found and the message goes on as usual; the handler's result is not
// read.
BOOL CWinThread::DispatchThreadMessageEx(MSG* msg) {
  const AFX_MSGMAP_ENTRY* e = host::afx::FindWindowMessageEntry(GetMessageMap(), msg->message);
  if (!e) return FALSE;
  host::afx::MsgCall call{msg->message, msg->wParam, msg->lParam, 0, 0, nullptr};
  e->pfn(this, call);
  return TRUE;
}

namespace {
// Only the thread that owns a window calls into its object; a thread that
// shares another thread's main window leaves it alone.
bool OwnWindow(CWnd* w) {
  return w && w->m_hWnd && ::GetWindowThreadProcessId(w->m_hWnd, nullptr) == ::GetCurrentThreadId();
}
}  // namespace

// TRUE means the message is used up, and PumpMessage then neither translates nor dispatches it.
BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->hwnd == nullptr && DispatchThreadMessageEx(pMsg)) return TRUE;
  // From the message's window up to the main window, each object may take it.
  CWnd* pMainWnd = AfxGetMainWnd();
  if (!OwnWindow(pMainWnd)) pMainWnd = nullptr;
  // With no main window of this thread, stop is null and never equals a handle in the loop, so the
  // walk goes on to the last parent.
  HWND stop = pMainWnd ? pMainWnd->m_hWnd : nullptr;
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h))
      if (w->PreTranslateMessage(pMsg)) return TRUE;
    // The main window has just had its turn, so the fallback below must not offer it the message
    // again.
    if (h == stop) return FALSE;
  }
  // A message of another top-level window (a modeless dialog): the main
  // window's accelerators last.
  if (pMainWnd && pMsg->hwnd) {
    // FromHandle can wrap a window in a temporary object, so the handles are compared as well as
    // the pointers.
    CWnd* top = CWnd::FromHandle(pMsg->hwnd)->GetTopLevelParent();
    if (top != pMainWnd && (!top || top->m_hWnd != stop)) return pMainWnd->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

// Waits for one message and handles it. FALSE is returned only for the end of the loop, with the
// quit message left in m_msgCur for ExitInstance to read.
BOOL CWinThread::PumpMessage() {
  // WM_QUIT ends the loop however it came (PostQuitMessage or posted).
  if (!::GetMessage(&m_msgCur, nullptr, 0, 0) || m_msgCur.message == WM_QUIT) return FALSE;
  // WM_KICKIDLE only wakes the loop: it is taken from the queue but goes to no window.
  // IsIdleMessage still accepts it, so idle work starts over.
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

// Tells whether a message may have changed something that idle work should catch up with. If the
// caret's timer counted, each blink would start another round of updates.
BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // A move to the place of the last move changes nothing.
    if (m_ptCursorLast == pMsg->pt && pMsg->message == m_nMsgLast) return FALSE;
    m_ptCursorLast = pMsg->pt;
    m_nMsgLast = pMsg->message;
    return TRUE;
  }
  // Painting and the caret's blinking timer (WM_SYSTIMER).
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

// A count of zero or less refreshes the command UI, a higher one frees the temporary handle
// objects. The result asks for another call, which this base class does only for a negative count.
BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    // The command UI of the main window and its bars, and of the active window.
    CWnd* pMainWnd = OwnWindow(m_pMainWnd) ? m_pMainWnd : nullptr;
    if (pMainWnd && pMainWnd->IsWindowVisible()) {
      // The message goes to the window itself first, as SendMessageToDescendants reaches only the
      // windows below it.
      AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    CWnd* pActive = CWnd::FromHandlePermanent(::GetActiveWindow());
    // An active window that belongs under the main window is skipped, so that it does not get a
    // second round of its own.
    if (OwnWindow(pActive) && pActive != pMainWnd && pActive->IsWindowVisible() &&
        (!pMainWnd || pActive->GetTopLevelParent() != pMainWnd)) {
      AfxCallWndProc(pActive, pActive->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      pActive->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
  } else {
    host::afx::DeleteTempMaps();
  }
  return lCount < 0;
}

// Idle work runs only while the queue is empty and OnIdle asks for more. After that PumpMessage
// waits for a message, so an idle program uses no processor time.
int CWinThread::Run() {
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  for (;;) {
    MSG peek;
    // The peek leaves the message in the queue, where PumpMessage then fetches it.
    while (bIdle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(lIdleCount++)) bIdle = FALSE;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      // Tested after dispatch, on the message just handled. A message that counts as activity
      // restarts the idle work from zero, so the command UI is refreshed again once the queue is
      // empty.
      if (IsIdleMessage(&m_msgCur)) {
        bIdle = TRUE;
        lIdleCount = 0;
      }
    } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

namespace host::test {

// Does the work of Run but returns instead of waiting. True means the queue is empty and idle work
// is done; false means WM_QUIT was met, and it has been taken from the queue.
bool PumpUntilIdle(CWinThread* thread) {
  if (!thread) thread = AfxGetThread();
  // A thread without an object has no idle work or message filters, so its queue is simply
  // drained.
  if (!thread) {
    MSG m;
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) return false;
      ::TranslateMessage(&m);
      ::DispatchMessage(&m);
    }
    return true;
  }
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  for (;;) {
    MSG peek;
    while (bIdle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!thread->OnIdle(lIdleCount++)) bIdle = FALSE;
    }
    // Without this test PumpMessage would block on an empty queue.
    if (!::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) return true;
    do {
      if (!thread->PumpMessage()) return false;
      if (thread->IsIdleMessage(&thread->m_msgCur)) {
        bIdle = TRUE;
        lIdleCount = 0;
      }
    } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

}  // namespace host::test

// Starts a worker around a function. The object may delete itself when the function returns, so a
// caller who wants to keep using the pointer should start the thread suspended and settle
// m_bAutoDelete before resuming it.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  auto* thread = new CWinThread(pfnThreadProc, pParam);
  // A worker's main window is the one of the thread that started it.
  if (CWinThread* creator = AfxGetThread()) thread->m_pMainWnd = creator->m_pMainWnd;
  // Suspended whatever the caller asked, so that the priority is set before the thread's first
  // step and while the object surely exists. After the resume the pointer is only returned, not
  // followed.
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    thread->Delete();
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

// Starts a thread whose object is made from its runtime class, so that its own InitInstance and
// Run are used.
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  CObject* object = pThreadClass ? pThreadClass->CreateObject() : nullptr;
  auto* thread = dynamic_cast<CWinThread*>(object);
  // Covers a null class, a failed creation and a class not derived from CWinThread. Deleting a
  // null object does nothing.
  if (!thread) {
    delete object;
    return nullptr;
  }
  if (CWinThread* creator = AfxGetThread()) thread->m_pMainWnd = creator->m_pMainWnd;
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    thread->Delete();
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

// ExitThread does not return, so the closing steps of AfxThreadEntry are never reached and are
// done here. It reads tThread directly, so on the application's thread it finds no object to
// delete.
void AfxEndThread(UINT nExitCode, BOOL bDelete) {
  CWinThread* thread = tThread;
  host::afx::DeleteTempMaps();
  tThread = nullptr;
  if (thread && bDelete) thread->Delete();
  ::ExitThread(nExitCode);
}

// ---- CWinApp ------------------------------------------------------------------------

CWinApp::CWinApp(LPCSTR lpszAppName) {
  if (lpszAppName) {
    m_strAppName = lpszAppName;
    // The pointer refers to the text inside m_strAppName, so a change of that string must be
    // followed by setting the pointer again. Without a name it stays null until SetCurrentHandles
    // finds one.
    m_pszAppName = m_strAppName;
  }
  m_nThreadID = ::GetCurrentThreadId();
  m_bAutoDelete = FALSE;
  gApp.store(this);
}

CWinApp::~CWinApp() {
  delete m_pDocManager;
  m_pDocManager = nullptr;
  delete m_pRecentFileList;
  m_pRecentFileList = nullptr;
  CWinApp* self = this;
  // Clears the global pointer only if it still names this object; a later application keeps its
  // place. A failed exchange writes to its first argument, hence the local copy.
  gApp.compare_exchange_strong(self, nullptr);
}

// Derives the program's names from its path. The profile and application names are filled in only
// where still null, so names set earlier are kept.
void CWinApp::SetCurrentHandles() {
  m_strExeName = host::ProgramName().c_str();
  m_pszExeName = m_strExeName;
  std::string path = host::ProgramPath();
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of('/');
  // A dot counts as an extension only after the last slash: "/opt/play.exe" gives "/opt/play.HLP",
  // while "/opt/My.App/play" keeps its folder and gives "/opt/My.App/play.HLP".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  m_strHelpFile = (path + ".HLP").c_str();
  m_pszHelpFilePath = m_strHelpFile;
  if (!m_pszProfileName) {
    m_strProfile = m_strExeName + ".INI";
    m_pszProfileName = m_strProfile;
  }
  if (!m_pszAppName) {
    if (!m_strAppName.LoadString(AFX_IDS_APP_TITLE)) m_strAppName = m_strExeName;
    m_pszAppName = m_strAppName;
  }
}

namespace {

// The arguments of a command line, split as the platform's programs do:
// blanks separate, double quotes group, backslashes escape quotes.
std::vector<CString> SplitCommandLine(const char* line) {
  std::vector<CString> args;
  const char* p = line ? line : "";
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string arg;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        size_t n = 0;
        while (*p == '\\') ++n, ++p;
        if (*p == '"') {
          // Backslashes are special only before a quote, where each pair becomes one. Three and a
          // quote give one backslash and a literal quote; two and a quote give one backslash, and
          // the quote then opens or closes a group on the next pass. Elsewhere they stay as they
          // are, so C:\a\b needs no escaping.
          arg.append(n / 2, '\\');
          if (n % 2) {
            arg += '"';
            ++p;
          }
        } else {
          arg.append(n, '\\');
        }
      } else if (*p == '"') {
        // Inside a group a doubled quote stands for one quote, and the group goes on.
        if (quoted && p[1] == '"') {
          arg += '"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        arg += *p++;
      }
    }
    // Also reached with no characters collected: a bare pair of quotes is an empty argument, not
    // nothing.
    args.emplace_back(arg);
  }
  return args;
}

}  // namespace

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (app) {
    app->m_hInstance = hInstance ? hInstance : ::GetModuleHandle(nullptr);
    app->m_hPrevInstance = hPrevInstance;
    app->m_strCmdLine = lpCmdLine ? lpCmdLine : "";
    // Points into m_strCmdLine, so it is valid only as long as that string is left unchanged.
    app->m_lpCmdLine = app->m_strCmdLine.GetBuffer(0);
    app->m_nCmdShow = nCmdShow;
    // The thread that starts the program is the application's thread from here on, even if the
    // object was built on another; AfxGetThread relies on this id.
    app->m_nThreadID = ::GetCurrentThreadId();
    app->m_args = SplitCommandLine(lpCmdLine);
    app->SetCurrentHandles();
  }
  AfxRegisterFrameworkClasses();
  return TRUE;
}

// Returns -1 when there is no application or the first steps fail.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow)) return -1;
  if (!app->InitApplication()) return -1;
  // A refusal here is an ordinary way to end, for instance after printing from the command line:
  // the loop is skipped, but ExitInstance still saves the settings and supplies the exit code.
  if (!app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}

namespace host::afx {

// The program's own name in argv[0] is left out. Each argument is quoted for SplitCommandLine,
// which takes the line apart again, so one with a blank in it stays one argument.
int RunApplication(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    line += host::QuotedArgument(host::Utf8ToAnsi(argv[i] ? argv[i] : ""));
  }
  return AfxWinMain(::GetModuleHandle(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
}

}  // namespace host::afx

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  // With no main window nothing would ever close the program, so the quit message is posted before
  // the loop begins and the loop ends with code 0.
  if (m_pMainWnd == nullptr) AfxPostQuitMessage(0);
  return CWinThread::Run();
}

// Spreads idle work over two calls. Count 0 updates the command UI and the document templates and
// returns TRUE; count 1 frees the temporary objects and returns FALSE, which stops the idle loop
// until the next activity.
BOOL CWinApp::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    CWinThread::OnIdle(lCount);
    if (m_pDocManager) {
      POSITION pos = m_pDocManager->GetFirstDocTemplatePosition();
      while (pos) m_pDocManager->GetNextDocTemplate(pos)->OnIdle();
    }
  } else if (lCount == 1) {
    CWinThread::OnIdle(lCount);
  }
  return lCount < 1;
}

int CWinApp::ExitInstance() {
  SaveStdProfileSettings();
  return CWinThread::ExitInstance();
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
  return ::GetPrivateProfileInt(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
  // The longest value, -2147483648, takes 11 characters and the terminator.
  char text[16];
  wsprintf(text, "%d", nValue);
  return ::WritePrivateProfileString(lpszSection, lpszEntry, text, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
  // A value longer than 4095 characters is cut to fit.
  char buffer[4096];
  ::GetPrivateProfileString(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buffer, sizeof buffer,
                            m_pszProfileName);
  return CString(buffer);
}

// As in the profile call beneath, a null value removes the entry and a null entry removes the
// whole section; WriteList depends on the latter.
BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
  return ::WritePrivateProfileString(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

// The manager is made when first needed and deleted by the destructor. Until then the other
// document methods treat its absence as having no documents.
void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  if (!m_pDocManager) m_pDocManager = new CDocManager;
  m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
  return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
  return m_pDocManager ? m_pDocManager->GetNextDocTemplate(pos) : nullptr;
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
  return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName) {
  if (m_pRecentFileList) m_pRecentFileList->Add(lpszPathName);
}

// Without a manager nothing can be unsaved, so the answer lets the caller go on.
BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  if (m_pDocManager) m_pDocManager->CloseAllDocuments(bEndSession);
}

int CWinApp::GetOpenDocumentCount() { return m_pDocManager ? m_pDocManager->GetOpenDocumentCount() : 0; }

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate) {
  if (!m_pDocManager) m_pDocManager = new CDocManager;
  return m_pDocManager->DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog, pTemplate);
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  // Zero means no list, and a second call keeps the list already loaded. Without a list the
  // recent-file methods do nothing.
  if (nMaxMRU == 0 || m_pRecentFileList) return;
  m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
  m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings() {
  if (m_pRecentFileList) m_pRecentFileList->WriteList();
}

// Takes one argument, its switch character already removed. Unknown switches are passed over, but
// the closing step for the last argument still runs.
void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) {
  if (bFlag) {
    // Shell switches match exactly, the others without regard to case.
    if (lstrcmp(pszParam, "pt") == 0) {
      m_nShellCommand = FilePrintTo;
    } else if (lstrcmp(pszParam, "p") == 0) {
      m_nShellCommand = FilePrint;
    } else if (lstrcmpi(pszParam, "Unregister") == 0 || lstrcmpi(pszParam, "Unregserver") == 0) {
      m_nShellCommand = AppUnregister;
    } else if (lstrcmp(pszParam, "dde") == 0) {
      m_nShellCommand = FileDDE;
    } else if (lstrcmpi(pszParam, "Embedding") == 0) {
      m_bRunEmbedded = TRUE;
      m_bShowSplash = FALSE;
    } else if (lstrcmpi(pszParam, "Automation") == 0) {
      m_bRunAutomated = TRUE;
      m_bShowSplash = FALSE;
    }
  } else {
    // Plain arguments fill the first empty place. After the pt switch, "song.x P D O" gives file
    // song.x, printer P, driver D and port O; without it those after the file name are dropped.
    if (m_strFileName.IsEmpty())
      m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
      m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
      m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
      m_strPortName = pszParam;
  }
  if (bLast) {
    // Decided only at the end, since a later switch may still choose another command. A file name
    // with no such switch means open.
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
  }
}

// Reads the arguments split in AfxWinInit, so a later change to m_lpCmdLine has no effect here.
// With no arguments ParseParam is not called and rCmdInfo keeps the values it came with.
void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  for (size_t i = 0; i < m_args.size(); ++i) {
    LPCSTR param = m_args[i];
    BOOL flag = FALSE;
    if (param[0] == '-' || param[0] == '/') {
      flag = TRUE;
      ++param;
    }
    rCmdInfo.ParseParam(param, flag, i + 1 == m_args.size());
  }
}

// FALSE tells the program to end instead of entering its loop. That covers failures as well as
// commands finished here, such as printing.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  BOOL result = TRUE;
  switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // The command is routed first, so a program's own handler for it comes before the default.
      // Success is judged by whether a main window exists afterwards.
      if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) OnFileNew();
      if (m_pMainWnd == nullptr) result = FALSE;
      break;
    case CCommandLineInfo::FileOpen:
      if (!OpenDocumentFile(rCmdInfo.m_strFileName)) result = FALSE;
      break;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
      m_nCmdShow = SW_HIDE;
      OpenDocumentFile(rCmdInfo.m_strFileName);
      if (m_pMainWnd) m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
      result = FALSE;
      break;
    case CCommandLineInfo::FileDDE:
      m_nCmdShow = SW_HIDE;
      break;
    case CCommandLineInfo::AppUnregister:
      result = FALSE;
      break;
    case CCommandLineInfo::FileNothing:
      break;
  }
  return result;
}

void CWinApp::EnableShellOpen() {
  // The shell's open requests reach the program as command-line arguments;
  // there is no DDE conversation to serve here.
}

void CWinApp::HideApplication() {
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->ShowWindow(SW_HIDE);
}

// Shows the box over the window the user is working in: from the main window up to its top-level
// parent, then to that window's last active popup, so that an open dialog owns the box.
int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT) {
  HWND owner = nullptr;
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd && ::IsWindow(main->m_hWnd)) {
    owner = main->m_hWnd;
    while (::GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD) {
      HWND parent = ::GetParent(owner);
      if (!parent) break;
      owner = parent;
    }
    if (HWND popup = ::GetLastActivePopup(owner)) owner = popup;
  }
  // An icon is added only where the caller chose none: an exclamation mark for OK boxes, a
  // question mark for yes and no.
  if ((nType & MB_ICONMASK) == 0) {
    switch (nType & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL: nType |= MB_ICONEXCLAMATION; break;
      case MB_YESNO:
      case MB_YESNOCANCEL: nType |= MB_ICONQUESTION; break;
      default: break;
    }
  }
  return ::MessageBox(owner, lpszPrompt, m_pszAppName ? m_pszAppName : "", nType);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
  // Goes through the application so that an override of DoMessageBox sees the text. Without one
  // the box has no owner and bears the program's name.
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return ::MessageBox(nullptr, lpszText, host::ProgramName().c_str(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  // The value -1 stands for no help topic given; the prompt's own id then serves as one.
  if (nIDHelp == static_cast<UINT>(-1)) nIDHelp = nIDPrompt;
  return AfxMessageBox(text, nType, nIDHelp);
}

void CWinApp::WinHelp(DWORD_PTR, UINT) {
  // There is no help viewer: the platform's answer to a help file that cannot be shown.
  AfxMessageBox(AFX_IDP_FAILED_TO_LAUNCH_HELP);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
  return ::LoadCursor(AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), RT_GROUP_CURSOR), MAKEINTRESOURCE(nIDResource));
}
HCURSOR CWinApp::LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursor(nullptr, lpszCursorName); }
HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return ::LoadIcon(AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), RT_GROUP_ICON), MAKEINTRESOURCE(nIDResource));
}
HICON CWinApp::LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIcon(nullptr, lpszIconName); }

void CWinApp::OnFileNew() {
  if (m_pDocManager) m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen() {
  if (!m_pDocManager) m_pDocManager = new CDocManager;
  m_pDocManager->OnFileOpen();
}

void CWinApp::OnFilePrintSetup() {
  // The host's one printer needs no choice and has no settings dialog.
}

void CWinApp::OnAppExit() {
  // Asks the main window to close rather than posting a quit, so its close handling can still save
  // or refuse.
  if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnHelp() { WinHelp(0, 0x000B /* HELP_FINDER */); }
void CWinApp::OnHelpIndex() { WinHelp(0, 0x0003 /* HELP_INDEX */); }
void CWinApp::OnHelpFinder() { WinHelp(0, 0x000B /* HELP_FINDER */); }
void CWinApp::OnHelpUsing() { WinHelp(0, 0x0004 /* HELP_HELPONHELP */); }
void CWinApp::OnContextHelp() { WinHelp(0, 0x0001 /* HELP_CONTEXT */); }

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
  if (!m_pRecentFileList) {
    pCmdUI->Enable(FALSE);
    return;
  }
  m_pRecentFileList->UpdateMenu(pCmdUI);
}

// Turns the command id back into a list index: ID_FILE_MRU_FILE1 + 2 is entry 2. FALSE leaves the
// command to other handlers.
BOOL CWinApp::OnOpenRecentFile(UINT nID) {
  if (!m_pRecentFileList) return FALSE;
  int index = static_cast<int>(nID) - ID_FILE_MRU_FILE1;
  if (index < 0 || index >= m_pRecentFileList->GetSize()) return FALSE;
  // A copy, since opening a document may reorder the list while the name is in use.
  CString name = (*m_pRecentFileList)[index];
  if (name.IsEmpty()) return FALSE;
  // A file that cannot be opened leaves the list. The command counts as handled all the same.
  if (OpenDocumentFile(name) == nullptr) m_pRecentFileList->Remove(index);
  return TRUE;
}

// The update entry names the first id alone, because UpdateMenu builds the items for the rest of
// the list from that one.
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
  ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
  ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
END_MESSAGE_MAP()

// ---- Paths ------------------------------------------------------------------------------

BOOL AfxFullPath(LPSTR lpszPathOut, LPCSTR lpszFileIn) {
  // The output buffer must hold MAX_PATH characters. FALSE means the path was not resolved; for a
  // name given, the buffer then has that name as it came, cut to fit.
  if (!lpszPathOut) return FALSE;
  if (!lpszFileIn || !*lpszFileIn) {
    *lpszPathOut = '\0';
    return FALSE;
  }
  DWORD n = ::GetFullPathName(lpszFileIn, MAX_PATH, lpszPathOut, nullptr);
  // A result of MAX_PATH or more is the size that would have been needed, not a length written.
  if (n == 0 || n >= MAX_PATH) {
    host::CopyBounded(lpszPathOut, MAX_PATH, lpszFileIn);
    return FALSE;
  }
  return TRUE;
}

// Slashes of both kinds and letters of both cases are equal, so "C:/a/B.wav" matches "c:\A\b.wav".
// Relative parts are not resolved, which is why Add makes its path full first. A null matches
// nothing.
BOOL AfxComparePath(LPCSTR lpszPath1, LPCSTR lpszPath2) {
  if (!lpszPath1 || !lpszPath2) return FALSE;
  std::string a = lpszPath1, b = lpszPath2;
  for (char& c : a)
    if (c == '/') c = '\\';
  for (char& c : b)
    if (c == '/') c = '\\';
  return host::EqualNoCase(a, b);
}

// Shortens a path in place to cchMax characters, keeping the start and the file name. The result
// is shorter than the original except where nothing needs cutting, so the caller's buffer
// suffices.
void AfxAbbreviate(LPSTR lpszCanon, int cchMax, BOOL bAtLeastName) {
  std::string path = lpszCanon;
  int full = static_cast<int>(path.size());
  if (cchMax >= full) return;
  size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Not even the name fits: it is given whole, beyond the limit, or replaced by an empty text, as
  // bAtLeastName says.
  if (cchMax < static_cast<int>(name.size())) {
    std::strcpy(lpszCanon, bAtLeastName ? name.c_str() : "");
    return;
  }
  // The volume ("C:" or "\\server\share") and its first folder stay.
  size_t volume = 2;
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    volume = path.find('\\', 2);
    if (volume == std::string::npos) volume = path.size();
  }
  if (slash != std::string::npos && slash > volume + 1) {
    size_t next = path.find_first_of("\\/", volume + 1);
    if (next != std::string::npos && next < slash) volume = next;
  }
  // The 5 is "\..." and the separator before the name. If that does not fit, the name stands
  // alone. Passing this test also ensures that the loop below fits at the last separator at the
  // latest.
  if (volume >= path.size() || cchMax < static_cast<int>(volume) + 5 + static_cast<int>(name.size())) {
    std::strcpy(lpszCanon, name.c_str());
    return;
  }
  // Drop folders after the volume until "<volume>\...<rest>" fits.
  size_t rest = volume;
  // With "C:\one\two\three\a.wav" and a limit of 18, the kept start is "C:\one", 6 characters. The
  // lengths tried are 26, 22 and 16, and the last gives "C:\one\...\a.wav".
  while (static_cast<int>(volume + 4 + (path.size() - rest)) > cchMax) {
    size_t next = path.find_first_of("\\/", rest + 1);
    if (next == std::string::npos) break;
    rest = next;
  }
  std::string out = path.substr(0, volume) + "\\..." + path.substr(rest);
  std::strcpy(lpszCanon, out.c_str());
}

// ---- CRecentFileList -------------------------------------------------------------------

CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nSize(nSize > 0 ? nSize : 1),
      m_arrNames(static_cast<size_t>(nSize > 0 ? nSize : 1)),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_nStart(nStart),
      m_nMaxDisplayLength(nMaxDispLen) {}

CString& CRecentFileList::operator[](int nIndex) {
  // Throws for a bad index, where Remove and GetDisplayName quietly do nothing.
  if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
  return m_arrNames[static_cast<size_t>(nIndex)];
}

void CRecentFileList::Remove(int nIndex) {
  if (nIndex < 0 || nIndex >= m_nSize) return;
  // Later entries move up and an empty one joins the end, so the list keeps its m_nSize places.
  m_arrNames.erase(m_arrNames.begin() + nIndex);
  m_arrNames.emplace_back();
}

void CRecentFileList::Add(LPCSTR lpszPathName) {
  if (!lpszPathName) return;
  char full[MAX_PATH];
  AfxFullPath(full, lpszPathName);
  int i = 0;
  // Stops at the same path or at the last place; the entries before it then move down one. From A
  // B C D, adding C gives C A B D, and adding E gives E A B C, with D dropped.
  for (; i < m_nSize - 1; ++i)
    if (AfxComparePath(m_arrNames[static_cast<size_t>(i)], full)) break;
  for (; i > 0; --i) m_arrNames[static_cast<size_t>(i)] = m_arrNames[static_cast<size_t>(i - 1)];
  m_arrNames[0] = full;
}

// FALSE means no such entry or an empty one. nCurDir counts the folder's closing separator, and
// lpszCurDir must have that many characters.
BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCSTR lpszCurDir, int nCurDir,
                                     BOOL bAtLeastName) const {
  if (nIndex < 0 || nIndex >= m_nSize) return FALSE;
  const CString& entry = m_arrNames[static_cast<size_t>(nIndex)];
  if (entry.IsEmpty()) return FALSE;
  int slash = std::max(entry.ReverseFind('\\'), entry.ReverseFind('/'));
  int dirLength = slash + 1;
  // For "C:\songs\a.wav" the folder part is 9 characters, so it matches a current folder of
  // "C:\songs\" and leaves "a.wav". A file in a subfolder has a longer part and keeps its path.
  if (dirLength == nCurDir && host::EqualNoCase(std::string_view(entry.GetString(), static_cast<size_t>(dirLength)),
                                                 std::string_view(lpszCurDir ? lpszCurDir : "",
                                                                  static_cast<size_t>(nCurDir)))) {
    strName = entry.Mid(dirLength);  // a file of the current folder by its name
    return TRUE;
  }
  char buffer[MAX_PATH];
  host::CopyBounded(buffer, sizeof buffer, entry.str());
  if (m_nMaxDisplayLength != -1) AfxAbbreviate(buffer, m_nMaxDisplayLength, bAtLeastName);
  strName = buffer;
  return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI) {
  CMenu* pMenu = pCmdUI->m_pMenu;
  // The item's own text is saved before the item is first deleted, as it is needed again whenever
  // the list is empty.
  if (m_strOriginal.IsEmpty() && pMenu) pMenu->GetMenuString(pCmdUI->m_nID, m_strOriginal, MF_BYCOMMAND);
  if (m_arrNames[0].IsEmpty()) {
    // No files yet: the item keeps its own text, disabled.
    if (!m_strOriginal.IsEmpty()) pCmdUI->SetText(m_strOriginal);
    pCmdUI->Enable(FALSE);
    return;
  }
  if (!pMenu) return;
  // The old items go by their ids, before m_nID is moved on below.
  for (int i = 0; i < m_nSize; ++i) pMenu->DeleteMenu(pCmdUI->m_nID + static_cast<UINT>(i), MF_BYCOMMAND);
  char curDir[MAX_PATH + 1];
  int nCurDir = static_cast<int>(::GetCurrentDirectory(MAX_PATH, curDir));
  // GetDisplayName expects the folder with its separator; the buffer has one character to spare
  // for it.
  if (nCurDir > 0 && curDir[nCurDir - 1] != '\\' && curDir[nCurDir - 1] != '/') {
    curDir[nCurDir++] = '\\';
    curDir[nCurDir] = '\0';
  }
  for (int i = 0; i < m_nSize; ++i) {
    CString name;
    if (!GetDisplayName(name, i, curDir, nCurDir)) break;
    name.Replace("&", "&&");  // not a mnemonic
    CString text;
    // Only the last digit is the mnemonic: with a start of 0 the first entry is 1 and the tenth is
    // 0.
    text.Format("&%d %s", static_cast<int>((static_cast<UINT>(i) + 1 + m_nStart) % 10), name);
    pMenu->InsertMenu(pCmdUI->m_nIndex++, MF_STRING | MF_BYPOSITION, pCmdUI->m_nID++, text);
  }
  // The menu's update loop steps on by itself, so the index goes back to the last item inserted.
  // The item count has changed and is read again.
  pCmdUI->m_nIndex--;
  pCmdUI->m_nIndexMax = pMenu->GetMenuItemCount();
  // Marks the state as already decided, so the items are not disabled for want of a handler.
  pCmdUI->m_bEnableChanged = TRUE;
}

// Entries are numbered from 1, so place 0 is read from "File1" with the format the application
// uses. A missing entry reads as empty.
void CRecentFileList::ReadList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < m_nSize; ++i) {
    CString entry;
    entry.Format(m_strEntryFormat.GetString(), i + 1);
    m_arrNames[static_cast<size_t>(i)] = app->GetProfileString(m_strSectionName, entry, "");
  }
}

void CRecentFileList::WriteList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  // Removes the whole section first; otherwise entries dropped from the list would remain in the
  // profile and return at the next start.
  app->WriteProfileString(m_strSectionName, nullptr, nullptr);
  for (int i = 0; i < m_nSize; ++i) {
    const CString& name = m_arrNames[static_cast<size_t>(i)];
    if (name.IsEmpty()) continue;
    CString entry;
    entry.Format(m_strEntryFormat.GetString(), i + 1);
    app->WriteProfileString(m_strSectionName, entry, name);
  }
}

// Shows the wait cursor for the life of the object, the destructor undoing what this began.
// Without an application none of its methods does anything.
CWaitCursor::CWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
}
CWaitCursor::~CWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
}
void CWaitCursor::Restore() {
  if (CWinApp* app = AfxGetApp()) app->RestoreWaitCursor();
}
