// Project windows: the one document template of every project kind, the
// project document (a thin holder of the sample store's project record
// that decides whether its window may close and asks the save question),
// the project's child frame, and giving an existing project its window.
#pragma once

#include "host/afx/Afx.h"

struct ProjektInfo;
class CVex4View;

// Message to a child frame: its project is bound (sets the ready flag).
constexpr UINT WM_FRAME_READY = 1146;
// Resource of the template: shared menu, icon and document string.
constexpr UINT kProjectTemplateResource = 3;
// The frame resource (icon) of a new virtual project's window.
constexpr UINT kVipWindowResource = 148;
// Switches a wave project into a VIP that stands for it and back.
constexpr UINT ID_DESTRUCTIVE_WAVE_EDIT_MODE = 33890;

class CVexMDIChildWnd : public CMDIChildWnd {
  DECLARE_DYNCREATE(CVexMDIChildWnd)
 public:
  CVexMDIChildWnd() = default;
  int m_ready = 0;
  LRESULT OnFrameReady(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

class CVexMultiDocTemplate : public CMultiDocTemplate {
  DECLARE_DYNAMIC(CVexMultiDocTemplate)
 public:
  CVexMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                       CRuntimeClass* pViewClass);
  CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) override;
};

class CVex4Doc : public CDocument {
  DECLARE_DYNCREATE(CVex4Doc)
 public:
  CVex4Doc() = default;
  ~CVex4Doc() override;
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;
  BOOL CanCloseFrame(CFrameWnd* pFrame) override;
  // The main frame's close asks the same question as a window's close.
  BOOL SaveModified() override;
  HMENU GetDefaultMenu() override { return m_defaultMenu; }
  // The playback commands of the project come before the document's table.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  ProjektInfo* m_project = nullptr;
  CFrameWnd* m_frame = nullptr;
  HMENU m_defaultMenu = nullptr;
  bool m_closeAnswered = false;
  afx_msg void OnAbortAction();
  DECLARE_MESSAGE_MAP()
};

// The template the application registers (owned by the application).
CVexMultiDocTemplate* GetProjectTemplate();
CVexMultiDocTemplate* RegisterProjectTemplate(CWinApp* app);

// The project record that the next new document binds to.
extern ProjektInfo* g_BindingProject;

// Gives a project without a window its document, child frame and view.
// Returns the document (the existing one when the project has a window).
CVex4Doc* CreateProjectWindow(ProjektInfo* project);
// The document, frame and view of an open project, or null.
CVex4Doc* FindProjectDocument(const ProjektInfo* project);
CFrameWnd* GetProjectFrame(const ProjektInfo* project);
CVex4View* GetProjectView(const ProjektInfo* project);
// Runs the MDI activation of a project's child frame as if it had just
// been activated (its menu goes onto the menu bar).
void ReactivateProjectFrame(CFrameWnd* frame);
// Shows (1) or hides (0) a project's window; activates it when shown.
void ShowProjectWindow(ProjektInfo* project, int show);

// The rectangle the next child frame takes (set before a project is
// reopened in place of its old window); (-1,-1,-1,-1) when none.
void SetPendingFrameRect(const RECT& rect);

// Record units that still name the project (a take of it, or the VIP they
// record into) forget it before it goes.
void ForgetProjectInRecordUnits(const ProjektInfo* project);

// Whether the close of a project's window may go on as far as the save
// question goes: asks it where it applies and saves on "Save project".
bool AskSaveBeforeClose(ProjektInfo* project);
// Projects whose names mark them as temporary (preview, undo, clipboards).
bool IsTemporaryProjectName(const char* name);
