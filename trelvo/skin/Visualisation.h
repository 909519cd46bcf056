// What the playback engine uses of the visualisation windows: which buffer
// is being filled (for their timing), their reset, the project they follow
// and whether they want RMS values. No visualisation window exists yet; the
// state here is what the windows will read.
#pragma once

#include "host/base/Types.h"

// Restarts the visualisation's timing for buffer `index` (-2 resets it).
void NoteOsciBufferSent(LONG index);
// The buffer noted last and the system time of the note.
LONG GetNotedOsciBuffer();
DWORD GetNotedOsciBufferTime();
// Clears the visualisation windows (position, flag).
void ResetVisualisation(LONG position, LONG flag);
// The number of resets so far.
LONG GetVisualisationResets();
// The project the visualisation follows, negative when none.
LONG GetVisualizedProjectIndex();
// Whether the visualisation wants RMS values.
bool IsOsciRmsShown();
