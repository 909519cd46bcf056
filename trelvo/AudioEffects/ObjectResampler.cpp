#include "trelvo/AudioEffects/ObjectResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/app/ViewTips.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/ObjectRender.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr LONG kHeaderBytes = static_cast<LONG>((sizeof(ObjectResamplerState) + 15) & ~size_t{15});

// The time-stretch engine's state behind the resampler state: the input
// FIFO (float stereo frames; frame 0 is input frame ss_Base, frames before
// the object's first input frame are silence), the output that waits for
// the next grain, and the input positions of the "Beat" entries still ahead.
constexpr LONG kHalfGrain = kStretchGrain / 2;
constexpr double kLongestHop = 4.0 * kHalfGrain;  // factors are limited to 0.25 .. 4
// A grain may start this many frames from its place where its start
// matches the continuation of the grain before best (its waveform then
// joins without a phase jump).
constexpr LONG kSeekFrames = 256;
constexpr LONG kFifoFrames = kStretchGrain + static_cast<LONG>(kLongestHop) + kStretchGrain + 2 * kSeekFrames;
constexpr int kBeatsKept = 16;
struct StretchState {
  LONGLONG ss_Base;      // input frame of FIFO frame 0
  LONGLONG ss_Pulled;    // input frames pulled so far
  double ss_Centre;      // input frame of the next grain's centre
  LONG ss_Filled;        // frames in the FIFO
  LONG ss_Ready;         // finished output frames at the start of ss_Output
  LONG ss_Grains;        // grains made
  LONG ss_BeatCount;
  LONGLONG ss_Natural;   // input frame that continues the last grain (its start + half a grain)
  LONG ss_OnBeat;        // the next grain is centred on a beat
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
  t->ss_Natural = 0;
  t->ss_OnBeat = 0;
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
  s->ors_Mode = state->ops_ResampleMode;
  if (stretch) {
    if (StretchState* t = StretchOf(state)) ResetStretch(t);
    s->ors_InputBytes = 0;
  }
  return 1;
}

double SourceRateFactor(const ProjektInfo* project, const ProjektInfo* source) {
  if (!project || !source || project->pi_Rate <= 0 || source->pi_Rate <= 0 || project->pi_Rate == source->pi_Rate)
    return 1.0;
  return static_cast<double>(source->pi_Rate) / project->pi_Rate;
}

namespace {
// A factor that is no speed at all (from a damaged file) counts as none.
bool IsSpeed(double f) { return f > 0.0 && std::isfinite(f) && f < 1e6; }
double RateOf(const PlayListEntry* o) { return IsSpeed(o->ple_RateFactor) ? o->ple_RateFactor : ObjectSourceRateFactor(o); }
}  // namespace

double ObjectSourceRateFactor(const PlayListEntry* object) {
  return object && IsSpeed(object->ple_SourceRateFactor) ? object->ple_SourceRateFactor : 1.0;
}

double ObjectStretch(const PlayListEntry* object) {
  return object ? RateOf(object) / ObjectSourceRateFactor(object) : 1.0;
}

double ObjectPitchRatio(const PlayListEntry* object) {
  if (!object) return 1.0;
  const double pitch = std::isfinite(object->ple_Pitch) ? std::clamp(static_cast<double>(object->ple_Pitch), -48.0, 48.0) : 0.0;
  return std::exp2(pitch / 12.0) * ObjectSourceRateFactor(object);
}

void UpdateObjectResampleMode(PlayListEntry* object) {
  if (!object) return;
  CEffectLock lock;
  ObjectPlayState& state = object->ple_PlayState;
  const bool plain = (object->ple_Flags2 & OF2_PLAIN_RESAMPLING) != 0;
  const double natural = ObjectSourceRateFactor(object);
  double rate = RateOf(object);
  double stretch = rate / natural;
  double pitch = std::isfinite(object->ple_Pitch) ? object->ple_Pitch : 0.0;
  if (!plain) {
    if (stretch < 0.5) {
      stretch = 0.5;
      rate = stretch * natural;
    }
    pitch = std::clamp(pitch, -12.0, 12.0);
  }
  object->ple_RateFactor = static_cast<float>(rate);
  object->ple_Pitch = static_cast<float>(pitch);
  LONG& mode = state.ops_ResampleMode;
  if (!g_ObjectResampling) mode = RESAMPLE_OFF;
  const LONG engine = (object->ple_Flags2 & OF2_BEAT_MARKERS) ? RESAMPLE_STRETCH_BEATS : RESAMPLE_STRETCH;
  if (!IsNeutralPitch(pitch)) mode = engine;
  if (!IsNeutralFactor(stretch))
    mode = plain ? RESAMPLE_FIXED_RATIO : engine;
  else if (IsNeutralPitch(pitch) && !IsNeutralFactor(natural) && g_ObjectResampling)
    // Only the source's rate: resampled at the rate factor, at its own pitch.
    mode = RESAMPLE_FIXED_RATIO;
  state.ops_ResampleValue1 = static_cast<float>(pitch);
  state.ops_ResampleValue2 = static_cast<float>(rate);
}

namespace {
template <typename Step>
void ForEachPlayingObject(ProjektInfo* project, Step step) {
  if (!project || project->pi_Type != PROJECT_VIP) return;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_SI && o->ple_PI) step(o);
}
}  // namespace

void PrepareProjectResamplers(ProjektInfo* project) {
  const LONG frames = GetPlayBlockFrames();
  ForEachPlayingObject(project, [frames](PlayListEntry* o) {
    UpdateObjectResampleMode(o);
    ObjectPlayState& state = o->ple_PlayState;
    if (state.ops_ResampleMode == RESAMPLE_OFF) return;
    // Set up at its start; without memory the render tries again.
    PrepareObjectResampler(&state, frames, RateOf(o));
  });
}

void ReleaseProjectResamplers(ProjektInfo* project) {
  ForEachPlayingObject(project, [](PlayListEntry* o) { ResetObjectResampler(&o->ple_PlayState); });
}

LONG ResetProjectResamplers(ProjektInfo* project) {
  ForEachPlayingObject(project, [](PlayListEntry* o) { ResetObjectResampler(&o->ple_PlayState); });
  return project ? project->pi_Mode : 0;
}

void ShiftSelectedObjectsPitch(ProjektInfo* project, double semitones) {
  if (!project || project->pi_Type != PROJECT_VIP) return;
  PlayListEntry* first = nullptr;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (!(o->ple_Flags & OF_SELECTED) || (o->ple_Flags2 & OF2_PLAIN_RESAMPLING)) continue;
      o->ple_Pitch = static_cast<float>(o->ple_Pitch + semitones);
      UpdateObjectResampleMode(o);
      MarkTrackChanged(project, t);
      if (!first) first = o;
    }
  // The first changed object's pitch in the project's tip window, when open.
  if (first) ShowObjectTip(project, first, OTK_PITCH);
  RedrawChangedTracks(project);
}

bool IsNeutralPitch(double pitch) { return pitch > -0.00001 && pitch < 0.00001; }
bool IsNeutralFactor(double factor) { return factor > 0.999999 && factor < 1.00001; }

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

// Where in -kSeekFrames .. kSeekFrames from `first` the grain's first half
// is most like the input that continues the last grain (normalized
// correlation of the channel sums, every second frame); 0 on ties.
LONG BestSeek(const StretchState* t, LONGLONG first, LONGLONG natural) {
  const float* a = t->ss_Fifo + 2 * static_cast<size_t>(natural - t->ss_Base);
  double best = 0.0;
  LONG bestSeek = 0;
  for (LONG k = 0; k <= 2 * kSeekFrames; ++k) {
    // 0, 1, -1, 2, -2 ...: the nearest of equal matches wins.
    const LONG seek = (k & 1) ? (k + 1) / 2 : -(k / 2);
    if (first + seek < t->ss_Base) continue;
    const float* b = t->ss_Fifo + 2 * static_cast<size_t>(first + seek - t->ss_Base);
    double ab = 0.0, bb = 0.0;
    for (LONG i = 0; i < kHalfGrain; i += 2) {
      const double x = a[2 * i] + a[2 * i + 1], y = b[2 * i] + b[2 * i + 1];
      ab += x * y;
      bb += y * y;
    }
    const double c = bb > 1e-12 ? ab / std::sqrt(bb) : 0.0;
    if (c > best + 1e-9) {
      best = c;
      bestSeek = seek;
    }
  }
  return bestSeek;
}

// Adds the next grain (centred on ss_Centre, or moved a little to join the
// last one) to the waiting output; the first half of the output is then
// finished.
bool MakeGrain(StretchState* t, EffectPull* record, EffectPullCallback callback, LONG format, double factor,
               const ListHeader* beats, bool byBeats) {
  LONGLONG first = static_cast<LONGLONG>(std::llround(t->ss_Centre)) - kHalfGrain;
  // Speed 1 continues the last grain as it is; a grain on a beat stays there.
  const bool seek = t->ss_Grains > 0 && !t->ss_OnBeat && std::fabs(factor - 1.0) > 1e-5;
  const LONGLONG end = std::max(first + (seek ? kSeekFrames : 0), t->ss_Natural) + kStretchGrain;
  const LONGLONG have = t->ss_Base + t->ss_Filled;
  if (end > have && !PullStretchInput(t, record, callback, format, static_cast<LONG>(end - have), beats)) return false;
  if (seek) first += BestSeek(t, first, t->ss_Natural);
  t->ss_Natural = first + kHalfGrain;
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
  t->ss_OnBeat = 0;
  if (byBeats) {
    for (LONG i = 0; i < t->ss_BeatCount; ++i)
      if (t->ss_Beats[i] > t->ss_Centre && t->ss_Beats[i] <= next) {
        next = static_cast<double>(t->ss_Beats[i]);
        t->ss_OnBeat = 1;
        break;
      }
    LONG kept = 0;
    for (LONG i = 0; i < t->ss_BeatCount; ++i)
      if (t->ss_Beats[i] > next) t->ss_Beats[kept++] = t->ss_Beats[i];
    t->ss_BeatCount = kept;
  }
  t->ss_Centre = next;
  // Input before the next grain (and before what continues this one) is
  // not needed any more.
  const LONGLONG keep = std::min(static_cast<LONGLONG>(std::llround(next)) - kHalfGrain - kSeekFrames, t->ss_Natural);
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

namespace {

// The engine's next finished frame (float stereo), making grains as needed.
bool NextStretchFrame(StretchState* t, EffectPull* record, EffectPullCallback callback, LONG format, double factor,
                      const ListHeader* beats, bool byBeats, float* frame) {
  while (t->ss_Ready == 0)
    if (!MakeGrain(t, record, callback, format, factor, beats, byBeats)) return false;
  const float* from = t->ss_Output + 2 * static_cast<size_t>(kHalfGrain - t->ss_Ready);
  frame[0] = from[0];
  frame[1] = from[1];
  if (--t->ss_Ready == 0) {
    std::memmove(t->ss_Output, t->ss_Output + 2 * kHalfGrain, sizeof(float) * 2 * kHalfGrain);
    std::memset(t->ss_Output + 2 * kHalfGrain, 0, sizeof(float) * 2 * kHalfGrain);
  }
  return true;
}

}  // namespace

int RunTimeStretch(ObjectPlayState* state, EffectPull* record, EffectPullCallback callback, void* out, LONG frames,
                   LONG format, double factor, const ListHeader* beats, double pitchRatio) {
  ObjectResamplerState* s = GetObjectResampler(state);
  StretchState* t = StretchOf(state);
  const LONG frameBytes = FrameBytes(format);
  if (!s || !t || !record || !callback || !out || frames < 1 || frameBytes == 0) return 0;
  const bool byBeats = state->ops_ResampleMode == RESAMPLE_STRETCH_BEATS;
  if (!(pitchRatio > 0.0) || !std::isfinite(pitchRatio)) pitchRatio = 1.0;
  const bool pitched = !IsNeutralFactor(pitchRatio);
  if (pitched) factor /= pitchRatio;
  factor = std::clamp(std::fabs(factor), 0.25, 4.0);
  if (pitched) {
    // The engine's output read at the pitch ratio, interpolated linearly
    // with a 16.16 step; phase and frames go on from run to run.
    const LONG step = ResampleStep(pitchRatio);
    LONGLONG fraction = s->ors_Fraction;
    float* p = s->ors_Previous;
    float* c = s->ors_Current;
    for (LONG f = 0; f < frames; ++f) {
      fraction += step;
      while (fraction > 65535) {
        fraction -= 65536;
        p[0] = c[0];
        p[1] = c[1];
        if (!NextStretchFrame(t, record, callback, format, factor, beats, byBeats, c)) return 0;
      }
      const float w = static_cast<float>(fraction) * (1.0f / 65536.0f);
      const float l = p[0] + w * (c[0] - p[0]), r = p[1] + w * (c[1] - p[1]);
      if (format == FRAMES_FLOAT) {
        float* o = static_cast<float*>(out) + 2 * static_cast<size_t>(f);
        o[0] = l;
        o[1] = r;
      } else {
        SHORT* o = static_cast<SHORT*>(out) + 2 * static_cast<size_t>(f);
        o[0] = static_cast<SHORT>(std::clamp<long>(std::lrint(l * 32768.0f), -32768, 32767));
        o[1] = static_cast<SHORT>(std::clamp<long>(std::lrint(r * 32768.0f), -32768, 32767));
      }
    }
    s->ors_Fraction = fraction;
    s->ors_Format = format;
    s->ors_Started = 1;
    return 1;
  }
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
