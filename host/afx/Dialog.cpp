/*
 * Creates modal and modeless dialogs and ties each window to its CDialog object. The object is
 * announced with HookWindowCreate before the system call, and AfxDlgProc picks it up at the first
 * message and subclasses the window, so m_hWnd is set while the system is still creating the
 * dialog. WM_INITDIALOG then reaches OnInitDialog, which fills the controls, and OnOK reads them
 * back. Each hook is paired with an unhook once the system call returns.
 */
#include "host/afx/Dialog.h"

#include "host/afx/App.h"
#include "host/afx/Resources.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
  // A template given by number also serves as the help id; one given by name leaves it 0.
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
  // The handle map must still name this object, so a window that now belongs to another object is
  // not destroyed.
  if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) ::DestroyWindow(m_hWnd);
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (!pWnd) {
    // The first message of a framework dialog: the object takes the window
    // over, so that its message map sees the dialog's messages from now on.
    CWnd* pending = host::afx::TakeWindowCreate();
    if (!pending || !pending->SubclassWindow(hWnd)) return FALSE;
    pWnd = pending;
  }
  if (message == WM_INITDIALOG) {
    // TRUE lets the system set the first focus; FALSE means that the handler has set it.
    if (auto* pDialog = dynamic_cast<CDialog*>(pWnd)) return pDialog->OnInitDialog();
  }
  return FALSE;
}

HWND CDialog::SafeOwner() const {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->m_hWnd : nullptr;
  }
  if (!owner) return nullptr;
  // An owner must be a top-level window, so a child window is followed up to its ancestor.
  while (::GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD) {
    HWND parent = ::GetParent(owner);
    if (!parent) break;
    owner = parent;
  }
  // When the owner already shows a pop-up, the new dialog is owned by that one and appears above
  // it.
  HWND popup = ::GetLastActivePopup(owner);
  return popup ? popup : owner;
}

INT_PTR CDialog::DoModal() {
  HWND owner = SafeOwner();
  host::afx::HookWindowCreate(this);
  INT_PTR result;
  // A template in memory takes precedence over a resource name.
  if (m_lpDialogTemplate) {
    result = ::DialogBoxIndirectParam(AfxGetResourceHandle(), m_lpDialogTemplate, owner, AfxDlgProc, 0);
  } else {
    HINSTANCE module = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    result = ::DialogBoxParam(module, m_lpszTemplateName, owner, AfxDlgProc, 0);
  }
  host::afx::UnhookWindowCreate();
  // Without this the object would keep a dead handle.
  if (m_hWnd) Detach();  // the window is gone
  m_nModalResult = result;
  return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  // A help id that was set earlier is kept.
  if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  if (!pParentWnd) pParentWnd = AfxGetMainWnd();
  m_pParentWnd = pParentWnd;
  HINSTANCE module = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
  host::afx::HookWindowCreate(this);
  HWND hWnd = ::CreateDialogParam(module, lpszTemplateName, pParentWnd ? pParentWnd->m_hWnd : nullptr, AfxDlgProc, 0);
  host::afx::UnhookWindowCreate();
  if (!hWnd) {
    if (m_hWnd) Detach();
    return FALSE;
  }
  // Succeeds only if this object took over the new window.
  return m_hWnd == hWnd;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  if (!pParentWnd) pParentWnd = AfxGetMainWnd();
  m_pParentWnd = pParentWnd;
  host::afx::HookWindowCreate(this);
  HWND hWnd = ::CreateDialogIndirectParam(AfxGetResourceHandle(), lpDialogTemplate,
                                          pParentWnd ? pParentWnd->m_hWnd : nullptr, AfxDlgProc, 0);
  host::afx::UnhookWindowCreate();
  if (!hWnd) {
    if (m_hWnd) Detach();
    return FALSE;
  }
  return m_hWnd == hWnd;
}

// Only the pointer is stored, so the template must stay valid until DoModal has returned.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  m_lpDialogTemplate = lpDialogTemplate;
  m_pParentWnd = pParentWnd;
  return TRUE;
}

// Only marks the dialog as finished; the modal loop then closes it, and DoModal returns nResult.
void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  ::EndDialog(m_hWnd, nResult);
}

void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
// The last argument 1 says that a window handle is passed; with 0, as above, the message means
// next or previous.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}
void CDialog::SetDefID(UINT nID) { ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }

BOOL CDialog::OnInitDialog() {
  if (!UpdateData(FALSE)) {
    // The controls could not be filled, so DoModal returns -1.
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;  // the focus goes to the first control
}

void CDialog::OnOK() {
  // A failed exchange told the user and put the focus on the control.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

// Does not call UpdateData, so edits are dropped and the members keep their values.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
               (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
  // IsDialogMessage also dispatches what it handles, so TRUE must keep the caller from dispatching
  // the message again.
  return input && ::IsDialogMessage(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Commands (not control notifications) may go on to the thread's object.
  if ((nCode != CN_COMMAND && static_cast<UINT>(nCode) != CN_UPDATE_COMMAND_UI) || nID >= 0xF000) return FALSE;
  // The thread comes last, after the dialog's own handlers.
  CWinThread* thread = AfxGetThread();
  return thread && thread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()
