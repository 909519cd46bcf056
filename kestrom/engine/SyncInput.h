// Synchronisation received at the MIDI inputs: MIDI clock, start, continue
// and stop, the song position pointer, MIDI time code (quarter frames and
// full frames) and MIDI machine control; the sync source of the song; and
// the conversions between song positions and SMPTE positions through the
// tempo map. Called by the input parser on the MIDI input thread; what they
// change of the engine they change under the engine guard.
#pragma once

#include <cstdint>

// Sync sources of the song (field +244).
constexpr int kSyncInternal = 0;
constexpr int kSyncMidiClock = 1;
constexpr int kSyncSmpte = 8;
// The song's sync option bit (+308): a stop of the sync source (a MIDI
// clock stop, time code that ends) ends record mode; without it the song
// stays armed and records on when the source starts again.
constexpr uint8_t kExternalStopEndsRecord = 0x20;

// Song positions and SMPTE positions (1/80 frame) through the song's tempo
// map; SMPTE positions count from the time of the first tempo event.
int32_t PositionToSmpte(int32_t position, uint8_t* song);
int32_t SmpteToPosition(int32_t units, uint8_t* song);
// Hours, minutes, seconds and frames of a frame format as SMPTE units
// (drop-frame formats skip two frame numbers every minute not divisible by
// ten); -1 for a time that does not exist.
int32_t TimeToSmpteUnits(int hours, int minutes, int seconds, int frames, int format);

// When the song follows no source, or `source` is internal, and automatic
// sync is not switched off (sync flag bit 1), the source becomes `source`;
// whether the song's source is `source`.
bool TrySetSync(uint8_t* song, int source);
// Sets the song's source and resets the sync state.
void SetSyncSource(uint8_t* song, int source);
void ResetSyncState();

// The receivers.
void ReceiveRealtimeByte(uint8_t byte);  // 0xF8, 0xFA, 0xFB, 0xFC
void ReceiveSongPosition(uint8_t lsb, uint8_t msb);
void ReceiveQuarterFrame(uint8_t data);
// A universal realtime system exclusive message from its first bytes (F0 7F
// device sub-id ...); false when it is not one the receivers take, so that
// the parser stores it.
bool ReceiveUniversalRealtime(const uint8_t* bytes, int count);

// MIDI clock input: the tempo measured from the clock bytes.
struct ClockInput {
  bool lastValid = false;
  uint64_t lastTime = 0;
  int64_t accumulatedUs = 0;
  int64_t accumulatedTicks = 0;
  int32_t instant = 0;  // the last instant tempo
  int trendCount = 0;
  int trendDirection = 0;
  int32_t measured = 0;  // the measured tempo, 0 before the first
  int32_t overshoot = 0;  // the tick routine's surplus at the clock limit
};
ClockInput& ClockIn();
// The tempo from one clock interval: the accumulated time and positions,
// smoothed against the trend. A step of 0 marks the last time invalid.
void MeasureClockTempo(int32_t step, uint64_t now);
// The tick routine's tempo nudge: tempo + difference, within 100000 .. 3500000.
int32_t NudgeTempo(int32_t tempo, int32_t difference);

// MIDI time code input.
struct MtcInput {
  uint8_t pieces[8] = {};
  int last = -1;
  int completing = 7;   // 7 forward, 0 backward
  int lockState = 0;    // 0 waiting, 1 counting down, 3 locked
  int lockCountdown = 0;
  int32_t lastComplete = -1;  // SMPTE units
  int frameMeasure = 160;
  int jitter = 0;
  uint64_t lastQuarterFrame = 0;  // µs of the clock
  bool lastQuarterFrameValid = false;
  int64_t period = 0;       // the smoothed quarter-frame period, µs
  int filterLength = 48;
  int receivedFormat = -1;  // the frame format last received (0 .. 3), -1 none
  bool syncLoss = false;
  int countdown = 20;
};
MtcInput& MtcIn();
// The frames the time code must run before it locks (a preference).
int& MtcLockFrames();
// The machine control device id that is answered beside 127 (a preference).
uint8_t& MachineControlDeviceId();
// True while the song follows time code that is locked.
bool MtcLocked();
// The engine's watch over the time code: with SMPTE sync, locked time code
// that stops arriving stops playback. Engine pass.
void WatchTimeCode(uint8_t* song);
