// The effects whose processing runs in a DSP engine: the old-style dynamics
// effect of the master chain (236, "Dynamics": compressor, expander, gate
// and limiter through a TDynamicsEngine) and the multiband stereo enhancer
// (235, "MB Stereo Enhancer", through a TEnhancerEngine). Both start
// switched off, have no synchronous kernel (their audio goes through
// FillAudioBuffer on the asynchronous path). Play starts mark the engine to
// start afresh. The dynamics effect makes its engine on first need and
// releases its work buffers at play stops; the enhancer makes its engine
// and buffers when it is switched on (on the window thread) and releases
// its mode buffers when it is switched off, so its audio path allocates
// nothing.
#pragma once

#include "trelvo/AudioEffects/AudioEffect.h"

class TDynamicsEngine;
class TEnhancerEngine;

class CVexOldDynamics : public CAudioEffect {
 public:
  CVexOldDynamics();
  ~CVexOldDynamics() override;
  const char* GetTypeName() override { return "Dynamics"; }
  LONG GetEffectType() override { return 236; }
  WORD SetUserState(WORD word, BOOL notify) override;
  int OnGlobalPlayStart() override;
  int OnLocalPlayStart() override;
  int OnGlobalPlayStop() override;
  int OnLocalPlayStop() override;
  int UpdateCoefficients(LONG which) override;
  int ShowEditor(HWND parent) override;
  int CalcEffect(void* samples, DWORD bytes) override;
  int FillAudioBuffer(void* samples, DWORD bytes) override;

  TDynamicsEngine* GetEngine() const { return engine_; }
  float CenterTimesTen() const { return center10_; }
  float RatioFactor() const { return ratioFactor_; }

 private:
  bool MakeEngine();
  TDynamicsEngine* engine_ = nullptr;
  float center10_ = 0.0f;
  float ratioFactor_ = 1.0f;
};

class CMultibandEnhancer : public CAudioEffect {
 public:
  CMultibandEnhancer();
  ~CMultibandEnhancer() override;
  const char* GetTypeName() override { return "MB Stereo Enhancer"; }
  LONG GetEffectType() override { return 235; }
  WORD SetUserState(WORD word, BOOL notify) override;
  int OnGlobalPlayStart() override;
  int OnLocalPlayStart() override;
  int OnGlobalPlayStop() override;
  int OnLocalPlayStop() override;
  int CalcEffect(void* samples, DWORD bytes) override;
  int FillAudioBuffer(void* samples, DWORD bytes) override;
  int ShowEditor(HWND parent) override;
  int UpdateCoefficients(LONG which) override;

  TEnhancerEngine* GetEngine() const { return engine_; }

 private:
  bool MakeEngine();
  TEnhancerEngine* engine_ = nullptr;
};
