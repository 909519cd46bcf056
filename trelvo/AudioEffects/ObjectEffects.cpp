#include "trelvo/AudioEffects/ObjectEffects.h"

#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"

namespace {
constexpr LONG kChainArrayClass = 27;
constexpr LONG kResamplerClass = 25;
}  // namespace

void FreeObjectFXChain(PlayListEntry* object) {
  if (!object || !object->ple_FXChains) return;
  for (LONG i = 0; i < object->ple_FXChainCount; ++i) delete object->ple_FXChains[i];
  MyGlobalFree(object->ple_FXChains, static_cast<LONG>(object->ple_FXChainCount * sizeof(CAudioEffChain*)),
               kChainArrayClass);
  object->ple_FXChains = nullptr;
  object->ple_FXChainCount = 0;
}

void ResetObjectResampler(ObjectPlayState* state) {
  if (!state || !state->ops_ResamplerBuffer) return;
  MyGlobalFree(state->ops_ResamplerBuffer, state->ops_ResamplerBytes, kResamplerClass);
  state->ops_ResamplerBuffer = nullptr;
  state->ops_ResamplerBytes = 0;
}
