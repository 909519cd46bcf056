#include "trelvo/dsp/FftWrappers.h"

#include <cmath>
#include <cstdint>

#include "host/base/Debug.h"
#include "trelvo/dsp/SignalLibrary.h"

int FftOrderOf(int n) {
  if (n < 1) return 0;
  const long double order = std::log10(static_cast<long double>(n)) / std::log10(2.0L) + 0.5L;
  return static_cast<int>(static_cast<int16_t>(std::trunc(order)));
}

bool IsFftSize(int n) { return n >= 2 && (n & (n - 1)) == 0 && FftOrderOf(n) <= kMaxFftOrder; }

namespace {

// A length that is not a power of two would transform the nearest power
// of two over an array sized for the length: refused, the block stays.
bool Accept(const float* block, int n) {
  if (block && IsFftSize(n)) return true;
  OutputDebugString("FFT of a length that is not a power of two (2 ... 2^20) refused\n");
  return false;
}

}  // namespace

void RealFft(float* block, int n) {
  if (Accept(block, n)) nspsRealFft(block, FftOrderOf(n), NSP_Forw);
}

void CcsFftInverse(float* block, int n) {
  if (Accept(block, n)) nspsCcsFft(block, FftOrderOf(n), NSP_Inv);
}

void CcsFftInverse2(float* block, int n, float, float, float) { CcsFftInverse(block, n); }

bool PrepareFftSize(int n) { return IsFftSize(n) && nspsPrepareOrder(FftOrderOf(n)); }
