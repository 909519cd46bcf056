/*
 * Checks the equalizer's filter design from two sides: the coefficients of one designed band, and
 * the gain a steady sine has after the filters. The measuring helper initialises four bands,
 * replaces one, designs them into zeroed states and filters a second of stereo sine in place, then
 * compares output energy with input energy. The other tests design a single band directly and
 * inspect its gain and coefficients.
 */
#include "trelvo/dsp/EqDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/engine/TrackEffects.h"

namespace {

// The gain in dB of the four bands (only band `n` set) for a sine of `hz`
// at 44100 Hz, measured after the filter has settled.
double ResponseDb(const EqBand& band, int n, double hz) {
  EqBand bands[4];
  InitEqBands(bands, 4);
  bands[n] = band;
  EqFilterState states[4] = {};
  DesignEqBands(bands, states, 4, 44100);
  const LONG frames = 44100;
  std::vector<float> buf(2 * frames);
  for (LONG i = 0; i < frames; ++i) buf[2 * i] = buf[2 * i + 1] = static_cast<float>(0.25 * std::sin(2 * M_PI * hz * i / 44100));
  ProcessEqFloat(bands, states, buf.data(), frames, 2);
  double in = 0, out = 0;
  // Only the second half of the signal is summed, so the filter's start-up transient does not
  // count. The input is computed again because filtering has overwritten it in buf.
  for (LONG i = frames / 2; i < frames; ++i) {
    double x = 0.25 * std::sin(2 * M_PI * hz * i / 44100);
    in += x * x;
    out += static_cast<double>(buf[2 * i]) * buf[2 * i];
  }
  // These are energies, hence 10 and not 20: a ratio of about 3.98 is 6 dB.
  return 10 * std::log10(out / in);
}

// The arguments come in another order than EqBand's fields, which begin with the gain.
EqBand Band(LONG type, float frequency, float gain, float q = 1.0f) { return EqBand{gain, frequency, q, type}; }

TEST(EqDesignTest, APeakBandAtZeroDecibelsPassesTheSignal) {
  for (LONG type : {EQ_PEAK, EQ_PEAK_ALLPASS}) {
    // At 0 dB the linear gain V0 is 1, so m = 1 / (V0 + 1) = 0.5.
    EqBand b = Band(type, 1000, 0.0f);
    EqFilterState s = {};
    DesignEqBand(&b, &s, 44100);
    EXPECT_NEAR(s.efs_Gain, 1.0f, 1e-4) << type;
    EXPECT_FLOAT_EQ(s.efs_Coef[3], 0.5f);  // m
    EXPECT_FLOAT_EQ(s.efs_Coef[4], 0.5f);  // 1 - m
    EXPECT_FLOAT_EQ(s.efs_Coef[2], (s.efs_Coef[1] + 1) * s.efs_Coef[0]);
  }
}

TEST(EqDesignTest, ShelvesAreScaledByTheFixedNormalisation) {
  EqBand b = Band(EQ_LOW_SHELF, 200, 0.0f);
  EqFilterState s = {};
  DesignEqBand(&b, &s, 44100);
  EXPECT_EQ(s.efs_Gain, 0.9765625f);
  EXPECT_FLOAT_EQ(s.efs_Coef[1], 0.0f);  // H0 = V0 - 1
}

TEST(EqDesignTest, BandsAboveTheLimitAreDesignedAtIt) {
  for (LONG type : {EQ_PEAK_ALLPASS, EQ_LOW_SHELF, EQ_HIGH_SHELF}) {
    EqBand high = Band(type, 21000, 6.0f), limit = Band(type, 0.45f * 44100, 6.0f);
    EqFilterState a = {}, b = {};
    DesignEqBand(&high, &a, 44100);
    DesignEqBand(&limit, &b, 44100);
    // The centre (e) is limited; a peak band keeps the bandwidth of its
    // own frequency.
    EXPECT_EQ(a.efs_Coef[0], b.efs_Coef[0]) << type;
    if (type != EQ_PEAK_ALLPASS) {
      EXPECT_EQ(std::memcmp(a.efs_Coef, b.efs_Coef, sizeof a.efs_Coef), 0) << type;
    }
  }
  EqBand high = Band(EQ_LOW_PASS, 21000, 0.0f), limit = Band(EQ_LOW_PASS, 0.45f * 44100, 0.0f);
  EqFilterState a = {}, b = {};
  DesignEqBand(&high, &a, 44100);
  DesignEqBand(&limit, &b, 44100);
  EXPECT_NE(a.efs_Gain, b.efs_Gain);  // low-pass bands are not limited
}

TEST(EqDesignTest, TheDesignedBandsHaveTheirResponse) {
  struct Case {
    EqBand band;
    int n;
    double hz;
    double db;
    double tolerance;
  };
  // The fixed shelf factor 0.9765625 is about -0.2 dB, so a +6 dB low shelf is expected at 5.8 dB
  // inside its range and -0.2 dB outside it, and a -6 dB high shelf at -6.2 dB.
  const Case cases[] = {
      {Band(EQ_PEAK, 1000, 6.0f), 1, 1000, 6.0, 0.2},       {Band(EQ_PEAK, 1000, 6.0f), 1, 40, 0.0, 0.5},
      {Band(EQ_PEAK, 1000, 6.0f), 1, 15000, 0.0, 0.5},      {Band(EQ_PEAK, 1000, -6.0f), 1, 1000, -6.0, 0.2},
      {Band(EQ_PEAK_ALLPASS, 3000, 9.0f), 3, 3000, 9.0, 0.3}, {Band(EQ_LOW_SHELF, 200, 6.0f), 0, 20, 5.8, 0.3},
      {Band(EQ_LOW_SHELF, 200, 6.0f), 0, 10000, -0.2, 0.1}, {Band(EQ_HIGH_SHELF, 4000, -6.0f), 2, 18000, -6.2, 0.4},
      {Band(EQ_LOW_PASS, 1000, 0.0f), 0, 1000, -3.0, 0.2},  {Band(EQ_LOW_PASS, 1000, 0.0f), 0, 100, 0.0, 0.1},
      {Band(EQ_HIGH_PASS, 1000, 0.0f), 2, 1000, -3.0, 0.2}, {Band(EQ_HIGH_PASS, 1000, 0.0f), 2, 10000, 0.0, 0.1},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ResponseDb(c.band, c.n, c.hz), c.db, c.tolerance)
        << "type " << c.band.eb_Type << " at " << c.band.eb_Frequency << " Hz, measured at " << c.hz;
}

TEST(EqDesignTest, AStoredZeroQStaysFinite) {
  // Frequency / Q has no finite value at Q = 0. An infinite or NaN coefficient would stay in a
  // recursive filter's state, so the gain and all coefficients must come out finite.
  EqBand b = Band(EQ_PEAK_ALLPASS, 1000, 6.0f, 0.0f);
  EqFilterState s = {};
  DesignEqBand(&b, &s, 44100);
  EXPECT_TRUE(std::isfinite(s.efs_Gain));
  for (float c : s.efs_Coef) EXPECT_TRUE(std::isfinite(c));
}

}  // namespace
