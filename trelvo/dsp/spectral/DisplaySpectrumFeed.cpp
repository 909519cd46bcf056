/*
 * Turns one spectral block every so many calls into a pair of display spectra and passes it from
 * the audio thread to the window thread. A call record from BeginSpectrumDisplayCall goes through
 * the input, output and publish steps, and each step asks IsSpectrumDisplayDue, so one answer
 * governs the whole call. The build steps fill shared scratch, and PublishDisplaySpectra copies
 * that into the writer's slot and swaps it in. TakeDisplaySpectra swaps it out again on the other
 * side. g_FeedContext decides which context may feed.
 */
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "trelvo/dsp/FftWrappers.h"

namespace {

constexpr LONG kSpectrumPeriod = 8192;
constexpr LONG kCallStep = 1024;
constexpr float kTwoPi = 6.2831850f;

std::atomic<TDspEngineContext*> g_FeedContext{nullptr};
std::atomic<LONG> g_Counter{0};
std::atomic<float> g_RenderLoad{0.0f};

// Only the open editor's context feeds, on its one audio thread: one
// scratch and one pair of display spectra serve (never allocated).
float g_Work[kDisplayFeedMaxFrame + 2];
float g_Input[kDisplayFeedMaxBins];
float g_Output[kDisplayFeedMaxBins];

// The triple buffer: the writer fills its back slot and swaps it with the
// middle one; the reader swaps the middle one for its front slot when the
// fresh bit is set. Each side only ever touches the slot it holds.
struct Pair {
  LONG n = 0;
  float input[kDisplayFeedMaxBins];
  float output[kDisplayFeedMaxBins];
};
// Slots 0, 1 and 2 are split between g_Back, g_Middle and g_Front. Each exchange gives one index
// and takes one, so no slot is held twice. The fresh flag, 4, lies outside the index bits that "&
// 3" keeps.
Pair g_Slots[3];
constexpr int kFresh = 4;
std::atomic<int> g_Middle{1};
int g_Back = 0;   // the audio thread's slot
int g_Front = 2;  // the window thread's slot

}  // namespace

void SetRenderLoadPercent(float percent) { g_RenderLoad.store(percent, std::memory_order_relaxed); }
float RenderLoadPercent() { return g_RenderLoad.load(std::memory_order_relaxed); }

namespace {

// Puts the front index back without the fresh bit, so the dropped pair can't be taken later. It
// changes g_Front and so belongs to the window thread.
void DropHandedOver() {
  if (g_Middle.load(std::memory_order_acquire) & kFresh)
    g_Front = g_Middle.exchange(g_Front, std::memory_order_acq_rel) & 3;
}

}  // namespace

void OpenDisplaySpectrumFeed(TDspEngineContext* context) {
  g_FeedContext.store(nullptr, std::memory_order_release);
  g_Counter.store(0, std::memory_order_relaxed);
  // Whatever an earlier opening left is taken and dropped.
  DropHandedOver();
  // Stored last with release, so a block that sees the context also sees the counter at 0.
  g_FeedContext.store(context, std::memory_order_release);
}

void CloseDisplaySpectrumFeed() {
  g_FeedContext.store(nullptr, std::memory_order_release);
  DropHandedOver();
}

float SpectrumDisplayLoadFactor(float load) {
  if (load > 95.0f) return 30000.0f;
  if (load >= 85.0f && load < 95.0f) return 16.0f;
  return 8.0f;
}

SpectrumDisplayCall BeginSpectrumDisplayCall(TDspEngineContext* context) {
  SpectrumDisplayCall call;
  call.open = context && g_FeedContext.load(std::memory_order_acquire) == context;
  call.loadPercent = RenderLoadPercent();
  return call;
}

bool IsSpectrumDisplayDue(SpectrumDisplayCall* call) {
  if (!call || !call->open) return false;
  if (!call->counted) {
    call->counted = true;
    const LONG counter = g_Counter.load(std::memory_order_relaxed) + kCallStep;
    // At the factor 8 the limit is 65536. Call 64 reaches exactly that and is not due, call 65
    // reaches 66560 and is.
    if (static_cast<float>(counter) > kSpectrumPeriod * SpectrumDisplayLoadFactor(call->loadPercent)) {
      g_Counter.store(0, std::memory_order_relaxed);
      call->due = true;
    } else {
      g_Counter.store(counter, std::memory_order_relaxed);
    }
  }
  return call->due;
}

bool BuildDisplaySpectrum(LONG h, const float* spectrum, float* destination, int kind,
                          const float* squaredMagnitudes, float a, float b, float c) {
  const LONG n = 2 * h;
  if (!spectrum || !destination || n < 4 || n > kDisplayFeedMaxFrame || !IsFftSize(static_cast<int>(n)))
    return false;
  float* w = g_Work;
  std::memcpy(w, spectrum, sizeof(float) * static_cast<size_t>(n));
  // The packed spectrum of n samples takes n + 2 floats, hence the two extra floats in g_Work.
  w[n] = w[n + 1] = 0.0f;  // the Nyquist bin is left out
  if (kind == 1) {
    for (LONG k = 0; k < h; ++k) {
      float m2 = 0.0f;
      if (squaredMagnitudes) {
        m2 = squaredMagnitudes[k];
      } else {
        const float re = w[2 * k] == 0.0f ? 0.0001f : w[2 * k];
        const float im = w[2 * k + 1] == 0.0f ? 0.0001f : w[2 * k + 1];
        m2 = re * re + im * im;
      }
      // With a = 1, b = 0.1, c = 0.9 and a magnitude of 4, t is 0.75 and the gain 0.775. For a of
      // 0 or more, a given squared magnitude of 0 makes t minus infinity or NaN; both fail the
      // test below and leave the gain b.
      const float t = 1.0f - a / std::sqrt(m2);
      const float g = b + c * (t > 0.0f ? t : 0.0f);
      w[2 * k] *= g;
      w[2 * k + 1] *= g;
    }
  }
  CcsFftInverse(w, static_cast<int>(n));
  const float step = kTwoPi / static_cast<float>(n - 1);
  for (LONG i = 0; i < n; ++i) w[i] *= 20.0f * 0.5f * (1.0f - std::cos(step * static_cast<float>(i)));
  RealFft(w, static_cast<int>(n));
  for (LONG k = 0; k < h; ++k) {
    const float re = w[2 * k] == 0.0f ? 0.0001f : w[2 * k];
    const float im = w[2 * k + 1] == 0.0f ? 0.0001f : w[2 * k + 1];
    destination[k] = std::sqrt(re * re + im * im);
  }
  return true;
}

namespace {

// Back from the caller's block scale to the frame's.
void Unscale(float* v, LONG h, float scale) {
  // A scale of 0, below 0 or NaN leaves the values as they are instead of dividing by it.
  if (scale == 1.0f || !(scale > 0.0f)) return;
  const float back = 1.0f / scale;
  for (LONG k = 0; k < h; ++k) v[k] *= back;
}

}  // namespace

void BuildDisplayInput(SpectrumDisplayCall* call, const float* spectrum, LONG n, float scale, int kind, float T,
                       float F, float E) {
  if (!IsSpectrumDisplayDue(call)) return;
  if (!BuildDisplaySpectrum(n / 2, spectrum, g_Input, kind, nullptr, T, F, E)) return;
  Unscale(g_Input, n / 2, scale);
  call->inputBuilt = true;
}

void BuildDisplayOutput(SpectrumDisplayCall* call, const float* spectrum, LONG n, float scale) {
  if (!IsSpectrumDisplayDue(call)) return;
  if (!BuildDisplaySpectrum(n / 2, spectrum, g_Output, 0, nullptr, 0.0f, 1.0f, 0.0f)) return;
  Unscale(g_Output, n / 2, scale);
  call->outputBuilt = true;
}

void PublishDisplaySpectra(SpectrumDisplayCall* call, LONG n, bool filterBypassed) {
  if (!IsSpectrumDisplayDue(call) || !call->outputBuilt) return;
  const LONG h = n / 2;
  Pair& slot = g_Slots[g_Back];
  slot.n = n;
  std::memcpy(slot.output, g_Output, sizeof(float) * static_cast<size_t>(h));
  // The bypassed filter shows what passes as its input as well.
  std::memcpy(slot.input, filterBypassed ? g_Output : g_Input, sizeof(float) * static_cast<size_t>(h));
  // The release half makes the copied slot visible before its index. The slot that comes back may
  // hold a pair nobody took; the next publish overwrites it.
  g_Back = g_Middle.exchange(g_Back | kFresh, std::memory_order_acq_rel) & 3;
}

bool TakeDisplaySpectra(LONG* n, float* input, float* output, LONG room) {
  if (!(g_Middle.load(std::memory_order_acquire) & kFresh)) return false;
  g_Front = g_Middle.exchange(g_Front, std::memory_order_acq_rel) & 3;
  const Pair& slot = g_Slots[g_Front];
  // A small room shortens the copies only; *n still reports the full transform size. A negative
  // room copies nothing, yet the pair counts as taken.
  const LONG count = std::min(slot.n / 2, room);
  if (n) *n = slot.n;
  if (input) std::memcpy(input, slot.input, sizeof(float) * static_cast<size_t>(std::max<LONG>(count, 0)));
  if (output) std::memcpy(output, slot.output, sizeof(float) * static_cast<size_t>(std::max<LONG>(count, 0)));
  return true;
}
