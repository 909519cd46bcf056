// What the effect framework's tests share: a gain effect with a kernel, a
// source that delivers a ramp of float stereo frames and counts its pulls,
// and blocks to compare.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "trelvo/AudioEffects/RealtimeEffects.h"

namespace fxtest {

// A plain effect whose kernel multiplies its samples (16-bit or float, by
// its internal format) by a gain (parameter 0 "gain", 0..4, its default the
// given gain); it counts its kernel runs, play hooks and coefficient updates.
class GainEffect : public CAudioEffect {
 public:
  explicit GainEffect(float gain = 2.0f, WORD caps = EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH, LONG type = 500, WORD user = 0)
      : CAudioEffect(user, caps), type_(type) {
    DefineParameter(0, "gain", 0.0f, 4.0f, gain);
  }
  LONG GetEffectType() override { return type_; }
  int CalcEffect(void* samples, DWORD bytes) override {
    ++calcs;
    if (honourBypass && CheckBypass(0)) return 0;
    const float g = GetParameterValue(0);
    if (GetInternalFormat() & 1) {
      auto* f = static_cast<float*>(samples);
      for (DWORD i = 0; i < bytes / 4; ++i) f[i] *= g;
    } else {
      auto* s = static_cast<SHORT*>(samples);
      for (DWORD i = 0; i < bytes / 2; ++i) s[i] = static_cast<SHORT>(s[i] * g);
    }
    return 0;
  }
  int UpdateCoefficients(LONG which) override {
    ++updates;
    lastUpdate = which;
    return 1;
  }
  int OnGlobalPlayStart() override {
    ++globalStarts;
    return globalStartResult;
  }
  int OnLocalPlayStart() override {
    ++localStarts;
    return 0;
  }
  int OnLocalPlayStop() override {
    ++localStops;
    return 0;
  }
  bool honourBypass = false;  // a bypassed kernel leaves the block as it is
  int calcs = 0, globalStarts = 0, localStarts = 0, localStops = 0, updates = 0;
  LONG lastUpdate = 0;
  int globalStartResult = 0;

 private:
  LONG type_;
};

// A source of float stereo frames whose sample i (counting over both
// channels from the source position 0) is i + 1.
struct RampSource {
  EffectPull pull{};  // the head of the record the effect hands back
  RampSource* self = this;
  LONGLONG next = 0;  // the next sample index it delivers
  int calls = 0;
  int answer = 1;     // what the callback answers (> 0 delivers)
  static int Fill(EffectPull* request) {
    auto* s = reinterpret_cast<RampSource*>(request);
    ++s->calls;
    if (s->answer <= 0) return s->answer;
    auto* f = static_cast<float*>(request->ep_Buffer);
    for (LONG i = 0; i < request->ep_Bytes / 4; ++i) f[i] = static_cast<float>(++s->next);
    return 1;
  }
};
static_assert(offsetof(RampSource, pull) == 0);

// The expected ramp samples [first, first + count) (values first + 1 ...).
inline std::vector<float> Ramp(LONGLONG first, size_t count) {
  std::vector<float> v(count);
  for (size_t i = 0; i < count; ++i) v[i] = static_cast<float>(first + static_cast<LONGLONG>(i) + 1);
  return v;
}

}  // namespace fxtest
