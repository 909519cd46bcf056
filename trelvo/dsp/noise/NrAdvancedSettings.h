// The noise reduction's "Advanced Settings": the FFT filter's settings
// window (template 222) over the noise reduction dialog or the real-time
// denoiser's editor. Every change goes at once into the settings it edits
// (the offline noise reduction's set, or a denoiser context's); the new
// values take effect at the next analysis or processing. Differs from the
// FFT filter's window in its precision codes (Low 3, Normal 4, High 8) and
// in its edit fields, which are stored as typed. Modeless; main thread.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

class TDspEngineContext;
struct ProjektInfo;

// Where the window's settings live.
struct NrAdvancedFields {
  int32_t* Resolution = nullptr;
  int16_t* Analyse_Precision = nullptr;
  int16_t* Analyse_Accuracy = nullptr;
  int16_t* Channels = nullptr;
  int16_t* Anal_Frames = nullptr;
  int16_t* Max_Range = nullptr;
  int16_t* Min_Range = nullptr;
  int16_t* Threshold = nullptr;
  int16_t* Gitter = nullptr;
  int16_t* Number_Figures = nullptr;
  int16_t* Morph_Mode = nullptr;
  int32_t* Filter_Precision = nullptr;
  int32_t* Filter_Precision2 = nullptr;  // the second place the precision goes
  int16_t* resolutionIndex = nullptr;
  SHORT* openFlag = nullptr;             // 1 while the window exists
  // The largest FFT size the processing takes: larger list entries are refused.
  int32_t maxResolution = 8192;
};

// What changed, for the parent: an analysis setting, a drawing setting,
// the precision, the FFT size; 0 when the window closed.
enum : int { NR_SETTINGS_CLOSED = 0, NR_SETTINGS_ANALYSIS = 1, NR_SETTINGS_DRAWING = 2, NR_SETTINGS_PRECISION = 3,
             NR_SETTINGS_RESOLUTION = 4 };
using NrSettingsChanged = void (*)(HWND parent, int what);

// Whether a project is one channel in one record: the window's channel
// buttons then stay grey.
bool IsMonoProject(ProjektInfo* p);

// Opens the window over `parent`; null (and the open flag left 0) when it
// cannot be made. On success the open flag is 1.
HWND OpenNrAdvancedSettings(HWND parent, const NrAdvancedFields& fields, bool mono, NrSettingsChanged changed);

// The offline noise reduction's settings: its own set, the engine's
// precision, the companion's list index and the program-wide open flag.
extern SHORT g_NrAdvancedOpen;
NrAdvancedFields OfflineNrAdvancedFields();
// A real-time denoiser's: the context's graph settings, the precision the
// frame engine runs with, and the context's advanced-settings flag.
// The editor keeps the open flag (`openFlag`).
NrAdvancedFields ContextNrAdvancedFields(TDspEngineContext* context, SHORT* openFlag);

// The precision code of a "Precision" button (363 Low 3, 374 Normal 4,
// 373 High 8); 0 for another id.
LONG NrPrecisionOfButton(int id);
// The stored value of an edit field's text: its leading integer, 0 without digits.
int16_t NrFieldValue(const char* text);
