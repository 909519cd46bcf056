// The FFT wrappers of the spectral kernels: a block length instead of the
// signal library's transform order. A length that is not a power of two is
// taken as the nearest power of two (a half goes up). No state, no
// allocation, no result.
#pragma once

// trunc(log2 n + 0.5) for n >= 1, 0 otherwise.
int FftOrderOf(int n);
// Forward real FFT of the n samples in place (n + 2 floats).
void RealFft(float* block, int n);
// Inverse of the packed spectrum in place, back to n samples; carries 1/n.
void CcsFftInverse(float* block, int n);
// The same; the three further values are accepted and ignored.
void CcsFftInverse2(float* block, int n, float, float, float);
