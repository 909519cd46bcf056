// The FFT filter's "Advanced Settings": a modeless window over the FFT
// filter dialog that writes FFT size, analysis, framing, dB ranges,
// threshold, grid, curve count and dynamic filter kind straight into the
// engine's settings; the dialog re-analyses or repaints as they need.
#pragma once

#include "host/base/Types.h"

// Opens the window for the dialog; null when it cannot be made. `changed`
// is called with 1 after an analysis setting changed, 2 after a drawing
// setting, 0 when the window closes.
using FftSettingsChanged = void (*)(HWND dialog, int what);
HWND OpenFftAdvancedSettings(HWND dialog, bool mono, FftSettingsChanged changed);
// 1 while the window exists.
extern SHORT g_FftAdvancedOpen;
// Registers the window's template (222), which the noise reduction's
// settings window shares.
void RegisterAdvancedSettingsTemplate();

// The value an edit field of the window keeps (337 "Threshold (dB)", 346
// "max. Range (dB)", 347 "min. Range (dB)"): its text's leading integer,
// held within the field's limits; *clamped tells whether it was held.
int16_t AdvancedFieldValue(int id, const char* text, bool* clamped);
