/*
 * Picks the folder for a file operation from its purpose number, its project and an optional
 * fallback, and stores a chosen folder under the same numbers. GetProjectFolder first looks for a
 * VIP whose folder applies, then asks ProgramFolderFor, and leaves the answer in gFolder.
 * SetProjectFolder reads gFolder when it is given no text, so a null folder stores the last
 * answer. For several purposes it stores nothing, depending on whether a VIP owns the operation.
 */
#include "trelvo/arrange/ProjectFolders.h"

#include <cstring>
#include <string>

#include "host/base/Config.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

char gFolder[MAX_PATH];
std::string gProgramFolderOverride;


bool IsOpen(const ProjektInfo* p, ListHeader* list) {
  for (auto* q = FirstEntry<ProjektInfo>(list); q; q = NextEntry(q))
    if (q == p) return true;
  return false;
}
bool IsOpenVip(const ProjektInfo* p) { return g_GlobalInfo && IsOpen(p, &g_GlobalInfo->gi_Vips); }
bool IsOpenWave(const ProjektInfo* p) { return g_GlobalInfo && IsOpen(p, &g_GlobalInfo->gi_WaveProjects); }
bool StandsForWave(const ProjektInfo* p) { return (p->pi_Status & PS_STANDS_FOR_WAVE) != 0; }

// The first open VIP with an object that plays the wave project.
ProjektInfo* FirstVipPlaying(const ProjektInfo* wave) {
  // A null wave has to stop here, because an object whose ple_PI is null would otherwise match it.
  if (!g_GlobalInfo || !wave) return nullptr;
  for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v)) {
    if (v == wave) continue;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if (o->ple_PI == wave) return v;
  }
  return nullptr;
}

// A fallback wins even when it is empty text. Numbers outside the tests, such as 0, 12 or 29, end
// at HDDirectory.
const char* ProgramFolderFor(LONG kind, const char* fallback) {
  if (fallback) return fallback;
  if (kind >= 1 && kind <= 11) return g_Settings.ImportDirectory;
  if (kind == 19 || kind == 30) return "";
  if (kind == 31 || kind == 32) return g_Settings.RamDirectory;
  if (kind >= 33 && kind <= 42) return g_Settings.VipDirectory;
  if (kind == 43) return g_Settings.RecordDirectory;
  if (kind == 44) return g_Settings.OutputDirectoryName;
  return g_Settings.HDDirectory;
}

bool WaveKindUsesVip(LONG kind) {
  return kind == 0 || kind == 13 || kind == 14 || kind == 20 || kind == 21 || (kind >= 23 && kind <= 32);
}

// The bound is fixed, so each setting passed in must have room for MAX_PATH characters.
void Store(char* setting, const char* folder) { host::CopyBounded(setting, MAX_PATH, folder); }

}  // namespace

std::string ProgramFolderOfProjects() {
  return gProgramFolderOverride.empty() ? host::ProgramFolder() : gProgramFolderOverride;
}

const char* GetVipRecordFolder(const ProjektInfo* vip) { return vip ? vip->pi_RecordFolder : ""; }

const char* GetProjectFolder(LONG kind, ProjektInfo* project, const char* fallback) {
  const char* result = nullptr;
  // Kinds 1 and 2 reach the last branch and get the VIP's folder, although ProgramFolderFor groups
  // them with 3 to 11.
  if (project && project->pi_Type == PROJECT_VIP && IsOpenVip(project) && !StandsForWave(project)) {
    if (kind >= 3 && kind <= 11)
      result = ProgramFolderFor(kind, fallback);
    else if (kind == FOLDER_RECORD_DIALOG)
      result = *GetVipRecordFolder(project) ? GetVipRecordFolder(project) : project->pi_Folder;
    else if (kind == FOLDER_RENDER_OUTPUT)
      result = (project->pi_Flags & kVipOwnOutputFolder) ? ProgramFolderFor(kind, fallback) : project->pi_Folder;
    else
      result = project->pi_Folder;
  } else if (project && (IsOpenWave(project) || (IsOpenVip(project) && StandsForWave(project)))) {
    // A VIP that stands for a wave is swapped for that wave project, so both find the same playing
    // VIP.
    ProjektInfo* wave = project->pi_Type == PROJECT_VIP ? GetVipWaveProject(project) : project;
    ProjektInfo* vip = FirstVipPlaying(wave);
    if (vip && (WaveKindUsesVip(kind) || (kind == FOLDER_RENDER_OUTPUT && !(vip->pi_Flags & kVipOwnOutputFolder))))
      result = vip->pi_Folder;
  }
  // The test is for null, not for empty text: a VIP with an empty pi_Folder yields an empty
  // string.
  if (!result) result = ProgramFolderFor(kind, fallback);
  // A caller may hand an earlier answer back as the fallback; result is then gFolder itself and
  // must not be copied onto itself.
  if (gFolder != result) host::CopyBounded(gFolder, sizeof gFolder, result);
  if (gFolder[0] && GetPathDriveType(gFolder) == DRIVE_CDROM) {
    const std::string audio = ProgramFolderOfProjects() + "/Audio/";
    CreateDirectoryPath(audio.c_str());
    host::CopyBounded(gFolder, sizeof gFolder, audio.c_str());
  }
  return gFolder;
}

void SetProjectFolder(LONG kind, ProjektInfo* project, const char* folder) {
  // A copy of its own, since folder may point into the setting that is overwritten below.
  std::string text = folder ? folder : gFolder;
  ProjektInfo* owner = nullptr;
  if (project && project->pi_Type == PROJECT_VIP && !StandsForWave(project))
    owner = project;
  else if (project)
    owner = FirstVipPlaying(project->pi_Type == PROJECT_VIP ? GetVipWaveProject(project) : project);
  const bool wave = project && (project->pi_Type == PROJECT_WAVE || StandsForWave(project));
  if (kind >= 1 && kind <= 11) {
    Store(g_Settings.ImportDirectory, text.c_str());
  } else if ((kind >= 12 && kind <= 18) || (kind >= 20 && kind <= 28)) {
    // With an owning VIP nothing is stored, so the setting shared by all projects keeps its value.
    if (!owner) Store(g_Settings.HDDirectory, text.c_str());
  } else if (kind == 29) {
    // Unlike the kinds above, a wave project stores its folder here even while a VIP plays it.
    if (wave) Store(g_Settings.HDDirectory, text.c_str());
  } else if (kind == 31 || kind == 32) {
    if (!owner) Store(g_Settings.RamDirectory, text.c_str());
  } else if (kind >= 33 && kind <= 42) {
    Store(g_Settings.VipDirectory, text.c_str());
  } else if (kind == FOLDER_RECORD_DIALOG) {
    if (project && project->pi_Type == PROJECT_VIP)
      host::CopyBounded(project->pi_RecordFolder, sizeof project->pi_RecordFolder, text.c_str());
    else
      Store(g_Settings.RecordDirectory, text.c_str());
  } else if (kind == FOLDER_RENDER_OUTPUT) {
    // Choosing the VIP's own folder, in any letter case, clears the flag and leaves
    // OutputDirectoryName alone. Another folder sets the flag, which makes GetProjectFolder answer
    // with the setting instead of pi_Folder.
    if (owner && strcasecmp(owner->pi_Folder, text.c_str()) == 0) {
      owner->pi_Flags &= ~kVipOwnOutputFolder;
      return;
    }
    if (owner) owner->pi_Flags |= kVipOwnOutputFolder;
    Store(g_Settings.OutputDirectoryName, text.c_str());
  }
}

UINT GetProjectFileFilter(ProjektInfo* project) {
  if (!project) return 21265;
  if (project->pi_Type == PROJECT_VIP) {
    if (!StandsForWave(project)) return 21264;
    project = GetVipWaveProject(project);
    if (!project || !IsOpenWave(project)) return 21265;
  }
  const DWORD flags = project->pi_Flags;
  // The order decides when several flags are set: 0x9 gives 361, not 21263. Flag 0x1 counts only
  // without 0x2, so 0x3 ends at 21265.
  if (flags & 0x8) return 361;
  if (flags & 0x80000000) return 672;
  if ((flags & 0x1) && !(flags & 0x2)) return 21263;
  return 21265;
}

namespace trelvo::test {
void SetFoldersProgramFolder(const std::string& folder) { gProgramFolderOverride = folder; }
}  // namespace trelvo::test
