/*
 * Opens audio files and projects from dialogs, drops, the command line and session files, and
 * writes the session text back. The general open dialog, drops, command line and sessions meet in
 * OpenMediaFile, which looks for an open project of the same file, detects the file's kind and
 * picks the loader. OpenWaveFile adds an import with conversion when the direct load fails. The
 * file dialogs leave the chosen path in g_SharedPath, which OpenWaveFile overwrites, so callers
 * copy it first. RestoreWindowState reads the lines that SessionText produces, so the two must
 * agree on their format.
 */
#include "trelvo/app/MediaOpen.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/user/Window.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/dsp/ProjectComment.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ImportConversion.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipLinks.h"

char g_ProposedFileName[MAX_PATH] = {};
char g_LastHdProjectName[MAX_PATH] = {};
char g_LastVipName[MAX_PATH] = {};

namespace {

constexpr DWORD kWaveIntoVip = 0x4000;
// Type flag of a wave project that goes into a virtual project even where
// wave projects open in their own windows.
constexpr DWORD kTypeIntoVip = 0x20000000;

enum : UINT {
  kTitleLoadProject = 13,
  kTextOpenAudio = 38,
  kTextDragAndDrop = 576,
  kFilterMedia = 1061,
  kFilterHdProjects = 21262,
  kFilterRamProjects = 21263,
  kFilterVips = 21264,
  kTitleLoadVip = 21272,
  kTitleLoadRam = 21273,
  kTitleLoadHd = 21274,
  kTitleImport = 21275,
  kFilterImport = 21433,
};
constexpr size_t kSessionLineLimit = 359;
// Counts the name without its quotes; SessionText allows two more characters because it measures
// the quoted form.
constexpr size_t kSessionNameLimit = 247;

bool EndsWithNoCase(const std::string& s, const char* ext) {
  const size_t n = std::strlen(ext);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, ext) == 0;
}

// A dot counts as the start of an extension only after the last slash: "C:\a.b\song" has its dot
// at 4 and its slash at 6, so the new extension is appended and the folder name stays whole.
std::string ReplaceExtension(const std::string& name, const char* ext) {
  const size_t slash = name.find_last_of("\\/");
  const size_t dot = name.find_last_of('.');
  const std::string stem = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? name
                                                                                                     : name.substr(0, dot);
  return stem + ext;
}

// A virtual project whose status has PS_STANDS_FOR_WAVE does not count as a target for objects;
// projects opened with it are treated as if there were no virtual target.
bool IsVirtualTarget(const ProjektInfo* t) { return t && t->pi_Type == PROJECT_VIP && !(t->pi_Status & PS_STANDS_FOR_WAVE); }

// Returns -1 when the file cannot be opened, otherwise what CheckFile finds. CheckFile gets the
// handle by address, so the handle is tested again before it is closed.
LONG DetectKind(const char* name, int report) {
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, name);
  HMMIO file = MyMmioOpen(path, MMIO_READ, report);
  if (!file) return -1;
  const LONG kind = CheckFile(&file, path, 0);
  if (file) MyMmioClose(file);
  return kind;
}

// Clears the wave-into-VIP state bit on every way out.
struct WaveIntoVipScope {
  explicit WaveIntoVipScope(bool set) {
    if (set) g_RunTimeState |= kWaveIntoVip;
  }
  // The bit is cleared even when this scope did not set it, and scopes are not counted: once an
  // inner scope ends, the bit is gone for the outer one as well. OpenMediaFile nests this way
  // around OpenWaveFile.
  ~WaveIntoVipScope() { g_RunTimeState &= ~kWaveIntoVip; }
};

// With a document, closing goes through the document and ends here. Only a project without one is
// saved when needed and deleted directly. The pointer must not be used afterwards.
void CloseDocumentOf(ProjektInfo* project) {
  if (CVex4Doc* doc = FindProjectDocument(project)) {
    doc->OnCloseDocument();
    return;
  }
  // A hard-disk wave project's changes are committed, as its window's
  // close would.
  if (project->pi_Type == PROJECT_WAVE && (project->pi_Flags & SI_FILE) && project->pi_Edited)
    SaveProject(project, 0, 0, 0, 0);
  DeleteProjekt(project);
}

// Accepts null, so callers can pass a loader's result on without testing it.
void ShowWithWindow(ProjektInfo* project, int visible) {
  if (!project || !visible) return;
  CreateProjectWindow(project);
  ShowProjectWindow(project, 1);
}

// A folder setting of section "Paths": the program's setting and the
// profile's key.
void RememberFolder(char* setting, const char* key, const char* folder) {
  host::CopyBounded(setting, MAX_PATH, folder);
  WriteIniString("Paths", key, folder);
}

// The message of a file that the program cannot read.
void ShowWrongFileFormat(const char* name) {
  char text[MAX_PATH + 128];
  std::snprintf(text, sizeof text, "%s\n\n%s", name, LoadResString(21270, "Wrong file format!"));
  MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
}

// Media that a drop names but that no reader of the program opens: videos,
// Windows Media and MP3 files (by extension) and AIFF files.
bool IsUnreadableMedia(const std::string& name, LONG kind) {
  if (kind == FK_AIFF || kind == FK_WINDOWS_MEDIA) return true;
  for (const char* ext : {".avi", ".mpg", ".mov", ".qt", ".qnv", ".wmv", ".wma", ".asf", ".mp3"})
    if (EndsWithNoCase(name, ext)) return true;
  return false;
}

// The comment check: a project whose comment is to be shown when it opens
// shows it now.
void CommentCheck(ProjektInfo* project) {
  if (project && (IsValidWaveProject(project) || IsValidVip(project)) && (project->pi_Status & PS_SHOW_COMMENT))
    RunProjectComment(project);
}

void AddToRecentFiles(const char* name) {
  if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(name);
}

// A wave project dropped on a track of a virtual project: its channels
// become objects from the drop track at the drop position, which then moves
// to the end of the last object made.
void PlaceDroppedProject(ProjektInfo* vip, ProjektInfo* wave, LONG track, LONG* position) {
  // The position is both input and output. Files dropped together therefore line up end to end: if
  // the first one's last object ends at 48000, the next file starts at 48000. When no object is
  // made the position stays.
  SampleInfo* channel = FirstEntry<SampleInfo>(&wave->pi_Channels);
  SampleInfo* firstTrack = FirstEntry<SampleInfo>(&vip->pi_Channels);
  if (channel && (channel->si_Flags & SI_STEREO) && firstTrack && !(firstTrack->si_Flags & SI_STEREO)) {
    // A stereo project does not go onto mono tracks: it is shown instead.
    ShowWithWindow(wave, 1);
    return;
  }
  if (g_GlobalInfo) g_GlobalInfo->gi_CurrentWaveProject = wave;
  // The range is set to the whole wave project, 0 to its length, with no selected range left over,
  // before the objects are made from it.
  wave->pi_SelectedRange = nullptr;
  wave->pi_RangeInfo.ri_Left = 0;
  wave->pi_RangeInfo.ri_Right = wave->pi_Length;
  PlayListEntry* last = InsertWaveObjects(vip, *position, track, kDefaultObjectColour1, kDefaultObjectColour2, 0,
                                          nullptr, 1, nullptr, 0);
  if (last) *position = last->ple_EndZeit;
  SaveUndoSnapshot(vip, kTextDragAndDrop, 0, 0);
  // Opening the wave project may have brought its own window forward, so the virtual project is
  // raised again after the drop.
  if (CFrameWnd* frame = GetProjectFrame(vip)) frame->BringWindowToTop();
}

}  // namespace

// "take.wav" gives "take.HDP", while "song.mp3" gives "song.HMP"; the test ignores case, and a
// name that already ends in .HMP keeps that type.
std::string CompanionProjectName(const std::string& name) {
  return ReplaceExtension(name, EndsWithNoCase(name, ".MP3") || EndsWithNoCase(name, ".HMP") ? ".HMP" : ".HDP");
}

// The folder keeps its closing separator, so folder and name joined give the path again:
// "C:\Audio\take.wav" splits into "C:\Audio\" and "take.wav", and "C:take.wav" into "C:" and
// "take.wav". Either output may be null, and a null path gives empty strings.
void SplitPathDirAndName(const char* path, std::string* folder, std::string* name) {
  const std::string p = path ? path : "";
  const size_t slash = p.find_last_of("\\/:");
  if (folder) *folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  if (name) *name = slash == std::string::npos ? p : p.substr(slash + 1);
}

ProjektInfo* OpenWaveFile(ProjektInfo* target, const char* name, int insert) {
  if (!name) return nullptr;
  // A minimised target is dropped before the virtual test below, so the file is then opened as if
  // no target had been given.
  if (target && target->pi_Window && IsIconic(target->pi_Window)) target = nullptr;
  host::CopyBounded(g_SharedPath, MAX_PATH, name);
  const bool virtualTarget = IsVirtualTarget(target);
  WaveIntoVipScope scope(!virtualTarget);
  // Both answer bits are cleared before the load so that none is carried over from an earlier
  // file.
  g_GraphicDataAnswer &= ~(GRAPHIC_ANSWER_REBUILD | GRAPHIC_ANSWER_IGNORE);
  // The store looks for the companion project itself and opens it instead
  // when it is a valid hard-disk project of this file.
  ProjektInfo* project = LoadWaveProject(name, nullptr, OPEN_WAVE_FILE, 0, nullptr, target, nullptr, insert);
  if (project) {
    // With the insert switch the store has placed it into a virtual target.
    if (!virtualTarget) ShowWithWindow(project, 1);
  } else {
    // A file refused with its message is not read another way.
    if (CheckFileRefusalShown()) return nullptr;
    // What cannot be edited in place is imported with conversion.
    std::string file;
    SplitPathDirAndName(name, nullptr, &file);
    host::CopyBounded(g_ProposedFileName, MAX_PATH, file.c_str());
    project = ImportAudioWithConversion(nullptr, name, 1, target, 1, 0);
    if (!project) return nullptr;
    if (!virtualTarget) ShowByWorkspaceRule(project);
    else if (insert) InsertProjectIntoVip(project, target, target, OPEN_WAVE_FILE);
  }
  if (!virtualTarget) AddToRecentFiles(name);
  return project;
}

// Returns null when nothing was opened, which includes the user declining to close an open copy.
// The result code is written only for a kind that no case handles, where it becomes 0, so a caller
// has to preset it.
ProjektInfo* OpenMediaFile(const char* name, int visible, int reportErrors, ProjektInfo* target, LONG* resultCode,
                           int insert) {
  if (!name || !*name) return nullptr;
  std::string folder, file;
  SplitPathDirAndName(name, &folder, &file);
  // The search uses name and folder together, so files of the same name in different folders are
  // told apart.
  if (ProjektInfo* open = FindProject(file.c_str(), FIND_WAVE | FIND_VIP, 0, folder.c_str())) {
    // An open wave project with a document is shown even when visible is 0, and the file is not
    // read again.
    if (open->pi_Type == PROJECT_WAVE && FindProjectDocument(open)) {
      ShowProjectWindow(open, 1);
      return open;
    }
    // A wave project that objects play stays open: closing it would leave
    // them on freed channels. It is taken as it is.
    if (open->pi_Type == PROJECT_WAVE && IsProjectInUse(open)) {
      ShowWithWindow(open, visible);
      return open;
    }
    // Opened again from the file: unsaved changes are asked about first.
    if (!AskSaveBeforeClose(open)) return nullptr;
    // The old project is gone after this call; from here on the file is opened as if for the first
    // time.
    CloseDocumentOf(open);
  }
  const LONG kind = DetectKind(name, reportErrors);
  // A file that could not be opened leaves before any folder setting is changed.
  if (kind < 0) return nullptr;
  ProjektInfo* project = nullptr;
  switch (kind) {
    case FK_WAV24_ALIGN6:
    case FK_WAV24_ALIGN3:
    case FK_WAV20_ALIGN6:
    case FK_WAV20_ALIGN3:
    case FK_WAV:
    case FK_MEDIA_READER:
    case FK_OLD_HDP:
    case FK_HDP: {
      const bool wave = kind != FK_OLD_HDP && kind != FK_HDP;
      WaveIntoVipScope scope(!IsVirtualTarget(target));
      // The folder is remembered before the load, so it is kept even if the load then fails.
      RememberFolder(g_Settings.HDDirectory, "HDDirectory", folder.c_str());
      host::CopyBounded(g_ProposedFileName, MAX_PATH, file.c_str());
      // Only wave kinds go through OpenWaveFile and its import fallback; project files are loaded
      // directly even with a target. On this road visible is not passed on, and a target that is
      // not virtual leads to a visible window.
      if (target && wave) {
        project = OpenWaveFile(target, name, insert);
      } else {
        g_GraphicDataAnswer &= ~(GRAPHIC_ANSWER_REBUILD | GRAPHIC_ANSWER_IGNORE);
        project = LoadWaveProject(name, nullptr, wave ? OPEN_WAVE_FILE : OPEN_HD_PROJECT, reportErrors, nullptr,
                                  target, nullptr, insert);
        if (!IsVirtualTarget(target)) ShowWithWindow(project, visible);
      }
      CommentCheck(project);
      break;
    }
    case FK_OLD_PLAY:
    case FK_OLD_VIP:
    case FK_OLD_VIP2:
    case FK_OLD_VIP3:
    case FK_VIP:
      RememberFolder(g_Settings.VipDirectory, "VipDirectory", folder.c_str());
      host::CopyBounded(g_ProposedFileName, MAX_PATH, file.c_str());
      project = OpenProject(name, visible, 0, 1, 0);
      ShowWithWindow(project, visible);
      CommentCheck(project);
      break;
    case FK_OLD_RAP:
    case FK_RAP:
      RememberFolder(g_Settings.RamDirectory, "RamDirectory", folder.c_str());
      // The target is not handed to the RAM loader, so a RAM project opened here gets a window by
      // the visible switch alone.
      project = LoadWaveProject(name, nullptr, OPEN_RAM_PROJECT, reportErrors, nullptr, nullptr, nullptr, insert);
      ShowWithWindow(project, visible);
      CommentCheck(project);
      break;
    default:
      if (!CheckFileRefusalShown()) ShowWrongFileFormat(name);
      if (resultCode) *resultCode = 0;
      return nullptr;
  }
  return project;
}

// Returns the project that is shown, which need not be the one passed in: it can be the virtual
// project found or made for the wave project. RestoreWindowState relies on this to place the right
// window.
ProjektInfo* ShowByWorkspaceRule(ProjektInfo* project) {
  if (!project) return nullptr;
  if (IsWaveWindowWorkspace() && !(project->pi_Flags & kTypeIntoVip)) {
    ShowWithWindow(project, 1);
    ActivateProject(project, 0x1);
    return project;
  }
  // An existing virtual project of this wave project is reused, so calling this twice does not
  // make a second one.
  if (ProjektInfo* shown = FindVipOfWaveProject(project)) {
    ShowWithWindow(shown, 1);
    return shown;
  }
  ProjektInfo* vip = CreateVipFromWaveProject(project, 0);
  if (!vip) {
    // Without a virtual project the wave project keeps a window of its own.
    ShowWithWindow(project, 1);
    return project;
  }
  ShowWithWindow(vip, 1);
  return vip;
}

ProjektInfo* ImportAudioFile(ProjektInfo* target) {
  char folder[MAX_PATH], name[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, g_Settings.ImportDirectory);
  host::CopyBounded(name, sizeof name, g_ProposedFileName);
  ProjektInfo* project = nullptr;
  {
    if (!FileOpenDialog(kTitleImport, folder, name, kFilterImport)) {
      // A cancelled dialog leaves both action variables in their idle state, as no AbortableAction
      // has been created yet.
      ActionRunning = 0;
      ActionContinue = 1;
      return nullptr;
    }
    RememberFolder(g_Settings.ImportDirectory, "ImportDirectory", folder);
    char path[MAX_PATH];
    host::CopyBounded(path, sizeof path, g_SharedPath);
    AbortableAction action;
    if (IsVirtualTarget(target)) {
      project = ImportAudioWithConversion(nullptr, path, 1, target, 1, 0);
      if (project) InsertProjectIntoVip(project, target, target, OPEN_WAVE_FILE);
    } else {
      project = ImportAudioWithConversion(nullptr, path, 1, nullptr, 1, 0);
      ShowByWorkspaceRule(project);
    }
    // An import the user aborted is not remembered.
    if (ActionContinue == 1 && project) AddToRecentFiles(GetProjectFileName(project));
  }
  return project;
}

// Differs from ImportAudioFile in starting with an empty name, taking no target and passing 0 for
// the fifth import argument. It returns the wave project even when the workspace rule shows a
// virtual project for it.
ProjektInfo* ImportRawAudioFile() {
  char folder[MAX_PATH], name[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, g_Settings.ImportDirectory);
  name[0] = '\0';
  if (!FileOpenDialog(kTitleImport, folder, name, kFilterImport)) return nullptr;
  RememberFolder(g_Settings.ImportDirectory, "ImportDirectory", folder);
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, g_SharedPath);
  ProjektInfo* project = nullptr;
  {
    AbortableAction action;
    // No type detection: the bytes are samples in the format the user names.
    project = ImportAudioWithConversion(nullptr, path, 1, nullptr, 0, 0);
    ShowByWorkspaceRule(project);
  }
  if (project) AddToRecentFiles(GetProjectFileName(project));
  return project;
}

// The result is 1 on every path, including a cancelled dialog and a failed load, so it says
// nothing about success.
int LoadHdWaveProject(ProjektInfo* target) {
  char folder[MAX_PATH], name[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, g_Settings.HDDirectory);
  host::CopyBounded(name, sizeof name, g_LastHdProjectName);
  if (!FileOpenDialog(kTitleLoadHd, folder, name, kFilterHdProjects)) return 1;
  // The chosen name is kept before loading and is offered again next time, even after a failed
  // load.
  host::CopyBounded(g_LastHdProjectName, MAX_PATH, name);
  RememberFolder(g_Settings.HDDirectory, "HDDirectory", folder);
  g_GraphicDataAnswer &= ~(GRAPHIC_ANSWER_REBUILD | GRAPHIC_ANSWER_IGNORE);
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, g_SharedPath);
  ProjektInfo* project = LoadWaveProject(path, nullptr, OPEN_HD_PROJECT, 1, nullptr, target, nullptr, 1);
  if (!project) return 1;
  if (!IsVirtualTarget(target)) ShowWithWindow(project, 1);
  AddToRecentFiles(GetProjectFileName(project));
  CommentCheck(project);
  return 1;
}

// Works like LoadHdWaveProject but proposes g_ProposedFileName, which other open functions set,
// and keeps no last name of its own. It also returns 1 on every path.
int LoadRamWaveProject(ProjektInfo* target) {
  char folder[MAX_PATH], name[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, g_Settings.RamDirectory);
  host::CopyBounded(name, sizeof name, g_ProposedFileName);
  if (!FileOpenDialog(kTitleLoadRam, folder, name, kFilterRamProjects)) return 1;
  RememberFolder(g_Settings.RamDirectory, "RamDirectory", folder);
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, g_SharedPath);
  ProjektInfo* project = LoadWaveProject(path, nullptr, OPEN_RAM_PROJECT, 1, nullptr, target, nullptr, 1);
  if (!project) return 1;
  if (!IsVirtualTarget(target)) ShowWithWindow(project, 1);
  CommentCheck(project);
  AddToRecentFiles(GetProjectFileName(project));
  return 1;
}

// Returns 1 on every path, like the two wave project loaders.
int LoadVirtualProject() {
  char folder[MAX_PATH], name[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, g_Settings.VipDirectory);
  host::CopyBounded(name, sizeof name, g_LastVipName);
  if (!FileOpenDialog(kTitleLoadVip, folder, name, kFilterVips)) return 1;
  RememberFolder(g_Settings.VipDirectory, "VipDirectory", folder);
  host::CopyBounded(g_LastVipName, MAX_PATH, name);
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, g_SharedPath);
  ProjektInfo* vip = OpenProject(path, 1, 0, 1, 0);
  if (!vip) return 1;
  ShowWithWindow(vip, 1);
  // Its sources show positions in the virtual project's time unit.
  if (g_GlobalInfo && vip->pi_Type == PROJECT_VIP)
    for (auto* wave = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); wave; wave = NextEntry(wave))
      if (wave->pi_TimeFormat != vip->pi_TimeFormat && VipUsesProject(vip, wave)) {
        wave->pi_TimeFormat = vip->pi_TimeFormat;
        RedrawProject(wave);
      }
  CommentCheck(vip);
  return 1;
}

// Returns 0 only when the dialog is cancelled; a file that fails to open still gives 1.
int OpenWaveFileDialog(ProjektInfo* target) {
  char folder[MAX_PATH], name[MAX_PATH] = {};
  host::CopyBounded(folder, sizeof folder, g_Settings.OpenWaveDirectory);
  if (!FileOpenDialog(kTextOpenAudio, folder, name, kFilterMedia)) return 0;
  RememberFolder(g_Settings.OpenWaveDirectory, "OpenWaveDirectory", folder);
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, g_SharedPath);
  OpenWaveFile(target, path, 1);
  return 1;
}

int OpenAnyFileDialog() {
  // Filter entries are pairs of description and patterns divided by "|", and "||" ends the list.
  static const char kFilter[] =
      "Projects and Wave Files (*.vip;*.hdp;*.rap;*.wav)|*.vip;*.hdp;*.hmp;*.rap;*.wav|"
      "Virtual Projects (*.vip)|*.vip|HD-Wave-Projects (*.hdp)|*.hdp;*.hmp|RAM-Wave-Projects (*.rap)|*.rap|"
      "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||";
  char folder[MAX_PATH], name[MAX_PATH] = {};
  host::CopyBounded(folder, sizeof folder, g_Settings.OpenWaveDirectory);
  if (!FileOpenDialogFilter(kTitleLoadProject, folder, name, kFilter)) return 0;
  RememberFolder(g_Settings.OpenWaveDirectory, "OpenWaveDirectory", folder);
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, g_SharedPath);
  // Never into the active virtual project: "Open" makes a window of its own.
  if (ProjektInfo* project = OpenMediaFile(path, 1, 1, nullptr, nullptr, 0))
    AddToRecentFiles(GetProjectFileName(project));
  return 1;
}

// The result tells whether the command was handled, not whether a file was opened; a cancelled
// dialog still gives true.
bool RunMediaCommand(unsigned id, ProjektInfo* target, bool fromFrame) {
  switch (id) {
    case ID_IMPORT_AUDIO:
    case ID_IMPORT_AUDIO_2:
      ImportAudioFile(target);
      return true;
    case ID_LOAD_RAM_PROJECT:
      LoadRamWaveProject(target);
      return true;
    case ID_LOAD_HD_PROJECT:
      LoadHdWaveProject(target);
      return true;
    case ID_LOAD_VIRTUAL_PROJECT:
      // Outside the frame this command is reported as not handled, and nothing is opened.
      if (!fromFrame) return false;
      LoadVirtualProject();
      return true;
    case ID_OPEN_WAVE_FILE:
      OpenWaveFileDialog(target);
      return true;
    default:
      return false;
  }
}

PlayListEntry* FindObjectAtPosition(ProjektInfo* vip, LONG track, LONG position) {
  // pi_Mode serves as the number of tracks here. A negative track is allowed and means track 0.
  if (!vip || vip->pi_Type != PROJECT_VIP || track >= vip->pi_Mode) return nullptr;
  SampleInfo* t = ChannelAt(vip, track < 0 ? 0 : track);
  if (!t) return nullptr;
  // The end is exclusive: with objects from 0 to 1000 and from 1000 to 2000, position 1000 finds
  // the second. Where objects overlap, the first in list order wins.
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
    if (position >= o->ple_StartZeit && position < o->ple_EndZeit) return o;
  return nullptr;
}

ProjektInfo* OpenFileForCommandLine(const char* path) { return OpenMediaFile(path, 1, 1, nullptr, nullptr, 0); }

void HandleDroppedFiles(ProjektInfo* project, POINT at, const std::vector<std::string>& files) {
  StopPlayback(1);
  LONG dropTrack = -1, dropPosition = 0;
  if (project) {
    dropTrack = TrackIndexAtPoint(project, at.x, at.y);
    if (dropTrack >= 0)
      if (DisplayInfo* di = DisplayInfoAtPoint(project, at.x, at.y, nullptr)) dropPosition = PixelToSample(di, at.x);
  }
  // Files dropped on a track of a virtual project are placed there, so they
  // open without windows of their own.
  const bool onVirtualTrack = dropTrack >= 0 && project->pi_Type == PROJECT_VIP;
  const int visible = onVirtualTrack ? 0 : 1;
  for (const std::string& f : files) {
    // The view's own file is open here already; opening it again would
    // close this very window.
    std::string folder, name;
    SplitPathDirAndName(f.c_str(), &folder, &name);
    if (project && FindProject(name.c_str(), FIND_WAVE | FIND_VIP, 0, folder.c_str()) == project) continue;
    // Detection runs with reporting off, since OpenMediaFile detects the kind again with reporting
    // on and would repeat the message.
    const LONG kind = DetectKind(f.c_str(), 0);
    ProjektInfo* opened = nullptr;
    switch (kind) {
      case FK_OLD_HDP:
      case FK_OLD_RAP:
      case FK_WAV:
      case FK_MEDIA_READER:
      case FK_HDP:
      case FK_RAP:
        // Insert is 0 so that the load does not place the project itself; PlaceDroppedProject
        // below does it at the drop point.
        opened = OpenMediaFile(f.c_str(), visible, 1, project, nullptr, 0);
        break;
      case FK_VIP:
        // A virtual project is never placed as objects: it gets its window.
        OpenMediaFile(f.c_str(), 1, 1, project, nullptr, 0);
        break;
      case FK_OBJECT: {
        if (!project || project->pi_Type != PROJECT_VIP) break;
        char path[MAX_PATH];
        host::CopyBounded(path, sizeof path, f.c_str());
        HMMIO file = MyMmioOpen(path, MMIO_READ, 1);
        if (!file) break;
        // The kind is checked again on this new handle, because the one used for detection is
        // already closed.
        if (CheckFile(&file, path, 0) == FK_OBJECT && file) ReadProjectFile(path, file, 1, project, 0);
        if (file) MyMmioClose(file);
        if (dropTrack >= 0)
          if (PlayListEntry* o = FindObjectAtPosition(project, dropTrack, dropPosition)) dropPosition = o->ple_EndZeit;
        break;
      }
      default:
        // Videos, Windows Media, MP3 and AIFF files have no reader here;
        // anything else is passed over. Nothing dropped is ever loaded as
        // code: plug-in registration is the plug-in manager's.
        if (IsUnreadableMedia(name, kind)) ShowWrongFileFormat(f.c_str());
        break;
    }
    if (onVirtualTrack && opened && opened->pi_Type == PROJECT_WAVE && IsValidWaveProject(opened))
      PlaceDroppedProject(project, opened, dropTrack, &dropPosition);
  }
}

// A line is a name, quoted or ending at the first space, followed by the numbers. The name is
// stored only on success, but the numbers may be partly overwritten on failure, so the output is
// valid only after true.
bool ParseSessionLine(const std::string& raw, SessionLine* out) {
  if (!out || raw.size() > kSessionLineLimit) return false;
  std::string line;
  for (char c : raw)
    if (c != '\r') line.push_back(c);
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::string name;
  if (i < line.size() && line[i] == '"') {
    const size_t close = line.find('"', i + 1);
    if (close == std::string::npos) return false;
    name = line.substr(i + 1, close - i - 1);
    // For "A.vip" in quotes followed by a space and 5, the closing quote is at 6 and reading goes
    // on at 8, on the 5. With nothing after the quote, 8 is past the end, which the test before
    // the number loop catches.
    i = close + 2;  // the closing quote and the one character after it
  } else {
    const size_t end = line.find(' ', i);
    name = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? line.size() : end;
  }
  if (name.empty() || name.size() > kSessionNameLimit) return false;
  const char* p = i < line.size() ? line.c_str() + i : "";
  for (LONG& n : out->numbers) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // strtol leaves its end pointer at the start when it finds no digits, so a line with too few
    // numbers is refused.
    if (end == p) return false;
    n = static_cast<LONG>(v);
    p = end;
  }
  out->name = name;
  return true;
}

// The two switches choose which lines count: projects, the main window or both. The result is the
// number of lines acted on, which is not necessarily the number of windows placed.
int RestoreWindowState(const char* path, int openProjects, int mainWindow) {
  if (!path) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  int acted = 0;
  size_t start = 0;
  // A line counts only when a newline ends it; text after the last newline is not read.
  // AppendPlacementLine ends its lines that way.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    SessionLine line;
    if (!ParseSessionLine(text.substr(start, end - start), &line)) continue;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.ptMinPosition = {line.numbers[0], line.numbers[1]};
    wp.ptMaxPosition = {line.numbers[2], line.numbers[3]};
    // The file holds left, right, top, bottom, while the rectangle wants left, top, right, bottom,
    // so the middle two are swapped: 10 650 20 480 becomes 10, 20, 650, 480.
    wp.rcNormalPosition = {line.numbers[4], line.numbers[6], line.numbers[5], line.numbers[7]};
    wp.flags = static_cast<UINT>(line.numbers[8]);
    wp.showCmd = static_cast<UINT>(line.numbers[9]);
    if (strcasecmp(line.name.c_str(), "MainWindow") == 0) {
      if (!mainWindow) continue;
      if (CWnd* main = AfxGetMainWnd()) ::SetWindowPlacement(main->m_hWnd, &wp);
      ++acted;
      continue;
    }
    if (!openProjects) continue;
    // The project is opened without a window, so that the steps below can decide which window
    // appears and where.
    ProjektInfo* project = OpenMediaFile(line.name.c_str(), 0, 1, nullptr, nullptr, 1);
    if (!project) continue;
    // A wave project shown normally or maximised appears by the workspace
    // rule; a virtual project gets its window, placed by the line.
    if (project->pi_Type == PROJECT_WAVE && (wp.showCmd == 1 || wp.showCmd == 3))
      project = ShowByWorkspaceRule(project);
    else if (project->pi_Type == PROJECT_VIP)
      CreateProjectWindow(project);
    // The project may have been replaced by its virtual project above, in which case that window
    // takes the saved placement.
    if (CFrameWnd* frame = GetProjectFrame(project)) ::SetWindowPlacement(frame->m_hWnd, &wp);
    ++acted;
  }
  return acted;
}

std::string StartupFilePath() {
  const std::string folder = GetIniCString("Paths", "SessionDirectory", "");
  return MakePathBuf(folder.c_str(), "STARTUP.VEX");
}

namespace {

// The ten numbers must keep the order in which RestoreWindowState reads them. A window whose
// placement cannot be read adds no line.
void AppendPlacementLine(std::string* text, const std::string& name, HWND window) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!::GetWindowPlacement(window, &wp)) return;
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, " %ld %ld %ld %ld %ld %ld %ld %ld %u %u\n",
                static_cast<long>(wp.ptMinPosition.x), static_cast<long>(wp.ptMinPosition.y),
                static_cast<long>(wp.ptMaxPosition.x), static_cast<long>(wp.ptMaxPosition.y),
                static_cast<long>(wp.rcNormalPosition.left), static_cast<long>(wp.rcNormalPosition.right),
                static_cast<long>(wp.rcNormalPosition.top), static_cast<long>(wp.rcNormalPosition.bottom), wp.flags,
                wp.showCmd);
  *text += name + numbers;
}

}  // namespace

// The main window's line comes first, then wave projects, then virtual projects, and
// RestoreWindowState opens them in that order. The name "MainWindow" is unquoted and is recognised
// there without regard to case.
std::string SessionText() {
  std::string text;
  if (CWnd* main = AfxGetMainWnd()) AppendPlacementLine(&text, "MainWindow", main->m_hWnd);
  if (!g_GlobalInfo) return text;
  for (ListHeader* list : {&g_GlobalInfo->gi_WaveProjects, &g_GlobalInfo->gi_Vips})
    for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p)) {
      CFrameWnd* frame = GetProjectFrame(p);
      const char* file = GetProjectFileName(p);
      // A project never saved has no file to reopen; a name with a quote
      // would end the quoted name early.
      if (!frame || !file || !*file || std::strchr(file, '"')) continue;
      const std::string name = std::string("\"") + file + "\"";
      // ParseSessionLine would refuse a longer name, so no line is written for it.
      if (name.size() > kSessionNameLimit + 2) continue;
      // A project whose file no longer exists on disk is left out as well.
      if (::access(host::ToHostPath(file, host::PathUse::Read).c_str(), F_OK) != 0) continue;
      AppendPlacementLine(&text, name, frame->m_hWnd);
    }
  return text;
}

// Returns 0 when the dialog is cancelled or the file cannot be written. The folder is remembered
// only after a successful write.
int SaveSession() {
  const std::string folder = GetIniCString("Paths", "SessionDirectory", "");
  CFileDialog dialog(FALSE, "vex", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     LoadResString(21354, "Sessions (*.vex)|*.vex|All Files (*.*)|*.*||"));
  const std::string title = "Save Session...";
  // The dialog structure stores bare pointers, so title and folder have to stay alive until
  // DoModal has returned.
  dialog.m_ofn.lpstrTitle = title.c_str();
  dialog.m_ofn.lpstrInitialDir = folder.c_str();
  {
    EnterModalState modal;
    if (dialog.DoModal() != IDOK) return 0;
  }
  const std::string path = dialog.GetPathName().GetString();
  if (!host::WriteFileAtomically(host::ToHostPath(path.c_str(), host::PathUse::Write), SessionText())) {
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, "The file\n%s\ncould not be written.", path.c_str());
    MessageBoxText(text, MB_OK | MB_ICONSTOP);
    return 0;
  }
  std::string chosenFolder;
  SplitPathDirAndName(path.c_str(), &chosenFolder, nullptr);
  WriteIniString("Paths", "SessionDirectory", chosenFolder.c_str());
  return 1;
}

// Returns the number of session lines acted on, so 0 can also mean a readable file without a
// usable line. Unlike in SaveSession, the folder is remembered before the file is tried.
int LoadSession() {
  const std::string folder = GetIniCString("Paths", "SessionDirectory", "");
  CFileDialog dialog(TRUE, "vex", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                     LoadResString(21354, "Sessions (*.vex)|*.vex|All Files (*.*)|*.*||"));
  const std::string title = LoadResString(21355, "Load Session...");
  dialog.m_ofn.lpstrTitle = title.c_str();
  dialog.m_ofn.lpstrInitialDir = folder.c_str();
  {
    EnterModalState modal;
    if (dialog.DoModal() != IDOK) return 0;
  }
  std::string chosenFolder;
  SplitPathDirAndName(dialog.GetPathName(), &chosenFolder, nullptr);
  WriteIniString("Paths", "SessionDirectory", chosenFolder.c_str());
  const std::string path = dialog.GetPathName().GetString();
  char probe[MAX_PATH];
  host::CopyBounded(probe, sizeof probe, path.c_str());
  // The file is opened once with reporting on, because RestoreWindowState returns 0 without a
  // message when it cannot open it.
  HMMIO file = MyMmioOpen(probe, MMIO_READ, 1);
  if (!file) return 0;
  MyMmioClose(file);
  return RestoreWindowState(path.c_str(), 1, 1);
}
