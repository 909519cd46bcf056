/*
 * Gives the effects one pair of calls for work memory, with the allocation class fixed here.
 */
#include "trelvo/AudioEffects/EffectMemory.h"

#include <climits>

#include "trelvo/store/Memory.h"

namespace {
constexpr LONG kEffectMemClass = 27;
}  // namespace

void* AllocEffectMemory(DWORD bytes) {
  // The allocator takes a signed size, so a count above LONG_MAX would turn negative in the cast.
  if (bytes == 0 || bytes > static_cast<DWORD>(LONG_MAX)) return nullptr;
  return MyGlobalAlloc(static_cast<LONG>(bytes), kEffectMemClass);
}

// `bytes` should be the count given when the block was allocated, as it is handed on to the
// allocator.
void FreeEffectMemory(void* block, DWORD bytes) {
  if (block) MyGlobalFree(block, static_cast<LONG>(bytes), kEffectMemClass);
}
