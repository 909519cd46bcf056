// The demix worker: the sequence of one launch split into one sequence per
// MIDI channel (or per note number), each on a track of its own.
#pragma once

#include <cstdint>

// The program-wide demix mode: by channel (16 passes) or by note (128).
bool& DemixByNote();

// Splits the sequence of a selected launch event of a folder; the count of
// new sequences.
int DemixLaunch(uint8_t* launch, int32_t folder);
// DemixLaunch for every selected launch of a plain sequence in the folder.
int DemixSelectedLaunches(int32_t folder);
