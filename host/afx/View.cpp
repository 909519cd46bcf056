/*
 * Ties a window to the document it shows and runs print jobs for it. Creation adds the view to the
 * document named in the creation parameters, and the destructor removes it again. Screen painting
 * calls OnPrepareDC and then OnDraw; OnFilePrint calls the printing hooks in a fixed order, with
 * OnPrint falling back on the same OnDraw. A command the view does not handle goes on to the
 * document.
 */
#include "host/afx/View.h"

#include "host/afx/App.h"
#include "host/gdi/Printing.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr) {
    AfxRegisterFrameworkClasses();
    cs.lpszClass = AFX_WNDFRAMEORVIEW;
  }
  // The border of a view is the sunken client edge.
  if (cs.style & WS_BORDER) {
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~static_cast<LONG>(WS_BORDER);
  }
  return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  // The cast is unchecked, so whatever creates a view must pass a CCreateContext pointer or null
  // as the creation parameter.
  auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  if (pContext && pContext->m_pCurrentDoc) pContext->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  host::afx::ClosePrintPreview(this);
  // The frame must drop its pointer now, because PostNcDestroy deletes this object soon after.
  if (CFrameWnd* pFrame = GetParentFrame(); pFrame && pFrame->GetActiveView() == this)
    pFrame->SetActiveView(nullptr);
  CWnd::OnDestroy();
}

// Views must be allocated with new. CWnd::CreateEx also ends here when creation fails, so a caller
// must not touch the pointer after a failed Create.
void CView::PostNcDestroy() { delete this; }

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

// With the default maximum of 0xFFFF only page 1 keeps the flag TRUE, so page 2 ends the loop in
// OnFilePrint. After SetMaxPage(3) the flag stays TRUE and the loop's own bound stops after page
// 3.
void CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  // Printing one page at a time unless the view says how many there are.
  if (pInfo && pDC->IsPrinting()) pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 0xFFFF || pInfo->m_nCurPage == 1;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView* pSender, LPARAM, CObject*) {
  (void)pSender;
  Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView*, CView*) {
  if (!bActivate) return;
  // The view takes the focus when its top-level window is the active one.
  CWnd* top = GetTopLevelParent();
  if (top && ::GetActiveWindow() == top->m_hWnd) SetFocus();
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
  if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
  if (CFrameWnd* pFrame = GetParentFrame()) {
    if (pFrame->GetActiveView() != this) pFrame->SetActiveView(this);
  }
  return result;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
  // There is no print dialog: the job goes to the host's printer.
  DEVMODE mode{};
  host::gdi::DefaultDevMode(&mode);
  pInfo->m_hPrinterDC = ::CreateDC(nullptr, host::gdi::kPrinterName, nullptr, &mode);
  return pInfo->m_hPrinterDC != nullptr;
}

void CView::OnFilePrint() {
  CPrintInfo info;
  if (!OnPreparePrinting(&info) || !info.m_hPrinterDC) return;
  CDC dc;
  dc.Attach(info.m_hPrinterDC);
  dc.m_bPrinting = TRUE;
  CString title = m_pDocument ? m_pDocument->GetTitle() : CString();
  OnBeginPrinting(&dc, &info);
  DOCINFO di{};
  di.cbSize = sizeof di;
  di.lpszDocName = title;
  if (dc.StartDoc(&di) <= 0) {
    // OnBeginPrinting has already run, so its counterpart is called on this path too.
    OnEndPrinting(&dc, &info);
    AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
    return;
  }
  bool failed = false;
  for (info.m_nCurPage = info.GetFromPage(); info.m_nCurPage <= info.GetToPage(); info.m_nCurPage++) {
    OnPrepareDC(&dc, &info);
    if (!info.m_bContinuePrinting) break;
    if (dc.StartPage() <= 0) {
      failed = true;
      break;
    }
    // Rebuilt for each page after OnPrepareDC, so that DPtoLP converts device units with the
    // mapping chosen for this page.
    info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    dc.DPtoLP(&info.m_rectDraw);
    OnPrint(&dc, &info);
    if (dc.EndPage() <= 0) {
      failed = true;
      break;
    }
  }
  if (failed)
    dc.AbortDoc();
  else
    dc.EndDoc();
  OnEndPrinting(&dc, &info);
}

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_MOUSEACTIVATE()
  AFX_WM_ENTRY(WM_INITIALUPDATE, p_->OnInitialUpdate(); return 0;)
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()
