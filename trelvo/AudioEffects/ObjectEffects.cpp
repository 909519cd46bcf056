/*
 * Tears down what an object holds for real-time playback: its array of effect chains, and its
 * resampler buffer with the stretcher whose record lies inside it.
 */
#include "trelvo/AudioEffects/ObjectEffects.h"

#include "trelvo/AudioEffects/ObjectResampler.h"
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
  if (!state) return;
  if (state->ops_ResamplerBuffer) {
    // Runs before the free, because the stretcher is found through its record inside this buffer;
    // afterwards nothing here could reach it.
    ReleaseObjectStretcher(state);
    MyGlobalFree(state->ops_ResamplerBuffer, state->ops_ResamplerBytes, kResamplerClass);
    state->ops_ResamplerBuffer = nullptr;
    state->ops_ResamplerBytes = 0;
  }
  // Chosen for no pitch and speed 1: nothing to resample any more.
  if (IsNeutralPitch(state->ops_ResampleValue1) && IsNeutralFactor(state->ops_ResampleValue2))
    state->ops_ResampleMode = 0;
}
