#include "trelvo/engine/PeakThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/kernel/Threads.h"
#include "host/user/Paint.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

enum class ThreadState { None, Running };

// Guards the queue, the thread state and the working project. The thread
// reads projects and channels only through the queue under this lock, and a
// project that is deleted leaves the queue first (CancelPeakCalculation).
// The state is never destroyed: a thread may still wait on it at exit.
struct PeakState {
  std::mutex mutex;
  std::condition_variable wake;  // the peak event
  std::condition_variable left;  // the thread left its project
  std::vector<PeakRequest> queue;
};
PeakState& State() {
  static PeakState* state = new PeakState;
  return *state;
}
std::mutex& gMutex = State().mutex;
std::condition_variable& gWake = State().wake;
std::condition_variable& gLeft = State().left;
std::vector<PeakRequest>& gQueue = State().queue;
ThreadState gState = ThreadState::None;
bool gEnabled = false;
ProjektInfo* gWorking = nullptr;
LONG gStarts = 0;
int gPausers = 0;  // callers of WaitForPeakCalculation; no new project starts meanwhile
DWORD gIdleMs = 4000;
// The background progress "Calculating graphic data": its steps reach the
// status bar as messages posted to the main frame.
ProgressTracker* gProgress = new ProgressTracker;
LONGLONG gRunDone = 0;  // stored samples built in the current run

// The stored samples of every queued channel; with gMutex held.
LONGLONG PendingLength() {
  LONGLONG total = 0;
  for (const PeakRequest& r : gQueue)
    if (r.channel && !(r.project && (r.project->pi_Options & PO_BEING_DELETED))) total += r.channel->si_Length;
  return total;
}

// The open wave project whose channel list holds `si`.
ProjektInfo* FindOwningProject(SampleInfo* si) {
  if (!g_GlobalInfo) return nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    for (auto* c = FirstEntry<SampleInfo>(&p->pi_Channels); c; c = NextEntry(c))
      if (c == si) return p;
  return nullptr;
}

void PeakThreadProc() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  std::unique_lock<std::mutex> lock(gMutex);
  for (;;) {
    if (!gWake.wait_for(lock, std::chrono::milliseconds(gIdleMs), [] { return !gQueue.empty() && gPausers == 0; })) {
      // Decided under the lock that requests take: a request after this
      // point finds no thread and starts a new one.
      gState = ThreadState::None;
      return;
    }
    if (!gProgress->pt_Started) {
      gRunDone = 0;
      gProgress->Start(0, PendingLength(), IDS_CALCULATING_GRAPHIC_DATA, PT_NO_CANCEL);
    }
    // One project at a time, in the order of its first request.
    ProjektInfo* project = gQueue.front().project;
    std::vector<SampleInfo*> channels;
    for (auto it = gQueue.begin(); it != gQueue.end();) {
      if (it->project == project) {
        channels.push_back(it->channel);
        it = gQueue.erase(it);
      } else {
        ++it;
      }
    }
    if (project && (project->pi_Options & PO_BEING_DELETED)) {
      project->pi_Options &= ~static_cast<DWORD>(PO_PEAKS_REQUESTED);
      continue;
    }
    gWorking = project;
    if (project) project->pi_Options |= PO_PEAKS_WORKING;
    lock.unlock();
    bool paused = false;
    for (SampleInfo* si : channels) {
      BuildSubSample(si, 0, si->si_Length, 0, nullptr);
      if (g_OverviewPause) {
        paused = true;
        si->si_Flags2 |= SF2_PEAKS_PENDING;
        continue;
      }
      BuildSubSubSample(si, 0, 0, 0);
      if (g_OverviewPause) {
        paused = true;
        continue;
      }
      si->si_Flags2 &= ~static_cast<DWORD>(SF2_PEAKS_PENDING);
      gRunDone += si->si_Length;
      gProgress->Update(gRunDone);
    }
    lock.lock();
    if (project) {
      if (!paused) project->pi_Status &= ~static_cast<DWORD>(PS_OVERVIEW_INCOMPLETE);
      project->pi_Options &= ~(static_cast<DWORD>(PO_PEAKS_REQUESTED) | static_cast<DWORD>(PO_PEAKS_WORKING));
      if (project->pi_Window) InvalidateRect(project->pi_Window, nullptr, FALSE);
    }
    gWorking = nullptr;
    gLeft.notify_all();
    if (gQueue.empty()) {
      gProgress->Stop();
      gRunDone = 0;
    }
  }
}

// With gMutex held.
void StartLocked() {
  if (gState == ThreadState::Running) return;
  gState = ThreadState::Running;
  ++gStarts;
  std::thread(PeakThreadProc).detach();
}

}  // namespace

void RequestPeakCalculation(ProjektInfo* project, SampleInfo* si) {
  if (!si || !(si->si_Flags & SI_FILE)) return;
  if (!project) project = FindOwningProject(si);
  std::lock_guard<std::mutex> lock(gMutex);
  if (project) {
    project->pi_Status |= PS_OVERVIEW_INCOMPLETE;
    project->pi_Options |= PO_PEAKS_REQUESTED;
  }
  si->si_Flags2 |= SF2_PEAKS_PENDING;
  bool queued = false;
  for (const PeakRequest& r : gQueue)
    if (r.channel == si) queued = true;
  if (!queued) gQueue.push_back({project, si});
  // A run in progress grows by the new request; what it has done is kept.
  if (gProgress->pt_Started) gProgress->pt_End = PendingLength() + gRunDone;
  if (gEnabled) StartLocked();
  gWake.notify_all();
}

std::vector<PeakRequest> PendingPeakRequests() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gQueue;
}

std::vector<PeakRequest> TakePeakRequests() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<PeakRequest> taken;
  taken.swap(gQueue);
  return taken;
}

void EnablePeakThread() {
  std::lock_guard<std::mutex> lock(gMutex);
  gEnabled = true;
  if (!gQueue.empty()) StartLocked();
}

int StartPeakThread() {
  std::lock_guard<std::mutex> lock(gMutex);
  StartLocked();
  return 1;
}

bool IsPeakThreadRunning() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gState == ThreadState::Running;
}

LONG PeakThreadStarts() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gStarts;
}

int WaitForPeakCalculation(ProjektInfo* project) {
  std::unique_lock<std::mutex> lock(gMutex);
  if (!project || gWorking != project) return 0;
  ++gPausers;
  g_OverviewPause = 1;
  gLeft.wait(lock, [&] { return gWorking != project; });
  if (--gPausers == 0) g_OverviewPause = 0;
  gWake.notify_all();
  return 1;
}

void CancelPeakCalculation(ProjektInfo* project) {
  if (!project) return;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gQueue.erase(std::remove_if(gQueue.begin(), gQueue.end(), [&](const PeakRequest& r) { return r.project == project; }),
                 gQueue.end());
  }
  WaitForPeakCalculation(project);
}

void StopPeakCalculation() {
  std::unique_lock<std::mutex> lock(gMutex);
  gEnabled = false;
  for (const PeakRequest& r : gQueue)
    if (r.project) r.project->pi_Options &= ~static_cast<DWORD>(PO_PEAKS_REQUESTED);
  gQueue.clear();
  if (ProjektInfo* working = gWorking) {
    ++gPausers;
    g_OverviewPause = 1;
    gLeft.wait(lock, [&] { return gWorking != working; });
    if (--gPausers == 0) g_OverviewPause = 0;
  }
  lock.unlock();
  gProgress->StopAndWait();
}

void SetPeakThreadIdleTime(DWORD ms) {
  std::lock_guard<std::mutex> lock(gMutex);
  gIdleMs = ms;
}
