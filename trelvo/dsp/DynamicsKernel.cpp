/*
 * Runs the dynamics stage on one play buffer at a time. RunDynamicsKernel pulls source audio in
 * fixed blocks into a ring, takes the oldest frames out into a work buffer, scales them by a gain
 * computed from samples further on in the ring, and stores the result in the context's ring set.
 * Everything that lasts between buffers sits in the context's DynamicsKernelState: detector block,
 * ring, buffers and meter values. Buffers are best sized ahead with PrepareDynamicsKernel, and
 * settings copied in with DynamicsParamsToBlock, before the first run.
 */
#include "trelvo/dsp/DynamicsKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/store/Progress.h"

namespace {

constexpr LONG kReadFrames = 2048;
constexpr LONG kReadFloats = 4102;
// Room for the fill the run loop allows: up to 16000 frames waiting, plus the buffer length and at
// most 2048 frames of rounding. With the default look-ahead that is 36096 + 2 x frames floats,
// below the 38096 + 2 x frames the ring has at least, so the writer does not overtake the reader.
constexpr LONG kRingSpare = 38096;

LONG Wrap(LONG pos, LONG capacity) {
  // The remainder keeps the sign of `pos` in C++: -3 in a ring of 10 gives -3 and is moved up to
  // 7. `capacity` must be above 0, which the callers test.
  pos %= capacity;
  return pos < 0 ? pos + capacity : pos;
}

}  // namespace

// `delay` counts floats and shifts the target back from the write position: at position 0 with
// delay 4 and capacity 100, the first sample lands in slot 96. The fill is not checked here; the
// caller has to limit it.
void WriteLookAheadRing(LONG frames, const float* source, LONG delay, LONG restart, LONG mono, LookAheadRing* ring) {
  if (!ring || !ring->base || ring->capacity <= 0 || !source || frames <= 0) return;
  // Resets the write side alone. The read side needs its own restart in the same run, or the two
  // frame counters no longer give the fill.
  if (restart) {
    ring->writePos = 0;
    ring->framesWritten = 0;
  }
  const LONG n = mono ? frames : 2 * frames;
  for (LONG i = 0; i < n; ++i) {
    ring->base[Wrap(ring->writePos - delay, ring->capacity)] = source[i];
    ring->writePos = Wrap(ring->writePos + 1, ring->capacity);
  }
  ring->framesWritten += frames;
}

void ReadLookAheadRing(LONG frames, float* destination, LONG restart, LONG mono, LookAheadRing* ring) {
  if (!ring || !ring->base || ring->capacity <= 0 || !destination || frames <= 0) return;
  if (restart) {
    ring->readPos = ring->blockStart = 0;
    ring->framesRead = 0;
  }
  // Kept because readPos moves on below, while the detector still needs the place where this block
  // began.
  ring->blockStart = ring->readPos;
  const LONG n = mono ? frames : 2 * frames;
  for (LONG i = 0; i < n; ++i) {
    destination[i] = ring->base[ring->readPos];
    ring->readPos = Wrap(ring->readPos + 1, ring->capacity);
  }
  ring->framesRead += frames;
}

// Uses the peak of the window in hand, so it has to be called before that peak is cleared.
float DynamicsGainCurve(const DynamicsBlock& b) { return DynamicsTargetGain(b, b.db_LastLevel, b.db_Peak); }

float ApplyDynamicsGain(DynamicsBlock* block, float* work, LONG frames, LONG noLookAhead, const LookAheadRing& ring) {
  if (!block || !work || frames <= 0 || !ring.base || ring.capacity <= 0) return 0.0f;
  DynamicsBlock b = *block;
  // From dB to the 16-bit scale: -40 dB gives 0.01 x 32767 = 327.67.
  b.db_GateLevel = static_cast<float>(std::pow(10.0, b.db_Gate * 0.05) * 32767.0);
  const float makeup = b.db_Mode == DYN_COMPRESSOR ? static_cast<float>(std::pow(10.0, b.db_OutputGain * 0.05)) : 1.0f;
  // Stored blocks are held to windows and ramps of one sample or more.
  const LONG hold = b.db_WindowLength >= 1 ? b.db_WindowLength : 1;
  const float attack = b.db_AttackSamples >= 1.0f ? b.db_AttackSamples : 1.0f;
  const float release = b.db_ReleaseSamples >= 1.0f ? b.db_ReleaseSamples : 1.0f;
  // Counted in single samples of the interleaved stream, not frames: a hold of 500 looks 1000
  // ahead, and a hold of 8000 is cut from 16000 to the default limit of 12000.
  const LONG n = noLookAhead == 1 ? 0 : std::min<LONG>(2 * hold, ring.lookAheadLimit);

  auto detect = [&](float s) {
    // Both channels feed one peak, so left and right get the same gain and the stereo image stays
    // put.
    b.db_Peak = std::max({b.db_Peak, s, -s});
    if (--b.db_SamplesLeft > 0) return;
    b.db_SamplesLeft = hold;
    // A rise acts at once on this window's peak, with the attack ramp. Otherwise the level is the
    // previous window's peak, so a drop shows one window late: after peaks of 16384 and 8192 the
    // level is still about 0.5, and a third window of 8192 brings it to 0.25.
    if (b.db_Peak > b.db_PrevPeak) {
      b.db_LastLevel = b.db_Peak / 32767.0f;
      // The gap to the target is spread over the whole ramp: from gain 1.0 to 0.5 with an attack
      // of 1000 the step is -0.0005 per sample. It is worked out anew at each window end, so a
      // hold no longer than the ramp keeps the gain from passing its target.
      b.db_GainStep = (DynamicsGainCurve(b) - b.db_Gain) / attack;
    } else {
      b.db_LastLevel = b.db_PrevPeak / 32767.0f;
      b.db_GainStep = (DynamicsGainCurve(b) - b.db_Gain) / release;
    }
    // Keeps the step out of the denormal float range, where arithmetic can be slow.
    if (std::fabs(b.db_GainStep) < 1e-30f) b.db_GainStep = 0.0f;
    b.db_Reserved = b.db_PrevPeak;  // the window before the last
    b.db_PrevPeak = b.db_Peak;
    b.db_Peak = 0.0f;
  };

  if (b.db_Reserved == -1.0f) {
    // First use after a reset: the detector runs over the look-ahead
    // first, so that the gain is under way when the first sample leaves.
    b.db_Reserved = 0.0f;
    // Covers the ring from blockStart up to n, and the main loop goes on at n, so no sample is
    // detected twice.
    for (LONG k = 0; k < n; ++k) {
      detect(ring.base[Wrap(ring.blockStart + k, ring.capacity)]);
      b.db_Gain += b.db_GainStep;
    }
  }
  double sum = 0.0;
  const LONG samples = 2 * frames;
  for (LONG i = 0; i < samples; ++i) {
    // With n = 1000 and 512 frames this reads offsets 1000 to 2023. The next block starts 1024
    // floats later, so its first read is offset 2024: the detector runs on without a gap as long
    // as n stays the same.
    detect(ring.base[Wrap(ring.blockStart + n + i, ring.capacity)]);
    // Summed without the makeup gain, so the returned figure shows the reduction alone; a mean of
    // 0.5 gives about -6 dB.
    sum += b.db_Gain;
    work[i] = work[i] * b.db_Gain * makeup;
    b.db_Gain += b.db_GainStep;
  }
  *block = b;
  const double mean = sum / samples;
  return mean > 0.0 ? static_cast<float>(20.0 * std::log10(mean)) : -100.0f;
}

// May be called again at will: an existing state is kept with its running values, and a new one is
// reset before use. False means that memory ran out.
bool DynamicsKernelAlloc(TDspEngineContext* ctx) {
  if (!ctx) return false;
  if (!ctx->DynamicsKernel) {
    ctx->DynamicsKernel = new (std::nothrow) DynamicsKernelState;
    if (ctx->DynamicsKernel) ResetDynamicsRuntime(&ctx->DynamicsKernel->block);
  }
  return ctx->DynamicsKernel != nullptr;
}

void DynamicsParamsToBlock(TDspEngineContext* ctx) {
  if (!ctx || !ctx->Params || !DynamicsKernelAlloc(ctx)) return;
  TDspParamAccessor& p = *ctx->Params;
  DynamicsBlock& b = ctx->DynamicsKernel->block;
  // The names do not match the fields: "center" feeds the threshold, while "threshold" feeds the
  // gate further down.
  b.db_Threshold = p.DspGetDynamicsParam("center");
  b.db_Ratio = p.DspGetDynamicsParam("ratio");
  b.db_Attack = p.DspGetDynamicsParam("attack");
  b.db_Release = p.DspGetDynamicsParam("release");
  b.db_Gate = p.DspGetDynamicsParam("threshold");
  b.db_Mode = static_cast<LONG>(p.DspGetDynamicsParam("typ"));
  b.db_OutputGain = p.DspGetDynamicsParam("volband");
  // Comes last, as it derives its values from the fields set above.
  PrepareDynamicsState(&b);
}

bool FetchDynamicsInput(CAudioEffect* effect, float* block, LONG frames, LONG format) {
  if (!effect || !block || frames <= 0 || !effect->GetAsynchSource()) return false;
  if (format == 0) {
    SHORT raw[2 * kReadFrames];
    for (LONG at = 0; at < frames; at += kReadFrames) {
      const LONG n = std::min(kReadFrames, frames - at);
      // Chunks already converted stay in `block` when a later pull fails, and the result is then
      // true. The 4 is the size of a 16-bit stereo frame in bytes; the float branch uses 8.
      if (effect->PullSourceBlock(raw, static_cast<DWORD>(n) * 4) != EFFECT_OK) return at > 0;
      for (LONG i = 0; i < 2 * n; ++i) block[2 * at + i] = raw[i];
    }
  } else {
    float raw[2 * kReadFrames];
    for (LONG at = 0; at < frames; at += kReadFrames) {
      const LONG n = std::min(kReadFrames, frames - at);
      if (effect->PullSourceBlock(raw, static_cast<DWORD>(n) * 8) != EFFECT_OK) return at > 0;
      for (LONG i = 0; i < 2 * n; ++i) block[2 * at + i] = raw[i] * 32768.0f;
    }
  }
  return true;
}

namespace {

void StoreDynamicsOutput(TDspEngineContext* ctx, const float* work, LONG frames, LONG format) {
  DspRingSet& r = *ctx->RingSet;
  if (format == 0 && r.Input16) {
    for (LONG i = 0; i < 2 * frames; ++i) {
      // Converting a float outside the SHORT range would be undefined, so 40000 becomes 32767
      // first. The float output below is scaled without a limit and may go beyond 1.0.
      const float v = std::clamp(work[i], -32767.0f, 32767.0f);
      r.Input16[i] = static_cast<SHORT>(v);  // truncation
    }
  } else if (format == 1 && r.InputFloat) {
    for (LONG i = 0; i < 2 * frames; ++i) r.InputFloat[i] = work[i] * (1.0f / 32768.0f);
  }
}

}  // namespace

namespace {

// The ring and work buffers for buffers of up to `frames`; false (nothing
// sized) when memory runs out.
bool SizeKernel(DynamicsKernelState& k, LONG frames) {
  // For 512 frames this is 4102 + 38096 = 42198 floats; the buffer length counts once 2 x frames
  // exceeds 4102.
  const LONG capacity = std::max<LONG>(2 * frames, kReadFloats) + kRingSpare;
  try {
    // All three buffers are made before the first swap. A swap does not throw, so running out of
    // memory leaves the old buffers and ring as they were.
    std::vector<float> ring(static_cast<size_t>(capacity) + 4, 0.0f);
    std::vector<float> work(static_cast<size_t>(std::max<LONG>(2 * frames, kReadFloats)), 0.0f);
    std::vector<float> read(kReadFloats, 0.0f);
    k.ringData.swap(ring);
    k.work.swap(work);
    k.readBlock.swap(read);
  } catch (const std::bad_alloc&) {
    return false;
  }
  k.ring = LookAheadRing{};
  // Points into ringData, so it must be set again whenever that vector gets new storage.
  k.ring.base = k.ringData.data();
  k.ring.capacity = capacity;
  k.sizedFrames = frames;
  k.sizedAfresh = true;
  return true;
}

}  // namespace

bool PrepareDynamicsKernel(TDspEngineContext* ctx, LONG frames) {
  if (!ctx || frames <= 0 || !DynamicsKernelAlloc(ctx)) return false;
  DynamicsKernelState& k = *ctx->DynamicsKernel;
  // Buffers grow but do not shrink here; a shorter length keeps the ring and its contents.
  if (frames <= k.sizedFrames && !k.ringData.empty()) return true;
  return SizeKernel(k, frames);
}

void ReleaseDynamicsKernel(TDspEngineContext* ctx) {
  if (!ctx || !ctx->DynamicsKernel) return;
  DynamicsKernelState& k = *ctx->DynamicsKernel;
  // Swapping with an empty vector gives the memory back, which clear() would not do. The kernel
  // state and its detector block stay.
  std::vector<float>().swap(k.ringData);
  std::vector<float>().swap(k.work);
  std::vector<float>().swap(k.readBlock);
  k.ring = LookAheadRing{};
  k.sizedFrames = 0;
}

void RunDynamicsKernel(TDspEngineContext* ctx, LONG format, LONG firstCall, LONG frames) {
  if (!ctx || !ctx->RingSet || frames <= 0 || !DynamicsKernelAlloc(ctx)) return;
  DynamicsKernelState& k = *ctx->DynamicsKernel;
  if (frames > k.sizedFrames || k.ringData.empty()) {
    // Made at the switch-on for the play block; only a longer buffer than
    // that sizes them here, and starts the stage over.
    if (!SizeKernel(k, frames)) return;
  }
  // Buffers sized afresh start the stage over.
  if (k.sizedAfresh) {
    k.sizedAfresh = false;
    firstCall = 1;
  }
  if (firstCall) {
    // A fetch that fails leaves readBlock as it is, so zeros make a start without input silent.
    std::fill(k.readBlock.begin(), k.readBlock.end(), 0.0f);
    ResetDynamicsRuntime(&k.block);
  }
  LONG blocks;
  if (firstCall) {
    // Fills the look-ahead and the first buffer together: with 512 frames, 12512 / 2048 + 1 is cut
    // to 7 blocks, or 14336 frames.
    blocks = static_cast<LONG>((k.lookAheadFrames + frames) / static_cast<double>(kReadFrames) + 1.0);
  } else {
    blocks = static_cast<LONG>(frames / static_cast<double>(kReadFrames) + 1.0);
    // Rounding up pulls more than is read, so the fill creeps up until this brake skips blocks. At
    // a fill of 17000 the excess is 1000, one block is taken off, and a 512-frame buffer pulls
    // nothing.
    const LONG fill = k.ring.framesWritten - k.ring.framesRead;
    const LONG excess = fill - (k.lookAheadFrames + 4000);
    if (excess > 0) blocks = std::max<LONG>(0, blocks - (excess / kReadFrames + 1));
  }
  for (LONG i = 0; i < blocks && g_KeepRunning.load(); ++i) {
    FetchDynamicsInput(ctx->DynamicsDriver, k.readBlock.data(), kReadFrames, format);
    // Restarts the ring on the first block alone; a restart on the later ones would overwrite what
    // was just written.
    WriteLookAheadRing(kReadFrames, k.readBlock.data(), 0, firstCall && i == 0 ? 1 : 0, 0, &k.ring);
  }
  // Copies the samples out, so the gain is applied to `work` while the ring keeps the plain input
  // for the detector.
  ReadLookAheadRing(frames, k.work.data(), firstCall, 0, &k.ring);
  // The meters look at the first half of the interleaved block.
  const bool meters = k.meterWindow.load() != nullptr;
  auto raise = [](std::atomic<float>& held, float v) {
    // The editor may clear the peak at the same time. A failed exchange reloads `old`, and the
    // loop ends once the held value is no smaller than `v`.
    float old = held.load();
    while (v > old && !held.compare_exchange_weak(old, v)) {
    }
  };
  // Has to come before the gain, which changes `work` in place.
  if (meters) raise(k.inputPeak, DynamicsPeakOf(k.work.data(), frames));
  TDspParamAccessor* p = ctx->Params;
  // In bypass the ring still runs and the delayed input is stored, so switching does not shift the
  // sound in time.
  if (!p || p->DspGetDynamicsParam("bypass") == 0.0f) {
    const LONG noLookAhead = p ? static_cast<LONG>(p->DspGetDynamicsParam("DisPrevFlag")) : 0;
    k.lastGainDb = ApplyDynamicsGain(&k.block, k.work.data(), frames, noLookAhead, k.ring);
    if (meters) k.meterGainDb.store(k.lastGainDb);
  }
  StoreDynamicsOutput(ctx, k.work.data(), frames, format);
  if (meters) {
    raise(k.outputPeak, DynamicsPeakOf(k.work.data(), frames));
    // Raised after the values are stored, so a reader that sees the new count finds them in place.
    k.meterReports.fetch_add(1);
  }
}

float DynamicsPeakOf(const float* samples, LONG count) {
  float peak = 0.0f;
  // Null samples give 0. A NaN fails the comparison in std::max and leaves the peak as it was.
  for (LONG i = 0; samples && i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}
