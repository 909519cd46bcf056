#include "host/afx/Frames.h"

#include <cstring>

#include "host/afx/App.h"
#include "host/afx/ControlBars.h"
#include "host/afx/Document.h"
#include "host/afx/View.h"
#include "host/base/Strings.h"
#include "host/user/Cursors.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

// CW_USEDEFAULT for every corner: the system places and sizes the window.
const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr) {
    AfxRegisterFrameworkClasses();
    cs.lpszClass = AFX_WNDFRAMEORVIEW;
  }
  if (cs.style & FWS_ADDTOTITLE) cs.style |= FWS_PREFIXTITLE;
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
  HMENU hMenu = nullptr;
  if (lpszMenuName) {
    hMenu = ::LoadMenu(AfxFindResourceHandle(lpszMenuName, RT_MENU), lpszMenuName);
    if (!hMenu) {
      PostNcDestroy();
      return FALSE;
    }
  }
  m_strTitle = lpszWindowName;
  // rectDefault's width and height stand for the system's default size.
  int w = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  int h = rect.top == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, w, h,
                pParentWnd ? pParentWnd->m_hWnd : nullptr, hMenu, pContext)) {
    if (hMenu) ::DestroyMenu(hMenu);
    return FALSE;
  }
  return TRUE;
}

LPCSTR CFrameWnd::GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), RT_GROUP_ICON);
  HICON hIcon = host::FindIconResource(module, MAKEINTRESOURCE(nIDResource))
                    ? ::LoadIcon(module, MAKEINTRESOURCE(nIDResource))
                    : nullptr;
  if (!hIcon) return nullptr;
  CREATESTRUCT cs{};
  cs.style = static_cast<LONG>(dwDefaultStyle);
  PreCreateWindow(cs);
  WNDCLASS wc{};
  if (cs.lpszClass && ::GetClassInfo(AfxGetInstanceHandle(), cs.lpszClass, &wc) && wc.hIcon != hIcon)
    return AfxRegisterWndClass(wc.style, wc.hCursor, wc.hbrBackground, hIcon);
  return nullptr;
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR lpszResourceName) {
  if (m_hAccelTable) return FALSE;
  HINSTANCE module = AfxFindResourceHandle(lpszResourceName, RT_ACCELERATOR);
  if (!host::FindAcceleratorResource(module, lpszResourceName)) return FALSE;
  m_hAccelTable = ::LoadAccelerators(module, lpszResourceName);
  return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  CString full;
  if (full.LoadString(nIDResource)) AfxExtractSubString(m_strTitle, full, 0);
  AfxRegisterFrameworkClasses();
  LPCSTR lpszClass = GetIconWndClass(dwDefaultStyle, nIDResource);
  CString title = m_strTitle;
  if (!Create(lpszClass, title, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCE(nIDResource), 0, pContext))
    return FALSE;  // the object deleted itself
  m_hMenuDefault = ::GetMenu(m_hWnd);
  LoadAccelTable(MAKEINTRESOURCE(nIDResource));
  if (pContext == nullptr) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  return OnCreateHelper(lpcs, static_cast<CCreateContext*>(lpcs->lpCreateParams));
}

int CFrameWnd::OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  if (!OnCreateClient(lpcs, pContext)) return -1;
  PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass) {
    if (CreateView(pContext, AFX_IDW_PANE_FIRST) == nullptr) return FALSE;
  }
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  CObject* object = pContext->m_pNewViewClass->CreateObject();
  CWnd* pView = dynamic_cast<CWnd*>(object);
  if (!pView) {
    delete object;
    return nullptr;
  }
  if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext)) return nullptr;
  // The view draws the sunken edge; the frame does not need its own.
  if (pView->GetExStyle() & WS_EX_CLIENTEDGE) ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
  return pView;
}

void CFrameWnd::PostNcDestroy() { delete this; }

// ---- Views, documents, activation --------------------------------------------

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* pViewOld = m_pViewActive;
  if (pViewNew == pViewOld) return;
  m_pViewActive = nullptr;
  if (pViewOld) pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
  if (m_pViewActive) return;  // the old view chose another one
  m_pViewActive = pViewNew;
  if (pViewNew && bNotify) pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

CDocument* CFrameWnd::GetActiveDocument() {
  // This frame's own view: an MDI frame has none (its children have them).
  CView* pView = GetActiveView();
  return pView ? pView->GetDocument() : nullptr;
}

void CFrameWnd::BringToTop(int nCmdShow) {
  if (nCmdShow != SW_HIDE && nCmdShow != SW_MINIMIZE && nCmdShow != SW_SHOWMINNOACTIVE && nCmdShow != SW_SHOWNA &&
      nCmdShow != SW_SHOWNOACTIVATE) {
    HWND last = ::GetLastActivePopup(m_hWnd);
    ::BringWindowToTop(last ? last : m_hWnd);
  }
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  if (nCmdShow == -1) {
    if (!IsWindowVisible())
      nCmdShow = SW_SHOWNORMAL;
    else if (IsIconic())
      nCmdShow = SW_RESTORE;
  }
  BringToTop(nCmdShow);
  if (nCmdShow != -1) {
    ShowWindow(nCmdShow);
    BringToTop(nCmdShow);
  }
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  CView* pView = nullptr;
  if (GetActiveView() == nullptr) {
    CWnd* pWnd = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CView))) {
      pView = static_cast<CView*>(pWnd);
      SetActiveView(pView, FALSE);
    }
  }
  if (bMakeVisible) {
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (pView) pView->OnActivateFrame(WA_INACTIVE, this);
    int nCmdShow = -1;
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd == this) {
      nCmdShow = pApp->m_nCmdShow;
      pApp->m_nCmdShow = -1;
    }
    ActivateFrame(nCmdShow);
    if (pView) pView->OnActivateView(TRUE, pView, pView);
  }
  if (pDoc) pDoc->UpdateFrameCounts();
  OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if ((GetStyle() & FWS_ADDTOTITLE) == 0) return;
  CDocument* pDocument = GetActiveDocument();
  if (bAddToTitle && pDocument)
    UpdateFrameTitleForDocument(pDocument->GetTitle());
  else
    UpdateFrameTitleForDocument(nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR lpszDocName) {
  CString text;
  if (GetStyle() & FWS_PREFIXTITLE) {
    if (lpszDocName) {
      text += lpszDocName;
      if (m_nWindow > 0) text.AppendFormat(":%d", m_nWindow);
      text += " - ";
    }
    text += m_strTitle;
  } else {
    text += m_strTitle;
    if (lpszDocName) {
      text += " - ";
      text += lpszDocName;
      if (m_nWindow > 0) text.AppendFormat(":%d", m_nWindow);
    }
  }
  AfxSetWindowText(m_hWnd, text);
}

void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
  if (hMenuAlt == nullptr) {
    if (CDocument* pDoc = GetActiveDocument()) hMenuAlt = pDoc->GetDefaultMenu();
    if (hMenuAlt == nullptr) hMenuAlt = m_hMenuDefault;
  }
  ::SetMenu(m_hWnd, hMenuAlt);
}

HACCEL CFrameWnd::GetDefaultAccelerator() {
  HACCEL table = m_hAccelTable;
  if (CDocument* pDoc = GetActiveDocument())
    if (HACCEL docTable = pDoc->GetDefaultAccelerator()) table = docTable;
  return table;
}

// ---- Commands and messages -------------------------------------------------------

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CView* pView = GetActiveView(); pView && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* pApp = AfxGetApp();
  return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    HACCEL hAccel = GetDefaultAccelerator();
    return hAccel && ::TranslateAccelerator(m_hWnd, hAccel, pMsg);
  }
  return FALSE;
}

void CFrameWnd::RecalcLayout(BOOL bNotify) {
  if (m_bInRecalcLayout) return;
  m_bInRecalcLayout = TRUE;
  if (m_nIdleFlags & idleNotify) bNotify = TRUE;
  (void)bNotify;
  m_nIdleFlags &= ~static_cast<UINT>(idleLayout | idleNotify);
  if (GetStyle() & FWS_SNAPTOBARS) {
    // The frame takes the size of its bars.
    CRect rect(0, 0, 32767, 32767);
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &rect, &rect, FALSE);
    CRect border = m_rectBorder;
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &border, &rect, TRUE);
    CalcWindowRect(&rect);
    SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(), SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOZORDER);
  } else {
    CRect border = m_rectBorder;
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &border);
  }
  m_bInRecalcLayout = FALSE;
}

void CFrameWnd::OnHelp() {
  if (CWinApp* app = AfxGetApp()) app->OnHelp();
}
void CFrameWnd::OnHelpIndex() {
  if (CWinApp* app = AfxGetApp()) app->OnHelpIndex();
}
void CFrameWnd::OnHelpFinder() {
  if (CWinApp* app = AfxGetApp()) app->OnHelpFinder();
}
void CFrameWnd::OnHelpUsing() {
  if (CWinApp* app = AfxGetApp()) app->OnHelpUsing();
}
void CFrameWnd::OnContextHelp() {
  if (CWinApp* app = AfxGetApp()) app->OnContextHelp();
}

void CFrameWnd::DelayRecalcLayout(BOOL bNotify) { m_nIdleFlags |= idleLayout | (bNotify ? idleNotify : 0); }

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC) {
  if (m_pViewActive) return TRUE;  // the view paints all of it
  return CWnd::OnEraseBkgnd(pDC);
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
  if (m_pViewActive)
    m_pViewActive->SetFocus();
  else
    CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnClose() {
  CDocument* pDocument = GetActiveDocument();
  if (pDocument && !pDocument->CanCloseFrame(this)) return;
  CWinApp* pApp = AfxGetApp();
  if (pApp && pApp->m_pMainWnd == this) {
    // Closing the main window asks about every document (the active one was
    // asked already), then closes them.
    if (pDocument == nullptr && !pApp->SaveAllModified()) return;
    pApp->HideApplication();
    pApp->CloseAllDocuments(FALSE);
    if (pApp->m_pMainWnd == nullptr) {
      AfxPostQuitMessage(0);
      return;
    }
  }
  // The last frame of a document closes the document (which destroys it).
  if (pDocument && pDocument->m_bAutoDelete) {
    BOOL otherFrame = FALSE;
    POSITION pos = pDocument->GetFirstViewPosition();
    while (pos) {
      CView* pView = pDocument->GetNextView(pos);
      if (pView->GetParentFrame() != this) {
        otherFrame = TRUE;
        break;
      }
    }
    if (!otherFrame) {
      pDocument->OnCloseDocument();
      return;
    }
    pDocument->PreCloseFrame(this);
  }
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  DestroyDockBars();
  // The shared menus of documents are not the frame's to destroy.
  if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault) ::SetMenu(m_hWnd, m_hMenuDefault);
  CWnd::OnDestroy();
}

void CFrameWnd::DestroyDockBars() {
  // Floating frames are owned by this frame and go with it.
  std::vector<HWND> floating;
  POSITION pos = m_listControlBars.GetHeadPosition();
  while (pos) {
    CControlBar* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
    if (pBar->IsDockBar() && static_cast<CDockBar*>(pBar)->m_bFloating) {
      HWND frame = ::GetParent(pBar->m_hWnd);
      if (frame) floating.push_back(frame);
    }
  }
  for (HWND f : floating)
    if (::IsWindow(f)) ::DestroyWindow(f);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu) {
  if (bSysMenu || !pMenu) return;
  CCmdUI state;
  state.m_pMenu = pMenu;
  state.m_nIndexMax = pMenu->GetMenuItemCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
    state.m_nID = pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0) continue;  // separator
    if (state.m_nID == static_cast<UINT>(-1)) {
      // A pop-up: routed by its first item, never disabled for want of a handler.
      state.m_pSubMenu = pMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
      if (!state.m_pSubMenu || (state.m_nID = state.m_pSubMenu->GetMenuItemID(0)) == 0 ||
          state.m_nID == static_cast<UINT>(-1))
        continue;
      state.DoUpdate(this, FALSE);
    } else {
      state.m_pSubMenu = nullptr;
      state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
    // An update may have added or removed items (the recent-file list).
    UINT count = pMenu->GetMenuItemCount();
    if (count < state.m_nIndexMax) {
      state.m_nIndex -= (state.m_nIndexMax - count);
      while (state.m_nIndex < count && pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
        state.m_nIndex++;
    }
    state.m_nIndexMax = count;
  }
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
  if (nFlags == 0xFFFF && hSysMenu == nullptr) {
    // The menu closed: back to the idle prompt now.
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;
    SendMessage(WM_SETMESSAGESTRING, m_nIDTracking);
    if (CWnd* bar = GetMessageBar()) bar->UpdateWindow();
  } else if (nItemID == 0 || (nFlags & (MF_SEPARATOR | MF_POPUP))) {
    m_nIDTracking = 0;
  } else if (nItemID >= AFX_IDM_FIRST_MDICHILD || (nItemID >= 0xF000 && nItemID < 0xF1F0)) {
    m_nIDTracking = 0;
  } else {
    m_nIDTracking = nItemID;  // shown at idle time
  }
  if (m_nIDTracking != m_nIDLastMessage && GetParent()) PostMessage(WM_NULL);
}

void CFrameWnd::OnDropFiles(HDROP hDropInfo) {
  SetActiveWindow();
  UINT nFiles = ::DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
  CWinApp* pApp = AfxGetApp();
  for (UINT i = 0; i < nFiles; ++i) {
    char name[MAX_PATH];
    ::DragQueryFile(hDropInfo, i, name, MAX_PATH);
    if (pApp) pApp->OpenDocumentFile(name);
  }
  ::DragFinish(hDropInfo);
}

BOOL CFrameWnd::OnQueryEndSession() {
  CWinApp* pApp = AfxGetApp();
  if (pApp && pApp->m_pMainWnd == this) return pApp->SaveAllModified();
  return TRUE;
}

void CFrameWnd::OnEndSession(BOOL bEnding) {
  if (!bEnding) return;
  CWinApp* pApp = AfxGetApp();
  if (pApp && pApp->m_pMainWnd == this) {
    pApp->CloseAllDocuments(TRUE);
    pApp->ExitInstance();
  }
}

CWnd* CFrameWnd::GetMessageBar() { return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE); }

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
  CString full;
  if (full.LoadString(nID)) {
    int nl = full.Find('\n');
    rMessage = nl >= 0 ? full.Left(nl) : full;
  } else {
    rMessage.Empty();
  }
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  UINT nIDLast = m_nIDLastMessage;
  if (CWnd* pMessageBar = GetMessageBar()) {
    CString message;
    LPCSTR text = nullptr;
    if (lParam != 0) {
      text = reinterpret_cast<LPCSTR>(lParam);
    } else if (wParam != 0) {
      GetMessageString(static_cast<UINT>(wParam), message);
      text = message;
    }
    pMessageBar->SetWindowText(text ? text : "");
    if (CFrameWnd* owner = pMessageBar->GetParentFrame()) {
      owner->m_nIDLastMessage = static_cast<UINT>(wParam);
      owner->m_nIDTracking = static_cast<UINT>(wParam);
    }
  }
  m_nIDLastMessage = static_cast<UINT>(wParam);
  m_nIDTracking = static_cast<UINT>(wParam);
  return static_cast<LRESULT>(nIDLast);
}

LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam) {
  return OnSetMessageString(wParam ? wParam : AFX_IDS_IDLEMESSAGE, lParam);
}

void CFrameWnd::SetMessageText(LPCSTR lpszText) {
  SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}
void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, nID); }

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  if (m_nIdleFlags & idleMenu) {
    m_nIdleFlags &= ~static_cast<UINT>(idleMenu);
    OnUpdateFrameMenu(m_hMenuAlt);
  }
  if (m_nIdleFlags & idleTitle) OnUpdateFrameTitle(TRUE);
  if (m_nIdleFlags & idleLayout) {
    RecalcLayout((m_nIdleFlags & idleNotify) != 0);
    UpdateWindow();
  }
  if (m_nIDTracking != m_nIDLastMessage) SetMessageText(m_nIDTracking);
  m_nIdleFlags = 0;
  return 0;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
  if (CControlBar* pBar = GetControlBar(pCmdUI->m_nID)) {
    pCmdUI->SetCheck((pBar->GetStyle() & WS_VISIBLE) != 0);
    return;
  }
  pCmdUI->ContinueRouting();
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
  if (CControlBar* pBar = GetControlBar(nID)) {
    ShowControlBar(pBar, (pBar->GetStyle() & WS_VISIBLE) == 0, FALSE);
    return TRUE;
  }
  return FALSE;
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
  int vk;
  switch (pCmdUI->m_nID) {
    case ID_INDICATOR_CAPS: vk = VK_CAPITAL; break;
    case ID_INDICATOR_NUM: vk = VK_NUMLOCK; break;
    case ID_INDICATOR_SCRL: vk = VK_SCROLL; break;
    default: pCmdUI->ContinueRouting(); return;
  }
  pCmdUI->Enable((::GetKeyState(vk) & 1) != 0);
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
  auto* tip = reinterpret_cast<TOOLTIPTEXT*>(pNMHDR);
  UINT_PTR nID = pNMHDR->idFrom;
  if (tip->uFlags & TTF_IDISHWND) nID = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(nID)));
  CString tipText;
  if (nID != 0) {
    CString full;
    if (!full.LoadString(static_cast<UINT>(nID))) return FALSE;
    AfxExtractSubString(tipText, full, 1, '\n');
  }
  lstrcpyn(tip->szText, tipText, static_cast<int>(sizeof tip->szText));
  tip->lpszText = tip->szText;
  *pResult = 0;
  return TRUE;
}

// ---- Control bars and docking ------------------------------------------------------

void CFrameWnd::AddControlBar(CControlBar* pBar) {
  if (!m_listControlBars.Find(pBar)) m_listControlBars.AddTail(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
  if (POSITION pos = m_listControlBars.Find(pBar)) m_listControlBars.RemoveAt(pos);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
  if (nID == 0) return nullptr;
  POSITION pos = m_listControlBars.GetHeadPosition();
  while (pos) {
    CControlBar* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
    if (pBar->m_hWnd && static_cast<UINT>(pBar->GetDlgCtrlID()) == nID) return pBar;
  }
  return nullptr;
}

namespace {
// The dock bars of a frame: id, alignment of the bars docked there.
const struct {
  UINT id;
  DWORD align;
} kDockBars[4] = {{AFX_IDW_DOCKBAR_TOP, CBRS_TOP},
                  {AFX_IDW_DOCKBAR_BOTTOM, CBRS_BOTTOM},
                  {AFX_IDW_DOCKBAR_LEFT, CBRS_LEFT},
                  {AFX_IDW_DOCKBAR_RIGHT, CBRS_RIGHT}};
}  // namespace

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
  m_pFloatingFrameClass = RUNTIME_CLASS(CMiniDockFrameWnd);
  for (const auto& side : kDockBars) {
    if ((side.align & dwDockStyle & CBRS_ALIGN_ANY) == 0) continue;
    if (GetControlBar(side.id)) continue;
    CDockBar* pDockBar = new CDockBar;
    pDockBar->m_bAutoDelete = TRUE;
    if (!pDockBar->Create(this, WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CHILD | WS_VISIBLE | side.align, side.id)) {
      delete pDockBar;
      AfxThrowResourceException();
    }
  }
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
  CDockBar* pDockBar = nDockBarID ? static_cast<CDockBar*>(GetControlBar(nDockBarID)) : nullptr;
  if (!pDockBar) {
    DWORD allowed = pBar->m_dwDockStyle & CBRS_ALIGN_ANY;
    for (const auto& side : kDockBars) {
      if ((side.align & allowed) == 0) continue;
      pDockBar = static_cast<CDockBar*>(GetControlBar(side.id));
      if (pDockBar) break;
    }
  }
  if (!pDockBar) return;  // the frame does not allow docking there
  pDockBar->DockControlBar(pBar, lpRect);
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle) {
  if (pBar->IsFloating() && pBar->m_pDockBar && pBar->m_pDockBar->GetDockedCount() == 1) {
    // Already alone in a floating frame: only move it.
    CWnd* frame = pBar->m_pDockBar->GetParent();
    frame->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  if (pBar->m_dwStyle & CBRS_SIZE_DYNAMIC) {
    dwStyle |= CBRS_SIZE_DYNAMIC;
    if (dwStyle & CBRS_ORIENT_VERT) {
      dwStyle &= ~static_cast<DWORD>(CBRS_ALIGN_ANY);
      dwStyle |= CBRS_ALIGN_TOP;
    }
  }
  auto* pDockFrame = static_cast<CMiniDockFrameWnd*>(RUNTIME_CLASS(CMiniDockFrameWnd)->CreateObject());
  if (!pDockFrame->Create(this, dwStyle)) AfxThrowResourceException();
  pDockFrame->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  pDockFrame->m_wndDockBar.DockControlBar(pBar);
  if (pBar->m_pDockContext) {
    pBar->m_pDockContext->m_ptMRUFloatPos = point;
    pBar->m_pDockContext->m_dwMRUFloatStyle = dwStyle;
  }
  pDockFrame->RecalcLayout(TRUE);
  if (pBar->GetStyle() & WS_VISIBLE) {
    pDockFrame->ShowWindow(SW_SHOWNA);
    pDockFrame->UpdateWindow();
  }
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
  CFrameWnd* pParentFrame = pBar->GetDockingFrame();
  if (bDelay) {
    pBar->DelayShow(bShow);
    pParentFrame->DelayRecalcLayout();
  } else {
    pBar->SetWindowPos(nullptr, 0, 0, 0, 0,
                       SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (bShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    pBar->DelayShow(bShow);  // drops a contrary delayed request
    if (bShow || !pBar->IsFloating()) pParentFrame->RecalcLayout(FALSE);
  }
  if (pBar->IsFloating() && pBar->m_pDockBar) {
    int visible = pBar->m_pDockBar->GetDockedVisibleCount();
    if (visible >= 1 && bShow)
      pParentFrame->ShowWindow(SW_SHOWNA);
    else if (visible == 0)
      pParentFrame->ShowWindow(SW_HIDE);
    if (!bDelay) pParentFrame->RecalcLayout(FALSE);
  }
}

void CFrameWnd::GetDockState(CDockState& state) const {
  state.Clear();
  POSITION pos = m_listControlBars.GetHeadPosition();
  while (pos) {
    CControlBar* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
    auto* pInfo = new CControlBarInfo;
    pBar->GetBarInfo(pInfo);
    state.m_arrBarInfo.Add(pInfo);
  }
}

void CFrameWnd::SetDockState(const CDockState& state) {
  // Bars of the state that the frame has; floating dock bars get a new
  // floating frame when a bar of theirs still exists.
  std::vector<CControlBarInfo*> kept;
  for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
    auto* pInfo = static_cast<CControlBarInfo*>(state.m_arrBarInfo[i]);
    pInfo->m_pBar = nullptr;
    if (pInfo->m_bDockBar && pInfo->m_bFloating) {
      bool anyBar = false;
      for (INT_PTR j = 0; j < pInfo->m_arrBarID.GetSize(); ++j) {
        UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(pInfo->m_arrBarID[j]));
        if (id && GetControlBar(id)) anyBar = true;
      }
      if (!anyBar) continue;
      auto* pDockFrame = static_cast<CMiniDockFrameWnd*>(RUNTIME_CLASS(CMiniDockFrameWnd)->CreateObject());
      if (!pDockFrame->Create(this, pInfo->m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT)) continue;
      pInfo->m_pBar = &pDockFrame->m_wndDockBar;
    } else {
      pInfo->m_pBar = GetControlBar(pInfo->m_nBarID);
    }
    if (pInfo->m_pBar) kept.push_back(pInfo);
  }
  // Dock bars first take their bars, then each bar gets its place and state.
  for (CControlBarInfo* pInfo : kept)
    if (pInfo->m_bDockBar) pInfo->m_pBar->SetBarInfo(pInfo, this);
  for (CControlBarInfo* pInfo : kept)
    if (!pInfo->m_bDockBar) pInfo->m_pBar->SetBarInfo(pInfo, this);
  for (CControlBarInfo* pInfo : kept) {
    if (pInfo->m_bDockBar && pInfo->m_bFloating) {
      CWnd* frame = pInfo->m_pBar->GetParent();
      static_cast<CFrameWnd*>(frame)->RecalcLayout(TRUE);
      if (static_cast<CDockBar*>(pInfo->m_pBar)->GetDockedVisibleCount() > 0) frame->ShowWindow(SW_SHOWNA);
    }
  }
  RecalcLayout(TRUE);
}

void CFrameWnd::SaveBarState(LPCSTR lpszProfileName) const {
  CDockState state;
  GetDockState(state);
  state.SaveState(lpszProfileName);
}

void CFrameWnd::LoadBarState(LPCSTR lpszProfileName) {
  CDockState state;
  state.LoadState(lpszProfileName);
  SetDockState(state);
}

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_ERASEBKGND()
  ON_WM_INITMENUPOPUP()
  ON_WM_MENUSELECT()
  ON_WM_DROPFILES()
  ON_WM_QUERYENDSESSION()
  ON_WM_ENDSESSION()
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()
