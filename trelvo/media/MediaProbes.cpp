#include "trelvo/media/MediaProbes.h"

// The program has no media reader yet (neither the codec-based wave reader
// nor the MP3 reader) and no Windows Media reader: no file opens through
// them, so both probes answer that nothing could open the file and the file
// type detection goes on with its other probes.

int ProbeMediaReader(const char* /*path*/) { return 0; }

int ProbeWindowsMedia(const char* /*path*/) { return 0; }
