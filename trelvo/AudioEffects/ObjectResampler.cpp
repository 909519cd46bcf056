#include "trelvo/AudioEffects/ObjectResampler.h"

#include <cmath>
#include <cstring>

#include "trelvo/engine/SampleKernels.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

constexpr LONG kHeaderBytes = static_cast<LONG>((sizeof(ObjectResamplerState) + 15) & ~size_t{15});

BYTE* InputArea(ObjectPlayState* state) { return static_cast<BYTE*>(state->ops_ResamplerBuffer) + kHeaderBytes; }

// Input frames of `frames` outputs from phase `fraction` with `step`.
LONGLONG InputFrames(LONGLONG fraction, LONG frames, LONG step) {
  return (fraction + static_cast<LONGLONG>(frames) * step) >> 16;
}

void ResetState(ObjectResamplerState* s) {
  s->ors_Position = 0;
  s->ors_SourceFrame = -1;
  s->ors_Fraction = 0;
  s->ors_Previous[0] = s->ors_Previous[1] = 0.0f;
  s->ors_Current[0] = s->ors_Current[1] = 0.0f;
  s->ors_Started = 0;
}

}  // namespace

LONG ResampleStep(double factor) {
  double step = std::trunc(std::fabs(factor) * 65536.0);
  if (!(step >= 1.0)) return 1;
  return step > 0x7FFFFFF ? 0x7FFFFFF : static_cast<LONG>(step);
}

ObjectResamplerState* GetObjectResampler(ObjectPlayState* state) {
  if (!state || !state->ops_ResamplerBuffer || state->ops_ResamplerBytes < kHeaderBytes) return nullptr;
  return static_cast<ObjectResamplerState*>(state->ops_ResamplerBuffer);
}

int PrepareObjectResampler(ObjectPlayState* state, LONG frames, double factor) {
  if (!state || frames < 1) return 0;
  // Room for one run of float frames, with two frames to spare.
  const LONGLONG need = (InputFrames(65535, frames, ResampleStep(factor)) + 2) * 8;
  if (need > 0x7FFF0000 - kHeaderBytes) return 0;
  const LONG bytes = kHeaderBytes + static_cast<LONG>(need);
  if (!state->ops_ResamplerBuffer || state->ops_ResamplerBytes < bytes) {
    if (state->ops_ResamplerBuffer) MyGlobalFree(state->ops_ResamplerBuffer, state->ops_ResamplerBytes, kResamplerMemType);
    state->ops_ResamplerBuffer = MyGlobalAlloc(bytes, kResamplerMemType, 0);
    state->ops_ResamplerBytes = state->ops_ResamplerBuffer ? bytes : 0;
    if (!state->ops_ResamplerBuffer) return 0;
  }
  auto* s = static_cast<ObjectResamplerState*>(state->ops_ResamplerBuffer);
  ResetState(s);
  s->ors_Format = FRAMES_INT16;
  s->ors_InputBytes = state->ops_ResamplerBytes - kHeaderBytes;
  return 1;
}

void UpdateObjectResampleMode(PlayListEntry* object) {
  if (!object) return;
  LONG& mode = object->ple_PlayState.ops_ResampleMode;
  if (mode > RESAMPLE_FIXED_RATIO) return;
  const double f = object->ple_RateFactor;
  mode = (f < 0.99999 || f > 1.00001) ? RESAMPLE_FIXED_RATIO : RESAMPLE_OFF;
}

int RunObjectResampler(ObjectPlayState* state, EffectPull* record, EffectPullCallback callback, void* out,
                       LONG frames, LONG format, double factor) {
  ObjectResamplerState* s = GetObjectResampler(state);
  const LONG frameBytes = FrameBytes(format);
  if (!s || !record || !callback || !out || frames < 1 || frameBytes == 0) return 0;
  if (s->ors_Format != format) {
    // Another frame format: the carried frames are meaningless.
    s->ors_Fraction = 0;
    s->ors_Previous[0] = s->ors_Previous[1] = s->ors_Current[0] = s->ors_Current[1] = 0.0f;
    s->ors_Format = format;
  }
  const LONG step = ResampleStep(factor);
  const LONGLONG inputs = InputFrames(s->ors_Fraction, frames, step);
  if (inputs * frameBytes > s->ors_InputBytes) return 0;
  BYTE* input = InputArea(state);
  if (inputs > 0) {
    record->ep_Buffer = input;
    record->ep_Bytes = static_cast<LONG>(inputs * frameBytes);
    record->ep_Format = format;
    if (callback(record) <= 0) return 0;
  }
  if (format == FRAMES_INT16) {
    LinearResampler r{};
    r.lr_In = input;
    r.lr_Out = out;
    r.lr_Fraction = static_cast<LONG>(s->ors_Fraction);
    for (int c = 0; c < 2; ++c) {
      r.lr_Previous[c] = static_cast<LONG>(s->ors_Previous[c]);
      r.lr_Current[c] = static_cast<LONG>(s->ors_Current[c]);
    }
    ResampleLinear16Stereo(&r, frames * 2, step);
    s->ors_Fraction = r.lr_Fraction;
    for (int c = 0; c < 2; ++c) {
      s->ors_Previous[c] = static_cast<float>(r.lr_Previous[c]);
      s->ors_Current[c] = static_cast<float>(r.lr_Current[c]);
    }
  } else {
    const float* in = reinterpret_cast<const float*>(input);
    float* o = static_cast<float*>(out);
    LONGLONG fraction = s->ors_Fraction;
    float p0 = s->ors_Previous[0], p1 = s->ors_Previous[1], c0 = s->ors_Current[0], c1 = s->ors_Current[1];
    for (LONG f = 0; f < frames; ++f) {
      fraction += step;
      while (fraction > 65535) {
        fraction -= 65536;
        p0 = c0;
        p1 = c1;
        c0 = in[0];
        c1 = in[1];
        in += 2;
      }
      const float t = static_cast<float>(fraction) * (1.0f / 65536.0f);
      o[0] = p0 + t * (c0 - p0);
      o[1] = p1 + t * (c1 - p1);
      o += 2;
    }
    s->ors_Fraction = fraction;
    s->ors_Previous[0] = p0;
    s->ors_Previous[1] = p1;
    s->ors_Current[0] = c0;
    s->ors_Current[1] = c1;
  }
  s->ors_Started = 1;
  return 1;
}
