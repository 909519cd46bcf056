/*
 * Filters stereo audio through one adjustable band and then scales it by an output gain. A
 * parameter update turns the knob values into a band design and that gain, and copies a new design
 * into the live coefficients; processing runs each channel through them with its own history.
 * Updates and processing share this state, so both work on it inside the critical section.
 * Starting playback clears the histories and reloads the last design. The presets expose two of
 * the parameters as easy knobs.
 */
#include "trelvo/AudioEffects/ParametricEq.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/AudioEffects/EffectKnobs.h"
#include "trelvo/AudioEffects/EffectMemory.h"
#include "trelvo/dsp/EqDesign.h"

namespace {

enum : LONG { kFrequency = 0, kDamping = 1, kQuality = 2, kVolume = 3 };

constexpr int kResponseLength = 512;
constexpr float kMeasureFlush = 0.001f;
constexpr DWORD kWorkBytes = 2080;

float Pow10(float x) { return static_cast<float>(std::pow(10.0, static_cast<double>(x))); }

inline SHORT ToInt16(float y) { return static_cast<SHORT>(std::clamp<long>(std::lrint(y), -32768, 32767)); }

}  // namespace

CParametricEQ::CParametricEQ() : CAudioEffect(0, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH) {
  InitializeCriticalSection(&section_);
  DefineParameter(kFrequency, "frequency", 0.477f, 3.0f, 2.0f);
  DefineParameter(kDamping, "damping", -20.5f, 20.5f, 0.0f);
  DefineParameter(kQuality, "quality", 0.1f, 5.0f, 1.0f);
  DefineParameter(kVolume, "volume", -12.5f, 12.5f, 0.0f);
  ResetEffect();
}

CParametricEQ::~CParametricEQ() { DeleteCriticalSection(&section_); }

BOOL CParametricEQ::CheckActive() {
  if (GetUserState() & (USER_OFF | USER_BYPASS)) return 0;
  EnterCriticalSection(&section_);
  // A gain within 0.1 of zero counts as no band, and the filter is skipped. Processing calls this
  // with the section already held, which works because a thread may enter its own critical section
  // again.
  const bool band = std::fabs(design_.gain) > 0.1f;
  LeaveCriticalSection(&section_);
  return band;
}

CParametricEQ::Design CParametricEQ::GetDesign() {
  EnterCriticalSection(&section_);
  const Design d = design_;
  LeaveCriticalSection(&section_);
  return d;
}

float CParametricEQ::GetOutputGain() {
  EnterCriticalSection(&section_);
  const float g = outGain_;
  LeaveCriticalSection(&section_);
  return g;
}

void CParametricEQ::OnReset() {
  EnterCriticalSection(&section_);
  std::memset(&live_, 0, sizeof live_);
  LeaveCriticalSection(&section_);
}

void CParametricEQ::CopyDesignToLive() {
  live_.u = design_.u;
  live_.c = design_.c;
  live_.r = design_.r;
  // c * (1 + r) is needed twice per sample, so it is formed once here. The histories are left
  // alone, so a running filter takes new coefficients without a restart.
  live_.cr = design_.c * (1.0f + design_.r);
  live_.d = design_.d;
  live_.e = 1.0f - design_.d;
}

int CParametricEQ::OnLocalPlayStart() {
  EnterCriticalSection(&section_);
  // Clears the coefficients along with the histories, so the copy has to come after it.
  std::memset(&live_, 0, sizeof live_);
  CopyDesignToLive();
  LeaveCriticalSection(&section_);
  return EFFECT_OK;
}

int CParametricEQ::UpdateCoefficients(LONG) {
  EnterCriticalSection(&section_);
  float v = GetParameterValueById(kVolume);
  // Cuts reach three times as far as boosts: 12.5 gives 10^0.625, about 4.2, while -12.5 becomes
  // -37.5 and gives about 0.013.
  if (v < 0.0f) v *= 3.0f;
  outGain_ = Pow10(v * 0.05f);
  // The parameter is a power of ten over 20 Hz: 2.0 gives 2000 Hz, and 3.0 gives 20000.
  const float f0 = 20.0f * Pow10(GetParameterValueById(kFrequency));
  const float g = GetParameterValueById(kDamping);
  const float q = GetParameterValueById(kQuality);
  // For a cut or a zero gain the band is twice as wide: at 2000 Hz and quality 1 it is 4000 rather
  // than 2000.
  const float b = g > 0.0f ? f0 / q : 2.0f * f0 / q;
  if (f0 != last_[0] || b != last_[1] || g != last_[2]) {
    design_ = Design{};
    design_.f0 = f0;
    design_.bandwidth = b;
    design_.gain = g;
    LONG fs = 44100;
    GetFormatProperty(PROPERTY_SAMPLE_RATE, &fs);
    if (RunDesign(static_cast<float>(fs))) {
      last_[0] = f0;
      last_[1] = b;
      last_[2] = g;
    } else {
      // Without the design the band passes its input unchanged (a filter of
      // zero coefficients would silence it); the next update tries again.
      design_.u = 1.0f;
      // Half of o + a plus half of o - a is o whatever a is, and with u at 1 that is the input.
      design_.d = 0.5f;
    }
    CopyDesignToLive();
  }
  LeaveCriticalSection(&section_);
  return 1;
}

bool CParametricEQ::RunDesign(float fs) {
  // The design's work memory comes from the effect memory; without it the
  // design does not run.
  void* work = AllocEffectMemory(kWorkBytes);
  if (!work) return false;
  FreeEffectMemory(work, kWorkBytes);
  // The program's band design, function 0 (width by the pole radius),
  // normalised over 512 points at the far end from the band; all-pass
  // outputs below 0.001 are stored as 0 while measuring.
  EqDesignEntry e{};
  e.function = EQ_PEAK;
  e.frequency = design_.f0;
  e.bandwidth = design_.bandwidth;
  e.gain = design_.gain;
  DesignEqEntry(&e, fs, kResponseLength, std::nextafter(kMeasureFlush, 0.0f));
  if (!std::isfinite(e.G)) return false;
  design_.u = e.G;
  // The letters differ between the two structs: e goes to c here, and c goes to r on the next
  // line.
  design_.c = e.e;
  design_.r = e.c;
  design_.d = e.m;
  return true;
}

void CParametricEQ::Filter(BYTE* first, LONG frames, LONG stride, bool isFloat, int ch) {
  Live& l = live_;
  float x1 = l.x1[ch], x2 = l.x2[ch], a1 = l.a1[ch], a2 = l.a2[ch];
  BYTE* p = first;
  for (LONG i = 0; i < frames; ++i, p += stride) {
    float x;
    if (isFloat) {
      float f;
      std::memcpy(&f, p, 4);
      x = f * 32768.0f;
    } else {
      SHORT s;
      std::memcpy(&s, p, 2);
      x = s;
    }
    const float o = l.u * x;
    // A second-order all-pass over the scaled input o, which is also what x1 and x2 remember. The
    // next line mixes sum and difference of the two by d and 1 - d.
    const float a = l.r * o + l.cr * x1 + x2 - l.cr * a1 - l.r * a2;
    const float y = l.d * (o + a) + l.e * (o - a);
    if (isFloat) {
      const float f = y / 32768.0f;
      std::memcpy(p, &f, 4);
    } else {
      const SHORT s = ToInt16(y);
      std::memcpy(p, &s, 2);
    }
    x2 = x1;
    x1 = o;
    a2 = a1;
    a1 = a;
  }
  l.x1[ch] = x1;
  l.x2[ch] = x2;
  l.a1[ch] = a1;
  l.a2[ch] = a2;
}

void CParametricEQ::DoEffect(void* samples, DWORD bytes) {
  if (!samples || bytes < 4) return;
  LONG kind = 1;
  GetFormatProperty(PROPERTY_SAMPLE_KIND, &kind);
  const bool isFloat = kind == 2;
  auto* b = static_cast<BYTE*>(samples);
  EnterCriticalSection(&section_);
  if (CheckActive()) {
    // Interleaved stereo frames whatever the channel count.
    const LONG bytesPerSample = isFloat ? 4 : 2;
    const LONG frames = static_cast<LONG>(bytes / static_cast<DWORD>(2 * bytesPerSample));
    Filter(b, frames, 2 * bytesPerSample, isFloat, 0);
    Filter(b + bytesPerSample, frames, 2 * bytesPerSample, isFloat, 1);
  }
  if (GetParameterValueById(kVolume) != 0.0f) {
    const float g = outGain_;
    if (isFloat) {
      auto* f = static_cast<float*>(samples);
      for (DWORD i = 0; i < bytes / 4; ++i) f[i] *= g;
    } else {
      auto* s = static_cast<SHORT*>(samples);
      for (DWORD i = 0; i < bytes / 2; ++i) s[i] = ToInt16(s[i] * g);
    }
  }
  LeaveCriticalSection(&section_);
}

// ---- Filter presets ---------------------------------------------------------------------------

template <LONG Type, LONG Knob1>
int CFilterPreset<Type, Knob1>::SetEasyControl(LONG knob, float position) {
  if (knob == 0 || knob == 1) fxknob::SetLinear(this, knob == 0 ? kFrequency : Knob1, position, &easyControl_[knob]);
  return EFFECT_OK;
}

template <LONG Type, LONG Knob1>
float CFilterPreset<Type, Knob1>::GetEasyControl(LONG knob) {
  return knob == 0 || knob == 1 ? fxknob::GetLinear(this, knob == 0 ? kFrequency : Knob1) : 0.0f;
}

// The member templates are defined in this source, so each preset used elsewhere has to be
// instantiated here. The second number is the parameter behind knob 1: quality for 123, damping
// for the rest.
template class CFilterPreset<122, 1>;
template class CFilterPreset<123, 2>;
template class CFilterPreset<124, 1>;
template class CFilterPreset<125, 1>;
template class CFilterPreset<126, 1>;
template class CFilterPreset<127, 1>;

// Null means either an unknown type or no memory, since the allocations do not throw.
CAudioEffect* CreateParametricEq(LONG type) {
  switch (type) {
    case 121:
      return new (std::nothrow) CParametricEQ();
    case 122:
      return new (std::nothrow) CFilterNone();
    case 123:
      return new (std::nothrow) CFilterWah();
    case 124:
      return new (std::nothrow) CFilterLowCut();
    case 125:
      return new (std::nothrow) CFilterHighCut();
    case 126:
      return new (std::nothrow) CFilterMidBoost();
    case 127:
      return new (std::nothrow) CFilterHighBoost();
    default:
      return nullptr;
  }
}
