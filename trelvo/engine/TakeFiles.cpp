/*
 * Chooses names and wave projects for recordings, ties them to a record unit, and turns the
 * recorded data into ranges and objects or takes it back out. AttachTakeFiles runs before
 * recording: for each used slot it keeps a fitting open take or has a new one made, then notes in
 * the unit how much audio the take already held. FinaliseTakes runs afterwards on the same unit
 * and relies on those starting counts, both to cut a discarded take back and to find the new part
 * of a kept one. RF_ATTACHED links the two calls: without it FinaliseTakes returns at once. The
 * take name, counter and path are file-wide state shared by all units.
 */
#include "trelvo/engine/TakeFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>

#include "host/base/Strings.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/engine/RecordCache.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// Empty means that no name was chosen yet; NextTakeName and FinaliseTakes then fill in "Take" and
// a number.
char gTakeName[256] = "";
// Recomputed by NextTakeName and raised by one for each unit whose take is kept.
LONG gTakeCounter = 0;
char gTakePath[MAX_PATH] = "NEW1.HDP";
int gAskBeforeKeeping = 0;
// Runs from 0 to 15 and round again, one step per unit whose takes were placed in a virtual
// project without punches.
LONG gColourCounter = 0;

// Compares the name with its extension but without a folder and ignores case, so a project of the
// same name in another folder also counts as a clash.
bool HasOpenWaveProjectNamed(const char* name) {
  if (!g_GlobalInfo) return false;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    if (host::EqualNoCase(p->pi_Name, name)) return true;
  return false;
}

// The name part of a path without its extension.
void BareName(const char* path, char* out, size_t size) {
  char name[MAX_PATH];
  GetFileNamePart(path, name);
  char* dot = std::strrchr(name, '.');
  if (dot) *dot = '\0';
  host::CopyBounded(out, size, name);
}

bool FirstTrackInterleaved(ProjektInfo* project) {
  SampleInfo* first = project ? FirstEntry<SampleInfo>(&project->pi_Channels) : nullptr;
  return first && first->si_Channels == 2;
}

// Removes at most `count` digits: "Song123" with 2 becomes "Song1", and a name of digits alone may
// become empty. The cast is needed because isdigit is undefined for negative char values.
void RemoveTrailingDigits(char* name, int count) {
  size_t n = std::strlen(name);
  for (int i = 0; i < count && n > 0 && std::isdigit(static_cast<unsigned char>(name[n - 1])); ++i) name[--n] = '\0';
}

// Lengthens a file-stored channel's file to its data length (a page of it is
// read whole).
void ReachFileLength(SampleInfo* si) {
  // The caller must have checked that si_Extension is set.
  SampleFileRecord* rec = si->si_Extension;
  const LONG bps = si->si_FileBytesPerSample > 0 ? si->si_FileBytesPerSample : 2;
  // Header offset plus data bytes: an offset of 44 and 1000 samples of 2 bytes ask for 2044. A
  // file that is already longer is left as it is.
  const LONGLONG want = rec->sf_DataOffset + si->si_Length * bps;
  if (GetFileLength(rec->sf_Name) >= want) return;
  SetFileLength(&rec->sf_Handle, want, rec->sf_Name);
  // SetFileLength gets the handle by address and may change it; the first part keeps its own copy,
  // which has to follow.
  if (rec->sf_PartCount > 0) rec->sf_Parts[0].pt_Handle = rec->sf_Handle;
}

// Falls back to 2 bytes (16 bit) when the take has no channel or its sample size is not set.
LONG BytesPerTakeSample(ProjektInfo* take) {
  SampleInfo* si = FirstEntry<SampleInfo>(&take->pi_Channels);
  return si && si->si_BytesPerSample > 0 ? si->si_BytesPerSample : 2;
}

}  // namespace

// The track number goes into the name in hexadecimal, followed by M for a mono take: base
// "Song.vip", track 26, mono and hard disk give "Song1aM.HDP". `out` must hold MAX_PATH
// characters.
void BuildTakeFileName(ProjektInfo* project, const char* basePath, char* out, LONG trackNumber, DWORD mode,
                       int stereo) {
  char base[MAX_PATH];
  host::CopyBounded(base, sizeof base, basePath ? basePath : "");
  char* slash = std::max(std::strrchr(base, '\\'), std::strrchr(base, '/'));
  char* dot = std::strrchr(base, '.');
  // A dot in a folder name must stay, so the cut is made only when the dot comes after the last
  // separator.
  if (dot && (!slash || dot > slash)) *dot = '\0';
  // An interleaved first track makes the name a stereo one even when the caller did not ask for
  // stereo.
  const bool mono = !stereo && !FirstTrackInterleaved(project);
  std::snprintf(out, MAX_PATH, mono ? "%s%lxM" : "%s%lx", base, static_cast<unsigned long>(trackNumber));
  SetExtension(out, (mode & RM_HARD_DISK) ? ".HDP" : ".RAP", 1);
}

// The name comes from the track's take file, or "Take" without one, plus a suffix for format and
// mono. A track file "Guitar.wav" recorded in mono gives "GuitarM", or "Guitar_M24" with the float
// setting; encoded takes get no suffix. A two-digit number follows when the caller wants a new
// name, the take is encoded or an open project has the name.
void MakeTrackTakeName(ProjektInfo* project, char* out, LONG trackIndex, DWORD mode, int stereo, int mustBeNew) {
  out[0] = '\0';
  SampleInfo* track = project ? GetVipTrack(project, trackIndex) : nullptr;
  char bare[MAX_PATH];
  BareName(track && track->si_TakeFile[0] ? track->si_TakeFile : "Take", bare, sizeof bare);
  char name[MAX_PATH];
  const bool encoded = (mode & RM_ENCODED) != 0;
  if (encoded)
    std::snprintf(name, sizeof name, "%s", bare);
  else if (g_Settings.Flags & 0x1000000)
    std::snprintf(name, sizeof name, stereo ? "%s_24" : "%s_M24", bare);
  else
    std::snprintf(name, sizeof name, stereo ? "%s" : "%sM", bare);
  char withExt[MAX_PATH];
  std::snprintf(withExt, sizeof withExt, "%s", name);
  SetExtByKind(withExt, static_cast<LONG>(mode & (RM_RAM | RM_MP3)));
  if (mustBeNew || encoded || HasOpenWaveProjectNamed(withExt)) {
    for (int n = 0; n < 100; ++n) {
      // The number goes onto the suffixed name, not onto the previous candidate, so the series
      // runs GuitarM00, GuitarM01 and so on. The 250-character limit leaves room for the digits.
      std::snprintf(withExt, sizeof withExt, "%.250s%02d", name, n);
      SetExtByKind(withExt, static_cast<LONG>(mode & (RM_RAM | RM_MP3)));
      if (!HasOpenWaveProjectNamed(withExt)) break;
    }
  }
  host::CopyBounded(out, MAX_PATH, withExt);
}

// Builds the unnumbered name by the same suffix rule as MakeTrackTakeName uses for takes that are
// not encoded; the two must change together or existing takes are no longer found. Returns null
// when no open wave project matches.
ProjektInfo* FindTakeProject(ProjektInfo* project, LONG trackIndex, DWORD mode, int stereo) {
  if (!g_GlobalInfo) return nullptr;
  SampleInfo* track = project ? GetVipTrack(project, trackIndex) : nullptr;
  char bare[MAX_PATH];
  BareName(track && track->si_TakeFile[0] ? track->si_TakeFile : "Take", bare, sizeof bare);
  char name[MAX_PATH];
  std::snprintf(name, sizeof name, (g_Settings.Flags & 0x1000000) ? (stereo ? "%s_24" : "%s_M24")
                                                                    : (stereo ? "%s" : "%sM"),
                bare);
  SetExtByKind(name, static_cast<LONG>(mode & (RM_RAM | RM_MP3)));
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    if (host::EqualNoCase(p->pi_Name, name)) return p;
  return nullptr;
}

// Reads the number after "Take" in any case, skipping blanks and underscores: "Take 12" gives 12,
// "take_7b" gives 7. Names without a number there, such as "Takeover", give 0.
LONG TakeNumberOf(const char* name) {
  if (!name || strncasecmp(name, "Take", 4) != 0) return 0;
  const char* p = name + 4;
  while (*p == ' ' || *p == '_') ++p;
  return std::atol(p);
}

// The highest take number among the names of ranges, markers and objects, 0 if there is none. With
// `deep` the wave projects behind the objects are searched as well.
LONG MaxTakeNumber(ProjektInfo* project, int deep) {
  if (!project) return 0;
  LONG best = 0;
  for (auto* e = FirstEntry<PlayListEntry>(&project->pi_Ranges); e; e = NextEntry(e))
    best = std::max(best, TakeNumberOf(e->ple_Name));
  for (auto* e = FirstEntry<PlayListEntry>(&project->pi_Markers); e; e = NextEntry(e))
    best = std::max(best, TakeNumberOf(e->ple_Name));
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      best = std::max(best, TakeNumberOf(o->ple_Name));
      // The inner call passes 0, so the search goes one project deep and cannot run in a circle;
      // the project itself is skipped because its own names are being scanned already.
      if (deep && o->ple_PI && o->ple_PI != project && o->ple_PI->pi_Type == PROJECT_WAVE)
        best = std::max(best, MaxTakeNumber(o->ple_PI, 0));
    }
  return best;
}

// Continues the current name. With `increment`, "Take 3 solo" becomes "Take 4" and "Verse09"
// becomes "Verse10"; "Verse" gets the project's next number appended. The number found in the
// project is used only when the name carries none.
void NextTakeName(ProjektInfo* project, int increment) {
  gTakeCounter = project ? MaxTakeNumber(project, 1) + 1 : 1;
  if (!gTakeName[0]) {
    std::snprintf(gTakeName, sizeof gTakeName, "Take%ld", static_cast<long>(gTakeCounter));
    return;
  }
  char* number = nullptr;
  // The number right after "Take" is preferred to digits at the end: in "Take 3 mix 2" it is the 3
  // that counts.
  if (strncasecmp(gTakeName, "Take", 4) == 0) {
    char* p = gTakeName + 4;
    while (*p == ' ' || *p == '_') ++p;
    if (std::isdigit(static_cast<unsigned char>(*p))) number = p;
  }
  bool afterTake = number != nullptr;
  if (!number) {
    size_t n = std::strlen(gTakeName);
    while (n > 0 && std::isdigit(static_cast<unsigned char>(gTakeName[n - 1]))) --n;
    if (gTakeName[n]) number = gTakeName + n;
  }
  if (!number) {
    char text[300];
    std::snprintf(text, sizeof text, "%s%ld", gTakeName, static_cast<long>(gTakeCounter));
    host::CopyBounded(gTakeName, sizeof gTakeName, text);
    return;
  }
  LONG value = std::atol(number);
  // The number in the name overrides the one from the project. It is written back without leading
  // zeros, so "Verse07" becomes "Verse8".
  gTakeCounter = value + (increment ? 1 : 0);
  char rest[256] = "";
  // After a "Take" number the remaining text is dropped, as it described the earlier take.
  if (!afterTake) {
    const char* end = number;
    while (std::isdigit(static_cast<unsigned char>(*end))) ++end;
    host::CopyBounded(rest, sizeof rest, end);
  }
  *number = '\0';
  // Built in a second buffer because gTakeName is itself one of the sources; printing a string
  // into itself is undefined.
  char text[600];
  std::snprintf(text, sizeof text, "%s%ld%s", gTakeName, static_cast<long>(gTakeCounter), rest);
  host::CopyBounded(gTakeName, sizeof gTakeName, text);
}

const char* GetTakeNameText() { return gTakeName; }
// Null clears the name, which makes the next NextTakeName start again from "Take" and the
// project's number.
void SetTakeNameText(const char* text) { host::CopyBounded(gTakeName, sizeof gTakeName, text ? text : ""); }
LONG GetTakeCounter() { return gTakeCounter; }
void ResetTakeCounter() { gTakeCounter = 0; }
void SetTakePath(const char* path) { host::CopyBounded(gTakePath, sizeof gTakePath, path ? path : ""); }

// Without `force`, a path whose name no open project uses is kept, unless the take is encoded.
// Otherwise "NEW1.HDP" loses its digits and becomes "NEW00.HDP", or "NEW01.HDP" if that one is
// taken.
void MakeUniqueTakePath(int force, ProjektInfo* project, DWORD mode) {
  char name[MAX_PATH];
  GetFileNamePart(gTakePath, name);
  if (!force && !(mode & RM_ENCODED) && !HasOpenWaveProjectNamed(name)) return;
  char folder[MAX_PATH];
  GetRecordFolder(project, folder);
  // The folder part of the path stays; the name loses two trailing digits
  // and gets a number from 00 on that no open project has and no file in
  // the record folder (a take must not go over an earlier one).
  char prefix[MAX_PATH];
  host::CopyBounded(prefix, sizeof prefix, gTakePath);
  // The file name is the tail of the path, so cutting its length off leaves the folder with its
  // separator, or nothing for a bare name.
  prefix[std::strlen(prefix) - std::strlen(name)] = '\0';
  char bare[MAX_PATH];
  BareName(name, bare, sizeof bare);
  // Without this, each new path would grow by two digits: NEW00 would be followed by NEW0000
  // instead of NEW01.
  RemoveTrailingDigits(bare, 2);
  const char* dot = std::strrchr(name, '.');
  const std::string extension = dot ? dot : ((mode & RM_RAM) ? ".RAP" : ".HDP");
  char candidate[MAX_PATH];
  for (int n = 0; n < 100; ++n) {
    // The limits keep the result within MAX_PATH: at most 200 characters of name, 2 digits and 16
    // of extension.
    std::snprintf(candidate, sizeof candidate, "%.200s%02d%.16s", bare, n, extension.c_str());
    char onDisk[MAX_PATH];
    // Looks in the folder where NewTakeProject creates the take, which may differ from the folder
    // part of gTakePath.
    MakePath(folder, candidate, onDisk);
    if (!HasOpenWaveProjectNamed(candidate) && !PathExists(onDisk)) break;
  }
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s%s", prefix, candidate);
  SetTakePath(path);
}
const char* GetTakePath() { return gTakePath; }
int GetAskBeforeKeeping() { return gAskBeforeKeeping; }
void SetAskBeforeKeeping(int on) { gAskBeforeKeeping = on; }

// Bit 0x1 searches the wave projects, bit 0x2 the virtual ones. The pointer is compared but not
// followed, so it may be one whose project has been closed since.
int IsOpenProject(ProjektInfo* project, DWORD kinds) {
  if (!project || !g_GlobalInfo) return 0;
  if (kinds & 0x1)
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
      if (p == project) return 1;
  if (kinds & 0x2)
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); p; p = NextEntry(p))
      if (p == project) return 1;
  return 0;
}

// A mark left set would make AttachTakeFiles refuse the project as used twice.
void ClearRecordingMarks() {
  if (!g_GlobalInfo) return;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    p->pi_Status &= ~static_cast<DWORD>(PS_BEING_RECORDED);
}

// The first folder that is set wins: the program's record directory, the project's own folder,
// then the general hard-disk directory. `out` must hold MAX_PATH characters.
void GetRecordFolder(ProjektInfo* project, char* out) {
  if (g_Settings.RecordDirectory[0])
    host::CopyBounded(out, MAX_PATH, g_Settings.RecordDirectory);
  else if (project && project->pi_Folder[0])
    host::CopyBounded(out, MAX_PATH, project->pi_Folder);
  else
    host::CopyBounded(out, MAX_PATH, g_Settings.HDDirectory);
}

DWORD ObjectColour(LONG index, LONG counter) {
  // No palette is loaded in this program: every take gets the default colour.
  (void)index;
  (void)counter;
  return 0x804000;
}

namespace {

// Creates the empty wave project that receives one slot's audio. In source state 2 the name that
// AttachTakeFiles put into the slot is used; otherwise a fresh take path is made, which also
// changes gTakePath. Returns null if the project cannot be created.
ProjektInfo* NewTakeProject(AudioInUnit* unit, ProjektInfo* project, int slot) {
  char name[MAX_PATH];
  if (GetRecordSourceState() == 2 && unit->ru_TakeName[slot][0]) {
    host::CopyBounded(name, sizeof name, unit->ru_TakeName[slot]);
  } else {
    // A new take project gets a fresh take path.
    MakeUniqueTakePath(1, project, unit->ru_Mode);
    GetFileNamePart(gTakePath, name);
  }
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  // With this flag the take gets 44100 whatever rate the unit has.
  params.pp_Rate = (g_Settings.Flags & 0x800000) ? 44100 : unit->ru_Rate;
  params.pp_Sample.sp_Length = 0;
  params.pp_Sample.sp_Bits = (g_Settings.Flags & 0x1000000) ? 32 : 16;
  // The creation flags come from the low 24 bits of the mode; AttachTakeFiles compares the same
  // bits when it looks at an existing take.
  params.pp_Sample.sp_CreationFlags = unit->ru_Mode & 0x00FFFFFF;
  params.pp_Tempo = 120.0;
  params.pp_Resolution = 384;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name);
  GetRecordFolder(project, params.pp_Folder);
  // Through the system's file layer: the folder is a system path ("\" too).
  if (unit->ru_Mode & RM_HARD_DISK) CreateDirectoryPath(params.pp_Folder);
  ProjektInfo* take = CreateProjekt(&params);
  if (!take) return nullptr;
  take->pi_Rate = params.pp_Rate;
  return take;
}

}  // namespace

// Works in two passes: the first finds or creates a take for each used slot and may still refuse,
// the second sets the unit's counters. Returns 1 when all used slots have a take, 0 after a
// refusal or a failed creation.
int AttachTakeFiles(AudioInUnit* unit, ProjektInfo* project) {
  if (!unit) return 0;
  const bool stereo = (unit->ru_Mode & RM_STEREO) != 0;
  const bool floatTakes = (g_Settings.Flags & 0x1000000) != 0;
  for (int slot = 0; slot < 2; ++slot) {
    if (!unit->ru_Used[slot]) continue;
    ProjektInfo* take = unit->ru_Take[slot];
    // The take may have been closed since the last recording; it has to be dropped here, before
    // its fields are read.
    if (take && !IsOpenProject(take, 0x1)) take = nullptr;
    bool reusable = false;
    if (take) {
      char folder[MAX_PATH];
      GetRecordFolder(project, folder);
      const bool takeStereo = (take->pi_Flags & SI_STEREO) != 0;
      const bool takeFloat = BytesPerTakeSample(take) == 4;
      // A difference in rate, stereo mode or folder, a read-only take or an encoded one leads to a
      // new take without a message. The checks further down apply to a take that passed this one,
      // and they end the call.
      reusable = take->pi_Rate == unit->ru_Rate && !(take->pi_Status & PS_READ_ONLY) && takeStereo == stereo &&
                 host::EqualNoCase(take->pi_Folder, folder) && !(take->pi_Flags & RM_ENCODED);
      if (reusable) {
        // The mark is set as soon as a slot has its take, so this also catches both slots of a
        // unit pointing to the same project.
        if (take->pi_Status & PS_BEING_RECORDED) {
          MessageBoxText("Record project used twice!", MB_OK);
          return 0;
        }
        if (floatTakes && !takeFloat) {
          MessageBoxText("The selected file contains 16 bit audio data. You cannot record 32 bit float data into "
                         "this file!",
                         MB_OK);
          return 0;
        }
        if (!floatTakes && takeFloat) {
          MessageBoxText("The selected file contains 32 bit float audio data. You cannot record 16 bit data into "
                         "this file!",
                         MB_OK);
          return 0;
        }
        // The modes must agree in the low 24 bits; bit 0x200 may differ.
        const DWORD differ = (take->pi_Flags ^ unit->ru_Mode) & 0x00FFFFFF & ~static_cast<DWORD>(0x200);
        if (differ) {
          char text[600];
          if (differ & 0x2c0)
            std::snprintf(text, sizeof text,
                          "Project '%s' and the \nmarked Record-Tracks are not in the \nsame Mono-/Stereo-Mode.\nCreate "
                          "new Project?",
                          take->pi_Name);
          else if (differ & 0x3)
            std::snprintf(text, sizeof text,
                          "Project '%s' and the \nmarked Record-Tracks are not in the \nsame RAM-/HD-Mode.\nCreate new "
                          "Project?",
                          take->pi_Name);
          else
            std::snprintf(text, sizeof text, "%s", "Warning: mode changed, another wave");
          MessageBoxText(text, MB_OK);
          return 0;
        }
      }
    }
    if (!take || !reusable) {
      // Must come before NewTakeProject, which reads the slot's name in this source state.
      if (project && project->pi_Type == PROJECT_VIP && GetRecordSourceState() == 2)
        MakeTrackTakeName(project, unit->ru_TakeName[slot], unit->ru_TrackIndex[slot], unit->ru_Mode, stereo, 0);
      take = NewTakeProject(unit, project, slot);
      if (!take) return 0;
    }
    take->pi_Status |= PS_BEING_RECORDED;
    unit->ru_Take[slot] = take;
  }
  // Set after all slots have succeeded, so FinaliseTakes ignores a unit whose attaching broke off.
  unit->ru_Flags |= RF_ATTACHED;
  // Stays null when recording straight into a wave project; FinaliseTakes then makes no objects.
  unit->ru_Vip = nullptr;
  if (project && project->pi_Type == PROJECT_VIP) {
    unit->ru_Vip = project;
    // Recording starts at the left edge of the project's current range.
    unit->ru_RecordStart = project->pi_RangeInfo.ri_Left;
  }
  for (int slot = 0; slot < 2; ++slot) {
    unit->ru_Written[slot] = unit->ru_StartCount[slot] = 0;
    unit->ru_WriteOffset[slot] = 0;
    unit->ru_OverviewDone[slot] = 0;
    unit->ru_StartLength[slot] = 0;
    unit->ru_SI[slot] = unit->ru_OverviewSI[slot] = nullptr;
    unit->ru_OverviewOffset[slot] = 0;
    // -1 says that no begun overview block is at hand.
    unit->ru_OverviewCarry[slot] = -1;
    if (!unit->ru_Used[slot]) continue;
    ProjektInfo* take = unit->ru_Take[slot];
    SampleInfo* si = FirstEntry<SampleInfo>(&take->pi_Channels);
    unit->ru_SI[slot] = si;
    unit->ru_OverviewSI[slot] = si ? si->si_Overview : nullptr;
    // What the record cache knew of records at these addresses belongs to
    // earlier takes (or freed channels).
    if (si) ForgetRecordChannel(si);
    if (unit->ru_OverviewSI[slot]) ForgetRecordChannel(unit->ru_OverviewSI[slot]);
    const LONG bps = BytesPerTakeSample(take);
    // Recording appends to what the take holds: 1000 stereo frames of 16 bit start the writing at
    // byte 2 * 1000 * 2 = 4000. The cast stands first so that the product is computed in 64 bits.
    unit->ru_WriteOffset[slot] = static_cast<LONGLONG>(bps) * take->pi_Length * (stereo ? 2 : 1);
    // Both count frames from the same point. ru_StartCount keeps the old length, so their
    // difference is later the length of this recording.
    unit->ru_Written[slot] = unit->ru_StartCount[slot] = take->pi_Length;
    unit->ru_OverviewDone[slot] = take->pi_Length;
    // In samples of all channels, unlike the frame counts above; a discard restores the channel to
    // this size.
    unit->ru_StartLength[slot] = si ? si->si_Length : 0;
    // A hard-disk take writes its overview as it goes: after the values of
    // the whole blocks of what the file holds, the block begun there first.
    if ((unit->ru_Mode & RM_HARD_DISK) && si && unit->ru_OverviewSI[slot]) {
      const LONG channels = stereo ? 2 : 1;
      // Splits the existing audio into whole blocks and a rest. If the factor were 100, 250 frames
      // would give 2 blocks and a carry of 50, and the 50 frames from frame 200 on would be read
      // back to finish the third block.
      const LONG blocks = take->pi_Length / kOverviewFactor;
      const LONG carry = take->pi_Length - blocks * kOverviewFactor;
      const LONG frameBytes = bps * channels;
      unit->ru_OverviewOffset[slot] = static_cast<LONGLONG>(blocks) * frameBytes;
      unit->ru_OverviewCarry[slot] = carry;
      // The size is tested for a whole block, and before the read, so the shorter carry fits the
      // tail buffer too. If the block is too large or the read fails, the carry is given up.
      if (carry > 0 && (frameBytes * kOverviewFactor > kOverviewTailBytes ||
                        !ReadSampleData(si, unit->ru_OverviewTail[slot], carry * frameBytes,
                                        static_cast<LONGLONG>(blocks) * kOverviewFactor * frameBytes)))
        unit->ru_OverviewCarry[slot] = -1;
    }
  }
  gAskBeforeKeeping = 1;
  return 1;
}

// Ends the recording of an attached unit. With `keep` 0 the takes return to their state before the
// recording; otherwise they get their final length, overview, marker and range, and objects in the
// virtual project. `first` and `second` receive the objects of slots 0 and 1. Returns the last
// object placed, or null for a discard, a punched recording or a unit without a virtual project.
PlayListEntry* FinaliseTakes(AudioInUnit* unit, int keep, int undo, int nextTakeNumber, PlayListEntry** first,
                             PlayListEntry** second) {
  if (first) *first = nullptr;
  if (second) *second = nullptr;
  if (!unit || !(unit->ru_Flags & RF_ATTACHED)) return nullptr;
  // Cleared first, so a second call for the same unit does nothing.
  unit->ru_Flags &= ~static_cast<DWORD>(RF_ATTACHED);
  PlayListEntry* last = nullptr;
  ProjektInfo* vip = unit->ru_Vip;
  // The punches made their ranges and objects as they ended.
  const bool punched = vip && IsPunchMode();
  if (!keep) {
    for (int slot = 0; slot < 2; ++slot) {
      if (!unit->ru_Used[slot] || !unit->ru_SI[slot]) continue;
      ProjektInfo* take = unit->ru_Take[slot];
      SampleInfo* si = unit->ru_SI[slot];
      // The record cache must drop what it knows of the channel and its overview before the sample
      // is shortened beneath it.
      ForgetRecordChannel(si);
      if (si->si_Overview) ForgetRecordChannel(si->si_Overview);
      SetSampleSize(si, unit->ru_StartLength[slot], 1, 0);
      take->pi_Length = unit->ru_StartCount[slot];
      if (si->si_Extension) {
        char name[MAX_PATH];
        host::CopyBounded(name, sizeof name, si->si_Extension->sf_Name);
        // Taken after SetSampleSize, so si_Length is read at its restored value and the file is
        // cut behind the old audio.
        const LONGLONG bytes = static_cast<LONGLONG>(si->si_Extension->sf_DataOffset) +
                               static_cast<LONGLONG>(si->si_Length) * (si->si_BytesPerSample > 0 ? si->si_BytesPerSample : 2);
        SetFileLength(&si->si_Extension->sf_Handle, bytes, name);
      }
      take->pi_Status &= ~static_cast<DWORD>(PS_BEING_RECORDED);
      if (take->pi_Flags & SI_FILE) SaveProject(take, 0, 0, 0, 0);
    }
    // Objects that grew in the virtual project during the recording go as well, or they would
    // point to audio that has been cut off.
    for (int slot = 0; slot < 2; ++slot)
      if (PlayListEntry* grown = unit->ru_Used[slot] && vip ? FindGrownObject(unit, slot) : nullptr)
        DeleteTrackObject(GetVipTrack(vip, unit->ru_TrackIndex[slot]), grown);
    const PunchUnitState* ps = GetPunchState(unit);
    if (punched && ps && ps->pu_Punches > 0) {
      RemovePunchRanges(vip);
      // The undo steps belong to the whole recording, so the leading unit alone removes them.
      if (unit->ru_Leading) DeleteUndoAfterMark(vip);
    }
    if (vip) ClearTakeFlags(vip);
    return nullptr;
  }
  ++gTakeCounter;
  LONG takeNumber = 0;
  for (int slot = 0; slot < 2; ++slot)
    if (unit->ru_Used[slot] && unit->ru_Take[slot]) takeNumber = std::max(takeNumber, MaxTakeNumber(unit->ru_Take[slot], 0));
  if (vip) takeNumber = std::max(takeNumber, MaxTakeNumber(vip, 1));
  if (nextTakeNumber) ++takeNumber;
  // Used just for an empty take name. With 4 as the highest number found, `nextTakeNumber` set and
  // a counter of 3, the result is 5.
  takeNumber = std::max(takeNumber, gTakeCounter);
  if (!gTakeName[0]) std::snprintf(gTakeName, sizeof gTakeName, "Take%ld", static_cast<long>(takeNumber));
  // Shifts the marker and the range start inside the take when it was recorded during playback.
  const LONG offset = IsRecordWithPlayback() ? g_Settings.RecordWhilePlayOffset : 0;
  LONG length = 0;
  for (int slot = 0; slot < 2; ++slot) {
    if (!unit->ru_Used[slot] || !unit->ru_SI[slot]) continue;
    ProjektInfo* take = unit->ru_Take[slot];
    SampleInfo* si = unit->ru_SI[slot];
    const LONG channels = si->si_Channels > 0 ? si->si_Channels : 1;
    if (!punched) NewCursorEntry(take, offset + unit->ru_StartCount[slot], gTakeName);
    // The channel counts samples of all channels, the project counts frames: 1000 stereo frames
    // make 2000 here and 1000 in pi_Length.
    SetSampleSize(si, static_cast<LONGLONG>(unit->ru_Written[slot]) * channels, 0, 1);
    take->pi_Length = unit->ru_Written[slot];
    // The overview of what was not yet built during the take.
    const LONGLONG from = static_cast<LONGLONG>(unit->ru_OverviewDone[slot]) * channels;
    const LONGLONG count = static_cast<LONGLONG>(unit->ru_Written[slot]) * channels - from;
    if (count > 0) {
      if (si->si_Flags & SI_FILE) {
        // Pages read before the cache thread wrote their samples go first.
        FreeAllPagesForSI(si);
        // The overview file holds the values of the whole blocks written
        // during the take; its last value, that of the tail, is made now.
        if (SampleInfo* overview = si->si_Overview; overview && overview->si_Extension)
          ReachFileLength(overview);
        BuildSubSample(si, from, count, 0, nullptr);
        // The second level from the value made last during the take, which
        // held the tail that now belongs to the values after it.
        const LONGLONG level2Block = static_cast<LONGLONG>(kOverviewFactor) * kOverviewFactor * channels;
        // Goes back to the start of the second-level block before the one holding `from`, but not
        // below 0. If a block had 1000 samples and `from` were 3500, it restarts at 2000, and the
        // count grows by 1500 so that the end stays the same.
        const LONGLONG again = std::max<LONGLONG>(0, (from / level2Block - 1) * level2Block);
        BuildSubSubSample(si, again, count + (from - again), 0);
      } else {
        // Takes in memory had no file overview to continue; here the positions are frames, not
        // interleaved samples.
        BuildProjectSubSamples(take, unit->ru_StartCount[slot], unit->ru_Written[slot] - unit->ru_StartCount[slot]);
      }
    }
    unit->ru_OverviewDone[slot] = unit->ru_Written[slot];
    // The overview has just changed, so what the record cache holds of it is out of date.
    if (si->si_Overview) ForgetRecordChannel(si->si_Overview);
    length = std::max(length, unit->ru_Written[slot] - unit->ru_StartCount[slot]);
    if (punched) continue;
    RangeParams range{offset + unit->ru_StartCount[slot], unit->ru_Written[slot], si->si_MinValue, si->si_MaxValue,
                      gTakeName};
    if (PlayListEntry* r = NewRangeEntry(take, range)) r->ple_Flags |= RANGE_TAKE;
  }
  if (vip && punched) {
    if (undo) SaveUndoSnapshot(vip, 563, 0, 0);
    UpdateProjectViews(vip, 0);
  } else if (vip) {
    // The takes become objects of the virtual project at the record start.
    for (int slot = 0; slot < 2; ++slot) {
      if (!unit->ru_Used[slot] || !unit->ru_SI[slot]) continue;
      ProjektInfo* take = unit->ru_Take[slot];
      SampleInfo* track = GetVipTrack(vip, unit->ru_TrackIndex[slot]);
      const LONG frames = unit->ru_Written[slot] - unit->ru_StartCount[slot];
      // The object grown during the take is reused where it still starts at the record start.
      PlayListEntry* grown = track ? FindGrownObject(unit, slot) : nullptr;
      if (grown && grown->ple_StartZeit == unit->ru_RecordStart && frames > 0) {
        // Passes the difference to the present end: start 1000, 500 frames and an end of 1400 give
        // 100. It is negative when the object has grown too far.
        ExtendObjectEnd(grown, unit->ru_RecordStart + frames - grown->ple_EndZeit);
        grown->ple_KindFlags &= ~static_cast<DWORD>(OBJ2_GROWING);
        host::CopyBounded(grown->ple_Name, sizeof grown->ple_Name, gTakeName);
        grown->ple_Color = ObjectColour(unit->ru_TrackIndex[slot], gColourCounter);
        last = grown;
        if (slot == 0 && first) *first = grown;
        if (slot == 1 && second) *second = grown;
        continue;
      }
      // A grown object that no longer fits is removed before the test for an empty take, so a
      // recording without frames leaves nothing behind.
      if (grown) DeleteTrackObject(track, grown);
      if (!track || frames <= 0) continue;
      PlayListEntry* o = CreatePlayListEntry("RECORD", __LINE__);
      if (!o) break;
      o->ple_SI = unit->ru_SI[slot];
      o->ple_PI = take;
      o->ple_StartZeit = unit->ru_RecordStart;
      o->ple_EndZeit = unit->ru_RecordStart + frames;
      // The object shows just the new part of the take. With 1000 frames already there and 500
      // recorded at position 8000, it lies at 8000-8500 and plays source frames 1000-1500.
      o->ple_SourceStart = unit->ru_StartCount[slot];
      o->ple_SourceEnd = unit->ru_Written[slot];
      o->ple_TimeStamp = -1;
      o->ple_TakeTrack = unit->ru_TrackIndex[slot];
      o->ple_Color = ObjectColour(unit->ru_TrackIndex[slot], gColourCounter);
      host::CopyBounded(o->ple_Name, sizeof o->ple_Name, gTakeName);
      LockSample(o->ple_SI);
      InsertObjectSorted(o, track);
      last = o;
      if (slot == 0 && first) *first = o;
      if (slot == 1 && second) *second = o;
    }
    gColourCounter = (gColourCounter + 1) % 16;
    unit->ru_TakeEnd = unit->ru_RecordStart + length;
    // The project is lengthened when the longest slot passes its end, but not shortened.
    if (vip->pi_Length < unit->ru_TakeEnd) vip->pi_Length = unit->ru_TakeEnd;
    // A recording made during playback gets no marker and range in the virtual project.
    if (!IsRecordWithPlayback()) {
      NewCursorEntry(vip, unit->ru_RecordStart, gTakeName);
      RangeParams range{unit->ru_RecordStart, unit->ru_TakeEnd, -30000, 30000, gTakeName};
      if (PlayListEntry* r = NewRangeEntry(vip, range)) r->ple_Flags |= RANGE_TAKE;
    }
    // Taken after the objects, marker and range are in place, so the snapshot contains them.
    if (undo) SaveUndoSnapshot(vip, 563, 0, 0);
  }
  for (int slot = 0; slot < 2; ++slot) {
    if (!unit->ru_Used[slot] || !unit->ru_Take[slot]) continue;
    ProjektInfo* take = unit->ru_Take[slot];
    // The mark goes before saving, and saving comes last so that the file includes the new markers
    // and ranges.
    take->pi_Status &= ~static_cast<DWORD>(PS_BEING_RECORDED);
    if (take->pi_Flags & SI_FILE) SaveProject(take, 0, 0, 0, 0);
  }
  if (vip) ClearTakeFlags(vip);
  return last;
}
