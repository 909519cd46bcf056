// The equalizer engine behind every four-band equalizer of the mixer, the
// tracks and the objects: a design list of bands (function, frequency,
// bandwidth, gain) turned into per-band coefficient and state records, each
// peak band normalised from its own impulse response. The mix engine runs
// the same records sample by sample (EqBandStep is that filter).
#pragma once

#include "host/base/Types.h"
#include "host/user/Window.h"
#include "trelvo/engine/TrackEffectState.h"

struct PlayListEntry;
struct MixerChannel;
struct TrackEffectBlock;

// One entry of the design list; `c` holds H0 for the shelves.
struct EqDesignEntry {
  LONG function;
  float frequency, bandwidth, gain;
  float G, e, c, m;
};

constexpr int kEqListEntries = 5;
struct EqBandList {
  int count;
  EqDesignEntry entries[kEqListEntries];
};

// The one engine of the program (the refresh runs under the effect lock).
extern EqBandList g_EqBandList;
extern EqFilterState g_EqRecords[kEqListEntries];
// b0, b1, b2, a1, a2 of the single low-pass and high-pass sets.
extern float g_EqLowPassSet[5];
extern float g_EqHighPassSet[5];
// Set when a band's function changed: the next load clears the state.
extern LONG g_EqResetRequest;

// Impulse lengths of the normalisation: without and with a graph.
constexpr int kEqDesignPoints = 256;
constexpr int kEqGraphPoints = 4096;

// Designs one entry at rate fs, measuring G over `points` samples (256 or
// 4096 here, 512 for the single-band effect); the measuring filter stores
// outputs at or below `flush` as 0. Function 3 and the shelves are designed
// (and stored back) at 0.45 fs at most; low- and high-pass go to their
// single sets.
constexpr float kEqMeasureFlush = 1e-34f;
void DesignEqEntry(EqDesignEntry* entry, double fs, int points, float flush = kEqMeasureFlush);
// Designs every list entry; with a window it measures at 4096 points and
// draws the summed response into it, without one at 256 points.
void DesignEqBands(HWND window, LONG rate, LONG unused = 0);
// Copies the design results into g_EqRecords, clearing the state of every
// band when `reset` or the reset request is set.
void LoadEqBandFilters(int reset);

// One sample through a band record (channel 0 left, 1 right); `flush` is the
// magnitude at or below which a stored output becomes 0.
float EqBandStep(EqFilterState* record, LONG function, int channel, float x, float flush = 1e-30f);
// The summed response in dB of the list's entries at bins 0..2048 of a
// 4096-point transform (designs the list at 4096 points first).
void EqListResponseDb(double fs, float* sum2049);

// Designs one band into `state` at `rate` (bandwidth frequency / Q for a
// gain above 0, else twice that); the histories and the flag word stay.
void DesignEqBand(const EqBand* band, EqFilterState* state, LONG rate);
// DesignEqBand for n bands.
void DesignEqBands(const EqBand* bands, EqFilterState* states, int n, LONG rate);

// Refresh of a four-band block (bands and their filter records) at `rate`
// through the design list, under the effect lock; the block's filter state
// survives. `window` draws the response graph. False when nothing was
// written (no rate, or the lock refused).
bool RefreshEqBlock(const EqBand* bands, EqFilterState* filters, LONG rate, HWND window);
// The mixer's master and track equalizers at the mix project's rate; without
// a mix project nothing is written.
void UpdateMasterEqFilters(MixerChannel* master, HWND window = nullptr, LONG unused = 0);
void UpdateTrackEqFilters(TrackEffectBlock* track, HWND window = nullptr);

// Designs the object's four band filters from its bands at `rate` (0: the
// rate of the project being mixed) and remembers what they were designed
// from; the filter histories stay.
void UpdateObjectEqFilters(PlayListEntry* object, LONG rate, HWND window = nullptr);
// UpdateObjectEqFilters when the bands or the rate differ from the ones the
// filters were designed from. True when it designed.
bool EnsureObjectEqFilters(PlayListEntry* object, LONG rate);
