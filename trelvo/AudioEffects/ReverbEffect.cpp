/*
 * Adds reverb to 16-bit or float blocks in place. UpdateCoefficients turns the parameters, read
 * through the virtual ReadSettings, into line lengths, comb gains and mix, and clears the room;
 * CalcEffect then allocates the delay memory when it is missing and runs the combs and all-pass
 * stages over the block. Both work under the effect's critical section, as do the release of the
 * lines and the size query. The derived classes change parameters, presets and knob mapping and
 * leave the kernel alone.
 */
#include "trelvo/AudioEffects/ReverbEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/AudioEffects/EffectKnobs.h"
#include "trelvo/AudioEffects/EffectMemory.h"
#include "trelvo/engine/FloatOutput.h"

namespace {

enum : LONG { kFirst = 0, kTime = 1, kMix = 2, kCutoff = 3 };

// The comb spread: comb i is (1 + t[i] / 37) times the first reflection.
constexpr float kSpread[CReverb::kCombs] = {0, 5, 11, 13, 23, 29, 37, 43, 2, 3, 7, 17};
constexpr float kSpreadFactor = 0.027027028f;
constexpr float kAllPassFactor = 30870.0f;  // 0.7 x 44100
const float kAllPassGain = static_cast<float>(1.0 / std::sqrt(2.0));
constexpr float kOwnWeight = 0.8f;
constexpr float kSilence = 0.00001f;

struct Preset {
  const char* name;
  float values[4];
};
// Values stand in parameter id order: first reflection, time, mix, cutoff. The dark reverb uses
// just the first and third.
constexpr Preset kPresets[] = {
    {"None", {20, 1500, 0.0f, 0.75f}},   {"Medium", {20, 1500, 0.5f, 0.75f}}, {"Long", {40, 3000, 0.5f, 0.75f}},
    {"Short", {30, 900, 0.5f, 0.85f}},   {"Huge", {50, 8000, 0.5f, 0.85f}},  {"Dark", {35, 4500, 0.7f, 0.4f}},
    {"Metallic", {14, 1300, 0.85f, 1.0f}},
};

// Clamps before the conversion, as a float outside the integer's range has no defined result when
// converted; the fraction is then cut towards zero.
inline SHORT Limit(float v) { return static_cast<SHORT>(static_cast<LONG>(std::clamp(v, -32768.0f, 32767.0f))); }

}  // namespace

// While this constructor runs, virtual calls reach CReverb's own versions, so a derived class with
// other ranges passes false and defines its parameters itself.
CReverb::CReverb(bool withParameters) : CAudioEffect(USER_OFF, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH) {
  InitializeCriticalSection(&section_);
  if (withParameters) DefineParameters();
  AddPresets();
  ResetEffect();
}

// FreeLines enters the section, so it must run before the section is deleted.
CReverb::~CReverb() {
  FreeLines();
  DeleteCriticalSection(&section_);
}

void CReverb::AddPresets() {
  for (const Preset& p : kPresets) AddPreset(p.name, p.values, 4);
}

int CReverb::DefineParameters() {
  DefineParameter(kFirst, "first reflection[ms]", 1.0f, 50.0f, 10.0f);
  DefineParameter(kTime, "max. reverb time[ms]", 20.0f, 10000.0f, 50.0f);
  DefineParameter(kMix, "dry/wet mix", 0.0f, 1.0f, 0.5f);
  DefineParameter(kCutoff, "cutoff freequency", 0.0f, 1.0f, 0.5f);
  return EFFECT_OK;
}

BOOL CReverb::CheckActive() {
  if (GetUserState() & (USER_OFF | USER_BYPASS)) return 0;
  EnterCriticalSection(&section_);
  const bool wet = mix_ > 0.0f;
  LeaveCriticalSection(&section_);
  return wet;
}

void CReverb::FreeLines() {
  EnterCriticalSection(&section_);
  FreeEffectMemory(lines_, lineBytes_);
  lines_ = nullptr;
  lineBytes_ = 0;
  LeaveCriticalSection(&section_);
}

int CReverb::OnLocalPlayStop() {
  // Under the lock that the kernel holds, so the lines never go while it
  // runs.
  FreeLines();
  return EFFECT_OK;
}

DWORD CReverb::GetDelayBytes() {
  EnterCriticalSection(&section_);
  const DWORD n = lines_ ? lineBytes_ : 0;
  LeaveCriticalSection(&section_);
  return n;
}

void CReverb::ReadSettings(float values[4]) {
  for (LONG i = 0; i < 4; ++i) values[i] = CAudioEffect::GetParameterValueById(i);
}

int CReverb::UpdateCoefficients(LONG) {
  EnterCriticalSection(&section_);
  std::memset(damping_, 0, sizeof damping_);
  std::memset(positions_, 0, sizeof positions_);
  float v[4];
  ReadSettings(v);
  first_ = v[kFirst];
  if (first_ > 50.0f) first_ = 50.0f;
  if (first_ < 0.0f) first_ = 1.0f;
  time_ = std::clamp(v[kTime], 20.0f, 10000.0f);
  mix_ = v[kMix];
  cutoff_ = v[kCutoff];
  const float f = first_ * 0.001f;
  // For 20 ms, comb 0 gets about 882 samples and comb 6, with spread 37, about twice that.
  for (int i = 0; i < kCombs; ++i) lengths_[i] = static_cast<LONG>(f * (kSpread[i] * kSpreadFactor + 1.0f) * 44100.0f);
  for (int i = kCombs; i < kLines; ++i) lengths_[i] = static_cast<LONG>(f * kAllPassFactor);
  // A first reflection below 1 ms would give lines of no length.
  for (LONG& n : lengths_) n = std::max<LONG>(n, 1);
  const float t = time_ * 0.001f;
  // Each pass through a comb loses its share of the 60 dB: 882 samples with 1.5 s give 10^(-3 x
  // 882 / 66150), about 0.91.
  for (int i = 0; i < kCombs; ++i)
    gains_[i] = static_cast<float>(std::pow(10.0, static_cast<double>(-3.0f * static_cast<float>(lengths_[i]) / (44100.0f * t))));
  LONG total = 0;
  for (LONG n : lengths_) total += n;
  // Memory of another size is dropped here and allocated again by the next block; memory of the
  // right size is kept and cleared.
  if (lines_ && lineBytes_ != static_cast<DWORD>(4 * total)) {
    FreeEffectMemory(lines_, lineBytes_);
    lines_ = nullptr;
    lineBytes_ = 0;
  }
  total_ = total;
  if (lines_) std::memset(lines_, 0, lineBytes_);
  LeaveCriticalSection(&section_);
  return 1;
}

int CReverb::CalcEffect(void* samples, DWORD bytes) {
  if (!samples || bytes < 4) return EFFECT_NOT_POSSIBLE;
  if (!CheckActive()) return EFFECT_OK;
  EnterCriticalSection(&section_);
  if (!lines_) {
    if (total_ > 0) lines_ = static_cast<float*>(AllocEffectMemory(static_cast<DWORD>(4 * total_)));
    if (!lines_) {
      LeaveCriticalSection(&section_);
      return EFFECT_NOT_POSSIBLE;
    }
    lineBytes_ = static_cast<DWORD>(4 * total_);
    std::memset(lines_, 0, lineBytes_);
  }
  LONG kind = 1;
  GetFormatProperty(PROPERTY_SAMPLE_KIND, &kind);
  const bool isFloat = kind == 2;
  const LONG n = static_cast<LONG>(isFloat ? bytes / 4 : bytes / 2);
  auto* s = static_cast<SHORT*>(samples);
  // The 16-bit samples take up the first half of the same buffer and are widened back over it at
  // the end.
  if (isFloat) FloatToPcm16Dither(s, static_cast<const float*>(samples), n);

  // A tail that has died away becomes exact zeros.
  float sum = 0.0f;
  // Probes at most 128 evenly spaced points and stops once their sum reaches the threshold: 12999
  // values give a stride of 102.
  for (LONG i = 0; i < total_ && sum < kSilence; i += total_ / 128 + 1) sum += std::fabs(lines_[i]);
  if (sum < kSilence) {
    std::memset(lines_, 0, lineBytes_);
    std::memset(damping_, 0, sizeof damping_);
  }

  LONG start[kLines];
  for (LONG i = 0, at = 0; i < kLines; at += lengths_[i], ++i) start[i] = at;
  const float cut = cutoff_, keep = 1.0f - cutoff_;
  const float mix = mix_, dry = 1.0f - mix_;
  const float cross = 1.0f - kOwnWeight;
  for (LONG f = 0; f + 1 < n; f += 2) {
    float* at[kLines];
    for (int j = 0; j < kLines; ++j) {
      // The slot at the position holds the value written one full line length ago; it is read
      // first and overwritten in this same frame.
      at[j] = lines_ + start[j] + positions_[j];
      if (++positions_[j] == lengths_[j]) positions_[j] = 0;
    }
    const float xl = s[f], xr = s[f + 1];
    float l = 0.0f, r = 0.0f;
    for (int j = 0; j < 6; ++j) {
      const float d = *at[j];
      l = l + d;
      // At cutoff 1 the feedback is undamped; at 0 the filter stays at zero and the comb gives a
      // single echo.
      damping_[j] = keep * damping_[j] + cut * d;
      *at[j] = xl - gains_[j] * damping_[j];
    }
    for (int j = 6; j < kCombs; ++j) {
      const float d = *at[j];
      r = r + d;
      damping_[j] = keep * damping_[j] + cut * d;
      *at[j] = xr - gains_[j] * damping_[j];
    }
    l = l / 6.0f;
    r = r / 6.0f;
    // The line takes its new value from l before l becomes the stage's output, so these two steps
    // can't be swapped.
    for (int j = 12; j < 14; ++j) {
      const float d = *at[j];
      *at[j] = (d + l) * kAllPassGain;
      l = d - l;
    }
    for (int j = 14; j < 16; ++j) {
      const float d = *at[j];
      *at[j] = (d + r) * kAllPassGain;
      r = d - r;
    }
    s[f] = Limit(mix * (kOwnWeight * l + cross * r) + dry * xl);
    s[f + 1] = Limit(mix * (kOwnWeight * r + cross * l) + dry * xr);
  }
  if (isFloat) Int16ToFloat(static_cast<float*>(samples), s, n);
  LeaveCriticalSection(&section_);
  return EFFECT_OK;
}

// ---- Dark reverb ----------------------------------------------------------------------------------

CDarkReverb::CDarkReverb() : CReverb(false) {
  DefineParameter(0, "room size", 0.0f, 1.0f, 0.0f);
  DefineParameter(1, "dry/wet mix", 0.0f, 1.0f, 0.0f);
  // The reverb presets in this effect's own terms.
  DeleteAllPresets();
  for (const Preset& p : kPresets) {
    // Medium, with 20 ms, becomes 19 / 49, about 0.39.
    const float values[2] = {std::clamp((p.values[kFirst] - 1.0f) / 49.0f, 0.0f, 1.0f), p.values[kMix]};
    AddPreset(p.name, values, 2);
  }
  ResetEffect();
}

BOOL CDarkReverb::GetParameterRangeById(LONG id, float* minimum, float* maximum, float* def) {
  if (id == 0 || id == 1) return CReverb::GetParameterRangeById(id, minimum, maximum, def);
  if (minimum) *minimum = 0.0f;
  if (maximum) *maximum = 0.0f;
  if (def) *def = 0.0f;
  return 0;
}

void CDarkReverb::SetParameterValueById(LONG id, float value, BOOL update, BOOL clamp) {
  if (id == 0) {
    // The negated test also turns a NaN into 0.
    if (!(value > 0.0f)) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
  }
  // Straight to the stored value: the base's by-id path comes back through
  // SetParameterValue.
  if (id == 0 || id == 1) CReverb::SetParameterValue(PositionOfId(id), value, update, clamp);
}

void CDarkReverb::SetParameterValue(LONG position, float value, BOOL update, BOOL clamp) {
  SetParameterValueById(GetParameterId(position), value, update, clamp);
}

// Room 0.5 gives 25.5 ms and 5010 ms.
void CDarkReverb::ReadSettings(float values[4]) {
  const float room = CAudioEffect::GetParameterValueById(0);
  values[kFirst] = 1.0f + 49.0f * room;
  values[kTime] = 20.0f + 9980.0f * room;
  values[kMix] = CAudioEffect::GetParameterValueById(1);
  values[kCutoff] = 0.5f;
}

// ---- The rack's reverbs -----------------------------------------------------------------------

int CEasyReverb::SetEasyControl(LONG knob, float position) {
  // Knob order differs from id order: knob 0 is id 2, the mix. Other knobs are ignored yet
  // answered with EFFECT_OK.
  if (knob == 0 || knob == 1) fxknob::SetLinear(this, knob == 0 ? kMix : kTime, position, &easyControl_[knob]);
  return EFFECT_OK;
}

float CEasyReverb::GetEasyControl(LONG knob) {
  return knob == 0 || knob == 1 ? fxknob::GetLinear(this, knob == 0 ? kMix : kTime) : 0.0f;
}

// The reset is repeated because the one in the base constructor ran before these parameters
// existed.
CReverbNone::CReverbNone() : CEasyReverb(false) {
  CReverbNone::DefineParameters();
  ResetEffect();
}

// The defaults equal the preset "None"; the reverb time has a lower limit of 100 ms here, not 20.
int CReverbNone::DefineParameters() {
  DefineParameter(kFirst, "first reflection[ms]", 1.0f, 50.0f, 20.0f);
  DefineParameter(kTime, "max. reverb time[ms]", 100.0f, 10000.0f, 1500.0f);
  DefineParameter(kMix, "dry/wet mix", 0.0f, 1.0f, 0.0f);
  DefineParameter(kCutoff, "cutoff freequency", 0.0f, 1.0f, 0.75f);
  return EFFECT_OK;
}
