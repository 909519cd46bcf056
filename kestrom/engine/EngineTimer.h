// The engine timer and the engine pass: a one-shot multimedia timer whose
// callback runs one pass over the engine's song and arms itself again with
// the delay until the next due event.
#pragma once

#include <cstdint>

// Starts the timer (stopping a running one first); 0 or the timer's error.
int StartEngineTimer();
void StopEngineTimer();
bool EngineTimerRunning();
// Set while the clock runs from EngineTick (the audio engine's tick) rather
// than the timer.
bool& EngineTickClock();
// Arms the next pass after `delay` ms.
void ArmEngineTimer(int delay);
// A pass at once (0.1 ms), for MIDI input and the user interface.
void KickEngine();
// One engine pass; nothing without an engine song.
void EnginePass();
// The delay until the next pass in ms (1 .. 7; 0 while a computation runs).
int ComputeTimerDelay();
// The per-millisecond tick routine of the clock without the timer.
void EngineTick();

// 1 from the first playing pass after a start to the first stopped pass.
bool EngineRunning();
// The passes run so far and the delay last computed (for the benchmark and
// the tests).
uint32_t EnginePassCount();
int LastTimerDelay();

// The engine's lock against the user-interface thread: the user interface
// holds it while it changes what the pass reads (requests, locates); a pass
// that finds it held does only its clock work and comes back in 1 ms.
// The song model calls WaitForEnginePass (EngineServices.h) after it locked
// the song's structure, so that no pass that began before still works on it.
class EngineGuard {
 public:
  EngineGuard();
  ~EngineGuard();
  EngineGuard(const EngineGuard&) = delete;
  EngineGuard& operator=(const EngineGuard&) = delete;
};
