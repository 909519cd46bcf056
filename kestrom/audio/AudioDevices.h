// The eleven audio devices, one per device kind: the driver of each open
// device with what it announced (capacities, features, capability flags),
// the list of active devices, launching at start-up, opening and closing,
// starting, stopping, suspending and restoring streaming on all devices,
// sample rates and sync modes, the periodic poll and the driver alert.
#pragma once

#include <cstdint>

#include "kestrom/audio/EngineLink.h"

constexpr int kDeviceKinds = 11;
constexpr int kKindPcAv = 1;
constexpr int kKindAsio = 9;

// Preference words (big-endian, offsets from the preferences file start).
constexpr int kPrefsChosenDrivers = 8808;
constexpr int kPrefsLaunchDrivers = 8812;
constexpr int kPrefsLaunchOr = 8816;
constexpr int kPrefsSyncModes = 8708;
constexpr int kPrefsOption385 = 385;
constexpr int kPrefsOption8820 = 8820;

// Feature flags from the driver's answers.
constexpr uint32_t kFeatureReadData = 0x0004;
constexpr uint32_t kFeatureInterleaved = 0x0010;
constexpr uint32_t kFeatureStereoPairs = 0x0020;
constexpr uint32_t kFeatureRecordPaths = 0x0040;
constexpr uint32_t kFeatureRateSwitch = 0x0080;
constexpr uint32_t kFeatureVarispeed = 0x0100;
constexpr uint32_t kFeatureSendLevels = 0x0400;
constexpr uint32_t kFeature16Bit = 0x0800;
constexpr uint32_t kFeature24Bit = 0x1000;
constexpr uint32_t kFeatureAiff = 0x4000;

using DeviceCallback = int32_t (*)();

struct AudioDevice {
  AudioDevice* next = nullptr;
  AudioEngine* driver = nullptr;
  AudioEngine* openedDriver = nullptr;
  AudioEngine* parkedDriver = nullptr;
  uint32_t bit = 0;
  uint32_t armedChannels = 0;
  void* trackRecs = nullptr;
  void* inputRecs = nullptr;
  void* reservedRecs = nullptr;
  void* instrumentRecs = nullptr;
  void* outputRecs = nullptr;
  void* busRecs = nullptr;
  void* syncRecord = nullptr;
  int32_t measuredRate = 0;
  int32_t followedRate = 0;
  int32_t lastDeviation = 0;
  // Under external sync: samples the device ran ahead of the song (behind:
  // negative) since the measurement started.
  int32_t syncOffset = 0;
  uint32_t capabilityFlags = 0;
  uint32_t reserved1 = 0;
  uint32_t featureFlags = 0;
  int16_t sendCount = 0, insertCount = 0, eqBandCount = 0, reserved2 = 0;
  int16_t monoPlugInCount = 0, stereoPlugInCount = 0, reserved3 = 0, thirdPlugInCount = 0;
  void* monoPlugIns = nullptr;
  void* stereoPlugIns = nullptr;
  void* thirdPlugIns = nullptr;
  uint8_t reserved4[8] = {};
  DeviceCallback objectCallback = nullptr, sendCallback = nullptr, eqCallback = nullptr, callback4 = nullptr,
                 callback5 = nullptr;
  int16_t capacity[16] = {};
  int16_t kind = 0;
  uint8_t pollFlags = 0;
  uint8_t reserved5 = 0;
  uint8_t info22 = 0;
  uint8_t reserved6 = 0;
  int32_t counters[2] = {};
  int32_t positionBase = 0;
};

// The empty callback of the device entries.
int32_t ReturnNull();

const char* DeviceKindCode(int kind);
const char* DeviceKindLabel(int kind);
bool IsNativeDeviceKind(int kind);

AudioDevice* GetAudioDevice(int kind);
AudioEngine* GetAudioDeviceDriver(int kind);
AudioDevice* FirstActiveDevice();
int FirstActiveKind();
int ActiveDeviceCount();
int NativeActiveDeviceCount();
void ResetAudioDevice(int kind);
void RebuildActiveList();
// Exchanges driver and parked driver of every entry (the audio engine off
// and back on).
void ParkAudioDevices(bool setOpened);

// The three preference words, read and written byte by byte.
uint32_t PrefsDriverWord(int offset);
void SetPrefsDriverWord(int offset, uint32_t value);

// What launching and opening ask of the rest of the program.
struct DeviceServices {
  bool (*allocatePlayListBuffers)() = nullptr;
  void (*reportError)(int32_t code) = nullptr;
  // Shows the "select a driver" alert and opens the "Audio Driver" page,
  // later (a deferred job).
  void (*askForDriverLater)() = nullptr;
  void (*markPrefsChanged)() = nullptr;
  int16_t (*modifierKeys)() = nullptr;  // none: the keyboard's (ReadModifierKeys)
  void (*showProgress)(const char* text) = nullptr;
  void (*closeProgress)() = nullptr;
  const char* (*chosenDriverName)(int kind) = nullptr;
  void (*afterLaunch)() = nullptr;
};
DeviceServices& AudioDeviceServices();

int32_t LaunchAudioDrivers();
int32_t OpenAudioDevice(int kind);
void CloseAudioDevice(int kind);
void ShutdownAudio();

uint32_t StopAudioStreaming();
uint32_t StopAudioDevices();
uint32_t SuspendAudioStreaming();
void RestoreAudioStreaming(uint32_t state);
uint32_t StartAudioDevices(bool force);
uint32_t StartAudioStreaming();
uint32_t PrefillAudioDevices(uint32_t mask);
// The device kind PrefillAudioDevices is starting at this moment, or -1.
int PrefillingDeviceKind();
uint32_t StreamingDeviceMask();
uint32_t RunningDeviceMask();
uint32_t& DeviceRestrictMask();
int32_t SetAudioPositionBase(int32_t samples);
int32_t AudioPositionBase();
int32_t GetAudioPosition(int kind);
int32_t LatencySamples();

uint32_t SetAllSampleRates(int32_t rate);
int32_t CommonSampleRate();
int SyncModeOf(const AudioDevice* device);
const char* SyncModeName(int mode, int kind, bool narrow);
void FollowExternalRate(bool externalSync);
// A device with varispeed runs at this rate (from the next change on).
void SetDeviceVarispeed(int kind, int32_t rate);
uint32_t SetVarispeedAll(int64_t speed);

uint32_t PollAudioDevices(uint32_t ticks);
// Set by whoever shows meters; while set each poll has every device bring
// its meters up to date (not only every 60 ticks as the rest of the poll).
bool& AudioMeterRequest();
// The devices whose meters the last poll brought up to date.
uint32_t MeteredDeviceMask();
int32_t ShowDriverErrorAlert(int kind, int32_t code);
int CheckDeviceOpen(int kind);

bool PlaysStereoPairs(const AudioDevice* device);
bool DevicePlaysBitDepth(const AudioDevice* device, int bits);
uint32_t SetDevicesRecording(int kind, bool on);
int32_t SetDevicesPunchRange(int kind, int32_t start, int32_t end);
int IsInsidePunchRange(int recordingState);
int32_t DevicesFileWrite(int kind, void* file, bool begin);
void UpdateDeviceMonitoring(int kind, uint32_t armedMask);
