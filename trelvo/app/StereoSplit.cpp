// "Stereo-Wave -> Mono": the span of an interleaved stereo wave project
// split into two new mono wave projects, "<name>_Left" and "<name>_Right";
// in a VIP the first selected object's source is split and the object
// replaced by one object for each side on its track and the next.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/MessageBox.h"
#include "host/base/Format.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/DiskSpace.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/ChannelMix.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/VipLinks.h"

namespace {

constexpr UINT kSplitObjectsUndo = 552;
constexpr UINT kOverwriteButton = 333;
constexpr UINT kLeftSaveAsTitle = 632;
constexpr UINT kRightSaveAsTitle = 633;
constexpr UINT kExpandTitle = 671;
constexpr UINT kFilesExistQuestion = 1017;
constexpr UINT kRamFilter = 21263;
constexpr UINT kWaveFilter = 21265;
constexpr UINT kCancelButton = 21368;
constexpr const char* kFilesExistText = "Following files already exist:\n%sWould you like to overwrite them?";

// The name of a side's project: "<base>_<side>.RAP" for RAM projects and
// "<base>_<side>.WAV" for hard-disk ones; while a wave project of that name
// is open (or its files lie in the folder) "<base>_<side><n>.RAP" or
// "<base>_<side><n>.HDP" with n = 1, 2, ...
std::string FreeSideName(const char* folder, const std::string& base, const char* side, bool ram) {
  // The number is tried from 0 upwards and 0 adds no digits, so base "Song" gives "Song_Left.WAV",
  // then "Song_Left1.HDP" for a disk project. Both sides are searched separately, so a split may
  // end with "_Left" beside "_Right1".
  for (int n = 0; n < 10000; ++n) {
    const std::string stem = base + "_" + side + (n ? std::to_string(n) : "");
    const std::string name = stem + (ram ? ".RAP" : n ? ".HDP" : ".WAV");
    if (FindProject(name.c_str(), FIND_WAVE, 0, folder[0] ? folder : nullptr)) continue;
    bool taken = false;
    // An empty folder, as SplitWave passes for RAM projects, skips the disk search, and only open
    // projects can then take a name. Otherwise one file with the stem under any of these
    // extensions rules the number out, whatever kind of project is being made.
    if (folder[0])
      for (const char* ext : {".WAV", ".wav", ".HDP", ".hdp", ".RAP", ".rap"}) {
        char path[MAX_PATH];
        MakePath(folder, (stem + ext).c_str(), path);
        if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) taken = true;
      }
    if (!taken) return name;
  }
  return base + "_" + side + (ram ? ".RAP" : ".WAV");
}

// Makes the empty project for one side, with length in frames and the rate, tempo and resolution
// of the source. The result is null when CreateProjekt fails, and the caller has to test for it.
// The audio is filled in later by Deinterleave.
ProjektInfo* NewMonoProject(ProjektInfo* source, SampleInfo* channel, const std::string& name, LONG length, bool ram,
                            const char* folder) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = source->pi_Rate;
  p.pp_Tempo = source->pi_Tempo;
  p.pp_Resolution = source->pi_Resolution;
  p.pp_Sample.sp_Length = length;
  p.pp_Sample.sp_Bits = channel->si_Bits;
  // The new record inherits the source record's flags except those masked out here. The storage
  // bits must go before RAM or file storage is set, or a record could carry both kinds at once.
  p.pp_Sample.sp_CreationFlags = (channel->si_Flags & ~static_cast<DWORD>(0x183 | SI_STORAGE_MASK | SI_CREATE_EXISTING)) |
                                 SI_ONE_CHANNEL | (ram ? DWORD{SI_RAM} : DWORD{SI_FILE | SI_WAV_FILE});
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, name.c_str());
  if (!ram) host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, folder);
  ProjektInfo* w = CreateProjekt(&p);
  if (w) w->pi_Rate = source->pi_Rate;
  return w;
}

// The frames [start, end) of the interleaved record into the two mono records.
bool Deinterleave(SampleInfo* stereo, SampleInfo* left, SampleInfo* right, LONG start, LONG end) {
  // Positions in the interleaved record count single samples, so frame 100 begins at sample 200.
  // The cast comes before the multiplication because a start above 1073741823 would overflow 32
  // bits when doubled.
  VPointer* r = CreatePointer(stereo, static_cast<LONGLONG>(start) * 2, 0, __FILE__, __LINE__, 0);
  VPointer* wl = CreatePointer(left, 0, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
  VPointer* wr = CreatePointer(right, 0, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
  const bool ok = r && wl && wr;
  for (LONG i = start; ok && i < end; ++i) {
    // Each read has to move r on by one sample, so the first read of a round gives the left value
    // of the frame and the second the right one. Exchanging these two statements would exchange
    // the sides.
    WriteSample(wl, ReadSample(r));
    WriteSample(wr, ReadSample(r));
  }
  // Runs after a failure too: if one of the three pointers could not be made, the others are still
  // released.
  for (VPointer* v : {r, wl, wr})
    if (v) FreeVPointer(v, __FILE__, __LINE__);
  return ok;
}

// The two sides' files chosen by the user (titles 632 and 633), in their
// folders and with their project extensions; files already there are
// overwritten only after question 1017, else both are chosen again. A file
// an open project reads is never overwritten. False when cancelled.
bool AskSideNames(const char* stem, bool ram, char folders[2][MAX_PATH], char names[2][MAX_PATH]) {
  const char* sides[2] = {"Left", "Right"};
  const UINT titles[2] = {kLeftSaveAsTitle, kRightSaveAsTitle};
  // Each round builds the proposed names from the stem again, while folders keeps what the
  // previous round's dialogs left in it. The loop ends only by a cancelled dialog, by two names
  // without existing files, or by consent to overwrite.
  for (;;) {
    std::string existing;
    bool used = false;
    for (int i = 0; i < 2; ++i) {
      host::CopyBounded(names[i], MAX_PATH, host::Format("%s_%s%s", stem, sides[i], ram ? ".RAP" : ".WAV"));
      if (!ram) MakeUniqueProjectName(nullptr, names[i], folders[i], ".WAV");
      if (!FileOpenDialog(titles[i], folders[i], names[i], ram ? kRamFilter : kWaveFilter)) return false;
      char path[MAX_PATH];
      MakePath(folders[i], names[i], path);
      // A disk project is checked under both extensions, since its audio and its project file
      // share one stem. SetExtension exchanges the ending in the same path buffer on each pass, so
      // "A_Left.WAV" is tested first and "A_Left.HDP" next.
      for (const char* ext : ram ? std::vector<const char*>{".RAP"} : std::vector<const char*>{".WAV", ".HDP"}) {
        SetExtension(path, ext, 1);
        if (IsFileUsedByOpenProject(path)) used = true;
        if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) existing += std::string(path) + "\n";
      }
      if (ram)
        SetExtRAP(names[i], 1);
      else
        SetExtHDP(names[i], 1);
    }
    // Tested before the overwrite question, so that the user is never asked to agree to replacing
    // a file that an open project is reading.
    if (used) {
      MessageBoxText("A file chosen is used by an open project!", MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    if (existing.empty()) return true;
    // Every path in the list ends with a newline, which is why the question text can continue
    // directly after its %s.
    const std::string question = host::Format(LoadResString(kFilesExistQuestion, kFilesExistText), existing.c_str());
    if (TwoReq(question.c_str(), kOverwriteButton, kCancelButton, nullptr) == 1) return true;
  }
}

// Splits the frames [start, end) of a wave project and returns 1 on success, 0 otherwise. Names
// are settled before anything is created, so a cancelled dialog leaves nothing to undo. The out
// pointers may be null and are written only on success.
int SplitWave(ProjektInfo* project, LONG start, LONG end, ProjektInfo** outLeft, ProjektInfo** outRight,
              int askNames) {
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first || !IsValidWaveProject(project)) return 0;
  // The span is cut to the project: -10 to 500 in a project of 300 frames becomes 0 to 300. A span
  // that is empty after this is refused without a message.
  start = std::max<LONG>(0, start);
  end = std::min(end, project->pi_Length);
  if (end <= start) return 0;
  if (first->si_Channels != 2) {
    MessageBoxText("Cannot split Channels in a mono project!", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  const bool ram = !(first->si_Flags & SI_FILE);
  char stem[MAX_PATH];
  GetFileNamePart(project->pi_Name, stem);
  *const_cast<char*>(FindExtension(stem)) = '\0';
  const char* folder = ram ? "" : project->pi_Folder;
  char folders[2][MAX_PATH], names[2][MAX_PATH];
  for (int i = 0; i < 2; ++i) {
    host::CopyBounded(folders[i], MAX_PATH, project->pi_Folder);
    host::CopyBounded(names[i], MAX_PATH, FreeSideName(folder, stem, i ? "Right" : "Left", ram));
  }
  if (askNames && !AskSideNames(stem, ram, folders, names)) return 0;
  ProjektInfo* left = NewMonoProject(project, first, names[0], end - start, ram, folders[0]);
  // The right project is attempted only when the left one exists, and the null checks below carry
  // a failure of either through to the common cleanup.
  ProjektInfo* right = left ? NewMonoProject(project, first, names[1], end - start, ram, folders[1]) : nullptr;
  SampleInfo* l = left ? FirstEntry<SampleInfo>(&left->pi_Channels) : nullptr;
  SampleInfo* r = right ? FirstEntry<SampleInfo>(&right->pi_Channels) : nullptr;
  bool ok = l && r && Deinterleave(first, l, r, start, end);
  // Length and change count are set before SaveProject, so the saved project already has them. If
  // saving the left side fails, ok turns false and the right side is passed over.
  for (ProjektInfo* w : {left, right})
    if (ok && w) {
      w->pi_Length = end - start;
      ++w->pi_Changes;
      if (w->pi_Flags & SI_FILE) ok = ok && SaveProject(w, 0, 0, 0, 0) != 0;
      BuildProjectSubSamples(w, 0, w->pi_Length);
    }
  // The split is all or nothing: one failed step closes and deletes both new projects, including a
  // side that had already been saved.
  if (!ok) {
    for (ProjektInfo* w : {left, right})
      if (w) CloseAndDeleteProject(w);
    return 0;
  }
  if (outLeft) *outLeft = left;
  if (outRight) *outRight = right;
  return 1;
}

// An object for the side on the track at the old object's place, with the
// old object's settings.
PlayListEntry* SideObject(ProjektInfo* vip, PlayListEntry* old, ProjektInfo* side, LONG track, const char* suffix,
                          WORD group) {
  // InsertWaveObjects has no parameter for the source project, so the side is handed over as the
  // current wave project with its whole length as the marked range. This must be in place before
  // the call.
  if (g_GlobalInfo) g_GlobalInfo->gi_CurrentWaveProject = side;
  side->pi_SelectedRange = nullptr;
  side->pi_RangeInfo.ri_Left = 0;
  side->pi_RangeInfo.ri_Right = side->pi_Length;
  side->pi_RangeInfo.ri_Top = side->pi_RangeInfo.ri_Bottom = 0;
  SampleInfo* t = nullptr;
  PlayListEntry* o = InsertWaveObjects(vip, old->ple_StartZeit, track, kDefaultObjectColour1, kDefaultObjectColour2,
                                       0, nullptr, 0, &t, 1);
  // The range is emptied before the result is tested, so the side's project keeps no marked range
  // on failure either.
  side->pi_RangeInfo.ri_Left = side->pi_RangeInfo.ri_Right = 0;
  if (!o) return nullptr;
  // The old object's settings, with the new object's place in its list and
  // its own source.
  const LONG s = o->ple_SourceStart, e = o->ple_SourceEnd;
  CopyObjectSettings(vip, o, old);
  o->ple_SourceStart = s;
  o->ple_SourceEnd = e;
  o->ple_LeftBorder = s;
  o->ple_RightBorder = e;
  // The end follows from the side's own span: an object starting at 1000 with source 0 to 500 ends
  // at 1500.
  o->ple_EndZeit = o->ple_StartZeit + (e - s);
  o->ple_Group = group;
  char name[128];
  std::snprintf(name, sizeof name, "%s", old->ple_Name);
  *const_cast<char*>(FindExtension(name)) = '\0';
  std::string n = std::string(name) + suffix;
  // At most 127 characters leave room for the terminator in a 128-byte name. With a very long old
  // name it is the suffix that gets cut: 125 characters plus "_Left" keep only "_L".
  if (n.size() > 127) n.resize(127);
  host::CopyBounded(o->ple_Name, sizeof o->ple_Name, n.c_str());
  UpdateObjectPositions(o, 51, 0x20000);
  return o;
}

// Takes the first selected object that has a source project, searching track by track from the
// first. With no such object it returns 0, whereas ExpandObject returns 1 in that case.
int SplitObject(ProjektInfo* vip) {
  SampleInfo* track = nullptr;
  LONG index = 0;
  PlayListEntry* old = nullptr;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t && !old; t = NextEntry(t), ++index)
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if ((o->ple_Flags & 0x1) && o->ple_PI) {
        old = o;
        track = t;
        break;
      }
  if (!old) return 0;
  // The outer loop increments index once more before its condition sees that old is set. An object
  // found on track 2 leaves index at 3, and this brings it back to 2.
  --index;
  // pi_Mode serves as the track count here: with 4 tracks an object on index 3 is refused, as 3 +
  // 1 >= 4. The test stands before SplitWave so that no projects are made for a split that has no
  // place.
  if (index + 1 >= vip->pi_Mode) return 0;  // the right side needs the next track
  ProjektInfo *left = nullptr, *right = nullptr;
  if (!SplitWave(old->ple_PI, old->ple_SourceStart, old->ple_SourceEnd, &left, &right, 0)) return 0;
  // The new projects start where the object's source span started.
  const LONG start = old->ple_SourceStart;
  // The old object is shifted only while its settings are copied, so that they match projects
  // beginning at 0: a span of 5000 to 8000 reads as 0 to 3000 in the meantime.
  old->ple_SourceStart -= start;
  old->ple_SourceEnd -= start;
  // Both sides get the same new group number and so belong together as one group.
  const WORD group = static_cast<WORD>(GetFreeGroupNumber());
  PlayListEntry* a = SideObject(vip, old, left, index, "_Left", group);
  PlayListEntry* b = a ? SideObject(vip, old, right, index + 1, "_Right", group) : nullptr;
  // Restored before the results are tested, because on failure the old object stays in the
  // arrangement and must still point at its own source span.
  old->ple_SourceStart += start;
  old->ple_SourceEnd += start;
  if (!a || !b) return 0;
  // The old object may go only now: SideObject reads its position, name and settings for both
  // sides.
  DeleteTrackObject(track, old);
  SaveUndoSnapshot(vip, kSplitObjectsUndo, 0, 0);
  ActivateProject(vip, 0);
  RedrawProject(vip);
  return 1;
}

// The first selected object that shows a mono record of a wave project
// made by the program itself (kind bit 0x8 clear) is expanded: its source
// span becomes a new stereo project and the object, with all its settings,
// shows that instead. 1 also when there is no such object.
int ExpandObject(ProjektInfo* vip) {
  PlayListEntry* old = nullptr;
  LONG index = 0;
  SampleInfo* track = nullptr;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t && !old; t = NextEntry(t), ++index)
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if ((o->ple_Flags & 0x1) && o->ple_PI && o->ple_SI && o->ple_SI->si_Channels == 1 &&
          !(o->ple_PI->pi_Flags & 0x8)) {
        old = o;
        track = t;
        break;
      }
  if (!old) return 1;
  // Undoes the extra increment of the search loop, as in SplitObject.
  --index;
  ProjektInfo* stereo = nullptr;
  // The object's source is passed here instead of the VIP, so for a wave project the call takes
  // the wave branch and does not come back to this function.
  if (!ExpandMonoToStereo(old->ple_PI, old->ple_SourceStart, old->ple_SourceEnd, 0, &stereo, nullptr)) return 0;
  const LONG start = old->ple_SourceStart;
  old->ple_SourceStart -= start;
  old->ple_SourceEnd -= start;
  // SideObject cuts the extension off the name, so "Take.wav" would come back as "Take". The full
  // name is kept here and written over the result.
  char keptName[sizeof old->ple_Name];
  host::CopyBounded(keptName, sizeof keptName, old->ple_Name);
  // Unlike a split, the new object stays on the same track, gets no suffix and keeps the old
  // object's group.
  PlayListEntry* o = SideObject(vip, old, stereo, index, "", old->ple_Group);
  old->ple_SourceStart += start;
  old->ple_SourceEnd += start;
  if (!o) return 0;
  host::CopyBounded(o->ple_Name, sizeof o->ple_Name, keptName);
  DeleteTrackObject(track, old);
  SaveUndoSnapshot(vip, kSplitObjectsUndo, 0, 0);
  ActivateProject(vip, 0);
  RedrawProject(vip);
  return 1;
}

}  // namespace

// For a VIP the selected object decides everything, and the span, the out pointers and askNames
// are ignored. For a wave project an empty or backward span, such as 500 to 500, means the whole
// project.
int SplitStereoToMono(ProjektInfo* project, LONG start, LONG end, ProjektInfo** outLeft, ProjektInfo** outRight,
                      int askNames) {
  if (!project) return 0;
  if (project->pi_Type == PROJECT_VIP) return SplitObject(project);
  if (start >= end) {
    start = 0;
    end = project->pi_Length;
  }
  return SplitWave(project, start, end, outLeft, outRight, askNames);
}

// Here an empty span is refused with 0 and does not stand for the whole project. A wave source
// must hold exactly one record with one channel. The new record gets the same audio on both
// channels.
int ExpandMonoToStereo(ProjektInfo* project, LONG start, LONG end, int askName, ProjektInfo** out, const char* path) {
  if (!project) return 0;
  if (project->pi_Type == PROJECT_VIP) return ExpandObject(project);
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!IsValidWaveProject(project) || !first || first->si_Channels != 1 || NextEntry(first)) return 0;
  start = std::max<LONG>(0, start);
  end = std::min(end, project->pi_Length);
  if (end <= start) return 0;
  const bool ram = !(first->si_Flags & SI_FILE);
  char stem[MAX_PATH];
  GetFileNamePart(project->pi_Name, stem);
  *const_cast<char*>(FindExtension(stem)) = '\0';
  std::string base = std::string(stem) + "_Stereo";
  char folder[MAX_PATH], name[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, project->pi_Folder);
  // A given path replaces both the folder and the "_Stereo" name. Its extension is dropped because
  // NameStereoProject is given the bare base name.
  if (path && *path) {
    std::string dir, file;
    SplitPathDirAndName(path, &dir, &file);
    host::CopyBounded(folder, sizeof folder, dir);
    host::CopyBounded(name, sizeof name, file);
    *const_cast<char*>(FindExtension(name)) = '\0';
    base = name;
  }
  if (!NameStereoProject(base, ram, askName != 0, kExpandTitle, "WAV", folder, name)) return 0;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  // One record is asked for even though the result is stereo: SI_STEREO makes that single record
  // interleaved, with sp_Length counted in frames.
  params.pp_Channels = 1;
  params.pp_Rate = project->pi_Rate;
  params.pp_Tempo = project->pi_Tempo;
  params.pp_Resolution = project->pi_Resolution;
  params.pp_Sample.sp_Length = end - start;
  params.pp_Sample.sp_Bits = first->si_Bits;
  params.pp_Sample.sp_CreationFlags =
      (first->si_Flags & ~DWORD{0x103} & ~DWORD{SI_ONE_CHANNEL} & ~DWORD{SI_STORAGE_MASK} & ~DWORD{SI_CREATE_EXISTING}) |
      SI_STEREO | (ram ? DWORD{SI_RAM} : DWORD{SI_FILE | SI_WAV_FILE});
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, folder);
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name);
  if (!ram) {
    char wav[MAX_PATH];
    MakePath(folder, name, wav);
    SetExtension(wav, ".WAV", 1);
    host::CopyBounded(params.pp_Sample.sp_SourceName, sizeof params.pp_Sample.sp_SourceName, wav);
    // Two channels go to the disk.
    ProjectParams check = params;
    // Only the copy is doubled, so 44100 frames are checked as 88200 samples while params goes on
    // to CreateProjekt with its length in frames.
    check.pp_Sample.sp_Length = (end - start) * 2;
    const int space = CheckDiskSpace(nullptr, &check, 1, 1);
    if (space == 0 || space == 2) return 0;
  }
  ProjektInfo* stereo = CreateProjekt(&params);
  if (!stereo) return 0;
  stereo->pi_Rate = project->pi_Rate;
  // The flag is raised before the long run and tested after it, so a run during which it was
  // cleared counts as aborted. The failure path raises it again, or the abort would stay visible
  // to later operations.
  g_KeepRunning = 1;
  SampleInfo* both = FirstEntry<SampleInfo>(&stereo->pi_Channels);
  // The same record is given for both inputs with the same start and length, which is what makes
  // the two channels identical.
  int ok = both && InterleaveChannels(first, first, both, start, start, end - start, end - start);
  if (!ok || !g_KeepRunning.load()) {
    CloseAndDeleteProject(stereo);
    g_KeepRunning = 1;
    return 0;
  }
  stereo->pi_Length = end - start;
  ++stereo->pi_Changes;
  if (!ram && !SaveProject(stereo, 0, 0, 0, 0)) {
    CloseAndDeleteProject(stereo);
    return 0;
  }
  BuildProjectSubSamples(stereo, 0, stereo->pi_Length);
  if (out) *out = stereo;
  return 1;
}
