// The per-format kernels of the destructive sample operations. Each works
// on samples of one record's own type (signed 8-bit, signed 16-bit or
// float, the type 24-bit material is held in) as they lie in a block,
// `step` values apart (2 for one side of an interleaved record). Integer
// kernels keep to the record's limits [lo, hi]; float kernels are not held.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

// Reverse: front[i] changes places with back[count - 1 - i] for `count`
// samples of one side; front and back may be the two halves of one span.
template <typename T>
void ExchangeReversed(T* front, T* back, LONGLONG count, LONG step) {
  for (LONGLONG i = 0; i < count; ++i) {
    T& a = front[i * step];
    T& b = back[(count - 1 - i) * step];
    const T t = a;
    a = b;
    b = t;
  }
}

// Invert: integer x becomes -x, the smallest value the largest (its
// negation has no place in the type); float values are negated.
void InvertSamples(int8_t* v, LONGLONG count, LONG step, LONG lo, LONG hi);
void InvertSamples(int16_t* v, LONGLONG count, LONG step, LONG lo, LONG hi);
void InvertSamples(float* v, LONGLONG count, LONG step, LONG lo, LONG hi);

// Amplitude by 2^exponent (+1 or -1): integers are shifted left and held to
// the limits, or shifted right arithmetically; floats times 2.0 or 0.5.
void ShiftAmplitude(int8_t* v, LONGLONG count, LONG step, int exponent, LONG lo, LONG hi);
void ShiftAmplitude(int16_t* v, LONGLONG count, LONG step, int exponent, LONG lo, LONG hi);
void ShiftAmplitude(float* v, LONGLONG count, LONG step, int exponent, LONG lo, LONG hi);

// Differentiate: each sample becomes itself minus the one before it;
// `previous` carries the last sample from block to block and starts as the
// span's first sample (so that one becomes 0). 16-bit results are held to
// the limits, floats are not. 8-bit records have no differentiation.
void DifferentiateSamples(int16_t* v, LONGLONG count, LONG step, int16_t& previous, LONG lo, LONG hi);
void DifferentiateSamples(float* v, LONGLONG count, LONG step, float& previous);

// Halve: output frame f of `frames` is the mean of input frames 2f and
// 2f + 1 per side (`sides` samples a frame): the integer average (the sum
// divided by two, toward zero) or, for floats, the sum times 0.5.
void HalveFrames(const int8_t* in, int8_t* out, LONGLONG frames, LONG sides);
void HalveFrames(const int16_t* in, int16_t* out, LONGLONG frames, LONG sides);
void HalveFrames(const float* in, float* out, LONGLONG frames, LONG sides);

// Double: input frame k of `frames` gives output 2k + 1 = x[k] and 2k =
// (x[k - 1] + x[k]) / 2 (toward zero for integers). `before` is the frame
// before in[0] (null at the start of the project: the first frame stands
// for its missing predecessor). `out` holds 2 x frames frames.
void DoubleFrames(const int8_t* in, const int8_t* before, int8_t* out, LONGLONG frames, LONG sides);
void DoubleFrames(const int16_t* in, const int16_t* before, int16_t* out, LONGLONG frames, LONG sides);
void DoubleFrames(const float* in, const float* before, float* out, LONGLONG frames, LONG sides);
