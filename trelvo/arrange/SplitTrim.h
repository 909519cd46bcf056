// Splitting and trimming objects of virtual projects, with the automatic
// fades that the "Auto Crossfade active" option of a project adds at cuts.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// An automatic fade preset. Entry 0 is the crossfade preset (profile section
// "CrossFade"); entries 1 and 2 serve the fade-in and fade-out variant of
// the paste and delete edits.
struct AutoFadePreset {
  LONG afp_FadeInMs;   // "CrossFadeTime"
  LONG afp_FadeOutMs;  // "CrossFadeOutTime"
  SHORT afp_FadeInShape;
  SHORT afp_FadeOutShape;
  BYTE afp_FadeInCosine;   // bit 0
  BYTE afp_FadeOutCosine;  // bit 0
  BYTE afp_Asymmetric;     // bit 0
  float afp_InRatio;
  float afp_OutRatio;
  LONG afp_OffsetMs;              // "CrossFadeOffset"
  char afp_InCurveFile[30];       // "CrossFadeInCurveFile", kept and written back
  char afp_OutCurveFile[30];      // "CrossFadeOutCurveFile"
};
constexpr int kAutoFadePresetCount = 3;
extern AutoFadePreset g_AutoFadePresets[kAutoFadePresetCount];
// The built-in values: 35 ms fades, linear, no shares, symmetric.
void SetAutoFadePresetDefaults();
// Entry 0 from the profile section "CrossFade" ("CrossFadeTime",
// "CrossFadeOutTime", "CrossFadeLinLogIn", "CrossFadeLinLogOut",
// "CrossFadeInFlags", "CrossFadeOutFlags", "CrossFadeFlags", "InRatio",
// "OutRatio", "CrossFadeOffset", "CrossFadeInCurveFile",
// "CrossFadeOutCurveFile"); null for the program's profile.
void ReadCrossfadePresets(const char* profile = nullptr);
// Writes back the values of entry 0 that changed since they were read.
void WriteCrossfadePresets(const char* profile = nullptr);
// A preset length in samples of the project's rate.
LONG AutoFadeSamples(const ProjektInfo* project, LONG milliseconds);

// SplitObject flags.
enum : DWORD {
  SPLIT_SHORTEN_ONLY = 0x1,
  SPLIT_MOVE_START_ONLY = 0x2,
};

// Cuts the object at p (start < p < end). Inside the overlap with the next
// object it is only shortened, inside the fade-in overlap with the previous
// one only its start moves; otherwise it becomes a left and a right part.
// `autoFades` allows the project's automatic crossfades. Returns the right
// part (the object itself when only its start moved), null when it was only
// shortened or the pool is empty (then nothing changed).
PlayListEntry* SplitObject(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, LONG p, int autoFades,
                           DWORD flags);
// The Split Objects command over [from, to] (a cursor when they are equal).
void SplitObjectsAtRange(ProjektInfo* project, LONG from, LONG to, int undo);
// Splits every object of the track that spans the position, without fades.
void SplitObjectsAtPosition(ProjektInfo* project, SampleInfo* track, LONG position);
// Cuts every selected object that covers [from, to] down to it.
void TrimSelectedObjects(SampleInfo* track, LONG from, LONG to);
// The Trim Objects command.
void TrimObjects(ProjektInfo* project);

// Automatic fades of `length` samples from a preset (0 to 2); nothing when the
// project's "Auto Crossfade active" option is off.
void AutoFadeIn(ProjektInfo* project, PlayListEntry* object, LONG length, int preset);
void AutoFadeOut(ProjektInfo* project, PlayListEntry* object, LONG length, int preset);
// Automatic fades for the objects of the track that start and end at the
// position; `variant` takes presets 1 and 2 instead of 0.
void ApplyAutoCrossfadeAt(ProjektInfo* project, SampleInfo* track, LONG position, int variant);
// ApplyAutoCrossfadeAt on the tracks of the project's range.
void ApplyAutoCrossfadesOnRangeTracks(ProjektInfo* project, LONG position, int variant);
