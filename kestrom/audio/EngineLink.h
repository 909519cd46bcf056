// The operations of the audio engine object that the device table calls,
// by their names in the engine's operation table. The engine fills this
// table; the device table calls only through it (a fake in the tests).
#pragma once

#include <cstdint>

struct AudioEngine;  // the engine object of one open device
struct AudioTrackHandle;  // one of its tracks

struct EngineLink {
  // CreateOrvuDriver (kind 1) and CreateAsioDriver (kind 9).
  AudioEngine* (*CreateOrvuDriver)() = nullptr;
  AudioEngine* (*CreateAsioDriver)() = nullptr;
  void (*Destroy)(AudioEngine*) = nullptr;
  int32_t (*Open)(AudioEngine*) = nullptr;
  int32_t (*Close)(AudioEngine*) = nullptr;
  int32_t (*Poll)(AudioEngine*) = nullptr;
  int32_t (*GetInfo)(AudioEngine*, int32_t code) = nullptr;
  // The alert of an Open that reached fewer tracks than asked for ("" if none).
  const char* (*TrackAlert)(AudioEngine*) = nullptr;
  int32_t (*GetSampleRateAt)(AudioEngine*, int32_t index) = nullptr;
  int32_t (*SetSampleRate)(AudioEngine*, int32_t rate) = nullptr;
  int32_t (*GetSampleRate)(AudioEngine*) = nullptr;
  int32_t (*Prepare)(AudioEngine*) = nullptr;
  int32_t (*Start)(AudioEngine*) = nullptr;
  int32_t (*Stop)(AudioEngine*) = nullptr;
  int32_t (*StartStreaming)(AudioEngine*) = nullptr;
  int32_t (*StopStreaming)(AudioEngine*, int32_t soft) = nullptr;
  int32_t (*SetPositionBase)(AudioEngine*, int32_t samples) = nullptr;
  int32_t (*GetPlayPosition)(AudioEngine*) = nullptr;
  int32_t (*SetVarispeed)(AudioEngine*, int32_t deviation) = nullptr;
  int32_t (*SetRecording)(AudioEngine*) = nullptr;
  int32_t (*ClearRecording)(AudioEngine*) = nullptr;
  int32_t (*SetPunchRange)(AudioEngine*, int32_t start, int32_t end) = nullptr;
  int32_t (*BeginFileWrite)(AudioEngine*, void* file) = nullptr;
  int32_t (*EndFileWrite)(AudioEngine*, void* file) = nullptr;
  int32_t (*SetMonitoring)(AudioEngine*, int32_t on) = nullptr;
  int32_t (*UpdateMeters)(AudioEngine*) = nullptr;
  int32_t (*BroadcastToPlugIns)(AudioEngine*, double tempo) = nullptr;
  // Channels (kind: 1 input, 3 instrument, 4 output, 5 bus).
  AudioTrackHandle* (*CreateTrack)(AudioEngine*, int32_t index) = nullptr;
  void (*RemovePlugInNode)(AudioEngine*, AudioTrackHandle*) = nullptr;
  int32_t (*SetRegionProvider)(AudioEngine*, void* provider) = nullptr;
  int32_t (*SetMidiProvider)(AudioEngine*, void* provider) = nullptr;
  int32_t (*SetRecordTargetProvider)(AudioEngine*, void* provider) = nullptr;
  int32_t (*SetInputLevels)(AudioEngine*, int32_t index, int32_t left, int32_t right) = nullptr;
  int32_t (*SetLevels)(AudioEngine*, int32_t kind, int32_t index, int32_t left, int32_t right) = nullptr;
  int32_t (*SetBusLevels)(AudioEngine*, int32_t index, int32_t left, int32_t right) = nullptr;
  int32_t (*SetOutputLevel)(AudioEngine*, int32_t index, int32_t level) = nullptr;
  int32_t (*RouteChannel)(AudioEngine*, int32_t kind, int32_t index, int32_t left, int32_t right) = nullptr;
  int32_t (*RouteBus)(AudioEngine*, int32_t index, int32_t left, int32_t right) = nullptr;
  int32_t (*RouteInput)(AudioEngine*, int32_t index, int32_t left, int32_t right) = nullptr;
  int32_t (*SetChannelFlag)(AudioEngine*, int32_t kind, int32_t index, int32_t on) = nullptr;
  int32_t (*SetChannelMode)(AudioEngine*, int32_t kind, int32_t index, int32_t mode) = nullptr;
  int32_t (*SetChannelOwner)(AudioEngine*, int32_t kind, int32_t index, void* owner) = nullptr;
  int32_t (*QueryChannel)(AudioEngine*, int32_t kind, int32_t index, int32_t code) = nullptr;
  int32_t (*SetSend)(AudioEngine*, int32_t kind, int32_t index, int32_t send, int32_t target, int32_t mask) = nullptr;
  int32_t (*SetSendLevels)(AudioEngine*, int32_t kind, int32_t index, int32_t send, int32_t level) = nullptr;
  int32_t (*GetMeterLevel)(AudioEngine*, int32_t kind, int32_t index, int32_t side) = nullptr;
  // Track operations.
  int32_t (*TrackSetOwner)(AudioTrackHandle*, void* owner) = nullptr;
  int32_t (*TrackSetRecordId)(AudioTrackHandle*, void* id) = nullptr;
  int32_t (*TrackQuery)(AudioTrackHandle*, int32_t code) = nullptr;
  int32_t (*TrackSetVolume)(AudioTrackHandle*, int32_t level) = nullptr;
  int32_t (*TrackSetPan)(AudioTrackHandle*, int32_t pan) = nullptr;
  int32_t (*TrackRoute)(AudioTrackHandle*, int32_t left, int32_t right) = nullptr;
  int32_t (*TrackSetMode)(AudioTrackHandle*, int32_t mode) = nullptr;
  int32_t (*TrackSetInput)(AudioTrackHandle*, int32_t input) = nullptr;
  int32_t (*TrackSetRecordEnable)(AudioTrackHandle*, int32_t on) = nullptr;
  int32_t (*TrackSetSend)(AudioTrackHandle*, int32_t send, int32_t target, int32_t mask) = nullptr;
  int32_t (*TrackSetSendLevels)(AudioTrackHandle*, int32_t send, int32_t level) = nullptr;
  int32_t (*TrackGetLevel)(AudioTrackHandle*, int32_t side) = nullptr;
  // The engine's text for one of its result codes (null when it has none).
  const char* (*AudioErrorText)(int32_t code) = nullptr;
  // The ASIO driver's own text, asked first on kind 9 (null: none).
  const char* (*AsioErrorText)(int32_t code) = nullptr;
};

EngineLink& AudioEngineLink();

// Fills the table from the real engine classes (the ORVU and ASIO drivers);
// tests that fake the engine fill it themselves instead.
void ConnectAudioEngine();
// The pointer an engine's 32-bit owner value stands for (null when none).
void* EngineOwnerPointer(int32_t value);
// The 32-bit value the engine keeps for an owner (a record in memory).
int32_t EngineOwnerValue(void* owner);
