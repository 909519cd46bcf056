/*
 * Keeps one stereo volume in three forms: decibels in the base class's parameters, linear gains
 * and balance with level in atomics here. A setter called with sync stores its value, then
 * Synchronise derives the other forms through the same setter with sync off, which is what ends
 * the recursion. The forms are stored one after another, so a reader on another thread can briefly
 * see them disagree.
 */
#include "trelvo/AudioEffects/VolumeEffect.h"

#include <algorithm>
#include <cmath>

namespace {

// Ids 2-5 must stay consecutive and in this order: the range checks and the index into kOwn depend
// on it.
enum : LONG { kLeftDb = 0, kRightDb = 1, kLeftGain = 2, kRightGain = 3, kBalance = 4, kLevel = 5 };

struct Range {
  float minimum, maximum, def;
};
// Ranges of the class's own values, ids 2-5.
constexpr Range kOwn[4] = {{0.0f, 4.0f, 1.0f}, {0.0f, 4.0f, 1.0f}, {-1.0f, 1.0f, 0.0f}, {0.0f, 262140.0f, 65535.0f}};

double GainOfDb(double db) { return std::pow(10.0, db * 0.05); }
// A gain of 0 gives minus infinity, which the setter raises to -50 dB.
double DbOfGain(double gain) { return 20.0 * std::log10(gain); }

}  // namespace

CVolume::CVolume(float leftGain, float rightGain)
    : CAudioEffect(0, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH), leftGain_(1.0f), rightGain_(1.0f), balance_(0.0f), level_(65535) {
  // The dB parameters are declared before the gains are set, because setting a gain with sync
  // writes them.
  DefineParameter(kLeftDb, "vol left dB", -50.0f, 12.0f, 0.0f);
  DefineParameter(kRightDb, "vol right dB", -50.0f, 12.0f, 0.0f);
  SetParameterValueById(kLeftGain, leftGain, 1, 1);
  SetParameterValueById(kRightGain, rightGain, 1, 1);
  // Built with its starting values: unchanged and at its defaults.
  state_.SetFlag(EFFECT_DEFAULT);
  CheckChangedState(1, 0);
}

BOOL CVolume::GetParameterRangeById(LONG id, float* minimum, float* maximum, float* def) {
  if (id < kLeftGain || id > kLevel) return CAudioEffect::GetParameterRangeById(id, minimum, maximum, def);
  // For the class's own ids all three pointers are required; otherwise nothing is written.
  if (!minimum || !maximum || !def) return 0;
  const Range& r = kOwn[id - kLeftGain];
  *minimum = r.minimum;
  *maximum = r.maximum;
  *def = r.def;
  return 1;
}

float CVolume::GetParameterValueById(LONG id) {
  switch (id) {
    case kLeftGain:
      return leftGain_.load(std::memory_order_relaxed);
    case kRightGain:
      return rightGain_.load(std::memory_order_relaxed);
    case kBalance:
      return balance_.load(std::memory_order_relaxed);
    case kLevel:
      return static_cast<float>(level_.load(std::memory_order_relaxed));
    default:
      return CAudioEffect::GetParameterValueById(id);
  }
}

// Clamps whatever the last argument says, and ignores an id that has no range.
void CVolume::SetParameterValueById(LONG id, float value, BOOL sync, BOOL) {
  float lo = 0.0f, hi = 0.0f, def = 0.0f;
  if (!GetParameterRangeById(id, &lo, &hi, &def)) return;
  // Below the minimum (minus infinity for the logarithm of 0 included) the
  // minimum, above the maximum the maximum.
  if (!(value >= lo)) value = lo;
  if (value > hi) value = hi;
  switch (id) {
    case kLeftGain:
      leftGain_.store(value, std::memory_order_relaxed);
      break;
    case kRightGain:
      rightGain_.store(value, std::memory_order_relaxed);
      break;
    case kBalance:
      balance_.store(value, std::memory_order_relaxed);
      break;
    case kLevel:
      // The level is stored as a whole number, with the fraction cut off.
      level_.store(static_cast<LONG>(value), std::memory_order_relaxed);
      break;
    default:
      CAudioEffect::SetParameterValueById(id, value, 0, 1);
      break;
  }
  if (id >= kLeftGain && id <= kLevel) {
    state_.ClearFlag(EFFECT_DEFAULT);
    state_.SetFlag(EFFECT_CHANGED);
  }
  if (sync) Synchronise(id);
}

void CVolume::SetParameterValue(LONG position, float value, BOOL sync, BOOL clamp) {
  if (position >= kLeftGain && position <= kLevel) {
    SetParameterValueById(position, value, sync, clamp);
    return;
  }
  // Stored without sync first; Synchronise works on ids, so the position is translated for it.
  CAudioEffect::SetParameterValue(position, value, 0, clamp);
  if (sync) Synchronise(GetParameterId(position));
}

void CVolume::BalanceAndLevelFromDb() {
  const double l = GainOfDb(GetParameterValueById(kLeftDb));
  const double r = GainOfDb(GetParameterValueById(kRightDb));
  const double m = std::max(l, r);
  // The louder side sets the level and the balance tells how far the other lies below it: gains 1
  // and 0.5 give balance -0.5 and level 65535. The divisor stays above zero because a power of ten
  // does.
  SetParameterValueById(kBalance, static_cast<float>((r - l) / m), 0, 1);
  SetParameterValueById(kLevel, static_cast<float>(m * 65535.0), 0, 1);
}

// The form just set is not rewritten from the others. A gain of 4 stays 4, although its 12.04 dB
// is stored as 12, and balance and level follow from that 12.
void CVolume::Synchronise(LONG id) {
  switch (id) {
    case kLeftDb:
      SetParameterValueById(kLeftGain, static_cast<float>(GainOfDb(GetParameterValueById(kLeftDb))), 0, 1);
      BalanceAndLevelFromDb();
      break;
    case kRightDb:
      SetParameterValueById(kRightGain, static_cast<float>(GainOfDb(GetParameterValueById(kRightDb))), 0, 1);
      BalanceAndLevelFromDb();
      break;
    case kLeftGain:
      SetParameterValueById(kLeftDb, static_cast<float>(DbOfGain(GetParameterValueById(kLeftGain))), 0, 1);
      BalanceAndLevelFromDb();
      break;
    case kRightGain:
      SetParameterValueById(kRightDb, static_cast<float>(DbOfGain(GetParameterValueById(kRightGain))), 0, 1);
      BalanceAndLevelFromDb();
      break;
    case kBalance:
    case kLevel: {
      const double b = GetParameterValueById(kBalance);
      const double base = GetParameterValueById(kLevel) / 65535.0;
      // Reverses BalanceAndLevelFromDb: balance -0.5 at level 65535 leaves the left at 1 and
      // halves the right.
      const double left = b > 0.0 ? base * (1.0 - b) : base;
      const double right = b < 0.0 ? base * (1.0 + b) : base;
      SetParameterValueById(kLeftDb, static_cast<float>(DbOfGain(left)), 0, 1);
      SetParameterValueById(kRightDb, static_cast<float>(DbOfGain(right)), 0, 1);
      // Gains are taken from the stored dB values, after clamping, so the two agree. Balance 1 at
      // level 65535 puts the left at -50 dB and its gain at 0.00316, not 0.
      SetParameterValueById(kLeftGain, static_cast<float>(GainOfDb(GetParameterValueById(kLeftDb))), 0, 1);
      SetParameterValueById(kRightGain, static_cast<float>(GainOfDb(GetParameterValueById(kRightDb))), 0, 1);
      break;
    }
    default:
      break;
  }
}
