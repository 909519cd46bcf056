// The DSP context: the blocks of each type, the buffer managers with their
// ready, keep and hold words, the enhancer's mode-dependent buffers, and
// every array freed with the size it was allocated with.
#include <gtest/gtest.h>

#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/store/Memory.h"

namespace {

// Creates a context of one type per test, drives its allocate and release calls, and judges them
// by pointers, state words and the byte count of the DSP memory class. ContextPtr owns the context
// and frees it at the end of the scope. Most tests take the count once the context exists and
// compare again after the release, so the context's own blocks drop out of the difference. Lengths
// and mode words go into the state structs before the allocate call that sizes its arrays from
// them. The Ready, Keep and Hold words then decide whether a later call acts or leaves the arrays
// alone.
struct ContextPtr {
  explicit ContextPtr(LONG type) : c(DspContextCreate(type)) {}
  ~ContextPtr() { DspContextFree(c); }
  TDspEngineContext* operator->() const { return c; }
  TDspEngineContext* c;
};

// The count covers the whole memory class, not one context, so tests work with differences; with
// two contexts alive the figure is their sum.
LONG ClassBytes() { return GetMemTypeCount(kDspMemClass); }

TEST(DspContext, BlocksByType) {
  const struct {
    LONG type;
    // The noise and lock columns agree in all four rows. The enhancer is spectral but has no
    // spectral lock; its own EnhancerLock is checked instead.
    bool spectral, noise, band, enhancer, dynamics, lock;
  } kCases[] = {
      {DSP_CONTEXT_DENOISE, true, true, false, false, false, true},
      {DSP_CONTEXT_NOISEPRINT, true, true, false, false, false, true},
      {DSP_CONTEXT_ENHANCER, true, false, true, true, false, false},
      {DSP_CONTEXT_DYNAMICS, false, false, true, false, true, false},
  };
  for (const auto& k : kCases) {
    ContextPtr c(k.type);
    // A failed creation must stop the test here, because the lines below dereference the context.
    ASSERT_TRUE(c.c) << k.type;
    EXPECT_EQ(DspContextTypeOf(c.c), k.type);
    EXPECT_TRUE(c->Controls && c->SpectrumRange && c->KernelBlock && c->Params && c->NoiseEditor && c->RunState);
    EXPECT_EQ(c->NoiseEditor->m_Context, c.c);
    EXPECT_EQ(c->CurveSet != nullptr, k.spectral) << k.type;
    EXPECT_EQ(c->FftFilterValues != nullptr, k.spectral) << k.type;
    EXPECT_EQ(c->DehisserValues != nullptr, k.noise) << k.type;
    EXPECT_EQ(c->GraphBuffers != nullptr, k.noise) << k.type;
    EXPECT_EQ(c->RingSet != nullptr, k.band) << k.type;
    EXPECT_EQ(c->EnhancerState != nullptr, k.enhancer) << k.type;
    if (k.enhancer) {
      EXPECT_TRUE(c->EnhancerState->EnhancerLock);
    }
    EXPECT_EQ(c->DynamicsValues != nullptr, k.dynamics) << k.type;
    EXPECT_EQ(c->HasSpectralLock != 0, k.lock) << k.type;
    EXPECT_EQ(c->DenoiserValues, nullptr);
    EXPECT_EQ(c->EnhancerValues, nullptr);
    // Defaults.
    EXPECT_EQ(c->Controls->DenoiseResetPending, 1);
    // The reset words start at 1 for all four types, even where the type has no block for that
    // effect, while the ready and prepared words start at 0.
    EXPECT_EQ(c->Controls->DynamicsResetPending, 1);
    EXPECT_EQ(c->Controls->EnhancerResetPending, 1);
    EXPECT_EQ(c->Controls->EnhancerBuffersReady, 0);
    EXPECT_EQ(c->Controls->AnalysisPrepared, 0);
    EXPECT_EQ(c->Controls->GraphLevel, -1000);
    EXPECT_EQ(c->RunState->Switches[3], 2);
    // FrameSetup and CurveSet are dereferenced only for spectral types; CurveSet is null in a
    // dynamics context.
    if (k.spectral) {
      EXPECT_EQ(c->FrameSetup->FftSize, 2048);
      EXPECT_EQ(c->FrameSetup->Precision, 3);
      EXPECT_EQ(c->CurveSet->Gain, 1.0f);
    }
    if (k.noise) {
      EXPECT_EQ(c->GraphBufferState->Keep, 1);
      EXPECT_EQ(c->DenoiseState->Switches[0], 4);
    }
  }
}

TEST(DspContext, DynamicsContextRunsNoAnalysis) {
  const LONG before = ClassBytes();
  ContextPtr c(DSP_CONTEXT_DYNAMICS);
  // A dynamics context has no CurveSet, so both calls have to return without touching it, and the
  // byte count shows that they allocate nothing.
  DspRunAnalysis(c.c);
  DspAllocSpectrumBuffers(c.c);
  EXPECT_EQ(ClassBytes(), before);
}

TEST(DspContext, SpectrumBuffersAreMadeOnce) {
  ContextPtr c(DSP_CONTEXT_DENOISE);
  const LONG before = ClassBytes();
  DspAllocSpectrumBuffers(c.c);
  EXPECT_EQ(c->CurveSet->Ready, 1);
  const LONG once = ClassBytes();
  // With the default FftSize of 2048 this is five arrays' worth of four-byte values, 40960 bytes.
  EXPECT_EQ(once - before, 5 * 2048 * 4);
  DspAllocSpectrumBuffers(c.c);
  EXPECT_EQ(ClassBytes(), once);
  EXPECT_EQ(c->CurveSet->Ready, 1);
  DspReleaseAnalysisBuffers(c.c);
  EXPECT_EQ(ClassBytes(), before);
}

TEST(DspContext, GraphBuffersFollowTheKeepWord) {
  ContextPtr c(DSP_CONTEXT_NOISEPRINT);
  const LONG before = ClassBytes();
  c->GraphBufferState->Keep = 1;
  DspReleaseGraphBuffers(c.c);  // nothing there
  DspAllocGraphBuffers(c.c);
  EXPECT_EQ(c->GraphBufferState->Allocated, 1);
  // Allocating clears Keep, so a release that follows directly would free the arrays; whoever
  // wants them to stay must set Keep after the allocation.
  EXPECT_EQ(c->GraphBufferState->Keep, 0);
  // 11 x 9192 x 4 gives 404448 bytes, a size that does not come from FftSize.
  EXPECT_EQ(ClassBytes() - before, 11 * 9192 * 4);
  c->GraphBufferState->Keep = 1;
  DspReleaseGraphBuffers(c.c);
  EXPECT_EQ(c->GraphBufferState->Allocated, 1);
  c->GraphBufferState->Keep = 0;
  DspReleaseGraphBuffers(c.c);
  EXPECT_EQ(c->GraphBufferState->Allocated, 0);
  EXPECT_EQ(ClassBytes(), before);
}

TEST(DspContext, HoldWordKeepsTheRun) {
  ContextPtr c(DSP_CONTEXT_DENOISE);
  const LONG before = ClassBytes();
  DspRunAnalysis(c.c);
  // Set by hand so that the release has a word to clear: under Hold it must stay 1 along with the
  // arrays, and without Hold it drops to 0.
  c->Controls->AnalysisPrepared = 1;
  c->CurveSet->Hold = 1;
  const LONG run = ClassBytes();
  DspReleaseAnalysisBuffers(c.c);
  EXPECT_EQ(ClassBytes(), run);
  EXPECT_EQ(c->Controls->AnalysisPrepared, 1);
  c->CurveSet->Hold = 0;
  DspReleaseAnalysisBuffers(c.c);
  EXPECT_EQ(c->Controls->AnalysisPrepared, 0);
  EXPECT_EQ(c->CurveSet->Ready, 0);
  // Hold guards the analysis arrays and Keep the graph buffers. Keep is cleared here so that the
  // release does not depend on what the run left in the word.
  c->GraphBufferState->Keep = 0;
  DspReleaseGraphBuffers(c.c);
  EXPECT_EQ(ClassBytes(), before);
}

// The FFT size may change between the allocation and the release of a run
// (the editors set 2048 again): the arrays go with the size they have.
TEST(DspContext, ArraysAreFreedWithTheirOwnSize) {
  ContextPtr c(DSP_CONTEXT_DENOISE);
  const LONG before = ClassBytes();
  c->FrameSetup->FftSize = 4096;
  DspAllocSpectrumBuffers(c.c);
  DspAllocNoiseCurve(c.c);
  // Both length words now say 2048 while the arrays were made with 4096. Freeing 4096 floats as
  // 2048 would leave 8192 bytes in the count for each array, so the final comparison would fail.
  c->FrameSetup->FftSize = 2048;
  c->CurveSet->Length = 2048;
  DspFreeNoiseCurve(c.c);
  DspReleaseAnalysisBuffers(c.c);
  EXPECT_EQ(ClassBytes(), before);
}

TEST(DspContext, EnhancerBuffersFollowTheirOwnMode) {
  // Two contexts live side by side to show that the mode and the buffers belong to the context and
  // are not shared.
  ContextPtr a(DSP_CONTEXT_ENHANCER), b(DSP_CONTEXT_ENHANCER);
  for (TDspEngineContext* c : {a.c, b.c}) {
    c->EnhancerState->BlockLength = 4102;
    c->EnhancerState->FrameLength = 4102;
    c->EnhancerState->FrameLength2 = 4106;
    // Each ring gets 4102 + 14096 = 18198 entries. Ring 4 has its length set too, but its data is
    // checked only for the context in two-channel mode.
    for (int r : {0, 1, 2, 4}) c->RingSet->Rings[r].Length = 4102 + 14096;
  }
  const LONG start = ClassBytes();
  DspAllocEnhancerBuffers(a.c);
  // The size of one set without mode buffers, used further down as the unit for both contexts.
  const LONG oneBase = ClassBytes() - start;
  EXPECT_EQ(a->Controls->EnhancerBuffersReady, 1);
  EXPECT_EQ(a->EnhancerState->Buffers.ModeFrame[0].data, nullptr);
  // The mode word alone allocates nothing; the next allocate call compares it with what exists and
  // adds or frees the mode buffers.
  b->EnhancerState->TwoChannel = 1;
  DspAllocEnhancerBuffers(b.c);
  EXPECT_TRUE(b->EnhancerState->Buffers.ModeFrame[0].data);
  EXPECT_TRUE(b->RingSet->Rings[4].Data.data);
  const LONG both = ClassBytes();
  // Unchanged mode: nothing is allocated.
  DspAllocEnhancerBuffers(a.c);
  DspAllocEnhancerBuffers(b.c);
  EXPECT_EQ(ClassBytes(), both);
  // Switching b back frees only b's mode buffers.
  float* aCoeff = a->EnhancerState->Buffers.Coeff[0].data;
  b->EnhancerState->TwoChannel = 0;
  DspAllocEnhancerBuffers(b.c);
  EXPECT_EQ(b->EnhancerState->Buffers.ModeFrame[0].data, nullptr);
  // With both contexts in the base mode the total must be exactly two base sets; a mode buffer of
  // b left behind would show as a surplus.
  EXPECT_EQ(ClassBytes() - start, 2 * oneBase);
  // An unchanged address shows that the calls for b did not rebuild the arrays of a.
  EXPECT_EQ(a->EnhancerState->Buffers.Coeff[0].data, aCoeff);
  // A play stop keeps the base arrays; the engine's free takes everything.
  DspFreeEnhancerBuffers(a.c, 1);
  EXPECT_EQ(a->Controls->EnhancerBuffersReady, 0);
  EXPECT_TRUE(a->EnhancerState->Buffers.Coeff[0].data);
  DspFreeEnhancerBuffers(a.c, 1);  // not ready: nothing
  EXPECT_TRUE(a->EnhancerState->Buffers.Coeff[0].data);
  // With 0 the free does not depend on the ready word: for a it is already 0, yet the base arrays
  // still go.
  DspFreeEnhancerBuffers(a.c, 0);
  DspFreeEnhancerBuffers(b.c, 0);
  EXPECT_EQ(ClassBytes(), start);
}

TEST(DspContext, DynamicsBuffersAreMadeOnceAndFreed) {
  ContextPtr c(DSP_CONTEXT_DYNAMICS);
  const LONG before = ClassBytes();
  c->DynamicsWork->FrameLength = 4102;
  c->DynamicsWork->FrameLength2 = 4106;
  c->DynamicsWork->BlockLength = 8192;
  c->RingSet->Rings[0].Length = 1000;
  DspAllocDynamicsBuffers(c.c);
  const LONG once = ClassBytes();
  // Two arrays of 4102, one of 4106, one of 8192 and the ring of 1000 with 4 extra entries make
  // 21506 values, 86024 bytes.
  EXPECT_EQ(once - before, (2 * 4102 + 4106 + 8192 + 1004) * 4);
  DspAllocDynamicsBuffers(c.c);
  EXPECT_EQ(ClassBytes(), once);
  DspFreeDynamicsBuffers(c.c);
  EXPECT_EQ(ClassBytes(), before);
}

TEST(DspContext, FreeingAContextThatNeverRan) {
  for (LONG t : {DSP_CONTEXT_DENOISE, DSP_CONTEXT_NOISEPRINT, DSP_CONTEXT_ENHANCER, DSP_CONTEXT_DYNAMICS}) {
    // Taken before the creation, unlike in the other tests, so the context's own blocks must be
    // returned as well.
    const LONG before = ClassBytes();
    DspContextFree(DspContextCreate(t));
    EXPECT_EQ(ClassBytes(), before);
  }
  // Null is accepted, so an owner may free a context pointer that was never filled.
  DspContextFree(nullptr);
}

}  // namespace
