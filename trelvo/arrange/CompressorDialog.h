// The dynamics dialog ("Compressor / Expander / Noise Gate / Limiter") on a
// dynamics block: ratio, threshold, attack, release, output gain and gate
// as faders and boxes, the mode list with each mode's start values,
// "Linear", Bypass, Play / Stop and the transfer curve of the mode. Every
// change is written into the live block and its run-time values derived at
// once, so playback hears it; Cancel puts the block's settings back.
#pragma once

#include <string>

#include "host/base/Types.h"
#include "host/user/Window.h"

struct DynamicsBlock;
struct DynamicsSettings;
struct PlayListEntry;
struct ProjektInfo;

enum : int {
  IDD_COMPRESSOR = 169,
  IDC_COMP_RATIO_FADER = 940,
  IDC_COMP_THRESHOLD_FADER = 941,
  IDC_COMP_ATTACK_FADER = 964,
  IDC_COMP_RELEASE_FADER = 943,
  IDC_COMP_GAIN_FADER = 944,
  IDC_COMP_GATE_FADER = 932,
  IDC_COMP_RATIO = 274,
  IDC_COMP_THRESHOLD = 271,
  IDC_COMP_ATTACK = 283,
  IDC_COMP_RELEASE = 286,
  IDC_COMP_GATE = 277,
  IDC_COMP_GAIN = 289,
  IDC_COMP_MODE = 935,
  IDC_COMP_LINEAR = 142,
  IDC_COMP_BYPASS = 301,
  IDC_COMP_PLAY = 189,
  IDC_COMP_GRAPH = 508,
  IDC_COMP_PRESETS = 504,
  IDC_COMP_LOAD = 190,
  IDC_COMP_SAVE = 191,
  IDC_COMP_DELETE = 194,
  IDC_COMP_COPY = 302,
  IDC_COMP_GAIN_LABEL = 722,
  IDC_COMP_PREVIEW = 304,
  IDC_COMP_RESET = 236,
  IDC_COMP_LEVEL_METERS = 2417,
  IDC_COMP_REDUCTION_METER = 1037,
  IDC_COMP_IN_CAPTION = 802,
  IDC_COMP_OUT_CAPTION = 803,
};

// The preset folders last used by Load and Save, the path of the last
// preset from another folder and the list index, kept for the program's
// run and shared by the dynamics dialogs.
struct DynamicsPresetMemory {
  std::string loadFolder, saveFolder, otherPath;
  LONG index = 0;
};
DynamicsPresetMemory& SharedDynamicsPresets();

// Template 169, shared by this dialog and the dynamics effect's editor.
void RegisterDynamicsDialogTemplate();

// Preset files (*.dyn, section "Dynamics"): Type, Threshold, Ratio, Attack,
// Release, Gate, Distortion, DistDB, Gain. Reading: Type 1 CompMax, 2
// Expander, 3 Limiter, 4 and 6 Gate, 5 Limiter100, 7 Compressor (others
// leave the mode); missing keys give -6, 1.0, 20, 100, -100 and 0 dB.
bool WriteDynamicsPreset(const char* path, const DynamicsSettings& settings);
void ReadDynamicsPreset(const char* path, DynamicsSettings* settings);


// Limits of the settings: attack and release 0.1 .. 10000 ms, threshold
// -60 .. 0 dB, gain -20 .. 20 dB, gate -100 .. 0 dB, the ratio's magnitude
// 1 .. 10 (20 for the limiter) with its sign kept.
void ValidateDynamicsSettings(DynamicsSettings* settings);
// The start values of the n-th mode of the list ("Compr. Max",
// "Compressor", "Expander", "Gate", "Limiter 100", "Limiter").
void LoadDynamicsMode(DynamicsSettings* settings, int item);
// The fader mappings.
double DynamicsRatioFromFader(LONG position, LONG type);
LONG DynamicsFaderFromRatio(double ratio, LONG type);
double DynamicsTimeFromFader(LONG position);
LONG DynamicsFaderFromTime(double ms);
// The transfer curve's corner points in a 200 x 200 square at (left, top),
// by the mode of the settings. Returns the number of points (at most 6).
int DynamicsCurvePoints(const DynamicsSettings& settings, LONG left, LONG top, POINT* points);

// The dialog on the block (edit context 2 object, 3 mixer track, 4 mixer
// master); `partner` (or null) is kept a copy of the block, `object` (or
// null) is the object whose dynamics switch Bypass sets. 1 on OK; on
// Cancel the block's settings are as before and 0 is returned.
int EditMixCompressor(HWND owner, ProjektInfo* project, DynamicsBlock* block, DynamicsBlock* partner, LONG context,
                      LONG index, PlayListEntry* object);

// Whether the output gain is editable in an edit context (0 none, 1..5) and
// mode; where it is not, the gain is set to 0.
bool DynamicsOutputGainEditable(LONG context, LONG type);
