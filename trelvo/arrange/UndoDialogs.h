// The settings and the lists of undo: the Undo Options dialog, the Undo
// History of virtual projects, the drop-down lists of steps under the Undo
// and Redo buttons, whether undo and redo are available, and the removal of
// the program's temporary files at start and exit.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_UNDO_OPTIONS = 133,
  IDC_UNDO_VIRTUAL_ON = 175,
  IDC_UNDO_WAVE_ON = 176,
  IDC_UNDO_VIRTUAL_STEPS = 177,
  IDC_UNDO_WAVE_STEPS = 178,
  IDC_UNDO_RAM_AS_HD = 179,
  IDD_UNDO_HISTORY = 302,
  IDC_UNDO_HISTORY_LIST = 486,
};

// The first id of the items of the drop-down lists.
constexpr UINT kUndoListFirstId = 34600;
// "UndoFlags" bits.
enum : DWORD { UNDO_VIRTUAL_ON = 0x1, UNDO_WAVE_ON = 0x2, UNDO_RAM_AS_HD = 0x10 };

// The program's own temporary files in the temporary-file folder go (those
// of undo copies and exports, told by their names); the folder is made when
// it is missing. The result of making it.
int DeleteUndoFiles();

// The Undo Options dialog: step counts (1 to 100) and the three switches.
void EditUndoOptions();
// The Undo History of a virtual project: choosing a line restores that
// snapshot at once; leaving without OK goes back to where it was.
void ShowUndoHistory(ProjektInfo* project);

// The drop-down list of undo steps (redo 0) or redo steps (redo 1) at the
// point; the chosen item is carried out. The command chosen, 0 for none.
UINT ShowUndoListMenu(ProjektInfo* project, int redo, LONG x, LONG y);
// Carries out item `id` of a list (mode 1 undo, 2 redo): that many steps of
// a wave project, or the snapshot of a virtual project.
void ApplyUndoListChoice(ProjektInfo* project, int mode, UINT id);

// Whether Undo and Redo are available for the project.
bool CanUndoProject(const ProjektInfo* project);
bool CanRedoProject(const ProjektInfo* project);
