/*
 * Builds a small MDI application whose resources are registered from code and whose handlers
 * record what happened to them. InitInstance registers the resources first, then adds the document
 * template and loads the main frame, whose OnCreate builds its bars from those resources. The
 * handlers of ID_TEST_ROUTE write their names to one shared log and return FALSE, so the search
 * for a handler goes on; the application's returns TRUE and ends it. Other handlers keep counters
 * and last values in members. A worker thread reaches the main frame only through posted messages.
 */
#include "TestApp.h"

#include <mutex>

#include "host/user/Clipboard.h"
#include "host/user/Resources.h"

// Stays 0 until EnsureTestResources registers the message name, which therefore has to happen
// before the main frame can receive the message.
UINT g_TestRegisteredMessage = 0;

// The log is created on first use and returned by reference. Entries pile up across commands until
// a caller clears them.
std::vector<std::string>& RouteLog() {
  static std::vector<std::string> log;
  return log;
}

namespace {

// Newlines split a text into fields. Command texts hold the status bar prompt and then the
// tooltip. The document type's text has seven fields: the first, the window title, is empty, the
// file filter is field 3 and the extension ".tst" field 4. The text of ID_TEST_TEXT is also a
// format and needs an int and a string.
const host::StringEntry kStrings[] = {
    {IDR_MAINFRAME, "AfxDemo"},
    {IDR_TESTTYPE, "\nTest\nTest\nTest Files (*.tst)\n.tst\nAfxDemo.Document\nAfxDemo Document"},
    {AFX_IDS_APP_TITLE, "AfxDemo"},
    {ID_TEST_ROUTE, "Routes the command\nRoute"},
    {ID_TEST_CHECK, "Toggles the check\nCheck"},
    {ID_FILE_NEW, "Makes a new document\nNew"},
    {ID_TEST_TEXT, "Text %d of %s\nText"},
};

// A packed DIB of `images` 16 x 15 images side by side: light grey ground
// (which becomes the button face), a black frame and a coloured square.
std::vector<BYTE> ToolbarBitmap(const std::vector<COLORREF>& colours) {
  // One 16 pixel image for each colour: four colours make a bitmap 64 pixels wide.
  const int w = 16 * static_cast<int>(colours.size()), h = 15;
  // DIB rows are padded to a multiple of four bytes. One image takes 48 bytes a row and four take
  // 192, so the rounding adds nothing at this image width, but it would matter for others.
  const int stride = (w * 3 + 3) & ~3;
  // A 40 byte header followed directly by the pixels, as 24 bit images need no colour table.
  // Header fields not written below stay zero, which includes the compression field and so means
  // uncompressed.
  std::vector<BYTE> bytes(40 + static_cast<size_t>(stride) * h, 0);
  // Writes the value byte by byte, lowest first, so the result does not depend on the machine's
  // byte order or alignment.
  auto put32 = [&bytes](size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<DWORD>(w));
  put32(8, static_cast<DWORD>(h));
  // Planes and bits per pixel are two-byte fields; their high bytes are already zero.
  bytes[12] = 1;
  bytes[14] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int ix = x % 16;
      COLORREF c = RGB(192, 192, 192);
      // The frame runs along columns 2 and 13 and rows 1 and 13 of each image. The square inside
      // covers columns 3 to 12 and rows 2 to 12, so the middle of an image always shows its own
      // colour.
      if (ix >= 2 && ix <= 13 && y >= 1 && y <= 13) {
        bool edge = ix == 2 || ix == 13 || y == 1 || y == 13;
        c = edge ? RGB(0, 0, 0) : colours[static_cast<size_t>(x / 16)];
      }
      // Rows are stored bottom-up, blue first.
      size_t at = 40 + static_cast<size_t>(h - 1 - y) * stride + static_cast<size_t>(x) * 3;
      bytes[at] = GetBValue(c);
      bytes[at + 1] = GetGValue(c);
      bytes[at + 2] = GetRValue(c);
    }
  }
  return bytes;
}

host::MenuItemResource Item(const char* text, UINT id) { return {text, id, 0, {}}; }
host::MenuItemResource Separator() { return {"", 0, MF_SEPARATOR, {}}; }
host::MenuItemResource Popup(const char* text, std::vector<host::MenuItemResource> items) {
  return {text, 0, MF_POPUP, std::move(items)};
}

// Shared by the main frame's menu and the document's menu, so these commands can be chosen with or
// without an open document.
std::vector<host::MenuItemResource> TestItems() {
  return {Item("&Route", ID_TEST_ROUTE),    Item("&Check", ID_TEST_CHECK),       Item("&No handler", ID_TEST_NOHANDLER),
          Item("Te&xt", ID_TEST_TEXT),      Item("R&adio", ID_TEST_RADIO),       Item("&Settings...", ID_TEST_SETTINGS),
          Item("&Tools...", ID_TEST_TOOLS), Item("&Worker", ID_TEST_WORKER)};
}

void RegisterResources() {
  // Every resource below is registered under this same null instance.
  HINSTANCE self = nullptr;
  host::RegisterStringTable(self, kStrings, sizeof kStrings / sizeof kStrings[0]);

  host::MenuResource main;
  main.id = IDR_MAINFRAME;
  main.items = {Popup("&File", {Item("&New\tCtrl+N", ID_FILE_NEW), Item("&Open...", ID_FILE_OPEN), Separator(),
                                Item("Recent File", ID_FILE_MRU_FILE1), Separator(), Item("E&xit", ID_APP_EXIT)}),
                Popup("&Test", TestItems()),
                Popup("&View", {Item("&Toolbar", ID_VIEW_TOOLBAR), Item("&Status Bar", ID_VIEW_STATUS_BAR)}),
                Popup("&Help", {Item("&About", ID_APP_ABOUT)})};
  host::RegisterMenu(self, main);

  // A copy of the shared items, extended with commands that only the document's menu offers.
  std::vector<host::MenuItemResource> docTest = TestItems();
  docTest.push_back(Item("S&hadow", ID_TEST_SHADOW));
  docTest.push_back(Item("Range &1", ID_TEST_RANGE1));
  // CTestView maps the ids from ID_TEST_RANGE1 to ID_TEST_RANGE3 as one range, so this id must lie
  // between the two.
  docTest.push_back(Item("Range &2", ID_TEST_RANGE1 + 1));
  docTest.push_back(Item("Range &3", ID_TEST_RANGE3));
  host::MenuResource doc;
  // The same number names this menu and the document type's string, and it is the one
  // CTestTemplate is constructed with.
  doc.id = IDR_TESTTYPE;
  doc.items = {Popup("&File", {Item("&New", ID_FILE_NEW), Item("&Open...", ID_FILE_OPEN), Item("&Close", ID_FILE_CLOSE),
                               Item("&Save", ID_FILE_SAVE), Item("Save &As...", ID_FILE_SAVE_AS), Separator(),
                               Item("Recent File", ID_FILE_MRU_FILE1), Separator(), Item("E&xit", ID_APP_EXIT)}),
               Popup("&Test", docTest),
               Popup("&Window", {Item("&New Window", ID_WINDOW_NEW), Item("&Cascade", ID_WINDOW_CASCADE),
                                 Item("&Tile", ID_WINDOW_TILE_HORZ)}),
               Popup("&Help", {Item("&About", ID_APP_ABOUT)})};
  host::RegisterMenu(self, doc);

  host::AcceleratorResource accel;
  accel.id = IDR_MAINFRAME;
  // With FVIRTKEY the letter is a virtual key code, which is the capital letter whether or not
  // Shift is down.
  accel.entries = {{FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW}, {FVIRTKEY | FCONTROL, 'K', ID_TEST_CHECK}};
  host::RegisterAccelerators(self, accel);

  // The 0 is a separator. It takes up a button index but no image, so the four colours below go to
  // the four commands in order: red for new, green for open, blue for check and yellow for the
  // command without a handler.
  host::afx::RegisterToolBarResource(self, IDR_MAINFRAME, 16, 15,
                                     {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_TEST_CHECK, ID_TEST_NOHANDLER});
  host::RegisterRawResource(self, RT_BITMAP, MAKEINTRESOURCE(IDR_MAINFRAME),
                            ToolbarBitmap({RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 255, 0)}));
  host::afx::RegisterToolBarResource(self, IDR_TOOLS, 16, 15, {ID_TEST_ROUTE, ID_TEST_RADIO});
  host::RegisterRawResource(self, RT_BITMAP, MAKEINTRESOURCE(IDR_TOOLS),
                            ToolbarBitmap({RGB(255, 0, 255), RGB(0, 255, 255)}));

  // Without WS_VISIBLE, because DoModal shows the box itself once it is initialised.
  constexpr DWORD kDialog = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  host::DialogResource settings;
  settings.id = IDD_SETTINGS;
  settings.style = kDialog;
  settings.cx = 200;
  settings.cy = 120;
  settings.caption = "Settings";
  settings.font = "MS Sans Serif";
  // The order of the items is the tab order, and a label's mnemonic moves to the control after it,
  // so each label stands directly before its edit box. WS_GROUP on "Mode A" opens the radio group
  // and WS_GROUP on the combo box closes it; without the second the group would run on.
  settings.items = {
      {"STATIC", "&Count:", -1, 7, 9, 40, 8, SS_LEFT | WS_VISIBLE},
      {"EDIT", "", IDC_COUNT, 50, 7, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
      {"STATIC", "&Name:", -1, 7, 25, 40, 8, SS_LEFT | WS_VISIBLE},
      {"EDIT", "", IDC_NAME, 50, 23, 100, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
      {"BUTTON", "&Loud", IDC_LOUD, 7, 41, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
      {"BUTTON", "Mode &A", IDC_MODE_A, 7, 55, 80, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE},
      {"BUTTON", "Mode &B", IDC_MODE_B, 7, 67, 80, 10, BS_AUTORADIOBUTTON | WS_VISIBLE},
      {"COMBOBOX", "", IDC_KIND, 100, 55, 90, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | WS_TABSTOP | WS_VISIBLE},
      {"BUTTON", "OK", IDOK, 80, 100, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE},
      {"BUTTON", "Cancel", IDCANCEL, 140, 100, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE}};
  host::RegisterDialog(self, settings);

  host::DialogResource tools;
  tools.id = IDD_TOOLS;
  // WS_VISIBLE is needed here: the box is modeless and OnTools creates it without a call to
  // ShowWindow.
  tools.style = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  tools.cx = 150;
  tools.cy = 60;
  tools.caption = "Tools";
  tools.font = "MS Sans Serif";
  tools.items = {{"BUTTON", "&Apply", IDC_APPLY, 7, 7, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
                 {"EDIT", "", IDC_GAIN, 70, 7, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
                 {"BUTTON", "OK", IDOK, 40, 40, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
                 {"BUTTON", "Cancel", IDCANCEL, 95, 40, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE}};
  host::RegisterDialog(self, tools);
}

}  // namespace

// May be called repeatedly and from several threads: the first call registers everything and the
// others wait until it is done. Tests that need only the string table call it without starting the
// application.
void EnsureTestResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterResources();
    g_TestRegisteredMessage = ::RegisterWindowMessage("AfxDemoRegisteredMessage");
  });
}

// ---- Document and view ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CTestDoc, CDocument)

void CTestDoc::Serialize(CArchive& ar) {
  // The archive holds no field names, so loading must read the text and the value in the order
  // they were stored.
  if (ar.IsStoring()) {
    ar << m_text;
    if (m_failStore) {
      // Flushing first pushes the text out of the archive's buffer, so the simulated full disk
      // strikes when part of the document has already been written.
      ar.Flush();
      AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, ar.GetFile()->GetFilePath());
    }
    ar << m_value;
  } else {
    ar >> m_text >> m_value;
  }
}

BOOL CTestDoc::OnNewDocument() {
  // The base class resets the document first; the starting values are set only when it agrees.
  if (!CDocument::OnNewDocument()) return FALSE;
  m_text = "hello";
  m_value = 7;
  return TRUE;
}

BOOL CTestDoc::CanCloseFrame(CFrameWnd* pFrame) {
  // Refuses as many closes as the counter says, then leaves the decision to the base class. With
  // 2, the first two attempts fail and the third is decided normally.
  if (m_refuseCloses > 0) {
    --m_refuseCloses;
    return FALSE;
  }
  return CDocument::CanCloseFrame(pFrame);
}

BOOL CTestDoc::OnRoute(UINT) {
  RouteLog().push_back("document");
  return FALSE;
}

void CTestDoc::OnShadow() { RouteLog().push_back("document shadow"); }

BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
  ON_COMMAND_EX(ID_TEST_ROUTE, OnRoute)
  ON_COMMAND(ID_TEST_SHADOW, OnShadow)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CTestView, CView)

void CTestView::OnDraw(CDC* pDC) {
  ++m_draws;
  CRect r;
  GetClientRect(&r);
  // The ground covers the whole client area and the text sits at the top left. ScreenshotTest
  // therefore reads this colour, 0xC8E6FF, ten pixels in from the bottom right corner.
  pDC->FillSolidRect(&r, RGB(200, 230, 255));
  if (CTestDoc* doc = GetDocument()) pDC->TextOut(4, 4, doc->m_text);
}

void CTestView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
  m_lastHint = lHint;
  // Each view of a document adds one, so a single update sent to two views raises the count by
  // two.
  if (CTestDoc* doc = GetDocument()) doc->m_updates++;
  CView::OnUpdate(pSender, lHint, pHint);
}

BOOL CTestView::OnRoute(UINT) {
  RouteLog().push_back("view");
  return FALSE;
}

void CTestView::OnRange(UINT nID) { m_lastRange = nID; }

// Runs once for each item of the range with that item's id, so only the command chosen last gets
// the check mark.
void CTestView::OnUpdateRange(CCmdUI* pCmdUI) { pCmdUI->SetCheck(pCmdUI->m_nID == m_lastRange); }

BEGIN_MESSAGE_MAP(CTestView, CView)
  ON_COMMAND_EX(ID_TEST_ROUTE, OnRoute)
  ON_COMMAND_RANGE(ID_TEST_RANGE1, ID_TEST_RANGE3, OnRange)
  ON_UPDATE_COMMAND_UI_RANGE(ID_TEST_RANGE1, ID_TEST_RANGE3, OnUpdateRange)
END_MESSAGE_MAP()

// ---- Frames and template -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BOOL CChildFrame::OnRoute(UINT) {
  RouteLog().push_back("child frame");
  return FALSE;
}

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
  ON_COMMAND_EX(ID_TEST_ROUTE, OnRoute)
END_MESSAGE_MAP()

BOOL CTestTemplate::OnRoute(UINT) {
  RouteLog().push_back("template");
  return FALSE;
}

BEGIN_MESSAGE_MAP(CTestTemplate, CMultiDocTemplate)
  ON_COMMAND_EX(ID_TEST_ROUTE, OnRoute)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The base class creates the frame's own parts first. Returning -1, here or below, makes the
  // creation of the window fail and with it LoadFrame.
  if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, barStyle) || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME)) return -1;
  // The second toolbar needs an id of its own, because the first already uses the default one and
  // the frame tells its bars apart by id.
  if (!m_wndToolsBar.CreateEx(this, TBSTYLE_FLAT, barStyle, CRect(0, 0, 0, 0), ID_TOOLS_BAR) ||
      !m_wndToolsBar.LoadToolBar(IDR_TOOLS))
    return -1;
  // The separator becomes pane 0, which takes the messages; the caps indicator is pane 1 and the
  // num indicator pane 2.
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 3)) return -1;
  m_wndToolBar.SetWindowText("Standard");
  m_wndToolsBar.SetWindowText("Tools");
  // Docking has to be allowed on both the bars and the frame before DockControlBar is called.
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndToolsBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar);
  // The second bar in the same row, right of the first.
  RecalcLayout();
  CRect r;
  // The layout has just been recalculated, so this is the place where the first bar really stands;
  // before that the rectangle would be out of date.
  m_wndToolBar.GetWindowRect(&r);
  // One pixel to the right is enough: the rectangle overlaps the first bar's row, so the second
  // bar joins that row and is pushed along behind the first.
  r.OffsetRect(1, 0);
  DockControlBar(&m_wndToolsBar, AFX_IDW_DOCKBAR_TOP, &r);
  RecalcLayout();
  return 0;
}

BOOL CMainFrame::OnRoute(UINT) {
  RouteLog().push_back("main frame");
  return FALSE;
}

// CTestDoc maps the same command. While a document is active its handler comes first and ends the
// search, so this counter rises only when no document takes the command.
void CMainFrame::OnShadow() { ++m_shadowed; }
void CMainFrame::OnCheck() { ++m_checkRuns; }

void CMainFrame::OnUpdateCheck(CCmdUI* pCmdUI) {
  // The members are read at each update, so a change shows on the button and the menu item only
  // after the next idle update or when the menu opens.
  pCmdUI->Enable(m_checkEnabled);
  pCmdUI->SetCheck(m_checkState);
}

void CMainFrame::OnUpdateText(CCmdUI* pCmdUI) {
  CString text;
  // Puts the running tick count into the menu text: after five ticks the item reads "Text 5", with
  // x as its mnemonic.
  text.Format("Te&xt %d", m_workerTicks);
  pCmdUI->SetText(text);
}

void CMainFrame::OnUpdateRadio(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetRadio(m_checkState != 0);
}

LRESULT CMainFrame::OnWorkerTick(WPARAM, LPARAM) {
  ++m_workerTicks;
  return 0;
}

LRESULT CMainFrame::OnRegistered(WPARAM wParam, LPARAM) {
  ++m_registeredCalls;
  m_registeredValue = wParam;
  // Goes back to a caller that used SendMessage; for a posted message the value is lost.
  return 0x55;
}

// A registered message gets its number at run time, so its entry names the variable
// g_TestRegisteredMessage and not a constant.
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND_EX(ID_TEST_ROUTE, OnRoute)
  ON_COMMAND(ID_TEST_SHADOW, OnShadow)
  ON_COMMAND(ID_TEST_CHECK, OnCheck)
  ON_UPDATE_COMMAND_UI(ID_TEST_CHECK, OnUpdateCheck)
  ON_UPDATE_COMMAND_UI(ID_TEST_TEXT, OnUpdateText)
  ON_UPDATE_COMMAND_UI(ID_TEST_RADIO, OnUpdateRadio)
  ON_MESSAGE(WM_WORKER_TICK, OnWorkerTick)
  ON_REGISTERED_MESSAGE(g_TestRegisteredMessage, OnRegistered)
  ON_COMMAND(ID_HELP_INDEX, CMDIFrameWnd::OnHelpIndex)
  ON_COMMAND(ID_HELP, CMDIFrameWnd::OnHelp)
END_MESSAGE_MAP()

// ---- Dialogs ------------------------------------------------------------------------------

BOOL CSettingsDlg::OnInitDialog() {
  ++m_initCalls;
  // The list's items before the exchange selects one of them.
  for (const char* kind : {"Small", "Medium", "Large"})
    SendDlgItemMessage(IDC_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
  return CDialog::OnInitDialog();
}

// Runs in both directions: members to controls when the box opens, controls to members on OK. A
// failed check throws and ends the exchange, so the members after it keep their old values.
void CSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_KIND, m_kindBox);
  DDX_Text(pDX, IDC_COUNT, m_count);
  // Must directly follow the exchange of its own field, since a failed check puts the focus on the
  // control exchanged last. With 101 entered, m_count already holds 101 when the check fails.
  DDV_MinMaxInt(pDX, m_count, 1, 100);
  DDX_Text(pDX, IDC_NAME, m_name);
  DDV_MaxChars(pDX, m_name, 8);
  DDX_Check(pDX, IDC_LOUD, m_loud);
  // Names the first button of the group and transfers an index: 0 for "Mode A", 1 for "Mode B" and
  // -1 for neither.
  DDX_Radio(pDX, IDC_MODE_A, m_mode);
  // The combo box is not sorted, so the index follows the order of insertion in OnInitDialog: 0 is
  // "Small" and 2 is "Large".
  DDX_CBIndex(pDX, IDC_KIND, m_kind);
}

void CToolsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_GAIN, m_gain);
  DDV_MinMaxInt(pDX, m_gain, 0, 10);
}

// The base class is left out on purpose of staying open, as it would end the dialog. A gain
// outside 0 to 10 makes UpdateData fail, and that OK is not counted.
void CToolsDlg::OnOK() {
  // The modeless box stays open; OK takes its values.
  if (UpdateData(TRUE)) ++m_oks;
}

void CToolsDlg::OnApply() { ++m_applies; }
void CToolsDlg::OnGainChange() { ++m_changes; }

BEGIN_MESSAGE_MAP(CToolsDlg, CDialog)
  ON_BN_CLICKED(IDC_APPLY, OnApply)
  ON_EN_CHANGE(IDC_GAIN, OnGainChange)
END_MESSAGE_MAP()

// ---- Application ------------------------------------------------------------------------

BOOL CTestApp::InitInstance() {
  // Has to come first: the template's strings and menu and the frame's menu, accelerators and
  // toolbars are all looked up by number from here on.
  EnsureTestResources();
  LoadStdProfileSettings(4);
  m_pTemplate = new CTestTemplate(IDR_TESTTYPE, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CChildFrame),
                                  RUNTIME_CLASS(CTestView));
  // The application owns the template from here on and deletes it; m_pTemplate is only a shortcut
  // to it.
  AddDocTemplate(m_pTemplate);
  auto* frame = new CMainFrame;
  if (!frame->LoadFrame(IDR_MAINFRAME)) return FALSE;
  m_pMainWnd = frame;
  // ScreenshotTest checks this exact size.
  frame->MoveWindow(0, 0, 640, 480);
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  return TRUE;
}

int CTestApp::ExitInstance() {
  ++m_exitCalls;
  if (m_pTools) {
    // The window may be gone while the object still exists, so the handle is tested first. The
    // window is destroyed before its object is deleted.
    if (m_pTools->m_hWnd) m_pTools->DestroyWindow();
    delete m_pTools;
    m_pTools = nullptr;
  }
  return CWinApp::ExitInstance();
}

BOOL CTestApp::OnRoute(UINT) {
  RouteLog().push_back("application");
  return TRUE;
}

void CTestApp::OnSettings() {
  CSettingsDlg dlg;
  // DoModal returns only when the box is closed; until then the result of the previous run stays
  // in the member.
  m_lastSettingsResult = dlg.DoModal();
}

void CTestApp::OnTools() {
  // The object is made once and kept, so its counters and values outlive its window. While the
  // window exists the command does nothing; if it was destroyed, a new one is created on the same
  // object.
  if (!m_pTools) m_pTools = new CToolsDlg;
  if (!m_pTools->m_hWnd) m_pTools->Create(m_pMainWnd);
}

void CTestApp::OnWorker() {
  // The job carries a window handle and not a CWnd pointer, because the framework's window objects
  // belong to the thread that made them.
  auto* job = new WorkerJob{m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, 5};
  // The started thread owns the job and deletes it. It is deleted here only if no thread came into
  // being; otherwise it must not be touched after this call.
  if (!AfxBeginThread(WorkerThreadProc, job)) delete job;
}

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
  ON_COMMAND(ID_APP_EXIT, CWinApp::OnAppExit)
  ON_COMMAND_EX(ID_TEST_ROUTE, OnRoute)
  ON_COMMAND(ID_TEST_SETTINGS, OnSettings)
  ON_COMMAND(ID_TEST_TOOLS, OnTools)
  ON_COMMAND(ID_TEST_WORKER, OnWorker)
END_MESSAGE_MAP()

UINT WorkerThreadProc(LPVOID param) {
  auto* job = static_cast<WorkerJob*>(param);
  // Worker threads never touch windows; they post to the main frame.
  for (int i = 0; i < job->ticks; ++i) ::PostMessage(job->target, WM_WORKER_TICK, static_cast<WPARAM>(i), 0);
  // Posting does not wait, so the thread can end before the frame has counted its ticks. The
  // messages carry only the tick number and nothing from the job.
  delete job;
  return 0;
}
