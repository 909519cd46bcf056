/*
 * Estimates how many bytes audio data takes on disk and compares such an estimate with the free
 * space of a drive. GetProjectDiskSize measures an existing project from its first channel, while
 * CheckDiskSpace works from the parameters of new channels and can ask the user when space is
 * short. Both use much the same sum: sample bytes, a 1/128 share for the overview with SI_FILE,
 * fixed bytes per marker and range, and the header.
 */
#include "trelvo/arrange/DiskSpace.h"

#include <set>
#include <string>
#include <sys/stat.h>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "trelvo/app/NumberFormat.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// File header bytes of a project beside its samples.
constexpr ULONGLONG kHeaderBytes = 9908;
constexpr ULONGLONG kMarkerBytes = 148, kRangeBytes = 64, kChannelExtraBytes = 40;

// A null path or a failed stat gives 0, so a source that cannot be reached counts as taking no
// space.
ULONGLONG FileSize(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 ? static_cast<ULONGLONG>(st.st_size) : 0;
}

}  // namespace

ULONGLONG GetProjectDiskSize(ProjektInfo* project) {
  if (!project) return 0;
  if (project->pi_Type == PROJECT_VIP) {
    // The set counts a wave project once, however many objects play it. The recursion below goes
    // one level deep, since just PROJECT_WAVE entries are collected and these take the other
    // branch.
    std::set<ProjektInfo*> used;
    for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if (o->ple_PI && o->ple_PI->pi_Type == PROJECT_WAVE && IsValidWaveProject(o->ple_PI)) used.insert(o->ple_PI);
    ULONGLONG bytes = 51200;
    for (ProjektInfo* w : used) bytes += GetProjectDiskSize(w);
    return bytes;
  }
  const SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return 0;
  const DWORD flags = first->si_Flags;
  if (flags & SI_FOREIGN_SOURCE) return first->si_Extension ? FileSize(first->si_Extension->sf_Name) : 0;
  const ULONGLONG channels = static_cast<ULONGLONG>(project->pi_Mode > 0 ? project->pi_Mode : 1);
  // Example: 44100 samples of 2 bytes in 2 channels without SI_STEREO give 176400; SI_FILE adds
  // 1378 for the overview, and with no markers or ranges the 9916 fixed bytes bring the sum to
  // 187694. The factors are widened to 64 bits first, so a long project does not overflow a LONG.
  ULONGLONG d = static_cast<ULONGLONG>(first->si_FileBytesPerSample > 0 ? first->si_FileBytesPerSample : 2) *
                static_cast<ULONGLONG>(project->pi_Length > 0 ? project->pi_Length : 0) * channels;
  if (flags & SI_STEREO) d *= 2;
  ULONGLONG bytes = d;
  if (flags & SI_FILE) bytes += d / 128;
  bytes += kMarkerBytes * static_cast<ULONGLONG>(project->pi_MarkerCount) +
           kRangeBytes * static_cast<ULONGLONG>(project->pi_RangeCount) + kHeaderBytes + 8;
  if ((flags & SI_FILE) && (flags & SI_WAV_FILE)) bytes += kChannelExtraBytes * channels;
  return bytes;
}

int CheckDiskSpace(ProjektInfo* project, ProjectParams* params, int multiplier, int ask) {
  if (!params) return 0;
  const DWORD flags = params->pp_Sample.sp_CreationFlags;
  const ULONGLONG channels = static_cast<ULONGLONG>(params->pp_Channels > 0 ? params->pp_Channels : 1);
  ULONGLONG d = static_cast<ULONGLONG>(params->pp_Sample.sp_Length > 0 ? params->pp_Sample.sp_Length : 0) * channels *
                static_cast<ULONGLONG>(FileBytesForBitResolution(params->pp_Sample.sp_Bits));
  if (flags & SI_STEREO) d *= 2;
  ULONGLONG size;
  if (flags & SI_FOREIGN_SOURCE) {
    size = d / 128 + d / 8;  // the overview and the compressed data
  } else {
    size = d;
    if (flags & SI_FILE) size += d / 128;
    if (project)
      size += kMarkerBytes * static_cast<ULONGLONG>(project->pi_MarkerCount) +
              kRangeBytes * static_cast<ULONGLONG>(project->pi_RangeCount) + 8;
    size += kHeaderBytes;
    if ((flags & SI_FILE) && (flags & SI_WAV_FILE)) size += kChannelExtraBytes * channels;
  }
  // The creation of a project checks once; other callers name how many
  // times the data is written.
  const ULONGLONG needed = static_cast<ULONGLONG>(multiplier > 1 ? multiplier : 1) * size;
  const char* folder = params->pp_Folder[0] ? params->pp_Folder : (project ? project->pi_Folder : "");
  const ULONGLONG free = GetFreeDiskSpace(folder);
  // 1024 bytes stay as a reserve: a need of 187694 passes from 188718 free bytes on.
  if (free >= needed + 1024) return 1;
  // Short without the question: the caller decides what to do.
  if (!ask) return 2;
  char freeText[64], needText[64], format[kResStringSize];
  FormatSampleCount64(static_cast<LONGLONG>(free), freeText);
  FormatSampleCount64(static_cast<LONGLONG>(needed), needText);
  // The drive is named by the mount point of the folder.
  const std::string text = host::Format(WithMountPointDrive(LoadResString(21407, format, sizeof format)).c_str(),
                                        MountPointOf(folder).c_str(), freeText, needText);
  // "Other Directory" lets the caller choose another place.
  return TwoReq(text.c_str(), 120, 21368, nullptr) ? 2 : 0;
}
