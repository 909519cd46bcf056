// Step input: notes played on a MIDI keyboard go into the front editor's
// sequence at the song position while the song stands still, each chord
// with the current step length, and the position moves on by a step when
// the last key of the chord is released. Computer keys advance, delete the
// last step and choose the step length; a window with StepChange instead
// writes received values into its selected events.
#pragma once

#include <cstdint>

// The song's step value index (0 .. 12) as chosen, and the one in effect.
constexpr int kStepValueField = 1866;
constexpr int kStepValueInEffectField = 1867;
constexpr int kStepValues = 13;
// The step length of an index in ticks: whole, half, half triplet, quarter
// and so on down to the sixty-fourth triplet.
int StepTicksOfIndex(int index);
int StepValueIndex();
void SetStepValueIndex(int index);
// The engine's step update: the chosen index takes effect; its ticks.
int StepUpdate();
int StepLengthTicks();

struct StepInputState {
  int8_t held = 0;         // notes held down on the input
  int32_t lastStep = 0;    // the step length (ticks) of the last inserted note
};
StepInputState& StepInput();

void FlushStepInput();
// The engine's call when MIDI input arrived (user-interface thread).
void StepInputDispatch();
void StepInputNotes(int32_t sequence);
void StepAdvance(int32_t sequence, int mode);
// A key of a window that takes step input (lower-case character); 1 when
// the key was a step key.
int StepInputKey(int key);
void StepInputChangeValues(int32_t sequence);
// Makes the engine poll run StepInputDispatch when input waits.
void StepInputPollStepInstall();
