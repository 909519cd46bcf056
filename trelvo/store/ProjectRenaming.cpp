/*
 * Renames, copies, links, splits and converts open projects while keeping the records in memory in
 * step with their files on disk. Helpers build the present and the future path of each channel
 * file, checks run over the same paths before files move, and MoveChannelFile closes, renames and
 * reopens a file. The present paths partly come from pi_Name and pi_Folder, so these change only
 * after the files have moved. Operations over several files remember finished steps and take them
 * back on failure. Saving a VIP into a folder asks its questions first, then writes the wave
 * projects, and the VIP last.
 */
#include "trelvo/store/ProjectRenaming.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/media/MediaReaders.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ChannelMix.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"

namespace {

// String resource numbers for messages, dialog titles, filters and button labels; they have to
// agree with the program's string table.
enum : UINT {
  kTextOverwrite = 333,
  kTextWaveRenameClash = 334,
  kTextVipRenameClash = 335,
  kTextClashRemains = 336,
  kTextNewFileName = 604,
  kTextMergeToStereo = 634,
  kTextRenameProject = 21238,
  kTextWrongTrackCount = 21239,
  kTextHdFilter = 21262,
  kTextRamFilter = 21263,
  kTextLinkItself = 21287,
  kTextLinkVirtual = 21288,
  kTextLinkRamWithHd = 21289,
  kTextLinkBits = 21290,
  kTextProjectSaveAs = 21293,
  kTextWaveFilter = 21265,
  kTextInUse = 21334,
  kTextCancel = 21368,
  kTextLinkStereo = 21401,
  kTextLinkQuestion = 21414,
  kTextLinkButton = 21415,
};


// Tests the record pointer as well as the flag, because callers go straight on through
// si_Extension. Null is allowed, so a channel without an overview record can be passed as it is. A
// file-stored overview is itself a SampleInfo and passes the same test.
bool IsFileStored(const SampleInfo* si) { return si && (si->si_Flags & SI_FILE) && si->si_Extension; }

// The project file's extension by kind.
void ProjectFilePathFor(const ProjektInfo* project, const char* path, char* out) {
  // RenameProjectCommand passes one buffer as both `path` and `out`, so `path` must not be needed
  // after this copy.
  host::CopyBounded(out, MAX_PATH, path);
  if (project->pi_Type == PROJECT_WAVE)
    SetExtByKind(out, static_cast<LONG>(project->pi_Flags));
  else
    SetExtVIP(out, 1);
}

// The file of kind `kind` of channel `index` now, and under `newPath`.
void CurrentChannelFile(ProjektInfo* project, SampleInfo* si, LONG index, LONG kind, char* out) {
  // For the sample kind the caller must have checked IsFileStored, as the name is read from the
  // file record. An overview that is not file-stored has no record of its name: it is built from
  // the project's present folder and name, so those must still be the old ones here.
  if (kind == CHANNEL_SAMPLE_FILE)
    host::CopyBounded(out, MAX_PATH, si->si_Extension->sf_Name);
  else if (IsFileStored(si->si_Overview))
    host::CopyBounded(out, MAX_PATH, si->si_Overview->si_Extension->sf_Name);
  else
    MakeOverviewFileName(project->pi_Folder, project->pi_Name, index, out, project->pi_Flags);
}

void ChannelFileFromPath(ProjektInfo* project, SampleInfo* si, LONG index, const char* newPath, LONG kind,
                         LONG channelCount, char* out) {
  // An overview name has no use for the number of channels; a sample name below depends on it, so
  // the caller passes the count the project will have under the new name.
  if (kind == CHANNEL_OVERVIEW_FILE) {
    MakeOverviewFileNameFromPath(newPath, index, out, project ? project->pi_Flags : 0);
    return;
  }
  // A channel without an open project is named by its own flags instead.
  const DWORD flags = project ? project->pi_Flags : si->si_Flags;
  MakeSampleFileNameFromPath(newPath, index, out, flags, channelCount);
  // A compressed source keeps its own extension.
  if (si->si_Extension && si->si_Extension->sf_Reader) SetExtension(out, FindExtension(si->si_Extension->sf_Name), 1);
}

void ChannelFileFromName(ProjektInfo* project, SampleInfo* si, LONG index, const char* newName, LONG kind, char* out) {
  // Unlike ChannelFileFromPath, the target stays in the project's present folder, and the channel
  // count is the project's present one.
  if (kind == CHANNEL_OVERVIEW_FILE) {
    MakeOverviewFileName(project->pi_Folder, newName, index, out, project->pi_Flags);
    return;
  }
  MakeSampleFileName(project->pi_Folder, newName, index, out, project->pi_Flags, project->pi_Mode, nullptr, nullptr);
  if (si->si_Extension && si->si_Extension->sf_Reader) SetExtension(out, FindExtension(si->si_Extension->sf_Name), 1);
}

void ReopenChannelFile(SampleInfo* si) {
  SampleFileRecord* rec = si->si_Extension;
  // A read-only track must not ask for write access, or its file could fail to open.
  const DWORD mode = (si->si_TrackFlags & TF_READ_ONLY) ? MMIO_READ : MMIO_READWRITE;
  rec->sf_Handle = MyMmioOpen(rec->sf_Name, mode, 1);
  // The first part is the main file itself and shares its handle. Both fields have to change
  // together, or part access would go on with a closed handle.
  if (rec->sf_PartCount > 0) rec->sf_Parts[0].pt_Handle = rec->sf_Handle;
}

// Moves one channel file from `from` to `to`; a sample file is closed for
// the move and reopened under whichever name it then has.
int MoveChannelFile(SampleInfo* si, LONG kind, const char* from, const char* to) {
  if (kind == CHANNEL_OVERVIEW_FILE) {
    // A file-stored overview is a channel of its own, open on the file.
    if (IsFileStored(si->si_Overview)) return MoveChannelFile(si->si_Overview, CHANNEL_SAMPLE_FILE, from, to);
    return RenameFile(from, to, 0, nullptr) != 0;
  }
  if (!IsFileStored(si)) return 0;
  // Held from the closing of the file to its reopening, since the record has no usable handle in
  // between.
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  SampleFileRecord* rec = si->si_Extension;
  // The cache lets go of the channel while the handle is still open.
  ReleaseProjectCache(si);
  // A copy of its own, because the way back needs the old name after sf_Name has been overwritten,
  // even if `from` should point into the record.
  char oldName[MAX_PATH];
  host::CopyBounded(oldName, sizeof oldName, from);
  MyMmioClose(rec->sf_Handle);
  rec->sf_Handle = nullptr;
  if (rec->sf_PartCount > 0) rec->sf_Parts[0].pt_Handle = nullptr;
  // A compressed source lets go of its file too and is opened again on it.
  const bool decoded = rec->sf_Reader != nullptr;
  // The decoder has to be gone before the rename, because a file that is still held open may
  // refuse it. Clearing the pointer leaves the record without a reader until ReopenProjectReader
  // runs.
  if (decoded) {
    delete rec->sf_Reader;
    rec->sf_Reader = nullptr;
  }
  if (RenameFile(from, to, 0, nullptr) == 0) {
    ReopenChannelFile(si);
    if (decoded) ReopenProjectReader(nullptr, si, rec, 0);
    return 0;
  }
  // The new name goes in first, because ReopenChannelFile opens whatever sf_Name says.
  host::CopyBounded(rec->sf_Name, sizeof rec->sf_Name, to);
  ReopenChannelFile(si);
  if (decoded) ReopenProjectReader(nullptr, si, rec, 0);
  // Only a table with more than one part has further files, since part 0 is the main file moved
  // above. With 3 parts, two more files follow.
  if (rec->sf_PartCount > 1 && !RenamePartFiles(si, oldName, to)) {
    // Back to the old name: the main file and whatever parts moved.
    MyMmioClose(rec->sf_Handle);
    rec->sf_Handle = nullptr;
    RenameFile(to, oldName, 0, nullptr);
    host::CopyBounded(rec->sf_Name, sizeof rec->sf_Name, oldName);
    ReopenChannelFile(si);
    RenamePartFiles(si, to, oldName);
    return 0;
  }
  return rec->sf_Handle != nullptr;
}

// The moves done so far, to be undone when a later one fails.
struct DoneMove {
  // One finished move with both names, so that it can be run again with the names exchanged.
  SampleInfo* si;
  LONG kind;
  std::string from, to;
};

// Goes backwards, because a later move may have taken a name that an earlier one set free: if A
// moved to B and then C to A, A must be cleared before B can return to it. Results are not looked
// at; each move is tried in turn.
void UndoMoves(std::vector<DoneMove>& done) {
  for (auto it = done.rbegin(); it != done.rend(); ++it)
    MoveChannelFile(it->si, it->kind, it->to.c_str(), it->from.c_str());
  done.clear();
}

// Asks about a clash (`clashText`: 334 or 335); with "Overwrite" the check
// runs again deleting the clashing files. 1 when the names are free.
template <typename Check>
int ResolveClash(UINT clashText, Check check) {
  // `check` runs at most twice. Called with 0 it only reports the first clash in the two buffers;
  // called with 1 it deletes what is in the way. Deleting happens before the caller moves
  // anything, and only after the first button was chosen.
  char oldName[MAX_PATH] = {}, newName[MAX_PATH] = {};
  if (check(0, oldName, newName)) return 1;
  const std::string question = host::Format(LoadResString(clashText, nullptr), oldName, newName);
  if (TwoReq(question.c_str(), kTextOverwrite, kTextCancel, nullptr) != 1) return 0;
  if (check(1, oldName, newName)) return 1;
  MessageBoxText(host::Format(LoadResString(kTextClashRemains, nullptr), oldName, newName).c_str(), MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

// The name part of a path without its extension.
std::string BaseNameOf(const char* path) {
  // The extension is cut in this local buffer; FindExtension points into it, so the cast writes to
  // memory owned here.
  char name[MAX_PATH];
  GetFileNamePart(path, name);
  *const_cast<char*>(FindExtension(name)) = '\0';
  return name;
}

// A channel record moved between projects keeps its samples; only its files
// follow the new project's names.
int MoveChannelRecord(ProjektInfo* from, ProjektInfo* to, SampleInfo* si, LONG index, bool front) {
  if (!from || !to || !si) return 0;
  char fromSample[MAX_PATH] = {}, toSample[MAX_PATH] = {}, fromOverview[MAX_PATH], toOverview[MAX_PATH];
  // The paths are worked out while the channel is still in its old list, because the overview name
  // depends on its position there.
  const LONG fromIndex = FindSampleInfoNum(from, si);
  CurrentChannelFile(from, si, fromIndex, CHANNEL_OVERVIEW_FILE, fromOverview);
  MakeOverviewFileName(to->pi_Folder, to->pi_Name, index, toOverview, to->pi_Flags);
  // fromSample stays empty for a RAM channel. The rollback further down uses that to know whether
  // a sample file has to go back.
  if (IsFileStored(si)) {
    host::CopyBounded(fromSample, sizeof fromSample, si->si_Extension->sf_Name);
    // Named as one of the records the target will have.
    MakeSampleFileName(to->pi_Folder, to->pi_Name, index, toSample, to->pi_Flags, to->pi_Mode + 1, nullptr, nullptr);
    if (!MoveChannelFile(si, CHANNEL_SAMPLE_FILE, fromSample, toSample)) return 0;
  }
  if (!MoveChannelFile(si, CHANNEL_OVERVIEW_FILE, fromOverview, toOverview)) {
    if (fromSample[0]) MoveChannelFile(si, CHANNEL_SAMPLE_FILE, toSample, fromSample);
    return 0;
  }
  // The lists change only after both files have moved, so a failure above leaves the channel in
  // its old project. The list calls get the address of pi_Mode, which keeps the record count in
  // step with each list.
  RemoveListEntry(si, &from->pi_Mode);
  if (front)
    AddListHead(&to->pi_Channels, si, &to->pi_Mode);
  else
    AddListTail(&to->pi_Channels, si, &to->pi_Mode);
  return 1;
}

// Fills the channel with silence from its current length to `length`.
int LengthenWithSilence(ProjektInfo* project, LONGLONG length) {
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    const LONGLONG old = si->si_Length;
    // si_Length counts the samples of all interleaved channels: a length of 1000 on a record with
    // 2 channels needs 2000 samples. Records that are long enough are left alone, so nothing is
    // ever shortened.
    const LONGLONG want = length * si->si_Channels;
    if (want <= old) continue;
    if (!SetSampleSize(si, want, 0, 0)) return 0;
    VPointer* w = CreatePointer(si, old, VP_WRITE, __FILE__, __LINE__, 0);
    if (!w) return 0;
    for (LONGLONG i = old; i < want; ++i) WriteSample(w, 0.0f);
    FreeVPointer(w, __FILE__, __LINE__);
  }
  // Set only after every record has reached the length; a failure returns before this.
  project->pi_Length = static_cast<LONG>(length);
  return 1;
}

// Whether an open wave project has the name in the folder (given with or
// without its final separator).
bool IsWaveProjectOpenAt(const char* folder, const std::string& name) {
  // Looks among open projects, not on disk. Callers ask twice, with and without the extension,
  // because a project's name may be kept either way.
  return FindProject(name.c_str(), FIND_WAVE, 0, folder) != nullptr;
}

}  // namespace

int RenameChannelFile(ProjektInfo* project, SampleInfo* si, LONG index, const char* newName, LONG kind) {
  if (!project || !si || !newName) return 0;
  if (kind == CHANNEL_SAMPLE_FILE && !IsFileStored(si)) return 0;
  char from[MAX_PATH], to[MAX_PATH];
  // Depends on the project still having its old name; this function leaves pi_Name alone, and the
  // caller changes it afterwards.
  CurrentChannelFile(project, si, index, kind, from);
  ChannelFileFromName(project, si, index, newName, kind, to);
  return MoveChannelFile(si, kind, from, to);
}

int RenameChannelFileFromPath(SampleInfo* si, LONG index, const char* newPath, LONG kind, LONG channelCount) {
  if (!si || !newPath) return 0;
  // The project may be missing for a sample file, whose present name is in its own record. An
  // overview needs the project, because its name may have to be built from the project's folder
  // and name.
  ProjektInfo* project = FindProjectOfSampleInfo(si);
  if (kind == CHANNEL_SAMPLE_FILE && !IsFileStored(si)) return 0;
  if (kind == CHANNEL_OVERVIEW_FILE && !project) return 0;
  char from[MAX_PATH], to[MAX_PATH];
  if (kind == CHANNEL_SAMPLE_FILE)
    host::CopyBounded(from, sizeof from, si->si_Extension->sf_Name);
  else
    CurrentChannelFile(project, si, index, kind, from);
  ChannelFileFromPath(project, si, index, newPath, kind, channelCount, to);
  return MoveChannelFile(si, kind, from, to);
}

int FileRenameCheck(const char* oldPath, const char* newPath, int force, char* outOld, char* outNew) {
  if (!oldPath || !newPath) return 0;
  // The same name in another case is no clash, since the file found would be the one being
  // renamed: "Clip.hdp" to "clip.hdp" gives 1.
  if (host::EqualNoCase(oldPath, newPath) || !PathExists(newPath)) return 1;
  if (!force) {
    if (outOld) host::CopyBounded(outOld, MAX_PATH, oldPath);
    if (outNew) host::CopyBounded(outNew, MAX_PATH, newPath);
    return 0;
  }
  // DeleteFile refuses a read-only file, so the attributes are reset first.
  SetFileAttributes(newPath, FILE_ATTRIBUTE_NORMAL);
  // A failed delete still counts as success when the file is no longer there.
  if (DeleteFile(newPath) || !PathExists(newPath)) return 1;
  // The clash remains.
  if (outOld) host::CopyBounded(outOld, MAX_PATH, oldPath);
  if (outNew) host::CopyBounded(outNew, MAX_PATH, newPath);
  return 0;
}

int CheckChannelRename(ProjektInfo* project, SampleInfo* si, LONG index, const char* newName, int force, char* outOld,
                       char* outNew) {
  // Missing arguments mean there is nothing to rename and so nothing to clash, hence 1.
  // CheckProjectRename answers 0 in that case.
  if (!project || !si || !newName) return 1;
  for (LONG kind : {LONG{CHANNEL_SAMPLE_FILE}, LONG{CHANNEL_OVERVIEW_FILE}}) {
    if (kind == CHANNEL_SAMPLE_FILE && !IsFileStored(si)) continue;
    char from[MAX_PATH], to[MAX_PATH];
    // Builds the same pair of names as RenameChannelFile. The two must stay alike, or the check
    // would look at other files than the ones moved.
    CurrentChannelFile(project, si, index, kind, from);
    ChannelFileFromName(project, si, index, newName, kind, to);
    if (!FileRenameCheck(from, to, force, outOld, outNew)) return 0;
  }
  return 1;
}

int CheckChannelRenameFromPath(ProjektInfo* project, SampleInfo* si, LONG index, const char* newPath, int force,
                               char* outOld, char* outNew) {
  if (!project || !si || !newPath) return 1;
  for (LONG kind : {LONG{CHANNEL_SAMPLE_FILE}, LONG{CHANNEL_OVERVIEW_FILE}}) {
    if (kind == CHANNEL_SAMPLE_FILE && !IsFileStored(si)) continue;
    char from[MAX_PATH], to[MAX_PATH];
    // The same pair of names as in the loop of RenameProjectFiles, with the project's present
    // channel count; a change to one belongs in the other.
    CurrentChannelFile(project, si, index, kind, from);
    ChannelFileFromPath(project, si, index, newPath, kind, project->pi_Mode, to);
    if (!FileRenameCheck(from, to, force, outOld, outNew)) return 0;
  }
  return 1;
}

int CheckProjectRename(ProjektInfo* project, const char* newPath, int force, char* outOld, char* outNew) {
  if (!project || !newPath) return 0;
  LONG index = 0;
  // The index counts every record, with or without a file, because names are built from the
  // position. The walk stops at the first clash that remains, and with `force` set the clashing
  // files before it are already deleted.
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si), ++index)
    if (!CheckChannelRenameFromPath(project, si, index, newPath, force, outOld, outNew)) return 0;
  char from[MAX_PATH], to[MAX_PATH];
  GetProjectFilePath(project, from);
  ProjectFilePathFor(project, newPath, to);
  return FileRenameCheck(from, to, force, outOld, outNew);
}

// Moves the files but leaves pi_Name and pi_Folder as they are; the caller sets them after a 1.
// They are needed unchanged in here, both for finding the present files and for the save, which
// must land on the old project file.
int RenameProjectFiles(ProjektInfo* project, const char* newPath) {
  EnsureProjectFileStrings();
  if (!project || !newPath || !*newPath) return 0;
  char oldProjectFile[MAX_PATH], newProjectFile[MAX_PATH];
  GetProjectFilePath(project, oldProjectFile);
  ProjectFilePathFor(project, newPath, newProjectFile);
  // 1.
  if (project->pi_Type == PROJECT_VIP) {
    // The wave projects go first. If one of them fails, the VIP's own file has not been moved yet.
    if (!RenameVipWithWaves(project, newPath)) return 0;
    return RenameFile(oldProjectFile, newProjectFile, 0, nullptr) != 0;
  }
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  // 4.
  if (!IsFileStored(first)) {
    // Nothing on disk is touched for a RAM project, or for one without channels. The raised count
    // marks it as changed, and the file under the new name comes from a later save.
    ++project->pi_Changes;
    return 1;
  }
  // 2.
  if (!ResolveClash(kTextWaveRenameClash, [&](int force, char* a, char* b) {
        return CheckProjectRename(project, newPath, force, a, b);
      }))
    return 0;
  // 3. Every channel and overview file; a failed move puts back the others.
  std::vector<DoneMove> done;
  LONG index = 0;
  // The clash question is settled by now, so the loop only moves. Each finished move is noted at
  // once, which means a failure undoes exactly the moves before it.
  for (SampleInfo* si = first; si; si = NextEntry(si), ++index) {
    for (LONG kind : {LONG{CHANNEL_SAMPLE_FILE}, LONG{CHANNEL_OVERVIEW_FILE}}) {
      if (kind == CHANNEL_SAMPLE_FILE && !IsFileStored(si)) continue;
      char from[MAX_PATH], to[MAX_PATH];
      CurrentChannelFile(project, si, index, kind, from);
      ChannelFileFromPath(project, si, index, newPath, kind, project->pi_Mode, to);
      if (!MoveChannelFile(si, kind, from, to)) {
        UndoMoves(done);
        return 0;
      }
      done.push_back({si, kind, from, to});
    }
  }
  // 5. The project file, written with the new sample file names first.
  if (!SaveProject(project, 0, 0, 1, 0) || RenameFile(oldProjectFile, newProjectFile, 0, nullptr) == 0) {
    // The sample files return first, then the project is saved once more, so that its file names
    // them where they are again.
    UndoMoves(done);
    SaveProject(project, 0, 0, 1, 0);
    return 0;
  }
  char oldCompanion[MAX_PATH], newCompanion[MAX_PATH];
  host::CopyBounded(oldCompanion, sizeof oldCompanion, oldProjectFile);
  host::CopyBounded(newCompanion, sizeof newCompanion, newProjectFile);
  SetExtASC(oldCompanion, 1);
  SetExtASC(newCompanion, 1);
  // The companion is optional, and its rename does not affect the result.
  if (PathExists(oldCompanion)) RenameFile(oldCompanion, newCompanion, 0, nullptr);
  return 1;
}

namespace {

// Closes the channel's sample file and its parts.
void CloseChannelFiles(SampleInfo* si) {
  SampleFileRecord* rec = si->si_Extension;
  // Parts beyond the first are closed by ClosePartFiles. Part 0 shares the main handle, so it is
  // only cleared below and not closed a second time.
  if (rec->sf_PartCount > 1) ClosePartFiles(si);
  MyMmioClose(rec->sf_Handle);
  rec->sf_Handle = nullptr;
  if (rec->sf_PartCount > 0) rec->sf_Parts[0].pt_Handle = nullptr;
}

// The closed channel opens `name` (with its parts). False when that cannot
// be opened.
bool OpenChannelOn(SampleInfo* si, const char* name, LONGLONG lastPartStart) {
  SampleFileRecord* rec = si->si_Extension;
  // The name is set before the reopening, which opens by it. The part table is then built again
  // from lastPartStart, which both callers read before they close the channel.
  host::CopyBounded(rec->sf_Name, sizeof rec->sf_Name, name);
  ReopenChannelFile(si);
  if (rec->sf_PartCount > 0) InitPartTable(si, lastPartStart, 0);
  return rec->sf_Handle != nullptr;
}

LONGLONG LastPartStart(const SampleInfo* si) {
  const SampleFileRecord* rec = si->si_Extension;
  // Gives 0 for a channel without a part table.
  return rec->sf_PartCount > 0 ? rec->sf_Parts[rec->sf_PartCount - 1].pt_Start : 0;
}

// Copies the channel's sample file (with its part files) to `to` and puts
// the channel on the copy; the original file stays as it is. 0 leaves the
// channel on the original.
int SwitchChannelToCopy(SampleInfo* si, const char* to) {
  // A compressed source is refused as well as a RAM channel, so a project with either kind of
  // source in a file record cannot fully switch unless its reader is null.
  if (!IsFileStored(si) || si->si_Extension->sf_Reader) return 0;
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  SampleFileRecord* rec = si->si_Extension;
  char from[MAX_PATH];
  host::CopyBounded(from, sizeof from, rec->sf_Name);
  // Copying a file onto itself would leave no original to return to.
  if (host::EqualNoCase(from, to)) return 0;
  ReleaseProjectCache(si);
  // The last part's start and the number of parts are read while the table is still in use, before
  // the files are closed.
  const LONGLONG lastStart = LastPartStart(si);
  const int parts = rec->sf_PartCount;
  // The files are open for writing alone: closed for the copy.
  CloseChannelFiles(si);
  // Holds only the copies that were completed, so cleaning up removes nothing else.
  std::vector<std::string> copied;
  auto copy = [&](const char* a, const char* b) {
    if (!CopyFile(a, b, FALSE)) return false;
    copied.emplace_back(b);
    return true;
  };
  bool ok = copy(from, to);
  // Starts at 1 because part 0 is the main file copied above: with 3 parts, the part files 1 and 2
  // follow. The first failure ends the loop.
  for (int i = 1; ok && i < parts; ++i) {
    char a[MAX_PATH], b[MAX_PATH];
    MakePartFileName(from, i, a, nullptr);
    MakePartFileName(to, i, b, nullptr);
    ok = copy(a, b);
  }
  if (ok && OpenChannelOn(si, to, lastStart)) return 1;
  // The copy cannot be made or opened: back on the original.
  if (ok) CloseChannelFiles(si);
  // The channel is put back on its original first, and only then are the copies deleted, so that
  // none of them is still open.
  OpenChannelOn(si, from, lastStart);
  for (const std::string& f : copied) DeleteFile(f.c_str());
  return 0;
}

}  // namespace

// Unlike RenameProjectFiles, this leaves the original files in place and sets pi_Name and
// pi_Folder itself. Returns 1 only when every file-stored channel is on its copy and the project
// file has been written.
int MoveProjectToCopies(ProjektInfo* project, const char* newPath) {
  EnsureProjectFileStrings();
  if (!project || project->pi_Type != PROJECT_WAVE || !newPath || !*newPath) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!IsFileStored(first)) return 0;
  // The sample files on disk complete before they are copied.
  WriteAllPagesOfProject(project);
  for (SampleInfo* si = first; si; si = NextEntry(si))
    if (si->si_Extension && !FinishWaveHeader(si, project, -1)) return 0;
  char oldProjectFile[MAX_PATH], newProjectFile[MAX_PATH];
  GetProjectFilePath(project, oldProjectFile);
  ProjectFilePathFor(project, newPath, newProjectFile);
  struct Switched {
    SampleInfo* si;
    std::string from;
  };
  std::vector<Switched> done;
  auto back = [&] {
    // Every channel back on its original; the copies go.
    for (const Switched& d : done) {
      // The copy's name is kept apart, because OpenChannelOn writes the original's name over
      // sf_Name. The delete comes last, when the channel no longer has the copy open.
      const std::string copy = d.si->si_Extension->sf_Name;
      CPageLock lock;
      ReleaseProjectCache(d.si);
      const LONGLONG lastStart = LastPartStart(d.si);
      CloseChannelFiles(d.si);
      OpenChannelOn(d.si, d.from.c_str(), lastStart);
      DeleteFile(copy.c_str());
    }
  };
  LONG index = 0;
  for (SampleInfo* si = first; si; si = NextEntry(si), ++index) {
    // A channel without a file is passed over but still counted, so the names of the others keep
    // to their positions.
    if (!IsFileStored(si)) continue;
    char to[MAX_PATH];
    ChannelFileFromPath(project, si, index, newPath, CHANNEL_SAMPLE_FILE, project->pi_Mode, to);
    // Read before the switch, which replaces sf_Name with the name of the copy.
    const std::string from = si->si_Extension->sf_Name;
    if (!SwitchChannelToCopy(si, to)) {
      back();
      return 0;
    }
    done.push_back({si, from});
  }
  // The project file in the new place names the copies; a failed write
  // puts the project back on its old files and name.
  const std::string oldName = project->pi_Name, oldFolder = project->pi_Folder;
  char folder[MAX_PATH], name[MAX_PATH];
  SplitFolderAndFileName(newProjectFile, folder, name);
  // SaveProject gets no path, so the project has to carry the new name and folder before it is
  // called.
  host::CopyBounded(project->pi_Name, sizeof project->pi_Name, name);
  host::CopyBounded(project->pi_Folder, sizeof project->pi_Folder, folder);
  if (!SaveProject(project, 0, 0, 1, 0)) {
    back();
    host::CopyBounded(project->pi_Name, sizeof project->pi_Name, oldName);
    host::CopyBounded(project->pi_Folder, sizeof project->pi_Folder, oldFolder);
    return 0;
  }
  char oldCompanion[MAX_PATH], newCompanion[MAX_PATH];
  host::CopyBounded(oldCompanion, sizeof oldCompanion, oldProjectFile);
  host::CopyBounded(newCompanion, sizeof newCompanion, newProjectFile);
  SetExtASC(oldCompanion, 1);
  SetExtASC(newCompanion, 1);
  // Copied instead of renamed, because the old project file stays and keeps its companion.
  if (PathExists(oldCompanion)) CopyFile(oldCompanion, newCompanion, FALSE);
  return 1;
}

int RenameVipWithWaves(ProjektInfo* vip, const char* newPath) {
  EnsureProjectFileStrings();
  if (!vip || !newPath || !g_GlobalInfo) return 0;
  // A VIP marked this way leaves its wave projects and take names alone; the caller still goes on
  // with the VIP's own file.
  if (vip->pi_KeepFileNames) return 1;
  const std::string oldBase = BaseNameOf(vip->pi_Name);
  const std::string newBase = BaseNameOf(newPath);
  // An empty base would match the start of every name and so rename each wave project in use.
  if (oldBase.empty()) return 1;
  struct Planned {
    ProjektInfo* wave;
    std::string name;  // the new project name
    std::string path;  // the new path in the wave project's folder
  };
  std::vector<Planned> planned;
  for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) {
    if (!IsProjectUsedInVip(w, vip)) continue;
    // Only wave projects whose name begins with the VIP's old name follow it, in any case.
    // Renaming "Song" to "Tune" turns "Song_01" into "Tune_01" and leaves "Drums" as it is.
    if (std::strlen(w->pi_Name) < oldBase.size() || !host::EqualNoCase(std::string(w->pi_Name, oldBase.size()).c_str(),
                                                                        oldBase.c_str()))
      continue;
    Planned p{w, newBase + (w->pi_Name + oldBase.size()), {}};
    char path[MAX_PATH];
    // The wave project stays in its own folder, whatever folder newPath names; only the name part
    // changes.
    MakePath(w->pi_Folder, p.name.c_str(), path);
    p.path = path;
    planned.push_back(p);
  }
  // All planned projects are checked in one pass before the first is renamed, so one question
  // covers them and a refusal leaves every file where it was.
  if (!ResolveClash(kTextVipRenameClash, [&](int force, char* a, char* b) {
        for (const Planned& p : planned)
          if (!CheckProjectRename(p.wave, p.path.c_str(), force, a, b)) return 0;
        return 1;
      }))
    return 0;
  for (const Planned& p : planned) {
    if (!RenameProjectFiles(p.wave, p.path.c_str())) return 0;
    // The name follows its files at once, before the next project is renamed. The folder needs no
    // change, as the path was built from it.
    host::CopyBounded(p.wave->pi_Name, sizeof p.wave->pi_Name, p.name);
    UpdateProjectViews(p.wave, 0);
  }
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t), ++i) {
    char take[MAX_PATH];
    // Takes are numbered from 1, while `i` counts tracks from 0. The old take names are replaced
    // on all tracks of the VIP.
    BuildTakeFileName(vip, newPath, take, i + 1, 0, 0);
    host::CopyBounded(t->si_TakeFile, sizeof t->si_TakeFile, take);
  }
  return 1;
}

// Gives 1 also when there is no project or the dialog is cancelled, so 0 means that a rename was
// tried and failed.
int RenameProjectCommand(ProjektInfo* project) {
  EnsureProjectFileStrings();
  if (!project) return 1;
  char folder[MAX_PATH], name[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, project->pi_Folder);
  host::CopyBounded(name, sizeof name, project->pi_Name);
  const UINT filter = (project->pi_Flags & SI_FILE) ? kTextHdFilter : kTextRamFilter;
  if (project->pi_Type == PROJECT_VIP) {
    if (!FileOpenDialogFilter(kTextRenameProject, folder, name, "Virtual Projects (*.vip)|*.vip|All Files (*.*)|*.*||"))
      return 1;
  } else if (!FileOpenDialog(kTextRenameProject, folder, name, filter)) {
    return 1;
  }
  char path[MAX_PATH];
  // The dialog leaves its answer in g_SharedPath; a local copy keeps it through the further calls.
  host::CopyBounded(path, sizeof path, g_SharedPath);
  ProjectFilePathFor(project, path, path);
  char newFolder[MAX_PATH], newName[MAX_PATH];
  SplitFolderAndFileName(path, newFolder, newName);
  // A VIP that stands for a wave project only takes the new name and folder here. No file is moved
  // or written; the raised change count leaves that to a later save.
  if (project->pi_Type == PROJECT_VIP && (project->pi_Status & PS_STANDS_FOR_WAVE)) {
    host::CopyBounded(project->pi_Name, sizeof project->pi_Name, newName);
    host::CopyBounded(project->pi_Folder, sizeof project->pi_Folder, newFolder);
    ++project->pi_Changes;
    project->pi_KeepFileNames = 1;
    return 1;
  }
  // A RAM wave project has no files to move: it is written anew under the
  // new name, and only then do its old file and ".ASC" companion go.
  const bool ramProject = project->pi_Type == PROJECT_WAVE && !IsFileStored(FirstEntry<SampleInfo>(&project->pi_Channels));
  char oldFile[MAX_PATH];
  GetProjectFilePath(project, oldFile);
  // Saved before RenameProjectFiles, which already raises pi_Changes for a RAM project. The way
  // back below has to restore the count from before that.
  const std::string oldName = project->pi_Name, oldFolder = project->pi_Folder;
  const LONG oldChanges = project->pi_Changes;
  if (!RenameProjectFiles(project, path)) return 0;
  // Only now, as RenameProjectFiles needed the old name and folder to find the files.
  host::CopyBounded(project->pi_Name, sizeof project->pi_Name, newName);
  host::CopyBounded(project->pi_Folder, sizeof project->pi_Folder, newFolder);
  // From here on, RenameVipWithWaves returns at once for this project, so a further rename of a
  // VIP leaves its wave projects' names alone.
  project->pi_KeepFileNames = 1;
  const int saved = SaveProject(project, 0, 0, 1, 0);
  if (ramProject) {
    if (!saved) {
      // The project still names the file it was loaded from.
      host::CopyBounded(project->pi_Name, sizeof project->pi_Name, oldName);
      host::CopyBounded(project->pi_Folder, sizeof project->pi_Folder, oldFolder);
      project->pi_Changes = oldChanges;
      UpdateProjectViews(project, 0);
      return 0;
    }
    // When the name has not changed, the old file is the one just written, and deleting it would
    // lose the project's only file.
    if (!host::EqualNoCase(oldFile, path)) {
      char oldCompanion[MAX_PATH], newCompanion[MAX_PATH];
      host::CopyBounded(oldCompanion, sizeof oldCompanion, oldFile);
      host::CopyBounded(newCompanion, sizeof newCompanion, path);
      SetExtASC(oldCompanion, 1);
      SetExtASC(newCompanion, 1);
      if (PathExists(oldFile)) DeleteFile(oldFile);
      if (PathExists(oldCompanion)) RenameFile(oldCompanion, newCompanion, 0, nullptr);
    }
  }
  if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
  UpdateProjectViews(project, 0);
  return 1;
}

// Numbers start at n + 1, and the first name that no open project has wins: "Song.hdp" with n = 0
// gives "Song1.hdp", or "Song2.hdp" when "Song1" is open in that folder. Files on disk are not
// looked at. Without a path, `out` is left empty.
void NextFreeProjectName(const char* path, char* out, LONG n) {
  if (!out) return;
  out[0] = '\0';
  if (!path) return;
  char folder[MAX_PATH];
  GetFolderPart(path, folder);
  std::string base = BaseNameOf(path);
  // Cut before the number is added, so the number itself is never lost.
  if (base.size() > 20) base.resize(20);
  const char* ext = FindExtension(path);
  for (LONG k = n + 1; k < 0x7FFFFFFF; ++k) {
    const std::string candidate = host::Format("%s%d", base.c_str(), static_cast<int>(k));
    if (!IsWaveProjectOpenAt(folder, candidate) && !IsWaveProjectOpenAt(folder, candidate + ext)) {
      host::CopyBounded(out, MAX_PATH, candidate + ext);
      return;
    }
  }
}

int MoveFirstChannel(ProjektInfo* from, ProjektInfo* to, LONG index) {
  // Goes to the end of the target's list, while MoveLastChannel puts its channel at the front.
  // Moving a project's last channel out and then back with this function therefore restores the
  // order of two channels.
  return from ? MoveChannelRecord(from, to, FirstEntry<SampleInfo>(&from->pi_Channels), index, false) : 0;
}

int MoveLastChannel(ProjektInfo* from, ProjektInfo* to, LONG index) {
  if (!from) return 0;
  SampleInfo* last = nullptr;
  // Walks to the end of the list. An empty project leaves `last` null, which MoveChannelRecord
  // answers with 0.
  for (SampleInfo* si = FirstEntry<SampleInfo>(&from->pi_Channels); si; si = NextEntry(si)) last = si;
  return MoveChannelRecord(from, to, last, index, true);
}

// The answer decides the way: 2 stops, 5 makes a new stereo file and leaves linking aside, and
// otherwise the right project's channel moves into the left project. A 0 covers both a refusal and
// a failure.
int LinkProjectsToStereo(ProjektInfo* right, ProjektInfo* left) {
  EnsureProjectFileStrings();
  if (!right || !left) return 0;
  const std::string question = host::Format(LoadResString(kTextLinkQuestion, nullptr), left->pi_Name, right->pi_Name);
  const int answer = ThreeReq(question.c_str(), kTextLinkButton, kTextCancel, kTextMergeToStereo);
  if (answer == 2) return 0;
  auto refuse = [](UINT text) {
    MessageBoxId(text, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  };
  if (right == left) return refuse(kTextLinkItself);
  if (right->pi_Type != PROJECT_WAVE || left->pi_Type != PROJECT_WAVE) return refuse(kTextLinkVirtual);
  if (right->pi_Mode != 1 || left->pi_Mode != 1) return refuse(kTextWrongTrackCount);
  SampleInfo* r = FirstEntry<SampleInfo>(&right->pi_Channels);
  SampleInfo* l = FirstEntry<SampleInfo>(&left->pi_Channels);
  // The exclusive or leaves SI_FILE set only when one side is on disk and the other in memory.
  // Project flags and channel flags are both compared.
  if (((right->pi_Flags ^ left->pi_Flags) & SI_FILE) || ((r->si_Flags ^ l->si_Flags) & SI_FILE))
    return refuse(kTextLinkRamWithHd);
  // The or catches either side: one channel that is already stereo is enough to refuse.
  if ((r->si_Flags | l->si_Flags) & SI_STEREO) return refuse(kTextLinkStereo);
  if (r->si_Bits != l->si_Bits) return refuse(kTextLinkBits);
  // "Merge to Stereo Wave": a new stereo file over the two ranges (an empty
  // range is the whole project; with both empty the longer length wins).
  if (answer == 5) {
    // With a left range of 100 to 600 and no right range in a project 800 long, the spans are 500
    // from 100 and 800 from 0, so the merge runs over 800.
    auto span = [](const ProjektInfo* p, LONGLONG& start) {
      start = p->pi_RangeInfo.ri_Left;
      if (p->pi_RangeInfo.ri_Right > p->pi_RangeInfo.ri_Left) return LONGLONG{p->pi_RangeInfo.ri_Right} - start;
      start = 0;
      return LONGLONG{p->pi_Length};
    };
    LONGLONG leftStart = 0, rightStart = 0;
    const LONGLONG leftLength = span(left, leftStart), rightLength = span(right, rightStart);
    const LONGLONG length = std::max(leftLength, rightLength);
    return MergeMonoToStereo(left, right, leftStart, rightStart, length, 0, 1, (left->pi_Flags & SI_FILE) ? 0 : 1,
                             nullptr);
  }
  // Asked only for linking, which takes the right project apart and closes it. The merge has
  // already returned above.
  if (IsProjectInUse(right) || IsProjectInUse(left)) return refuse(kTextInUse);
  const LONG length = std::max(right->pi_Length, left->pi_Length);
  // The shorter project is filled up with silence so that both channels end together. With equal
  // lengths the left one is chosen and nothing is added.
  ProjektInfo* shorter = right->pi_Length < left->pi_Length ? right : left;
  if (!LengthenWithSilence(shorter, length)) return 0;
  const bool wav = (left->pi_Flags & SI_WAV_FILE) != 0;
  // Read while the project still exists; the files are deleted by this path after CloseProject.
  char rightProjectFile[MAX_PATH];
  GetProjectFilePath(right, rightProjectFile);
  // A WAV project's one file is named for one record; with two it gets the
  // indexed name.
  if (wav) {
    char from[MAX_PATH], to[MAX_PATH];
    host::CopyBounded(from, sizeof from, l->si_Extension->sf_Name);
    // Asks for the name of record 0 out of 2, although pi_Mode is still 1 until the other channel
    // arrives.
    MakeSampleFileName(left->pi_Folder, left->pi_Name, 0, to, left->pi_Flags, 2, nullptr, nullptr);
    if (!MoveChannelFile(l, CHANNEL_SAMPLE_FILE, from, to)) return 0;
  }
  // pi_Mode is 1 here, which is the position of the second record. The move raises it to 2, and
  // the display ranges below use that value.
  if (!MoveFirstChannel(right, left, left->pi_Mode)) return 0;
  left->pi_Length = length;
  for (int d = 0; d < 3; ++d) {
    left->pi_VisibleStartChannels[d] = 0;
    left->pi_VisibleEndChannels[d] = left->pi_Mode;
  }
  // The old range and the selected range belonged to the mono project, so the linked one starts
  // without a selection.
  left->pi_RangeInfo.ri_Left = left->pi_RangeInfo.ri_Right = 0;
  left->pi_SelectedRange = nullptr;
  // Changes in either project count on, plus one for the linking itself.
  left->pi_Changes = left->pi_Changes + right->pi_Changes + 1;
  // Read before CloseProject, after which `right` must not be used any more.
  const bool fileStored = (right->pi_Flags & SI_FILE) != 0;
  CloseProject(right);
  // Its channel has moved; what is left of its files goes.
  if (fileStored) DeleteProjectFiles(rightProjectFile);
  if (fileStored) SaveProject(left, 0, 0, 1, 0);
  UpdateProjectViews(left, 0);
  return 1;
}

namespace {

// The split with the two names chosen (file names with extension).
ProjektInfo* SplitInto(ProjektInfo* project, const char* newName, const char* oldName) {
  // Read before the split; its bits and flags shape the new project. The last channel then moves
  // over, and this first one stays.
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  // The new project of the same kind; its own first channel makes room for
  // the one that moves in.
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = project->pi_Rate;
  p.pp_Tempo = project->pi_Tempo;
  p.pp_Resolution = project->pi_Resolution;
  // One sample is enough, since this channel is removed again before the real one moves in.
  p.pp_Sample.sp_Length = 1;
  p.pp_Sample.sp_Bits = first->si_Bits;
  // All flags carry over except the storage bits, which are cleared and set to exactly one of
  // SI_FILE and SI_RAM.
  p.pp_Sample.sp_CreationFlags = (first->si_Flags & ~static_cast<DWORD>(SI_STORAGE_MASK)) |
                                 ((first->si_Flags & SI_FILE) ? DWORD{SI_FILE} : DWORD{SI_RAM});
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, newName);
  *const_cast<char*>(FindExtension(p.pp_Name)) = '\0';
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, project->pi_Folder);
  ProjektInfo* split = CreateProjekt(&p);
  if (!split) {
    MessageBoxText("Could not open new project", MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  // Set before any file names are built for the new project, because the names depend on these
  // flags.
  split->pi_Flags = project->pi_Flags;
  if (SampleInfo* placeholder = FirstEntry<SampleInfo>(&split->pi_Channels)) {
    // Both names are taken while the record exists. Its files are deleted after it has been
    // released, which frees the names that the moving channel gets next.
    char sample[MAX_PATH] = {}, overview[MAX_PATH];
    if (IsFileStored(placeholder)) host::CopyBounded(sample, sizeof sample, placeholder->si_Extension->sf_Name);
    CurrentChannelFile(split, placeholder, 0, CHANNEL_OVERVIEW_FILE, overview);
    RemoveListEntry(placeholder, &split->pi_Mode);
    DeleteOneSample(split, placeholder);
    for (const char* f : {static_cast<const char*>(sample), static_cast<const char*>(overview)})
      if (f[0]) DeleteFile(f);
  }
  // Both projects have one record each after this. On failure the source still holds both of its
  // channels, so only the new project has to go.
  if (!MoveLastChannel(project, split, 0)) {
    DeleteProjekt(split);
    return nullptr;
  }
  char oldPath[MAX_PATH];
  MakePath(project->pi_Folder, oldName, oldPath);
  // Runs after the channel has left, so the remaining file is named as the only record of its
  // project.
  if (!RenameProjectFiles(project, oldPath)) {
    // The channel goes back; the new project goes away.
    MoveFirstChannel(split, project, 1);
    DeleteProjekt(split);
    return nullptr;
  }
  // The name follows the files and is kept without its extension, like the new project's name.
  host::CopyBounded(project->pi_Name, sizeof project->pi_Name, oldName);
  *const_cast<char*>(FindExtension(project->pi_Name)) = '\0';
  for (ProjektInfo* q : {project, split})
    for (int d = 0; d < 3; ++d) {
      // Each project now shows its single channel, from 0 to 1, in all three displays.
      q->pi_VisibleStartChannels[d] = 0;
      q->pi_VisibleEndChannels[d] = 1;
    }
  split->pi_Length = project->pi_Length;
  split->pi_Rate = project->pi_Rate;
  // The selection, the ranges and the markers are copied, so both halves keep the same positions
  // after the split.
  split->pi_RangeInfo = project->pi_RangeInfo;
  for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r))
    NewRangeEntry(split, {r->ple_StartZeit, r->ple_EndZeit, r->ple_LowerBound, r->ple_UpperBound, r->ple_Name});
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m))
    NewCursorEntry(split, m->ple_StartZeit, m->ple_Name);
  project->pi_KeepFileNames = split->pi_KeepFileNames = 0;
  // Both get the old count plus one, so the split counts as a change in each of them.
  project->pi_Changes = split->pi_Changes = project->pi_Changes + 1;
  // Only the new project is saved here: a file-stored original was already written by
  // RenameProjectFiles.
  if (split->pi_Flags & SI_FILE) SaveProject(split, 0, 0, 1, 0);
  UpdateProjectViews(project, 0);
  return split;
}

// Shows the message itself, so callers just return when it gives false.
bool HasTwoRecords(ProjektInfo* project) {
  if (project->pi_Mode == 2) return true;
  MessageBoxId(kTextWrongTrackCount, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Files of `si` would clash under the project name `name` (with extension).
bool WouldClash(ProjektInfo* project, SampleInfo* si, const char* name, char* a, char* b) {
  char path[MAX_PATH];
  // Tested as index 0 for both channels, since each will be the first record of its own project.
  // The 0 for `force` only asks and deletes nothing.
  MakePath(project->pi_Folder, name, path);
  return !CheckChannelRenameFromPath(project, si, 0, path, 0, a, b);
}

// Asks for another name while the planned one clashes; false when cancelled.
bool ChooseFreeName(ProjektInfo* project, SampleInfo* si, char* name) {
  char a[MAX_PATH] = {}, b[MAX_PATH] = {};
  // Each new choice is tested again, until a name is free or the user cancels. `name` is written
  // only at the end of a round, so a cancel leaves the last tested name in it.
  while (WouldClash(project, si, name, a, b)) {
    const std::string question = host::Format(LoadResString(kTextWaveRenameClash, nullptr), a, b);
    if (TwoReq(question.c_str(), kTextNewFileName, kTextCancel, nullptr) != 1) return false;
    char folder[MAX_PATH], chosen[MAX_PATH];
    host::CopyBounded(folder, sizeof folder, project->pi_Folder);
    host::CopyBounded(chosen, sizeof chosen, name);
    if (!FileOpenDialog(kTextProjectSaveAs, folder, chosen, kTextWaveFilter)) return false;
    SetExtHDP(chosen, 1);
    // A name an open project has gets a number.
    std::string base = BaseNameOf(chosen);
    std::string candidate = chosen;
    // The number is always added to the chosen name, not to the last candidate: with "Song" and
    // "Song1" open, "Song.HDP" becomes "Song2.HDP", not "Song12.HDP".
    for (int n = 1; IsWaveProjectOpenAt(project->pi_Folder, base) ||
                    IsWaveProjectOpenAt(project->pi_Folder, candidate);
         ++n) {
      candidate = host::Format("%s%d.%s", BaseNameOf(chosen).c_str(), n, "HDP");
      base = BaseNameOf(candidate.c_str());
    }
    host::CopyBounded(name, MAX_PATH, candidate);
  }
  return true;
}

}  // namespace

ProjektInfo* SplitStereoProject(ProjektInfo* project) {
  EnsureProjectFileStrings();
  if (!project || project->pi_Type != PROJECT_WAVE) return nullptr;
  // Asked only for two records, so a project with another count gets the message about its tracks
  // from HasTwoRecords instead.
  if (project->pi_Mode == 2 && IsProjectInUse(project)) {
    MessageBoxId(kTextInUse, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (!HasTwoRecords(project)) return nullptr;
  char path[MAX_PATH], newName[MAX_PATH], oldName[MAX_PATH];
  GetProjectFilePath(project, path);
  // The last channel's project starts at number 2 and the first channel's at 1: with neither name
  // open, "Song" splits into "Song1" with the first channel and "Song2" with the last.
  NextFreeProjectName(path, newName, 1);
  NextFreeProjectName(path, oldName, 0);
  return SplitInto(project, newName, oldName);
}

ProjektInfo* SplitStereoProjectAs(ProjektInfo* project) {
  EnsureProjectFileStrings();
  if (!project || project->pi_Type != PROJECT_WAVE || !HasTwoRecords(project)) return nullptr;
  // The undo steps go before the channels are parted, as they belong to the project with two
  // records.
  ClearWaveUndoSteps(project);
  char path[MAX_PATH], newName[MAX_PATH], oldName[MAX_PATH];
  GetProjectFilePath(project, path);
  NextFreeProjectName(path, newName, 1);
  NextFreeProjectName(path, oldName, 0);
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  SampleInfo* last = NextEntry(first);
  // Both names are settled before any file moves, so a cancel at either question leaves the
  // project whole.
  if (!ChooseFreeName(project, last, newName) || !ChooseFreeName(project, first, oldName)) return nullptr;
  return SplitInto(project, newName, oldName);
}

int SplitStereoProjectsOfVip(ProjektInfo* vip) {
  if (!vip || vip->pi_Type != PROJECT_VIP || !g_GlobalInfo) return 0;
  // Collected first, because each split adds a project to the very list that is walked here.
  std::vector<ProjektInfo*> waves;
  for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w))
    if (w->pi_Mode == 2 && IsProjectUsedInVip(w, vip)) waves.push_back(w);
  for (ProjektInfo* w : waves) {
    ProjektInfo* split = SplitStereoProjectAs(w);
    // Stops at the first project that is not split; the ones before it stay split, with their
    // objects already repointed.
    if (!split) return 0;
    RepointObjectsToProject(w, split);
  }
  RedrawProject(vip);
  return 1;
}

void RepointObjectsToProject(ProjektInfo* oldProject, ProjektInfo* newProject) {
  if (!oldProject || !newProject || !g_GlobalInfo) return;
  // After a split this is the record that moved. It kept its address, so objects that play it
  // still have the right ple_SI and only their project pointer is out of date.
  SampleInfo* channel = FirstEntry<SampleInfo>(&newProject->pi_Channels);
  if (!channel) return;
  // Walks all open VIPs, not just the one being worked on, because any of them may play the moved
  // channel. Only those with a changed object count a change and lose their undo snapshots.
  for (auto* vip = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); vip; vip = NextEntry(vip)) {
    bool changed = false;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if (o->ple_SI == channel) {
          o->ple_PI = newProject;
          changed = true;
        }
    if (!changed) continue;
    ++vip->pi_Changes;
    ClearUndoSnapshots(vip, 0);
  }
}

int MakeProjectStereo(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_WAVE || project->pi_Mode != 1) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  // A single record that is already interleaved stereo is refused, as a second one would not make
  // a left and right pair.
  if (!first || (first->si_Flags & SI_STEREO)) return 0;
  const bool wav = (project->pi_Flags & SI_WAV_FILE) != 0;
  // A WAV project's one file takes the name of the first of two records.
  char oldName[MAX_PATH] = {}, newName[MAX_PATH] = {};
  // oldName stays empty when no file has to move; the failure path below tests that.
  if (wav && IsFileStored(first)) {
    host::CopyBounded(oldName, sizeof oldName, first->si_Extension->sf_Name);
    MakeSampleFileName(project->pi_Folder, project->pi_Name, 0, newName, project->pi_Flags, 2, nullptr, nullptr);
    if (!MoveChannelFile(first, CHANNEL_SAMPLE_FILE, oldName, newName)) return 0;
  }
  ++project->pi_Mode;  // the new record's file is named as the second of two
  SampleInfo* second = CreateChannel(project, first, 1);
  // Back to 1 before the record joins the list, because AddListTail is given the counter and
  // counts the record itself.
  --project->pi_Mode;
  if (!second) {
    if (oldName[0]) MoveChannelFile(first, CHANNEL_SAMPLE_FILE, newName, oldName);
    return 0;
  }
  // The new channel starts as a copy of the first, filled before it becomes part of the project.
  CopyChannelContent(project, first, second);
  AddListTail(&project->pi_Channels, second, &project->pi_Mode);
  for (int d = 0; d < 3; ++d) {
    project->pi_VisibleStartChannels[d] = 0;
    project->pi_VisibleEndChannels[d] = 2;
  }
  MarkActiveDisplay(project);
  return 1;
}

// The second channel is mixed into the first and then removed. The first is changed in place, so
// this must not run while its samples are in use; ConvertToMono checks that.
int MakeProjectMono(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_WAVE || project->pi_Mode != 2) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  SampleInfo* second = first ? NextEntry(first) : nullptr;
  if (!second || (first->si_Flags & SI_STEREO)) return 0;
  // Set anew before the mix, which can be aborted, so that an earlier abort does not end this one.
  g_KeepRunning = 1;
  if (!MixChannelIntoChannel(second, first, 0, 0, project->pi_Length)) {
    // An abort leaves a partly mixed first channel: its overview follows.
    BuildProjectSubSamples(project, 0, project->pi_Length);
    return 0;
  }
  // The second channel goes with its files.
  if (second->si_Flags & SI_FILE) DeleteChannelFiles(project, 1);
  RemoveListEntry(second, &project->pi_Mode);
  DeleteOneSample(project, second);
  // A WAV project's one file takes the name of a single record again.
  if ((project->pi_Flags & SI_WAV_FILE) && IsFileStored(first)) {
    char from[MAX_PATH], to[MAX_PATH];
    host::CopyBounded(from, sizeof from, first->si_Extension->sf_Name);
    MakeSampleFileName(project->pi_Folder, project->pi_Name, 0, to, project->pi_Flags, 1, nullptr, nullptr);
    // An exact comparison skips the move when the name is already right, but still lets a change
    // of case through.
    if (std::strcmp(from, to) != 0) MoveChannelFile(first, CHANNEL_SAMPLE_FILE, from, to);
  }
  for (int d = 0; d < 3; ++d) {
    project->pi_VisibleStartChannels[d] = 0;
    project->pi_VisibleEndChannels[d] = 1;
  }
  // The first channel now holds the mix, so its overview is computed again over the whole length.
  BuildProjectSubSamples(project, 0, project->pi_Length);
  return 1;
}

int ConvertToMono(ProjektInfo* project) {
  EnsureProjectFileStrings();
  if (!project) return 0;
  if (IsProjectInUse(project)) {
    MessageBoxId(kTextInUse, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (project->pi_Mode != 2) return 0;
  // Dropped before the second channel is released, after all refusals, so that a refused call
  // keeps its undo steps.
  ClearWaveUndoSteps(project);
  if (!MakeProjectMono(project)) return 0;
  ++project->pi_Changes;
  // The second channel's file is gone, so a project on disk is written at once; its old file would
  // still name that channel.
  if (project->pi_Flags & SI_FILE) SaveProject(project, 0, 0, 1, 0);
  UpdateProjectViews(project, 0);
  return 1;
}

int ConvertToStereo(ProjektInfo* project) {
  EnsureProjectFileStrings();
  if (!project) return 0;
  if (IsProjectInUse(project)) {
    MessageBoxId(kTextInUse, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (project->pi_Mode != 1) return 0;
  // As for mono, the undo steps are dropped only after the refusals. Here the project is just
  // marked as changed and not saved.
  ClearWaveUndoSteps(project);
  if (!MakeProjectStereo(project)) return 0;
  ++project->pi_Changes;
  return 1;
}

// ---- Saving a VIP with its wave projects into another folder -----------------

char g_SaveVipFolder[MAX_PATH] = "";

namespace {

enum : UINT {
  kTextMissingFolder = 166,
  kTextCreateFolder = 167,
  kTextCannotCreateFolder = 168,
  kTextOtherFolder = 120,
  kTextProjectExists = 607,
  kTextFilesExist = 1017,
  kTextProject = 1046,
  kTextNoSpace = 21407,
};
constexpr DWORD kFlags3NoOverwriteQuestion = 0x1;

std::string WithSeparator(const char* folder) {
  std::string f = folder ? folder : "";
  // An empty folder stays empty, because a lone backslash would mean the root of the drive.
  if (!f.empty() && f.back() != '\\' && f.back() != '/') f += '\\';
  return f;
}

bool SameFolder(const char* a, const char* b) {
  // Compares the text only, after adding a final separator and turning backslashes into slashes:
  // "C:\A" and "c:/a/" count as the same folder.
  std::string x = WithSeparator(a), y = WithSeparator(b);
  for (std::string* s : {&x, &y})
    for (char& c : *s)
      if (c == '\\') c = '/';
  return host::EqualNoCase(x.c_str(), y.c_str());
}

// The wave projects whose samples the VIP plays.
std::vector<ProjektInfo*> WavesOfVip(ProjektInfo* vip) {
  std::vector<ProjektInfo*> waves;
  // Collected into a vector, so the saves that follow do not depend on the list staying as it is.
  for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w))
    if (VipUsesProject(vip, w)) waves.push_back(w);
  return waves;
}

// The bytes the wave projects' samples take on disk.
LONGLONG DiskSizeOfWaves(const std::vector<ProjektInfo*>& waves) {
  // Length times bytes per sample, with at least 1 byte for a record that gives none: 100000
  // samples of 2 bytes add 200000.
  LONGLONG bytes = 0;
  for (ProjektInfo* w : waves)
    for (SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels); si; si = NextEntry(si))
      bytes += si->si_Length * std::max<LONG>(si->si_FileBytesPerSample, 1);
  return bytes;
}

// The overwrite question of steps 2 and 3, with its check box; true to go on.
bool AskOverwriteWithCheckBox(const std::string& text) {
  // Once the box has been cleared, the stored flag answers yes to this and later overwrite
  // questions without showing them. The flag is set only together with "Overwrite", not on a
  // cancel.
  if (g_Settings.Flags3 & kFlags3NoOverwriteQuestion) return true;
  int ask = 1;
  if (TwoReq(text.c_str(), kTextOverwrite, kTextCancel, &ask) != 1) return false;
  if (!ask) g_Settings.Flags3 |= kFlags3NoOverwriteQuestion;
  return true;
}

}  // namespace

// Gives 1 when all is written, 0 when the user stops or a step fails, and -1 when the user wants
// another folder because of the space. All questions come before the first write.
int SaveVipWithWavesToFolder(ProjektInfo* vip, const char* folder) {
  EnsureProjectFileStrings();
  if (!vip || vip->pi_Type != PROJECT_VIP || !folder || !*folder || !g_GlobalInfo) return 0;
  const std::string target = WithSeparator(folder);
  const std::vector<ProjektInfo*> waves = WavesOfVip(vip);
  // 1. Free space on the folder's drive.
  const LONGLONG needed = DiskSizeOfWaves(waves) + 1000;
  // When the free space cannot be read, the test is passed over and saving goes on; a failed write
  // shows up in the later steps.
  ULARGE_INTEGER available{}, total{}, free{};
  if (GetDiskFreeSpaceEx(target.c_str(), &available, &total, &free) &&
      static_cast<LONGLONG>(available.QuadPart) < needed) {
    // A target without a drive letter shows "/" in the message.
    const char drive = target.size() > 1 && target[1] == ':' ? static_cast<char>(std::toupper(target[0])) : '/';
    const std::string text = host::Format(LoadResString(kTextNoSpace, nullptr), drive,
                                          std::to_string(available.QuadPart).c_str(), std::to_string(needed).c_str());
    return TwoReq(text.c_str(), kTextOtherFolder, kTextCancel, nullptr) == 1 ? -1 : 0;
  }
  // 2. Files of the hard-disk projects that are there already.
  std::string clashes;
  int count = 0;
  for (ProjektInfo* w : waves) {
    // RAM projects are left out of this question, and so are projects already in the folder, whose
    // own files would otherwise look like clashes.
    if (!(w->pi_Flags & SI_FILE) || SameFolder(w->pi_Folder, target.c_str())) continue;
    char path[MAX_PATH], samples[MAX_PATH];
    MakePath(target.c_str(), w->pi_Name, path);
    SetExtHDP(path, 1);
    host::CopyBounded(samples, sizeof samples, path);
    SetExtWAV(samples, 1);
    for (const char* f : {path, samples}) {
      if (!PathExists(f)) continue;
      // Names at most three files and then adds one line of dots, while the count goes on: five
      // clashes give three names and "...".
      if (count < 3) clashes += std::string(f) + "\n";
      if (count == 3) clashes += "...\n";
      ++count;
    }
  }
  if (count > 0 && !AskOverwriteWithCheckBox(host::Format(LoadResString(kTextFilesExist, nullptr), clashes.c_str()))) return 0;
  // 3. The VIP's own file.
  char vipPath[MAX_PATH];
  MakePath(target.c_str(), vip->pi_Name, vipPath);
  SetExtVIP(vipPath, 1);
  // A VIP that is already in the folder replaces its own file, so no question is needed.
  if (PathExists(vipPath) && !SameFolder(vip->pi_Folder, target.c_str()) &&
      !AskOverwriteWithCheckBox(host::Format(LoadResString(kTextProjectExists, nullptr), vipPath)))
    return 0;
  // 4. RAM projects move into the folder.
  for (ProjektInfo* w : waves) {
    if (w->pi_Flags & SI_FILE) continue;
    const std::string old = w->pi_Folder;
    // The folder is set before the save, which takes the place from the project. A failed save
    // restores it for this project; RAM projects saved before it stay in the new folder.
    host::CopyBounded(w->pi_Folder, sizeof w->pi_Folder, target);
    if (!SaveProject(w, 0, 0, 1, 0)) {
      host::CopyBounded(w->pi_Folder, sizeof w->pi_Folder, old);
      return 0;
    }
  }
  // 5. Hard-disk projects are saved there with their sample data.
  for (ProjektInfo* w : waves) {
    if (!(w->pi_Flags & SI_FILE) || SameFolder(w->pi_Folder, target.c_str())) continue;
    char path[MAX_PATH];
    MakePath(target.c_str(), w->pi_Name, path);
    if (!SaveProjectWithFiles(w, path)) return 0;
  }
  // 6. The VIP itself, then its companion; a failed write keeps its folder.
  char oldCompanion[MAX_PATH];
  // Taken from the VIP while its folder is still the old one, since the companion has to be found
  // there afterwards.
  GetProjectFilePath(vip, oldCompanion);
  SetExtASC(oldCompanion, 1);
  const std::string oldFolder = vip->pi_Folder;
  // The VIP comes after its wave projects, so that it is written when their files are already in
  // the folder.
  host::CopyBounded(vip->pi_Folder, sizeof vip->pi_Folder, target);
  if (!SaveProject(vip, 0, 0, 1, 0)) {
    host::CopyBounded(vip->pi_Folder, sizeof vip->pi_Folder, oldFolder);
    return 0;
  }
  char newCompanion[MAX_PATH];
  host::CopyBounded(newCompanion, sizeof newCompanion, vipPath);
  SetExtASC(newCompanion, 1);
  if (PathExists(oldCompanion) && !host::EqualNoCase(oldCompanion, newCompanion))
    CopyFile(oldCompanion, newCompanion, FALSE);
  ActivateProject(vip, 0x1);
  // The VIP has just been written, so no change is outstanding.
  vip->pi_Changes = 0;
  return 1;
}

void SaveVipToFolderCommand(ProjektInfo* vip) {
  EnsureProjectFileStrings();
  if (!vip || vip->pi_Type != PROJECT_VIP) return;
  // Recording and playback end before the dialog opens, so the sizes and files do not change
  // underneath the save.
  if (IsRecordFlagSet()) {
    StopRecording(nullptr);
    StopPlayback(1);
  }
  for (;;) {
    // The folder is chosen as the place of the VIP's file in it.
    char folder[MAX_PATH], name[MAX_PATH];
    // Offers the folder chosen before, if there is one, and otherwise the VIP's own.
    host::CopyBounded(folder, sizeof folder, g_SaveVipFolder[0] ? g_SaveVipFolder : vip->pi_Folder);
    host::CopyBounded(name, sizeof name, vip->pi_Name);
    const std::string size = std::to_string(DiskSizeOfWaves(WavesOfVip(vip)));
    char chosen[MAX_PATH];
    if (!AskFileName(true, host::Format("%s: %s", LoadResString(kTextProject, nullptr), size.c_str()),
                     "Virtual Projects (*.vip)|*.vip|All Files (*.*)|*.*||", folder, name, false, chosen))
      break;
    char newFolder[MAX_PATH], newName[MAX_PATH];
    // Only the folder part of the answer counts; the VIP is saved under the name it already has.
    SplitFolderAndFileName(chosen, newFolder, newName);
    if (!PathExists(newFolder)) {
      if (TwoReq(host::Format(LoadResString(kTextMissingFolder, nullptr), newFolder).c_str(), kTextCreateFolder, kTextCancel,
                 nullptr) != 1)
        break;
      if (!CreateDirectoryPath(newFolder)) {
        MessageBoxText(host::Format(LoadResString(kTextCannotCreateFolder, nullptr), newFolder).c_str(),
                       MB_OK | MB_ICONEXCLAMATION);
        break;
      }
    }
    // Remembered before the save, so another round after -1 opens in the folder just tried.
    host::CopyBounded(g_SaveVipFolder, sizeof g_SaveVipFolder, newFolder);
    if (SaveVipWithWavesToFolder(vip, newFolder) != -1) break;
  }
  // Reached from every way out of the loop, also after a cancel or a failure.
  UpdateProjectViews(vip, 0);
}
