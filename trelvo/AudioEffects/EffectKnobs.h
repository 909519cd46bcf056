// The linear rule of the rack's two knobs: a knob position 0..240 spans a
// parameter's range, min at 0 and max at 240.
#pragma once

#include <cmath>

#include "trelvo/AudioEffects/AudioEffect.h"

namespace fxknob {

constexpr float kKnobMax = 240.0f;

// Sets the parameter to the value of the knob position (with a coefficient
// update) and keeps the position in `kept`; false when the parameter has no
// range.
inline bool SetLinear(CAudioEffect* effect, LONG parameter, float position, float* kept) {
  float lo, hi, def;
  if (!effect->GetParameterRangeById(parameter, &lo, &hi, &def)) return false;
  if (kept) *kept = position;
  effect->SetParameterValueById(parameter, lo + (hi - lo) * (position - 0.0f) / (kKnobMax - 0.0f), 1, 0);
  return true;
}

// The knob position of the parameter's value, truncated; 0 without a range.
inline float GetLinear(CAudioEffect* effect, LONG parameter) {
  float lo, hi, def;
  if (!effect->GetParameterRangeById(parameter, &lo, &hi, &def) || !(hi > lo)) return 0.0f;
  return std::trunc((effect->GetParameterValueById(parameter) - lo) * kKnobMax / (hi - lo));
}

}  // namespace fxknob
