/*
 * Resamples a stereo stream by pulling as many input frames as a block of output needs and
 * interpolating linearly between the last two frames read. The fraction and those two frames
 * survive from block to block, so a block boundary leaves no jump. A reset at each play start
 * clears them, and the first output then rises from silence.
 */
#include "trelvo/AudioEffects/ResampleEffect.h"

#include <algorithm>
#include <cmath>

#include "trelvo/engine/SampleKernels.h"
#include "trelvo/store/Memory.h"

namespace {
// The input buffer of a block.
constexpr LONG kInputMemType = 12;
}  // namespace

CResampleEff::CResampleEff() : CAudioEffect(USER_OFF, EFFECT_CAN_ASYNCH | EFFECT_IS_STEREO | EFFECT_HIDDEN) {
  DefineParameter(0, "resample factor", 0.0f, 2.0f, 1.0f);
  ResetEffect();
}

CResampleEff::~CResampleEff() {
  if (input_) MyGlobalFree(input_, inputBytes_, kInputMemType);
}

void CResampleEff::OnReset() {
  fraction_ = 0;
  previous_[0] = previous_[1] = current_[0] = current_[1] = 0.0f;
}

int CResampleEff::OnLocalPlayStart() {
  OnReset();
  return EFFECT_OK;
}

int CResampleEff::OnGlobalPlayStart() {
  OnReset();
  return EFFECT_OK;
}

// Grows the input buffer without keeping its contents. After a failed allocation the size is 0, so
// the next call tries again.
bool CResampleEff::Reserve(LONG bytes) {
  if (bytes <= inputBytes_) return true;
  if (input_) MyGlobalFree(input_, inputBytes_, kInputMemType);
  input_ = static_cast<BYTE*>(MyGlobalAlloc(bytes, kInputMemType, 0));
  inputBytes_ = input_ ? bytes : 0;
  return input_ != nullptr;
}

// Counts the frames the interpolation loop will consume, from the same fraction and the same
// truncated step, so the two must change together. With factor 0.75 the step is 49152; three
// frames from fraction 0 give 147456 >> 16 = 2 inputs, and 16384 is carried over.
LONG CResampleEff::InputFramesFor(LONG frames, double factor) const {
  const LONG step = static_cast<LONG>(std::trunc(factor * 65536.0));
  return static_cast<LONG>((fraction_ + static_cast<LONGLONG>(frames) * step) >> 16);
}

int CResampleEff::FillAudioBuffer(void* samples, DWORD bytes) {
  if (!samples || bytes == 0) return EFFECT_NULL_ARGUMENT;
  LONG channels = 0;
  GetFormatProperty(PROPERTY_CHANNELS, &channels);
  if (channels != 2) return EFFECT_NOT_POSSIBLE;
  const LONG format = internalFormat_;
  const LONG frameBytes = FrameBytes(format);
  const double factor = CheckBypass(1) ? 1.0 : GetParameterValue(0);
  const LONG frames = static_cast<LONG>(bytes / static_cast<DWORD>(frameBytes));
  const LONG step = static_cast<LONG>(std::trunc(factor * 65536.0));
  // Factors under 1/65536 truncate to step 0 and pass through as well.
  if ((factor >= 0.99999 && factor <= 1.00001) || frames < 1 || step < 1) return PullSourceBlock(samples, bytes);
  const LONG inputs = InputFramesFor(frames, factor);
  // Room for the largest block at once: twice the speed and more.
  if (!Reserve(std::max<LONG>((inputs + 2) * frameBytes, (2 * frames + 4) * frameBytes))) return EFFECT_NOT_READY;
  // At slow speeds a block may need no input; it then goes on between the two frames held. A
  // failed pull returns before the fraction has moved.
  if (inputs > 0) {
    const int r = PullSourceBlock(input_, static_cast<DWORD>(inputs * frameBytes));
    if (r != EFFECT_OK) return r;
  }
  if (format == FORMAT_INT16_STEREO) {
    LinearResampler r{};
    r.lr_In = input_;
    r.lr_Out = samples;
    r.lr_Fraction = static_cast<LONG>(fraction_);
    for (int c = 0; c < 2; ++c) {
      r.lr_Previous[c] = static_cast<LONG>(previous_[c]);
      r.lr_Current[c] = static_cast<LONG>(current_[c]);
    }
    ResampleLinear16Stereo(&r, frames * 2, step);
    fraction_ = r.lr_Fraction;
    for (int c = 0; c < 2; ++c) {
      previous_[c] = static_cast<float>(r.lr_Previous[c]);
      current_[c] = static_cast<float>(r.lr_Current[c]);
    }
    return EFFECT_OK;
  }
  const float* in = reinterpret_cast<const float*>(input_);
  float* out = static_cast<float*>(samples);
  for (LONG f = 0; f < frames; ++f) {
    fraction_ += step;
    while (fraction_ > 65535) {
      fraction_ -= 65536;
      previous_[0] = current_[0];
      previous_[1] = current_[1];
      current_[0] = in[0];
      current_[1] = in[1];
      in += 2;
    }
    const float t = static_cast<float>(fraction_) * (1.0f / 65536.0f);
    out[0] = previous_[0] + t * (current_[0] - previous_[0]);
    out[1] = previous_[1] + t * (current_[1] - previous_[1]);
    out += 2;
  }
  return EFFECT_OK;
}
