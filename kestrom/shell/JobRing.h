// Deferred work: calls of a function with three arguments that run later
// from the idle step, outside every window handler.
#pragma once

#include <cstdint>

typedef void (*JobFunction)(intptr_t a, intptr_t b, intptr_t c);

constexpr int kJobRingSize = 100;

// False when the ring is full (the job is refused, nothing is overwritten).
bool PostJob(JobFunction function, intptr_t a, intptr_t b, intptr_t c);
// Cancels one pending job of the function; true when there was one.
bool CancelJob(JobFunction function);
int PendingJobs();
// Runs the jobs pending now; jobs they post wait for the next round.
void RunJobs();
// The idle step of the 10 ms user-interface timer: the front window's idle
// slot and the deferred jobs.
void IdleTasks();
