/*
 * Runs a voice's samples through three one-pole low-pass stages in series, with feedback from the
 * last stage's output, while one envelope moves the cutoff and another scales the result. Setup
 * builds the coefficient tables, SetParameters turns the nine values into rates and depths,
 * Trigger derives a note's peaks from those depths, and Process copies the peaks into each
 * channel's state on the first block after a reset. The chain's Run converts a part to floats,
 * filters it in place and writes it back in its own sample type.
 */
#include "kestrom/waveplayer/WaveVoiceFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The flag is set but never cleared here, so one flag can gather the outcome of several calls.
template <typename T>
T Clamp(T v, T lo, T hi, bool& clamped) {
  if (v < lo) {
    clamped = true;
    return lo;
  }
  if (v > hi) {
    clamped = true;
    return hi;
  }
  return v;
}

// The envelope rate of a time value 0..100 at sample rate r.
double EnvelopeRate(double t, double r) {
  // Time 0 gives 0.1 and time 100 gives 500.1. The result is the fraction of the remaining
  // distance covered per sample: time 0 at 48000 gives 1 - exp(-0.5), about 0.39.
  const double seconds = 0.05 * t * t + 0.1;
  return 1.0 - std::exp(-2400.0 / (seconds * r));
}

int BytesOf(int32_t type) {
  switch (type) {
    case kOrvuPcm8: return 1;
    case kOrvuPcm16: return 2;
    case kOrvuPcm24: return 3;
    case kOrvuPcm32:
    case kOrvuFloat32: return 4;
    case kOrvuFloat64: return 8;
    default: return 0;
  }
}

// One float written into the destination type from its bits alone.
void StoreFloat(float x, int32_t type, unsigned char* out) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  const bool negative = bits >> 31;
  const int e = static_cast<int>((bits >> 23) & 0xFF);
  // With the implicit leading one restored, the magnitude is m * 2^(e - 150), so each integer case
  // only needs a right shift. An exponent above 126 means 1.0 or more and saturates by sign; the
  // lower exponent limits give the zero level and keep the shift counts below the width of m.
  const uint32_t m = (bits & 0x7FFFFF) | 0x800000;
  switch (type) {
    case kOrvuPcm8: {
      // The shift scales by 128 around 127: 0.5 has e = 126 and m = 0x800000, so m >> 17 is 64 and
      // the byte is 191; -0.5 gives 63.
      int v;
      if (e > 126) v = negative ? 0 : 255;
      else if (e < 119) v = 127;
      else v = negative ? 127 - static_cast<int>(m >> (143 - e)) : 127 + static_cast<int>(m >> (143 - e));
      *out = static_cast<unsigned char>(std::clamp(v, 0, 255));
      break;
    }
    case kOrvuPcm16: {
      // Scaled by 32768, so 0.5 becomes 16384. The magnitude is shifted before the sign is
      // applied, which truncates towards zero on both sides.
      int32_t v;
      if (e > 126) v = negative ? -32768 : 32767;
      else if (e < 111) v = 0;
      else v = negative ? -static_cast<int32_t>(m >> (135 - e)) : static_cast<int32_t>(m >> (135 - e));
      const auto s = static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
      std::memcpy(out, &s, 2);
      break;
    }
    case kOrvuPcm24: {
      int32_t v;
      if (e > 126) v = negative ? -0x800000 : 0x7FFFFF;
      else if (e < 107) v = 0;
      else v = negative ? -static_cast<int32_t>(m >> (127 - e)) : static_cast<int32_t>(m >> (127 - e));
      v = std::clamp<int32_t>(v, -0x800000, 0x7FFFFF);
      // Low byte first; the shifts of a negative value keep its two's complement bytes.
      out[0] = static_cast<unsigned char>(v);
      out[1] = static_cast<unsigned char>(v >> 8);
      out[2] = static_cast<unsigned char>(v >> 16);
      break;
    }
    case kOrvuPcm32: {
      int64_t v;
      if (e > 126) v = negative ? INT32_MIN : INT32_MAX;
      else if (e < 107) v = 0;
      else {
        // Scaling by 2^31 takes the 24-bit mantissa up to 32 bits, hence the 64-bit arithmetic.
        const uint64_t mag = (static_cast<uint64_t>(m) * 256) >> (127 - e);
        v = negative ? -static_cast<int64_t>(mag) : static_cast<int64_t>(mag);
      }
      const auto s = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
      std::memcpy(out, &s, 4);
      break;
    }
    case kOrvuFloat32:
      std::memcpy(out, &bits, 4);
      break;
    case kOrvuFloat64: {
      // The exponent is rebiased from 127 to 1023 and the mantissa moved up by 52 - 23 = 29 bits.
      // Infinities and NaNs keep their mantissa bits; zeros and denormals become a zero of the
      // same sign.
      uint64_t d = static_cast<uint64_t>(negative) << 63;
      if (e == 0xFF) d |= (0x7FFull << 52) | (static_cast<uint64_t>(bits & 0x7FFFFF) << 29);
      else if (e != 0) d |= (static_cast<uint64_t>(e - 127 + 1023) << 52) | (static_cast<uint64_t>(bits & 0x7FFFFF) << 29);
      std::memcpy(out, &d, 8);
      break;
    }
    default:
      break;
  }
}

}  // namespace

int WaveVoiceFilter::Setup(int inputChannels, int outputChannels, double rate) {
  if (inputChannels < 1 || inputChannels > 2) return -1001;
  if (inputChannels != outputChannels) return -1002;
  try {
    coefficient_.assign(kTableSize, 0.0f);
    gain_.assign(kTableSize, 0.0f);
    state_.assign(static_cast<size_t>(inputChannels), ChannelState{});
  } catch (const std::bad_alloc&) {
    // Emptying everything makes HasState false, so Process returns 0 instead of indexing
    // half-built tables.
    coefficient_.clear();
    gain_.clear();
    state_.clear();
    return 1;
  }
  channels_ = inputChannels;
  rate_ = rate;
  fmax_ = rate > 44000 ? 11500.0 : rate * 0.262;
  // The number of decades from 20 Hz to fmax_: for 11500 it is log10(575), about 2.76. Equal index
  // steps are therefore equal frequency ratios, and index 512 lies near 480 Hz.
  const double span = std::log10(fmax_ * 0.05);
  for (int i = 0; i < kTableSize; ++i) {
    const double u = std::pow(10.0, i * span / kTableSize);
    const double k = -std::exp(-2.0 * kPi * 20.0 * u / rate);
    coefficient_[i] = static_cast<float>(k);
    // 1 + k evens out a stage's gain for constant input, and 0.89285713 is about 1 / 1.12,
    // cancelling the 0.12 share of the previous sample added in Process. The divisor lowers the
    // gain slightly as the cutoff rises.
    gain_[i] = static_cast<float>((1.0 + k) * 0.89285713 / (1.0 + 20.0 * u * 3.3333333e-6));
  }
  Reset();
  return 0;
}

int WaveVoiceFilter::SetParameters(const float values[kFilterValueCount], double rate) {
  bool clamped = false;
  double v[kFilterValueCount];
  for (int i = 0; i < kFilterValueCount; ++i) v[i] = Clamp<double>(values[i], 0.0, 100.0, clamped);
  // This limit affects the envelope rates only; the tables keep the rate given to Setup.
  const double r = Clamp<double>(rate, 44000.0, 97000.0, clamped);
  // Cutoff 50 gives table index 512. A change here or to the resonance is heard in the next block,
  // while a running envelope picks up a new decay rate only when its attack ends.
  baseIndex_ = v[kFilterCutoff] * 10.24;
  resonance_ = v[kFilterResonance] * 0.0658;
  filterAttackRate_ = EnvelopeRate(v[kFilterAttack], r);
  // A rate of 0 holds the level at its peak for the rest of the note.
  filterDecayRate_ = v[kFilterDecay] >= 100.0 ? 0.0 : EnvelopeRate(v[kFilterDecay], r);
  ampAttackRate_ = EnvelopeRate(v[kAmpAttack], r);
  ampDecayRate_ = v[kAmpDecay] >= 100.0 ? 0.0 : EnvelopeRate(v[kAmpDecay], r);
  // Velocity's share is taken off here and given back by Trigger, so velocity 127 reaches the full
  // envelope value. With envelope 20 and velocity amount 60 the peak runs from -409.6 at velocity
  // 0 to 204.8 at 127.
  envelopeDepth_ = (v[kFilterEnvelope] - v[kFilterVelocity]) / 100.0 * 1024.0;
  filterVelocityDepth_ = v[kFilterVelocity] / 100.0 * 1024.0 / 127.0;
  ampOffset_ = 1.0 - v[kAmpVelocity] / 100.0;
  ampVelocityDepth_ = v[kAmpVelocity] / 100.0 / 127.0;
  return clamped ? 1005 : 0;
}

void WaveVoiceFilter::Reset() {
  started_ = false;
  // These peaks apply when Process runs after a reset without a Trigger.
  filterPeak_ = 1023.0;
  ampPeak_ = 1.0;
  std::fill(state_.begin(), state_.end(), ChannelState{});
}

void WaveVoiceFilter::Trigger(int velocity) {
  // Must come first, since Reset overwrites both peaks; it also clears the filter memories, so the
  // previous note's tail is not carried over.
  Reset();
  filterPeak_ = velocity * filterVelocityDepth_ + envelopeDepth_;
  ampPeak_ = velocity * ampVelocityDepth_ + ampOffset_;
}

int WaveVoiceFilter::Process(const _ORVUxfer* input, _ORVUxfer* output) {
  if (state_.empty() || !input || !output) return 0;
  const int frames = std::min(input[0].frames, output[0].frames);
  // Read once before the channel loop, so that both channels of a stereo voice get their starting
  // state.
  const bool first = !started_;
  started_ = true;
  for (int c = 0; c < channels_; ++c) {
    // The state in a local for the loop: the output's floats could
    // otherwise alias it and force it to memory at every sample.
    ChannelState st = state_[c];
    if (first) {
      st.filterPeak = static_cast<float>(filterPeak_);
      st.ampPeak = static_cast<float>(ampPeak_);
      st.filterLevel = 0;
      // Aiming 10 percent past the peak lets the exponential approach cross it in finite time. At
      // a rate of 0.39 the peak is reached on the fifth sample.
      st.filterTarget = static_cast<float>(filterPeak_ * 1.1);
      st.filterRate = static_cast<float>(filterAttackRate_);
      st.ampLevel = 0;
      st.ampTarget = static_cast<float>(ampPeak_ * 1.1);
      st.ampRate = static_cast<float>(ampAttackRate_);
      // The envelopes rise towards a peak above 0 and fall towards one below.
      st.filterAttacking = true;
      st.ampAttacking = true;
    }
    const float* in = static_cast<const float*>(input[c].data);
    float* out = static_cast<float*>(output[c].data);
    const int inStride = std::max(1, static_cast<int>(input[c].interleave));
    const int outStride = std::max(1, static_cast<int>(output[c].interleave));
    const float resonance = static_cast<float>(resonance_);
    const float base = static_cast<float>(baseIndex_);
    for (int i = 0; i < frames; ++i) {
      // Read before the output is written, so input and output may be the same buffer, as in Run.
      const float x = in[i * inStride];
      st.filterLevel += (st.filterTarget - st.filterLevel) * st.filterRate;
      if (st.filterAttacking && (st.filterPeak >= 0 ? st.filterLevel >= st.filterPeak : st.filterLevel <= st.filterPeak)) {
        st.filterLevel = st.filterPeak;
        st.filterAttacking = false;
        st.filterRate = static_cast<float>(filterDecayRate_);
        // A tiny target above zero keeps the decaying level from shrinking into denormals.
        st.filterTarget = 1e-7f;
      }
      st.ampLevel += (st.ampTarget - st.ampLevel) * st.ampRate;
      if (st.ampAttacking && (st.ampPeak >= 0 ? st.ampLevel >= st.ampPeak : st.ampLevel <= st.ampPeak)) {
        st.ampLevel = st.ampPeak;
        st.ampAttacking = false;
        st.ampRate = static_cast<float>(ampDecayRate_);
        st.ampTarget = 1e-7f;
      }
      // The sum can leave the table at either end: cutoff 100 alone gives 1024, and a negative
      // envelope can go below 0. At 1023 the neighbour j1 is held to the same entry.
      const float h = std::clamp(st.filterLevel + base, 0.0f, static_cast<float>(kTableSize - 1));
      const int j = static_cast<int>(h);
      const int j1 = std::min(j + 1, kTableSize - 1);
      const float f = h - static_cast<float>(j);
      const float g = gain_[j] + f * (gain_[j1] - gain_[j]);
      const float k = coefficient_[j] + f * (coefficient_[j1] - coefficient_[j]);
      // The feedback takes the previous sample's output, before the amplitude envelope. The small
      // constant keeps the stages from decaying into denormals during silence.
      const float y1 = g * (x + 1e-7f - resonance * st.out) - k * st.s1;
      const float y2 = g * (y1 + 0.12f * st.s1) - k * st.s2;
      const float y3 = g * (y2 + 0.12f * st.s2) - k * st.s3;
      st.out = y3 + 0.12f * st.s3;
      // Stored only now, because the lines above need the previous sample's stage values.
      st.s1 = y1;
      st.s2 = y2;
      st.s3 = y3;
      out[i * outStride] = st.ampLevel * st.out;
    }
    state_[c] = st;
  }
  return frames;
}

void ConvertSamples(const _ORVUxfer& s, _ORVUxfer& d) {
  const int n = std::min(s.frames, d.frames);
  if (n <= 0 || !s.data || !d.data) return;
  const int sBytes = BytesOf(s.type), dBytes = BytesOf(d.type);
  if (!sBytes || !dBytes) return;
  const int sStride = sBytes * std::max(1, static_cast<int>(s.interleave));
  const int dStride = dBytes * std::max(1, static_cast<int>(d.interleave));
  const auto* src = static_cast<const unsigned char*>(s.data);
  auto* dst = static_cast<unsigned char*>(d.data);
  if (s.type == kOrvuFloat32 && s.interleave == 1) {
    const auto* f = static_cast<const float*>(s.data);
    for (int i = 0; i < n; ++i) StoreFloat(f[i], d.type, dst + static_cast<size_t>(i) * dStride);
    return;
  }
  if (d.type != kOrvuFloat32) return;  // the other directions all end in floats
  auto* f = static_cast<float*>(d.data);
  if (s.type == kOrvuPcm16) {
    // 32767 maps to exactly 1.0, which StoreFloat turns back into 32767; -32768 lands just below
    // -1 and saturates on the way back.
    const float scale = 1.0f / 32767.0f;
    for (int i = 0; i < n; ++i) {
      int16_t v;
      // Copied bytewise, so the source need not be aligned for its type.
      std::memcpy(&v, src + static_cast<size_t>(i) * sStride, 2);
      f[i] = static_cast<float>(v) * scale;
    }
  } else if (s.type == kOrvuPcm8) {
    const float scale = 1.0f / 127.0f;
    for (int i = 0; i < n; ++i) f[i] = static_cast<float>(static_cast<int>(src[static_cast<size_t>(i) * sStride]) - 128) * scale;
  } else if (s.type == kOrvuFloat32) {
    for (int i = 0; i < n; ++i) std::memcpy(&f[i], src + static_cast<size_t>(i) * sStride, 4);
  }
}

bool WaveFilterChain::Create(int channels, double fileRate, int frames) {
  fileRate_ = fileRate;
  frames_ = frames;
  // Emptied before anything can fail, so Run returns false after a failed Create.
  work_.clear();
  if (filter_.Setup(channels, channels, fileRate) != 0) return false;
  try {
    work_.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(std::max(frames, 0))));
  } catch (const std::bad_alloc&) {
    work_.clear();
    return false;
  }
  // Values set before Create, or the defaults, are applied again with the new rate.
  SetFilter(values_);
  return true;
}

int WaveFilterChain::SetFilter(const uint8_t values[kFilterValueCount]) {
  float v[kFilterValueCount];
  for (int i = 0; i < kFilterValueCount; ++i) {
    // Kept unclamped: a byte above 100 comes back from GetFilter as given, while the filter works
    // with 100.
    values_[i] = values[i];
    v[i] = values[i];
  }
  return filter_.SetParameters(v, fileRate_);
}

void WaveFilterChain::GetFilter(uint8_t values[kFilterValueCount]) const {
  std::memcpy(values, values_, kFilterValueCount);
}

bool WaveFilterChain::IsTransparent() const {
  return values_[kFilterCutoff] == 100 && values_[kAmpDecay] == 100 && values_[kAmpAttack] == 0 &&
         values_[kAmpVelocity] == 0;
}

bool WaveFilterChain::Run(const _ORVUxfer& part, int velocity, bool newNote) {
  if (!filter_.HasState() || work_.empty()) return false;
  // The samples stay untouched, and Trigger is not called even for a new note.
  if (IsTransparent()) return true;
  const int channels = filter_.Channels();
  const int bytes = BytesOf(part.type);
  // The work buffers hold frames_ samples, so a longer part is processed only up to that length.
  const int frames = std::min(part.frames, frames_);
  std::vector<_ORVUxfer> records(static_cast<size_t>(channels));
  for (int c = 0; c < channels; ++c) {
    _ORVUxfer channel = part;
    // Channels alternate sample by sample: in 16-bit stereo, channel 1 starts 2 bytes in.
    channel.data = static_cast<char*>(part.data) + c * bytes;
    channel.frames = frames;
    records[c] = {work_[c].data(), 0, 1, frames, kOrvuFloat32, 1.0f};
    ConvertSamples(channel, records[c]);
  }
  // Without a new note the envelopes and filter memories continue from the previous part, so
  // consecutive parts join without a break.
  if (newNote) filter_.Trigger(velocity);
  filter_.Process(records.data(), records.data());
  for (int c = 0; c < channels; ++c) {
    _ORVUxfer channel = part;
    channel.data = static_cast<char*>(part.data) + c * bytes;
    channel.frames = frames;
    // Writes through the part's data pointer, replacing the caller's samples although the record
    // itself is const.
    ConvertSamples(records[c], channel);
  }
  return true;
}
