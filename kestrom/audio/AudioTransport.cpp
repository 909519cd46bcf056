#include "kestrom/audio/AudioTransport.h"

#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/PlugInTimeInfo.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/AudioEngineRegions.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioSync.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/StandbyFiles.h"
#include "kestrom/audio/AudioRecording.h"
#include "kestrom/audiofiles/AudioFileSwitch.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int32_t kBar1Position = 0x960000;
constexpr int kPrefsReleaseOption = 384;

std::atomic<int32_t> gCachedPosition{-1};
int32_t gRequestedPosition = -1;
int gStopCountdown = 0;
// The pending restart: its position, the tick of the request (0: none)
// and the ticks it waits.
int32_t gPendingPosition = -1;
uint32_t gPendingTick = 0;
uint32_t gPendingDelay = kRestartDelayTicks;
// The tick the last restart was served at (0: none yet).
uint32_t gServedTick = 0;
// What the last look-ahead start took (for the measurements).
RestartTimes gTimes;
int32_t gLookAhead = 0;
// The position a chased start streams from once the song gets there.
std::atomic<int32_t> gStartLater{-1};
// The cycle wraps since audio started (engine thread).
std::atomic<int32_t> gWrapSamples{0};
std::atomic<uint32_t> gCycles{0};
bool gEngineOff = false;
bool gParked = false;
uint32_t gParkedState = 0;
// What engine passes asked of the periodic step, and the song position of
// the last ask.
std::atomic<uint32_t> gEngineAsks{0};
std::atomic<int32_t> gEngineAskPosition{-1};
constexpr int32_t kCorrectionRange = 10240;

void AskPeriodicStep(uint32_t bit, int32_t position) {
  gEngineAskPosition.store(position);
  gEngineAsks.fetch_or(bit);
}

uint8_t* Song() { return EngineSong() ? EngineSong() : CurrentSong(); }
bool SongPlays() {
  uint8_t* s = Song();
  return s && SongByte(s, EngineSongField::PlayFlag);
}
bool ExternalSync() {
  uint8_t* s = Song();
  return s && s[EngineSongField::SyncSource] != 0;
}
// An external source the song follows steadily: time code once locked, a
// MIDI clock once its tempo is measured while the song plays.
bool ExternalSyncLocked() {
  uint8_t* s = Song();
  if (!s) return false;
  switch (s[EngineSongField::SyncSource]) {
    case kSyncSmpte: return MtcLocked();
    case kSyncMidiClock: return SongByte(s, EngineSongField::PlayFlag) && ClockIn().measured > 0;
    default: return false;
  }
}
bool CycleOn() {
  uint8_t* s = Song();
  return s && SongByte(s, EngineSongField::CycleActive) &&
         SongWord(s, EngineSongField::RightLocator) > SongWord(s, EngineSongField::LeftLocator);
}
bool AnyArmedDevice() {
  for (AudioDevice* d = FirstActiveDevice(); d; d = d->next)
    if (d->armedChannels) return true;
  return false;
}
uint32_t NonZeroTick() {
  const uint32_t t = TickCount();
  return t ? t : 1;
}
void ServeRestart();

}  // namespace

int32_t CachedAudioPosition() { return gCachedPosition.load(); }

int32_t SongPlayPosition() {
  uint8_t* s = Song();
  return s ? SongWord(s, EngineSongField::Position) : kBar1Position;
}

int StartAudioAtPosition(int32_t position, int mode) {
  if (ActiveDeviceCount() == 0) return 1;
  if (AuditionRequested() && AuditionStopHook()) AuditionStopHook()();
  gStartLater.store(-1);
  // A Stop or a new start supersedes a restart still waiting (a locate of
  // a scrub, say); a prefill is the restart itself.
  if (mode >= 0) {
    gPendingTick = 0;
    gPendingPosition = -1;
  }
  // After a Stop the next locate is a single one again.
  if (mode == 0) gServedTick = 0;
  StopAudioStreaming();
  ResetAudioSync();
  if (mode == 0) {
    StopAudioDevices();
    FollowExternalRate(ExternalSync());
    // Stopped devices must be started again at the next play, whatever
    // the position.
    gCachedPosition = -1;
    return 1;
  }
  // Devices stopped meanwhile (closed, suspended) start again at any position.
  if (position != gCachedPosition || RunningDeviceMask() == 0) {
    StopAudioDevices();
    // Files taken back after the engine was off stream from their files anew.
    ReopenMarkedStreams();
    // Arrangement edits do not mark the list, so every new start builds it
    // (the same song gives the same nodes).
    BuildAudioPlayList();
    SetAudioPositionBase(0);
    gRequestedPosition = position;
    // Engine frame 0 is this position: every channel walks its nodes again.
    SetPlayListOrigin(position);
    // The provider plays the cycle's regions again at each wrap, unless an
    // external clock drives the song.
    uint8_t* song = Song();
    SetPlayListCycle(CycleOn() && !ExternalSync() && !AuditionRequested(),
                     song ? SongWord(song, EngineSongField::LeftLocator) : 0,
                     song ? SongWord(song, EngineSongField::RightLocator) : 0);
    gWrapSamples.store(0);
    gCycles.store(0);
    PlayStartSamples() = EngineSamplePosition(position);
    StartAudioDevices(true);
    gCachedPosition = position;
  }
  if (mode == -1) {
    PrefillAudioDevices(0);
  } else if (mode > 0) {
    StartAudioStreaming();
  }
  return 1;
}

void StopAudioLater(int steps) { gStopCountdown = steps; }

int32_t AudioPositionForEngine(int32_t songPosition, uint32_t requests) {
  const int32_t start = gCachedPosition.load();
  uint8_t* song = Song();
  if (!song) return start;
  // A song that starts a little off the position audio started at joins
  // the audio there, so that both count from the same position.
  if ((requests & kEngineCycleCorrection) && start >= kCorrectionRange && songPosition != start &&
      std::abs(int64_t{songPosition} - start) < kCorrectionRange) {
    SetEnginePosition(song, start);
    songPosition = start;
  }
  if (!(requests & kEngineRunning)) {
    if (requests & kEngineStartRequest) AskPeriodicStep(kEngineStartRequest, songPosition);
  } else if ((requests & kEngineCycleWrap) && start >= 0 && SongPlays() && CurrentPlayListCycle().on) {
    const int32_t left = SongWord(song, EngineSongField::LeftLocator);
    const int32_t right = SongWord(song, EngineSongField::RightLocator);
    // Along the engine song's tempo list.
    gWrapSamples.fetch_add(EngineSong() ? EngineSamplePosition(right) - EngineSamplePosition(left)
                                        : SamplesBetweenSong(left, right));
    gCycles.fetch_add(1);
  }
  if (requests & kEngineStopOrContinue) AskPeriodicStep(kEngineStopOrContinue, songPosition);
  if (requests & kEngineStopStreamingLater) AskPeriodicStep(kEngineStopStreamingLater, songPosition);
  return start;
}

uint32_t PendingEngineAudioRequests() { return gEngineAsks.load(); }

int32_t CycleWrapSamples() { return gWrapSamples.load(); }
uint32_t AudioCycleCount() { return gCycles.load(); }

// ---- Restarts ----------------------------------------------------------------------

void RequestAudioRestart(int32_t position) {
  if (!SongPlays()) return;
  // A single locate refills the rings at once; one of a burst (a wind held
  // down, a scrub) or one under an external clock waits for the song to
  // settle.
  const uint32_t now = NonZeroTick();
  const bool settled = gPendingTick == 0 && (gServedTick == 0 || now - gServedTick >= kRestartDelayTicks);
  gPendingDelay = settled && !ExternalSync() ? 0 : kRestartDelayTicks;
  if (gPendingTick == 0 || StreamingDeviceMask()) {
    if (RecordingFilesActive()) {
      // What was recorded so far is kept; the devices stop with it.
      StopAudioRecording(0);
      SuspendAudioStreaming();
    } else {
      StopAudioStreaming();
    }
  }
  gStartLater.store(-1);
  gPendingPosition = position;
  gPendingTick = now;
  gTimes = RestartTimes{};
  gTimes.requested = GetTickCount();
  // Served here: the caller may hold the user-interface thread a while (a
  // click in the ruler waits to see whether the button stays down).
  if (gPendingDelay == 0) ServeRestart();
}

void RestartAudioAtSongPosition() {
  // Native devices never need a restart while the song plays.
  if (!SongPlays()) RequestAudioRestart(SongPlayPosition());
}

int32_t PendingAudioRestart() { return gPendingTick ? gPendingPosition : -1; }
uint32_t PendingRestartDelay() { return gPendingTick ? gPendingDelay : 0; }
const RestartTimes& LastRestartTimes() { return gTimes; }

int32_t& ChaseLookAhead() { return gLookAhead; }

int32_t ChaseLookAheadFloor() {
  // 44 samples per millisecond of the first device's engine block (an
  // engine block of 2048 frames when none is open).
  AudioEngine* e = FirstActiveDevice() ? FirstActiveDevice()->driver : nullptr;
  const int32_t block = e && e->Block() > 0 ? e->Block() : 2048;
  const int32_t rate = e ? std::max(e->GetSampleRate(), 1) : 44100;
  return 44 * std::max(1, block * 1000 / rate);
}

int32_t StartLaterPosition() { return gStartLater.load(); }

void ServeStartLater(int32_t songPosition) {
  const int32_t at = gStartLater.load();
  if (at < 0 || songPosition < at) return;
  gStartLater.store(-1);
  StartAudioStreaming();
  gTimes.streamed = GetTickCount();
}

int ChaseStart() {
  const int32_t entry = std::max(gLookAhead, ChaseLookAheadFloor());
  int32_t c = 0, d = 0;
  for (;;) {
    const int32_t q = SongPlayPosition();
    gLookAhead = std::max(gLookAhead, ChaseLookAheadFloor());
    c = q + PosDeltaForSamplesSong(q, gLookAhead);
    if (CycleOn() && !ExternalSync()) {
      const int32_t right = SongWord(Song(), EngineSongField::RightLocator) - 10240;
      if (c >= right && q < right) return 0;
    }
    const DWORD refill = GetTickCount();
    StartAudioAtPosition(c, -1);
    gTimes.refillMs = static_cast<int32_t>(GetTickCount() - refill);
    if (gTimes.refills < 8) gTimes.refillsMs[gTimes.refills] = gTimes.refillMs;
    ++gTimes.refills;
    if (gRequestedPosition >= 0) c = gRequestedPosition;
    const int32_t g = SongPlayPosition();
    if (g >= q) {
      d = SamplesBetweenSong(q, g);
      if (g < c - 20480) break;
    }
    gLookAhead += gLookAhead / 2;
    if (gLookAhead > 4 * entry) {
      gLookAhead = entry;
      return 0;
    }
  }
  gStartLater.store(c);
  gTimes.armed = GetTickCount();
  gTimes.lookAhead = gLookAhead;
  if (d < gLookAhead / 2) gLookAhead = std::max(gLookAhead - gLookAhead / 8, ChaseLookAheadFloor());
  return 1;
}

namespace {

// The song reaches a chased start a look-ahead later: streaming starts from
// here then, without waiting for the next periodic step (bounded by twice
// the look-ahead; a song held meanwhile leaves it to the periodic step).
void AwaitStartLater() {
  const int32_t rate = AudioSampleRate() > 0 ? AudioSampleRate() : 44100;
  const DWORD budget = static_cast<DWORD>(int64_t{2} * std::max(gTimes.lookAhead, 0) * 1000 / rate) + 100;
  const DWORD start = GetTickCount();
  while (gStartLater.load() >= 0 && SongPlays() && GetTickCount() - start < budget) {
    ServeStartLater(SongPlayPosition());
    if (gStartLater.load() >= 0) Sleep(1);
  }
}

// A pending restart once its delay has passed.
void ServeRestart() {
  if (gPendingTick == 0 || TickCount() - gPendingTick < gPendingDelay) return;
  if (ExternalSync() && !ExternalSyncLocked()) {
    // Unlocked external sync: asked again 60 ticks later.
    gPendingTick = NonZeroTick();
    return;
  }
  const int32_t p = gPendingPosition;
  gPendingTick = 0;
  gPendingPosition = -1;
  gServedTick = NonZeroTick();
  if (!AnyArmedDevice()) return;
  const bool playing = SongPlays();
  // A driver lets its last parts play out before it takes a new start: a
  // first prefill at the song position waits for them, so that the
  // look-ahead has to cover the refill alone.
  if (playing) StartAudioAtPosition(SongPlayPosition(), -1);
  if (playing && ChaseStart()) {
    AwaitStartLater();
    return;
  }
  // A start at the requested position would trail the song by the restart
  // delay: a playing song restarts where it is now.
  StartAudioAtPosition(playing ? SongPlayPosition() : p, playing ? 1 : 0);
}

}  // namespace

// ---- The engine off and on -----------------------------------------------------------

bool AudioEngineOff() { return gEngineOff; }

void SwitchAudioEngine(int release) {
  if (release) {
    // Only when the preferences ask for it (option bit 0x20 at 384).
    if (gEngineOff || SongPlays() || !(PrefsBlock()[kPrefsReleaseOption] & 0x20)) return;
    const uint32_t state = SuspendAudioStreaming();
    if (!gParked) {
      int32_t error = 0;
      int errorKind = -1;
      for (AudioDevice* d = FirstActiveDevice(); d; d = d->next)
        if (d->driver) {
          d->driver->SetMonitoring(0);
          if (const int32_t e = d->driver->SetHardwareActive(0); e && !error) {
            error = e;
            errorKind = d->kind;
          }
        }
      // The first device that could not let go is named.
      if (error) ShowDriverErrorAlert(errorKind, error);
      gParkedState = state;
      ParkAudioDevices(false);
      gParked = true;
    }
    // Other programs may change the song's files while the engine is off.
    CloseAllAudioFiles();
    gCachedPosition = -1;
    gEngineOff = true;
    return;
  }
  if (!gEngineOff) return;
  if (gParked) {
    ParkAudioDevices(false);
    gParked = false;
    int32_t error = 0;
    int errorKind = -1;
    for (AudioDevice* d = FirstActiveDevice(); d; d = d->next)
      if (d->driver)
        if (const int32_t e = d->driver->SetHardwareActive(1); e && !error) {
          error = e;
          errorKind = d->kind;
        }
    if (error) ShowDriverErrorAlert(errorKind, error);
  }
  // Sizes changed meanwhile are taken over; the engine's streams open their
  // files again at its next start.
  ReopenAllAudioFiles();
  RestoreAudioStreaming(gParkedState);
  gParkedState = 0;
  updates::PostUpdateMessage(1070, nullptr, -1, 0, nullptr, nullptr, 0);
  gEngineOff = false;
}

void ParkForEdit() {
  if (gParked) return;
  gParkedState = SuspendAudioStreaming();
  ParkAudioDevices(false);
  gParked = true;
}

void UnparkAfterEdit() {
  if (!gParked) return;
  ParkAudioDevices(false);
  gParked = false;
  const uint32_t state = gParkedState;
  gParkedState = 0;
  gCachedPosition = -1;
  if (!SongPlays() || state == 0) {
    StartAudioAtPosition(SongPlayPosition(), 0);
    return;
  }
  // Playing on: audio joins the song where it is now.
  if (!ChaseStart()) StartAudioAtPosition(SongPlayPosition(), 1);
}

// ---- The periodic step -----------------------------------------------------------------

namespace {

// The engine's stop or continue, start requests and late stops, on this
// thread.
void ServeEngineAsks() {
  const uint32_t asks = gEngineAsks.exchange(0);
  if (!asks) return;
  const int32_t position = gEngineAskPosition.load();
  if (asks & kEngineStopStreamingLater) gStopCountdown = 2;
  if (asks & kEngineStartRequest) RequestAudioRestart(position);
  if (asks & kEngineStopOrContinue) {
    // Devices still prepared at this position stream again; an external
    // clock decides when audio may start: a restart waits for its lock.
    if (ExternalSync())
      RequestAudioRestart(position);
    else if (position == gCachedPosition && RunningDeviceMask() != 0)
      StartAudioStreaming();
  }
}

}  // namespace

namespace {

// Locators moved (or the cycle switched) while audio plays: the turns not
// yet begun take them; frames already provided that the song will not play
// are refilled by a restart at the song position.
void FollowLocators() {
  uint8_t* song = Song();
  if (!song || !SongPlays() || gCachedPosition.load() < 0 || AuditionRequested()) return;
  FollowPlayListCycle(CycleOn() && !ExternalSync(), SongWord(song, EngineSongField::LeftLocator), SongWord(song, EngineSongField::RightLocator),
                      gCycles.load());
  if (TakePlayListCycleMismatch()) RequestAudioRestart(SongPlayPosition());
}

}  // namespace

bool AudioExternalSyncLocked() { return ExternalSync() && ExternalSyncLocked(); }

int32_t AudioPeriodicStep(int flag) {
  if (AuditionPeriodicHook()) AuditionPeriodicHook()();
  ServeEngineAsks();
  FollowLocators();
  int32_t left = 0;
  if (!RecordingFilesActive()) {
    if (gStopCountdown > 0 && --gStopCountdown == 0) StopAudioStreaming();
  } else if (flag) {
    // The punch range's end and the passes of a cycle recording; a song
    // that plays on past the punch-out goes on sounding.
    left = PunchCheck();
    if (!RecordingFilesActive() && SongPlays()) RequestAudioRestart(SongPlayPosition());
  }
  if (SongPlays()) ServeStartLater(SongPlayPosition());
  ServeRestart();
  PollAudioDevices(TickCount());
  // The song follows the audio clock while both run.
  if (SongPlays()) {
    InstallAudioSyncServices();
    SyncHooks().nominalRate = AudioSampleRate() > 0 ? AudioSampleRate() : 44100;
    AudioMidiSync();
  }
  return left;
}
