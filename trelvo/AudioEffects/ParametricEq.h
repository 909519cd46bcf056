// The parametric EQ (121) and its filter presets (122-127): one peaking band,
// a second-order all-pass mixed with its input, so that the band boosts or
// cuts by "damping" dB around "frequency" while the far end of the spectrum
// stays at exactly 0 dB (the design measures the unscaled filter's impulse
// response there and scales the input by its inverse), followed by an
// output volume. Cuts are twice as wide as boosts.
//
// Parameters: 0 "frequency" (f0 = 20 x 10^value Hz, 60 Hz to 20 kHz), 1
// "damping" (band gain, dB), 2 "quality" (Q; the band is f0 / Q wide), 3
// "volume" (dB; a cut counts three times). The filter runs in float on the
// 16-bit scale over interleaved stereo frames, each channel with its own
// history; a redesign happens only when f0, the bandwidth or the gain
// really changed, so a volume change keeps the filter's state.
#pragma once

#include "trelvo/AudioEffects/AudioEffect.h"

class CParametricEQ : public CAudioEffect {
 public:
  CParametricEQ();
  ~CParametricEQ() override;

  // No knobs.
  int SetEasyControl(LONG, float) override { return 0; }
  float GetEasyControl(LONG) override { return 0.0f; }
  BOOL CheckActive() override;
  LONG GetEffectType() override { return 121; }
  void OnReset() override;
  int OnLocalPlayStart() override;
  // Filters the block in place (16-bit or float stereo frames by the
  // internal format), then applies the volume.
  void DoEffect(void* samples, DWORD bytes) override;
  int UpdateCoefficients(LONG which) override;

  // The current design: centre (Hz), bandwidth (Hz), band gain (dB), input
  // scale u, c = -cos(2 pi f0 / fs), r = e^(-2 pi B / fs), mix weight d.
  struct Design {
    float f0, bandwidth, gain, u, c, r, d;
  };
  Design GetDesign();
  float GetOutputGain();

 protected:
  struct Live {
    float u, c, r, cr, d, e;  // cr = c (1 + r), e = 1 - d
    float x1[2], x2[2], a1[2], a2[2];
  };
  // false when its work memory could not be had (the design is left as it was).
  bool RunDesign(float fs);
  void Filter(BYTE* first, LONG frames, LONG stride, bool isFloat, int channel);
  void CopyDesignToLive();

  CRITICAL_SECTION section_;
  float outGain_ = 1.0f;
  Design design_{};
  float last_[3] = {0.0f, 0.0f, 0.0f};  // f0, B, G of the last design
  Live live_{};
};

// The filter presets: the parametric EQ switched off, with rack knobs over
// "frequency" (knob 0) and `Knob1` (knob 1: 1 "damping", 2 "quality").
template <LONG Type, LONG Knob1>
class CFilterPreset : public CParametricEQ {
 public:
  CFilterPreset() { PutUserWord(static_cast<WORD>(GetUserState() | USER_OFF)); }
  LONG GetEffectType() override { return Type; }
  int SetEasyControl(LONG knob, float position) override;
  float GetEasyControl(LONG knob) override;
};

using CFilterNone = CFilterPreset<122, 1>;
using CFilterWah = CFilterPreset<123, 2>;
using CFilterLowCut = CFilterPreset<124, 1>;
using CFilterHighCut = CFilterPreset<125, 1>;
using CFilterMidBoost = CFilterPreset<126, 1>;
using CFilterHighBoost = CFilterPreset<127, 1>;

// A new effect of a parametric EQ type id (121-127), null for any other.
CAudioEffect* CreateParametricEq(LONG type);
