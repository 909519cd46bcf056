/*
 * Changes blocks of samples in place or from one buffer to another, for 8-bit, 16-bit and float
 * material. Templates hold the shared integer loops and the doubling loop, and the public
 * overloads pick the sample type and pass the arguments on. Nothing is kept between calls; the
 * caller carries state across blocks through `previous` and `before`.
 */
#include "trelvo/dsp/SampleKernels.h"

namespace {

template <typename T>
void InvertInteger(T* v, LONGLONG count, LONG step, LONG lo, LONG hi) {
  for (LONGLONG i = 0; i < count; ++i) {
    T& x = v[i * step];
    // With 8-bit limits -128 and 127, -128 becomes 127, since 128 would wrap back to -128 in the
    // cast.
    x = static_cast<T>(x == lo ? hi : -static_cast<LONG>(x));
  }
}

template <typename T>
void ShiftInteger(T* v, LONGLONG count, LONG step, int exponent, LONG lo, LONG hi) {
  // Only the sign of the exponent counts: any positive value doubles once, and zero or less halves
  // once.
  if (exponent > 0) {
    for (LONGLONG i = 0; i < count; ++i) {
      T& x = v[i * step];
      const LONG y = static_cast<LONG>(x) * 2;
      x = static_cast<T>(y > hi ? hi : y < lo ? lo : y);
    }
  } else {
    for (LONGLONG i = 0; i < count; ++i) {
      T& x = v[i * step];
      // The shift rounds down, not toward zero: -3 becomes -2, and -1 stays -1.
      x = static_cast<T>(static_cast<LONG>(x) >> 1);
    }
  }
}

template <typename T>
void HalveInteger(const T* in, T* out, LONGLONG frames, LONG sides) {
  // Running forwards lets `out` be the same memory as `in`, as output frame f never lies beyond
  // input frame 2f.
  for (LONGLONG f = 0; f < frames; ++f)
    for (LONG c = 0; c < sides; ++c) {
      const LONG a = in[(2 * f) * sides + c], b = in[(2 * f + 1) * sides + c];
      out[f * sides + c] = static_cast<T>((a + b) / 2);
    }
}

// Working backwards, so that `out` may be the same memory as `in` (each
// output frame lies at or behind the input frames still to be read).
template <typename T, typename Mean>
void DoubleAny(const T* in, const T* before, T* out, LONGLONG frames, LONG sides, Mean mean) {
  for (LONGLONG f = frames - 1; f >= 0; --f)
    for (LONG c = sides - 1; c >= 0; --c) {
      const T x = in[f * sides + c];
      // `before` is read only for frame 0, which comes last, so writing `out` must not overwrite
      // it. Mono input 4, 10 gives 4, 4, 7, 10 when it is null; with 2 before, the first value is
      // 3.
      const T previous = f > 0 ? in[(f - 1) * sides + c] : before ? before[c] : x;
      out[(2 * f + 1) * sides + c] = x;
      out[(2 * f) * sides + c] = mean(previous, x);
    }
}

template <typename T>
T IntegerMean(T a, T b) {
  return static_cast<T>((static_cast<LONG>(a) + static_cast<LONG>(b)) / 2);
}

}  // namespace

void InvertSamples(int8_t* v, LONGLONG count, LONG step, LONG lo, LONG hi) { InvertInteger(v, count, step, lo, hi); }
void InvertSamples(int16_t* v, LONGLONG count, LONG step, LONG lo, LONG hi) { InvertInteger(v, count, step, lo, hi); }
void InvertSamples(float* v, LONGLONG count, LONG step, LONG, LONG) {
  for (LONGLONG i = 0; i < count; ++i) v[i * step] = -v[i * step];
}

void ShiftAmplitude(int8_t* v, LONGLONG count, LONG step, int exponent, LONG lo, LONG hi) {
  ShiftInteger(v, count, step, exponent, lo, hi);
}
void ShiftAmplitude(int16_t* v, LONGLONG count, LONG step, int exponent, LONG lo, LONG hi) {
  ShiftInteger(v, count, step, exponent, lo, hi);
}
void ShiftAmplitude(float* v, LONGLONG count, LONG step, int exponent, LONG, LONG) {
  const float gain = exponent > 0 ? 2.0f : 0.5f;
  for (LONGLONG i = 0; i < count; ++i) v[i * step] *= gain;
}

void DifferentiateSamples(int16_t* v, LONGLONG count, LONG step, int16_t& previous, LONG lo, LONG hi) {
  for (LONGLONG i = 0; i < count; ++i) {
    int16_t& x = v[i * step];
    const LONG d = static_cast<LONG>(x) - previous;
    // Taken before x is overwritten, so the next difference uses the input and not the clipped
    // result. With `previous` at 5, the samples 5, 8, 6 become 0, 3, -2.
    previous = x;
    x = static_cast<int16_t>(d > hi ? hi : d < lo ? lo : d);
  }
}
void DifferentiateSamples(float* v, LONGLONG count, LONG step, float& previous) {
  for (LONGLONG i = 0; i < count; ++i) {
    float& x = v[i * step];
    const float d = x - previous;
    previous = x;
    x = d;
  }
}

void HalveFrames(const int8_t* in, int8_t* out, LONGLONG frames, LONG sides) { HalveInteger(in, out, frames, sides); }
void HalveFrames(const int16_t* in, int16_t* out, LONGLONG frames, LONG sides) { HalveInteger(in, out, frames, sides); }
void HalveFrames(const float* in, float* out, LONGLONG frames, LONG sides) {
  for (LONGLONG f = 0; f < frames; ++f)
    for (LONG c = 0; c < sides; ++c) out[f * sides + c] = (in[(2 * f) * sides + c] + in[(2 * f + 1) * sides + c]) * 0.5f;
}

void DoubleFrames(const int8_t* in, const int8_t* before, int8_t* out, LONGLONG frames, LONG sides) {
  DoubleAny(in, before, out, frames, sides, IntegerMean<int8_t>);
}
void DoubleFrames(const int16_t* in, const int16_t* before, int16_t* out, LONGLONG frames, LONG sides) {
  DoubleAny(in, before, out, frames, sides, IntegerMean<int16_t>);
}
void DoubleFrames(const float* in, const float* before, float* out, LONGLONG frames, LONG sides) {
  // Floats need their own mean, because IntegerMean goes through LONG and would drop the
  // fractions.
  DoubleAny(in, before, out, frames, sides, [](float a, float b) { return (a + b) * 0.5f; });
}
