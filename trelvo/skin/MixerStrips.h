// The channel strips of a project's mixer: one per track, labelled with the
// track's name and showing its fader and panorama. The edits that change the
// track list take the strips down first and build them again afterwards;
// the mixer window draws from them.
#pragma once

#include <cstddef>

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

struct MixerStrip {
  SampleInfo* ms_Track;
  char ms_Label[32];
  LONG ms_Volume;
  LONG ms_Pan;
};

// Copies at most size - 1 characters and always terminates.
void SafeStrCopy(char* buffer, const char* text, size_t size);

void RemoveMixerStrips(ProjektInfo* project);
// One strip per track, in track order.
void BuildMixerStrips(ProjektInfo* project);
// The strips follow the tracks: rebuilt when the track list changed,
// otherwise their labels and values are refreshed.
void UpdateMixer(ProjektInfo* project);
void UpdateStripLabel(ProjektInfo* project, SampleInfo* track);
void UpdateMixerStrip(ProjektInfo* project, SampleInfo* track);

// The strips of a project (0 and null when it has none).
LONG GetMixerStripCount(const ProjektInfo* project);
const MixerStrip* GetMixerStrip(const ProjektInfo* project, LONG index);
