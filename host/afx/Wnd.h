// CWnd: a framework object for a window. Windows of the framework's own
// classes are bound to their object from their first message on; windows of
// the system's classes (controls) are subclassed when created or attached,
// and their object's DefWindowProc calls the class's procedure. Messages go
// through the object's message map; what no entry handles goes to
// DefWindowProc.
#pragma once

#include "host/afx/CmdTarget.h"
#include "host/afx/GdiClasses.h"
#include "host/afx/Menu.h"
#include "host/afx/String.h"
#include "host/base/Types.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/DropFiles.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"

class CDataExchange;
class CFrameWnd;
class CScrollBar;
struct CCreateContext;

// The record of WM_SIZEPARENT: control bars take their room from rect.
struct AFX_SIZEPARENTPARAMS {
  void* hDWP;
  RECT rect;
  SIZE sizeTotal;
  BOOL bStretch;
};

// The framework's window classes.
#define AFX_WND "AfxWnd"
#define AFX_WNDCONTROLBAR "AfxControlBar"
#define AFX_WNDMDIFRAME "AfxMDIFrame"
#define AFX_WNDFRAMEORVIEW "AfxFrameOrView"

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd() = default;
  explicit CWnd(HWND hWnd);
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }
  bool operator==(const CWnd& wnd) const { return m_hWnd == wnd.m_hWnd; }
  bool operator!=(const CWnd& wnd) const { return m_hWnd != wnd.m_hWnd; }

  // The object bound to the window, or a temporary one (deleted at idle).
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd);
  static void DeleteTempMap();
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow() {}
  virtual void PostNcDestroy() {}
  virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = adjustBorder);
  enum AdjustType { adjustBorder = 0, adjustOutside = 1 };

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // The message being handled by this thread now, and its default handling.
  static const MSG* GetCurrentMessage();
  LRESULT Default();

  virtual BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  // Family.
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr; }
  CFrameWnd* GetParentFrame() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetTopLevelOwner() const;
  CFrameWnd* GetTopLevelFrame() const;
  CWnd* GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND* phWnd) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE);
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetTopWindow() const;
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const;
  CWnd* GetLastActivePopup() const;
  BOOL IsChild(const CWnd* pWnd) const;
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  static CWnd* GetDesktopWindow();
  static CWnd* FindWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName);

  // Styles and texts.
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  void SetWindowText(LPCSTR lpszString);
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  void DrawMenuBar();
  CMenu* GetSystemMenu(BOOL bRevert) const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;

  // Geometry and state.
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  void BringWindowToTop();
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  void UpdateWindow();
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  void ValidateRgn(CRgn* pRgn);
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
  void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr);
  void SetRedraw(BOOL bRedraw = TRUE);
  CDC* GetDC();
  CDC* GetWindowDC();
  int ReleaseDC(CDC* pDC);
  CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
  void EndPaint(LPPAINTSTRUCT lpPaint);
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                      LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);
  enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };

  // Input.
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetActiveWindow();
  static CWnd* GetActiveWindow();
  BOOL SetForegroundWindow();
  static CWnd* GetForegroundWindow();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  void DragAcceptFiles(BOOL bAccept = TRUE);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
  BOOL KillTimer(UINT_PTR nIDEvent);
  BOOL FlashWindow(BOOL bInvert);

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
  // Caption null: the application's name.
  int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

  // Dialog items.
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SetDlgItemText(int nID, LPCSTR lpszString);
  int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
  // Routes an update through pTarget for each child control.
  void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

  // Scroll bars.
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  int GetScrollPos(int nBar) const;
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
  BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  int GetScrollLimit(int nBar);
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
  BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH);

  // The standard handlers; each does the default handling of its message.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnNcCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSizing(UINT nSide, LPRECT lpRect);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnMoving(UINT nSide, LPRECT lpRect);
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnCancelMode();
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnInitMenu(CMenu* pMenu);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  afx_msg void OnSysColorChange();
  afx_msg void OnSettingChange(UINT uFlags, LPCSTR lpszSection);
  afx_msg void OnWinIniChange(LPCSTR lpszSection);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg BOOL OnNcActivate(BOOL bActive);
  afx_msg void OnEnterSizeMove();
  afx_msg void OnExitSizeMove();
  afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnCompacting(UINT nCpuTime);
  afx_msg void OnChildActivate();
  afx_msg void OnParentNotify(UINT message, LPARAM lParam);
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);

 protected:
  // The procedure a subclassed window had (its class's), which
  // DefWindowProc calls.
  WNDPROC m_pfnSuper = nullptr;
  HWND m_hWndOwner = nullptr;

  DECLARE_MESSAGE_MAP()

  friend LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  friend class CDialog;
};

// The window procedure of the framework's classes.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Delivers a message to a window's object (as the system would).
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// A window class with the framework's procedure and these properties; the
// name it is registered under. The same properties give the same name.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                           HICON hIcon = nullptr);
// Sets a window's text only when it differs (no flicker).
void AfxSetWindowText(HWND hWndCtrl, LPCSTR lpszNew);
// Makes sure the framework's window classes are registered.
void AfxRegisterFrameworkClasses();

namespace host::afx {
// The object being created on this thread: the next unbound window of the
// framework's classes binds to it.
void HookWindowCreate(CWnd* pWnd);
bool UnhookWindowCreate();
// Takes the pending object (null when there is none).
CWnd* TakeWindowCreate();
// Control notifications to this window are ignored while data exchange runs
// in it; returns the window locked out before.
HWND SetNotifyLockout(HWND hWnd);
}  // namespace host::afx

// ---- Handlers of window messages for message maps -------------------------------

#define AFX_CPOINT_LPARAM CPoint(static_cast<int>(static_cast<SHORT>(LOWORD(c_.lParam))), \
                                 static_cast<int>(static_cast<SHORT>(HIWORD(c_.lParam))))
#define AFX_KEY_ARGS static_cast<UINT>(c_.wParam), static_cast<UINT>(LOWORD(c_.lParam)), static_cast<UINT>(HIWORD(c_.lParam))
#define AFX_MOUSE_ENTRY(msg, fn) AFX_WM_ENTRY(msg, p_->fn(static_cast<UINT>(c_.wParam), AFX_CPOINT_LPARAM); return 0;)
#define AFX_KEY_ENTRY(msg, fn) AFX_WM_ENTRY(msg, p_->fn(AFX_KEY_ARGS); return 0;)
#define AFX_HWND_ARG(x) CWnd::FromHandle(reinterpret_cast<HWND>(x))

#define ON_WM_CREATE() AFX_WM_ENTRY(WM_CREATE, return p_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c_.lParam));)
#define ON_WM_NCCREATE() AFX_WM_ENTRY(WM_NCCREATE, return p_->OnNcCreate(reinterpret_cast<LPCREATESTRUCT>(c_.lParam));)
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, p_->OnDestroy(); return 0;)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, p_->OnNcDestroy(); return 0;)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, p_->OnClose(); return 0;)
#define ON_WM_SIZE() \
  AFX_WM_ENTRY(WM_SIZE, p_->OnSize(static_cast<UINT>(c_.wParam), static_cast<SHORT>(LOWORD(c_.lParam)), static_cast<SHORT>(HIWORD(c_.lParam))); return 0;)
#define ON_WM_SIZING() AFX_WM_ENTRY(WM_SIZING, p_->OnSizing(static_cast<UINT>(c_.wParam), reinterpret_cast<LPRECT>(c_.lParam)); return TRUE;)
#define ON_WM_MOVE() \
  AFX_WM_ENTRY(WM_MOVE, p_->OnMove(static_cast<SHORT>(LOWORD(c_.lParam)), static_cast<SHORT>(HIWORD(c_.lParam))); return 0;)
#define ON_WM_MOVING() AFX_WM_ENTRY(WM_MOVING, p_->OnMoving(static_cast<UINT>(c_.wParam), reinterpret_cast<LPRECT>(c_.lParam)); return TRUE;)
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, p_->OnPaint(); return 0;)
#define ON_WM_NCPAINT() AFX_WM_ENTRY(WM_NCPAINT, p_->OnNcPaint(); return 0;)
#define ON_WM_ERASEBKGND() \
  AFX_WM_ENTRY(WM_ERASEBKGND, return p_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam)));)
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, p_->OnTimer(static_cast<UINT_PTR>(c_.wParam)); return 0;)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_MBUTTONDBLCLK, OnMButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_MOUSEWHEEL()                                                                              \
  AFX_WM_ENTRY(WM_MOUSEWHEEL, return p_->OnMouseWheel(static_cast<UINT>(LOWORD(c_.wParam)),             \
                                                      static_cast<short>(HIWORD(c_.wParam)), AFX_CPOINT_LPARAM);)
#define ON_WM_MOUSEACTIVATE()                                                                          \
  AFX_WM_ENTRY(WM_MOUSEACTIVATE, return p_->OnMouseActivate(AFX_HWND_ARG(c_.wParam),                   \
                                                            static_cast<UINT>(LOWORD(c_.lParam)),      \
                                                            static_cast<UINT>(HIWORD(c_.lParam)));)
#define ON_WM_NCLBUTTONDOWN() AFX_MOUSE_ENTRY(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_MOUSE_ENTRY(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCMOUSEMOVE() AFX_MOUSE_ENTRY(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCHITTEST() AFX_WM_ENTRY(WM_NCHITTEST, return p_->OnNcHitTest(AFX_CPOINT_LPARAM);)
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_KEY_ENTRY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_KEY_ENTRY(WM_SYSCHAR, OnSysChar)
#define ON_WM_SYSCOMMAND() AFX_WM_ENTRY(WM_SYSCOMMAND, p_->OnSysCommand(static_cast<UINT>(c_.wParam), c_.lParam); return 0;)
#define ON_WM_GETDLGCODE() AFX_WM_ENTRY(WM_GETDLGCODE, return p_->OnGetDlgCode();)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(WM_SETFOCUS, p_->OnSetFocus(AFX_HWND_ARG(c_.wParam)); return 0;)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(WM_KILLFOCUS, p_->OnKillFocus(AFX_HWND_ARG(c_.wParam)); return 0;)
#define ON_WM_ACTIVATE()                                                                           \
  AFX_WM_ENTRY(WM_ACTIVATE, p_->OnActivate(static_cast<UINT>(LOWORD(c_.wParam)), AFX_HWND_ARG(c_.lParam), \
                                           HIWORD(c_.wParam) != 0); return 0;)
#define ON_WM_ACTIVATEAPP() \
  AFX_WM_ENTRY(WM_ACTIVATEAPP, p_->OnActivateApp(c_.wParam != 0, static_cast<DWORD>(c_.lParam)); return 0;)
#define ON_WM_CAPTURECHANGED() AFX_WM_ENTRY(WM_CAPTURECHANGED, p_->OnCaptureChanged(AFX_HWND_ARG(c_.lParam)); return 0;)
#define ON_WM_CANCELMODE() AFX_WM_ENTRY(WM_CANCELMODE, p_->OnCancelMode(); return 0;)
#define ON_WM_ENABLE() AFX_WM_ENTRY(WM_ENABLE, p_->OnEnable(c_.wParam != 0); return 0;)
#define ON_WM_SHOWWINDOW() \
  AFX_WM_ENTRY(WM_SHOWWINDOW, p_->OnShowWindow(c_.wParam != 0, static_cast<UINT>(c_.lParam)); return 0;)
#define ON_WM_GETMINMAXINFO() \
  AFX_WM_ENTRY(WM_GETMINMAXINFO, p_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c_.lParam)); return 0;)
#define ON_WM_WINDOWPOSCHANGING() \
  AFX_WM_ENTRY(WM_WINDOWPOSCHANGING, p_->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c_.lParam)); return 0;)
#define ON_WM_WINDOWPOSCHANGED() \
  AFX_WM_ENTRY(WM_WINDOWPOSCHANGED, p_->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c_.lParam)); return 0;)
#define AFX_SCROLL_ARGS                                                                       \
  static_cast<UINT>(LOWORD(c_.wParam)), static_cast<UINT>(static_cast<SHORT>(HIWORD(c_.wParam))), \
      reinterpret_cast<CScrollBar*>(AFX_HWND_ARG(c_.lParam))
#define ON_WM_HSCROLL() AFX_WM_ENTRY(WM_HSCROLL, p_->OnHScroll(AFX_SCROLL_ARGS); return 0;)
#define ON_WM_VSCROLL() AFX_WM_ENTRY(WM_VSCROLL, p_->OnVScroll(AFX_SCROLL_ARGS); return 0;)
#define AFX_CTLCOLOR_ENTRY(msg, kind)                                                                    \
  AFX_WM_ENTRY(msg, return reinterpret_cast<LRESULT>(p_->OnCtlColor(                                     \
                        CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam)), AFX_HWND_ARG(c_.lParam), kind));)
// The control-colour messages, one entry each (CTLCOLOR_* as nCtlColor).
#define ON_WM_CTLCOLOR()                                           \
  AFX_CTLCOLOR_ENTRY(WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX)           \
  AFX_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT, CTLCOLOR_EDIT)               \
  AFX_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX)         \
  AFX_CTLCOLOR_ENTRY(WM_CTLCOLORBTN, CTLCOLOR_BTN)                 \
  AFX_CTLCOLOR_ENTRY(WM_CTLCOLORDLG, CTLCOLOR_DLG)                 \
  AFX_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR)     \
  AFX_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC, CTLCOLOR_STATIC)
#define ON_WM_DRAWITEM()                                                                       \
  AFX_WM_ENTRY(WM_DRAWITEM, p_->OnDrawItem(static_cast<int>(c_.wParam),                        \
                                           reinterpret_cast<LPDRAWITEMSTRUCT>(c_.lParam)); return TRUE;)
#define ON_WM_MEASUREITEM()                                                                          \
  AFX_WM_ENTRY(WM_MEASUREITEM, p_->OnMeasureItem(static_cast<int>(c_.wParam),                        \
                                                 reinterpret_cast<LPMEASUREITEMSTRUCT>(c_.lParam)); return TRUE;)
#define ON_WM_DROPFILES() AFX_WM_ENTRY(WM_DROPFILES, p_->OnDropFiles(reinterpret_cast<HDROP>(c_.wParam)); return 0;)
#define ON_WM_CONTEXTMENU() \
  AFX_WM_ENTRY(WM_CONTEXTMENU, p_->OnContextMenu(AFX_HWND_ARG(c_.wParam), AFX_CPOINT_LPARAM); return 0;)
#define ON_WM_SETCURSOR()                                                                             \
  AFX_WM_ENTRY(WM_SETCURSOR, return p_->OnSetCursor(AFX_HWND_ARG(c_.wParam), static_cast<UINT>(LOWORD(c_.lParam)), \
                                                    static_cast<UINT>(HIWORD(c_.lParam)));)
#define ON_WM_INITMENU() AFX_WM_ENTRY(WM_INITMENU, p_->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(c_.wParam))); return 0;)
#define ON_WM_INITMENUPOPUP()                                                                       \
  AFX_WM_ENTRY(WM_INITMENUPOPUP, p_->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c_.wParam)), \
                                                     static_cast<UINT>(LOWORD(c_.lParam)), HIWORD(c_.lParam) != 0); return 0;)
#define ON_WM_MENUSELECT()                                                                             \
  AFX_WM_ENTRY(WM_MENUSELECT, p_->OnMenuSelect(static_cast<UINT>(LOWORD(c_.wParam)), static_cast<UINT>(HIWORD(c_.wParam)), \
                                               reinterpret_cast<HMENU>(c_.lParam)); return 0;)
#define ON_WM_SYSCOLORCHANGE() AFX_WM_ENTRY(WM_SYSCOLORCHANGE, p_->OnSysColorChange(); return 0;)
#define ON_WM_SETTINGCHANGE() \
  AFX_WM_ENTRY(WM_SETTINGCHANGE, p_->OnSettingChange(static_cast<UINT>(c_.wParam), reinterpret_cast<LPCSTR>(c_.lParam)); return 0;)
#define ON_WM_WININICHANGE() \
  AFX_WM_ENTRY(WM_WININICHANGE, p_->OnWinIniChange(reinterpret_cast<LPCSTR>(c_.lParam)); return 0;)
#define ON_WM_QUERYDRAGICON() AFX_WM_ENTRY(WM_QUERYDRAGICON, return reinterpret_cast<LRESULT>(p_->OnQueryDragIcon());)
#define ON_WM_NCACTIVATE() AFX_WM_ENTRY(WM_NCACTIVATE, return p_->OnNcActivate(c_.wParam != 0);)
#define ON_WM_ENTERSIZEMOVE() AFX_WM_ENTRY(WM_ENTERSIZEMOVE, p_->OnEnterSizeMove(); return 0;)
#define ON_WM_EXITSIZEMOVE() AFX_WM_ENTRY(WM_EXITSIZEMOVE, p_->OnExitSizeMove(); return 0;)
#define ON_WM_PALETTECHANGED() AFX_WM_ENTRY(WM_PALETTECHANGED, p_->OnPaletteChanged(AFX_HWND_ARG(c_.wParam)); return 0;)
#define ON_WM_QUERYNEWPALETTE() AFX_WM_ENTRY(WM_QUERYNEWPALETTE, return p_->OnQueryNewPalette();)
#define ON_WM_COMPACTING() AFX_WM_ENTRY(WM_COMPACTING, p_->OnCompacting(static_cast<UINT>(c_.wParam)); return 0;)
#define ON_WM_CHILDACTIVATE() AFX_WM_ENTRY(WM_CHILDACTIVATE, p_->OnChildActivate(); return 0;)
#define ON_WM_PARENTNOTIFY() \
  AFX_WM_ENTRY(WM_PARENTNOTIFY, p_->OnParentNotify(static_cast<UINT>(c_.wParam), c_.lParam); return 0;)
#define ON_WM_QUERYENDSESSION() AFX_WM_ENTRY(WM_QUERYENDSESSION, return p_->OnQueryEndSession();)
#define ON_WM_ENDSESSION() AFX_WM_ENTRY(WM_ENDSESSION, p_->OnEndSession(c_.wParam != 0); return 0;)
#define ON_WM_ENTERIDLE() \
  AFX_WM_ENTRY(WM_ENTERIDLE, p_->OnEnterIdle(static_cast<UINT>(c_.wParam), AFX_HWND_ARG(c_.lParam)); return 0;)

// WM_COMPACTING and the nCtlColor values of OnCtlColor.
#ifndef WM_COMPACTING
#define WM_COMPACTING 0x0041
#endif
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
