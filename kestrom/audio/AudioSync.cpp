#include "kestrom/audio/AudioSync.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/kernel/Time.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/AudioTransport.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/song/SongBlock.h"

namespace {

SyncServices gHooks;
SyncState gSync;
int gBudget = kSyncAlertBudget;
// The rate-control loops of the devices that trim their clock (mode 1).
RateControl gLoops[kSyncDeviceKinds];
static_assert(kSyncDeviceKinds == kDeviceKinds);

constexpr int32_t kFrameRates[6] = {240000, 250000, 300000, 300000, 299700, 299700};

// Clears the state; the next measurement starts in 500 ms.
void ResetSyncState() {
  const int32_t rate = gSync.currentRate ? gSync.currentRate : gHooks.nominalRate;
  const int32_t frameRate = gSync.frameRate;
  const uint32_t now = gHooks.clock ? gHooks.clock() : 0;
  gSync = SyncState{};
  gSync.currentRate = rate;
  gSync.frameRate = frameRate;
  gSync.nextStep = now + 500;
  gSync.state = -1;
}

int32_t MeasuredRate(int32_t sample, uint32_t clock) {
  const int64_t ms = static_cast<int64_t>(clock) - gSync.startClock;
  if (ms <= 0) return 0;
  return static_cast<int32_t>((static_cast<int64_t>(sample) - gSync.startSample) * 1000 / ms);
}

void Apply(int32_t rate) {
  if (gHooks.options & 0x80) return;  // measure only
  const int32_t nominal = gHooks.nominalRate > 0 ? gHooks.nominalRate : 44100;
  if (gHooks.applyTempoFactor)
    gHooks.applyTempoFactor(static_cast<int32_t>(static_cast<int64_t>(0xFFFFFF) * rate / nominal));
  gSync.currentRate = rate;
}

// The end of a measurement: a rate to take or to ask about.
void Recognized(int32_t rate) {
  const int32_t nominal = gHooks.nominalRate;
  gSync.measuredRate = rate;
  if (rate == nominal) {
    if (gBudget > 0) {
      AlertBox(1, "[1][Error while trying to|synchronize Audio and MIDI.|][Continue]");
      --gBudget;
    }
    if (rate == gSync.currentRate) {
      ResetSyncState();
      return;
    }
    gSync.state = -1;
    Apply(rate);
    return;
  }
  if (gBudget > 0) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "[1][Error while trying to|synchronize Audio and MIDI.|Sample Rate %d recognized.|][Continue|Accept]",
                  static_cast<int>(rate));
    if (AlertBox(1, text) != 2) {
      ResetSyncState();
      return;
    }
  }
  gSync.state = -1;
  if (gHooks.stopTransport) gHooks.stopTransport();
  if (gBudget > 0) --gBudget;
  Apply(rate);
}

// The program's side: the engine song, its clock and the first running
// native device.
AudioEngine* RunningEngine() {
  const int kind = FirstActiveKind();
  const AudioDevice* d = kind >= 0 ? GetAudioDevice(kind) : nullptr;
  // Only a device that streams gives a sample position the song can follow.
  return d && (StreamingDeviceMask() & d->bit) && IsNativeDeviceKind(kind) ? d->driver : nullptr;
}
uint32_t ProgramClock() { return GetTickCount(); }
bool ProgramActive() {
  uint8_t* song = CurrentSong();
  return song && song[EngineSongField::PlayFlag] && RunningEngine();
}
// The song's samples run on through the cycle wraps as the audio's do.
int32_t ProgramSongSamples() { return SamplesBetweenSong(PlayListOrigin(), SongPlayPosition()) + CycleWrapSamples(); }
int32_t ProgramAudioSamples() { return GetAudioPosition(FirstActiveKind()) - LatencySamples(); }
int32_t ProgramBlock() {
  AudioEngine* e = RunningEngine();
  return e ? e->Block() : 512;
}
bool ProgramPcDevice() { return FirstActiveKind() == 1; }
int32_t ProgramTempo() {
  uint8_t* song = CurrentSong();
  return song ? static_cast<int32_t>(Get32(song + EngineSongField::Tempo)) : 0;
}
void ProgramNudge(int32_t samples) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  const int32_t position = SongPlayPosition();
  Put32(song + EngineSongField::Position, static_cast<uint32_t>(position + PosDeltaForSamplesSong(position, samples)));
  RebaseEngineClock(song, song[EngineSongField::SyncSource]);
}
void ProgramTempoFactor(int32_t factor) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  EngineClock().scale = static_cast<uint32_t>(factor);
  SetEngineTempo(static_cast<int32_t>(Get32(song + EngineSongField::Tempo)), song);
}
void ProgramStop() { TransportStop(0); }
int ProgramExternal() {
  uint8_t* song = CurrentSong();
  if (!song || !(song[EngineSongField::SyncSource] & 0x19)) return 0;
  return AudioExternalSyncLocked() ? 1 : -1;
}
int32_t ProgramDevicePosition(int kind) { return GetAudioPosition(kind) - LatencySamples(); }

// The running devices in their list order.
template <typename F>
void ForRunningDevices(F f) {
  const uint32_t running = gHooks.runningMask ? gHooks.runningMask() : 0;
  for (AudioDevice* d = gHooks.firstDevice ? gHooks.firstDevice() : nullptr; d; d = d->next)
    if ((running & d->bit) && d->kind >= 0 && d->kind < kSyncDeviceKinds) f(d);
}

// A measurement starts: each device's position, and a fresh loop at the
// device's rate for the devices that trim their clock.
void StartDeviceMeasurements() {
  if (!gHooks.devicePosition) return;
  ForRunningDevices([](AudioDevice* d) {
    gSync.deviceStart[d->kind] = gHooks.devicePosition(d->kind);
    d->syncOffset = 0;
    if (SyncModeOf(d) == 1) {
      RateControl* loop = &gLoops[d->kind];
      InitRateControl(loop, d->followedRate > 0 ? d->followedRate : gHooks.nominalRate);
      d->syncRecord = loop;
    }
  });
}

// Under a locked external clock the song leads: each device follows it by
// its sync mode. Mode 1 steers the device's clock; modes 2 and 3 measure
// the rate the device would need (taken at the next start) and its offset.
void FollowExternalClock(int32_t song, uint32_t now) {
  if (!gHooks.devicePosition) return;
  const int32_t reference = song - gSync.referenceSong;
  ForRunningDevices([&](AudioDevice* d) {
    const int32_t elapsed = gHooks.devicePosition(d->kind) - gSync.deviceStart[d->kind];
    d->syncOffset = elapsed - reference;
    const int mode = SyncModeOf(d);
    if (mode == 1) {
      auto* loop = static_cast<RateControl*>(d->syncRecord);
      if (!loop) return;
      const int32_t before = loop->output;
      // The drift is the song's lead over the device: a lagging device is
      // sped up, a leading one slowed down.
      if (RateControlStep(elapsed, reference, loop, 0) != before) {
        if (gHooks.setDeviceRate) gHooks.setDeviceRate(d->kind, loop->output);
        gSync.nextStep = now + 350;
      }
    } else if ((mode == 2 || mode == 3) && elapsed > 0 && reference > 0) {
      const int64_t scale = d->followedRate > 0 ? d->followedRate : gHooks.nominalRate;
      d->measuredRate = static_cast<int32_t>(scale * reference / elapsed);
    }
  });
}

}  // namespace

void InstallAudioSyncServices() {
  SyncServices& h = gHooks;
  if (h.clock) return;
  h.clock = ProgramClock;
  h.active = ProgramActive;
  h.songSamples = ProgramSongSamples;
  h.audioSamples = ProgramAudioSamples;
  h.block = ProgramBlock;
  h.pcDevice = ProgramPcDevice;
  h.tempo = ProgramTempo;
  h.nudgeSong = ProgramNudge;
  h.applyTempoFactor = ProgramTempoFactor;
  h.stopTransport = ProgramStop;
  h.external = ProgramExternal;
  h.firstDevice = FirstActiveDevice;
  h.runningMask = RunningDeviceMask;
  h.devicePosition = ProgramDevicePosition;
  h.setDeviceRate = SetDeviceVarispeed;
  h.nominalRate = AudioSampleRate() > 0 ? AudioSampleRate() : 44100;
}

SyncServices& SyncHooks() { return gHooks; }
SyncState& AudioSyncState() { return gSync; }
int& SyncAlertBudget() { return gBudget; }

bool IsWithinPercent(int32_t reference, int32_t value, int32_t percent) {
  return std::llabs(static_cast<int64_t>(value) - reference) <= static_cast<int64_t>(reference) * percent / 100;
}

int32_t RecognizeSampleRate(int32_t rate) {
  if (IsWithinPercent(44100, rate, 2)) return 44100;
  if (IsWithinPercent(48000, rate, 2)) return 48000;
  return rate;
}

int32_t LatencyMicroseconds(int32_t* samplesOut) {
  const int32_t samples = LatencySamples();
  if (samplesOut) *samplesOut = samples;
  const int32_t rate = AudioSampleRate() > 0 ? AudioSampleRate() : 44100;
  return static_cast<int32_t>(static_cast<int64_t>(samples) * 1000000 / rate);
}

int32_t FrameRateOfCode(int code) { return kFrameRates[std::clamp(code, 0, 5)]; }
void SetFrameRateCode(int code) { gSync.frameRate = FrameRateOfCode(code); }

void InitRateControl(RateControl* r, int32_t base) {
  *r = RateControl{};
  r->base = r->currentBase = r->output = base;
}

int32_t RateControlStep(int32_t reference, int32_t position, RateControl* r, double ratio) {
  const int32_t d = std::clamp(position - reference, -100, 100);
  if (d > 0) r->trend = r->trend > 0 ? r->trend + 1 : 1;
  else if (d < 0) r->trend = r->trend < 0 ? r->trend - 1 : -1;
  r->divisor = 4;
  const int32_t m = std::abs(d);
  if (m < 50) {
    r->length = 40;
  } else if (m < 80) {
    r->length = 10;
  } else if (std::abs(r->trend) <= 5) {
    r->length = 40;
  } else {
    r->length = std::max(r->length > 30 ? r->length - 10 : r->length - 2, 6);
  }
  r->filtered = (d + (r->length - 1) * r->filtered) / r->length;
  r->correction = r->filtered / r->divisor;
  r->currentBase = ratio > 0 ? static_cast<int32_t>(r->base * ratio) : r->base;
  int32_t target = r->currentBase + r->correction;
  if (std::abs(target - r->output) < 100) {
    // Near the last output: small, smoothed steps.
    target = (target + 3 * r->output) / 4;
    target = std::clamp(target, r->output - 8, r->output + 8);
  }
  r->output = std::clamp(target, r->lower, r->upper);
  return r->output;
}

void ResetAudioSync() {
  gSync.nextStep = 0;
  gSync.state = -1;
}

uint32_t AudioMidiSync() {
  SyncServices& h = gHooks;
  if (!h.clock || !h.active || !h.songSamples || !h.audioSamples || !h.block) return 0;
  const uint32_t now = h.clock();
  if (!gSync.restart && static_cast<int32_t>(now - gSync.nextStep) < 0) return gSync.nextStep;
  if (!h.active()) return gSync.nextStep;
  if (!gSync.currentRate) gSync.currentRate = h.nominalRate;
  const int32_t block = std::max(h.block(), 1);
  // 1. A restart: the positions now are the new reference.
  if (gSync.restart) {
    gSync.restart = false;
    gSync.referenceSong = h.songSamples();
    gSync.referenceAudio = h.audioSamples();
    return gSync.nextStep;
  }
  // 2. A tempo change is waited out.
  if (!(h.options & 0x20) && h.tempo) {
    const int32_t tempo = h.tempo();
    if (tempo != gSync.lastTempo) {
      gSync.lastTempo = tempo;
      gSync.nextStep = now + 1000;
      return gSync.nextStep;
    }
  }
  // 3. A consistent pair of positions.
  gSync.nextStep = now + 250;
  int32_t song = 0, audio = 0;
  uint32_t clock = now;
  bool consistent = false;
  for (int attempt = 0; attempt < 5 && !consistent; ++attempt) {
    const int32_t before = h.songSamples();
    audio = h.audioSamples();
    clock = h.clock();
    song = h.songSamples();
    consistent = std::abs(song - before) <= std::max(gSync.retry, 1) * block;
  }
  if (!consistent) {
    ++gSync.repeats;
    gSync.retry = std::min(gSync.retry + 1, 5);
    return gSync.nextStep;
  }
  // 4. A measurement starts (again, when the audio went backwards).
  if (gSync.state == -3) {
    gSync.state = -2;
    gSync.nextStep = now + 2 * gSync.interval;
    return gSync.nextStep;
  }
  if (gSync.state < 0 || audio < gSync.lastSample) {
    if (gSync.state == -1 && h.pcDevice && h.pcDevice()) {
      gSync.state = -3;
      return gSync.nextStep;
    }
    gSync.startClock = clock;
    gSync.startSample = audio;
    gSync.lastSample = audio;
    gSync.referenceSong = song;
    gSync.referenceAudio = audio;
    gSync.state = 1;
    StartDeviceMeasurements();
    return gSync.nextStep;
  }
  gSync.lastSample = audio;
  gSync.lastSong = song;
  const int32_t drift = (audio - gSync.referenceAudio) - (song - gSync.referenceSong);
  gSync.drift = drift;
  gSync.lowDeviation = std::min(gSync.lowDeviation, drift);
  gSync.highDeviation = std::max(gSync.highDeviation, drift);
  // 5. An external clock: the devices follow the song, which is never
  // moved; not locked yet, nothing is followed.
  if (const int external = h.external ? h.external() : 0) {
    gSync.nextStep = now + gSync.interval;
    if (external > 0) FollowExternalClock(song, now);
    return gSync.nextStep;
  }
  // 6. The song follows the audio by single blocks.
  if (std::abs(drift) < 2 * block) {
    gSync.nudgeRun = gSync.nudgeTotal = gSync.nudgeDirection = 0;
  } else {
    const int direction = drift > 0 ? 1 : -1;
    if (h.nudgeSong) h.nudgeSong(direction * block);
    gSync.nextStep = now + 50;
    gSync.nudgeRun = direction == gSync.nudgeDirection ? gSync.nudgeRun + 1 : 1;
    gSync.nudgeDirection = direction;
    ++gSync.nudgeTotal;
    if (gSync.nudgeRun < 20 && std::abs(drift) < 256 * block) return gSync.nextStep;
    // 7. Nudging does not catch up: the audio clock runs at another rate.
    const int32_t rate = RecognizeSampleRate(MeasuredRate(audio, clock));
    if (rate > 0) Recognized(rate);
    return gSync.nextStep;
  }
  // 8. A long measurement corrects a small difference.
  if (static_cast<int64_t>(clock) - gSync.startClock >= 30LL * gSync.interval) {
    const int32_t rate = RecognizeSampleRate(MeasuredRate(audio, clock));
    if (rate > 0 && IsWithinPercent(h.nominalRate, rate, 6) && rate != gSync.currentRate) Apply(rate);
    gSync.startClock = clock;
    gSync.startSample = audio;
  }
  return gSync.nextStep;
}
