// The fixed-ratio resampler of an object: its state lives at the start of
// the object's resampler buffer (class 25), followed by the input frames of
// one run (or, in the stretch modes, by the object's stretch record). A run pulls exactly the input frames it needs through the
// object's source reader and interpolates linearly with a 16.16 step, the
// phase and the last two input frames carried from run to run.
#pragma once

#include "host/base/Types.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"

struct ListHeader;
struct ObjectPlayState;
struct PlayListEntry;
struct ProjektInfo;

// Resample modes of an object (ops_ResampleMode): off, the fixed-ratio
// resampler, and the two modes of the time-stretch engine (4 cuts its
// grains at the source's "Beat" markers, 8 stretches evenly).
enum : LONG { RESAMPLE_OFF = 0, RESAMPLE_FIXED_RATIO = 1, RESAMPLE_STRETCH_BEATS = 4, RESAMPLE_STRETCH = 8 };

struct ObjectResamplerState {
  LONGLONG ors_Position;     // the object position the next run produces
  LONGLONG ors_SourceFrame;  // the source frame its next input comes from (-1: from the object)
  LONGLONG ors_Fraction;  // 16.16 phase
  float ors_Previous[2];
  float ors_Current[2];
  LONG ors_Started;
  LONG ors_Format;      // FRAMES_INT16 or FRAMES_FLOAT of the last run
  LONG ors_InputBytes;  // room for input behind the record
  LONG ors_Mode;        // the resample mode the buffer was prepared for
};

constexpr LONG kResamplerMemType = 25;

// The state, or null while the object has no resampler buffer.
ObjectResamplerState* GetObjectResampler(ObjectPlayState* state);
// Allocates the buffer (or keeps one that is large enough for `frames`
// output frames at `factor`) and resets the state. 1, or 0 without memory.
int PrepareObjectResampler(ObjectPlayState* state, LONG frames, double factor);
// The rate factor that a source at another sample rate than the project's
// needs (source rate / project rate), 1.0 when the rates are equal or unknown.
double SourceRateFactor(const ProjektInfo* project, const ProjektInfo* source);
// The object's part of its rate factor that comes from its source's rate
// (1.0 when unset or damaged), and the stretch the user chose: the rate
// factor without that part.
double ObjectSourceRateFactor(const PlayListEntry* object);
double ObjectStretch(const PlayListEntry* object);
// The ratio the time-stretch engine's output is resampled at: the pitch
// (2 to the power of semitones / 12) times the source's rate factor, so
// that a source at another rate keeps its own pitch.
double ObjectPitchRatio(const PlayListEntry* object);
// Chooses the object's resample mode from its stretch and pitch, under the
// effect lock: a pitch away from 0 plays through the time-stretch engine
// (RESAMPLE_STRETCH_BEATS with OF2_BEAT_MARKERS, else RESAMPLE_STRETCH),
// and so does a stretch away from 1, unless the object resamples plainly
// (OF2_PLAIN_RESAMPLING: the pitch follows the speed, RESAMPLE_FIXED_RATIO).
// With neither, an object whose source has another rate than the project
// resamples at the rate factor (RESAMPLE_FIXED_RATIO), any other keeps its
// mode. Outside plain resampling the stretch is at least 0.5 and the pitch
// within -12 .. +12, also in the object. With the engine's object
// resampling switched off (g_ObjectResampling) the mode is 0 first, and a
// source at another rate plays without resampling. The state notes the
// pitch and rate factor it chose the mode for. The buffer is not touched:
// the render prepares it again for a new mode.
void UpdateObjectResampleMode(PlayListEntry* object);
// Before playback: every object that plays audio gets its mode chosen and
// its resampler set up for one play block (GetPlayBlockFrames), to start
// at its beginning.
void PrepareProjectResamplers(ProjektInfo* project);
// After playback: every object's resampler buffer is released
// (ResetObjectResampler).
void ReleaseProjectResamplers(ProjektInfo* project);
// When the render starts again (a loop, a change of direction): every
// object's resampler restarts from its next read and its buffer is
// released; the track count.
LONG ResetProjectResamplers(ProjektInfo* project);
// Virtual projects: every selected object that does not resample plainly
// is pitched by `semitones` and its mode chosen again; its track is redrawn.
void ShiftSelectedObjectsPitch(ProjektInfo* project, double semitones);
// Within 0 +- 0.00001 semitones, and a factor within 0.999999 .. 1.00001.
bool IsNeutralPitch(double pitch);
bool IsNeutralFactor(double factor);
// Writes `frames` output frames of `format` at `out`, reading through
// `callback` with `record` (its buffer, byte count and format are set for
// each pull). 1, or 0 when the input failed or the buffer is too small.
int RunObjectResampler(ObjectPlayState* state, EffectPull* record, EffectPullCallback callback, void* out,
                       LONG frames, LONG format, double factor);
// The 16.16 step of a factor (never below 1).
LONG ResampleStep(double factor);

// Every resample mode other than 0 and 1 plays through the object's own
// stretcher (trelvo/dsp/TimeStretchObjects.h); its record lives behind the
// resampler state and keeps the stretcher from one preparation to the next.
namespace trelvo::dsp {
struct ObjectResampleState;
}
trelvo::dsp::ObjectResampleState* GetObjectStretchState(ObjectPlayState* state);
// Releases the object's stretcher and input ring (its record stays).
void ReleaseObjectStretcher(ObjectPlayState* state);
