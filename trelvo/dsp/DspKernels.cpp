#include "trelvo/dsp/DspKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/DynamicsKernel.h"
#include "trelvo/dsp/EnhancerKernels.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/SignalLibrary.h"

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

struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};
struct BiquadState {
  float z1 = 0, z2 = 0;
};

struct EnhancerKernelState {
  Biquad split[2];
  BiquadState state[2][2];  // [split][channel]
  LONG designedRate = 0;
  float designedFreq[2] = {0, 0};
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

float Db(float v) { return std::pow(10.0f, v / 20.0f); }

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

Biquad LowPass(float freq, float rate) {
  Biquad b;
  freq = std::clamp(freq, 10.0f, 0.45f * rate);
  const float w = 6.283185307f * freq / rate;
  const float q = 0.7071f, alpha = std::sin(w) / (2.0f * q), cw = std::cos(w);
  const float a0 = 1.0f + alpha;
  b.b0 = (1.0f - cw) / 2.0f / a0;
  b.b1 = (1.0f - cw) / a0;
  b.b2 = b.b0;
  b.a1 = -2.0f * cw / a0;
  b.a2 = (1.0f - alpha) / a0;
  return b;
}

inline float Step(const Biquad& b, BiquadState& s, float x) {
  const float y = b.b0 * x + s.z1;
  s.z1 = b.b1 * x - b.a1 * y + s.z2;
  s.z2 = b.b2 * x - b.a2 * y;
  return y;
}

template <typename T>
void EnhancerRun(DspEnhancerState& e, EnhancerKernelState& k, T* buffer, LONG frames) {
  float width[3], left[3], right[3];
  for (int b = 0; b < 3; ++b) {
    width[b] = e.Params[12 + b] / 100.0f;
    const float pan = e.Params[15 + b] / 100.0f;  // 0 left .. 1 centre .. 2 right
    left[b] = std::min(1.0f, 2.0f - pan);
    right[b] = std::min(1.0f, pan);
  }
  const float volume = Db(e.Params[8]);
  for (LONG i = 0; i < frames; ++i) {
    float x[2] = {ToScale(buffer, 2 * i), ToScale(buffer, 2 * i + 1)};
    float band[3][2];
    for (int c = 0; c < 2; ++c) {
      band[0][c] = Step(k.split[0], k.state[0][c], x[c]);
      const float rest = x[c] - band[0][c];
      band[1][c] = Step(k.split[1], k.state[1][c], rest);
      band[2][c] = rest - band[1][c];
    }
    float out[2] = {0.0f, 0.0f};
    for (int b = 0; b < 3; ++b) {
      const float mid = 0.5f * (band[b][0] + band[b][1]);
      const float side = 0.5f * (band[b][0] - band[b][1]) * width[b];
      out[0] += (mid + side) * left[b];
      out[1] += (mid - side) * right[b];
    }
    FromScale(buffer, 2 * i, out[0] * volume);
    FromScale(buffer, 2 * i + 1, out[1] * volume);
  }
}

}  // namespace

void DesignEnhancerFilters(TDspEngineContext* ctx, LONG rate) {
  if (!ctx || !ctx->EnhancerState || !EnhancerKernelAlloc(ctx)) return;
  EnhancerKernelState& k = *ctx->EnhancerKernel;
  const DspEnhancerState& e = *ctx->EnhancerState;
  const float r = static_cast<float>(rate > 0 ? rate : 44100);
  k.split[0] = LowPass(e.Params[1], r);
  k.split[1] = LowPass(std::max(e.Params[2], e.Params[1]), r);
  k.designedRate = rate;
}

void DspEnhancerKernelReset(TDspEngineContext* ctx) {
  if (!ctx || !ctx->EnhancerKernel) return;
  for (auto& s : ctx->EnhancerKernel->state)
    for (auto& c : s) c = BiquadState{};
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

void RunEnhancerKernel(TDspEngineContext* ctx, LONG sampleKind, LONG reset, LONG frames) {
  if (!ctx || !ctx->EnhancerState || !ctx->RingSet || !ctx->EnhancerKernel || frames <= 0) return;
  if (!ctx->EnhancerState->TwoChannel) {
    if (sampleKind == 1 && ctx->RingSet->InputFloat)
      EnhancerSingleBand(*ctx->EnhancerState, ctx->RingSet->InputFloat, frames);
    else if (sampleKind == 0 && ctx->RingSet->Input16)
      EnhancerSingleBand(*ctx->EnhancerState, ctx->RingSet->Input16, frames);
    return;
  }
  if (reset) DspEnhancerKernelReset(ctx);
  if (sampleKind == 1 && ctx->RingSet->InputFloat)
    EnhancerRun(*ctx->EnhancerState, *ctx->EnhancerKernel, ctx->RingSet->InputFloat, frames);
  else if (sampleKind == 0 && ctx->RingSet->Input16)
    EnhancerRun(*ctx->EnhancerState, *ctx->EnhancerKernel, ctx->RingSet->Input16, frames);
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
