// Background overview (peak) calculation. Requests wait in a queue; the peak
// thread, started on demand at the lowest priority, builds the overview of
// each queued channel and ends after 4 seconds without a request.
#pragma once

#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// Queues a file-stored channel for the overview calculation: the channel
// gets its graphic-data-pending bit, its wave project (`project`, or the
// open wave project that holds the channel when null) graphic-data-
// incomplete and the queued option. A missing channel and a channel that is
// not stored in a file are ignored. A channel already queued is queued once.
// Once the peak thread is enabled, a request starts it when none runs.
void RequestPeakCalculation(ProjektInfo* project, SampleInfo* si);

struct PeakRequest {
  ProjektInfo* project;
  SampleInfo* channel;
};
// The requests not yet served, oldest first.
std::vector<PeakRequest> PendingPeakRequests();
// Takes the requests not yet served out of the queue, oldest first.
std::vector<PeakRequest> TakePeakRequests();

// pi_Options bit: the peak thread is working on the project.
enum : DWORD { PO_PEAKS_WORKING = 0x8 };

// Lets requests start the peak thread (the program does this at start-up;
// until then requests only wait in the queue) and starts it for what waits.
void EnablePeakThread();
// Creates the thread when none runs; 1 when a thread runs afterwards.
int StartPeakThread();
// Whether the thread exists now.
bool IsPeakThreadRunning();
// Threads started since the program began (for diagnostics).
LONG PeakThreadStarts();
// When the thread works on `project`, pauses it and waits until it has left
// the project; 1 when it had to wait.
int WaitForPeakCalculation(ProjektInfo* project);
// A project goes away: its queued requests are dropped and the thread is
// waited for when it works on it.
void CancelPeakCalculation(ProjektInfo* project);
// Program end: requests no longer start the thread, the queue is dropped and
// the thread is waited for until it has left its project.
void StopPeakCalculation();
// Milliseconds without a request after which the thread ends (4000).
void SetPeakThreadIdleTime(DWORD ms);
