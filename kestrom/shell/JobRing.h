// Deferred work: calls of a function with three arguments that run later
// from the idle step, outside every window handler.
#pragma once

#include <cstdint>

typedef void (*JobFunction)(intptr_t a, intptr_t b, intptr_t c);

constexpr int kJobRingSize = 100;

// False when the ring is full: 99 jobs pending. The job is refused and no
// pending job is overwritten.
bool PostJob(JobFunction function, intptr_t a, intptr_t b, intptr_t c);
// The first pending job of the function (mode 1: with this first argument
// too), or null.
struct JobEntry {
  JobFunction function;
  intptr_t a, b, c;
};
JobEntry* FindJob(JobFunction function, int mode, intptr_t a);
bool HasPendingJob(JobFunction function, intptr_t a);
// Turns the first matching pending job into a no-op; true when there was one.
bool CancelJob(JobFunction function, intptr_t a);
bool CancelJobByFunction(JobFunction function);
inline bool CancelJob(JobFunction function) { return CancelJobByFunction(function); }
int PendingJobs();
// Runs the jobs pending now; jobs they post wait for the next round.
void RunJobs();
// The idle step of the 10 ms user-interface timer: the front window's idle
// slot and the deferred jobs; a nested call does nothing.
void IdleTasks();
