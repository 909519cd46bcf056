#include "trelvo/dsp/BandFunctions.h"

#include <algorithm>

#include "trelvo/dsp/FftWrappers.h"

namespace {

float MaximumOf(const float* values, LONG count) { return *std::max_element(values, values + count); }

}  // namespace

LONG FindLowerHalfPowerPoint(const float* values, LONG count, float floor) {
  if (!values || count <= 0) return count;
  const float m = std::max(MaximumOf(values, count), floor);
  if (m == 0.0f) return count;
  for (LONG i = 0; i < count; ++i)
    if (values[i] / m >= 0.707f) return i;
  return count;
}

double FindUpperHalfPowerPoint(const float* values, LONG count, float floor) {
  if (!values || count <= 0) return -1.0;
  const float m = std::max(MaximumOf(values, count), floor);
  if (m == 0.0f) return -1.0;
  for (LONG k = count - 1; k >= 0; --k) {
    if (values[k] / m < 0.707f) continue;
    if (k + 1 >= count) return k;
    const double a = values[k], b = values[k + 1];
    return a != b ? k + (a - 0.707 * m) / (a - b) : k;
  }
  return -1.0;
}

double CenterOfPeakRegion(const float* values, LONG count) {
  if (!values || count <= 0) return 0.0;
  const LONG p = static_cast<LONG>(std::max_element(values, values + count) - values);
  const float limit = 0.9f * values[p];
  LONG i = 0;
  while (i < p && values[i] < limit) ++i;
  LONG j = i;
  while (j < count && values[j] > limit) ++j;
  return 0.5 * (i + j);
}

LONG FindCrossingAfterMaximum(const float* a, const float* b, LONG count) {
  if (!a || !b || count <= 0) return count;
  for (LONG k = static_cast<LONG>(std::max_element(a, a + count) - a); k < count; ++k)
    if (b[k] > a[k]) return k;
  return count;
}

void MarkPeaksAndTroughs(const float* c, float* out, LONG n) {
  if (!c || !out || n <= 0) return;
  std::copy(c, c + n, out);
  const float hi = *std::max_element(c, c + n), lo = *std::min_element(c, c + n);
  LONG lastMax = -1, lastMin = -1;
  for (LONG k = 1; k + 1 < n; ++k) {
    if (c[k] >= c[k - 1] && c[k] > c[k + 1] && c[k] > 400000.0f) {
      if (lastMax >= 0) std::fill(out + lastMax, out + k + 1, hi);
      lastMax = k;
    }
    if (c[k] <= c[k - 1] && c[k] < c[k + 1] && c[k] <= 400000.0f) {
      if (lastMin >= 0) std::fill(out + lastMin, out + k + 1, lo);
      lastMin = k;
    }
  }
}

void SumBands(float* output, const float* band1, const float* band2, const float* band3, LONG first, LONG end,
              int bypass, int solo, int band) {
  if (bypass == 1 || !output || first >= end) return;
  const size_t a = static_cast<size_t>(first) * 2, b = static_cast<size_t>(end) * 2;
  if (solo == 1) {
    const float* chosen = band == 1 ? band1 : band == 2 ? band2 : band == 3 ? band3 : nullptr;
    if (chosen) std::copy(chosen + a, chosen + b, output + a);
    return;
  }
  for (size_t i = a; i < b; ++i) output[i] = band1[i] + band2[i] + band3[i];
}

void ConvolveBlockFft(FftBandFilter* f, const float* input, float* output, int channel) {
  const LONG n = f->length, size = 2 * n;
  float* w = f->work.data();
  for (LONG i = 0; i < n; ++i) w[i] = input[2 * i + channel];
  std::fill(w + n, w + size + 2, 0.0f);
  RealFft(w, size);
  const float* s = f->spectrum.data();
  for (LONG k = 0; k <= n; ++k) {
    const float re = w[2 * k] * s[2 * k] - w[2 * k + 1] * s[2 * k + 1];
    const float im = w[2 * k] * s[2 * k + 1] + w[2 * k + 1] * s[2 * k];
    w[2 * k] = re;
    w[2 * k + 1] = im;
  }
  CcsFftInverse(w, size);
  float* acc = f->accumulator[channel].data();
  for (LONG i = 0; i < n; ++i) output[2 * i + channel] = w[i] + acc[i];
  std::copy(w + n, w + size, acc);
  std::fill(w, w + size + 2, 0.0f);
}

bool FilterStereoBandFft(FftBandFilter* f, int firstCall, int newKernel, LONG length, LONG taps, const float* kernel,
                         const float* input, float* output) {
  if (!f || !input || !output || !IsFftSize(static_cast<int>(2 * length)) || taps < 1 || taps > length + 1) return false;
  const size_t size = static_cast<size_t>(2 * length);
  if (firstCall || f->length != length) {
    f->length = length;
    f->work.assign(size + 2, 0.0f);
    f->spectrum.assign(size + 2, 0.0f);
    for (auto& a : f->accumulator) a.assign(static_cast<size_t>(length), 0.0f);
    newKernel = 1;
  }
  if (newKernel) {
    if (!kernel) return false;
    std::fill(f->spectrum.begin(), f->spectrum.end(), 0.0f);
    std::copy(kernel, kernel + taps, f->spectrum.begin());
    RealFft(f->spectrum.data(), static_cast<int>(size));
  }
  ConvolveBlockFft(f, input, output, 0);
  ConvolveBlockFft(f, input, output, 1);
  return true;
}

void FirBandFilter::SetTaps(const float* kernel, LONG count) {
  taps.assign(kernel, kernel + std::max<LONG>(0, count));
  Clear();
}

void FirBandFilter::Clear() {
  for (auto& h : history) h.assign(taps.empty() ? 0 : taps.size() - 1, 0.0f);
}

namespace {

// y[n] = sum t[j] x[n - j] over one side, the delay line carrying the
// inputs before the block.
void RunFir(FirBandFilter* f, int side, const float* input, float* output, LONG frames, int stride) {
  const LONG t = static_cast<LONG>(f->taps.size());
  std::vector<float>& h = f->history[side];
  if (t == 0) {
    for (LONG i = 0; i < frames; ++i) output[i * stride] = 0.0f;
    return;
  }
  // The delay line and the block as one run of inputs.
  std::vector<float> x(h);
  x.reserve(h.size() + static_cast<size_t>(frames));
  for (LONG i = 0; i < frames; ++i) x.push_back(input[i * stride]);
  for (LONG i = 0; i < frames; ++i) {
    double sum = 0.0;
    const float* newest = x.data() + (t - 1) + i;
    for (LONG j = 0; j < t; ++j) sum += static_cast<double>(f->taps[static_cast<size_t>(j)]) * newest[-j];
    output[i * stride] = static_cast<float>(sum);
  }
  std::copy(x.end() - static_cast<std::ptrdiff_t>(h.size()), x.end(), h.begin());
}

}  // namespace

void FilterStereoBandFir(FirBandFilter* f, const float* input, float* output, LONG frames, int mono, float gain) {
  if (!f || !input || !output || frames <= 0) return;
  if (f->history[0].size() + 1 != f->taps.size() && !f->taps.empty()) f->Clear();
  if (mono) {
    RunFir(f, 0, input, output, frames, 1);
    if (gain != 1.0f)
      for (LONG i = 0; i < frames; ++i) output[i] *= gain;
    return;
  }
  RunFir(f, 0, input, output, frames, 2);
  RunFir(f, 1, input + 1, output + 1, frames, 2);
  if (gain != 1.0f)
    for (LONG i = 0; i < 2 * frames; ++i) output[i] *= gain * gain;
}

bool FilterBand(int method, FftBandFilter* fft, FirBandFilter* fir, int firstCall, int newKernel, LONG length,
                LONG taps, const float* kernel, const float* input, float* output) {
  if (method == 1) return FilterStereoBandFft(fft, firstCall, newKernel, length, taps, kernel, input, output);
  if (!fir) return false;
  if (firstCall || newKernel) fir->SetTaps(kernel, taps);
  FilterStereoBandFir(fir, input, output, length, 0, 1.0f);
  return true;
}

LONG SubtractBand(LONG first, LONG end, const float* input, const float* band, float* output, LONG ringStart,
                  float* ring, LONG ringSize, int mono, float gain) {
  if (!input || !band || !output || !ring || ringSize <= 0) return ringStart;
  const LONG k = mono ? 1 : 2;
  LONG r = ((ringStart % ringSize) + ringSize) % ringSize;
  for (LONG i = first * k; i < end * k; ++i) {
    const float older = ring[r];
    ring[r] = input[i];
    if (++r == ringSize) r = 0;
    output[i] = older - band[i];
  }
  if (gain != 1.0f)
    for (LONG i = first * k; i < end * k; ++i) output[i] *= gain * gain;
  return r;
}
