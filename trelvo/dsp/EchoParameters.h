// The echo and reverb state of a track, derived from its settings: the
// delay line of the echo and the 16 lines of the reverb, with their
// buffers (class 33).
#pragma once

#include "host/base/Types.h"
#include "host/kernel/Sync.h"
#include "trelvo/engine/TrackEffectState.h"

// The program-wide lock of the track reverb lines, created at start-up: the
// reverb holds it while it processes a block, the code here while it swaps
// the lines (never while it allocates or frees them).
CRITICAL_SECTION* ReverbLock();

// Sets the echo level from the level fraction (the callers pass level /
// 32768), the delay length from the delay in ms at the mix project's rate
// (44100 without one), and (re)allocates the zeroed delay line when its size
// changes; a level of 0 frees the line. A failed allocation switches the
// echo off (level 0). In reverb mode the reverb lines are built as well.
// The last argument names the owner kind (0, a mixer track: the only one).
void UpdateEchoParameters(EchoSettings* echo, ReverbState* reverb, float levelFactor, int keep);
// Builds the reverb's line lengths, comb feedbacks, width and all-pass
// factor from its room size and reverb time, and a zeroed line buffer.
void BuildReverbLines(ReverbState* reverb);
// Frees the delay line and the reverb lines.
void FreeEchoBuffers(EchoSettings* echo, ReverbState* reverb);
// Rate 44100, width 0.8, room size 20.0, reverb time 1500.0, 30.0 in the
// dry factor, damping 0.75; lengths, feedbacks, low-pass states, positions,
// buffer, total length and all-pass factor cleared (the caller frees the
// buffer first).
void ResetReverb(ReverbState* reverb);
