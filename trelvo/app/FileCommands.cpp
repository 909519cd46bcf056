#include "trelvo/app/FileCommands.h"
#include "trelvo/engine/ProjectRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Process.h"
#include "host/user/FileDialogs.h"
#include "host/user/Resources.h"
#include "trelvo/app/DeleteVipDialog.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectInformation.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/dsp/ProjectComment.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/NumberFormat.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/DiskSpace.h"
#include "trelvo/arrange/Navigation.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/SampleMoves.h"
#include "trelvo/arrange/TitleText.h"
#include "trelvo/arrange/UnusedMaterial.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectRenaming.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VipChunks.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/WaveOutput.h"

namespace {

const host::StringEntry kFileCommandStrings[] = {
#include "trelvo/app/strings/FileCommands.inc"
};

void EnsureFileCommandStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    EnsureProgramResources();
    host::RegisterStringTable(nullptr, kFileCommandStrings, sizeof kFileCommandStrings / sizeof kFileCommandStrings[0]);
  });
}

bool IsWaveEditVip(const ProjektInfo* p) { return p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE); }
bool IsHardDiskWave(const ProjektInfo* p) { return p->pi_Type == PROJECT_WAVE && (p->pi_Flags & SI_FILE); }
bool LoadedFromWav(const ProjektInfo* p) { return p->pi_Type == PROJECT_WAVE && (p->pi_Status & PS_LOADED_FROM_WAV); }

// The export format of a hard-disk project's first channel file: its
// extension and the filter of the save dialog.
struct ExportFormat {
  const char* extension;
  UINT filterId;
  const char* filter;
};
ExportFormat FirstChannelFormat(ProjektInfo* p) {
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (si && (si->si_Flags & SI_MP3_SOURCE))
    return {".MP3", 672, "MP3 files (*.mp3)|*.mp3|All Files (*.*)|*.*||"};
  return {".WAV", 21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||"};
}

// The save dialog; false when cancelled.
bool AskSaveName(ProjektInfo* project, const char* startName, char* out) {
  char start[MAX_PATH];
  host::CopyBounded(start, sizeof start, startName);
  std::string filter;
  ProjektInfo* edited = IsWaveEditVip(project) ? GetVipWaveProject(project) : nullptr;
  if (edited) {
    // A wave file edited as objects is saved as a file of its format.
    const ExportFormat f = FirstChannelFormat(edited);
    SampleInfo* si = FirstEntry<SampleInfo>(&edited->pi_Channels);
    const char* own = si && si->si_Extension ? FindExtension(si->si_Extension->sf_Name) : "";
    SetExtension(start, host::EqualNoCase(own, f.extension) ? own : f.extension, 1);
    filter = LoadResString(f.filterId, f.filter);
  } else if (project->pi_Type == PROJECT_VIP) {
    filter = "Virtual Projects (*.vip)|*.vip|All Files (*.*)|*.*||";
  } else if (IsHardDiskWave(project)) {
    const ExportFormat f = FirstChannelFormat(project);
    // The sample file's own extension where it is of that format ("in.wav"
    // stays "in.wav").
    SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
    const char* own = si && si->si_Extension ? FindExtension(si->si_Extension->sf_Name) : "";
    SetExtension(start, host::EqualNoCase(own, f.extension) ? own : f.extension, 1);
    filter = LoadResString(f.filterId, f.filter);
  } else if (LoadedFromWav(project)) {
    filter = LoadResString(21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||");
  } else {
    filter = LoadResString(21263, "RAM-Wave-Projects (*.rap)|*.rap|All Files (*.*)|*.*||");
  }
  // The overwrite question comes after the kind's extension is forced.
  return AskFileName(true, LoadResString(21293, "Project save as..."), filter, project->pi_Folder, start, false, out);
}

void CopyFileOver(const char* from, const char* to) {
  if (!FileExists(from)) return;
  CopyFile(from, to, FALSE);
}

// A typed name keeps its extension when it is the one wanted, in whatever
// letter case it was typed (names differing only in case are different
// files here); without one, or with another, it gets the wanted one.
void KeepOrSetExtension(char* path, const char* extension) {
  if (!host::EqualNoCase(FindExtension(path), extension)) SetExtension(path, extension, 1);
}

// The extension the kind gives a saved name.
void ForceKindExtension(ProjektInfo* project, char* path) {
  if (project->pi_Type == PROJECT_VIP) {
    if (IsWaveEditVip(project)) {
      ProjektInfo* wave = GetVipWaveProject(project);
      KeepOrSetExtension(path, wave ? FirstChannelFormat(wave).extension : ".WAV");
    } else {
      KeepOrSetExtension(path, ".VIP");
    }
  } else if (IsHardDiskWave(project)) {
    // The samples go into the WAV of the name (SaveProjectWithFiles).
    KeepOrSetExtension(path, ".WAV");
  } else if (LoadedFromWav(project)) {
    // Written as a WAV file: a ".RAP" name would hold WAV data.
    KeepOrSetExtension(path, ".WAV");
  } else {
    KeepOrSetExtension(path, ".RAP");
  }
}

bool AskOverwrite(const char* path) {
  char text[MAX_PATH + 100];
  std::snprintf(text, sizeof text, LoadResString(607, "The project\n%s\nalready exist!"), path);
  return TwoReq(text, 333, 21368, nullptr) != 0;
}

void AscPathOf(const char* folder, const char* name, char* out) {
  MakePath(folder, name, out);
  SetExtASC(out, 1);
}

// The 2 GB limit of the float rendering of a VIP: stereo, 4 bytes a value.
constexpr LONG kRenderChannels = 2;
constexpr LONG kRenderBytes = 4;

void ShowRenderTooLong() {
  EnsureFileCommandStrings();
  MessageBoxId(1038, MB_OK | MB_ICONEXCLAMATION);
}

bool RecordingRuns() { return IsRecordFlagSet() != 0; }

FolderOpener gFolderOpener = host::OpenFolderInFileManager;

// Whether the drive of `target` holds a WAV of `frames` stereo frames of
// `bits`: 1 yes, 2 the user chose "Other Directory", 0 "Cancel". A file on
// a CD drive is never written there.
int ExportTargetHasRoom(ProjektInfo* vip, const char* target, LONG frames, LONG bits) {
  if (GetPathDriveType(target) == DRIVE_CDROM) return 2;
  ProjectParams check{};
  check.pp_Kind = PROJECT_WAVE;
  check.pp_Channels = 1;
  check.pp_Sample.sp_Length = frames;
  check.pp_Sample.sp_Bits = bits;
  check.pp_Sample.sp_CreationFlags = SI_FILE | SI_WAV_FILE | SI_STEREO;
  char name[MAX_PATH];
  SplitFolderAndFileName(target, check.pp_Folder, name);
  return CheckDiskSpace(vip, &check, 1, 1);
}

// The VIP's float mix, `length` frames from its start, rendered through a
// play unit without a device, streamed into the integer WAV file.
// `nameBits` is the bit depth the proposed file name carries (0: none).
int ExportRenderedVip(ProjektInfo* vip, LONG bits, const char* path, LONG nameBits, LONG length) {
  char target[MAX_PATH];
  if (path && *path)
    host::CopyBounded(target, sizeof target, path);
  else if (!AskWavExportTarget(vip, nullptr, nameBits, target))
    return 0;
  // Before anything is rendered: room for the file where it goes, or
  // another place the user names.
  for (;;) {
    const int room = ExportTargetHasRoom(vip, target, length, bits);
    if (room == 0) return 0;
    if (room == 1) break;
    if (!AskWavExportTarget(vip, nullptr, nameBits, target)) return 0;
  }
  const int ok = WriteIntegerWavStream(target, vip->pi_Rate, 2, length, bits, [&](const WavFrameWriter& write) {
    if (length == 0) return true;
    MixdownRequest request;
    request.project = vip;
    request.to = length;
    request.floatMix = true;
    request.progressText = kRenderTextExport;
    return RenderProject(request, [&](const RenderBlock& b) { return write(b.mix, b.frames); }) == RENDER_DONE;
  });
  UpdateProjectViews(vip, 0);
  return ok;
}

}  // namespace

void UpdateProjectStatusText(ProjektInfo* project) {
  if (!project) return;
  if (CVex4Doc* doc = FindProjectDocument(project)) {
    const std::string title = DocumentTitleText(project);
    if (doc->GetTitle() != title.c_str()) doc->SetTitle(title.c_str());
  }
  UpdateProjectViews(project, 0);
}

namespace {

// Renders a wave file edited as objects into `path` (its own file when
// null); a failure that the writers did not report is told, with the file.
int SaveWaveEditVipTold(ProjektInfo* vip, const char* path) {
  std::string target = path ? path : "";
  if (target.empty())
    if (ProjektInfo* wave = GetVipWaveProject(vip))
      if (SampleInfo* si = FirstEntry<SampleInfo>(&wave->pi_Channels); si && si->si_Extension)
        target = si->si_Extension->sf_Name;
  CWriteErrorOnce once;
  const int saved = SaveWaveEditVip(vip, path);
  const DWORD why = GetLastError();
  if (!saved && !WriteErrorReported()) {
    const std::string text = "The file\n" + target + "\ncould not be written.\n" + WriteFailureReason(why);
    MessageBoxText(text.c_str(), MB_OK | MB_ICONSTOP);
  }
  return saved;
}

}  // namespace

int SaveProjectInPlace(ProjektInfo* project, int addToRecent) {
  if (!project || (project->pi_Type != PROJECT_WAVE && project->pi_Type != PROJECT_VIP)) return 0;
  int ok = 0;
  if (LoadedFromWav(project)) {
    char path[MAX_PATH];
    host::CopyBounded(path, sizeof path, MakePathBuf(project->pi_Folder, project->pi_Name));
    ok = SaveWaveProjectAsWav(path, project);
  } else if (IsWaveEditVip(project)) {
    ok = project->pi_Changes != 0 ? SaveWaveEditVipTold(project, nullptr) : CommitWaveEditVip(project);
  } else {
    // The writer clears the counter only when everything was written.
    ok = SaveProject(project, 0, 0, 1, 0);
  }
  if (!ok) return 0;
  if (addToRecent)
    if (CWinApp* app = AfxGetApp()) {
      char path[MAX_PATH];
      GetProjectFilePath(project, path);
      app->AddToRecentFileList(path);
    }
  project->pi_Changes = 0;
  UpdateProjectStatusText(project);
  return 1;
}

namespace {

// The objects of open VIPs that play the project go over to its copy just
// written, after the user agreed. The copy stays open only while objects
// play it.
void MoveObjectsToSavedCopy(ProjektInfo* project, const char* wav) {
  bool used = false;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
    if (si->si_Users > 0) used = true;
  if (!used) return;
  ProjektInfo* copy = LoadWaveProject(wav, nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  if (!copy || copy == project) {
    MessageBoxText("Could not open new project", MB_OK);
    return;
  }
  ReplaceObjectSource(project, copy, 0, 1);
  CloseProject(copy);
}

}  // namespace

int SaveProjectWithFiles(ProjektInfo* project, const char* path, int moveObjects, char* written) {
  if (!project || !IsHardDiskWave(project) || !path || !*path) return 0;
  char own[MAX_PATH], named[MAX_PATH], target[MAX_PATH];
  MakePath(project->pi_Folder, project->pi_Name, own);
  SetExtHDP(own, 1);
  host::CopyBounded(named, sizeof named, path);
  for (;;) {
    host::CopyBounded(target, sizeof target, named);
    SetExtHDP(target, 1);
    if (host::EqualNoCase(own, target)) {
      ClearWaveProjectModified(project);
      return 1;
    }
    // The copy needs room on the new name's drive; "Other Directory" lets
    // the user name another place, which is checked again.
    const ULONGLONG needed = GetProjectDiskSize(project), free = GetFreeDiskSpace(target);
    if (free >= needed + 1000) break;
    char freeText[64], needText[64], format[kResStringSize];
    FormatSampleCount64(static_cast<LONGLONG>(free), freeText);
    FormatSampleCount64(static_cast<LONGLONG>(needed), needText);
    const std::string text = host::Format(WithMountPointDrive(LoadResString(21407, format, sizeof format)).c_str(),
                                          MountPointOf(target).c_str(), freeText, needText);
    if (!TwoReq(text.c_str(), 120, 21368, nullptr)) return 0;
    char folder[MAX_PATH], name[MAX_PATH], chosen[MAX_PATH];
    SplitFolderAndFileName(target, folder, name);
    if (!AskFileName(true, LoadResString(21271, "Choose name for Wave Project..."),
                     "HD-Wave-Projects (*.hdp)|*.hdp;*.hmp|All Files (*.*)|*.*||", folder, name, false, chosen))
      return 0;
    host::CopyBounded(named, sizeof named, chosen);
  }
  // The samples go into a WAV file of the new name (a ".wav" typed keeps
  // its letter case); a compressed source is written out decoded, as there
  // is no encoder here.
  char wav[MAX_PATH];
  host::CopyBounded(wav, sizeof wav, named);
  KeepOrSetExtension(wav, ".WAV");
  // The project's own sample file is open and read while the new one is
  // written: it is never the file replaced.
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
    if (si->si_Extension && host::EqualNoCase(si->si_Extension->sf_Name, wav)) return 0;
  if (!SaveWaveProjectAsWav(wav, project)) return 0;
  char oldAsc[MAX_PATH], newAsc[MAX_PATH];
  AscPathOf(project->pi_Folder, project->pi_Name, oldAsc);
  host::CopyBounded(newAsc, sizeof newAsc, target);
  SetExtASC(newAsc, 1);
  CopyFileOver(oldAsc, newAsc);
  if (moveObjects) MoveObjectsToSavedCopy(project, wav);
  if (written) host::CopyBounded(written, MAX_PATH, wav);
  return 1;
}

int SaveWaveEditVip(ProjektInfo* vip, const char* newPath) {
  if (!vip || !GetVipWaveProject(vip)) return 0;
  // The arrangement is rendered into the wave file (or the new one), which
  // the VIP then stands for.
  return SaveVipIntoWaveProject(vip, newPath && *newPath ? newPath : nullptr, 0);
}

int CommitWaveEditVip(ProjektInfo* vip) {
  ProjektInfo* wave = vip ? GetVipWaveProject(vip) : nullptr;
  if (!wave) return 0;
  // The samples stay; the file gets the VIP's markers and ranges.
  return WriteBackVipMarkers(vip);
}

namespace {

// "Save as" goes on with the file just written, as its user expects: the
// saved copy opens in the old window's place with its range and time unit,
// and the old project closes as its window's close would (one that virtual
// projects still play stays open without its window).
void FollowSavedCopy(ProjektInfo* project, const char* wav, int addToRecent) {
  CFrameWnd* frame = GetProjectFrame(project);
  if (!frame) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  const bool placed = ::GetWindowPlacement(frame->m_hWnd, &placement) != FALSE;
  const LONG timeFormat = project->pi_TimeFormat;
  const RangeInfo range = project->pi_RangeInfo;
  if (IsPlaying() && GetActiveProject() == project) StopPlayback(1);
  if (placed) SetPendingFrameRect(placement.rcNormalPosition);
  ProjektInfo* copy = OpenMediaFile(wav, 1, 1, nullptr, nullptr, 0);
  SetPendingFrameRect(RECT{-1, -1, -1, -1});
  if (!copy || copy == project) return;
  copy->pi_TimeFormat = timeFormat;
  copy->pi_RangeInfo.ri_Left = std::clamp<LONG>(range.ri_Left, 0, copy->pi_Length);
  copy->pi_RangeInfo.ri_Right = std::clamp<LONG>(range.ri_Right, 0, copy->pi_Length);
  CloseProject(project);
  UpdateProjectStatusText(copy);
  if (addToRecent)
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(wav);
}

}  // namespace

int SaveProjectAs(ProjektInfo* project, LONG, int addToRecent, const char* presetName) {
  EnsureFileCommandStrings();
  if (!project || (project->pi_Type != PROJECT_WAVE && project->pi_Type != PROJECT_VIP)) return 0;
  if (IsWaveEditVip(project) && !GetVipWaveProject(project)) return 0;
  char path[MAX_PATH];
  if (!AskSaveName(project, presetName && *presetName ? presetName : project->pi_Name, path)) return 0;
  ForceKindExtension(project, path);
  // A hard-disk project's name is that of its sample file; its project file
  // of the same name beside it is not replaced unasked either.
  char companion[MAX_PATH];
  host::CopyBounded(companion, sizeof companion, path);
  if (IsHardDiskWave(project)) SetExtHDP(companion, 1);
  if (FileExists(path) && !AskOverwrite(path)) return 0;
  if (!host::EqualNoCase(companion, path) && FileExists(companion) && !AskOverwrite(companion)) return 0;

  if (IsWaveEditVip(project)) {
    const int saved = SaveWaveEditVipTold(project, path);
    // The VIP now stands for the new file: its window names it.
    UpdateProjectStatusText(project);
    return saved;
  }
  if (IsHardDiskWave(project)) {
    char written[MAX_PATH] = "";
    if (!SaveProjectWithFiles(project, path, 1, written)) return 0;
    if (written[0]) FollowSavedCopy(project, written, addToRecent);
    return 1;
  }

  char newFolder[MAX_PATH], newName[MAX_PATH];
  SplitFolderAndFileName(path, newFolder, newName);
  char oldAsc[MAX_PATH], newAsc[MAX_PATH];
  AscPathOf(project->pi_Folder, project->pi_Name, oldAsc);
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
    UpdateProjectStatusText(project);
    return 0;
  }
  CopyFileOver(oldAsc, newAsc);
  RedrawVipsUsingProject(project, 1);
  UpdateProjectStatusText(project);
  return 1;
}

int MoveProjectAs(ProjektInfo* project) {
  EnsureFileCommandStrings();
  if (!IsHardDiskWave(project)) return SaveProjectAs(project, 0, 1, nullptr);
  char path[MAX_PATH];
  if (!AskSaveName(project, project->pi_Name, path)) return 0;
  ForceKindExtension(project, path);
  char companion[MAX_PATH];
  host::CopyBounded(companion, sizeof companion, path);
  SetExtHDP(companion, 1);
  if (FileExists(path) && !AskOverwrite(path)) return 0;
  if (!host::EqualNoCase(companion, path) && FileExists(companion) && !AskOverwrite(companion)) return 0;
  if (!MoveProjectToCopies(project, path)) {
    MessageBoxText(host::Format("Could not save the project as\n%s", path).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (CWinApp* app = AfxGetApp()) {
    char saved[MAX_PATH];
    GetProjectFilePath(project, saved);
    app->AddToRecentFileList(saved);
  }
  UpdateProjectStatusText(project);
  return 1;
}

namespace {

// The fixed columns of an object line's quoted texts and fade-out numbers.
void PadTo(std::string& line, size_t column) {
  if (line.size() < column) line.append(column - line.size(), ' ');
  else line += ' ';
}

std::string EdlObjectLine(LONG source, LONG track, const PlayListEntry* o) {
  const double gain = o->ple_Volume > 0 ? 20.0 * std::log10(o->ple_Volume / 65535.0) : -96.0;
  const bool muted = (o->ple_Flags & 0x200080) == 0x200080;
  char head[160];
  std::snprintf(head, sizeof head, "%ld %ld %ld 0 %ld %ld %.4f %d %d %ld %d", static_cast<long>(source),
                static_cast<long>(track), static_cast<long>(o->ple_StartZeit), static_cast<long>(o->ple_SourceStart),
                static_cast<long>(o->ple_SourceStart + (o->ple_EndZeit - o->ple_StartZeit)), gain, muted ? 1 : 0,
                (o->ple_Flags & 0x4) ? 1 : 0, static_cast<long>(o->ple_FadeInLength), o->ple_FadeInShape);
  std::string line = head;
  PadTo(line, 96);
  line += (o->ple_Flags & 0x2000000) ? "\"*default2\"" : "\"*default\"";
  PadTo(line, 129);
  std::snprintf(head, sizeof head, "%ld %d", static_cast<long>(o->ple_FadeOutLength), o->ple_FadeOutShape);
  line += head;
  PadTo(line, 148);
  line += (o->ple_Flags & 0x4000000) ? "\"*default2\"" : "\"*default\"";
  PadTo(line, 181);
  // A quote would end the name early: it becomes an apostrophe.
  std::string name = o->ple_Name;
  for (char& c : name)
    if (c == '"' || c == '\r' || c == '\n') c = '\'';
  line += "\"" + name + "\"";
  return line;
}

}  // namespace

int ExportVipAsEdl(ProjektInfo* vip, const char* path) {
  EnsureFileCommandStrings();
  if (!vip || vip->pi_Type != PROJECT_VIP || IsWaveEditVip(vip)) return 0;
  char target[MAX_PATH];
  if (path && *path) {
    host::CopyBounded(target, sizeof target, path);
  } else {
    char start[MAX_PATH];
    host::CopyBounded(start, sizeof start, vip->pi_Name);
    SetExtEDL(start, 1);
    if (!AskFileName(true, "Save EDL...", LoadResString(351, "EDL Files  (*.edl)|*.edl|All Files (*.*)|*.*||"),
                     vip->pi_Folder, start, false, target))
      return 0;
    SetExtEDL(target, 0);
    if (FileExists(target) && !AskOverwrite(target)) return 0;
  }
  // The sources in the order of their first object; numbered from 1.
  std::vector<ProjektInfo*> sources;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_PI && o->ple_PI->pi_Type == PROJECT_WAVE &&
          std::find(sources.begin(), sources.end(), o->ple_PI) == sources.end())
        sources.push_back(o->ple_PI);
  std::string text = "QUIB EDL File Format Version 1.30\r\n";
  text += "Sample Rate: " + std::to_string(vip->pi_Rate) + "\r\n";
  text += "Source Table Entries: " + std::to_string(sources.size()) + "\r\n";
  for (size_t i = 0; i < sources.size(); ++i) {
    // A WAV file the project reads is the source itself; else its project file.
    char file[MAX_PATH];
    GetProjectFilePath(sources[i], file);
    SampleInfo* first = FirstEntry<SampleInfo>(&sources[i]->pi_Channels);
    const char* own = first && first->si_Extension ? first->si_Extension->sf_Name : "";
    const size_t n = std::strlen(own);
    if (n > 4 && host::EqualNoCase(own + n - 4, ".wav")) host::CopyBounded(file, sizeof file, own);
    text += "   " + std::to_string(i + 1) + " \"" + file + "\"\r\n";
  }
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t)) {
    ++index;
    std::string name = t->si_Name;
    for (char& c : name)
      if (c == '"') c = '\'';
    text += "Track " + std::to_string(index) + ": \"" + name + "\" Solo " + ((t->si_TrackFlags & 0x4) ? "1" : "0") +
            " Mute " + ((t->si_TrackFlags & 0x1) ? "1" : "0") + "\r\n";
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      const auto at = std::find(sources.begin(), sources.end(), o->ple_PI);
      if (at == sources.end()) continue;  // MIDI and other objects have no source file
      text += EdlObjectLine(static_cast<LONG>(at - sources.begin()) + 1, index, o) + "\r\n";
    }
  }
  return WriteFileReplacing(target, 1, [&](HMMIO file, const char*) {
    return mmioWrite(file, text.data(), static_cast<LONG>(text.size())) == static_cast<LONG>(text.size()) ? 1 : 0;
  });
}

int SaveObjectFile(ProjektInfo* vip, const char* path) {
  EnsureFileCommandStrings();
  if (!vip || vip->pi_Type != PROJECT_VIP || !FindFirstSelectedObject(vip)) return 0;
  char target[MAX_PATH];
  if (path && *path) {
    host::CopyBounded(target, sizeof target, path);
  } else {
    char start[MAX_PATH];
    host::CopyBounded(start, sizeof start, vip->pi_Name);
    SetExtOBJ(start, 1);
    if (!AskFileName(true, "Save Object...",
                     LoadResString(350, "Object Files  (*.obj)|*.obj|All Files (*.*)|*.*||"), vip->pi_Folder, start,
                     false, target))
      return 0;
    SetExtOBJ(target, 0);
    if (FileExists(target) && !AskOverwrite(target)) return 0;
  }
  return WriteFileReplacing(target, 1, [&](HMMIO file, const char* name) {
    RiffWriter out(file, name, 1);
    if (!out.BeginForm(MakeFourcc("QUIB"))) return 0;
    const BYTE none[4] = {};
    if (!out.Chunk(MakeFourcc("SOBJ"), none, sizeof none) || !WriteFileList(vip, out)) return 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if ((o->ple_Flags & OF_SELECTED) && !WriteObject(vip, out, t, o)) return 0;
    return out.End() && out.Ok() ? 1 : 0;
  });
}

void GetTemplateFolder(char* out) {
  EnsureFileCommandStrings();
  char exe[MAX_PATH];
  exe[0] = '\0';
  GetModuleFileName(nullptr, exe, sizeof exe);
  char folder[MAX_PATH], name[MAX_PATH];
  SplitFolderAndFileName(exe, folder, name);
  const bool backslash = std::string(folder).find('\\') != std::string::npos;
  std::snprintf(out, MAX_PATH, "%s%s%s", folder, LoadResString(1079, "BaseProjects"), backslash ? "\\" : "/");
}

namespace {

// A RAM wave project of the span's samples of every channel record, with
// the span's markers and ranges; null when it could not be made.
ProjektInfo* RangeCopyProject(ProjektInfo* wave, LONG a, LONG b) {
  SampleInfo* first = FirstEntry<SampleInfo>(&wave->pi_Channels);
  if (!first) return nullptr;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = wave->pi_Mode;
  params.pp_Rate = wave->pi_Rate;
  params.pp_Tempo = wave->pi_Tempo;
  params.pp_Resolution = wave->pi_Resolution;
  params.pp_Sample.sp_Length = b - a;
  params.pp_Sample.sp_Bits = first->si_Bits;
  params.pp_Sample.sp_CreationFlags =
      (first->si_Flags & (SI_ONE_CHANNEL | SI_STEREO | SI_MONO | SI_LEFT | SI_RIGHT)) | SI_RAM;
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, wave->pi_Name);
  *const_cast<char*>(FindExtension(name)) = '\0';
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, std::string(name) + " copy");
  ProjektInfo* copy = CreateProjekt(&params);
  if (!copy) return nullptr;
  copy->pi_Options |= PO_NO_WINDOW;
  bool ok = true;
  SampleInfo* to = FirstEntry<SampleInfo>(&copy->pi_Channels);
  for (SampleInfo* from = first; ok && from && to; from = NextEntry(from), to = NextEntry(to)) {
    const LONGLONG k = from->si_Channels > 1 ? from->si_Channels : 1;
    ok = CopySampleData(from, to, a * k, 0, static_cast<LONGLONG>(b - a) * k, 21371, 1) != 0;
  }
  if (!ok) {
    CloseAndDeleteProject(copy);
    return nullptr;
  }
  copy->pi_Length = b - a;
  CopyMarkers(wave, copy, a, b);
  CopyRanges(wave, copy, a, b);
  return copy;
}

}  // namespace

ProjektInfo* CopyRangeAs(ProjektInfo* project, const char* path) {
  EnsureFileCommandStrings();
  if (!project) return nullptr;
  ProjektInfo* wave = project;
  LONG a = std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
  LONG b = std::max(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
  if (a == b) {
    MsgNoRangeMarked();
    return nullptr;
  }
  if (IsWaveEditVip(project)) {
    // The range in the wave file that the VIP plays there.
    if (!PrepareVipRangeForEdit(project, 0, &wave, &a, &b, nullptr, -1, -1) || !wave) return nullptr;
  } else if (project->pi_Type != PROJECT_WAVE) {
    return nullptr;
  }
  a = std::max<LONG>(a, 0);
  b = std::min(b, wave->pi_Length);
  if (b <= a) return nullptr;
  char target[MAX_PATH];
  if (path) {
    host::CopyBounded(target, sizeof target, path);
  } else {
    char start[MAX_PATH];
    host::CopyBounded(start, sizeof start, wave->pi_Name);
    *const_cast<char*>(FindExtension(start)) = '\0';
    host::CopyBounded(start, sizeof start, std::string(start) + "_copy.wav");
    if (!AskFileName(true, "Copy as...", LoadResString(21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||"),
                     wave->pi_Folder, start, false, target))
      return nullptr;
    KeepOrSetExtension(target, ".WAV");
    if (FileExists(target) && !AskOverwrite(target)) return nullptr;
  }
  ProjektInfo* copy = RangeCopyProject(wave, a, b);
  if (!copy) return nullptr;
  const int written = SaveWaveProjectAsWav(target, copy);
  CloseAndDeleteProject(copy);
  if (!written) return nullptr;
  ProjektInfo* opened = OpenMediaFile(target, 1, 1, nullptr, nullptr, 0);
  if (opened)
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(target);
  return opened;
}

int SaveProjectAsTemplate(ProjektInfo* vip) {
  if (!vip || vip->pi_Type != PROJECT_VIP || IsWaveEditVip(vip)) return 0;
  char folder[MAX_PATH];
  GetTemplateFolder(folder);
  CreateDirectoryPath(folder);
  // The dialog opens in the template folder; a cancelled dialog leaves the
  // project there.
  host::CopyBounded(vip->pi_Folder, sizeof vip->pi_Folder, folder);
  return SaveProjectAs(vip, 0, 0, nullptr);
}

bool VipRenderFits(LONGLONG frames) { return WavDataFits(frames, kRenderChannels, kRenderBytes); }

LONG VipRenderFrames(LONGLONG frames, LONG bytesPerSample) {
  if (frames <= 0 || bytesPerSample <= 0) return 0;
  const LONGLONG most = kMaxWavDataBytes / (static_cast<LONGLONG>(kRenderChannels) * bytesPerSample);
  return static_cast<LONG>(std::min(frames, most));
}

LONGLONG VipMixdownFrames(ProjektInfo* vip) {
  if (!vip) return 0;
  const LONG last = GetLastObjectEnd(vip, LOE_SKIP_SILENT);
  const LONGLONG end = last > 0 ? last : vip->pi_Length;
  if (end <= 0) return 0;
  return end + std::max<LONG>(g_Settings.StudioBuffer, 0);
}

namespace {

// The VIP's mix from its start (VipMixdownFrames), as long as a rendering
// of `bytesPerSample` values allows: a longer one is cut there, after
// message 1038 says so.
int ExportVipCut(ProjektInfo* vip, LONG bits, const char* path, LONG nameBits, LONG bytesPerSample) {
  const LONGLONG length = VipMixdownFrames(vip);
  const LONG frames = VipRenderFrames(length, bytesPerSample);
  if (frames < length) ShowRenderTooLong();
  return ExportRenderedVip(vip, bits, path, nameBits, frames);
}

}  // namespace

int ExportFloatProjectAsInteger(ProjektInfo* project, LONG bits, const char* path) {
  EnsureFileCommandStrings();
  if (!project) return 0;
  if (project->pi_Type == PROJECT_VIP) {
    return ExportVipCut(project, bits, path, bits, kRenderBytes);
  }
  return ExportIntegerWav(project, bits, nullptr, path);
}

int ExportProjectAsWave(ProjektInfo* project, const char* path) {
  EnsureFileCommandStrings();
  if (!project) return 0;
  if (project->pi_Type == PROJECT_VIP) {
    return ExportVipCut(project, 16, path, 0, 2);
  }
  if (project->pi_Type != PROJECT_WAVE) return 0;
  char target[MAX_PATH];
  if (path && *path)
    host::CopyBounded(target, sizeof target, path);
  else if (!AskWavExportTarget(project, nullptr, 0, target))
    return 0;
  return SaveWaveProjectAsWav(target, project);
}

int LaunchExternalEditor(ProjektInfo* project, const char* programPath, int number) {
  if (!project || !IsHardDiskWave(project) || project->pi_Mode != 1) return 0;
  SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!si || si->si_Channels > 2 || !si->si_Extension) return 0;
  char file[MAX_PATH];
  host::CopyBounded(file, sizeof file, GetProjectFileName(project));
  // The user confirms (or picks) the program.
  char folder[MAX_PATH] = "", name[MAX_PATH] = "";
  if (programPath && *programPath) SplitFolderAndFileName(programPath, folder, name);
  char title[64];
  std::snprintf(title, sizeof title, "Start External Program %d", number);
  char program[MAX_PATH];
  if (!AskFileName(false, title, "All Files (*.*)|*.*||", folder, name, false, program)) return 0;
  // The program gets the file to itself: the project closes first (a close
  // the user refuses starts nothing).
  char projectFile[MAX_PATH];
  GetProjectFilePath(project, projectFile);
  CloseProject(project);
  if (IsValidWaveProject(project)) return 0;
  // The program may change the samples: the overview files and the project
  // file go, so that the file is opened fresh afterwards.
  if (FileExists(projectFile)) DeleteHardDiskCompanions(projectFile);
  return host::StartProgram(program, {file}) ? 1 : 0;
}

void SetFolderOpener(FolderOpener opener) { gFolderOpener = opener ? opener : host::OpenFolderInFileManager; }

bool OpenProjectFolder(UINT id) {
  char folder[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, id == ID_OPEN_HD_FOLDER ? g_Settings.HDDirectory : g_Settings.RamDirectory);
  if (!folder[0]) return false;
  AppendBackslash(folder);
  return gFolderOpener(folder);
}

bool IsFileCommand(UINT id) {
  switch (id) {
    case ID_SAVE_PROJECT:
    case ID_SAVE_PROJECT_AS:
    case ID_SAVE_PROJECT_AS_KEY:
    case ID_SAVE_AS_TEMPLATE:
    case ID_RENAME_PROJECT:
    case ID_SAVE_OBJECT_FILE:
    case ID_LOAD_OBJECT_FILE:
    case ID_EXPORT_WAVE:
    case ID_SAVE_VIP_IN_FOLDER:
    case ID_EXPORT_FLOAT_16:
    case ID_EXPORT_FLOAT_20:
    case ID_EXPORT_FLOAT_24:
    case ID_INTERNET_CONNECTION:
    case ID_EXTERNAL_PROGRAM_1:
    case ID_EXTERNAL_PROGRAM_2:
    case ID_OPEN_HD_FOLDER:
    case ID_OPEN_RAM_FOLDER:
    case ID_CLOSE_PROJECT:
    case ID_EXPORT_EDL:
    case ID_PROJECT_INFORMATION:
    case ID_TEXT_COMMENTS:
    case ID_COPY_AS:
    case ID_DELETE_VIP: return true;
    default: return false;
  }
}

bool FileCommand(ProjektInfo* project, UINT id) {
  switch (id) {
    case ID_SAVE_PROJECT:
      if (project) SaveProjectInPlace(project, 1);
      return true;
    case ID_SAVE_PROJECT_AS:
    case ID_SAVE_PROJECT_AS_KEY: SaveProjectAs(project, 0, 1, nullptr); return true;
    case ID_SAVE_AS_TEMPLATE: SaveProjectAsTemplate(project); return true;
    case ID_RENAME_PROJECT:
      if (project && RenameProjectCommand(project)) UpdateProjectStatusText(project);
      return true;
    case ID_SAVE_OBJECT_FILE: SaveObjectFile(project, nullptr); return true;
    case ID_LOAD_OBJECT_FILE:
      if (project && project->pi_Type == PROJECT_VIP) LoadObjectFile(project);
      return true;
    case ID_EXPORT_WAVE: ExportProjectAsWave(project, nullptr); return true;
    case ID_SAVE_VIP_IN_FOLDER:
      if (project && project->pi_Type == PROJECT_VIP && !IsWaveEditVip(project)) SaveVipToFolderCommand(project);
      return true;
    case ID_EXPORT_FLOAT_16:
    case ID_EXPORT_FLOAT_20:
    case ID_EXPORT_FLOAT_24: {
      static const LONG kBits[] = {16, 20, 24};
      ExportFloatProjectAsInteger(project, kBits[id - ID_EXPORT_FLOAT_16], nullptr);
      return true;
    }
    // Without a dial-up library there is no connection to make or end.
    case ID_INTERNET_CONNECTION: return true;
    case ID_EXTERNAL_PROGRAM_1: LaunchExternalEditor(project, g_Settings.ExternalProgramName1, 1); return true;
    case ID_EXTERNAL_PROGRAM_2: LaunchExternalEditor(project, g_Settings.ExternalProgramName2, 2); return true;
    case ID_OPEN_HD_FOLDER:
    case ID_OPEN_RAM_FOLDER: OpenProjectFolder(id); return true;
    // The window's close request asks the close questions; the document
    // may be gone afterwards.
    case ID_CLOSE_PROJECT: CloseProject(project); return true;
    case ID_EXPORT_EDL: ExportVipAsEdl(project, nullptr); return true;
    case ID_PROJECT_INFORMATION:
      if (project && RunProjectInformation(project) == IDOK) UpdateProjectStatusText(project);
      return true;
    case ID_TEXT_COMMENTS:
      if (project) RunProjectComment(project);
      return true;
    case ID_DELETE_VIP: {
      const EnterModalState modal;
      DeleteVipDialog(project);
      return true;
    }
    case ID_COPY_AS: CopyRangeAs(project); return true;
    default: return false;
  }
}

bool UpdateFileCommand(ProjektInfo* project, CCmdUI* ui) {
  if (!ui) return false;
  const bool vip = project && project->pi_Type == PROJECT_VIP;
  switch (ui->m_nID) {
    case ID_SAVE_PROJECT_AS:
    case ID_PROJECT_INFORMATION:
    case ID_TEXT_COMMENTS:
    case ID_OPEN_HD_FOLDER:
    case ID_OPEN_RAM_FOLDER: ui->Enable(TRUE); return true;
    case ID_EXTERNAL_PROGRAM_1:
    case ID_EXTERNAL_PROGRAM_2: EnableForWaveData(project, ui, 0); return true;
    case ID_SAVE_AS_TEMPLATE:
    case ID_EXPORT_EDL: ui->Enable(vip && !IsWaveEditVip(project)); return true;
    case ID_SAVE_OBJECT_FILE: ui->Enable(vip && FindFirstSelectedObject(project) != nullptr); return true;
    // Objects are read into a virtual project only: for a wave project the
    // command could do nothing.
    case ID_LOAD_OBJECT_FILE: ui->Enable(vip); return true;
    case ID_INTERNET_CONNECTION: ui->Enable(FALSE); return true;
    case ID_COPY_AS:
      if (EnablingRulesOn()) ui->Enable(project && (project->pi_Type == PROJECT_WAVE || IsWaveEditVip(project)));
      return true;
    case ID_RENAME_PROJECT: EnableUnlessReadOnly(project, ui); return true;
    case ID_SAVE_VIP_IN_FOLDER:
      if (RecordingRuns())
        ui->Enable(FALSE);
      else
        EnableForVip(project, ui, 1);
      return true;
    case ID_EXPORT_WAVE:
      if (RecordingRuns()) {
        ui->Enable(FALSE);
      } else if (vip) {
        ui->Enable(TRUE);
      } else {
        EnableForWaveLength(project, ui, 0);
      }
      return true;
    case ID_EXPORT_FLOAT_16:
    case ID_EXPORT_FLOAT_20:
    case ID_EXPORT_FLOAT_24: {
      if (RecordingRuns()) return false;  // the main frame refuses them then
      if (vip) {
        ui->Enable(TRUE);
      } else if (EnablingRulesOn()) {
        SampleInfo* si = project ? FirstEntry<SampleInfo>(&project->pi_Channels) : nullptr;
        ui->Enable(project && project->pi_Type == PROJECT_WAVE && project->pi_Length > 0 && si &&
                   si->si_BytesPerSample == 4);
      }
      return true;
    }
    default: return false;
  }
}
