#include "host/afx/Mdi.h"

#include "host/afx/App.h"
#include "host/afx/DocTemplate.h"
#include "host/afx/Document.h"
#include "host/afx/View.h"

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

// ---- CMDIFrameWnd ----------------------------------------------------------------

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr) {
    AfxRegisterFrameworkClasses();
    cs.lpszClass = AFX_WNDMDIFRAME;
  }
  return TRUE;
}

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
  m_hMenuDefault = ::GetMenu(m_hWnd);
  return TRUE;
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
  if (!hMenuBar) return nullptr;
  int count = ::GetMenuItemCount(hMenuBar);
  for (int i = count - 1; i >= 0; --i) {
    HMENU popup = ::GetSubMenu(hMenuBar, i);
    if (!popup) continue;
    int n = ::GetMenuItemCount(popup);
    for (int j = 0; j < n; ++j) {
      UINT id = ::GetMenuItemID(popup, j);
      if (id >= AFX_IDM_WINDOW_FIRST && id <= AFX_IDM_WINDOW_LAST) return popup;
    }
  }
  return count >= 2 ? ::GetSubMenu(hMenuBar, count - 2) : nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) {
  HMENU windowMenu = GetWindowMenuPopup(::GetMenu(m_hWnd));
  return CreateClient(lpcs, CMenu::FromHandle(windowMenu));
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* pWindowMenu) {
  CLIENTCREATESTRUCT ccs{};
  ccs.hWindowMenu = pWindowMenu ? pWindowMenu->GetSafeHmenu() : nullptr;
  ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
  DWORD style = WS_VISIBLE | WS_CHILD | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL | MDIS_ALLCHILDSTYLES;
  m_hWndMDIClient = ::CreateWindowEx(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr, style, 0, 0, 0, 0, m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
                                     AfxGetInstanceHandle(), &ccs);
  if (!m_hWndMDIClient) return FALSE;
  ::BringWindowToTop(m_hWndMDIClient);
  return TRUE;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return ::DefFrameProc(m_hWnd, m_hWndMDIClient, nMsg, wParam, lParam);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  if (!m_hWndMDIClient) {
    if (pbMaximized) *pbMaximized = FALSE;
    return nullptr;
  }
  HWND hWnd = reinterpret_cast<HWND>(
      ::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(pbMaximized)));
  auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(hWnd));
  // A hidden child counts as inactive.
  if (child && !(child->GetStyle() & WS_VISIBLE)) {
    child = nullptr;
    if (pbMaximized) *pbMaximized = FALSE;
  }
  return child;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
  ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pWndActivate->m_hWnd), 0);
}
void CMDIFrameWnd::MDINext() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void CMDIFrameWnd::MDIPrev() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 1); }
void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
  ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}
void CMDIFrameWnd::MDIRestore(CWnd* pWnd) {
  ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}
void CMDIFrameWnd::MDITile() { ::SendMessage(m_hWndMDIClient, WM_MDITILE, 0, 0); }
void CMDIFrameWnd::MDITile(int nType) { ::SendMessage(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(nType), 0); }
void CMDIFrameWnd::MDICascade() { ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
void CMDIFrameWnd::MDICascade(int nType) {
  ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, static_cast<WPARAM>(nType), 0);
}
void CMDIFrameWnd::MDIIconArrange() { ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu) {
  HMENU old = reinterpret_cast<HMENU>(::SendMessage(m_hWndMDIClient, WM_MDISETMENU,
                                                    reinterpret_cast<WPARAM>(pFrameMenu ? pFrameMenu->m_hMenu : nullptr),
                                                    reinterpret_cast<LPARAM>(pWindowMenu ? pWindowMenu->m_hMenu : nullptr)));
  return CMenu::FromHandle(old);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // One route through the active child, its view and document, this frame
  // and the application (OnCmdMsg); the child is not asked separately.
  if (CFrameWnd::OnCommand(wParam, lParam)) return TRUE;
  // The window list's items activate their child.
  HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
  if (hWndCtrl == nullptr && (LOWORD(wParam) & 0xF000) == 0xF000) {
    DefWindowProc(WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  return FALSE;
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  if (CMDIChildWnd* child = MDIGetActive(); child && child->PreTranslateMessage(pMsg)) return TRUE;
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    if (m_hAccelTable && ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && GetActiveView() == nullptr &&
        ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
      return TRUE;
  }
  return FALSE;
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if ((GetStyle() & FWS_ADDTOTITLE) == 0) return;
  CMDIChildWnd* child = nullptr;
  CDocument* pDocument = GetActiveDocument();
  if (bAddToTitle && (child = MDIGetActive()) != nullptr && (child->GetStyle() & WS_MAXIMIZE) == 0 &&
      (pDocument || (pDocument = child->GetActiveDocument()) != nullptr)) {
    UpdateFrameTitleForDocument(pDocument->GetTitle());
  } else {
    CString title;
    if (child) title = child->GetTitle();
    UpdateFrameTitleForDocument(title.IsEmpty() ? nullptr : static_cast<LPCSTR>(title));
  }
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
  if (CMDIChildWnd* child = MDIGetActive()) {
    child->OnUpdateFrameMenu(TRUE, child, hMenuAlt);
  } else {
    if (!hMenuAlt) hMenuAlt = m_hMenuDefault;
    ::SendMessage(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(hMenuAlt), 0);
  }
}

void CMDIFrameWnd::OnDestroy() {
  CFrameWnd::OnDestroy();
}

void CMDIFrameWnd::OnSize(UINT nType, int, int) {
  // The default handling would fill the frame with the client; the bars
  // take their room first.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID) {
  UINT msg = 0;
  WPARAM wParam = 0;
  switch (nID) {
    case ID_WINDOW_ARRANGE: msg = WM_MDIICONARRANGE; break;
    case ID_WINDOW_CASCADE: msg = WM_MDICASCADE; break;
    case ID_WINDOW_TILE_HORZ: wParam = MDITILE_HORIZONTAL; msg = WM_MDITILE; break;
    case ID_WINDOW_TILE_VERT: msg = WM_MDITILE; break;
    default: return FALSE;
  }
  ::SendMessage(m_hWndMDIClient, msg, wParam, 0);
  return TRUE;
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr); }

void CMDIFrameWnd::OnWindowNew() {
  CMDIChildWnd* child = MDIGetActive();
  CDocument* pDocument = child ? child->GetActiveDocument() : nullptr;
  if (!pDocument) {
    AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
    return;
  }
  CDocTemplate* pTemplate = pDocument->GetDocTemplate();
  CFrameWnd* pFrame = pTemplate ? pTemplate->CreateNewFrame(pDocument, child) : nullptr;
  if (!pFrame) {
    AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
    return;
  }
  pTemplate->InitialUpdateFrame(pFrame, pDocument);
}

LRESULT CMDIFrameWnd::OnMenuChar(WPARAM, LPARAM) { return Default(); }

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
  ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
END_MESSAGE_MAP()

// ---- CMDIChildWnd --------------------------------------------------------------------

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CHILD;
  return CFrameWnd::PreCreateWindow(cs);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  HWND client = ::GetParent(m_hWnd);
  return dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(client)));
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  dwDefaultStyle |= WS_CHILD;
  if (pContext && pContext->m_pNewDocTemplate) {
    if (auto* pTemplate = dynamic_cast<CMultiDocTemplate*>(pContext->m_pNewDocTemplate)) {
      m_hMenuShared = pTemplate->m_hMenuShared;
      m_hAccelTable = pTemplate->m_hAccelTable;
    }
  }
  CString full, title;
  if (full.LoadString(nIDResource)) AfxExtractSubString(title, full, 0);
  return Create(GetIconWndClass(dwDefaultStyle, nIDResource), title, dwDefaultStyle, rectDefault,
                dynamic_cast<CMDIFrameWnd*>(pParentWnd), pContext);
}

BOOL CMDIChildWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
  if (!pParentWnd) {
    CWinThread* thread = AfxGetThread();
    pParentWnd = dynamic_cast<CMDIFrameWnd*>(thread ? thread->m_pMainWnd : nullptr);
  }
  if (!pParentWnd || !::IsWindow(pParentWnd->m_hWndMDIClient)) {
    PostNcDestroy();
    return FALSE;
  }
  pParentWnd->RecalcLayout();
  m_nCreateShow = (dwStyle & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (dwStyle & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : -1;
  CREATESTRUCT cs{};
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  cs.cy = rect.top == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  cs.hwndParent = pParentWnd->m_hWnd;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = pContext;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  m_strTitle = lpszWindowName;
  MDICREATESTRUCT mcs{};
  mcs.szClass = cs.lpszClass;
  mcs.szTitle = cs.lpszName;
  mcs.hOwner = cs.hInstance;
  mcs.x = cs.x;
  mcs.y = cs.y;
  mcs.cx = cs.cx;
  mcs.cy = cs.cy;
  // Always created hidden, then shown and activated.
  mcs.style = static_cast<DWORD>(cs.style) & ~static_cast<DWORD>(WS_MAXIMIZE | WS_VISIBLE);
  mcs.lParam = reinterpret_cast<LPARAM>(cs.lpCreateParams);
  host::afx::HookWindowCreate(this);
  HWND hWnd = reinterpret_cast<HWND>(
      ::SendMessage(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  if (!host::afx::UnhookWindowCreate()) PostNcDestroy();
  if (!hWnd) return FALSE;
  if (cs.style & WS_VISIBLE) {
    ::BringWindowToTop(hWnd);
    if (cs.style & WS_MINIMIZE)
      ShowWindow(SW_SHOWMINIMIZED);
    else if (cs.style & WS_MAXIMIZE)
      ShowWindow(SW_SHOWMAXIMIZED);
    else
      ShowWindow(SW_SHOWNORMAL);
    pParentWnd->MDIActivate(this);
    ::SendMessage(pParentWnd->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  }
  return TRUE;
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  auto* mcs = static_cast<MDICREATESTRUCT*>(lpCreateStruct->lpCreateParams);
  auto* pContext = mcs ? reinterpret_cast<CCreateContext*>(mcs->lParam) : nullptr;
  return OnCreateHelper(lpCreateStruct, pContext);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return ::DefMDIChildProc(m_hWnd, nMsg, wParam, lParam);
}

void CMDIChildWnd::MDIDestroy() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIActivate() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIMaximize() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIRestore() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CMDIChildWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  CMDIFrameWnd* pFrame = GetMDIFrame();
  HWND hWndFrame = pFrame ? pFrame->m_hWnd : nullptr;
  // The frame's caption stays as it is while the child goes.
  LONG_PTR style = hWndFrame ? ::GetWindowLongPtr(hWndFrame, GWL_STYLE) : 0;
  if (hWndFrame) ::SetWindowLongPtr(hWndFrame, GWL_STYLE, style & ~static_cast<LONG_PTR>(FWS_ADDTOTITLE));
  MDIDestroy();
  if (hWndFrame && ::IsWindow(hWndFrame)) {
    ::SetWindowLongPtr(hWndFrame, GWL_STYLE, style);
    pFrame->OnUpdateFrameTitle(TRUE);
  }
  return TRUE;
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
  CMDIFrameWnd* pFrame = GetMDIFrame();
  if (nCmdShow == -1 && pFrame) {
    BOOL maximized = FALSE;
    pFrame->MDIGetActive(&maximized);
    DWORD style = GetStyle();
    if (maximized || (style & WS_MAXIMIZE))
      nCmdShow = SW_SHOWMAXIMIZED;
    else if (style & WS_MINIMIZE)
      nCmdShow = SW_SHOWMINIMIZED;
    else if (!(style & WS_VISIBLE))
      nCmdShow = m_nCreateShow;
  }
  m_nCreateShow = -1;
  CFrameWnd::ActivateFrame(nCmdShow);
  if (pFrame) {
    if (GetStyle() & WS_VISIBLE) pFrame->MDIActivate(this);
    ::SendMessage(pFrame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  }
}

BOOL CMDIChildWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The view (and its document and template) first, then this frame; the
  // main frame and the application follow through the MDI frame.
  if (CView* pView = GetActiveView(); pView && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  // Accelerators of a child are translated for its MDI frame, which has the menu.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    HACCEL hAccel = GetDefaultAccelerator();
    CMDIFrameWnd* pFrame = GetMDIFrame();
    return hAccel && pFrame && ::TranslateAccelerator(pFrame->m_hWnd, hAccel, pMsg);
  }
  return FALSE;
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (CMDIFrameWnd* pFrame = GetMDIFrame()) pFrame->OnUpdateFrameTitle(bAddToTitle);
  if ((GetStyle() & FWS_ADDTOTITLE) == 0) return;
  if (bAddToTitle) {
    CDocument* pDocument = GetActiveDocument();
    CString text = pDocument ? pDocument->GetTitle() : m_strTitle;
    if (m_nWindow > 0) text.AppendFormat(":%d", m_nWindow);
    AfxSetWindowText(m_hWnd, text);
  }
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt) {
  CMDIFrameWnd* pFrame = GetMDIFrame();
  if (!pFrame) return;
  if (!hMenuAlt && bActivate) {
    if (CDocument* pDoc = GetActiveDocument()) hMenuAlt = pDoc->GetDefaultMenu();
  }
  if (!hMenuAlt) hMenuAlt = m_hMenuShared;
  if (hMenuAlt && bActivate) {
    ::SendMessage(pFrame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(hMenuAlt),
                  reinterpret_cast<LPARAM>(pFrame->GetWindowMenuPopup(hMenuAlt)));
  } else if (hMenuAlt && !bActivate && pActivateWnd == nullptr) {
    // The last child goes: the frame's own menu comes back.
    ::SendMessage(pFrame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(pFrame->m_hMenuDefault),
                  reinterpret_cast<LPARAM>(pFrame->GetWindowMenuPopup(pFrame->m_hMenuDefault)));
  } else {
    ::SendMessage(pFrame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  }
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*) {
  CView* pActiveView = GetActiveView();
  if (!bActivate && pActiveView) pActiveView->OnActivateView(FALSE, pActiveView, pActiveView);
  OnUpdateFrameTitle(bActivate || pActivateWnd != nullptr);
  CMDIFrameWnd* pFrame = GetMDIFrame();
  if (bActivate && pActiveView && pFrame && ::GetActiveWindow() == pFrame->m_hWnd)
    pActiveView->OnActivateView(TRUE, pActiveView, pActiveView);
  OnUpdateFrameMenu(bActivate, pActivateWnd, nullptr);
  if (pFrame) pFrame->DrawMenuBar();
}

int CMDIChildWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  int result = CFrameWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
  if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
  CMDIFrameWnd* pFrame = GetMDIFrame();
  if (pFrame && pFrame->MDIGetActive() != this) MDIActivate();
  return result;
}

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy) { CFrameWnd::OnSize(nType, cx, cy); }

CWnd* CMDIChildWnd::GetMessageBar() {
  CMDIFrameWnd* pFrame = GetMDIFrame();
  return pFrame ? pFrame->GetMessageBar() : nullptr;
}

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_MDIACTIVATE()
  ON_WM_MOUSEACTIVATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()
