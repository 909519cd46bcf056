// The first program change and bank select of a track's sequence taken into
// the track's instrument (after an import).
#pragma once

#include <cstdint>

// For every track of the folder whose launch is selected (every track with
// flag bit 0) and whose instrument is a MIDI instrument (type 0 or 5) with a
// channel: the instrument's program word (byte 76) takes the first program
// change of the track's sequence in its low byte and the first bank select
// + 1 in its high byte; an instrument on MIDI channel 10 gets the drum icon.
void TakeFirstPrograms(int32_t folder, int flags);
