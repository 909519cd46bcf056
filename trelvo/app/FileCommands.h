// The project commands of the file menu: saving in place and under a new
// name, with the overwrite question and the ".ASC" companion file that
// follows the project to its new name; saving as a template, loading
// objects, the float-to-integer exports and the entries that only depend
// on what this system offers.
#pragma once

#include "host/afx/Afx.h"

struct ProjektInfo;

enum : UINT {
  ID_SAVE_PROJECT = 57603,
  ID_SAVE_PROJECT_AS = 57604,
  ID_SAVE_PROJECT_AS_KEY = 33038,
  ID_SAVE_AS_TEMPLATE = 33638,
  ID_RENAME_PROJECT = 32908,
  ID_LOAD_OBJECT_FILE = 33374,
  ID_SAVE_OBJECT_FILE = 33373,
  ID_EXPORT_WAVE = 33003,
  ID_SAVE_VIP_IN_FOLDER = 33203,
  ID_EXPORT_FLOAT_16 = 33509,
  ID_EXPORT_FLOAT_20 = 33510,
  ID_EXPORT_FLOAT_24 = 33511,
  ID_INTERNET_CONNECTION = 33747,
  ID_EXTERNAL_PROGRAM_1 = 33195,
  ID_EXTERNAL_PROGRAM_2 = 33204,
  ID_OPEN_HD_FOLDER = 33375,
  ID_OPEN_RAM_FOLDER = 33376,
  ID_CLOSE_PROJECT = 33206,
  ID_EXPORT_EDL = 33503,
  ID_PROJECT_INFORMATION = 33019,
  ID_TEXT_COMMENTS = 33000,
  ID_DELETE_VIP = 33782,
  ID_COPY_AS = 33077,
};

// pi_Status bit: a wave project loaded from a WAV file, which is saved back
// as that WAV file.
enum : DWORD { PS_LOADED_FROM_WAV = 0x100 };

// Saves the project where it is; nonzero on success. The modified counter
// is cleared only after the write succeeded; with addToRecent the project's
// file goes to the top of the recent-file list.
int SaveProjectInPlace(ProjektInfo* project, int addToRecent);
// Asks for a new name (presetName, when given, is the starting name) and
// saves the project under it with the extension of its kind. A cancelled
// dialog, a refused overwrite or a failed write leave the project with its
// old name, folder and counter; 0 then.
int SaveProjectAs(ProjektInfo* project, LONG reserved, int addToRecent, const char* presetName);
// Save As for a hard-disk wave project that is to go on elsewhere (its
// drive is full): after the save dialog the project works on copies of its
// sample files in the chosen place, its project file written there; the
// old files stay as they were. Other projects are saved as by SaveProjectAs.
// 1 when done.
int MoveProjectAs(ProjektInfo* project);

// "Copy as...": the marked range of a wave project (of the wave file of a
// VIP that stands for one) becomes a WAV file of a name the user gives, in
// the project's sample format with the markers and ranges of the span, and
// the file opens as a project of its own. `path` skips the dialog. The new
// project, or null when nothing was written.
ProjektInfo* CopyRangeAs(ProjektInfo* project, const char* path = nullptr);

// A hard-disk wave project saved under `path` with its sample data: the
// WAV file of the new name (the path itself when it ends in ".wav" in any
// letter case, else with ".WAV") gets every sample, the markers, ranges and
// texts; its ".ASC" file follows. The project itself stays as it is. Under
// its own name only its wave data is finished. With `moveObjects` the
// objects of open VIPs that play the project then play the new file (asked
// first, as they move for good). `written` (MAX_PATH), when given, receives
// the WAV's path. 1 on success.
int SaveProjectWithFiles(ProjektInfo* project, const char* path, int moveObjects = 0, char* written = nullptr);
// Renders a wave-edit VIP's arrangement into its wave file (or into
// `newPath` when given), which the VIP then stands for; 1 on success.
int SaveWaveEditVip(ProjektInfo* vip, const char* newPath);
// An unmodified wave-edit VIP: its wave project's range, markers and file
// chunks are brought up to date without rewriting samples.
int CommitWaveEditVip(ProjektInfo* vip);

// "Save Object...": the selected objects of a VIP as an object file (the
// files they play, then one object list each) that "Object (*.OBJ)..."
// reads back. Path null asks for the file. 1 on success.
int SaveObjectFile(ProjektInfo* vip, const char* path);

// The VIP as an edit decision list text that the EDL import reads back:
// the rate, the source files, then per track its name, solo and mute and
// its objects (source, track, position, source span, gain, mute, fades and
// name). Path null asks for the file. 1 on success.
int ExportVipAsEdl(ProjektInfo* vip, const char* path);

// The template folder: the program's folder, "BaseProjects" and a
// backslash.
void GetTemplateFolder(char* out);
// Saving a VIP as a template (not for wave-edit VIPs).
int SaveProjectAsTemplate(ProjektInfo* vip);

// Exports the project (a VIP rendered first, VipMixdownFrames long) as an
// integer WAV file of `bits`; path null asks for the file. A VIP whose float rendering would
// pass 2 GB shows message 1038 and only its first 268,435,328 frames are
// rendered.
int ExportFloatProjectAsInteger(ProjektInfo* project, LONG bits, const char* path);
// "&Wave...": a wave project as a WAV file of its own format, a VIP as the
// 16-bit WAV file of its mix (VipMixdownFrames long, cut at 2 GB after
// message 1038); path null
// asks for the file.
int ExportProjectAsWave(ProjektInfo* project, const char* path);
// The float rendering of a VIP of `frames` stereo frames fits in 2 GB.
bool VipRenderFits(LONGLONG frames);
// The frames of a VIP of `frames` stereo frames that a rendering of values
// of `bytesPerSample` bytes renders: all of them, or as many as fit in 2 GB.
LONG VipRenderFrames(LONGLONG frames, LONG bytesPerSample);
// The frames a whole-project mixdown of a VIP renders: from 0 to the end
// of its last object on a track that is heard (its length when no object
// ends after 0), run on by the "StudioBuffer" setting's frames so that an
// echo or reverb after the last object is kept; 0 for a project with
// neither objects nor length.
LONGLONG VipMixdownFrames(ProjektInfo* vip);

// Starts an external program on a hard-disk wave project with one channel
// file of one or two channels: the user confirms the program (starting
// from `programPath`), the project is closed, and the program gets the
// project's sample file. 1 when the program was started.
int LaunchExternalEditor(ProjektInfo* project, const char* programPath, int number);

// Shows the hard-disk (33375) or RAM (33376) project folder in the file
// manager, its path ending in a backslash. Tests put their own opener.
using FolderOpener = bool (*)(const char* folder);
void SetFolderOpener(FolderOpener opener);
bool OpenProjectFolder(UINT id);

// The document's title and status after a save.
void UpdateProjectStatusText(ProjektInfo* project);

bool IsFileCommand(UINT id);
bool FileCommand(ProjektInfo* project, UINT id);
// Menu states of the file commands; false when the command has no rule.
bool UpdateFileCommand(ProjektInfo* project, CCmdUI* ui);
