// The parametric equalizer dialog on the four EQ bands of an object: gain,
// frequency and Q of each band as a box and a knob, the band functions of
// EQ1 and EQ4, Bypass, Reset and Play / Stop. Every change is written into
// the object and its band filters are designed at once, so playback hears
// it; the opener keeps a copy and puts it back when the dialog is not
// ended with OK.
#pragma once

#include <string>

#include "host/base/Types.h"
#include "host/user/Window.h"

struct PlayListEntry;
struct ProjektInfo;
struct EqBand;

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
};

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
