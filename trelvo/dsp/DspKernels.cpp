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
#include "trelvo/dsp/dehiss/DehissKernel.h"
#include "trelvo/dsp/dehiss/FilterMeterFeed.h"
#include "trelvo/dsp/noise/GainPostProcess.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"
#include "trelvo/dsp/spectral/FrameEngine.h"
#include "trelvo/engine/ObjectRender.h"
#include "host/kernel/Sync.h"

constexpr LONG kChunkFrames = 4096;   // frames handed to the frame engine in one call
constexpr LONG kNoisePrintBins = 1024;

// The spectral kernel: the context's frame engine around the block stages
// below, and the queue its input is pulled from (the effect processes its
// buffer in place, so each buffer's input is queued before its output is
// drained into it).
struct SpectralKernelState {
  LONG n = 0;
  // The noise prints and the dehisser's levels are noise magnitudes of a
  // square-root Hann frame of N samples; the frame engine's analysis window
  // (summing to 2) gives noise another magnitude. Blocks are brought to the
  // prints' scale (the same noise energy) for the stages and back.
  float blockScale = 1.0f;
  DspArray dry{}, gains{};
  // The denoiser stage's arrays (h floats each) and its gain smoothing.
  DspArray magnitudes{}, gainScratch{}, subtracted{}, magnitudeCopy{}, previousGains[2]{};
  // The curves a block runs on, taken at the block's start under the
  // context lock: each channel's print brought to h bins, and the filter
  // curve (h gains). A block never reads the effects' buffers themselves.
  DspArray blockPrint[2]{}, blockCurve{};
  bool hasPrint[2]{}, hasCurve = false;
  SHORT Attack = 1, Release = 10, Smooth = 1, gateOffset = -65;
  SHORT resetSmoothing = 1;  // the time smoother's state is reloaded from the next gains
  SpectralFrameEngine engine;
  DspArray queue{};  // interleaved stereo input, 16-bit or float as the buffer
  LONG queueBytes = 0, queueHead = 0, queueFill = 0;
};

// The enhancer's design record and multiband working state, and the input
// queue used when the effect processes its buffer in place (no source to
// pull ahead from).
struct EnhancerKernelState {
  EnhancerDesign design;
  EnhancerProcessor processor;
  std::vector<BYTE> queue;
  size_t queueHead = 0, queueFill = 0;
  // Redesigns begun and the latest begun of those swapped in (under the lock).
  unsigned long long designsBegun = 0, designIn = 0;
};

namespace {

void FreeArrays(SpectralKernelState* s) {
  DspArrayFree(&s->dry);
  DspArrayFree(&s->gains);
  for (DspArray* a : {&s->magnitudes, &s->gainScratch, &s->subtracted, &s->magnitudeCopy, &s->previousGains[0],
                      &s->previousGains[1], &s->blockPrint[0], &s->blockPrint[1], &s->blockCurve})
    DspArrayFree(a);
  DspArrayFree(&s->queue);
  s->engine.Release();
}

inline float ToScale(const SHORT* p, LONG i) { return static_cast<float>(p[i]); }
inline float ToScale(const float* p, LONG i) { return p[i] * 32768.0f; }

bool PullQueued(void* user, void* dst, DWORD bytes) {
  auto* s = static_cast<SpectralKernelState*>(user);
  if (static_cast<LONG>(bytes) > s->queueFill - s->queueHead) return false;
  std::memcpy(dst, reinterpret_cast<BYTE*>(s->queue.data) + s->queueHead, bytes);
  s->queueHead += static_cast<LONG>(bytes);
  return true;
}

// The dehiss/filter kind (the FFT filter's editor open with its curve
// mode and the denoiser off) runs the dehiss and filter frame; every other
// block the denoiser's block kernel.
void StageBlock(void* user, float* block, LONG n, int channel) {
  auto* ctx = static_cast<TDspEngineContext*>(user);
  SpectralKernelState* s = ctx->SpectralKernel;
  if (s && n == s->n && ctx->Params && ctx->Controls && ctx->FrameSetup && ctx->Controls->FftEditorActive == 1 &&
      ctx->FrameSetup->EditorSwitch == 1 && ctx->Params->DspGetDenoiserParam("bypflag") != 0.0f) {
    DspDehissFilterFrame(ctx, block, n, s->magnitudes.data);
    return;
  }
  ProcessDenoisDehissBlock(ctx, block, n, channel);
}

// Queues `frames` frames of the buffer and drains as many into it.
void SpectralRun(TDspEngineContext* ctx, SpectralKernelState& s, BYTE* buffer, LONG frames, LONG frameBytes,
                 bool isFloat) {
  LONG done = 0;
  s.engine.outputFloat = isFloat ? 1 : 0;
  s.engine.precision = ctx->FrameSetup->Precision;
  while (done < frames) {
    const LONG chunk = std::min(kChunkFrames, frames - done);
    BYTE* p = buffer + static_cast<size_t>(done) * frameBytes;
    if (s.queueHead > 0) {
      std::memmove(s.queue.data, reinterpret_cast<BYTE*>(s.queue.data) + s.queueHead,
                   static_cast<size_t>(s.queueFill - s.queueHead));
      s.queueFill -= s.queueHead;
      s.queueHead = 0;
    }
    const LONG bytes = chunk * frameBytes;
    if (s.queueFill + bytes > s.queueBytes) s.queueFill = 0;  // not reached: the engine keeps less than a frame
    std::memcpy(reinterpret_cast<BYTE*>(s.queue.data) + s.queueFill, p, static_cast<size_t>(bytes));
    s.queueFill += bytes;
    if (!s.engine.RunRealtime(PullQueued, &s, 2 * chunk, isFloat ? nullptr : reinterpret_cast<SHORT*>(p),
                              isFloat ? reinterpret_cast<float*>(p) : nullptr))
      return;  // no engine arrays: the rest passes unchanged
    done += chunk;
  }
}

// The curves of one block, taken under the context lock that the
// effect's buffer processing holds (and every writer of the prints): the
// channel's print (1024 bins, stretched to h) and the filter curve (the
// effect's when it holds h values, else the context's own).
void TakeBlockCurves(TDspEngineContext* ctx, SpectralKernelState* s, LONG channel) {
  TDspParamAccessor* p = ctx->Params;
  const LONG h = s->n / 2;
  const int c = channel == 1 ? 1 : 0;
  const float* print = p->DspGetFloatBuffer(c == 0 ? "NBQKanal1" : "NBQKanal2");
  s->hasPrint[c] = print != nullptr;
  if (print)
    for (LONG k = 0; k < h; ++k) s->blockPrint[c].data[k] = print[std::min<LONG>(k * kNoisePrintBins / h, kNoisePrintBins - 1)];
  LONG floats = 0;
  const float* curve = p->DspGetParamBuffer(10, 0, &floats);
  if (!curve || floats < h) {
    curve = ctx->CurveSet && ctx->CurveSet->Arrays[0].count >= h ? ctx->CurveSet->Arrays[0].data : nullptr;
  }
  s->hasCurve = curve != nullptr;
  if (curve) std::memcpy(s->blockCurve.data, curve, sizeof(float) * static_cast<size_t>(h));
}

// A square-root Hann frame of N samples has a noise energy of N/2 per
// unit input power; the engine's window that of the sum of its taps squared.
void MatchPrintScale(SpectralKernelState* s) {
  const FrameGeometry& g = s->engine.Geometry();
  double energy = 0.0;
  for (LONG j = -g.M; j <= g.M; ++j) energy += static_cast<double>(s->engine.AnalysisTap(j)) * s->engine.AnalysisTap(j);
  s->blockScale = energy > 0.0 ? static_cast<float>(std::sqrt(0.5 * s->n / energy)) : 1.0f;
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
  s->queueBytes = static_cast<LONG>(sizeof(float)) * 2 * (kChunkFrames + 2 * n);
  bool ok = DspArrayAlloc(&s->dry, n + 2) && DspArrayAlloc(&s->gains, n / 2) &&
            DspArrayAlloc(&s->magnitudes, n / 2) && DspArrayAlloc(&s->gainScratch, n / 2) &&
            DspArrayAlloc(&s->subtracted, n / 2) && DspArrayAlloc(&s->magnitudeCopy, n / 2) &&
            DspArrayAlloc(&s->previousGains[0], n / 2) && DspArrayAlloc(&s->previousGains[1], n / 2) &&
            DspArrayAlloc(&s->blockPrint[0], n / 2) && DspArrayAlloc(&s->blockPrint[1], n / 2) &&
            DspArrayAlloc(&s->blockCurve, n / 2) &&
            DspArrayAlloc(&s->queue, s->queueBytes / static_cast<LONG>(sizeof(float)));
  SpectralFrameEngine& e = s->engine;
  e.resolution = n;
  e.precision = ctx->FrameSetup->Precision;
  e.kernel = StageBlock;
  e.kernelUser = ctx;
  e.realtimeChain = 1;
  e.primeFifo = 1;
  e.fifoLength = 2 * (2 * kChunkFrames + 4 * n);
  e.reinitRequest = 1;
  // Windows, calibration and rings are built here, off the audio thread.
  ok = ok && e.Start(2 * kChunkFrames);
  if (ok) MatchPrintScale(s);
  if (!ok) {
    FreeArrays(s);
    s->n = 0;
    return false;
  }
  PrepareFftSize(static_cast<int>(n));
  return true;
}

void SpectralKernelStart(TDspEngineContext* ctx, LONG) {
  SpectralKernelState* s = ctx ? ctx->SpectralKernel : nullptr;
  if (!s || !s->n) return;
  s->queueHead = s->queueFill = 0;
  s->resetSmoothing = 1;
  s->engine.precision = ctx->FrameSetup->Precision;
  s->engine.reinitRequest = 1;
  if (s->engine.Start(2 * kChunkFrames)) MatchPrintScale(s);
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
    SpectralRun(ctx, *s, reinterpret_cast<BYTE*>(r.InputFloat), frames, 8, true);
  else
    SpectralRun(ctx, *s, reinterpret_cast<BYTE*>(r.Input16), frames, 4, false);
}

void ProcessDenoisDehissBlock(TDspEngineContext* ctx, float* block, LONG n, LONG channel) {
  SpectralKernelState* s = ctx->SpectralKernel;
  TDspParamAccessor* p = ctx->Params;
  if (!s || !p || n != s->n) return;
  const LONG h = n / 2;
  TakeBlockCurves(ctx, s, channel);
  for (LONG i = 0; i < n; ++i) block[i] *= s->blockScale;
  RealFft(block, n);
  // The live spectra of an open editor: the FFT filter's shows what enters
  // its curve and what comes out; the denoiser's (the feed open without
  // the filter's editor) what enters the denoiser and what comes out.
  SpectrumDisplayCall display = BeginSpectrumDisplayCall(ctx);
  const bool denoiserView = !(ctx->Controls && ctx->Controls->FftEditorActive == 1);
  if (denoiserView) BuildDisplayInput(&display, block, n, s->blockScale, 0, 0.0f, 1.0f, 0.0f);

  // Denoiser stage: the noise print subtracted with the over-subtraction
  // factor, the gains cleaned of musical noise, then the mix depth.
  const float* print = s->hasPrint[channel == 1 ? 1 : 0] ? s->blockPrint[channel == 1 ? 1 : 0].data : nullptr;
  if (p->DspGetDenoiserParam("bypflag") == 0.0f && print) {
    const float A = p->DspGetDenoiserParam("ampfaktor");
    const float O = 0.4f * std::pow(2.0f, 0.05f * A);
    float* dry = s->dry.data;
    float* g = s->gains.data;
    float* mag = s->magnitudes.data;
    float* sub = s->subtracted.data;
    float* scratch = s->gainScratch.data;
    float* previous = s->previousGains[channel == 1 ? 1 : 0].data;
    for (LONG k = 0; k < h; ++k) {
      float& re = block[2 * k];
      float& im = block[2 * k + 1];
      if (re == 0.0f) re = 0.0001f;
      if (im == 0.0f) im = 0.0001f;
      mag[k] = re * re + im * im;
    }
    nspsbSqrt1(mag, static_cast<int>(h));
    for (LONG k = 0; k < h; ++k) {
      float& re = block[2 * k];
      float& im = block[2 * k + 1];
      dry[2 * k] = re;
      dry[2 * k + 1] = im;
      if (mag[k] == 0.0f) mag[k] = 1e-12f;
      const float d = mag[k] - O * print[k];
      float gk = d / mag[k];
      sub[k] = d;
      if (!(gk > 0.0f)) {  // a value that is not a number included
        sub[k] = 0.0f;
        gk = 0.0f;
        mag[k] = 0.01f;
        re = im = 0.01f;
      }
      g[k] = gk;
    }
    const int nn = static_cast<int>(n);
    if (s->Smooth > 0) {
      std::memcpy(scratch, g, sizeof(float) * static_cast<size_t>(h));
      const float offset = n == 8192   ? static_cast<float>(s->gateOffset + s->Smooth)
                           : n == 4096 ? static_cast<float>(s->gateOffset + s->Smooth - 15)
                                       : -1000.0f;
      RemoveIsolatedGainPeaks(scratch, g, sub, nn, offset);
    }
    if (s->Attack > 0 || s->Release > 0) {
      std::memcpy(s->magnitudeCopy.data, mag, sizeof(float) * static_cast<size_t>(h));
      if (s->resetSmoothing == 1) {
        std::memcpy(previous, g, sizeof(float) * static_cast<size_t>(h));
        s->resetSmoothing = 0;
      }
      std::memcpy(scratch, g, sizeof(float) * static_cast<size_t>(h));
      SmoothGainOverTime(scratch, g, previous, nn, s->Attack, s->Release);
    }
    if (s->Smooth > 1) {
      std::memcpy(scratch, g, sizeof(float) * static_cast<size_t>(h));
      AverageGainAcrossBins(scratch, g, nn, std::max<int>(s->Smooth - 1, 0));
    }
    const float M = p->DspGetDenoiserParam("mix");
    const float u = std::pow(10.0f, -M / 20.0f), v = 1.0f - u;
    if (p->DspGetDenoiserParam("SubBassFilterFlag") == 1.0f) g[0] = g[1] = g[2] = 0.00001f;
    const bool inverse = p->DspGetDenoiserParam("inversflag") == 1.0f;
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
  const DehissConstants dc = DehissConstantsFor(Ad, Md);
  const bool Bd = p->DspGetDehisserParam("bypflag") != 0.0f;
  const bool Bf = p->DspGetFftFilterParamById(14) != 0.0f;
  const float I = p->DspGetDehisserParam("inversflag");
  const float* C = !Bf && s->hasCurve ? s->blockCurve.data : nullptr;
  // The open filter editor's In meter: the block through the hiss gate
  // (not for hiss-only output), before the curve.
  FilterMeterCall meter = BeginFilterMeterCall(ctx);
  if (!Bf && (!Bd || I == 0.0f))
    MeasureFilterIn(&meter, block, n, s->blockScale, !Bd && I == 0.0f ? &dc : nullptr);
  // The graph's live spectra: the input through the hiss gate (before the
  // curve), the output after every gain.
  if (!denoiserView && !Bf && !Bd) BuildDisplayInput(&display, block, n, s->blockScale, 1, dc.T, dc.F, dc.E);
  else if (!denoiserView && !Bf && I == 0.0f) BuildDisplayInput(&display, block, n, s->blockScale, 0, 0.0f, 1.0f, 0.0f);
  if (!(Bd && Bf) && (I == 0.0f || I == 1.0f)) {
    for (LONG k = 0; k < h; ++k) {
      float& re = block[2 * k];
      float& im = block[2 * k + 1];
      float gain = 1.0f;
      if (!Bd) {
        if (re == 0.0f) re = 0.0001f;
        if (im == 0.0f) im = 0.0001f;
        const float mag = std::sqrt(re * re + im * im);
        gain = I == 0.0f ? DehissNormalGain(dc, mag) : DehissRemovedGain(dc, mag);
      } else if (I == 1.0f) {
        continue;  // hiss-only output of a bypassed dehisser: neither gain nor curve
      }
      if (!Bf && C) gain *= C[k];
      re *= gain;
      im *= gain;
    }
  }
  MeasureFilterOut(&meter, block, n, s->blockScale);
  if (Bf) meter.in = meter.out;
  EndFilterMeterCall(&meter);
  BuildDisplayOutput(&display, block, n, s->blockScale);
  CcsFftInverse2(block, n, 1.0f, 1.0f, 1.0f);
  PublishDisplaySpectra(&display, n, Bf && !denoiserView);
  const float back = 1.0f / s->blockScale;
  for (LONG i = 0; i < n; ++i) block[i] *= back;
}

bool SetDenoiserSmoothing(TDspEngineContext* ctx, SHORT attack, SHORT release, SHORT smooth) {
  SpectralKernelState* s = ctx ? ctx->SpectralKernel : nullptr;
  if (!s) return false;
  DspSpectralGuard guard(ctx);  // between two buffers
  s->Attack = std::clamp<SHORT>(attack, 0, 100);
  s->Release = std::clamp<SHORT>(release, 0, 100);
  s->Smooth = std::clamp<SHORT>(smooth, 0, 20);
  s->resetSmoothing = 1;
  return true;
}

bool GetDenoiserSmoothing(const TDspEngineContext* ctx, SHORT* attack, SHORT* release, SHORT* smooth) {
  const SpectralKernelState* s = ctx ? ctx->SpectralKernel : nullptr;
  if (!s) return false;
  if (attack) *attack = s->Attack;
  if (release) *release = s->Release;
  if (smooth) *smooth = s->Smooth;
  return true;
}

bool SetDenoiserNoisePrint(TDspEngineContext* ctx, const float* channel1, const float* channel2, const float* display) {
  TDspParamAccessor* p = ctx ? ctx->Params : nullptr;
  if (!p) return false;
  float* b1 = p->DspGetFloatBuffer("NBQKanal1");
  float* b2 = p->DspGetFloatBuffer("NBQKanal2");
  float* b3 = p->DspGetFloatBuffer("Analysebuffer");
  if (!b1 || !b2 || !b3) return false;
  // Between two of the effect's buffers: the kernel's blocks take the
  // prints under the same lock.
  DspSpectralGuard guard(ctx);
  if (channel1) std::copy(channel1, channel1 + kNoisePrintBins, b1);
  if (channel2) std::copy(channel2, channel2 + kNoisePrintBins, b2);
  if (display) std::copy(display, display + kNoisePrintBins, b3);
  return true;
}

const float* DenoiserBlockPrint(const TDspEngineContext* ctx, LONG channel, LONG* bins) {
  const SpectralKernelState* s = ctx ? ctx->SpectralKernel : nullptr;
  const int c = channel == 1 ? 1 : 0;
  if (bins) *bins = s && s->hasPrint[c] ? s->n / 2 : 0;
  return s && s->hasPrint[c] ? s->blockPrint[c].data : nullptr;
}

const float* DenoiserBlockCurve(const TDspEngineContext* ctx, LONG* bins) {
  const SpectralKernelState* s = ctx ? ctx->SpectralKernel : nullptr;
  if (bins) *bins = s && s->hasCurve ? s->n / 2 : 0;
  return s && s->hasCurve ? s->blockCurve.data : nullptr;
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
// A "kof1" of zeros counts as none: the design's own copy of filter 1 is
// cleared with it, so that the taps are designed anew.
bool LoadStoredTaps(TDspEngineContext* ctx, EnhancerDesign& d) {
  const float* t1 = StoredTapBuffer(ctx, 0);
  const float* t2 = StoredTapBuffer(ctx, 1);
  if (t1 && std::all_of(t1, t1 + kEnhancerTaps, [](float v) { return v == 0.0f; })) {
    std::fill(d.taps1, d.taps1 + kEnhancerTaps, 0.0f);
    return false;
  }
  if (!t1 || !t2) return false;
  std::copy(t1, t1 + kEnhancerTaps, d.taps1);
  std::copy(t2, t2 + kEnhancerTaps, d.taps2);
  return true;
}

void SaveTaps(TDspEngineContext* ctx, const EnhancerDesign& d) {
  if (float* t1 = StoredTapBuffer(ctx, 0)) std::copy(d.taps1, d.taps1 + kEnhancerTaps, t1);
  if (float* t2 = StoredTapBuffer(ctx, 1)) std::copy(d.taps2, d.taps2 + kEnhancerTaps, t2);
}

// The lead of silence the in-place queue starts with: the least that has
// every output frame's bands ready when only whole chunks are processed.
LONG QueueLead() { return EnhancerInPlaceLag(); }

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
    queue.assign(static_cast<size_t>(8) * (QueueLead() + 2 * fresh.MaxFrames() + 4 * kEnhancerChunk), 0);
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

bool PrepareEnhancerKernel(TDspEngineContext* ctx) {
  if (!ctx || !ctx->EnhancerState || !EnhancerKernelAlloc(ctx)) return false;
  const EnhancerSettings s = EnhancerSettingsFromParams(ctx->EnhancerState->Params);
  return s.multiband != 1 || EnsureMultibandState(ctx);
}

namespace {

// A design is made on a copy of the record, outside the lock, so that a block
// in progress never waits for it; under the lock the taps and filter states
// are swapped in at a block boundary. The settings are taken under the lock
// too, and a design begun before one already swapped in is dropped: two
// designs at once (the editor's and a play start's) end with the newer
// settings. With `useStored` the effect's stored taps are loaded into the
// copy when it has any; `design` works on the copy (told the settings and
// whether taps were stored) and says whether to keep its taps with the effect.
template <typename Design>
void RedesignOffTheLock(TDspEngineContext* ctx, bool useStored, Design design) {
  EnhancerKernelState& k = *ctx->EnhancerKernel;
  EnhancerDesign next;
  EnhancerSettings s;
  bool stored = false;
  unsigned long long ticket = 0;
  {
    EnhancerLockGuard guard(ctx);
    ticket = ++k.designsBegun;
    s = EnhancerSettingsFromParams(ctx->EnhancerState->Params);
    next = k.design;
    if (useStored) stored = LoadStoredTaps(ctx, next);
  }
  const bool save = design(next, s, stored);
  EnhancerLockGuard guard(ctx);
  if (ticket < k.designIn) return;
  k.designIn = ticket;
  k.design = next;
  if (save) SaveTaps(ctx, k.design);
  k.processor.InitFirStates(k.design);
}

}  // namespace

void DesignEnhancerFilters(TDspEngineContext* ctx, LONG rate) {
  if (!ctx || !ctx->EnhancerState || !ctx->EnhancerKernel) return;
  RedesignOffTheLock(ctx, true, [&](EnhancerDesign& next, const EnhancerSettings& s, bool stored) {
    DesignEnhancerCrossovers(next, s, rate, stored, false);
    return !stored;
  });
}

void UpdateEnhancerDesign(TDspEngineContext* ctx, LONG rate) {
  if (!ctx || !ctx->EnhancerState || !EnhancerKernelAlloc(ctx)) return;
  CopyEnhancerParams(ctx, -1);
  if (EnhancerSettingsFromParams(ctx->EnhancerState->Params).multiband == 1) EnsureMultibandState(ctx);
  // The editor designs anew, whatever taps the effect holds.
  RedesignOffTheLock(ctx, false, [&](EnhancerDesign& next, const EnhancerSettings& s, bool) {
    DesignEnhancerCrossovers(next, s, rate, false, true);
    StoreEnhancerSnapshot(next, s);
    return true;
  });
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
    // starts with a lead of silence, and every whole chunk the queue holds
    // is processed (the output lags by the lead). Blocks longer than one
    // call takes go in pieces, so that the queue always has room.
    const size_t frameBytes = floatFormat ? 8u : 4u;
    const LONG step = k.processor.Allocated() ? k.processor.MaxFrames() : frames;
    BYTE* at = static_cast<BYTE*>(buffer);
    for (LONG done = 0; done < frames; done += step) {
      const LONG n = std::min(step, frames - done);
      const bool first = reset && done == 0;
      if (first) {
        k.queueHead = k.queueFill = 0;
        PushQueue(k, nullptr, static_cast<size_t>(QueueLead()) * frameBytes);
      }
      PushQueue(k, at, static_cast<size_t>(n) * frameBytes);
      const LONG chunks = static_cast<LONG>(k.queueFill / (static_cast<size_t>(kEnhancerChunk) * frameBytes));
      k.processor.ProcessBlock(k.design, e.Params, floatFormat, first, n, at, PullQueue, &k, chunks);
      at += static_cast<size_t>(n) * frameBytes;
    }
    return;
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
