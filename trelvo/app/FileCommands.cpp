#include "trelvo/app/FileCommands.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/base/Strings.h"
#include "host/user/FileDialogs.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

bool IsWaveEditVip(const ProjektInfo* p) { return p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE); }
bool IsHardDiskWave(const ProjektInfo* p) { return p->pi_Type == PROJECT_WAVE && (p->pi_Flags & SI_FILE); }

// The save dialog; false when cancelled.
bool AskSaveName(ProjektInfo* project, const char* startName, char* out) {
  std::string filter = project->pi_Type == PROJECT_VIP
                           ? std::string("Virtual Projects (*.vip)|*.vip|All Files (*.*)|*.*||")
                           : std::string(LoadResString(21263, "RAM-Wave-Projects (*.rap)|*.rap|All Files (*.*)|*.*||"));
  // The overwrite question comes after the kind's extension is forced.
  return AskFileName(true, LoadResString(21293, "Project save as..."), filter, project->pi_Folder, startName, false,
                     out);
}

bool FileExists(const char* path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

int SaveProjectInPlace(ProjektInfo* project, int addToRecent) {
  if (!project || (project->pi_Type != PROJECT_WAVE && project->pi_Type != PROJECT_VIP)) return 0;
  // The writer clears the counter only when everything was written.
  if (!SaveProject(project, 0, 0, 1, 0)) return 0;
  if (addToRecent)
    if (CWinApp* app = AfxGetApp()) {
      char path[MAX_PATH];
      GetProjectFilePath(project, path);
      app->AddToRecentFileList(path);
    }
  project->pi_Changes = 0;
  return 1;
}

int SaveProjectAs(ProjektInfo* project, LONG, int addToRecent, const char* presetName) {
  if (!project || (project->pi_Type != PROJECT_WAVE && project->pi_Type != PROJECT_VIP)) return 0;
  // Hard-disk projects and wave-edit projects are saved with their sample
  // files, which this road does not copy.
  if (IsHardDiskWave(project) || IsWaveEditVip(project)) return 0;
  char path[MAX_PATH];
  if (!AskSaveName(project, presetName && *presetName ? presetName : project->pi_Name, path)) return 0;
  if (project->pi_Type == PROJECT_VIP)
    SetExtVIP(path, 1);
  else
    SetExtRAP(path, 1);
  if (FileExists(path)) {
    char text[MAX_PATH + 100];
    std::snprintf(text, sizeof text, LoadResString(607, "The project\n%s\nalready exist!"), path);
    if (!TwoReq(text, 333, 21368, nullptr)) return 0;
  }
  char newFolder[MAX_PATH], newName[MAX_PATH];
  SplitFolderAndFileName(path, newFolder, newName);

  char oldAsc[MAX_PATH], newAsc[MAX_PATH];
  MakePath(project->pi_Folder, project->pi_Name, oldAsc);
  SetExtASC(oldAsc, 1);
  host::CopyBounded(newAsc, sizeof newAsc, path);
  SetExtASC(newAsc, 1);

  // A failed write puts the old name and folder back, so that the project
  // still names the file it was loaded from.
  const std::string oldName = project->pi_Name, oldFolder = project->pi_Folder;
  host::CopyBounded(project->pi_Name, sizeof project->pi_Name, newName);
  host::CopyBounded(project->pi_Folder, sizeof project->pi_Folder, newFolder);
  if (!SaveProjectInPlace(project, addToRecent)) {
    host::CopyBounded(project->pi_Name, sizeof project->pi_Name, oldName);
    host::CopyBounded(project->pi_Folder, sizeof project->pi_Folder, oldFolder);
    return 0;
  }
  if (FileExists(oldAsc)) {
    std::error_code ec;
    std::filesystem::copy_file(oldAsc, newAsc, std::filesystem::copy_options::overwrite_existing, ec);
  }
  return 1;
}

bool IsFileCommand(UINT id) {
  return id == ID_SAVE_PROJECT || id == ID_SAVE_PROJECT_AS || id == ID_SAVE_PROJECT_AS_KEY;
}

bool FileCommand(ProjektInfo* project, UINT id) {
  switch (id) {
    case ID_SAVE_PROJECT:
      if (project) SaveProjectInPlace(project, 1);
      return true;
    case ID_SAVE_PROJECT_AS:
    case ID_SAVE_PROJECT_AS_KEY: SaveProjectAs(project, 0, 1, nullptr); return true;
    default: return false;
  }
}
