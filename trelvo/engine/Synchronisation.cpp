/*
 * Follows an external MIDI clock or time-code master and prepares the project's own clock or
 * time-code output. The driver library's messages enter through OnSyncEvent and OnTimecode. Both
 * work out a start far enough ahead to preload the audio, set a wait flag and call
 * PrepareSyncStart, and the later clock or code that reaches this start turns the wait into
 * running. The shared state is g_Sync together with the flag word and tempos in g_Settings;
 * SelectSyncSettings loads both from a project and CopySyncSettingsToProject stores them back.
 * Ports that are opened are remembered here, so OpenMidiSync and CloseMidiSync can be called
 * repeatedly.
 */
#include "trelvo/engine/Synchronisation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Vexio35/Timecode.h"
#include "Vexio35/Vexio35.h"
#include "host/kernel/Memory.h"
#include "host/mm/Midi.h"
#include "host/mm/Timer.h"
#include "host/mm/WaveOut.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/RemoteKeys.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SmpteFields.h"
#include "trelvo/app/StatusTexts.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/SyncDialog.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjektInfo.h"

SyncState g_Sync{};

namespace {

// "Flags" bits: the VIP record modes and the record-on-sync option.
constexpr DWORD kRecordModes = 0xC;
// Has two effects: PrepareSyncStart then lets playback run along with a waiting take, and
// OnTimecode goes on handling codes while a take is already recording.
constexpr DWORD kRecordOnSync = 0x200;
// "Flags2" bit: the position by counting buffers (no sample exact clock).
constexpr DWORD kCountBuffers = 0x2000000;

// Set by the shuttle codes and by event 32; in this code it is cleared only through
// SetSyncSpeedHold.
bool gSpeedHold = false;
// The ports that OpenMidiSync opened (closed again by CloseMidiSync).
bool gClockOutOpen = false;
bool gMtcOutOpen = false;
// One timer serves both outputs, so a single flag is enough for the clock and the time code.
bool gTimerRunning = false;
// The device number of the open input, or -1 when closed; 0 is a valid device, so tests must use
// >= 0.
LONG gClockInOpen = -1;
LONG gMtcInOpen = -1;

DWORD Flags() { return static_cast<DWORD>(g_Settings.SyncFlags); }
// True when at least one of the given bits is set, not only when all of them are.
bool Has(DWORD bits) { return (Flags() & bits) != 0; }
// Set and Clear go through SetSyncFlags so that g_Settings.SyncFlags and g_SyncOptionFlags stay
// equal.
void Set(DWORD bits) { SetSyncFlags(Flags() | bits); }
void Clear(DWORD bits) { SetSyncFlags(Flags() & ~bits); }

// A tempo of 0 counts as 120 before anything is divided by it.
double ClockInTempo() { return g_Settings.SyncBPM > 0 ? g_Settings.SyncBPM : 120.0; }
double ClockOutTempo() { return g_Settings.SyncOutBPM > 0 ? g_Settings.SyncOutBPM : 120.0; }
double SpeedFactor() { return g_Settings.SyncFX != 0.0 ? g_Settings.SyncFX : 1.0; }
double Rate(const ProjektInfo* p) { return p && p->pi_Rate > 0 ? p->pi_Rate : 44100.0; }
LONG Format() { return g_Settings.SyncSMPTEType ? g_Settings.SyncSMPTEType : SYNC_FORMAT_25; }
double OffsetMs() { return g_Settings.SyncSMPTEOffset; }
// The follow gain handed to the driver library: only with the chase lock.
double FollowGain() {
  if (!Has(SYNCF_CHASE_LOCK)) return 0.0;
  return g_Sync.ss_FollowGain > 0 ? g_Sync.ss_FollowGain : 100.0;
}

// The low 16 bits of the kind also serve as the second argument, so callers pass one SK_ constant
// only.
void Status(const char* text, DWORD kind) { SetStatusPaneText(text, static_cast<int>(kind & 0xFFFF), kind); }

// A recording waits for the external start, or one is armed or running.
bool RecordWaits() { return g_SyncWait != 0; }
// A waiting take counts as armed too. Callers that mean "armed or running, but not waiting"
// therefore test RecordArmed() && !RecordWaits().
bool RecordArmed() { return IsRecordFlagSet() || RecordWaits(); }

// Ends a running take and the wait of a take for the master: the multitrack
// dialog closes (its OK stops the take), the record window stops its take.
void StopRunningRecording() {
  // g_SyncWait is cleared last because the test for the record window still reads it through
  // RecordWaits; cleared earlier, a take that only waits would not be stopped there.
  if (IsRecordMultiDialogOpen()) CloseRecordDialog();
  if (IsRecordWindowOpen() && (IsRecordFlagSet() || RecordWaits())) RecordWindowStop();
  if (ProjektInfo* p = GetRecordingProject()) StopRecording(p);
  g_SyncWait = 0;
}

// The units of a take that waits for the master: the recording project's
// armed tracks, or else unit 0 of the record window. 1 when prepared.
bool PrepareWaitingTake() {
  if (!RecordWaits() || IsRecordFlagSet()) return false;
  // The record window is tried only when SyncStartRecording prepared nothing, and the record flag
  // is set only after one of the two succeeded.
  if (!SyncStartRecording() && !PrepareWindowRecord()) return false;
  SetRecordFlag(1);
  return true;
}

// Moves the range start to a sample (and the end when the range is empty).
void MoveRangeStart(ProjektInfo* p, LONG sample) {
  RangeInfo& r = p->pi_RangeInfo;
  if (r.ri_Left == r.ri_Right) r.ri_Right = sample;
  r.ri_Left = sample;
}

// The preload of a start in frames: the play buffers of the project's kind,
// or the disk cache's estimate when it gives one without extra delay.
struct Preload {
  double frames;
  double extraMs;  // 0 when none was measured
};
Preload EstimatePreload(ProjektInfo* p, double startMs, double marginMs) {
  Preload r{static_cast<double>(PlayBufferFrames(p)) * PlayBufferCount(), 0.0};
  DWORD expected = 0;
  const LONG estimate =
      EstimateCachePreload(p, SyncPreloadQueryPosition(startMs, r.frames, Rate(p), marginMs), 0, &expected);
  // The estimate replaces the buffer count only when no further delay is expected; otherwise the
  // buffer frames stay and the delay is passed on in extraMs, which the callers add after
  // converting the frames to milliseconds.
  if (estimate > 0 && expected == 0) r.frames = estimate;
  r.extraMs = expected;
  return r;
}

void UpdateDeviation(double speed) {
  // Keeps the speed farthest from 1.0 in either direction: after 1.02, a 0.99 changes nothing but
  // a 0.97 replaces it.
  if (std::fabs(speed - 1.0) > std::fabs(g_Sync.ss_MaxDeviation - 1.0)) g_Sync.ss_MaxDeviation = speed;
}

// A linear conversion cut towards zero: a speed of 1.01 gives 16 and 0.99 gives -16.
long Cents(double speed) { return static_cast<long>((speed - 1.0) * 1681.0); }

// The speed update of the driver library (a pointer to its live value).
void SpeedUpdate(LPARAM parameter) {
  const auto* address = reinterpret_cast<const double*>(parameter);
  // The parameter is an address carried in a message, so nothing is read through it until the
  // driver library has confirmed that a whole double lies there.
  if (!DLLIsSyncAddress(address, sizeof(double))) return;
  if (IsInputMonitoring()) return;
  const double speed = *address;
  char text[96];
  if (Has(SYNCF_HARDWARE_PITCH)) {
    bool pitched = false;
    // During a recording the leading input unit gets the speed, otherwise the active output unit
    // does. If neither takes it, pitched stays false and the software speed below is used.
    if (ProjektInfo* rp = GetRecordingProject()) {
      if (AudioInUnit* u = GetLeadingUnit(rp)) {
        SendDeviceStartMessage(u, speed);
        pitched = true;
      }
    } else if (AudioOutUnit* u = GetActiveAudioOutUnit(GetActiveProject())) {
      // waveOutSetPitch expects 16.16 fixed point: 1.0 becomes 0x10000 and 1.5 becomes 0x18000.
      pitched = u->pu_Handle &&
                waveOutSetPitch(u->pu_Handle, static_cast<DWORD>(static_cast<LONG>(speed * 65536.0))) == MMSYSERR_NOERROR;
      // A device that cannot pitch leaves the speed to the render; the
      // measurement must then scale the device's positions again.
      if (!pitched) u->pu_Flags &= ~static_cast<DWORD>(UNIT_FLAG_HARDWARE_PITCH);
    }
    if (pitched) {
      // The device already changes the pitch, so the render must stay at normal speed or the
      // deviation would be applied twice.
      SetPlaySpeed(1.0);
      UpdateDeviation(speed);
      std::snprintf(text, sizeof text, "Pitch: %ld Max: %ld ", Cents(speed), Cents(g_Sync.ss_MaxDeviation));
      Status(text, SK_SYNC_STATE);
      return;
    }
  }
  // Only the play speed is limited; the deviation and the status text use the speed as received.
  SetPlaySpeed(std::clamp(speed, -2.0, 2.0));
  UpdateDeviation(speed);
  std::snprintf(text, sizeof text, "Cent: %ld Max: %ld ", Cents(speed), Cents(g_Sync.ss_MaxDeviation));
  Status(text, SK_SYNC_STATE);
}

// The shuttle codes 30 (forward) and 31 (backward).
void Shuttle(WPARAM code, LPARAM p) {
  if (p >= 0 && p < 999) {
    // The parameter divides the speed: 0 to 4 give 2.0 (10 / 5 is exactly 2), 5 to 13 snap to 1.0
    // (10 / 14 is 0.71), and from 14 on the slow value is kept, 10 / 15 being 0.67. A parameter
    // outside the range leaves the speed alone but still sets the hold.
    double speed = 10.0 / static_cast<double>(p + 1);
    if (speed > 2.0) speed = 2.0;
    if (speed > 0.7 && speed < 2.0) speed = 1.0;
    if (code == 31) speed = -speed;
    SetPlaySpeed(speed);
    char text[64];
    std::snprintf(text, sizeof text, "Speed: %g   ", speed);
    Status(text, SK_SYNC_STATE);
  }
  gSpeedHold = true;
}

// Start (0xFA) and Continue (0xFB) of the clock master.
LRESULT ClockStart(BYTE status) {
  // A second Start or Continue while one is pending or running must not reset the counter, or the
  // start clock would be missed.
  if (Has(SYNCF_CLOCK_RUNNING | SYNCF_CLOCK_WAIT)) return 1;
  g_Sync.ss_ClockCounter = 0;
  // Continue keeps the position that an earlier song position message (0xF2) stored; Start goes
  // back to zero.
  if (status == 0xFA) g_Sync.ss_StartTime = 0;
  if (RecordArmed() && !RecordWaits()) return 0;
  ProjektInfo* p = GetActiveProject();
  // Without a project only a take of the record window can wait.
  if (!p && !RecordWaits()) return 1;
  const double rate = Rate(p);
  const double tempo = ClockInTempo();
  // 1. The preload.
  const Preload pre = EstimatePreload(p, g_Sync.ss_StartTime, 1000.0);
  // Example at tempo 120 and 44100 Hz with 44100 preload frames: 1000 ms plus the 1000 ms margin
  // is 2000 ms, so the start clock is 120 * 2000 / 2500 = 96 and the start lies 96 * 2500 / 120 =
  // 2000 ms after the old position. Counting in whole clocks puts the start on a clock the master
  // really sends.
  double preloadMs = pre.frames * 1000.0 / rate + (pre.extraMs > 0 ? pre.extraMs : 0.0) + 1000.0;
  // 2. The clock at which audio starts (2500 / tempo ms per clock).
  LONG startClock = static_cast<LONG>(tempo * preloadMs / 2500.0);
  const double oldStart = g_Sync.ss_StartTime;
  g_Sync.ss_StartTime = oldStart + startClock * 2500.0 / tempo;
  // A start before zero gets a longer preload: with an old start of -3000 ms, a preload of 2000 ms
  // and tempo 120, the preload becomes 5020 ms, the start clock 240 and the new start 2000 ms.
  if (g_Sync.ss_StartTime < 0) {
    preloadMs = static_cast<LONG>(2500.0 / tempo - oldStart + preloadMs);
    startClock = static_cast<LONG>(tempo * preloadMs / 2500.0);
    g_Sync.ss_StartTime = oldStart + startClock * 2500.0 / tempo;
  }
  g_Sync.ss_PreloadMs = static_cast<LONG>(preloadMs);
  // 3. A start beyond the project's end is refused.
  LONG start = static_cast<LONG>(rate * g_Sync.ss_StartTime * 0.001);
  // p is not null here, since a missing project got this far only with a waiting take. Such a take
  // is exempt because it may record past the end.
  if (!RecordWaits() && start > p->pi_Length) {
    g_Sync.ss_ChaseTarget = 0;
    return 0;
  }
  // 4. Armed.
  start = static_cast<LONG>(start * SpeedFactor());
  g_Sync.ss_StartSample = start;
  g_Sync.ss_StartClock = startClock + 1;
  // Running is replaced by waiting in one write. The 0xF8 case of OnSyncEvent looks for the wait
  // bit and does the real start when the counter reaches ss_StartClock.
  SetSyncFlags((Flags() & ~static_cast<DWORD>(SYNCF_CLOCK_RUNNING)) | SYNCF_CLOCK_WAIT);
  g_Sync.ss_ClockCounter = 0;
  char text[64];
  std::snprintf(text, sizeof text, "MC-Start %ld ms  ", static_cast<long>(g_Sync.ss_StartTime));
  Status(text, SK_SYNC1);
  DLLSetSyncParameters(0x10, rate, tempo, Format(), g_Sync.ss_StartClock, -1);
  SetPlaySpeed(1.0);
  g_Sync.ss_MaxDeviation = 1.0;
  PrepareSyncStart(start);
  return 1;
}

// Stops what a lost, stopped or jumping master had started.
void StopFollowing() {
  StopPlayback(2);
  StopRunningRecording();
}

}  // namespace

// Gives the sample at which the preload would end, limited to 0 through 0x7FFFFFFF so that the
// conversion to LONG cannot overflow. A start of 0 ms with 44100 frames at 44100 Hz and a margin
// of 1000 ms gives 88200.
LONG SyncPreloadQueryPosition(double startMs, double frames, double rate, double marginMs) {
  if (rate <= 0) rate = 44100.0;
  const double ms = startMs + frames * 1000.0 / rate + marginMs;
  const double samples = ms * 0.001 * rate;
  return samples < 0 ? 0 : samples > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(std::llround(samples));
}

void InitSynchronisation() {
  // Only these two options survive from the saved settings. The port bits are dropped, so nothing
  // counts as armed until a project's flags are selected.
  SetSyncFlags(Flags() & (SYNCF_CHASE_LOCK | SYNCF_HARDWARE_PITCH));
  g_Sync = SyncState{};
  g_Sync.ss_Carried16 = 96;
  g_Sync.ss_PreloadMs = 4000;
  g_Sync.ss_FollowGain = 100;
  // The clocks in the default preload of 4000 ms: 4000 / 2500 is 1.6, so tempo 120 gives 192
  // clocks. Both defaults must change together.
  g_Sync.ss_StartClock = static_cast<LONG>(ClockInTempo() * 1.6);
  g_Sync.ss_MaxDeviation = 1.0;
  g_Sync.ss_RateIndex = static_cast<SHORT>(SyncRateIndexOfFormat(Format()));
}

// The one place that writes the flag word. Flags() reads the copy in g_Settings, so writing only
// g_SyncOptionFlags would have no effect on this code.
void SetSyncFlags(DWORD flags) {
  g_Settings.SyncFlags = static_cast<LONG>(flags);
  g_SyncOptionFlags = flags;
}
DWORD GetSyncFlags() { return Flags(); }
bool IsSyncArmed() { return Has(SYNCF_MTC_IN | SYNCF_CLOCK_IN); }

bool GetSyncSpeedHold() { return gSpeedHold; }
void SetSyncSpeedHold(bool on) { gSpeedHold = on; }

void SelectSyncSettings(ProjektInfo* project, int force) {
  if (!project) return;
  // Selecting the current project again does nothing unless forced; otherwise it would overwrite
  // live values with those last stored.
  if (project == g_Sync.ss_Project && !force) return;
  ProjectFileState* fs = GetProjectFileState(project);
  if (!fs) return;
  const ProjectSyncRecord& r = fs->pf_Sync;
  const DWORD portBits = SYNCF_MTC_IN | SYNCF_CLOCK_IN | SYNCF_CLOCK_OUT | SYNCF_MTC_OUT | SYNCF_CARRIED;
  // Compared before the new flags are written: a changed port bit closes the ports now and reopens
  // them at the end, once tempo, format and offset are loaded. A change of the chase lock or
  // hardware pitch alone leaves the ports open.
  const bool reopen = ((static_cast<DWORD>(r.ps_Flags) ^ Flags()) & portBits) != 0;
  if (reopen) CloseMidiSync();
  SetSyncFlags(static_cast<DWORD>(r.ps_Flags));
  g_Sync.ss_ChasePosition = r.ps_Word688;
  g_Sync.ss_ChaseTarget = 0;
  g_Sync.ss_StartTime = 0;
  g_Settings.SyncSMPTEOffset = r.ps_SmpteOffset;
  g_Settings.SyncSMPTEOffsetCorrection = r.ps_Words704[0];
  g_Sync.ss_ClockCounter = r.ps_Words704[1];
  g_Sync.ss_Carried32 = r.ps_Words704[2];
  g_Sync.ss_PreloadMs = r.ps_Words704[3];
  g_Settings.SyncBPM = r.ps_Bpm;
  g_Sync.ss_Carried16 = r.ps_Short722;
  // A record without a format keeps the current one, so a zero never replaces it.
  if (r.ps_SmpteType) g_Settings.SyncSMPTEType = r.ps_SmpteType;
  g_Settings.SyncFX = r.ps_Fx;
  g_Settings.SyncFX2 = r.ps_Fx2;
  g_Sync.ss_StartSample = r.ps_Word744;
  g_Sync.ss_RateIndex = r.ps_Short748;
  g_Settings.SyncOutBPM = r.ps_OutBpm;
  g_Settings.SyncPreRollFrames = r.ps_PreRollFrames;
  g_Sync.ss_FollowGain = r.ps_Short754;
  g_Sync.ss_LastCodeTime = static_cast<DWORD>(r.ps_Word756);
  // The offset in samples at the project's rate: 500 ms at 44100 Hz gives 22050. It must be
  // computed again whenever the offset changes.
  g_Sync.ss_OffsetSamples = static_cast<LONGLONG>(Rate(project) * r.ps_SmpteOffset * 0.001);
  GlobalSmpteOffset() = r.ps_SmpteOffset;
  g_Sync.ss_Project = project;
  if (reopen) OpenMidiSync();
}

void ForgetSyncProject(const ProjektInfo* project) {
  // The pointer is only compared, not followed. Clearing it makes the next SelectSyncSettings load
  // again even if a new project gets the same address.
  if (project && g_Sync.ss_Project == project) g_Sync.ss_Project = nullptr;
}

// The counterpart of SelectSyncSettings: a value added to one must be added to the other. The
// pending ss_StartTime and ss_ChaseTarget are not stored, as selecting a project resets them.
void CopySyncSettingsToProject(ProjektInfo* project) {
  ProjectFileState* fs = GetProjectFileState(project);
  if (!fs) return;
  ProjectSyncRecord& r = fs->pf_Sync;
  r.ps_Flags = static_cast<LONG>(Flags());
  r.ps_Word688 = g_Sync.ss_ChasePosition;
  r.ps_SmpteOffset = g_Settings.SyncSMPTEOffset;
  r.ps_Words704[0] = g_Settings.SyncSMPTEOffsetCorrection;
  r.ps_Words704[1] = g_Sync.ss_ClockCounter;
  r.ps_Words704[2] = g_Sync.ss_Carried32;
  r.ps_Words704[3] = g_Sync.ss_PreloadMs;
  r.ps_Bpm = static_cast<SHORT>(g_Settings.SyncBPM);
  r.ps_Short722 = g_Sync.ss_Carried16;
  r.ps_SmpteType = g_Settings.SyncSMPTEType;
  r.ps_Fx = g_Settings.SyncFX;
  r.ps_Fx2 = g_Settings.SyncFX2;
  r.ps_Word744 = g_Sync.ss_StartSample;
  r.ps_Short748 = g_Sync.ss_RateIndex;
  r.ps_OutBpm = static_cast<SHORT>(g_Settings.SyncOutBPM);
  r.ps_PreRollFrames = static_cast<SHORT>(g_Settings.SyncPreRollFrames);
  r.ps_Short754 = g_Sync.ss_FollowGain;
  r.ps_Word756 = static_cast<LONG>(g_Sync.ss_LastCodeTime);
  r.ps_Word760 = 0;
}

// Opens what the flags ask for and skips ports that are already open. On failure it reports the
// device and returns 0; ports opened before that stay open and remembered, so CloseMidiSync still
// closes them.
int OpenMidiSync() {
  ProjektInfo* p = GetActiveProject();
  const double rate = Rate(p);
  const auto clockOut = static_cast<WORD>(g_Settings.SyncMidiOut), mtcOut = static_cast<WORD>(g_Settings.SyncSMPTEOut);
  const auto clockIn = static_cast<WORD>(g_Settings.SyncMidiIn), mtcIn = static_cast<WORD>(g_Settings.SyncSMPTEIn);
  auto startTimer = [] {
    // Stopped first because the other output may have started it already.
    DLLTimerStop();
    gTimerRunning = DLLTimerStart(0, 4) != 0;
  };
  // 1, 2. Clock and time-code output.
  if (Has(SYNCF_CLOCK_OUT) && !gClockOutOpen) {
    // The second argument is the output slot: 0 carries the clock and 1 the time code.
    // DLLMidiOutSend and DLLMidiOutClose use the same numbers.
    if (DLLMidiOutOpen(clockOut, 0, g_AudioOutUnits, g_AudioInUnits) != MMSYSERR_NOERROR) {
      ReportMidiDeviceBusy(clockOut);
      return 0;
    }
    gClockOutOpen = true;
    startTimer();
  }
  if (Has(SYNCF_MTC_OUT) && !gMtcOutOpen) {
    if (DLLMidiOutOpen(mtcOut, 1, g_AudioOutUnits, g_AudioInUnits) != MMSYSERR_NOERROR) {
      ReportMidiDeviceBusy(mtcOut);
      return 0;
    }
    gMtcOutOpen = true;
    startTimer();
  }
  // 3, 4. Clock and time-code input.
  auto openInput = [&](WORD device, LONG* opened) {
    if (*opened >= 0) return true;
    if (DLLMidiInOpen(device, GetMainFrameWindow(), 0x1, g_AudioOutUnits, g_AudioInUnits, &g_DeviceStateWord) !=
        MMSYSERR_NOERROR) {
      // The added bit makes ReportMidiDeviceBusy look up the name among the inputs; input and
      // output devices are numbered separately.
      ReportMidiDeviceBusy(device | kMidiInputDevice);
      return false;
    }
    *opened = device;
    DLLMidiInStart(device, 0, 0x1);
    return true;
  };
  if (Has(SYNCF_CLOCK_IN)) {
    if (!openInput(clockIn, &gClockInOpen)) return 0;
    // Set even if the port was open before, so a repeated call passes on changed values. The third
    // argument depends on the mode: the tempo for the clock, the offset in milliseconds for time
    // code.
    DLLSetSyncParameters(0x10, rate, ClockInTempo(), Format(), g_Sync.ss_StartClock, FollowGain());
  }
  if (Has(SYNCF_MTC_IN)) {
    if (!openInput(mtcIn, &gMtcInOpen)) return 0;
    DLLSetSyncParameters(0x20, rate, OffsetMs(), Format(), 0, FollowGain());
  }
  return 1;
}

void CloseMidiSync() {
  // The timer stops before the outputs close, so it cannot run on for a closed port.
  if (gTimerRunning) DLLTimerStop();
  gTimerRunning = false;
  if (gClockOutOpen) DLLMidiOutClose(0, 0);
  if (gMtcOutOpen) DLLMidiOutClose(0, 1);
  gClockOutOpen = gMtcOutOpen = false;
  for (LONG* in : {&gClockInOpen, &gMtcInOpen}) {
    if (*in < 0) continue;
    DLLMidiInStop(static_cast<UINT>(*in), 0x1);
    DLLMidiInClose(static_cast<UINT>(*in), 0x1, &g_DeviceStateWord);
    *in = -1;
  }
}

// Moves the wanted start to a position that the receiver can be told exactly, and returns that
// sample, which the caller must use instead of its own. With tell at 0 the range start still
// moves, but nothing is sent.
LONG PrepareSyncOutput(ProjektInfo* project, LONG samples, int tell) {
  if (IsViewMouseTracking()) {
    DLLSetSyncParameters(0, 44100, ClockOutTempo(), Format(), 0, 0);
    return samples;
  }
  if (!project) return samples;
  const double rate = Rate(project);
  const double fx = SpeedFactor();
  if (Has(SYNCF_MTC_OUT | SYNCF_TIMECODE_MODE_A | SYNCF_TIMECODE_MODE_B)) {
    // The offset is added before the trip through time code and taken off after it, because the
    // frame grid belongs to the time shown to the receiver, not to project time. The speed factor
    // is applied and undone in the same way.
    const double t = samples / rate * fx * 1000.0 + OffsetMs();
    const double onFrame = TimecodeToMs(MsToTimecode(t, Format()), Format());
    const LONG start = static_cast<LONG>(rate * (onFrame - OffsetMs()) * 0.001 / fx);
    MoveRangeStart(project, start);
    if (tell) {
      DWORD driver = 0;
      if (Has(SYNCF_MTC_OUT)) driver |= 0x4;
      if (Has(SYNCF_TIMECODE_MODE_A)) driver |= 0x800;
      if (Has(SYNCF_TIMECODE_MODE_B)) driver |= 0x1000;
      DLLSetSyncParameters(driver, rate, ClockOutTempo(), Format(), onFrame, FollowGain());
    }
    return start;
  }
  if (Has(SYNCF_CLOCK_OUT)) {
    const double tempo = ClockOutTempo();
    // A song position counts sixteenths, each 15000 / tempo ms. At tempo 120 and 44100 Hz, sample
    // 50000 lies at 1133.8 ms and gives 9, so playback starts at 1125 ms, which is sample 49612.
    const LONG s = static_cast<LONG>(samples * 1000.0 / rate * tempo / 15000.0);
    if (tell) {
      // The position travels as two 7-bit halves, low half first: 200 is 0x48 and 1, which packs
      // to 0x148F2.
      const DWORD spp = 0xF2u | (static_cast<DWORD>(s & 0x7F) << 8) | (static_cast<DWORD>((s >> 7) & 0x7F) << 16);
      DLLMidiOutSend(&spp, 0);
      DLLMidiOutSend(&spp, 0);
      // Start would send the receiver back to its beginning, so any position other than 0 needs
      // Continue, which keeps the song position just sent.
      const DWORD go = s != 0 ? 0xFB : 0xFA;
      DLLMidiOutSend(&go, 0);
    }
    const LONG start = static_cast<LONG>(static_cast<LONG>(s * 15000.0 / tempo * rate * 0.001) * fx);
    MoveRangeStart(project, start);
    if (tell) DLLSetSyncParameters(0x2, rate, tempo, Format(), 0, FollowGain());
    return start;
  }
  return samples;
}

void SendClockStop() {
  if (!Has(SYNCF_CLOCK_OUT)) return;
  const DWORD stop = 0xFC;
  DLLMidiOutSend(&stop, 0);
}

void SetSyncCursor(ProjektInfo* project, LONG samples) {
  if (!project || project->pi_Length <= 0) return;
  project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = samples;
  project->pi_SelectedRange = nullptr;
}

void PrepareSyncStart(LONG samples) {
  // A running playback is left as it is; only a stopped one is prepared.
  if (IsPlaying()) return;
  ProjektInfo* p = GetActiveProject();
  const bool withPlayback = (g_Settings.Flags & kRecordOnSync) != 0;
  // Without a project only the record window's take can start.
  if (!p || p->pi_Length <= 0) {
    if (!IsRecordWindowOpen()) return;
    if (PrepareWaitingTake()) DLLSendRWPStatus(0);
    return;
  }
  const bool vip = p->pi_Type == PROJECT_VIP;
  // 1. Play the range once.
  if (ProjectPlayWords* w = GetProjectPlayWords(p)) w->pw_PlayFlags = PF_ONCE;
  // 2. A VIP of its own grows so that ten minutes follow the start.
  if (vip && !(p->pi_Status & PS_STANDS_FOR_WAVE)) {
    // Needed because playback below is prepared only when the start lies before the project's end.
    // At 44100 Hz this adds 26460000 samples; the sum is 64-bit, and an end that does not fit a
    // LONG leaves the length unchanged.
    const LONGLONG end = static_cast<LONGLONG>(samples) + static_cast<LONGLONG>(Rate(p)) * 600;
    if (end >= p->pi_Length && end < 0x7FFFFFFF) p->pi_Length = static_cast<LONG>(end);
  }
  // 3.
  SetSyncCursor(p, samples);
  // 4. Playback (or a VIP recording) waits for the driver library's start.
  if ((!RecordArmed() || (RecordWaits() && withPlayback)) && samples < p->pi_Length) {
    if (vip && (g_Settings.Flags & kRecordModes) && !RecordWaits()) {
      SetPunchRecordState(GetPunchRecordState() == 3 ? 2 : 1);
      StartRecording(p, p->pi_Rate, 1, 1);
      SetPlaying(1);
      DLLSendRWPStatus(1);
    } else {
      SetPlaySpeed(1.0);
      // A failed preload also gives up the waiting take, because the return skips its preparation
      // below.
      if (!PreLoadPlay(p)) {
        StopPlayback(1);
        return;
      }
      SetPlaying(1);
      DLLSendRWPStatus(0);
    }
  }
  // 5. A take that waits for the master gets its units prepared.
  if (PrepareWaitingTake()) DLLSendRWPStatus(withPlayback ? 1 : 0);
}

LRESULT OnSyncEvent(WPARAM code, LPARAM parameter) {
  switch (code) {
    case 0xF8:
      if (Has(SYNCF_CLOCK_WAIT)) {
        // The counter is compared before it is increased, so the first clock after a Start is seen
        // as 0. The clock that matches starts the run and is not counted.
        if (g_Sync.ss_ClockCounter == g_Sync.ss_StartClock) {
          SetSyncFlags((Flags() & ~static_cast<DWORD>(SYNCF_CLOCK_WAIT)) | SYNCF_CLOCK_RUNNING);
          g_LastSyncStartTime = timeGetTime();
          SendLinkStart();
          Status("MIDI-Clock Start", SK_SYNC1);
          return 1;
        }
        if (g_Sync.ss_ClockCounter > g_Sync.ss_StartClock) {
          Clear(SYNCF_CLOCK_WAIT);
          Status("Not enough Preload-time!", SK_SYNC1);
        }
      }
      ++g_Sync.ss_ClockCounter;
      return 1;
    case 0xFA:
    case 0xFB:
      return ClockStart(static_cast<BYTE>(code));
    case 0xF2: {
      // The reverse of the packing in PrepareSyncOutput: 0x148F2 gives 72 + 1 * 128 = 200
      // sixteenths, which is 25000 ms at tempo 120. The value waits in ss_StartTime for a
      // following Continue.
      const LONG d1 = static_cast<LONG>((parameter >> 8) & 0x7F), d2 = static_cast<LONG>((parameter >> 16) & 0x7F);
      g_Sync.ss_StartTime = (d1 + d2 * 128) * 15000.0 / ClockInTempo();
      return 1;
    }
    case 0xFC:
      g_Sync.ss_ClockCounter = 0;
      g_Sync.ss_StartSample = 0;
      // A Stop from the master ends playback and recording only if the clock had armed or started
      // them; playback the user started without the clock goes on.
      if (Has(SYNCF_CLOCK_RUNNING | SYNCF_CLOCK_WAIT)) {
        Clear(SYNCF_CLOCK_RUNNING | SYNCF_CLOCK_WAIT);
        StopFollowing();
      }
      if (Has(SYNCF_CHASE_LOCK)) SetPlaySpeed(1.0);
      return 1;
    case 0:
      SpeedUpdate(parameter);
      return 1;
    case 1: {
      // A double that only the driver library's own memory may carry.
      const auto* value = reinterpret_cast<const double*>(parameter);
      if (!DLLIsSyncAddress(value, sizeof(double))) return 1;
      char text[64];
      std::snprintf(text, sizeof text, "BS: %g   ", *value);
      Status(text, SK_SYNC_STATE);
      return 1;
    }
    case 2: {
      char text[64];
      std::snprintf(text, sizeof text, "SMPTE: %ld   ", static_cast<long>(parameter));
      Status(text, SK_SYNC_STATE);
      return 1;
    }
    case 30:
    case 31:
      Shuttle(code, parameter);
      return 1;
    case 32:
      gSpeedHold = true;
      return 1;
    default:
      if (code >= 16 && code <= 29) HandleRemoteTransportCode(static_cast<LONG>(code));
      return 1;
  }
}

LRESULT OnTimecode(WPARAM format, LPARAM recordAddress) {
  // 1. Only a whole record of the driver library's ring.
  auto* record = reinterpret_cast<TimecodeRecord*>(recordAddress);
  if (!DLLIsSyncAddress(record, sizeof(TimecodeRecord)) || record->tr_Size != sizeof(TimecodeRecord)) return 0;
  const TimecodeRecord r = *record;
  // The slot goes back to the ring only after the copy is taken; from here on the driver library
  // may overwrite it, so only r may be read.
  record->tr_InUse = 0;
  const LONG fmt = static_cast<LONG>(format);
  // 2. The received position.
  const Timecode code{static_cast<BYTE>(r.tr_Code >> 24), static_cast<BYTE>(r.tr_Code >> 16),
                      static_cast<BYTE>(r.tr_Code >> 8), static_cast<WORD>(r.tr_Code & 0xFF)};
  const double t = TimecodeToMs(code, fmt);
  ProjektInfo* p = GetActiveProject();
  if (p) {
    char text[64];
    std::snprintf(text, sizeof text, "SMPTE %02ld:%02ld:%02ld:%02ld ", static_cast<long>(code.hours),
                  static_cast<long>(code.minutes), static_cast<long>(code.seconds), static_cast<long>(code.frames));
    Status(text, SK_SYNC1);
  }
  // 3, 4.
  if (!(g_Settings.Flags & kRecordOnSync) && RecordArmed() && !RecordWaits()) return 0;
  // MIDI time code has no separate rate for 29.97 non drop, so such a master arrives as 30. That
  // is why 30 is accepted with either of the two selected.
  if (fmt == SYNC_FORMAT_30 && Format() != SYNC_FORMAT_30 && Format() != SYNC_FORMAT_2997) {
    Status("Wrong SMPTE-Format!", SK_SYNC1);
    return 0;
  }
  // 5.
  g_Sync.ss_PreviousEventTime = g_Sync.ss_EventTime;
  g_Sync.ss_EventTime = r.tr_EventTime;
  g_Sync.ss_LastCodeTime = timeGetTime();
  // 6, 7. The pending start.
  if (Has(SYNCF_TIMECODE_WAIT) && g_Sync.ss_ChaseTarget) {
    const Timecode tc{static_cast<BYTE>(g_Sync.ss_ChaseTarget >> 24), static_cast<BYTE>(g_Sync.ss_ChaseTarget >> 16),
                      static_cast<BYTE>(g_Sync.ss_ChaseTarget >> 8), static_cast<WORD>(g_Sync.ss_ChaseTarget & 0xFF)};
    const double target = TimecodeToMs(tc, Format());
    const double frameMs = 1000.0 / std::max(1, TimecodeFramesPerSecond(Format()));
    // The code may come up to two frames late: at 25 fps the window runs from 0.5 ms before the
    // target to 80.5 ms after it. The target stays set after the start, which keeps the
    // steady-code step from arming a second one.
    if (t >= target - 0.5 && t <= target + 2 * frameMs + 0.5) {
      SetSyncFlags((Flags() & ~static_cast<DWORD>(SYNCF_TIMECODE_WAIT)) | SYNCF_TIMECODE_RUNNING);
      g_LastSyncStartTime = timeGetTime();
      SendLinkStart();
      Status("SMPTE started", SK_SYNC1);
      return 0;
    }
    // The missed target also stays set, so no new start is armed until a jump or a lost signal
    // clears it.
    if (t > target + 2 * frameMs + 0.5) {
      Clear(SYNCF_TIMECODE_WAIT);
      Status("Not enough Preload Time!", SK_SYNC1);
      g_Sync.ss_SteadyCount = 0;
      return 0;
    }
  }
  // 8. A jump.
  const double previous = g_Sync.ss_ChasePosition;
  // Equal codes pass; a step back or a step forward longer than the preload is a jump. With a
  // preload of 4000 ms and a last code at 10000 ms, 14000 still passes. A previous position of 0
  // means there is nothing to compare with.
  if (previous > 0 && (t < previous || t > previous + g_Sync.ss_PreloadMs)) {
    StopFollowing();
    Clear(SYNCF_TIMECODE_RUNNING | SYNCF_TIMECODE_WAIT);
    g_Sync.ss_ChasePosition = 0;
    g_Sync.ss_ChaseTarget = 0;
    Status("SMPTE jumped", SK_SYNC1);
    g_Sync.ss_SteadyCount = 0;
    return 0;
  }
  // 9. Steady codes.
  g_Sync.ss_ChasePosition = static_cast<LONG>(t);
  // With a preroll of 10 the first nine codes end here, and the tenth may arm a start.
  if (++g_Sync.ss_SteadyCount < g_Settings.SyncPreRollFrames) return 0;
  if (g_Sync.ss_ChaseTarget) return 1;
  if (previous <= 0) return 1;
  const double codeStep = t - previous;
  const double eventStep = static_cast<double>(static_cast<LONG>(g_Sync.ss_EventTime - g_Sync.ss_PreviousEventTime));
  // Code time and arrival time must advance at similar rates. Steps of 80 and 75 ms pass, as 5 is
  // less than 75; steps of 80 and 40 ms do not. A repeated code, with a step of 0, never passes.
  if (std::fabs(codeStep - eventStep) >= std::min(codeStep, eventStep)) return 1;
  // Without a project only a take of the record window can wait.
  if (!p && !RecordWaits()) return 1;
  // 10. The preload, in whole seconds.
  const double rate = Rate(p);
  const Preload pre = EstimatePreload(p, t, 2000.0);
  // A raw preload of 1500 ms becomes 1000 + 2000 = 3000 ms. Rounding down here and dropping the
  // frames below each cost less than a second, so the 2000 ms margin covers both.
  const double preloadMs =
      std::floor((pre.frames * 1000.0 / rate + (pre.extraMs > 0 ? pre.extraMs : 0.0)) / 1000.0) * 1000.0 + 2000.0;
  g_Sync.ss_PreloadMs = static_cast<LONG>(preloadMs);
  // 11. The start falls on a second.
  Timecode at = MsToTimecode(t + preloadMs, Format());
  // In drop-frame code, frames 0 and 1 are missing at the start of most minutes, so a frame number
  // forced to 0 could name a code that never arrives.
  if (Format() != SYNC_FORMAT_2997_DROP) at.frames = 0;
  double startTime = TimecodeToMs(at, Format());
  g_Sync.ss_ChaseTarget = (static_cast<DWORD>(at.hours) << 24) | (static_cast<DWORD>(at.minutes) << 16) |
                          (static_cast<DWORD>(at.seconds) << 8) | (at.frames & 0xFF);
  // 12. Refused beyond the end of a wave project.
  LONG start = static_cast<LONG>((startTime - OffsetMs()) * 0.001 * rate);
  const bool waveLike = p && (p->pi_Type == PROJECT_WAVE || (p->pi_Status & PS_STANDS_FOR_WAVE));
  // A VIP of its own is not refused, because PrepareSyncStart makes it longer.
  if (!RecordWaits() && waveLike && start > p->pi_Length) {
    g_Sync.ss_ChaseTarget = 0;
    return 0;
  }
  if (start < 0) {
    start = 0;
    startTime = OffsetMs();
  }
  g_Sync.ss_StartTime = startTime;
  // 13. Armed.
  Set(SYNCF_TIMECODE_WAIT);
  start = static_cast<LONG>(start * SpeedFactor());
  g_Sync.ss_StartSample = start;
  DLLSetSyncParameters(0x20, rate, OffsetMs(), Format(), startTime - OffsetMs(), -1);
  SetPlaySpeed(1.0);
  // The start is only prepared here; a later call sees the wait bit and the target and starts it.
  PrepareSyncStart(start);
  return 1;
}

LRESULT OnTimecodeLost(WPARAM, LPARAM) {
  StopFollowing();
  if (Has(SYNCF_CHASE_LOCK)) SetPlaySpeed(1.0);
  Clear(SYNCF_TIMECODE_RUNNING | SYNCF_TIMECODE_WAIT);
  // With the position at 0, the next code cannot count as a jump, and the cleared count makes the
  // master pass the whole preroll again.
  g_Sync.ss_ChasePosition = 0;
  g_Sync.ss_ChaseTarget = 0;
  Status("SMPTE stopped", SK_SYNC1);
  g_Sync.ss_SteadyCount = 0;
  return 1;
}

LRESULT OnFreeSyncBlock(WPARAM, LPARAM block) {
  // A handle taken from a message must be confirmed before it is freed, since freeing a foreign
  // one could destroy memory still in use.
  auto h = reinterpret_cast<HGLOBAL>(block);
  // Only a block the driver library handed over; anything else is left alone.
  if (!DLLReleaseSyncBlock(h)) return 0;
  GlobalUnlock(h);
  GlobalFree(h);
  return 1;
}

int ReportMidiDeviceBusy(DWORD device) {
  const UINT_PTR d = device & ~kMidiInputDevice;
  std::string name;
  if (device & kMidiInputDevice) {
    MIDIINCAPS caps{};
    // If the query fails the name stays empty and the message is still shown, so the user learns
    // of the failure in any case.
    if (midiInGetDevCaps(d, &caps, sizeof caps) == MMSYSERR_NOERROR) name = caps.szPname;
  } else {
    MIDIOUTCAPS caps{};
    if (midiOutGetDevCaps(d, &caps, sizeof caps) == MMSYSERR_NOERROR) name = caps.szPname;
  }
  char text[256];
  std::snprintf(text, sizeof text, LoadResString(kCannotOpenMidiText, static_cast<const char*>(nullptr)), name.c_str());
  return MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
}
