// The time information a plug-in asks its host for: where the song is, in
// samples, quarters and bars, at which tempo and signature, and whether the
// transport plays. The record has the layout of the plug-in interface's
// time information (doubles first, then 32-bit integers).
#pragma once

#include <cstdint>

struct PlugInTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;
};

// Flags of the record (and, for the valid bits, of the request mask).
enum : int32_t {
  kTimeTransportChanged = 1,
  kTimeTransportPlaying = 2,
  kTimeCycleActive = 4,
  kTimeNanosValid = 1 << 8,
  kTimePpqValid = 1 << 9,
  kTimeTempoValid = 1 << 10,
  kTimeBarsValid = 1 << 11,
  kTimeCycleValid = 1 << 12,
  kTimeSignatureValid = 1 << 13,
  kTimeSmpteValid = 1 << 14,
  kTimeClockValid = 1 << 15,
};

// What the record is made from besides the engine song.
struct TimeInfoContext {
  bool streaming = false;        // audio streams
  bool auditionRunning = false;  // a region audition plays
  int32_t startSamples = 0;      // the play start, in samples
  int32_t positionBase = 0;      // the devices' common position base
  bool cycleSuppressed = false;  // the engine holds the cycle off
  int32_t smpteOffset = 0;
  int32_t clockSourceIndex = 1;
};
TimeInfoContext CurrentTimeInfoContext();
// The start of the current play in samples (set where the devices start).
int32_t& PlayStartSamples();

// Fills `info` for `samplePosition` (negative: none given) with the fields
// `request` asks for; the flags the record held before tell whether the
// transport changed.
void FillVstTimeInfo(PlugInTimeInfo* info, int32_t samplePosition, int32_t request);
void FillVstTimeInfoFrom(PlugInTimeInfo* info, int32_t samplePosition, int32_t request, const TimeInfoContext& context);
