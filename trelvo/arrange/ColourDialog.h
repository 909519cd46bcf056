// The colour question of the object colour commands: a modal dialog with the
// red, green and blue parts of a colour (0 to 255 each).
#pragma once

#include "host/base/Types.h"

// Named template of the dialog and its edit fields.
inline constexpr const char* kColourDialogName = "ObjectColour";
enum : int { IDC_COLOUR_RED = 701, IDC_COLOUR_GREEN = 702, IDC_COLOUR_BLUE = 703 };

// Shows *colour; on OK stores the colour entered (each part clamped to
// 0..255; a part that is not a number keeps its value) and returns TRUE.
BOOL ChooseObjectColour(HWND owner, COLORREF* colour);
