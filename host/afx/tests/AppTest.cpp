// The application object: its profile file, the recent-file list in the
// profile and in the File menu, the command line, message boxes, the idle
// rules of the message loop and threads of the framework.
#include <gtest/gtest.h>

#include <atomic>

#include "AppFixture.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Profile.h"

namespace {

using ApplicationTest = AppTest;
using host::test::TakeMessageBoxRecords;

TEST_F(ApplicationTest, NamesComeFromTheProgramAndItsStrings) {
  EXPECT_STREQ(app->m_pszAppName, "AfxDemo");  // AFX_IDS_APP_TITLE
  EXPECT_STREQ(app->m_pszExeName, "host_afx_tests");
  EXPECT_STREQ(app->m_pszProfileName, "host_afx_tests.INI");
  EXPECT_EQ(AfxGetApp(), app.get());
  EXPECT_EQ(AfxGetThread(), app.get());
  EXPECT_EQ(AfxGetMainWnd(), Frame());
}

TEST_F(ApplicationTest, ProfileFunctionsUseThePrivateProfileInTheWindowsFolder) {
  EXPECT_TRUE(app->WriteProfileInt("Settings", "Count", -42));
  EXPECT_TRUE(app->WriteProfileString("Settings", "Name", "value one"));
  // The profile functions return an unsigned value, so -42 comes back as 4294967254 and the cast
  // restores the sign.
  EXPECT_EQ(static_cast<int>(app->GetProfileInt("Settings", "Count", 0)), -42);
  EXPECT_EQ(app->GetProfileString("Settings", "Name"), "value one");
  EXPECT_EQ(app->GetProfileString("Settings", "Missing", "fallback"), "fallback");
  EXPECT_EQ(app->GetProfileInt("Settings", "Missing", 9), 9u);
  // The same file the platform's profile functions see.
  char windows[MAX_PATH];
  ::GetWindowsDirectory(windows, MAX_PATH);
  // The full path proves where the file lies; the application itself only holds the bare name.
  std::string full = std::string(windows) + "\\host_afx_tests.INI";
  EXPECT_EQ(::GetPrivateProfileInt("Settings", "Count", 0, full.c_str()), static_cast<UINT>(-42));
  // A null entry removes the section.
  EXPECT_TRUE(app->WriteProfileString("Settings", nullptr, nullptr));
  // With the section gone the lookup falls back to the default passed in, which differs from the
  // value written above.
  EXPECT_EQ(app->GetProfileString("Settings", "Name", "gone"), "gone");
}

TEST_F(ApplicationTest, RecentFilesMoveToTheTopAndSurviveARestart) {
  ASSERT_NE(app->m_pRecentFileList, nullptr);
  EXPECT_EQ(app->m_pRecentFileList->GetSize(), 4);
  app->AddToRecentFileList("C:\\work\\a.tst");
  app->AddToRecentFileList("C:\\work\\b.tst");
  app->AddToRecentFileList("C:\\work\\c.tst");
  // After the first three calls the order is c, b, a. Adding a again in other letter case must
  // match the existing entry and move it, giving a, c, b rather than a fourth entry.
  app->AddToRecentFileList("c:\\WORK\\A.TST");  // the same file: moves up
  CRecentFileList& list = *app->m_pRecentFileList;
  EXPECT_TRUE(AfxComparePath(list[0], "C:\\work\\a.tst"));
  EXPECT_TRUE(AfxComparePath(list[1], "C:\\work\\c.tst"));
  EXPECT_TRUE(AfxComparePath(list[2], "C:\\work\\b.tst"));
  EXPECT_TRUE(list[3].IsEmpty());
  // The list holds four names. From a, c, b the first call gives d, a, c, b, which is full, and
  // the second gives e, d, a, c.
  for (const char* f : {"C:\\work\\d.tst", "C:\\work\\e.tst"}) app->AddToRecentFileList(f);
  EXPECT_TRUE(AfxComparePath(list[3], "C:\\work\\c.tst"));  // b fell off the end

  app->SaveStdProfileSettings();
  EXPECT_EQ(app->GetProfileString("Recent File List", "File1"), list[0]);
  EXPECT_EQ(app->GetProfileString("Recent File List", "File4"), list[3]);
  // A second list with the same section and entry format plays the part of the next program start:
  // it can only know the names through the profile.
  CRecentFileList again(0, "Recent File List", "File%d", 4);
  again.ReadList();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(again[i], list[i]);
}

TEST_F(ApplicationTest, FileMenuListsTheRecentFiles) {
  HMENU bar = ::GetMenu(Frame()->m_hWnd);
  HMENU file = ::GetSubMenu(bar, 0);
  // This count already includes the placeholder item. The first file takes its place and the
  // second adds an item, so two files make the menu just one item longer.
  int before = ::GetMenuItemCount(file);
  // Empty list: the placeholder item, disabled.
  ::SendMessage(Frame()->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_NE(::GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, 0u);
  app->AddToRecentFileList("C:\\work\\one.tst");
  app->AddToRecentFileList("C:\\data\\a&b.tst");
  ::SendMessage(Frame()->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_EQ(::GetMenuItemCount(file), before + 1);
  char text[128];
  ::GetMenuString(file, ID_FILE_MRU_FILE1, text, sizeof text, MF_BYCOMMAND);
  // The ampersand before the digit marks the menu's access key. One that belongs to the file name
  // is doubled, or the menu would swallow it and underline the b. The newest file comes first.
  EXPECT_STREQ(text, "&1 C:\\data\\a&&b.tst");
  ::GetMenuString(file, ID_FILE_MRU_FILE1 + 1, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&2 C:\\work\\one.tst");
  EXPECT_EQ(::GetMenuState(file, ID_FILE_MRU_FILE1 + 1, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(ApplicationTest, RecentFileThatCannotBeOpenedLeavesTheList) {
  std::string gone = home + "/gone.tst";
  app->AddToRecentFileList(gone.c_str());
  ASSERT_FALSE((*app->m_pRecentFileList)[0].IsEmpty());
  // The file was never created in the fresh folder, so opening it must fail. The failure has two
  // effects to check: the entry goes and one message box appears.
  Command(ID_FILE_MRU_FILE1);
  EXPECT_TRUE((*app->m_pRecentFileList)[0].IsEmpty());
  EXPECT_EQ(TakeMessageBoxRecords().size(), 1u);  // the open failure was reported
}

TEST_F(ApplicationTest, LongRecentNamesAreShortenedInTheMenu) {
  // The last argument limits a shown name to 30 characters. The path added below has 35, so
  // folders in the middle give way to an ellipsis while the drive and the file name stay whole.
  CRecentFileList list(0, "Recent", "File%d", 4, 30);
  list.Add("C:\\one\\two\\three\\four\\five\\file.tst");
  CString shown;
  ASSERT_TRUE(list.GetDisplayName(shown, 0, "", 0));
  EXPECT_LE(shown.GetLength(), 30);
  EXPECT_EQ(shown.Left(3), "C:\\");
  EXPECT_NE(shown.Find("\\...\\"), -1);
  EXPECT_EQ(shown.Right(8), "file.tst");
}

// One row of the table below: the command line, the shell command expected from it and the file
// name expected.
struct CommandLineCase {
  const char* line;
  int command;
  const char* file;
};

// The fixture is the same as for the other tests, so every row runs against a newly started
// application.
class CommandLineTest : public AppTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, ParsesLikeTheFramework) {
  const CommandLineCase& c = GetParam();
  // SetUp has already done this with an empty line. The second call only swaps the command line
  // under the running application; InitInstance is not run again.
  ASSERT_TRUE(AfxWinInit(nullptr, nullptr, const_cast<LPSTR>(c.line), SW_SHOW));
  EXPECT_STREQ(app->m_lpCmdLine, c.line);
  CCommandLineInfo info;
  app->ParseCommandLine(info);
  EXPECT_EQ(static_cast<int>(info.m_nShellCommand), c.command);
  EXPECT_EQ(info.m_strFileName, c.file);
}

// The rows cover these rules: both / and - start a flag, an unknown flag such as /x is passed
// over, quotes keep a name with spaces together, words after the first file name are dropped, and
// a backslash before a quote makes the quote part of the name.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(CommandLineCase{"", CCommandLineInfo::FileNew, ""},
                      CommandLineCase{"song.tst", CCommandLineInfo::FileOpen, "song.tst"},
                      CommandLineCase{"\"C:\\My Files\\a b.tst\" more", CCommandLineInfo::FileOpen,
                                      "C:\\My Files\\a b.tst"},
                      CommandLineCase{"/p doc.tst", CCommandLineInfo::FilePrint, "doc.tst"},
                      CommandLineCase{"-Embedding", CCommandLineInfo::FileNew, ""},
                      CommandLineCase{"/x a\\\"b", CCommandLineInfo::FileOpen, "a\"b"}));

TEST_F(ApplicationTest, ShellCommandsOpenOrMakeDocuments) {
  CCommandLineInfo info;
  EXPECT_TRUE(app->ProcessShellCommand(info));  // FileNew through ID_FILE_NEW
  EXPECT_EQ(app->GetOpenDocumentCount(), 1);
  CCommandLineInfo open;
  open.m_nShellCommand = CCommandLineInfo::FileOpen;
  open.m_strFileName = (home + "/none.tst").c_str();
  // No such file was made, so the open fails. The count must stay at 1: a failed open may not
  // leave an empty document behind.
  EXPECT_FALSE(app->ProcessShellCommand(open));
  EXPECT_EQ(app->GetOpenDocumentCount(), 1);
}

TEST_F(ApplicationTest, MessageBoxesHaveTheApplicationsCaptionAndDefaultIcons) {
  struct Case {
    UINT type;
    UINT icon;
  };
  // An icon is added only where the type names none, and the buttons decide which: OK boxes get
  // the exclamation mark, yes/no boxes the question mark, retry/cancel nothing. An icon given by
  // the caller, as in the last row, is kept.
  for (Case c : {Case{MB_OK, MB_ICONEXCLAMATION}, Case{MB_OKCANCEL, MB_ICONEXCLAMATION},
                 Case{MB_YESNO, MB_ICONQUESTION}, Case{MB_YESNOCANCEL, MB_ICONQUESTION},
                 Case{MB_RETRYCANCEL, 0}, Case{MB_OK | MB_ICONSTOP, MB_ICONSTOP}}) {
    AfxMessageBox("text", c.type);
    auto boxes = TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "AfxDemo");
    // The mask cuts away the button bits, leaving only the icon to compare.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, c.icon) << c.type;
  }
  // Nobody is there to press a button, so the answer is queued before the box is opened.
  host::test::PushMessageBoxAnswer(IDNO);
  EXPECT_EQ(AfxMessageBox(AFX_IDP_ASK_TO_SAVE, MB_YESNO), IDNO);
  auto boxes = TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  // The box is given only a string number, so the text is the raw resource with its %1 still
  // unfilled.
  EXPECT_EQ(boxes[0].text, "Save changes to %1?");
}

TEST_F(ApplicationTest, HelpCommandsOfTheFrameSayThatHelpCannotBeShown) {
  // There is no help viewer: each help command gives the framework's message.
  for (UINT id : {static_cast<UINT>(ID_HELP_INDEX), static_cast<UINT>(ID_HELP)}) {
    Command(id);
    // Taking the records also empties them, which is why each pass can expect exactly one box.
    auto boxes = TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u) << id;
    EXPECT_EQ(boxes[0].text, "Failed to launch help.");
  }
}

TEST_F(ApplicationTest, IdleProcessingRestartsOnlyForMessagesThatMayChangeTheUI) {
  // The calls below depend on their order, because the application remembers the last mouse
  // position between them: (10,10) counts once, and only the move to (11,10) counts again.
  MSG m{};
  m.message = WM_MOUSEMOVE;
  m.pt = {10, 10};
  EXPECT_TRUE(app->IsIdleMessage(&m));
  EXPECT_FALSE(app->IsIdleMessage(&m));  // the same place again
  m.pt = {11, 10};
  EXPECT_TRUE(app->IsIdleMessage(&m));
  m.message = WM_PAINT;
  EXPECT_FALSE(app->IsIdleMessage(&m));
  m.message = 0x0118;  // the caret's timer
  EXPECT_FALSE(app->IsIdleMessage(&m));
  m.message = WM_KEYDOWN;
  EXPECT_TRUE(app->IsIdleMessage(&m));
  // The first idle pass asks for a second one; the second is the last.
  EXPECT_TRUE(app->OnIdle(0));
  EXPECT_FALSE(app->OnIdle(1));
}

TEST_F(ApplicationTest, TemporaryObjectsLiveUntilIdle) {
  HWND client = Frame()->m_hWndMDIClient;
  // The client window has no object bound to it, so FromHandle makes a temporary one and hands out
  // the same one on the next call. FromHandlePermanent never makes one and therefore gives null.
  CWnd* temp = CWnd::FromHandle(client);
  EXPECT_EQ(CWnd::FromHandle(client), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(client), nullptr);
  EXPECT_EQ(CWnd::FromHandle(Frame()->m_hWnd), Frame());  // a bound window gives its object
  // This idle pass frees the temporary objects, so temp must not be used from here on; the check
  // below goes through the window handle instead.
  app->OnIdle(1);
  EXPECT_TRUE(::IsWindow(client));  // the window stays when its temporary object goes
}

TEST_F(ApplicationTest, ExitInstanceWritesTheRecentFiles) {
  app->AddToRecentFileList("C:\\work\\last.tst");
  // TearDown calls ExitInstance a second time, so it has to stand being run twice on the same
  // object.
  app->ExitInstance();
  EXPECT_TRUE(AfxComparePath(app->GetProfileString("Recent File List", "File1"), "C:\\work\\last.tst"));
}

// A thread of the framework with a message loop of its own.
class CCounterThread : public CWinThread {
  // Lets the framework create the object from its RUNTIME_CLASS, as AfxBeginThread does below; it
  // needs the matching IMPLEMENT_DYNCREATE.
  DECLARE_DYNCREATE(CCounterThread)
 public:
  // TRUE lets the thread go on into its message loop; FALSE would end it at once.
  BOOL InitInstance() override {
    started = true;
    return TRUE;
  }
  int ExitInstance() override {
    exited = true;
    return CWinThread::ExitInstance();
  }
  afx_msg void OnCount(WPARAM wParam, LPARAM) { total += static_cast<int>(wParam); }
  // Static, because the framework makes the object, and atomic, because the thread writes while
  // the test reads.
  static std::atomic<int> total;
  static std::atomic<bool> started, exited;
  DECLARE_MESSAGE_MAP()
};
std::atomic<int> CCounterThread::total{0};
std::atomic<bool> CCounterThread::started{false};
std::atomic<bool> CCounterThread::exited{false};
IMPLEMENT_DYNCREATE(CCounterThread, CWinThread)
BEGIN_MESSAGE_MAP(CCounterThread, CWinThread)
  ON_THREAD_MESSAGE(WM_APP + 7, OnCount)
END_MESSAGE_MAP()

TEST_F(ApplicationTest, UserInterfaceThreadRunsItsOwnLoopAndThreadMessages) {
  // The counters outlive a test, so a repeated run in the same process must start them afresh.
  CCounterThread::total = 0;
  CCounterThread::started = CCounterThread::exited = false;
  CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CCounterThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  // This must happen while the thread is still suspended. Otherwise the object could delete itself
  // when the thread ends, and the wait on m_hThread and the delete below would touch freed memory.
  thread->m_bAutoDelete = FALSE;
  EXPECT_EQ(thread->m_pMainWnd, Frame());  // it shares the main window
  thread->ResumeThread();
  // The wait is bounded: 400 rounds of 2 ms, or about 0.8 seconds, and then the checks below
  // report the failure.
  for (int i = 0; i < 400 && !CCounterThread::started; ++i) ::Sleep(2);
  // The thread's queue exists once it runs its loop; posts may need a retry.
  for (int i = 0; i < 400 && !thread->PostThreadMessage(WM_APP + 7, 3, 0); ++i) ::Sleep(2);
  // Each loop stops at the first post that succeeds, so 3 and 4 arrive once each and add up to 7.
  // WM_QUIT goes last, after both counts are queued.
  for (int i = 0; i < 400 && !thread->PostThreadMessage(WM_APP + 7, 4, 0); ++i) ::Sleep(2);
  for (int i = 0; i < 400 && !thread->PostThreadMessage(WM_QUIT, 0, 0); ++i) ::Sleep(2);
  EXPECT_EQ(::WaitForSingleObject(thread->m_hThread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(CCounterThread::total, 7);
  EXPECT_TRUE(CCounterThread::exited);
  delete thread;
}

std::atomic<int> gWorkerRuns{0};
UINT CountingWorker(LPVOID param) {
  ++gWorkerRuns;
  // The doubled value becomes the exit code, so 21 in and 42 out shows that both the parameter and
  // the result got through.
  return static_cast<UINT>(reinterpret_cast<uintptr_t>(param)) * 2;
}

TEST_F(ApplicationTest, WorkerThreadStartsSuspendedWithItsPriorityAndGivesItsExitCode) {
  gWorkerRuns = 0;
  // The number itself travels in the pointer parameter; the worker never dereferences it.
  CWinThread* worker = AfxBeginThread(CountingWorker, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(21)),
                                      THREAD_PRIORITY_HIGHEST, 0, CREATE_SUSPENDED);
  ASSERT_NE(worker, nullptr);
  worker->m_bAutoDelete = FALSE;
  EXPECT_EQ(worker->GetThreadPriority(), THREAD_PRIORITY_HIGHEST);
  ::Sleep(20);
  EXPECT_EQ(gWorkerRuns, 0);  // suspended until resumed
  worker->ResumeThread();
  // ASSERT rather than EXPECT: if the thread is still running after five seconds, the test returns
  // here and does not delete the object under it.
  ASSERT_EQ(::WaitForSingleObject(worker->m_hThread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(gWorkerRuns, 1);
  DWORD code = 0;
  ASSERT_TRUE(::GetExitCodeThread(worker->m_hThread, &code));
  EXPECT_EQ(code, 42u);
  delete worker;
}

}  // namespace
