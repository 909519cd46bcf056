// The FFT wrappers of the spectral kernels: a block length instead of the
// signal library's transform order. The length must be a power of two from
// 2 to 2^20; any other length is refused (logged, the block unchanged).
// No state, no allocation, no result.
#pragma once

constexpr int kMaxFftOrder = 20;

// trunc(log2 n + 0.5) for n >= 1, 0 otherwise.
int FftOrderOf(int n);
// n is a power of two the wrappers transform.
bool IsFftSize(int n);
// Forward real FFT of the n samples in place (n + 2 floats).
void RealFft(float* block, int n);
// Inverse of the packed spectrum in place, back to n samples; carries 1/n.
void CcsFftInverse(float* block, int n);
// The same; the three further values are accepted and ignored.
void CcsFftInverse2(float* block, int n, float, float, float);
// Makes the transforms of size n ready, so that no later transform of that
// size plans (call it off the audio thread). False for a refused size.
bool PrepareFftSize(int n);
