// The transport's audio hooks: audio starts at the song position when the
// song plays, stops and is located again when it stops, and the periodic
// step of the user-interface loop polls the devices.
#pragma once

#include <cstdint>

// Starts (mode > 0), prefills only (-1), prepares only (-2) or stops (0)
// the audio devices at song position `position`. 1 when done.
int StartAudioAtPosition(int32_t position, int mode);
// The song position audio was last started at (-1: none).
int32_t CachedAudioPosition();
// Asks for streaming to stop `steps` periodic steps later.
void StopAudioLater(int steps);
// The audio part of the user-interface loop: the stop countdown and the
// device poll (at most every 60 ticks). 0 (nothing is recorded here).
int32_t AudioPeriodicStep(int flag);
