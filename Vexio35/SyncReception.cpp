// Sync: the parameters of a sync mode, MIDI clock and time-code reception
// in the MIDI input callback, the chase that starts waiting units, and the
// measurements of the sync units' buffers that re-anchor the output time
// base and compute the varispeed factor.
#include <cmath>

#include "Vexio35/DriverState.h"
#include "host/mm/Midi.h"
#include "host/mm/Timer.h"
#include "host/mm/WaveIn.h"
#include "host/mm/WaveOut.h"

namespace vexio {
namespace {

constexpr double kLossMs = 400.0;

void ChaseReset(DWORD clearBit) {
  DriverState& s = State();
  s.lossStart = 0;
  s.accumulated = s.anchorPosition = 0;
  s.samplesCounted = 0;
  s.speed = 1.0;
  s.expectedPiece = 0;
  s.lastCode = 0;
  ClearFlags(clearBit);
  PostSpeed();
  Post(s.hostWindow, VEX_MSG_CHASE_LOST, 0, 0);
}

// Starts the record and play units that wait for the master.
void StartWaitingUnits() {
  DriverState& s = State();
  if (!Has(VEX_SYNC_RECORD_STARTED)) {
    for (int i = 0; i < 64; ++i) {
      AudioInUnitHead* u = RecordUnit(i);
      if (!u) break;
      if (u->ru_State != UNIT_STATE_WAITING) continue;
      s.integral = 0;
      SetFlags(VEX_SYNC_RECORD_STARTED);
      waveInStart(u->ru_Handle);
      u->ru_State = UNIT_STATE_RUNNING;
    }
  }
  if (!Has(VEX_SYNC_RUNNING)) {
    for (int i = 0; i < 64; ++i) {
      AudioOutUnitHead* u = PlayUnit(i);
      if (!u) break;
      if (!u->pu_Handle || u->pu_State != UNIT_STATE_WAITING) continue;
      s.integral = 0;
      DLLwaveOutRestart(u, u->pu_Handle);
      u->pu_State = UNIT_STATE_RUNNING;
      SetFlags(VEX_SYNC_RUNNING);
    }
  }
}

// Lost-chase check: false when no new time code came since the last buffer
// (and after 400 ms of that the chase is reset, clearing `clearBit`).
bool ChaseAlive(DWORD clearBit) {
  DriverState& s = State();
  double now = Now();
  if (s.latestCode == s.seenCode) {
    if (s.lossStart == 0) s.lossStart = now;
    if (now - s.lossStart > kLossMs) ChaseReset(clearBit);
    return false;
  }
  s.seenCode = s.latestCode;
  s.lossStart = 0;
  return true;
}

void UpdateSpeed(double audio, double external) {
  DriverState& s = State();
  if (!(audio > external / 2 && audio < external * 2)) return;
  double e = external - audio;
  if (s.followGain > 99)
    s.integral += s.followGain * e * 5e-8;
  else
    s.integral = 0;
  double speed = s.followGain * e * 2e-6 + s.integral + 1.0;
  if (speed > 2.0) speed = 2.0;
  if (speed < -2.0) speed = -2.0;
  s.speed = speed;
  PostSpeed();
}

// This buffer's samples, scaled by the current speed unless the device
// applies the speed itself, added to the accumulated samples.
void Accumulate(double samples, bool hardwarePitch) {
  DriverState& s = State();
  if (!hardwarePitch) samples *= std::trunc(s.speed * 65536.0) / 65536.0;
  s.accumulated += samples;
}

double ExternalClockPosition() {
  const DriverState& s = State();
  return Now() + s.clockCount * s.clockPeriod - s.referenceTime;
}

double ExternalTimecodePosition() {
  const DriverState& s = State();
  return Now() + s.receivedTime - s.referenceTime;
}

DWORD OutPosition(HWAVEOUT device) {
  MMTIME t{};
  t.wType = TIME_SAMPLES;
  waveOutGetPosition(device, &t, sizeof t);
  return t.wType == TIME_SAMPLES ? t.u.sample : t.u.cb / 4;
}

DWORD InPosition(HWAVEIN device) {
  MMTIME t{};
  t.wType = TIME_SAMPLES;
  waveInGetPosition(device, &t, sizeof t);
  return t.wType == TIME_SAMPLES ? t.u.sample : t.u.cb / 4;
}

// Re-anchors the output time line to the audio position p (in samples).
void FollowOutput(double p) {
  DriverState& s = State();
  double now = Now();
  if (s.samplesCounted > 120000) {
    s.anchorPosition = p;
    s.referenceTime = now;
    s.positionOffset = p * 1000.0 / s.sampleRate;
  }
  s.samplesCounted = static_cast<DWORD>(p);
  s.lastMeasurement = now;
}

// The samples of a buffer for a speed measurement; updates samples counted.
double BufferSamples(double devicePosition) {
  DriverState& s = State();
  double samples = devicePosition - s.samplesCounted;
  s.samplesCounted = static_cast<DWORD>(devicePosition);
  return samples;
}

// Assembles a complete received time code.
void CompleteTimecode(double eventTime) {
  DriverState& s = State();
  s.expectedPiece = 0;
  DWORD& frames = s.assembling[0];
  DWORD& seconds = s.assembling[1];
  DWORD& minutes = s.assembling[2];
  DWORD& hours = s.assembling[3];
  frames += 2;  // the code describes the moment when its piece 0 began
  if (s.fps > 0 && frames >= static_cast<DWORD>(s.fps)) {
    frames -= static_cast<DWORD>(s.fps);
    if (++seconds > 59) {
      seconds = 0;
      if (++minutes > 59) {
        minutes = 0;
        ++hours;
      }
    }
  }
  LONG format = s.rateBits == 0 ? TIMECODE_24 : s.rateBits == 2 ? TIMECODE_25 : s.rateBits == 4 ? TIMECODE_2997_DROP
                                                                                                 : TIMECODE_30;
  if (Has(VEX_SYNC_MTC_2997)) format = TIMECODE_2997;
  s.referenceTime = eventTime;
  DWORD packed = (hours << 24) | ((minutes & 0xFF) << 16) | ((seconds & 0xFF) << 8) | (frames & 0xFF);
  s.lastCode = s.latestCode = packed;
  Timecode code{static_cast<BYTE>(hours), static_cast<BYTE>(minutes), static_cast<BYTE>(seconds),
                static_cast<WORD>(frames)};
  s.receivedTime = TimecodeToMs(code, format);
  int slot = s.ringPosition;
  if (s.ring[slot].tr_InUse) slot = (slot + 1) % 16;
  s.ringPosition = (slot + 1) % 16;
  TimecodeRecord& r = s.ring[slot];
  r.tr_Size = sizeof(TimecodeRecord);
  r.tr_InUse = 1;
  r.tr_Format = static_cast<DWORD>(format);
  r.tr_Code = packed;
  r.tr_Received = s.receivedTime;
  r.tr_EventTime = static_cast<DWORD>(eventTime);
  Post(s.hostWindow, VEX_MSG_TIMECODE, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&r));
  s.receivedTime -= s.receiveOffset;
}

void QuarterFrame(BYTE data, double eventTime) {
  DriverState& s = State();
  int piece = data >> 4;
  DWORD nibble = data & 0xF;
  if (piece != s.expectedPiece) {
    s.expectedPiece = 0;
    s.lastCode = 0;
    return;
  }
  s.receivedTime += s.quarterFrame;
  s.referenceTime = eventTime;
  // The chase start test.
  DWORD* word = s.stateWord;
  bool hold = word && (__atomic_load_n(word, __ATOMIC_RELAXED) & VEX_STATE_CHASE_HOLD);
  if (s.receivedTime + 1.0 >= s.startPosition && !hold) StartWaitingUnits();
  DWORD* field = &s.assembling[piece / 2];
  if (piece == 7) {
    s.assembling[3] = (s.assembling[3] & 0xF) | ((nibble & 1) << 4);
    s.rateBits = static_cast<int>(nibble & 6);
    CompleteTimecode(eventTime);
    return;
  }
  if (piece % 2 == 0)
    *field = (*field & ~0xFu) | nibble;
  else
    *field = (*field & 0xFu) | (nibble << 4);
  s.expectedPiece = piece + 1;
}

}  // namespace

void MeasurePlayBuffer(AudioOutUnitHead* unit, HWAVEOUT device, const WAVEHDR* header) {
  DriverState& s = State();
  const bool pitch = (unit->pu_Flags & UNIT_FLAG_HARDWARE_PITCH) != 0;
  const bool counting = Has(VEX_SYNC_COUNT_BUFFERS);
  const double bufferSamples = s.blockAlign ? static_cast<double>(header->dwBufferLength / s.blockAlign) : 0.0;
  DWORD f = s.flags.load(std::memory_order_relaxed);
  // Clock and time-code output follow.
  if ((f & VEX_SYNC_RUNNING) && (f & (VEX_SYNC_SEND_CLOCK | VEX_SYNC_SEND_MTC)) && (f & VEX_SYNC_FOLLOW) &&
      !(f & VEX_SYNC_SUSPENDED)) {
    double p = counting ? bufferSamples + s.samplesCounted : OutPosition(device);
    FollowOutput(p);
  }
  // Following received MIDI clock.
  f = s.flags.load(std::memory_order_relaxed);
  if ((f & VEX_SYNC_FOLLOW_CLOCK) && (f & VEX_SYNC_FOLLOW) && !(f & VEX_SYNC_SUSPENDED)) {
    double samples;
    if (counting) {
      samples = bufferSamples;
      s.samplesCounted += static_cast<DWORD>(bufferSamples);
    } else {
      samples = BufferSamples(OutPosition(device));
    }
    Accumulate(samples, pitch);
    UpdateSpeed(s.accumulated / s.sampleRate * 1000.0, ExternalClockPosition());
  }
  // Chasing received time code.
  f = s.flags.load(std::memory_order_relaxed);
  if ((f & VEX_SYNC_RUNNING) && (f & VEX_SYNC_CHASE_MTC) && !(f & VEX_SYNC_SUSPENDED)) {
    if (!ChaseAlive(VEX_SYNC_RUNNING) || !Has(VEX_SYNC_FOLLOW)) return;
    double samples;
    if (counting) {
      samples = bufferSamples;
      s.samplesCounted += static_cast<DWORD>(bufferSamples);
    } else {
      samples = BufferSamples(OutPosition(device));
    }
    Accumulate(samples, pitch);
    UpdateSpeed(s.accumulated / s.sampleRate * 1000.0 + s.startPosition, ExternalTimecodePosition());
  }
}

void MeasureRecordBuffer(AudioInUnitHead* unit, HWAVEIN device) {
  DriverState& s = State();
  const bool pitch = (unit->ru_Flags & UNIT_FLAG_HARDWARE_PITCH) != 0;
  DWORD f = s.flags.load(std::memory_order_relaxed);
  if ((f & VEX_SYNC_RUNNING) && (f & (VEX_SYNC_SEND_CLOCK | VEX_SYNC_SEND_MTC)) && (f & VEX_SYNC_FOLLOW))
    FollowOutput(InPosition(device));
  f = s.flags.load(std::memory_order_relaxed);
  if ((f & VEX_SYNC_FOLLOW_CLOCK) && (f & VEX_SYNC_FOLLOW) && (f & VEX_SYNC_RECORD_STARTED)) {
    Accumulate(BufferSamples(InPosition(device)), pitch);
    UpdateSpeed(s.accumulated / s.sampleRate * 1000.0, ExternalClockPosition());
  }
  f = s.flags.load(std::memory_order_relaxed);
  if ((f & VEX_SYNC_RECORD_STARTED) && (f & VEX_SYNC_CHASE_MTC)) {
    if (!ChaseAlive(VEX_SYNC_RECORD_STARTED) || !Has(VEX_SYNC_FOLLOW)) return;
    Accumulate(BufferSamples(InPosition(device)), pitch);
    UpdateSpeed(s.accumulated / s.sampleRate * 1000.0 + s.startPosition, ExternalTimecodePosition());
  }
}

}  // namespace vexio

using vexio::State;

extern "C" {

LONG DLLSetSyncParameters(DWORD flags, double sampleRate, double tempoOrOffset, LONG format, double start,
                          double followGain) {
  vexio::DriverState& s = State();
  s.sampleRate = sampleRate;
  DWORD old = s.flags.load(std::memory_order_relaxed);
  s.flags.store(((flags | (old & VEX_SYNC_FOLLOW)) & ~VEX_SYNC_MTC_2997), std::memory_order_relaxed);
  s.tempo = tempoOrOffset;
  s.referenceTime = vexio::Now();
  s.format = format;
  if (followGain > 0) {
    vexio::SetFlags(VEX_SYNC_FOLLOW);
    s.followGain = followGain;
    vexio::PostSync(2, static_cast<LPARAM>(followGain));
  } else if (followGain == 0) {
    vexio::ClearFlags(VEX_SYNC_FOLLOW);
    s.followGain = 100.0;
    vexio::PostSync(2, 0);
  }
  switch (format) {
    case TIMECODE_30: s.rateBits = 6; s.fps = 30; break;
    case TIMECODE_2997_DROP: s.rateBits = 4; s.fps = 30; break;
    case TIMECODE_25: s.rateBits = 2; s.fps = 25; break;
    case TIMECODE_24: s.rateBits = 0; s.fps = 24; break;
    case TIMECODE_2997:
      s.rateBits = 6;
      s.fps = 30;
      vexio::SetFlags(VEX_SYNC_MTC_2997);
      break;
    default: break;
  }
  if (flags & (VEX_SYNC_SEND_MTC | VEX_SYNC_TIMECODE_MODE_A | VEX_SYNC_TIMECODE_MODE_B)) s.startPosition = start;
  if (flags & VEX_SYNC_CHASE_MTC) {
    s.startPosition = start;
    s.receiveOffset = tempoOrOffset;
    s.speed = 1.0;
    s.lossStart = 0;
    s.accumulated = s.anchorPosition = 0;
    s.samplesCounted = 0;
    s.receivedTime = -60000.0;
    s.expectedPiece = 0;
    s.lastCode = 0;
    s.quarterFrame = s.fps > 0 ? 250.0 / s.fps : 0.0;
    vexio::PostSpeed();
  }
  if (flags & VEX_SYNC_FOLLOW_CLOCK) {
    if (start >= 0) s.startClock = static_cast<LONG>(start);
    s.speed = 1.0;
    vexio::PostSpeed();
  }
  return 1;
}

LONG DLLSetReferenceClock(LONG clock) {
  if (clock == 0)
    vexio::SetFlags(VEX_SYNC_COUNT_BUFFERS);
  else
    vexio::ClearFlags(VEX_SYNC_COUNT_BUFFERS);
  return 1;
}

LONG DLLSendRWPStatus(LONG on) {
  if (on)
    vexio::SetFlags(VEX_SYNC_SUSPENDED);
  else
    vexio::ClearFlags(VEX_SYNC_SUSPENDED);
  return 1;
}

void DLLStopSMPTERecord() { vexio::ChaseReset(VEX_SYNC_RECORD_STARTED); }

LONG DLLGetLastEventTime(DWORD* time) {
  if (time) *time = static_cast<DWORD>(State().referenceTime);
  return 1;
}

void CALLBACK DLLMidiInCallback(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2) {
  vexio::DriverState& s = State();
  if (!s.inputs || instance >= s.inputCount) return;
  if (message == MIM_CLOSE) {
    vexio::MarkStateWord(VEX_STATE_MIDI_IN_CLOSING, false);
    return;
  }
  if (message != MIM_DATA || !(s.inputs[instance].bits & vexio::IN_USE_SYNC)) return;
  double now = vexio::Now();
  double eventTime = static_cast<double>(static_cast<DWORD>(s.syncInputStart + static_cast<DWORD>(param2)));
  if (param2 == 0 || std::fabs(eventTime - now) > 5000.0) eventTime = now;
  const BYTE status = static_cast<BYTE>(param1);
  const DWORD f = s.flags.load(std::memory_order_relaxed);
  const LPARAM msg = static_cast<LPARAM>(param1);
  switch (status) {
    case 0xF1:
      if (f & VEX_SYNC_CHASE_MTC) vexio::QuarterFrame(static_cast<BYTE>(param1 >> 8), eventTime);
      break;
    case 0xF8:
      if (!(f & VEX_SYNC_FOLLOW_CLOCK)) break;
      s.clockCount++;
      s.referenceTime = eventTime;
      if (s.startClock != -1 && s.clockCount == s.startClock) {
        vexio::StartWaitingUnits();
        s.clockCount = 0;
      }
      vexio::PostSync(0xF8, msg);
      break;
    case 0xFA:
    case 0xFB:
      if (!(f & VEX_SYNC_FOLLOW_CLOCK)) break;
      s.clockCount = 0;
      s.samplesCounted = 0;
      s.startClock = -1;
      s.accumulated = s.anchorPosition = 0;
      s.speed = 1.0;
      s.clockPeriod = 60000.0 / (s.tempo * 24.0);
      vexio::PostSpeed();
      vexio::PostSync(status, msg);
      break;
    case 0xF2:
      if (!(f & VEX_SYNC_FOLLOW_CLOCK)) break;
      s.speed = 1.0;
      vexio::PostSpeed();
      vexio::PostSync(0xF2, msg);
      break;
    case 0xFC:
      if (f & VEX_SYNC_FOLLOW_CLOCK) vexio::PostSync(0xFC, msg);
      break;
    default:
      break;
  }
}

}  // extern "C"
