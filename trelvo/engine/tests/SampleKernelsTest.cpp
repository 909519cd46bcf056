/*
 * Each test fills small buffers, runs one or more sample kernels on them in place or from source
 * to destination, and compares the result with hand-worked numbers or a reference computed in the
 * test. The gain kernels share global clip counters, which the tests read after a call and clear
 * between cases. The resamplers carry state from call to call, either in a struct the test owns,
 * in a program-wide stream or in a play unit. A test that uses the program-wide stream for its
 * expectations therefore resets it first. Gain units, and whether a length counts samples or
 * frames, differ from kernel to kernel.
 */
#include "trelvo/engine/SampleKernels.h"

#include "trelvo/engine/PlayUnits.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class SampleKernelsTest : public ::testing::Test {
 protected:
  // The kernels add to these globals and do not clear them, so a count left by one test would show
  // up in the next.
  void SetUp() override { g_ClipCountLeft = g_ClipCountRight = g_ClipCountThird = 0; }
};

// A buffer of 16384s shows a sample's gain g as g / 4.
TEST_F(SampleKernelsTest, AScaledRampToJustBelowUnityEndsAt65531) {
  std::vector<SHORT> flat(8, 16384);
  // Unity is 0x4000 here, so 0x3FFF becomes 16383 / 16384 x 65535 = 65531 after truncation. The
  // sample is then 16384 x 65531 >> 16 = 16382.
  GainRampScaled16(flat.data(), 8, 0x3FFF, 0x3FFF, 65535);
  for (SHORT s : flat) EXPECT_EQ(s, 16382);  // 65531 / 4
  std::vector<SHORT> b(1000, 16384);
  GainRampScaled16(b.data(), 1000, 0, 0x3FFF, 65535);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[500], 8191);   // gain 32765 = 500 x 65.531
  EXPECT_EQ(b[999], 16366);  // gain 65465 = 999 x 65.531
}

TEST_F(SampleKernelsTest, RampsSaturateAndOnlyRisingOnesCount) {
  std::vector<SHORT> rising(4, 30000);
  // A ramp does not tell the channels apart: each of the four clipped samples raises both
  // counters, giving 4 and 4 rather than 2 and 2.
  GainRamp16(rising.data(), 4, 2 * 65536, 3 * 65536);  // every product beyond 16 bits
  for (SHORT s : rising) EXPECT_EQ(s, 32767);
  EXPECT_EQ(g_ClipCountLeft, 4);
  EXPECT_EQ(g_ClipCountRight, 4);

  g_ClipCountLeft = g_ClipCountRight = 0;
  std::vector<SHORT> falling(4, -30000);
  // A falling ramp still limits the samples (-30000 x 3 becomes -32768) but leaves both counters
  // alone.
  GainRamp16(falling.data(), 4, 3 * 65536, 2 * 65536);
  for (SHORT s : falling) EXPECT_EQ(s, -32768);
  EXPECT_EQ(g_ClipCountLeft, 0);
  EXPECT_EQ(g_ClipCountRight, 0);

  std::vector<SHORT> flat(3, 20000);
  GainRamp16(flat.data(), 3, 2 * 65536, 2 * 65536);
  // Equal start and end gains count like a rising ramp. The total is exactly 3 because the falling
  // ramp before it added nothing.
  EXPECT_EQ(g_ClipCountLeft, 3);
}

TEST_F(SampleKernelsTest, ARampIsLinearWithoutDrift) {
  // From 0 to unity over 65536 samples: the gain of sample i is i.
  std::vector<SHORT> b(65536, 32767);
  // The end gain belongs to the sample after the last one: sample 65535 gets gain 65535, and 65536
  // itself is not reached.
  GainRamp16(b.data(), 65536, 0, 65536);
  for (LONG i : {0L, 1L, 1000L, 32768L, 65535L}) EXPECT_EQ(b[i], static_cast<SHORT>((32767LL * i) >> 16)) << i;
  // A ramp whose step has a fraction: 3 samples from 0 to 65536.
  std::vector<SHORT> c(3, 30000);
  GainRamp16(c.data(), 3, 0, 65536);
  EXPECT_EQ(c[0], 0);
  // The step is 65536 / 3 = 21845.33. The fraction has to be carried along and dropped only when a
  // sample's gain is taken, so the gains are 21845 and 43690 and the samples 9999 and 19999.
  EXPECT_EQ(c[1], static_cast<SHORT>((30000LL * 21845) >> 16));
  EXPECT_EQ(c[2], static_cast<SHORT>((30000LL * 43690) >> 16));
}

// Every sample of a long ramp with an exact step, over the whole range of
// sample values and into saturation, against the integer formula.
TEST_F(SampleKernelsTest, ARampMatchesTheIntegerProductForEverySample) {
  // The lengths are a power of two, the same plus three left over, and a run of only three
  // samples.
  for (LONG n : {4099L, 4096L, 3L}) {
    const DWORD from = 1000, step = 48;
    std::vector<SHORT> b(static_cast<size_t>(n));
    // 7919 is odd, so i x 7919 modulo 65536 does not repeat within these lengths, and the samples
    // spread over the whole 16-bit range starting at -32768.
    for (LONG i = 0; i < n; ++i) b[i] = static_cast<SHORT>((i * 7919) % 65536 - 32768);
    std::vector<SHORT> want(b);
    LONG clips = 0;
    for (LONG i = 0; i < n; ++i) {
      // The product needs 64 bits, and the shift rounds down for negative values too. Sample 0 is
      // -32768 x 1000 >> 16 = -500. The gain passes 65536 from i = 1345 on, so the run of three
      // cannot clip.
      int64_t y = (static_cast<int64_t>(want[i]) * (from + step * i)) >> 16;
      if (y > 32767 || y < -32768) ++clips;
      want[i] = static_cast<SHORT>(y > 32767 ? 32767 : (y < -32768 ? -32768 : y));
    }
    g_ClipCountLeft = g_ClipCountRight = 0;
    // Passing from + step x n as the end makes the kernel's step exactly 48, so its gains can be
    // compared with the formula without a rounding allowance.
    GainRamp16(b.data(), n, from, from + step * static_cast<DWORD>(n));
    EXPECT_EQ(b, want) << n;
    EXPECT_EQ(g_ClipCountLeft, clips) << n;
    EXPECT_EQ(g_ClipCountRight, clips) << n;
  }
}

TEST_F(SampleKernelsTest, The24BitRampWritesThreeBytesPerSample) {
  // Two samples of 0x400000 and a guard byte.
  BYTE b[7] = {0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0xEE};
  // Samples are little-endian, lowest byte first. 0x400000 x 3 = 0xC00000 lies above 0x7FFFFF, so
  // both samples are limited and counted.
  GainRamp24(b, 2, 65536 * 3, 65536 * 3);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(b[2], 0x7F);  // saturated at 0x7FFFFF
  EXPECT_EQ(b[6], 0xEE);
  EXPECT_EQ(g_ClipCountLeft, 2);
  BYTE n[3] = {0x00, 0x00, 0xC0};  // -0x400000
  GainRamp24(n, 1, 32768, 32768);
  EXPECT_EQ(n[2], 0xE0);  // halved: -0x200000
}

TEST_F(SampleKernelsTest, TheFloatRampUsesItsScale) {
  std::vector<float> b(4, 1.0f);
  // Gain 16384 with scale 65536 is unity, so the samples must come back unchanged.
  GainRampFloat(b.data(), 4, 16384.0f, 16384.0f, 65536.0f);
  for (float v : b) EXPECT_FLOAT_EQ(v, 1.0f);
  std::vector<float> r(4, 1.0f);
  GainRampFloat(r.data(), 4, 0.0f, 16384.0f, 65536.0f);
  EXPECT_FLOAT_EQ(r[0], 0.0f);
  // Sample 2 of 4 is halfway up the ramp, hence 0.5.
  EXPECT_FLOAT_EQ(r[2], 0.5f);
}

TEST_F(SampleKernelsTest, ScaleVolumeCountsEachChannelOnItsOwnCounter) {
  SHORT b[6] = {30000, 100, 30000, -30000, 100, -30000};
  // The length counts samples, not frames. Even positions are left and odd ones right, which
  // decides the counter a clip goes to.
  ScaleVolume16(b, 6, 2 * 65536);
  EXPECT_EQ(b[0], 32767);
  EXPECT_EQ(b[1], 200);
  EXPECT_EQ(b[3], -32768);
  EXPECT_EQ(g_ClipCountLeft, 2);   // positions 0 and 2
  EXPECT_EQ(g_ClipCountRight, 2);  // positions 3 and 5
  float f[2] = {1.0f, -0.5f};
  // Unity is 65535 for the float version, whereas the 16-bit version above takes 65536 as one.
  ScaleVolumeFloat(f, 2, 65535.0f);
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_FLOAT_EQ(f[1], -0.5f);
}

TEST_F(SampleKernelsTest, BalancedStereoAddsScaleOneSideAndSaturate) {
  struct Case {
    LONG balance;
    SHORT left, right;
  };
  // Source (16384, 16384) copied with a balance.
  const Case cases[] = {{0, 16384, 16384}, {16384, 8192, 16384}, {-16384, 16384, 8192}, {-32768, 16384, 0}};
  for (const Case& c : cases) {
    // The destination starts at 1 so that adding instead of copying would show, as 16385 in place
    // of 16384.
    SHORT src[2] = {16384, 16384}, dst[2] = {1, 1};
    // A positive balance lowers the left side and a negative one the right, by (32768 - |balance|)
    // / 32768. With 16384 the left side gets 16384 x 0.5 = 8192.
    AddStereoBalanced16(src, dst, 2, c.balance, 0, TRUE);
    EXPECT_EQ(dst[0], c.left) << c.balance;
    EXPECT_EQ(dst[1], c.right) << c.balance;
  }
  SHORT src[4] = {20000, -20000, 4, 4}, dst[4] = {20000, -20000, 1, 1};
  // The shift applies to the source only: 20000 + (20000 >> 1) = 30000, and 1 + (4 >> 1) = 3.
  AddStereoBalanced16(src, dst, 4, 0, 1, FALSE);  // headroom shift 1
  EXPECT_EQ(dst[0], 30000);
  EXPECT_EQ(dst[1], -30000);
  EXPECT_EQ(dst[2], 3);
  // This adds onto the result of the call before: 30000 + 20000 = 50000 clips left, and its
  // negative clips right.
  AddStereoBalanced16(src, dst, 4, 0, 0, FALSE);
  EXPECT_EQ(dst[0], 32767);
  EXPECT_EQ(dst[1], -32768);
  EXPECT_EQ(g_ClipCountLeft, 1);
  EXPECT_EQ(g_ClipCountRight, 1);
  float fs[2] = {1.0f, 1.0f}, fd[2] = {0.5f, 0.5f};
  AddStereoBalancedFloat(fs, fd, 2, 16384, 0, FALSE);
  EXPECT_FLOAT_EQ(fd[0], 1.0f);
  // Float sums are not limited, so 0.5 + 1.0 stays 1.5.
  EXPECT_FLOAT_EQ(fd[1], 1.5f);
}

TEST_F(SampleKernelsTest, LongCentredAddsCountEachChannelsClips) {
  // Long enough for the eight-at-a-time path and a tail.
  std::vector<SHORT> src(21), dst(21);
  for (int i = 0; i < 21; ++i) {
    src[i] = static_cast<SHORT>(i % 3 == 0 ? 30000 : -20000);
    dst[i] = static_cast<SHORT>(i % 3 == 0 ? 20000 : -20000);
  }
  // The copy has to be taken before the first add changes dst, because the headroom case needs the
  // same starting values.
  std::vector<SHORT> halved = dst;
  AddStereoBalanced16(src.data(), dst.data(), 21, 0, 0, FALSE);
  LONG left = 0, right = 0;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(dst[i], i % 3 == 0 ? 32767 : -32768) << i;
    ((i & 1) ? right : left)++;
  }
  EXPECT_EQ(dst[20], -20000);  // no partner for the last sample: not part of a frame
  EXPECT_EQ(g_ClipCountLeft, left);
  EXPECT_EQ(g_ClipCountRight, right);
  g_ClipCountLeft = g_ClipCountRight = 0;
  AddStereoBalanced16(src.data(), halved.data(), 21, 0, 1, FALSE);  // headroom 1: 15000 / -10000
  for (int i = 0; i < 20; ++i) EXPECT_EQ(halved[i], i % 3 == 0 ? 32767 : -30000) << i;
  // Only every third sample clips now, 20000 + 15000 = 35000. Those are positions 0, 3, 6, 9, 12,
  // 15 and 18, seven in all.
  EXPECT_EQ(g_ClipCountLeft + g_ClipCountRight, 7);
}

TEST_F(SampleKernelsTest, MonoIntoStereoHonoursTheBalanceAndNeverWraps) {
  SHORT src[1] = {10000};
  SHORT d[2] = {5, 6};
  AddMonoPanned16(src, d, 1, 32767, 0, FALSE);
  EXPECT_EQ(d[0], 5);  // left untouched
  EXPECT_EQ(d[1], 10006);
  SHORT e[2] = {5, 6};
  // Even when copying, the silent side is not written and keeps its old value. The stereo kernel
  // differs: at -32768 it writes 0 there.
  AddMonoPanned16(src, e, 1, -32768, 0, TRUE);
  EXPECT_EQ(e[0], 10000);
  EXPECT_EQ(e[1], 6);  // right untouched
  SHORT f[2] = {0, 0};
  AddMonoPanned16(src, f, 1, 16384, 0, TRUE);
  EXPECT_EQ(f[0], 5000);
  EXPECT_EQ(f[1], 10000);
  // A sum beyond 16 bits saturates instead of flipping its sign.
  SHORT loud[1] = {30000};
  SHORT g[2] = {30000, -30000};
  AddMonoPanned16(loud, g, 1, 0, 0, FALSE);
  EXPECT_EQ(g[0], 32767);
  EXPECT_EQ(g[1], 0);
  EXPECT_EQ(g_ClipCountLeft, 1);
  float fl[1] = {0.5f}, fd[2] = {0.0f, 0.0f};
  AddMonoPannedFloat(fl, fd, 1, -16384, 0, TRUE);
  EXPECT_FLOAT_EQ(fd[0], 0.5f);
  EXPECT_FLOAT_EQ(fd[1], 0.25f);
}

TEST_F(SampleKernelsTest, OneSidedRampsRampOneChannelOnly) {
  // Four frames of (16384, 16384), left ramped from 0 to 32768 (step 8192
  // per frame in 1/32768 units).
  SHORT src[8], dst[8];
  for (SHORT& s : src) s = 16384;
  // The length counts frames here, unlike AddStereoBalanced16. The gains are 0, 8192, 16384 and
  // 24576, so the last left sample is 16384 x 24576 / 32768 = 12288.
  AddRampedLeft16(src, dst, 4, 0, 32768, 0, TRUE);
  const SHORT left[4] = {0, 4096, 8192, 12288};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dst[2 * i], left[i]) << i;
    EXPECT_EQ(dst[2 * i + 1], 16384) << i;
  }
  SHORT mono[2] = {1000, 1000}, out[4] = {32000, 32000, 0, 0};
  // Only the first frame clips: 32000 + 1000 passes 32767 on the left, and on the right a gain of
  // 32767 / 32768 still does. The second frame adds to zeros.
  AddMonoRampedRight16(mono, out, 2, 32767, 32767, 0, FALSE);
  EXPECT_EQ(out[0], 32767);  // unity side saturates
  EXPECT_EQ(out[1], 32767);
  EXPECT_EQ(g_ClipCountLeft, 1);
  EXPECT_EQ(g_ClipCountRight, 1);
  float fs[4] = {1.0f, 1.0f, 1.0f, 1.0f}, fd[4];
  AddRampedRightFloat(fs, fd, 2, 32768, 0, TRUE);
  EXPECT_FLOAT_EQ(fd[1], 1.0f);
  EXPECT_FLOAT_EQ(fd[3], 0.5f);
  EXPECT_FLOAT_EQ(fd[2], 1.0f);
}

TEST_F(SampleKernelsTest, QuadraticRampRoundsEachProduct) {
  SHORT b[3] = {3, 3, 3};
  // Gains 0.5, 0.5 + 0.25, 0.5 + 0.25 + 0.5 (slope grows by the curvature).
  QuadraticRamp16(b, 3, 32768.0, 16384.0, 16384.0);
  EXPECT_EQ(b[0], 2);  // 1.5 rounds to even
  EXPECT_EQ(b[1], 2);  // 2.25
  // The third gain is 1.25, and 3 x 1.25 = 3.75 rounds to 4. Cutting off the fraction would give
  // 3.
  EXPECT_EQ(b[2], 4);  // 3.75
  float f[2] = {1.0f, 1.0f};
  QuadraticRampFloat(f, 2, 65535.0, -65535.0, 0.0);
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_FLOAT_EQ(f[1], 0.0f);
}

TEST_F(SampleKernelsTest, InversionFoldAndInterleave) {
  SHORT b[4] = {-32768, 5, 100, 7};
  InvertLeftChannel16(b, 2);
  EXPECT_EQ(b[0], 32767);  // the negative full scale has no positive twin
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(b[2], -100);
  SHORT m[4] = {-3, 1, 32767, 32767};
  // Each side is halved before the sum, so two full-scale samples cannot overflow: 16383 + 16383 =
  // 32766. The price is a lost low bit: -3 and 1 give -2, where halving their sum gives -1.
  FoldToMono16(m, 4);
  EXPECT_EQ(m[0], -2);  // (-3 >> 1) + (1 >> 1)
  EXPECT_EQ(m[1], -2);
  EXPECT_EQ(m[2], 32766);
  SHORT l[2] = {1, 2}, r[2] = {3, 4}, st[4], l2[2], r2[2];
  // The length counts the interleaved samples, two from each side, and st becomes 1, 3, 2, 4.
  Interleave16(l, r, st, 4);
  EXPECT_EQ(st[1], 3);
  EXPECT_EQ(st[2], 2);
  Deinterleave16(st, l2, r2, 4);
  EXPECT_EQ(l2[1], 2);
  EXPECT_EQ(r2[1], 4);
}

TEST_F(SampleKernelsTest, AUnitStepCopiesTheInputOneFrameLate) {
  std::vector<SHORT> in = {10, -10, 20, -20, 30, -30, 40, -40};
  std::vector<SHORT> out(8, 99);
  LinearResampler st{};
  st.lr_In = in.data();
  st.lr_Out = out.data();
  ResampleLinear16Stereo(&st, 8, 65536);
  const std::vector<SHORT> expected = {0, 0, 10, -10, 20, -20, 30, -30};
  EXPECT_EQ(out, expected);
  // All four frames are consumed although the last, 40 / -40, has not come out: the resampler is
  // one frame behind its input.
  EXPECT_EQ(static_cast<const SHORT*>(st.lr_In), in.data() + 8);
}

TEST_F(SampleKernelsTest, TwoCallsOverTwoHalvesEqualOneCallOverTheWhole) {
  std::vector<SHORT> in(2000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<SHORT>((i * 7919) % 20000 - 10000);
  for (double speed : {0.5, 0.9, 1.5}) {
    SCOPED_TRACE(speed);
    // The cast truncates, 0.9 becoming 58982, and the comparison relies on Resample16 arriving at
    // the same step from the speed.
    const LONG step = static_cast<LONG>(speed * 65536);
    std::vector<SHORT> whole(1000), halves(1000);
    LinearResampler a{};
    a.lr_In = in.data();
    a.lr_Out = whole.data();
    ResampleLinear16Stereo(&a, 1000, step);
    // Resample16 continues the program-wide stream, so without this the first half would start
    // from the position and frame left by the previous speed or test.
    ResetProgramResamplers();
    LONG used = Resample16(halves.data(), in.data(), 500, speed, 2);
    // The return value counts input frames, so a stereo pointer moves on by twice that many
    // samples.
    LONG used2 = Resample16(halves.data() + 500, in.data() + 2 * used, 500, speed, 2);
    EXPECT_EQ(whole, halves);
    EXPECT_EQ(static_cast<const SHORT*>(a.lr_In) - in.data(), 2 * (used + used2));
  }
}

TEST_F(SampleKernelsTest, HalfSpeedInterpolatesBetweenFrames) {
  SHORT in[3] = {0, 1000, 2000};
  SHORT out[6];
  ResetProgramResamplers();
  LONG used = Resample16(out, in, 6, 0.5, 1);
  // Frames read: 0 (after two outputs), 1000, 2000.
  const SHORT expected[6] = {0, 0, 0, 0, 500, 1000};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  // The frame 2000 counts as used although the output only reaches 1000. The next call has to
  // start behind it.
  EXPECT_EQ(used, 3);
}

// Each play unit keeps a stream of its own: two units resampling two
// signals by turns give what each signal gives alone; a unit whose output
// is not 16-bit resamples nothing.
TEST_F(SampleKernelsTest, EachUnitResamplesItsOwnStream) {
  std::vector<SHORT> a(2000), b(2000);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<SHORT>((i * 7919) % 20000 - 10000);
    b[i] = static_cast<SHORT>(9000 - (i * 104729) % 18000);
  }
  const double speed = 0.9;
  const LONG step = static_cast<LONG>(speed * 65536);
  std::vector<SHORT> wantA(1000), wantB(1000);
  LinearResampler s{};
  s.lr_In = a.data();
  s.lr_Out = wantA.data();
  ResampleLinear16Stereo(&s, 1000, step);
  // The stream for b needs a fresh start, or its first output would be interpolated from the last
  // frames of a.
  s = LinearResampler{};
  s.lr_In = b.data();
  s.lr_Out = wantB.data();
  ResampleLinear16Stereo(&s, 1000, step);
  auto first = std::make_unique<AudioOutUnit>(), second = std::make_unique<AudioOutUnit>();
  std::vector<SHORT> gotA(1000), gotB(1000);
  LONG usedA = 0, usedB = 0;
  for (int half = 0; half < 2; ++half) {
    usedA += ResampleUnit16(first.get(), gotA.data() + 500 * half, a.data() + 2 * usedA, 500, speed, 2);
    // The program-wide stream in between changes neither unit's.
    SHORT scratch[64];
    // No reset is needed because this output is thrown away. The call only disturbs the
    // program-wide stream between the units' halves.
    Resample16(scratch, b.data(), 64, 1.7, 2);
    usedB += ResampleUnit16(second.get(), gotB.data() + 500 * half, b.data() + 2 * usedB, 500, speed, 2);
  }
  EXPECT_EQ(gotA, wantA);
  EXPECT_EQ(gotB, wantB);
  EXPECT_EQ(usedB, static_cast<LONG>((static_cast<const SHORT*>(s.lr_In) - b.data()) / 2));
  auto packed = std::make_unique<AudioOutUnit>();
  packed->pu_OutputFormat = 4;
  std::vector<SHORT> untouched(100, 77);
  // A result of 0 means the caller's input position stays where it was, and the 77s show that the
  // output buffer was not written.
  EXPECT_EQ(ResampleUnit16(packed.get(), untouched.data(), a.data(), 100, speed, 2), 0);
  EXPECT_EQ(untouched, std::vector<SHORT>(100, 77));
}

TEST_F(SampleKernelsTest, The24BitResamplerWorksOnPackedSamples) {
  BYTE in[6] = {0x00, 0x00, 0x10, 0x00, 0x00, 0xF0};  // 0x100000, -0x100000
  BYTE out[7] = {};
  out[6] = 0xEE;
  ResetProgramResamplers();
  // Lengths count samples, not bytes. The second output is the first input, 0x100000, whose top
  // byte 0x10 lands in out[5]; the negative sample is used but not yet put out.
  LONG used = Resample24(out, in, 2, 1.0, 1);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(out[0], 0);  // one frame late: the zero start
  EXPECT_EQ(out[5], 0x10);
  EXPECT_EQ(out[6], 0xEE);
}

}  // namespace
