// Record set-up: arming and starting MIDI recording into the song's record
// folder and track with its pre-roll, the engine's side of recording (the
// received events inside the record range appended to the song's record
// object, note lengths closed by their note-offs), stopping a take into a
// recording sequence launched on the record track, and the locators.
// User-interface thread, except AppendRecordEvent (engine thread).
#pragma once

#include <cstdint>

// Song fields of the record range (the thru object records events inside).
namespace RecordField {
enum : int {
  RangeStart = 114,
  RangeEnd = 118,
  DropIn = 266,
  DropOut = 270,
  ReplaceMode = 235,  // a take replaces what its track held in its range
  RecordOptions = 309,
  CycleRecordPass = 626,
};
}  // namespace RecordField

constexpr int32_t kRecordRangeEnd = 0x7DD40000;

// 1 armed, 0 not ("[1][No Recording Track|specified][Cancel]").
int ArmRecording();
// Arms and starts playback from the record start with the pre-roll; from
// the toggle (argument 1) recording starts where the song plays.
int StartRecording(int fromToggle);
// Ends the take: the record flag clears, open notes end at the stop
// position and the take becomes a sequence launched on the record track.
void StopRecording(int argument);
// Cycle recording: when the engine ended a pass, the pass becomes a take
// ("#" and the pass number) and recording goes on (the engine poll calls
// it). The record options' merge modes (bits 0 and 4) keep one take.
void ServiceCycleRecording();
// While recording: stop recording, else arm at the song position.
int RecordToggle(int flags);
int TransportRecord(int flags);
int TransportRecordToggle(int flags);
// The record range: empty while not recording, from the song start on
// while recording.
void UpdateLocators();
// Starts playback at a position less the song's pre-roll.
void StartWithPreroll(int32_t position);
// Where playback starts for a record start: the pre-roll before it, on the
// bar (or beat) grid.
int32_t PrerollStart(int32_t position);
// The pre-roll setting: 0 none, 1..6 bars of 4/4, 7 and more
// (setting x 15 - 75) x 16384 positions; and the positions it gives.
int& PrerollSetting();
int32_t PrerollPositions(int setting);
int32_t& LastRecordStart();
// The recording sequence last made (-1 none) and its launch.
int32_t LastRecordedSequence();

// Engine thread: appends a received cell (with its continuation cells for a
// system exclusive) to the record object when the song records and its
// position lies in the record range; a note-off closes the length of its
// note-on. False when it was not recorded.
bool AppendRecordEvent(uint8_t* song, const uint8_t* cell);
// Events lost because the song block had no room; taking them clears the
// count (the poll shows them).
uint32_t LostRecordEvents();
uint32_t TakeLostRecordEvents();
