// The fade curve family of objects and the crossfades between neighbours.
//
// One family of shapes serves every fade: with k = shape / 100 (-100 to 100)
// and p the progress towards full level, the cosine family gives
// (k / 2)(1 - cos(pi p)) + (1 - k) p and the parabolic family p + k p (1 - p);
// shape 0 is linear in both. The curves are evaluated in single precision
// with pi = 3.1415925, as the mix engine evaluates them.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// The single-precision value of pi the curves use.
constexpr float kFadePi = 3.1415925f;

// The gain `offset` samples into a rising fade of `length` samples (0 < offset < length).
float RisingFadeGain(LONG shape, bool cosine, LONG offset, LONG length);
// The gain `into` samples into a falling fade of `length` samples.
float FallingFadeGain(LONG shape, bool cosine, LONG into, LONG length);

// The object's level at `offset` from its start through its effective
// fade-in (0 before the start, 1 behind the fade) and through its effective
// fade-out (1 before it, 0 from the effective end on).
long double FadeInGain(const PlayListEntry* object, LONG offset);
long double FadeOutGain(const PlayListEntry* object, LONG offset);

// Forms the crossfade of the object with its predecessor: the predecessor
// reaches at least to the end of the object's fade-in (as far as its source
// allows, looped objects excepted) and its fade-out takes the object's
// fade-in length when the whole change is possible.
void BuildCrossfade(PlayListEntry* object);

// Fade-in length = effective fade-in.
void AdoptFadeIn(PlayListEntry* object);
// Fade-out length, end and source end follow the effective fade-out and end.
void AdoptFadeOut(PlayListEntry* object);
// Asymmetric crossfade: the predecessor keeps its own (effective) end and fade-out.
void MakeAsymmetric(PlayListEntry* object);

// The crossfade toggles of the object menu, for every selected object that
// starts where `object` starts.
void ToggleCrossfadeAsymmetric(ProjektInfo* project, PlayListEntry* object);
void ToggleCrossfadeActive(ProjektInfo* project, PlayListEntry* object);

// Draw one object's fade in a track display with the pen selected into `dc`:
// a one-pixel polyline from the fade's start (silent at the bottom row) to
// its end (full level at the top row), through the same curve as the gains,
// one point per pixel column and clipped to the track's rows. `display` is
// the track's display record (its visible samples and its pixel box).
void DrawFadeInCurve(ProjektInfo* project, SampleInfo* track, HDC dc, const PlayListEntry* object,
                     const DisplayInfo* display);
void DrawFadeOutCurve(ProjektInfo* project, SampleInfo* track, HDC dc, const PlayListEntry* object,
                      const DisplayInfo* display);
