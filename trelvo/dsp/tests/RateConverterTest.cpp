// The rate converter: the rational factors, the prototype filter, and
// converted sines against the same sine at the new rate.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "trelvo/dsp/RateConverter.h"

namespace {

using trelvo::dsp::ConvertChannel;
using trelvo::dsp::RateConversion;

TEST(RateConverterTest, RationalFactorsAndFilter) {
  struct Case {
    int in, out;
    int64_t up, down;
  } cases[] = {{44100, 48000, 160, 147}, {48000, 44100, 147, 160}, {22050, 44100, 2, 1}, {44100, 44100, 1, 1}};
  for (const Case& c : cases) {
    int64_t up = 0, down = 0;
    ASSERT_TRUE(trelvo::dsp::RationalFactors(c.in, c.out, &up, &down)) << c.in << "->" << c.out;
    EXPECT_EQ(up, c.up);
    EXPECT_EQ(down, c.down);
  }
  EXPECT_EQ(trelvo::dsp::Lcm64(44100, 44101), 1944854100);
  int64_t up = 0, down = 0;
  // Above 31 bits the factors are still exact; only the sinc filter is not built.
  EXPECT_TRUE(trelvo::dsp::RationalFactors(96000, 44101, &up, &down));
  EXPECT_EQ(up * 96000, down * 44101);
  EXPECT_FALSE(trelvo::dsp::SincFactorsFit(96000, 44101));
  EXPECT_FALSE(trelvo::dsp::RationalFactors(0, 44100, &up, &down));
  for (int length : {64, 10240, 65536}) {
    const std::vector<float> h = trelvo::dsp::DesignResamplerFilter(length, 1.0 / 160);
    EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 0.9999, 1e-5) << length;
  }
}

// A 1 kHz sine converted is the 1 kHz sine at the new rate: the sinc
// qualities within -60 dB, linear interpolation within -30 dB, the length
// trunc(frames x ratio), and no delay.
TEST(RateConverterTest, SinesKeepTheirPitchAndPlace) {
  struct Case {
    int in, out, taps, channels;
    double tolerance;
  } cases[] = {
      {44100, 48000, 64, 1, 1e-3}, {48000, 44100, 64, 2, 1e-3}, {44100, 22050, 256, 1, 1e-3},
      {22050, 44100, 32, 1, 2e-3}, {44100, 48000, 0, 2, 3e-2},  {44100, 32000, 0, 1, 3e-2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.in) + "->" + std::to_string(c.out) + " taps " + std::to_string(c.taps));
    const int64_t frames = 150000;  // more than two blocks
    auto sine = [](double t) { return 0.5 * std::sin(2.0 * 3.14159265358979323846 * 1000.0 * t); };
    std::vector<float> written;
    // A second channel carries the sine inverted.
    RateConversion conv{c.in, c.out, c.taps, c.channels};
    const bool ok = ConvertChannel(
        conv, frames,
        [&](int64_t first, int64_t count, float* out) {
          for (int64_t i = 0; i < count; ++i) {
            const int64_t k = first + i;
            const float v = k < 0 || k >= frames ? 0.0f : static_cast<float>(sine(static_cast<double>(k) / c.in));
            for (int ch = 0; ch < c.channels; ++ch) out[i * c.channels + ch] = ch ? -v : v;
          }
        },
        [&](int64_t first, int64_t count, const float* in) {
          ASSERT_EQ(static_cast<int64_t>(written.size()) / c.channels, first);
          written.insert(written.end(), in, in + count * c.channels);
        },
        nullptr);
    ASSERT_TRUE(ok);
    const size_t made = written.size() / static_cast<size_t>(c.channels);
    ASSERT_EQ(static_cast<int64_t>(made), static_cast<int64_t>(frames * (static_cast<double>(c.out) / c.in)));
    double worst = 0.0;
    // Away from both ends, where the filter reaches beyond the material.
    for (size_t m = 2000; m + 2000 < made; ++m)
      for (int ch = 0; ch < c.channels; ++ch) {
        const double want = sine(static_cast<double>(m) / c.out) * (ch ? -1.0 : 1.0);
        worst = std::max(worst, std::fabs(written[m * static_cast<size_t>(c.channels) + static_cast<size_t>(ch)] - want));
      }
    EXPECT_LT(worst, c.tolerance);
  }
}

TEST(RateConverterTest, StopsWhenAsked) {
  int blocks = 0;
  const bool ok = ConvertChannel(
      RateConversion{44100, 48000, 64}, 200000, [](int64_t, int64_t count, float* out) { std::fill(out, out + count, 0.0f); },
      [&](int64_t, int64_t, const float*) { ++blocks; }, [&] { return blocks < 1; });
  EXPECT_FALSE(ok);
  EXPECT_EQ(blocks, 1);
}

}  // namespace
