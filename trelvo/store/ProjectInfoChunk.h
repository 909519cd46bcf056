// The project info chunk "PROI" of every project and mixer setup file:
// displays, rate, metre, tempo, resolution, time unit, status and option
// words, the video file, time stamps, the master channel's volume and
// panorama, the sync settings and the project's texts (the first 1096
// bytes), then the view switches, the snap and grid settings and the record
// folder of the project. Readers take as much of the chunk as they know, so
// files with the shorter chunk read as before and keep these settings at
// what the new project has.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
class RiffWriter;

constexpr LONG kProjectInfoBytes = 1396;
// Where the settings behind the first 1096 bytes begin; a nonzero word
// there says they are stored.
constexpr LONG kProjectInfoSettings = 1096;
constexpr LONG kProjectInfoVersion = 5740;

// Fills the record from the project and writes the chunk; 1 or 0.
int WriteProjectInfo(ProjektInfo* project, RiffWriter& out);
// The reader's record before the chunk is read over it.
void FillProjectInfoDefaults(BYTE* record);
// Puts a read record into the project, or only its master-channel part in
// mixer-only mode. Returns 1.
int ApplyProjectInfo(ProjektInfo* project, const BYTE* record, int mixerOnly);

namespace project_file_test {
// The time the info chunk stores as the time of the write (0: the clock).
void SetSaveTime(DWORD secondsSince1970);
}  // namespace project_file_test
