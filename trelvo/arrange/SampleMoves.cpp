/*
 * Copies and clears runs of sample values through VPointers, taking in each step just the values
 * that lie on the current blocks. A move limits its count to the channel lengths, opens its
 * pointers, loops until done or stopped, frees the pointers and then refreshes the overview.
 * g_KeepRunning and g_AbortCheckArmed are program-wide: WatchedCopy and UninterruptedMoves set
 * them around moves, and the loops poll the first. For overlapping runs inside one channel the
 * direction matters: forward suits a move to lower positions, backward one to higher positions, as
 * the source is then read before it is overwritten.
 */
#include "trelvo/arrange/SampleMoves.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "trelvo/store/Overview.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr UINT kTextClearing = 0;

// The progress texts of the moves started, for the tests.
std::vector<UINT> gStartedTexts;

void StartMoveProgress(VPointer* to, LONGLONG from, LONGLONG end, UINT text) {
  // The cap keeps the list from growing without end when nobody collects it.
  if (gStartedTexts.size() < 1000) gStartedTexts.push_back(text);
  StartProgressFor(&to->vp_Progress, from, end, text);
}

// Arms the abort check while a watched copy runs (unless an abortable
// operation armed it already), and restores the flag afterwards.
class WatchedCopy {
 public:
  explicit WatchedCopy(int watchEscape) {
    // If the check is already armed, g_KeepRunning is left alone, so a stop requested during the
    // outer operation still ends this copy. Otherwise a leftover stop is cleared, or the copy
    // would end at once.
    running_ = g_AbortCheckArmed.load() != 0;
    if (!running_) {
      g_KeepRunning = 1;
      if (watchEscape) {
        armed_ = true;
        g_AbortCheckArmed = 1;
      }
    }
  }
  ~WatchedCopy() {
    if (armed_) g_AbortCheckArmed = 0;
  }

 private:
  bool running_ = false;
  bool armed_ = false;
};

// The result is zero or negative when a position lies at or behind its channel's end, so callers
// test it again. A length of 1000, position 900 and count 300 give 100.
LONGLONG Limited(const SampleInfo* a, LONGLONG posA, const SampleInfo* b, LONGLONG posB, LONGLONG count) {
  count = std::min(count, a->si_Length - posA);
  return std::min(count, b->si_Length - posB);
}

// Values left on the pointer's block from its position on (forward), or up
// to and including its position (backward).
LONGLONG AheadInBlock(const VPointer* p) { return (p->vp_BlockEnd - p->vp_Current) / p->vp_Type; }
// The value at the position counts too, hence + 1: 6 bytes behind the block start with 2-byte
// values gives 4.
LONGLONG BehindInBlock(const VPointer* p) { return (p->vp_Current - p->vp_BlockStart) / p->vp_Type + 1; }

void RebuildOverview(SampleInfo* destination, LONGLONG position, LONGLONG count) {
  if (destination->si_Overview) BuildSubSubSample(destination, position, count, 0);
}

}  // namespace

// The exchange reads the old state and disarms in one step. Nested instances work, as the inner
// one restores 0 and the outer one the original state. Copies made meanwhile must pass watchEscape
// 0, since WatchedCopy would otherwise arm the check again.
UninterruptedMoves::UninterruptedMoves() : armed_(g_AbortCheckArmed.exchange(0)) { g_KeepRunning = 1; }
UninterruptedMoves::~UninterruptedMoves() { g_AbortCheckArmed = armed_; }

int CopySampleData(SampleInfo* source, SampleInfo* destination, LONGLONG sourcePosition,
                   LONGLONG destinationPosition, LONGLONG count, UINT progressText, int watchEscape) {
  if (count <= 0) return 1;
  // Values are moved as raw bytes without conversion, so both channels need the same width.
  if (!source || !destination || source->si_BytesPerSample != destination->si_BytesPerSample) return 0;
  WatchedCopy watch(watchEscape);
  count = Limited(source, sourcePosition, destination, destinationPosition, count);
  if (count <= 0) return 1;
  VPointer* from = CreatePointer(source, sourcePosition, 0, __FILE__, __LINE__, 0);
  VPointer* to = from ? CreatePointer(destination, destinationPosition, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0)
                      : nullptr;
  int ok = from && to ? 1 : 0;
  if (ok) {
    StartMoveProgress(to, destinationPosition, destinationPosition + count, progressText);
    const LONG width = from->vp_Type;
    LONGLONG left = count;
    while (left > 0) {
      if (!g_KeepRunning.load() || from->vp_Failed || to->vp_Failed) {
        ok = 0;
        break;
      }
      // The smallest of the three wins: with 1000 left, 300 on the source block and 200 on the
      // destination block, 200 are copied and only the destination changes page.
      const LONGLONG n = std::min({left, AheadInBlock(from), AheadInBlock(to)});
      // A step without progress would loop for ever, so it ends the copy as failed.
      if (n <= 0) {
        ok = 0;
        break;
      }
      // Source and destination may overlap within one block, which memcpy does not allow.
      std::memmove(to->vp_Current, from->vp_Current, static_cast<size_t>(n * width));
      left -= n;
      from->vp_Current += n * width;
      to->vp_Current += n * width;
      // A page is fetched only while values remain, so a copy that ends at the end of a channel
      // does not ask for one behind it.
      if (left > 0) {
        if (from->vp_Current >= from->vp_BlockEnd && !NextPage(from)) ok = 0;
        if (to->vp_Current >= to->vp_BlockEnd && !NextPage(to)) ok = 0;
        if (!ok) break;
      } else {
        // Standing behind the last value written: the pointers keep to
        // their blocks (a pointer is freed on its block).
        from->vp_Current -= width;
        to->vp_Current -= width;
      }
    }
  }
  if (to) FreeVPointer(to, __FILE__, __LINE__);
  if (from) FreeVPointer(from, __FILE__, __LINE__);
  // Runs after a stopped copy too, because part of the destination may already be overwritten.
  RebuildOverview(destination, destinationPosition, count);
  return ok;
}

int CopySampleDataBackward(SampleInfo* source, SampleInfo* destination, LONGLONG sourcePosition,
                           LONGLONG destinationPosition, LONGLONG count, UINT progressText, int watchEscape) {
  if (count <= 0) return 1;
  if (!source || !destination || source->si_BytesPerSample != destination->si_BytesPerSample) return 0;
  WatchedCopy watch(watchEscape);
  count = Limited(source, sourcePosition, destination, destinationPosition, count);
  if (count <= 0) return 1;
  // Both pointers start on the last value of their run: position 100 with count 50 starts at 149.
  VPointer* from = CreatePointer(source, sourcePosition + count - 1, 0, __FILE__, __LINE__, 0);
  VPointer* to = from ? CreatePointer(destination, destinationPosition + count - 1, VP_WRITE | VP_OVERVIEW, __FILE__,
                                      __LINE__, 0)
                      : nullptr;
  int ok = from && to ? 1 : 0;
  if (ok) {
    StartMoveProgress(to, destinationPosition, destinationPosition + count, progressText);
    const LONG width = from->vp_Type;
    LONGLONG left = count;
    while (left > 0) {
      if (!g_KeepRunning.load() || from->vp_Failed || to->vp_Failed) {
        ok = 0;
        break;
      }
      const LONGLONG n = std::min({left, BehindInBlock(from), BehindInBlock(to)});
      if (n <= 0) {
        ok = 0;
        break;
      }
      // The n values ending at each pointer.
      std::memmove(to->vp_Current - (n - 1) * width, from->vp_Current - (n - 1) * width, static_cast<size_t>(n * width));
      left -= n;
      // Leaves before stepping back, so the pointers still stand on their blocks when they are
      // freed.
      if (left <= 0) break;
      from->vp_Current -= n * width;
      to->vp_Current -= n * width;
      if (from->vp_Current < from->vp_BlockStart && !PrevPage(from)) ok = 0;
      if (to->vp_Current < to->vp_BlockStart && !PrevPage(to)) ok = 0;
      if (!ok) break;
    }
  }
  if (to) FreeVPointer(to, __FILE__, __LINE__);
  if (from) FreeVPointer(from, __FILE__, __LINE__);
  RebuildOverview(destination, destinationPosition, count);
  return ok;
}

// Sets up no abort handling of its own: it obeys g_KeepRunning as it finds it, and clears nothing
// when that is already 0. The caller is not told whether all values were cleared.
void ZeroSampleData(SampleInfo* channel, LONGLONG position, LONGLONG count, LONG progressIndex, LONG progressCount) {
  if (!channel || count <= 0) return;
  count = std::min(count, channel->si_Length - position);
  if (count <= 0) return;
  (void)progressIndex;
  (void)progressCount;
  VPointer* w = CreatePointer(channel, position, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
  if (!w) return;
  StartProgressFor(&w->vp_Progress, position, position + count, kTextClearing);
  const LONG width = w->vp_Type;
  LONGLONG left = count;
  while (left > 0 && g_KeepRunning.load() && !w->vp_Failed) {
    const LONGLONG n = std::min(left, AheadInBlock(w));
    if (n <= 0) break;
    std::memset(w->vp_Current, 0, static_cast<size_t>(n * width));
    left -= n;
    w->vp_Current += n * width;
    if (left > 0) {
      if (!NextPage(w)) break;
    } else {
      w->vp_Current -= width;
    }
  }
  FreeVPointer(w, __FILE__, __LINE__);
  if (channel->si_Overview) BuildSubSubSample(channel, 0, 0, 0);
}

namespace trelvo::test {
// Swapping with an empty vector hands the texts over and clears the record in one go.
std::vector<UINT> TakeMoveProgressTexts() {
  std::vector<UINT> texts;
  texts.swap(gStartedTexts);
  return texts;
}
}  // namespace trelvo::test
