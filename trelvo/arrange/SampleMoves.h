// Block moves of sample values inside a channel or between channels: a
// forward copy, a backward copy for moves to higher positions inside one
// channel, and zero fill. Positions and counts are stored values (frames
// times the channel's interleave). Each reports progress, stops at an abort
// (the program-wide keep-running flag) and brings the overview of what it
// wrote up to date.
#pragma once

#include <vector>

#include "host/base/Types.h"

struct SampleInfo;

// Held over the moves of an edit that changes lengths: Escape does not stop
// them, since a move stopped half-way would leave a project's channels unlike
// each other. The abort check is disarmed meanwhile and armed again after.
class UninterruptedMoves {
 public:
  UninterruptedMoves();
  ~UninterruptedMoves();
  UninterruptedMoves(const UninterruptedMoves&) = delete;
  UninterruptedMoves& operator=(const UninterruptedMoves&) = delete;

 private:
  LONG armed_;
};

// Copies from the first value on, in chunks bounded by the pages of both
// channels; the count is limited to what both channels hold. With
// `watchEscape` (or inside an abortable operation) Escape can stop it. 1
// when all was copied (also for a count <= 0), 0 when stopped or a page
// could not be had.
int CopySampleData(SampleInfo* source, SampleInfo* destination, LONGLONG sourcePosition,
                   LONGLONG destinationPosition, LONGLONG count, UINT progressText, int watchEscape);
// The same from the last value down, for moves to higher positions inside
// one channel; it stops only when the keep-running flag is already 0.
int CopySampleDataBackward(SampleInfo* source, SampleInfo* destination, LONGLONG sourcePosition,
                           LONGLONG destinationPosition, LONGLONG count, UINT progressText, int watchEscape);
// Zeros `count` values from the position; the bar of the progress runs over
// `progressCount` channels of which this is number `progressIndex`.
void ZeroSampleData(SampleInfo* channel, LONGLONG position, LONGLONG count, LONG progressIndex, LONG progressCount);

namespace trelvo::test {
// The progress texts of the copies started since the last call, in order.
std::vector<UINT> TakeMoveProgressTexts();
}  // namespace trelvo::test
