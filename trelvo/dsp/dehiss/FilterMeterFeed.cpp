/*
 * Turns spectral frames into peak levels for the context published in an atomic pointer. A frame
 * step begins a call, passes it to the In and Out measurements, then ends it, which hands both
 * levels over together. Calls that are not due skip the inverse transform. The counter and work
 * buffer are plain shared state, so measuring must stay on one thread.
 */
#include "trelvo/dsp/dehiss/FilterMeterFeed.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/dehiss/DehissKernel.h"

EffectLevels g_FilterLevels;

namespace {

constexpr LONG kMaxFrame = 16384;
constexpr LONG kMeterPeriod = 32768;
constexpr LONG kCallStep = 1024;
// A frame of the effect's frame engine on this scale gives the level on
// the 16-bit scale.
constexpr float kFrameLevelScale = 517.7551f;

std::atomic<TDspEngineContext*> g_FeedContext{nullptr};
// Only the context whose editor is open feeds, on its one audio thread, so
// one counter and one scratch serve (the scratch is never allocated).
LONG g_Counter = 0;
float g_Work[kMaxFrame + 2];

}  // namespace

void ResetFilterMeterThrottle() { g_Counter = 0; }

void OpenFilterMeterFeed(TDspEngineContext* context) {
  // Unpublishing first keeps new calls from opening while the levels and counter are cleared; the
  // last store publishes the context after both resets.
  g_FeedContext.store(nullptr, std::memory_order_release);
  ResetEffectLevels(&g_FilterLevels);
  ResetFilterMeterThrottle();
  g_FeedContext.store(context, std::memory_order_release);
}

void CloseFilterMeterFeed() {
  g_FeedContext.store(nullptr, std::memory_order_release);
  ResetEffectLevels(&g_FilterLevels);
}

bool FilterMeterFeedOpen(const TDspEngineContext* context) {
  return context && g_FeedContext.load(std::memory_order_acquire) == context;
}

FilterMeterCall BeginFilterMeterCall(TDspEngineContext* context) {
  FilterMeterCall call;
  call.open = FilterMeterFeedOpen(context);
  if (!call.open) return call;
  g_Counter += kCallStep;
  // The test is strict: 32 calls reach exactly 32768 and pass, the 33rd makes 33792 and is due.
  if (g_Counter > kMeterPeriod) {
    g_Counter = 0;
    call.due = true;
  }
  return call;
}

float FilterBlockLevel(const float* spectrum, LONG n, float scale, const DehissConstants* gate) {
  // Rejected input yields 0, which counts as a measured level, unlike -1.
  if (!spectrum || n < 4 || n > kMaxFrame || !IsFftSize(static_cast<int>(n))) return 0.0f;
  const LONG h = n / 2;
  float* w = g_Work;
  // The inverse transform overwrites its buffer, so it works on a copy; the two extra floats hold
  // the Nyquist bin.
  std::memcpy(w, spectrum, sizeof(float) * static_cast<size_t>(n));
  w[n] = w[n + 1] = 0.0f;
  if (gate) {
    for (LONG k = 0; k < h; ++k) {
      const float re = w[2 * k], im = w[2 * k + 1];
      const float m = std::sqrt(re * re + im * im);
      const float g = m > 0.0f ? DehissNormalGain(*gate, m) : 1.0f;
      w[2 * k] = re * g;
      w[2 * k + 1] = im * g;
    }
  }
  CcsFftInverse(w, static_cast<int>(n));
  // The running minimum starts at 0: only a negative excursion shows.
  float lowest = 0.0f;
  for (LONG i = 0; i < n; ++i) lowest = std::min(lowest, w[i]);
  // A minimum of -0.5 at scale 2 gives 258.88 / 2 = 129.44; a scale of zero or less counts as 1.
  return std::fabs(lowest * kFrameLevelScale) / (scale > 0.0f ? scale : 1.0f);
}

void MeasureFilterIn(FilterMeterCall* call, const float* spectrum, LONG n, float scale, const DehissConstants* gate) {
  if (call && call->due) call->in = FilterBlockLevel(spectrum, n, scale, gate);
}

void MeasureFilterOut(FilterMeterCall* call, const float* spectrum, LONG n, float scale) {
  if (call && call->due) call->out = FilterBlockLevel(spectrum, n, scale, nullptr);
}

void EndFilterMeterCall(FilterMeterCall* call) {
  if (!call || !call->open || !call->due) return;
  // Without an Out level nothing is reported, even when In was measured.
  if (call->out < 0.0f) return;
  ReportEffectPeaks(&g_FilterLevels, std::max(call->in, 0.0f) / 32767.0f, call->out / 32767.0f);
}
