/*
 * Mixes one channel into another, and builds a stereo wave project from two mono ones.
 * MergeMonoToStereo drives the second job: it checks the sources, settles a file name, creates the
 * project, has InterleaveChannels fill it, and then builds the overview, saves and closes the
 * sources. The sample loops poll the shared g_KeepRunning flag, so it must be 1 before they start;
 * MergeMonoToStereo sets it itself, while MixChannelIntoChannel leaves that to its caller.
 */
#include "trelvo/store/ChannelMix.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/DiskSpace.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"

namespace {

enum : UINT {
  kTextOverwrite = 333,
  kTextAlreadyExists = 607,
  kTextRamFilter = 21263,
  kTextWaveFilter = 21265,
  kTextBits = 21290,
  kTextSaveAs = 21293,
  kTextCancel = 21368,
};

std::string Text(UINT id) {
  char buffer[1024];
  LoadResString(id, buffer, sizeof buffer);
  return buffer;
}

// Arms the Escape query for the life of a long operation.
struct ArmedAbortCheck {
  // The exchange returns the earlier value in the same step; restoring it in the destructor means
  // a nested use does not disarm the outer one.
  ArmedAbortCheck() : old(g_AbortCheckArmed.exchange(1)) {}
  ~ArmedAbortCheck() { g_AbortCheckArmed = old; }
  LONG old;
};

// Open projects are named with or without their project extension.
bool IsOpenWaveName(const char* folder, const char* name) {
  ProjectParams params{};
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, folder);
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name);
  // The name is looked up as given and then cut at its extension, so both spellings of an open
  // project count as taken.
  if (FindOpenWaveProject(&params)) return true;
  *const_cast<char*>(FindExtension(params.pp_Name)) = '\0';
  return FindOpenWaveProject(&params) != nullptr;
}

// The merged project's base name: the left project's, cut before "_Left"
// or "_Right".
std::string MergeBaseName(const ProjektInfo* left) {
  std::string base = left->pi_Name;
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  for (const char* side : {"_Left", "_Right"}) {
    // The cut removes the marker and everything behind it: "Song_Left.HDP" and "Song_Left_2.HDP"
    // both give "Song". The comparison is case-sensitive.
    const size_t at = base.find(side);
    if (at != std::string::npos) base.erase(at);
  }
  return base;
}

}  // namespace

bool NameStereoProject(const std::string& base, bool ram, bool ask, UINT titleId, const char* fileLetters,
                       char* folder, char* name) {
  EnsureProjectFileStrings();
  const char* letters = ram ? "RAP" : fileLetters;
  if (!ask) {
    // Nor is a file on disk that no project has open taken over unasked.
    auto taken = [&](const std::string& candidate) {
      if (IsOpenWaveName(folder, candidate.c_str())) return true;
      // For a RAM project the open names alone decide; the disk is not looked at.
      if (ram) return false;
      char wav[MAX_PATH];
      MakePath(folder, candidate.c_str(), wav);
      // The test is made on the sample file, not on the project file: candidate "Song.HDP" is
      // taken when "Song.WAV" exists in the folder.
      SetExtension(wav, ".WAV", 1);
      return GetFileAttributes(wav) != INVALID_FILE_ATTRIBUTES;
    };
    std::string candidate = base + "." + letters;
    // The number goes between base and extension and starts at 1: Song.HDP, Song1.HDP, Song2.HDP,
    // until one is free.
    for (int n = 1; taken(candidate); ++n) candidate = host::Format("%s%d.%s", base.c_str(), n, letters);
    host::CopyBounded(name, MAX_PATH, candidate);
    return true;
  }
  host::CopyBounded(name, MAX_PATH, base + (ram ? ".RAP" : ".WAV"));
  // The dialog works on the .WAV name, since that is the file that would be overwritten; the
  // project extension is put on after all checks.
  if (!ram) MakeUniqueProjectName(nullptr, name, folder, ".WAV");
  if (!FileOpenDialog(titleId, folder, name, ram ? kTextRamFilter : kTextWaveFilter)) return false;
  char path[MAX_PATH];
  MakePath(folder, name, path);
  if (!ram) {
    // A file an open project reads from is never overwritten.
    if (IsFileUsedByOpenProject(path)) {
      MessageBoxText(host::Format("The file\n%s\nis used by an open project!", path).c_str(),
                     MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    // This comes after the open-project test, so the user is not asked about a file that would be
    // refused anyway. An answer other than 1 counts as a refusal.
    if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES &&
        TwoReq(host::Format(Text(kTextAlreadyExists).c_str(), path).c_str(), kTextOverwrite, kTextCancel, nullptr) !=
            1)
      return false;
    SetExtHDP(name, 1);
  } else {
    SetExtRAP(name, 1);
  }
  return true;
}

namespace {

// Settles the file of the merged project into folder and name (with its
// project extension); false when cancelled or refused.
bool NameMergedProject(const ProjektInfo* left, bool ram, bool ask, char* folder, char* name) {
  host::CopyBounded(folder, MAX_PATH, left->pi_Folder);
  return NameStereoProject(MergeBaseName(left), ram, ask, kTextSaveAs, "HDP", folder, name);
}

}  // namespace

int MixChannelIntoChannel(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart,
                          LONGLONG count) {
  if (!source || !target || sourceStart < 0 || targetStart < 0) return 0;
  // With 100 samples left in the source, 500 left in the target and a count of 200, 100 are mixed.
  // A start beyond the end makes the count negative, which passes as nothing to do and gives 1.
  count = std::min({count, source->si_Length - sourceStart, target->si_Length - targetStart});
  if (count <= 0) return 1;
  VPointer* src = CreatePointer(source, sourceStart, 0, __FILE__, __LINE__, 0);
  VPointer* dst = src ? CreatePointer(target, targetStart, VP_WRITE, __FILE__, __LINE__, 0) : nullptr;
  int ok = src && dst ? 1 : 0;
  if (ok) {
    StartProgressFor(&src->vp_Progress, sourceStart, sourceStart + count, 21305);
    for (LONGLONG i = 0; i < count; ++i) {
      // The flag is polled every 65536 samples, the first included, so a flag already down leaves
      // the target untouched. Samples mixed before a stop stay mixed.
      if ((i & 0xFFFF) == 0 && !g_KeepRunning.load()) {
        ok = 0;
        break;
      }
      // The target is read with GetSample, which must not move the pointer, so that WriteSample
      // lands on the same sample. 0.8 and 0.4 give 0.6; two samples of 1.0 give 1.0.
      const float mixed = (GetSample(dst) + ReadSample(src)) * 0.5f;
      WriteSample(dst, mixed);
    }
  }
  if (dst) FreeVPointer(dst, __FILE__, __LINE__);
  if (src) FreeVPointer(src, __FILE__, __LINE__);
  return ok && g_KeepRunning.load() ? 1 : 0;
}

int InterleaveChannels(SampleInfo* left, SampleInfo* right, SampleInfo* stereo, LONGLONG leftStart,
                       LONGLONG rightStart, LONGLONG leftFrames, LONGLONG rightFrames) {
  if (!left || !right || !stereo) return 0;
  // The outer maximum turns a start beyond the end into zero frames, so that side becomes silence
  // throughout.
  leftFrames = std::max<LONGLONG>(0, std::min(leftFrames, left->si_Length - leftStart));
  rightFrames = std::max<LONGLONG>(0, std::min(rightFrames, right->si_Length - rightStart));
  // The stereo length counts the samples of both sides, hence the half. With 1000 left frames, 600
  // right frames and a stereo length of 1600, 800 frames are written, the right side silent from
  // frame 600.
  const LONGLONG frames = std::min(std::max(leftFrames, rightFrames), stereo->si_Length / 2);
  if (frames < 1) return 1;
  VPointer* l = leftFrames > 0 ? CreatePointer(left, leftStart, 0, __FILE__, __LINE__, 0) : nullptr;
  VPointer* r = rightFrames > 0 ? CreatePointer(right, rightStart, 0, __FILE__, __LINE__, 0) : nullptr;
  VPointer* out = CreatePointer(stereo, 0, VP_WRITE, __FILE__, __LINE__, 0);
  // A missing pointer is an error only for a side that has frames; the loop does not touch the
  // pointer of an empty side.
  int ok = out && (l || leftFrames == 0) && (r || rightFrames == 0) ? 1 : 0;
  if (ok) {
    StartProgressFor(&out->vp_Progress, 0, frames * 2, 21305);
    for (LONGLONG i = 0; i < frames; ++i) {
      // A stop leaves ok at 1, so the caller has to look at g_KeepRunning as well to tell a
      // complete result from a partial one.
      if ((i & 0xFFFF) == 0 && !g_KeepRunning.load()) break;
      WriteSample(out, i < leftFrames ? ReadSample(l) : 0.0f);
      WriteSample(out, i < rightFrames ? ReadSample(r) : 0.0f);
    }
  }
  for (VPointer* p : {out, r, l})
    if (p) FreeVPointer(p, __FILE__, __LINE__);
  return ok;
}

int MergeMonoToStereo(ProjektInfo* left, ProjektInfo* right, LONGLONG leftStart, LONGLONG rightStart, LONGLONG length,
                      int vipUse, int askName, int ram, ProjektInfo** out) {
  EnsureProjectFileStrings();
  if (!IsValidWaveProject(left) || !IsValidWaveProject(right)) return 0;
  SampleInfo* l = FirstEntry<SampleInfo>(&left->pi_Channels);
  SampleInfo* r = FirstEntry<SampleInfo>(&right->pi_Channels);
  if (!l || !r) return 0;
  if (l->si_Bits != r->si_Bits) {
    MessageBoxId(kTextBits, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // The upper limit keeps the later cast of the length to a 32-bit LONG exact.
  if (length < 1 || length > 0x78000000) return 0;
  ProjectParams params{};
  if (!NameMergedProject(left, ram != 0, askName != 0, params.pp_Folder, params.pp_Name)) return 0;
  params.pp_Kind = PROJECT_WAVE;
  // One channel record holds both sides interleaved; SI_STEREO in the flags below marks it as
  // such.
  params.pp_Channels = 1;
  params.pp_Rate = left->pi_Rate;
  params.pp_Tempo = left->pi_Tempo;
  params.pp_Resolution = left->pi_Resolution;
  params.pp_Sample.sp_Length = static_cast<LONG>(length);
  params.pp_Sample.sp_Bits = l->si_Bits;
  // The flags start from the left channel's; the storage bits are cleared first so that exactly
  // the kind chosen by ram is set afterwards.
  DWORD flags = (l->si_Flags & ~DWORD{0x103} & ~DWORD{SI_ONE_CHANNEL} & ~DWORD{SI_STORAGE_MASK}) | SI_STEREO;
  flags |= ram ? DWORD{SI_RAM} : DWORD{SI_FILE | SI_WAV_FILE};
  params.pp_Sample.sp_CreationFlags = flags;
  if (!ram) {
    char wav[MAX_PATH];
    MakePath(params.pp_Folder, params.pp_Name, wav);
    SetExtension(wav, ".WAV", 1);
    host::CopyBounded(params.pp_Sample.sp_SourceName, sizeof params.pp_Sample.sp_SourceName, wav);
  }
  (void)vipUse;
  // Twice the length: two channels go to disk.
  ProjectParams check = params;
  // The doubling is done in 64 bits and capped, because twice a permitted length can exceed a
  // LONG.
  check.pp_Sample.sp_Length = static_cast<LONG>(std::min<LONGLONG>(length * 2, 0x78000000));
  if (!ram) {
    const int space = CheckDiskSpace(nullptr, &check, 1, 1);
    if (space == 0 || space == 2) return 0;
  }
  SetExtension(params.pp_Name, ram ? ".RAP" : ".HDP", 1);
  *const_cast<char*>(FindExtension(params.pp_Name)) = '\0';
  ProjektInfo* merged = CreateProjectThroughCommand(&params);
  if (!merged) {
    MsgCannotOpenNewProject();
    return 0;
  }
  merged->pi_Rate = left->pi_Rate;
  // A flag left at 0 by an earlier operation would stop the interleaving at its first poll.
  g_KeepRunning = 1;
  g_BreakOffKind = 0;
  SampleInfo* stereo = FirstEntry<SampleInfo>(&merged->pi_Channels);
  int ok = 0;
  {
    ArmedAbortCheck armed;
    // A left channel that is interleaved already leaves ok at 0, and the new project is deleted
    // below.
    if (stereo && !(l->si_Flags & SI_STEREO))
      ok = InterleaveChannels(l, r, stereo, leftStart, rightStart, std::min(length, left->pi_Length - leftStart),
                              std::min(length, right->pi_Length - rightStart));
  }
  if (!ok || !g_KeepRunning.load()) {
    // Only the new project's own files go; the sources are as they were.
    CloseAndDeleteProject(merged);
    return 0;
  }
  // The overview is built from the samples, so it has to wait until they are all written.
  BuildProjectSubSamples(merged, 0, merged->pi_Length);
  // A RAM project keeps this mark as unsaved; for a file project it is cleared after the save.
  merged->pi_Changes = 1;
  if (!ram) {
    SaveProject(merged, 0, 0, 1, 0);
    merged->pi_Changes = 0;
  }
  // A RAM source with unsaved changes and no window to ask about them
  // stays open: closing it would drop the changes without a word.
  for (ProjektInfo* source : {left, right}) {
    // The same project may be given for both sides; the first pass may have closed it, so it must
    // not be touched again.
    if (source == right && right == left) break;
    const bool unsaved = !source->pi_Window && !(source->pi_Flags & SI_FILE) && source->pi_Changes > 0;
    if (!IsProjectInUse(source) && !unsaved) CloseProject(source);
  }
  RedrawProject(merged);
  if (out) *out = merged;
  return 1;
}
