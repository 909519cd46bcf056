// The real-time denoiser editor's presets: the noise reduction's *.nrd
// files (section "Denoising", "%ld" values) over a denoiser context. Save
// writes "PrecisionRT" just before "Precision" (the same code); Load reads
// "PrecisionRT" and then "Precision" into the same field, so "Precision"
// decides (a code without framing loads as "Normal"). "MixVex50" is the
// mix depth "mix" in dB; a key "Mix" (an older layout) loads 40.
#pragma once

#include "host/base/Types.h"

class TDspEngineContext;

// The rows and strength the editor keeps beside the context.
struct DenoiserPresetRows {
  SHORT Presaudio = 3, Presnoise = 3, StrengthFine = 0, Strength = 4, Stren = 2;
};

bool SaveDenoiserPreset(TDspEngineContext* context, const DenoiserPresetRows& rows, const char* path);
// False (nothing changed) when the file does not exist. A changed FFT size
// reaches the playing kernel at its next buffer.
bool LoadDenoiserPreset(TDspEngineContext* context, DenoiserPresetRows* rows, const char* path);
