#include "trelvo/dsp/DspKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/DynamicsKernel.h"
#include "trelvo/dsp/EnhancerKernels.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/SignalLibrary.h"
#include "trelvo/engine/ObjectRender.h"
#include "host/kernel/Sync.h"

constexpr LONG kChunkFrames = 4096;   // frames handled in one piece
constexpr LONG kMaxStartup = 8192;
constexpr LONG kNoisePrintBins = 1024;

struct SpectralKernelState {
  LONG n = 0, hop = 0, h = 0;
  LONG inCap = 0, outCap = 0;
  DspArray window{}, frame{}, dry{}, gains{};
  DspArray in[2]{}, out[2]{}, acc[2]{};
  LONG inLen[2]{}, outLen[2]{};
};

// The enhancer's design record and multiband working state, and the input
// queue used when the effect processes its buffer in place (no source to
// pull ahead from).
struct EnhancerKernelState {
  EnhancerDesign design;
  EnhancerProcessor processor;
  std::vector<BYTE> queue;
  size_t queueHead = 0, queueFill = 0;
};

namespace {

void FreeArrays(SpectralKernelState* s) {
  DspArrayFree(&s->window);
  DspArrayFree(&s->frame);
  DspArrayFree(&s->dry);
  DspArrayFree(&s->gains);
  for (int c = 0; c < 2; ++c) {
    DspArrayFree(&s->in[c]);
    DspArrayFree(&s->out[c]);
    DspArrayFree(&s->acc[c]);
  }
}

inline float ToScale(const SHORT* p, LONG i) { return static_cast<float>(p[i]); }
inline float ToScale(const float* p, LONG i) { return p[i] * 32768.0f; }
inline void FromScale(SHORT* p, LONG i, float v) {
  const float r = std::nearbyint(v);
  p[i] = static_cast<SHORT>(r > 32767.0f ? 32767 : (r < -32768.0f ? -32768 : static_cast<int>(r)));
}
inline void FromScale(float* p, LONG i, float v) { p[i] = v / 32768.0f; }

// One frame of channel c: analysis window, block stages, synthesis window,
// overlap into the accumulator; the finished hop goes to the output queue.
void RunFrame(TDspEngineContext* ctx, SpectralKernelState& s, int c) {
  float* f = s.frame.data;
  const float* w = s.window.data;
  const float* in = s.in[c].data;
  for (LONG i = 0; i < s.n; ++i) f[i] = in[i] * w[i];
  f[s.n] = f[s.n + 1] = 0.0f;
  ProcessDenoisDehissBlock(ctx, f, s.n, c);
  float* acc = s.acc[c].data;
  for (LONG i = 0; i < s.n; ++i) acc[i] += f[i] * w[i];
  float* out = s.out[c].data + s.outLen[c];
  std::memcpy(out, acc, static_cast<size_t>(s.hop) * sizeof(float));
  s.outLen[c] += s.hop;
  std::memmove(acc, acc + s.hop, static_cast<size_t>(s.n - s.hop) * sizeof(float));
  std::memset(acc + (s.n - s.hop), 0, static_cast<size_t>(s.hop) * sizeof(float));
  std::memmove(s.in[c].data, s.in[c].data + s.hop, static_cast<size_t>(s.inLen[c] - s.hop) * sizeof(float));
  s.inLen[c] -= s.hop;
}

template <typename T>
void SpectralRun(TDspEngineContext* ctx, SpectralKernelState& s, T* buffer, LONG frames) {
  LONG done = 0;
  while (done < frames) {
    const LONG chunk = std::min(kChunkFrames, frames - done);
    T* p = buffer + 2 * done;
    for (int c = 0; c < 2; ++c) {
      float* in = s.in[c].data + s.inLen[c];
      for (LONG i = 0; i < chunk; ++i) in[i] = ToScale(p, 2 * i + c);
      s.inLen[c] += chunk;
      while (s.inLen[c] >= s.n && s.outLen[c] + s.hop <= s.outCap) RunFrame(ctx, s, c);
      // The queue was primed with at least one hop, so it always holds the chunk.
      const LONG take = std::min(chunk, s.outLen[c]);
      const float* out = s.out[c].data;
      for (LONG i = 0; i < take; ++i) FromScale(p, 2 * i + c, out[i]);
      for (LONG i = take; i < chunk; ++i) FromScale(p, 2 * i + c, 0.0f);
      std::memmove(s.out[c].data, s.out[c].data + take, static_cast<size_t>(s.outLen[c] - take) * sizeof(float));
      s.outLen[c] -= take;
    }
    done += chunk;
  }
}

}  // namespace

bool SpectralKernelAlloc(TDspEngineContext* ctx) {
  if (!ctx || !ctx->FrameSetup) return false;
  LONG n = ctx->FrameSetup->FftSize;
  if (n < 256 || n > 16384 || (n & (n - 1)) != 0) n = 2048;
  if (!ctx->SpectralKernel) ctx->SpectralKernel = new (std::nothrow) SpectralKernelState;
  SpectralKernelState* s = ctx->SpectralKernel;
  if (!s) return false;
  if (s->n != n) FreeArrays(s);
  s->n = n;
  s->hop = n / 2;
  s->h = n / 2;
  s->inCap = n + kChunkFrames;
  s->outCap = kMaxStartup + kChunkFrames + n;
  bool ok = DspArrayAlloc(&s->window, n) && DspArrayAlloc(&s->frame, n + 2) && DspArrayAlloc(&s->dry, n + 2) &&
            DspArrayAlloc(&s->gains, n / 2);
  for (int c = 0; c < 2 && ok; ++c)
    ok = DspArrayAlloc(&s->in[c], s->inCap) && DspArrayAlloc(&s->out[c], s->outCap) && DspArrayAlloc(&s->acc[c], n);
  if (!ok) {
    FreeArrays(s);
    s->n = 0;
    return false;
  }
  for (LONG i = 0; i < n; ++i)
    s->window.data[i] = std::sqrt(0.5f * (1.0f - std::cos(6.283185307f * static_cast<float>(i) / static_cast<float>(n))));
  PrepareFftSize(static_cast<int>(n));
  return true;
}

void SpectralKernelStart(TDspEngineContext* ctx, LONG startup) {
  SpectralKernelState* s = ctx ? ctx->SpectralKernel : nullptr;
  if (!s || !s->n) return;
  startup = std::clamp(startup, s->n, kMaxStartup);
  for (int c = 0; c < 2; ++c) {
    std::memset(s->in[c].data, 0, static_cast<size_t>(s->in[c].count) * sizeof(float));
    std::memset(s->out[c].data, 0, static_cast<size_t>(s->out[c].count) * sizeof(float));
    std::memset(s->acc[c].data, 0, static_cast<size_t>(s->acc[c].count) * sizeof(float));
    // The first sample meets a full overlap; the output lags by `startup`.
    s->inLen[c] = s->n - s->hop;
    s->outLen[c] = std::max(startup - (s->n - s->hop), s->hop);
  }
}

void RunSpectralKernel(TDspEngineContext* ctx, DWORD) {
  if (!ctx || !ctx->RunState) return;
  DspRunState& r = *ctx->RunState;
  SpectralKernelState* s = ctx->SpectralKernel;
  void* input = r.SampleFormat ? static_cast<void*>(r.InputFloat) : static_cast<void*>(r.Input16);
  if (!input) {
    SpectralKernelStart(ctx, r.ProcessedLength / 2);
    return;
  }
  if (!s || !s->n) return;  // no state: the buffer passes unchanged
  const LONG frames = r.ProcessedLength / 2;
  if (r.SampleFormat)
    SpectralRun(ctx, *s, r.InputFloat, frames);
  else
    SpectralRun(ctx, *s, r.Input16, frames);
}

void ProcessDenoisDehissBlock(TDspEngineContext* ctx, float* block, LONG n, LONG channel) {
  SpectralKernelState* s = ctx->SpectralKernel;
  TDspParamAccessor* p = ctx->Params;
  if (!s || !p || n != s->n) return;
  const LONG h = s->h;
  RealFft(block, n);

  // Denoiser stage.
  const float* print = p->DspGetFloatBuffer(channel == 0 ? "NBQKanal1" : "NBQKanal2");
  if (p->DspGetDenoiserParam("bypflag") == 0.0f && print) {
    const float A = p->DspGetDenoiserParam("ampfaktor");
    const float M = p->DspGetDenoiserParam("mix");
    const float O = 0.4f * std::pow(2.0f, 0.05f * A);
    const float u = std::pow(10.0f, -M / 20.0f), v = 1.0f - u;
    const bool inverse = p->DspGetDenoiserParam("inversflag") == 1.0f;
    const bool subBass = p->DspGetDenoiserParam("SubBassFilterFlag") == 1.0f;
    float* dry = s->dry.data;
    float* g = s->gains.data;
    for (LONG k = 0; k < h; ++k) {
      float& re = block[2 * k];
      float& im = block[2 * k + 1];
      if (re == 0.0f) re = 0.0001f;
      if (im == 0.0f) im = 0.0001f;
      dry[2 * k] = re;
      dry[2 * k + 1] = im;
      float m = std::sqrt(re * re + im * im);
      if (m == 0.0f) m = 1e-12f;
      // The print holds 1024 bins; other sizes read it stretched.
      const float np = print[std::min<LONG>(k * kNoisePrintBins / h, kNoisePrintBins - 1)];
      float gk = (m - O * np) / m;
      if (!(gk > 0.0f)) {
        gk = 0.0f;
        re = im = 0.01f;
      }
      g[k] = gk;
    }
    if (subBass) g[0] = g[1] = g[2] = 0.00001f;
    for (LONG k = 0; k < h; ++k) {
      float& re = block[2 * k];
      float& im = block[2 * k + 1];
      if (inverse) {
        re *= 1.0f - g[k];
        im *= 1.0f - g[k];
      } else if (M == 40.0f) {
        re *= g[k];
        im *= g[k];
      } else {
        re = v * g[k] * re + u * dry[2 * k];
        im = v * g[k] * im + u * dry[2 * k + 1];
      }
    }
  }

  // Dehisser and filter stage.
  const float Ad = p->DspGetDehisserParam("ampfaktor");
  const float Md = p->DspGetDehisserParam("mix");
  const float T = 0.7f * (std::pow(10.0f, 0.02f * Ad) - 1.0f);
  const float F = std::pow(10.0f, -Md / 20.0f), E = 1.0f - F;
  const bool Bd = p->DspGetDehisserParam("bypflag") != 0.0f;
  const bool Bf = p->DspGetFftFilterParamById(14) != 0.0f;
  const float I = p->DspGetDehisserParam("inversflag");
  LONG curveFloats = 0;
  const float* C = Bf ? nullptr : p->DspGetParamBuffer(10, 0, &curveFloats);
  if (C && curveFloats < h) {
    // Too short: the context's own curve, when that one is long enough.
    C = nullptr;
    if (ctx->CurveSet && ctx->CurveSet->Arrays[0].count >= h) C = ctx->CurveSet->Arrays[0].data;
  }
  if (!(Bd && Bf) && (I == 0.0f || I == 1.0f)) {
    for (LONG k = 0; k < h; ++k) {
      float& re = block[2 * k];
      float& im = block[2 * k + 1];
      float gain = 1.0f;
      if (!Bd) {
        if (re == 0.0f) re = 0.0001f;
        if (im == 0.0f) im = 0.0001f;
        const float mag = std::sqrt(re * re + im * im);
        const float t = std::max(0.0f, 1.0f - T / mag);
        gain = I == 0.0f ? F + E * t : 1.0f - t;
      } else if (I == 1.0f) {
        continue;  // hiss-only output of a bypassed dehisser: neither gain nor curve
      }
      if (!Bf && C) gain *= C[k];
      re *= gain;
      im *= gain;
    }
  }
  CcsFftInverse2(block, n, 1.0f, 1.0f, 1.0f);
}

bool AnalyseNoisePrint(const float* samples, LONG frames, LONG channels, float* spectrum1, float* spectrum2,
                       float* analysis) {
  constexpr LONG n = 2048, hop = 1024;
  if (!samples || frames < n || channels < 1 || channels > 2 || !spectrum1 || !spectrum2 || !analysis) return false;
  float* frame = new (std::nothrow) float[n + 2];
  if (!frame) return false;
  float window[n];
  for (LONG i = 0; i < n; ++i) window[i] = std::sqrt(0.5f * (1.0f - std::cos(6.283185307f * i / n)));
  for (LONG c = 0; c < 2; ++c) {
    float* out = c == 0 ? spectrum1 : spectrum2;
    std::fill(out, out + kNoisePrintBins, 0.0f);
    if (c >= channels) {
      std::copy(spectrum1, spectrum1 + kNoisePrintBins, out);
      continue;
    }
    LONG count = 0;
    for (LONG start = 0; start + n <= frames; start += hop, ++count) {
      for (LONG i = 0; i < n; ++i) frame[i] = samples[(start + i) * channels + c] * window[i];
      RealFft(frame, n);
      for (LONG k = 0; k < kNoisePrintBins; ++k) out[k] += std::hypot(frame[2 * k], frame[2 * k + 1]);
    }
    for (LONG k = 0; k < kNoisePrintBins; ++k) out[k] /= static_cast<float>(count);
  }
  for (LONG k = 0; k < kNoisePrintBins; ++k) analysis[k] = 0.5f * (spectrum1[k] + spectrum2[k]);
  delete[] frame;
  return true;
}

// ---- Stereo enhancer --------------------------------------------------------------------------------

bool EnhancerKernelAlloc(TDspEngineContext* ctx) {
  if (!ctx) return false;
  if (!ctx->EnhancerKernel) ctx->EnhancerKernel = new (std::nothrow) EnhancerKernelState;
  return ctx->EnhancerKernel != nullptr;
}

void CopyEnhancerParams(TDspEngineContext* ctx, LONG id) {
  if (!ctx || !ctx->EnhancerState || !ctx->Params) return;
  DspEnhancerState& e = *ctx->EnhancerState;
  for (LONG i = 0; i < 20; ++i)
    if (id < 0 || id == i) e.Params[i] = ctx->Params->DspGetEnhancerParamById(i);
  e.TwoChannel = e.Params[7] != 0.0f ? 1 : 0;
}

namespace {

struct EnhancerLockGuard {
  explicit EnhancerLockGuard(TDspEngineContext* c) : lock(c && c->EnhancerState ? c->EnhancerState->EnhancerLock : nullptr) {
    if (lock) WaitForSingleObject(lock, INFINITE);
  }
  ~EnhancerLockGuard() {
    if (lock) ReleaseMutex(lock);
  }
  HANDLE lock;
};

// The effect's tap buffers ("kof1", "kof2"), or none.
float* StoredTapBuffer(TDspEngineContext* ctx, LONG which) {
  LONG floats = 0;
  float* b = ctx->Params ? ctx->Params->DspGetEnhancerBuffer(which, kEnhancerTaps * 4, &floats) : nullptr;
  return b && floats >= kEnhancerTaps ? b : nullptr;
}

// Takes the stored taps into the design; true when "kof1" holds a value.
bool LoadStoredTaps(TDspEngineContext* ctx, EnhancerDesign& d) {
  const float* t1 = StoredTapBuffer(ctx, 0);
  const float* t2 = StoredTapBuffer(ctx, 1);
  if (!t1 || !t2 || std::all_of(t1, t1 + kEnhancerTaps, [](float v) { return v == 0.0f; })) return false;
  std::copy(t1, t1 + kEnhancerTaps, d.taps1);
  std::copy(t2, t2 + kEnhancerTaps, d.taps2);
  return true;
}

void SaveTaps(TDspEngineContext* ctx, const EnhancerDesign& d) {
  if (float* t1 = StoredTapBuffer(ctx, 0)) std::copy(d.taps1, d.taps1 + kEnhancerTaps, t1);
  if (float* t2 = StoredTapBuffer(ctx, 1)) std::copy(d.taps2, d.taps2 + kEnhancerTaps, t2);
}

// The lead of silence the in-place queue starts with, so that pulling
// chunks ahead never runs dry.
LONG QueueLead(const EnhancerProcessor& p) { return 4500 + 2 * p.MaxFrames() + 3 * kEnhancerChunk; }

bool PullQueue(void* user, void* dst, DWORD bytes) {
  auto* k = static_cast<EnhancerKernelState*>(user);
  const size_t size = k->queue.size();
  if (size == 0 || k->queueFill < bytes) {
    std::memset(dst, 0, bytes);
    return false;
  }
  BYTE* out = static_cast<BYTE*>(dst);
  for (DWORD i = 0; i < bytes; ++i) {
    out[i] = k->queue[k->queueHead];
    if (++k->queueHead == size) k->queueHead = 0;
  }
  k->queueFill -= bytes;
  return true;
}

void PushQueue(EnhancerKernelState& k, const void* src, size_t bytes) {
  const size_t size = k.queue.size();
  if (size == 0) return;
  const BYTE* in = static_cast<const BYTE*>(src);
  size_t at = (k.queueHead + k.queueFill) % size;
  for (size_t i = 0; i < bytes && k.queueFill < size; ++i, ++k.queueFill) {
    k.queue[at] = in ? in[i] : 0;
    if (++at == size) at = 0;
  }
}

// Allocates the multiband state off the processing path; swaps it in under
// the lock.
bool EnsureMultibandState(TDspEngineContext* ctx) {
  EnhancerKernelState& k = *ctx->EnhancerKernel;
  {
    EnhancerLockGuard guard(ctx);
    if (k.processor.Allocated()) return true;
  }
  EnhancerProcessor fresh;
  if (!fresh.Allocate(GetPlayBlockFrames())) return false;
  std::vector<BYTE> queue;
  try {
    queue.assign(static_cast<size_t>(8) * (QueueLead(fresh) + 2 * fresh.MaxFrames() + 4 * kEnhancerChunk), 0);
  } catch (...) {
    return false;
  }
  EnhancerLockGuard guard(ctx);
  if (!k.processor.Allocated()) {
    std::swap(k.processor, fresh);
    k.queue.swap(queue);
    k.queueHead = k.queueFill = 0;
    k.processor.InitFirStates(k.design);
  }
  return true;
}

}  // namespace

void DesignEnhancerFilters(TDspEngineContext* ctx, LONG rate) {
  if (!ctx || !ctx->EnhancerState || !EnhancerKernelAlloc(ctx)) return;
  EnhancerKernelState& k = *ctx->EnhancerKernel;
  const EnhancerSettings s = EnhancerSettingsFromParams(ctx->EnhancerState->Params);
  if (s.multiband == 1) EnsureMultibandState(ctx);
  EnhancerLockGuard guard(ctx);
  const bool stored = LoadStoredTaps(ctx, k.design);
  DesignEnhancerCrossovers(k.design, s, rate, stored, false);
  if (!stored) SaveTaps(ctx, k.design);
  k.processor.InitFirStates(k.design);
}

void UpdateEnhancerDesign(TDspEngineContext* ctx, LONG rate) {
  if (!ctx || !ctx->EnhancerState || !EnhancerKernelAlloc(ctx)) return;
  EnhancerKernelState& k = *ctx->EnhancerKernel;
  CopyEnhancerParams(ctx, -1);
  const EnhancerSettings s = EnhancerSettingsFromParams(ctx->EnhancerState->Params);
  if (s.multiband == 1) EnsureMultibandState(ctx);
  // The design is made on a copy; the taps and filter states are swapped in
  // under the lock, so a block never runs on half-changed taps.
  EnhancerDesign next;
  {
    EnhancerLockGuard guard(ctx);
    next = k.design;
  }
  DesignEnhancerCrossovers(next, s, rate, false, true);
  StoreEnhancerSnapshot(next, s);
  EnhancerLockGuard guard(ctx);
  k.design = next;
  SaveTaps(ctx, k.design);
  k.processor.InitFirStates(k.design);
}

const EnhancerDesign* EnhancerDesignOf(const TDspEngineContext* ctx) {
  return ctx && ctx->EnhancerKernel ? &ctx->EnhancerKernel->design : nullptr;
}

void ForceEnhancerRedesign(TDspEngineContext* ctx) {
  if (ctx && ctx->EnhancerKernel) ctx->EnhancerKernel->design.snapFreq1 = 64537;
}

bool EnhancerDesignChanged(const TDspEngineContext* ctx) {
  return ctx && ctx->EnhancerKernel && ctx->EnhancerState &&
         EnhancerDesignChanged(ctx->EnhancerKernel->design, ctx->EnhancerState->Params);
}

void DspEnhancerKernelReset(TDspEngineContext* ctx) {
  if (!ctx || !ctx->EnhancerKernel) return;
  ctx->EnhancerKernel->queueHead = ctx->EnhancerKernel->queueFill = 0;
}

namespace {

// The single-band path: the Mid band's width and balance over the whole
// signal, in chunks on the stack (no allocation on the audio thread).
template <typename T>
void EnhancerSingleBand(const DspEnhancerState& e, T* buffer, LONG frames) {
  const bool bypass = e.Params[18] != 0.0f;
  const LONG panMode = static_cast<LONG>(e.Params[9]);
  const LONG oldVip = e.Params[19] != 0.0f ? 1 : 0;
  float chunk[2 * 512];
  for (LONG at = 0; at < frames; at += 512) {
    const LONG n = std::min<LONG>(512, frames - at);
    for (LONG i = 0; i < 2 * n; ++i) chunk[i] = ToScale(buffer, 2 * at + i);
    if (!bypass) EnhancerBandStereo(chunk, n, e.Params[13], e.Params[16], panMode, oldVip);
    for (LONG i = 0; i < 2 * n; ++i) {
      if constexpr (std::is_same_v<T, SHORT>)
        buffer[2 * at + i] = EnhancerOutput16(chunk[i]);
      else
        buffer[2 * at + i] = EnhancerOutputFloat(chunk[i]);
    }
  }
}

}  // namespace

void RunEnhancerKernel(TDspEngineContext* ctx, LONG sampleKind, LONG reset, LONG frames, void* buffer,
                       EnhancerPull pull, void* user) {
  if (!ctx || !ctx->EnhancerState || !ctx->EnhancerKernel || !buffer || frames <= 0) return;
  DspEnhancerState& e = *ctx->EnhancerState;
  EnhancerKernelState& k = *ctx->EnhancerKernel;
  const bool floatFormat = sampleKind == 1;
  const size_t bytes = static_cast<size_t>(frames) * (floatFormat ? 8u : 4u);
  const LONG multiband = static_cast<LONG>(e.Params[7]);
  if (multiband == 0 || multiband != k.design.designedMultiband) {
    // Pulled into the caller's buffer and processed there; nothing pulled
    // is silence.
    if (pull && !pull(user, buffer, static_cast<DWORD>(bytes))) std::memset(buffer, 0, bytes);
    if (floatFormat)
      EnhancerSingleBand(e, static_cast<float*>(buffer), frames);
    else
      EnhancerSingleBand(e, static_cast<SHORT*>(buffer), frames);
    return;
  }
  if (!pull) {
    // In place: the block joins the queue the chunks are pulled from, which
    // starts with a lead of silence (the output lags by that lead).
    if (reset) {
      k.queueHead = k.queueFill = 0;
      PushQueue(k, nullptr, static_cast<size_t>(QueueLead(k.processor)) * (floatFormat ? 8u : 4u));
    }
    PushQueue(k, buffer, bytes);
    pull = PullQueue;
    user = &k;
  }
  k.processor.ProcessBlock(k.design, e.Params, floatFormat, reset != 0, frames, buffer, pull, user);
}

void DspFreeKernelStates(TDspEngineContext* ctx) {
  if (!ctx) return;
  if (ctx->SpectralKernel) {
    FreeArrays(ctx->SpectralKernel);
    delete ctx->SpectralKernel;
    ctx->SpectralKernel = nullptr;
  }
  delete ctx->DynamicsKernel;
  ctx->DynamicsKernel = nullptr;
  delete ctx->EnhancerKernel;
  ctx->EnhancerKernel = nullptr;
}
