// The measurement of the audio hardware's real sample rate, shown in the
// progress window, and the rate change of a song that may need one.
#pragma once

#include <cstdint>

// Sets `rate` (the default 44100 when 0) on the devices and the engine and,
// when the engine asks for it, measures the real rate while the progress
// window shows how far it got. A key or a click asks whether to abort.
void RunAudioCalibration(bool manual, int32_t rate);
// Applies `rate` when it, the device or `manual` asks for it; the standby
// recording files are made again unless `keepStandby`.
void CalibrateForRate(bool manual, bool keepStandby, int32_t rate);
// The device kind the rate was last set for (-1 before any).
int& CalibratedDeviceKind();
// The current song's rate applied to the devices (after a song load and
// after the drivers launch).
void ApplySongRate();

// What the measurement asks of the devices and the preferences.
void InstallCalibrationServices();
