// The FFT filter's files in the effect-preset folder: the dialog's last
// state ("fftfilt.tfi" settings, "fftfilt.tfix" curves), written at every
// close and read at every later opening, and user presets (".fff" settings,
// ".ffx" curves). Settings are a profile section "Spektral-Filter-Parameter";
// curves are the three slots' gains, N/2 little-endian floats each, no header.
#pragma once

#include <string>

#include "host/base/Types.h"

// "<program folder>/fx-preset/", made when missing.
std::string FftPresetFolder();
// Writes the curves, then the 25 keys. False (after a message naming the
// file) when the curve file cannot be written; the settings are written all
// the same.
bool SaveFftFilterFiles(const std::string& settingsPath, const std::string& curvePath);
// The load sequence: the keys (a missing one keeps its value; "Vol" and
// "Volold" fall back to 0 and 1; a "Resolution" that is not a power of two
// from 256 to 131072 is not taken), the curve store rebuilt for the size,
// the gains from the curve file as far as it holds them, the filtered
// spectra recomputed. True when the settings changed what the graph shows.
bool LoadFftFilterFiles(const std::string& settingsPath, const std::string& curvePath);
void SaveFftFilterState();
bool LoadFftFilterState();
// "name.ext" -> "name.ffx" (an extension added when there is none).
std::string CurvePathFor(const std::string& settingsPath);
