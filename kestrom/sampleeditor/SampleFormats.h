// Sample depths of the sample editor and the conversions between them: the
// file's own integer depths (8, 16, 24 packed, 32), 32-bit integers with the
// value left-aligned or right-aligned (16 or 24 bits), and 32-bit floats
// holding the left-aligned value. In memory samples are little-endian and
// signed.
#pragma once

#include <cstdint>

constexpr int kFloatDepth = -32;

// Full scale of a depth as a left-aligned 32-bit value.
int32_t FullScaleOfDepth(int depth);
// The accepted-depth flag of an integer depth (0x10000 << (depth / 8 - 1)).
int32_t DepthFlag(int depth);
// The working depth for a file depth given the accepted flags
// (flags & 0x1F0000).
int ChooseWorkDepth(int32_t accepted, int fileDepth);
int32_t BytesForFrames(int32_t frames, int depth);
int32_t FramesForBytes(int32_t bytes, int depth);
int BytesOfDepth(int depth);

// Converts count samples (in place when destination == source). shift 24 or
// 16 right-aligns the 32-bit results (to 32) or reads right-aligned values
// (from 32). False for an unknown combination (data left as it was).
bool ConvertSampleFormat(void* destination, const void* source, int32_t count, int to, int from, int shift);
