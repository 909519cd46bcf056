// The real-time effects an object owns: its effect chains and its resampler.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ObjectPlayState;

// A real-time effect; the effect classes derive from it.
class CAudioEffect {
 public:
  virtual ~CAudioEffect() = default;
};

// An effect chain; the chain classes derive from it.
class CAudioEffChain {
 public:
  virtual ~CAudioEffChain() = default;
};

// Closes and frees the object's effect chains and their array.
void FreeObjectFXChain(PlayListEntry* object);
// Releases the object's resampler buffer.
void ResetObjectResampler(ObjectPlayState* state);
