// Keyboard moves of the selected objects of a virtual project: moves, edge
// trims, fades, volume and content shifts by one of two step widths. The
// selection is split into left objects (those with the smallest start) and
// right objects (the others); a single selected object is both, so one set
// of commands can shape the crossfade between two neighbours.
#pragma once

#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;

// The keys of the commands: Ctrl, Alt or Ctrl+Alt with a digit for step 1,
// the same with Shift for step 2.
struct KeyMoveKey {
  BYTE virt;
  WORD key;
  WORD cmd;
};
std::vector<KeyMoveKey> KeyMoveKeys();

// Whether the id is one of the keyboard move commands.
bool IsKeyMoveCommand(UINT id);
// Runs the command on the project's selection: limits the step so that
// every affected object stays valid, applies it and records the undo step
// of its kind. Returns the step applied (0: nothing changed).
LONG RunKeyMoveCommand(ProjektInfo* project, UINT id);

// The pair marks of an object.
enum : LONG { PAIR_LEFT = 0x1, PAIR_RIGHT = 0x2 };
// Marks the selected objects left or right and clears the marks of the others.
void UpdatePairMarks(ProjektInfo* project);

// Moves every selected object by delta (within the limits); no undo step.
// Returns the step applied.
LONG MoveSelectedObjectsBy(ProjektInfo* project, LONG delta);

// The crossfade editor's moves of the selection's crossfade: the right
// objects' starts and the left objects' ends by delta within their limits;
// no undo step and no redraw (the editor does both). Returns the step
// applied, 0 when nothing is selected.
LONG MoveCrossfade(ProjektInfo* project, LONG delta);
// The right objects' fade-ins change by delta and, with `both`, the left
// objects' fade-outs by the opposite amount, limited so that every fade
// stays valid; a lengthened fade-in marks the right objects as forming a
// crossfade. Returns the fade-in change applied.
LONG ChangeCrossfadeFades(ProjektInfo* project, LONG delta, int both);
