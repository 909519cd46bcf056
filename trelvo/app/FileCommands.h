// The project commands of the file menu: saving in place and under a new
// name, with the overwrite question and the ".ASC" companion file that
// follows the project to its new name.
#pragma once

#include "host/afx/Afx.h"

struct ProjektInfo;

enum : UINT {
  ID_SAVE_PROJECT = 57603,
  ID_SAVE_PROJECT_AS = 57604,
  ID_SAVE_PROJECT_AS_KEY = 33038,
};

// Saves the project where it is; nonzero on success. The modified counter
// is cleared only after the write succeeded; with addToRecent the project's
// file goes to the top of the recent-file list.
int SaveProjectInPlace(ProjektInfo* project, int addToRecent);
// Asks for a new name (presetName, when given, is the starting name) and
// saves the project under it with the extension of its kind. A cancelled
// dialog, a refused overwrite or a failed write leave the project with its
// old name, folder and counter; 0 then.
int SaveProjectAs(ProjektInfo* project, LONG reserved, int addToRecent, const char* presetName);

bool IsFileCommand(UINT id);
bool FileCommand(ProjektInfo* project, UINT id);
