/*
 * Turns song positions into sample counts and back by walking a list of tempo events, and measures
 * the real speed of the audio clock. Every conversion reduces positions to steps of 256 and goes
 * through RoundMulDiv or a truncating 64-bit division, scaled by the nominal rate. SetAudioRate
 * has to run before the ratio means anything: it sets the nominal rate, picks the preference table
 * column and then either applies a stored entry or puts CalibrationTick into the engine's tick
 * slot. That routine refines the calibrated rate period by period until EndMeasurement accepts or
 * discards it. Both halves share the nominal rate, and the measurement lives in the plain globals
 * below.
 */
#include "kestrom/audio/AudioTime.h"

#include <climits>

#include "host/kernel/System.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"

using audiotime::RoundMulDiv;

namespace {

constexpr int32_t kPositionMask = 0x7FFFFF00;
constexpr int32_t kSongDefaultTempo = 120000;

// One tempo event of a list: its position and value.
struct TempoPoint {
  int32_t position;
  int32_t tempo;
};

// Walks the tempo events of a list (continuation cells and other events
// skipped, ending at an end cell).
class TempoWalk {
 public:
  // Settle runs at once, so that after construction or Next the walk is either Done or on a tempo
  // event; Point may be called only when it is not Done.
  explicit TempoWalk(const uint8_t* list) : e_(list ? FirstHead(list) : nullptr) { Settle(); }
  bool Done() const { return e_ == nullptr; }
  TempoPoint Point() const {
    return {Get32(e_), static_cast<int32_t>(GetU32(e_ + 2 * kCellSize) & 0x7FFFFFFFu)};
  }
  void Next() {
    e_ = NextEvent(e_);
    Settle();
  }

 private:
  void Settle() {
    while (e_ && (Get32(e_) >= kEndCell || (EventStatus(e_) & 0xF0) != kStatusTempo)) {
      if (Get32(e_) >= kEndCell) {
        e_ = nullptr;
        return;
      }
      e_ = NextEvent(e_);
    }
  }
  const uint8_t* e_;
};

// The first event's tempo also holds before its own position, so callers start from it even when
// that event lies later than 0.
int32_t FirstTempo(const uint8_t* list) {
  TempoWalk w(list);
  return w.Done() ? kDefaultTempo : w.Point().tempo;
}

// Samples from 0 to `to` (> 0), segment by segment.
int64_t SamplesFromZero(int32_t to, const uint8_t* list) {
  // The 0x60 in the low byte makes an event at the target itself count as passed: for 0x960000 the
  // key is 0x960060, and the rest of 0x60 >> 8 adds no samples.
  const int32_t key = to | 0x60;
  int64_t sum = 0;
  int32_t point = 0;
  int32_t tempo = FirstTempo(list);
  for (TempoWalk w(list); !w.Done(); w.Next()) {
    TempoPoint p = w.Point();
    if (p.position >= key) break;
    // Events at or before 0, or several at one position, only replace the tempo and add no
    // segment.
    if (p.position > point) {
      sum += RoundMulDiv((p.position - point) >> 8, Rate625(), tempo);
      point = p.position;
    }
    tempo = p.tempo;
  }
  sum += RoundMulDiv((key - point) >> 8, Rate625(), tempo);
  return sum;
}

// S(b) of the conversion, from 0, saturated on overflow.
int32_t SamplesTo(int32_t b, const uint8_t* list) {
  if (b == 0) return 0;
  if (b < 0) {
    // Before 0 the first tempo holds: the walk runs from b to 0.
    const int64_t s = RoundMulDiv(static_cast<int32_t>((0 - static_cast<int64_t>(b | 0x60)) >> 8), Rate625(),
                                  FirstTempo(list));
    // 0x80000001 is -INT32_MAX, so both directions saturate at the same magnitude.
    return s > INT32_MAX ? static_cast<int32_t>(0x80000001u) : static_cast<int32_t>(-s);
  }
  int64_t s = SamplesFromZero(b, list);
  return s > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s);
}

// A missing song, table entry or the null object gives nullptr, which the conversions take as the
// default tempo throughout.
const uint8_t* SongTempoList(uint8_t* song) {
  if (!song) return nullptr;
  uint8_t* o = SongTableEntryOrNullOf(song, kTempoTable, 0);
  if (!o || o == NullObject(song)) return nullptr;
  return ObjectEvents(o);
}

CalibrationState gCalibration;
CalibrationHooks gHooks;
TickRoutine gTickRoutine = nullptr;
TickRoutine gSavedTickRoutine = nullptr;
int32_t gCalibrated = 44100;
int32_t gClockRatio = 0xFFFFFF;
// Column of the preference table, kept within 0 to 5; EntryOffset relies on it being set first.
int gCalibrationIndex = 1;

// Sign-extended, because entries are rates less kCalibrationBias: 44100 is stored as -5776 and
// 48000 as -1876. Zero marks an empty entry.
int16_t PrefsWord(int at) {
  const uint8_t* p = PrefsBlock();
  return static_cast<int16_t>(p[at] | (p[at + 1] << 8));
}
void SetPrefsWord(int at, int32_t v) {
  uint8_t* p = PrefsBlock();
  p[at] = static_cast<uint8_t>(v);
  p[at + 1] = static_cast<uint8_t>(v >> 8);
}
void MarkPrefs() {
  if (gHooks.markPrefsChanged) gHooks.markPrefsChanged();
}

// The table entry of the nominal rate at the current clock source index.
int EntryOffset(int32_t rate) {
  if (rate == 44100) return kPrefsRate44100 + 2 * gCalibrationIndex;
  if (rate == 48000) return kPrefsRate48000 + 2 * gCalibrationIndex;
  return kPrefsOtherRate + 2 * gCalibrationIndex;
}

void ApplyEntry(int16_t entry) {
  gCalibrated = entry + kCalibrationBias;
  // The product needs 64 bits. With 44100 nominal and 44144 measured the ratio is 16793954,
  // slightly above 0xFFFFFF.
  gClockRatio = static_cast<int32_t>(static_cast<int64_t>(gCalibrated) * 0xFFFFFF / AudioSampleRate());
}

// Setting the state to 0 does not free the tick slot; the next CalibrationTick sees it and puts
// the saved routine back.
void EndMeasurement() {
  gCalibration.state = 0;
  const int32_t nominal = AudioSampleRate();
  const int64_t off = static_cast<int64_t>(gCalibrated) - nominal;
  // Accepts up to 4 % either way, for 44100 that is 42336 to 45864. Anything else falls back to
  // the nominal rate and leaves the stored entry as it was.
  if (off * 100 <= static_cast<int64_t>(nominal) * 4 && -off * 100 <= static_cast<int64_t>(nominal) * 4) {
    const int32_t entry = gCalibrated - kCalibrationBias;
    SetPrefsWord(EntryOffset(nominal), entry);
    ApplyEntry(static_cast<int16_t>(entry));
    MarkPrefs();
  } else {
    gCalibrated = nominal;
    gClockRatio = 0xFFFFFF;
  }
}

}  // namespace

// Works in half units, so fractions from a quarter up go to the next whole number: 2.3 doubles to
// 4.6, rounds to 5 and gives 3, while 2.2 gives 2. Twice `a` must fit in 32 bits. MulDiv's failure
// value of -1, as for a zero divisor, comes out as 0.
int32_t audiotime::RoundMulDiv(int32_t n, int32_t a, int32_t d) {
  const int32_t x = MulDiv(n, static_cast<int32_t>(2 * static_cast<int64_t>(a)), d);
  return (x >> 1) + (x & 1);
}

int32_t Rate625() { return AudioSampleRate() * 625; }
int32_t& CalibratedSampleRate() { return gCalibrated; }
int32_t& EngineClockRatio() { return gClockRatio; }

// At 44100 and tempo 1200000, 960 steps of 256 give 960 * 27562500 / 1200000 = 22050 samples.
int32_t SamplesForPositionDelta(int32_t delta, int32_t tempo) { return RoundMulDiv(delta >> 8, Rate625(), tempo); }
int32_t PosForSamplesAtTempo(int32_t samples, int32_t tempo) {
  // The shift is done unsigned because shifting a negative or large signed value is not portable;
  // the result is a multiple of 256.
  return static_cast<int32_t>(static_cast<uint32_t>(RoundMulDiv(samples, tempo, Rate625())) << 8);
}
// Drops the fraction where SamplesForPositionDelta rounds: one step of 256 at 44100 and tempo
// 1200000 is 22.97 samples, here 22 and there 23.
int32_t SamplesAtTempoTruncated(int32_t tempo, int32_t delta) {
  if (tempo == 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(delta >> 8) * Rate625() / tempo);
}

// Subtracts two counts taken from 0 rather than walking the span, so rounding does not build up
// and adjoining spans add up exactly unless a count saturates.
int32_t SamplesBetween(int32_t from, int32_t to, const uint8_t* tempoList) {
  // Only this path keeps the sign of `to`; the mask below clears it, so a nonzero `from` expects
  // positions of 0 or more.
  if (from == 0) return SamplesTo(to, tempoList);
  const int64_t d = static_cast<int64_t>(SamplesTo(to & kPositionMask, tempoList)) -
                    SamplesTo(from & kPositionMask, tempoList);
  if (d > INT32_MAX) return INT32_MAX;
  if (d < -INT32_MAX) return static_cast<int32_t>(0x80000001u);
  return static_cast<int32_t>(d);
}

int32_t PosDeltaForSamples(int32_t from, int32_t samples, const uint8_t* tempoList) {
  if (samples == 0) return 0;
  const int32_t key = from | 0x60;
  // The tempo in force at the key, and the events around it.
  int32_t tempo = FirstTempo(tempoList);
  int32_t point = key;
  if (samples > 0) {
    int64_t n = samples;
    TempoWalk w(tempoList);
    // Finds the tempo in force at the key; the next loop then spends the samples segment by
    // segment from there.
    for (; !w.Done() && w.Point().position <= key; w.Next()) tempo = w.Point().tempo;
    for (; !w.Done(); w.Next()) {
      const TempoPoint next = w.Point();
      const int32_t g = RoundMulDiv((next.position - point) >> 8, Rate625(), tempo);
      // The target lies inside this segment or exactly at its end, so the following tempo is not
      // needed.
      if (g >= n) break;
      n -= g;
      point = next.position;
      tempo = next.tempo;
    }
    // The key is subtracted, not `from`. With one tempo of 1200000 at 44100, 22050 samples give
    // 960 * 256 = 245760.
    return static_cast<int32_t>(static_cast<int64_t>(RoundMulDiv(static_cast<int32_t>(n), tempo, Rate625())) * 256 +
                                point - key);
  }
  int64_t n = -static_cast<int64_t>(samples);
  // Back from the key: each segment down to the event in force below the point.
  for (;;) {
    bool found = false;
    TempoPoint below{0, FirstTempo(tempoList)};
    // The list is only walked forwards, so each turn searches again from its start for the last
    // event below the point. The strict comparison moves the point down every turn and so ends the
    // loop.
    for (TempoWalk w(tempoList); !w.Done() && w.Point().position < point; w.Next()) {
      below = w.Point();
      found = true;
    }
    tempo = below.tempo;
    // With no event below, the first tempo covers all the samples that remain.
    if (!found) break;
    const int32_t g = RoundMulDiv((point - below.position) >> 8, Rate625(), tempo);
    if (g >= n) break;
    n -= g;
    point = below.position;
  }
  return static_cast<int32_t>(point - static_cast<int64_t>(RoundMulDiv(static_cast<int32_t>(n), tempo, Rate625())) * 256 -
                              key);
}

int32_t SamplesBetweenSong(int32_t from, int32_t to) { return SamplesBetween(from, to, SongTempoList(CurrentSong())); }
int32_t SamplesForLengthSong(int32_t from, int32_t length) { return SamplesBetweenSong(from, from + length); }
int32_t PosDeltaForSamplesSong(int32_t from, int32_t samples) {
  return PosDeltaForSamples(from, samples, SongTempoList(CurrentSong()));
}

int32_t EngineSamplePosition(int32_t position) {
  uint8_t* song = EngineSong();
  if (!song) return 0;
  return SamplesBetween(0, position, SongTempoList(song));
}

int32_t SongTempoOrDefault() {
  uint8_t* song = EngineSong();
  if (!song) return kSongDefaultTempo;
  return Get32(song + SongField::BaseTempo) & 0x7FFFFFFF;
}

// ---- Calibration -----------------------------------------------------------------

CalibrationState& Calibration() { return gCalibration; }
CalibrationHooks& CalibrationServices() { return gHooks; }
TickRoutine& AudioTickRoutine() { return gTickRoutine; }

void SetAudioRate(int32_t rate, bool forceCalibration) {
  // Also cancels a running measurement, since state 0 makes an installed CalibrationTick give the
  // slot back.
  gCalibration = CalibrationState{};
  if (gHooks.hardwareId) {
    const uint16_t id = gHooks.hardwareId();
    // Entries measured on other hardware are worthless here, so all three rate rows are emptied
    // before the new id is stored.
    if (static_cast<uint16_t>(PrefsWord(kPrefsHardwareId)) != id) {
      for (int at : {kPrefsRate44100, kPrefsRate48000, kPrefsOtherRate})
        for (int f = 0; f < 6; ++f) SetPrefsWord(at + 2 * f, 0);
      SetPrefsWord(374, 0);
      SetPrefsWord(376, 0);
      SetPrefsWord(kPrefsHardwareId, id);
    }
  }
  const int f = gHooks.clockSourceIndex ? gHooks.clockSourceIndex() : 1;
  gCalibrationIndex = f >= 0 && f <= 5 ? f : 1;
  // Compared before the nominal rate is overwritten in the next step.
  const bool changed = AudioSampleRate() != rate;
  AudioSampleRate() = rate;
  gCalibrated = rate;
  gClockRatio = 0xFFFFFF;
  // Rates other than 44100 and 48000 share one entry per clock source; the code beside it tells
  // which rate it belongs to, and a different rate empties it.
  if (rate != 44100 && rate != 48000 && static_cast<uint16_t>(PrefsWord(kPrefsOtherRateCode + 2 * gCalibrationIndex)) !=
                                          static_cast<uint16_t>(rate - kCalibrationBias)) {
    SetPrefsWord(kPrefsOtherRate + 2 * gCalibrationIndex, 0);
    SetPrefsWord(kPrefsOtherRateCode + 2 * gCalibrationIndex, rate - kCalibrationBias);
  }
  if (changed && gHooks.clearMeasuredSyncRates) gHooks.clearMeasuredSyncRates();
  const uint8_t options = PrefsBlock()[kPrefsEngineOptions];
  const int16_t entry = PrefsWord(EntryOffset(rate));
  // With 0x80 a stored entry is used but nothing is measured, even when forced; with 0x40 alone
  // the nominal rate stands and the entry is ignored.
  if (options & 0x80) {
    if (entry != 0) ApplyEntry(entry);
    return;
  }
  if (options & 0x40) return;
  if (entry != 0 && !forceCalibration) {
    ApplyEntry(entry);
    return;
  }
  if (!gHooks.activeDevices || gHooks.activeDevices() == 0) return;
  gClockRatio = 0xFFFFFF;
  gCalibration.period = 1000;
  gCalibration.state = gHooks.devicesStreaming && gHooks.devicesStreaming() ? 1 : 255;
  gCalibration.countdown = 1000;
  // While a measurement is already installed the slot holds CalibrationTick itself; saving that
  // would lose the routine to be restored.
  if (gTickRoutine != &CalibrationTick) gSavedTickRoutine = gTickRoutine;
  gTickRoutine = &CalibrationTick;
  MarkPrefs();
}

void CalibrationTick() {
  CalibrationState& c = gCalibration;
  if (c.state == 0) {
    gTickRoutine = gSavedTickRoutine;
  } else {
    // With option bit 0x01 each call counts double, so a period of 1000 takes 500 calls.
    c.countdown -= (PrefsBlock()[kPrefsEngineOptions] & 0x01) ? 2 : 1;
    if (c.countdown < 1) {
      c.countdown = c.period;
      ++c.periods;
      const bool audition = gHooks.auditionStarting && gHooks.auditionStarting();
      const int32_t position = gHooks.devicePosition ? gHooks.devicePosition() : 0;
      // The first period end, number 0, only takes the start position; numbers 1 to 29 update the
      // average and number 30 closes the measurement.
      if (c.periods >= 30) {
        EndMeasurement();
      } else if (c.periods == 0 || c.start < 0) {
        if (audition)
          c.periods = -1;
        else
          c.start = position;
      } else if (!audition) {
        // Average advance per period since the start, read as frames per second. The error shrinks
        // as periods add up: a position off by 441 frames moves the result by only 15 at period
        // 29.
        gCalibrated = static_cast<int32_t>((static_cast<int64_t>(position) - c.start) / c.periods);
      }
    }
  }
  // The replaced routine keeps running during the measurement. On the call that hands the slot
  // back both are equal, and it runs again from the next tick.
  if (gSavedTickRoutine && gTickRoutine != gSavedTickRoutine) gSavedTickRoutine();
}

int32_t CalibrationProgress(int32_t* total) {
  const CalibrationState& c = gCalibration;
  if (total) *total = c.period * 30;
  if (c.periods < 0) return 0;
  // The countdown runs downwards, so at period 2 with 400 left this gives 3000 - 400 = 2600 of
  // 30000.
  return c.period * (c.periods + 1) - c.countdown;
}

void StoreCalibratedRate() {
  const int32_t nominal = AudioSampleRate();
  if (nominal != 44100 && nominal != 48000) return;
  SetPrefsWord(EntryOffset(nominal), gCalibrated - kCalibrationBias);
  MarkPrefs();
}

int32_t SongRate() {
  const uint8_t* song = CurrentSong();
  const int16_t code = song ? Get16(song + SongField::NominalRateCode) : 0;
  // Code 0 means no rate was stored; other codes carry the same bias as the preference entries.
  return code == 0 ? 44100 : code + kCalibrationBias;
}

void StoreSongRates() {
  uint8_t* song = CurrentSong();
  if (!song) return;
  Put16(song + SongField::NominalRateCode, static_cast<uint16_t>(AudioSampleRate() - kCalibrationBias));
  Put16(song + SongField::CalibratedRateCode, static_cast<uint16_t>(gCalibrated - kCalibrationBias));
}
