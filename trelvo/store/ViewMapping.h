// Conversions between sample positions or values and pixel coordinates of a
// display record, and the linear crossfade of one channel into another.
//
// The mapping runs per pixel column while drawing: no locks, no allocation.
// Products are formed in 64-bit integers (or doubles for values), so that
// spans of up to the project limit times the widest window do not wrap; a
// record with an empty span (w, h, s1 - s0 or vt - vb of 0) maps to its
// first sample, its top value or its left or top edge instead of dividing
// by zero.
#pragma once

#include "host/base/Types.h"
#include "trelvo/arrange/DisplayInfo.h"
// PixelToSample, SampleToPixel and PixelToValue of the same record.
#include "trelvo/arrange/RangeState.h"

struct SampleInfo;

LONG PixelsToSampleCount(const DisplayInfo* d, LONG pixels);
LONG ValueSpanToPixels(const DisplayInfo* d, float span);
LONG SampleCountToPixels(const DisplayInfo* d, LONG samples);
LONG SampleToPixelClamped(const DisplayInfo* d, LONG sample, LONG margin);
LONG ValueToPixel(const DisplayInfo* d, float value);

// Blends `count` samples of `source` (from its sample 0) into `destination`
// from `position`, with the source's weight rising linearly from 0; 8- and
// 16-bit channels in fixed point. Stops early when the operation is aborted
// (g_KeepRunning cleared); what was written stays. The destination's
// second overview level is rebuilt afterwards.
void CrossfadeIntoChannel(SampleInfo* source, SampleInfo* destination, LONGLONG position, LONGLONG count);
