// Views of a second template: the initial update once per view, activation
// as the user switches windows, and printing through the view's hooks page
// by page onto the host's printer. Also the resource module that a program
// puts before its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "host/gdi/Printing.h"
#include "host/user/Resources.h"

// A view that writes what the framework calls to a log.
class CLogView : public CView {
  DECLARE_DYNCREATE(CLogView)
 public:
  CLogView() = default;
  std::vector<std::string> m_log;
  UINT m_pages = 2;
  CRect m_lastDraw;
  bool m_printerDC = false;

  void OnDraw(CDC* pDC) override {
    if (pDC->IsPrinting()) m_printerDC = true;
  }
  bool m_previewSeen = false;
  void OnInitialUpdate() override {
    m_log.push_back("initial update");
    CView::OnInitialUpdate();
  }
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override {
    m_log.push_back(bActivate ? "activate" : "deactivate");
    if (bActivate) EXPECT_EQ(pActivateView, this);
    else EXPECT_EQ(pDeactiveView, this);
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  }
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    m_log.push_back("prepare");
    pInfo->SetMaxPage(m_pages);
    return DoPreparePrinting(pInfo);
  }
  void OnBeginPrinting(CDC*, CPrintInfo*) override { m_log.push_back("begin"); }
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) override {
    if (pInfo) m_log.push_back("prepare page " + std::to_string(pInfo->m_nCurPage));
    CView::OnPrepareDC(pDC, pInfo);
  }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
    m_log.push_back("print page " + std::to_string(pInfo->m_nCurPage));
    m_lastDraw = pInfo->m_rectDraw;
    if (pInfo->m_bPreview) m_previewSeen = true;
    // The top half of page 1 black, of page 2 the left half.
    CRect r = pInfo->m_rectDraw;
    if (pInfo->m_nCurPage == 1) r.bottom = r.top + r.Height() / 2;
    else r.right = r.left + r.Width() / 2;
    pDC->FillSolidRect(&r, RGB(0, 0, 0));
    CView::OnPrint(pDC, pInfo);
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { m_log.push_back("end"); }
};

IMPLEMENT_DYNCREATE(CLogView, CView)

namespace {

class ViewTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The application deletes its templates.
    logTemplate = new CMultiDocTemplate(IDR_TESTTYPE, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CChildFrame),
                                        RUNTIME_CLASS(CLogView));
    app->AddDocTemplate(logTemplate);
  }
  CLogView* Open() {
    CDocument* doc = logTemplate->OpenDocumentFile(nullptr);
    Pump();
    if (!doc) return nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    return static_cast<CLogView*>(doc->GetNextView(pos));
  }
  CMultiDocTemplate* logTemplate = nullptr;
};

TEST_F(ViewTest, EachViewGetsOneInitialUpdateAndIsActivatedWithItsWindow) {
  auto updates = [](const CLogView* v) { return std::count(v->m_log.begin(), v->m_log.end(), "initial update"); };
  CLogView* first = Open();
  ASSERT_NE(first, nullptr);
  ASSERT_FALSE(first->m_log.empty());
  EXPECT_EQ(first->m_log.front(), "initial update");
  EXPECT_EQ(first->m_log.back(), "activate");
  CLogView* second = Open();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->m_log.back(), "deactivate");
  EXPECT_EQ(second->m_log.front(), "initial update");
  EXPECT_EQ(second->m_log.back(), "activate");
  // The MDI frame has no view of its own: the active child frame has it.
  EXPECT_EQ(Frame()->GetActiveView(), nullptr);
  EXPECT_EQ(Frame()->MDIGetActive()->GetActiveView(), second);

  // The user brings the first window to the front.
  Frame()->MDIActivate(first->GetParentFrame());
  Pump();
  EXPECT_EQ(first->m_log.back(), "activate");
  EXPECT_EQ(second->m_log.back(), "deactivate");
  EXPECT_EQ(Frame()->MDIGetActive()->GetActiveView(), first);
  EXPECT_EQ(Frame()->GetActiveFrame()->GetActiveDocument(), first->GetDocument());
  EXPECT_EQ(updates(first), 1);
  EXPECT_EQ(updates(second), 1);
}

TEST_F(ViewTest, PrintCommandRunsTheHooksForEveryPageOnTheHostPrinter) {
  CLogView* view = Open();
  ASSERT_NE(view, nullptr);
  view->m_log.clear();
  size_t before = host::gdi::test::PrintedFiles().size();
  // The menu command reaches the active view through the frame.
  Command(ID_FILE_PRINT);
  EXPECT_EQ(view->m_log, (std::vector<std::string>{"prepare", "begin", "prepare page 1", "print page 1",
                                                  "prepare page 2", "print page 2", "end"}));
  EXPECT_TRUE(view->m_printerDC);
  // The drawing rectangle is the printable page: letter or A4 at 300 dpi
  // less the margins.
  EXPECT_GT(view->m_lastDraw.Width(), 2000);
  EXPECT_GT(view->m_lastDraw.Height(), 3000);
  std::vector<std::string> printed = host::gdi::test::PrintedFiles();
  ASSERT_EQ(printed.size(), before + 2);
  for (size_t i = before; i < printed.size(); ++i) {
    struct stat st{};
    EXPECT_EQ(stat(printed[i].c_str(), &st), 0) << printed[i];
    EXPECT_GT(st.st_size, 1000) << printed[i];
  }
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

TEST_F(ViewTest, PreparationThatRefusesPrintsNothing) {
  CLogView* view = Open();
  ASSERT_NE(view, nullptr);
  view->m_log.clear();
  size_t before = host::gdi::test::PrintedFiles().size();
  // A page range that is empty stops before the first page.
  view->m_pages = 0;
  Command(ID_FILE_PRINT);
  EXPECT_EQ(host::gdi::test::PrintedFiles().size(), before);
  EXPECT_EQ(std::count(view->m_log.begin(), view->m_log.end(), "print page 1"), 0);
  EXPECT_EQ(view->m_log.back(), "end");
}

// The open preview window, found by its title.
HWND FindPreview() {
  for (const char* title : {"Print Preview - Page 1", "Print Preview - Page 2", "Print Preview - Page 0"})
    if (HWND w = ::FindWindow(nullptr, title)) return w;
  return nullptr;
}

std::string WindowTitle(HWND w) {
  char text[128] = {};
  ::GetWindowText(w, text, sizeof text);
  return text;
}

TEST_F(ViewTest, PrintPreviewShowsThePagesAndEndsTheSessionWhenClosed) {
  CLogView* view = Open();
  ASSERT_NE(view, nullptr);
  view->m_log.clear();
  size_t printedBefore = host::gdi::test::PrintedFiles().size();
  Command(ID_FILE_PRINT_PREVIEW);
  HWND preview = FindPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(WindowTitle(preview), "Print Preview - Page 1");
  EXPECT_EQ(view->m_log, (std::vector<std::string>{"prepare", "begin", "prepare page 1", "print page 1"}));
  EXPECT_TRUE(view->m_previewSeen);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(preview, AFX_ID_PREVIEW_PREV)));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(preview, AFX_ID_PREVIEW_NEXT)));

  // The page fills the window's lower part: black above its middle on page 1.
  RECT client;
  ::GetClientRect(preview, &client);
  int cx = client.right / 2, cy = (client.bottom + 28) / 2;
  EXPECT_EQ(host::test::WindowPixel(preview, cx, cy - 40), 0u);
  EXPECT_EQ(host::test::WindowPixel(preview, cx, cy + 40), 0x00FFFFFFu);

  host::test::ClickButton(preview, AFX_ID_PREVIEW_NEXT);
  Pump();
  EXPECT_EQ(WindowTitle(preview), "Print Preview - Page 2");
  EXPECT_EQ(view->m_log.back(), "print page 2");
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(preview, AFX_ID_PREVIEW_NEXT)));  // the view has two pages
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(preview, AFX_ID_PREVIEW_PREV)));
  EXPECT_EQ(host::test::WindowPixel(preview, cx - 40, cy + 40), 0u);
  EXPECT_EQ(host::test::WindowPixel(preview, cx + 40, cy + 40), 0x00FFFFFFu);

  host::test::ClickButton(preview, AFX_ID_PREVIEW_CLOSE);
  Pump();
  EXPECT_FALSE(::IsWindow(preview));
  EXPECT_EQ(view->m_log.back(), "end");
  // The preview's own pages are gone; nothing was printed.
  std::vector<std::string> printed = host::gdi::test::PrintedFiles();
  for (size_t i = printedBefore; i < printed.size(); ++i) {
    struct stat st{};
    EXPECT_NE(stat(printed[i].c_str(), &st), 0) << printed[i];
  }
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

TEST_F(ViewTest, PrintButtonOfThePreviewPrintsAndClosingTheViewClosesThePreview) {
  CLogView* view = Open();
  ASSERT_NE(view, nullptr);
  Command(ID_FILE_PRINT_PREVIEW);
  HWND preview = FindPreview();
  ASSERT_NE(preview, nullptr);
  view->m_log.clear();
  host::test::ClickButton(preview, AFX_ID_PREVIEW_PRINT);
  Pump();
  EXPECT_FALSE(::IsWindow(preview));
  ASSERT_FALSE(view->m_log.empty());
  EXPECT_EQ(view->m_log.front(), "end");
  EXPECT_EQ(std::count(view->m_log.begin(), view->m_log.end(), "print page 2"), 1);
  EXPECT_EQ(view->m_log.back(), "end");

  // A preview open when its view's window closes ends with it.
  Command(ID_FILE_PRINT_PREVIEW);
  preview = FindPreview();
  ASSERT_NE(preview, nullptr);
  ::SendMessage(Frame()->MDIGetActive()->m_hWnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(::IsWindow(preview));
}

// A template that makes its frames itself, as a program does to start a
// window minimised, with another resource, or at a given place.
class CPlacingTemplate : public CMultiDocTemplate {
 public:
  using CMultiDocTemplate::CMultiDocTemplate;
  bool m_minimised = false;
  CRect m_pending{-1, -1, -1, -1};
  UINT m_frameResource = IDR_TESTTYPE;
  CFrameWnd* m_lastOther = reinterpret_cast<CFrameWnd*>(1);

  CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) override {
    m_lastOther = pOther;
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    auto* frame = static_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
    if (!frame) return nullptr;
    DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE | (m_minimised ? WS_MINIMIZE : 0);
    if (!frame->LoadFrame(m_frameResource, style, nullptr, &context)) return nullptr;
    if (m_pending.left != -1) {
      frame->MoveWindow(&m_pending, FALSE);
      m_pending.SetRect(-1, -1, -1, -1);
    }
    return frame;
  }
};

TEST_F(ViewTest, TemplateThatMakesItsOwnFramesStillGetsViewsAndActivation) {
  auto* placing = new CPlacingTemplate(IDR_TESTTYPE, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CChildFrame),
                                       RUNTIME_CLASS(CLogView));
  app->AddDocTemplate(placing);
  placing->m_pending.SetRect(10, 20, 210, 170);
  placing->m_frameResource = IDR_TESTTYPE + 50;  // a number without resources of its own
  CDocument* doc = placing->OpenDocumentFile(nullptr);
  Pump();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(placing->m_lastOther, nullptr);
  CMDIChildWnd* child = Frame()->MDIGetActive();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetActiveDocument(), doc);
  CRect r;
  child->GetWindowRect(&r);
  CWnd::FromHandle(Frame()->m_hWndMDIClient)->ScreenToClient(&r);
  EXPECT_EQ(r, CRect(10, 20, 210, 170));
  // The place was used once; the next frame starts minimised.
  placing->m_minimised = true;
  CDocument* second = placing->OpenDocumentFile(nullptr);
  Pump();
  ASSERT_NE(second, nullptr);
  POSITION pos = second->GetFirstViewPosition();
  CView* view = second->GetNextView(pos);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->GetParentFrame()->IsIconic());
  EXPECT_EQ(static_cast<CLogView*>(view)->m_log.front(), "initial update");
}

// A second module of resources, as a program's resource library.
const HINSTANCE kLibrary = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7A510000));
constexpr UINT kOnlyInLibrary = 40001, kInBoth = 40002, kOnlyInProgram = 40003;

TEST_F(ViewTest, ResourceModuleComesFirstAndTheProgramFillsTheGaps) {
  static const host::StringEntry library[] = {{kOnlyInLibrary, "library text"}, {kInBoth, "library wins"}};
  static const host::StringEntry program[] = {{kInBoth, "program loses"}, {kOnlyInProgram, "program text"}};
  host::RegisterStringTable(kLibrary, library, 2);
  host::RegisterStringTable(nullptr, program, 2);
  HINSTANCE own = AfxGetInstanceHandle();
  CString s;
  EXPECT_FALSE(s.LoadString(kOnlyInLibrary));
  ASSERT_TRUE(s.LoadString(kInBoth));
  EXPECT_EQ(s, "program loses");

  AfxSetResourceHandle(kLibrary);
  EXPECT_EQ(AfxGetResourceHandle(), kLibrary);
  ASSERT_TRUE(s.LoadString(kOnlyInLibrary));
  EXPECT_EQ(s, "library text");
  ASSERT_TRUE(s.LoadString(kInBoth));
  EXPECT_EQ(s, "library wins");
  ASSERT_TRUE(s.LoadString(kOnlyInProgram));
  EXPECT_EQ(s, "program text");
  // Message boxes by number take their text the same way.
  AfxMessageBox(kInBoth);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "library wins");

  AfxSetResourceHandle(own);
  ASSERT_TRUE(s.LoadString(kInBoth));
  EXPECT_EQ(s, "program loses");
}

}  // namespace
