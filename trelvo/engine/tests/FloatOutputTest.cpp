/*
 * Checks the conversions between float and integer samples: rounding, clipping and dither on the
 * way to 16, 24 and 32 bits, the in-place widening back to float, channel extraction, byte
 * repacking, and the two entry points that choose a conversion from g_MixResolution. The
 * converters read global settings and a global noise table, so the fixture starts each test
 * undithered and puts the globals back afterwards. Tests that need dither set the flags
 * themselves, and where exact output matters they also pin the random value and write the table by
 * hand. Many output buffers carry a spare element with a known value, which shows a write past the
 * end.
 */
#include "trelvo/engine/FloatOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/SampleInfo.h"

namespace {

class FloatOutputTest : public ::testing::Test {
 protected:
  // DitherFlags at 1 means plain rounding without table noise; the dither tests switch to 2 or 3
  // after this.
  void SetUp() override {
    savedType_ = g_Settings.DitherFlags;
    savedBits_ = g_Settings.DitherBits;
    savedResolution_ = g_MixResolution;
    g_Settings.DitherFlags = 1;
  }
  // The settings go back before the table is rebuilt, because its values depend on DitherBits. The
  // rebuild itself is needed since some tests overwrite entries of g_DitherNoise, which would
  // otherwise reach the next test.
  void TearDown() override {
    trelvo::test::SetDitherRandomValue(-1);
    g_Settings.DitherFlags = savedType_;
    g_Settings.DitherBits = savedBits_;
    g_MixResolution = savedResolution_;
    BuildDitherNoiseTable();
  }

  // A noise table whose entry j is 256 x (j mod 7): the dithered output of
  // silence shows which entry each sample read.
  static void FillIndexedTable() {
    // The factor 256 cancels the table's unit of 1/256 step, so silence comes out as exactly j mod
    // 7. The starts 0, 20000 and 40000 then give 0, 1 and 2 and can be told apart.
    for (LONG j = 0; j < kDitherNoiseCount; ++j) g_DitherNoise[j] = 256.0f * static_cast<float>(j % 7);
  }

  LONG savedType_;
  float savedBits_;
  LONG savedResolution_;
};

// The factor is 8388607 / 256 = 32767.996. So 0.5 gives 16383.998 and rounds to 16384, 1e-5 gives
// 0.33 and becomes 0, and 3.05e-5 gives 0.9994 and becomes 1. Full scale 1.0 would round to 32768
// and is clipped to 32767.
TEST_F(FloatOutputTest, PlainRoundingScalesBy32767996) {
  struct Case {
    float in;
    SHORT out;
  };
  const Case cases[] = {{1.0f, 32767},   {-1.0f, -32768}, {0.5f, 16384},  {-0.5f, -16384}, {2.0f, 32767},
                        {-7.5f, -32768}, {0.0f, 0},       {1e-5f, 0},     {3.05e-5f, 1},   {-3.05e-5f, -1}};
  // Nine samples of each case, so that the vector loop and its tail both run.
  for (const Case& c : cases) {
    std::vector<float> in(9, c.in);
    // The tenth element is a guard: a vector store that runs over the nine samples would change
    // 0x1234.
    std::vector<SHORT> out(10, 0x1234);
    FloatToPcm16Dither(out.data(), in.data(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], c.out) << c.in << " at " << i;
    EXPECT_EQ(out[9], 0x1234);
  }
}

TEST_F(FloatOutputTest, DitherRoundsByTheRoundingModeNotUpward) {
  // Silence plus table values of 128, 384, -128 and 640 gives exact halves:
  // 0.5, 1.5, -0.5 and 2.5 round to even (0, 2, 0, 2); rounding by +0.5
  // would give 1, 2, 0 and 3.
  g_Settings.DitherFlags = 2;
  // A random value of 0 starts the run at entry 0, so sample i reads noise[i].
  trelvo::test::SetDitherRandomValue(0);
  const float noise[5] = {128.0f, 384.0f, -128.0f, 640.0f, 128.0f};
  std::memcpy(g_DitherNoise, noise, sizeof noise);
  std::vector<float> in(5, 0.0f);
  SHORT out[5];
  FloatToPcm16Dither(out, in.data(), 5);
  const SHORT expected[5] = {0, 2, 0, 2, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST_F(FloatOutputTest, TheDitherStartStaysInsideTheTable) {
  g_Settings.DitherFlags = 3;
  FillIndexedTable();
  struct Case {
    LONG random;
    LONG start;
  };
  // start = r x 40000 / 32767: the largest random value starts at 40000,
  // so that a whole run of 40000 still ends at entry 79999.
  for (Case c : {Case{0, 0}, Case{16384, 20000}, Case{32767, 40000}}) {
    // The start is truncated: 16384 x 40000 / 32767 is 20000.61 and gives 20000.
    trelvo::test::SetDitherRandomValue(c.random);
    std::vector<float> in(80001, 0.0f);
    std::vector<SHORT> out(80001);
    FloatToPcm16Dither(out.data(), in.data(), 80001);
    // Three runs (40000, 40000, 1), each from the same start.
    for (LONG i : {0L, 1L, 39999L, 40000L, 79999L, 80000L}) {
      // The position within the table restarts after 40000 samples. With start 40000, sample 79999
      // reads entry 79999 (output 3) and sample 80000 is back at entry 40000 (output 2); running
      // on would leave the table.
      LONG entry = c.start + i % 40000;
      ASSERT_LT(entry, kDitherNoiseCount);
      EXPECT_EQ(out[i], entry % 7) << "random " << c.random << " sample " << i;
    }
  }
}

TEST_F(FloatOutputTest, DitherAddsTheTableInUnitsOf1Over256) {
  g_Settings.DitherFlags = 2;
  trelvo::test::SetDitherRandomValue(0);
  for (LONG j = 0; j < 4; ++j) g_DitherNoise[j] = 200.0f;
  float in[4] = {1.0f, -1.0f, 0.25f, 0.0f};
  SHORT out[4];
  FloatToPcm16Dither(out, in, 4);
  EXPECT_EQ(out[0], 32767);                                             // clipped
  EXPECT_EQ(out[1], static_cast<SHORT>(std::nearbyint((-8388607.0 + 200) / 256)));  // -32767.2
  EXPECT_EQ(out[2], static_cast<SHORT>(std::nearbyint((0.25 * 8388607 + 200) / 256)));
  EXPECT_EQ(out[3], 1);  // 0.78
}

// Depths 0, 1 and 3 allow noise of 0.5, 1 and 4 output steps to either side. The lower bound of
// 95% shows that the table really uses its range, and the mean near zero that it adds no DC
// offset.
TEST_F(FloatOutputTest, RectangularDitherSpansHalfAStepPerBitOfDepth) {
  g_Settings.DitherFlags = 2;
  for (float depth : {0.0f, 1.0f, 3.0f}) {
    g_Settings.DitherBits = depth;
    BuildDitherNoiseTable();
    double largest = 0, sum = 0;
    for (float v : g_DitherNoise) {
      largest = std::fmax(largest, std::fabs(v / 256.0));
      sum += v;
    }
    const double span = 0.5 * std::pow(2.0, depth);
    EXPECT_LE(largest, span * 1.01) << depth;
    EXPECT_GE(largest, span * 0.95) << depth;
    EXPECT_NEAR(sum / kDitherNoiseCount, 0.0, 1e-3) << depth;
    // The converter's error then stays within the span plus the rounding.
    std::vector<float> in(1000);
    // The amplitude of 0.8 keeps results near 26214 at most, so even 4 steps of noise cannot clip
    // and upset the error bound.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(i * 0.01) * 0.8);
    std::vector<SHORT> out(in.size());
    FloatToPcm16Dither(out.data(), in.data(), static_cast<LONG>(in.size()));
    for (size_t i = 0; i < in.size(); ++i) EXPECT_LE(std::fabs(out[i] - in[i] * 32767.996), span * 1.01 + 0.5);
  }
}

// The offsets count samples, not bytes: output offset 1 leaves the first three bytes at 0xEE.
// Bytes are stored low first, so 1.0 clips to 0x7FFF00 and appears as 00 FF 7F, while -1.0 is
// -8388607, or 0x800001, and appears as 01 00 80.
TEST_F(FloatOutputTest, Packed24BitWritesThreeBytesAndClipsAt7FFF00) {
  float in[3] = {1.0f, -1.0f, 0.5f};
  BYTE out[3 * 4];
  std::memset(out, 0xEE, sizeof out);
  FloatToPcm24Dither(out, in, 1, 0, 3);
  const BYTE expected[12] = {0xEE, 0xEE, 0xEE, 0x00, 0xFF, 0x7F, 0x01, 0x00, 0x80, 0x00, 0x00, 0x40};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], expected[i]) << i;  // 0.5 -> 4194303.5 -> 4194304
  // Dithered: the start lies in 0..20000 and the table adds value / 256.
  g_Settings.DitherFlags = 3;
  trelvo::test::SetDitherRandomValue(32767);
  // The largest random value must land on entry 20000, whose 768 / 256 adds 3 to silence.
  g_DitherNoise[20000] = 256.0f * 3;
  float zero[1] = {0.0f};
  BYTE d[4] = {0, 0, 0, 0xEE};
  FloatToPcm24Dither(d, zero, 0, 0, 1);
  EXPECT_EQ(d[0], 3);
  EXPECT_EQ(d[3], 0xEE);
}

// Clipping happens at half scale. 1.0 is held at 0x3FFF8000 and doubles to 0x7FFF0000; -1.0 is
// -8388607 x 128 and doubles to -2147483392. The lower limit of -0x40000000 doubles to exactly
// 0x80000000, so the doubling cannot overflow.
TEST_F(FloatOutputTest, ThirtyTwoBitOutputIsDoubledAfterClipping) {
  float in[3] = {1.0f, -1.0f, 0.0f};
  LONG out[4] = {7, 7, 7, 7};
  FloatToPcm32Dither(out, in, 1, 0, 3);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 2147418112);
  EXPECT_EQ(out[2], -2147483392);
  EXPECT_EQ(out[3], 0);
  float big[1] = {-4.0f};
  FloatToPcm32Dither(out, big, 0, 0, 1);
  EXPECT_EQ(out[0], static_cast<LONG>(0x80000000u));
}

// Source and destination share their first byte, and float 0 covers the 16-bit samples 0 and 1. A
// kernel that simply stored forwards would overwrite input it has not read yet.
TEST_F(FloatOutputTest, IntegerToFloatConversionsWorkInPlace) {
  // Up to three steps of the eight-sample kernel, with every remainder.
  for (LONG count = 1; count <= 25; ++count) {
    SCOPED_TRACE(count);
    std::vector<float> buffer(count);
    SHORT* s = reinterpret_cast<SHORT*>(buffer.data());
    for (LONG i = 0; i < count; ++i) s[i] = static_cast<SHORT>(i * 1311 - 16384);
    // The copy is taken before the first conversion, since that replaces the 16-bit input in
    // buffer.
    std::vector<float> block = buffer;
    Int16ToFloat(buffer.data(), s, count);
    Int16ToFloatBlock(block.data(), reinterpret_cast<SHORT*>(block.data()), count);
    for (LONG i = 0; i < count; ++i) {
      EXPECT_FLOAT_EQ(buffer[i], (i * 1311 - 16384) / 32768.0f);
      EXPECT_FLOAT_EQ(block[i], buffer[i]);
    }
  }
  std::vector<SHORT> w(4);
  BYTE* b = reinterpret_cast<BYTE*>(w.data());
  const BYTE bytes[4] = {0, 128, 255, 1};
  std::memcpy(b, bytes, 4);
  // Unsigned bytes are centred on 128 and scaled by 256: 255 becomes 127 x 256 = 32512. With FALSE
  // the same byte is read as -1 and becomes -256.
  Uint8ToInt16(w.data(), b, 4, 8, TRUE);
  const SHORT unsignedExpected[4] = {-32768, 0, 32512, -32512};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w[i], unsignedExpected[i]) << i;
  // The first call overwrote the bytes with its result, so they are loaded again.
  std::memcpy(b, bytes, 4);
  Uint8ToInt16(w.data(), b, 4, 8, FALSE);
  const SHORT signedExpected[4] = {0, -32768, -256, 256};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w[i], signedExpected[i]) << i;
  std::vector<float> f(4);
  std::memcpy(f.data(), bytes, 4);
  Uint8ToFloat(f.data(), reinterpret_cast<BYTE*>(f.data()), 4, TRUE);
  EXPECT_FLOAT_EQ(f[0], -1.0f);
  EXPECT_FLOAT_EQ(f[2], 127.0f / 128.0f);
  SHORT frames[4] = {-32768, 16384, 3, 5};
  float l[2], r[2];
  SplitStereo16ToFloat(l, r, frames, 2);
  EXPECT_FLOAT_EQ(l[0], -1.0f);
  EXPECT_FLOAT_EQ(r[0], 0.5f);
  EXPECT_FLOAT_EQ(r[1], 5.0f / 32768.0f);
}

// Modes 1 and 2 take the left or right side, 3 writes the average once per frame and 4 writes it
// to both sides. (-3 + 0) / 2 must give -1; an arithmetic shift would give -2.
TEST_F(FloatOutputTest, ChannelExtractionDividesTowardZero) {
  struct Case {
    LONG mode;
    std::vector<SHORT> out;
  };
  const SHORT in[4] = {-3, 0, 7, 2};
  for (const Case& c : {Case{1, {-3, 7}}, Case{2, {0, 2}}, Case{3, {-1, 4}}, Case{4, {-1, -1, 4, 4}}}) {
    std::vector<SHORT> out(c.out.size());
    ExtractChannels16(out.data(), in, 2, c.mode);
    EXPECT_EQ(out, c.out) << c.mode;
  }
  float f[4] = {-3.0f, 0.0f, 1.0f, 2.0f};
  // The float version also has to work in place, reading both sides of a frame before it writes
  // the average over them.
  ExtractChannelsFloat(f, f, 2, EXTRACT_BOTH);
  EXPECT_FLOAT_EQ(f[0], -1.5f);
  EXPECT_FLOAT_EQ(f[1], -1.5f);
  EXPECT_FLOAT_EQ(f[3], 1.5f);
}

TEST_F(FloatOutputTest, RepackersKeepTheirBytes) {
  SHORT s[2] = {-2, 0x1234};
  BYTE b24[7];
  std::memset(b24, 0xEE, sizeof b24);
  // The 16-bit value fills the upper two bytes and the low byte is zero: -2 is 0xFFFE and is
  // stored as 00 FE FF.
  Convert16To24Bit(b24, s, 0, 0, 2);
  const BYTE e24[7] = {0x00, 0xFE, 0xFF, 0x00, 0x34, 0x12, 0xEE};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(b24[i], e24[i]) << i;
  LONG w[2];
  Convert16To32Bit(w, s, 0, 1, 1);
  EXPECT_EQ(w[0], 0x12340000);
  BYTE b8[3];
  SHORT s8[3] = {0, 32767, -32768};
  Convert16To8Bit(b8, s8, 3);
  EXPECT_EQ(b8[0], 128);
  EXPECT_EQ(b8[1], 255);
  EXPECT_EQ(b8[2], 0);
  // Interleave24: 6-byte frames, nothing written past the last one.
  const BYTE left[6] = {1, 2, 3, 4, 5, 6}, right[6] = {7, 8, 9, 10, 11, 12};
  BYTE frames[13];
  frames[12] = 0xEE;
  Interleave24(frames, left, right, 2);
  const BYTE ef[13] = {1, 2, 3, 7, 8, 9, 4, 5, 6, 10, 11, 12, 0xEE};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(frames[i], ef[i]) << i;
}

// The mix pointer is untyped, so g_MixResolution alone decides how its memory is read: as floats
// to be converted, or as 16-bit samples that are copied. The count is in stereo frames: 2 frames
// make 4 samples, or 12 bytes at 24 bits.
TEST_F(FloatOutputTest, TheMixGoesToTheDeviceByResolutionAndFormat) {
  g_MixResolution = MIX_FLOAT;
  float mix[4] = {1.0f, -1.0f, 0.5f, 0.0f};
  SHORT out16[4];
  ConvertMixToOutput(OUTPUT_PCM16, out16, mix, 2);
  EXPECT_EQ(out16[0], 32767);
  EXPECT_EQ(out16[2], 16384);
  BYTE out24[13];
  out24[12] = 0xEE;
  ConvertMixToOutput(OUTPUT_PCM24, out24, mix, 2);
  EXPECT_EQ(out24[2], 0x7F);
  EXPECT_EQ(out24[12], 0xEE);
  g_MixResolution = MIX_16BIT;
  SHORT mix16[4] = {1, 2, 3, 4}, copy[4] = {};
  ConvertMixToOutput(OUTPUT_PCM16, copy, mix16, 2);
  EXPECT_EQ(copy[3], 4);
}

TEST_F(FloatOutputTest, SourceSamplesEnterTheResolution) {
  SampleInfo source{};
  struct Case {
    LONG bytes;
    LONG resolution;
    BOOL force;
    bool floatOut;
  };
  const BYTE u8[2] = {0, 192};
  const SHORT s16[2] = {-32768, 16384};
  const float f32[2] = {-1.0f, 0.5f};
  // Indexed by bytes per sample. The three sources hold the same values, -1.0 and 0.5 (for 8 bits,
  // (192 - 128) / 128), so one set of expected results serves them all.
  const void* sources[5] = {nullptr, u8, s16, nullptr, f32};
  for (const Case& c : {Case{1, 1, FALSE, false}, Case{1, 2, FALSE, true}, Case{2, 1, FALSE, false},
                        Case{2, 2, FALSE, true}, Case{2, 2, TRUE, false}, Case{4, 1, FALSE, false},
                        Case{4, 2, FALSE, true}}) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, resolution " << c.resolution);
    source.si_BytesPerSample = c.bytes;
    g_MixResolution = c.resolution;
    float buffer[3] = {9.0f, 9.0f, 9.0f};
    // The destination offset of 1 counts samples of the output format, so element 0 stays
    // untouched. The output is float only at resolution 2 without force; otherwise it is 16-bit,
    // even from a float source.
    ConvertSourceSamples(&source, buffer, sources[c.bytes], 2, 1, 0, TRUE, c.force);
    if (c.floatOut) {
      EXPECT_FLOAT_EQ(buffer[0], 9.0f);
      EXPECT_FLOAT_EQ(buffer[1], -1.0f);
      EXPECT_FLOAT_EQ(buffer[2], 0.5f);
    } else {
      const SHORT* s = reinterpret_cast<const SHORT*>(buffer);
      EXPECT_EQ(s[1], -32768);
      EXPECT_EQ(s[2], 16384);
    }
  }
}

}  // namespace
