// The noise reduction dialog of the audio editor: the noise sample among
// the open wave projects (or a file), the noise type and audio material
// rows, absorption, artifact suppression, mix depth, resolution and
// precision, presets (*.nrd), live preview while playing; and the command
// that runs it and applies the reduction to the range with an undo step.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The modal dialog over the target: the chosen noise sample project on
// OK, null on Cancel (or when no noise sample was chosen).
ProjektInfo* RunNoiseReductionDialog(ProjektInfo* target);
// The command: the dialog, then the noise reduction over the range (the
// whole project when none is marked) with its undo step. 1 when it ran.
int RunNoiseReductionEffect(ProjektInfo* project);
