// Import of sng4 songs (another sequencer's song files, first bytes
// "sng4"): master tempo, signature and key changes, tracks bound to
// instruments, parts as sequences launched on them, and their events.
#pragma once

#include <cstdint>

constexpr int kSng4DataStart = 1024;
constexpr int kSng4TrackRecord = 647;
constexpr int kSng4PartRecord = 77;

bool IsSng4(const uint8_t* data, int64_t size);
// 0 after the import (also after a warning that stopped it), -2 when the
// file is no sng4 song, its byte 699 is not 1 or its header's counts and
// sizes do not fit the file (the song is then unchanged).
int ImportSng4(const uint8_t* data, int64_t size);

// A file time (720 ticks per quarter note) as a position: from the song's
// folder origin for part starts, else from bar 1; kept within 0xF0000 ..
// 0x7F000000.
int32_t SngTime(int64_t t, bool partStart);
