// WAV files written from a wave project's samples: a project loaded from a
// WAV file saved back as that file, and the export of a float project into
// an integer WAV file of 16, 20 or 24 bits. Every file is written beside
// its target and replaces it only when it is whole.
#pragma once

#include <functional>

#include "host/base/Types.h"

struct ProjektInfo;

// The largest sample data a WAV file may carry here: the RIFF size field
// must hold it and the program's files stay below 2 GB.
constexpr LONGLONG kMaxWavDataBytes = 0x7FFFFC00;

// Whether `frames` frames of `channels` channels of `bytesPerSample` fit.
bool WavDataFits(LONGLONG frames, LONG channels, LONG bytesPerSample);

// The number of interleaved channels of a wave project (two for a stereo
// record).
LONG ProjectChannelCount(ProjektInfo* project);

// Writes every page of the wave project and then the project as a WAV
// file at `path`, in the project's own sample format, with its markers and
// ranges; 1 on success, 0 (the old file as it was) otherwise.
int WriteWaveProjectAsWav(ProjektInfo* project, const char* path);

// Exports a wave project with float samples as an integer WAV file of
// `bits` (16, 20 or 24). Without `path` the user chooses the file
// ("Export Sample..."), starting from `startName` (or the project's name)
// followed by the bit depth; an existing file is replaced only after the
// overwrite question. 1 on success.
int ExportRangeAsWav(ProjektInfo* project, LONG bits, const char* path, const char* startName = nullptr);

// Gives the next `frames` interleaved frames (values of about -1 to 1);
// false stops the write, which then fails.
using WavFrameSource = std::function<bool(float* values, LONG frames)>;
// An integer WAV file of `bits` (16, 20 or 24) from the source; 1 on
// success, the old file as it was otherwise.
int WriteFloatFramesAsWav(const char* path, LONG rate, LONG channels, LONGLONG frames, LONG bits,
                          const WavFrameSource& source);
// The export dialog ("Export Sample...") starting from `startName` with the
// bit depth (none for 0) and ".WAV", and the overwrite question; false
// when refused.
bool AskExportPath(const char* startName, const char* folder, LONG bits, char* target);

// A wave project as a WAV file in its own sample format, with its markers,
// ranges and texts; path null asks for the file. 1 on success.
int ExportProjectAsWav(ProjektInfo* project, const char* path);
