/*
 * Queues function calls in a fixed ring and runs them from the idle step. PostJob adds at gWrite
 * and RunJobs takes from gRead, so jobs run in posting order.
 */
#include "kestrom/shell/JobRing.h"

#include <cstdio>

#include "host/base/Debug.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/ProgramWindows.h"

namespace {

JobEntry gRing[kJobRingSize];
int gRead = 0;
int gWrite = 0;
int gIdleDepth = -1;

// With gRead 98 and gWrite 3 this is (3 - 98 + 100) % 100 = 5. One slot stays free, because a full
// ring would otherwise look empty.
int Count() { return (gWrite - gRead + kJobRingSize) % kJobRingSize; }

// Cancelling puts this in a job's place, so the other jobs keep their slots.
void NoJob(intptr_t, intptr_t, intptr_t) {}

}  // namespace

bool PostJob(JobFunction function, intptr_t a, intptr_t b, intptr_t c) {
  if (!function) return false;
  if (Count() >= kJobRingSize - 1) {
    OutputDebugString("job ring full: job refused\n");
    return false;
  }
  gRing[gWrite] = JobEntry{function, a, b, c};
  gWrite = (gWrite + 1) % kJobRingSize;
  return true;
}

JobEntry* FindJob(JobFunction function, int mode, intptr_t a) {
  for (int i = gRead; i != gWrite; i = (i + 1) % kJobRingSize)
    if (gRing[i].function == function && (mode == 0 || gRing[i].a == a)) return &gRing[i];
  return nullptr;
}

bool HasPendingJob(JobFunction function, intptr_t a) { return FindJob(function, 1, a) != nullptr; }

bool CancelJob(JobFunction function, intptr_t a) {
  JobEntry* e = FindJob(function, 1, a);
  if (e) e->function = NoJob;
  return e != nullptr;
}

bool CancelJobByFunction(JobFunction function) {
  JobEntry* e = FindJob(function, 0, 0);
  if (e) e->function = NoJob;
  return e != nullptr;
}

int PendingJobs() { return Count(); }

void RunJobs() {
  const int end = gWrite;
  while (gRead != end) {
    // Copied and released before the call, so the job can post new ones.
    JobEntry job = gRing[gRead];
    gRead = (gRead + 1) % kJobRingSize;
    job.function(job.a, job.b, job.c);
  }
}

void IdleTasks() {
  // The depth starts at -1, so the outermost call reaches 0 and a nested one gets 1.
  if (++gIdleDepth == 0 && !TheApp().modalBusy) {
    if (WindowRec* front = FrontProgramWindow(false))
      CallWindowHandler(front, kSlotIdle, 0, 0, 0);
    else if (WindowRec* floating = FrontProgramWindow(true))
      CallWindowHandler(floating, kSlotIdle, 0, 0, 0);
    RunJobs();
  }
  --gIdleDepth;
}
