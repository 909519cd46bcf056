// The parametric equalizer dialog on the four EQ bands of an object, a mixer
// track or the mixer master: gain, frequency and Q of each band as a box and
// a knob, the band functions of EQ1 and EQ4, the summed response graph,
// three quick setups, presets (*.peq, section "Para-EQ"), Bypass, Reset,
// Play / Stop and the In and Out level meters with their Reset. Every change is written into the target and its band filters
// are designed at once, so playback hears it; the opener keeps a copy and
// puts it back when the dialog is not ended with OK.
#pragma once

#include <string>

#include "host/base/Types.h"
#include "host/user/Window.h"

struct PlayListEntry;
struct ProjektInfo;
struct EqBand;
struct MixerChannel;
struct TrackEffectBlock;

enum : int {
  IDD_PARA_EQ = 153,
  IDC_PEQ_EQ1_PEAK = 770,
  IDC_PEQ_EQ1_LOW_SHELF = 771,
  IDC_PEQ_EQ1_HIGH_PASS = 775,
  IDC_PEQ_EQ4_PEAK = 772,
  IDC_PEQ_EQ4_HIGH_SHELF = 773,
  IDC_PEQ_EQ4_LOW_PASS = 774,
  IDC_PEQ_BYPASS = 310,
  IDC_PEQ_RESET = 308,
  IDC_PEQ_PLAY = 189,
  IDC_PEQ_PRESETS = 502,
  IDC_PEQ_SAVE = 191,
  IDC_PEQ_LOAD = 190,
  IDC_PEQ_DELETE = 194,
  IDC_PEQ_SETUP1 = 265,
  IDC_PEQ_SETUP2 = 266,
  IDC_PEQ_SETUP3 = 267,
  IDC_PEQ_GRAPH = 768,
  IDC_PEQ_COPY = 302,
  IDC_PEQ_VOLUME = 1010,
  IDC_PEQ_VOLUME_FADER = 767,
  IDC_PEQ_METERS = 835,  // the place of the two level meters
  IDC_PEQ_IN_CAPTION = 802,
  IDC_PEQ_OUT_CAPTION = 803,
  IDC_PEQ_METER_RESET = 236,
};

struct LevelMeterState;
// The open dialog's In and Out meters (their places and peak holds), fed
// from what the equalizer stages hand over while it is open.
extern LevelMeterState g_ParaEqInMeter;
extern LevelMeterState g_ParaEqOutMeter;

// The preset file of four bands (record order) and the output volume:
// "Freq_n", "Q_n", "Level_n", "Function_n" for n = 1..4, then "Volume".
bool WriteParaEqPreset(const char* path, const EqBand* bands, LONG volume);
// Missing keys read as the defaults (100, 1000, 10000, 5000 Hz, Q 1, 0 dB,
// function 0, volume 0).
void ReadParaEqPresetValues(const char* path, EqBand* bands, LONG* volume);

// The controls of one band column, in screen order EQ1, EQ2, EQ3, EQ4
// (bands 0, 1, 3 and 2 of the record array).
struct ParaEqColumn {
  int band;
  int gainBox, gainKnob, freqBox, freqKnob, qBox, qKnob;
  int caption;  // the band's label
  const char* label;
};
extern const ParaEqColumn kParaEqColumns[4];

// Value mappings of the knobs. The frequency knob's top depends on the
// project's rate (half of it is the highest frequency).
LONG ParaEqFrequencyKnobTop(LONG rate);
double ParaEqFrequencyFromKnob(LONG position);
LONG ParaEqKnobFromFrequency(double frequency);
double ParaEqQFromKnob(LONG position);
LONG ParaEqKnobFromQ(double q);
double ParaEqGainFromKnob(LONG position);
LONG ParaEqKnobFromGain(double gain);
// A typed text held to a quantity's limits ("" and text that is no number
// read as 0 first): frequency 1 .. rate / 2, Q 0.1 .. 10, gain -20 .. 20.
double ParaEqLimitFrequency(const char* text, LONG rate);
double ParaEqLimitQ(const char* text);
double ParaEqLimitGain(const char* text);

// The dialog on the object's bands (edited in place): IDOK or IDCANCEL.
INT_PTR RunParaEqOnObject(HWND owner, ProjektInfo* project, PlayListEntry* object);
// The mixer's openers: the master channel's equalizer, or a track's (with a
// second, linked track block or null; `track` numbers the caption). The
// bands are put back on Cancel.
INT_PTR RunParaEqOnMaster(HWND owner, ProjektInfo* project, MixerChannel* master);
INT_PTR RunParaEqOnTrack(HWND owner, ProjektInfo* project, TrackEffectBlock* block, TrackEffectBlock* second,
                         LONG track);
