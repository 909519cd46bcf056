/*
 * Turns received MIDI clock, song position and time code into the engine song's position, tempo
 * and play flag, and passes machine control commands on as codes. Clock bytes run through
 * MeasureClockTempo, and the smoothed tempo goes into a new clock reference together with the
 * clock limit. Quarter frames are collected into a time, CompleteTime waits for consecutive times
 * before it starts playback, and FollowTimeCode then steers the clock by the measured
 * quarter-frame period. Both paths ask TrySetSync for the sync source and keep their state in
 * gClockIn and gMtcIn, which ResetSyncState puts back. PositionToSmpte and SmpteToPosition convert
 * along the tempo list, in units of 80 to a frame.
 */
#include "kestrom/engine/SyncInput.h"

#include <algorithm>
#include <cstdlib>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Indexed by the song's SMPTE format. Formats 2 and 4 are the drop-frame ones: they count 30
// labels a second, and TimeToSmpteUnits takes the skipped labels off again.
constexpr int kFramesPerSecond[6] = {24, 25, 30, 30, 30, 30};
// Tempo is in 1/10000 beat per minute: 960 ticks to a quarter note and 625000000 * ticks / µs make
// 1200000 out of a quarter note of 500000 µs, which is 120. The two limits are therefore 10 and
// 350 beats per minute.
constexpr int32_t kMinClockTempo = 100000;
constexpr int32_t kMaxClockTempo = 3500000;
// Locked time code that does not arrive for this long has stopped.
constexpr int64_t kTimeCodeTimeoutUs = 200000;

ClockInput gClockIn;
MtcInput gMtcIn;
int gLockFrames = 4;
uint8_t gDeviceId = 127;

// The byte is read as signed, so a value such as 0xFF becomes -1 and falls back to format 1, as
// does a missing song. Callers can index kFramesPerSecond with the result without a further check.
int Format(const uint8_t* song) {
  const int f = song ? static_cast<int8_t>(song[EngineSongField::SmpteFormat]) : 1;
  return f >= 0 && f < 6 ? f : 1;
}

bool IsTempoEvent(const uint8_t* e) { return e && (e[0] & 0xF0) == kStatusTempo && (e[5] & 0x7F) == 0x7F; }
// The low byte is masked off, so an event position is a whole number of ticks (256 position steps
// each) and differences can be shifted right by 8.
int32_t EventPosition(const uint8_t* e) { return static_cast<int32_t>(GetU32(e) & 0x7FFFFF00u); }
int32_t EventTempo(const uint8_t* e) {
  const int32_t t = static_cast<int32_t>(GetU32(e + 2 * kCellSize) & 0x7FFFFFFFu);
  // The tempo is a divisor in the time conversions, so zero must not get through.
  return t > 0 ? t : 10000;
}

// The tempo list's first event, or null.
const uint8_t* FirstTempoEvent(uint8_t* song) {
  uint8_t* list = SongTableEntryOrNullOf(song, kTempoTable, 0);
  if (!list || list == NullObject(song)) return nullptr;
  for (const uint8_t* e = FirstHead(ObjectEvents(list)); e; e = NextEvent(e))
    if (IsTempoEvent(e)) return e;
  return nullptr;
}
const uint8_t* NextTempoEvent(const uint8_t* e) {
  for (e = NextEvent(e); e; e = NextEvent(e))
    if (IsTempoEvent(e)) return e;
  return nullptr;
}

// Rounds to the nearest, halves away from zero, for a positive b: 3 / 2 gives 2 and -3 / 2 gives
// -2. Plain division would cut negative times towards zero.
int64_t RoundDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }

// Times along a song's tempo list are held within about two years, far
// beyond any time code: a damaged list (tempi of 1, thousands of events)
// cannot overflow them or what is computed from them.
constexpr int64_t kLongestMicroseconds = int64_t{1} << 46;
int64_t HeldTime(int64_t us) { return std::clamp(us, -kLongestMicroseconds, kLongestMicroseconds); }

uint8_t* ClockSong() { return EngineSong(); }

// The clock limit one MIDI clock further, held within the positions: a
// clock that runs on from a damaged song's last position stops there.
int32_t NextClockLimit(int32_t limit) {
  // The sum is formed in 64 bits so that it cannot wrap before the limit is applied, and the mask
  // keeps the stop on a whole tick.
  return static_cast<int32_t>(std::min<int64_t>(int64_t{limit} + kMidiClockStep, kLargestPosition & ~0xFF));
}

void SetPlay(uint8_t* song, bool on) { SetSongByte(song, EngineSongField::PlayFlag, on ? 1 : 0); }

// Start and continue from the clock: the position waits at the clock limit
// for the first clock byte.
void StartFromClock(uint8_t* song) {
  EngineClockState& c = EngineClock();
  c.positionPointerPending = false;
  SetSongWord(song, EngineSongField::Position, c.midiClockLimit);
  SetClockReference(ReadEngineClock(), c.midiClockLimit, c.smpte, c.tempo);
  // Step 0 forgets the last clock time, so the pause before the start is not measured as an
  // interval. The tempo measured earlier stays until a new one replaces it.
  MeasureClockTempo(0, 0);
  SetPlay(song, true);
}

// A clock byte while playing on the timer clock: the position reaches the
// clock limit now, and the next clock allows one more MIDI clock of play.
void FollowClock(uint8_t* song) {
  EngineClockState& c = EngineClock();
  const uint64_t now = ReadEngineClock();
  MeasureClockTempo(kMidiClockStep, now);
  int32_t tempo = c.tempo;
  // Until a first interval has been measured the clock's present tempo goes on and the song's
  // tempo field is left alone.
  if (gClockIn.measured > 0) {
    tempo = gClockIn.measured;
    SetSongWord(song, EngineSongField::Tempo, tempo);
  }
  // The old limit becomes the position before the limit moves on. Advancing the limit first would
  // put the song one MIDI clock ahead of the sender.
  const int32_t position = c.midiClockLimit;
  SetSongWord(song, EngineSongField::Position, position);
  SetClockReference(now, position, c.smpte, tempo);
  c.midiClockLimit = NextClockLimit(position);
}

void ChaseToSmpte(uint8_t* song, int32_t units) {
  SetEnginePosition(song, SmpteToPosition(units, song));
  EngineClock().smpte = units;
  // The reference is read after the jump and written back with its time, position and tempo
  // unchanged; the time code units are what is replaced.
  const ClockReference r = ReadClockReference();
  SetClockReference(r.time, r.position, units, r.tempo);
}

// A frame is 80 units, so 20 units are a quarter frame.
int64_t NominalQuarterFrameUs(int format) { return UnitsToMicroseconds(20, format); }

// A complete time while locked: the clock follows the received time.
void FollowTimeCode(uint8_t* song, int32_t units, uint64_t now) {
  const int format = Format(song);
  const int64_t nominal = NominalQuarterFrameUs(format);
  const int64_t period = gMtcIn.period > 0 ? gMtcIn.period : nominal;
  // The time received holds from the next quarter frame on.
  const uint64_t at = now + static_cast<uint64_t>(period);
  const int32_t songTempo = SongWord(song, EngineSongField::Tempo);
  // The song's tempo is scaled by how fast the time code really runs: with a nominal 10000 µs and
  // a measured 10100 µs, 1200000 becomes 1188118. Without a measured period the ratio is 1.
  int64_t tempo = songTempo > 0 ? int64_t{songTempo} * nominal / period : EngineClock().tempo;
  tempo = std::clamp<int64_t>(tempo, kMinClockTempo, kMaxClockTempo);
  const int32_t position = SmpteToPosition(units, song);
  EngineClock().smpte = units;
  SetClockReference(at, position, units, static_cast<int32_t>(tempo));
}

// The adaptive filter of the quarter-frame period.
void FilterPeriod(int64_t sample, int format) {
  const int64_t nominal = NominalQuarterFrameUs(format);
  if (sample <= 0 || sample > 4 * nominal) return;  // a gap, not a period
  if (gMtcIn.period <= 0) {
    gMtcIn.period = sample;
    return;
  }
  // The filter length is the divisor of the correction. A deviation of 2500 µs or more sets it to
  // 1, so the sample is taken over at once; from 500 µs it shrinks by one, below 250 µs it grows
  // by one up to 199, and in between it stays. With period 10000, length 48 and sample 10300, the
  // period moves by 300 / 48 = 6 to 10006.
  const int64_t deviation = std::llabs(sample - gMtcIn.period);
  if (deviation >= 2500)
    gMtcIn.filterLength = 1;
  else if (deviation >= 500)
    gMtcIn.filterLength = std::max(1, gMtcIn.filterLength - 1);
  else if (deviation < 250)
    gMtcIn.filterLength = std::min(199, gMtcIn.filterLength + 1);
  gMtcIn.period += (sample - gMtcIn.period) / gMtcIn.filterLength;
}

void CompleteTime(uint8_t* song, int32_t units, uint64_t now) {
  MtcInput& m = gMtcIn;
  switch (m.lockState) {
    case 0:
      m.lockState = 1;
      m.lockCountdown = std::max(1, gLockFrames / 2);
      break;
    case 1:
      // Complete times come every eight quarter frames, so running time code advances by two
      // frames, 160 units, from one to the next. With gLockFrames 4 the countdown starts at 2, and
      // two such steps in a row after the first time end the wait.
      if (m.lastComplete >= 0 && units != m.lastComplete + 160) {
        m.lockCountdown = std::max(1, gLockFrames / 2);  // not running yet: wait again
        break;
      }
      if (--m.lockCountdown > 0) break;
      m.lockState = 3;
      if (!TrySetSync(song, kSyncSmpte)) break;
      {
        EngineGuard guard;
        ChaseToSmpte(song, units);
        // The period measured while waiting is dropped, so FollowTimeCode below starts from the
        // nominal period, and the next quarter frame seeds the filter anew.
        m.period = 0;
        m.filterLength = 48;
        // A time at or behind the song's end moves the position there but does not start playback.
        if (SmpteToPosition(units, song) < Get32(song + SongField::SongEnd)) {
          FollowTimeCode(song, units, now);
          SetPlay(song, true);
        }
      }
      KickEngine();
      break;
    default: {
      const int32_t expected = m.lastComplete + 160;
      const int32_t d = units - expected;
      if (song[EngineSongField::SyncSource] != kSyncSmpte) break;
      EngineGuard guard;
      // Up to two frames back and six frames ahead of the expected time count as jitter and are
      // followed without a chase. After 1600 the expected time is 1760: 1600 (d = -160) is still
      // followed, 2320 (d = 560) is a jump.
      if (d < -160 || d > 480) {
        // A jump or a step back: chase again.
        m.syncLoss = true;
        ++m.jitter;
        ChaseToSmpte(song, units);
        FollowTimeCode(song, units, now);
        SetPlay(song, true);
      } else {
        if (d != 0) ++m.jitter;
        m.frameMeasure = 160 + d;
        FollowTimeCode(song, units, now);
        // A play flag cleared in the meantime is set again by the next complete time, as long as
        // SMPTE is the sync source.
        if (!SongByte(song, EngineSongField::PlayFlag)) SetPlay(song, true);
      }
      break;
    }
  }
  // Stored even when the sync source is no longer SMPTE, so the next comparison is made with the
  // time received last.
  m.lastComplete = units;
}

void StopFromSync(uint8_t* song) {
  SetPlay(song, false);
  if (SongByte(song, EngineSongField::MidiRecord)) RequestRecordEnd();
  // Also drops the measured clock tempo, so the next start measures afresh.
  ResetSyncState();
  KickEngine();
}

}  // namespace

ClockInput& ClockIn() { return gClockIn; }
MtcInput& MtcIn() { return gMtcIn; }
int& MtcLockFrames() { return gLockFrames; }
uint8_t& MachineControlDeviceId() { return gDeviceId; }
bool MtcLocked() { return gMtcIn.lockState == 3; }

// ---- Positions and time code ------------------------------------------------------

int32_t TimeToSmpteUnits(int hours, int minutes, int seconds, int frames, int format) {
  if (format < 0 || format > 5) return -1;
  const int fps = kFramesPerSecond[format];
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || frames < 0 ||
      frames >= fps)
    return -1;
  const bool drop = format == 2 || format == 4;
  // Drop-frame counting leaves out the labels of frames 0 and 1 at the start of each minute that
  // is not a multiple of ten.
  if (drop && seconds == 0 && frames < 2 && minutes % 10 != 0) return -1;
  int64_t frame = (int64_t{hours} * 3600 + minutes * 60 + seconds) * fps + frames;
  if (drop) {
    // Two labels are taken off for each minute passed except every tenth. In format 2, 0:01:00:02
    // is 1802 - 2 = frame 1800, which directly follows 0:00:59:29, frame 1799.
    const int64_t m = int64_t{hours} * 60 + minutes;
    frame -= 2 * (m - m / 10);
  }
  return static_cast<int32_t>(frame * 80);
}

// Sums the time of each tempo segment up to the position and adds it to the time code stored in
// the first tempo event. A position before that event is reckoned backwards at its tempo, and a
// result below zero is held at 0. Without a tempo event the base tempo runs from kBar1 at time 0.
int32_t PositionToSmpte(int32_t position, uint8_t* song) {
  if (!song) return 0;
  const int64_t rate = SmpteRate(Format(song));
  const uint8_t* e = FirstTempoEvent(song);
  int32_t at = kBar1;
  int32_t tempo = Get32(song + SongField::BaseTempo);
  if (tempo <= 0) tempo = 10000;
  int64_t anchor = 0;
  if (e) {
    at = EventPosition(e);
    tempo = EventTempo(e);
    anchor = GetU32(e + kCellSize) & 0x7FFFFFFEu;
  }
  int64_t us = 0;
  for (const uint8_t* n = e ? NextTempoEvent(e) : nullptr; n && EventPosition(n) < position; n = NextTempoEvent(n)) {
    us = HeldTime(us + TicksToMicroseconds((EventPosition(n) - at) >> 8, tempo));
    at = EventPosition(n);
    tempo = EventTempo(n);
  }
  us = HeldTime(us + RoundDiv((int64_t{position} - at) / 256 * 625000000, tempo));
  // The rate counts units in ten seconds. At a rate of 20000 and tempo 1200000, 960 ticks after
  // the first event are 500000 µs, which adds 1000 units, or 12.5 frames.
  const int64_t units = anchor + RoundDiv(us * rate, 10000000);
  return static_cast<int32_t>(std::clamp<int64_t>(units, 0, 0x7FFFFFFF));
}

// The way back from PositionToSmpte, with the same first event, base tempo and anchor; a change to
// one has to be made in the other too.
int32_t SmpteToPosition(int32_t units, uint8_t* song) {
  if (!song) return kBar1;
  const int64_t rate = SmpteRate(Format(song));
  const uint8_t* e = FirstTempoEvent(song);
  int32_t at = kBar1;
  int32_t tempo = Get32(song + SongField::BaseTempo);
  if (tempo <= 0) tempo = 10000;
  int64_t anchor = 0;
  if (e) {
    at = EventPosition(e);
    tempo = EventTempo(e);
    anchor = GetU32(e + kCellSize) & 0x7FFFFFFEu;
  }
  const int64_t target = RoundDiv((int64_t{units} - anchor) * 10000000, rate);
  int64_t us = 0;
  for (const uint8_t* n = e ? NextTempoEvent(e) : nullptr; n; n = NextTempoEvent(n)) {
    const int64_t segment = TicksToMicroseconds((EventPosition(n) - at) >> 8, tempo);
    // A target on the boundary moves on to the next event. A target before the anchor leaves the
    // loop at the first segment and is reckoned backwards from the first event.
    if (target < us + segment) break;
    us = HeldTime(us + segment);
    at = EventPosition(n);
    tempo = EventTempo(n);
  }
  // At most 2^47 µs at a tempo below 2^31: the product stays below 2^78,
  // summed in 128 bits, and the ticks are held to the range of positions.
  const __int128 product = static_cast<__int128>(target - us) * tempo;
  // The clamp to 2^62 lets the product go back to 64 bits and leaves RoundDiv room to add half the
  // divisor.
  const int64_t ticks = RoundDiv(static_cast<int64_t>(std::clamp<__int128>(product, -(__int128{1} << 62), __int128{1} << 62)),
                                 625000000);
  const int64_t position = int64_t{at} + ticks * 256;
  return static_cast<int32_t>(std::clamp<int64_t>(position, kLowestClockPosition, kSongEndLimit));
}

// ---- The sync source ------------------------------------------------------------------

bool TrySetSync(uint8_t* song, int source) {
  if (!song) return false;
  const int current = song[EngineSongField::SyncSource];
  // A change has to start from or lead to the internal source, with bit 1 of the sync flags clear.
  // A song on MIDI clock thus refuses time code, and the other way round.
  if ((current == kSyncInternal || source == kSyncInternal) && !(song[EngineSongField::SyncFlags] & 2)) {
    if (current != source) SetSyncSource(song, source);
  }
  return song[EngineSongField::SyncSource] == source;
}

void SetSyncSource(uint8_t* song, int source) {
  if (song) SetSongByte(song, EngineSongField::SyncSource, static_cast<uint8_t>(source));
  ResetSyncState();
}

// Puts lock, period filter and clock measurement back to their start values. The collected pieces
// and the time of the last quarter frame stay, so a time being assembled goes on. A lastComplete
// of -1 means that there is no time to compare with yet.
void ResetSyncState() {
  gMtcIn.frameMeasure = 160;
  gMtcIn.lockState = 0;
  gMtcIn.countdown = 20;
  gMtcIn.lastComplete = -1;
  gMtcIn.period = 0;
  gMtcIn.filterLength = 48;
  gClockIn = ClockInput{};
}

// ---- MIDI clock ---------------------------------------------------------------------

void MeasureClockTempo(int32_t step, uint64_t now) {
  ClockInput& c = gClockIn;
  if (step == 0) {
    c.lastValid = false;
    c.accumulatedUs = c.accumulatedTicks = 0;
    c.trendCount = c.trendDirection = 0;
    return;
  }
  // The first clock gives a starting time and no interval. The same is done when the upper half of
  // the clock changes, about every 71.6 minutes, at the cost of one interval.
  if (!c.lastValid || (now >> 32) != (c.lastTime >> 32)) {
    c.lastTime = now;
    c.lastValid = true;
    return;
  }
  const int64_t elapsed = static_cast<int64_t>(now - c.lastTime);
  c.lastTime = now;
  // A clock without elapsed time would divide by zero below.
  if (elapsed <= 0) return;
  const int64_t ticks = step >> 8;
  c.accumulatedUs += elapsed;
  c.accumulatedTicks += ticks;
  // One MIDI clock is 40 ticks; arriving 20833 µs after the last it gives 25000000000 / 20833 =
  // 1200019.
  const int32_t instant = static_cast<int32_t>(std::clamp<int64_t>(ticks * 625000000 / elapsed, 1, 0x7FFFFFFF));
  // The first intervals give the tempo at once; then the 3:1 average.
  const int32_t smoothed = c.instant ? static_cast<int32_t>((int64_t{c.instant} * 3 + instant) / 4) : instant;
  const int direction = smoothed > c.instant ? 1 : smoothed < c.instant ? -1 : 0;
  if (direction != c.trendDirection) {
    c.trendDirection = direction;
    c.trendCount = 0;
  } else {
    ++c.trendCount;
  }
  c.instant = smoothed;
  // A tempo is published for the first interval, after a run of more than two repeats in the same
  // direction, or once 511000 µs have been gathered. The run is not ended by publishing, so a
  // lasting tempo change is followed with each interval.
  if (c.measured == 0 || c.trendCount > 2 || c.accumulatedUs > 511000) {
    int64_t tempo = c.accumulatedTicks * 625000000 / c.accumulatedUs;
    // Published for the elapsed time alone, the new value counts a quarter: 1200000 and 1240000
    // give 1210000. A run takes it over unaveraged.
    if (c.measured && c.trendCount <= 2) tempo = (int64_t{c.measured} * 3 + tempo) / 4;
    c.measured = static_cast<int32_t>(std::clamp<int64_t>(tempo, kMinClockTempo, kMaxClockTempo));
    c.accumulatedUs = c.accumulatedTicks = 0;
  }
}

int32_t NudgeTempo(int32_t tempo, int32_t difference) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{tempo} + difference, kMinClockTempo, kMaxClockTempo));
}

void ReceiveRealtimeByte(uint8_t byte) {
  uint8_t* song = ClockSong();
  if (!song) return;
  switch (byte) {
    case 0xF8: {
      // Clock bytes do not start playback or claim the sync source; start, continue and song
      // position do that.
      if (song[EngineSongField::SyncSource] != kSyncMidiClock || !SongByte(song, EngineSongField::PlayFlag)) return;
      if (EngineTimerRunning() || !EngineTickClock()) {
        EngineGuard guard;
        FollowClock(song);
      } else {
        EngineClockState& c = EngineClock();
        c.midiClockLimit = NextClockLimit(c.midiClockLimit);
        // With the engine on its tick clock the position is not set here. The distance from
        // position to clock limit, in position steps, is added to the tempo instead, so a song
        // that lags speeds up and one that is ahead slows down: 10240 steps of lag add about 1
        // beat per minute.
        const int64_t ahead = int64_t{c.midiClockLimit} - SongWord(song, EngineSongField::Position);
        SetSongWord(song, EngineSongField::Tempo,
                    NudgeTempo(SongWord(song, EngineSongField::Tempo),
                               static_cast<int32_t>(std::clamp<int64_t>(ahead, INT32_MIN, INT32_MAX))));
      }
      KickEngine();
      return;
    }
    case 0xFA:
      if (!TrySetSync(song, kSyncMidiClock)) return;
      {
        EngineGuard guard;
        // StartFromClock takes the position from the clock limit, so the move to bar 1 has to come
        // before it. Continue below leaves the move out and resumes at the limit.
        SetEnginePosition(song, kBar1);
        StartFromClock(song);
      }
      KickEngine();
      return;
    case 0xFB:
      if (!TrySetSync(song, kSyncMidiClock)) return;
      {
        EngineGuard guard;
        StartFromClock(song);
      }
      KickEngine();
      return;
    case 0xFC:
      if (song[EngineSongField::SyncSource] != kSyncMidiClock) return;
      StopFromSync(song);
      return;
    default:
      return;
  }
}

void ReceiveSongPosition(uint8_t lsb, uint8_t msb) {
  uint8_t* song = ClockSong();
  if (!song || !TrySetSync(song, kSyncMidiClock)) return;
  {
    EngineGuard guard;
    // The 14-bit value counts sixteenth notes of 240 ticks, or 61440 position steps, and value 0
    // lies 160 sixteenths into the range. An lsb of 16 with msb 0 gives 176 * 61440 = 10813440;
    // the largest value gives 1016401920 and still fits 32 bits.
    SetEnginePosition(song, ((int32_t{msb & 0x7F} << 7 | (lsb & 0x7F)) + 160) * 61440);
    StartFromClock(song);
  }
  KickEngine();
}

// ---- MIDI time code -------------------------------------------------------------------

void ReceiveQuarterFrame(uint8_t data) {
  uint8_t* song = ClockSong();
  MtcInput& m = gMtcIn;
  const int piece = data >> 4 & 7;
  const uint64_t now = ReadEngineClock();
  const int format = Format(song);
  // The interval needs the previous quarter frame's time, so it is filtered before that time is
  // overwritten.
  if (m.lastQuarterFrameValid) FilterPeriod(static_cast<int64_t>(now - m.lastQuarterFrame), format);
  m.lastQuarterFrame = now;
  m.lastQuarterFrameValid = true;
  m.countdown = 160;
  m.pieces[piece] = data & 15;
  // Piece 4 shows the direction. After piece 3 the code runs forwards and the time is complete
  // with piece 7; otherwise it is taken as running backwards and completes with piece 0.
  if (piece == 4) m.completing = m.last == 3 ? 7 : 0;
  m.last = piece;
  if (piece != m.completing) return;
  // Each field is put together from a low and a high nibble: pieces 0 and 1 holding 8 and 1 make 8
  // + 16 = 24 frames.
  const int frames = m.pieces[0] | (m.pieces[1] & 1) << 4;
  const int seconds = m.pieces[2] | (m.pieces[3] & 3) << 4;
  const int minutes = m.pieces[4] | (m.pieces[5] & 3) << 4;
  const int hours = m.pieces[6] | (m.pieces[7] & 1) << 4;
  // The sender's rate is noted, but the time is converted with the song's own format.
  m.receivedFormat = m.pieces[7] >> 1 & 3;
  int32_t units = TimeToSmpteUnits(hours, minutes, seconds, frames, format);
  // A label the song's format does not have, such as frame 27 at 25 frames, is dropped and does
  // not reach CompleteTime.
  if (units < 0) {
    for (uint8_t& p : m.pieces) p = 0;
    return;
  }
  // Eight quarter frames span two frames: the time was sent at the first.
  if (m.completing == 7) units += 160;
  if (song) CompleteTime(song, units, now);
}

// True means that the message was taken, even when it had no effect; false leaves it to the
// caller.
bool ReceiveUniversalRealtime(const uint8_t* b, int count) {
  uint8_t* song = ClockSong();
  if (!song || count < 5 || b[0] != 0xF0 || b[1] != 0x7F) return false;
  if (!(song[EngineSongField::SyncFlags] & 0x80)) return false;
  if (b[2] != 127 && b[2] != gDeviceId) return true;  // another device's: taken, not stored
  const int format = Format(song);
  if (b[3] == 0x01 && b[4] == 0x01 && count >= 9) {
    // Full frame: hours with the rate code, minutes, seconds, frames.
    const int rate = b[5] >> 5 & 3;
    gMtcIn.receivedFormat = rate;
    const int32_t units = TimeToSmpteUnits(b[5] & 0x1F, b[6] & 0x7F, b[7] & 0x7F, b[8] & 0x7F, format);
    // A full frame moves the song while it is stopped or while its sync source is 0. Playback that
    // follows another source is not disturbed.
    if (units >= 0 && (!SongByte(song, EngineSongField::PlayFlag) || song[EngineSongField::SyncSource] == 0)) {
      {
        EngineGuard guard;
        ChaseToSmpte(song, units);
      }
      KickEngine();
    }
    return true;
  }
  if (b[3] == 0x06) {
    // While time code is the sync source, machine control is taken but not carried out, locate
    // included.
    if (song[EngineSongField::SyncSource] == kSyncSmpte) return true;
    switch (b[4]) {
      case 0x01: PostMmcCode(1); break;
      // Play and deferred play are posted as the same code.
      case 0x02:
      case 0x03: PostMmcCode(2); break;
      case 0x04: PostMmcCode(3); break;
      case 0x05: PostMmcCode(4); break;
      case 0x06: PostMmcCode(5); break;
      case 0x07: PostMmcCode(6); break;
      case 0x44:
        // Locate: 06 01 hours minutes seconds frames subframes.
        if (count >= 11 && b[5] == 0x06 && b[6] == 0x01) {
          // The subframes are not read, so a locate lands on a whole frame.
          const int32_t units = TimeToSmpteUnits(b[7] & 0x1F, b[8] & 0x7F, b[9] & 0x7F, b[10] & 0x7F, format);
          if (units >= 0) {
            {
              EngineGuard guard;
              ChaseToSmpte(song, units);
            }
            KickEngine();
          }
        }
        break;
      default: break;
    }
    return true;
  }
  return false;
}

void WatchTimeCode(uint8_t* song) {
  if (!song || song[EngineSongField::SyncSource] != kSyncSmpte || gMtcIn.lockState != 3) return;
  if (!gMtcIn.lastQuarterFrameValid) return;
  const int64_t quiet = static_cast<int64_t>(ReadEngineClock() - gMtcIn.lastQuarterFrame);
  // At 10000 µs to a quarter frame the timeout is twenty missing quarter frames.
  if (quiet < kTimeCodeTimeoutUs) return;
  SetPlay(song, false);
  if (SongByte(song, EngineSongField::MidiRecord)) RequestRecordEnd();
  // The sync source stays on SMPTE, so when time code returns TrySetSync agrees at once, after the
  // usual wait for consecutive times.
  gMtcIn.lockState = 0;
  gMtcIn.lastComplete = -1;
}
