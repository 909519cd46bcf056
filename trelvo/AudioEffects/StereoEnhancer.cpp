/*
 * Widens, narrows or folds a stereo block to mono in place, after a gain on each input channel.
 * UpdateCoefficients turns the three parameters into relaxed atomics; CalcEffect loads them once
 * per block, mixes, and copies the start of its output into a display buffer whose pairs
 * DrawGraphic plots. A new parameter value therefore reaches the sound after UpdateCoefficients
 * has run, from the next block on. The two easy-control knobs sit on top and work through the same
 * parameters.
 */
#include "trelvo/AudioEffects/StereoEnhancer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/gdi/Shapes.h"
#include "trelvo/AudioEffects/EffectKnobs.h"
#include "trelvo/store/Progress.h"

namespace {

// Parameter ids, in the same order as the values of a preset.
enum : LONG { kEnhance = 0, kLeft = 1, kRight = 2 };

constexpr LONG kScopeBytes = 2048;  // 512 pairs of 16-bit samples
constexpr float kLimit16 = 32735.0f;
constexpr float kLevelLow = -12.0f, kLevelHigh = 6.0f;

struct Preset {
  const char* name;
  float values[3];
};
// Values are enhance, left dB, right dB. The gains act before the mix, so {200, 0, -50} mutes the
// right input and sends the left one to both outputs, inverted on the right.
constexpr Preset kPresets[] = {
    {"None", {100, 0, 0}},          {"Wide", {140, 0, 0}},         {"Narrow", {50, 0, 0}},
    {"Left loud", {100, 6, 0}},     {"Right loud", {100, 0, 6}},   {"Left quiet", {100, -6, 0}},
    {"Right quiet", {100, 0, -6}},  {"Mono", {0, 0, 0}},           {"Karaoke", {200, 0, 0}},
    {"Side signal left", {200, 0, -50}}, {"Side signal right", {200, -50, 0}}, {"", {0, 0, 0}},
    {"", {0, 0, 0}},
};

// Clamps before converting, because a float outside the integer's range has no defined conversion;
// the fraction is cut towards zero, so -1.7 becomes -1.
inline SHORT Truncate16(float v) { return static_cast<SHORT>(static_cast<LONG>(std::clamp(v, -32768.0f, 32767.0f))); }

}  // namespace

// Defines no parameters, so that CKaraoke can declare "enhance" with its own default of 200
// instead of 100.
CEnhancer::CEnhancer(NoParameters) : CAudioEffect(USER_OFF, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH | EFFECT_IS_STEREO) {}

CEnhancer::CEnhancer() : CEnhancer(NoParameters{}) {
  DefineEnhancerParameters(100.0f);
  ResetEffect();
  AddPresets();
}

CKaraoke::CKaraoke() : CEnhancer(NoParameters{}) {
  ResetEffect();
  AddPresets();
  DefineEnhancerParameters(200.0f);
}

void CEnhancer::DefineEnhancerParameters(float enhanceDefault) {
  DefineParameter(kEnhance, "enhance", 0.0f, 200.0f, enhanceDefault);
  DefineParameter(kLeft, "left vol", -50.0f, 6.0f, 0.0f);
  DefineParameter(kRight, "right volume", -50.0f, 6.0f, 0.0f);
}

void CEnhancer::AddPresets() {
  for (const Preset& p : kPresets) AddPreset(p.name, p.values, 3);
}

// The display is registered under a null client, the same key CalcEffect uses to look up the
// buffer; the pointer passed in is ignored.
int CEnhancer::AttachGraphicContext(const void*) { return AttachDisplayClient(nullptr, 1, kScopeBytes); }

// The exact float comparisons hold because neutral settings give exact results: enhance 100 gives
// 2 * 100 / 200 - 1 = 0, and 0 dB gives 10^0 = 1.
BOOL CEnhancer::CheckActive() {
  if (GetUserState() & (USER_OFF | USER_BYPASS)) return 0;
  return !(GetWidth() == 0.0f && GetLeftGain() == 1.0f && GetRightGain() == 1.0f);
}

// Recomputes all three coefficients whichever parameter changed. A coefficient whose range can't
// be read keeps its previous value.
int CEnhancer::UpdateCoefficients(LONG) {
  float lo, hi, def;
  auto gain = [&](LONG id, std::atomic<float>& out) {
    if (!GetParameterRangeById(id, &lo, &hi, &def)) return;
    const float db = GetParameterValueById(id);
    // The minimum means silence: -50 dB gives gain 0, not the 0.00316 the formula would yield.
    out.store(db > lo ? static_cast<float>(std::pow(10.0, static_cast<double>(db * 0.05f))) : 0.0f,
              std::memory_order_relaxed);
  };
  gain(kLeft, leftGain_);
  gain(kRight, rightGain_);
  // Maps 0..200 to -1..1. The value is not offset by the minimum, so the mapping relies on that
  // minimum being 0.
  if (GetParameterRangeById(kEnhance, &lo, &hi, &def) && hi > lo)
    width_.store(2.0f * GetParameterValueById(kEnhance) / (hi - lo) - 1.0f, std::memory_order_relaxed);
  return 1;
}

int CEnhancer::CalcEffect(void* samples, DWORD bytes) {
  if (!samples || bytes < 4) return EFFECT_NOT_POSSIBLE;
  // Starting at one channel means a block is refused as not stereo if the property call leaves the
  // value untouched.
  LONG channels = 1, kind = 1;
  GetFormatProperty(PROPERTY_CHANNELS, &channels);
  GetFormatProperty(PROPERTY_SAMPLE_KIND, &kind);
  if (channels != 2) return EFFECT_NOT_POSSIBLE;
  const bool isFloat = kind == 2;
  const LONG frames = static_cast<LONG>(bytes / (isFloat ? 8 : 4));
  // A neutral or switched-off effect leaves the samples as they are and also skips the scope,
  // which then keeps its last contents.
  if (!CheckActive()) return EFFECT_OK;
  // g is the share of the other channel and k evens out the loudness. Enhance 0 gives g = 1, k =
  // 0.667 and both outputs 0.667 * (l + r); enhance 200 gives g = -1, k = 1.333 and a left output
  // of 1.333 * (l - r).
  const float g = -GetWidth();
  const float k = 1.0f - g * 0.33333334f;
  const float lg = GetLeftGain(), rg = GetRightGain();
  if (isFloat) {
    auto* f = static_cast<float*>(samples);
    for (LONG i = 0; i < frames && g_KeepRunning.load(std::memory_order_relaxed); ++i) {
      // Both inputs are read before either is overwritten, since each output needs both.
      const float l = f[2 * i] * lg, r = f[2 * i + 1] * rg;
      f[2 * i] = k * (l + g * r);
      f[2 * i + 1] = k * (r + g * l);
    }
  } else {
    auto* s = static_cast<SHORT*>(samples);
    for (LONG i = 0; i < frames && g_KeepRunning.load(std::memory_order_relaxed); ++i) {
      // The scaled inputs are 16-bit values before the mix.
      s[2 * i] = Truncate16(s[2 * i] * lg);
      s[2 * i + 1] = Truncate16(s[2 * i + 1] * rg);
      const float l = s[2 * i], r = s[2 * i + 1];
      s[2 * i] = static_cast<SHORT>(std::clamp(k * (l + g * r), -kLimit16, kLimit16));
      s[2 * i + 1] = static_cast<SHORT>(std::clamp(k * (r + g * l), -kLimit16, kLimit16));
    }
  }
  if (IsClientActive(nullptr)) {
    LONG size = 0;
    if (auto* scope = static_cast<SHORT*>(GetClientBuffer(nullptr, &size))) {
      // The scope gets the first 512 pairs at most; a shorter block overwrites just the beginning
      // of the buffer.
      const LONG room = std::min<LONG>(size, kScopeBytes);
      if (isFloat) {
        const auto* f = static_cast<const float*>(samples);
        for (LONG i = 0; i < frames && 4 * i < room; ++i) {
          scope[2 * i] = Truncate16(f[2 * i] * 32768.0f);
          scope[2 * i + 1] = Truncate16(f[2 * i + 1] * 32768.0f);
        }
      } else {
        std::memcpy(scope, samples, static_cast<size_t>(std::min<LONG>(room, static_cast<LONG>(bytes))));
      }
    }
  }
  return EFFECT_OK;
}

int CEnhancer::DrawGraphic(HDC dc, const RECT* rect, const void* client, LONG) {
  if (!dc || !rect || !client) return EFFECT_NULL_ARGUMENT;
  int hw = (rect->right - rect->left) / 2, hh = (rect->bottom - rect->top) / 2;
  int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
  if (rect->right <= rect->left || rect->bottom <= rect->top) {
    hw = hh = 1;
    cx = cy = 0;
  }
  // Sample units per pixel. A half width of 100 gives 655, so the extreme difference of 65535
  // lands 100 pixels from the centre; the lower bounds of 1 keep the divisions defined.
  const int dx = std::max(1, 65536 / std::max(hw, 1)), dy = std::max(1, 65536 / std::max(hh, 1));
  const auto* pairs = static_cast<const SHORT*>(client);
  for (int i = 0; i < kScopeBytes / 4; ++i) {
    const int l = pairs[2 * i], r = pairs[2 * i + 1];
    SetPixel(dc, (r - l) / dx + cx, cy - (l + r) / dy, RGB(255, 10, 10));
  }
  return EFFECT_NOT_POSSIBLE;
}

int CEnhancer::SetEasyControl(LONG knob, float position) {
  if (knob == 0) {
    fxknob::SetLinear(this, kEnhance, position, &easyControl_[0]);
  } else if (knob == 1) {
    float lo[2], hi[2], def;
    if (!GetParameterRangeById(kLeft, &lo[0], &hi[0], &def) || !GetParameterRangeById(kRight, &lo[1], &hi[1], &def))
      return EFFECT_OK;
    // The knob spans the part of -12..6 dB that both channels allow.
    const float low = std::max({kLevelLow, lo[0], lo[1]}), high = std::min({kLevelHigh, hi[0], hi[1]});
    easyControl_[1] = position;
    const float level = low + (high - low) * position / fxknob::kKnobMax;
    const float left = GetParameterValueById(kLeft), right = GetParameterValueById(kRight);
    // The louder side takes the level, the other keeps its distance.
    const float shift = level - std::max(left, right);
    // With left -3, right -9 and a level of 0, the shift is 3 and the result 0 and -6. Both old
    // values are read before either is set, so the first call can't disturb the second.
    SetParameterValueById(kLeft, left + shift, 1, 1);
    SetParameterValueById(kRight, right + shift, 1, 1);
  }
  return EFFECT_OK;
}

float CEnhancer::GetEasyControl(LONG knob) {
  if (knob == 0) return fxknob::GetLinear(this, kEnhance);
  if (knob != 1) return 0.0f;
  float lo[2], hi[2], def;
  if (!GetParameterRangeById(kLeft, &lo[0], &hi[0], &def) || !GetParameterRangeById(kRight, &lo[1], &hi[1], &def))
    return 0.0f;
  const float low = std::max({kLevelLow, lo[0], lo[1]}), high = std::min({kLevelHigh, hi[0], hi[1]});
  if (!(high > low)) return 0.0f;
  // The parameters reach down to -50 dB but the knob only to -12, so a louder side at -30 reads as
  // position 0.
  const float louder = std::clamp(std::max(GetParameterValueById(kLeft), GetParameterValueById(kRight)), low, high);
  return std::trunc((louder - low) * fxknob::kKnobMax / (high - low));
}
