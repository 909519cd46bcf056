// Sample-rate conversion of whole channels by rational polyphase filtering
// with a windowed-sinc low-pass filter (the ratio as L/M from the two
// integer rates), or by linear interpolation for the fast quality.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace trelvo::dsp {

int64_t Gcd64(int64_t a, int64_t b);
int64_t Lcm64(int64_t a, int64_t b);

// The prototype low-pass of `length` taps at the cut-off `fc` (a fraction
// of the up-sampled rate): sinc times the window 0.5 - 0.46 cos, scaled so
// that the taps add up to 0.9999.
std::vector<float> DesignResamplerFilter(int length, double fc);

// Reads `count` frames (interleaved when there are several channels) from
// `first` into `out`; frames outside the source read as silence.
using FrameReader = std::function<void(int64_t first, int64_t count, float* out)>;
// Takes `count` converted frames for output frames from `first`.
using FrameWriter = std::function<void(int64_t first, int64_t count, const float* in)>;

struct RateConversion {
  int inputRate = 0;
  int outputRate = 0;
  int tapsPerPhase = 64;  // 0: linear interpolation
  int channels = 1;       // interleaved in the reader's and writer's frames
};

// The up and down factors of the conversion; false when the rates are not
// positive or their least common multiple does not fit in 31 bits.
bool RationalFactors(int inputRate, int outputRate, int64_t* up, int64_t* down);

// Converts `inputFrames` frames into trunc(inputFrames x ratio) frames, in
// blocks; `keepGoing` is asked between blocks (false stops: what was
// written stays). The output is aligned with the input (no filter delay).
// False when the rates cannot be converted or the conversion was stopped.
bool ConvertChannel(const RateConversion& c, int64_t inputFrames, const FrameReader& read, const FrameWriter& write,
                    const std::function<bool()>& keepGoing);

}  // namespace trelvo::dsp
