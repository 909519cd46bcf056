#include "trelvo/app/NewProject.h"

#include "trelvo/app/ProjectDoc.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/VipLinks.h"

ProjectParams* GlobalNewProjekt = nullptr;
ProjektInfo* GlobalNewProjektResult = nullptr;

namespace {

// The creation flags of a new wave project after the run-time window rules.
DWORD WaveCreateFlags(const ProjectParams& p) {
  DWORD flags = p.pp_CreateFlags;
  const bool visible = p.pp_Visible != 0;
  if (visible && !(g_RunTimeState & RTS_NO_WAVE_WINDOWS)) flags |= NPF_OWN_WINDOW;
  if (g_RunTimeState & RTS_FOR_VIP) flags |= NPF_FOR_VIP;
  if ((g_RunTimeState & RTS_VISIBLE_WAVES_INTO_VIP) && visible &&
      !(IsWaveWindowWorkspace() && (p.pp_Options & NPO_OWN_WINDOW_WANTED)))
    flags |= NPF_INTO_VIP;
  if (g_RunTimeState & RTS_WAVES_INTO_VIP) flags |= NPF_INTO_VIP;
  if (p.pp_Options & NPO_NEVER_IN_VIP) flags &= ~static_cast<DWORD>(NPF_INTO_VIP);
  if (flags & NPF_INTO_VIP) flags |= NPF_FOR_VIP;
  return flags;
}

}  // namespace

void OnFileNewProject() {
  GlobalNewProjektResult = nullptr;
  ProjectParams* params = GlobalNewProjekt;
  if (!params) return;
  if (params->pp_Kind == PROJECT_WAVE) {
    params->pp_CreateFlags = WaveCreateFlags(*params);
    GlobalNewProjektResult = CreateProjekt(params);
    if (!GlobalNewProjektResult || !(params->pp_CreateFlags & NPF_OWN_WINDOW)) return;
    if (params->pp_CreateFlags & NPF_INTO_VIP) {
      // The wave project is shown as the one object of a new VIP, which
      // gets the window; the wave project gets none of its own.
      if (!(g_RunTimeState & RTS_NO_VIP_FOR_WAVES))
        if (ProjektInfo* vip = CreateVipFromWaveProject(GlobalNewProjektResult, 0)) CreateProjectWindow(vip);
      return;
    }
  } else {
    if (g_RunTimeState & RTS_WAVES_INTO_VIP) params->pp_CreateFlags |= NPF_INTO_VIP;
    GlobalNewProjektResult = CreateProjekt(params);
    if (!GlobalNewProjektResult || (params->pp_CreateFlags & NPF_NO_WINDOW)) return;
  }
  // The document template makes the document, child frame and view; without
  // a template (no application) the record stays without a window.
  CreateProjectWindow(GlobalNewProjektResult);
}

ProjektInfo* CreateProjectThroughCommand(ProjectParams* params) {
  GlobalNewProjekt = params;
  OnFileNewProject();
  ProjektInfo* result = GlobalNewProjektResult;
  GlobalNewProjekt = nullptr;
  GlobalNewProjektResult = nullptr;
  return result;
}
