// CDocument: the data of one open file, shown by its views. It routes
// commands to itself, then to its template; it asks to save changes
// before its last frame closes, saves through a temporary file, and closes
// its frames when it closes.
#pragma once

#include "host/afx/CmdTarget.h"
#include "host/afx/Collections.h"
#include "host/afx/File.h"
#include "host/afx/String.h"

class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument() = default;
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  // Stores the full path, takes the file name as title and (bAddToMRU)
  // adds the path to the recent-file list.
  virtual void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  virtual POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
  virtual CView* GetNextView(POSITION& rPosition) const;
  void AddView(CView* pView);
  void RemoveView(CView* pView);
  // OnUpdate for every view but the sender.
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0L, CObject* pHint = nullptr);
  virtual void OnChangedViewList();
  virtual void UpdateFrameCounts();

  virtual void DeleteContents() {}
  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
  virtual BOOL OnSaveDocument(LPCSTR lpszPathName);
  // Closes every frame of the document, then the document itself.
  virtual void OnCloseDocument();
  virtual void PreCloseFrame(CFrameWnd* pFrame) { (void)pFrame; }
  // TRUE when the frame may close: another frame still shows the document,
  // or SaveModified agrees.
  virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
  // Asks "Save changes to <name>?" when modified: Yes saves, No goes on,
  // Cancel answers FALSE.
  virtual BOOL SaveModified();
  virtual BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE);
  virtual BOOL DoFileSave();
  virtual void ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault);
  virtual CFile* GetFile(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError);
  virtual void ReleaseFile(CFile* pFile, BOOL bAbort);
  virtual HMENU GetDefaultMenu() { return nullptr; }
  virtual HACCEL GetDefaultAccelerator() { return nullptr; }
  virtual void OnIdle() {}

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  CPtrList m_viewList;
  BOOL m_bModified = FALSE;
  // The document deletes itself when it closes (and when its last view goes).
  BOOL m_bAutoDelete = TRUE;
  BOOL m_bEmbedded = FALSE;

 public:
  afx_msg void OnFileClose();
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();
  DECLARE_MESSAGE_MAP()
};
