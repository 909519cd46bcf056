// A small application written against the framework the way the suite's
// programs are: an MDI frame with a toolbar and a status bar, one document
// template, documents with views, a modal and a modeless dialog with data
// exchange, and a worker thread that posts to the main frame. The tests
// drive it through messages; the demo program shows it on a display.
#pragma once

#include <string>
#include <vector>

#include "host/afx/Afx.h"

// Resource numbers.
enum : UINT {
  IDR_MAINFRAME = 128,
  IDR_TESTTYPE = 129,
  IDR_TOOLS = 130,
  IDB_TOOLS = 130,
  IDD_SETTINGS = 200,
  IDD_TOOLS = 201,
  IDC_COUNT = 1001,
  IDC_NAME = 1002,
  IDC_LOUD = 1003,
  IDC_MODE_A = 1004,
  IDC_MODE_B = 1005,
  IDC_KIND = 1006,
  IDC_APPLY = 1101,
  IDC_GAIN = 1102,
  ID_TEST_ROUTE = 32771,     // every target logs it and passes it on
  ID_TEST_SHADOW = 32772,    // the document and the main frame handle it
  ID_TEST_CHECK = 32773,     // the main frame's update handler enables and checks it
  ID_TEST_NOHANDLER = 32774, // no handler anywhere
  ID_TEST_RANGE1 = 32780,    // a range handled by the view
  ID_TEST_RANGE3 = 32782,
  ID_TEST_TEXT = 32785,      // its update handler sets the item's text
  ID_TEST_RADIO = 32786,
  ID_TEST_SETTINGS = 32790,  // opens the modal dialog
  ID_TEST_TOOLS = 32791,     // opens the modeless dialog
  ID_TEST_WORKER = 32792,    // starts the worker thread
  ID_TOOLS_BAR = AFX_IDW_TOOLBAR + 2,
  WM_WORKER_TICK = WM_APP + 1,
};

// The log every command target writes its name to.
std::vector<std::string>& RouteLog();

void EnsureTestResources();

class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)
 public:
  CTestDoc() = default;
  void Serialize(CArchive& ar) override;
  BOOL OnNewDocument() override;

  CString m_text = "hello";
  LONG m_value = 7;
  int m_updates = 0;
  // Storing fails half way (after the text) when set.
  bool m_failStore = false;
  // This many close requests are refused (as a program does when the first
  // request only stops what the document is doing).
  int m_refuseCloses = 0;
  BOOL CanCloseFrame(CFrameWnd* pFrame) override;

  afx_msg BOOL OnRoute(UINT nID);
  afx_msg void OnShadow();
  DECLARE_MESSAGE_MAP()
};

class CTestView : public CView {
  DECLARE_DYNCREATE(CTestView)
 public:
  CTestView() = default;
  CTestDoc* GetDocument() const { return static_cast<CTestDoc*>(m_pDocument); }
  void OnDraw(CDC* pDC) override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

  int m_draws = 0;
  UINT m_lastRange = 0;
  LPARAM m_lastHint = 0;

  afx_msg BOOL OnRoute(UINT nID);
  afx_msg void OnRange(UINT nID);
  afx_msg void OnUpdateRange(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};

class CChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CChildFrame)
 public:
  CChildFrame() = default;
  afx_msg BOOL OnRoute(UINT nID);
  DECLARE_MESSAGE_MAP()
};

class CTestTemplate : public CMultiDocTemplate {
 public:
  using CMultiDocTemplate::CMultiDocTemplate;
  afx_msg BOOL OnRoute(UINT nID);
  DECLARE_MESSAGE_MAP()
};

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame() = default;

  CToolBar m_wndToolBar;
  CToolBar m_wndToolsBar;
  CStatusBar m_wndStatusBar;

  BOOL m_checkEnabled = TRUE;
  int m_checkState = 0;
  int m_workerTicks = 0;
  int m_shadowed = 0;
  int m_checkRuns = 0;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnRoute(UINT nID);
  afx_msg void OnShadow();
  afx_msg void OnCheck();
  afx_msg void OnUpdateCheck(CCmdUI* pCmdUI);
  afx_msg void OnUpdateText(CCmdUI* pCmdUI);
  afx_msg void OnUpdateRadio(CCmdUI* pCmdUI);
  afx_msg LRESULT OnWorkerTick(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 public:
  int m_registeredCalls = 0;
  WPARAM m_registeredValue = 0;
};

// The modal dialog: a number (1 to 100), a name (at most 8 characters), a
// check box, two radio buttons and a drop-down list.
class CSettingsDlg : public CDialog {
 public:
  explicit CSettingsDlg(CWnd* pParent = nullptr) : CDialog(IDD_SETTINGS, pParent) {}
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  int m_count = 10;
  CString m_name = "abc";
  int m_loud = 0;
  int m_mode = 0;
  int m_kind = 1;
  CComboBox m_kindBox;
  int m_initCalls = 0;
};

// The modeless dialog: an Apply button and a gain field that reports edits.
class CToolsDlg : public CDialog {
 public:
  CToolsDlg() = default;
  BOOL Create(CWnd* pParent) { return CDialog::Create(IDD_TOOLS, pParent); }
  void OnCancel() override { DestroyWindow(); }
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;

  int m_applies = 0;
  int m_changes = 0;
  int m_gain = 3;
  int m_oks = 0;

  afx_msg void OnApply();
  afx_msg void OnGainChange();
  DECLARE_MESSAGE_MAP()
};

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp(nullptr) {}
  BOOL InitInstance() override;
  int ExitInstance() override;

  CTestTemplate* m_pTemplate = nullptr;
  int m_exitCalls = 0;

  afx_msg BOOL OnRoute(UINT nID);
  afx_msg void OnSettings();
  afx_msg void OnTools();
  afx_msg void OnWorker();
  DECLARE_MESSAGE_MAP()

 public:
  CToolsDlg* m_pTools = nullptr;
  INT_PTR m_lastSettingsResult = 0;
};

// The registered message the main frame answers.
extern UINT g_TestRegisteredMessage;

// The worker posts WM_WORKER_TICK this many times to the window it is given.
struct WorkerJob {
  HWND target = nullptr;
  int ticks = 5;
};
UINT WorkerThreadProc(LPVOID param);
