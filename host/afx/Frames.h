// Frame windows: CFrameWnd holds a view (or an MDI client) and the control
// bars around it, loads its menu, accelerators, icon and title from one
// resource number, routes commands (active view first, then itself, then
// the application), updates menus and bars through update handlers, shows
// prompts in its status bar and keeps the docking layout of its bars.
#pragma once

#include "host/afx/Collections.h"
#include "host/afx/Resources.h"
#include "host/afx/Wnd.h"

class CControlBar;
class CDocTemplate;
class CDocument;
class CDockState;
class CView;

// What a frame's creation needs to make its view and bind it to a document.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

// Frame styles (in the low word of the window style).
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

// The style of views made by frames.
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  static const CRect rectDefault;
  CFrameWnd() = default;
  ~CFrameWnd() override;

  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
              DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
  // Title (the first field of string nIDResource), menu, icon and
  // accelerators from the resource number; frames without a context send
  // their views the initial update.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  BOOL LoadAccelTable(LPCSTR lpszResourceName);

  virtual CFrameWnd* GetActiveFrame() { return this; }
  virtual CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  void DelayRecalcLayout(BOOL bNotify = TRUE);
  virtual void ActivateFrame(int nCmdShow = -1);
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  void UpdateFrameTitleForDocument(LPCSTR lpszDocName);
  virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
  virtual HACCEL GetDefaultAccelerator();
  CString GetTitle() const { return m_strTitle; }
  void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
  BOOL IsFrameWnd() const { return TRUE; }

  // Control bars and docking.
  void AddControlBar(CControlBar* pBar);
  void RemoveControlBar(CControlBar* pBar);
  CControlBar* GetControlBar(UINT nID);
  void EnableDocking(DWORD dwDockStyle);
  // nDockBarID 0: the first side the bar may dock to; lpRect (screen): the
  // place in the dock bar (a row and a position in it).
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  // Puts the bar in a small frame of its own at a screen point.
  void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = 0x2000L /* CBRS_ALIGN_TOP */);
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
  void GetDockState(CDockState& state) const;
  void SetDockState(const CDockState& state);
  // The layout of the bars in the profile sections "<name>-Summary" and
  // "<name>-Bar<n>".
  void SaveBarState(LPCSTR lpszProfileName) const;
  void LoadBarState(LPCSTR lpszProfileName);

  // The message line (pane 0 of the status bar).
  void SetMessageText(LPCSTR lpszText);
  void SetMessageText(UINT nID);
  virtual void GetMessageString(UINT nID, CString& rMessage) const;
  virtual CWnd* GetMessageBar();

  // Items without a handler are disabled in menus.
  BOOL m_bAutoMenuEnable = TRUE;
  // The number of this frame among the frames of its document (0: the only one).
  int m_nWindow = 0;
  HMENU m_hMenuDefault = nullptr;
  HACCEL m_hAccelTable = nullptr;
  CPtrList m_listControlBars;
  CRuntimeClass* m_pFloatingFrameClass = nullptr;
  UINT m_nIDHelp = 0;
  UINT m_nIDTracking = 0;
  UINT m_nIDLastMessage = 0;
  CRect m_rectBorder;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

 protected:
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  int OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  void PostNcDestroy() override;
  void BringToTop(int nCmdShow);
  LPCSTR GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource);
  void DestroyDockBars();

  CView* m_pViewActive = nullptr;
  CString m_strTitle;
  BOOL m_bInRecalcLayout = FALSE;
  enum IdleFlags { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };
  UINT m_nIdleFlags = 0;
  HMENU m_hMenuAlt = nullptr;

 public:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
  afx_msg BOOL OnBarCheck(UINT nID);
  afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
  afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
  // The help commands of a frame's message map; they go to the application.
  afx_msg void OnHelp();
  afx_msg void OnHelpIndex();
  afx_msg void OnHelpFinder();
  afx_msg void OnHelpUsing();
  afx_msg void OnContextHelp();

  DECLARE_MESSAGE_MAP()

  friend class CWinThread;
  friend class CControlBar;
  friend class CView;
};
