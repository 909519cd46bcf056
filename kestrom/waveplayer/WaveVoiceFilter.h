// The voice filter: a resonant three-stage low-pass with a filter envelope
// and an amplitude envelope, both started by the note and scaled by its
// velocity, and the per-voice chain that runs it over a buffer part.
#pragma once

#include <cstdint>
#include <vector>

#include "OrvuDS/DSound/OrvuInterface.h"

// The nine filter values, 0..100 each, in this order.
enum WaveFilterValue {
  kFilterCutoff,
  kFilterResonance,
  kFilterAttack,
  kFilterDecay,
  kFilterEnvelope,
  kAmpAttack,
  kAmpDecay,
  kFilterVelocity,
  kAmpVelocity,
  kFilterValueCount
};

class WaveVoiceFilter {
 public:
  static constexpr int kTableSize = 1024;

  // 0; -1001 for a channel count other than 1 or 2; -1002 when the counts
  // differ; 1 when memory runs out.
  int Setup(int inputChannels, int outputChannels, double rate);
  // 0, or 1005 when a value or the rate had to be clamped.
  int SetParameters(const float values[kFilterValueCount], double rate);
  void Reset();
  void Trigger(int velocity);
  // Filters the channels' float records; the number of frames.
  int Process(const _ORVUxfer* input, _ORVUxfer* output);

  bool HasState() const { return !state_.empty(); }
  int Channels() const { return channels_; }
  double Fmax() const { return fmax_; }
  float Coefficient(int i) const { return coefficient_[i]; }
  float Gain(int i) const { return gain_[i]; }
  double BaseIndex() const { return baseIndex_; }
  double Resonance() const { return resonance_; }
  double FilterAttackRate() const { return filterAttackRate_; }
  double FilterDecayRate() const { return filterDecayRate_; }
  double AmpAttackRate() const { return ampAttackRate_; }
  double AmpDecayRate() const { return ampDecayRate_; }
  double FilterPeak() const { return filterPeak_; }
  double AmpPeak() const { return ampPeak_; }

 private:
  // The state a channel carries from one block to the next.
  struct ChannelState {
    float out, s1, s2, s3;
    float filterLevel, filterRate, filterTarget;
    float ampLevel, ampRate, ampTarget;
    float filterPeak, ampPeak;
    bool filterAttacking, ampAttacking;
  };

  int channels_ = 0;
  double rate_ = 0;
  double fmax_ = 0;
  std::vector<float> coefficient_, gain_;
  double baseIndex_ = 0, resonance_ = 0;
  double filterAttackRate_ = 0, filterDecayRate_ = 0, ampAttackRate_ = 0, ampDecayRate_ = 0;
  double envelopeDepth_ = 0, filterVelocityDepth_ = 0, ampOffset_ = 1, ampVelocityDepth_ = 0;
  double filterPeak_ = 1023.0, ampPeak_ = 1.0;
  bool started_ = false;
  std::vector<ChannelState> state_;
};

// Converts min(source frames, destination frames) samples of one channel
// between the records' types (both in the sample-transfer layout).
void ConvertSamples(const _ORVUxfer& source, _ORVUxfer& destination);

// The per-voice chain: the filter, its nine values as last set, the file's
// rate and one float work buffer per channel.
class WaveFilterChain {
 public:
  // The buffers hold `frames` frames; false when the filter cannot run
  // (channels not 1 or 2, no memory).
  bool Create(int channels, double fileRate, int frames);
  // Keeps the values and passes them to the filter; its result.
  int SetFilter(const uint8_t values[kFilterValueCount]);
  void GetFilter(uint8_t values[kFilterValueCount]) const;
  // Runs the filter over the part whose channel-0 record is `part` (the
  // other channels follow it at the part's interleave). False without a
  // filter.
  bool Run(const _ORVUxfer& part, int velocity, bool newNote);
  // True when the values leave the sound as it is.
  bool IsTransparent() const;
  const WaveVoiceFilter& Filter() const { return filter_; }

 private:
  WaveVoiceFilter filter_;
  uint8_t values_[kFilterValueCount] = {100, 0, 0, 0, 0, 0, 100, 0, 0};
  double fileRate_ = 44100;
  int frames_ = 0;
  std::vector<std::vector<float>> work_;
};
