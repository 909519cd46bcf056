#include "trelvo/AudioEffects/ObjectResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/engine/SampleKernels.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

constexpr LONG kHeaderBytes = static_cast<LONG>((sizeof(ObjectResamplerState) + 15) & ~size_t{15});

// The time-stretch engine's state behind the resampler state: the input
// FIFO (float stereo frames; frame 0 is input frame ss_Base, frames before
// the object's first input frame are silence), the output that waits for
// the next grain, and the input positions of the "Beat" entries still ahead.
constexpr LONG kHalfGrain = kStretchGrain / 2;
constexpr double kLongestHop = 4.0 * kHalfGrain;  // factors are limited to 0.25 .. 4
constexpr LONG kFifoFrames = kStretchGrain + static_cast<LONG>(kLongestHop) + kStretchGrain;
constexpr int kBeatsKept = 16;
struct StretchState {
  LONGLONG ss_Base;      // input frame of FIFO frame 0
  LONGLONG ss_Pulled;    // input frames pulled so far
  double ss_Centre;      // input frame of the next grain's centre
  LONG ss_Filled;        // frames in the FIFO
  LONG ss_Ready;         // finished output frames at the start of ss_Output
  LONG ss_Grains;        // grains made
  LONG ss_BeatCount;
  LONGLONG ss_Beats[kBeatsKept];
  float ss_Window[kStretchGrain];
  float ss_Fifo[2 * kFifoFrames];
  float ss_Output[2 * kStretchGrain];
};
constexpr LONG kStretchBytes = static_cast<LONG>((sizeof(StretchState) + 15) & ~size_t{15});

bool IsStretchMode(LONG mode) { return mode != RESAMPLE_OFF && mode != RESAMPLE_FIXED_RATIO; }

StretchState* StretchOf(ObjectPlayState* state) {
  if (!state || !state->ops_ResamplerBuffer || state->ops_ResamplerBytes < kHeaderBytes + kStretchBytes) return nullptr;
  return reinterpret_cast<StretchState*>(static_cast<BYTE*>(state->ops_ResamplerBuffer) + kHeaderBytes);
}

void ResetStretch(StretchState* t) {
  t->ss_Base = -kHalfGrain;
  t->ss_Pulled = 0;
  t->ss_Centre = 0.0;
  // Silence in front of the first input frame: the first grain is centred on it.
  t->ss_Filled = kHalfGrain;
  t->ss_Ready = 0;
  t->ss_Grains = 0;
  t->ss_BeatCount = 0;
  std::memset(t->ss_Fifo, 0, sizeof t->ss_Fifo);
  std::memset(t->ss_Output, 0, sizeof t->ss_Output);
  // A periodic Hann window: two of them half a grain apart add up to one.
  for (LONG i = 0; i < kStretchGrain; ++i)
    t->ss_Window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / kStretchGrain));
}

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
  // Room for one run of float frames, with two frames to spare; the
  // time-stretch engine keeps its own state instead.
  const bool stretch = IsStretchMode(state->ops_ResampleMode);
  const LONGLONG need = stretch ? kStretchBytes : (InputFrames(65535, frames, ResampleStep(factor)) + 2) * 8;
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
  if (stretch) {
    if (StretchState* t = StretchOf(state)) ResetStretch(t);
    s->ors_InputBytes = 0;
  }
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

namespace {

// Pulls `count` more input frames into the FIFO (as floats) and notes the
// "Beat" entries of the pull; false when the input failed.
bool PullStretchInput(StretchState* t, EffectPull* record, EffectPullCallback callback, LONG format, LONG count,
                      const ListHeader* beats) {
  if (count <= 0) return true;
  float* to = t->ss_Fifo + 2 * static_cast<size_t>(t->ss_Filled);
  // The FIFO's free end takes the raw frames first (16-bit frames are half
  // the size), then they are widened in place from the end.
  record->ep_Buffer = to;
  record->ep_Bytes = count * FrameBytes(format);
  record->ep_Format = format;
  if (callback(record) <= 0) return false;
  if (format == FRAMES_INT16) {
    const SHORT* in = reinterpret_cast<const SHORT*>(to);
    for (LONG i = 2 * count - 1; i >= 0; --i) to[i] = in[i] * (1.0f / 32768.0f);
  }
  if (beats) {
    for (auto* b = FirstEntry<PlayListEntry>(const_cast<ListHeader*>(beats)); b; b = NextEntry(b)) {
      if (b->ple_StartZeit < 0 || b->ple_StartZeit >= count) continue;
      if (t->ss_BeatCount < kBeatsKept) t->ss_Beats[t->ss_BeatCount++] = t->ss_Pulled + b->ple_StartZeit;
    }
  }
  t->ss_Filled += count;
  t->ss_Pulled += count;
  return true;
}

// Adds the next grain (centred on ss_Centre) to the waiting output; the
// first half of the output is then finished.
bool MakeGrain(StretchState* t, EffectPull* record, EffectPullCallback callback, LONG format, double factor,
               const ListHeader* beats, bool byBeats) {
  const LONGLONG first = static_cast<LONGLONG>(std::llround(t->ss_Centre)) - kHalfGrain;
  const LONGLONG end = first + kStretchGrain;
  const LONGLONG have = t->ss_Base + t->ss_Filled;
  if (end > have && !PullStretchInput(t, record, callback, format, static_cast<LONG>(end - have), beats)) return false;
  const float* in = t->ss_Fifo + 2 * static_cast<size_t>(first - t->ss_Base);
  for (LONG i = 0; i < kStretchGrain; ++i) {
    const float w = t->ss_Window[i];
    t->ss_Output[2 * i] += in[2 * i] * w;
    t->ss_Output[2 * i + 1] += in[2 * i + 1] * w;
  }
  // The grain before the first input frame only lays the ground.
  t->ss_Ready = t->ss_Grains++ > 0 ? kHalfGrain : 0;
  if (t->ss_Ready == 0) {
    std::memmove(t->ss_Output, t->ss_Output + 2 * kHalfGrain, sizeof(float) * 2 * kHalfGrain);
    std::memset(t->ss_Output + 2 * kHalfGrain, 0, sizeof(float) * 2 * kHalfGrain);
  }
  // The next centre; in the beat mode a beat within the hop takes its place.
  double next = t->ss_Centre + factor * kHalfGrain;
  if (byBeats) {
    for (LONG i = 0; i < t->ss_BeatCount; ++i)
      if (t->ss_Beats[i] > t->ss_Centre && t->ss_Beats[i] <= next) {
        next = static_cast<double>(t->ss_Beats[i]);
        break;
      }
    LONG kept = 0;
    for (LONG i = 0; i < t->ss_BeatCount; ++i)
      if (t->ss_Beats[i] > next) t->ss_Beats[kept++] = t->ss_Beats[i];
    t->ss_BeatCount = kept;
  }
  t->ss_Centre = next;
  // Input before the next grain is not needed any more.
  const LONGLONG keep = static_cast<LONGLONG>(std::llround(next)) - kHalfGrain;
  const LONG drop = static_cast<LONG>(std::clamp<LONGLONG>(keep - t->ss_Base, 0, t->ss_Filled));
  if (drop > 0) {
    std::memmove(t->ss_Fifo, t->ss_Fifo + 2 * static_cast<size_t>(drop),
                 sizeof(float) * 2 * static_cast<size_t>(t->ss_Filled - drop));
    t->ss_Filled -= drop;
    t->ss_Base += drop;
  }
  return true;
}

}  // namespace

int RunTimeStretch(ObjectPlayState* state, EffectPull* record, EffectPullCallback callback, void* out, LONG frames,
                   LONG format, double factor, const ListHeader* beats) {
  ObjectResamplerState* s = GetObjectResampler(state);
  StretchState* t = StretchOf(state);
  const LONG frameBytes = FrameBytes(format);
  if (!s || !t || !record || !callback || !out || frames < 1 || frameBytes == 0) return 0;
  factor = std::clamp(std::fabs(factor), 0.25, 4.0);
  const bool byBeats = state->ops_ResampleMode == RESAMPLE_STRETCH_BEATS;
  LONG done = 0;
  while (done < frames) {
    if (t->ss_Ready == 0) {
      if (!MakeGrain(t, record, callback, format, factor, beats, byBeats)) return 0;
      continue;
    }
    const LONG n = std::min(frames - done, t->ss_Ready);
    const float* from = t->ss_Output + 2 * static_cast<size_t>(kHalfGrain - t->ss_Ready);
    if (format == FRAMES_FLOAT) {
      std::memcpy(static_cast<float*>(out) + 2 * static_cast<size_t>(done), from, sizeof(float) * 2 * n);
    } else {
      SHORT* o = static_cast<SHORT*>(out) + 2 * static_cast<size_t>(done);
      for (LONG i = 0; i < 2 * n; ++i)
        o[i] = static_cast<SHORT>(std::clamp<long>(std::lrint(from[i] * 32768.0f), -32768, 32767));
    }
    done += n;
    t->ss_Ready -= n;
    if (t->ss_Ready == 0) {
      // The finished half goes; the other half waits for the next grain.
      std::memmove(t->ss_Output, t->ss_Output + 2 * kHalfGrain, sizeof(float) * 2 * kHalfGrain);
      std::memset(t->ss_Output + 2 * kHalfGrain, 0, sizeof(float) * 2 * kHalfGrain);
    }
  }
  s->ors_Format = format;
  s->ors_Started = 1;
  return 1;
}
