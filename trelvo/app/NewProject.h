// The application's new-project command: it builds the project described by
// the parameters that GlobalNewProjekt points to, gives it a window as the
// creation flags and the run-time state ask, and hands it back through
// GlobalNewProjektResult; the caller clears both after the command.
#pragma once

#include "host/base/Types.h"

struct ProjectParams;
struct ProjektInfo;

extern ProjectParams* GlobalNewProjekt;
extern ProjektInfo* GlobalNewProjektResult;

// Creation flags of the parameters (pp_CreateFlags).
enum : DWORD {
  NPF_OWN_WINDOW = 0x1,   // a wave project gets a window
  NPF_INTO_VIP = 0x2,     // a wave project is shown inside a new VIP
  NPF_FOR_VIP = 0x4,      // passed on to the record with NPF_INTO_VIP
  NPF_NO_WINDOW = 0x8,    // a VIP is made without a window
};
// Project options (pp_Options) the command reads.
enum : DWORD { NPO_NEVER_IN_VIP = 0x8, NPO_OWN_WINDOW_WANTED = 0x20000000 };
// Run-time state bits of the window rules.
enum : DWORD {
  RTS_NO_WAVE_WINDOWS = 0x800,
  RTS_FOR_VIP = 0x1000,
  RTS_WAVES_INTO_VIP = 0x2000,
  RTS_VISIBLE_WAVES_INTO_VIP = 0x4000,
  RTS_NO_VIP_FOR_WAVES = 0x8000,
};

void OnFileNewProject();
// Sets GlobalNewProjekt, runs the command, clears both pointers and returns
// the new project (or null).
ProjektInfo* CreateProjectThroughCommand(ProjectParams* params);
