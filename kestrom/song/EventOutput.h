// Sending single events: to a raw port, through an instrument with its MIDI
// transform, the bank-select methods of sound modules and the search of a
// recorded bank-select pair, the song-position message, and the channel
// state that the MIDI mixer object captures.
#pragma once

#include <cstdint>
#include <functional>

// The engine's output function: an event (a head cell and what follows it)
// as coming from an environment object or the port record.
using EngineOutputFn = std::function<void(const uint8_t* event, const uint8_t* object)>;
EngineOutputFn& EngineOutputHook();
// The engine's default output (port 0) and its synchronisation outputs.
EngineOutputFn& EngineDefaultOutputHook();
std::function<void(uint8_t realtime)>& SyncOutputHook();
// Passes an event on through an object's cables.
EngineOutputFn& CableOutputHook();
// The engine's output priority word.
int& OutputPriority();

// The port output record: type byte 1, the port number at byte 65.
uint8_t* PortRecord();

void SendToPort(uint8_t* event, int port);
void SendViaPort(uint8_t* event, int port);
void SendThroughInstrument(uint8_t* event, uint8_t* instrument);
void InstrumentTransform(uint8_t* event, uint8_t* instrument);

using SendFn = std::function<void(uint8_t* event)>;
void BankSelect(int method, uint8_t* event, uint8_t* scratch, const SendFn& send);
int FindBankNumber(int method, uint8_t* pair);

struct SongPositionOutput {
  int32_t lastSent = -0x7FFFFFFF;
  bool resend = false;
  bool startSent = false;
  bool allowRepeat = false;  // the preference bit that allows position messages after a start
};
SongPositionOutput& PositionOutput();
void SendSongPosition(int32_t position);

void CaptureChannelState(uint8_t* event, uint8_t* object);

// The handler of the wave player object (type 21): passes channel events to
// the wave player with the output delay and schedules the end of a note
// whose length cell follows.
void ChaseSend(uint8_t* event, uint8_t* object);
// The wave player's event input, the engine's scheduler and its current play
// position, as the chase handler uses them.
std::function<void(int status, int data1, int data2, int delayMs)>& WavePlayerInputHook();
std::function<void(uint8_t* event, void (*handler)(uint8_t*, uint8_t*), uint32_t time, int flags)>&
EngineSchedulerHook();
int32_t& EnginePlayPosition();

// The handler of an environment object type (byte 3, 5 bits).
using EnvHandler = void (*)(uint8_t* event, uint8_t* object);
EnvHandler EnvObjectHandler(int type);
