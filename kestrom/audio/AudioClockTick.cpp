/*
 * Runs a periodic 1 ms multimedia timer whose callback counts ticks and calls the current tick
 * routine; gTimer holds the timer's id and doubles as the running flag.
 */
#include "kestrom/audio/AudioClockTick.h"

#include <atomic>

#include "host/mm/Timer.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/engine/EngineTimer.h"

namespace {
std::atomic<UINT> gTimer{0};
std::atomic<uint32_t> gTicks{0};

void CALLBACK OnTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { RunAudioClockTick(); }
}  // namespace

void RunAudioClockTick() {
  const TickRoutine routine = AudioTickRoutine();
  if (!routine || routine == &EnginePass) return;
  gTicks.fetch_add(1, std::memory_order_relaxed);
  routine();
}

void StartAudioClockTick() {
  if (gTimer.load()) return;
  timeBeginPeriod(1);
  gTimer.store(timeSetEvent(1, 1, OnTick, 0, TIME_PERIODIC));
}

void StopAudioClockTick() {
  // The exchange hands the id to one caller, so a repeated stop kills nothing twice.
  if (const UINT id = gTimer.exchange(0)) {
    timeKillEvent(id);
    timeEndPeriod(1);
  }
}

bool AudioClockTickRunning() { return gTimer.load() != 0; }
uint32_t AudioClockTicks() { return gTicks.load(std::memory_order_relaxed); }
