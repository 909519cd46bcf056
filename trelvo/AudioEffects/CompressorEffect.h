// The compressor and gate (type 81, and 84 for the rack's preset types 84
// to 88): a peak-driven gain rider. Per channel the peak of each block (the
// shorter of attack and release) sets a target gain, towards which the gain
// ramps linearly, sample by sample, with the attack time when the level
// rises and the release time otherwise. Above the knee T/R the output level
// rises linearly from the threshold T to full scale; below it the material
// is raised by the ratio. A gate closes the gain on blocks below its level;
// an output volume follows. Times are fixed for 44100 Hz.
//
// Parameters 0-5 ("ratio", "threshold", "attack", "release", "volume",
// "gate level"); ids 6-9 are meters (input peaks left and right, gain
// reduction left and right), read through GetParameterValueById: every read
// halves (gain reduction) or quarters (peaks) the held value, so that a
// display decays between reads, and keeps the meters running for about six
// more blocks.
#pragma once

#include <atomic>

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/engine/TrackEffectState.h"

class CCompressor : public CAudioEffect {
 public:
  CCompressor();
  ~CCompressor() override;

  int DefineParameters() override;
  BOOL CheckActive() override;
  LONG GetEffectType() override { return 81; }
  void OnReset() override;
  int OnLocalPlayStart() override;
  int OnLocalPlayStop() override;
  // 0, -8 for a missing buffer or fewer than 4 bytes, -6 with nothing to
  // do (no compression, no volume, no meters).
  int CalcEffect(void* samples, DWORD bytes) override;
  BOOL GetParameterRangeById(LONG id, float* minimum, float* maximum, float* def) override;
  float GetParameterValueById(LONG id) override;
  int UpdateCoefficients(LONG which) override;

  // Bits of the mode word.
  enum : DWORD { MODE_COMPRESS = 1, MODE_METERS = 2, MODE_VOLUME_ONLY = 4 };
  DWORD GetModeWord() const { return mode_.load(std::memory_order_relaxed); }
  // The gain and step of a channel's envelope (0 left, 1 right).
  float GetChannelGain(int channel);
  float GetChannelStep(int channel);

 protected:
  struct Channel {
    float attack;   // samples
    float release;  // samples
    float gate;     // threshold on the 16-bit scale
    float ratio;
    float knee;     // T / R
    float slope;    // v
    float offset;   // 1 - v
    float runPeak;
    float prevPeak;
    float gain;
    float step;
    LONG blockLength;
    LONG left;
    bool gateOn;
  };

  // One channel of `frames` samples `stride` bytes apart.
  void RunChannel(Channel& state, BYTE* first, LONG frames, LONG stride, bool isFloat, float* peak, float* reduction);
  void StartEnvelopes();
  void ClearMeters();
  void HoldMeter(int which, float value);

  CRITICAL_SECTION section_;
  std::atomic<float> outFactor_{1.0f};
  std::atomic<DWORD> mode_{0};
  Channel channels_[2];
  // The static curve of both channels, in the form the mixer's dynamics
  // use (mode "Compr. Max": knee T/R, the ratio below it, the gate).
  DynamicsBlock curve_{};
  std::atomic<DWORD> meters_[4];
};

// The compressor of the rack: knob 0 sets "ratio", knob 1 "threshold" over
// their ranges.
class CEasyCompressor : public CCompressor {
 public:
  int SetEasyControl(LONG knob, float position) override;
  float GetEasyControl(LONG knob) override;
  // The parameters the knobs drove last (-1 for none).
  const LONG* GetKnobMap() const { return knobMap_; }

 private:
  LONG knobMap_[2] = {-1, -1};
};

// Types 84 to 88: the rack's compressor with one of the presets selected.
class CCompressorNone : public CEasyCompressor {
 public:
  LONG GetEffectType() override { return 84; }
};
