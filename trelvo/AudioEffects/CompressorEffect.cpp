/*
 * Compresses, scales or meters 16-bit or float audio in place. UpdateCoefficients turns the six
 * parameters into per-channel envelope state, a shared gain curve and the mode bits, and
 * CalcEffect reads these to choose between RunChannel, a plain volume pass and no change. Gain
 * follows the peak of blocks that may span several calls, so the state in channels_ outlives each
 * buffer and is accessed under section_. Meters, mode and output factor are atomics instead:
 * CalcEffect raises the held meter values, and reading a meter lowers it and requests further
 * metering.
 */
#include "trelvo/AudioEffects/CompressorEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/AudioEffects/EffectKnobs.h"

namespace {

// These ids are also the order of the values in each preset row. Ids 6 to 9 are the meters, which
// have no entry here because they are not defined as parameters.
enum : LONG { kRatio = 0, kThreshold = 1, kAttack = 2, kRelease = 3, kVolume = 4, kGate = 5 };

constexpr float kSamplesPerMs = 44.1f;
constexpr float kPeakLimit = 32767.0f;
constexpr float kReductionLimit = 163835.0f;  // 5 x 32767

// The counter of metered blocks, one for every compressor of the program.
std::atomic<LONG> s_meterCalls{0};

struct Meter {
  float minimum, maximum, def;
};
// Indexed by id - 6: two channel peaks, then two channel reductions. The minimum also serves as
// the floor of the value that a meter read returns.
constexpr Meter kMeters[4] = {{-90.0f, 0.0f, -90.0f}, {-90.0f, 0.0f, -90.0f}, {0.0f, 15.0f, 0.0f}, {0.0f, 15.0f, 0.0f}};

float DbToGain(float db) { return static_cast<float>(std::pow(10.0, static_cast<double>(db * 0.05f))); }

// Clamping happens before the narrowing cast, so 40000 becomes 32767 instead of wrapping to a
// negative sample.
inline SHORT ToInt16(float y) {
  const long v = std::lrint(y);
  return static_cast<SHORT>(std::clamp<long>(v, -32768, 32767));
}

}  // namespace

// OnReset enters section_ and reads parameter values through UpdateCoefficients, so the section
// and the parameters are set up before ResetEffect ends the constructor.
CCompressor::CCompressor() : CAudioEffect(USER_OFF, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH) {
  InitializeCriticalSection(&section_);
  std::memset(channels_, 0, sizeof channels_);
  for (auto& m : meters_) m.store(0, std::memory_order_relaxed);
  DefineParameters();
  static const struct {
    const char* name;
    float values[6];
  } kPresets[] = {
      {"None", {1.0f, -6.0f, 20.0f, 100.0f, 0.0f, -100.0f}},
      {"Normal", {2.0f, -6.0f, 20.0f, 100.0f, 0.0f, -100.0f}},
      {"Hard", {3.0f, -4.5f, 5.0f, 6.0f, 0.0f, -100.0f}},
      {"Soft", {2.5f, -12.0f, 75.0f, 250.0f, 0.0f, -100.0f}},
      {"Leveler", {2.0f, -6.0f, 200.0f, 1000.0f, -2.7f, -100.0f}},
      {"Leveler Hard", {4.3f, -10.0f, 200.0f, 1000.0f, -2.7f, -100.0f}},
      {"Limiter", {5.0f, 0.0f, 5.0f, 5.0f, -7.0f, -100.0f}},
  };
  for (const auto& p : kPresets) AddPreset(p.name, p.values, 6);
  ResetEffect();
}

CCompressor::~CCompressor() { DeleteCriticalSection(&section_); }

int CCompressor::DefineParameters() {
  DefineParameter(kRatio, "ratio", 1.0f, 5.0f, 1.0f);
  DefineParameter(kThreshold, "threshold", -60.0f, 0.0f, -6.0f);
  DefineParameter(kAttack, "attack", 5.0f, 1000.0f, 20.0f);
  DefineParameter(kRelease, "release", 5.0f, 1000.0f, 100.0f);
  DefineParameter(kVolume, "volume", -12.5f, 12.5f, 0.0f);
  DefineParameter(kGate, "gate level", -100.0f, 0.0f, -100.0f);
  return EFFECT_OK;
}

// A ratio of 1 still counts as active when the volume differs from 0 dB or a meter reader has set
// MODE_METERS. The base class getter is named explicitly because the override also serves the
// meter ids.
BOOL CCompressor::CheckActive() {
  const WORD user = GetUserState();
  if (user & (USER_OFF | USER_BYPASS)) return 0;
  if (CAudioEffect::GetParameterValueById(kRatio) <= 1.0f && outFactor_.load(std::memory_order_relaxed) == 1.0f &&
      !(mode_.load(std::memory_order_relaxed) & MODE_METERS))
    return 0;
  return 1;
}

void CCompressor::ClearMeters() {
  for (auto& m : meters_) m.store(0, std::memory_order_relaxed);
}

// Restarts at unity gain with no ramp. Both callers' needs differ in blockLength: after a plain
// start it is kept, after OnReset it is still zero until UpdateCoefficients fills it.
void CCompressor::StartEnvelopes() {
  for (Channel& c : channels_) {
    c.runPeak = 0.0f;
    c.prevPeak = 0.0f;
    c.gain = 1.0f;
    c.step = 0.0f;
    c.left = c.blockLength;
  }
}

// UpdateCoefficients must come last: the cleared state has left at 0, and the countdown in
// RunChannel tests for exactly 0 after decrementing, so it would not end a block from there.
void CCompressor::OnReset() {
  EnterCriticalSection(&section_);
  std::memset(channels_, 0, sizeof channels_);
  LeaveCriticalSection(&section_);
  OnLocalPlayStart();
  UpdateCoefficients(-1);
}

int CCompressor::OnLocalPlayStart() {
  EnterCriticalSection(&section_);
  StartEnvelopes();
  ClearMeters();
  LeaveCriticalSection(&section_);
  return EFFECT_OK;
}

int CCompressor::OnLocalPlayStop() {
  ClearMeters();
  return EFFECT_OK;
}

float CCompressor::GetChannelGain(int channel) {
  EnterCriticalSection(&section_);
  const float g = channels_[channel & 1].gain;
  LeaveCriticalSection(&section_);
  return g;
}

float CCompressor::GetChannelStep(int channel) {
  EnterCriticalSection(&section_);
  const float s = channels_[channel & 1].step;
  LeaveCriticalSection(&section_);
  return s;
}

int CCompressor::UpdateCoefficients(LONG) {
  EnterCriticalSection(&section_);
  const float ratio = CAudioEffect::GetParameterValueById(kRatio);
  const float attackMs = CAudioEffect::GetParameterValueById(kAttack);
  const float releaseMs = CAudioEffect::GetParameterValueById(kRelease);
  const float threshold = CAudioEffect::GetParameterValueById(kThreshold);
  const float gateDb = CAudioEffect::GetParameterValueById(kGate);
  const float volume = CAudioEffect::GetParameterValueById(kVolume);

  // Compression replaces the volume-only bit rather than joining it, since RunChannel already
  // multiplies by the output factor.
  DWORD bits = volume != 0.0f ? DWORD{MODE_VOLUME_ONLY} : 0;
  if (ratio > 1.0f) bits = MODE_COMPRESS;
  // The meter bit belongs to the meter readers and the signal path.
  DWORD old = mode_.load(std::memory_order_relaxed);
  // A failed exchange reloads old, so a meter bit set or cleared meanwhile by another thread is
  // carried over and not overwritten.
  while (!mode_.compare_exchange_weak(old, (old & MODE_METERS) | bits, std::memory_order_relaxed)) {
  }

  const float attack = attackMs * kSamplesPerMs;
  const float release = releaseMs * kSamplesPerMs;
  const float t = DbToGain(threshold);
  const float knee = t / ratio;
  // The line slope * x + offset joins the point (knee, t) to roughly (1, 1). With ratio 2 and
  // threshold -6 dB, t is about 0.501, knee 0.251, slope 0.666 and offset 0.334, which gives 0.501
  // at the knee. The 1.00001 keeps the divisor above zero when ratio is 1 and threshold 0 dB.
  const float slope = (1.0f - t) / (1.00001f - knee);
  const float gate = DbToGain(gateDb) * 32767.0f;
  for (Channel& c : channels_) {
    // A change of two samples or more restarts the envelope.
    if (std::fabs(std::trunc(c.attack - attack)) > 1.0f || std::fabs(std::trunc(c.release - release)) > 1.0f) {
      c.gain = 1.0f;
      c.step = 0.0f;
    }
    c.attack = attack;
    c.release = release;
    // The shorter time sets the block, so a ramp never overshoots its target within one block. At
    // the 5 ms minimum, 220.5 samples truncate to 220, which keeps the countdown above zero.
    c.blockLength = static_cast<LONG>(std::min(attack, release));
    c.left = c.blockLength;
    c.ratio = ratio;
    c.knee = knee;
    c.slope = slope;
    c.offset = 1.0f - slope;
    c.gate = gate;
    c.gateOn = gateDb > -100.0f;
  }
  channels_[1].step = 0.0f;
  curve_.db_Mode = DYN_COMP_MAX;
  curve_.db_GainBelow = ratio;
  curve_.db_KneeIn = knee;
  curve_.db_Slope = slope;
  curve_.db_Offset = 1.0f - slope;
  curve_.db_Gate = gateDb;
  curve_.db_GateLevel = gate;
  outFactor_.store(DbToGain(volume), std::memory_order_relaxed);
  LeaveCriticalSection(&section_);
  return 1;
}

// Handles one channel of an interleaved buffer; the caller holds section_. For 16-bit stereo the
// stride is 4 bytes and the second channel starts 2 bytes in.
void CCompressor::RunChannel(Channel& state, BYTE* first, LONG frames, LONG stride, bool isFloat, float* peak,
                             float* reduction) {
  Channel s = state;
  const float out = outFactor_.load(std::memory_order_relaxed);
  // The part of the block that the previous call saw.
  float setAside = s.runPeak;
  // Starting from zero lets the peak meter report this call's samples alone, while setAside keeps
  // the earlier part for the block's gain decision.
  s.runPeak = 0.0f;
  float gainSum = 0.0f;
  BYTE* p = first;
  for (LONG i = 0; i < frames; ++i, p += stride) {
    float x;
    if (isFloat) {
      float f;
      std::memcpy(&f, p, 4);
      // Floats are brought to the 16-bit scale so that peaks, gate level and meters share one unit
      // for both formats.
      x = f * 32768.0f;
    } else {
      SHORT v;
      std::memcpy(&v, p, 2);
      x = v;
    }
    s.runPeak = std::max(s.runPeak, std::fabs(x));
    const float y = x * s.gain * out;
    if (isFloat) {
      const float f = y / 32768.0f;
      std::memcpy(p, &f, 4);
    } else {
      const SHORT v = ToInt16(y);
      std::memcpy(p, &v, 2);
    }
    s.gain = s.gain + s.step;
    gainSum += s.gain;
    if (--s.left == 0) {
      *peak = std::max(*peak, s.runPeak);
      s.runPeak = std::max(s.runPeak, setAside);
      setAside = 0.0f;
      s.left = s.blockLength;
      const float target = DynamicsTargetGain(curve_, s.runPeak / 32767.0f, s.runPeak);
      // With attack 882 and release 4410 samples the block is 882 long: a rising peak reaches its
      // target within one block, a falling one covers a fifth of the distance and is then
      // re-aimed.
      s.step = (target - s.gain) / (s.runPeak > s.prevPeak ? s.attack : s.release);
      s.prevPeak = s.runPeak;
      s.runPeak = 0.0f;
    }
  }
  // A closed gate (no gain at all) counts as the largest reduction.
  const float r = gainSum > 0.0f ? s.ratio * 32767.0f / (gainSum / static_cast<float>(frames)) : kReductionLimit;
  *reduction = std::max(*reduction, r);
  *peak = std::max(*peak, s.runPeak);
  // If no block ended in this call, the earlier peak is merged back for the next one; otherwise
  // setAside is already 0 and this changes nothing.
  s.runPeak = std::max(s.runPeak, setAside);
  state = s;
}

// Keeps the maximum since the last decay. The loop also ends when another thread has meanwhile
// stored a value at least as large.
void CCompressor::HoldMeter(int which, float value) {
  const DWORD v = static_cast<DWORD>(value);
  DWORD old = meters_[which].load(std::memory_order_relaxed);
  while (v > old && !meters_[which].compare_exchange_weak(old, v, std::memory_order_relaxed)) {
  }
}

int CCompressor::CalcEffect(void* samples, DWORD bytes) {
  if (!samples || bytes < 4) return EFFECT_BAD_FORMAT;
  if (mode_.load(std::memory_order_relaxed) == 0) return EFFECT_WRONG_STATE;
  if (mode_.load(std::memory_order_relaxed) & MODE_METERS) {
    // The count is shared, so the sixth metered call among all compressors clears the bit, and
    // does so on the instance making that call. The next meter read sets it again.
    if (s_meterCalls.fetch_add(1, std::memory_order_relaxed) + 1 > 5) {
      s_meterCalls.store(0, std::memory_order_relaxed);
      mode_.fetch_and(~DWORD{MODE_METERS}, std::memory_order_relaxed);
    }
  }
  LONG kind = 1, channels = 1;
  GetFormatProperty(PROPERTY_SAMPLE_KIND, &kind);
  GetFormatProperty(PROPERTY_CHANNELS, &channels);
  const bool isFloat = kind == 2;
  float peak[2] = {0.0f, 0.0f}, reduction[2] = {0.0f, 0.0f};
  auto* b = static_cast<BYTE*>(samples);
  EnterCriticalSection(&section_);
  // Read again under the section, because the meter bit may just have been cleared and
  // UpdateCoefficients changes the mode while holding it.
  const DWORD mode = mode_.load(std::memory_order_relaxed);
  const float out = outFactor_.load(std::memory_order_relaxed);
  if (CheckActive() && (mode & MODE_COMPRESS)) {
    const LONG bytesPerSample = isFloat ? 4 : 2;
    const LONG frame = (channels == 2 ? 2 : 1) * bytesPerSample;
    const LONG frames = static_cast<LONG>(bytes / static_cast<DWORD>(frame));
    RunChannel(channels_[0], b, frames, frame, isFloat, &peak[0], &reduction[0]);
    if (channels == 2) RunChannel(channels_[1], b + bytesPerSample, frames, frame, isFloat, &peak[1], &reduction[1]);
  } else if (mode & (MODE_VOLUME_ONLY | MODE_METERS)) {
    // As interleaved pairs whatever the channel count; scaled only for a
    // volume, measured in any case.
    const bool scale = (mode & MODE_VOLUME_ONLY) != 0;
    // The division binds before the mask, rounding down to whole pairs: 10 bytes of 16-bit audio
    // are 5 samples, so n is 4.
    const DWORD n = bytes / (isFloat ? 4 : 2) & ~DWORD{1};
    for (DWORD i = 0; i < n; ++i) {
      float x;
      if (isFloat) {
        float* f = reinterpret_cast<float*>(b) + i;
        if (scale) *f = *f * out;
        x = *f * 32768.0f;
      } else {
        SHORT* s = reinterpret_cast<SHORT*>(b) + i;
        if (scale) *s = ToInt16(*s * out);
        x = *s;
      }
      peak[i & 1] = std::max(peak[i & 1], std::fabs(x));
    }
  }
  LeaveCriticalSection(&section_);
  for (int c = 0; c < 2; ++c) {
    HoldMeter(c, std::min(peak[c], kPeakLimit));
    // A mean gain equal to the ratio gives 32767, read back as 0 dB of reduction. The limit 163835
    // reads as about 14 dB.
    HoldMeter(2 + c, std::min(reduction[c], kReductionLimit));
  }
  return EFFECT_OK;
}

BOOL CCompressor::GetParameterRangeById(LONG id, float* minimum, float* maximum, float* def) {
  if (id >= 0 && id <= 5) return CAudioEffect::GetParameterRangeById(id, minimum, maximum, def);
  if (id < 6 || id > 9 || !minimum || !maximum || !def) return 0;
  const Meter& m = kMeters[id - 6];
  *minimum = m.minimum;
  *maximum = m.maximum;
  *def = m.def;
  return 1;
}

// Reading a meter has side effects: it returns the held value, then leaves a quarter of a peak
// (about 12 dB less) or half of a reduction (about 6 dB less) for the next read.
float CCompressor::GetParameterValueById(LONG id) {
  if (id >= 0 && id <= 5) return CAudioEffect::GetParameterValueById(id);
  if (id < 6 || id > 9) return -1.0f;
  std::atomic<DWORD>& word = meters_[id - 6];
  const int shift = id <= 7 ? 2 : 1;
  DWORD m = word.load(std::memory_order_relaxed);
  while (!word.compare_exchange_weak(m, m >> shift, std::memory_order_relaxed)) {
  }
  mode_.fetch_or(MODE_METERS, std::memory_order_relaxed);
  // Adding 1 avoids the logarithm of zero and maps 32767 to exactly 0 dB. An empty peak meter
  // gives -90.3, raised to the -90 floor.
  const double db = 20.0 * std::log10((static_cast<double>(m) + 1.0) / 32768.0);
  return static_cast<float>(std::max<double>(db, kMeters[id - 6].minimum));
}

// ---- Rack knobs ------------------------------------------------------------------------------

int CEasyCompressor::SetEasyControl(LONG knob, float position) {
  // Both entries are cleared first, so the map names just the knob set last, or none after an
  // unknown knob number.
  knobMap_[0] = knobMap_[1] = -1;
  if (knob == 0 || knob == 1) {
    knobMap_[0] = knob;
    fxknob::SetLinear(this, knob, position, &easyControl_[knob]);
  }
  return EFFECT_OK;
}

float CEasyCompressor::GetEasyControl(LONG knob) {
  return knob == 0 || knob == 1 ? fxknob::GetLinear(this, knob) : 0.0f;
}
