/*
 * Turns waiting MIDI input into edits of the front editor's sequence. StepInputDispatch, hooked
 * into the engine's poll, decides by the front view's flags: with kStepChange the input rewrites
 * selected events, with kStepInsert notes go in at the song position, and other input is dropped.
 * Presses count gState.held up and releases count it down; the position moves on when a release
 * brings it to zero. StepAdvance and the step keys work on the same count and on the step index
 * stored in the song. Positions have 256 units to a tick, hence the shifts by 8.
 */
#include "kestrom/editors/StepInput.h"

#include <algorithm>

#include "kestrom/editors/EditorView.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/platform/ProgramWindows.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongPosition.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"

namespace {

const int kStepTicks[kStepValues] = {3840, 1920, 1280, 960, 640, 480, 320, 240, 160, 120, 80, 60, 40};

StepInputState gState;

constexpr uint16_t kEventListWord = 0x2081;
constexpr uint16_t kMatrixWord = 0x7042;
constexpr uint16_t kScoreWord = 0x7048;
constexpr int kMappedInstrumentClass = 7;

int32_t SongPosition() {
  uint8_t* song = CurrentSong();
  return song ? Get32(song + SongField::SongPosition) : 0;
}

bool SongPlays() {
  uint8_t* song = CurrentSong();
  return song && SongByte(song, EngineSongField::PlayFlag) != 0;
}

// The window that takes the input: an event list, matrix, score or mapped
// instrument window with StepInsert on.
EditorView* StepInputWindow(EditorView* front) {
  if (!front || !(front->editor.viewFlags & kStepInsert)) return nullptr;
  // Three kinds are matched by their whole class word, class 7 by its number bits alone, so the
  // other bits of its word may vary.
  const uint16_t word = front->classWord;
  if (word == kEventListWord || word == kMatrixWord || word == kScoreWord ||
      (word & kClassNumberMask) == kMappedInstrumentClass)
    return front;
  return nullptr;
}

}  // namespace

int StepTicksOfIndex(int index) { return kStepTicks[std::clamp(index, 0, kStepValues - 1)]; }

// The stored byte is read with an upper limit: a value above 12 counts as 12 and stays inside the
// tick table.
int StepValueIndex() {
  uint8_t* song = CurrentSongIfValid();
  return song ? std::min<int>(song[kStepValueField], kStepValues - 1) : 0;
}

void SetStepValueIndex(int index) {
  uint8_t* song = CurrentSongIfValid();
  if (!song) return;
  song[kStepValueField] = static_cast<uint8_t>(std::clamp(index, 0, kStepValues - 1));
  StepUpdate();
}

int StepUpdate() {
  uint8_t* song = CurrentSongIfValid();
  if (!song) return StepTicksOfIndex(0);
  song[kStepValueInEffectField] = static_cast<uint8_t>(StepValueIndex());
  return StepTicksOfIndex(song[kStepValueInEffectField]);
}

int StepLengthTicks() {
  uint8_t* song = CurrentSongIfValid();
  return StepTicksOfIndex(song ? song[kStepValueInEffectField] : 0);
}

StepInputState& StepInput() { return gState; }

void FlushStepInput() {
  GetInputEvent(4711, nullptr, nullptr);
  gState.held = 0;
}

void StepInputDispatch() {
  EditorView* front = FrontView();
  // Input that no editor window of the sequencer takes is dropped.
  if (!front || (front->object.flags & ~0x60 & 0xFF) != 0x84 || !(front->classWord & kShowsSequence)) {
    GetInputEvent(4711, nullptr, nullptr);
    return;
  }
  // StepChange is asked first, so a window with both flags on changes values and inserts nothing.
  if (front->editor.viewFlags & kStepChange) {
    StepInputChangeValues(front->sequence);
    return;
  }
  EditorView* window = StepInputWindow(front);
  if (!window) {
    FlushStepInput();
    return;
  }
  uint8_t cell[6];
  if (!GetInputEvent(0, cell, nullptr)) return;
  // The score and the mapped instruments' windows take their input elsewhere.
  if (window->classWord == kScoreWord || (window->classWord & kClassNumberMask) == kMappedInstrumentClass) {
    FlushStepInput();
    return;
  }
  StepInputNotes(window->sequence);
}

// The notes of a chord share one position because the song position stands still while keys are
// held. With a step of 240 ticks, two presses take held to 2 and insert both notes at the same
// place; the first release leaves 1, the second 0, and then the position moves by 240 << 8 =
// 61440.
void StepInputNotes(int32_t sequence) {
  uint8_t* song = CurrentSongIfValid();
  if (!song || SongPlays() || !SeqUsable(sequence) || IsFolder(sequence)) {
    FlushStepInput();
    return;
  }
  const int32_t start = GetSeqStart(sequence);
  // Event positions count from the sequence's start, and nothing is entered before kBar1, so an
  // earlier song position is first brought up to it.
  if (SongPosition() < start + kBar1) SetSongPosition(start + kBar1, 2051);
  int inserted = 0;
  uint8_t* single = nullptr;
  uint8_t cell[6];
  while (GetInputEvent(1, cell, nullptr)) {
    const uint8_t type = cell[0] & 0xF0;
    const bool noteOn = type == kStatusNote && cell[4] > 0;
    if (noteOn) {
      const int ticks = StepUpdate();
      uint8_t note[6];
      // Writing the status byte as a 32-bit value clears the three bytes above it; the position
      // goes to the insert as its own argument.
      Put32(note, cell[0]);
      note[4] = cell[4];
      note[5] = static_cast<uint8_t>(cell[5] & 0x7F);
      NoteLengthOverride() = ticks << 8;
      uint8_t* e = InsertEventIntoSeq(kSeqTable, sequence, SongPosition() - start, note, false);
      // The override is shared state and is cleared before the null check, so a failed insert does
      // not leave this step's length behind.
      NoteLengthOverride() = 0;
      if (!e) continue;
      e[5] &= 0x7F;  // inserted without selecting
      gState.lastStep = ticks;
      single = inserted == 0 ? e : nullptr;
      ++inserted;
      ++gState.held;
    } else if (type == kStatusControl && (cell[5] & 0x7F) == 64 && cell[4] > 0) {
      StepAdvance(sequence, 0);
    } else if (type == 0x80 || type == kStatusNote) {
      --gState.held;
      if (gState.held == 0) SetSongPosition(SongPosition() + (StepLengthTicks() << 8), 0);
      // A release without a counted press takes held to -1: the position stays where it is and the
      // count returns to 0.
      if (gState.held <= 0) {
        DeselectSeq(sequence, false);
        gState.held = 0;
      }
    }
  }
  if (inserted > 0) {
    FitSeqLength(sequence);
    PostUpdateEx(129, nullptr, sequence, inserted == 1 ? single : nullptr, nullptr);
  }
}

// Mode 0 moves by one step. Other modes ask for the place one tick on and pass the mode along, so
// the distance is measured from the position reached and then handed on as a change of length.
void StepAdvance(int32_t sequence, int mode) {
  if (!CurrentSongIfValid() || !SeqUsable(sequence) || IsFolder(sequence)) return;
  const int32_t before = SongPosition();
  if (mode == 0) SetSongPosition(before + (StepUpdate() << 8), 0);
  else SetSongPosition(before + 256, mode);
  int32_t moved = SongPosition() - before;
  // A held note already has the length of its step, so that part is taken off: a move of 960 ticks
  // after a 240-tick note leaves 720 to add. With held cleared, the later key release does not
  // move the position again.
  if ((mode == 2049 || mode == 2050) && gState.held > 0) {
    moved -= gState.lastStep << 8;
    gState.held = 0;
  }
  if (moved != 0) SeqValueChange(sequence, moved >> 8, kVcLength);
  PostUpdateEx(1076, nullptr, sequence, nullptr, nullptr);
}

int StepInputKey(int key) {
  if (key < 9 || key >= 120) return 0;
  EditorView* window = StepInputWindow(FrontView());
  const int32_t sequence = window ? window->sequence : -1;
  if (!CurrentSongIfValid()) return 0;
  switch (key) {
    case 9:
    case ' ': StepAdvance(sequence, 0); return 1;
    case 'm': StepAdvance(sequence, 2049); return 1;
    case 'n': StepAdvance(sequence, 2050); return 1;
    case 'b': {
      if (!SeqUsable(sequence) || IsFolder(sequence)) return 1;
      const int32_t step = StepUpdate() << 8;
      const int32_t at = SongPosition() - GetSeqStart(sequence);
      // The range to delete counts from the sequence's start while the song position is absolute.
      // Both ends are worked out before the position moves back, which stops at 0.
      KillEventsInRange(kSeqTable, sequence, at - step, at, 0);
      if (KillClearedAny()) PostUpdateEx(130, nullptr, sequence, nullptr, nullptr);
      SetSongPosition(std::max(0, SongPosition() - step), 0);
      return 1;
    }
    case 'a': SetStepValueIndex(3); return 1;
    case 's': SetStepValueIndex(5); return 1;
    case 'd': SetStepValueIndex(7); return 1;
    case 'q': SetStepValueIndex(9); return 1;
    case 'w': SetStepValueIndex(11); return 1;
    // A higher index is a shorter step: from 5 (480 ticks) this goes to 6 (320), and at index 12
    // it stays.
    case 'e': SetStepValueIndex(std::min(StepValueIndex() + 1, kStepValues - 1)); return 1;
    case 'r': SetStepValueIndex(std::max(StepValueIndex() - 1, 0)); return 1;
    default: return 0;
  }
}

void StepInputChangeValues(int32_t sequence) {
  if (!SeqUsable(sequence)) {
    FlushStepInput();
    return;
  }
  bool changed = false;
  bool undone = false;
  uint8_t cell[6];
  while (GetInputEvent(1, cell, nullptr)) {
    const uint8_t type = cell[0] & 0xF0;
    if (type == 0x80 || (type == kStatusNote && cell[4] == 0)) continue;
    if (!FindSelectedByType(ObjectEvents(GetSeq(sequence)), type)) continue;
    // The undo step is saved once for the batch, just before its first change, so input that
    // matches no selected event makes none. A result above zero ends the method before that
    // change.
    if (!undone) {
      SetUndoLabel("Value Change");
      if (MakeUndoOne(kUndoSeq, sequence) > 0) return;
      undone = true;
    }
    SeqValueChange(sequence, cell[4] & 0x7F, kVcValue | kValueAbsolute);
    if (type == kStatusNote) SeqValueChange(sequence, cell[5] & 0x7F, kVcNumber | kValueAbsolute);
    changed = true;
  }
  if (changed) PostUpdateEx(1076, nullptr, sequence, nullptr, nullptr);
}

namespace {

// The key dispatcher's call: only while the front window takes step input.
int FrontStepKey(int key) {
  if (!StepInputWindow(FrontView()) || !StepInputKey(key)) return 0;
  if (EditorView* v = FrontView(); v && WindowOfView(v)) InvalidateRect(WindowOfView(v)->window, nullptr, FALSE);
  return 1;
}

}  // namespace

void StepInputPollStepInstall() {
  StepInputPollStep() = StepInputDispatch;
  StepKeyHook() = FrontStepKey;
}
