// The two pictures of the FX rack that other parts of the program draw: the
// stereo enhancer's small phase-correlation display of what plays (one
// visualisation display of its own, fed by the playback pass) and the
// denoiser's spectrum (the noise print with the live spectra of the playing
// denoiser, drawn by the noise-reduction editor).
#pragma once

#include "host/base/Types.h"

class CDC;
struct OsciCollector;
struct OsciDisplay;

// The rack's part of the playback pass on every timer tick, after the
// collector measured the peaks of the audible block: the scope copy when the
// stereo display exists, the modules' meters and levels, and the stereo
// display repainted at most every 100 ms. True when the rack took the scope
// copy (it then counts as the pass's first scope user).
bool FXRackPlaybackPass(OsciCollector* collector, const BYTE* data, LONG frames, LONG offset, LONG format, LONG now);
// The playback reset: the levels cleared and the stereo display reset.
void ResetFXRackDisplay(bool full);

// Paint callbacks of the two displays (a null dc draws nothing).
void DrawRackStereoDisplay(CDC* dc, const RECT* rect, void* data);
void DrawDenoiserSpectrum(CDC* dc, const RECT* rect, void* data);

// The stereo display's state (for tests) and whether new data arrived since
// its last paint.
OsciDisplay* GetFXRackOsciDisplay();
bool FXRackDisplayHasNewData();
