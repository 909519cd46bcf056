// The track picture of the dehisser's and the real-time filter editor's
// faders: as high as the static the fader stands in (the dialog font sets
// its size in pixels), a groove down the middle with a scale mark every
// tenth of the travel.
#pragma once

#include "host/user/Window.h"

// Registers bitmap `id` once per program run from the size of `control`;
// a picture already registered under that number is kept.
void RegisterFaderTrack(int id, HWND control);
