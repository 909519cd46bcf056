/*
 * Builds, equips and tears down the engine context, a zeroed structure whose set of blocks depends
 * on its type. DspContextCreate makes the blocks and their defaults, while the larger sample
 * arrays come later from the allocation functions, which read their lengths from those blocks.
 * Ready, Hold and Keep flags in the blocks decide whether arrays count as complete and whether a
 * release may take them. The enhancer arrays are exchanged under a mutex, with allocation and
 * freeing kept outside it. DspContextFree ends the life of the context and of the editors attached
 * to it.
 */
#include "trelvo/dsp/DspContext.h"

#include <cstring>
#include <new>

#include "host/gdi/GdiObjects.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/spectral/ContextSpectra.h"
#include "trelvo/dsp/spectral/EffectGraph.h"
#include "trelvo/dsp/spectral/FrameEngine.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Memory.h"

namespace {

constexpr LONG kGraphDenoiseLength = 2050;
constexpr LONG kGraphOtherLength = 9192;
constexpr LONG kCoeffLength = 500;
constexpr LONG kBandLength = 2058;

// Gives a value-initialised block, or null when memory is short; callers have to test the result.
template <typename T>
T* NewBlock() {
  return new (std::nothrow) T{};
}
template <typename T>
void DeleteBlock(T*& block) {
  delete block;
  block = nullptr;
}
// For blocks made with new[] only; a single block goes through DeleteBlock. Both clear the
// caller's pointer.
template <typename T>
void DeleteBlocks(T*& blocks) {
  delete[] blocks;
  blocks = nullptr;
}

// These groups overlap: the enhancer is both spectral and band, and so gets the blocks of both,
// while dynamics is band only. A block outside a context's groups stays null, which is why later
// functions test for blocks rather than for types.
bool IsSpectral(LONG t) { return t == DSP_CONTEXT_DENOISE || t == DSP_CONTEXT_NOISEPRINT || t == DSP_CONTEXT_ENHANCER; }
bool IsNoiseReduction(LONG t) { return t == DSP_CONTEXT_DENOISE || t == DSP_CONTEXT_NOISEPRINT; }
bool IsBand(LONG t) { return t == DSP_CONTEXT_ENHANCER || t == DSP_CONTEXT_DYNAMICS; }

void InitControlWords(TDspEngineContext* c) {
  DspControls& k = *c->Controls;
  std::memset(&k, 0, sizeof k);
  k.DenoiseResetPending = 1;
  k.DynamicsResetPending = 1;
  for (int i = 0; i < 5; ++i) k.Words[i] = 1;
  // Three 16-bit switches on, two off, packed in pairs.
  k.Words[5] = 0x00010001;
  k.Words[6] = 0x00000001;
}

// FftSize has to be set before the spectral arrays are allocated, because it is their element
// count and DspArrayAlloc refuses a count of zero.
void InitSpectrumDefaults(TDspEngineContext* c) {
  if (c->FrameSetup) {
    c->FrameSetup->FftSize = 2048;
    c->FrameSetup->Precision = 3;
    c->FrameSetup->Switches[0] = 0;
    c->FrameSetup->Switches[1] = 1;
    c->FrameSetup->Switches[2] = 0;
  }
  if (c->CurveSet) {
    c->CurveSet->Length = 2048;
    c->CurveSet->Gain = 1.0f;
  }
  if (c->DenoiseFrameSetup) c->DenoiseFrameSetup->Gain = 1.0f;
  // While an analysis is prepared or active, the curve flags describe arrays in use and are left
  // alone. In a new context both conditions are zero, so the flags are cleared.
  const bool busy = c->Controls->AnalysisPrepared || (c->RunState && c->RunState->EditorOrAnalysisActive);
  if (c->CurveSet && !busy) {
    c->CurveSet->Ready = 0;
    c->CurveSet->Hold = 0;
    c->CurveSet->SizeChanged = 0;
  }
}

void InitGraphDefaults(TDspEngineContext* c) {
  if (c->GraphBufferState) {
    c->GraphBufferState->Allocated = 0;
    // Keep at 1 blocks DspReleaseGraphBuffers until DspAllocGraphBuffers has run and set it back
    // to 0.
    c->GraphBufferState->Keep = 1;
  }
  if (c->DenoiseState) {
    c->DenoiseState->Switches[0] = 4;
    c->DenoiseState->Switches[1] = 2;
    c->DenoiseState->Switches[2] = 2;
    c->DenoiseState->Switches[3] = 0;
  }
  c->Controls->GraphLevel = -1000;
}

}  // namespace

void DspInitKernelDefaults(TDspEngineContext* c) {
  if (!c || !c->RunState) return;
  static const LONG kSwitches[6] = {1, 0, 1, 2, 0, 1};
  std::memcpy(c->RunState->Switches, kSwitches, sizeof kSwitches);
}

bool DspArrayAlloc(DspArray* a, LONG count) {
  if (!a) return false;
  // An array that already has data is kept at its old size: asking for 4096 elements when 2048 are
  // there succeeds and leaves 2048. To change a length, free the array first.
  if (a->data) return true;
  if (count <= 0) return false;
  a->data = static_cast<float*>(MyGlobalAlloc(count * static_cast<LONG>(sizeof(float)), kDspMemClass));
  if (!a->data) return false;
  std::memset(a->data, 0, static_cast<size_t>(count) * sizeof(float));
  a->count = count;
  return true;
}

void DspArrayFree(DspArray* a) {
  if (!a || !a->data) return;
  // The size handed back is worked out from count, so count must not be altered while the array is
  // allocated.
  MyGlobalFree(a->data, a->count * static_cast<LONG>(sizeof(float)), kDspMemClass);
  a->data = nullptr;
  a->count = 0;
}

LONG DspContextTypeOf(const TDspEngineContext* context) {
  return context && context->ContextType ? context->ContextType->ct_Type : 0;
}

TDspEngineContext* DspContextCreate(LONG type) {
  auto* c = new (std::nothrow) TDspEngineContext;
  if (!c) return nullptr;
  // Everything starts as null or zero, so DspContextFree can tell what was made even when creation
  // stops halfway.
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  // Always.
  c->Controls = NewBlock<DspControls>();
  c->ContextType = NewBlock<DspContextType>();
  c->SpectrumRange = NewBlock<DspSpectrumRange>();
  c->KernelBlock = NewBlock<DspKernelBlock>();
  if (c->ContextType) c->ContextType->ct_Type = type;
  if (IsSpectral(type)) {
    c->KernelScalars = NewBlock<DspKernelBlock>();
    c->FrameSetup = NewBlock<DspFrameSetup>();
    c->CurveSet = NewBlock<DspCurveSet>();
    c->NoisePrintAnalysis = NewBlock<DspNoisePrintAnalysis>();
    c->FftFilterValues = NewBlock<DspFftFilterValues>();
    c->GraphLayout = NewBlock<DspKernelBlock>();
    c->GraphPens = NewBlock<DspGraphPens>();
    c->SpectralStages = new (std::nothrow) DspSpectralStage[2]{};
    c->GainStages = new (std::nothrow) DspGainStage[3]{};
    c->SpectralKernelBlocks = new (std::nothrow) DspKernelBlock[5]{};
    c->SpectralSets = NewBlock<DspSpectralSets>();
    if (c->SpectralSets) {
      c->SpectralSets->Mode = 1;
      c->SpectralSets->AnalyseAccuracy = 1;
      c->SpectralSets->Channels = 3;
      c->SpectralSets->Volold = 1.0f;
    }
    c->EffectGraph = NewEffectGraph();
  }
  if (IsNoiseReduction(type)) {
    c->DehisserValues = NewBlock<DspDehisserValues>();
    c->DenoiseSettings = NewBlock<DspDenoiseSettings>();
    c->DenoiseFrameSetup = NewBlock<DspDenoiseFrameSetup>();
    c->DenoiseState = NewBlock<DspDenoiseState>();
    c->DenoiseLevels = NewBlock<DspDenoiseLevels>();
    c->GraphBufferState = NewBlock<DspGraphBufferState>();
    c->GraphBuffers = NewBlock<DspGraphBuffers>();
    c->NoiseKernelBlocks = new (std::nothrow) DspKernelBlock[5]{};
    InitializeCriticalSection(&c->SpectralLock);
    // Tells the lock functions and DspContextFree that the critical section exists; the other
    // types have none, and for them locking does nothing.
    c->HasSpectralLock = 1;
  }
  c->RunState = NewBlock<DspRunState>();
  if (IsBand(type)) {
    c->DynamicsWork = NewBlock<DspDynamicsWork>();
    c->RingSet = NewBlock<DspRingSet>();
    c->BandKernelBlocks = new (std::nothrow) DspKernelBlock[5]{};
  }
  if (type == DSP_CONTEXT_DENOISE || type == DSP_CONTEXT_ENHANCER) c->SpectralScratch = NewBlock<DspKernelBlock>();
  if (type == DSP_CONTEXT_ENHANCER) {
    c->EnhancerState = NewBlock<DspEnhancerState>();
    // The mutex starts without an owner, so the creating thread does not hold it.
    if (c->EnhancerState) c->EnhancerState->EnhancerLock = CreateMutex(nullptr, 0, nullptr);
  }
  if (type == DSP_CONTEXT_DYNAMICS) c->DynamicsValues = NewBlock<DspDynamicsValues>();
  c->Params = new (std::nothrow) TDspParamAccessor(c);
  c->NoiseEditor = new (std::nothrow) CDSP1();
  // Only these four blocks are indispensable. Failure of another block leaves its pointer null and
  // creation goes on.
  if (!c->Controls || !c->ContextType || !c->Params || !c->NoiseEditor) {
    DspContextFree(c);
    return nullptr;
  }
  c->NoiseEditor->m_Context = c;
  // This has to be the first of the default steps: it clears the whole Controls block and would
  // wipe the graph level and the enhancer flags set further down.
  InitControlWords(c);
  InitSpectrumDefaults(c);
  InitGraphDefaults(c);
  DspInitKernelDefaults(c);
  c->Controls->EnhancerResetPending = 1;
  c->Controls->EnhancerBuffersReady = 0;
  c->Controls->Words[7] = 1;
  c->Controls->Words[8] = 0;
  return c;
}

void DspContextFree(TDspEngineContext* c) {
  if (!c) return;
  // The GDI objects are deleted while the block holding their handles still exists. The same order
  // applies to the enhancer mutex and EnhancerState below.
  if (c->GraphPens)
    for (HGDIOBJ& h : c->GraphPens->Handles)
      if (h) {
        DeleteObject(h);
        h = nullptr;
      }
  if (c->EnhancerState && c->EnhancerState->EnhancerLock) {
    CloseHandle(c->EnhancerState->EnhancerLock);
    c->EnhancerState->EnhancerLock = nullptr;
  }
  // These calls take the context itself, so they come before the blocks they may reach through it
  // are deleted.
  DspFreeKernelStates(c);
  DspFreeSpectralSets(c);
  DeleteBlock(c->SpectralSets);
  delete c->OfflineFrames;
  c->OfflineFrames = nullptr;
  FreeGraphGdiObjects(c);
  DeleteEffectGraph(c->EffectGraph);
  c->EffectGraph = nullptr;
  DspArrayFree(&c->KernelScratch);
  delete c->NoiseEditor;
  delete c->FilterEditor;
  delete c->DynamicsEditor;
  delete c->EnhancerEditor;
  delete c->Params;
  DeleteBlock(c->KernelScalars);
  DeleteBlock(c->FrameSetup);
  DeleteBlock(c->CurveSet);
  DeleteBlock(c->NoisePrintAnalysis);
  DeleteBlock(c->FftFilterValues);
  DeleteBlock(c->GraphLayout);
  DeleteBlock(c->GraphPens);
  DeleteBlocks(c->SpectralStages);
  DeleteBlocks(c->GainStages);
  DeleteBlocks(c->SpectralKernelBlocks);
  DeleteBlock(c->DehisserValues);
  DeleteBlock(c->DenoiseSettings);
  DeleteBlock(c->DenoiseFrameSetup);
  DeleteBlock(c->DenoiseState);
  DeleteBlock(c->DenoiseLevels);
  DeleteBlock(c->GraphBufferState);
  DeleteBlock(c->GraphBuffers);
  DeleteBlocks(c->NoiseKernelBlocks);
  DeleteBlock(c->RunState);
  DeleteBlock(c->DynamicsWork);
  DeleteBlock(c->RingSet);
  DeleteBlocks(c->BandKernelBlocks);
  DeleteBlock(c->SpectralScratch);
  DeleteBlock(c->EnhancerState);
  DeleteBlock(c->DynamicsValues);
  DeleteBlock(c->Controls);
  DeleteBlock(c->ContextType);
  DeleteBlock(c->SpectrumRange);
  DeleteBlock(c->KernelBlock);
  if (c->HasSpectralLock) DeleteCriticalSection(&c->SpectralLock);
  delete c;
}

// A critical section may be entered again by the thread that holds it, but each entry needs its
// own DspUnlockSpectral.
void DspLockSpectral(TDspEngineContext* c) {
  if (c && c->HasSpectralLock) EnterCriticalSection(&c->SpectralLock);
}
void DspUnlockSpectral(TDspEngineContext* c) {
  if (c && c->HasSpectralLock) LeaveCriticalSection(&c->SpectralLock);
}

// ---- Spectral arrays ------------------------------------------------------------------------

void DspAllocSpectrumBuffers(TDspEngineContext* c) {
  if (!c || !c->CurveSet || !c->FrameSetup) return;
  const LONG n = c->FrameSetup->FftSize;
  bool all = true;
  // The &= does not short-circuit, so all five arrays are tried even after a failure. Ready is set
  // only for a full set, and a later call fills just the gaps.
  for (int i = 0; i < 5; ++i) all &= DspArrayAlloc(&c->CurveSet->Arrays[i], n);
  if (all) c->CurveSet->Ready = 1;
}

void DspAllocCurveBuffers(TDspEngineContext* c) {
  if (!c || !c->CurveSet || !c->FrameSetup) return;
  const LONG n = c->FrameSetup->FftSize;
  c->CurveSet->SizeBytes = 4 * n;
  // These are the first three of the five spectrum arrays. After DspAllocSpectrumBuffers has
  // succeeded, nothing new is allocated here and only SizeBytes is set, for example 8192 for an
  // FftSize of 2048.
  for (int i = 0; i < 3; ++i) DspArrayAlloc(&c->CurveSet->Arrays[i], n);
}

void DspAllocGraphBuffers(TDspEngineContext* c) {
  if (!c || !c->GraphBuffers || !c->GraphBufferState) return;
  DspGraphBuffers& g = *c->GraphBuffers;
  DspGraphBufferState& s = *c->GraphBufferState;
  if (DspContextTypeOf(c) == DSP_CONTEXT_DENOISE) {
    g.Length = kGraphDenoiseLength;
    for (DspArray& a : g.Arrays) DspArrayAlloc(&a, g.Length);
    if (c->DenoiseFrameSetup) c->DenoiseFrameSetup->GraphSwitches[0] = c->DenoiseFrameSetup->GraphSwitches[1] = 1;
    s.Allocated = 1;
  } else if (!s.Allocated) {
    g.Length = kGraphOtherLength;
    bool all = true;
    for (DspArray& a : g.Arrays)
      if (!DspArrayAlloc(&a, g.Length)) {
        all = false;
        break;
      }
    if (all) {
      if (c->DenoiseFrameSetup) c->DenoiseFrameSetup->GraphSwitches[0] = c->DenoiseFrameSetup->GraphSwitches[1] = 1;
      s.Allocated = 1;
    }
  }
  if (s.Keep == 1) s.Keep = 0;
}

void DspReleaseGraphBuffers(TDspEngineContext* c) {
  if (!c || !c->GraphBuffers || !c->GraphBufferState) return;
  // Arrays go only when they were marked allocated and Keep is no longer 1. Clearing Allocated
  // afterwards makes a repeated call do nothing.
  if (!c->GraphBufferState->Allocated || c->GraphBufferState->Keep == 1) return;
  for (DspArray& a : c->GraphBuffers->Arrays) DspArrayFree(&a);
  c->GraphBufferState->Allocated = 0;
}

void DspRunAnalysis(TDspEngineContext* c) {
  switch (DspContextTypeOf(c)) {
    case DSP_CONTEXT_DENOISE:
      // The length grows by two for each frame of the play block: 4096 frames give 8192 + 24384 =
      // 32576.
      if (c->RunState) c->RunState->WorkLength = 2 * GetPlayBlockFrames() + 24384;
      DspAllocSpectrumBuffers(c);
      DspAllocCurveBuffers(c);
      DspAllocGraphBuffers(c);
      break;
    case DSP_CONTEXT_NOISEPRINT:
      DspAllocCurveBuffers(c);
      DspAllocGraphBuffers(c);
      break;
    default:
      break;
  }
}

void DspReleaseAnalysisBuffers(TDspEngineContext* c) {
  if (!c || !c->CurveSet) return;
  // Hold at 1 keeps everything, including the Ready and AnalysisPrepared flags.
  if (c->CurveSet->Hold == 1) return;
  for (DspArray& a : c->CurveSet->Arrays) DspArrayFree(&a);
  if (c->RunState) {
    DspArrayFree(&c->RunState->Work[0]);
    DspArrayFree(&c->RunState->Work[1]);
    if (c->RunState->AnalysisHold == 0) {
      // The noise print arrays go only when AnalysisHold is 0 and the state is 2. Changing the
      // state to -2 records the release, so a second call passes over them.
      if (c->RunState->AnalysisState1 == 2 && c->NoisePrintAnalysis) {
        DspArrayFree(&c->NoisePrintAnalysis->Arrays[0]);
        DspArrayFree(&c->NoisePrintAnalysis->Arrays[1]);
        DspArrayFree(&c->NoisePrintAnalysis->LevelArray);
        c->RunState->AnalysisState1 = -2;
      }
      if (c->RunState->AnalysisState2 == 1) c->RunState->AnalysisState2 = -1;
    }
  }
  c->CurveSet->Ready = 0;
  c->Controls->AnalysisPrepared = 0;
}

void DspAllocNoiseCurve(TDspEngineContext* c) {
  if (!c || !c->CurveSet || !c->FrameSetup) return;
  // Allocates only this slot of the curve set. It shares the array with the functions above, so
  // DspReleaseAnalysisBuffers frees it as well.
  DspArrayAlloc(&c->CurveSet->Arrays[kNoiseCurveSlot], c->FrameSetup->FftSize);
}

void DspFreeNoiseCurve(TDspEngineContext* c) {
  if (!c || !c->CurveSet) return;
  DspArrayFree(&c->CurveSet->Arrays[kNoiseCurveSlot]);
}

// ---- Dynamics buffers -------------------------------------------------------------------------

void DspAllocDynamicsBuffers(TDspEngineContext* c) {
  if (!c || !c->DynamicsWork || !c->RingSet) return;
  DspDynamicsWork& w = *c->DynamicsWork;
  // The lengths must be in the work and ring blocks before this call, since a length of zero
  // leaves its array empty. After a length change, DspFreeDynamicsBuffers has to run first or the
  // old sizes remain.
  DspArrayAlloc(&w.Frame[0], w.FrameLength);
  DspArrayAlloc(&w.Frame[1], w.FrameLength);
  DspArrayAlloc(&w.Frame2[0], w.FrameLength2);
  DspArrayAlloc(&w.Block[0], w.BlockLength);
  DspRing& r = c->RingSet->Rings[0];
  DspArrayAlloc(&r.Data, r.Length + 4);
}

void DspFreeDynamicsBuffers(TDspEngineContext* c) {
  if (!c || !c->DynamicsWork || !c->RingSet) return;
  DspDynamicsWork& w = *c->DynamicsWork;
  // Covers more arrays than the allocation above fills; DspArrayFree passes over the empty ones.
  for (DspArray& a : w.Frame) DspArrayFree(&a);
  for (DspArray& a : w.Frame2) DspArrayFree(&a);
  for (DspArray& a : w.Block) DspArrayFree(&a);
  for (DspArray& a : w.Small) DspArrayFree(&a);
  for (DspRing& r : c->RingSet->Rings) DspArrayFree(&r.Data);
}

// ---- Enhancer buffers ---------------------------------------------------------------------------

namespace {

// One array of the enhancer set and the length it must have.
struct Slot {
  // Points at the live array inside the context, so a swap through it changes what the enhancer
  // uses.
  DspArray* array;
  LONG count;
};

// Builds the slot list of the base or the mode-dependent arrays.
int BaseSlots(DspEnhancerState& e, Slot* out) {
  int n = 0;
  for (DspArray& a : e.Buffers.Coeff) out[n++] = {&a, kCoeffLength};
  for (DspArray& a : e.Buffers.Band) out[n++] = {&a, kBandLength};
  out[n++] = {&e.Buffers.BaseBlock, e.BlockLength};
  return n;
}

// Lists the arrays that exist only in two-channel mode, with four elements more than Length for
// each ring. Ring 3 is left out here, and DspFreeEnhancerBuffers takes it separately.
int ModeSlots(DspEnhancerState& e, DspRingSet& rings, Slot* out) {
  int n = 0;
  for (DspArray& a : e.Buffers.ModeCoeff) out[n++] = {&a, kCoeffLength};
  for (DspArray& a : e.Buffers.ModeBand) out[n++] = {&a, kBandLength};
  for (DspArray& a : e.Buffers.ModeFrame) out[n++] = {&a, e.FrameLength};
  for (DspArray& a : e.Buffers.ModeFrame2) out[n++] = {&a, e.FrameLength2};
  for (DspArray& a : e.Buffers.ModeBlock) out[n++] = {&a, e.BlockLength};
  for (int r : {0, 1, 2, 4}) out[n++] = {&rings.Rings[r].Data, rings.Rings[r].Length + 4};
  return n;
}

// Neither slot function checks this limit, so it must stay at least as large as the longer list;
// raise it when adding arrays to the buffers.
constexpr int kMaxSlots = 40;

}  // namespace

void DspAllocEnhancerBuffers(TDspEngineContext* c) {
  if (!c || !c->EnhancerState || !c->RingSet) return;
  DspEnhancerState& e = *c->EnhancerState;
  DspRingSet& rings = *c->RingSet;
  // A finished set is rebuilt only when the channel mode has changed since it was made.
  if (c->Controls->EnhancerBuffersReady && e.EnhancerModeSeen == e.TwoChannel) return;
  const bool twoChannel = e.TwoChannel != 0;

  // What the new set needs is allocated before the lock, so that the
  // playback thread never waits for the allocator; under the lock the new
  // arrays are only swapped in and the ones to go swapped out.
  Slot base[kMaxSlots], mode[kMaxSlots];
  const int nBase = BaseSlots(e, base);
  const int nMode = ModeSlots(e, rings, mode);
  // Base slot i uses entry i and mode slot i uses entry kMaxSlots + i, so mode slot 3 is at 43.
  // The swaps below rely on the same indices.
  DspArray fresh[2 * kMaxSlots] = {};
  DspArray smallFresh[4] = {};
  for (int i = 0; i < nBase; ++i)
    if (!base[i].array->data) DspArrayAlloc(&fresh[i], base[i].count);
  for (int i = 0; i < nMode; ++i)
    if (twoChannel && !mode[i].array->data) DspArrayAlloc(&fresh[kMaxSlots + i], mode[i].count);
  for (int i = 0; i < 4; ++i)
    if (!e.Buffers.SmallRings[i].data) DspArrayAlloc(&smallFresh[i], kCoeffLength);

  DspArray old[2 * kMaxSlots + 1] = {};
  int nOld = 0;
  if (e.EnhancerLock) WaitForSingleObject(e.EnhancerLock, INFINITE);
  // Data is tested again under the lock. If the array has been filled since the first test, the
  // new one stays in fresh and is freed at the end; after a swap, fresh holds the empty array
  // instead.
  for (int i = 0; i < nBase; ++i)
    if (!base[i].array->data) std::swap(*base[i].array, fresh[i]);
  // Two-channel mode fills the gaps; otherwise the mode arrays move to old, to be freed after the
  // lock is released.
  for (int i = 0; i < nMode; ++i) {
    if (twoChannel) {
      if (!mode[i].array->data) std::swap(*mode[i].array, fresh[kMaxSlots + i]);
    } else if (mode[i].array->data) {
      std::swap(old[nOld++], *mode[i].array);
    }
  }
  if (e.Buffers.SpareBlock.data) std::swap(old[nOld++], e.Buffers.SpareBlock);
  // Positions and fill counts go back to zero together with the exchange, still under the lock, so
  // that they never refer to data of the previous set.
  for (int r : {0, 1, 2, 4}) {
    rings.Rings[r].Write = rings.Rings[r].Read = 0;
    rings.Rings[r].Fill[0] = rings.Rings[r].Fill[1] = 0;
  }
  for (int i = 0; i < 4; ++i) {
    if (!e.Buffers.SmallRings[i].data) std::swap(e.Buffers.SmallRings[i], smallFresh[i]);
    e.SmallRingRead[i] = 0;
  }
  // The kernel is reset before the set is marked ready and before the mutex is released, so a
  // thread that waits for the mutex finds arrays, positions and kernel state that belong together.
  DspEnhancerKernelReset(c);
  c->Controls->EnhancerBuffersReady = 1;
  e.EnhancerModeSeen = e.TwoChannel;
  if (e.EnhancerLock) ReleaseMutex(e.EnhancerLock);

  // Whatever was not needed (or was swapped out) is freed outside the lock.
  for (DspArray& a : fresh) DspArrayFree(&a);
  for (DspArray& a : smallFresh) DspArrayFree(&a);
  for (int i = 0; i < nOld; ++i) DspArrayFree(&old[i]);
}

void DspFreeEnhancerBuffers(TDspEngineContext* c, BOOL keepBase) {
  if (!c || !c->EnhancerState || !c->RingSet) return;
  // With keepBase, a set that is not marked ready is left alone. Without it the function goes on
  // regardless, so that arrays present without the ready mark are freed too.
  if (keepBase && c->Controls->EnhancerBuffersReady != 1) return;
  DspEnhancerState& e = *c->EnhancerState;
  DspArray old[2 * kMaxSlots + 8] = {};
  int nOld = 0;
  Slot base[kMaxSlots], mode[kMaxSlots];
  const int nBase = BaseSlots(e, base);
  const int nMode = ModeSlots(e, *c->RingSet, mode);
  if (e.EnhancerLock) WaitForSingleObject(e.EnhancerLock, INFINITE);
  // Empty arrays are swapped as well and take up an entry, so old must have room for every slot
  // and not just the filled ones.
  for (int i = 0; i < nMode; ++i) std::swap(old[nOld++], *mode[i].array);
  std::swap(old[nOld++], c->RingSet->Rings[3].Data);
  for (DspArray& a : e.Buffers.SmallRings) std::swap(old[nOld++], a);
  for (DspArray& a : e.Buffers.KernelBlocks) std::swap(old[nOld++], a);
  std::swap(old[nOld++], e.Buffers.SpareBlock);
  // Cleared under the lock, so the next DspAllocEnhancerBuffers does not return early; it reuses
  // the base arrays if they were kept.
  c->Controls->EnhancerBuffersReady = 0;
  if (!keepBase)
    for (int i = 0; i < nBase; ++i) std::swap(old[nOld++], *base[i].array);
  if (e.EnhancerLock) ReleaseMutex(e.EnhancerLock);
  for (int i = 0; i < nOld; ++i) DspArrayFree(&old[i]);
}
