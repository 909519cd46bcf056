// The In and Out level meters of the real-time FFT filter's editor, fed by
// the spectral frames of the effect while the editor is open. The audio
// thread only measures into a fixed scratch and raises lock-free peaks;
// the editor's window thread takes them on a timer and draws. Nothing is
// drawn or allocated on the audio thread.
#pragma once

#include "host/base/Types.h"
#include "trelvo/dsp/EffectMeters.h"

class TDspEngineContext;
struct DehissConstants;

// The peaks handed over (relative to the 16-bit full scale 32767 = 1.0).
extern EffectLevels g_FilterLevels;

// The editor of `context` opens (main thread): from now on its frames feed
// the meters; the hand-over and the throttle start from zero. Closing
// (nullptr) stops the feed.
void OpenFilterMeterFeed(TDspEngineContext* context);
void CloseFilterMeterFeed();
bool FilterMeterFeedOpen(const TDspEngineContext* context);

// One call of a frame step: the level throttle is asked once per call
// (the counter grows by 1024, due when it exceeds 32768), the levels of
// the call are collected and reported together at the end.
struct FilterMeterCall {
  bool open = false;  // this context feeds the editor
  bool due = false;
  float in = -1.0f;   // amplitudes on the 16-bit scale; -1 not measured
  float out = -1.0f;
};
FilterMeterCall BeginFilterMeterCall(TDspEngineContext* context);
// The level of a packed spectrum of n samples (bins 0 ... n/2-1 taken, the
// Nyquist bin left out), optionally through the hiss gate's normal gain:
// the magnitude of the most negative sample of its inverse transform times
// 517.7551 (the effect's frames to the 16-bit scale), divided by `scale`
// (the factor the caller brought the block to).
// `spectrum` is read only.
float FilterBlockLevel(const float* spectrum, LONG n, float scale, const DehissConstants* gate);
// In: the block before the filter curve (through the gate when given);
// Out: the block after every gain. A call whose In was not measured
// reports no input level.
void MeasureFilterIn(FilterMeterCall* call, const float* spectrum, LONG n, float scale, const DehissConstants* gate);
void MeasureFilterOut(FilterMeterCall* call, const float* spectrum, LONG n, float scale);
void EndFilterMeterCall(FilterMeterCall* call);

// The throttle's counter back to 0 (the editor opens).
void ResetFilterMeterThrottle();
