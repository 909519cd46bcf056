// The arrangement files written before the RIFF container: play lists
// ("QUIB" "PLAY") and virtual projects ("QUIB" "VIP ", "VIP2", "VIP3"),
// plain record streams read into a new virtual project. Both end with the
// range list, the marker list and the project header of the old wave
// project files. Every count and record size is checked against what the
// file holds before it is used; a short or lying file ends the load.
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

struct ProjektInfo;
struct SampleInfo;

constexpr LONG kPlayObjectRecordBytes = 344;
constexpr LONG kOldProjectHeaderBytes = 9476;

// The new virtual project, or null (a project made before the file ended
// stays open).
ProjektInfo* ReadPlayFile(HMMIO file, const char* fileName, int show);
ProjektInfo* ReadOldVipFile(HMMIO file, const char* fileName, int show);

// One object of a play list record (344 bytes) or of an old VIP record in
// the current layout; 1 to go on (also when the object is dropped), 0 to
// end the load.
int CreateObjectFromPlayListRecord(SampleInfo* track, const BYTE* record, ProjektInfo* source);
int CreateObjectFromOldRecord(SampleInfo* track, const BYTE* record, ProjektInfo* source);

// The old lists and header from a byte range; each advances `*at` and
// returns 1, or 0 when the data ends early. Counting only (no project):
// `*count` receives the number of entries.
int ReadOldRangeList(ProjektInfo* project, const BYTE* data, size_t size, size_t* at, LONG* count);
int ReadOldMarkerList(ProjektInfo* project, const BYTE* data, size_t size, size_t* at, LONG* count);
int ApplyOldProjectHeader(ProjektInfo* project, const BYTE* data, size_t size, size_t* at, DWORD* status);
