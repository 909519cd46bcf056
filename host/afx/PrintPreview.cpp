// Print preview: the view prints one page at a time, through its usual
// hooks, on the host's printer into a scratch folder; the preview window
// (owned by the main frame) shows that page scaled to fit, with buttons to
// turn the pages, print and close. The printing session (OnBeginPrinting ..
// OnEndPrinting) lasts as long as the window.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "host/afx/App.h"
#include "host/afx/Controls.h"
#include "host/afx/Resources.h"
#include "host/afx/View.h"
#include "host/base/Strings.h"
#include "host/gdi/Printing.h"
#include "host/gdi/RasterOps.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Threads.h"
#include "host/user/Images.h"

namespace {

constexpr int kBarHeight = 28;
constexpr int kMargin = 8;

class CPreviewWnd;
// The open preview of each view (at most one).
std::map<CView*, CPreviewWnd*>& Previews() {
  static std::map<CView*, CPreviewWnd*> previews;
  return previews;
}

std::string MakeScratchFolder() {
  char temp[MAX_PATH] = {};
  ::GetTempPath(sizeof temp, temp);
  static int counter = 0;
  std::error_code ec;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = host::ToHostPath(temp, host::PathUse::Write) + "/afx-preview-" +
                       std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++counter);
    if (std::filesystem::create_directory(path, ec)) return path;
  }
  return {};
}

class CPreviewWnd : public CWnd {
 public:
  CPreviewWnd(CView* pView, CPrintInfo* pInfo) : m_pView(pView), m_pInfo(pInfo) {}

  BOOL Open();
  // Ends the session; with bPrint the view then prints as its command asks.
  void End(bool bPrint);

  void PostNcDestroy() override { delete this; }
  ~CPreviewWnd() override;

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnNextPage();
  afx_msg void OnPrevPage();
  afx_msg void OnPrintButton();
  afx_msg void OnCloseButton();
  DECLARE_MESSAGE_MAP()

 private:
  enum class Rendered { page, none, failed };
  // Prints the page into the scratch folder and shows it; none when the
  // view has no such page.
  Rendered RenderPage(UINT nPage);
  void UpdateButtons();
  CRect PageRect() const;

  CView* m_pView;
  CPrintInfo* m_pInfo;
  CDC m_dcPrint;
  bool m_bEnded = false;
  bool m_bPrintAfter = false;
  std::string m_scratch;
  int m_nJobPages = 0;
  UINT m_nShown = 0;     // the page shown (0: none could be printed)
  bool m_bLastFound = false;  // the page after the shown one does not exist
  CBitmap m_page;
  CSize m_pageSize;
  CButton m_print, m_next, m_prev, m_close;
};

BEGIN_MESSAGE_MAP(CPreviewWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_BN_CLICKED(AFX_ID_PREVIEW_NEXT, OnNextPage)
  ON_BN_CLICKED(AFX_ID_PREVIEW_PREV, OnPrevPage)
  ON_BN_CLICKED(AFX_ID_PREVIEW_PRINT, OnPrintButton)
  ON_BN_CLICKED(AFX_ID_PREVIEW_CLOSE, OnCloseButton)
END_MESSAGE_MAP()

CPreviewWnd::~CPreviewWnd() {
  auto it = Previews().find(m_pView);
  if (it != Previews().end() && it->second == this) Previews().erase(it);
  delete m_pInfo;
}

BOOL CPreviewWnd::Open() {
  m_dcPrint.Attach(m_pInfo->m_hPrinterDC);
  m_dcPrint.m_bPrinting = TRUE;
  m_pView->OnBeginPrinting(&m_dcPrint, m_pInfo);
  m_scratch = MakeScratchFolder();
  if (m_scratch.empty()) return FALSE;

  CWnd* pOwner = AfxGetMainWnd();
  CRect r(0, 0, 640, 480);
  if (pOwner) pOwner->GetWindowRect(&r);
  LPCSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                   ::GetSysColorBrush(COLOR_APPWORKSPACE));
  if (!CreateEx(0, cls, "Print Preview", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, r.left, r.top, r.Width(), r.Height(),
                pOwner ? pOwner->m_hWnd : nullptr, nullptr))
    return FALSE;
  struct Button {
    CButton* button;
    const char* text;
    UINT id;
  };
  const Button buttons[] = {{&m_print, "&Print...", AFX_ID_PREVIEW_PRINT},
                            {&m_next, "&Next Page", AFX_ID_PREVIEW_NEXT},
                            {&m_prev, "Pre&v Page", AFX_ID_PREVIEW_PREV},
                            {&m_close, "&Close", AFX_ID_PREVIEW_CLOSE}};
  int x = 4;
  for (const Button& b : buttons) {
    b.button->Create(b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(x, 3, x + 76, kBarHeight - 3), this, b.id);
    x += 80;
  }
  switch (RenderPage(m_pInfo->GetMinPage())) {
    case Rendered::page: m_nShown = m_pInfo->GetMinPage(); break;
    case Rendered::none: break;  // nothing to print: an empty preview
    case Rendered::failed: return FALSE;
  }
  UpdateButtons();
  ShowWindow(SW_SHOW);
  UpdateWindow();
  return TRUE;
}

CPreviewWnd::Rendered CPreviewWnd::RenderPage(UINT nPage) {
  m_pInfo->m_nCurPage = nPage;
  m_pView->OnPrepareDC(&m_dcPrint, m_pInfo);
  if (!m_pInfo->m_bContinuePrinting) return Rendered::none;
  // Each page is a job of one page of its own, so that its file is whole
  // when the job ends.
  CString title = m_pView->GetDocument() ? m_pView->GetDocument()->GetTitle() : CString();
  std::string output = m_scratch + "/preview.prn";
  DOCINFO di{};
  di.cbSize = sizeof di;
  di.lpszDocName = title;
  di.lpszOutput = output.c_str();
  if (m_dcPrint.StartDoc(&di) <= 0) return Rendered::failed;
  if (m_dcPrint.StartPage() <= 0) {
    m_dcPrint.AbortDoc();
    return Rendered::failed;
  }
  m_pInfo->m_rectDraw.SetRect(0, 0, m_dcPrint.GetDeviceCaps(HORZRES), m_dcPrint.GetDeviceCaps(VERTRES));
  m_dcPrint.DPtoLP(&m_pInfo->m_rectDraw);
  m_pView->OnPrint(&m_dcPrint, m_pInfo);
  if (m_dcPrint.EndPage() <= 0 || m_dcPrint.EndDoc() <= 0) return Rendered::failed;
  std::string file = m_scratch + "/preview-1.bmp";
  auto bitmap = static_cast<HBITMAP>(::LoadImage(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (!bitmap) return Rendered::failed;
  m_page.DeleteObject();
  m_page.Attach(bitmap);
  BITMAP bm{};
  m_page.GetBitmap(&bm);
  m_pageSize = CSize(bm.bmWidth, bm.bmHeight);
  m_bLastFound = m_pInfo->m_nCurPage >= m_pInfo->GetMaxPage();
  if (m_hWnd) Invalidate();
  return Rendered::page;
}

void CPreviewWnd::UpdateButtons() {
  if (!m_hWnd) return;
  m_next.EnableWindow(m_nShown != 0 && !m_bLastFound);
  m_prev.EnableWindow(m_nShown > m_pInfo->GetMinPage());
  CString text;
  text.Format("Page %u", m_nShown);
  SetWindowText("Print Preview - " + text);
}

CRect CPreviewWnd::PageRect() const {
  CRect client;
  GetClientRect(&client);
  client.top += kBarHeight;
  client.DeflateRect(kMargin, kMargin);
  if (m_pageSize.cx <= 0 || m_pageSize.cy <= 0 || client.Width() <= 0 || client.Height() <= 0) return CRect();
  // As large as fits, with the page's proportions, centred.
  int w = client.Width(), h = static_cast<int>(static_cast<long long>(w) * m_pageSize.cy / m_pageSize.cx);
  if (h > client.Height()) {
    h = client.Height();
    w = static_cast<int>(static_cast<long long>(h) * m_pageSize.cx / m_pageSize.cy);
  }
  int x = client.left + (client.Width() - w) / 2, y = client.top + (client.Height() - h) / 2;
  return CRect(x, y, x + w, y + h);
}

void CPreviewWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(0, 0, client.Width(), kBarHeight, ::GetSysColor(COLOR_BTNFACE));
  CRect page = PageRect();
  if (page.IsRectEmpty() || !m_page.GetSafeHandle()) return;
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap* old = mem.SelectObject(&m_page);
  dc.SetStretchBltMode(HALFTONE);
  dc.StretchBlt(page.left, page.top, page.Width(), page.Height(), &mem, 0, 0, m_pageSize.cx, m_pageSize.cy, SRCCOPY);
  mem.SelectObject(old);
  CRect frame = page;
  frame.InflateRect(1, 1);
  dc.FrameRect(&frame, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH))));
}

void CPreviewWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  Invalidate();
}

void CPreviewWnd::OnNextPage() {
  if (m_nShown == 0 || m_bLastFound) return;
  if (RenderPage(m_nShown + 1) == Rendered::page) {
    ++m_nShown;
  } else {
    // No such page: the one shown is the last.
    RenderPage(m_nShown);
    m_bLastFound = true;
  }
  UpdateButtons();
}

void CPreviewWnd::OnPrevPage() {
  if (m_nShown <= m_pInfo->GetMinPage()) return;
  if (RenderPage(m_nShown - 1) == Rendered::page) --m_nShown;
  m_bLastFound = false;
  UpdateButtons();
}

void CPreviewWnd::End(bool bPrint) {
  if (m_bEnded) return;
  m_bEnded = true;
  HWND hView = m_pView->GetSafeHwnd();
  m_pView->OnEndPrinting(&m_dcPrint, m_pInfo);
  m_dcPrint.m_bPrinting = FALSE;
  std::error_code ec;
  if (!m_scratch.empty()) std::filesystem::remove_all(m_scratch, ec);
  Previews().erase(m_pView);
  if (m_hWnd) DestroyWindow();  // deletes this
  if (bPrint && ::IsWindow(hView)) ::PostMessage(hView, WM_COMMAND, ID_FILE_PRINT, 0);
}

void CPreviewWnd::OnClose() { End(m_bPrintAfter); }
// The buttons close the window through its close message, so that it is
// not destroyed under the button's notification.
void CPreviewWnd::OnPrintButton() {
  m_bPrintAfter = true;
  PostMessage(WM_CLOSE);
}
void CPreviewWnd::OnCloseButton() { PostMessage(WM_CLOSE); }

}  // namespace

void CView::OnFilePrintPreview() {
  // One preview per view: a second request brings the open one up.
  auto it = Previews().find(this);
  if (it != Previews().end()) {
    it->second->BringWindowToTop();
    return;
  }
  auto* info = new CPrintInfo;
  info->m_bPreview = TRUE;
  if (!OnPreparePrinting(info) || !info->m_hPrinterDC) {
    if (info->m_hPrinterDC) ::DeleteDC(info->m_hPrinterDC);
    delete info;
    return;
  }
  auto* preview = new CPreviewWnd(this, info);
  Previews()[this] = preview;
  if (!preview->Open()) {
    bool hadWindow = preview->m_hWnd != nullptr;
    preview->End(false);
    if (!hadWindow) delete preview;  // without a window nothing else deletes it
    AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
  }
}

namespace host::afx {
void ClosePrintPreview(CView* pView) {
  auto it = Previews().find(pView);
  if (it != Previews().end()) it->second->End(false);
}
}  // namespace host::afx
