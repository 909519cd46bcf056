// The engine poll: the user-interface thread's periodic step over the
// engine (every 30 ms from `uperiodic`). It runs the machine-control
// commands that the MIDI input queued, shows the engine's deferred alerts,
// stops recording when song memory runs short, offers a newly received
// SMPTE frame rate and turns changes of the engine's state into update
// messages. The engine reaches the user interface only through the flags,
// rings and activity records read here.
#pragma once

#include <cstdint>

// The machine-control ring: 10 entries written by the MIDI input, taken one
// per poll. Codes: 1 stop, 2 play, 3 forward, 4 rewind, 5 record strobe,
// 6 record exit. False when the ring is full.
bool PostMmcCommand(int16_t code, int32_t value);
inline bool PostMmcCode(int16_t code) { return PostMmcCommand(code, 0); }
int PendingMmcCommands();
void ClearMmcCommands();

void EnginePoll();
// The engine asks the poll to end recording (a stop of the sync source):
// the take ends when the song's option says so; otherwise the song stays in
// record mode. Any thread.
void RequestRecordEnd();
// A step that windows shown at the time add to each poll (the mixer's
// change blinks); null: none.
using PollStep = void (*)();
PollStep& WindowPollStep();
// The step input of the editors, run when MIDI input waits for it; null: none.
PollStep& StepInputPollStep();
// Shows and clears the engine's pending alerts (the timed output queue's
// warnings, the MIDI input error, the flags below).
void ShowEngineAlerts();
// The engine's alert flags, raised on the engine thread or in the MIDI
// callbacks and shown once by the next poll however often they were raised:
// a launch found no free play track (the folders nest too deep), MIDI data
// could not be sent, a driver error of the input or the output.
constexpr uint32_t kAlertDeepFolders = 1, kAlertMidiNotSent = 2, kAlertMidiInDriver = 4, kAlertMidiOutDriver = 8;
void RaiseEngineAlert(uint32_t alerts);
// Whether the MIDI-not-sent alert is shown (on unless switched off).
bool& MidiNotSentWarning();

// The last MIDI event the engine received and sent: written by the engine,
// shown by the poll for 200 ticks (a held note for as long as it sounds).
void NoteInputActivity(uint8_t status, uint8_t data1, uint8_t data2);
void NoteOutputActivity(uint8_t status, uint8_t data1, uint8_t data2);
struct ShownActivity {
  uint32_t in = 0, out = 0;  // status | data1 << 8 | data2 << 16; 0 none
  uint32_t inHold = 0, outHold = 0;
};
const ShownActivity& PollActivity();
// The poll's phase counter (4 .. 0) and its shadows, reset for a new song.
void ResetEnginePoll();
