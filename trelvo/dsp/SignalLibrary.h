// The signal library the spectral kernels import: an in-place real FFT with
// its packed complex ("CCS") spectrum, the inverse of that spectrum, and a
// vector square root. Built on FFTW in single precision; one plan per
// transform order, made once under a lock and then shared by every thread
// (running a plan allocates nothing and takes no lock). A transform makes
// its plan only on the program's main thread; on any other thread an order
// must have been prepared first (nspsPrepareOrder), else the transform is
// refused, so the audio thread never plans.
//
// Layout of a transform of n = 2^order values: the array holds n + 2
// floats. Forward, the n samples become the n/2 + 1 bins, real and
// imaginary part in turn (bin k at floats 2k and 2k + 1); bins 0 and n/2
// have imaginary part 0. The inverse carries the 1/n scaling, so a forward
// transform followed by the inverse returns the input.
#pragma once

// Flags of the transforms.
constexpr int NSP_Forw = 1;
constexpr int NSP_Inv = 2;

// Orders 1 to 20 are served; any other order, a null array, a flag other
// than the one named or an unprepared order off the main thread leaves the
// array unchanged.
void nspsRealFft(float* samples, int order, int flags);
void nspsCcsFft(float* spectrum, int order, int flags);
// Replaces each of the first n floats by its square root (negative values,
// which callers never pass, become 0).
void nspsbSqrt1(float* values, int n);
// Makes the plan of an order ahead of time (on any thread), so a transform
// on a real-time thread finds it. False for an order out of range or when
// FFTW cannot plan.
bool nspsPrepareOrder(int order);
// The plans of an order exist.
bool nspsOrderReady(int order);
