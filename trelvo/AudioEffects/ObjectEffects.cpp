#include "trelvo/AudioEffects/ObjectEffects.h"

#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"

namespace {
constexpr LONG kResamplerClass = 25;
}  // namespace

void FreeObjectFXChain(PlayListEntry* object) {
  if (!object || !object->ple_FXChains) return;
  FreeEffectChainArray(&object->ple_FXChains, &object->ple_FXChainCount);
}

void ResetObjectResampler(ObjectPlayState* state) {
  if (!state || !state->ops_ResamplerBuffer) return;
  MyGlobalFree(state->ops_ResamplerBuffer, state->ops_ResamplerBytes, kResamplerClass);
  state->ops_ResamplerBuffer = nullptr;
  state->ops_ResamplerBytes = 0;
}
