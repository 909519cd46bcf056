// The sequencer's record of each engine channel of an open device (tracks,
// inputs, instruments, outputs, buses): routing, levels and record state as
// last sent, and the callbacks through which audio object changes reach the
// engine.
#pragma once

#include <cstdint>

#include "kestrom/audio/AudioDevices.h"

struct ChannelRec;
struct SendNode;
using ParamCallback = void (*)(ChannelRec* record, int code, int value);
using ObjectCallback = void (*)(ChannelRec* record, const uint8_t* object);
using SendCallback = int (*)(SendNode* node, const uint8_t* object, const uint8_t* send, int outputs);

constexpr int kParamLevel = 7;
constexpr int kParamPan = 10;

struct SendNode {
  ChannelRec* channel = nullptr;
  int send = 0;
  int16_t target = -3;
  uint8_t level = 255;      // the send level last given
  uint8_t effective = 255;  // the level last sent
  SendCallback callback = nullptr;
  SendNode* next = nullptr;
};

struct ChannelRec {
  ChannelRec* next = nullptr;
  ParamCallback paramCallback = nullptr;
  int16_t kindCode = 0;  // 64 track, 65 input, 67 instrument, 68 output, 69 bus
  AudioDevice* device = nullptr;
  int16_t index = 0;
  int16_t deviceKind = 0;
  ObjectCallback objectCallback = nullptr;
  int16_t sendTarget = 0;
  int16_t input = -3;
  int16_t output = -3;
  uint32_t flags = 0;
  uint8_t level = 255;
  uint8_t pan = 255;
  uint8_t meterState = 255;
  uint8_t active = 0;
  SendNode* sendNodes = nullptr;
  AudioTrackHandle* engineTrack = nullptr;
  int16_t busMode = -1;
  int32_t engineValue = 0;
  uint8_t recording = 0;
  uint8_t inputMode = 255;
  int8_t armed = 0;
  AudioTrackHandle* trackHandle = nullptr;
  int32_t takeMark = 0;
  int32_t* recordTarget = nullptr;
  int32_t target[5] = {};
  uint8_t overload[2] = {};
};

// The records of one kind of a device: 0 tracks, 1 inputs, 3 instruments,
// 4 outputs, 5 buses; their count.
ChannelRec* DeviceChannelRecs(int kind, int channelKind, int* count);
ChannelRec* GetDeviceChannelRec(int kind, int track);
void AllocChannelRecords(int kind, bool on);
// After a device opened: the records, the engine tracks and the flags and
// callbacks of every record.
void CreateEngineTracks(int kind);
// Software monitoring switched: every input record of the active devices
// with a level above 0 forgets it (255), so the next parameter pass sends
// it again.
void ForgetInputLevels();
int CreateEngineTrack(int kind, int track);

// The level and pan law: the left and right levels of a level (bit 7: 0)
// at a pan.
void LevelPanLaw(int level, int pan, int* left, int* right);

int StartTrackRecording(ChannelRec* track);
int StopTrackRecording(ChannelRec* track);
bool ClearTakeMarkIfArmed(ChannelRec* track);
void ClearTakeMark(ChannelRec* track);
bool HasTakeMark(const ChannelRec* track);
// How a track records stereo: 1 one interleaved pair (input mode 1), 2 the
// left half of a split pair (input mode 2, its right half the next track),
// 0 mono. Only tracks whose input mode is adjustable (flag 0x80) have one.
int TrackStereoForm(const ChannelRec& track);

// The state word of the streaming a changed input mode suspended (0: none);
// the transport restarts it.
uint32_t& ChannelRestartState();

// The send callback and level of a node.
int SendNodeCallback(SendNode* node, const uint8_t* object, const uint8_t* send, int outputs);
void SendNodeLevel(SendNode* node, int sendLevel);
