/*
 * Keeps the physical undo of wave projects: the samples of an edited span are copied into a
 * windowless project of their own, and each entry in pi_UndoSteps refers to one such copy.
 * AddUndoStep records the entry, and ApplyWaveUndoStep later moves samples between project and
 * copy, so that one copy serves undo and redo alike. The newest step is at the list head;
 * pi_UndoPosition and pi_UndoState together tell which step is next. MakeUndoCopy and
 * ExchangeWithUndoCopy also work without a step in the list.
 */
#include "trelvo/arrange/WaveUndo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Time.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/DiskSpace.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/SampleMoves.h"
#include "trelvo/arrange/TimeEdits.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/settings/FolderBrowser.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/BitConversion.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"

namespace {

enum : UINT {
  kTextCreatingUndoFile = 176,
  kTextOtherDirectory = 120,
  kTextDiskShort = 1102,
  kTextNoRedo = 21283,
  kTextNoUndo = 21284,
  kTextContinue = 21247,
  kTextCancel = 21368,
  kTextCutting = 21303,
  kTextUndoLastAction = 32968,
  kTextTempFolder = 1101,
};

constexpr DWORD kUndoWaveProjects = 0x2;
constexpr DWORD kUndoRamAsHd = 0x10;


// The enable bit of "UndoFunctionFlags" per offline effect; 0: always on.
DWORD EffectUndoBit(LONG code) {
  switch (code) {
    case 1: return 0x1;
    case 2: return 0x2;
    case 3: return 0x4;
    case 4: return 0x20;
    case 5: return 0x40;
    case 10: return 0x100;
    case 15:
    case 16:
    case 17: return 0;
    case 30: return 0x4000;
    case 31: return 0x8000;
    case 32: return 0x10000;
    case 34: return 0x2000;
    case 35: return 0x40000;
    case 36: return 0x80000;
    case 37: return 0x100000;
    case 39: return 0x400000;
    case 69: return 0x800000;
    default: return ~DWORD{0};  // not an effect
  }
}

const char* ActionWord(LONG type) {
  switch (type) {
    case UNDO_REPLACE: return "Effect";
    case UNDO_DELETE: return "Delete";
    case UNDO_INSERT: return "Paste";
    default: return "Undo Action";
  }
}

// A setting of zero or below counts as 10 levels.
LONG PhysicalUndoLimit() { return g_Settings.PhysicalUndoLevels > 0 ? g_Settings.PhysicalUndoLevels : 10; }

// Closes a step's undo copy (its files go with it) and returns the entry.
void DropStep(ProjektInfo* project, PlayListEntry* step) {
  RemoveListEntry(step, &project->pi_UndoStepCount);
  // The copy is remembered here because the entry that refers to it is freed before the copy is
  // closed.
  ProjektInfo* copy = step->ple_PI;
  step->ple_PI = nullptr;
  step->ple_SI = nullptr;  // the step holds no user count on it
  FreePlayListEntry(step);
  if (IsValidWaveProject(copy)) CloseAndDeleteProject(copy);
}

// Moves every entry of one list to the other and back.
void SwapLists(ListHeader* a, LONG* countA, ListHeader* b, LONG* countB) {
  // The nodes themselves are relinked through a temporary list, so their order is kept and no
  // entry is allocated or copied.
  ListHeader tmp;
  LONG tmpCount = 0;
  InitList(&tmp, &tmpCount);
  while (ListNode* n = RemoveListHead(a, countA)) AddListTail(&tmp, n, &tmpCount);
  while (ListNode* n = RemoveListHead(b, countB)) AddListTail(a, n, countA);
  while (ListNode* n = RemoveListHead(&tmp, &tmpCount)) AddListTail(b, n, countB);
}

void SetRate(ProjektInfo* project, LONG rate) {
  // A rate of zero or less is ignored, so a copy without a valid rate cannot spoil the project's.
  if (rate <= 0) return;
  project->pi_Rate = rate;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) si->si_Rate = rate;
}

void SwapRangesAndMarkers(ProjektInfo* project, ProjektInfo* copy) {
  CListLock lock;
  SwapLists(&project->pi_Ranges, &project->pi_RangeCount, &copy->pi_Ranges, &copy->pi_RangeCount);
  SwapLists(&project->pi_Markers, &project->pi_MarkerCount, &copy->pi_Markers, &copy->pi_MarkerCount);
  // The selected range and current marker point at nodes that now belong to the other project, so
  // both sides must let go of them.
  project->pi_SelectedRange = copy->pi_SelectedRange = nullptr;
  project->pi_CurrentMarker = copy->pi_CurrentMarker = nullptr;
  // The rates go with the samples; the project's modified count stays (an
  // undo is a change of its own).
  const LONG rate = project->pi_Rate;
  SetRate(project, copy->pi_Rate);
  SetRate(copy, rate);
}

// The files of a folder whose name without its extension is `stem` (the
// files of one undo copy: its name is made unique by its time).
void DeleteFilesNamed(const char* folder, const char* stem) {
  // The whole stem has to match: "a_1" takes a_1 with whatever extension, but leaves a_12 alone.
  std::string native = folder ? folder : "";
  for (char& c : native)
    if (c == '\\') c = '/';
  std::error_code error;
  if (native.empty() || !std::filesystem::is_directory(native, error)) return;
  for (const auto& e : std::filesystem::directory_iterator(native, error))
    if (e.is_regular_file(error) && e.path().stem().string() == stem) std::filesystem::remove(e.path(), error);
}

// Position 0 is the newest step. A position past the end gives null, which ApplyWaveUndoStep
// refuses.
PlayListEntry* StepAt(ProjektInfo* project, LONG position) {
  auto* step = FirstEntry<PlayListEntry>(&project->pi_UndoSteps);
  for (LONG i = 0; step && i < position; ++i) step = NextEntry(step);
  return step;
}

// The one static object exists for its constructor, which stores undo and redo in the global hooks
// without an explicit call.
struct Hooks {
  Hooks() {
    g_UndoWaveProject = UndoWaveProject;
    g_RedoWaveProject = RedoWaveProject;
  }
} g_Hooks;

}  // namespace

namespace {

// Whether an undo copy of that name and folder is open or has files there.
bool UndoNameTaken(ProjectParams* params) {
  // A copy held in memory need not have files in the folder, so the open projects are asked before
  // the disk.
  if (FindOpenWaveProject(params)) return true;
  std::error_code error;
  const std::string folder = host::ToHostPath(params->pp_Folder, host::PathUse::Read);
  for (const auto& e : std::filesystem::directory_iterator(folder, error)) {
    const std::string file = e.path().filename().string();
    const size_t dot = file.find('.');
    // Only the part before the first dot counts, without regard to case, so a file with a
    // different extension still takes the name.
    if (host::EqualNoCase(file.substr(0, dot), params->pp_Name)) return true;
  }
  return false;
}

}  // namespace

// The name is the project's name without extension, then date, time and a millisecond field of
// three characters, such as Song_03_07_24_10_15_30_ 42. That field is padded with blanks, and
// MakeUndoNameFree relies on its fixed width.
void MakeUndoFileName(const ProjektInfo* project, char* buffer) {
  char base[MAX_PATH];
  host::CopyBounded(base, sizeof base, project ? project->pi_Name : "");
  *const_cast<char*>(FindExtension(base)) = '\0';
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // Two steps made within one millisecond would share their files: the
  // millisecond field counts on to the first name nobody uses, neither on
  // disk nor given earlier in this second (its files may not be written yet).
  static std::string second;
  static std::set<std::string> given;
  const std::string now = host::Format("%s_%02d_%02d_%02d_%02d_%02d_%02d", base, t.wMonth, t.wDay, t.wYear % 100,
                                       t.wHour, t.wMinute, t.wSecond);
  // The prefix holds the project's name as well as the time, so the set starts afresh when either
  // changes.
  if (now != second) {
    second = now;
    given.clear();
  }
  const long ms = static_cast<long>(GetTickCount() % 1000);
  std::string name;
  // The count wraps within three digits: from 998 the tries are 998, 999, 0, 1 and so on, at most
  // 1000 of them.
  for (long k = 0; k < 1000; ++k) {
    name = host::Format("%s_%3ld", now.c_str(), (ms + k) % 1000);
    ProjectParams taken{};
    taken.pp_Kind = PROJECT_WAVE;
    host::CopyBounded(taken.pp_Folder, sizeof taken.pp_Folder, g_Settings.TempFilePath);
    host::CopyBounded(taken.pp_Name, sizeof taken.pp_Name, name);
    if (!given.count(name) && !UndoNameTaken(&taken)) break;
  }
  given.insert(name);
  host::CopyBounded(buffer, MAX_PATH, name);
}

void MakeUndoNameFree(ProjectParams* params) {
  std::string name = params->pp_Name;
  if (name.size() < 3) return;
  // strtol skips the padding blanks, so " 42" reads as 42 and the next try writes " 43" over the
  // same three characters.
  long ms = std::strtol(name.c_str() + name.size() - 3, nullptr, 10);
  for (int tries = 0; tries < 1000 && UndoNameTaken(params); ++tries) {
    ms = (ms + 1) % 1000;
    name.replace(name.size() - 3, 3, host::Format("%3ld", ms));
    host::CopyBounded(params->pp_Name, sizeof params->pp_Name, name);
  }
}

int IsWaveUndoEnabled(const ProjektInfo* project, LONG code) {
  if (!project) return 0;
  const DWORD bit = EffectUndoBit(code);
  if (bit == 0) return 1;
  // Codes that are not in the effect table follow the general switch for wave projects; the listed
  // effects look at their own bit alone.
  if (bit == ~DWORD{0}) return (g_UndoFlags & kUndoWaveProjects) != 0;
  return (static_cast<DWORD>(g_Settings.UndoFunctionFlags) & bit) != 0;
}

ProjektInfo* MakeUndoCopy(ProjektInfo* project, LONG start, LONG end, LONG type, int abortable) {
  if (!IsValidWaveProject(project)) return nullptr;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first || start < 0 || end < start) return nullptr;
  // 2. The name by storage.
  bool hd = (first->si_Flags & SI_FILE) != 0;
  if (!hd && (g_UndoFlags & kUndoRamAsHd)) hd = true;
  char name[MAX_PATH];
  MakeUndoFileName(project, name);
  // 4. The copy's description.
  const LONG length = end - start;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = project->pi_Mode;
  params.pp_Rate = project->pi_Rate;
  params.pp_Tempo = project->pi_Tempo;
  params.pp_Resolution = project->pi_Resolution;
  params.pp_Value = 100;
  params.pp_Sample.sp_Length = length;
  params.pp_Sample.sp_Bits = first->si_Bits;
  // The channel layout is taken over from the first channel, but its storage flag is not, since hd
  // may differ from it.
  params.pp_Sample.sp_CreationFlags =
      (first->si_Flags & (SI_ONE_CHANNEL | SI_STEREO | SI_MONO | SI_LEFT | SI_RIGHT)) | (hd ? SI_FILE : SI_RAM);
  // Each round starts from the original name and the current folder, because both the free name
  // and the free room depend on the folder, which the user may change below.
  for (;;) {
    host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, g_Settings.TempFilePath);
    host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name);
    MakeUndoNameFree(&params);
    // 5. Room on the disk of the undo folder.
    if (!hd || CheckDiskSpace(nullptr, &params, 1, 0) != 2) break;
    // 9. Short: go on without undo or stop the edit.
    const int answer = ThreeReqId(kTextDiskShort, kTextContinue, kTextCancel, kTextOtherDirectory);
    if (answer == 1) {
      // All failures return null, so g_KeepRunning carries the user's answer: 1 here means the
      // edit goes on without undo, 0 below means it stops.
      g_KeepRunning = 1;
      return nullptr;
    }
    if (answer == 5) {
      // Another folder for the temporary files, and the room asked again.
      char folder[MAX_PATH];
      host::CopyBounded(folder, sizeof folder, g_Settings.TempFilePath);
      if (BrowseForFolder(kTextTempFolder, folder, 0, GetMainFrameWindow())) {
        // The choice goes into the program settings, so later undo copies use the new folder too.
        host::CopyBounded(g_Settings.TempFilePath, sizeof g_Settings.TempFilePath, folder);
        continue;
      }
    }
    // Any other answer ends here, and so does a folder dialog that was left without a choice.
    g_KeepRunning = 0;
    return nullptr;
  }
  // 6. The copy.
  ProjektInfo* copy = CreateProjekt(&params);
  if (!copy) {
    // A copy that failed half-way may have made its sample files already.
    DeleteFilesNamed(params.pp_Folder, params.pp_Name);
    return nullptr;
  }
  copy->pi_Options |= PO_NO_WINDOW | PO_DELETE_FILES;
  copy->pi_Displays = 1;
  copy->pi_CurrentDisplay = 0;
  copy->pi_DrawMode = project->pi_DrawMode;
  copy->pi_Rate = project->pi_Rate;
  // The type is kept on the copy, not on the list entry; ApplyWaveUndoStep reads it from there.
  copy->pi_UndoType = type;
  MarkActiveDisplay(copy);
  ResetProjectView(copy);
  // 7. The samples of the span, channel by channel.
  bool ok = true;
  {
    SampleInfo* to = FirstEntry<SampleInfo>(&copy->pi_Channels);
    for (SampleInfo* from = first; from && to && ok; from = NextEntry(from), to = NextEntry(to)) {
      // Sample positions count interleaved values while start and length count frames: frame 100
      // of a stereo channel entry is value 200. The 64-bit type keeps the products from
      // overflowing.
      const LONGLONG interleave = from->si_Channels > 1 ? from->si_Channels : 1;
      ok = CopySampleData(from, to, start * interleave, 0, LONGLONG{length} * interleave, kTextCreatingUndoFile,
                          abortable) &&
           g_KeepRunning.load();
      std::memcpy(to->si_Displays, from->si_Displays, sizeof to->si_Displays);
    }
  }
  // A copy that failed or was stopped is incomplete, and applying it would put wrong samples into
  // the project, so it is closed at once.
  if (!ok) {
    CloseAndDeleteProject(copy);
    return nullptr;
  }
  copy->pi_RangeInfo = project->pi_RangeInfo;
  return copy;
}

// [start, end) is the span copied from the project, [newStart, newEnd) the span that stands there
// after the edit: 100 frames at 500 replaced by 80 give 500, 600, 500, 580. For a delete or
// replace the copy must be made before the samples change. For an insert it must hold the inserted
// frames, because undo just removes them and redo takes them from the copy.
ProjektInfo* AddUndoStep(ProjektInfo* project, LONG start, LONG end, LONG newStart, LONG newEnd, LONG type, LONG code,
                         int abortable) {
  if (!IsValidWaveProject(project) || !IsWaveUndoEnabled(project, code) || FindVipOfWaveProject(project))
    return nullptr;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first || start < 0 || end < start) return nullptr;
  // 3. The steps undone so far can no longer be redone.
  LONG k = project->pi_UndoPosition + (project->pi_UndoState == UNDO_STATE_UNDONE ? 1 : 0);
  for (k = std::min(k, project->pi_UndoStepCount); k > 0; --k)
    if (auto* head = FirstEntry<PlayListEntry>(&project->pi_UndoSteps)) DropStep(project, head);
  project->pi_UndoPosition = 0;
  const LONG length = end - start;
  ProjektInfo* copy = MakeUndoCopy(project, start, end, type, abortable);
  // Leaving before the limit is applied means that a copy that was cancelled does not cost the
  // oldest step.
  if (!copy) return nullptr;
  // 8. The oldest step goes at the limit; the new one comes to the front.
  if (project->pi_UndoStepCount >= PhysicalUndoLimit())
    if (auto* oldest = static_cast<PlayListEntry*>(ListLast(&project->pi_UndoSteps))) DropStep(project, oldest);
  PlayListEntry* step = CreatePlayListEntry(__FILE__, __LINE__);
  if (!step) {
    // A copy no step refers to would never be closed.
    CloseAndDeleteProject(copy);
    return nullptr;
  }
  step->ple_PI = copy;
  step->ple_SI = FirstEntry<SampleInfo>(&copy->pi_Channels);
  // The copy holds nothing but the span, so its source starts at 0 and ple_SourceEnd doubles as
  // the frame count F in ApplyWaveUndoStep.
  step->ple_SourceStart = 0;
  step->ple_SourceEnd = length;
  step->ple_StartZeit = newStart;
  step->ple_EndZeit = newEnd;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  const std::string when = host::Format("%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
  host::CopyBounded(step->ple_Name, sizeof step->ple_Name, host::Format("%s\t%s", ActionWord(type), when.c_str()));
  AddListHead(&project->pi_UndoSteps, step, &project->pi_UndoStepCount);
  // The copy needs its own ranges and markers, because applying the step swaps them with the
  // project's.
  CopyRangesAndMarkers(project, copy);
  project->pi_UndoState = UNDO_STATE_ADDED;
  return copy;
}

void FreeWaveUndoSteps(ProjektInfo* project) {
  if (!project) return;
  while (auto* step = FirstEntry<PlayListEntry>(&project->pi_UndoSteps)) DropStep(project, step);
  project->pi_UndoStepCount = 0;
  if (project->pi_Type == PROJECT_WAVE) project->pi_UndoPosition = 0;
  project->pi_UndoState = UNDO_STATE_NONE;
}

int ClearWaveUndoSteps(ProjektInfo* project) {
  FreeWaveUndoSteps(project);
  return 1;
}

int UndoWaveProject(ProjektInfo* project) {
  if (!IsValidWaveProject(project)) return 0;
  if (project->pi_UndoStepCount < 1) return MessageBoxId(kTextNoUndo, MB_OK | MB_ICONINFORMATION);
  const LONG position = project->pi_UndoPosition;
  // After a new step or a redo, the step at the position is the one to undo. After an undo it is
  // already undone, so the next older one follows: three steps are undone at positions 0, 1 and 2,
  // and a fourth call gives the message.
  if (project->pi_UndoState != UNDO_STATE_REDONE && project->pi_UndoState != UNDO_STATE_ADDED) {
    if (project->pi_UndoPosition + 1 >= project->pi_UndoStepCount)
      return MessageBoxId(kTextNoUndo, MB_OK | MB_ICONINFORMATION);
    ++project->pi_UndoPosition;
  }
  const int result = ApplyWaveUndoStep(project, StepAt(project, project->pi_UndoPosition), 1);
  // A step that could not be applied (the project kept its samples) stays
  // the next one to undo.
  if (result)
    project->pi_UndoState = UNDO_STATE_UNDONE;
  else
    project->pi_UndoPosition = position;
  return result;
}

int RedoWaveProject(ProjektInfo* project) {
  if (!IsValidWaveProject(project)) return 0;
  if (project->pi_UndoStepCount < 1) return MessageBoxId(kTextNoRedo, MB_OK | MB_ICONINFORMATION);
  const LONG position = project->pi_UndoPosition;
  // The mirror of undo: right after an undo the step at the position is redone, after a redo the
  // next newer one. With steps 0 and 1 undone, redo takes 1, then 0, then gives the message.
  if (project->pi_UndoState != UNDO_STATE_UNDONE) {
    if (project->pi_UndoPosition == 0) return MessageBoxId(kTextNoRedo, MB_OK | MB_ICONINFORMATION);
    --project->pi_UndoPosition;
  }
  const int result = ApplyWaveUndoStep(project, StepAt(project, project->pi_UndoPosition), 2);
  if (result)
    project->pi_UndoState = UNDO_STATE_REDONE;
  else
    project->pi_UndoPosition = position;
  return result;
}

int ApplyWaveUndoStep(ProjektInfo* project, PlayListEntry* step, int direction) {
  if (!IsValidWaveProject(project) || !step || !IsValidWaveProject(step->ple_PI)) return 0;
  ProjektInfo* copy = step->ple_PI;
  // All of these count frames: L is the project's length, S the start of the step, N the span
  // after the edit and F the span that was copied. F and N stay as recorded even when the copy is
  // resized below, so either direction can be worked out from them.
  const LONG L = project->pi_Length;
  const LONG S = step->ple_StartZeit;
  const LONG N = step->ple_EndZeit - step->ple_StartZeit;
  const LONG F = step->ple_SourceEnd;
  const LONG T = copy->pi_UndoType;
  if (S < 0 || S > L) return 0;
  // The moves below change lengths: they run to their end.
  UninterruptedMoves uninterrupted;
  // Direction 1 is undo; any other value acts as redo.
  const bool undo = direction == 1;
  auto channels = [](ProjektInfo* p) {
    std::vector<SampleInfo*> v;
    for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) v.push_back(si);
    return v;
  };
  const std::vector<SampleInfo*> ours = channels(project), theirs = channels(copy);
  auto k = [](const SampleInfo* si) -> LONGLONG { return si->si_Channels > 1 ? si->si_Channels : 1; };
  // A failing move does not end the loops: the remaining channels are still moved, and the failure
  // shows in the result.
  int ok = 1;
  if ((undo && T == UNDO_DELETE) || (!undo && T == UNDO_INSERT)) {
    // Re-insert the copy's F frames at S; the channels grow first, so a
    // failing resize leaves the project as it was.
    if (S > L || !SetProjectLength(project, static_cast<LONGLONG>(L) + F)) return 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      SampleInfo* c = ours[i];
      // The tail moves to a later place that may overlap it, so it is copied from its end; going
      // forward would overwrite samples not yet read. With L 1000, S 400 and F 100, the 600 frames
      // at 400 go to 500 and the copy fills 400 to 500.
      ok &= CopySampleDataBackward(c, c, S * k(c), (static_cast<LONGLONG>(S) + F) * k(c), (L - S) * k(c),
                                   kTextCutting, 0);
      if (i < theirs.size() && F > 0) ok &= CopySampleData(theirs[i], c, 0, S * k(c), F * k(c), kTextUndoLastAction, 0);
    }
  } else if ((undo && T == UNDO_INSERT) || (!undo && T == UNDO_DELETE)) {
    // Remove the F frames at S.
    if (static_cast<LONGLONG>(S) + F > L) return 0;
    // The tail moves towards the start, so a forward copy is right here. The removed frames are
    // not saved, because the copy already holds them for the other direction.
    for (SampleInfo* c : ours)
      ok &= CopySampleData(c, c, (static_cast<LONGLONG>(S) + F) * k(c), S * k(c), (L - S - F) * k(c),
                           kTextUndoLastAction, 0);
    // The project is shortened only after the tail has moved, or the tail's last frames would be
    // cut off.
    if (!SetProjectLength(project, static_cast<LONGLONG>(L) - F)) return 0;
  } else {
    // Exchange: the project holds `now` frames at S, the copy `kept`; with
    // unequal lengths (an effect that changed the length) the project and
    // the copy are resized around the exchange so that each ends with the
    // other version.
    const LONG now = undo ? N : F;
    const LONG kept = undo ? F : N;
    // With nothing on either side the step counts as applied, and ranges, markers and views stay
    // untouched.
    if (copy->pi_Length <= 0 && kept == 0 && now == 0) return 1;
    if (T != UNDO_REPLACE || now == kept) {
      if (static_cast<LONGLONG>(S) + now > L) return 0;
      for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        ok &= SwapSampleSpans(theirs[i], ours[i], 0, S * k(ours[i]), theirs[i]->si_Length, now * k(ours[i]));
    } else if (kept > now) {
      if (static_cast<LONGLONG>(S) + now > L) return 0;
      // The project grows: room is made first, then the tail moves back. With now 80 and kept 100,
      // all 100 frames change places, so the copy ends with 20 leftover frames, which its resize
      // to 80 removes.
      if (!SetProjectLength(project, static_cast<LONGLONG>(L) + kept - now)) return 0;
      for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        SampleInfo* c = ours[i];
        ok &= CopySampleDataBackward(c, c, (static_cast<LONGLONG>(S) + now) * k(c),
                                     (static_cast<LONGLONG>(S) + kept) * k(c), (L - S - now) * k(c), kTextCutting, 0);
        ok &= SwapSampleSpans(theirs[i], c, 0, S * k(c), kept * k(c), kept * k(c));
      }
      SetProjectLength(copy, now);
    } else {
      if (static_cast<LONGLONG>(S) + now > L) return 0;
      // The project shrinks: the copy is enlarged first, so that it can take all the frames the
      // project gives up. After the exchange the tail closes the gap behind the kept frames, and
      // only then is the project cut.
      if (!SetProjectLength(copy, now)) return 0;
      for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        SampleInfo* c = ours[i];
        ok &= SwapSampleSpans(theirs[i], c, 0, S * k(c), now * k(c), now * k(c));
        ok &= CopySampleData(c, c, (static_cast<LONGLONG>(S) + now) * k(c), (static_cast<LONGLONG>(S) + kept) * k(c),
                             (L - S - now) * k(c), kTextCutting, 0);
      }
      if (!SetProjectLength(project, static_cast<LONGLONG>(L) - (now - kept))) ok = 0;
    }
  }
  BuildProjectSubSubSamples(project, 0, 0, 0);
  BuildProjectSubSubSamples(copy, 0, 0, 0);
  // Ranges, markers and rates belong to one version of the samples, so they change sides in the
  // delete and insert cases too, where samples are only copied one way or removed.
  SwapRangesAndMarkers(project, copy);
  ++project->pi_Changes;
  // The project may be shorter now, so the sections are fitted to the new length before it is
  // drawn.
  ClampSectionsToProject(project);
  RedrawProject(project);
  return ok;
}

// Swaps the whole copy with the equally long span at start and refuses a copy that would reach
// past the project's end. Neither length changes and no step is recorded, so a second call with
// the same arguments swaps the samples back.
int ExchangeWithUndoCopy(ProjektInfo* project, ProjektInfo* copy, LONG start) {
  if (!IsValidWaveProject(project) || !IsValidWaveProject(copy) || start < 0 ||
      static_cast<LONGLONG>(start) + copy->pi_Length > project->pi_Length)
    return 0;
  UninterruptedMoves uninterrupted;
  int ok = 1;
  SampleInfo* theirs = FirstEntry<SampleInfo>(&copy->pi_Channels);
  for (SampleInfo* c = FirstEntry<SampleInfo>(&project->pi_Channels); c && theirs;
       c = NextEntry(c), theirs = NextEntry(theirs)) {
    const LONGLONG k = c->si_Channels > 1 ? c->si_Channels : 1;
    // si_Length already counts interleaved values while pi_Length counts frames, so only the
    // second length takes the factor.
    ok &= SwapSampleSpans(theirs, c, 0, start * k, theirs->si_Length, LONGLONG{copy->pi_Length} * k);
  }
  BuildProjectSubSamples(project, start, copy->pi_Length);
  ++project->pi_Changes;
  return ok;
}

int SwapSampleSpans(SampleInfo* a, SampleInfo* b, LONGLONG startA, LONGLONG startB, LONGLONG lengthA,
                    LONGLONG lengthB) {
  if (!a || !b || a->si_BytesPerSample != b->si_BytesPerSample) return 0;
  // Each length is cut to what its channel holds from the start position, and never below zero:
  // 200 values asked for at 900 of 1000 become 100.
  lengthA = std::max<LONGLONG>(0, std::min(lengthA, a->si_Length - startA));
  lengthB = std::max<LONGLONG>(0, std::min(lengthB, b->si_Length - startB));
  const LONGLONG m = std::min(lengthA, lengthB);
  if (m > 0) {
    VPointer* pa = CreatePointer(a, startA, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
    VPointer* pb = pa ? CreatePointer(b, startB, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0) : nullptr;
    if (pa && pb) {
      StartProgressFor(&pb->vp_Progress, startB, startB + m, kTextUndoLastAction);
      for (LONGLONG i = 0; i < m; ++i) {
        // Both values are read before either is written, since each write replaces what the other
        // side still needs.
        const float va = GetSample(pa), vb = GetSample(pb);
        WriteSample(pa, vb);
        WriteSample(pb, va);
      }
    }
    if (pb) FreeVPointer(pb, __FILE__, __LINE__);
    if (pa) FreeVPointer(pa, __FILE__, __LINE__);
  }
  // The rest of the longer span is copied one way. With 100 values in a and 80 in b, the first 80
  // change places and the last 20 of a are added behind them in b, while a keeps its own 20.
  if (lengthB < lengthA) CopySampleData(a, b, startA + m, startB + m, lengthA - m, kTextUndoLastAction, 0);
  if (lengthA < lengthB) CopySampleData(b, a, startB + m, startA + m, lengthB - m, kTextUndoLastAction, 0);
  // Bit depth and the extreme values describe the samples, so they change sides with them; only
  // the bytes per sample have to agree beforehand.
  std::swap(a->si_Bits, b->si_Bits);
  std::swap(a->si_MinValue, b->si_MinValue);
  std::swap(a->si_MaxValue, b->si_MaxValue);
  return 1;
}
