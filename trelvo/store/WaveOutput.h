// Wave projects written out as RIFF WAVE files: saving a project as a WAV
// in its own sample format (with its metadata chunks), and the export of a
// float project as a 16-, 20- or 24-bit integer WAV. Every file is written
// beside its target and replaces it only when it is complete; a file that an
// open project reads from is never a target.
#pragma once

#include <functional>

#include "host/base/Types.h"

struct ProjektInfo;

// The largest sample data a WAV file may carry here: the RIFF size field
// must hold it and the program's files stay below 2 GB.
constexpr LONGLONG kMaxWavDataBytes = 0x7FFFFC00;
// Whether `frames` frames of `channels` channels of `bytesPerSample` fit.
bool WavDataFits(LONGLONG frames, LONG channels, LONG bytesPerSample);

// Writes the project as a WAV at the path; 1 on success.
int SaveWaveProjectAsWav(const char* path, ProjektInfo* project);
// Told the ".HDP" name of a hard-disk project whose project file was saved;
// set by the sequencer link.
extern void (*g_NotifyPeerProjectSaved)(const char* path);
// Writes the project file of the project at its folder and name; 1 on success.
int SaveWaveProjectFile(ProjektInfo* project);
// Asks for the target and writes the integer WAV of a float project (bits
// 16, 20 or 24; `nameSource` the name to propose, or null; with `path` no
// dialog is shown). 1 when the command ran, 0 when it was refused or
// cancelled.
int ExportIntegerWav(ProjektInfo* project, LONG bits, const char* nameSource, const char* path = nullptr);
// The export dialog ("Export Sample...") in the export folder, which it
// remembers: the proposed name is `nameSource` (or the project's name) with
// `bits` (none for 0) and ".WAV", numbered when an open project has it; the
// target gets ".WAV" and an existing file is replaced only after the
// overwrite question. false when cancelled.
bool AskWavExportTarget(ProjektInfo* project, const char* nameSource, LONG bits, char* target);
// Writes the integer WAV and removes the ".HDP" and ".H0" companions that a
// file of that name may have had. 1 on success.
int WriteIntegerWav(const char* path, ProjektInfo* project, LONG channels, LONG bits);

// Gives the next `frames` interleaved frames (values of about -1 to 1);
// false stops the write, which then fails.
using WavFrameSource = std::function<bool(float* values, LONG frames)>;
// The integer WAV of the integer export (fmt, "Afra", data) from frames the
// source gives instead of a project's channel; values beyond full scale are
// clipped. 1 on success, the old file as it was otherwise.
int WriteIntegerWavFrames(const char* path, LONG rate, LONG channels, LONGLONG frames, LONG bits,
                          const WavFrameSource& source);
// The same file from a producer that hands its frames to `write` in blocks
// of any size; the file fails unless exactly `frames` frames came.
using WavFrameWriter = std::function<bool(const float* values, LONG frames)>;
using WavFrameProducer = std::function<bool(const WavFrameWriter& write)>;
int WriteIntegerWavStream(const char* path, LONG rate, LONG channels, LONGLONG frames, LONG bits,
                          const WavFrameProducer& produce);
