#include "trelvo/dsp/FftWrappers.h"

#include <cmath>
#include <cstdint>

#include "trelvo/dsp/SignalLibrary.h"

int FftOrderOf(int n) {
  if (n < 1) return 0;
  const long double order = std::log10(static_cast<long double>(n)) / std::log10(2.0L) + 0.5L;
  return static_cast<int>(static_cast<int16_t>(std::trunc(order)));
}

void RealFft(float* block, int n) { nspsRealFft(block, FftOrderOf(n), NSP_Forw); }

void CcsFftInverse(float* block, int n) { nspsCcsFft(block, FftOrderOf(n), NSP_Inv); }

void CcsFftInverse2(float* block, int n, float, float, float) { CcsFftInverse(block, n); }
