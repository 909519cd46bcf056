// The engine's clock: song positions (ticks << 8, 960 ticks per quarter),
// SMPTE positions (1/80 frame) and the microsecond clock kept in step from
// one reference point; the engine tempo, MIDI clock and MIDI time code
// output.
#pragma once

#include <cstdint>

// Song fields of the engine and the transport (offsets in the song block).
namespace EngineSongField {
enum : int {
  Position = 38,
  StopPosition = 42,
  EngineState = 46,    // signed: < 0 locked, 0 rebuild the play tracks, > 0 in place
  EngineRequests = 48,  // bit 0 restart at position, 1 cycle jump, 2 stop, 4 locate
  PlayFlag = 230,
  StartPending = 231,
  PauseFlag = 232,
  AudioRecording = 233,
  MidiRecord = 234,
  CycleActive = 242,
  CycleSkip = 243,
  SmpteFormat = 241,
  SyncSource = 244,
  SyncBefore = 245,
  LeftLocator = 258,
  RightLocator = 262,
  Tempo = 282,
  SyncFlags = 308,
  ClockOutPort = 347,
  MtcOutPort = 349,
  CycleSetting = 624,
  CycleSkipSetting = 625,
};
}  // namespace EngineSongField

// Reads and writes of song bytes and words that the engine thread and the
// user-interface thread share.
uint8_t SongByte(const uint8_t* song, int field);
void SetSongByte(uint8_t* song, int field, uint8_t value);
int32_t SongWord(const uint8_t* song, int field);
void SetSongWord(uint8_t* song, int field, int32_t value);

constexpr int32_t kNoMtc = 0x7FFFFFFF;
constexpr int32_t kSongEndLimit = 0x7EF10000;
constexpr int32_t kLowestClockPosition = 0xF0000;
constexpr int32_t kMidiClockStep = 10240;

// Conversions, with 64-bit products; a tempo of 0 counts as 10000.
int64_t TicksToMicroseconds(int64_t ticks, int32_t tempo);
int64_t MicrosecondsToTicks(int64_t us, int32_t tempo);
// SMPTE units per 10 s of a frame format (0..5).
int32_t SmpteRate(int format);
int64_t UnitsToMicroseconds(int64_t units, int format);
int64_t MicrosecondsToUnits(int64_t us, int format);

// The microsecond clock. The first read installs the performance-counter
// reader (the tick-count reader when there is no such counter); a test may
// install its own reader.
using ClockReader = uint64_t (*)();
uint64_t ReadEngineClock();
void SetEngineClockReader(ClockReader reader);  // null: the selector again
uint64_t TickCountClock();

// The reference point of the clock and the engine's tempo.
struct EngineClockState {
  uint64_t refTime = 0;       // microseconds
  int32_t refPosition = 0x960000;
  int32_t refSmpte = 0;
  int32_t tempo = 1200000;
  int32_t smpte = 0;          // the SMPTE position, brought up to date with the position
  int32_t songEndLimit = kSongEndLimit;
  int32_t midiClockLimit = 0x960000;
  uint32_t passCount = 0;
  bool forceUpdate = false;
  bool doubleTempo = false;
  bool tempoHold = false;
  bool positionPointerPending = false;  // a locate sends the position while stopped
  uint32_t scale = 0xFFFFFF;
  // The tick routine's state.
  uint32_t accumulator = 0;
  uint32_t fraction = 0;
  int32_t increment = 256;
  int32_t tickSurplus = 0;  // positions the ticks ran past the MIDI clock limit
};
EngineClockState& EngineClock();

// The reference point as one reading. It is written by the engine pass, or
// by another thread that holds the engine guard; a thread without the guard
// (the MIDI input) takes a consistent copy, retrying while it changes.
struct ClockReference {
  uint64_t time;
  int32_t position, smpte, tempo;
};
void SetClockReference(uint64_t time, int32_t position, int32_t smpte, int32_t tempo);
ClockReference ReadClockReference();
// The song position the clock gives now, computed from the reference without
// changing anything; the song position itself when the engine is not
// running.
int32_t ClockPositionNow(const uint8_t* song);

// Sets the clock scale and the tick routine's tempo for the engine song.
void ConfigureEngineClock();
// Brings the song position and the SMPTE position up to date with the clock.
void UpdateEnginePosition(uint8_t* song);
// Makes the song position and now the reference point for a source mask.
void RebaseEngineClock(uint8_t* song, int sourceMask);
// The engine tempo and the tick routine's increments for a tempo.
void SetEngineTempo(int32_t tempo, uint8_t* song);
void SetEngineTempoValue(uint8_t* song, int32_t tempo);
// Jumps the engine to a position: the play tracks are rebuilt there.
void SetEnginePosition(uint8_t* song, int32_t position);

// MIDI time code output.
struct MtcOutput {
  int32_t next = kNoMtc;
  int piece = 0;
  int rateCode = 0;
  int hours = 0, minutes = 0, seconds = 0, frames = 0;
};
MtcOutput& MtcOut();
// The time code delay of the MTC sent (1/80 frames), a preference.
int16_t MtcOffsetPreference();
void SetMtcOffsetPreference(int16_t units);
void SetUpMtcOutput(uint8_t* song);
void SendNextQuarterFrame(uint8_t* song);

// Sends the song position pointer of the song position to the MIDI clock
// output port (nothing with sync flag bit 0).
void SendPositionPointer(uint8_t* song);
// Sends one realtime byte to the song's MIDI clock output port (nothing when
// sync flag bit 0 is set).
void SendSyncByte(uint8_t* song, uint8_t byte);
