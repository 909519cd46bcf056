// Batch processing of the notes of a sequence: closing recorded or
// imported note-ons with their note-offs.
#pragma once

#include <cstdint>

// A note-on's length cell that still waits for its release has the open
// mark 0x81 in its low byte (its length bits are a placeholder); this is
// the cell the imports write.
constexpr uint32_t kOpenNoteLengthCell = 0x80000081u;

// Gives every note-on with an open length cell the distance to its release
// (the next note-off, or note-on of velocity 0, of the same channel and key;
// at least one tick) and the release velocity (0x80 for a velocity-0
// release); a note without release lasts to `end` (at least 60 ticks). Then
// removes stray continuation cells at the list start, all note-offs, all
// velocity-0 note-ons and the empty last cell of a SysEx. 0, or -1 when the
// sequence does not exist or the block refused the removal.
int PairNoteOffs(int32_t sequence, int32_t end);

// The note functions of the editors on a sequence:
//   0 remove overlaps, 1 force legato (each selected note ends 8 ticks
//   before the next note, or the sequence end); 2 / 3 select the highest /
//   lowest note of each chord; 4 voices to channels; 5 sustain pedal to
//   note length; 6 / 7 as 0 / 1 against selected notes only (7 without the
//   sequence-end fallback); 8 remove overlaps with the next note of the
//   same pitch.
// 0, or -1 when the sequence does not exist.
int NoteFunction(int32_t sequence, int type);
// NoteFunction on the current window's sequence with its undo step and
// update message.
int NoteFunctionInWindow(int type);
// Deletes every sustain controller; notes held by a pedal-down end at its
// pedal-up.
int SustainToLength(int32_t sequence);
// The answer of the overlapped-notes question in this run (255: not asked;
// else 0 keep, 1 delete chord notes, 2 shorten).
int& OverlapQuestionMemory();
// The chord window of a note of a length: notes starting within it after
// the note's start belong to its chord.
int32_t ChordWindow(int32_t length);
