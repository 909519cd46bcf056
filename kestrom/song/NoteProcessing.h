// Batch processing of the notes of a sequence: closing recorded or
// imported note-ons with their note-offs.
#pragma once

#include <cstdint>

// The open mark of a note-on's length cell that still waits for its release.
constexpr uint32_t kOpenNoteLengthCell = 0x80000081u;

// Gives every note-on with an open length cell the distance to its release
// (the next note-off, or note-on of velocity 0, of the same channel and key;
// at least one tick) and the release velocity (0x80 for a velocity-0
// release); a note without release lasts to `end` (at least 60 ticks). Then
// removes stray continuation cells at the list start, all note-offs, all
// velocity-0 note-ons and the empty last cell of a SysEx. 0, or -1 when the
// sequence does not exist or the block refused the removal.
int PairNoteOffs(int32_t sequence, int32_t end);
