/*
 * Plays an object at another speed or pitch by choosing a resample mode, preparing one buffer for
 * it and interpolating linearly over pulled source frames. The mode comes from the object's rate
 * factor and pitch; preparation then sizes the buffer and rewinds the state, and a fixed-ratio run
 * carries its phase and two frames on to the next. The bytes behind the state hold either input
 * audio or a stretch record, and the mode noted in the state tells which. A run without a prepared
 * buffer fails.
 */
#include "trelvo/AudioEffects/ObjectResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "trelvo/app/ViewTips.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/TimeStretchObjects.h"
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

bool IsStretchMode(LONG mode) { return mode != RESAMPLE_OFF && mode != RESAMPLE_FIXED_RATIO; }

BYTE* InputArea(ObjectPlayState* state) { return static_cast<BYTE*>(state->ops_ResamplerBuffer) + kHeaderBytes; }

// The stretch modes keep the object's stretch record behind the state.
constexpr LONG kStretchBytes = static_cast<LONG>((sizeof(trelvo::dsp::ObjectResampleState) + 15) & ~size_t{15});

// Gives the record only when the buffer has room for it, was prepared for a stretch mode and
// carries the tag. In the fixed-ratio mode the same bytes are audio input, which must not be taken
// for a record.
trelvo::dsp::ObjectResampleState* StretchRecord(ObjectPlayState* state) {
  auto* s = state && state->ops_ResamplerBuffer && state->ops_ResamplerBytes >= kHeaderBytes + kStretchBytes
                ? static_cast<ObjectResamplerState*>(state->ops_ResamplerBuffer)
                : nullptr;
  if (!s || !IsStretchMode(s->ors_Mode)) return nullptr;
  auto* record = reinterpret_cast<trelvo::dsp::ObjectResampleState*>(InputArea(state));
  return record->tag == trelvo::dsp::kObjectStretchTag ? record : nullptr;
}

// Input frames of `frames` outputs from phase `fraction` with `step`.
LONGLONG InputFrames(LONGLONG fraction, LONG frames, LONG step) {
  // The sum is 64-bit because frames times step can pass 32 bits. From phase 32768, 4 outputs at
  // step 98304 (factor 1.5) reach 425984, which is 6 whole input frames with a phase of 32768 left
  // over.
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
  // Written as a negated comparison so that NaN lands here too, along with factors too small for
  // one step unit. The cap below stands for a factor just under 2048.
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
  // stretch modes keep their record instead.
  const bool stretch = IsStretchMode(state->ops_ResampleMode);
  // A stretcher made before goes on (rewound) in a stretch mode.
  trelvo::dsp::ObjectResampleState kept{};
  bool keep = false;
  if (trelvo::dsp::ObjectResampleState* old = StretchRecord(state)) {
    if (stretch) {
      // Copied out because the buffer may be freed and replaced below; from here on a failing exit
      // has to destroy the copy's stretcher.
      kept = *old;
      keep = true;
    } else {
      // Must happen while the state still names a stretch mode: once the new mode is written
      // below, the record can no longer be found and its stretcher would leak.
      trelvo::dsp::DestroyObjectStretcher(old);
    }
  }
  // 65535 is the largest phase a run can start with, so the room suffices for whatever is carried
  // over. For 1024 frames at factor 1.5 that is 1536 input frames, plus 2, times 8 bytes: 12304.
  const LONGLONG need = stretch ? kStretchBytes : (InputFrames(65535, frames, ResampleStep(factor)) + 2) * 8;
  if (need > 0x7FFF0000 - kHeaderBytes) {
    if (keep) trelvo::dsp::DestroyObjectStretcher(&kept);
    return 0;
  }
  const LONG bytes = kHeaderBytes + static_cast<LONG>(need);
  if (!state->ops_ResamplerBuffer || state->ops_ResamplerBytes < bytes) {
    if (state->ops_ResamplerBuffer) MyGlobalFree(state->ops_ResamplerBuffer, state->ops_ResamplerBytes, kResamplerMemType);
    state->ops_ResamplerBuffer = MyGlobalAlloc(bytes, kResamplerMemType, 0);
    state->ops_ResamplerBytes = state->ops_ResamplerBuffer ? bytes : 0;
    if (!state->ops_ResamplerBuffer) {
      if (keep) trelvo::dsp::DestroyObjectStretcher(&kept);
      return 0;
    }
  }
  auto* s = static_cast<ObjectResamplerState*>(state->ops_ResamplerBuffer);
  ResetState(s);
  s->ors_Format = FRAMES_INT16;
  s->ors_InputBytes = state->ops_ResamplerBytes - kHeaderBytes;
  s->ors_Mode = state->ops_ResampleMode;
  if (stretch) {
    auto* record = new (InputArea(state)) trelvo::dsp::ObjectResampleState();
    if (keep) *record = kept;
    trelvo::dsp::ResetObjectStretchInput(record);
    // No room for audio: a fixed-ratio run that needs input then fails instead of overwriting the
    // record.
    s->ors_InputBytes = 0;
  }
  return 1;
}

trelvo::dsp::ObjectResampleState* GetObjectStretchState(ObjectPlayState* state) { return StretchRecord(state); }

void ReleaseObjectStretcher(ObjectPlayState* state) {
  if (trelvo::dsp::ObjectResampleState* record = StretchRecord(state)) trelvo::dsp::DestroyObjectStretcher(record);
}

double SourceRateFactor(const ProjektInfo* project, const ProjektInfo* source) {
  if (!project || !source || project->pi_Rate <= 0 || source->pi_Rate <= 0 || project->pi_Rate == source->pi_Rate)
    return 1.0;
  // A 48000 Hz source in a 44100 Hz project gives about 1.088, the source frames read for each
  // output frame.
  return static_cast<double>(source->pi_Rate) / project->pi_Rate;
}

namespace {
// A factor that is no speed at all (from a damaged file) counts as none.
bool IsSpeed(double f) { return f > 0.0 && std::isfinite(f) && f < 1e6; }
// An unusable rate factor falls back to the source's part, so the stretch comes out as 1.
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
  // Twelve semitones up with a source factor of 1.088 gives 2 * 1.088 = 2.176; the clamp above
  // keeps the pitch part within 1/16 to 16.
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
    // The limit applies to the stretch, not to the whole rate: with a source factor of 2, a rate
    // of 0.6 is a stretch of 0.3, which is raised to 0.5, and the rate becomes 1.0.
    if (stretch < 0.5) {
      stretch = 0.5;
      rate = stretch * natural;
    }
    pitch = std::clamp(pitch, -12.0, 12.0);
  }
  object->ple_RateFactor = static_cast<float>(rate);
  object->ple_Pitch = static_cast<float>(pitch);
  // A reference into the state: when no branch below assigns it, the object keeps its earlier
  // mode. Later assignments win, so for a plain object a stretch replaces the engine chosen for
  // its pitch.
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
    // Comes before the rate is read for the preparation, since it may raise the object's rate
    // factor to the 0.5 stretch limit.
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
      // The sum may leave the allowed range; the call below clamps it, so 10 plus 5 semitones ends
      // at 12.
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
  // Checked before the pull, so a run too long for the buffer neither reads source frames nor
  // moves the phase.
  if (inputs * frameBytes > s->ors_InputBytes) return 0;
  BYTE* input = InputArea(state);
  // A slow factor can need no input at all: 2 frames at step 16384 from phase 0 stay within the
  // carried pair.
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
      // The phase moves before the output is made, and each whole 65536 takes in one frame. After
      // a reset at factor 1, the first output is therefore the zeroed previous frame, and the
      // second is the first input frame.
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
