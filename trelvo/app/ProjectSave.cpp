#include "trelvo/app/ProjectSave.h"

#include <mutex>

#include "host/base/Strings.h"
#include "host/user/Resources.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"

namespace {

const host::StringEntry kProjectFileStrings[] = {
#include "trelvo/app/strings/ProjectFiles.inc"
};

}  // namespace

void EnsureProjectFileStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    // After the program's table, so that these entries are the ones kept.
    EnsureProgramResources();
    host::RegisterStringTable(nullptr, kProjectFileStrings, sizeof kProjectFileStrings / sizeof kProjectFileStrings[0]);
  });
}

void GetProjectFilePath(ProjektInfo* project, char* out) {
  out[0] = '\0';
  if (!project) return;
  MakePath(project->pi_Folder, project->pi_Name, out);
  if (project->pi_Type == PROJECT_WAVE) {
    // The kind's extension; a name that has it already keeps its letter
    // case, as the file of that name is another one than its upper-case twin.
    char kind[MAX_PATH];
    host::CopyBounded(kind, sizeof kind, out);
    SetExtByKind(kind, static_cast<LONG>(project->pi_Flags));
    if (!host::EqualNoCase(FindExtension(out), FindExtension(kind))) host::CopyBounded(out, MAX_PATH, kind);
  } else {
    SetExtVIP(out, 0);
  }
}

int SaveProject(ProjektInfo* project, LONG, LONG, LONG report, LONG) {
  if (!project) return 0;
  char path[MAX_PATH];
  GetProjectFilePath(project, path);
  int ok = 1;
  if (project->pi_Type == PROJECT_WAVE && (project->pi_Flags & SI_FILE)) {
    WriteAllPagesOfProject(project);
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
      if (si->si_Extension && !FinishWaveHeader(si, project, -1)) ok = 0;
  }
  if (!WriteProjectFile(project, path, 0, report)) ok = 0;
  if (ok) project->pi_Changes = 0;
  // The linked sequencer hears of a saved hard-disk project.
  if (ok && project->pi_Type == PROJECT_WAVE && (project->pi_Flags & SI_FILE)) NotifyPeerProjectSaved(path);
  return ok;
}

void ClearWaveProjectModified(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_WAVE || !(project->pi_Flags & SI_FILE)) return;
  char path[MAX_PATH];
  GetProjectFilePath(project, path);
  if (WriteProjectFile(project, path, 0, 1)) project->pi_Changes = 0;
}
