// Equalizer and dynamics records shared by tracks, mixer channels and objects.
#pragma once

#include "host/base/Types.h"
#include "trelvo/store/Lists.h"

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

struct EchoSettings {
  float es_DelayMs;
  LONG es_DelayLength;
  LONG es_Level;
  LONG es_Mode;
  LONG es_BufferBytes;
  LONG es_ReadPosition;
  float* es_Buffer;
};

struct ReverbState {
  LONG rs_LineLengths[16];
  float rs_Feedback[12];
  float* rs_Buffer;
  LONG rs_BufferLength;
  float rs_LowPass[16];
  LONG rs_ReadPositions[16];
  LONG rs_Rate;
  float rs_Build1;  // 20.0
  float rs_Build2;  // 1500.0
  float rs_Dry;
  float rs_Width;
  float rs_Damping;  // 0.75
  float rs_AllPass;
};

class FilterGraph;

// The mixer and effect state of a track.
struct TrackEffectBlock {
  DWORD te_Flags;
  float te_Pan;
  LONG te_Value;
  void* te_Sends;
  BYTE te_Order[20];
  EqBand te_Eq[4];
  EqFilterState te_EqFilter[4];
  DynamicsBlock te_Dyn;
  EchoSettings te_Echo;
  BYTE te_Parameters[1340];
  FilterGraph* te_DxPre;
  FilterGraph* te_DxPost;
  ReverbState te_Reverb;
};

class CAudioEffChain;

// The mixer state of the master and of each output device of a project.
struct MixerChannel : ListNode {
  LONG mc_Device;
  DWORD mc_Flags;
  float mc_Volume[2];
  float mc_Pan[2];
  EqBand mc_Eq[4];
  EqFilterState mc_EqFilter[4];
  DynamicsBlock mc_Comp;
  DynamicsBlock mc_Limiter;
  DynamicsBlock mc_BandComp[4];
  DWORD mc_Multiband[15];
  DWORD mc_Dehiss[10];
  DWORD mc_Stereo[18];
  FilterGraph* mc_DxPre;
  FilterGraph* mc_DxPost;
  float mc_FftCurve[1024];
  CAudioEffChain** mc_Chains;
  LONG mc_ChainCount;
  BYTE mc_Meters[2][36 * 48 + 64];
};

// Sets n bands to gain 0, width 1.0, type 0 and 100 Hz, 1000 Hz, 10000 Hz
// and (only when n >= 4) 5000 Hz. Returns n.
int InitEqBands(EqBand* bands, int n);

// The program-wide defaults that every new object copies into its dynamics
// block. Zero until the mixer's defaults are set up.
extern DynamicsBlock g_ObjectDynamicsDefaults;
