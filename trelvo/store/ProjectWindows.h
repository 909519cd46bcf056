// Activating and closing the windows of open projects, and closing them all.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The program's current project (set by ActivateProject with flag 0x1).
extern ProjektInfo* g_CurrentProject;
// Makes the project's window the active MDI child (flag 0x2: with the
// keyboard focus); flag 0x1 makes it the current project.
void ActivateProject(ProjektInfo* project, DWORD flags);
// Told when a project opened for the sequencer was closed (its path); set by
// the sequencer link.
extern void (*g_NotifyPeerProjectClosed)(const char* path);
// The same for a RAM wave project.
extern void (*g_NotifyPeerProjectClosedPlain)(const char* path);
// Closes an open project: its window gets the close message (the result is
// returned); without a window a project in use is refused (its use count),
// a hard-disk wave project is saved, then the project is deleted. 0 for a
// pointer that is no open project.
LRESULT CloseProject(ProjektInfo* project);
// Deletes the project; one opened for the sequencer is reported to it as
// closed (its path) once it is gone.
void DeleteProjectTellingPeer(ProjektInfo* project);
// Closes every project but the temporary wave projects; 1 when none is left.
int CloseAllProjects();
