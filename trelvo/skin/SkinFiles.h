// Files of the current skin.
#pragma once

// The skin bitmap folder, ending in a separator.
const char* GetBitmapFolder();
// Reads the colour scheme of the skin's "vip.ini" into the display colours.
void LoadSkinColors();
