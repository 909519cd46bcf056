// Wave projects written out as RIFF WAVE files: saving a project as a WAV
// in its own sample format (with its metadata chunks), and the export of a
// float project as a 16-, 20- or 24-bit integer WAV. Every file is written
// beside its target and replaces it only when it is complete; a file that an
// open project reads from is never a target.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Writes the project as a WAV at the path; 1 on success.
int SaveWaveProjectAsWav(const char* path, ProjektInfo* project);
// Told the ".HDP" name of a hard-disk project whose project file was saved;
// set by the sequencer link.
extern void (*g_NotifyPeerProjectSaved)(const char* path);
// Writes the project file of the project at its folder and name; 1 on success.
int SaveWaveProjectFile(ProjektInfo* project);
// Asks for the target and writes the integer WAV of a float project (bits
// 16, 20 or 24; `nameSource` the name to propose, or null). 1 when the
// command ran, 0 when it was refused or cancelled.
int ExportIntegerWav(ProjektInfo* project, LONG bits, const char* nameSource);
// Writes the integer WAV and removes the ".HDP" and ".H0" companions that a
// file of that name may have had. 1 on success.
int WriteIntegerWav(const char* path, ProjektInfo* project, LONG channels, LONG bits);
