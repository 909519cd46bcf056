// The inner loops of the mix engine: gain ramps with saturation and clip
// counting, stereo and mono summing with a balance value, one-sided ramps
// for panorama envelopes, volume scaling, phase inversion, mono fold,
// interleaving and linear resampling by a 16.16 step. Stereo frames are
// interleaved, left first; "samples" counts every sample of a buffer (two
// per stereo frame).
#pragma once

#include <cstdint>

#include "host/base/Types.h"

// The internal processing resolution: 1 = 16-bit integer mixing, 2 = 32-bit
// float mixing (full scale 1.0). Set from bit 0x40 of the "Flags" setting
// (set means 1); any other value makes the resolution-dispatching routines
// do nothing.
extern LONG g_MixResolution;
enum : LONG { MIX_16BIT = 1, MIX_FLOAT = 2 };

// Program-wide clip counters, incremented at every counted saturation of the
// 16-bit kernels; the third one counts AUX sends and the stages that report
// their clips through it. Plain words shared with the meter display.
extern LONG g_ClipCountLeft;
extern LONG g_ClipCountRight;
extern LONG g_ClipCountThird;

// A 16-bit sample of a wider sum, held to the 16-bit range; each clip
// counts on `counter`.
inline SHORT SaturateCounted(int64_t v, LONG& counter) {
  if (v > 32767) {
    ++counter;
    return 32767;
  }
  if (v < -32768) {
    ++counter;
    return -32768;
  }
  return static_cast<SHORT>(v);
}

// ---- Inversion, fold, interleave --------------------------------------------

// Negates the left sample of each frame (16-bit: -32768 becomes 32767).
void InvertLeftChannel16(SHORT* buffer, LONG frames);
void InvertLeftChannelFloat(float* buffer, LONG frames);
// L = R = (L >> 1) + (R >> 1) for samples / 2 frames.
void FoldToMono16(SHORT* buffer, LONG samples);
// Two mono streams into samples / 2 stereo frames, and back.
void Interleave16(const SHORT* left, const SHORT* right, SHORT* outFrames, LONG samples);
void Deinterleave16(const SHORT* inFrames, SHORT* left, SHORT* right, LONG samples);

// ---- Gain ramps -----------------------------------------------------------------

// A ramp of unsigned 16.16 gains (65536 = unity) from gainFrom at the first
// sample towards gainTo; each product is saturated. A rising or flat ramp
// counts each saturation on both clip counters, a falling one counts none.
void GainRamp16(SHORT* buffer, LONG samples, DWORD gainFrom, DWORD gainTo);
// Ramp ends in units of 1/16384, multiplied by scale (65535 for unity) and
// divided by 16384 first.
void GainRampScaled16(SHORT* buffer, LONG samples, DWORD from, DWORD to, DWORD scale);
// The same ramps on packed 24-bit samples (3 bytes, low byte first).
void GainRamp24(BYTE* buffer, LONG samples, DWORD gainFrom, DWORD gainTo);
void GainRampScaled24(BYTE* buffer, LONG samples, DWORD from, DWORD to, DWORD scale);
// Float ramp; the gain at a ramp end e is e x 2^-14 x scale x 2^-16.
void GainRampFloat(float* buffer, LONG samples, float from, float to, float scale);

// Every sample x (sample x gain) >> 16 with saturation, counted on the
// right counter for odd positions, else on the left one.
void ScaleVolume16(SHORT* buffer, LONG samples, DWORD gain16_16);
// Every sample x gain / 65535.
void ScaleVolumeFloat(float* buffer, LONG samples, float gain);

// Quadratic gain curve: per sample the gain is applied, then gain += slope
// and slope += curvature. 16-bit gains are in units of 1/65536, each product
// rounded to nearest and saturated (counted by channel); float gains are in
// units of 1/65535.
void QuadraticRamp16(SHORT* buffer, LONG samples, double gain, double slope, double curvature);
void QuadraticRampFloat(float* buffer, LONG samples, double gain, double slope, double curvature);

// ---- Balanced adds ----------------------------------------------------------------

// Balance values: 0 centre; negative values attenuate the right channel by
// (balance + 32768) / 32768, positive ones the left channel by
// (32768 - balance) / 32768. 16-bit sources are shifted right by `shift`
// first (float kernels take the argument and ignore it). With copy set the
// destination is overwritten, else the source is added; 16-bit sums
// saturate and count on the clip counter of their channel.

// Stereo source into stereo destination, `samples` samples.
void AddStereoBalanced16(const SHORT* src, SHORT* dst, LONG samples, LONG balance, LONG shift, BOOL copy);
void AddStereoBalancedFloat(const float* src, float* dst, LONG samples, LONG balance, LONG shift, BOOL copy);
// Mono source of `frames` samples into stereo frames. Balance 32767 writes
// the right channel only, -32768 the left channel only; the other channel is
// left as it is.
void AddMonoPanned16(const SHORT* src, SHORT* dst, LONG frames, LONG balance, LONG shift, BOOL copy);
void AddMonoPannedFloat(const float* src, float* dst, LONG frames, LONG balance, LONG shift, BOOL copy);

// One side ramped from gain a to gain b (units of 1/32768, 0..32767) over
// `frames` frames, the other side at unity. Stereo variants take stereo
// frames, the Mono variants a mono source of `frames` samples. In copy mode
// both channels are written.
void AddRampedLeft16(const SHORT* src, SHORT* dst, LONG frames, LONG a, LONG b, LONG shift, BOOL copy);
void AddRampedRight16(const SHORT* src, SHORT* dst, LONG frames, LONG a, LONG b, LONG shift, BOOL copy);
void AddMonoRampedLeft16(const SHORT* src, SHORT* dst, LONG frames, LONG a, LONG b, LONG shift, BOOL copy);
void AddMonoRampedRight16(const SHORT* src, SHORT* dst, LONG frames, LONG a, LONG b, LONG shift, BOOL copy);
void AddRampedLeftFloat(const float* src, float* dst, LONG frames, LONG a, LONG b, BOOL copy);
void AddRampedRightFloat(const float* src, float* dst, LONG frames, LONG a, LONG b, BOOL copy);
void AddMonoRampedLeftFloat(const float* src, float* dst, LONG frames, LONG a, LONG b, BOOL copy);
void AddMonoRampedRightFloat(const float* src, float* dst, LONG frames, LONG a, LONG b, BOOL copy);

// ---- Linear resampling ------------------------------------------------------------

// The state of one resampled stream: where the next call reads and writes,
// the 16-bit position fraction and the last two input frames read (the
// output interpolates between them). A zeroed state starts a new stream.
struct LinearResampler {
  const void* lr_In;
  void* lr_Out;
  LONG lr_Fraction;
  LONG lr_Previous[2];
  LONG lr_Current[2];
};

void ResetLinearResampler(LinearResampler* state);

// Writes `samples` output samples (frames x channels) from lr_In to lr_Out
// with a 16.16 step (> 0; 65536 copies the input one frame late), advances
// both pointers and keeps the fraction and frames for the next call.
void ResampleLinear16Stereo(LinearResampler* state, LONG samples, LONG step16_16);
void ResampleLinear16Mono(LinearResampler* state, LONG samples, LONG step16_16);
void ResampleLinear24Stereo(LinearResampler* state, LONG samples, LONG step16_16);
void ResampleLinear24Mono(LinearResampler* state, LONG samples, LONG step16_16);

// The program-wide streams of the callers without a stream of their own
// (16-bit and packed 24-bit). Step = |speed| x 65536, truncated (the
// callers play backwards by reversing frames). Return the input frames
// consumed.
LONG Resample16(SHORT* out, const SHORT* in, LONG samples, double speed, LONG channels);
LONG Resample24(BYTE* out, const BYTE* in, LONG samples, double speed, LONG channels);
// The varispeed stream of one play unit (its own state, pu_Resample): as
// Resample16; nothing (0) when the unit's output format is not 16-bit.
struct AudioOutUnit;
LONG ResampleUnit16(AudioOutUnit* unit, SHORT* out, const SHORT* in, LONG samples, double speed, LONG channels);
// The same for a unit of packed 24-bit samples; nothing (0) for any other unit.
LONG ResampleUnit24(AudioOutUnit* unit, BYTE* out, const BYTE* in, LONG samples, double speed, LONG channels);
// Starts new streams for Resample16 and Resample24.
void ResetProgramResamplers();
