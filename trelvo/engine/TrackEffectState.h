// Equalizer, dynamics, echo and reverb records shared by tracks, mixer
// channels and objects, with their defaults and the record-level operations:
// initialise, derive the dynamics run-time values, reset, copy and free.
#pragma once

#include "host/base/Types.h"
#include "trelvo/store/Lists.h"

struct ProjektInfo;
struct SampleInfo;

// One equalizer band (four per track, per mixer channel and per object).
struct EqBand {
  float eb_Gain;       // dB; 0 = inactive unless the type is 4 or 5
  float eb_Frequency;  // Hz
  float eb_Width;      // the band's Q
  LONG eb_Type;        // 0 peak, 1 low shelf, 2 high shelf, 3 peak, 4 low-pass, 5 high-pass
};

// EqBand types.
enum : LONG { EQ_PEAK = 0, EQ_LOW_SHELF = 1, EQ_HIGH_SHELF = 2, EQ_PEAK_ALLPASS = 3, EQ_LOW_PASS = 4, EQ_HIGH_PASS = 5 };

// Coefficients and history of one band (15 words). The coefficients by band
// kind, as the equalizer applies them:
//   peak bands:       c1 e, c2 c, c3 (c + 1)e, c4 m, c5 1 - m
//   shelves:          c1 c, c2 H0
//   second-order:     gain b0, c1 b1, c2 b2, c4 a1, c5 a2 (histories hold w)
struct EqFilterState {
  union {
    struct {
      float efs_Gain;          // input factor
      float efs_Coef[5];       // c1 .. c5
      float efs_InLeft[2];     // x[n-1], x[n-2] (after the input factor)
      float efs_InRight[2];
      float efs_OutLeft[2];    // y[n-1], y[n-2]
      float efs_OutRight[2];
      DWORD efs_Flag;          // 1 in the first band: feed the open equalizer editor's meters
    };
    DWORD efs_Values[15];
  };
};
static_assert(sizeof(EqFilterState) == 60);

// A dynamics processor's settings and state. The first eight fields are
// settings, the rest is derived or run-time state; db_Words gives the raw
// words for code that copies the block as a whole.
struct DynamicsBlock {
  union {
    struct {
      float db_Attack;          // ms
      float db_Release;         // ms
      float db_Threshold;       // dB
      float db_Ratio;
      float db_Gate;            // dB; -100 or less = gate off
      LONG db_CurveKind;        // 0 = no curve table
      LONG db_CurveParam;
      LONG db_Mode;             // 1..7, DYN_*
      float db_AttackSamples;   // derived
      float db_ReleaseSamples;  // derived
      float db_ThresholdLevel;  // derived: 10^(dB/20) x full scale
      float db_GateLevel;       // derived the same way from the gate threshold
      float db_GainBelow;       // gain below the knee
      float db_KneeOut;         // knee output level, relative to full scale
      float db_KneeIn;          // knee input level, relative to full scale
      float db_Slope;           // slope above the knee
      float db_Offset;          // 1 - slope
      float db_Peak;            // running window peak
      float db_PrevPeak;        // previous window peak
      float db_Reserved;
      float db_LastLevel;       // last window level relative to full scale
      float db_Mode5Factor;     // output factor of mode 5
      float db_Gain;            // current gain, 1.0 at reset
      float db_GainStep;        // gain step per sample
      LONG db_WindowLength;     // samples
      LONG db_SamplesLeft;      // samples left in the current window
      SHORT* db_Curve;          // 32768 entries (0x10000 bytes, class 34), owned, or null
      float db_OutputGain;      // dB
      DWORD db_MeterFlags;      // bit 0 dynamics editor's meters, bit 1 distortion editor's
    };
    DWORD db_Words[30];
  };
};

// DynamicsBlock modes.
enum : LONG {
  DYN_COMP_MAX = 1,
  DYN_EXPANDER = 2,
  DYN_LIMITER = 3,
  DYN_GATE = 4,
  DYN_LIMITER_100 = 5,
  DYN_DISTORTION = 6,
  DYN_COMPRESSOR = 7,
};

constexpr LONG kCurveTableEntries = 32768;
constexpr LONG kCurveTableBytes = 0x10000;
constexpr LONG kCurveTableMemType = 34;

struct EchoSettings {
  float es_DelayMs;       // 250.0 by default
  LONG es_DelayLength;    // samples of the interleaved delay line (derived)
  LONG es_Level;          // 0..32767, 32767 = unity
  LONG es_Mode;           // ECHO_*
  LONG es_BufferBytes;    // derived
  LONG es_ReadPosition;   // samples
  void* es_Buffer;        // 16-bit or float samples by the mix resolution, owned (class 33)
};

// EchoSettings modes.
enum : LONG { ECHO_PLAIN = 0, ECHO_FEEDBACK = 1, ECHO_MULTI_TAP = 2, ECHO_DELAY_ONLY = 3, ECHO_REVERB = 4 };

constexpr LONG kEchoMemType = 33;

struct ReverbState {
  LONG rs_LineLengths[16];  // 0-5 left combs, 6-11 right combs, 12-13 left and 14-15 right all-passes
  float rs_Feedback[12];    // comb feedback factors
  float* rs_Buffer;         // the 16 lines one after the other (class 33), owned
  LONG rs_BufferLength;     // floats in the buffer
  float rs_LowPass[16];
  LONG rs_ReadPositions[16];
  LONG rs_Rate;             // the rate the lines were built for
  float rs_Build1;          // room size in ms, 20.0
  float rs_Build2;          // reverb time in ms, 1500.0
  float rs_Dry;
  float rs_Width;
  float rs_Damping;         // 0.75
  float rs_AllPass;
};

class FilterGraph;

// te_Flags bits.
enum : DWORD {
  TE_CREATED = 0x40,
  TE_DX_ACTIVE = 0x800,
  TE_DYNAMICS_ON = 0x200000,
  TE_EQ_BYPASSED = 0x400000,
  TE_ECHO_ON = 0x800000,
  TE_DISTORTION_ON = 0x8000000,
};

constexpr int kTrackOrderBytes = 20;

// The mixer and effect state of a track.
struct TrackEffectBlock {
  DWORD te_Flags;
  float te_Pan;
  LONG te_Value;
  void* te_Sends;  // the send table (trelvo/skin/TrackSettings.h), class 18, or null
  BYTE te_Order[kTrackOrderBytes];  // mix codes, ended by 0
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

// mc_Flags bits used by the engine.
enum : DWORD {
  MC_CREATED_STEREO = 0x81,
  MC_EFFECTS_BYPASS = 0x20,
  MC_DX_ACTIVE = 0x800,
  MC_OUTPUT_BYPASS = 0x10000,
  MC_ENHANCER_ON = 0x80000,
  MC_MULTIBAND_ON = 0x100000,
  MC_EQ_BYPASSED = 0x400000,
  MC_DISTORTION_ON = 0x8000000,
  MC_MONO_FOLD = 0x10000000,
  MC_RECORD_OUTPUT = 0x20000000,
};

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
  DWORD mc_Multiband[15];  // the 5th value is a float
  DWORD mc_Dehiss[10];     // the 8th value is a float
  DWORD mc_Stereo[18];     // floats except the 1st-3rd, 5th-10th and 15th
  FilterGraph* mc_DxPre;
  FilterGraph* mc_DxPost;
  float mc_FftCurve[1024];
  CAudioEffChain** mc_Chains;
  LONG mc_ChainCount;
  BYTE mc_Meters[2][36 * 48 + 64];
};

// A float kept in one of the DWORD value arrays.
float WordAsFloat(DWORD word);
DWORD FloatAsWord(float value);

// Sets n bands to gain 0, width 1.0, type 0 and 100 Hz, 1000 Hz, 10000 Hz
// and (only when n >= 4) 5000 Hz. Returns n.
int InitEqBands(EqBand* bands, int n);
// Clears the histories of n band states (coefficients and flag stay).
void ClearEqFilterStates(EqFilterState* states, int n);

// The compressor defaults {50, 150, -10, 1.0, -100, 0, -20, mode 1} and the
// limiter defaults {2, 6, -0.2, 1.0, -100, 0, -20, mode 3}; both clear the
// rest of the block (the curve table pointer included: the caller frees it).
void SetCompressorDefaults(DynamicsBlock* block);
void SetLimiterDefaults(DynamicsBlock* block);
// Echo defaults: 250.0 ms, mode 1, everything else 0.
void SetEchoDefaults(EchoSettings* echo);

// Derives fields 8-16, 21 and 24 of a block from its settings at the mix
// project's rate (44100 without one) and the full scale of the mix
// resolution, builds its curve table when the curve kind is set, and resets
// the run-time state unless playback is running.
void PrepareDynamicsState(DynamicsBlock* block);
// Running and previous peak 0, samples left = window length, gain 1.0,
// step 0, reserved value -1.0.
void ResetDynamicsRuntime(DynamicsBlock* block);
// The static curve of a derived block: the gain a window of `level`
// (its peak relative to full scale) heads for; 0 when the gate is on and
// `peak` (in sample units) lies below the gate level.
float DynamicsTargetGain(const DynamicsBlock& block, float level, float peak);

// Clears the block, then the defaults: bands, te_Flags 0x400000, compressor
// dynamics, echo, parameter area, reverb building values and te_Order.
void InitTrackEffectBlock(TrackEffectBlock* block);
// Clears the record (its list links stay), then volumes 1.0, pans 90.0, the
// bands, mc_Flags |= 0x400000, compressor and limiter blocks and the
// multiband, dehiss and stereo value defaults.
void InitMixerChannel(MixerChannel* channel);

// After a raw copy of a block: forgets the buffers, tables, graphs and sends
// that the copy shares with its source, and with `rebuild` derives the echo
// and dynamics state afresh.
void RebuildTrackEffectRuntime(ProjektInfo* project, TrackEffectBlock* block, int rebuild);
// Frees what the track's block owns: echo and reverb buffers, curve table,
// plug-in graphs and the send table.
void FreeTrackEffectState(SampleInfo* track);
// Copies the source track's block over the target's and rebuilds its
// run-time state (flag 2). Flag 1 would duplicate the plug-in graphs, flag 4
// copies the send table. The caller frees the target's old state first.
void CopyMixerChannelSettings(ProjektInfo* project, SampleInfo* target, const SampleInfo* source, DWORD flags);

// The program-wide defaults that every new object copies into its dynamics
// block (the compressor defaults once InitMixerDefaults ran).
extern DynamicsBlock g_ObjectDynamicsDefaults;
