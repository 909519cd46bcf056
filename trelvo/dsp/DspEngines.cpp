/*
 * Connects the effects to their signal kernels: each engine owns one context, fills its fields,
 * and then calls kernel functions that read the buffer pointer, lengths and settings from there. A
 * reset request only raises a flag in the context. The next Process call with format code 6 or 7
 * finds the flag, re-initialises, runs the buffer and clears it. Prepare methods do the allocation
 * and filter design ahead of playback, and the editor methods work on the same context that
 * playback uses. The denoise side serialises that sharing with DspSpectralGuard, while the
 * enhancer takes a mutex held in its state around its kernel run.
 */
#include "trelvo/dsp/DspEngines.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DynamicsKernel.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"

void DspInitKernelDefaults(TDspEngineContext* c);

namespace {

// A stereo frame takes 4 bytes in code 6 and 8 bytes in code 7, so 4096 bytes are 1024 or 512
// frames. A trailing partial frame is dropped by the integer division, and any other code gives 0.
LONG FramesOf(DWORD bytes, LONG code) {
  if (code == 6) return static_cast<LONG>(bytes / 4);
  if (code == 7) return static_cast<LONG>(bytes / 8);
  return 0;
}

// A type with no module id leaves the list empty, and the rack is run all the same. The callers
// here take only a result of 1 as acceptance.
int RunRack(CAudioEffChain* compound, LONG typeId) {
  CModuleList list;
  if (TModuleID id = GetModuleIdForEffect(typeId)) list.Add(id);
  return RunFXRackModal(&list, compound);
}

// An engine with its own context of `type` and, where the kind has one, its
// kernel's state; nullptr (nothing left allocated) when memory runs out.
template <typename Engine>
Engine* NewEngine(LONG type, bool (*kernelAlloc)(TDspEngineContext*)) {
  auto* e = new (std::nothrow) Engine;
  if (!e) return nullptr;
  e->Context = DspContextCreate(type);
  // A null kernelAlloc means the kind makes its kernel state later. The test order also ensures
  // that the allocator is never called with a null context.
  if (!e->Context || (kernelAlloc && !kernelAlloc(e->Context))) {
    DspContextFree(e->Context);
    delete e;
    return nullptr;
  }
  return e;
}

}  // namespace

ProjektInfo* DspCurrentProject() { return g_CurrentProject; }

namespace {

// The project the enhancer's editor works for: the one the mixer shows,
// while a current project exists (without one, its Play / Stop previews
// the current project).
ProjektInfo* EnhancerEditorProject() { return DspCurrentProject() ? GetMixerVip() : nullptr; }

}  // namespace

// ---- TDenoiseEngine -------------------------------------------------------------------------------

// The compound is made on the main thread: every FFT size its kernel can
// take (256 ... 16384) is planned here, so a reset on the audio thread
// finds its transforms ready.
TDenoiseEngine* TDenoiseEngine::Create() {
  // These are the sizes SpectralKernelAlloc accepts; it replaces any other size with 2048.
  for (int n = 256; n <= 16384; n *= 2) PrepareFftSize(n);
  // No kernel state is made yet, because its arrays depend on FftSize. PrepareLocked creates it
  // once the size is set.
  return NewEngine<TDenoiseEngine>(DSP_CONTEXT_DENOISE, nullptr);
}

// Release may leave the graph buffers in place while an editor or analysis flag is set, so the
// block below releases them unconditionally.
void TDenoiseEngine::Free(TDenoiseEngine* e) {
  if (!e) return;
  e->Release();
  {
    // Every work array goes before the context.
    DspSpectralGuard guard(e->Context);
    if (e->Context->CurveSet) e->Context->CurveSet->Hold = 0;
    if (e->Context->GraphBufferState) e->Context->GraphBufferState->Keep = 0;
    DspReleaseGraphBuffers(e->Context);
    DspReleaseAnalysisBuffers(e->Context);
    DspFreeNoiseCurve(e->Context);
  }
  // The guard's scope has closed by now, so its destructor ran while the context still existed.
  DspContextFree(e->Context);
  delete e;
}

// Names are matched exactly, including case, and an unknown name is ignored. A null effect returns
// early, so it cannot clear an earlier binding.
void TDenoiseEngine::BindMember(const char* name, CAudioEffect* effect) {
  if (!effect || !name || !Context) return;
  if (std::strcmp(name, "Dehisser") == 0)
    Context->DehisserEffect = effect;
  else if (std::strcmp(name, "Denoiser") == 0)
    Context->DenoiserEffect = effect;
  else if (std::strcmp(name, "FFTFilter") == 0)
    Context->FftFilterEffect = effect;
}

// Several requests made before the next processed buffer merge into one reset, since only a flag
// is set.
void TDenoiseEngine::RequestReset() {
  if (Context) Context->Controls->DenoiseResetPending = 1;
}

// The caller must hold the context's spectral lock. A non-zero KeepSettings skips the defaults for
// this one reset; it is cleared at the end, so the following reset restores them.
void TDenoiseEngine::ResetLocked() {
  TDspEngineContext* c = Context;
  if (c->RunState->KeepSettings == 0) {
    // PrepareLocked later copies FftSize into the curve length and sizes the kernel from it, so a
    // reset that restores defaults brings the engine back to 2048 points.
    c->FrameSetup->FftSize = 2048;
    c->CurveSet->Length = 2048;
    c->CurveSet->Switches[0] = c->CurveSet->Switches[1] = 1;
    c->CurveSet->Switches[2] = 0;
    c->FrameSetup->Switches[0] = 0;
    DspInitKernelDefaults(c);
    c->Controls->GraphLevel = -1000;
    std::memset(c->NoisePrintAnalysis->Counters, 0, sizeof c->NoisePrintAnalysis->Counters);
    c->NoisePrintAnalysis->LevelRefs[0] = c->NoisePrintAnalysis->LevelRefs[1] = c->NoisePrintAnalysis->LevelArray.data;
    for (int s = 0; s < 2; ++s) std::memset(c->SpectralStages[s].Words, 0, 9 * sizeof(LONG));
    for (int s = 0; s < 3; ++s) {
      c->GainStages[s].Counters[0] = c->GainStages[s].Counters[1] = 0;
      c->GainStages[s].Gain = 1.0f;
    }
    c->DenoiseFrameSetup->Gain = 1.0f;
    // The curve flags are cleared only when no analysis buffers are prepared and no editor or
    // analysis is active; otherwise the reset would wipe the state of a curve still in use.
    if (!c->Controls->AnalysisPrepared && !c->RunState->EditorOrAnalysisActive) {
      c->CurveSet->Ready = 0;
      c->CurveSet->Hold = 0;
      c->CurveSet->SizeChanged = 0;
    }
  }
  c->RunState->Switches[0] = 1;
  c->RunState->KeepSettings = 0;
}

void TDenoiseEngine::Reset() {
  if (!Context) return;
  DspSpectralGuard guard(Context);
  ResetLocked();
}

// The caller must hold the spectral lock. Refresh is raised on every call, but the remaining work
// runs once and is not repeated until a release clears AnalysisPrepared.
void TDenoiseEngine::PrepareLocked() {
  TDspEngineContext* c = Context;
  c->RunState->Refresh = 1;
  if (c->Controls->AnalysisPrepared) return;
  c->CurveSet->Length = c->FrameSetup->FftSize;
  c->CurveSet->Hold = 1;
  c->RunState->AnalysisState1 = c->RunState->AnalysisState2 = 0;
  c->RunState->AnalysisMode = 1;
  DspRunAnalysis(c);
  DspArrayAlloc(&c->RunState->Work[0], c->RunState->WorkLength);
  DspArrayAlloc(&c->RunState->Work[1], c->RunState->WorkLength);
  // The context's own filter curve starts flat.
  if (DspArray& curve = c->CurveSet->Arrays[0]; curve.data)
    for (LONG i = 0; i < curve.count; ++i) curve.data[i] = 1.0f;
  // The result is not needed here: if the allocation fails, the kernel has no usable state and
  // RunSpectralKernel passes buffers through unchanged.
  SpectralKernelAlloc(c);
  c->DenoiseSettings->Switches[0] = c->DenoiseSettings->Switches[1] = 1;
  c->DenoiseLevels->Levels[0] = -110.0f;
  c->DenoiseLevels->Levels[1] = c->DenoiseLevels->Levels[2] = -100.0f;
  c->DenoiseState->Levels[0] = c->DenoiseState->Levels[1] = -100.0f;
  c->DenoiseState->Switches2[0] = 1;
  c->DenoiseState->Switches2[1] = 0;
  static const LONG kFrameSwitches[6] = {1, 1, 0, 0, 0, 0};
  std::memcpy(c->DenoiseFrameSetup->Switches, kFrameSwitches, sizeof kFrameSwitches);
  c->Controls->AnalysisPrepared = 1;
}

void TDenoiseEngine::Prepare() {
  if (!Context) return;
  DspSpectralGuard guard(Context);
  PrepareLocked();
}

// Graph buffers survive while an analysis, the filter editor or an editor hold is active; the
// analysis buffers go regardless. Clearing AnalysisPrepared is what lets the next Prepare build
// them again.
void TDenoiseEngine::Release() {
  if (!Context) return;
  DspSpectralGuard guard(Context);
  TDspEngineContext* c = Context;
  if (!c->Controls->AnalysisRunning && !c->Controls->FilterEditorRunning && !c->Controls->EditorHold)
    DspReleaseGraphBuffers(c);
  if (c->Controls->AnalysisPrepared == 1) {
    c->CurveSet->Hold = 0;
    DspReleaseAnalysisBuffers(c);
    c->Controls->AnalysisPrepared = 0;
  }
}

// Works in place and holds the lock for the whole call, so editors and writers of the noise print
// take effect between buffers, never inside one.
int TDenoiseEngine::Process(void* buffer, DWORD bytes, CAudioEffect* compound, LONG, LONG formatCode) {
  TDspEngineContext* c = Context;
  if (!c) return 1;
  DspSpectralGuard guard(c);
  for (int s = 0; s < 2; ++s) c->SpectralStages[s].Length = 32768;
  c->GainStages[0].Length = c->GainStages[1].Length = 8192;
  c->GainStages[2].Length = 32768;
  // The driver is stored before the format check, and a null compound keeps the previous one.
  if (compound) c->DenoiseDriver = compound;
  const LONG frames = FramesOf(bytes, formatCode);
  if (formatCode != 6 && formatCode != 7) return 1;
  const LONG precision = c->FrameSetup->Precision;
  // This is the frame count passed with the start call: 4096 for precision 3, 8192 for precision
  // 8, otherwise the byte count. SpectralKernelStart receives it but derives its own sizes from
  // the chunk length.
  const LONG startup = precision == 3 ? 4096 : (precision == 8 ? 8192 : static_cast<LONG>(bytes));
  DspRunState& r = *c->RunState;
  r.SampleFormat = formatCode == 7 ? 1 : 0;
  r.KernelWord = 0;
  if (c->Controls->DenoiseResetPending == 1) {
    // A null input pointer is the kernel's start signal: RunSpectralKernel then calls
    // SpectralKernelStart instead of processing. Only the pointer of the current format is looked
    // at, so only that one is cleared.
    if (r.SampleFormat)
      r.InputFloat = nullptr;
    else
      r.Input16 = nullptr;
    // Release, Reset and Prepare under the lock this call already holds.
    if (!c->Controls->AnalysisRunning && !c->Controls->FilterEditorRunning && !c->Controls->EditorHold)
      DspReleaseGraphBuffers(c);
    if (c->Controls->AnalysisPrepared == 1) {
      c->CurveSet->Hold = 0;
      DspReleaseAnalysisBuffers(c);
      c->Controls->AnalysisPrepared = 0;
    }
    // The order matters. The release above cleared AnalysisPrepared, without which PrepareLocked
    // would return early, and the reset must set FftSize before PrepareLocked sizes the kernel
    // from it.
    ResetLocked();
    PrepareLocked();
    c->NoisePrintAnalysis->LevelRefs[1] = c->NoisePrintAnalysis->LevelRefs[0];
    r.ProcessedLength = 2 * startup;
    // With the null pointer this run empties the input queue and restarts the gain smoothing; no
    // audio is touched.
    RunSpectralKernel(c, 0);
    c->Controls->DenoiseResetPending = 0;
  }
  if (r.SampleFormat)
    r.InputFloat = static_cast<float*>(buffer);
  else
    r.Input16 = static_cast<SHORT*>(buffer);
  // The length counts samples of both channels, and the kernel halves it again. A 4096-byte float
  // buffer is 512 frames, stored as 1024.
  r.ProcessedLength = 2 * frames;
  RunSpectralKernel(c, 0);
  r.FrameCount = frames;
  return 1;
}

// Any rack result other than 1 is reported as 2.
int TDenoiseEngine::ShowDenoiserEditor(CAudioEffChain* compound, HWND) {
  return RunRack(compound, 200) == 1 ? 1 : 2;
}

int TDenoiseEngine::ShowDehisserEditor(CAudioEffChain* compound, HWND) {
  g_Dsp9Variant = DSP9_DEHISSER;
  if (RunRack(compound, 201) == 1) return 1;
  // Ends the active state that makes ResetLocked preserve the curve flags. After a result of 1 the
  // flag is left as it is.
  if (Context) Context->RunState->EditorOrAnalysisActive = 0;
  return 2;
}

// Runs the filter editor on the live context. The lock is held only in short scopes and is free
// during the modal loop, so playback goes on while the dialog is open.
int TDenoiseEngine::ShowFftFilterEditor(HWND) {
  TDspEngineContext* c = Context;
  if (!c) return 2;
  g_Dsp9Variant = DSP9_FFT_FILTER;
  // Keeps the graph buffers alive through any release or pending reset that happens while the
  // dialog is open.
  c->Controls->FilterEditorRunning = 1;
  // One of the three conditions under which StageBlock sends blocks to the dehiss and filter
  // frame. The others are EditorSwitch, set below, and a non-zero denoiser bypass parameter.
  c->Controls->FftEditorActive = 1;
  {
    DspSpectralGuard guard(c);
    c->FrameSetup->FftSize = 2048;
    c->CurveSet->Length = 2048;
    c->RunState->Refresh = 1;
    c->RunState->EditorOrAnalysisActive = 1;
  }
  if (!c->FilterEditor) {
    c->FilterEditor = new (std::nothrow) CDSP9();
    if (c->FilterEditor) c->FilterEditor->m_Context = c;
  }
  {
    // The editor's reset and prepare meet the playback thread's processing
    // of the same context: both run under the context's lock.
    DspSpectralGuard guard(c);
    c->FrameSetup->EditorSwitch = 1;
    ResetLocked();
    PrepareLocked();
  }
  // If the editor could not be allocated, the result stays 2 and the same cleanup still runs.
  int result = 2;
  if (c->FilterEditor) result = c->FilterEditor->DoModal() == 1 ? 1 : 2;
  if (result != 1) c->RunState->EditorOrAnalysisActive = 0;
  c->Controls->FilterEditorRunning = 0;
  g_Dsp9Variant = DSP9_OFFLINE_DEHISSER;
  c->Controls->FftEditorActive = 0;
  delete c->FilterEditor;
  // Clearing the pointer makes the next opening build a fresh editor instead of using the deleted
  // one.
  c->FilterEditor = nullptr;
  return result;
}

// The size is set before PrepareLocked, which derives the curve length from it. AnalysisRunning
// then keeps the graph buffers from being released until StopAnalysis.
int TDenoiseEngine::StartAnalysis() {
  if (!Context) return 1;
  DspSpectralGuard guard(Context);
  Context->Controls->AnalysisRunning = 1;
  Context->FrameSetup->FftSize = 2048;
  Context->CurveSet->Length = 2048;
  PrepareLocked();
  Context->RunState->Refresh = 1;
  Context->RunState->EditorOrAnalysisActive = 1;
  return 1;
}

// Only the flags drop here; the buffers stay until a later Release or reset.
int TDenoiseEngine::StopAnalysis() {
  if (!Context) return 1;
  Context->RunState->EditorOrAnalysisActive = 0;
  Context->Controls->AnalysisRunning = 0;
  return 1;
}

// Does nothing unless the context has a noise editor and a rectangle is given.
void TDenoiseEngine::DrawNoisePrint(HDC dc, const RECT* rect) {
  CDSP1* editor = GetNoiseEditor();
  if (!editor || !rect) return;
  editor->LayoutNoiseGraph(rect);
  editor->DrawNoiseGraph(rect->left, rect->right, dc, 2048, 5000.0f, 1);
}

// ---- TNoisePrintScan -------------------------------------------------------------------------------

TNoisePrintScan* TNoisePrintScan::Create(CAudioEffect* denoiser) {
  auto* s = new (std::nothrow) TNoisePrintScan;
  if (!s) return nullptr;
  s->Context = DspContextCreate(DSP_CONTEXT_NOISEPRINT);
  if (!s->Context) {
    delete s;
    return nullptr;
  }
  s->Context->DenoiserEffect = denoiser;
  s->Context->DehisserEffect = nullptr;
  return s;
}

// Release skips the graph buffers when Prepare has not run, so they are released again here after
// Keep is cleared.
void TNoisePrintScan::Free(TNoisePrintScan* s) {
  if (!s) return;
  s->Release();
  s->Context->GraphBufferState->Keep = 0;
  DspReleaseGraphBuffers(s->Context);
  DspContextFree(s->Context);
  delete s;
}

// Repeated calls do nothing until Release clears AnalysisPrepared.
void TNoisePrintScan::Prepare() {
  TDspEngineContext* c = Context;
  DspSpectralGuard guard(c);
  if (c->Controls->AnalysisPrepared) return;
  c->CurveSet->Length = c->FrameSetup->FftSize;
  c->CurveSet->Hold = 1;
  DspAllocGraphBuffers(c);
  DspRunAnalysis(c);
  c->Controls->AnalysisPrepared = 1;
}

// Fails without a denoiser, with fewer than 2048 frames, or with a channel count other than 1 or
// 2. For a mono sample the second curve is a copy of the first.
bool TNoisePrintScan::Run(const float* samples, LONG frames, LONG channels, LONG rate) {
  TDspEngineContext* c = Context;
  c->FrameSetup->FftSize = 2048;
  c->DenoiseFrameSetup->FftSize = c->DenoiseFrameSetup->NoiseFftSize = 2048;
  c->SpectralKernelBlocks[0].Words[0] = rate > 0 ? rate : 1;
  CAudioEffect* d = c->DenoiserEffect;
  bool ok = false;
  if (d) {
    // A 2048-point transform gives the 1024 bins each curve holds.
    float s1[1024], s2[1024], an[1024];
    ok = AnalyseNoisePrint(samples, frames, channels, s1, s2, an);
    if (ok)
      for (LONG k = 0; k < 1024; ++k) {
        // The parameter id is a base plus the bin: bin 10 goes to 1010 for channel 1, 3010 for
        // channel 2 and 5010 for their average. Nothing is written when the analysis fails, so the
        // denoiser keeps its previous print.
        d->SetParameterValueById(1000 + k, s1[k], 0, 0);
        d->SetParameterValueById(3000 + k, s2[k], 0, 0);
        d->SetParameterValueById(5000 + k, an[k], 0, 0);
      }
  }
  c->DenoiseFrameSetup->Switches[0] = 0;
  return ok;
}

void TNoisePrintScan::Release() {
  TDspEngineContext* c = Context;
  DspSpectralGuard guard(c);
  if (c->Controls->AnalysisPrepared == 1) {
    c->CurveSet->Hold = 0;
    DspReleaseGraphBuffers(c);
    DspReleaseAnalysisBuffers(c);
    c->Controls->AnalysisPrepared = 0;
  }
}

// ---- TDynamicsEngine ---------------------------------------------------------------------------------

TDynamicsEngine* TDynamicsEngine::Create() {
  return NewEngine<TDynamicsEngine>(DSP_CONTEXT_DYNAMICS, DynamicsKernelAlloc);
}

// Buffers and kernel are reached through the context, so they are freed before it.
void TDynamicsEngine::Free(TDynamicsEngine* e) {
  if (!e) return;
  e->FreeBuffers();
  DspContextFree(e->Context);
  delete e;
}

void TDynamicsEngine::SetEffect(CAudioEffect* effect) {
  if (effect && Context) Context->DynamicsEffect = effect;
}

void TDynamicsEngine::RequestReset() {
  if (Context) Context->Controls->DynamicsResetPending = 1;
}

void TDynamicsEngine::ApplySettings() {
  if (Context) DynamicsParamsToBlock(Context);
}

// Only lengths are set here; DspAllocDynamicsBuffers receives just the context, so they must be in
// place before that call.
void TDynamicsEngine::AllocBuffers() {
  DspDynamicsWork& w = *Context->DynamicsWork;
  w.LookaheadLength = 12000;
  // Twice the play block, but at least 4102: 1024 frames give 2048, raised to 4102, while 4096
  // frames give 8192.
  LONG block = 2 * GetPlayBlockFrames();
  if (block < 4102) block = 4102;
  w.BlockLength = block;
  w.FrameLength = 4102;
  w.FrameLength2 = 4106;
  DspRingSet& r = *Context->RingSet;
  // With a block of 8192 this comes to 8192 + 24000 + 14096 = 46288.
  r.Rings[0].Length = r.Rings[4].Length = block + 2 * 12000 + 14096;
  r.Rings[0].Lookahead = 12000;
  DspAllocDynamicsBuffers(Context);
}

// After a successful Prepare the editor object exists, so a reset from Process only fills in a
// missing project and reloads the settings.
void TDynamicsEngine::Setup() {
  TDspEngineContext* c = Context;
  if (!c->DynamicsEditor) {
    c->DynamicsEditor = new (std::nothrow) CCOMPRVEXOLD();
    if (c->DynamicsEditor) c->DynamicsEditor->m_Context = c;
  }
  if (c->DynamicsEditor && !c->DynamicsEditor->m_Project && DspCurrentProject())
    c->DynamicsEditor->m_Project = DspCurrentProject();
  DynamicsParamsToBlock(c);
}

bool TDynamicsEngine::Prepare() {
  TDspEngineContext* c = Context;
  if (!c || !c->DynamicsWork || !c->RingSet) return false;
  if (!c->DynamicsEditor) {
    c->DynamicsEditor = new (std::nothrow) CCOMPRVEXOLD();
    if (!c->DynamicsEditor) return false;
    c->DynamicsEditor->m_Context = c;
  }
  AllocBuffers();
  DspDynamicsWork& w = *c->DynamicsWork;
  // AllocBuffers returns no status, so a failed allocation is detected by a missing array.
  // Whatever was allocated stays until FreeBuffers.
  for (DspArray* a : {&w.Frame[0], &w.Frame[1], &w.Frame2[0], &w.Block[0], &c->RingSet->Rings[0].Data})
    if (!a->data) return false;
  if (!PrepareDynamicsKernel(c, w.BlockLength)) return false;
  Setup();
  return true;
}

int TDynamicsEngine::Process(void* buffer, DWORD bytes, CAudioEffect* effect, LONG sampleKind, LONG formatCode) {
  TDspEngineContext* c = Context;
  if (!c) return 1;
  if (effect) c->DynamicsDriver = effect;
  if (formatCode != 6 && formatCode != 7) return 1;
  // The flag is read once, so the set-up below and the kernel act on the same value.
  const LONG reset = c->Controls->DynamicsResetPending;
  if (reset == 1) {
    if (formatCode == 7)
      c->RingSet->InputFloat = nullptr;
    else
      c->RingSet->Input16 = nullptr;
    AllocBuffers();
    Setup();
  }
  if (formatCode == 7)
    c->RingSet->InputFloat = static_cast<float*>(buffer);
  else
    c->RingSet->Input16 = static_cast<SHORT*>(buffer);
  RunDynamicsKernel(c, sampleKind == 2 || formatCode == 7 ? 1 : 0, reset, FramesOf(bytes, formatCode));
  c->Controls->DynamicsResetPending = 0;
  return 1;
}

int TDynamicsEngine::ShowEditor(HWND) {
  TDspEngineContext* c = Context;
  if (!c) return 2;
  if (!c->DynamicsEditor) {
    c->DynamicsEditor = new (std::nothrow) CCOMPRVEXOLD();
    if (!c->DynamicsEditor) return 2;
    c->DynamicsEditor->m_Context = c;
    c->Controls->BandSwitch = 1;
  }
  // Without a project the call gives up, but the editor object is kept for the next attempt.
  if (!DspCurrentProject()) return 2;
  // Each opening takes the current project, whereas Setup fills it in only when none is set.
  c->DynamicsEditor->m_Project = DspCurrentProject();
  AllocBuffers();
  return c->DynamicsEditor->DoModal() == 1 ? 1 : 2;
}

void TDynamicsEngine::FreeBuffers() {
  if (!Context) return;
  DspFreeDynamicsBuffers(Context);
  ReleaseDynamicsKernel(Context);
}

// ---- TEnhancerEngine -----------------------------------------------------------------------------------

TEnhancerEngine* TEnhancerEngine::Create() {
  // EnhancerKernelAlloc makes only the holder of the design and queue; the multiband state is
  // allocated in Prepare when the settings ask for it.
  return NewEngine<TEnhancerEngine>(DSP_CONTEXT_ENHANCER, EnhancerKernelAlloc);
}

void TEnhancerEngine::Free(TEnhancerEngine* e) {
  if (!e) return;
  e->FreeBuffers(0);
  DspContextFree(e->Context);
  delete e;
}

void TEnhancerEngine::SetEffect(CAudioEffect* effect) {
  if (effect && Context) Context->EnhancerEffect = effect;
}

void TEnhancerEngine::RequestReset() {
  if (Context) Context->Controls->EnhancerResetPending = 1;
}

// The block follows the play block with a floor of 4102, so the four used rings are at least 4102
// + 14096 = 18198 long. Ring 3 gets no length, and no ring has lookahead.
void TEnhancerEngine::SetupBuffers() {
  DspEnhancerState& e = *Context->EnhancerState;
  LONG block = 2 * GetPlayBlockFrames();
  if (block < 4102) block = 4102;
  e.BlockLength = block;
  e.FrameLength = 4102;
  e.FrameLength2 = 4106;
  DspRingSet& r = *Context->RingSet;
  for (int i : {0, 1, 2, 4}) r.Rings[i].Length = block + 14096;
  r.Rings[3].Length = 0;
  for (DspRing& ring : r.Rings) ring.Lookahead = 0;
  DspAllocEnhancerBuffers(Context);
}

bool TEnhancerEngine::Prepare() {
  TDspEngineContext* c = Context;
  if (!c || !c->EnhancerState) return false;
  if (!c->EnhancerEditor) {
    c->EnhancerEditor = new (std::nothrow) CDSP10();
    if (c->EnhancerEditor) c->EnhancerEditor->m_Context = c;
  }
  if (c->EnhancerEditor && !c->EnhancerEditor->m_Project) c->EnhancerEditor->m_Project = EnhancerEditorProject();
  // The settings must be copied first, because the copy derives TwoChannel, which is compared
  // below to decide whether the buffers need rebuilding.
  CopyEnhancerParams(c, -1);
  const DspEnhancerState& e = *c->EnhancerState;
  if (!c->Controls->EnhancerBuffersReady || e.EnhancerModeSeen != e.TwoChannel) SetupBuffers();
  // SetupBuffers reports no result itself, so the ready flag is checked instead. A missing editor
  // object, by contrast, does not make Prepare fail.
  if (c->Controls->EnhancerBuffersReady != 1 || !PrepareEnhancerKernel(c)) return false;
  // The crossovers are designed (and their taps stored) here: the reset on
  // the audio thread then finds them made.
  ProjektInfo* project = DspCurrentProject();
  // Taps stored with the effect are reused; when there are none, new ones are designed and stored.
  // Without a project, or with a rate of 0 or less, 44100 is used.
  DesignEnhancerFilters(c, project && project->pi_Rate > 0 ? project->pi_Rate : 44100);
  return true;
}

void TEnhancerEngine::Setup() {
  TDspEngineContext* c = Context;
  ProjektInfo* project = DspCurrentProject();
  const LONG rate = project && project->pi_Rate > 0 ? project->pi_Rate : 44100;
  CopyEnhancerParams(c, -1);
  if (c->EnhancerEditor && !c->EnhancerEditor->m_Project && project)
    c->EnhancerEditor->m_Project = EnhancerEditorProject();
  c->EnhancerState->Switches[0] = 1;
  DesignEnhancerFilters(c, rate);
}

namespace {

// Adapts the effect's pull method to the kernel's callback. In the single-band path, a false
// result makes the kernel fill the buffer with silence.
bool PullFromEffect(void* user, void* dst, DWORD bytes) {
  return static_cast<CAudioEffect*>(user)->PullSourceBlock(dst, bytes) == EFFECT_OK;
}

}  // namespace

int TEnhancerEngine::Process(void* buffer, DWORD bytes, CAudioEffect* effect, LONG sampleKind, LONG formatCode,
                             BOOL pullInput) {
  // A null effect is the one case that returns 0; the other exits return 1.
  if (!effect) return 0;
  TDspEngineContext* c = Context;
  if (!c) return 1;
  c->EnhancerDriver = effect;
  if (formatCode != 6 && formatCode != 7) return 1;
  const LONG reset = c->Controls->EnhancerResetPending;
  // Setup runs before the mutex is taken. Its filter design takes the same mutex briefly to copy
  // the record out and to swap the result in, and computes without it.
  if (reset == 1) Setup();
  HANDLE lock = c->EnhancerState->EnhancerLock;
  if (lock) WaitForSingleObject(lock, INFINITE);
  // A level of exactly 75 leaves the switch at 0; anything above sets it to 1.
  c->EnhancerState->Switches[1] = c->EnhancerState->Level > 75 ? 1 : 0;
  if (formatCode == 7)
    c->RingSet->InputFloat = static_cast<float*>(buffer);
  else
    c->RingSet->Input16 = static_cast<SHORT*>(buffer);
  // A null pull function selects in-place work. In the multiband mode the kernel then queues the
  // input behind a lead of silence, so the output lags by that lead.
  RunEnhancerKernel(c, sampleKind == 2 || formatCode == 7 ? 1 : 0, reset, FramesOf(bytes, formatCode), buffer,
                    pullInput ? PullFromEffect : nullptr, effect);
  c->Controls->EnhancerResetPending = 0;
  if (lock) ReleaseMutex(lock);
  return 1;
}

// Passes the dialog's own result through, while a missing context, editor or project gives 2.
int TEnhancerEngine::ShowEditor(HWND) {
  TDspEngineContext* c = Context;
  if (!c) return 2;
  if (!c->EnhancerEditor) {
    c->EnhancerEditor = new (std::nothrow) CDSP10();
    if (!c->EnhancerEditor) return 2;
    c->EnhancerEditor->m_Context = c;
    CopyEnhancerParams(c, -1);
  }
  if (!DspCurrentProject()) return 2;
  c->EnhancerEditor->m_Project = EnhancerEditorProject();
  // Runs at every opening, so the lengths follow the current play block size.
  SetupBuffers();
  return c->EnhancerEditor->DoModal();
}

void TEnhancerEngine::FreeBuffers(BOOL keepBase) {
  if (Context) DspFreeEnhancerBuffers(Context, keepBase);
}

// A negative code reloads all settings but returns 0, as do codes outside 12 to 17, which copy
// nothing. Only a single-parameter update returns 1: code 13, for example, refreshes Params[13],
// which the single-band path reads at its next buffer.
int TEnhancerEngine::UpdateParams(LONG code) {
  if (!Context || !Context->Params || !Context->EnhancerState) return 0;
  if (code < 0) {
    CopyEnhancerParams(Context, -1);
    return 0;
  }
  if (code >= 12 && code <= 17) {
    CopyEnhancerParams(Context, code);
    return 1;
  }
  return 0;
}
