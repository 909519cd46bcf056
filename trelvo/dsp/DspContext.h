// TDspEngineContext: the per-instance working state of the real-time
// effects whose processing lives in the noise-reduction, FFT-filter,
// dynamics and stereo-enhancer kernels. One engine (DspEngines.h) creates
// and frees it for one effect instance; the effect on the playback thread,
// the kernels and the effect's editor on the main thread share it.
//
// The context is a container of blocks, each a separate zero-filled
// allocation; which blocks exist depends on the context type. Work arrays
// come from the store's allocator, class 26, and every array records the
// number of floats it was allocated with: it is freed with that count and
// every access is bounded by it (a later change of the FFT size cannot
// make a free or an access use another length).
//
// Locks: the enhancer context's EnhancerLock (a mutex) and, for the
// spectral types, SpectralLock (a critical section), each held by the
// playback thread around one buffer and by the main thread while it
// resets, prepares or swaps buffers. Buffers that the main thread builds
// are allocated outside the lock and only swapped in under it.
#pragma once

#include "host/base/Types.h"
#include "host/kernel/Sync.h"
#include "trelvo/engine/ObjectRender.h"

class CAudioEffect;
class TDspParamAccessor;
class CDSP1;
class CDSP9;
class CDSP10;
class CCOMPRVEXOLD;
struct SpectralKernelState;
struct EnhancerKernelState;
struct DynamicsKernelState;
class SpectralFrameEngine;
struct DspEffectGraph;

enum : LONG {
  DSP_CONTEXT_DENOISE = 2,
  DSP_CONTEXT_NOISEPRINT = 3,
  DSP_CONTEXT_ENHANCER = 6,
  DSP_CONTEXT_DYNAMICS = 7,
};

constexpr LONG kDspMemClass = 26;

// A work array and the number of floats it was allocated with.
struct DspArray {
  float* data;
  LONG count;
};
// Allocates `count` zeroed floats (class 26) when the array is empty; true
// when it then exists.
bool DspArrayAlloc(DspArray* a, LONG count);
void DspArrayFree(DspArray* a);
// Element i, or 0 outside the array.
inline float DspArrayAt(const DspArray& a, LONG i) { return a.data && i >= 0 && i < a.count ? a.data[i] : 0.0f; }

struct DspContextType {
  LONG ct_Reserved;
  LONG ct_Type;
};

// The control words (43 in all).
struct DspControls {
  LONG AnalysisPrepared;
  LONG DenoiseResetPending;
  LONG DynamicsResetPending;
  LONG EnhancerResetPending;
  LONG EnhancerBuffersReady;
  LONG AnalysisRunning;
  LONG FilterEditorRunning;
  LONG EditorHold;  // the third editor hold of the dehisser/FFT-filter editor
  LONG DehisserEditorActive;
  LONG FftEditorActive;
  LONG GraphLevel;  // -1000 at creation and reset
  LONG BandSwitch;  // set when the dynamics editor is first made
  LONG Words[31];
};
static_assert(sizeof(DspControls) == 43 * 4);

struct DspSpectrumRange {
  float sr_Lower;
  float sr_Upper;
};

struct DspFrameSetup {
  LONG FftSize;
  LONG Precision;  // 3: 4096-sample start-up, 8: 8192
  LONG Switches[3];
  LONG EditorSwitch;
};

constexpr int kCurveArrays = 14;
constexpr int kNoiseCurveSlot = 5;
struct DspCurveSet {
  DspArray Arrays[kCurveArrays];
  LONG Length;
  LONG SizeBytes;
  LONG Ready;
  LONG Hold;
  LONG SizeChanged;
  float Gain;
  LONG Switches[3];
};

struct DspDenoiseFrameSetup {
  LONG FftSize;
  LONG NoiseFftSize;
  LONG GraphSwitches[2];
  float Gain;
  LONG Switches[6];
};

struct DspRunState {
  LONG ProcessedLength;
  LONG FrameCount;
  LONG SampleFormat;  // 0 16-bit, 1 float
  SHORT* Input16;
  float* InputFloat;
  LONG WorkLength;
  DspArray Work[2];
  LONG EditorOrAnalysisActive;
  LONG AnalysisHold;
  LONG AnalysisState1;  // 2 while the noise-print arrays exist, -2 after release
  LONG AnalysisState2;  // 1, then -1 at release
  LONG Switches[6];
  LONG KeepSettings;
  LONG Refresh;
  LONG AnalysisMode;
  LONG KernelWord;
};

struct DspSpectralStage {
  LONG Length;
  LONG Words[15];
};
struct DspGainStage {
  LONG Length;
  LONG Counters[2];
  float Gain;
};

struct DspGraphPens {
  HGDIOBJ Handles[15];
};
struct DspGraphBufferState {
  LONG Allocated;
  LONG Keep;
};
struct DspGraphBuffers {
  DspArray Arrays[11];
  LONG Length;
};

struct DspNoisePrintAnalysis {
  LONG Counters[8];
  float* LevelRefs[2];
  DspArray Arrays[2];
  DspArray LevelArray;
};
struct DspDenoiseSettings {
  LONG Switches[2];
};
struct DspDenoiseState {
  LONG Switches[4];
  float Levels[2];
  LONG Switches2[2];
};
struct DspDenoiseLevels {
  float Levels[3];
};

struct DspRing {
  DspArray Data;  // Length + 4 floats
  LONG Length;
  LONG Write;
  LONG Read;
  LONG Fill[2];
  LONG Lookahead;
};
struct DspRingSet {
  DspRing Rings[5];
  SHORT* Input16;
  float* InputFloat;
};

struct DspDynamicsWork {
  LONG LookaheadLength;
  LONG BlockLength;
  LONG FrameLength;   // 4102
  LONG FrameLength2;  // 4106
  DspArray Frame[12];
  DspArray Frame2[3];
  DspArray Block[2];
  DspArray Small[8];
};

// The enhancer's work buffers: the base set (kept across play stops) and
// the set that only the two-channel mode needs.
struct DspEnhancerBuffers {
  DspArray Coeff[4];   // 500 floats; 0 and 1 stand in for "kof1" and "kof2"
  DspArray Band[6];    // 2058
  DspArray BaseBlock;  // block length
  DspArray ModeCoeff[3];
  DspArray ModeBand[6];
  DspArray ModeFrame[9];
  DspArray ModeFrame2[2];
  DspArray ModeBlock[3];
  DspArray SpareBlock;  // freed in either mode
  DspArray SmallRings[4];
  DspArray KernelBlocks[2];  // twice the play block length
};

struct DspEnhancerState {
  LONG BlockLength;
  LONG FrameLength;
  LONG FrameLength2;
  LONG TwoChannel;
  DspEnhancerBuffers Buffers;
  HANDLE EnhancerLock;
  LONG EnhancerModeSeen;
  LONG Switches[4];
  LONG Level;  // above 75 the kernel's soft switch is set
  float Params[20];  // the enhancer's parameters by id
  LONG SmallRingRead[4];
};

struct DspDehisserValues {
  float Strength;
  float Mix;
  SHORT KernelValue;
  SHORT RemoveHiss;
  float Volume;
  LONG KernelWords[8];
};
struct DspFftFilterValues {
  float Vol2;
  float Vol2Old;
  LONG OnBypass;
  LONG Scrolly, Scrollyfilter, Scrollx, Zoomx, Histo, Hznote, Scalex, Scaley;
};
struct DspDynamicsValues {
  float Center, Ratio, Threshold, Thresgain, Attack, Release, Typ, Volband;
  LONG KernelWord;
  LONG DisPrevFlag;
};

struct DspKernelBlock {
  LONG Words[16];
};

// The spectral sets of the FFT filter and the settings of their passes
// (trelvo/dsp/spectral/ContextSpectra.h). Index 0 static, 1 dynamic start,
// 2 dynamic end; the static analysis and curve are the effects' buffers
// when they exist.
struct DspSpectralSets {
  LONG Mode;              // 1 static, 2 dynamic start, 3 dynamic end
  LONG AllocatedN;        // the resolution the arrays hold
  LONG AnalysePrecision;  // 0 hop N, 1 hop N/2, 2 hop N/8
  LONG AnalyseAccuracy;   // 1 no window, 2 Hann
  LONG Channels;          // analysed: 1 first, 2 second, 3 both
  LONG FirstPass;         // the first channel of a two-channel analysis
  float BlockTotal, BlockCounter;
  float Volold;           // linear volume last folded into the curves
  DspArray Analysis[3], Curve[3], Filtered[3];
  LONG AnalFrames;        // seconds analysed for the static mode, 0 the whole range
  LONG MorphMode;
  float Vol;
  // The settings of the last processing run.
  struct {
    LONG Resolution, Morph_Mode, Filter_Precision, Mode;
    float Vol;
  } Applied;
};

class TDspEngineContext {
 public:
  DspKernelBlock* KernelScalars;
  TDspParamAccessor* Params;
  CAudioEffect* DehisserEffect;
  CAudioEffect* DenoiserEffect;
  CAudioEffect* FftFilterEffect;
  CAudioEffect* EnhancerEffect;
  CAudioEffect* DynamicsEffect;
  CAudioEffect* DenoiseDriver;
  CAudioEffect* EnhancerDriver;
  CAudioEffect* DynamicsDriver;
  DspArray KernelScratch;

  DspKernelBlock* SpectralScratch;
  DspFrameSetup* FrameSetup;
  DspDenoiseSettings* DenoiseSettings;
  DspCurveSet* CurveSet;
  DspDenoiseFrameSetup* DenoiseFrameSetup;
  DspKernelBlock* GraphLayout;
  DspGraphPens* GraphPens;
  DspRunState* RunState;
  DspSpectralStage* SpectralStages;  // two
  DspGainStage* GainStages;          // three
  DspContextType* ContextType;
  DspNoisePrintAnalysis* NoisePrintAnalysis;
  DspDynamicsWork* DynamicsWork;
  DspEnhancerState* EnhancerState;
  DspRingSet* RingSet;
  DspDenoiseState* DenoiseState;
  DspDenoiseLevels* DenoiseLevels;
  DspGraphBufferState* GraphBufferState;
  DspGraphBuffers* GraphBuffers;
  DspKernelBlock* SpectralKernelBlocks;  // five; [0] holds the analysed sample rate
  DspKernelBlock* NoiseKernelBlocks;     // five
  DspKernelBlock* BandKernelBlocks;      // five

  DspControls* Controls;
  CCOMPRVEXOLD* DynamicsEditor;
  CDSP1* NoiseEditor;
  CDSP9* FilterEditor;
  CDSP10* EnhancerEditor;
  void* DenoiserValues;  // never created
  DspDehisserValues* DehisserValues;
  DspFftFilterValues* FftFilterValues;
  void* EnhancerValues;  // never created
  DspSpectrumRange* SpectrumRange;
  DspKernelBlock* KernelBlock;
  DspDynamicsValues* DynamicsValues;

  // Kernel state of the spectral, enhancer and dynamics kernels (DspKernels.h).
  SpectralKernelState* SpectralKernel;
  EnhancerKernelState* EnhancerKernel;
  DynamicsKernelState* DynamicsKernel;

  // The spectral sets and the frame engine of the offline passes.
  DspSpectralSets* SpectralSets;
  SpectralFrameEngine* OfflineFrames;
  // The effect graph's records (trelvo/dsp/spectral/EffectGraph.h).
  DspEffectGraph* EffectGraph;

  // Guards the spectral blocks between the playback thread and the editor
  // (types 2 and 3).
  CRITICAL_SECTION SpectralLock;
  BOOL HasSpectralLock;

  // The noise print the list entry "NoisePrint" stands for, and the noise
  // print list's selection (the current index and its copy).
  struct {
    float Channel1[1024], Channel2[1024], Display[1024];
    float SpektrMin, SpektrMax;
  } storedNoisePrint;
  LONG NoisePrintIndex[2];
};

// The context type (0 for a null context).
LONG DspContextTypeOf(const TDspEngineContext* context);

TDspEngineContext* DspContextCreate(LONG type);
void DspContextFree(TDspEngineContext* context);
void DspRunAnalysis(TDspEngineContext* context);
void DspReleaseAnalysisBuffers(TDspEngineContext* context);
void DspAllocSpectrumBuffers(TDspEngineContext* context);
void DspAllocCurveBuffers(TDspEngineContext* context);
void DspAllocGraphBuffers(TDspEngineContext* context);
void DspReleaseGraphBuffers(TDspEngineContext* context);
void DspAllocNoiseCurve(TDspEngineContext* context);
void DspFreeNoiseCurve(TDspEngineContext* context);
void DspAllocDynamicsBuffers(TDspEngineContext* context);
void DspFreeDynamicsBuffers(TDspEngineContext* context);
void DspAllocEnhancerBuffers(TDspEngineContext* context);
void DspFreeEnhancerBuffers(TDspEngineContext* context, BOOL keepBase);

// The spectral lock of a context (nothing for types without one).
void DspLockSpectral(TDspEngineContext* context);
void DspUnlockSpectral(TDspEngineContext* context);
struct DspSpectralGuard {
  explicit DspSpectralGuard(TDspEngineContext* c) : context(c) { DspLockSpectral(context); }
  ~DspSpectralGuard() { DspUnlockSpectral(context); }
  TDspEngineContext* context;
};

// The engine's play block length in frames: GetPlayBlockFrames, from
// trelvo/engine/ObjectRender.h.
