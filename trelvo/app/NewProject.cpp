#include "trelvo/app/NewProject.h"

#include "trelvo/store/ProjektInfo.h"

ProjectParams* GlobalNewProjekt = nullptr;
ProjektInfo* GlobalNewProjektResult = nullptr;

void OnFileNewProject() {
  GlobalNewProjektResult = nullptr;
  if (!GlobalNewProjekt) return;
  // The document window comes with the document template; without one the
  // project is built and handed back alone.
  GlobalNewProjektResult = CreateProjekt(GlobalNewProjekt);
}

ProjektInfo* CreateProjectThroughCommand(ProjectParams* params) {
  GlobalNewProjekt = params;
  OnFileNewProject();
  ProjektInfo* result = GlobalNewProjektResult;
  GlobalNewProjekt = nullptr;
  GlobalNewProjektResult = nullptr;
  return result;
}
