/*
 * Turns a sample position and the engine song into the record a plug-in reads. While audio
 * streams, the musical position is worked back from samples through the tempo list; otherwise the
 * song's own position is used and samples are derived from it. Musical positions are integers of
 * 245760 to a quarter and leave as fractions of a quarter. The record's old flags are an input
 * too, so a caller must hand in the same record again for the transport change to show.
 */
#include "kestrom/audio/PlugInTimeInfo.h"

#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"

namespace {
constexpr int32_t kQuarterUnits = 245760;  // 960 ticks << 8
constexpr int32_t kWholeUnits = 983040;
// Ten whole notes; the bar grid below is laid so that a bar begins exactly here.
constexpr int32_t kOrigin = 0x960000;
// A 24th of a quarter: 245760 / 24 = 10240.
constexpr int32_t kClockGrid = 10240;
constexpr int kNumerator = 238, kDenominatorCode = 239;
int32_t gStartSamples = 0;

const uint8_t* EngineTempoList(uint8_t* song) {
  uint8_t* o = SongTableEntryOrNullOf(song, kTempoTable, 0);
  if (!o || o == NullObject(song)) return nullptr;
  return ObjectEvents(o);
}
}  // namespace

int32_t& PlayStartSamples() { return gStartSamples; }

TimeInfoContext CurrentTimeInfoContext() {
  TimeInfoContext c;
  c.streaming = StreamingDeviceMask() != 0;
  c.startSamples = gStartSamples;
  c.positionBase = AudioPositionBase();
  c.clockSourceIndex = PrefsBlock()[kPrefsAsioBlock + 1];
  return c;
}

void FillVstTimeInfo(PlugInTimeInfo* info, int32_t samplePosition, int32_t request) {
  FillVstTimeInfoFrom(info, samplePosition, request, CurrentTimeInfoContext());
}

void FillVstTimeInfoFrom(PlugInTimeInfo* info, int32_t samplePosition, int32_t request, const TimeInfoContext& c) {
  if (!info) return;
  // Read before the record is cleared on the next line, or the old transport state would be lost.
  const int32_t previous = info->flags;
  *info = PlugInTimeInfo{};
  int32_t flags = kTimeTempoValid | kTimeSignatureValid;
  // Changed means played before and stopped now, or streaming now after a stop. A negative sample
  // position while streaming counts as a change as well.
  if (((previous & kTimeTransportPlaying) && !c.streaming) ||
      (c.streaming && (samplePosition < 0 || !(previous & kTimeTransportPlaying))))
    flags |= kTimeTransportChanged;
  info->sampleRate = AudioSampleRate();
  uint8_t* song = EngineSong();
  if (!song) {
    info->tempo = 120.0;
    info->timeSigNumerator = 4;
    info->timeSigDenominator = 4;
    info->samplePos = samplePosition;
    info->flags = flags;
    return;
  }
  const int numerator = song[kNumerator] > 0 ? song[kNumerator] : 4;
  // The code is a power of two: 2 gives 4, 3 gives 8. The mask keeps the shift within 0 to 7.
  const int denominator = 1 << (song[kDenominatorCode] & 7);
  // Stored in ten-thousandths, so 1200000 becomes 120.0; the top bit is not part of the value.
  info->tempo = (SongWord(song, EngineSongField::Tempo) & 0x7FFFFFFF) * 0.0001;
  info->timeSigNumerator = numerator;
  info->timeSigDenominator = denominator;
  const int32_t left = SongWord(song, EngineSongField::LeftLocator);
  const int32_t right = SongWord(song, EngineSongField::RightLocator);
  if (SongByte(song, EngineSongField::CycleActive) && SongByte(song, EngineSongField::SyncSource) == 0 &&
      !c.cycleSuppressed && left != right)
    flags |= kTimeCycleActive;
  const uint8_t* list = EngineTempoList(song);
  int32_t position = SongWord(song, EngineSongField::Position);
  if (!c.streaming || c.auditionRunning) {
    info->samplePos = EngineSamplePosition(position);
  } else {
    flags |= kTimeTransportPlaying;
    // Summed in 64 bits so that the three 32-bit terms cannot overflow on the way.
    const int64_t samples = int64_t{samplePosition} + c.startSamples - c.positionBase;
    info->samplePos = static_cast<double>(samples);
    if (request & (kTimePpqValid | kTimeBarsValid | kTimeClockValid))
      position = PosDeltaForSamples(0, static_cast<int32_t>(samples), list);
  }
  if (request & kTimePpqValid) {
    info->ppqPos = static_cast<double>(position) / kQuarterUnits;
    flags |= kTimePpqValid;
  }
  if (request & kTimeBarsValid) {
    const int32_t bar = numerator * kWholeUnits / denominator;
    // In 3/4 a bar is 737280 units and r is 245760, so bar lines fall a quarter past the multiples
    // of a bar and one meets kOrigin.
    const int32_t r = kOrigin % bar;
    int32_t into = (position - r) % bar;
    // The remainder is negative for positions before r; adding a bar makes it the distance from
    // the bar line at or before the position.
    if (into < 0) into += bar;
    info->barStartPos = static_cast<double>(position - into) / kQuarterUnits;
    flags |= kTimeBarsValid;
  }
  if ((request & kTimeCycleValid) && (flags & kTimeCycleActive) && position < right) {
    info->cycleStartPos = static_cast<double>(left) / kQuarterUnits;
    info->cycleEndPos = static_cast<double>(right) / kQuarterUnits;
    flags |= kTimeCycleValid;
  }
  if (request & kTimeSmpteValid) {
    info->smpteOffset = c.smpteOffset;
    info->smpteFrameRate = c.clockSourceIndex;
    flags |= kTimeSmpteValid;
  }
  if (request & kTimeClockValid) {
    const int32_t rest = position % kClockGrid;
    // Rounds to the nearest clock, an exact half going down: 12000 gives 10240, so the count on
    // the next line can be negative.
    const int32_t clock = position - rest + (rest > kClockGrid / 2 ? kClockGrid : 0);
    info->samplesToNextClock = SamplesBetween(0, clock, list) - static_cast<int32_t>(info->samplePos);
    flags |= kTimeClockValid;
  }
  info->flags = flags;
}
