// The FFT stand-in: orders, the packed spectrum against numpy's rfft, the
// round trip with its 1/n, and requests it must leave alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/SignalLibrary.h"

namespace {

// A name of this process's own in the temporary folder.
std::string TempPath(const char* name) {
  // An unset and an empty TMPDIR both fall back to /tmp.
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/" + std::to_string(static_cast<long>(getpid())) + "-" + name;
}

// The two extra zeros make room for the packed spectrum: n real values become n/2 + 1 complex
// bins, n + 2 floats, in the same array. The fixed seed gives the same block on every call, so a
// caller can compare with a copy.
std::vector<float> RandomBlock(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-32768.0f, 32767.0f);
  std::vector<float> v(static_cast<size_t>(n) + 2, 0.0f);
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = d(rng);
  return v;
}

// First in this file, before the spectra plan every order. Only the main
// thread plans: another thread takes prepared plans and is
// refused an order nobody prepared.
TEST(SignalLibraryThreads, AnotherThreadNeverPlans) {
  int order = 0;
  // Prepared orders stay ready for the whole process, so the test needs one that nothing has used
  // yet and takes the lowest. If all 20 are ready there is no refusal left to observe.
  for (int o = 1; o <= 20 && !order; ++o)
    if (!nspsOrderReady(o)) order = o;
  if (!order) GTEST_SKIP() << "every order was planned earlier in this process";
  const int n = 1 << order;
  std::vector<float> block = RandomBlock(n, 5);
  const std::vector<float> input = block;
  // Joining at once means the block is read only after the worker has finished. The refused call
  // must neither change the data nor prepare the order as a side effect.
  std::thread([&] { RealFft(block.data(), n); }).join();
  EXPECT_EQ(block, input);
  EXPECT_FALSE(nspsOrderReady(order));
  ASSERT_TRUE(PrepareFftSize(n));
  std::thread([&] { RealFft(block.data(), n); }).join();
  EXPECT_NE(block, input);
  // The imaginary part of bin 0 is zero for real input. This slot held a random sample before, so
  // the zero also shows that the transform ran.
  EXPECT_EQ(block[1], 0.0f);
}

TEST(FftWrappers, OrderIsTheNearestPowerOfTwo) {
  // The rounding is done on the exponent, not on the length: the border between orders 11 and 12
  // is 2^11.5 = 2896.3, so 2896 gives 11 and 2897 gives 12. Lengths 1 and 0 both give 0.
  const struct {
    int n, order;
  } kCases[] = {{256, 8}, {2048, 11}, {131072, 17}, {3000, 12}, {2896, 11}, {2897, 12}, {1, 0}, {0, 0}};
  for (const auto& c : kCases) EXPECT_EQ(FftOrderOf(c.n), c.order) << c.n;
}

TEST(FftWrappers, SpectrumMatchesNumpyAndTheInverseReturnsTheBlock) {
  for (int n = 2; n <= (1 << 20); n *= 2) {
    const std::vector<float> input = RandomBlock(n, static_cast<unsigned>(n));
    const std::string in = TempPath("fft-in.f32"), out = TempPath("fft-out.f32");
    FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_TRUE(f);
    // Only the n samples go to the script, without the two padding floats. It must hand back n + 2
    // floats, which the count check on reading enforces.
    std::fwrite(input.data(), sizeof(float), static_cast<size_t>(n), f);
    std::fclose(f);
    const std::string cmd = "/usr/bin/python3 " TEST_SOURCE_DIR "/fft_reference.py " + std::to_string(n) + " " + in + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<float> expected(static_cast<size_t>(n) + 2);
    f = std::fopen(out.c_str(), "rb");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fread(expected.data(), sizeof(float), expected.size(), f), expected.size());
    std::fclose(f);
    std::remove(in.c_str());
    std::remove(out.c_str());

    std::vector<float> block = input;
    RealFft(block.data(), n);
    double peak = 0.0, worst = 0.0;
    for (size_t i = 0; i < expected.size(); ++i) {
      peak = std::max(peak, std::fabs(static_cast<double>(expected[i])));
      worst = std::max(worst, std::fabs(static_cast<double>(block[i]) - expected[i]));
    }
    // The error is measured against the largest bin, not bin by bin: rounding error follows the
    // size of the whole block, and a bin close to zero would fail a relative test of its own.
    EXPECT_LT(worst / peak, 1e-5) << n;
    EXPECT_EQ(block[1], 0.0f);
    // Bin n/2 sits at index n, its imaginary part at n + 1; like that of bin 0 it is zero for real
    // input.
    EXPECT_EQ(block[static_cast<size_t>(n) + 1], 0.0f);

    CcsFftInverse(block.data(), n);
    double err = 0.0;
    for (int i = 0; i < n; ++i) err = std::max(err, std::fabs(static_cast<double>(block[static_cast<size_t>(i)]) - input[static_cast<size_t>(i)]));
    EXPECT_LT(err, 0.05) << n;  // of a full scale of 32768
  }
}

TEST(FftWrappers, AnImpulseGivesUnitBins) {
  // 1024 samples plus two floats hold bins 0 to 512. With the single 1 at index 0 every bin sums
  // to 1 with no phase, so a misplaced or scaled bin shows directly.
  std::vector<float> block(1026, 0.0f);
  block[0] = 1.0f;
  RealFft(block.data(), 1024);
  for (int k = 0; k <= 512; ++k) {
    EXPECT_FLOAT_EQ(block[2 * static_cast<size_t>(k)], 1.0f) << k;
    EXPECT_EQ(block[2 * static_cast<size_t>(k) + 1], 0.0f) << k;
  }
}

TEST(FftWrappers, TheInverseIgnoresTheImaginaryPartsOfDcAndNyquist) {
  std::vector<float> a = RandomBlock(512, 11);
  RealFft(a.data(), 512);
  std::vector<float> b = a;
  b[1] = 0.0001f;  // the kernels' stand-in for an exact zero
  // Index 513 is the imaginary part of bin 256, the Nyquist bin of 512 samples. The results are
  // compared exactly, because an ignored value cannot cause even a rounding difference.
  b[513] = 123.0f;
  CcsFftInverse(a.data(), 512);
  CcsFftInverse(b.data(), 512);
  for (int i = 0; i < 512; ++i) EXPECT_EQ(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]) << i;
}

// A length that is not a power of two would run the nearest power of two
// over a shorter array: the wrappers refuse it and write nothing.
TEST(FftWrappers, ALengthThatIsNotAPowerOfTwoIsRefused) {
  // 3000 would round up to 4096 and overrun its 3102 floats. 1 and 1 << 21 are powers of two, but
  // their orders 0 and 21 lie outside 1 to 20. For 1 << 21 the block is only a small one, so the
  // refusal has to come before any access.
  for (int n : {3000, 2897, 1000, 3, 0, -4, 1, 1 << 21}) {
    std::vector<float> block = RandomBlock(n > 0 && n < (1 << 21) ? n + 100 : 128, static_cast<unsigned>(n + 50));
    const std::vector<float> input = block;
    RealFft(block.data(), n);
    CcsFftInverse(block.data(), n);
    CcsFftInverse2(block.data(), n, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(block, input) << n;
    EXPECT_FALSE(PrepareFftSize(n)) << n;
  }
  // The size is valid here, so only the null check can stop the call; returning at all is the
  // pass.
  RealFft(nullptr, 256);
}



TEST(FftWrappers, UnitGainsBetweenTheTransformsLeaveTheBlock) {
  std::vector<float> block = RandomBlock(2048, 7);
  const std::vector<float> input = block;
  RealFft(block.data(), 2048);
  // Bins 0 to 1024 inclusive, the same walk over real and imaginary parts that a filter makes
  // between the two transforms.
  for (int k = 0; k <= 1024; ++k) {
    block[2 * static_cast<size_t>(k)] *= 1.0f;
    block[2 * static_cast<size_t>(k) + 1] *= 1.0f;
  }
  CcsFftInverse2(block.data(), 2048, 0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 2048; ++i) EXPECT_NEAR(block[static_cast<size_t>(i)], input[static_cast<size_t>(i)], 0.05f);
}

TEST(SignalLibrary, RefusedRequestsLeaveTheArray) {
  std::vector<float> block = RandomBlock(256, 3);
  const std::vector<float> input = block;
  // Each call has one wrong argument, the rest being valid for these 256 samples (order 8). The
  // real transform accepts only the forward flag, the packed one only the inverse.
  nspsRealFft(block.data(), 8, NSP_Inv);  // wrong flag
  nspsRealFft(block.data(), 0, NSP_Forw);  // order out of range
  nspsRealFft(block.data(), 21, NSP_Forw);
  nspsCcsFft(block.data(), 8, NSP_Forw);
  nspsRealFft(nullptr, 8, NSP_Forw);
  EXPECT_EQ(block, input);
  EXPECT_FALSE(nspsPrepareOrder(21));
  EXPECT_TRUE(nspsPrepareOrder(11));
}

TEST(SignalLibrary, SquareRootInPlace) {
  // The fifth value is negative, so a root taken one element too far would turn it into NaN.
  float v[5] = {0.0f, 1.0f, 4.0f, 2.25f, -1.0f};
  nspsbSqrt1(v, 4);
  EXPECT_FLOAT_EQ(v[1], 1.0f);
  EXPECT_FLOAT_EQ(v[2], 2.0f);
  EXPECT_FLOAT_EQ(v[3], 1.5f);
  EXPECT_EQ(v[4], -1.0f);  // beyond n
}

// An array on the SIMD alignment takes the vector plans, any other the
// unaligned ones: both give the same spectrum and the same block back.
TEST(SignalLibrary, AlignedAndUnalignedArraysGiveTheSameTransforms) {
  for (const int order : {6, 11, 13}) {
    const int n = 1 << order;
    const std::vector<float> input = RandomBlock(n, order);
    float* aligned = fftwf_alloc_real(static_cast<size_t>(n) + 2);
    // One float more than the aligned array, so that the n + 2 floats still fit after the shift by
    // one.
    float* other = fftwf_alloc_real(static_cast<size_t>(n) + 3);
    ASSERT_TRUE(aligned && other);
    float* shifted = other + 1;  // one float off the alignment
    // Without this check both runs could use the same kind of plan and the comparison would prove
    // nothing.
    ASSERT_NE(fftwf_alignment_of(aligned), fftwf_alignment_of(shifted));
    std::copy(input.begin(), input.end(), aligned);
    nspsRealFft(aligned, order, NSP_Forw);
    // The spectrum is copied out here because the inverse below overwrites the array in place.
    const std::vector<float> a(aligned, aligned + n + 2);
    std::copy(input.begin(), input.end(), shifted);
    nspsRealFft(shifted, order, NSP_Forw);
    const std::vector<float> b(shifted, shifted + n + 2);
    float peak = 0.0f;
    for (float v : a) peak = std::max(peak, std::fabs(v));
    for (int i = 0; i < n + 2; ++i) ASSERT_NEAR(a[i], b[i], 1e-5f * peak) << order << " bin value " << i;
    std::copy(a.begin(), a.end(), aligned);
    nspsCcsFft(aligned, order, NSP_Inv);
    std::copy(b.begin(), b.end(), shifted);
    nspsCcsFft(shifted, order, NSP_Inv);
    for (int i = 0; i < n; ++i) {
      ASSERT_NEAR(aligned[i], input[i], 0.05f) << order << " " << i;
      ASSERT_NEAR(shifted[i], input[i], 0.05f) << order << " " << i;
    }
    // Memory from the FFTW allocator goes back through its own free, and with the pointer it
    // returned: other, not shifted.
    fftwf_free(aligned);
    fftwf_free(other);
  }
}

}  // namespace
