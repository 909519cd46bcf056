// The stereo enhancer (171) and karaoke (172): each channel of a stereo
// block is mixed with a scaled copy of the other. "enhance" 100 leaves the
// image as it is, 0 folds it to mono, 200 keeps only the difference of the
// channels, which removes what is centred (a lead vocal); "left vol" and
// "right volume" (dB, the minimum mutes) scale the channels before the mix.
// The output feeds a vector-scope display: 512 stereo pairs of 16-bit
// samples, drawn with mono material as a vertical line and the difference
// signal as a horizontal one.
#pragma once

#include <atomic>

#include "trelvo/AudioEffects/AudioEffect.h"

class CEnhancer : public CAudioEffect {
 public:
  CEnhancer();

  int AttachGraphicContext(const void* client) override;
  // Plots the pairs of `client` (a 2048-byte buffer) into the rectangle;
  // -3 when something is missing, else -2.
  int DrawGraphic(HDC dc, const RECT* rect, const void* client, LONG extra) override;
  // Knob 0 drives "enhance"; knob 1 is the level of the louder channel
  // (-12..6 dB), the other following at the same distance.
  int SetEasyControl(LONG knob, float position) override;
  float GetEasyControl(LONG knob) override;
  BOOL CheckActive() override;
  LONG GetEffectType() override { return 171; }
  // 0; -2 for a missing or short buffer or a block that is not stereo.
  int CalcEffect(void* samples, DWORD bytes) override;
  int UpdateCoefficients(LONG which) override;

  float GetWidth() const { return width_.load(std::memory_order_relaxed); }
  float GetLeftGain() const { return leftGain_.load(std::memory_order_relaxed); }
  float GetRightGain() const { return rightGain_.load(std::memory_order_relaxed); }

 protected:
  struct NoParameters {};
  explicit CEnhancer(NoParameters);
  void DefineEnhancerParameters(float enhanceDefault);
  void AddPresets();

  std::atomic<float> width_{0.0f};
  std::atomic<float> leftGain_{1.0f};
  std::atomic<float> rightGain_{1.0f};
};

class CKaraoke : public CEnhancer {
 public:
  CKaraoke();
  LONG GetEffectType() override { return 172; }
};
