// CVolume (type 192): a stereo volume held in three equivalent forms, kept
// consistent whenever one is set: decibels per side (the declared
// parameters 0 "vol left dB" and 1 "vol right dB", -50..12), linear gain per
// side (ids 2 and 3, 0..4), and balance (id 4, -1..1) with level (id 5, gain
// x 65535 as an integer, 0..262140). It processes no audio.
#pragma once

#include "trelvo/AudioEffects/AudioEffect.h"

class CVolume : public CAudioEffect {
 public:
  CVolume(float leftGain = 1.0f, float rightGain = 1.0f);

  LONG GetEffectType() override { return 192; }
  BOOL GetParameterRangeById(LONG id, float* minimum, float* maximum, float* def) override;
  float GetParameterValueById(LONG id) override;
  // The value is clamped to the id's range; with `sync` the other forms
  // follow.
  void SetParameterValueById(LONG id, float value, BOOL sync, BOOL clamp) override;
  void SetParameterValue(LONG position, float value, BOOL sync, BOOL clamp) override;
  void DoEffect(void*, DWORD) override {}

 private:
  void Synchronise(LONG id);
  // Balance and level from the gains of the two dB values.
  void BalanceAndLevelFromDb();

  std::atomic<float> leftGain_;
  std::atomic<float> rightGain_;
  std::atomic<float> balance_;
  std::atomic<LONG> level_;
};
