// The application's new-project command: it builds the project described by
// the parameters that GlobalNewProjekt points to and hands it back through
// GlobalNewProjektResult; the caller clears both after the command.
#pragma once

struct ProjectParams;
struct ProjektInfo;

extern ProjectParams* GlobalNewProjekt;
extern ProjektInfo* GlobalNewProjektResult;

// Hidden option of the parameters: build the project without a window.
constexpr unsigned kProjectWithoutWindow = 0x8;

void OnFileNewProject();
// Sets GlobalNewProjekt, runs the command, clears both pointers and returns
// the new project (or null).
ProjektInfo* CreateProjectThroughCommand(ProjectParams* params);
