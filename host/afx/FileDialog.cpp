#include "host/afx/FileDialog.h"

#include <algorithm>
#include <cstring>

#include "host/afx/Resources.h"
#include "host/base/Strings.h"

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

UINT_PTR CALLBACK AfxFileDialogHook(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return 0;
  // The object comes with the record; it takes the child dialog over.
  auto* ofn = reinterpret_cast<OPENFILENAME*>(lParam);
  auto* dialog = ofn ? reinterpret_cast<CFileDialog*>(ofn->lCustData) : nullptr;
  if (!dialog || CWnd::FromHandlePermanent(hWnd)) return 0;
  if (!dialog->SubclassWindow(hWnd)) return 0;
  return static_cast<UINT_PTR>(dialog->OnInitDialog());
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
  m_ofn.lpfnHook = AfxFileDialogHook;
  m_ofn.hInstance = AfxGetResourceHandle();
  if (lpszDefExt) {
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (lpszFileName) host::CopyBounded(m_szFileName, sizeof m_szFileName, lpszFileName);
  if (lpszFilter) {
    // "a|b|c|d||" becomes "a\0b\0c\0d\0\0".
    m_strFilter = lpszFilter;
    for (char& c : m_strFilter)
      if (c == '|') c = '\0';
    m_strFilter.push_back('\0');
    m_ofn.lpstrFilter = m_strFilter.c_str();
  }
}

INT_PTR CFileDialog::DoModal() {
  if (!m_ofn.hwndOwner) m_ofn.hwndOwner = SafeOwner();
  m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
  // A multiple choice fills the whole buffer; it starts empty after the first name.
  if (m_ofn.lpstrFile && m_ofn.nMaxFile > 0) {
    size_t used = std::strlen(m_ofn.lpstrFile);
    if (used + 1 < m_ofn.nMaxFile) std::memset(m_ofn.lpstrFile + used, 0, m_ofn.nMaxFile - used);
  }
  BOOL ok = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
  if (m_hWnd) Detach();
  m_nModalResult = ok ? IDOK : IDCANCEL;
  return m_nModalResult;
}

CString CFileDialog::GetPathName() const {
  if (m_hWnd && (m_ofn.Flags & OFN_EXPLORER)) {
    char path[MAX_PATH];
    HWND dialog = ::GetParent(m_hWnd);
    if (::SendMessage(dialog, CDM_GETFILEPATH, MAX_PATH, reinterpret_cast<LPARAM>(path)) > 0) return CString(path);
  }
  return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
}

CString CFileDialog::GetFileName() const {
  CString path = GetPathName();
  int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
  return path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot >= 0 ? name.Left(dot) : name;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
  const char* lpsz = reinterpret_cast<const char*>(pos);
  if (!lpsz) return CString();
  if (lpsz == m_ofn.lpstrFile) {
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) == 0) {
      pos = nullptr;
      return CString(m_ofn.lpstrFile);
    }
    lpsz += std::strlen(lpsz) + 1;
    if (*lpsz == '\0') {  // a single choice is one full path
      pos = nullptr;
      return CString(m_ofn.lpstrFile);
    }
  }
  // Several choices: the folder, then the names, each ended by a zero.
  CString folder = m_ofn.lpstrFile;
  CString name = lpsz;
  lpsz += std::strlen(lpsz) + 1;
  pos = *lpsz ? reinterpret_cast<POSITION>(const_cast<char*>(lpsz)) : nullptr;
  if (!folder.IsEmpty()) {
    char last = folder[folder.GetLength() - 1];
    if (last == '\\' || last == '/') return folder + name;
  }
  return folder + '\\' + name;
}

CString CFileDialog::GetFolderPath() const {
  char path[MAX_PATH] = {};
  if (m_hWnd) ::SendMessage(::GetParent(m_hWnd), CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(path));
  return CString(path);
}

void CFileDialog::SetControlText(int nID, LPCSTR lpsz) {
  if (m_hWnd) ::SendMessage(::GetParent(m_hWnd), CDM_SETCONTROLTEXT, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(lpsz));
}

void CFileDialog::HideControl(int nID) {
  if (m_hWnd) ::SendMessage(::GetParent(m_hWnd), CDM_HIDECONTROL, static_cast<WPARAM>(nID), 0);
}

void CFileDialog::SetDefExt(LPCSTR lpsz) {
  if (m_hWnd) ::SendMessage(::GetParent(m_hWnd), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(lpsz));
}

void CFileDialog::SetTemplate(UINT, UINT nWin4ID) {
  m_ofn.lpTemplateName = MAKEINTRESOURCE(nWin4ID);
  m_ofn.hInstance = AfxFindResourceHandle(m_ofn.lpTemplateName, RT_DIALOG);
  m_ofn.Flags |= OFN_ENABLETEMPLATE;
}

UINT CFileDialog::OnShareViolation(LPCSTR) { return 0; }
BOOL CFileDialog::OnFileNameOK() { return FALSE; }
void CFileDialog::OnInitDone() {}
void CFileDialog::OnFileNameChange() {}
void CFileDialog::OnFolderChange() {}
void CFileDialog::OnTypeChange() {}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (CCommonDialog::OnNotify(wParam, lParam, pResult)) return TRUE;
  auto* notify = reinterpret_cast<OFNOTIFY*>(lParam);
  switch (notify->hdr.code) {
    case CDN_INITDONE: OnInitDone(); return TRUE;
    case CDN_SELCHANGE: OnFileNameChange(); return TRUE;
    case CDN_FOLDERCHANGE: OnFolderChange(); return TRUE;
    case CDN_TYPECHANGE: OnTypeChange(); return TRUE;
    case CDN_SHAREVIOLATION: *pResult = OnShareViolation(notify->pszFile); return TRUE;
    case CDN_FILEOK:
      *pResult = OnFileNameOK();
      ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, *pResult);
      return TRUE;
    default: return FALSE;
  }
}
