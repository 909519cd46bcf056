// The fixed-ratio resampler of an object: its state lives at the start of
// the object's resampler buffer (class 25), followed by the input frames of
// one run. A run pulls exactly the input frames it needs through the
// object's source reader and interpolates linearly with a 16.16 step, the
// phase and the last two input frames carried from run to run.
#pragma once

#include "host/base/Types.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"

struct ListHeader;
struct ObjectPlayState;
struct PlayListEntry;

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
};

constexpr LONG kResamplerMemType = 25;

// The state, or null while the object has no resampler buffer.
ObjectResamplerState* GetObjectResampler(ObjectPlayState* state);
// Allocates the buffer (or keeps one that is large enough for `frames`
// output frames at `factor`) and resets the state. 1, or 0 without memory.
int PrepareObjectResampler(ObjectPlayState* state, LONG frames, double factor);
// The resample mode from the object's rate factor: fixed-ratio when it is
// not within 1.0 +- 0.00001, else off (other modes are kept).
void UpdateObjectResampleMode(PlayListEntry* object);
// Writes `frames` output frames of `format` at `out`, reading through
// `callback` with `record` (its buffer, byte count and format are set for
// each pull). 1, or 0 when the input failed or the buffer is too small.
int RunObjectResampler(ObjectPlayState* state, EffectPull* record, EffectPullCallback callback, void* out,
                       LONG frames, LONG format, double factor);
// The 16.16 step of a factor (never below 1).
LONG ResampleStep(double factor);

// The time-stretch engine (every resample mode other than 0 and 1): the
// input, pulled in order through `callback`, is cut into windowed grains of
// kStretchGrain frames laid half over each other, taken `factor` x half a
// grain apart, so the object lasts 1/factor as long at its own pitch. In
// mode RESAMPLE_STRETCH_BEATS a grain starts where a "Beat" entry of the
// input lies (the entries of the last pull: PlayListEntry positions in
// frames from the start of that pull, in `beats`). The state lives in the
// object's resampler buffer and goes on from run to run; PrepareObjectResampler
// makes it for these modes. 1, 0 when the input failed or there is no state.
constexpr LONG kStretchGrain = 2048;
int RunTimeStretch(ObjectPlayState* state, EffectPull* record, EffectPullCallback callback, void* out, LONG frames,
                   LONG format, double factor, const ListHeader* beats);
