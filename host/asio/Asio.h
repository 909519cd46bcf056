// The low-latency driver interface of the audio hardware drivers the
// sequencer lists under HKEY_LOCAL_MACHINE\SOFTWARE\ASIO: an in-process COM
// object whose class id is also its interface id, its records, selectors,
// sample types and result codes, and the callbacks the host gives it.
#pragma once

#include <cstdint>

#include "host/com/Com.h"

typedef long AsioBool;
typedef long AsioError;
typedef double AsioSampleRate;
typedef long AsioSampleType;

enum : long {
  kAsioOk = 0,
  kAsioSuccess = 0x3F4847A0,  // what `future` answers for a supported selector
  kAsioNotPresent = -1000,
  kAsioHwMalfunction = -999,
  kAsioInvalidParameter = -998,
  kAsioInvalidMode = -997,
  kAsioSpNotAdvancing = -996,
  kAsioNoClock = -995,
  kAsioNoMemory = -994,
};

// Sample types (the 16-bit-in-32 forms are 8 and 24).
enum : long {
  kAsioInt16MSB = 0,
  kAsioInt32MSB16 = 8,
  kAsioInt16LSB = 16,
  kAsioInt24LSB = 17,
  kAsioInt32LSB = 18,
  kAsioFloat32LSB = 19,
  kAsioInt32LSB16 = 24,
};

// A 64-bit count as two 32-bit halves.
struct AsioSamples {
  unsigned long hi;
  unsigned long lo;
};
typedef AsioSamples AsioTimeStamp;  // nanoseconds

enum : unsigned long { kSystemTimeValid = 1, kSamplePositionValid = 2, kSampleRateValid = 4 };
enum : unsigned long { kTcValid = 1, kTcRunning = 2 };

struct AsioTimeInfo {
  double speed;
  AsioTimeStamp systemTime;
  AsioSamples samplePosition;
  AsioSampleRate sampleRate;
  unsigned long flags;
  char reserved[12];
};
struct AsioTimeCode {
  double speed;
  AsioSamples timeCodeSamples;
  unsigned long flags;
  char future[64];
};
struct AsioTime {
  long reserved[4];
  AsioTimeInfo timeInfo;
  AsioTimeCode timeCode;
};

struct AsioClockSource {
  int32_t index;
  int32_t associatedChannel;
  int32_t associatedGroup;
  int32_t isCurrentSource;
  char name[32];
};
static_assert(sizeof(AsioClockSource) == 48);

struct AsioChannelInfo {
  long channel;
  AsioBool isInput;
  AsioBool isActive;
  long channelGroup;
  AsioSampleType type;
  char name[32];
};

struct AsioBufferInfo {
  AsioBool isInput;
  long channelNum;
  void* buffers[2];
};

struct AsioInputMonitor {
  long input;
  long output;
  long gain;
  AsioBool state;
  long pan;
};

// asioMessage selectors.
enum : long {
  kAsioSelectorSupported = 1,
  kAsioEngineVersion = 2,
  kAsioResetRequest = 3,
  kAsioBufferSizeChange = 4,
  kAsioResyncRequest = 5,
  kAsioLatenciesChanged = 6,
  kAsioSupportsTimeInfo = 7,
  kAsioSupportsTimeCode = 8,
};
// future selectors.
enum : long {
  kAsioEnableTimeCodeRead = 1,
  kAsioDisableTimeCodeRead = 2,
  kAsioSetInputMonitor = 3,
  kAsioCanTimeCode = 11,
};

struct AsioCallbacks {
  void (*bufferSwitch)(long half, AsioBool directProcess);
  void (*sampleRateDidChange)(AsioSampleRate rate);
  long (*asioMessage)(long selector, long value, void* message, double* opt);
  AsioTime* (*bufferSwitchTimeInfo)(AsioTime* time, long half, AsioBool directProcess);
};

// The driver interface, in slot order.
struct IAsio : IUnknown {
  virtual AsioBool init(void* systemHandle) = 0;
  virtual AsioError getChannels(long* inputs, long* outputs) = 0;
  virtual AsioError getLatencies(long* input, long* output) = 0;
  virtual AsioError getBufferSize(long* minSize, long* maxSize, long* preferred, long* granularity) = 0;
  virtual AsioError canSampleRate(AsioSampleRate rate) = 0;
  virtual AsioError getSampleRate(AsioSampleRate* rate) = 0;
  virtual AsioError setSampleRate(AsioSampleRate rate) = 0;
  virtual AsioError getClockSources(AsioClockSource* sources, long* count) = 0;
  virtual AsioError setClockSource(long index) = 0;
  virtual AsioError getSamplePosition(AsioSamples* position, AsioTimeStamp* systemTime) = 0;
  virtual AsioError getChannelInfo(AsioChannelInfo* info) = 0;
  virtual AsioError createBuffers(AsioBufferInfo* infos, long count, long frames, AsioCallbacks* callbacks) = 0;
  virtual AsioError disposeBuffers() = 0;
  virtual AsioError controlPanel() = 0;
  virtual AsioError future(long selector, void* argument) = 0;
  virtual AsioError start() = 0;
  virtual AsioError stop() = 0;
  virtual AsioError outputReady() = 0;
};

inline uint64_t AsioValue(const AsioSamples& s) { return (static_cast<uint64_t>(s.hi) << 32) | (s.lo & 0xFFFFFFFFu); }
inline AsioSamples AsioSplit(uint64_t v) {
  return {static_cast<unsigned long>(v >> 32), static_cast<unsigned long>(v & 0xFFFFFFFFu)};
}

// The built-in drivers: their class ids and registry names.
inline constexpr CLSID CLSID_AsioNull = {0x6B8E2A10, 0x4C21, 0x4E0B, {0x9A, 0x61, 0x30, 0x4E, 0x75, 0x6C, 0x6C, 0x01}};
inline constexpr CLSID CLSID_AsioAlsa = {0x6B8E2A11, 0x4C21, 0x4E0B, {0x9A, 0x61, 0x41, 0x4C, 0x53, 0x41, 0x00, 0x02}};
inline constexpr CLSID CLSID_AsioTest = {0x6B8E2A12, 0x4C21, 0x4E0B, {0x9A, 0x61, 0x54, 0x65, 0x73, 0x74, 0x00, 0x03}};

namespace host {
// Registers the built-in drivers "Null", "ALSA" and "Test" as in-process
// servers and lists them under HKEY_LOCAL_MACHINE\SOFTWARE\ASIO. False when
// the registry refuses.
bool RegisterBuiltInAsioDrivers();
}  // namespace host
