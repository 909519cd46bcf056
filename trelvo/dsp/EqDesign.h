// The equalizer design: the coefficients of a band's filter state from its
// user parameters (type, frequency, Q, gain) at a sample rate, as the mix
// engine's band filters apply them.
#pragma once

#include "host/base/Types.h"
#include "trelvo/engine/TrackEffectState.h"

struct PlayListEntry;

// Designs one band into `state`; the histories and the flag word stay.
// Bands with a gain above 0 get the bandwidth frequency / Q, others twice
// that. Peak bands and shelves above 0.45 of the rate are designed at that
// limit; low-pass and high-pass bands are not limited.
void DesignEqBand(const EqBand* band, EqFilterState* state, LONG rate);
// DesignEqBand for n bands.
void DesignEqBands(const EqBand* bands, EqFilterState* states, int n, LONG rate);

// Designs the object's four band filters from its bands at `rate` (0: the
// rate of the project being mixed) and remembers what they were designed
// from; the filter histories stay.
void UpdateObjectEqFilters(PlayListEntry* object, LONG rate);
// UpdateObjectEqFilters when the bands or the rate differ from the ones the
// filters were designed from. True when it designed.
bool EnsureObjectEqFilters(PlayListEntry* object, LONG rate);
