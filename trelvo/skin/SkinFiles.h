// Files of the current skin.
#pragma once

#include "host/base/Types.h"

struct HWND__;

// The skin bitmap folder, ending in a separator.
const char* GetBitmapFolder();
// Reads the colour scheme of the skin's "vip.ini" into the display colours.
void LoadSkinColors();

// Skin kinds and their layout files: 0 the arrangement ("vip.ini"), 1 the
// mixer ("mixer.ini"), 2 the transport console ("transport.ini"), 3 the
// crossfade editor ("crossfade.ini").
enum : int { SKIN_ARRANGEMENT = 0, SKIN_MIXER = 1, SKIN_TRANSPORT = 2, SKIN_CROSSFADE = 3 };
// The chosen skin of a kind (empty: the default skin), null for no kind.
char* SkinNameOf(int kind);
// With a dialog: fills its combo box `listId` with "Default" and every
// subfolder of the bitmap folder that holds the kind's layout file, the
// chosen skin selected. Without one: the entry at position `select` of that
// list becomes the chosen skin ("Default" an empty name) and the main frame
// is asked to reload that kind. 1 when the list holds a skin.
int FillSkinList(HWND dialog, int listId, int kind, int select);
