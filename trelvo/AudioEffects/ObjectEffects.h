// The real-time effects an object owns: its effect chains and its resampler.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ObjectPlayState;
class CAudioEffect;
class CAudioEffChain;

// Closes the object's effect chains and frees their array.
void FreeObjectFXChain(PlayListEntry* object);
// Releases the object's resampler buffer.
void ResetObjectResampler(ObjectPlayState* state);
