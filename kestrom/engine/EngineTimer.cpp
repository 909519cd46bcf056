#include "kestrom/engine/EngineTimer.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "host/mm/Timer.h"
#include "kestrom/audio/AudioTransport.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/PlayTracks.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/engine/TimedOutput.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/TaskQueue.h"

namespace {

constexpr int kRecordOptionsField = 309;
constexpr uint8_t kMergePasses = 0x11;  // record options: the merge modes

// The words the timer thread shares with the user-interface thread.
std::atomic<UINT> gTimerId{0};
std::atomic<bool> gTimerRunning{false};
std::atomic<bool> gDelayBusy{false};
std::atomic<bool> gKickPending{false};
std::atomic<int> gNesting{-1};
std::atomic<bool> gEngineStarted{false};
std::atomic<uint32_t> gPasses{0};
std::atomic<int> gLastDelay{0};
UINT gResolution = 1;
std::recursive_mutex gGuard;
bool gTickClock = false;

// The wait until the next pass in microseconds that the last delay
// computation found (-1: nothing is due).
std::atomic<int64_t> gPreciseWait{-1};
// The last pass found the user interface holding the engine's state: the
// next one comes in a millisecond, whatever is due.
std::atomic<bool> gPassSkipped{false};
// Margin behind a due time, so that the clock has passed it when the pass
// reads it.
constexpr int64_t kDueMargin = 20;
// The delay of a kick's pass in nanoseconds.
constexpr int64_t kKickDelayNs = 100000;

void CALLBACK TimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// Arms the pass after this one at the time the delay computation found, to
// the microsecond; a stopped engine with nothing due sleeps until a kick.
void ArmNextPass() {
  if (!gTimerRunning.load()) return;
  const int delay = ComputeTimerDelay();
  int64_t wait = gPreciseWait.exchange(-1);
  if (delay == 0) {
    ArmEngineTimer(1);  // another computation runs: as the delay rule says
    return;
  }
  gLastDelay.store(delay);
  if (gPassSkipped.load()) wait = wait < 0 ? 1000 : std::min<int64_t>(wait, 1000);
  if (wait < 0) return;
  gTimerId.store(host::mm::SetOneShotTimerNs(wait * 1000, TimerCallback, 0));
}

void CALLBACK TimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  gTimerId.store(0);
  gDelayBusy.store(false);
  EnginePass();
  ArmNextPass();
}

void CALLBACK KickCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  gTimerId.store(0);
  gKickPending.store(false);
  EnginePass();
  ArmNextPass();
}

// What a stopped engine (or one without a song) still has to do, and in how
// many microseconds: -1 when nothing is due. Input, requests and the
// transport kick it when they come.
int64_t StoppedPassWait(uint8_t* song, uint64_t now) {
  if (!song) return -1;
  // The stop step, or requests, waiting for the song's structure.
  if (gEngineStarted.load() || kestrom::TaskQueue().fill.load(std::memory_order_acquire) != 0) return 7000;
  if (PendingInputCells(kThruReader) != 0) return 1000;
  if (EngineClock().positionPointerPending) return 7000;
  if (const uint64_t queued = NextTimedOutputTime()) {
    const int64_t until = static_cast<int64_t>(queued - now);
    return until <= 0 ? 0 : std::min<int64_t>(until + kDueMargin, 7000);
  }
  return -1;
}

// The start step of the first playing pass.
void StartStep(uint8_t* song) {
  // A start at a new position builds the play tracks there first, so that
  // the start byte goes out before the events of the start position.
  if (SongByte(song, EngineSongField::EngineRequests) & 1) RebuildAtPosition(song);
  if (SongByte(song, EngineSongField::EngineRequests) & 1) return;
  if (song[EngineSongField::SyncSource] == 0) {
    EngineClock().forceUpdate = true;
    RebaseEngineClock(song, 0);
  }
  gEngineStarted.store(true);
  CurrentEventPosition() = SongWord(song, EngineSongField::Position);
  SetUpMtcOutput(song);
  // A start at a new position tells it before the continue byte.
  if (EngineClock().positionPointerPending) SendPositionPointer(song);
  SendSyncByte(song, 0xFB);
}

void StopStep(uint8_t* song) {
  gEngineStarted.store(false);
  SetSongWord(song, EngineSongField::StopPosition, SongWord(song, EngineSongField::Position));
  MtcOut().next = kNoMtc;
  SendSyncByte(song, 0xFC);
  MtcOut().piece = 0;
  // The notes still sounding end, the controllers are reset; the tracks
  // are built again at the next start.
  FlushPendingNotes(1);
  if (static_cast<int8_t>(SongBusy(song)) > 0) SetSongBusy(song, 0);
}

// A cycle that is on and ends after it starts sends the position back to its
// start when the position reaches its end; true when it did.
bool CycleStep(uint8_t* song) {
  if (!SongByte(song, EngineSongField::CycleActive)) return false;
  const int32_t left = SongWord(song, EngineSongField::LeftLocator);
  const int32_t right = SongWord(song, EngineSongField::RightLocator);
  if (right <= left || SongWord(song, EngineSongField::Position) < right) return false;
  // Each pass of a cycle recording becomes a take of its own, unless the
  // record options merge the passes.
  if (SongByte(song, EngineSongField::MidiRecord) && !(song[kRecordOptionsField] & kMergePasses)) CutRecording();
  const ClockReference r = ReadClockReference();
  // Taken in 64 bits: a song's locators and the clock's position may lie far apart.
  const uint64_t at =
      r.time + static_cast<uint64_t>(TicksToMicroseconds((int64_t{right} - int64_t{r.position}) >> 8, r.tempo));
  SetEnginePosition(song, left);
  SetSongByte(song, EngineSongField::EngineRequests,
              static_cast<uint8_t>(SongByte(song, EngineSongField::EngineRequests) | 2));
  // The jump happens at the time the cycle's end was due.
  const ClockReference now = ReadClockReference();
  SetClockReference(at, left, now.smpte, now.tempo);
  UpdateEnginePosition(song);
  return true;
}

}  // namespace

EngineGuard::EngineGuard() { gGuard.lock(); }
void WaitForEnginePass() {
  gGuard.lock();
  gGuard.unlock();
}
EngineGuard::~EngineGuard() { gGuard.unlock(); }

bool EngineRunning() { return gEngineStarted.load(); }
uint32_t EnginePassCount() { return gPasses.load(); }
int LastTimerDelay() { return gLastDelay.load(); }
bool EngineTimerRunning() { return gTimerRunning.load(); }
bool& EngineTickClock() { return gTickClock; }

int StartEngineTimer() {
  StopEngineTimer();
  TIMECAPS caps{};
  const MMRESULT r = timeGetDevCaps(&caps, sizeof caps);
  if (r != MMSYSERR_NOERROR) return static_cast<int>(r);
  gResolution = caps.wPeriodMax < (caps.wPeriodMin > 1 ? caps.wPeriodMin : 1) ? caps.wPeriodMax
                                                                             : (caps.wPeriodMin > 1 ? caps.wPeriodMin : 1);
  timeBeginPeriod(gResolution);
  gTimerRunning.store(true);
  ArmEngineTimer(1);
  return 0;
}

void StopEngineTimer() {
  if (gTimerRunning.exchange(false)) {
    const UINT id = gTimerId.exchange(0);
    if (id) timeKillEvent(id);
    // A callback that was running may have armed the next event before it
    // saw the flag.
    const UINT again = gTimerId.exchange(0);
    if (again) timeKillEvent(again);
  }
  timeEndPeriod(gResolution);
}

void ArmEngineTimer(int delay) {
  if (delay < 1) delay = 1;
  gLastDelay.store(delay);
  gTimerId.store(timeSetEvent(static_cast<UINT>(delay), gResolution, TimerCallback, 0, TIME_ONESHOT));
}

void KickEngine() {
  if (!gTimerRunning.load() || gKickPending.exchange(true)) return;
  const UINT id = gTimerId.exchange(0);
  if (id) timeKillEvent(id);
  gDelayBusy.store(false);
  // "At once" is a tenth of a millisecond here, not the whole millisecond
  // of a coarser timer: a kick never holds back a pass that was due sooner,
  // and the bytes of one input burst still share a pass.
  gTimerId.store(host::mm::SetOneShotTimerNs(kKickDelayNs, KickCallback, 0));
}

void EnginePass() {
  uint8_t* song = EngineSong();
  if (!song) return;
  // A pass that finds the user interface changing the engine's state does
  // nothing now; the timer brings it back within a millisecond or two.
  std::unique_lock<std::recursive_mutex> guard(gGuard, std::try_to_lock);
  if (!guard.owns_lock()) {
    gPassSkipped.store(true);
    return;
  }
  gPassSkipped.store(false);
  gDelayBusy.store(false);
  gPasses.fetch_add(1);
  const bool outer = gNesting.fetch_add(1) + 1 == 0;
  if (SongByte(song, EngineSongField::PlayFlag)) {
    if (outer) {
      if (!gEngineStarted.load()) {
        StartStep(song);
        // The continue: audio picks up at its position; a start still
        // waiting for its tracks under an external clock asks for audio.
        if (gEngineStarted.load())
          AudioPositionForEngine(SongWord(song, EngineSongField::Position),
                                 kEngineRunning | kEngineStopOrContinue | kEngineCycleCorrection);
        else if (song[EngineSongField::SyncSource] != 0)
          AudioPositionForEngine(SongWord(song, EngineSongField::Position), kEngineStartRequest);
      }
      UpdateEnginePosition(song);
      const uint32_t wrapped = CycleStep(song) ? kEngineCycleWrap : 0u;
      AudioPositionForEngine(SongWord(song, EngineSongField::Position),
                             wrapped | (gEngineStarted.load() ? kEngineRunning : 0u));
      RunTimedOutput();
      WatchTimeCode(song);
      if (MtcOut().next != kNoMtc && EngineClock().smpte >= MtcOut().next) SendNextQuarterFrame(song);
      // While the song's structure is locked its objects may move: the
      // clock runs on, the output waits.
      if (static_cast<int8_t>(SongBusy(song)) >= 0) {
        PlayInputThrough(song);
        AdvancePlayTracks(song);
        // What the tracks queued for now goes out in this pass.
        RunTimedOutput();
        RunEngineRequests(song);
      }
    }
  } else if (outer) {
    // The stop step changes the play tracks: it waits while the song's
    // structure is locked (the song model walks them then).
    if (static_cast<int8_t>(SongBusy(song)) >= 0) {
      if (gEngineStarted.load()) {
        StopStep(song);
        // A stop of an external clock: audio stops after it (a Stop of the
        // transport has stopped it already).
        AudioPositionForEngine(SongWord(song, EngineSongField::Position),
                               kEngineStopOrContinue |
                                   (song[EngineSongField::SyncSource] != 0 ? kEngineStopStreamingLater : 0u));
      }
      RunTimedOutput();
      PlayInputThrough(song);
      RunEngineRequests(song);
    }
    if (EngineClock().positionPointerPending) SendPositionPointer(song);
  }
  gNesting.fetch_sub(1);
}

int ComputeTimerDelay() {
  if (gDelayBusy.exchange(true)) return 0;
  uint8_t* song = EngineSong();
  int64_t wait = -7000;
  int64_t precise = StoppedPassWait(song, ReadEngineClock());
  if (song && SongByte(song, EngineSongField::PlayFlag)) {
    EngineClockState& c = EngineClock();
    for (int tries = 0; tries < 16; ++tries) {
      const int32_t refPosition = c.refPosition, refSmpte = c.refSmpte;
      const uint64_t refTime = c.refTime;
      const uint64_t now = ReadEngineClock();
      int32_t next = FirstDuePosition() & ~0xFF;
      // Output runs ahead of the position by the send-ahead.
      if (!TimestampedOutput() && next < kTrackFinished) next -= SendAhead();
      // The distance from the reference, not from the position the last
      // pass left: the time elapsed since the reference is taken off below.
      const int32_t d = next - (refPosition & ~0xFF);
      if (d < 256) {
        wait = -2000;
        precise = 2000;
      } else if ((now >> 32) != (refTime >> 32)) {
        wait = -1200;
        precise = 1200;
      } else {
        // The exact time: from the clock reference to the first due tick
        // (and quarter frame, and queued call), less what has passed since.
        int64_t fromReference = TicksToMicroseconds((next - (refPosition & ~0xFF)) >> 8, c.tempo);
        if (MtcOut().next != kNoMtc && MtcOut().next > refSmpte)
          fromReference = std::min(fromReference, UnitsToMicroseconds(MtcOut().next - refSmpte, song[EngineSongField::SmpteFormat]));
        if (const uint64_t queued = NextTimedOutputTime(); queued && (queued >> 32) == (refTime >> 32) && queued > refTime)
          fromReference = std::min(fromReference, static_cast<int64_t>(queued - refTime));
        precise = std::clamp<int64_t>(fromReference - static_cast<int64_t>(now - refTime) + kDueMargin, 0, 6000);
        int64_t t = TicksToMicroseconds(d >> 8, c.tempo);
        if (MtcOut().next != kNoMtc) {
          // Time code out of step with the SMPTE position starts again from it.
          const int32_t offset = MtcOut().next - c.smpte;
          if (offset < -80 || offset > 320) {
            MtcTransportStatus() = static_cast<uint8_t>((MtcTransportStatus() & ~(kMtcAhead | kMtcBehind)) |
                                                        (offset < 0 ? kMtcAhead : kMtcBehind));
            SetUpMtcOutput(song);
          }
          if (MtcOut().next > refSmpte) {
            const int64_t m = UnitsToMicroseconds(MtcOut().next - refSmpte, song[EngineSongField::SmpteFormat]);
            if (m < t) t = m;
          }
        }
        // A queued call due earlier than the next track shortens the wait.
        if (const uint64_t queued = NextTimedOutputTime(); queued && (queued >> 32) == (refTime >> 32)) {
          const int64_t q = static_cast<int64_t>(queued - refTime);
          if (q > 0 && q < t) t = q;
        }
        // Negative µs: the time elapsed since the reference, less the time
        // from the reference to the event and a margin past it.
        wait = static_cast<int64_t>(now - refTime) - t - 300;
        if (wait > -1000) wait = -1000;
        if (wait < -6000) wait = -6000;
      }
      if (refPosition == c.refPosition && refSmpte == c.refSmpte) break;
    }
  }
  gPreciseWait.store(precise);
  int delay = static_cast<int>(wait / -1000);
  return delay > 0 ? delay : 1;
}

void EngineTick() {
  uint8_t* song = EngineSong();
  EngineClockState& c = EngineClock();
  c.smpte += 2;
  const uint32_t before = c.accumulator;
  c.accumulator += c.fraction;
  if (c.accumulator >= before) return;  // no carry
  if (!song) return;
  // As in the pass: while the user interface changes the engine's state the
  // tick only moves the clock.
  std::unique_lock<std::recursive_mutex> guard(gGuard, std::try_to_lock);
  const bool outer = gNesting.fetch_add(1) + 1 == 0 && guard.owns_lock();
  const bool locked = static_cast<int8_t>(SongBusy(song)) < 0;
  if (SongByte(song, EngineSongField::PlayFlag)) {
    if (outer) {
      if (!gEngineStarted.load() && !(SongByte(song, EngineSongField::EngineRequests) & 1)) {
        gEngineStarted.store(true);
        CurrentEventPosition() = SongWord(song, EngineSongField::Position);
        SetUpMtcOutput(song);
        SendSyncByte(song, 0xFB);
        AudioPositionForEngine(SongWord(song, EngineSongField::Position),
                               kEngineRunning | kEngineStopOrContinue | kEngineCycleCorrection);
      }
      if (MtcOut().next != kNoMtc && c.smpte >= MtcOut().next) SendNextQuarterFrame(song);
      if (!locked) {
        PlayInputThrough(song);
        AdvancePlayTracks(song);
        RunEngineRequests(song);
      }
    }
    int64_t position = int64_t{SongWord(song, EngineSongField::Position)} + c.increment;
    const int source = song[EngineSongField::SyncSource];
    if (source == 1 || source == 2) {
      if (position >= c.midiClockLimit) {
        // The clock is behind: what the ticks would have moved on beyond
        // it adds up, and once it is more than four steps the tempo comes
        // down.
        c.tickSurplus += static_cast<int32_t>(position - (c.midiClockLimit - 256));
        if (c.tickSurplus > 4 * c.increment) {
          c.tickSurplus = 0;
          const int32_t slower = NudgeTempo(SongWord(song, EngineSongField::Tempo), -2 * c.increment);
          SetSongWord(song, EngineSongField::Tempo, slower);
          SetEngineTempo(slower, song);
        }
        position = c.midiClockLimit - 256;
      }
    }
    if (position > c.songEndLimit) position = c.songEndLimit;
    SetSongWord(song, EngineSongField::Position, static_cast<int32_t>(position));
  } else if (outer) {
    if (!locked) {
      if (gEngineStarted.load()) {
        StopStep(song);
        // A stop of an external clock: audio stops after it (a Stop of the
        // transport has stopped it already).
        AudioPositionForEngine(SongWord(song, EngineSongField::Position),
                               kEngineStopOrContinue |
                                   (song[EngineSongField::SyncSource] != 0 ? kEngineStopStreamingLater : 0u));
      }
      PlayInputThrough(song);
      RunEngineRequests(song);
    }
    if (EngineClock().positionPointerPending) SendPositionPointer(song);
  }
  gNesting.fetch_sub(1);
}
