// Audio and MIDI synchronisation: the song position (the MIDI clock) is kept
// in step with the audio engine's sample position, the audio clock's real
// rate is measured and a rate near 44100 or 48000 recognised, and devices
// that can trim their clock are steered by a rate-control loop.
#pragma once

#include <cstdint>

struct AudioDevice;
constexpr int kSyncDeviceKinds = 11;

constexpr int32_t kSyncStepInterval = 1000;  // ms
constexpr int kSyncAlertBudget = 3;

struct SyncState {
  uint32_t nextStep = 0;
  int state = -1;  // -1 start a measurement, 1 measuring, -3 wait
  int subState = 0;
  uint32_t startClock = 0;
  int32_t startSample = 0;
  int32_t lastSample = 0, lastSong = 0;
  int32_t referenceSong = 0, referenceAudio = 0;
  int32_t drift = 0;
  int nudgeRun = 0, nudgeDirection = 0, nudgeTotal = 0, waitCount = 0;
  int32_t lowDeviation = 0, highDeviation = 0;
  int32_t measuredRate = 0, currentRate = 0;
  int32_t interval = kSyncStepInterval;
  int retry = 0, repeats = 0;
  int32_t lastTempo = 0;
  bool restart = false;
  int32_t frameRate = 0;  // frames per second x 10000
  int32_t deviceStart[kSyncDeviceKinds] = {};  // each device's position at the measurement start
};

struct RateControl {
  int32_t base = 0, currentBase = 0, output = 0;
  int32_t upper = 65000, lower = 35000;
  int32_t correction = 0, filtered = 0;
  int32_t divisor = 3, length = 1, trend = 0;
};

// What the synchronisation step reads and moves (the program installs the
// engine's, tests their own).
struct SyncServices {
  uint32_t (*clock)() = nullptr;                // milliseconds
  bool (*active)() = nullptr;                   // the song plays with audio and sync on
  int32_t (*songSamples)() = nullptr;           // the song position in samples from the audio start
  int32_t (*audioSamples)() = nullptr;          // the first running device's position, less the latency
  int32_t (*block)() = nullptr;                 // engine block frames
  bool (*pcDevice)() = nullptr;                 // the first running device is the "PC  " kind
  int32_t (*tempo)() = nullptr;                 // the song's tempo
  void (*nudgeSong)(int32_t samples) = nullptr;
  void (*applyTempoFactor)(int32_t factor) = nullptr;
  void (*stopTransport)() = nullptr;
  // The song follows an external source: 0 no, 1 locked to it, -1 not locked.
  int (*external)() = nullptr;
  AudioDevice* (*firstDevice)() = nullptr;  // the active devices, linked by next
  uint32_t (*runningMask)() = nullptr;
  int32_t (*devicePosition)(int kind) = nullptr;            // less the latency
  void (*setDeviceRate)(int kind, int32_t rate) = nullptr;  // the varispeed of a trimmed clock
  int32_t nominalRate = 44100;
  uint8_t options = 0;  // 0x20 MIDI for audio instruments, 0x80 measure only
};
SyncServices& SyncHooks();
// The program's services (once).
void InstallAudioSyncServices();
SyncState& AudioSyncState();
int& SyncAlertBudget();

bool IsWithinPercent(int32_t reference, int32_t value, int32_t percent);
// A measured rate within 2 % of 44100 or 48000 becomes that rate.
int32_t RecognizeSampleRate(int32_t rate);
// The audio latency in microseconds (its samples through samplesOut).
int32_t LatencyMicroseconds(int32_t* samplesOut);
int32_t FrameRateOfCode(int code);
void SetFrameRateCode(int code);
void InitRateControl(RateControl* record, int32_t base);
// The new output of the loop for a device position against the reference
// (ratio 0: none).
int32_t RateControlStep(int32_t reference, int32_t position, RateControl* record, double ratio);
void ResetAudioSync();
// The step; returns the time of the next.
uint32_t AudioMidiSync();
