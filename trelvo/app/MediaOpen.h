// Opening media files by name: the type detection decides whether a file
// opens as a wave file, a hard-disk or RAM wave project or a virtual
// project; a wave file opens through its converted companion project when
// there is one, and what cannot be edited in place is imported with
// conversion. Also the open and import commands with their file dialogs,
// the files dropped on a project view (placed on the tracks of a virtual
// project) and the session and start-up files that list the windows to
// restore.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;
struct PlayListEntry;

// The open and import commands.
enum : unsigned {
  ID_IMPORT_AUDIO = 32803,
  ID_IMPORT_AUDIO_2 = 32805,
  ID_LOAD_RAM_PROJECT = 32897,
  ID_LOAD_HD_PROJECT = 32898,
  ID_LOAD_VIRTUAL_PROJECT = 32899,
};

// The name the next file dialog of these commands proposes, and the names
// the hard-disk and virtual project dialogs propose.
extern char g_ProposedFileName[MAX_PATH];
extern char g_LastHdProjectName[MAX_PATH];
extern char g_LastVipName[MAX_PATH];

// The companion project of a wave file: the extension replaced by ".HMP"
// for ".MP3" and ".HMP" (any case), else by ".HDP".
std::string CompanionProjectName(const std::string& name);
// Drive plus folder (with its trailing separator) and name plus extension.
void SplitPathDirAndName(const char* path, std::string* folder, std::string* name);

// The import command: a file chosen in the dialog becomes a new wave project
// (converted where needed), or objects of a virtual target. The project, or
// null when nothing was imported.
ProjektInfo* ImportAudioFile(ProjektInfo* target);
// The raw import: a headerless file chosen in the import dialog, its
// sample format asked, becomes a new wave project. The project, or null.
constexpr unsigned ID_IMPORT_RAW_AUDIO = 33507;
ProjektInfo* ImportRawAudioFile();
// The open commands; each answers 1 (handled), also when cancelled.
int LoadHdWaveProject(ProjektInfo* target);
int LoadRamWaveProject(ProjektInfo* target);
int LoadVirtualProject();
// The media open dialog of the wave command: the chosen file opens through
// OpenWaveFile (into the target when it is a virtual project). 1 when a
// file was chosen.
int OpenWaveFileDialog(ProjektInfo* target);
// "&Open...": one dialog for every file the program opens by name (WAV
// files, hard-disk, RAM and virtual projects); the chosen file opens as a
// project of its own, with the messages of a file that cannot be read. 1
// when a file was chosen.
int OpenAnyFileDialog();
// A wave project without a window: shown in its own window where wave
// projects open in their own windows (unless its type flags keep it in a
// virtual project), else as the one object of a new virtual project. The
// project whose window shows it.
ProjektInfo* ShowByWorkspaceRule(ProjektInfo* project);

// The open and import commands of a project view (its project as target)
// and of the main frame (no target; 32899 is the frame's only). False for
// other ids.
bool RunMediaCommand(unsigned id, ProjektInfo* target, bool fromFrame);

// The first object of the track (from 0; negative: the first track) whose
// span holds the position (start inclusive, end exclusive), or null.
PlayListEntry* FindObjectAtPosition(ProjektInfo* vip, LONG track, LONG position);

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
// The text of a session file as RestoreWindowState reads it: the main window,
// then each project window whose project has a file on disk, with its
// placement. Names are quoted so that blanks in paths survive.
std::string SessionText();
// The "Save Session" command: a file chosen in the file dialog of the session
// folder receives SessionText(). 1 when the file was written; a failed write
// is reported and leaves an existing file as it was.
constexpr unsigned ID_SAVE_SESSION = 32986;
int SaveSession();
