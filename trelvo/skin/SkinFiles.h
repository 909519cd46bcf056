// Files of the current skin.
#pragma once

#include <string>

#include "host/base/Types.h"

struct HWND__;

// The skin bitmap folder, ending in a separator: "bitmaps/" beside the
// program, else "../bitmaps/" from the program's folder when there is none.
const char* GetBitmapFolder();
// The same rule for a given program folder (without a trailing separator).
std::string FindBitmapFolder(const std::string& programFolder);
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
// The folder of the chosen skin of a kind: the bitmap folder, or the named
// skin's subfolder of it, ending in a separator.
std::string SkinFolderOf(int kind);
// 1 when the chosen skin of the kind holds its layout file.
int SkinHasLayout(int kind);
// Reads one skin again and opens its window: 0 the arrangement (the project
// windows redrawn), 1 the mixer (when it has a project), 2 the transport
// console; 3 reloads nothing.
void ReloadSkin(int kind);
// Frees and reloads the shared skin pictures, the transport console (open
// again when it was) and the arrangement skin.
void ResetSkinResources();
