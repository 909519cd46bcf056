// The gain post-processing shared by the offline noise reduction and the
// real-time denoiser: an isolated-peak gate, two averages across bins and a
// time smoother with separate attack and release, against musical noise.
// Plain routines over arrays of h = n/2 floats (n the caller's FFT size);
// no state of their own, no allocation.
#pragma once

// Gates isolated one-bin and two-bin gain peaks of `in` whose level lies
// below a threshold from `offset` (offset + 90 dB for one bin, + 85 dB for
// two); every other bin of `out` is `in`'s. Decisions read `in` only.
void RemoveIsolatedGainPeaks(const float* in, float* out, const float* level, int n, float offset);
// Means of blocks of 2b bins that share their edge bins, joined linearly;
// the lowest n/128 + 1 bins and those after the last block keep `out`'s
// values (copied from `in` for the lowest). b >= 1.
void AverageGainAcrossBins(const float* in, float* out, int n, int b);
// Means of blocks of b bins without shared bins, joined linearly; the
// lowest n/64 + 1 bins are copied from `in`. May run in place. b >= 1.
void AverageGainAcrossBinsFine(const float* in, float* out, int n, int b);
// First-order smoothing of each bin against `state`: attack (0-100) for a
// rising, release (0-100) for a falling gain; writes `out` and `state`.
void SmoothGainOverTime(const float* current, float* out, float* state, int n, int attack, int release);
