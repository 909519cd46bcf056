// The audio side's millisecond tick: it runs the sequencer engine's tick
// routine (AudioTickRoutine) once per millisecond of the multimedia timer
// while that routine is the rate measurement or the engine's tick clock.
// The engine pass itself is left to the engine timer, which runs it anyway.
#pragma once

#include <cstdint>

void StartAudioClockTick();
void StopAudioClockTick();
bool AudioClockTickRunning();
// One tick as the timer gives it (the tests call it by hand).
void RunAudioClockTick();
// The ticks run so far.
uint32_t AudioClockTicks();
