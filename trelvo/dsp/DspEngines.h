// The DSP engines: the small objects through which one effect owns and
// drives its DSP context. TDenoiseEngine serves the denoiser / dehisser /
// FFT-filter compound, TNoisePrintScan the noise-print analysis of the
// denoiser editor, TDynamicsEngine the old dynamics effect and
// TEnhancerEngine the multiband stereo enhancer. Each creates its context
// of its type, turns reset requests into kernel re-initialisation at the
// next buffer, hands every buffer to its kernel and opens the editors.
//
// Only the stereo format codes 6 (16-bit) and 7 (float) are processed; any
// other code leaves the buffer untouched and still reports success.
#pragma once

#include "host/base/Types.h"
#include "trelvo/dsp/DspContext.h"

class CAudioEffect;
class CAudioEffChain;
struct ProjektInfo;
struct tagRECT;
typedef struct tagRECT RECT;

class TDenoiseEngine {
 public:
  static TDenoiseEngine* Create();
  static void Free(TDenoiseEngine* engine);
  void BindMember(const char* name, CAudioEffect* effect);
  void RequestReset();
  void Reset();
  void Prepare();
  void Release();
  int Process(void* buffer, DWORD bytes, CAudioEffect* compound, LONG sampleKind, LONG formatCode);
  int ShowDenoiserEditor(CAudioEffChain* compound, HWND editor);
  int ShowDehisserEditor(CAudioEffChain* compound, HWND editor);
  int ShowFftFilterEditor(HWND editor);
  int StartAnalysis();
  int StopAnalysis();
  CDSP1* GetNoiseEditor() const { return Context ? Context->NoiseEditor : nullptr; }
  void DrawNoisePrint(HDC dc, const RECT* rect);

  LONG DehisserOn = 0, DenoiserOn = 0, FftFilterOn = 0;
  LONG PrevDehisserOn = 0, PrevDenoiserOn = 0, PrevFftFilterOn = 0;
  TDspEngineContext* Context = nullptr;

 private:
  void PrepareLocked();
  void ResetLocked();
};

class TNoisePrintScan {
 public:
  static TNoisePrintScan* Create(CAudioEffect* denoiser);
  static void Free(TNoisePrintScan* scan);
  void Prepare();
  // Analyses a noise sample (16-bit scale, interleaved) of the given rate
  // into the denoiser's three curves. False when it is too short.
  bool Run(const float* samples, LONG frames, LONG channels, LONG rate);
  void Release();

  TDspEngineContext* Context = nullptr;
};

class TDynamicsEngine {
 public:
  static TDynamicsEngine* Create();
  static void Free(TDynamicsEngine* engine);
  void SetEffect(CAudioEffect* effect);
  void RequestReset();
  // Takes changed settings into the running stage (its peaks and gain stay
  // while playback runs).
  void ApplySettings();
  void AllocBuffers();
  // Makes what the processing needs (the editor object, the work buffers,
  // the stage's ring sized for the play block) that is missing, and loads
  // the settings. It allocates, so it runs on the window thread (the
  // switch-on); false when memory runs out. A reset on the audio thread
  // then finds everything made.
  bool Prepare();
  void Setup();
  int Process(void* buffer, DWORD bytes, CAudioEffect* effect, LONG sampleKind, LONG formatCode);
  int ShowEditor(HWND editor);
  // Every work buffer, the stage's ring among them.
  void FreeBuffers();

  TDspEngineContext* Context = nullptr;
};

class TEnhancerEngine {
 public:
  static TEnhancerEngine* Create();
  static void Free(TEnhancerEngine* engine);
  void SetEffect(CAudioEffect* effect);
  void RequestReset();
  void SetupBuffers();
  // Makes everything the processing needs for the current settings (the
  // editor object, the work buffers, the multiband state) that is missing.
  // It allocates, so it runs on the window thread (switch-on, a changed
  // mode); false when memory runs out.
  bool Prepare();
  // The reset preparation of the first block after a start: settings and
  // filter design into what Prepare made. Allocates nothing.
  void Setup();
  // Processes one buffer; with `pullInput` the input is pulled from the
  // effect's source (ahead of the output, in whole chunks), else the buffer
  // is processed in place.
  int Process(void* buffer, DWORD bytes, CAudioEffect* effect, LONG sampleKind, LONG formatCode,
              BOOL pullInput = FALSE);
  int ShowEditor(HWND editor);
  void FreeBuffers(BOOL keepBase);
  int UpdateParams(LONG code);

  TDspEngineContext* Context = nullptr;
};

// The current project (for the editors); tests may replace it.
ProjektInfo* DspCurrentProject();
