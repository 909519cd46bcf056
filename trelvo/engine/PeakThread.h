// Requests for the background overview (peak) calculation. The requests
// wait in a queue for the peak thread; until it runs, nothing serves them.
#pragma once

#include <vector>

struct ProjektInfo;
struct SampleInfo;

// Queues a file-stored channel for the overview calculation: the channel
// gets its graphic-data-pending bit, its wave project (`project`, or the
// open wave project that holds the channel when null) graphic-data-
// incomplete and the queued option. A missing channel and a channel that is
// not stored in a file are ignored. A channel already queued is queued once.
void RequestPeakCalculation(ProjektInfo* project, SampleInfo* si);

struct PeakRequest {
  ProjektInfo* project;
  SampleInfo* channel;
};
// The requests not yet served, oldest first.
std::vector<PeakRequest> PendingPeakRequests();
// Takes the requests not yet served out of the queue, oldest first.
std::vector<PeakRequest> TakePeakRequests();
