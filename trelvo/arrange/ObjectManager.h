// The object manager: every object of a virtual project in one list, by
// track, with its start and source file; the list's selection is the
// project's selection, and it plays, finds and searches objects.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_OBJECT_MANAGER = 144,
  IDC_OM_LIST = 207,
  IDC_OM_PLAY = 101,
  IDC_OM_GOTO = 686,
  IDC_OM_SEARCH = 268,
  IDC_OM_SEARCH_TEXT = 269,
};

// Runs the dialog for the project (a message without one). 1 when shown.
int ShowObjectManager(ProjektInfo* project);
// On the open manager only: the line with the focus is deselected and the
// next one selected, so that the next object plays.
void ObjectManagerSelectNext();
