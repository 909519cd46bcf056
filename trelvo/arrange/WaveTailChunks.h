// The metadata chunks that follow the samples of a WAV file, kept with the
// channel's file record so that they are written back behind the samples.
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

struct SampleInfo;

// Walks the chunks of the channel's RIFF "WAVE" file (at most 1000) and keeps
// a copy of the bytes behind the "data" chunk when they are fewer than 1 MB.
// Returns 0 when the file is no RIFF "WAVE".
int KeepWaveTailChunks(SampleInfo* si, HMMIO file);

struct ProjektInfo;
// For wave projects: each destination channel with a file record takes a
// copy of the kept chunks of its source channel (those it had go).
void CopyTrailingChunks(ProjektInfo* source, ProjektInfo* destination);
