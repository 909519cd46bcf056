#include "kestrom/score/ScoreServices.h"

#include "kestrom/platform/Memory.h"

namespace {
constexpr int32_t kSizes[kScoreBufferCount] = {512, 768, 100, 160, 1024};
Ptr gBuffers[kScoreBufferCount] = {};
}  // namespace

bool AllocScoreBuffers() {
  bool ok = true;
  for (int i = 0; i < kScoreBufferCount; ++i)
    if (!gBuffers[i] && !(gBuffers[i] = NewPtrClear(kSizes[i]))) ok = false;
  return ok;
}

uint8_t* ScoreBuffer(int index) {
  return index >= 0 && index < kScoreBufferCount ? reinterpret_cast<uint8_t*>(gBuffers[index]) : nullptr;
}

int32_t ScoreBufferSize(int index) { return index >= 0 && index < kScoreBufferCount ? kSizes[index] : 0; }
