// The echo stage of a track: plain echo, echo with feedback, five-tap
// diffuse echo, delay only, or the 16-line reverb, run in place on the track
// buffer. The delay line and the reverb lines are built by
// UpdateEchoParameters (trelvo/dsp/EchoParameters.h); these routines read
// and advance them.
//
// channels 1 is a mono track occupying one channel of an interleaved
// two-channel buffer (every second sample is processed), unless
// contiguousMono is set (its samples follow each other); channels 2 is
// stereo (2 x frames interleaved samples). The 16-bit echo modes 0-3 always
// step over the other channel of a mono track.
#pragma once

#include "host/base/Types.h"
#include "trelvo/engine/TrackEffectState.h"

void ProcessEcho16(EchoSettings* echo, SHORT* buffer, LONG frames, LONG channels, ReverbState* reverb,
                   LONG contiguousMono);
void ProcessEchoFloat(EchoSettings* echo, float* buffer, LONG frames, LONG channels, ReverbState* reverb,
                      LONG contiguousMono);

// The reverb with `level` (0..32767) as the wet level over `count` samples
// (2 per frame for stereo, one per frame for mono), under the reverb lock
// (ReverbLock, trelvo/dsp/EchoParameters.h).
void ProcessReverb16(ReverbState* reverb, LONG level, SHORT* buffer, LONG count, LONG channels, LONG contiguousMono);
void ProcessReverbFloat(ReverbState* reverb, LONG level, float* buffer, LONG count, LONG channels,
                        LONG contiguousMono);
