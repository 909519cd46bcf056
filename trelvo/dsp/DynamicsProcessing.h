// Dynamics and distortion processing: one kernel for the compressor,
// expander, gate and limiter modes and for the distortion. The peak of each
// block, one block ahead of the samples processed, gives a target gain from
// the mode's static curve; the applied gain ramps towards it sample by
// sample at the attack or release speed; a shaping table may bend each
// sample; an output gain follows.
#pragma once

#include "host/base/Types.h"
#include "trelvo/dsp/EffectMeters.h"

struct SampleInfo;
struct ProjektInfo;
struct AudioOutUnit;

// Modes (`Type`).
enum DynamicsMode : SHORT {
  CompMax = 1,
  Expander = 2,
  Limiter = 3,
  Gate = 4,
  Limiter100 = 5,
  DistortionOnly = 6,
  Compressor = 7,
};

struct DynamicsSettings {
  float Threshold;   // dB re full scale
  float Ratio;
  SHORT Gate;        // dB; -100 or lower: off
  float Attack;      // ms
  float Release;     // ms
  SHORT Type;        // DynamicsMode
  SHORT Bypass;
  SHORT Restart;     // the next call starts a fresh envelope
  LONG PrevPeak;
  float CurGain;
  LONG Distortion;   // -100..100, 0 no shaping
  LONG DistDB;       // knee level, dB
  SHORT* ShapeTable; // 32768 entries, memory class 34, owned
  float Gain;        // output gain, dB
  // The meters of the dialog that owns the record, drawn by its window
  // thread only; a preview hands its peaks and mean gain to `Levels` (null:
  // no meters) for that thread to draw.
  LevelMeterState InMeter, OutMeter, ReductionMeter;
  EffectLevels* Levels;
};

constexpr LONG kShapeTableEntries = 32768;
constexpr LONG kShapeTableClass = 34;

// The program's two records: the dynamics (dialog, preview 7) and the
// distortion (dialog, offline effect 69, preview 9).
extern DynamicsSettings g_DynamicsRecord;
extern DynamicsSettings g_DistortionRecord;
// The defaults of both: Threshold -6, Ratio 2, Gate -100, Attack 20,
// Release 100, Distortion 0, DistDB -20, no table, CompMax, Gain 0.
DynamicsSettings DynamicsDefaults();

// The gain of the mode's static curve for a block level w (peak / full
// scale), without the gate.
double DynamicsStaticGain(const DynamicsSettings& s, double w);
// Attack and release lengths in samples and the block length, for
// `channels` samples per frame at `rate`.
struct DynamicsLengths {
  float attack, release;
  LONG block;
};
DynamicsLengths DynamicsLengthsFor(const DynamicsSettings& s, LONG rate, LONG channels);

// Builds, rebuilds or frees the shaping table from Distortion and DistDB.
void BuildDistortionTable(DynamicsSettings* s);
void FreeDistortionTable(DynamicsSettings* s);

// Processes `count` frames from `start` of the store (and of the second store
// of a two-store pair) into the destinations (null: in place) at `destStart`,
// or into `preview` (16-bit, nothing written to a store). `channel` picks
// one side of an interleaved store: 0 both, 1 the second, 2 the first.
// 1, or -1 for a zero block length or a pointer that cannot be made.
int ProcessDynamics(DynamicsSettings* s, SampleInfo* first, SampleInfo* second, SampleInfo* dest1, SampleInfo* dest2,
                    LONGLONG start, LONGLONG count, LONGLONG destStart, SHORT* preview, int channel);

// A range of a wave project in place with the record; 1 done.
int ApplyCompressor(ProjektInfo* project, DynamicsSettings* s, LONGLONG start, LONGLONG length, LONGLONG destStart,
                    int channel);
// The offline distortion: Type 6, then ApplyCompressor.
int ApplyDistortion(ProjektInfo* project, DynamicsSettings* s, LONGLONG start, LONGLONG length, LONGLONG destStart,
                    int channel);

// The preview blocks of the dynamics (7) and the distortion (9): 0 without a
// preview project, else 1. Registered with the preview sources at start.
int DynamicsPreviewBlock(AudioOutUnit* unit);
int DistortionPreviewBlock(AudioOutUnit* unit);
void RegisterDynamicsPreviews();
