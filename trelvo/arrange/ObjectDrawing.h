// The object drawing words of the arrangement (draw modes 1 to 4) and the
// drawing sizes derived from them.
#pragma once

#include "host/base/Types.h"

// Words 0 and 1 are the settings "ObjectDef1" and "ObjectDef2"; 2 and 3 are
// derived from them.
extern DWORD g_ObjectDefWords[4];
// The draw-mode extras of each mode ("DrawModeDef2_1", "DrawModeDef2_2";
// modes 2 and 3 keep bit 0x2 of theirs).
extern DWORD g_DrawModeExtras[4];
extern LONG g_ObjectSizeSets[4][4];

// Draw modes 3 and 4 from modes 1 and 2: (word AND 0x1240B400) OR 0x60010001.
void DeriveAltDrawModes();
// For each word: sizes 8, 10, 8, 12 with bit 0x80000, else 5, 7, 5, 7.
void DeriveObjectSizeSets();

struct ProjektInfo;

// Draw-mode flags read by the project drawing.
enum : DWORD {
  DMF_VERTICAL = 0x80,
  DMF_SEPARATE_STEREO = 0x2000,
  DMF_TRANSPARENT = 0x100000,
  DMF_ENVELOPE_ONLY = 0x200000,
};
enum : DWORD { DMX_DRAW_ENVELOPE = 0x2 };

// The project's draw mode (0 to 3): its own mode, plus two for a VIP that
// stands for one wave project.
LONG ProjectDrawMode(const ProjektInfo* project);
DWORD DrawModeFlags(const ProjektInfo* project);
DWORD DrawModeExtras(const ProjektInfo* project);
// The waveform painter's styles (WP_...) of the project's draw mode.
DWORD PainterStyles(const ProjektInfo* project);
