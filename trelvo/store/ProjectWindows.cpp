/*
 * Activates and closes open projects, through their MDI window where they have one and directly on
 * the project record where they do not. CloseAllProjects passes the VIPs and then the wave
 * projects to CloseProject, which either leaves the work to the window's WM_CLOSE handling or ends
 * in DeleteProjectTellingPeer. The windowless path clears the current project before the record is
 * freed, so the global does not dangle.
 */
#include "trelvo/store/ProjectWindows.h"

#include <vector>

#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Window.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

ProjektInfo* g_CurrentProject = nullptr;
void (*g_NotifyPeerProjectClosed)(const char* path) = nullptr;
void (*g_NotifyPeerProjectClosedPlain)(const char* path) = nullptr;

void ActivateProject(ProjektInfo* project, DWORD flags) {
  if (!project) return;
  if (HWND window = project->pi_Window) {
    if (HWND client = GetParent(window)) SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    if (flags & 0x2) SetFocus(window);
  }
  // Runs without a window too, so a windowless project can become the current one.
  if (flags & 0x1) g_CurrentProject = project;
}

LRESULT CloseProject(ProjektInfo* project) {
  if (!IsValidVip(project) && !IsValidWaveProject(project)) return 0;
  // The window's handling may delete the project, so it is not touched after this call.
  if (project->pi_Window) return SendMessage(project->pi_Window, WM_CLOSE, 0, 0);
  if (IsProjectInUse(project)) {
    LONG users = 0;
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) users += si->si_Users;
    return users;
  }
  if (project->pi_Type == PROJECT_WAVE && (project->pi_Flags & SI_FILE)) SaveProject(project, 0, 0, 1, 0);
  if (g_CurrentProject == project) g_CurrentProject = nullptr;
  DeleteProjectTellingPeer(project);
  return 1;
}

void DeleteProjectTellingPeer(ProjektInfo* project) {
  if (!(project->pi_Options & PO_FOR_SEQUENCER)) {
    DeleteProjekt(project);
    return;
  }
  char path[MAX_PATH];
  // Path and callback are both taken from the record now, because DeleteProjekt frees it.
  MakePath(project->pi_Folder, project->pi_Name, path);
  // A RAM project is told by its own name, the others by their ".HDP" name.
  void (*notify)(const char*) = project->pi_Type == PROJECT_WAVE && !(project->pi_Flags & SI_FILE)
                                    ? g_NotifyPeerProjectClosedPlain
                                    : g_NotifyPeerProjectClosed;
  DeleteProjekt(project);
  if (notify) notify(path);
}

int CloseAllProjects() {
  if (!g_GlobalInfo) return 1;
  GlobalInfo* root = g_GlobalInfo;
  // Each close may take the project out of the list (or leave it there when
  // refused), so the list is walked from a copy.
  std::vector<ProjektInfo*> vips;
  for (ProjektInfo* v = FirstEntry<ProjektInfo>(&root->gi_Vips); v; v = NextEntry(v)) vips.push_back(v);
  for (ProjektInfo* v : vips) CloseProject(v);
  // The VIPs have been closed by now; a running recording is stopped and the wave projects stay
  // open.
  if (GetRecordingProject()) {
    StopPlayback(0);
    return 0;
  }
  // The projects to close in reverse order, then the temporary ones (whose
  // files go with them) in their old order.
  std::vector<ProjektInfo*> closing, temporary;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&root->gi_WaveProjects); p; p = NextEntry(p))
    (p->pi_Options & PO_DELETE_FILES ? temporary : closing).push_back(p);
  {
    // Held from emptying to refilling, so no other holder of the lock meets a half-built list.
    CListLock lock;
    while (RemoveListHead(&root->gi_WaveProjects, &root->gi_WaveProjectCount)) {
    }
    // With T temporary, A, T, B, C becomes C, B, A, T, and the loop below closes C, B, A.
    for (auto it = closing.rbegin(); it != closing.rend(); ++it)
      AddListTail(&root->gi_WaveProjects, *it, &root->gi_WaveProjectCount);
    for (ProjektInfo* p : temporary) AddListTail(&root->gi_WaveProjects, p, &root->gi_WaveProjectCount);
  }
  for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
    if (!IsValidWaveProject(*it)) return 0;
    CloseProject(*it);
  }
  // A temporary project still listed makes this 0, as does a refused close.
  return root->gi_WaveProjectCount == 0 && root->gi_VipCount == 0 ? 1 : 0;
}
