#include "trelvo/dsp/ProjectLength.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/NumberFormat.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SampleMoves.h"
#include "trelvo/arrange/TimeEdits.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr UINT kTextNoSpace = 21407, kButtonOtherFolder = 120, kButtonCancel = 21368;

LONGLONG Interleave(const SampleInfo* si) { return si->si_Channels > 1 ? si->si_Channels : 1; }

// Whether the project's samples lie in files that grow with it (a project
// in memory or decoded from a compressed file takes no more disk).
bool GrowsOnDisk(ProjektInfo* project) {
  const SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  return first && (first->si_Flags & SI_FILE) && !(first->si_Flags & SI_FOREIGN_SOURCE);
}


// Asks about the short disk: 1 the project was saved in another folder
// (check again), 0 cancelled.
int AskAboutShortDisk(ProjektInfo* project, ULONGLONG free, LONGLONG need) {
  char freeText[64], needText[64], format[kResStringSize];
  FormatSampleCount64(static_cast<LONGLONG>(free), freeText);
  FormatSampleCount64(need, needText);
  // The drive of the text is the mount point of the project's folder.
  const std::string text = WithMountPointDrive(LoadResString(kTextNoSpace, format, sizeof format));
  const std::string shown =
      host::Format(text.c_str(), MountPointOf(project->pi_Folder).c_str(), freeText, needText);
  if (!TwoReq(shown.c_str(), kButtonOtherFolder, kButtonCancel, nullptr)) return 0;
  // The project itself moves, so that it grows on the other drive.
  return MoveProjectAs(project) ? 1 : 0;
}

}  // namespace

LONGLONG ProjectGrowthBytes(ProjektInfo* project, LONGLONG length) {
  if (!project || project->pi_Type != PROJECT_WAVE) return 0;
  LONGLONG need = 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    const LONGLONG type = si->si_BytesPerSample > 0 ? si->si_BytesPerSample : 2;
    need += type * (length - project->pi_Length) * Interleave(si);
  }
  return need + need / 128;
}

int SetProjectLength(ProjektInfo* project, LONGLONG length) {
  // A negative length would be read as a project of 2 G samples.
  if (!project || length < 0) return 0;
  length = std::min<LONGLONG>(length, kMaxProjectLength);
  if (project->pi_Type == PROJECT_WAVE) {
    for (;;) {
      const LONGLONG need = ProjectGrowthBytes(project, length);
      if (need < 1 || !GrowsOnDisk(project)) break;
      const ULONGLONG free = GetFreeDiskSpace(project->pi_Folder);
      if (free > static_cast<ULONGLONG>(need) + 1000) break;
      if (!AskAboutShortDisk(project, free, need)) return 0;
    }
    std::vector<std::pair<SampleInfo*, LONGLONG>> done;
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
      const LONGLONG old = si->si_Length;
      if (!SetSampleSize(si, Interleave(si) * length, 0, 0)) {
        for (auto& [c, size] : done) SetSampleSize(c, size, 0, 0);
        SetSampleSize(si, old, 0, 0);
        return 0;
      }
      done.emplace_back(si, old);
    }
  }
  project->pi_Length = static_cast<LONG>(length);
  ClampSectionsToProject(project);
  return 1;
}

int ChangeProjectLength(ProjektInfo* project, LONGLONG length, int redraw) {
  if (!project) return 0;
  // A negative length is passed on and refused.
  const int ok = SetProjectLength(project, std::min<LONGLONG>(length, kMaxProjectLength));
  if (redraw) RedrawProject(project);
  return ok;
}

int CopyProjectSamples(ProjektInfo* source, ProjektInfo* destination, LONG start, LONG length, LONG position,
                       UINT textId) {
  if (!source || !destination) return 0;
  const SampleInfo* first = FirstEntry<SampleInfo>(&source->pi_Channels);
  if (!first) return 1;
  const LONGLONG i = Interleave(first);
  SampleInfo* to = FirstEntry<SampleInfo>(&destination->pi_Channels);
  for (SampleInfo* from = FirstEntry<SampleInfo>(&source->pi_Channels); from && to;
       from = NextEntry(from), to = NextEntry(to))
    if (!CopySampleData(from, to, start * i, position * i, length * i, textId, 1)) return 0;
  return 1;
}
