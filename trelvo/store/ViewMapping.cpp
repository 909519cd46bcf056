/*
 * Scales between the sample or value range of a display and its width or height, then narrows the
 * wide result through one of two saturating helpers, so that an extreme ratio ends at a LONG
 * limit. The crossfade shares nothing with the mapping. It runs two read pointers and one write
 * pointer in step, releases them, and then refreshes the overview.
 */
#include "trelvo/store/ViewMapping.h"

#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

LONG Saturate(LONGLONG v) {
  if (v < -0x7FFFFFFFLL - 1) return static_cast<LONG>(-0x7FFFFFFFLL - 1);
  if (v > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  return static_cast<LONG>(v);
}

// NaN is caught first because it fails both range tests below, and converting it to an integer is
// undefined. Fractions are cut toward zero.
LONG SaturateDouble(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return static_cast<LONG>(-0x7FFFFFFFLL - 1);
  return static_cast<LONG>(v);
}

// The distance from first to last sample, not a count: 0 to 999 gives 999. Widening before the
// subtraction keeps ends of opposite sign from overflowing.
LONGLONG Span(const DisplayInfo* d) {
  return static_cast<LONGLONG>(d->di_LastSample) - d->di_FirstSample;
}

}  // namespace

LONG PixelsToSampleCount(const DisplayInfo* d, LONG pixels) {
  if (!d || d->di_Width == 0) return 0;
  return Saturate(Span(d) * pixels / d->di_Width);
}

LONG ValueSpanToPixels(const DisplayInfo* d, float span) {
  if (!d) return 0;
  const double range = static_cast<double>(d->di_TopValue) - d->di_BottomValue;
  if (range == 0.0) return 0;
  return SaturateDouble(static_cast<double>(d->di_Height) * span / range);
}

LONG SampleCountToPixels(const DisplayInfo* d, LONG samples) {
  if (!d) return 0;
  const LONGLONG span = Span(d);
  if (span == 0) return 0;
  return Saturate(static_cast<LONGLONG>(d->di_Width) * samples / span);
}

// The margin shortens the width, so the last sample lands that many pixels before the right edge.
// With left 10, width 110, margin 10 and samples 0 to 100, sample 50 gives 100 * 50 / 100 + 10 +
// 0.5, cut to 60.
LONG SampleToPixelClamped(const DisplayInfo* d, LONG sample, LONG margin) {
  if (!d) return 0;
  if (sample <= d->di_FirstSample) return d->di_Left;
  const LONGLONG usable = static_cast<LONGLONG>(d->di_Width) - margin;
  if (sample > d->di_LastSample) return Saturate(d->di_Left + usable);
  const LONGLONG span = Span(d);
  if (span == 0) return d->di_Left;
  const double p =
      static_cast<double>(usable) * (static_cast<LONGLONG>(sample) - d->di_FirstSample) / span + d->di_Left + 0.5;
  return SaturateDouble(p);
}

// Pixels grow downward, so the distance is taken from the top value: with top 20, height 200 and
// values 1 to -1, 0.5 gives 20 + 0.5 * 200 / 2 = 70.
LONG ValueToPixel(const DisplayInfo* d, float value) {
  if (!d) return 0;
  const float vt = d->di_TopValue, vb = d->di_BottomValue;
  if (value < vb) return Saturate(static_cast<LONGLONG>(d->di_Top) + d->di_Height);
  if (value > vt) return d->di_Top;
  const double range = static_cast<double>(vt) - vb;
  if (range == 0.0) return d->di_Top;
  return SaturateDouble(d->di_Top + (static_cast<double>(vt) - value) * d->di_Height / range);
}

void CrossfadeIntoChannel(SampleInfo* source, SampleInfo* destination, LONGLONG position, LONGLONG count) {
  if (!source || !destination || count <= 0 || position < 0) return;
  const LONG type = source->si_BytesPerSample;
  if (type != 1 && type != 2 && type != 4) return;
  // The old destination samples have a read pointer of their own, and both loops read a sample
  // before they write its place.
  VPointer* readDest = CreateVPointer(destination, position, 0, type, __FILE__, __LINE__, 0);
  VPointer* readSource = CreateVPointer(source, 0, 0, type, __FILE__, __LINE__, 0);
  const DWORD writeAccess = destination->si_Overview ? DWORD{VP_WRITE | VP_OVERVIEW} : DWORD{VP_WRITE};
  VPointer* write = CreateVPointer(destination, position, writeAccess, type, __FILE__, __LINE__, 0);
  if (readDest && readSource && write) {
    if (type == 4) {
      const float step = 1.0f / static_cast<float>(count);
      float oldWeight = 1.0f, newWeight = 0.0f;
      for (LONGLONG k = 0; k < count && g_KeepRunning.load(); ++k) {
        const float s = ReadSample(readSource);
        const float o = ReadSample(readDest);
        WriteSampleDither(write, s * newWeight + o * oldWeight);
        oldWeight -= step;
        newWeight += step;
      }
    } else {
      // Weights in 1.31 fixed point; their top 16 bits scale the samples.
      const DWORD d = static_cast<DWORD>(0x80000000ULL / static_cast<ULONGLONG>(count));
      for (LONGLONG k = 0; k < count && g_KeepRunning.load(); ++k) {
        // With count 4, k = 1 gives n = 0x20000000 and o = 0x60000000, whose top halves are 8192
        // and 24576. A source sample of 1000 over an old 0 becomes 1000 * 8192 >> 15 = 250.
        const DWORD n = static_cast<DWORD>(static_cast<ULONGLONG>(k) * d);
        const DWORD o = 0x80000000u - n;
        const LONGLONG s = static_cast<LONG>(GetSample(readSource));
        const LONGLONG old = static_cast<LONG>(GetSample(readDest));
        SkipSample(readSource);
        SkipSample(readDest);
        const LONGLONG mixed = (s * (n >> 16) + old * (o >> 16)) >> 15;
        WriteSample(write, static_cast<float>(mixed));
      }
    }
  }
  // Released in the reverse order of opening.
  if (write) FreeVPointer(write, __FILE__, __LINE__);
  if (readSource) FreeVPointer(readSource, __FILE__, __LINE__);
  if (readDest) FreeVPointer(readDest, __FILE__, __LINE__);
  if (destination->si_Overview) BuildSubSubSample(destination, 0, 0, 0);
}
