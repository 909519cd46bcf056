// The gain laws of the engine's processing cycle (the cycle itself is
// AudioEngine::RunPart and AudioEngine::MixOneBlock).
#pragma once

#include <cstdint>

// Adds `source` times a gain into `destination`. When `current` differs
// from `target`, is not negative and the ramp is longer than 0, the first
// min(rampLength, frames) frames ramp linearly (the gain steps before each
// frame, so the last ramp frame is at the target); a negative current gain
// (a reset) jumps. `current` ends at the target; `peak` is raised to the
// largest source sample mixed. A target of 0 or less adds nothing past the
// ramp; exactly 1.0 adds without multiplying.
void AddWithRamp(float* destination, const float* source, int32_t frames, float target, float& current,
                 int32_t rampLength, float& peak);
// The same law applied in place (the output stage's master gain).
void ScaleWithRamp(float* samples, int32_t frames, float target, float& current, int32_t rampLength);
