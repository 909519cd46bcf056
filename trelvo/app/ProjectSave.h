// Saving a project in place, and the change count of wave projects: what
// the data model asks of the application when a project is to be written.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Saves the project where it is: a hard-disk wave project writes its pages
// and completes its WAV headers, then every kind writes its project file.
// 1, or 0 when something could not be written (the old file is then as it
// was). The change count is 0 after a successful save.
int SaveProject(ProjektInfo* project, LONG unused1, LONG unused2, LONG report, LONG flag);
// For a hard-disk wave project: writes its project file and clears its
// change count; nothing for other projects.
void ClearWaveProjectModified(ProjektInfo* project);
// The project file of a project: its folder and name, a wave project's
// with the extension of its kind.
void GetProjectFilePath(ProjektInfo* project, char* out);
// Registers the texts of the project files in the string table (once).
void EnsureProjectFileStrings();
