// The workspaces: named sets of toolbars and menus, each for wave projects
// (flag 0x01), virtual projects (0x08) or both, some protected (0x04). The
// table lives in the toolbar and workspace file, section "WorkspaceSetup"
// and one section "Workspace%d" each; without any, the built-in "Power
// User" (id 0, flags 13) stands alone.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

struct Workspace {
  LONG id = 0;
  DWORD flags = 0;
  std::string name;
};

enum : DWORD {
  WS_FOR_WAVES = 0x01,
  WS_WAVES_AS_OBJECTS = 0x02,
  WS_PROTECTED = 0x04,
  WS_FOR_VIPS = 0x08,
  WS_WAVE_WINDOWS = 0x10,
};

const std::vector<Workspace>& GetWorkspaces();
Workspace* FindWorkspace(LONG id);
LONG GetActiveWorkspaceId();
void SetActiveWorkspaceId(LONG id);

// Reads and writes the table (the toolbar and workspace file).
void LoadWorkspaces(const char* file);
void SaveWorkspaces(const char* file);

// "New Workspace": a name asked for, a new id, the active workspace's kind;
// it becomes the active one. The new id, or -1 when cancelled.
LONG NewWorkspace();
// "Rename Workspace": the active one under a name asked for.
bool RenameWorkspace();
// "Delete Workspace": after a question; the built-in and protected ones
// stay. The built-in one becomes active.
bool DeleteWorkspace(LONG id);
bool CanDeleteWorkspace(LONG id);
// "VIP Workspace" (0x08) and "Wave Project Workspace" (0x01) of the active
// workspace; not for the reserved 11 and 12, and the only kind set stays.
bool CanToggleWorkspaceKind();
void ToggleWorkspaceKind(DWORD flag);

// The name dialog the workspace commands use (also for tests).
enum : int { IDD_WORKSPACE_NAME = 141, IDC_WORKSPACE_NAME = 1000 };
