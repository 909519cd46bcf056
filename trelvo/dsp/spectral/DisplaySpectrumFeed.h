// The live spectra of the real-time FFT filter's editor graph: what goes
// into the filter (through the hiss gate) and what comes out of it, built
// from the effect's spectral blocks while the editor is open. The audio
// thread builds into fixed scratch and hands a finished pair over through
// a lock-free triple buffer; the editor's window thread takes the newest
// pair on its timer and draws it. Nothing is drawn or allocated on the
// audio thread.
#pragma once

#include "host/base/Types.h"

class TDspEngineContext;

constexpr LONG kDisplayFeedMaxFrame = 16384;
constexpr LONG kDisplayFeedMaxBins = kDisplayFeedMaxFrame / 2;

// The editor of `context` opens (window thread): its blocks feed the graph
// from now on, the throttle starts from zero and a pair left from an
// earlier opening is dropped. Closing stops the feed and drops a pair not
// taken.
void OpenDisplaySpectrumFeed(TDspEngineContext* context);
void CloseDisplaySpectrumFeed();

// The spectrum throttle of one block call. The first question in a call
// counts it (the counter grows by 1024); the call is due when the counter
// exceeds 8192 times the load factor (8, 16 from a render load of 85 %,
// 30000 above 95 %), and the counter restarts. Later questions in the same
// call get the same answer.
struct SpectrumDisplayCall {
  bool open = false;  // this context feeds the editor
  bool due = false;
  bool counted = false;
  float loadPercent = 0.0f;
  bool inputBuilt = false;
  bool outputBuilt = false;
};
SpectrumDisplayCall BeginSpectrumDisplayCall(TDspEngineContext* context);
bool IsSpectrumDisplayDue(SpectrumDisplayCall* call);
float SpectrumDisplayLoadFactor(float loadPercent);

// The display spectrum of a block's packed spectrum of n = 2h samples
// (bins 0 ... h-1; `spectrum` is only read): kind 1 first applies the hiss
// gain b + c max(0, 1 - a / m_k) with m_k the root of squaredMagnitudes[k]
// (of the spectrum itself when none are given), kind 0 nothing; then back
// to samples, times 20 and a Hann window, forward again, and the h bin
// magnitudes into `destination` (exact zero parts count as 0.0001). False,
// and nothing written, for a size the scratch cannot take.
bool BuildDisplaySpectrum(LONG h, const float* spectrum, float* destination, int kind,
                          const float* squaredMagnitudes, float a, float b, float c);

// The steps of a call as the block kernels run them: the input spectrum
// before the filter curve (kind 1 with the gate's T, F, E, or kind 0), the
// output spectrum after every gain, and the pair handed over after the
// inverse transform (the output stands in for the input when the filter is
// bypassed). Each step only runs when the call is due. `scale` is the
// factor the caller brought the block to (the gate works on the block as
// it is; the spectra are shown on the frame's scale).
void BuildDisplayInput(SpectrumDisplayCall* call, const float* spectrum, LONG n, float scale, int kind, float T,
                       float F, float E);
void BuildDisplayOutput(SpectrumDisplayCall* call, const float* spectrum, LONG n, float scale);
void PublishDisplaySpectra(SpectrumDisplayCall* call, LONG n, bool filterBypassed);

// The newest pair handed over since the last take (window thread): the
// transform size and min(h, room) bins of each. False when nothing new.
bool TakeDisplaySpectra(LONG* n, float* input, float* output, LONG room);

// The render load the throttle reads (percent; set by the playback's load
// measurement).
void SetRenderLoadPercent(float percent);
float RenderLoadPercent();
