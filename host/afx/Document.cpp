/*
 * Carries a document through its life: views attach, a file is read or written, and an explicit
 * close or the loss of the last view ends it. A save runs from DoFileSave to DoSave, which settles
 * the name, then to OnSaveDocument, which serializes through an archive over the file from GetFile
 * and hands that file to ReleaseFile. Path, title and modified flag steer these steps, while the
 * view list and m_bAutoDelete decide when the document dies. OnCloseDocument may delete the
 * object, so a caller must not touch the document afterwards, nor after a RemoveView that took out
 * the last view.
 */
#include "host/afx/Document.h"

#include <algorithm>
#include <vector>

#include "host/afx/App.h"
#include "host/afx/DocTemplate.h"
#include "host/afx/Frames.h"
#include "host/afx/View.h"
#include "host/base/Strings.h"
#include "host/user/FileDialogs.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::~CDocument() {
  // Views can outlive the document, so their back-pointers are cleared before the list is dropped.
  // Virtual calls made here run CDocument's own versions, since the derived part is already
  // destroyed.
  POSITION pos = GetFirstViewPosition();
  while (pos) GetNextView(pos)->m_pDocument = nullptr;
  m_viewList.RemoveAll();
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle) {
  m_strTitle = lpszTitle;
  UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU) {
  char full[MAX_PATH];
  // When no full path can be formed, the text is kept as given, cut to the buffer, with null
  // stored as an empty path.
  if (!AfxFullPath(full, lpszPathName)) host::CopyBounded(full, sizeof full, lpszPathName ? lpszPathName : "");
  m_strPathName = full;
  m_bEmbedded = FALSE;
  CString name = m_strPathName;
  // The later of the two separators wins: "C:\a\b.txt" gives 4, so the title is "b.txt". Without a
  // separator both searches give -1, and Mid(0) takes the whole name.
  int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
  SetTitle(name.Mid(slash + 1));
  if (bAddToMRU)
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
  return static_cast<CView*>(m_viewList.GetNext(rPosition));
}

void CDocument::AddView(CView* pView) {
  m_viewList.AddTail(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
  if (POSITION pos = m_viewList.Find(pView)) m_viewList.RemoveAt(pos);
  // Cleared before OnChangedViewList, because that call can delete this document when the list has
  // become empty.
  pView->m_pDocument = nullptr;
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  // The last view gone closes an auto-deleting document.
  if (m_viewList.IsEmpty() && m_bAutoDelete) {
    OnCloseDocument();
    // The document may be deleted by now, so no member may be used after the close.
    return;
  }
  UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* pView = GetNextView(pos);
    // GetNextView has already moved pos on, so a view that leaves the list during its own OnUpdate
    // does not break the walk.
    if (pView != pSender) pView->OnUpdate(pSender, lHint, pHint);
  }
}

// Works in three passes over the visible views: mark their frames with -1, number each marked
// frame once, then refresh the titles. With views in frames A, A, B, the first view of A turns its
// -1 into 1, the second finds no mark, and B gets 2. CanCloseFrame relies on these numbers: above
// 0 means that several frames show the document.
void CDocument::UpdateFrameCounts() {
  // Visible frames get numbers 1, 2, ... in view order; a single frame 0.
  UINT nFrames = 0;
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* pView = GetNextView(pos);
    if (pView->IsWindowVisible())
      if (CFrameWnd* f = pView->GetParentFrame()) f->m_nWindow = -1;
  }
  pos = GetFirstViewPosition();
  while (pos) {
    CView* pView = GetNextView(pos);
    if (pView->IsWindowVisible())
      if (CFrameWnd* f = pView->GetParentFrame(); f && f->m_nWindow == -1) f->m_nWindow = static_cast<int>(++nFrames);
  }
  int iFrame = 1;
  pos = GetFirstViewPosition();
  while (pos) {
    CView* pView = GetNextView(pos);
    if (pView->IsWindowVisible()) {
      CFrameWnd* f = pView->GetParentFrame();
      // Matching against iFrame updates a frame's title once even if it holds several views,
      // because iFrame has moved on when the next of them comes up.
      if (f && f->m_nWindow == iFrame) {
        if (nFrames == 1) f->m_nWindow = 0;
        f->OnUpdateFrameTitle(TRUE);
        iFrame++;
      }
    }
  }
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  // With an empty path, DoFileSave asks for a name at the first save.
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

// The caller owns the returned file and gives it back through ReleaseFile. Null means that the
// open failed, with the reason left in pError.
CFile* CDocument::GetFile(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  auto* pFile = new CMirrorFile;
  if (!pFile->Open(lpszFileName, nOpenFlags, pError)) {
    delete pFile;
    return nullptr;
  }
  return pFile;
}

// Frees the file object on both paths: if closing or aborting throws, the object is deleted first
// and the exception then goes on to the caller.
void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort) {
  try {
    if (bAbort)
      pFile->Abort();
    else
      pFile->Close();
  } catch (CException*) {
    delete pFile;
    throw;
  }
  delete pFile;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName) {
  CFileException fe;
  CFile* pFile = GetFile(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe);
  if (!pFile) {
    ReportSaveLoadException(lpszPathName, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
  }
  // Done only once the file is open, so a path that cannot be opened leaves the present contents
  // alone.
  DeleteContents();
  SetModifiedFlag();  // dirty while it is read
  try {
    CArchive loadArchive(pFile, CArchive::load | CArchive::bNoFlushOnDelete);
    loadArchive.m_pDocument = this;
    // A zero-length file skips Serialize, which would otherwise run into the end of the file, and
    // opens as an empty document.
    if (pFile->GetLength() != 0) Serialize(loadArchive);
    loadArchive.Close();
    ReleaseFile(pFile, FALSE);
  } catch (CException* e) {
    try {
      ReleaseFile(pFile, TRUE);
    } catch (CException* e2) {
      e2->Delete();
    }
    // Drops whatever was read before the error, so that no half-loaded data stays behind.
    DeleteContents();
    ReportSaveLoadException(lpszPathName, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    e->Delete();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName) {
  CFileException fe;
  CFile* pFile = GetFile(lpszPathName, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
  if (!pFile) {
    ReportSaveLoadException(lpszPathName, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
    return FALSE;
  }
  try {
    // With bNoFlushOnDelete, an archive destroyed by an exception does not write its buffer out.
    // On success the explicit Close below does the flushing, and it must come before the file is
    // released.
    CArchive saveArchive(pFile, CArchive::store | CArchive::bNoFlushOnDelete);
    saveArchive.m_pDocument = this;
    saveArchive.m_bForceFlat = FALSE;
    CWaitCursor wait;
    Serialize(saveArchive);
    saveArchive.Close();
    ReleaseFile(pFile, FALSE);
  } catch (CException* e) {
    // The old file is untouched: the new one was written under another name.
    try {
      ReleaseFile(pFile, TRUE);
    } catch (CException* e2) {
      // A second failure while aborting is swallowed, so the user hears of the first one, which is
      // the cause.
      e2->Delete();
    }
    ReportSaveLoadException(lpszPathName, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    e->Delete();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Picks the most specific message for e: a file exception's own text if it has one, else a string
// chosen by cause, else nIDPDefault with the bare file name. It does not delete e, because callers
// also pass an exception that lives on their stack.
void CDocument::ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault) {
  UINT nIDP = nIDPDefault;
  CString prompt;
  if (e) {
    if (e->IsKindOf(RUNTIME_CLASS(CUserException))) return;  // the user was told
    if (e->IsKindOf(RUNTIME_CLASS(CArchiveException))) {
      switch (static_cast<CArchiveException*>(e)->m_cause) {
        case CArchiveException::badSchema:
        case CArchiveException::badClass:
        case CArchiveException::badIndex:
        case CArchiveException::endOfFile: nIDP = AFX_IDP_FAILED_INVALID_FORMAT; break;
        default: break;
      }
    } else if (e->IsKindOf(RUNTIME_CLASS(CFileException))) {
      auto* fe = static_cast<CFileException*>(e);
      // Fills in a missing name so that the message can say which file failed.
      if (fe->m_strFileName.IsEmpty()) fe->m_strFileName = lpszPathName;
      char text[512];
      if (fe->GetErrorMessage(text, sizeof text)) {
        prompt = text;
      } else {
        switch (fe->m_cause) {
          case CFileException::fileNotFound:
          case CFileException::badPath: nIDP = AFX_IDP_FAILED_INVALID_PATH; break;
          case CFileException::diskFull: nIDP = AFX_IDP_FAILED_DISK_FULL; break;
          case CFileException::accessDenied: nIDP = bSaving ? AFX_IDP_FAILED_ACCESS_WRITE : AFX_IDP_FAILED_ACCESS_READ; break;
          default: break;
        }
      }
    }
  }
  if (prompt.IsEmpty()) {
    CString name = lpszPathName;
    int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    AfxFormatString1(prompt, nIDP, name.Mid(slash + 1));
  }
  AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDP);
}

// Each round removes at least the head view, so the loop ends even if a frame is missing or leaves
// its view alive. A document with m_bAutoDelete off survives the close, without views and with
// DeleteContents called.
void CDocument::OnCloseDocument() {
  BOOL bAutoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;  // closing the views must not delete the document
  while (!m_viewList.IsEmpty()) {
    CView* pView = static_cast<CView*>(m_viewList.GetHead());
    CFrameWnd* pFrame = pView->GetParentFrame();
    if (pFrame) {
      PreCloseFrame(pFrame);
      pFrame->DestroyWindow();  // takes the view with it
    } else {
      RemoveView(pView);
    }
    // A view that outlived its frame's destruction is dropped from the list.
    if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView) RemoveView(pView);
  }
  m_bAutoDelete = bAutoDelete;
  DeleteContents();
  if (m_bAutoDelete) delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) {
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* pView = GetNextView(pos);
    // A lone frame has number 0, so it falls through to SaveModified.
    if (CFrameWnd* f = pView->GetParentFrame(); f && f->m_nWindow > 0) return TRUE;  // another frame stays
  }
  return SaveModified();
}

BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString name;
  if (m_strPathName.IsEmpty()) {
    name = m_strTitle;
    if (name.IsEmpty()) name.LoadString(AFX_IDS_UNTITLED);
  } else {
    int slash = std::max(m_strPathName.ReverseFind('\\'), m_strPathName.ReverseFind('/'));
    name = m_strPathName.Mid(slash + 1);
  }
  CString prompt;
  AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL: return FALSE;
    // The answer is the result of the save, so a cancelled name dialog or a failed write also
    // keeps the document open.
    case IDYES: return DoFileSave();
    case IDNO: return TRUE;
    default: return FALSE;  // no answer: keep the document open
  }
}

BOOL CDocument::DoFileSave() {
  DWORD attributes = ::GetFileAttributes(m_strPathName);
  // A new, missing or read-only file is saved under a name the user chooses.
  if (m_strPathName.IsEmpty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
    return DoSave(nullptr);
  return DoSave(m_strPathName);
}

// An empty or null path brings up the file dialog. With bReplace the document takes on the chosen
// name; without it a copy is written, and path and title stay as they are.
BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
  CString newName = lpszPathName;
  if (newName.IsEmpty()) {
    CDocTemplate* pTemplate = GetDocTemplate();
    newName = m_strPathName;
    if (bReplace && newName.IsEmpty()) {
      newName = m_strTitle;
      // The suggested name ends at the first character listed here: the title "My Report" with the
      // extension ".txt" is offered as "My.txt".
      int bad = newName.FindOneOf(" #%;/\\");
      if (bad != -1) newName = newName.Left(bad);
      CString ext;
      if (pTemplate && pTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) newName += ext;
    }
    CWinApp* app = AfxGetApp();
    if (!app || !app->DoPromptFileName(newName, bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY,
                                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, pTemplate))
      return FALSE;
  }
  CWaitCursor wait;
  if (!OnSaveDocument(newName)) return FALSE;  // an existing file stays as it was
  // Comes after the write, so a failed save leaves the document under its old path and title.
  if (bReplace) SetPathName(newName);
  return TRUE;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose() {
  // Every frame of the document closes through CanCloseFrame, as its close
  // box would close it: a document that refuses, or asks to save with its
  // last frame, decides here too.
  std::vector<CFrameWnd*> frames;
  // The frames are gathered beforehand, each once, because destroying one changes the view list
  // this loop walks.
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CFrameWnd* f = GetNextView(pos)->GetParentFrame();
    if (f && std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
  }
  if (frames.empty()) {
    if (SaveModified()) OnCloseDocument();
    return;
  }
  // Stops short of the last frame. Its view keeps the list from running empty, which would close
  // and delete the document in the middle of the loop.
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    if (!CanCloseFrame(frames[i])) return;
    PreCloseFrame(frames[i]);
    frames[i]->DestroyWindow();
  }
  // Goes through OnCloseDocument rather than just destroying the frame, so the contents are also
  // cleared when m_bAutoDelete is off.
  if (CanCloseFrame(frames.back())) OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }
// The null path forces the dialog even when the document already has a file.
void CDocument::OnFileSaveAs() { DoSave(nullptr); }

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()
