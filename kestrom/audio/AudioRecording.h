// Audio recording on the transport's side: the recording set-up from the
// record start (punch range, pre-roll, the recording files started), the
// end of a recording (the takes finished and placed on their tracks).
#pragma once

#include <cstdint>

// The pre-roll in samples: 10 seconds with autopunch, else 10 ms.
int32_t PrerollSamples(bool autopunch, int32_t rate);

// The recording range of a set-up from song position a (where the samples
// count from), the start b and the song's cycle and punch settings.
struct PunchSetup {
  bool cycleRecording = false;
  int32_t preroll = 0;
  int32_t start = 0;   // samples (base + samples from a)
  int32_t end = 0;
  int32_t offset = 0;  // samples from a to b when b lies at or after the punch-in
  int32_t startPosition = 0;  // the song position the takes are placed at
  bool valid = false;
};
PunchSetup ComputePunch(int32_t a, int32_t b, int32_t base);

// 1 when recording was set up from playback at song position `playFrom`
// for a record start at `recordFrom`; without an armed channel "No Audio
// Track is enabled for recording." and 0.
int StartAudioRecording(int32_t playFrom, int32_t recordFrom);
// The takes kept.
int StopAudioRecording(int mode);
const PunchSetup& CurrentPunch();

// The passes of a cycle recording (cycle on, autopunch off).
struct CycleTakes {
  bool on = false;
  int32_t passStart = 0;  // file frame the running pass starts at
  int32_t nextWrap = 0;   // device samples of the next wrap
  int32_t length = 0;     // the cycle in samples
  int32_t left = 0;       // the left locator: where later passes are placed
  int passes = 0;         // passes placed while recording
};
const CycleTakes& CurrentCycleTakes();
// Starts counting the passes of a recording set up from song position
// `playFrom` (StartAudioRecording does).
void BeginCycleTakes(int32_t playFrom);
// Waits (at most 60 ticks) until the playing song passed the left locator
// + 3840 before the right one: the sequencer has wrapped too.
void WaitCycleWrap();
// While recording, from the periodic step: ends the recording once the
// device passed the punch end (and the pre-roll after it); in a cycle
// recording places each pass that a wrap ended while the files record on.
// The samples left to the punch end, 0 when the recording ended.
int32_t PunchCheck();
// Whether every armed channel's record path is usable.
bool ArmedChannelsHavePaths();
