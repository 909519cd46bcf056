/*
 * Keeps one atomic function pointer per preview source kind. SlotOf turns a kind into its index in
 * the fixed list, which is also its table index; an unlisted kind gets -1, so registering it does
 * nothing and finding it gives null.
 */
#include "trelvo/dsp/PreviewSources.h"

#include <atomic>

namespace {

constexpr LONG kKinds[] = {3, 5, 7, 9, 30, 31, 32, 34, 36, 37, 38, 101};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];
// A fixed table: the refill looks functions up without a lock.
std::atomic<PreviewBlockFunction> gFunctions[kKindCount];

int SlotOf(LONG kind) {
  for (int i = 0; i < kKindCount; ++i)
    if (kKinds[i] == kind) return i;
  return -1;
}

}  // namespace

bool IsPreviewSourceKind(LONG sourceKind) { return SlotOf(sourceKind) >= 0; }

void RegisterPreviewBlockFunction(LONG sourceKind, PreviewBlockFunction function) {
  int slot = SlotOf(sourceKind);
  if (slot >= 0) gFunctions[slot].store(function);
}

PreviewBlockFunction FindPreviewBlockFunction(LONG sourceKind) {
  int slot = SlotOf(sourceKind);
  return slot >= 0 ? gFunctions[slot].load() : nullptr;
}
