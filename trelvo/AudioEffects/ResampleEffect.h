// CResampleEff (type 147): the varispeed resampler at the end of the output
// chain. Parameter 0 "resample factor" (0..2, 1.0) is the number of input
// frames per output frame; linear interpolation with a 16.16 step carried
// from block to block. Bypassed, or within 1.0 +- 0.00001, it passes its
// input through.
#pragma once

#include "trelvo/AudioEffects/AudioEffect.h"

class CResampleEff : public CAudioEffect {
 public:
  CResampleEff();
  ~CResampleEff() override;

  LONG GetEffectType() override { return 147; }
  void OnReset() override;
  int OnLocalPlayStart() override;
  int OnGlobalPlayStart() override;
  int FillAudioBuffer(void* samples, DWORD bytes) override;
  // Input frames the next block of `frames` output frames reads at `factor`.
  LONG InputFramesFor(LONG frames, double factor) const;

 private:
  bool Reserve(LONG bytes);
  BYTE* input_ = nullptr;
  LONG inputBytes_ = 0;
  LONGLONG fraction_ = 0;
  float previous_[2] = {0.0f, 0.0f};
  float current_[2] = {0.0f, 0.0f};
};
