/*
 * Binds CWnd objects to window handles and carries window messages to them. CreateEx leaves the
 * object in a per-thread slot, AfxWndProc takes it from there at the first message of an unknown
 * handle, and the permanent map finds it from then on. AfxCallWndProc records each message and
 * calls WindowProc, which tries OnCommand, OnNotify or the message map before DefWindowProc.
 * OnNcDestroy undoes the binding as the window's last step. Many of the other methods only pass
 * m_hWnd to the system function of the same name.
 */
#include "host/afx/Wnd.h"

#include <cstring>
#include <mutex>

#include "host/afx/App.h"
#include "host/afx/DataExchange.h"
#include "host/afx/Exceptions.h"
#include "host/afx/Frames.h"
#include "host/afx/HandleMaps.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Cursors.h"
#include "host/user/Paint.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// Kept per thread, because a window's messages are handled on the thread that created it, and two
// threads may create windows at the same time.
struct ThreadWindowState {
  // The object waiting for its window. CreateEx fills it just before CreateWindowEx, and
  // AfxWndProc empties it when it binds the object.
  CWnd* wndInit = nullptr;
  // The message being handled now. Default reads it to repeat the message with its original
  // parameters.
  MSG current{};
};
thread_local ThreadWindowState tWindows;

// One map serves all threads. As a function-local static it is built at the first call, so code
// running during static initialization can already use it.
host::afx::PermanentMap<CWnd>& WndPermanent() {
  static host::afx::PermanentMap<CWnd> map;
  return map;
}
// A temporary wrapper does not own its window; dropping the handle first leaves the window
// untouched when the wrapper goes.
void ReleaseTempWnd(CWnd* w) { w->m_hWnd = nullptr; }
void ClearTempWnd() { host::afx::TempMap<CWnd>::Clear(ReleaseTempWnd); }
// The variable exists for its initializer: the comma expression registers the cleaner during
// static initialization and then yields true.
const bool gWndCleaner = (host::afx::RegisterTempMapCleaner(ClearTempWnd), true);

// A CCmdUI that only records whether a command is enabled.
class CTestCmdUI : public CCmdUI {
 public:
  // Starts as TRUE, so a command whose handlers never call Enable counts as enabled.
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL bOn) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  // These do nothing because OnCommand routes this object only to learn the enabled state; there
  // is no menu item or control behind it to change.
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCSTR) override {}
};

// Tells CreateEx whether a window of this class already runs AfxWndProc and so needs no
// subclassing. The "Afx:" prefix covers the names made by AfxRegisterWndClass.
bool IsFrameworkClass(LPCSTR name) {
  // A class may be given as an atom instead of a text. Such a value is not a readable pointer and
  // must be sorted out before the comparisons.
  if (!name || IS_INTRESOURCE(name)) return false;
  return lstrcmpi(name, AFX_WND) == 0 || lstrcmpi(name, AFX_WNDCONTROLBAR) == 0 ||
         lstrcmpi(name, AFX_WNDMDIFRAME) == 0 || lstrcmpi(name, AFX_WNDFRAMEORVIEW) == 0 ||
         std::strncmp(name, "Afx:", 4) == 0;
}

void RegisterOne(LPCSTR name, UINT style, HBRUSH background, LPCSTR cursor) {
  WNDCLASS wc{};
  // A class that already has this name is kept as it is.
  if (::GetClassInfo(AfxGetInstanceHandle(), name, &wc)) return;
  wc.style = style;
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = ::LoadCursor(nullptr, cursor);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  ::RegisterClass(&wc);
}

}  // namespace

// Threads that arrive during the first call wait in call_once, so the classes have been set up
// when any caller goes on to create a window.
void AfxRegisterFrameworkClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Without a background brush the default erase handling paints nothing, so windows of this
    // class must fill their own background.
    RegisterOne(AFX_WND, CS_DBLCLKS, nullptr, IDC_ARROW);
    // A class background may be a system color index plus one in place of a brush; the one keeps
    // color index 0 distinct from a null brush.
    RegisterOne(AFX_WNDCONTROLBAR, 0, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)), IDC_ARROW);
    RegisterOne(AFX_WNDMDIFRAME, CS_DBLCLKS, nullptr, IDC_ARROW);
    RegisterOne(AFX_WNDFRAMEORVIEW, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)), IDC_ARROW);
  });
}

// The class name is built from all the arguments, so equal arguments yield the same name and one
// registration. A style of 8, for instance, puts ":8:" after the instance part.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex mutex;
  static std::vector<std::string> names;  // keeps the returned texts alive
  std::string name = host::Format("Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()), nClassStyle,
                                  static_cast<void*>(hCursor), static_cast<void*>(hbrBackground),
                                  static_cast<void*>(hIcon));
  // Held for the search and the registration together, so two threads asking for the same class
  // cannot both register it.
  std::lock_guard<std::mutex> lock(mutex);
  for (const std::string& n : names)
    if (n == name) return n.c_str();
  WNDCLASS wc{};
  // The class may exist although the list does not have it; then only its name is recorded. If
  // registration fails, the exception leaves before the name is stored, and a later call tries
  // again.
  if (!::GetClassInfo(AfxGetInstanceHandle(), name.c_str(), &wc)) {
    wc.style = nClassStyle;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = name.c_str();
    if (!::RegisterClass(&wc)) AfxThrowResourceException();
  }
  names.push_back(name);
  return names.back().c_str();
}

// Sets the text only when it differs, which spares the window a repaint and a change notification.
// A null text counts as empty.
void AfxSetWindowText(HWND hWndCtrl, LPCSTR lpszNew) {
  if (!hWndCtrl) return;
  const char* text = lpszNew ? lpszNew : "";
  int n = ::GetWindowTextLength(hWndCtrl);
  // The cheap length test comes first, and the old text is fetched only when it could be equal.
  // For a new text of 5 characters the buffer holds 6, one for the terminator.
  if (n == lstrlen(text)) {
    std::string old(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowText(hWndCtrl, old.data(), n + 1);
    if (std::strcmp(old.c_str(), text) == 0) return;
  }
  ::SetWindowText(hWndCtrl, text);
}

namespace host::afx {

// Must be followed by UnhookWindowCreate once the creation call returns, or the object would stay
// in the slot and be bound to the next unknown window.
void HookWindowCreate(CWnd* pWnd) { tWindows.wndInit = pWnd; }

// Returns true when the slot is already empty, meaning that a window took the object. In the other
// case it empties the slot itself.
bool UnhookWindowCreate() {
  if (tWindows.wndInit != nullptr) {
    tWindows.wndInit = nullptr;
    return false;  // no window took the object
  }
  return true;
}

// Hands the waiting object to a caller that does the binding itself. The slot is empty afterwards,
// so a second call returns null.
CWnd* TakeWindowCreate() {
  CWnd* w = tWindows.wndInit;
  tWindows.wndInit = nullptr;
  return w;
}

}  // namespace host::afx

// ---- The window procedure ---------------------------------------------------

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (!pWnd) {
    CWnd* init = tWindows.wndInit;
    // Messages for a window without an object, or arriving while the waiting object already has a
    // window, get the system's default handling.
    if (!init || init->m_hWnd) return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    // Emptied before PreSubclassWindow runs, so that an override which creates windows can use the
    // slot itself. The empty slot also tells CreateEx that binding took place.
    tWindows.wndInit = nullptr;
    // The handle is attached first, so PreSubclassWindow can already use m_hWnd.
    init->Attach(hWnd);
    init->PreSubclassWindow();
    pWnd = init;
  }
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // Handlers can cause further messages that come through here again. If a WM_SIZE handler sets
  // the window's text, the nested WM_SETTEXT replaces the record, and restoring it lets a later
  // Default call in the outer handler repeat WM_SIZE.
  MSG saved = tWindows.current;
  tWindows.current = MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
  LRESULT result = 0;
  try {
    result = pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (CException* e) {
    // A failed handler: creation fails, painting is done, the user is told
    // unless the handler already did.
    if (nMsg == WM_CREATE) result = -1;
    // An area left invalid would bring another WM_PAINT at once, and the same failure would be
    // reported again and again.
    if (nMsg == WM_PAINT) ::ValidateRect(hWnd, nullptr);
    if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) e->ReportError(MB_ICONSTOP, AFX_IDP_INTERNAL_FAILURE);
    e->Delete();
  }
  tWindows.current = saved;
  return result;
}

// The pointer refers to the thread's live record, whose content changes with every nested message;
// copy it to keep it.
const MSG* CWnd::GetCurrentMessage() { return &tWindows.current; }

// Repeats the message as it arrived. A handler that changes its own arguments does not change what
// is passed on here.
LRESULT CWnd::Default() {
  const MSG& m = tWindows.current;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

// ---- Binding objects to windows ---------------------------------------------------

CWnd::CWnd(HWND hWnd) { Attach(hWnd); }

// Only the object found in the permanent map destroys the window; a temporary wrapper for the same
// handle leaves it alone. Virtual calls made from here no longer reach derived classes, so a
// PostNcDestroy that deletes the object does not run a second time.
CWnd::~CWnd() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    if (::IsWindow(m_hWnd)) {
      ::DestroyWindow(m_hWnd);
    }
    // Destroying the window normally ends in OnNcDestroy, which detaches the object, so the handle
    // is tested again.
    if (m_hWnd) Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? WndPermanent().Find(hWnd) : nullptr; }

// Returns the bound object if there is one, otherwise a temporary wrapper. Do not store the result
// unless the window is known to have its own object, since DeleteTempMap clears the wrappers.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hWnd)) return w;
  return host::afx::TempMap<CWnd>::Get(hWnd, [hWnd] {
    CWnd* w = new CWnd;
    // Set directly and not through Attach, which keeps the wrapper out of the permanent map and so
    // keeps its destructor from destroying the window.
    w->m_hWnd = hWnd;
    return w;
  });
}

void CWnd::DeleteTempMap() { ClearTempWnd(); }

// Only records the binding and leaves the window procedure alone. A null handle fails and leaves
// the object unchanged.
BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew) return FALSE;
  m_hWnd = hWndNew;
  WndPermanent().Add(hWndNew, this);
  return TRUE;
}

// Breaks the binding without destroying the window, which now belongs to the caller. Returns null
// when nothing was bound.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) WndPermanent().Remove(h, this);
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Binding comes before the procedure is switched, so AfxWndProc finds the object in the map from
  // its first message on.
  if (!Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  WNDPROC old = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  // A null old procedure means that the switch failed, so the binding is undone.
  if (!old) {
    Detach();
    return FALSE;
  }
  // If the window already ran AfxWndProc, storing that as the old procedure would make
  // DefWindowProc call back into AfxWndProc without end.
  if (old != AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND hWndControl = ::GetDlgItem(pParent ? pParent->m_hWnd : nullptr, static_cast<int>(nID));
  return hWndControl ? SubclassWindow(hWndControl) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  // The old procedure goes back in while m_hWnd is still known; Detach then clears the handle and
  // returns it. The window itself lives on.
  if (m_pfnSuper) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// ---- Creation ---------------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Runs before the window exists, so an override can still change anything in cs. Returning FALSE
  // from an override makes CreateEx give up.
  if (cs.lpszClass == nullptr) cs.lpszClass = AFX_WND;
  return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Turns the rectangle's edges into a size: (10, 20, 110, 70) becomes position 10, 20 with width
  // 100 and height 50. The ID travels in the menu argument, which the system reads as the control
  // ID for a child window.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

// All the other creation overloads end here. The classes are registered first, since
// PreCreateWindow may pick one of them by name.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  AfxRegisterFrameworkClasses();
  CREATESTRUCT cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    // Gives a class that deletes itself the chance to do so, as CView does. No member may be used
    // after this call.
    PostNcDestroy();
    return FALSE;
  }
  host::afx::HookWindowCreate(this);
  HWND hWnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                               cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // For a system class such as BUTTON, whose own procedure runs during creation, the object is
  // still in the slot and bound is false. That is no failure while hWnd is valid: the object is
  // subclassed below and simply never sees WM_CREATE.
  bool bound = host::afx::UnhookWindowCreate();
  if (!hWnd) {
    // If the window had taken the object, its destruction already led to PostNcDestroy through
    // OnNcDestroy. Calling it again would delete a view twice.
    if (!bound) PostNcDestroy();  // the window never existed
    return FALSE;
  }
  // A window of a system class: the object takes it over now.
  if (!m_hWnd && !IsFrameworkClass(cs.lpszClass)) SubclassWindow(hWnd);
  return m_hWnd == hWnd;
}

BOOL CWnd::DestroyWindow() {
  // Returns FALSE when there is no window. Otherwise the object may delete itself during the call
  // below, as a view does, so callers should not use it afterwards.
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

// Grows the given client rectangle in place to the window rectangle that would surround it. With
// adjustBorder the sunken client edge is left out of the sum.
void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType) {
  DWORD dwExStyle = GetExStyle();
  if (nAdjustType == adjustBorder) dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  // The scroll bars lie inside the client area as far as layout goes.
  DWORD style = GetStyle() & ~static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL);
  ::AdjustWindowRectEx(lpClientRect, style, FALSE, dwExStyle);
}

// ---- Messages ---------------------------------------------------------------------

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  // FALSE from OnWndMsg means that nobody handled the message; only then does the default
  // procedure run and supply the result.
  if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed control has its behavior in the procedure it had before. Skipping that one would
  // leave a button or edit box without its drawing and input.
  if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Returns TRUE when the message was handled, with the handler's result in pResult, which may be
// null. Commands and notifications are routed by ID and code, other messages by a map lookup.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    lResult = 1;
  } else if (message == WM_NOTIFY) {
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    // The order of tests matters: OnNotify reads the header without checking it, so null pointers
    // must be stopped here.
    if (!pNMHDR || !pNMHDR->hwndFrom || !OnNotify(wParam, lParam, &lResult)) return FALSE;
  } else {
    const AFX_MSGMAP_ENTRY* e = host::afx::FindWindowMessageEntry(GetMessageMap(), message);
    if (!e) return FALSE;
    host::afx::MsgCall call{message, wParam, lParam, 0, 0, nullptr};
    lResult = e->pfn(this, call);
  }
  if (pResult) *pResult = lResult;
  return TRUE;
}

namespace {
// The window whose control notifications are being ignored on this thread.
thread_local HWND tLockoutNotify = nullptr;
}

namespace host::afx {
// Returns the previous window so that nested data exchanges can each put back what they found.
HWND SetNotifyLockout(HWND hWnd) {
  HWND old = tLockoutNotify;
  tLockoutNotify = hWnd;
  return old;
}
}  // namespace host::afx

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
  // Meaningful only for control notifications; a command without a control handle gets CN_COMMAND
  // below.
  int nCode = HIWORD(wParam);
  if (hWndCtrl == nullptr) {
    // A menu or accelerator command: not while its item is disabled.
    if (nID == 0) return FALSE;
    // The update handlers are asked at this very moment, so a command whose menu item was not
    // refreshed still obeys its current state. A disabled command is reported as handled and goes
    // no further.
    CTestCmdUI state;
    state.m_nID = nID;
    OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
    if (!state.m_bEnabled) return TRUE;
    // The high word is 0 for a menu and 1 for an accelerator. Replacing both with CN_COMMAND lets
    // one handler serve either source.
    nCode = CN_COMMAND;
  } else {
    if (tLockoutNotify == m_hWnd) return TRUE;  // data exchange is running
    if (nID == 0) return FALSE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
  HWND hWndCtrl = pNMHDR->hwndFrom;
  // The ID is read from the control that sent the notification, not from wParam.
  UINT nID = static_cast<UINT>(::GetDlgCtrlID(hWndCtrl));
  int nCode = static_cast<int>(pNMHDR->code);
  // While data exchange runs on this window the notification is swallowed, and the result stays at
  // the 0 set in OnWndMsg.
  if (tLockoutNotify == m_hWnd) return TRUE;
  AFX_NOTIFY notify{pResult, reinterpret_cast<struct tagNMHDR*>(pNMHDR)};
  // The code goes into the low word and WM_NOTIFY into the high word, which keeps these codes
  // apart from WM_COMMAND ones. A code of -2 becomes 0x004EFFFE.
  return OnCmdMsg(nID, static_cast<int>(MAKELONG(nCode, WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// TRUE reads the controls into the members, FALSE fills the controls from them. The result is
// FALSE when DoDataExchange ends with an exception.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  // Filling a control makes it notify its parent. The lockout keeps handlers from running while
  // only some of the members have been exchanged.
  HWND old = host::afx::SetNotifyLockout(m_hWnd);
  BOOL ok = FALSE;
  // The narrower catch must stay first, or the general one would report a failed validation to the
  // user a second time.
  try {
    DoDataExchange(&dx);
    ok = TRUE;
  } catch (CUserException* e) {
    // The user was told what is wrong; the focus is on the control.
    e->Delete();
  } catch (CException* e) {
    e->ReportError(MB_ICONEXCLAMATION, AFX_IDP_INTERNAL_FAILURE);
    e->Delete();
  }
  // Both catch blocks end the exception, so this line is reached after a failed exchange too.
  host::afx::SetNotifyLockout(old);
  return ok;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// ---- Family ---------------------------------------------------------------------------

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr));
}
// Falls back to the parent when no owner was set explicitly.
CWnd* CWnd::GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent(); }

// The search starts above this window, so a frame does not find itself. Only permanent objects are
// considered, because a temporary wrapper is a plain CWnd and cannot be a frame.
CFrameWnd* CWnd::GetParentFrame() const {
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
    CWnd* w = FromHandlePermanent(h);
    if (w && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
  }
  return nullptr;
}

// Climbs as long as the window has the WS_CHILD style. A window that is not a child is its own
// top-level parent.
CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd;
  while (h && (::GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) {
    HWND p = ::GetParent(h);
    if (!p) break;
    h = p;
  }
  return FromHandle(h);
}

CWnd* CWnd::GetTopLevelOwner() const {
  HWND h = ::GetAncestor(m_hWnd, GA_ROOTOWNER);
  return FromHandle(h ? h : m_hWnd);
}

// Starts with this window if it is a frame, otherwise with the nearest frame above, and climbs
// from frame to frame. Returns null when there is no frame at all.
CFrameWnd* CWnd::GetTopLevelFrame() const {
  CFrameWnd* frame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? const_cast<CFrameWnd*>(static_cast<const CFrameWnd*>(this))
                                                        : GetParentFrame();
  while (frame) {
    CFrameWnd* up = frame->GetParentFrame();
    if (!up) break;
    frame = up;
  }
  return frame;
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int nID) {
  return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(nID)));
}

// Looks at the direct children first and goes deeper only afterwards, so a direct child wins over
// a nested window with the same ID. With bOnlyPerm, a match without a permanent object is passed
// over.
CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(child) == nID) {
      CWnd* w = bOnlyPerm ? FromHandlePermanent(child) : FromHandle(child);
      if (w) return w;
    }
  }
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // A stack object borrows the child's handle for the recursive call, so no wrapper is added to
    // the temporary map. The handle is taken back before the object goes out of scope.
    CWnd tmp;
    tmp.m_hWnd = child;
    CWnd* found = tmp.GetDescendantWindow(nID, bOnlyPerm);
    tmp.m_hWnd = nullptr;
    if (found) return found;
  }
  return nullptr;
}

namespace {
void SendToDescendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child;) {
    // Read before the message is sent, because the handler may destroy the child, and then its
    // next sibling could no longer be found.
    HWND next = ::GetWindow(child, GW_HWNDNEXT);
    if (bOnlyPerm) {
      // Objects are called directly, without going through the window's procedure, so windows that
      // have no object of their own are left out.
      if (CWnd* w = CWnd::FromHandlePermanent(child)) AfxCallWndProc(w, child, message, wParam, lParam);
    } else {
      ::SendMessage(child, message, wParam, lParam);
    }
    // The child may be gone by now, so it is checked before its own children are visited.
    if (bDeep && ::IsWindow(child) && ::GetWindow(child, GW_CHILD))
      SendToDescendants(child, message, wParam, lParam, bDeep, bOnlyPerm);
    // If the handler destroyed the next sibling too, the walk ends at this level.
    child = ::IsWindow(next) ? next : nullptr;
  }
}
}  // namespace

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  SendToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetNextWindow(m_hWnd, nFlag)); }
CWnd* CWnd::GetLastActivePopup() const { return FromHandle(::GetLastActivePopup(m_hWnd)); }
BOOL CWnd::IsChild(const CWnd* pWnd) const { return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd); }
CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}
CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* CWnd::FindWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName) {
  return FromHandle(::FindWindow(lpszClassName, lpszWindowName));
}

// ---- Styles and texts ----------------------------------------------------------------

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }

namespace {
BOOL ModifyLong(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = static_cast<DWORD>(::GetWindowLongPtr(hWnd, index));
  // Removal comes before addition, so a bit named in both ends up set: style 0x5 with 0x4 removed
  // and 0x2 added gives 0x3.
  DWORD newStyle = (style & ~dwRemove) | dwAdd;
  // FALSE therefore means that nothing had to change, and SetWindowPos is skipped as well.
  if (style == newStyle) return FALSE;
  ::SetWindowLongPtr(hWnd, index, static_cast<LONG_PTR>(static_cast<LONG>(newStyle)));
  // A changed border shows only when the frame is recalculated, so callers pass SWP_FRAMECHANGED
  // in that case. With zero the position call is left out.
  if (nFlags != 0)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}
void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
  // For the text "abc" n is 3 and the call is given room for 4 characters, the last being the
  // terminator. ReleaseBuffer then sets the string's length to what really arrived.
  int n = ::GetWindowTextLength(m_hWnd);
  ::GetWindowText(m_hWnd, rString.GetBufferSetLength(n), n + 1);
  rString.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? static_cast<HFONT>(*pFont) : nullptr), bRedraw);
}
CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? 1 : 0, reinterpret_cast<LPARAM>(hIcon)));
}
HICON CWnd::GetIcon(BOOL bBigIcon) const { return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon ? 1 : 0)); }

// ---- Geometry and state -------------------------------------------------------------------

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
// A RECT is four coordinates in a row, so it is treated as two points, the top left and the bottom
// right corner, and each is converted.
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}
// A null target window stands for the screen, so the points become screen coordinates.
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
  ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
  ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
// A null pWndInsertAfter has the same value as HWND_TOP and raises the window, unless nFlags
// contains SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }

// Centers the window over another one and keeps it inside the allowed area: the parent's client
// area for a child, the work area of the desktop otherwise.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  DWORD style = GetStyle();
  HWND center = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
  // Without an alternate, a child is centered in its parent and a top-level window over its owner,
  // if it has one.
  if (!center) center = (style & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
  CRect rcArea, rcCenter, rcDlg;
  GetWindowRect(&rcDlg);
  // A child is positioned in its parent's client coordinates, so all three rectangles are brought
  // into that system before the arithmetic.
  if (style & WS_CHILD) {
    HWND parent = ::GetParent(m_hWnd);
    ::GetClientRect(parent, &rcArea);
    ::GetClientRect(center ? center : parent, &rcCenter);
    if (center && center != parent) ::MapWindowPoints(center, parent, reinterpret_cast<LPPOINT>(&rcCenter), 2);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rcDlg), 2);
  } else {
    if (!::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcArea, 0))
      rcArea.SetRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    // A hidden or minimized owner has no useful place on the screen; the work area itself is then
    // the center.
    if (center && ::IsWindowVisible(center) && !::IsIconic(center))
      ::GetWindowRect(center, &rcCenter);
    else
      rcCenter = rcArea;
  }
  // With a center area from 0 to 1000 and a window 300 wide, x is 500 - 150 = 350.
  int x = (rcCenter.left + rcCenter.right) / 2 - rcDlg.Width() / 2;
  int y = (rcCenter.top + rcCenter.bottom) / 2 - rcDlg.Height() / 2;
  // The right edge is corrected before the left, so a window that is too large keeps its left edge
  // visible: width 1000 in an area from 0 to 800 gives -200, then 0. Top and bottom work the same
  // way.
  if (x + rcDlg.Width() > rcArea.right) x = rcArea.right - rcDlg.Width();
  if (x < rcArea.left) x = rcArea.left;
  if (y + rcDlg.Height() > rcArea.bottom) y = rcArea.bottom - rcDlg.Height();
  if (y < rcArea.top) y = rcArea.top;
  SetWindowPos(nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) { ::InvalidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(*pRgn) : nullptr, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
void CWnd::ValidateRgn(CRgn* pRgn) { ::ValidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(*pRgn) : nullptr); }
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
  return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate ? static_cast<HRGN>(*prgnUpdate) : nullptr, flags);
}
BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect) {
  ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
}
void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, bRedraw, 0); }
// A device context from here or from GetWindowDC has to be given back through ReleaseDC on the
// same window.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }
CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }
void CWnd::EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }

// Lets the control bars cut their strips from the client area one after another, then gives the
// rest to the window with the ID nIDLeftOver. The layout structure is shared by all of them
// through WM_SIZEPARENT.
void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlags, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch) {
  AFX_SIZEPARENTPARAMS layout{};
  layout.bStretch = bStretch;
  // A query moves nothing; bars tell by a null hDWP.
  layout.hDWP = nFlags == reposQuery ? nullptr : &layout;
  if (lpRectClient)
    layout.rect = *lpRectClient;
  else
    ::GetClientRect(m_hWnd, &layout.rect);
  HWND hWndLeftOver = nullptr;
  // Children are asked in z-order from the top, so a bar higher in that order takes its strip
  // before the ones below it.
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetNextWindow(child, GW_HWNDNEXT)) {
    UINT nIDC = static_cast<UINT>(::GetDlgCtrlID(child));
    CWnd* pWnd = FromHandlePermanent(child);
    if (nIDC == nIDLeftOver)
      hWndLeftOver = child;
    else if (nIDC >= nIDFirst && nIDC <= nIDLast && pWnd)
      ::SendMessage(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  if (nFlags == reposQuery) {
    // A stretching query reports the space left over, any other query the total size the bars
    // need. No window has been moved in either case.
    if (lpRectParam) {
      if (bStretch)
        *lpRectParam = layout.rect;
      else
        ::SetRect(lpRectParam, 0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy);
    }
    return;
  }
  if (nIDLeftOver != 0 && hWndLeftOver) {
    // Here the parameter holds four margins and not a position: a left and right margin of 5 turns
    // the span 0 to 400 into 5 to 395.
    if (nFlags == reposExtra && lpRectParam) {
      layout.rect.left += lpRectParam->left;
      layout.rect.top += lpRectParam->top;
      layout.rect.right -= lpRectParam->right;
      layout.rect.bottom -= lpRectParam->bottom;
    }
    CWnd* pLeftOver = FromHandle(hWndLeftOver);
    CRect r(layout.rect);
    // The remaining space is meant for the client area, and this call adds the window's own
    // borders around it. An override can change the outcome.
    pLeftOver->CalcWindowRect(&r);
    // The present position is converted from screen to client coordinates so that it can be
    // compared with r; an unchanged window is not moved.
    CRect old;
    ::GetWindowRect(hWndLeftOver, &old);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&old), 2);
    if (old != r) ::SetWindowPos(hWndLeftOver, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

// ---- Input ---------------------------------------------------------------------------

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
void CWnd::DragAcceptFiles(BOOL bAccept) { ::DragAcceptFiles(m_hWnd, bAccept); }
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
BOOL CWnd::FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendNotifyMessage(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  // Without a caption the application's name is used. The empty text is the last resort, because
  // the system would put its own error title in place of null.
  if (!lpszCaption) {
    CWinApp* app = AfxGetApp();
    lpszCaption = app && app->m_pszAppName ? app->m_pszAppName : "";
  }
  return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

// ---- Dialog items -----------------------------------------------------------------------

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
}
void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemText(m_hWnd, nID, lpszString); }
int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const {
  return static_cast<int>(::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount));
}
int CWnd::GetDlgItemText(int nID, CString& rString) const {
  // Cleared first, so a missing control leaves an empty string and a result of 0, the same as a
  // control without text.
  rString.Empty();
  HWND item = ::GetDlgItem(m_hWnd, nID);
  if (!item) return 0;
  int n = ::GetWindowTextLength(item);
  ::GetWindowText(item, rString.GetBufferSetLength(n), n + 1);
  rString.ReleaseBuffer();
  return rString.GetLength();
}
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}
// Tests every ID from first to last inclusive, so the buttons of a group need consecutive IDs. 0
// means that none is checked.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id)) return id;
  return 0;
}

// Routes an update request for each child control, first to this window's own handlers and then to
// pTarget. With bDisableIfNoHndler, a push button that nobody answers for is disabled.
void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  CCmdUI state;
  CWnd wndTemp;  // stands for each control while its state is routed
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetNextWindow(child, GW_HWNDNEXT)) {
    // The handle is stored directly, without Attach, so the control's own object in the permanent
    // map is not disturbed.
    wndTemp.m_hWnd = child;
    state.m_nID = static_cast<UINT>(::GetDlgCtrlID(child));
    state.m_pOther = &wndTemp;
    // Handlers of this window itself come first, without further routing.
    if (CWnd::OnCmdMsg(state.m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr)) continue;
    // Only push buttons are disabled for want of a handler.
    BOOL disable = bDisableIfNoHndler;
    if (disable) {
      if ((::SendMessage(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) == 0) {
        disable = FALSE;
      } else {
        // The button type lies in the low four bits, below the flags: style 0x50010003 gives 3, an
        // automatic check box, which stays enabled.
        UINT type = static_cast<UINT>(::GetWindowLongPtr(child, GWL_STYLE) & 0x0F);
        if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_GROUPBOX || type == BS_AUTORADIOBUTTON)
          disable = FALSE;
      }
    }
    state.DoUpdate(pTarget, disable);
  }
  // The object still holds the last child's handle, which it does not own, and lets go of it
  // before its destructor runs.
  wndTemp.m_hWnd = nullptr;
}

// ---- Scroll bars ---------------------------------------------------------------------------

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}
void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
  ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
  lpScrollInfo->cbSize = sizeof(SCROLLINFO);
  ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
  // The system call returns the scroll position, which may rightly be 0, so its value is not
  // passed on as success or failure.
  return TRUE;
}
// Size and mask are filled in here; the caller only has to supply the structure.
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) {
  lpScrollInfo->cbSize = sizeof(SCROLLINFO);
  lpScrollInfo->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}
// Gives the highest position the thumb can reach. With a range up to 99 and a page of 10 it is 99
// - 9 = 90, where the last page shows 90 to 99. A page of 0 or 1 takes nothing off.
int CWnd::GetScrollLimit(int nBar) {
  SCROLLINFO info{};
  if (!GetScrollInfo(nBar, &info, SIF_RANGE | SIF_PAGE)) return 0;
  int limit = info.nMax;
  if (info.nPage > 1) limit -= static_cast<int>(info.nPage) - 1;
  return limit;
}
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }
BOOL CWnd::EnableScrollBar(int nSBFlags, UINT nArrowFlags) {
  return ::EnableScrollBar(m_hWnd, static_cast<UINT>(nSBFlags), nArrowFlags);
}

// ---- Default handlers ---------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// The default handlers ignore their arguments and let Default repeat the recorded message. Call
// them only while that message is being handled, since at another time a different message would
// be repeated.
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return static_cast<BOOL>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnMoving(UINT, LPRECT) { Default(); }
// For a subclassed control this lets the original procedure paint. An override that paints through
// its own CPaintDC, as in CView, does not call it.
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnWinIniChange(LPCSTR) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnEnterSizeMove() { Default(); }
void CWnd::OnExitSizeMove() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnInitMenu(CMenu*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSettingChange(UINT, LPCSTR) { Default(); }
void CWnd::OnPaletteChanged(CWnd*) { Default(); }
BOOL CWnd::OnQueryNewPalette() { return static_cast<BOOL>(Default()); }
void CWnd::OnCompacting(UINT) { Default(); }
void CWnd::OnChildActivate() { Default(); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnEnterIdle(UINT, CWnd*) { Default(); }

// Handles the last message a window receives: clears the thread's and application's pointers to
// it, lets the default procedure finish, puts back the old procedure and releases the object.
void CWnd::OnNcDestroy() {
  // The main window of a thread going away ends the thread's message loop.
  if (CWinThread* thread = AfxGetThread()) {
    if (thread->m_pMainWnd == this) {
      ::PostQuitMessage(0);
      thread->m_pMainWnd = nullptr;
    }
    if (thread->m_pActiveWnd == this) thread->m_pActiveWnd = nullptr;
  }
  // Covers a window destroyed on a thread other than the application's own. The pointer is
  // cleared, but that thread's loop is not told to quit.
  if (CWinApp* app = AfxGetApp(); app && app != AfxGetThread() && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  HWND hWnd = m_hWnd;
  // Noted before Default runs. If the original procedure installs another one while cleaning up,
  // the comparison below sees it and leaves that one in place.
  WNDPROC current = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hWnd, GWLP_WNDPROC));
  // Must come before m_pfnSuper and m_hWnd are cleared, because the default handling uses both.
  Default();
  if (m_pfnSuper && reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hWnd, GWLP_WNDPROC)) == current)
    ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  // After this the destructor finds no window to destroy, even when PostNcDestroy deletes the
  // object.
  Detach();
  // Has to stay last: an override may delete the object, and no member may be touched afterwards.
  PostNcDestroy();
}

// Only the final message has an entry at this level. The other default handlers run when the map
// of a derived class names their message; without an entry a message goes to DefWindowProc.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()
