// The offline dehisser: its modal dialog over the marked range of a wave
// project (the analysed spectrum with the hiss threshold and the expected
// result, absorption and reduction faders, overlap, resolution, display,
// ".deh" presets, live preview) and the command that runs it and dehisses
// the range with an undo step.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// 1 when the dialog was closed with OK (the engine's set holds the settings).
int RunDehisserDialog(ProjektInfo* project);
// The command: the dialog, then the dehisser over the range (the whole
// project when none is marked). 1 when it ran.
int RunDehisserEffect(ProjektInfo* project);
// Refreshes the display curves from the absorption: filtered spectrum and
// the threshold line (under the curve lock).
void UpdateHissDisplay();
