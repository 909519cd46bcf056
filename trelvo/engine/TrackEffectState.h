// Equalizer and dynamics records shared by tracks, mixer channels and objects.
#pragma once

#include "host/base/Types.h"

// One equalizer band (four per track, per mixer channel and per object).
struct EqBand {
  float eb_Gain;       // dB; 0 = inactive unless the type is 4 or 5
  float eb_Frequency;  // Hz
  float eb_Width;
  LONG eb_Type;        // 0 peak, 1 low shelf, 2 high shelf, 4 and 5 second-order filters
};

// Coefficients and history of one band.
struct EqFilterState {
  DWORD efs_Values[15];
};

// A dynamics processor's settings and state (29 words).
struct DynamicsBlock {
  DWORD db_Words[29];
};

// Sets n bands to gain 0, width 1.0, type 0 and 100 Hz, 1000 Hz, 10000 Hz
// and (only when n >= 4) 5000 Hz. Returns n.
int InitEqBands(EqBand* bands, int n);

// The program-wide defaults that every new object copies into its dynamics
// block. Zero until the mixer's defaults are set up.
extern DynamicsBlock g_ObjectDynamicsDefaults;
