/*
 * Connects documents, frames and views through templates, and chooses the template for a file. A
 * template builds a document and then its frame from runtime classes, fills the document, and only
 * then updates the views. CDocManager holds the list of templates, asks each how well it matches a
 * path, and hands the file to the best one. Closing, saving and idle work walk the document lists
 * with positions that move on before the document is called.
 */
#include "host/afx/DocTemplate.h"

#include <cstring>

#include "host/afx/App.h"
#include "host/afx/Document.h"
#include "host/afx/FileDialog.h"
#include "host/afx/Frames.h"
#include "host/afx/Mdi.h"
#include "host/afx/Resources.h"
#include "host/afx/View.h"
#include "host/base/Strings.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CDocManager, CObject)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

// The document strings are one resource text with fields separated by line breaks, and the index
// picks a field. The result is FALSE when the text has fewer fields.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
  return AfxExtractSubString(rString, m_strDocStrings, static_cast<int>(index));
}

void CDocTemplate::LoadTemplate() {
  // Loads once: a text that is already there is kept.
  if (m_strDocStrings.IsEmpty() && m_nIDResource != 0) m_strDocStrings.LoadString(m_nIDResource);
}

// Sets only the link back to the template; keeping a list is left to the derived class, which
// calls this one as well.
void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

// Open documents are compared before the extension, so a file that is already open is reported as
// such whatever its extension.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch) {
  rpDocMatch = nullptr;
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    CDocument* pDoc = GetNextDoc(pos);
    if (AfxComparePath(pDoc->GetPathName(), lpszPathName)) {
      rpDocMatch = pDoc;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
    // The extension of the template includes its dot, so the comparison starts at the last dot:
    // "a.b.txt" is compared as ".txt", without regard to case.
    const char* dot = std::strrchr(lpszPathName, '.');
    if (dot && lstrcmpi(dot, ext) == 0) return yesAttemptNative;
  }
  // An unknown extension is still a weak match, so the manager can open such a file with some
  // template.
  return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* object = m_pDocClass->CreateObject();
  // The runtime class may make an object of another kind; it is deleted and the creation fails.
  // Deleting null, when nothing was made, does nothing.
  auto* pDocument = dynamic_cast<CDocument*>(object);
  if (!pDocument) {
    delete object;
    return nullptr;
  }
  // The call is virtual, so a derived template also enters the document in its list.
  AddDocument(pDocument);
  return pDocument;
}

CFrameWnd* CDocTemplate::LoadNewFrame(CDocument* pDoc, CFrameWnd* pOther, UINT nIDResource, DWORD style) {
  // Tells the frame which view class to create and which document to attach. It lives on the
  // stack, so it is valid only during LoadFrame.
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!m_pFrameClass) return nullptr;
  CObject* object = m_pFrameClass->CreateObject();
  auto* pFrame = dynamic_cast<CFrameWnd*>(object);
  if (!pFrame) {
    delete object;
    return nullptr;
  }
  // A frame that fails deletes itself.
  if (!pFrame->LoadFrame(nIDResource, style, nullptr, &context)) return nullptr;
  return pFrame;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  return LoadNewFrame(pDoc, pOther, m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Stops at the first document that refuses, for instance when the user cancels; documents saved
// before that stay saved.
BOOL CDocTemplate::SaveAllModified() {
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    CDocument* pDoc = GetNextDoc(pos);
    if (!pDoc->SaveModified()) return FALSE;
  }
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    // The position already stands on the next entry when the document closes, since closing may
    // take the document out of the list.
    CDocument* pDoc = GetNextDoc(pos);
    pDoc->OnCloseDocument();
  }
}

void CDocTemplate::OnIdle() {
  POSITION pos = GetFirstDocPosition();
  while (pos) GetNextDoc(pos)->OnIdle();
}

// ---- CMultiDocTemplate ----------------------------------------------------------

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

// The menu and the accelerator table belong to the template, so frames that use them must not
// outlive it.
CMultiDocTemplate::~CMultiDocTemplate() {
  if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
  if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

void CMultiDocTemplate::LoadTemplate() {
  CDocTemplate::LoadTemplate();
  if (m_nIDResource != 0 && m_hMenuShared == nullptr) {
    LPCSTR name = MAKEINTRESOURCE(m_nIDResource);
    HINSTANCE module = AfxFindResourceHandle(name, RT_MENU);
    // The resource is looked up first, so a template without a menu just leaves the handle null;
    // the accelerators are treated the same way.
    if (host::FindMenuResource(module, name)) m_hMenuShared = ::LoadMenu(module, name);
    HINSTANCE accelModule = AfxFindResourceHandle(name, RT_ACCELERATOR);
    if (host::FindAcceleratorResource(accelModule, name)) m_hAccelTable = ::LoadAccelerators(accelModule, name);
  }
}

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const {
  return static_cast<CDocument*>(m_docList.GetNext(rPos));
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  // A document that is not in the list is ignored.
  if (POSITION pos = m_docList.Find(pDoc)) m_docList.RemoveAt(pos);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString name;
  if (GetDocString(name, docName) && !name.IsEmpty()) {
    // The counter is raised only after a new document succeeded. The first one gets the name with
    // 1 added, and a failed attempt leaves its number to the next.
    name.AppendFormat("%d", m_nUntitledCount + 1);
  } else {
    name.LoadString(AFX_IDS_UNTITLED);
  }
  pDocument->SetTitle(name);
}

// A null path makes a new document, any other path opens a file. The frame exists before the
// document is filled, so a failure from then on is undone by destroying the frame.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* pDocument = CreateNewDocument();
  if (!pDocument) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return nullptr;
  }
  BOOL autoDelete = pDocument->m_bAutoDelete;
  pDocument->m_bAutoDelete = FALSE;  // a failure below must not delete it twice
  CFrameWnd* pFrame = CreateNewFrame(pDocument, nullptr);
  // Restored once the frame attempt is over, so that the document can again go away with its last
  // view.
  pDocument->m_bAutoDelete = autoDelete;
  if (!pFrame) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    // Automatic deletion was off during the attempt, so the document still exists and is deleted
    // here.
    delete pDocument;
    return nullptr;
  }
  if (lpszPathName == nullptr) {
    SetDefaultTitle(pDocument);
    if (!bMakeVisible) pDocument->m_bEmbedded = TRUE;
    if (!pDocument->OnNewDocument()) {
      pFrame->DestroyWindow();  // the document goes with its last view
      return nullptr;
    }
    m_nUntitledCount++;
  } else {
    CWaitCursor wait;
    if (!pDocument->OnOpenDocument(lpszPathName)) {
      // As for a new document, the document goes with the frame's view.
      pFrame->DestroyWindow();
      return nullptr;
    }
    // Set only after the file was read; MatchDocType later finds the open document by this path.
    pDocument->SetPathName(lpszPathName);
  }
  // Comes last, so that the views make their first update from a filled document.
  InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
  return pDocument;
}

// ---- CDocManager ------------------------------------------------------------------

CDocManager::~CDocManager() {
  POSITION pos = m_templateList.GetHeadPosition();
  while (pos) {
    auto* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
    // Templates without the flag are left to their owner. The position has moved on before the
    // delete.
    if (pTemplate->m_bAutoDelete) delete pTemplate;
  }
  m_templateList.RemoveAll();
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
  // The strings have to be loaded before the template is used, as both the matching and the file
  // filters read them.
  pTemplate->LoadTemplate();
  m_templateList.AddTail(pTemplate);
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const {
  return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
}

// Returns the document that is already open for the path, a newly opened one, or null on failure.
CDocument* CDocManager::OpenDocumentFile(LPCSTR lpszFileName) {
  if (!lpszFileName) return nullptr;
  // A name in double quotes loses them.
  CString name = lpszFileName;
  if (!name.IsEmpty() && name[0] == '"') name = name.Mid(1);
  // Cuts from the last quote to the end: "C:\a b.txt" in quotes becomes C:\a b.txt, and anything
  // after the closing quote is dropped as well.
  if (int q = name.ReverseFind('"'); q >= 0) name = name.Left(q);
  char path[MAX_PATH];
  // When no full path can be made, the name is used as given, cut to the buffer's size.
  if (!AfxFullPath(path, name)) host::CopyBounded(path, sizeof path, name.str());

  CDocTemplate::Confidence best = CDocTemplate::noAttempt;
  CDocTemplate* pBestTemplate = nullptr;
  CDocument* pOpenDocument = nullptr;
  POSITION pos = m_templateList.GetHeadPosition();
  while (pos) {
    auto* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
    CDocument* match = nullptr;
    CDocTemplate::Confidence c = pTemplate->MatchDocType(path, match);
    // The strict comparison lets the template added first win among equal matches.
    if (c > best) {
      best = c;
      pBestTemplate = pTemplate;
    }
    if (c == CDocTemplate::yesAlreadyOpen) {
      pOpenDocument = match;
      // No other template can do better than a document that is already open.
      break;
    }
  }
  if (pOpenDocument) {
    POSITION vpos = pOpenDocument->GetFirstViewPosition();
    // A document without views is returned without bringing a window to the front.
    if (vpos) {
      CView* pView = pOpenDocument->GetNextView(vpos);
      if (CFrameWnd* pFrame = pView->GetParentFrame()) {
        pFrame->ActivateFrame();
        CWinApp* app = AfxGetApp();
        auto* pAppFrame = app ? dynamic_cast<CFrameWnd*>(app->m_pMainWnd) : nullptr;
        // With child frames, the main frame is a different window and is activated after the
        // document's own frame.
        if (pAppFrame && pAppFrame != pFrame) pAppFrame->ActivateFrame();
      }
    }
    return pOpenDocument;
  }
  if (!pBestTemplate) {
    AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC);
    return nullptr;
  }
  return pBestTemplate->OpenDocumentFile(path);
}

BOOL CDocManager::SaveAllModified() {
  POSITION pos = m_templateList.GetHeadPosition();
  while (pos) {
    auto* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
    if (!pTemplate->SaveAllModified()) return FALSE;
  }
  return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
  POSITION pos = m_templateList.GetHeadPosition();
  while (pos) static_cast<CDocTemplate*>(m_templateList.GetNext(pos))->CloseAllDocuments(bEndSession);
}

int CDocManager::GetOpenDocumentCount() {
  int count = 0;
  POSITION pos = m_templateList.GetHeadPosition();
  while (pos) {
    auto* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
    POSITION dpos = pTemplate->GetFirstDocPosition();
    // GetNextDoc serves only to move the position; the document it returns is not needed.
    while (dpos) {
      pTemplate->GetNextDoc(dpos);
      ++count;
    }
  }
  return count;
}

namespace {
// "Name (*.ext)|*.ext|" for a template, as a dialog filter (with '\0's).
void AppendFilter(CDocTemplate* pTemplate, std::string& filter, CString* pDefaultExt) {
  CString name, ext;
  // A template without a filter name or extension adds nothing, so its files are reached through
  // the all-files entry.
  if (!pTemplate->GetDocString(name, CDocTemplate::filterName) || name.IsEmpty()) return;
  if (!pTemplate->GetDocString(ext, CDocTemplate::filterExt) || ext.IsEmpty()) return;
  // The first template with an extension decides the default. The dialog expects it without the
  // dot, so ".txt" becomes "txt".
  if (pDefaultExt && pDefaultExt->IsEmpty()) *pDefaultExt = ext.Mid(1);
  filter += name.str();
  // Added as a single character, because a C string holding only a null would append nothing. The
  // result is a pair such as "Text (*.txt)", null, "*.txt", null.
  filter += '\0';
  filter += '*';
  filter += ext.str();
  filter += '\0';
}
}  // namespace

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                   CDocTemplate* pTemplate) {
  CFileDialog dlgFile(bOpenFileDialog, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr);
  CString title;
  title.LoadString(nIDSTitle);
  // The caller's flags are added to those given to the constructor and replace none of them.
  dlgFile.m_ofn.Flags |= lFlags;
  std::string filter;
  CString defaultExt;
  if (pTemplate) {
    AppendFilter(pTemplate, filter, &defaultExt);
  } else {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) AppendFilter(static_cast<CDocTemplate*>(m_templateList.GetNext(pos)), filter, &defaultExt);
  }
  CString all;
  all.LoadString(AFX_IDS_ALLFILTER);
  filter += all.str();
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  // The second null in a row ends the whole filter list.
  filter += '\0';
  // The dialog gets bare pointers, so filter, title and defaultExt must stay alive and unchanged
  // until DoModal returns.
  dlgFile.m_ofn.lpstrFilter = filter.data();
  dlgFile.m_ofn.lpstrTitle = title;
  // Only a save dialog completes a name typed without an extension.
  if (!bOpenFileDialog && !defaultExt.IsEmpty()) dlgFile.m_ofn.lpstrDefExt = defaultExt;
  host::CopyBounded(dlgFile.m_szFileName, sizeof dlgFile.m_szFileName, fileName.str());
  INT_PTR result = dlgFile.DoModal();
  // On cancel the caller's file name stays as it was.
  if (result != IDOK) return FALSE;
  fileName = dlgFile.GetPathName();
  return TRUE;
}

void CDocManager::OnFileNew() {
  if (m_templateList.IsEmpty()) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return;
  }
  // One template is the usual case; with several the first one serves.
  auto* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetHead());
  // A null path asks for a new, empty document.
  pTemplate->OpenDocumentFile(nullptr);
}

void CDocManager::OnFileOpen() {
  CString newName;
  if (!DoPromptFileName(newName, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr)) return;
  // The chosen name goes to the application object, and nothing is opened when there is none.
  if (CWinApp* app = AfxGetApp()) app->OpenDocumentFile(newName);
}
