// The main-frame commands of the mix engine: the internal processing
// resolution (16-bit integer or 32-bit float mixing, kept in bit 0x40 of
// the settings' "Flags") and the copy, paste and reset of the track effect
// settings of a track.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

enum : UINT {
  ID_MIX_RESOLUTION_16BIT = 33258,  // "Internal processing uses 16 bit integer resolution"
  ID_MIX_RESOLUTION_FLOAT = 33259,  // "Internal processing uses 32 bit floating point resolution"
};
// Bit 0x40 of the settings' "Flags": set for 16-bit mixing.
constexpr DWORD kFlagsMix16Bit = 0x40;

// MixResolution from the settings' "Flags" (after they were read).
void ApplyMixResolutionSetting();
// Sets MixResolution (1 or 2; other values are ignored) and the bit in the
// settings together.
void SetMixResolution(LONG resolution);

// Commands 33258 and 33259: playback stops first, then both values are
// set. 1 when the command was one of them.
int OnMixResolutionCommand(UINT id);
// Whether the menu item of the command shows its check mark.
BOOL IsMixResolutionCommandChecked(UINT id);

// Commands 33882 (copy), 33883 (paste) and 33887 (reset) on the track:
// 1 when the command did its work, 0 when not (paste with an empty
// clipboard, no track, another command).
int OnTrackEffectCommand(UINT id, ProjektInfo* project, SampleInfo* track);
