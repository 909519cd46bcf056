#include "trelvo/dsp/ProjectLength.h"

#include <algorithm>
#include <vector>

#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

LONGLONG Interleave(const SampleInfo* si) { return si->si_Channels > 1 ? si->si_Channels : 1; }

}  // namespace

int SetProjectLength(ProjektInfo* project, LONGLONG length) {
  if (!project || length < 0) return 0;
  length = std::min<LONGLONG>(length, kMaxProjectLength);
  if (project->pi_Type == PROJECT_WAVE) {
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
  return 1;
}

int ChangeProjectLength(ProjektInfo* project, LONGLONG length, int redraw) {
  if (!project) return 0;
  const int ok = SetProjectLength(project, std::clamp<LONGLONG>(length, 0, kMaxProjectLength));
  if (redraw) RedrawProject(project);
  return ok;
}
