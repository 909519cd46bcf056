// Probes of the media readers: whether a reader chosen by the file's
// extension, or the Windows Media reader, can open a file.
#pragma once

// 1 after filling g_SampleFormatHeader from the reader, else 0.
int ProbeMediaReader(const char* path);
// 1 for a Windows Media or ASF file with audio, -1 after "This file contains
// no valid audio stream !", 0 otherwise.
int ProbeWindowsMedia(const char* path);
