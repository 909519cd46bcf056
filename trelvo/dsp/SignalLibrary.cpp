#include "trelvo/dsp/SignalLibrary.h"

#include <fftw3.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "host/base/Debug.h"

namespace {

constexpr int kMaxOrder = 20;

struct OrderPlans {
  std::atomic<fftwf_plan> forward{nullptr};
  std::atomic<fftwf_plan> inverse{nullptr};
  // For arrays on the SIMD alignment (offset 0): FFTW's vector codelets,
  // about 1.7 times as fast as the unaligned plans at 2048 points.
  std::atomic<fftwf_plan> alignedForward{nullptr};
  std::atomic<fftwf_plan> alignedInverse{nullptr};
};

OrderPlans g_plans[kMaxOrder + 1];
std::mutex g_planLock;  // FFTW's planner is not thread-safe
// The thread that started the program: the only one a transform may plan
// on. Any other thread (the audio thread above all) takes only the plans
// made ahead of it, since planning allocates and takes a lock.
const std::thread::id g_planningThread = std::this_thread::get_id();
std::atomic<bool> g_refusalLogged{false};

// The plans of an order, made on first use when `mayPlan`. In-place; the
// unaligned pair serves any caller's array through the new-array execute
// calls, the aligned pair an array with the alignment it was made on.
OrderPlans* PlansFor(int order, bool mayPlan) {
  if (order < 1 || order > kMaxOrder) return nullptr;
  OrderPlans& p = g_plans[order];
  if (p.forward.load(std::memory_order_acquire) && p.inverse.load(std::memory_order_acquire)) return &p;
  if (!mayPlan) {
    if (!g_refusalLogged.exchange(true))
      OutputDebugString("signal library: a transform without a prepared plan off the main thread is refused\n");
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_planLock);
  if (!p.forward.load(std::memory_order_relaxed) || !p.inverse.load(std::memory_order_relaxed)) {
    const int n = 1 << order;
    float* scratch = fftwf_alloc_real(n + 2);
    if (!scratch) return nullptr;
    auto* spectrum = reinterpret_cast<fftwf_complex*>(scratch);
    const unsigned flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
    fftwf_plan f = fftwf_plan_dft_r2c_1d(n, scratch, spectrum, flags);
    fftwf_plan i = fftwf_plan_dft_c2r_1d(n, spectrum, scratch, flags);
    fftwf_free(scratch);
    if (!f || !i) {
      if (f) fftwf_destroy_plan(f);
      if (i) fftwf_destroy_plan(i);
      return nullptr;
    }
    p.forward.store(f, std::memory_order_release);
    p.inverse.store(i, std::memory_order_release);
  }
  return &p;
}

// A transform plans only on the program's own thread.
OrderPlans* PlansForTransform(int order) {
  return PlansFor(order, std::this_thread::get_id() == g_planningThread);
}

// The aligned plan when `data` is on the SIMD alignment, else the unaligned
// one. The aligned pair is made on its first use on the program's own thread
// (not at preparation, which would double the planning of every size made
// ready at start); until then every caller takes the unaligned pair.
fftwf_plan PlanFor(OrderPlans& p, int order, float* data, bool forward) {
  if (fftwf_alignment_of(data) == 0) {
    if (!p.alignedForward.load(std::memory_order_acquire) && std::this_thread::get_id() == g_planningThread) {
      std::lock_guard<std::mutex> guard(g_planLock);
      if (!p.alignedForward.load(std::memory_order_relaxed)) {
        const int n = 1 << order;
        float* scratch = fftwf_alloc_real(n + 2);
        if (scratch) {
          auto* spectrum = reinterpret_cast<fftwf_complex*>(scratch);
          fftwf_plan f = fftwf_plan_dft_r2c_1d(n, scratch, spectrum, FFTW_ESTIMATE);
          fftwf_plan i = fftwf_plan_dft_c2r_1d(n, spectrum, scratch, FFTW_ESTIMATE);
          fftwf_free(scratch);
          if (f && i) {
            p.alignedInverse.store(i, std::memory_order_release);
            p.alignedForward.store(f, std::memory_order_release);
          } else {
            if (f) fftwf_destroy_plan(f);
            if (i) fftwf_destroy_plan(i);
          }
        }
      }
    }
    if (p.alignedForward.load(std::memory_order_acquire))
      return (forward ? p.alignedForward : p.alignedInverse).load(std::memory_order_acquire);
  }
  return (forward ? p.forward : p.inverse).load(std::memory_order_acquire);
}

}  // namespace

bool nspsPrepareOrder(int order) { return PlansFor(order, true) != nullptr; }

bool nspsOrderReady(int order) {
  if (order < 1 || order > kMaxOrder) return false;
  return g_plans[order].forward.load(std::memory_order_acquire) && g_plans[order].inverse.load(std::memory_order_acquire);
}

void nspsRealFft(float* samples, int order, int flags) {
  if (!samples || flags != NSP_Forw) return;
  OrderPlans* p = PlansForTransform(order);
  if (!p) return;
  fftwf_execute_dft_r2c(PlanFor(*p, order, samples, true), samples,
                        reinterpret_cast<fftwf_complex*>(samples));
  const int n = 1 << order;
  samples[1] = 0.0f;
  samples[n + 1] = 0.0f;
}

void nspsCcsFft(float* spectrum, int order, int flags) {
  if (!spectrum || flags != NSP_Inv) return;
  OrderPlans* p = PlansForTransform(order);
  if (!p) return;
  const int n = 1 << order;
  // The inverse reads only the real parts of bins 0 and n/2.
  spectrum[1] = 0.0f;
  spectrum[n + 1] = 0.0f;
  fftwf_execute_dft_c2r(PlanFor(*p, order, spectrum, false), reinterpret_cast<fftwf_complex*>(spectrum),
                        spectrum);
  const float scale = 1.0f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) spectrum[i] *= scale;
  spectrum[n] = 0.0f;
  spectrum[n + 1] = 0.0f;
}

void nspsbSqrt1(float* values, int n) {
  if (!values) return;
  for (int i = 0; i < n; ++i) values[i] = values[i] > 0.0f ? std::sqrt(values[i]) : 0.0f;
}
