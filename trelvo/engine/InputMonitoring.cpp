/*
 * Holds the armed tracks' wave-in units open outside a take and passes their input to the track
 * meters and the mix. Opening follows a fixed order: stop and close the units, open them, assign
 * the track slots, prepare the monitoring buffers, start. Two flags, gOpened and gMonitoring,
 * together say that monitoring is open, and a runtime bit marks a failed opening for the periodic
 * retry. PushMonitorInput appends device data to one ring per unit under the list lock, and
 * ReadMonitorInput takes it out again for the render.
 */
#include "trelvo/engine/InputMonitoring.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/kernel/Time.h"
#include "host/mm/Timer.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/TrackMeters.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Set once the units have started, whereas gOpened is raised before they are opened;
// IsMonitoringOpen needs both, so an opening in progress does not count as open.
int gMonitoring = 0;  // monitoring buffers circulate
int gOpened = 0;      // the open units belong to monitoring
DWORD gLastAttempt = 0;
bool gAttempted = false;

constexpr DWORD kFlags3Monitor = 0x2;
constexpr DWORD kLiveInputFlag = 0x8;  // option word: live input through the mix

bool AppliesTo(const ProjektInfo* vip) {
  return vip && vip->pi_Type == PROJECT_VIP && !(vip->pi_Status & PS_STANDS_FOR_WAVE);
}

DWORD Runtime() { return GetRecordRuntimeFlags(); }
void SetRuntimeBit(DWORD bit, bool on) {
  const DWORD flags = Runtime();
  SetRecordRuntimeFlags(on ? (flags | bit) : (flags & ~bit));
}

bool AnyArmed(ProjektInfo* vip) {
  LONG n = 0;
  return CountArmedTracks(vip, &n) && n > 0;
}

// Waits (bounded) while the driver library closes devices; the first round
// notes the wait in the crash log.
void WaitForDevices(const char* note) {
  // Each round handles one message and sleeps 1 ms; a busy bit that never clears ends the wait
  // after 1000 rounds.
  for (int round = 0; round < kMonitorWaitRounds && (g_DeviceStateWord & kDeviceBusyMask); ++round) {
    if (round == 0) WriteCrashLog(note, 1);
    PumpOneMessage();
    Sleep(1);
  }
}

void ResetMeters(ProjektInfo* vip) { ResetTrackMeters(vip, 1, 0, 0); }

// The input FIFO of each unit: interleaved stereo frames, written by the
// main thread and read by the render under the list lock; each side of a
// device has its own read position.
struct InputFifo {
  std::vector<SHORT> frames;
  // Frame counts since the last clear. They do not wrap at the FIFO size, so written - read is
  // what a side still has to fetch, and count % 65536 is the place in the ring.
  LONGLONG written = 0;
  LONGLONG read[2] = {0, 0};
};
InputFifo gFifos[kRecordUnitCount];

// Step 6 of the opening: the units of the armed tracks with monitoring buffers.
bool OpenUnits(ProjektInfo* vip, LONG rate) {
  StopUnits(vip);
  CloseAllUnits();
  if (!OpenUnitsForArmedTracks(vip, GetMainFrameWindow(), rate, kMonitorFrames, kMonitorBuffers, 0,
                               OPEN_FOR_MONITOR))
    return false;
  // Slots are assigned before the start, so that the first buffer's peaks already find their
  // tracks.
  AssignMonitorSlots(vip);
  if (!PrepareUnits(vip, RB_MONITOR)) return false;
  StartUnits(vip, 0);
  gMonitoring = 1;
  SetRuntimeBit(RR_MONITOR_FAILED, false);
  return true;
}

}  // namespace

bool IsMonitoringSwitchedOn() { return (Runtime() & RR_MONITORING) != 0; }

// Changes the runtime bit and the stored setting together; it opens or closes no device.
void SwitchMonitoring(bool on) {
  SetRuntimeBit(RR_MONITORING, on);
  g_Settings.Flags3 = on ? (g_Settings.Flags3 | kFlags3Monitor) : (g_Settings.Flags3 & ~kFlags3Monitor);
}

int IsMonitoringFlagSet() { return gMonitoring; }

void SetWindowMonitoring(bool on) { gMonitoring = gOpened = on ? 1 : 0; }

int IsMonitoringOpen() { return gOpened && gMonitoring ? 1 : 0; }

void AssignMonitorSlots(ProjektInfo* vip) {
  if (!vip) return;
  LONG index = 0;
  // The index counts unarmed tracks too, because SetTrackInputPeaks hands it to GetVipTrack.
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t), ++index) {
    if (!(t->si_TrackFlags & TF_ARMED)) continue;
    AudioInUnit* unit = GetAudioInUnit(static_cast<int>(std::clamp<LONG>(t->si_RecDevice, 0, kRecordUnitCount - 1)));
    const int slot = t->si_RecInput == REC_INPUT_RIGHT ? 1 : 0;
    unit->ru_Used[slot] = 1;
    unit->ru_TrackIndex[slot] = index;
    t->si_InputPeak[0] = t->si_InputPeak[1] = 0;
  }
}

int OpenInputMonitoring(ProjektInfo* vip, LONG rate) {
  if (!AppliesTo(vip)) return vip ? vip->pi_Type : 0;
  if (IsRecordUnitClosing() || (Runtime() & RR_STARTING)) return 0;
  ResetMeters(vip);
  // Noted before the check for armed tracks, so an attempt without any also starts the 5000 ms
  // until the next retry.
  gLastAttempt = timeGetTime();
  gAttempted = true;
  if (!AnyArmed(vip)) return 0;
  if (IsMonitoringOpen() || IsRecordFlagSet() || IsPlaying()) return IsMonitoringOpen();
  gOpened = 1;
  WaitForDevices("Must wait for opening Input Monitoring Devices");
  if (OpenUnits(vip, rate)) return 1;
  // Units opened before the failing one are closed again, and the failed bit lets
  // RetryInputMonitoring try later.
  StopUnits(vip);
  CloseAllUnits();
  gMonitoring = 0;
  SetRuntimeBit(RR_MONITOR_FAILED, true);
  ResetMeters(vip);
  gOpened = 0;
  return 0;
}

int CloseInputMonitoring(ProjektInfo* vip) {
  if (!AppliesTo(vip) || IsRecordUnitClosing()) return 0;
  // Cleared, so that RetryInputMonitoring does not reopen what was closed here.
  SetRuntimeBit(RR_MONITOR_FAILED, false);
  // Units that monitoring did not open, such as those of a take, stay untouched.
  if (gOpened) {
    gOpened = 0;
    gMonitoring = 0;
    StopUnits(vip);
    CloseAllUnits();
    WaitForDevices("Must wait for closing Input Monitoring Devices");
  }
  gMonitoring = 0;
  ResetMeters(vip);
  return 1;
}

void RestartInputMonitoring(ProjektInfo* vip) {
  if (!AppliesTo(vip) || IsRecordUnitClosing() || !IsMonitoringSwitchedOn()) return;
  if (IsPlaying() || IsRecordFlagSet()) return;
  if (!AnyArmed(vip)) {
    CloseInputMonitoring(vip);
    return;
  }
  gMonitoring = 0;
  gOpened = 1;
  StopUnits(vip);
  CloseAllUnits();
  if (!OpenUnits(vip, vip->pi_Rate)) {
    StopUnits(vip);
    CloseAllUnits();
    gMonitoring = 0;
    SetRuntimeBit(RR_MONITOR_FAILED, true);
  }
}

void RetryInputMonitoring(ProjektInfo* vip, DWORD now) {
  if (!AppliesTo(vip) || !IsMonitoringSwitchedOn() || !(Runtime() & RR_MONITOR_FAILED)) return;
  if (IsMonitoringOpen() || IsPlaying() || IsRecordFlagSet() || IsAnyUnitOpen()) return;
  // The unsigned difference survives the wrap of the tick counter: 0x100 - 0xFFFFFF00 is 0x200,
  // that is 512 ms.
  if (gAttempted && now - gLastAttempt < kMonitorRetryMs) return;
  OpenInputMonitoring(vip, vip->pi_Rate);
}

void SetTrackInputPeaks(AudioInUnit* unit, LONG left, LONG right) {
  ProjektInfo* vip = unit ? unit->ru_Vip : nullptr;
  if (!vip || vip->pi_Type != PROJECT_VIP) return;
  for (int slot = 0; slot < 2; ++slot) {
    if (!unit->ru_Used[slot]) continue;
    SampleInfo* t = GetVipTrack(vip, unit->ru_TrackIndex[slot]);
    if (!t) continue;
    LONG l = 0, r = 0;
    if (slot == 1) {
      if (t->si_RecInput == REC_INPUT_RIGHT) l = r = right;
    } else if (t->si_RecInput == REC_INPUT_STEREO) {
      l = left;
      r = right;
    } else if (t->si_RecInput == REC_INPUT_LEFT) {
      l = r = left;
    } else {
      // Mono shows the louder side on both meters: 1000 and 3000 give 3000 twice.
      l = r = std::max(left, right);
    }
    t->si_InputPeak[0] = l;
    t->si_InputPeak[1] = r;
  }
  FeedRecordingMeters(vip);
}

void PushMonitorInput(AudioInUnit* unit, const BYTE* data, LONG bytes) {
  if (!unit || !data || bytes <= 0 || unit->ru_InFormat != 0) return;
  const LONG i = unit->ru_Index;
  if (i < 0 || i >= kRecordUnitCount) return;
  const LONG channels = unit->ru_DevChannels > 1 ? 2 : 1;
  // An incomplete frame at the end is dropped: 1026 bytes of stereo give 256 frames.
  const LONG count = bytes / (2 * channels);
  const SHORT* in = reinterpret_cast<const SHORT*>(data);
  CListLock lock;
  if (!lock.IsHeld()) return;
  InputFifo& f = gFifos[i];
  if (f.frames.empty()) f.frames.assign(static_cast<size_t>(kMonitorFifoFrames) * 2, 0);
  for (LONG n = 0; n < count; ++n) {
    const size_t at = static_cast<size_t>((f.written + n) % kMonitorFifoFrames) * 2;
    f.frames[at] = in[n * channels];
    // For a mono device both indexes are equal, so its sample goes to both sides.
    f.frames[at + 1] = in[n * channels + channels - 1];
  }
  // With written at 70000, a read position still at 0 moves up to 4464, the oldest frame the ring
  // holds.
  f.written += count;
  // A reader that fell behind by more than the FIFO skips what was overwritten.
  for (LONGLONG& r : f.read) r = std::max(r, f.written - kMonitorFifoFrames);
}

bool TrackPlaysInput(const SampleInfo* track) {
  // While a take runs only the live input feeds the FIFO.
  const bool liveTake = IsRecordFlagSet() && (g_Settings.Flags & kLiveInputFlag);
  return track && (g_EngineFlags & ENGINE_INPUT_MONITOR) && (track->si_TrackFlags & TF_ARMED) &&
         (IsMonitoringOpen() || liveTake);
}

LONG ReadMonitorInput(const SampleInfo* track, SHORT* out, LONG frames) {
  if (!out || frames <= 0) return 0;
  // Cleared first, so that an early return or a short FIFO leaves silence in the rest.
  std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(SHORT));
  if (!track) return 0;
  const LONG i = std::clamp<LONG>(track->si_RecDevice, 0, kRecordUnitCount - 1);
  const int side = track->si_RecInput == REC_INPUT_RIGHT ? 1 : 0;
  CListLock lock;
  if (!lock.IsHeld()) return 0;
  InputFifo& f = gFifos[i];
  if (f.frames.empty()) return 0;
  LONGLONG& r = f.read[side];
  // A read position never passes written, so n is 0 or more.
  const LONG n = static_cast<LONG>(std::min<LONGLONG>(frames, f.written - r));
  for (LONG k = 0; k < n; ++k) {
    const size_t at = static_cast<size_t>((r + k) % kMonitorFifoFrames) * 2;
    const SHORT left = f.frames[at], right = f.frames[at + 1];
    switch (track->si_RecInput) {
      case REC_INPUT_LEFT: out[2 * k] = out[2 * k + 1] = left; break;
      case REC_INPUT_RIGHT: out[2 * k] = out[2 * k + 1] = right; break;
      case REC_INPUT_MONO: out[2 * k] = out[2 * k + 1] = static_cast<SHORT>((left + right) / 2); break;
      default:
        out[2 * k] = left;
        out[2 * k + 1] = right;
    }
  }
  r += n;
  return n;
}

void ClearMonitorInput() {
  CListLock lock;
  for (InputFifo& f : gFifos) {
    // The old samples stay in the ring, but equal counts put them out of reach.
    f.written = 0;
    f.read[0] = f.read[1] = 0;
  }
}

void RouteInputsThroughMix(bool on) {
  if (on)
    g_EngineFlags |= ENGINE_INPUT_MONITOR;
  else
    g_EngineFlags &= ~static_cast<DWORD>(ENGINE_INPUT_MONITOR);
}
