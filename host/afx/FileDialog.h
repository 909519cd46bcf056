// CFileDialog: the system's file-open and file-save dialogs in the explorer
// style. The object is bound to the dialog's child (the caller's template,
// or an empty one) and is told of the dialog's events (OnInitDone,
// OnFolderChange, OnTypeChange, OnFileNameOK ...); after DoModal it gives
// the chosen path or paths.
#pragma once

#include "host/afx/Dialog.h"
#include "host/afx/String.h"
#include "host/user/FileDialogs.h"

class CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)
 public:
  explicit CCommonDialog(CWnd* pParentWnd) { m_pParentWnd = pParentWnd; }

 protected:
  // The system's dialog ends itself.
  void OnOK() override {}
  void OnCancel() override {}
};

class CFileDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // lpszFilter: pairs of description and pattern separated by '|', ending in "||".
  explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);

  OPENFILENAME m_ofn{};

  // IDOK when a file was chosen, IDCANCEL otherwise.
  INT_PTR DoModal() override;

  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  // With OFN_ALLOWMULTISELECT: each chosen path in turn.
  POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(m_ofn.lpstrFile); }
  CString GetNextPathName(POSITION& pos) const;
  // While the dialog is open.
  CString GetFolderPath() const;
  void SetControlText(int nID, LPCSTR lpsz);
  void HideControl(int nID);
  void SetDefExt(LPCSTR lpsz);
  // The caller's child dialog template (the second number counts here).
  void SetTemplate(UINT nWin3ID, UINT nWin4ID);

  char m_szFileName[MAX_PATH] = {};
  char m_szFileTitle[64] = {};

 protected:
  virtual UINT OnShareViolation(LPCSTR lpszPathName);
  // FALSE accepts the name; TRUE keeps the dialog open.
  virtual BOOL OnFileNameOK();
  virtual void OnInitDone();
  virtual void OnFileNameChange();
  virtual void OnFolderChange();
  virtual void OnTypeChange();
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  BOOL m_bOpenFileDialog;
  std::string m_strFilter;
  CString m_strDefExt;

  friend UINT_PTR CALLBACK AfxFileDialogHook(HWND, UINT, WPARAM, LPARAM);
};
