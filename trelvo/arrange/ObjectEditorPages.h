// The object editor's five templates (Effects, Fades, Time/Pitch, the Mini
// strip and the Maxi view). Every template carries every control id that a
// handler addresses; the ones a page does not show are hidden and disabled,
// so every handler finds its control.
#pragma once

#include "host/base/Types.h"

enum : int {
  IDD_OE_EFFECTS = 2151,
  IDD_OE_FADES = 2152,
  IDD_OE_TIME_PITCH = 2153,
  IDD_OE_MINI = 2164,
  IDD_OE_MAXI = 2165,
  IDD_OE_PAN_SETTINGS = 2158,
};

// Registers the templates once (also the pan settings dialog's).
void RegisterObjectEditorTemplates();
// The window placement key of a template.
const char* ObjectEditorPlacementKey(int templateId);
