// Input monitoring: while nothing records, the wave-in devices of the armed
// tracks of a virtual project stay open with small buffers, so that the
// track meters show the input level before a take. The same record units
// are used with monitoring buffers (kind 1) that are measured and given
// back, never written. Monitoring closes before a take starts and opens
// again after it; when it cannot be opened the main frame retries it.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct AudioInUnit;
struct SampleInfo;

constexpr LONG kMonitorFrames = 4096;
constexpr LONG kMonitorBuffers = 2;
constexpr DWORD kMonitorRetryMs = 5000;
constexpr int kMonitorWaitRounds = 1000;
// The device-state bits of closes in progress.
constexpr DWORD kDeviceBusyMask = 0x1e;

// Nonzero when monitoring runs (or, for a project it does not apply to,
// the project's kind).
int OpenInputMonitoring(ProjektInfo* vip, LONG rate);
int CloseInputMonitoring(ProjektInfo* vip);
void RestartInputMonitoring(ProjektInfo* vip);
int IsMonitoringOpen();
void AssignMonitorSlots(ProjektInfo* vip);
// The main frame's periodic retry of a monitoring that could not open (and
// the reopening after playback): with `now` in milliseconds.
void RetryInputMonitoring(ProjektInfo* vip, DWORD now);
// Hands a unit's peaks to the armed tracks it feeds and redraws their meters.
void SetTrackInputPeaks(AudioInUnit* unit, LONG left, LONG right);
// Whether monitoring is switched on (the runtime bit; "Flags3" bit 0x2 at start).
bool IsMonitoringSwitchedOn();
// The monitoring flag (monitoring buffers circulate), and the record
// window's own monitoring of unit 0 setting it.
int IsMonitoringFlagSet();
void SetWindowMonitoring(bool on);
void SwitchMonitoring(bool on);

// The monitored input through the mix: while monitoring runs (or the live
// input mode records), every input buffer is appended to its unit's input
// FIFO on the main thread, and the render of an armed track takes its
// input from there in place of its objects. Engine flag 0x8 switches the
// monitored input into the mix.
constexpr LONG kMonitorFifoFrames = 65536;
void PushMonitorInput(AudioInUnit* unit, const BYTE* data, LONG bytes);
// Whether the render plays the track's input (an armed track while input
// monitoring goes into the mix).
bool TrackPlaysInput(const SampleInfo* track);
// Up to `frames` stereo 16-bit frames of the track's input (its side of the
// device); what is not there yet is silence. Returns the frames that came
// from the input.
LONG ReadMonitorInput(const SampleInfo* track, SHORT* out, LONG frames);
void ClearMonitorInput();
// The live input mode ("Flags" bit 0x8) switches engine flag 0x8 with it.
void RouteInputsThroughMix(bool on);
