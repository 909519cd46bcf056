// Opening media files by name: the type detection decides whether a file
// opens as a wave file, a hard-disk or RAM wave project or a virtual
// project; a wave file opens through its converted companion project when
// there is one. Also the files dropped on a project view and the session
// and start-up files that list the windows to restore.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;

// The companion project of a wave file: the extension replaced by ".HMP"
// for ".MP3" and ".HMP" (any case), else by ".HDP".
std::string CompanionProjectName(const std::string& name);
// Drive plus folder (with its trailing separator) and name plus extension.
void SplitPathDirAndName(const char* path, std::string* folder, std::string* name);

ProjektInfo* OpenWaveFile(ProjektInfo* target, const char* name, int insert);
ProjektInfo* OpenMediaFile(const char* name, int visible, int reportErrors, ProjektInfo* target, LONG* resultCode,
                           int insert);
// The command-line and recent-file opener: visible, reporting errors.
ProjektInfo* OpenFileForCommandLine(const char* path);

// Files dropped on a project view (project may be null), at a point in the
// view's client coordinates.
void HandleDroppedFiles(ProjektInfo* project, POINT at, const std::vector<std::string>& files);

// One line of a session file: a name (a run of non-blanks, or a text in
// double quotes) and ten whole numbers. False when the line does not hold
// them or exceeds the reader's bounds (lines of 359 characters, names of
// 247).
struct SessionLine {
  std::string name;
  LONG numbers[10];
};
bool ParseSessionLine(const std::string& line, SessionLine* out);
// Reads a session or start-up file: projects (openProjects) and the main
// window's placement (mainWindow). Returns the lines acted on.
int RestoreWindowState(const char* path, int openProjects, int mainWindow);
// The "Load Session" command: a session file chosen in the file dialog,
// read with both flags. 0 when nothing was read.
constexpr unsigned ID_LOAD_SESSION = 32985;
int LoadSession();
// The start-up file "STARTUP.VEX" of the session folder.
std::string StartupFilePath();
