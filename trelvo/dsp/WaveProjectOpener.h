// The wave project of an audio or wave-project file, for tools that need a
// second signal (room responses, noise prints): the open project of that
// file when there is one, else the file opened as a new wave project.
#pragma once

struct ProjektInfo;

// The wave project of the file at `path` (folder and name with extension):
// the open one of that name in that folder, else the file loaded by its
// kind (hard-disk project, RAM project, or a WAV or media file through the
// audio import) and shown like a project the user opened. Null, without a
// message, when the file cannot be opened; null after "Wrong file format!"
// for any other kind (24- and 20-bit WAVs, AIFF, MPEG in WAV, virtual
// projects, raw data). `into` and `mode` go to the loader unchanged (every
// caller passes null and 0).
ProjektInfo* FindOrLoadWaveProject(const char* path, ProjektInfo* into = nullptr, int mode = 0);
