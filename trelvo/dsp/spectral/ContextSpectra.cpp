/*
 * Keeps the analysis, curve and filtered spectra of three modes and runs the offline passes that
 * fill or apply them. DspAnalyseRange picks the samples and sends one or two analysis passes
 * through DspRunSpectralPass, which add magnitudes into the current mode's analysis array and then
 * turn them into means. DspProcessRange takes the same route with kind 1, where a frame engine
 * reads and writes the samples through SampleFrameIo. The arrays follow the FFT size, and a
 * reallocation invalidates pointers fetched earlier through the DspMode functions.
 */
#include "trelvo/dsp/spectral/ContextSpectra.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#if defined(__SSE__)
#include <immintrin.h>
#endif

#include "host/user/MessageBox.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr UINT kTextAnalysing = 312;
constexpr LONG kAnalysebufferFloats = 1024;  // the denoiser's curves

// Records above 16 bits are handled as floats and scaled by 32768 when read, which brings them to
// the range of 16-bit samples.
bool IsFloatRecord(const SampleInfo* si) { return si && si->si_Bits > 16; }

LONG Resolution(const TDspEngineContext* c) { return c->FrameSetup ? c->FrameSetup->FftSize : 2048; }

// Modes count from 1 and arrays from 0. Any other mode gives -1, which Own turns into a null
// pointer and a length of 0.
LONG ModeIndex(const TDspEngineContext* c, LONG mode) {
  (void)c;
  return mode >= 1 && mode <= 3 ? mode - 1 : -1;
}

float* Own(DspArray* arrays, LONG i, LONG* floats) {
  if (floats) *floats = i >= 0 ? arrays[i].count : 0;
  return i >= 0 ? arrays[i].data : nullptr;
}

// The block kernel of the offline passes: the stages the real-time effect runs.
void ContextBlock(void* user, float* block, LONG n, int channel) {
  ProcessDenoisDehissBlock(static_cast<TDspEngineContext*>(user), block, n, channel);
}

}  // namespace

// Mind the argument order: the inputs are curve, filtered, but the outputs are filtered, curve.
// The ratio is cut to a whole number, which is exact for power-of-two sizes. Equal sizes write
// nothing, so the caller has to copy in that case.
void ResampleSpectrumPair(const float* oldCurve, const float* oldFiltered, float* newFiltered, float* newCurve,
                          LONG oldN, LONG newN) {
  if (oldN <= 0 || newN <= 0 || !oldCurve || !oldFiltered || !newFiltered || !newCurve) return;
  const float r = static_cast<float>(newN) / static_cast<float>(oldN);
  if (r > 1.0f) {
    const LONG k = static_cast<LONG>(r);
    // A larger size repeats bins: from 2048 to 4096, k is 2 and new bins 4 and 5 both take old bin
    // 2.
    for (LONG i = 0; i < newN / 2; ++i) {
      newCurve[i] = oldCurve[i / k];
      newFiltered[i] = oldFiltered[i / k];
    }
  } else if (r < 1.0f) {
    const LONG k = static_cast<LONG>(1.0f / r);
    // A smaller size averages groups: from 4096 to 1024, k is 4 and new bin 1 is the mean of old
    // bins 4 to 7. The condition leaves out an incomplete last group.
    for (LONG g = 0; (g + 1) * k <= oldN / 2; ++g) {
      float sc = 0.0f, sf = 0.0f;
      for (LONG j = 0; j < k; ++j) {
        sc += oldCurve[g * k + j];
        sf += oldFiltered[g * k + j];
      }
      newCurve[g] = sc / static_cast<float>(k);
      newFiltered[g] = sf / static_cast<float>(k);
    }
  }
}

// Mode 1 lives in the parameter buffer as long as half the FFT size fits its 1024 floats, that is
// up to size 2048; above that, or without the buffer, its own array is used. Changing the FFT size
// can therefore change where mode 1 is stored. The length is zeroed first, so a null result comes
// with 0.
float* DspModeAnalysis(TDspEngineContext* c, LONG mode, LONG* floats) {
  if (floats) *floats = 0;
  if (!c || !c->SpectralSets) return nullptr;
  const LONG i = ModeIndex(c, mode);
  if (i == 0 && c->Params && Resolution(c) / 2 <= kAnalysebufferFloats)
    if (float* b = c->Params->DspGetFloatBuffer("Analysebuffer")) {
      if (floats) *floats = kAnalysebufferFloats;
      return b;
    }
  return Own(c->SpectralSets->Analysis, i, floats);
}

float* DspModeCurve(TDspEngineContext* c, LONG mode, LONG* floats) {
  if (floats) *floats = 0;
  if (!c || !c->SpectralSets) return nullptr;
  const LONG i = ModeIndex(c, mode);
  if (i == 0 && c->Params) {
    LONG have = 0;
    const LONG n = Resolution(c);
    // The shared buffer is taken for mode 1 only when its reported length covers half the FFT
    // size, 1024 at 2048; otherwise the mode falls back to its own array.
    if (float* b = c->Params->DspGetParamBuffer(10, 4 * (n / 2), &have); b && have >= n / 2) {
      if (floats) *floats = have;
      return b;
    }
  }
  return Own(c->SpectralSets->Curve, i, floats);
}

float* DspModeFiltered(TDspEngineContext* c, LONG mode, LONG* floats) {
  if (floats) *floats = 0;
  if (!c || !c->SpectralSets) return nullptr;
  return Own(c->SpectralSets->Filtered, ModeIndex(c, mode), floats);
}

// Brings the arrays to the current FFT size and returns at once when they already have it. The new
// set is allocated in full before an old array is freed, so a failure leaves the old set in use.
// Curves and filtered spectra are carried over, analyses are not.
bool DspAllocSpectralSets(TDspEngineContext* c) {
  if (!c || !c->SpectralSets) return false;
  DspSpectralSets& s = *c->SpectralSets;
  const LONG n = Resolution(c);
  if (s.AllocatedN == n && s.Curve[0].data) return true;
  DspSpectralSets fresh{};
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i)
    ok = DspArrayAlloc(&fresh.Analysis[i], n) && DspArrayAlloc(&fresh.Curve[i], n) &&
         DspArrayAlloc(&fresh.Filtered[i], n);
  if (!ok) {
    for (int i = 0; i < 3; ++i) {
      DspArrayFree(&fresh.Analysis[i]);
      DspArrayFree(&fresh.Curve[i]);
      DspArrayFree(&fresh.Filtered[i]);
    }
    return false;
  }
  // With no earlier set there is nothing to resample from; the curves then start at 1.0, which
  // changes nothing when used as a factor.
  const bool first = s.AllocatedN == 0 || !s.Curve[0].data;
  for (int i = 0; i < 3; ++i) {
    if (first) {
      std::fill(fresh.Curve[i].data, fresh.Curve[i].data + n, 1.0f);
    } else {
      // Filled before resampling because that writes at most the lower half of the array.
      std::fill(fresh.Curve[i].data, fresh.Curve[i].data + n, 1.0f);
      // Both sides hold N floats of their own size, so N/2 bins stay inside.
      ResampleSpectrumPair(s.Curve[i].data, s.Filtered[i].data, fresh.Filtered[i].data, fresh.Curve[i].data,
                           s.AllocatedN, n);
    }
    DspArrayFree(&s.Analysis[i]);
    DspArrayFree(&s.Curve[i]);
    DspArrayFree(&s.Filtered[i]);
    s.Analysis[i] = fresh.Analysis[i];
    s.Curve[i] = fresh.Curve[i];
    s.Filtered[i] = fresh.Filtered[i];
  }
  // Set last: it has to describe the arrays now held, as the next call uses it both for the early
  // return and as the old size when resampling.
  s.AllocatedN = n;
  return true;
}

void DspFreeSpectralSets(TDspEngineContext* c) {
  if (!c || !c->SpectralSets) return;
  DspSpectralSets& s = *c->SpectralSets;
  for (int i = 0; i < 3; ++i) {
    DspArrayFree(&s.Analysis[i]);
    DspArrayFree(&s.Curve[i]);
    DspArrayFree(&s.Filtered[i]);
  }
  // Makes the next allocation start afresh instead of resampling from freed arrays.
  s.AllocatedN = 0;
}

// Returns the current mode to an untouched state: the curve becomes 1.0 and the filtered spectrum
// equals the analysis. The three arrays may differ in length, so each loop is held to its own; a
// missing array has length 0 and its loop does not run.
void DspResetModeCurve(TDspEngineContext* c) {
  if (!c || !c->SpectralSets) return;
  const LONG mode = c->SpectralSets->Mode;
  LONG nc = 0, na = 0, nf = 0;
  float* curve = DspModeCurve(c, mode, &nc);
  float* analysis = DspModeAnalysis(c, mode, &na);
  float* filtered = DspModeFiltered(c, mode, &nf);
  const LONG bins = Resolution(c) / 2;
  for (LONG i = 0; i < std::min(bins, nc); ++i) curve[i] = 1.0f;
  for (LONG i = 0; i < std::min({bins, nf}); ++i) filtered[i] = i < na ? analysis[i] : 0.0f;
}

// ---- Samples ----------------------------------------------------------------------------------

namespace {

// The outputs before the last one that can be taken from the pointer's block
// with no block change: each moves `stride` samples, and the run stops short
// of the block's end, where the pointer must enter the next block.
LONG RunInBlock(const VPointer* p, LONG remaining, LONGLONG stride) {
  // vp_Type doubles as the sample size in bytes, 2 for 16-bit and 4 for float. Other types, and a
  // pointer that has failed, go through the slower calls per sample.
  if (p->vp_Failed || (p->vp_Type != 2 && p->vp_Type != 4) || remaining <= 1) return 0;
  const LONGLONG left = (p->vp_BlockEnd - p->vp_Current) / p->vp_Type;
  // With 10 samples left in the block and a stride of 2, (10 - 1) / 2 gives 4 outputs, which move
  // 8 samples and leave 2 for the calls that can cross into the next block. The last output asked
  // for is left out too, since a run also steps over the other side after each sample.
  return static_cast<LONG>(std::clamp<LONGLONG>((left - 1) / stride, 0, remaining - 1));
}

// `k` reads of a run, as ReadSample (with a skip between sides) gives them.
void ReadRun(VPointer* p, LONG k, LONGLONG stride, float scale, float* dst) {
  if (p->vp_Type == 2) {
    const SHORT* in = reinterpret_cast<const SHORT*>(p->vp_Current);
    for (LONG i = 0; i < k; ++i) dst[i] = static_cast<float>(in[i * stride]) * scale;
  } else {
    const float* in = reinterpret_cast<const float*>(p->vp_Current);
    for (LONG i = 0; i < k; ++i) dst[i] = in[i * stride] * scale;
  }
  // Advances in bytes, to the next sample of the same side, just as single reads with a skip after
  // each would.
  p->vp_Current += static_cast<LONGLONG>(k) * stride * p->vp_Type;
}

// The current rounding mode's nearest integer of a value inside the 16-bit range.
inline LONG RoundToNearest(float v) {
#if defined(__SSE__)
  // The result is meaningful just for values that fit, so WriteRun clips before it calls this.
  return _mm_cvt_ss2si(_mm_set_ss(v));
#else
  return static_cast<LONG>(std::lrint(v));
#endif
}

// `k` writes of a run, as WriteSample gives them; 16-bit samples rounded first.
void WriteRun(VPointer* p, LONG k, LONGLONG stride, const float* src) {
  if (p->vp_Type == 2) {
    SHORT* out = reinterpret_cast<SHORT*>(p->vp_Current);
    // The nearest value (ties to even), then clipped, NaN giving 0: what
    // ClipTruncate of nearbyint gives, without a library call per sample.
    for (LONG i = 0; i < k; ++i) {
      const float v = src[i];
      // NaN fails both range comparisons and so reaches the v != v test, which gives 0. Just
      // values strictly inside the range are rounded: 2.5 gives 2 and 3.5 gives 4.
      out[i * stride] = static_cast<SHORT>(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : v != v ? 0 : RoundToNearest(v));
    }
  } else {
    float* out = reinterpret_cast<float*>(p->vp_Current);
    for (LONG i = 0; i < k; ++i) out[i * stride] = src[i];
  }
  p->vp_Current += static_cast<LONGLONG>(k) * stride * p->vp_Type;
}

}  // namespace

// Two storage forms are served: one record with both sides interleaved, or a record per side. For
// the interleaved form both entries name the same record and the second argument is ignored. The
// sample format is taken from the first record and applied to both sides.
SampleFrameIo::SampleFrameIo(SampleInfo* first, SampleInfo* second, LONG layout, LONG channels) {
  interleaved_ = layout == 2 && first && first->si_Channels == 2;
  si_[0] = first;
  si_[1] = interleaved_ ? first : second;
  channels_ = interleaved_ || (channels == 2 && second) ? 2 : 1;
  isFloat_ = IsFloatRecord(first);
}

// Turns a position per side into a sample index: position 10 on the right of an interleaved record
// is 2 * 10 + 1 = 21.
SampleInfo* SampleFrameIo::Target(int channel, LONGLONG pos, LONGLONG* at) const {
  *at = interleaved_ ? 2 * pos + channel : pos;
  return si_[channel];
}

// Reading past the end is no error: the result is true and got tells how many values were
// delivered, possibly 0. The rest of dst is left as it was, so the caller has to deal with it.
bool SampleFrameIo::Read(int channel, LONGLONG pos, LONG count, float* dst, LONG* got) {
  *got = 0;
  LONGLONG at = 0;
  SampleInfo* si = Target(channel, pos, &at);
  if (!si || count <= 0) return false;
  const LONGLONG stride = interleaved_ ? 2 : 1;
  // Rounded up, because the last sample of a side needs no partner behind it: from index 21 in a
  // record of 24 with stride 2, (24 - 21 + 1) / 2 = 2, samples 21 and 23.
  const LONGLONG avail = (si->si_Length - at + stride - 1) / stride;
  const LONG n = static_cast<LONG>(std::clamp<LONGLONG>(avail, 0, count));
  if (n == 0) return true;
  VPointer* p = CreatePointer(si, at, 0, __FILE__, __LINE__, 0);
  if (!p) return false;
  const float scale = isFloat_ ? 32768.0f : 1.0f;
  for (LONG i = 0; i < n;) {
    // Within a block a run is read straight from its memory.
    if (const LONG k = RunInBlock(p, n - i, stride)) {
      ReadRun(p, k, stride, scale, dst + i);
      i += k;
      continue;
    }
    dst[i] = ReadSample(p) * scale;
    // Steps over the other side's sample, but not after the last value, where there may be nothing
    // left to step over.
    if (interleaved_ && i + 1 < n) SkipSample(p);
    ++i;
  }
  FreeVPointer(p, __FILE__, __LINE__);
  *got = n;
  return true;
}

// Write pointers stay open between calls, so this is where the last ones are released. The object
// has to be gone before other code relies on the written samples.
SampleFrameIo::~SampleFrameIo() {
  for (OpenWrite& w : writes_) CloseWrite(w);
}

void SampleFrameIo::CloseWrite(OpenWrite& w) {
  if (w.pointer) FreeVPointer(w.pointer, __FILE__, __LINE__);
  w = OpenWrite{};
}

// Keeps one pointer per channel open so that consecutive blocks continue without a new one.
// Samples past the end of the record are dropped and the call still returns true.
bool SampleFrameIo::Write(int channel, LONGLONG pos, LONG count, const float* src) {
  LONGLONG at = 0;
  SampleInfo* si = Target(channel, pos, &at);
  if (!si || count <= 0 || channel < 0 || channel > 1) return false;
  const LONGLONG stride = interleaved_ ? 2 : 1;
  const LONGLONG avail = (si->si_Length - at + stride - 1) / stride;
  const LONG n = static_cast<LONG>(std::clamp<LONGLONG>(avail, 0, count));
  if (n == 0) return true;
  OpenWrite& w = writes_[channel];
  // Where the last write ended (an interleaved side stands one sample before
  // its next one); anywhere else, a pointer of its own.
  if (w.pointer && w.si == si && interleaved_ && at == w.at + 1) {
    // Left side example: 4 values from index 0 end at sample 6, so w.at is 7. The next block
    // starts at index 8, one further on, and a single skip gets there.
    SkipSample(w.pointer);
    ++w.at;
  }
  if (w.pointer && (w.si != si || w.at != at)) CloseWrite(w);
  if (!w.pointer) {
    w.pointer = CreatePointer(si, at, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
    if (!w.pointer) return false;
    w.si = si;
  }
  // 16-bit samples get the nearest value (the sample writer truncates and clips).
  for (LONG i = 0; i < n;) {
    // A direct run needs the block's type to agree with the record's format, because WriteRun
    // chooses by the first and the rounding below by the second.
    if (const LONG k = RunInBlock(w.pointer, n - i, stride); k && (w.pointer->vp_Type == 4) == isFloat_) {
      WriteRun(w.pointer, k, stride, src + i);
      i += k;
      continue;
    }
    WriteSample(w.pointer, isFloat_ ? src[i] : std::nearbyint(src[i]));
    if (interleaved_ && i + 1 < n) SkipSample(w.pointer);
    ++i;
  }
  // One past the last sample written, not the next sample of this side; the comparison at the
  // start of the next write depends on that.
  w.at = at + (n - 1) * stride + 1;
  return true;
}

// ---- Passes -----------------------------------------------------------------------------------

int DspRunSpectralFrames(TDspEngineContext* c, SampleInfo* first, SampleInfo* second, LONG channels,
                         LONGLONG length, LONGLONG start, LONGLONG sourceEnd, LONG layout) {
  if (!c || !first || length <= 0) return 1;
  // The engine is made once and stays with the context for later runs; its settings are written
  // again before each one. Failing to get it or the kernel returns 0, whereas having nothing to do
  // returns 1.
  if (!c->OfflineFrames) c->OfflineFrames = new (std::nothrow) SpectralFrameEngine;
  if (!c->SpectralKernel && !SpectralKernelAlloc(c)) return 0;
  SpectralFrameEngine* e = c->OfflineFrames;
  if (!e) return 0;
  e->resolution = Resolution(c);
  e->precision = c->FrameSetup ? c->FrameSetup->Precision : 3;
  e->kernel = ContextBlock;
  e->kernelUser = c;
  e->keepRunning = &g_KeepRunning;
  SampleFrameIo io(first, second, layout, channels);
  ProgressTracker progress;
  FrameGeometry g{};
  FrameGeometryFor(e->precision, e->resolution, &g);
  // The expected number of steps is length * F / L, rounded down. Both limits of 1 guard against a
  // zero: one as divisor, one as the total.
  progress.Start(0, std::max<LONGLONG>(1, static_cast<LONGLONG>(std::floor(length * 1.0 * g.F / std::max(1, g.L)))),
                 21313, PT_PUMP);
  const int r = e->RunOffline(io, start, length, sourceEnd);
  progress.Stop();
  if (c->SpectralSets) c->SpectralSets->BlockTotal = static_cast<float>(e->FrameTotal());
  return r;
}

// Adds the magnitudes of all frames to what the target already holds, so a caller starting a new
// measurement clears it first. That is also how two sides are joined: the first pass leaves raw
// sums, the second adds its own and forms the mean. Returns 0 when a sample pointer cannot be made
// or, for the caller, 1 in other cases, including a missing buffer.
int DspAnalyseRangeSpectrum(TDspEngineContext* c, SampleInfo* si, LONGLONG start, LONGLONG length,
                            LONGLONG sampleEnd, LONG channelOffset, LONG stride) {
  if (!c || !c->SpectralSets || !si) return 1;
  DspSpectralSets& s = *c->SpectralSets;
  const LONG n = Resolution(c);
  if (!DspAllocSpectralSets(c)) return 1;
  LONG targetFloats = 0;
  // Fetched after the allocation above, which may have replaced the arrays.
  float* target = DspModeAnalysis(c, s.Mode, &targetFloats);
  if (!target) return 1;
  const LONG bins = std::min(n / 2 + 1, targetFloats);
  // The transform works in place and n real values become n / 2 + 1 complex ones, which takes n +
  // 2 floats.
  float* frame = static_cast<float*>(MyGlobalAlloc((n + 2) * static_cast<LONG>(sizeof(float)), kDspMemClass));
  if (!frame) return 1;
  LONGLONG hop = n, f = 0;
  bool extra = false;
  switch (s.AnalysePrecision) {
    case 1:
      // Frames overlap by half. For n = 4096 and a length of 5000, f is 2 and 904 samples remain,
      // so a third frame is added.
      hop = n / 2;
      f = 2 * length / n;
      extra = f < 3 && length - f * (n / 2) > 0;
      break;
    case 2:
      // Frames start n / 8 apart: at n = 4096, a length of 44100 gives 86 frames, 512 samples
      // apart. An extra frame is needed only when the range is shorter than one such step.
      hop = std::max<LONG>(1, n / 8);
      f = 8 * length / n;
      extra = f == 0 && length > 0;
      break;
    default:
      // Frames side by side. A length of 10000 at n = 4096 gives 2 whole frames and a third for
      // the rest; from 6 frames on the rest is ignored.
      f = length / n;
      extra = f < 6 && length % n != 0;
      break;
  }
  const LONGLONG count = f + (extra ? 1 : 0);
  ProgressTracker progress;
  progress.Start(0, std::max<LONGLONG>(1, f), kTextAnalysing, PT_PUMP);
  const float scale = IsFloatRecord(si) ? 32768.0f : 1.0f;
  int result = 1;
  LONGLONG done = 0;
  for (LONGLONG k = 0; k < count && g_KeepRunning.load(); ++k, ++done) {
    // start and hop count positions per side, pos counts stored samples. For the right of an
    // interleaved record, position 3048 becomes 1 + 2 * 3048 = 6097.
    const LONGLONG pos = channelOffset + stride * (start + k * hop);
    // Samples up to the end of the sample; the rest of the frame is 0.
    const LONGLONG have = std::clamp<LONGLONG>((sampleEnd - (start + k * hop)), 0, n);
    std::memset(frame, 0, static_cast<size_t>(n + 2) * sizeof(float));
    if (have > 0) {
      VPointer* p = CreatePointer(si, pos, 0, __FILE__, __LINE__, 0);
      if (!p) {
        result = 0;
        break;
      }
      for (LONGLONG i = 0; i < have; ++i) {
        frame[i] = ReadSample(p) * scale;
        if (stride == 2 && i + 1 < have) SkipSample(p);
      }
      FreeVPointer(p, __FILE__, __LINE__);
    }
    // A Hann window, 0 at both ends and near 1 in the middle, reduces the leakage that a frame cut
    // out of a longer signal shows.
    if (s.AnalyseAccuracy == 2)
      for (LONG l = 0; l < n; ++l)
        frame[l] *= static_cast<float>((1.0 - std::cos(l * 6.283185 / (n - 1))) * 0.5);
    progress.Update(k);
    RealFft(frame, static_cast<int>(n));
    for (LONG b = 0; b < bins; ++b) {
      const float re = frame[2 * b], im = frame[2 * b + 1];
      target[b] += std::sqrt(re * re + im * im);
    }
  }
  progress.Stop();
  // Freed and the progress closed before the error is returned, so a failed read leaks nothing.
  // The target keeps the sums added up to then.
  MyGlobalFree(frame, (n + 2) * static_cast<LONG>(sizeof(float)), kDspMemClass);
  if (!result) return 0;
  // A floor of 1 on the raw sums, applied in each pass, so no bin stays at 0.
  for (LONG b = 0; b < bins; ++b)
    if (target[b] <= 1.0f) target[b] = 1.0f;
  // The first of two passes stops here: its sums stay undivided, so that the second can add to
  // them and divide once.
  if (s.FirstPass == 1) return 1;
  // The mean over the frames analysed: the extra frame of a short range
  // and a run ended with Escape count as they were read.
  const double divisor = s.Channels == 3 ? 2.0 * static_cast<double>(done) : static_cast<double>(done);
  // With both sides, 86 frames per pass give a divisor of 172. No frames at all skip the division.
  // A mean of 40960 at n = 4096 is stored as 40960 / 4096 * 100 = 1000.
  for (LONG b = 0; b < bins; ++b) {
    double v = target[b];
    if (done != 0) v /= divisor;
    target[b] = static_cast<float>(v / n * 100.0);
  }
  TDspParamAccessor* p = c->Params;
  float top = p ? p->DspGetSpectrumRange("SpektrMax") : 0.0f;
  // Bin 0 and the bins next to the upper end do not take part in the range; at n = 2048 the last
  // one counted is 1021.
  const LONG last = std::min(n / 2 - 3, bins - 1);
  for (LONG b = 1; b <= last; ++b) top = std::max(top, target[b]);
  // Mode 1 measures the lower limit anew, while the other modes begin with the stored one and can
  // just widen it. The upper limit starts from the stored value in all modes.
  float bottom = s.Mode == 1 ? top : (p ? p->DspGetSpectrumRange("SpektrMin") : top);
  for (LONG b = 1; b <= last; ++b) bottom = std::min(bottom, target[b]);
  if (bottom > top) top = 2.0f * bottom;
  if (p) {
    p->DspSetSpectrumRange("SpektrMax", top);
    p->DspSetSpectrumRange("SpektrMin", bottom);
  }
  return 1;
}

// Kind 1 processes, any other kind analyses. For an analysis, channels is passed on as the stride
// between samples of one side, so it is 2 for an interleaved record and 1 otherwise. A result of 0
// means failure; a skipped pass also returns 1.
int DspRunSpectralPass(TDspEngineContext* c, LONG kind, SampleInfo* first, SampleInfo* second, LONGLONG start,
                       LONGLONG length, LONGLONG checkedLength, LONGLONG sampleEnd, LONG channelOffset,
                       LONG channels, LONG layout) {
  if (!c || !c->RunState || !c->SpectralSets) return 1;
  DspSpectralSets& s = *c->SpectralSets;
  s.BlockCounter = 1.0f;
  int result = 1;
  if (kind == 1) {
    // The frame engine is used from precision 3 upwards; below that, or without a frame setup, the
    // samples stay unchanged.
    if (c->FrameSetup && c->FrameSetup->Precision >= 3)
      result = DspRunSpectralFrames(c, first, second, channels, length, start, sampleEnd, layout);
  } else {
    const LONG n = Resolution(c);
    // Clears the sums at the start of a measurement. The second pass for both sides, with
    // FirstPass 0 and Channels 3, is passed over because it has to add to the first.
    if (s.FirstPass == 1 || s.Channels == 1 || s.Channels == 2) {
      LONG floats = 0;
      if (DspAllocSpectralSets(c))
        if (float* target = DspModeAnalysis(c, s.Mode, &floats))
          std::fill(target, target + std::min(n / 2, floats), 0.0f);
    }
    // Asks for three quarters of a frame: 1536 samples at 2048. The closest overlap and sizes
    // below 2048 are not tested. After the message the pass counts as done, although nothing was
    // analysed.
    if ((s.AnalysePrecision == 0 || s.AnalysePrecision == 1) && checkedLength < n / 4 + n / 2 && n >= 2048) {
      MessageBox(nullptr,
                 n == 2048 ? "Sample or Range not long enough! Please increase the lenght! "
                           : "Sample or Range not long enough! Please choose lower resolution or increase the lenght! ",
                 "", MB_OK);
    } else {
      result = DspAnalyseRangeSpectrum(c, first, start, length, sampleEnd, channelOffset, channels);
      if (result == 0) return 0;
    }
  }
  return result;
}

// ---- Range runs -------------------------------------------------------------------------------

namespace {

LONG RecordCount(ProjektInfo* p) {
  LONG n = 0;
  for (auto* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) ++n;
  return n;
}

}  // namespace

// Chooses which samples to measure: the selected object of a virtual project or else the marked
// range. Mode 2 measures the beginning and mode 3 the end, and a length in seconds of 0 stands for
// the longest part the mode allows.
int DspAnalyseRange(TDspEngineContext* c, ProjektInfo* project, ProjektInfo* second, float seconds) {
  if (!c || !c->SpectralSets || !project) return 1;
  DspSpectralSets& s = *c->SpectralSets;
  if (!second) second = project;
  ProjektInfo* source = project;
  LONGLONG start = 0, available = 0, material = 0, rangeEnd = 0;
  if (project->pi_Type == PROJECT_VIP) {
    PlayListEntry* o = FindFirstSelectedObject(project);
    if (!o || !o->ple_PI) return 1;  // the editors analyse a virtual project only with an object selected
    source = second = o->ple_PI;
    start = o->ple_SourceStart;
    available = material = static_cast<LONGLONG>(o->ple_SourceEnd) - o->ple_SourceStart;
    rangeEnd = o->ple_SourceEnd;
  } else {
    start = project->pi_RangeInfo.ri_Left;
    rangeEnd = project->pi_RangeInfo.ri_Right;
    available = rangeEnd - start;
    material = second->pi_Length;
  }
  if (available <= 0) return 1;
  const LONGLONG byRate = static_cast<LONGLONG>(static_cast<double>(source->pi_Rate) * seconds);
  LONGLONG n = available;
  switch (s.Mode) {
    case 2:
      if (seconds != 0.0f) n = std::min(byRate, available / 2);
      break;
    case 3:
      // At a rate of 44100, 0.5 seconds are 22050 samples; a range of 30000 limits that to 15000.
      // The part is then moved so that it ends with the range.
      n = std::min(byRate, available / 2);
      if (seconds == 0.0f) n = available / 2;
      start = rangeEnd - n;
      break;
    default:
      if (seconds != 0.0f) n = std::min(byRate, available);
      break;
  }
  // A range of one sample halves to 0 in mode 3 and ends here.
  if (n <= 0 || !DspAllocSpectralSets(c)) return 1;
  SampleInfo* a = FirstEntry<SampleInfo>(&source->pi_Channels);
  SampleInfo* b = FirstEntry<SampleInfo>(&second->pi_Channels);
  if (!a) return 1;
  const LONG records = RecordCount(source);
  const LONGLONG end = source->pi_Length;
  if (records == 1 && a->si_Channels == 1)
    return DspRunSpectralPass(c, 0, a, b, start, n, material, end, 0, 1, 1) == 0 ? 0 : 1;
  int ok = 1;
  if (s.Channels == 1 || s.Channels == 3) {
    // Marks the left pass as the first of two, so that its sums are kept raw for the right pass to
    // complete.
    s.FirstPass = s.Channels == 3 ? 1 : 0;
    ok = a->si_Channels == 2 ? DspRunSpectralPass(c, 0, a, b, start, n, material, end, 0, 2, 2)
                             : DspRunSpectralPass(c, 0, a, b, start, n, material, end, 0, 1, 1);
    // Has to be reset before the right side, which would otherwise clear the left sums and skip
    // the mean. It happens after a failed pass too.
    s.FirstPass = 0;
  }
  if (ok && (s.Channels == 2 || s.Channels == 3)) {
    if (a->si_Channels == 2) {
      // The right side is in the same record, one sample further on, hence offset 1; with separate
      // records the next one is read from offset 0.
      ok = DspRunSpectralPass(c, 0, a, b, start, n, material, end, 1, 2, 2);
    } else if (SampleInfo* right = NextEntry(a)) {
      ok = DspRunSpectralPass(c, 0, right, b ? NextEntry(b) : nullptr, start, n, material, end, 0, 1, 1);
    }
  }
  return ok ? 1 : 0;
}

// Runs the effect over first up to, but not including, last, and changes the samples in place.
void DspProcessRange(TDspEngineContext* c, ProjektInfo* project, ProjektInfo* second, LONGLONG first,
                     LONGLONG last, LONG processType) {
  if (!c || !c->SpectralSets || !project) return;
  (void)processType;  // one block kernel serves every spectral effect
  if (!second) second = project;
  SampleInfo* a = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!a || last <= first) return;
  const LONG records = RecordCount(project);
  // A second record is used as the right side just when there are exactly two.
  SampleInfo* other = records == 2 ? NextEntry(a) : nullptr;
  DspRunSpectralPass(c, 1, a, other, first, last - first, second->pi_Length, project->pi_Length, 0,
                     a->si_Channels == 2 || records == 2 ? 2 : 1, a->si_Channels == 2 ? 2 : 1);
  // Comes after the pass, whose write pointers have been released by then, so the overview is
  // built from the new samples and the redraw can use it.
  BuildProjectSubSubSamples(project, first, last - first, 0);
  RedrawProject(project);
  DspSpectralSets& s = *c->SpectralSets;
  // Keeps a copy of the settings in force for this run, since the live ones can change afterwards.
  s.Applied.Resolution = Resolution(c);
  s.Applied.Morph_Mode = s.MorphMode;
  s.Applied.Filter_Precision = c->FrameSetup ? c->FrameSetup->Precision : 0;
  s.Applied.Mode = s.Mode;
  s.Applied.Vol = s.Vol;
}
