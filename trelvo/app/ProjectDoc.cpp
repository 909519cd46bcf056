#include "trelvo/app/ProjectDoc.h"

#include <strings.h>

#include <cstdio>
#include <map>

#include "host/user/MessageBox.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/MixCommands.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/VipChunks.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/skin/TransportConsole.h"

ProjektInfo* g_BindingProject = nullptr;

namespace {

CVexMultiDocTemplate* gTemplate = nullptr;
std::map<const ProjektInfo*, CVex4Doc*> gDocuments;
RECT gPendingRect{-1, -1, -1, -1};

constexpr UINT kSaveQuestion = 21280, kSaveButton = 21281, kCancelButton = 21368, kDontSaveButton = 21282;

bool IsHardDiskWaveProject(const ProjektInfo* p) { return p->pi_Type == PROJECT_WAVE && (p->pi_Flags & SI_FILE); }
bool IsWaveEditVip(const ProjektInfo* p) {
  return p && p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE);
}

// The destructive editing mode: on for a plain wave project, off for a VIP
// that stands for one.
void UpdateWaveEditModeCommand(const ProjektInfo* p, CCmdUI* ui) {
  const bool wave = p && p->pi_Type == PROJECT_WAVE && !(p->pi_Status & PS_STANDS_FOR_WAVE);
  if (EnablingRulesOn()) ui->Enable(wave || IsWaveEditVip(p));
  ui->SetCheck(!IsWaveEditVip(p));
}

void SwitchWaveEditModeCommand(ProjektInfo* p) {
  if (!p) return;
  if (IsWaveEditVip(p))
    SwitchWaveEditMode(p, 0, nullptr);
  else if (p->pi_Type == PROJECT_WAVE)
    SwitchWaveEditMode(p, 1, nullptr);
}

}  // namespace

// --- child frame ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVexMDIChildWnd, CMDIChildWnd)

LRESULT CVexMDIChildWnd::OnFrameReady(WPARAM, LPARAM) {
  m_ready = 1;
  return 0;
}

BEGIN_MESSAGE_MAP(CVexMDIChildWnd, CMDIChildWnd)
  ON_MESSAGE(WM_FRAME_READY, OnFrameReady)
END_MESSAGE_MAP()

// --- template ---------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVexMultiDocTemplate, CMultiDocTemplate)

CVexMultiDocTemplate::CVexMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                           CRuntimeClass* pViewClass)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CFrameWnd* CVexMultiDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  // Parameters that are not visible make a minimised window; a virtual
  // project of its own (not one made to show a wave project) has the
  // virtual-project icon.
  const ProjectParams* params = GlobalNewProjekt;
  DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
  if (params && !params->pp_Visible) style |= WS_MINIMIZE;
  UINT resource = m_nIDResource;
  if (params && params->pp_Kind == PROJECT_VIP && !(params->pp_CreateFlags & NPF_INTO_VIP))
    resource = kVipWindowResource;
  CFrameWnd* frame = LoadNewFrame(pDoc, pOther, resource, style);
  if (!frame) return nullptr;
  if (auto* doc = dynamic_cast<CVex4Doc*>(pDoc)) doc->m_frame = frame;
  if (gPendingRect.left != -1 || gPendingRect.top != -1 || gPendingRect.right != -1 || gPendingRect.bottom != -1) {
    frame->SetWindowPos(nullptr, gPendingRect.left, gPendingRect.top, gPendingRect.right - gPendingRect.left,
                        gPendingRect.bottom - gPendingRect.top, SWP_NOZORDER | SWP_NOREDRAW);
    gPendingRect = RECT{-1, -1, -1, -1};
  }
  return frame;
}

CVexMultiDocTemplate* GetProjectTemplate() { return gTemplate; }

CVexMultiDocTemplate* RegisterProjectTemplate(CWinApp* app) {
  gTemplate = new CVexMultiDocTemplate(kProjectTemplateResource, RUNTIME_CLASS(CVex4Doc),
                                       RUNTIME_CLASS(CVexMDIChildWnd), RUNTIME_CLASS(CVex4View));
  app->AddDocTemplate(gTemplate);
  return gTemplate;
}

void SetPendingFrameRect(const RECT& rect) { gPendingRect = rect; }

// --- document ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVex4Doc, CDocument)

void CVex4Doc::OnAbortAction() { AbortAction(); }

BOOL CVex4Doc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (IsTransportCommand(nID)) {
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      if (UpdateTransportCommand(m_project, static_cast<CCmdUI*>(pExtra))) return TRUE;
    } else if (nCode == CN_COMMAND) {
      if (pHandlerInfo) return TRUE;  // asked whether a handler exists
      return TransportCommand(m_project, nID) ? TRUE : FALSE;
    }
  }
  if (IsFileCommand(nID)) {
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      if (UpdateFileCommand(m_project, static_cast<CCmdUI*>(pExtra))) return TRUE;
    } else if (nCode == CN_COMMAND) {
      if (pHandlerInfo) return TRUE;
      return FileCommand(m_project, nID) ? TRUE : FALSE;
    }
  }
  if (nID == ID_COPY_TRACK_EFFECTS || nID == ID_PASTE_TRACK_EFFECTS || nID == ID_RESET_TRACK_EFFECTS) {
    // Track effect commands act on the current track of a VIP.
    const bool vip = m_project && m_project->pi_Type == PROJECT_VIP;
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      EnableForVip(m_project, static_cast<CCmdUI*>(pExtra), 1);
      return TRUE;
    }
    if (nCode == CN_COMMAND) {
      if (pHandlerInfo) return TRUE;
      if (vip) OnTrackEffectCommand(nID, m_project, GetCurrentTrackRecord(m_project));
      return TRUE;
    }
  }
  if (nID == ID_DESTRUCTIVE_WAVE_EDIT_MODE) {
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      UpdateWaveEditModeCommand(m_project, static_cast<CCmdUI*>(pExtra));
      return TRUE;
    }
    if (nCode == CN_COMMAND) {
      if (pHandlerInfo) return TRUE;
      // The switch closes this document: nothing of it is used afterwards.
      SwitchWaveEditModeCommand(m_project);
      return TRUE;
    }
  }
  if (IsProjectCommand(nID)) {
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      if (UpdateProjectCommand(m_project, static_cast<CCmdUI*>(pExtra))) return TRUE;
    } else if (nCode == CN_COMMAND) {
      if (pHandlerInfo) return TRUE;
      return RunProjectCommand(m_project, nID) ? TRUE : FALSE;
    }
  }
  if (IsInertDocCommand(nID)) {
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      UpdateInertCommand(m_project, static_cast<CCmdUI*>(pExtra));
      return TRUE;
    }
    if (nCode == CN_COMMAND) return TRUE;
  }
  return CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BEGIN_MESSAGE_MAP(CVex4Doc, CDocument)
  ON_COMMAND(ID_ABORT_ACTION, OnAbortAction)
END_MESSAGE_MAP()

BOOL CVex4Doc::OnNewDocument() {
  if (!CDocument::OnNewDocument() || m_project) return FALSE;
  if (!g_BindingProject) {
    MessageBoxText("No GlobalNewProjekt in OnNewDocument", MB_OK);
    return FALSE;
  }
  m_project = g_BindingProject;
  gDocuments[m_project] = this;
  if (m_frame) m_project->pi_Window = m_frame->m_hWnd;
  MarkActiveDisplay(m_project);
  ResetProjectView(m_project);
  SetTitle(m_project->pi_Name);
  UpdateProjectStatusText(m_project);
  return TRUE;
}

BOOL CVex4Doc::OnOpenDocument(LPCSTR lpszPathName) {
  // Projects are opened by the application's open functions only; a path
  // given to the framework is played as a preview when it is a WAV file.
  if (lpszPathName) {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", lpszPathName);
    if (char* dot = std::strrchr(path, '.')) *dot = '\0';
    if (std::strlen(path) + 4 < sizeof path) std::strcat(path, ".WAV");
    PlayWaveFile(path);
  }
  return FALSE;
}

void ForgetProjectInRecordUnits(const ProjektInfo* project) {
  if (!project) return;
  for (AudioInUnit& u : g_AudioInUnits) {
    if (u.ru_Vip == project) u.ru_Vip = nullptr;
    for (int s = 0; s < 2; ++s)
      if (u.ru_Take[s] == project) {
        // The take's channels go with it.
        u.ru_Take[s] = nullptr;
        u.ru_SI[s] = u.ru_OverviewSI[s] = nullptr;
      }
  }
}

bool IsTemporaryProjectName(const char* name) {
  if (!name) return false;
  for (const char* t : {"Preview", "Undo", "Clip", "VirtClip"})
    if (strcasecmp(name, t) == 0) return true;
  return false;
}

bool AskSaveBeforeClose(ProjektInfo* project) {
  if (!project || IsHardDiskWaveProject(project)) return true;
  // The modified counter tells whether anything is unsaved: a project that
  // nobody changed since it was made or saved is not asked about.
  if (project->pi_Changes == 0 || IsTemporaryProjectName(project->pi_Name) || ActionContinue == 0) return true;
  char text[600];
  std::snprintf(text, sizeof text, LoadResString(kSaveQuestion, "Project \n%s\nwas changed and not saved!\nSave project now?"),
                project->pi_Name);
  switch (ThreeReq(text, kSaveButton, kCancelButton, kDontSaveButton)) {
    case 1:
      // A save that fails keeps the window: its changes are still only here.
      return SaveProject(project, 0, 0, 1, 0) != 0;
    case 5: return true;  // "Don't save"
    default: return false;  // "Cancel", or no box could be shown
  }
}

BOOL CVex4Doc::CanCloseFrame(CFrameWnd* pFrame) {
  if (!m_project) return CDocument::CanCloseFrame(pFrame);
  if (IsPlaying() && GetActiveProject() == m_project) {
    StopPlayback(1);
    return FALSE;
  }
  if (IsProjectInUse(m_project)) {
    // A virtual project plays its material: the window is only hidden and
    // another project window comes up.
    if (pFrame) pFrame->ShowWindow(SW_HIDE);
    if (CWnd* main = AfxGetMainWnd())
      if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(main)) ::SendMessage(mdi->m_hWndMDIClient, WM_MDINEXT, 0, 0);
    return FALSE;
  }
  if (IsRecordingRunning() && GetActiveProject() == m_project) return FALSE;
  ForgetProjectInRecordUnits(m_project);
  if (!AskSaveBeforeClose(m_project)) return FALSE;
  // The framework's own check of the last frame must not ask again.
  m_closeAnswered = true;
  const BOOL may = CDocument::CanCloseFrame(pFrame);
  m_closeAnswered = false;
  return may;
}

BOOL CVex4Doc::SaveModified() {
  if (!m_project) return CDocument::SaveModified();
  if (m_closeAnswered) return TRUE;
  return AskSaveBeforeClose(m_project) ? TRUE : FALSE;
}

CVex4Doc::~CVex4Doc() {
  ProjektInfo* project = m_project;
  if (!project) return;
  gDocuments.erase(project);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (DisplayInfo& di : t->si_Displays) ForgetDrawnSections(&di);
  if (IsValidWaveProject(project) || IsValidVip(project)) {
    project->pi_Window = nullptr;
    if (GetActiveProject() == project) {
      StopPlayback(1);
      SetActiveProject(nullptr);
      RefreshTransport(nullptr);
    }
    // Closes that do not ask the frame first (the program's end) leave no
    // record unit naming the project either.
    ForgetProjectInRecordUnits(project);
    // A hard-disk wave project keeps its samples on disk: its project file
    // is written in place.
    if (IsHardDiskWaveProject(project) && project->pi_Edited) SaveProject(project, 0, 0, 0, 0);
    // A file the sequencer asked for is reported to it as closed.
    DeleteProjectTellingPeer(project);
  }
  m_project = nullptr;
}

// --- project windows --------------------------------------------------------------

CVex4Doc* FindProjectDocument(const ProjektInfo* project) {
  auto it = gDocuments.find(project);
  return it == gDocuments.end() ? nullptr : it->second;
}

CFrameWnd* GetProjectFrame(const ProjektInfo* project) {
  CVex4Doc* doc = FindProjectDocument(project);
  return doc ? doc->m_frame : nullptr;
}

CVex4View* GetProjectView(const ProjektInfo* project) {
  CVex4Doc* doc = FindProjectDocument(project);
  if (!doc) return nullptr;
  POSITION pos = doc->GetFirstViewPosition();
  return pos ? dynamic_cast<CVex4View*>(doc->GetNextView(pos)) : nullptr;
}

CVex4Doc* CreateProjectWindow(ProjektInfo* project) {
  if (!project) return nullptr;
  if (CVex4Doc* existing = FindProjectDocument(project)) return existing;
  // A wave project that a VIP stands for is shown through that VIP.
  if (project->pi_Type == PROJECT_WAVE)
    if (ProjektInfo* vip = FindVipOfWaveProject(project)) {
      ActivateProject(vip, 0);
      return nullptr;
    }
  if (!gTemplate) return nullptr;
  ProjektInfo* saved = g_BindingProject;
  g_BindingProject = project;
  auto* doc = dynamic_cast<CVex4Doc*>(gTemplate->OpenDocumentFile(nullptr));
  g_BindingProject = saved;
  // The menu bar now shows the document menu: hidden commands come out of
  // it, and the window list shows the new window's file name.
  if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
    ApplyMenuConfig(::GetMenu(main->m_hWnd));
    main->ShortenWindowListNames();
    main->DrawMenuBar();
  }
  // A project read from a file gets the window placement the file holds.
  PlaceVipWindow(project);
  if (doc && doc->m_frame) doc->m_frame->PostMessage(WM_FRAME_READY, 0, 0);
  return doc;
}

void ReactivateProjectFrame(CFrameWnd* frame) {
  auto* child = dynamic_cast<CMDIChildWnd*>(frame);
  if (!child || !child->m_hWnd) return;
  child->OnMDIActivate(TRUE, child, nullptr);
}

void ShowProjectWindow(ProjektInfo* project, int show) {
  CFrameWnd* frame = GetProjectFrame(project);
  if (!frame) return;
  frame->ShowWindow(show ? SW_SHOW : SW_HIDE);
  if (show) {
    if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd())) mdi->MDIActivate(frame);
  }
}
