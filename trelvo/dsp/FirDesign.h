// Linear-phase FIR low-pass design for the band-splitting effects: a
// windowed sinc and an equiripple design by the Remez exchange. Edges are
// fractions of the sample rate (0..0.5); arithmetic is in double precision,
// taps are returned as floats.
#pragma once

// n taps h[i] = sinc(2 pi fc (i - n/2)) w[i], fc = (pass + stop) / 2 and
// w[i] = 0.5 - 0.46 cos(2 pi i / (n - 1)), scaled so the taps sum to 0.9999.
void DesignWindowedSincLowpass(float* taps, int n, float pass, float stop);

// Equiripple low-pass of n taps (held to 2..500): pass band 0..pass (gain 1,
// weight 2), stop band stop..0.5 (gain 0, weight 1). False when the work
// arrays cannot be had (the taps are then unchanged).
bool DesignEquirippleLowpass(float* taps, int n, float pass, float stop);

// The Remez exchange of n taps over `bandCount` bands (edges in `bands`, two
// per band), type 1 symmetric, any other antisymmetric (type 2 a
// differentiator). `bands` may be changed (a first edge raised to the grid
// step for antisymmetric taps).
bool RemezFirDesign(float* taps, int n, int bandCount, double* bands, const double* desired, const double* weight,
                    int type);
