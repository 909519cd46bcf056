/*
 * Holds the settings sets with their companion records and moves settings between the engine's set
 * and a tool's own, both directions through one copy routine.
 */
#include "trelvo/dsp/spectral/SpectralParams.h"

SpectralParams engineParams, noiseReductionParams, fftFilterParams, dehisserParams;
SpectralState engineState, noiseReductionState, fftFilterState, dehisserState;

namespace {

// The fields the copies carry, from one set into another.
void CopySet(const SpectralState& fromState, const SpectralParams& from, SpectralState& toState, SpectralParams& to) {
  // The whole record is assigned below, so the destination's own values are set aside first and
  // put back afterwards: loading a set with `Mode` 3 while the engine is on slot 1 leaves it on 1.
  const int16_t mode = to.Mode;
  const float levelFigure = to.LevelFigure, mix = to.Mix;
  const int16_t byp = to.BypDehiss, inv = to.invertDehiss;
  const int32_t band = to.dehissBand;
  to = from;
  to.Mode = mode;
  to.LevelFigure = levelFigure;
  to.Mix = mix;
  to.BypDehiss = byp;
  to.invertDehiss = inv;
  to.dehissBand = band;
  // Travels with `Resolution`, since AnalyseRange returns 0 when the two differ in the engine's
  // set.
  toState.curveSize = fromState.curveSize;
  toState.fftSize = fromState.fftSize;
  for (int i = 0; i < 4; ++i) toState.stateWords[i] = fromState.stateWords[i];
  toState.resolutionIndex = fromState.resolutionIndex;
  toState.Volold = fromState.Volold;
}

}  // namespace

void LoadParamsIntoEngine(const SpectralState* state, const SpectralParams* params) {
  if (state && params && params != &engineParams) CopySet(*state, *params, engineState, engineParams);
}

void SaveEngineParamsAsFftFilter(const SpectralState* state, const SpectralParams* params) {
  if (state && params) CopySet(*state, *params, fftFilterState, fftFilterParams);
}

void SaveEngineParamsAsDehisser(const SpectralState* state, const SpectralParams* params) {
  if (!state || !params) return;
  CopySet(*state, *params, dehisserState, dehisserParams);
  // CopySet leaves the destination's `dehissBand` and `afterVolold` untouched, so the source's
  // values go into separate fields.
  dehisserState.savedDehissBand = params->dehissBand;
  dehisserState.savedAfterVolold = state->afterVolold;
}
