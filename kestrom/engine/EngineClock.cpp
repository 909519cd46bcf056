/*
 * Turns elapsed microseconds into the song position and SMPTE time, and sends the matching MIDI
 * time code, song position and sync bytes. Everything is reckoned from one reference: a clock time
 * with the position, SMPTE time and tempo that held then. UpdateEnginePosition projects from it on
 * each pass and stores the result in the song; ClockPositionNow makes the same projection for
 * readers without storing it. A tempo change, jump or rebase must therefore set a new reference,
 * or time already elapsed would be counted again under the new values.
 */
#include "kestrom/engine/EngineClock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "host/kernel/Time.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

uint8_t SongByte(const uint8_t* song, int field) {
  // atomic_ref takes no const object, hence the cast; the byte is only loaded.
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(song[field])).load(std::memory_order_acquire);
}
void SetSongByte(uint8_t* song, int field, uint8_t value) {
  std::atomic_ref<uint8_t>(song[field]).store(value, std::memory_order_release);
}
// Song words are not aligned in the block: they are written and read whole
// under a seq-cst fence; a torn read between the threads could only show a
// position of the same pass, which the next pass corrects.
int32_t SongWord(const uint8_t* song, int field) {
  std::atomic_thread_fence(std::memory_order_acquire);
  return Get32(song + field);
}
void SetSongWord(uint8_t* song, int field, int32_t value) {
  Put32(song + field, static_cast<uint32_t>(value));
  std::atomic_thread_fence(std::memory_order_release);
}

namespace {

// SMPTE units, 80 to a frame, in ten seconds: 25 frames give 20000, and 29.97 give 23976. The
// divisors are the same rates times 31.25, so 25 frames a second matches the plain divisor 625000
// in SetEngineTempo.
constexpr int32_t kRates[6] = {19200, 20000, 24000, 24000, 23976, 23976};
constexpr int32_t kDivisors[6] = {600000, 625000, 750000, 750000, 749250, 749250};
// Frame numbers per second, not the true rate: the 29.97 formats count to 30 as well.
constexpr int kFramesPerSecond[6] = {24, 25, 30, 30, 30, 30};

EngineClockState gClock;
// Odd while SetClockReference is writing, even when the four reference fields belong together.
std::atomic<uint32_t> gReferenceSequence{0};
MtcOutput gMtc;

uint64_t PerformanceClock() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  const uint64_t c = static_cast<uint64_t>(count.QuadPart), f = static_cast<uint64_t>(frequency.QuadPart);
  // Whole seconds and the remainder are converted apart, because count * 1000000 could overflow
  // after a long uptime. At 10 MHz a count of 25000005 gives 2000000 + 500000.
  return c / f * 1000000 + c % f * 1000000 / f;
}

uint64_t SelectClock();
std::atomic<ClockReader> gReader{SelectClock};

// Stands in as the reader until the first call, then puts the chosen clock in its own place, so
// later reads go straight there. Without a performance counter the tick count serves, in steps of
// at least a millisecond.
uint64_t SelectClock() {
  LARGE_INTEGER frequency;
  ClockReader r = QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 ? PerformanceClock : TickCountClock;
  gReader.store(r);
  return r();
}

// What `elapsed` µs from the reference come to at a rate per `unit` µs, in
// 128 bits and held within ±2^62: a reference time or tempo from a damaged
// song cannot overflow the positions computed from it.
int64_t Scaled(int64_t elapsed, int64_t rate, int64_t unit) {
  constexpr __int128 kBound = __int128{1} << 62;
  const __int128 v = static_cast<__int128>(elapsed) * rate / unit;
  return static_cast<int64_t>(v > kBound ? kBound : v < -kBound ? -kBound : v);
}

// Tempo is beats per minute times 10000, at 960 ticks a quarter. One second at 1200000 (120 bpm)
// gives 1920 ticks, or 491520 positions. The factor 256 comes after the division, so the result is
// always whole ticks.
int64_t PositionsAfter(int64_t elapsed, int32_t tempo) { return Scaled(elapsed, tempo, 625000000) * 256; }

int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Read as signed, so bytes from 128 up are negative and, like 6 and above, fall back to format 1.
// The result can index the rate tables without a further check.
int Format(const uint8_t* song) {
  const int f = static_cast<int8_t>(song[EngineSongField::SmpteFormat]);
  return f >= 0 && f < 6 ? f : 1;
}

}  // namespace

uint64_t TickCountClock() { return static_cast<uint64_t>(GetTickCount()) * 1000; }
uint64_t ReadEngineClock() { return gReader.load()(); }
void SetEngineClockReader(ClockReader reader) { gReader.store(reader ? reader : SelectClock); }

// A tempo of 0 is replaced by 10000 (1 bpm) to avoid dividing by zero. 960 ticks at 120 bpm come
// to 500000 µs.
int64_t TicksToMicroseconds(int64_t ticks, int32_t tempo) { return ticks * 625000000 / (tempo ? tempo : 10000); }
int64_t MicrosecondsToTicks(int64_t us, int32_t tempo) { return us * tempo / 625000000; }
int32_t SmpteRate(int format) { return kRates[format >= 0 && format < 6 ? format : 1]; }
int64_t UnitsToMicroseconds(int64_t units, int format) { return units * 10000000 / SmpteRate(format); }
int64_t MicrosecondsToUnits(int64_t us, int format) { return us * SmpteRate(format) / 10000000; }

EngineClockState& EngineClock() { return gClock; }

// The count turns odd before the fields change and even after them, which tells a reader to try
// again. This protects readers only: two writers at once would spoil the count, so calls must not
// overlap.
void SetClockReference(uint64_t time, int32_t position, int32_t smpte, int32_t tempo) {
  const uint32_t s = gReferenceSequence.load(std::memory_order_relaxed);
  gReferenceSequence.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  std::atomic_ref<uint64_t>(gClock.refTime).store(time, std::memory_order_relaxed);
  std::atomic_ref<int32_t>(gClock.refPosition).store(position, std::memory_order_relaxed);
  std::atomic_ref<int32_t>(gClock.refSmpte).store(smpte, std::memory_order_relaxed);
  std::atomic_ref<int32_t>(gClock.tempo).store(tempo, std::memory_order_relaxed);
  gReferenceSequence.store(s + 2, std::memory_order_release);
}

// A copy counts only if the sequence was even before it and unchanged after. The tries are bounded
// so that a reader cannot hang on a writer; after the eleventh the last copy is returned.
ClockReference ReadClockReference() {
  ClockReference r{};
  for (int tries = 0; tries < 11; ++tries) {
    const uint32_t before = gReferenceSequence.load(std::memory_order_acquire);
    r.time = std::atomic_ref<uint64_t>(gClock.refTime).load(std::memory_order_relaxed);
    r.position = std::atomic_ref<int32_t>(gClock.refPosition).load(std::memory_order_relaxed);
    r.smpte = std::atomic_ref<int32_t>(gClock.refSmpte).load(std::memory_order_relaxed);
    r.tempo = std::atomic_ref<int32_t>(gClock.tempo).load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (!(before & 1) && gReferenceSequence.load(std::memory_order_relaxed) == before) break;
  }
  return r;
}

// With the engine stopped the stored position is the answer, as elapsed time means nothing then.
int32_t ClockPositionNow(const uint8_t* song) {
  if (!song) return 0;
  if (!EngineRunning()) return SongWord(song, EngineSongField::Position);
  const ClockReference r = ReadClockReference();
  const int64_t elapsed = static_cast<int64_t>(ReadEngineClock() - r.time);
  int64_t position = r.position + PositionsAfter(elapsed, r.tempo);
  if (position < 0) position = kBar1;
  if (position > gClock.songEndLimit) position = gClock.songEndLimit;
  const int source = song[EngineSongField::SyncSource];
  // With an odd source, or source 2, the position waits one tick (256) below the limit until that
  // is raised.
  if (((source & 1) || source == 2) && position >= gClock.midiClockLimit) position = gClock.midiClockLimit - 256;
  return static_cast<int32_t>(position);
}
MtcOutput& MtcOut() { return gMtc; }
uint8_t& MtcTransportStatus() {
  static uint8_t status = 0;
  return status;
}
// The delay lives in the preferences, which are written at the end.
int16_t MtcOffsetPreference() { return static_cast<int16_t>(Get16(PrefsBlock() + kPrefsMtcOffset)); }
void SetMtcOffsetPreference(int16_t units) { Put16(PrefsBlock() + kPrefsMtcOffset, static_cast<uint16_t>(units)); }

void ConfigureEngineClock() {
  // The clock follows the audio clock's measured rate; the audio side's
  // tick runs the engine's tick clock when the timer does not.
  gClock.scale = static_cast<uint32_t>(EngineClockRatio());
  // A running calibration keeps its own tick routine.
  if (AudioTickRoutine() != &CalibrationTick) AudioTickRoutine() = EngineTickClock() ? &EngineTick : &EnginePass;
  // Must follow the new scale, which SetEngineTempo works into the tick fraction.
  if (uint8_t* song = EngineSong()) SetEngineTempo(SongWord(song, EngineSongField::Tempo), song);
}

void UpdateEnginePosition(uint8_t* song) {
  if (!song) return;
  ++gClock.passCount;
  // forceUpdate lasts for one pass and moves the position even if the engine is not running. The
  // SMPTE time is projected either way.
  const bool follow = EngineRunning() || gClock.forceUpdate;
  gClock.forceUpdate = false;
  const uint64_t now = ReadEngineClock();
  const int64_t elapsed = static_cast<int64_t>(now - gClock.refTime);
  const int format = Format(song);
  gClock.smpte = ClampToInt32(gClock.refSmpte + Scaled(elapsed, SmpteRate(format), 10000000));
  int64_t position = SongWord(song, EngineSongField::Position);
  if (follow) {
    position = gClock.refPosition + PositionsAfter(elapsed, gClock.tempo);
    // 0x960000 is 160 sixteenths of 61440 positions, the point SendPositionPointer counts as beat
    // 0.
    if (position < 0) position = 0x960000;
  }
  // A new high word of the time, or a long run from the reference: the
  // reading becomes the reference.
  if ((now >> 32) != (gClock.refTime >> 32) || elapsed > 0x7FE00000)
    SetClockReference(now, follow ? ClampToInt32(position) : gClock.refPosition, gClock.smpte, gClock.tempo);
  // The reference above was taken before the limits below, so a position held at a limit does not
  // shift the time line it is projected from.
  if (!follow) return;
  if (position > gClock.songEndLimit) position = gClock.songEndLimit;
  const int source = song[EngineSongField::SyncSource];
  if (((source & 1) || source == 2) && position >= gClock.midiClockLimit) position = gClock.midiClockLimit - 256;
  SetSongWord(song, EngineSongField::Position, static_cast<int32_t>(position));
}

void RebaseEngineClock(uint8_t* song, int sourceMask) {
  if (!song) return;
  const int source = song[EngineSongField::SyncSource];
  // Goes on if the mask equals the source or shares a bit with it: 9 serves sources 1 and 8, while
  // source 0 is reached only by mask 0.
  if (sourceMask != source && !(sourceMask & source)) return;
  const int32_t position = SongWord(song, EngineSongField::Position);
  int32_t smpte = gClock.smpte;
  // Sources that bring their own time keep the SMPTE position within the
  // song's range; the others take it from the tempo map.
  if (source == 1 || source == 8 || source == 32)
    smpte = std::clamp(smpte, PositionToSmpte(kLowestClockPosition, song), PositionToSmpte(kSongEndLimit, song));
  else
    smpte = PositionToSmpte(position, song);
  gClock.smpte = smpte;
  SetClockReference(ReadEngineClock(), position, smpte,
                    gClock.tempoHold ? gClock.tempo : SongWord(song, EngineSongField::Tempo));
}

// Splits the tempo into a position increment and a fraction of 2^32. For 120 bpm at scale
// 0xFFFFFF, h is 32212252; one halving gives 16106126 and doubles the increment to 512. That is
// 0.96 of 512 positions, or 1.92 ticks, which is one millisecond at this tempo.
void SetEngineTempo(int32_t tempo, uint8_t* song) {
  if (!song || song != EngineSong()) return;
  int64_t c = gClock.doubleTempo ? int64_t{tempo} * 2 : tempo;
  if (c < 1) return;
  int32_t increment = 256;
  while (c > 40000000) {
    c /= 2;
    increment *= 2;
  }
  // An outside sync source gets the full scale; the measured audio clock ratio applies only to
  // source 0.
  const uint32_t scale = song[EngineSongField::SyncSource] ? 0xFFFFFF : gClock.scale;
  const int32_t divisor = song[EngineSongField::SyncSource] == 8 ? kDivisors[Format(song)] : 625000;
  int64_t h = c * scale / divisor;
  // Below 0xFFFFFF the product with 256 still fits the 32-bit fraction.
  while (h >= 0xFFFFFF) {
    h /= 2;
    increment *= 2;
  }
  gClock.fraction = static_cast<uint32_t>((h > 1 ? h : 1) * 256);
  gClock.increment = increment;
  SetEngineTempoValue(song, static_cast<int32_t>(c));
}

void SetEngineTempoValue(uint8_t* song, int32_t tempo) {
  if (tempo == gClock.tempo) return;
  // While playing, the position is first brought up to now at the old tempo. Two seconds after a
  // reference at 120 bpm the song is at 3840 ticks; going to 60 bpm without this step would throw
  // it back to 1920.
  if (SongByte(song, EngineSongField::PlayFlag)) {
    gClock.forceUpdate = true;
    UpdateEnginePosition(song);
  }
  SetClockReference(ReadEngineClock(), SongWord(song, EngineSongField::Position), gClock.smpte, tempo);
}

void SetEnginePosition(uint8_t* song, int32_t position) {
  if (!song) return;
  // Below the positions (a damaged song's stop position) the clock limit
  // stays at 0, so that the limit less a tick is still a position.
  gClock.midiClockLimit = std::max(position & ~0xFF, 0);
  gClock.positionPointerPending = true;
  SetSongWord(song, EngineSongField::StopPosition, position);
  SetSongWord(song, EngineSongField::Position, position);
  // Adds request bits 0 and 4 and keeps those already waiting.
  SetSongByte(song, EngineSongField::EngineRequests,
              static_cast<uint8_t>(SongByte(song, EngineSongField::EngineRequests) | 0x11));
  gClock.accumulator = static_cast<uint32_t>(-gClock.increment);
  // Comes after the new position is stored and starts the projection there; otherwise the next
  // pass would carry on from the old place.
  SetClockReference(ReadEngineClock(), position, gClock.smpte, gClock.tempo);
  // The state is read as signed: only a positive one is cleared, and values from 0x80 up stay.
  if (static_cast<int8_t>(SongBusy(song)) > 0) SetSongBusy(song, 0);
}

// ---- MIDI time code ------------------------------------------------------------------

void SetUpMtcOutput(uint8_t* song) {
  if (!song || !(song[EngineSongField::SyncFlags] & 0x10)) {
    gMtc.next = kNoMtc;
    return;
  }
  const int format = Format(song);
  // Time code has four rate codes, so formats 4 and 5 share codes 2 and 3 with their 30-frame
  // counterparts.
  gMtc.rateCode = format <= 3 ? format : format - 2;
  // A time code position from a damaged song stays far enough below the
  // "no time code" mark for the quarter frames to count on from it.
  const int32_t next =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{gClock.smpte} / 160 * 160 + 320, 0, kNoMtc - (1 << 24)));
  gMtc.next = next;
  // The offset changes the time that is sent, not the moment of sending, which stays in gMtc.next.
  // An SMPTE time of 1000 gives next = 1280, and with no offset frame 16.
  int64_t units = next + MtcOffsetPreference();
  if (units < 0) units = 0;
  const int fps = kFramesPerSecond[format];
  int64_t frames = units / 80;
  gMtc.frames = static_cast<int>(frames % fps);
  int64_t seconds = frames / fps;
  gMtc.seconds = static_cast<int>(seconds % 60);
  gMtc.minutes = static_cast<int>(seconds / 60 % 60);
  gMtc.hours = static_cast<int>(seconds / 3600 % 24);
  gMtc.piece = 0;
}

namespace {

// Two frames, because a full time takes eight quarter frames to send. In a drop-frame format 0:59
// frame 28 goes to frame 29 and then to 1:00 frame 2.
void AdvanceTwoFrames(int format) {
  const int fps = kFramesPerSecond[format];
  for (int i = 0; i < 2; ++i) {
    if (++gMtc.frames < fps) continue;
    gMtc.frames = 0;
    if (++gMtc.seconds == 60) {
      gMtc.seconds = 0;
      if (++gMtc.minutes == 60) {
        gMtc.minutes = 0;
        gMtc.hours = (gMtc.hours + 1) % 24;
      }
      // Drop-frame formats skip frame numbers 0 and 1 at the start of every
      // minute not divisible by ten.
      if ((format == 2 || format == 4) && gMtc.minutes % 10 != 0) gMtc.frames = 2;
    }
  }
}

}  // namespace

void SendNextQuarterFrame(uint8_t* song) {
  if (!song || gMtc.next == kNoMtc) return;
  // A quarter of a frame's 80 units.
  gMtc.next += 20;
  int nibble = 0;
  switch (gMtc.piece) {
    case 0: nibble = gMtc.frames & 15; break;
    case 1: nibble = gMtc.frames >> 4; break;
    case 2: nibble = gMtc.seconds & 15; break;
    case 3: nibble = gMtc.seconds >> 4; break;
    case 4: nibble = gMtc.minutes & 15; break;
    case 5: nibble = gMtc.minutes >> 4; break;
    case 6: nibble = gMtc.hours & 15; break;
    // The last piece holds the rate code above the top bit of the hour. Hour 17 at rate code 1
    // sends nibble 1 in piece 6 and nibble 3 in piece 7, as bytes 0x61 and 0x73.
    default: nibble = (gMtc.rateCode << 1 | gMtc.hours >> 4) & 7; break;
  }
  const uint8_t data = static_cast<uint8_t>(gMtc.piece << 4 | nibble);
  PortOutputBytes(song[EngineSongField::MtcOutPort], 0xF1, data, 0);
  // The time moves on only after the eighth piece, so all eight describe the same frame.
  if (++gMtc.piece == 8) {
    gMtc.piece = 0;
    AdvanceTwoFrames(Format(song));
  }
}

void SendPositionPointer(uint8_t* song) {
  // Cleared even when the output is switched off, so that no old request stays pending.
  gClock.positionPointerPending = false;
  if (!song || (song[EngineSongField::SyncFlags] & 1)) return;
  // MIDI beats (sixteenths, 61440 positions) from bar 1.
  int32_t beats = SongWord(song, EngineSongField::Position) / 61440 - 160;
  if (beats < 0) beats = 0;
  // The message carries 14 bits, low seven first: beat 200 goes out as 72 and 1.
  if (beats > 0x3FFF) beats = 0x3FFF;
  PortOutputBytes(song[EngineSongField::ClockOutPort], 0xF2, static_cast<uint8_t>(beats & 0x7F),
                  static_cast<uint8_t>(beats >> 7));
}

void SendSyncByte(uint8_t* song, uint8_t byte) {
  // Bit 0 set silences clock output, unlike bit 4, which has to be set for time code.
  if (!song || (song[EngineSongField::SyncFlags] & 1)) return;
  PortOutputBytes(song[EngineSongField::ClockOutPort], byte, 0, 0);
}
