// MIDI ports, the periodic timer, and MIDI clock and time-code output on
// the time base that the sync unit's start begins.
#include "Vexio35/DriverState.h"
#include "host/mm/Midi.h"
#include "host/mm/Timer.h"

namespace vexio {

void SyncStart(bool playUnit) {
  DriverState& s = State();
  const DWORD f = s.flags.load(std::memory_order_relaxed);
  if (f & VEX_SYNC_SEND_CLOCK) {
    s.positionOffset = 0;
    s.samplesCounted = 0;
    s.clockCount = 1;
    s.clockPeriod = s.nextClockTime = 60000.0 / (s.tempo * 24.0);
    s.referenceTime = s.lastMeasurement = Now();
    midiOutShortMsg(s.midiOut[0], 0xF8);
    s.clockCount = 2;
    SetFlags(VEX_SYNC_RUNNING);
  }
  if ((f & VEX_SYNC_SEND_MTC) || (playUnit && (f & (VEX_SYNC_TIMECODE_MODE_A | VEX_SYNC_TIMECODE_MODE_B)))) {
    s.fps = s.rateBits == 0 ? 24 : s.rateBits == 2 ? 25 : 30;
    s.positionOffset = 0;
    s.qfAccumulator = 0;
    s.samplesCounted = 0;
    s.qfIndex = 0;
    s.quarterFrame = 250.0 / s.fps;
    s.outCode = MsToTimecode(s.startPosition, s.format);
    s.referenceTime = Now();
    SetFlags(VEX_SYNC_RUNNING);
  }
}

namespace {

// Moves the output time code on by two frames after a full quarter-frame
// cycle, carrying into seconds, minutes and hours.
void AdvanceOutputCode(DriverState& s) {
  auto normalise = [&] {
    Timecode& c = s.outCode;
    if (c.frames >= s.fps) {
      c.frames = static_cast<WORD>(c.frames - s.fps);
      ++c.seconds;
    }
    if (c.seconds > 59) {
      c.seconds = 0;
      ++c.minutes;
    }
    if (c.minutes > 59) {
      c.minutes = 0;
      ++c.hours;
    }
    if (c.hours > 23) c.hours = c.minutes = c.seconds = 0;
  };
  s.outCode.frames = static_cast<WORD>(s.outCode.frames + 2);
  normalise();
  if (s.format == TIMECODE_2997_DROP) {
    while (s.outCode.frames <= 1 && s.outCode.seconds == 0 && s.outCode.minutes % 10 != 0) {
      s.outCode.frames = static_cast<WORD>(s.outCode.frames + 2);
      normalise();
    }
  }
}

BYTE QuarterFrameData(const DriverState& s) {
  const Timecode& c = s.outCode;
  BYTE nibble = 0;
  switch (s.qfIndex) {
    case 0: nibble = c.frames & 0xF; break;
    case 1: nibble = (c.frames >> 4) & 0x1; break;
    case 2: nibble = c.seconds & 0xF; break;
    case 3: nibble = (c.seconds >> 4) & 0x3; break;
    case 4: nibble = c.minutes & 0xF; break;
    case 5: nibble = (c.minutes >> 4) & 0x3; break;
    case 6: nibble = c.hours & 0xF; break;
    default: nibble = static_cast<BYTE>(((c.hours >> 4) & 0x1) | (s.rateBits & 0x6)); break;
  }
  return static_cast<BYTE>((s.qfIndex << 4) | nibble);
}

bool InputInRange(UINT device) { return State().inputs && device < State().inputCount; }

}  // namespace
}  // namespace vexio

using vexio::State;

extern "C" {

LONG DLLMidiOutOpen(UINT deviceId, UINT port, AudioOutUnitHead* playTable, AudioInUnitHead* recordTable) {
  if (port > 1) return -1;
  vexio::DriverState& s = State();
  s.playTable = playTable;
  s.recordTable = recordTable;
  return static_cast<LONG>(midiOutOpen(&s.midiOut[port], deviceId, 0, 0, CALLBACK_NULL));
}

LONG DLLMidiOutClose(LONG, UINT port) {
  if (port > 1) return -1;
  vexio::DriverState& s = State();
  midiOutReset(s.midiOut[port]);
  midiOutClose(s.midiOut[port]);
  s.midiOut[port] = nullptr;
  return 1;
}

LONG DLLMidiOutSend(const DWORD* message, UINT port) {
  if (port > 1) return -1;
  midiOutShortMsg(State().midiOut[port], *message);
  return 1;
}

LONG DLLMidiInOpen(UINT device, HWND hostWindow, DWORD use, AudioOutUnitHead* playTable, AudioInUnitHead* recordTable,
                   DWORD* stateWord) {
  if (!vexio::InputInRange(device)) return -1;
  vexio::DriverState& s = State();
  if (recordTable) s.recordTable = recordTable;
  if (playTable) s.playTable = playTable;
  if (stateWord) s.stateWord = stateWord;
  s.hostWindow = hostWindow;
  vexio::MidiInputEntry& e = s.inputs[device];
  MMRESULT r = MMSYSERR_NOERROR;
  if (!e.handle) {
    e.bits = 0;
    e.peak = 0;
    e.users = 0;
    r = midiInOpen(&e.handle, device, reinterpret_cast<DWORD_PTR>(&DLLMidiInCallback), device,
                   CALLBACK_FUNCTION | MIDI_IO_STATUS);
  }
  if (e.handle) e.users++;
  if (r == MMSYSERR_NOERROR) e.bits |= use & vexio::IN_USE_MASK;
  return static_cast<LONG>(r);
}

LONG DLLMidiInClose(UINT device, DWORD use, DWORD* stateWord) {
  if (!vexio::InputInRange(device)) return -1;
  vexio::DriverState& s = State();
  vexio::MidiInputEntry& e = s.inputs[device];
  e.bits &= ~(use & vexio::IN_USE_MASK);
  if (e.users > 0) e.users--;
  if ((e.bits & vexio::IN_USE_MASK) || !e.handle || e.users > 0) return 0;
  if (stateWord) s.stateWord = stateWord;
  vexio::MarkStateWord(VEX_STATE_MIDI_IN_CLOSING, true);
  MMRESULT r = midiInClose(e.handle);
  e.handle = nullptr;
  return static_cast<LONG>(r);
}

LONG DLLMidiInStart(UINT device, LONG arm, DWORD use) {
  if (!vexio::InputInRange(device)) return -1;
  vexio::MidiInputEntry& e = State().inputs[device];
  if (!e.handle) return 0;
  if ((use & 0x2) && arm && !(use & 0x1)) return 0;
  if (use & (0x2 | 0x8)) midiInStop(e.handle);
  if (MMRESULT r = midiInStart(e.handle)) return static_cast<LONG>(r);
  e.bits |= vexio::IN_STARTED;
  if (use & 0x1) e.bits |= vexio::IN_RUN_SYNC;
  if (use & 0x2) e.bits |= vexio::IN_RUN_2;
  if (use & 0x8) e.bits |= vexio::IN_RUN_8;
  e.bits &= ~vexio::IN_STOPPED;
  if (e.bits & vexio::IN_USE_SYNC) State().syncInputStart = timeGetTime();
  return 0;
}

LONG DLLMidiInStop(UINT device, DWORD use) {
  if (!vexio::InputInRange(device)) return -1;
  vexio::MidiInputEntry& e = State().inputs[device];
  if (!e.handle) return 0;
  e.bits &= ~vexio::IN_STARTED;
  if (use & 0x1) e.bits &= ~vexio::IN_RUN_SYNC;
  if (use & 0x2) e.bits &= ~vexio::IN_RUN_2;
  if (use & 0x8) e.bits &= ~vexio::IN_RUN_8;
  e.bits |= vexio::IN_STOPPED;
  if (e.bits & (vexio::IN_RUN_SYNC | vexio::IN_RUN_2 | vexio::IN_RUN_8)) return 0;
  midiInReset(e.handle);
  return static_cast<LONG>(midiInStop(e.handle));
}

LONG DLLMidiInResetAll(DWORD use) {
  vexio::DriverState& s = State();
  LONG result = 0;
  if (!s.inputs) return 0;
  for (UINT i = 0; i < s.inputCount; ++i) {
    vexio::MidiInputEntry& e = s.inputs[i];
    if (!e.handle) continue;
    e.bits &= ~(use & 0x3);
    if (e.bits & 0x3) continue;
    midiInReset(e.handle);
    result = static_cast<LONG>(midiInClose(e.handle));
    e.handle = nullptr;
    e.users = 0;
    e.bits = 0;
  }
  return result;
}

LONG DLLMidiInGetPeakValues(BYTE* buffer, LONG length) {
  if (!buffer || length <= 0) return -1;
  vexio::DriverState& s = State();
  if (!s.inputs) return 0;
  UINT n = static_cast<UINT>(length) < s.inputCount ? static_cast<UINT>(length) : s.inputCount;
  for (UINT i = 0; i < n; ++i) {
    buffer[i] = s.inputs[i].peak;
    s.inputs[i].peak = 0;
  }
  return 0;
}

LONG DLLTimerStart(DWORD_PTR user, UINT period) {
  vexio::DriverState& s = State();
  timeBeginPeriod(s.timerResolution);
  s.timerId = timeSetEvent(period, s.timerResolution, DLLTimerCallback, user, TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
  if (!s.timerId) {
    timeEndPeriod(s.timerResolution);
    return 0;
  }
  return 1;
}

LONG DLLTimerStop() {
  vexio::DriverState& s = State();
  if (s.timerId) timeKillEvent(s.timerId);
  s.timerId = 0;
  timeEndPeriod(s.timerResolution);
  return 1;
}

void CALLBACK DLLTimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  vexio::DriverState& s = State();
  const DWORD f = s.flags.load(std::memory_order_relaxed);
  const double t = vexio::Now() + s.positionOffset - s.referenceTime;
  if (s.midiOut[0] && (f & VEX_SYNC_RUNNING) && (f & VEX_SYNC_SEND_CLOCK) && t >= s.nextClockTime) {
    do {
      s.nextClockTime = s.clockCount * 60000.0 / (s.tempo * 24.0);
      midiOutShortMsg(s.midiOut[0], 0xF8);
      s.clockCount++;
    } while (t >= s.nextClockTime);
  }
  if (s.midiOut[1] && (f & VEX_SYNC_RUNNING) && (f & VEX_SYNC_SEND_MTC) && s.fps > 0) {
    while (TimecodeToMs(s.outCode, s.format) - s.startPosition + s.quarterFrame + s.qfAccumulator <= t) {
      s.qfAccumulator += s.quarterFrame;
      midiOutShortMsg(s.midiOut[1], 0xF1u | (static_cast<DWORD>(vexio::QuarterFrameData(s)) << 8));
      if (++s.qfIndex == 8) {
        s.qfIndex = 0;
        vexio::AdvanceOutputCode(s);
        s.qfAccumulator = 0;
      }
    }
  }
}

}  // extern "C"
