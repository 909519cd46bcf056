#include "kestrom/shell/JobRing.h"

#include <cstdio>

#include "host/base/Debug.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/ProgramWindows.h"

namespace {

struct Job {
  JobFunction function;
  intptr_t a, b, c;
};
Job gRing[kJobRingSize];
int gRead = 0;
int gWrite = 0;
int gIdleDepth = 0;

int Count() { return (gWrite - gRead + kJobRingSize) % kJobRingSize; }

}  // namespace

bool PostJob(JobFunction function, intptr_t a, intptr_t b, intptr_t c) {
  if (!function) return false;
  if (Count() >= kJobRingSize - 1) {
    OutputDebugString("job ring full: job refused\n");
    return false;
  }
  gRing[gWrite] = Job{function, a, b, c};
  gWrite = (gWrite + 1) % kJobRingSize;
  return true;
}

namespace {
void NoJob(intptr_t, intptr_t, intptr_t) {}
}  // namespace

bool CancelJob(JobFunction function) {
  for (int i = gRead; i != gWrite; i = (i + 1) % kJobRingSize)
    if (gRing[i].function == function) {
      gRing[i].function = NoJob;
      return true;
    }
  return false;
}

int PendingJobs() { return Count(); }

void RunJobs() {
  const int end = gWrite;
  while (gRead != end) {
    Job job = gRing[gRead];
    gRead = (gRead + 1) % kJobRingSize;
    job.function(job.a, job.b, job.c);
  }
}

void IdleTasks() {
  if (gIdleDepth > 0 || TheApp().modalBusy) return;
  ++gIdleDepth;
  if (WindowRec* front = FrontProgramWindow(false)) CallWindowHandler(front, kSlotIdle, 0, 0, 0);
  RunJobs();
  --gIdleDepth;
}
