#include "trelvo/engine/PeakThread.h"

#include <mutex>

#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

std::mutex gQueueMutex;
std::vector<PeakRequest> gQueue;

// The open wave project whose channel list holds `si`.
ProjektInfo* FindOwningProject(SampleInfo* si) {
  if (!g_GlobalInfo) return nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    for (auto* c = FirstEntry<SampleInfo>(&p->pi_Channels); c; c = NextEntry(c))
      if (c == si) return p;
  return nullptr;
}

}  // namespace

void RequestPeakCalculation(ProjektInfo* project, SampleInfo* si) {
  if (!si || !(si->si_Flags & SI_FILE)) return;
  if (!project) project = FindOwningProject(si);
  if (project) {
    project->pi_Status |= PS_OVERVIEW_INCOMPLETE;
    project->pi_Options |= PO_PEAKS_REQUESTED;
  }
  si->si_Flags2 |= SF2_PEAKS_PENDING;
  std::lock_guard<std::mutex> lock(gQueueMutex);
  for (const PeakRequest& r : gQueue)
    if (r.channel == si) return;
  gQueue.push_back({project, si});
}

std::vector<PeakRequest> PendingPeakRequests() {
  std::lock_guard<std::mutex> lock(gQueueMutex);
  return gQueue;
}

std::vector<PeakRequest> TakePeakRequests() {
  std::lock_guard<std::mutex> lock(gQueueMutex);
  std::vector<PeakRequest> taken;
  taken.swap(gQueue);
  return taken;
}
