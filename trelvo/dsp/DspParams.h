// TDspParamAccessor: the named-parameter access of a DSP context. Kernels
// and editors read and set the settings of the denoiser, dehisser, FFT
// filter, dynamics and stereo enhancer effects by name or id through it:
// where the bound effect defines the parameter, the value lives in the
// effect; otherwise in the context's fallback block (when there is one).
// A few names are the effect's on/bypass state, the noise print's name or
// float buffers. Names are exact and case-sensitive; values are 32-bit
// floats. No access reports an error: what is missing reads 0 or null and
// sets nothing. No lock of its own.
#pragma once

#include "host/base/Types.h"

class TDspEngineContext;

class TDspParamAccessor {
 public:
  explicit TDspParamAccessor(TDspEngineContext* context) : context_(context) {}
  TDspEngineContext* Context() const { return context_; }

  float DspGetDenoiserParam(const char* name);
  void DspSetDenoiserParam(const char* name, float value);
  void DspGetNoisePrintName(const char* name, char* out);
  void DspSetNoisePrintName(const char* name, const char* text);
  // "NBQKanal1", "NBQKanal2", "Analysebuffer": the denoiser's curves (1024
  // floats), else null.
  float* DspGetFloatBuffer(const char* name);

  float DspGetDehisserParam(const char* name);
  void DspSetDehisserParam(const char* name, float value);
  float DspGetDehisserParamById(LONG id);
  void DspSetDehisserParamById(LONG id, float value, BOOL useDefault);
  float DspGetFftFilterParamById(LONG id);
  void DspSetFftFilterParamById(LONG id, float value, BOOL useDefault);
  float DspGetEditorParam(LONG id);
  void DspSetEditorParam(LONG id, float value, BOOL useDefault);
  // The FFT filter's buffer `id` when it holds at least `minimumBytes`
  // (0: any); id 10 falls back to the first spectral array; else null.
  // *floats (when given) receives the number of floats the array holds.
  float* DspGetParamBuffer(LONG id, LONG minimumBytes, LONG* floats = nullptr);

  float DspGetSpectrumRange(const char* name);
  void DspSetSpectrumRange(const char* name, float value);

  float DspGetDynamicsParam(const char* name);
  float DspSetDynamicsParam(const char* name, float value);

  static LONG DspEnhancerParamId(const char* name);
  float DspGetEnhancerParam(const char* name);
  float DspGetEnhancerParamById(LONG id);
  void DspSetEnhancerParam(const char* name, float value, BOOL useDefault);
  void DspSetEnhancerParamById(LONG id, float value, BOOL useDefault);
  float* DspGetEnhancerBuffer(LONG id, LONG minimumBytes, LONG* floats = nullptr);

  float DspGetBandParam(const char*) { return 0.0f; }

 private:
  TDspEngineContext* context_;
};
