// The folder to use for a file operation of a given purpose, the folder
// kept for it, and the file filter that matches a project's kind.
#pragma once

#include <string>

#include "host/base/Types.h"

struct ProjektInfo;

// Purposes (kinds) of GetProjectFolder and SetProjectFolder that the code
// names; every number from 0 to 44 has its rule.
enum : LONG {
  FOLDER_OPEN_FILE = 1,
  FOLDER_RECORD_DIALOG = 43,
  FOLDER_RENDER_OUTPUT = 44,
};

// The VIP's output folder differs from its own folder (project flag).
constexpr DWORD kVipOwnOutputFolder = 0x80000;

// The folder for a purpose: a VIP's own (or record) folder, the folder of
// the first open VIP that plays a wave project, or the program folder of the
// purpose ("ImportDirectory", "RamDirectory", "VipDirectory",
// "RecordDirectory", "OutputDirectoryName", "HDDirectory"); `fallback`, when
// given, stands for the program folder. A folder on a CD-ROM drive gives way
// to "Audio" beside the program. The text lives in one shared buffer that
// the next call overwrites.
const char* GetProjectFolder(LONG kind, ProjektInfo* project, const char* fallback);
// Keeps the folder for the purpose (the shared buffer when `folder` is null).
void SetProjectFolder(LONG kind, ProjektInfo* project, const char* folder);
// A VIP's record folder; empty when none was kept.
const char* GetVipRecordFolder(const ProjektInfo* vip);

// The folder of the program file (where "Audio" and the new VIPs of the
// start-up live).
std::string ProgramFolderOfProjects();

// The string number of the file filter for the project's kind.
UINT GetProjectFileFilter(ProjektInfo* project);

namespace trelvo::test {
// Takes `folder` as the program's folder of ProgramFolderOfProjects (empty:
// the program's own again).
void SetFoldersProgramFolder(const std::string& folder);
}  // namespace trelvo::test
