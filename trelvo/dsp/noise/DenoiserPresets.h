// The real-time denoiser editor's presets: the noise reduction's *.nrd
// files (section "Denoising", "%ld" values) over a denoiser context. Save
// writes "PrecisionRT" just before "Precision" (the same code); Load reads
// "PrecisionRT" and then "Precision" into the same field, so "Precision"
// decides (a code without framing loads as "Normal"). "MixVex50" is the
// mix depth "mix" in dB; a key "Mix" (an older layout) loads 40. The
// strength the keys give becomes the denoiser's "ampfaktor".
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

// The FFT size (2048, 4096 or 8192) and precision code (one without a
// framing as "Normal") the playing kernel takes at its next buffer; set
// under the context lock.
void SetDenoiserFrame(TDspEngineContext* context, LONG fftSize, LONG precision);
// The built-in row of a noise type (0-6) and audio material (0-4) into a
// denoiser: its rows and strength ("ampfaktor"), FFT size, precision,
// smoothing and mix depth. False (nothing changes) for a pair outside the table.
bool ApplyDenoiserPresetRow(TDspEngineContext* context, DenoiserPresetRows* rows, LONG presnoise, LONG presaudio);
