// FIR designs checked by numpy's evaluation of their frequency response
// (tests/fir_response.py) and against scipy's designs of the same filters
// (tests/fir_scipy.py): the windowed sinc, the equiripple low-pass and an
// antisymmetric Remez design; the clamped lengths and the iteration cap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "trelvo/dsp/FirDesign.h"

namespace {

bool HaveNumpy() { return std::system("cd / && /usr/bin/python3 -c 'import numpy' 2>/dev/null") == 0; }
bool HaveScipy() { return std::system("cd / && /usr/bin/python3 -c 'import scipy.signal' 2>/dev/null") == 0; }

// The check of a script beside the test; its message goes to the test's
// output.
int Check(const std::vector<float>& taps, const char* kind, double low, double high,
          const char* script = "fir_response.py") {
  const std::string path = ::testing::TempDir() + "fir-taps-" + kind + "-" + std::to_string(taps.size()) + ".txt";
  {
    std::ofstream out(path);
    out.precision(9);
    for (float t : taps) out << t << "\n";
  }
  // From a folder that exists: other tests of the run may leave the
  // working folder removed.
  const std::string cmd = std::string("cd / && /usr/bin/python3 '" TEST_SOURCE_DIR "/") + script + "' '" + path +
                          "' " + kind + " " + std::to_string(low) + " " + std::to_string(high);
  const int status = std::system(cmd.c_str());
  std::remove(path.c_str());
  return status;
}

// With scipy the taps are also set beside scipy.signal.firwin's (with this
// window; an even count is centred half a tap apart there) and
// scipy.signal.remez's designs, tap by tap.
TEST(FirDesignTest, WindowedAndEquirippleLowpassesHaveTheirResponses) {
  if (!HaveNumpy()) GTEST_SKIP() << "numpy is missing";
  const bool scipy = HaveScipy();
  struct Case {
    const char* kind;
    int n;
    float pass, stop;
  } cases[] = {
      {"window", 31, 0.05f, 0.15f}, {"window", 64, 0.1f, 0.2f},    {"window", 101, 0.02f, 0.06f},
      {"window", 499, 0.01f, 0.03f}, {"equiripple", 21, 0.1f, 0.2f}, {"equiripple", 40, 0.15f, 0.22f},
      {"equiripple", 85, 0.05f, 0.08f}, {"equiripple", 100, 0.2f, 0.24f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.n));
    std::vector<float> taps(static_cast<size_t>(c.n));
    if (std::string(c.kind) == "window")
      DesignWindowedSincLowpass(taps.data(), c.n, c.pass, c.stop);
    else
      ASSERT_TRUE(DesignEquirippleLowpass(taps.data(), c.n, c.pass, c.stop));
    EXPECT_EQ(Check(taps, c.kind, c.pass, c.stop), 0);
    if (scipy && (c.n % 2 == 1 || std::string(c.kind) != "window")) {
      EXPECT_EQ(Check(taps, c.kind, c.pass, c.stop, "fir_scipy.py"), 0);
    }
  }
}

TEST(FirDesignTest, AnAntisymmetricRemezDesignIsLevelOverItsBand) {
  if (!HaveNumpy()) GTEST_SKIP() << "numpy is missing";
  for (int n : {30, 31, 51}) {
    SCOPED_TRACE(n);
    std::vector<float> taps(static_cast<size_t>(n));
    double bands[2] = {0.05, 0.45};
    const double desired[1] = {1.0}, weight[1] = {1.0};
    ASSERT_TRUE(RemezFirDesign(taps.data(), n, 1, bands, desired, weight, 3));
    EXPECT_EQ(Check(taps, "hilbert", 0.05, 0.45), 0);
    if (HaveScipy()) {
      EXPECT_EQ(Check(taps, "hilbert", 0.05, 0.45, "fir_scipy.py"), 0);
    }
  }
  // A band over the whole axis: its first edge is raised to the grid step
  // (in the caller's array) and, for an odd count, the last grid point is
  // kept below half the rate, where those taps have a zero; the taps still
  // follow scipy's design of the same band.
  for (int n : {30, 31}) {
    SCOPED_TRACE(n);
    std::vector<float> taps(static_cast<size_t>(n));
    double bands[2] = {0.0, 0.5};
    const double desired[1] = {1.0}, weight[1] = {1.0};
    ASSERT_TRUE(RemezFirDesign(taps.data(), n, 1, bands, desired, weight, 3));
    EXPECT_DOUBLE_EQ(bands[0], 0.5 / (16.0 * (n / 2)));
    for (float t : taps) ASSERT_TRUE(std::isfinite(t));
    if (HaveScipy()) {
      EXPECT_EQ(Check(taps, "hilbert", 0.0, 0.5, "fir_scipy.py"), 0);
    }
  }
}

// Counts are held to 2..500; a design whose bands make no sense still ends
// after 40 exchanges with taps and says so on standard output.
TEST(FirDesignTest, LengthsAreHeldAndTheExchangeStopsAtItsCap) {
  std::vector<float> one(4, 7.0f);
  ASSERT_TRUE(DesignEquirippleLowpass(one.data(), 1, 0.1f, 0.2f));
  EXPECT_NE(one[0], 7.0f);
  EXPECT_NE(one[1], 7.0f);
  EXPECT_EQ(one[2], 7.0f);
  EXPECT_FLOAT_EQ(one[0], one[1]);
  std::vector<float> taps(200, 7.0f);
  ::testing::internal::CaptureStdout();
  // A pass band ending above its stop band's start.
  ASSERT_TRUE(DesignEquirippleLowpass(taps.data(), 200, 0.3f, 0.1f));
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Reached maximum iteration count.\nResults may be bad.\n"), std::string::npos) << said;
  for (float t : taps) ASSERT_TRUE(std::isfinite(t));
  EXPECT_NE(taps[100], 7.0f);
}

}  // namespace
