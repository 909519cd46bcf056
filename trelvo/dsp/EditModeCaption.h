// What a processing dialog edits, in its title bar, and a level shown as the
// range's vertical edges in a wave display.
#pragma once

#include "host/base/Types.h"
#include "host/user/Window.h"

struct ProjektInfo;

// Edit contexts of the processing dialogs.
enum : LONG {
  EDIT_DESTRUCTIVE = 1,
  EDIT_OBJECT = 2,
  EDIT_MIXER_TRACK = 3,
  EDIT_MIXER_MASTER = 4,
  EDIT_MIXER_SURROUND = 5,
};

// Appends " - " and the context's text to the dialog's caption (for a mixer
// track with a track index of 0 or more also " " and index + 1); other
// contexts, a null dialog or an empty text leave it unchanged.
void AppendEditModeToCaption(HWND dialog, LONG context, LONG track);
// For a wave project: the current range's upper and lower edges become plus
// and minus trunc(10^(db/20) x the first channel's maximum sample value);
// the range is installed with redraw and recorded in the range history.
void MarkLevelInRange(ProjektInfo* project, LONG db);
