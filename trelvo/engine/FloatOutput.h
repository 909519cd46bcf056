// The engine's sample-format converters: float to 16-bit, packed 24-bit and
// 32-bit integer with optional dither from the shared noise table, source
// samples into the processing resolution, channel extraction and the small
// repackers. Float full scale is +-1.0; packed 24-bit samples are 3 bytes,
// low byte first; 8-bit samples are unsigned with 128 as zero unless the
// caller says they are signed. Counts of 0 or less do nothing; clipping is
// silent.
//
// Rounding is the processor's current rounding mode (round to nearest even
// by default), as the converters always did.
#pragma once

#include "host/base/Types.h"

struct SampleInfo;

// Float to 16-bit: dither type 1 rounds x x 32767.996; types 2 and 3 add the
// noise table, read from a random start per run of up to 40,000 samples.
void FloatToPcm16Dither(SHORT* out16, const float* inFloat, LONG count);
// Float to packed 24-bit (upper limit 0x7FFF00), offsets in samples.
void FloatToPcm24Dither(BYTE* out24, const float* inFloat, LONG outOffset, LONG inOffset, LONG count);
// Float to 32-bit (upper limit 0x7FFF0000, lower -2^31), offsets in samples.
void FloatToPcm32Dither(LONG* out32, const float* inFloat, LONG outOffset, LONG inOffset, LONG count);

// x 1/32768, from the last sample down so that it works in place.
void Int16ToFloat(float* outFloat, const SHORT* in16, LONG count);
// The same, four samples per step from the end, then the remainder.
void Int16ToFloatBlock(float* outFloat, const SHORT* in16, LONG count);
// De-interleaves stereo frames and scales by 1/32768.
void SplitStereo16ToFloat(float* left, float* right, const SHORT* in16Frames, LONG frames);
// (value - 128 when unsigned) shifted left by shift; backwards (in place).
void Uint8ToInt16(SHORT* out16, const BYTE* in8, LONG count, LONG shift, BOOL unsignedFlag);
// (value - 128 when unsigned) x 1/128; backwards (in place).
void Uint8ToFloat(float* outFloat, const BYTE* in8, LONG count, BOOL unsignedFlag);
// A 16-bit sample becomes a 24-bit sample with a zero low byte.
void Convert16To24Bit(BYTE* out24, const SHORT* in16, LONG outOffset, LONG inOffset, LONG count);
void Convert16To32Bit(LONG* out32, const SHORT* in16, LONG outOffset, LONG inOffset, LONG count);
// (sample >> 8) - 128 as an unsigned byte.
void Convert16To8Bit(BYTE* out8, const SHORT* in16, LONG count);

// Modes of ExtractChannels16/Float.
enum : LONG { EXTRACT_LEFT = 1, EXTRACT_RIGHT = 2, EXTRACT_MONO = 3, EXTRACT_BOTH = 4 };
// From `count` stereo frames: mode 1 the left and 2 the right channel as
// mono, 3 (left + right) / 2 as mono, 4 (left + right) / 2 into both
// channels (16-bit: division toward zero; float: x 0.5). May run in place.
void ExtractChannels16(SHORT* out16, const SHORT* inFrames, LONG count, LONG mode);
void ExtractChannelsFloat(float* outFloat, const float* inFrames, LONG count, LONG mode);

// Two packed 24-bit mono streams into 6-byte stereo frames.
void Interleave24(BYTE* outFrames, const BYTE* left24, const BYTE* right24, LONG count);

// Output-format codes of a play unit.
enum : LONG { OUTPUT_PCM16 = 0, OUTPUT_PCM24 = 4 };
// The mix of `frames` stereo frames into the device buffer, by the mix
// resolution: a 16-bit mix is copied (unless it is the output buffer), a
// float mix is converted by the output-format code (0 16-bit, 4 packed
// 24-bit) with dither.
void ConvertMixToOutput(LONG outputFormat, void* out, const void* mix, LONG frames);

// Source samples (bytes per sample of the source: 1, 2 or 4) into the mix
// resolution, or into 16-bit when forceInteger is set: 8-bit by
// Uint8ToInt16 (shift 8) or Uint8ToFloat, 16-bit copied or by
// Int16ToFloatBlock, float by FloatToPcm16Dither or copied. Offsets in
// samples of the buffer's and the source data's own kind.
void ConvertSourceSamples(const SampleInfo* source, void* buffer, const void* from, LONG count, LONG bufferOffset,
                          LONG fromOffset, BOOL unsignedFlag, BOOL forceInteger);

namespace trelvo::test {
// Makes every dither start use `value` (0..32767) as its random number;
// -1 goes back to the generator.
void SetDitherRandomValue(LONG value);
}  // namespace trelvo::test
