// The transport's audio hooks: audio starts at the song position when the
// song plays, stops and is located again when it stops, joins a song that
// already plays a little ahead of it, restarts after the song position
// jumps, and lets go of the audio hardware and takes it back; the periodic
// step of the user-interface loop serves the delayed restarts and polls the
// devices.
#pragma once

#include <cstdint>

// Starts (mode > 0), prefills only (-1), prepares only (-2) or stops (0)
// the audio devices at song position `position`. 1 when done.
int StartAudioAtPosition(int32_t position, int mode);
// The song position audio was last started at (-1: none).
int32_t CachedAudioPosition();
// The engine song's position (bar 1 without song).
int32_t SongPlayPosition();
// Asks for streaming to stop `steps` periodic steps later.
void StopAudioLater(int steps);

// What an engine pass tells the audio side (bits of AudioPositionForEngine).
enum EngineAudioRequest : uint32_t {
  kEngineCycleWrap = 1,           // the pass sent the position back to the cycle's start
  kEngineRunning = 2,             // the engine plays (started, not waiting for a start)
  kEngineCycleCorrection = 4,     // the song may snap to the audio's start position
  kEngineStartRequest = 8,        // a start or sync start is waiting
  kEngineStopOrContinue = 16,     // the engine stopped or continued in this pass
  kEngineStopStreamingLater = 32  // streaming stops two periodic steps later
};
// Called by each engine pass with the song position and the pass's requests.
// While the song plays with audio started, each wrap adds the cycle's length
// in samples to the samples the song has wrapped by and counts the cycle; a
// correction moves the song to the audio's start when within 10240 of it. A
// start request while the engine waits, and a stop or continue, are handed
// to the user-interface thread's periodic step (device calls belong there).
// Returns the position audio was started at (-1: none).
int32_t AudioPositionForEngine(int32_t songPosition, uint32_t requests);
// The engine's requests waiting for the periodic step (bits of
// EngineAudioRequest), for tests.
uint32_t PendingEngineAudioRequests();
// Samples the song position went back by at the cycle wraps since audio
// started: the audio's frames run on through a wrap.
int32_t CycleWrapSamples();
uint32_t AudioCycleCount();

// Ticks (16 ms) a restart request of a burst waits before audio starts
// again.
constexpr uint32_t kRestartDelayTicks = 60;
// Schedules a restart at `position` while the song plays (ignored while it
// does not); streaming stops at once. A single request (none pending, none
// served in the last 60 ticks, no external clock) is served at the next
// periodic step: the rings are refilled a look-ahead ahead of the song. Any
// other waits 60 ticks after it was made.
void RequestAudioRestart(int32_t position);
// The ticks the pending restart waits (0 when none is pending).
uint32_t PendingRestartDelay();
// What the last restart took, in milliseconds of GetTickCount (0: not
// reached): its request, the end of its last refill (the devices prepared
// and prefilled at the look-ahead position), the start of streaming once the
// song got there; the last refill's duration, the refills tried and the
// look-ahead in samples it was armed with.
struct RestartTimes {
  uint32_t requested = 0, armed = 0, streamed = 0;
  int32_t refillMs = 0;
  int refills = 0;
  int32_t refillsMs[8] = {};
  int32_t lookAhead = 0;
};
const RestartTimes& LastRestartTimes();
// A restart at the song position for devices that need one.
void RestartAudioAtSongPosition();
// The pending restart's position, -1 when none.
int32_t PendingAudioRestart();
// Arms audio to start a look-ahead ahead of the playing song; streaming
// starts once the song reaches that position. 1 when armed.
int ChaseStart();
// The look-ahead of ChaseStart in samples and its floor.
int32_t& ChaseLookAhead();
int32_t ChaseLookAheadFloor();
// The position a chased start waits for (-1: none).
int32_t StartLaterPosition();
// Called with the song position as it moves: starts the streaming a chase
// armed once the song reached its position.
void ServeStartLater(int32_t songPosition);

// Releases (non-zero) or takes back (0) the audio hardware.
void SwitchAudioEngine(int release);
bool AudioEngineOff();
// Switches the engine off and on around arrange editing.
void ParkForEdit();
void UnparkAfterEdit();

// The audio part of the user-interface loop: the engine's requests, the stop
// countdown (not while recording), with `flag` the punch check of a running
// recording, the delayed restart and the device poll (at most every 60
// ticks). The samples left to the punch end while recording, else 0.
int32_t AudioPeriodicStep(int flag);
// The song follows an external source and is locked to it.
bool AudioExternalSyncLocked();
