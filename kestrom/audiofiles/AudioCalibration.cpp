/*
 * Sets the sample rate on the devices and the engine and, when the engine then asks for a
 * measurement, stays in a polling loop until the real rate is known or the attempt is given up.
 * CalibrateForRate decides whether anything changed and readies the devices, RunAudioCalibration
 * changes the rate and measures, and ApplySongRate enters the same path with the song's rate. The
 * shared calibration state steers the loop: it runs while the state is non-zero, and
 * AbandonMeasurement zeroes it.
 */
#include "kestrom/audiofiles/AudioCalibration.h"

#include <cstdio>
#include <cstdlib>

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "kestrom/audio/AudioClockTick.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/AudioTransport.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/audio/StandbyFiles.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/SongBlock.h"

namespace {
int gCalibratedKind = -1;

// A key or a button pressed in the window's queue.
bool UserPressed() {
  // Both scans empty their message range even after a hit, so no stale key or click is left to
  // raise the abort question again on the next pass.
  MSG msg{};
  bool pressed = false;
  while (PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) pressed = true;
  while (PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) pressed = true;
  while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&msg);
  return pressed;
}

// Stops a measurement the user gave up: the rate stays nominal.
void AbandonMeasurement() {
  Calibration().state = 0;
  CalibratedSampleRate() = AudioSampleRate();
  EngineClockRatio() = 0xFFFFFF;
}
}  // namespace

int& CalibratedDeviceKind() { return gCalibratedKind; }

void RunAudioCalibration(bool manual, int32_t rate) {
  if (rate == 0) rate = 44100;
  // A result of 0 counts as a refusal. The fallback rate is tried once, and if that is refused too
  // the function leaves before the remembered device kind changes.
  if (SetAllSampleRates(rate) == 0) {
    rate = 44100;
    if (SetAllSampleRates(rate) == 0) return;
  }
  gCalibratedKind = FirstActiveKind();
  SetAudioRate(rate, manual);
  if (Calibration().state != 0) {
    // The device clock runs only while the devices stream.
    const bool started = StreamingDeviceMask() == 0;
    // Remembers who started the stream: only devices started here are stopped after the loop,
    // while a stream that was already running goes on.
    if (started) {
      StartAudioDevices(true);
      StartAudioStreaming();
    }
    StartAudioClockTick();
    OpenProgressWindow();
    // A measurement whose ticks stop coming (no timer) is given up rather
    // than waited for without end.
    int32_t lastElapsed = -1;
    uint32_t stalledSince = GetTickCount();
    while (Calibration().state != 0) {
      int32_t total = 0;
      const int32_t elapsed = CalibrationProgress(&total);
      SetProgressValues(elapsed, total, "Calibrating Quarn Kestrom 7", "to your System ...", false);
      char deviation[32];
      std::snprintf(deviation, sizeof deviation, "%d", CalibratedSampleRate() - AudioSampleRate());
      SetProgressText(deviation);
      AudioPeriodicStep(0);
      if (elapsed != lastElapsed) {
        lastElapsed = elapsed;
        // Each advance restarts the three-second limit. The unsigned subtraction stays right when
        // the tick counter wraps: from 0xFFFFFF00 to 0x00000100 gives 512 ms.
        stalledSince = GetTickCount();
      } else if (GetTickCount() - stalledSince > 3000) {
        AbandonMeasurement();
        break;
      }
      if (UserPressed()) {
        const char* ask = manual ? "[1][Abort Calibration?][Continue|Abort]"
                                 : "[1][Abort Calibration?|This function will be done|only once. It is better|"
                                   "to complete this!][Continue|Abort]";
        if (AlertBox(1, ask) == 2) {
          AbandonMeasurement();
          break;
        }
      }
      Sleep(16);
    }
    if (started) {
      StopAudioStreaming();
      StopAudioDevices();
    }
    CloseProgressWindow(0);
    // The tick goes on only where it is the sequencer's clock.
    if (!EngineTickClock()) StopAudioClockTick();
  }
  // The sequencer's clock follows the rate now in force.
  ConfigureEngineClock();
}

void CalibrateForRate(bool manual, bool keepStandby, int32_t rate) {
  const int32_t magnitude = std::abs(rate);
  // The device kind counts as well as the rate, because a measured rate belongs to the hardware it
  // was measured on.
  const bool differs = manual || magnitude != AudioSampleRate() || gCalibratedKind != FirstActiveKind();
  if (!differs) {
    if (keepStandby && !RecordingFilesActive()) DeleteStandbyFiles(false, 0);
    return;
  }
  MarkAudioPlayList();
  const uint32_t running = RunningDeviceMask();
  if (StreamingDeviceMask() == 0 && running != 0) {
    StopAudioDevices();
    StartAudioDevices(true);
  }
  RunAudioCalibration(manual, magnitude);
  if (!manual) {
    // Streaming is held while the standby files are replaced, and the saved state then puts it
    // back as it was. A manual run skips this whole step.
    const uint32_t state = SuspendAudioStreaming();
    if (!keepStandby && !RecordingFilesActive()) {
      DeleteStandbyFiles(false, 0);
      BusyBegin();
      CreateStandbyFiles(true);
      BusyEnd();
    }
    RestoreAudioStreaming(state);
  }
}

void ApplySongRate() {
  if (!CurrentSong()) return;
  CalibrateForRate(false, true, SongRate());
}

void InstallCalibrationServices() {
  CalibrationHooks& h = CalibrationServices();
  // The hooks capture nothing and look their values up at each call, so a later change of device
  // or preferences is seen without installing them again.
  h.clockSourceIndex = [] { return static_cast<int>(PrefsBlock()[kPrefsAsioBlock + 1]); };
  h.activeDevices = [] { return FirstActiveKind() >= 0 ? 1 : 0; };
  h.devicesStreaming = [] { return StreamingDeviceMask() != 0; };
  h.devicePosition = [] { return GetAudioPosition(-1); };
  h.markPrefsChanged = [] {
    if (AudioDeviceServices().markPrefsChanged) AudioDeviceServices().markPrefsChanged();
  };
}
