// CView: a window that shows its document. It draws in OnDraw (for the
// screen from WM_PAINT, for the printer page by page), is told of document
// changes in OnUpdate, becomes the active view of its frame when clicked,
// and routes commands to itself, then to its document.
#pragma once

#include "host/afx/Document.h"
#include "host/afx/Frames.h"
#include "host/afx/Wnd.h"

// What a print job knows while the view prints.
class CPrintInfo {
 public:
  CPrintInfo() = default;
  void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
  void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  UINT GetFromPage() const { return m_nFromPage ? m_nFromPage : m_nMinPage; }
  UINT GetToPage() const { return m_nToPage ? m_nToPage : m_nMaxPage; }

  BOOL m_bDirect = FALSE;
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;
  CString m_strPageDesc;
  UINT m_nMinPage = 1;
  UINT m_nMaxPage = 0xFFFF;
  UINT m_nFromPage = 0;
  UINT m_nToPage = 0;
  // The printer DC of the job (made by DoPreparePrinting).
  HDC m_hPrinterDC = nullptr;
};

class CView;
namespace host::afx {
// Ends the print preview of a view, if one is open (when the view goes).
void ClosePrintPreview(CView* pView);
}  // namespace host::afx

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 protected:
  CView() = default;

 public:
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  virtual BOOL IsSelected(const CObject*) const { return FALSE; }

  virtual void OnInitialUpdate();
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd) { (void)nState, (void)pFrameWnd; }
  // Default: the whole view is repainted.
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual void OnDraw(CDC* pDC) = 0;
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);

  // Printing: OnPreparePrinting (usually DoPreparePrinting), OnBeginPrinting,
  // for each page OnPrepareDC and OnPrint (default: OnDraw), OnEndPrinting.
  virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
  // Chooses the printer (the host's printer) for the job.
  BOOL DoPreparePrinting(CPrintInfo* pInfo);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void PostNcDestroy() override;

  CDocument* m_pDocument = nullptr;

 public:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnFilePrint();
  // Shows the pages as they would print, in a window of their own, until
  // it is closed (or its Print button prints them).
  afx_msg void OnFilePrintPreview();
  DECLARE_MESSAGE_MAP()
};
