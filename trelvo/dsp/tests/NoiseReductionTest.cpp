// The spectral noise reduction: strength, profile analysis (framing,
// lengths, channel layouts), the per-frame kernel (gains, mix, gate by FFT
// size, smoother state), the buffers, the offline run over a range, the
// preview block, and the settings (first opening, built-in rows, preset
// files).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "host/kernel/Memory.h"
#include "host/user/Scripted.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/dsp/tests/NoiseReductionFixture.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

// Runs the noise reduction from its strength formula and analysis framing up to whole waves, with
// synthetic noise and tones whose results can be worked out by hand. Analysis tests go through
// Analyse and then copy the profiles out of the global state, since the next analysis overwrites
// them. Kernel tests put one cosine frame at a time through FrameRun with hand-made profiles and
// smoother state. Settings, buffers and the stale flag are globals that the fixture resets before
// each test, so a test sets its parameters before analysing or applying.
class NoiseReductionTest : public NoiseReductionFixture {
 protected:
  // The profile of a mono or stereo noise sample at the current settings.
  void Analyse(ProjektInfo* noise) {
    ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
    CopyNoiseParamsToEngine();
    // Marking the profile stale forces a new analysis even when an earlier call in the same test
    // left a current one. The range 0 to 0 on a silent target is there for the analysis; the
    // processed audio is not looked at.
    g_NoiseReduction.profileStale = 1;
    ProjektInfo* target = Wave("t", std::vector<float>(8192, 0.0f), false);
    ASSERT_EQ(ApplyNoiseReduction(target, noise, 0, 0), 0);
  }
  // The length follows the current Resolution, 2048 bins at 4096, so a profile has to be copied
  // before the resolution is changed. It returns a copy, which outlives the next analysis.
  static std::vector<float> Profile(const float* p) { return std::vector<float>(p, p + noiseReductionParams.Resolution / 2); }
};

// Mean power (dB) of bins [lo, hi) of an N-point Hann-windowed spectrum
// averaged over the frames of x[from, to).
double BandPowerDb(const std::vector<float>& x, size_t from, size_t to, int lo, int hi, int n = 4096) {
  // Two floats more than the frame, as the transform works in place and leaves real and imaginary
  // parts in pairs, bin k at 2k and 2k + 1.
  std::vector<float> f(n + 2);
  double sum = 0.0;
  int count = 0;
  // Frames do not overlap and a tail shorter than n is dropped. The range must hold at least one
  // whole frame, or count stays 0 and the division has no meaning.
  for (size_t s = from; s + n <= to; s += n, ++count) {
    for (int i = 0; i < n; ++i) f[i] = x[s + i] * 0.5f * (1.0f - std::cos(6.2831853f * i / n));
    RealFft(f.data(), n);
    for (int k = lo; k < hi; ++k) sum += f[2 * k] * f[2 * k] + f[2 * k + 1] * f[2 * k + 1];
  }
  // The mean is taken per bin and frame, so bands of different width compare directly. The tiny
  // addend keeps the logarithm finite for a silent band.
  return 10.0 * std::log10(sum / (count * (hi - lo)) + 1e-30);
}

TEST_F(NoiseReductionTest, StrengthFromCoarseAndFineParts) {
  const struct {
    SHORT strength, fine;
    float s;
  } cases[] = {{4, 20, 7.003003f}, {4, -20, 2.37794f}, {2, 0, 2.0f}, {9, 10, 10.5015015f}, {2, -1, 1.918897f}};
  // A fine step is worth more upwards than downwards: 4 with +20 gives 4 + 20 x 0.15015 = 7.003,
  // while 4 with -20 gives 4 - 20 x 0.081103 = 2.378.
  for (const auto& c : cases) EXPECT_NEAR(NoiseStrengthFactor(c.strength, c.fine), c.s, 1e-5) << c.strength << c.fine;
}

TEST_F(NoiseReductionTest, AnalysisFramingLengthsAndPrecisionCodes) {
  const struct {
    LONG n, code, M, T, taps;  // taps 2c + 1 with c = (M - 1) / 2
  } framings[] = {{4096, 3, 4096, 1365, 4095}, {2048, 3, 2048, 683, 2047}, {4096, 8, 16384, 2048, 16383}, {2048, 4, 2047, 512, 2047},
                  {2048, 10, 3071, 1536, 3071}, {2048, 7, 8192, 1170, 8191}, {8192, 2, 32768, 4096, 32767}};
  // M is the frame length and T the hop, both derived from the FFT size n. Code 3 takes M = n and
  // T = n / 3 rounded, so 2048 gives 683; code 8 takes M = 4n and T = n / 2.
  for (const auto& f : framings) {
    NoiseAnalysisFraming fr{};
    ASSERT_TRUE(NoiseAnalysisFramingOf(f.code, f.n, &fr)) << f.code;
    EXPECT_EQ(fr.M, f.M) << f.code;
    EXPECT_EQ(fr.T, f.T) << f.code;
    // The tap count is always odd: an even M loses one, 4096 giving 4095, and an odd M such as
    // 2047 keeps its length.
    EXPECT_EQ(2 * ((fr.M - 1) / 2) + 1, f.taps) << f.code;
  }
  // A refused code must return before the framing is written, as the null output shows.
  // ValidNoisePrecision then maps it to 3, a code that does have a framing.
  for (LONG code : {0, 1, 5, 6, 9, 11, -100}) {
    EXPECT_FALSE(NoiseAnalysisFramingOf(code, 4096, nullptr)) << code;
    EXPECT_EQ(ValidNoisePrecision(code), 3) << code;
  }
  for (LONG code : {2, 3, 4, 7, 8, 10}) EXPECT_EQ(ValidNoisePrecision(code), code);
  const struct {
    LONGLONG l0;
    LONG n;
    LONGLONG l;
  } lengths[] = {{1000000, 4096, 999424}, {3000, 4096, 3000}, {4096, 4096, 4096}, {5000, 2048, 4096}};
  // A length of at least one FFT frame is cut down to whole frames: 1000000 / 4096 is 244 frames,
  // or 999424 samples. A shorter one is kept as it is, so 3000 stays 3000.
  for (const auto& l : lengths) EXPECT_EQ(NoiseAnalysisLength(l.l0, l.n), l.l) << l.l0;
}

TEST_F(NoiseReductionTest, MonoNoiseGivesOneProfileThatScalesWithTheLevel) {
  Analyse(Wave("n1", Noise(60000, 1, 1000.0f), false));
  const auto left = Profile(g_NoiseReduction.profileLeft);
  EXPECT_EQ(left, Profile(g_NoiseReduction.profileRight));
  EXPECT_EQ(left, Profile(g_NoiseReduction.profileMid));
  double mean = 0.0;
  for (int k = 100; k < 2000; ++k) mean += left[k] / 1900.0;
  ASSERT_GT(mean, 0.0);
  // The tolerance is wide because each bin is an average over a limited number of random frames
  // and scatters around the mean even for white noise.
  for (int k = 100; k < 2000; k += 97) EXPECT_NEAR(left[k] / mean, 1.0, 0.35) << k;  // white: flat
  // The same seed with twice the deviation gives the same noise at twice the level. A ratio of 2
  // shows that the profile holds magnitudes; powers would give 4.
  Analyse(Wave("n2", Noise(60000, 1, 2000.0f), false));
  double louder = 0.0;
  for (int k = 100; k < 2000; ++k) louder += g_NoiseReduction.profileLeft[k] / 1900.0;
  EXPECT_NEAR(louder / mean, 2.0, 0.01);
}

TEST_F(NoiseReductionTest, InterleavedStereoNoiseIsAnalysedPerChannel) {
  const auto a = Noise(50000, 3, 4000.0f), b = Noise(50000, 4, 1000.0f);
  std::vector<float> both(100000);
  for (size_t i = 0; i < a.size(); ++i) {
    both[2 * i] = a[i];
    both[2 * i + 1] = b[i];
  }
  Analyse(Wave("n", both, true));
  const auto l = Profile(g_NoiseReduction.profileLeft), r = Profile(g_NoiseReduction.profileRight);
  const auto m = Profile(g_NoiseReduction.profileMid);
  double sl = 0.0, sr = 0.0;
  for (int k = 50; k < 2000; ++k) {
    sl += l[k];
    sr += r[k];
    // The middle profile is the mean of the two channel profiles, not an analysis of the mixed
    // signal. With levels of 4 and 1 it is 2.5, whereas the averaged signal of two independent
    // noises would come to about 2.06.
    EXPECT_FLOAT_EQ(m[k], 0.5f * (l[k] + r[k]));
  }
  EXPECT_NEAR(sl / sr, 4.0, 0.1);
  // The left profile is the one of the left channel alone.
  Analyse(Wave("nl", a, false));
  for (int k = 50; k < 2000; k += 50) EXPECT_NEAR(g_NoiseReduction.profileLeft[k], l[k], 1e-3 * l[k]) << k;
}

TEST_F(NoiseReductionTest, OnlyTheFirstMillionSamplesAreAnalysed) {
  noiseReductionParams.Filter_Precision = 3;
  auto quiet = Noise(1000000, 5, 500.0f);
  Analyse(Wave("q", quiet, false));
  const auto expect = Profile(g_NoiseReduction.profileLeft);
  auto longer = quiet;
  const auto loud = Noise(500000, 6, 20000.0f);
  // The loud part starts exactly at sample 1000000. At 40 times the level of the quiet part, even
  // a short stretch of it inside the analysis would lift the profile visibly.
  longer.insert(longer.end(), loud.begin(), loud.end());
  Analyse(Wave("l", longer, false));
  for (int k = 10; k < 2048; k += 37) EXPECT_FLOAT_EQ(g_NoiseReduction.profileLeft[k], expect[k]) << k;
}

TEST_F(NoiseReductionTest, AnInvalidPrecisionAnalysesAsNormal) {
  const auto noise = Noise(30000, 7, 1000.0f);
  noiseReductionParams.Filter_Precision = 3;
  Analyse(Wave("a", noise, false));
  const auto normal = Profile(g_NoiseReduction.profileLeft);
  noiseReductionParams.Filter_Precision = 1;  // a preset file's default: no hop
  Analyse(Wave("b", noise, false));
  // The correction is written back to the parameters and not just used for this run, so later
  // readers of the setting see 3 as well.
  EXPECT_EQ(noiseReductionParams.Filter_Precision, 3);
  EXPECT_EQ(Profile(g_NoiseReduction.profileLeft), normal);
}

// One frame through the kernel: a cosine of amplitude `a` at bin k0 (its
// magnitude a N / 2), the profile `p` at every bin.
struct FrameRun {
  // The frame has two extra floats for the in-place spectrum, dry holds n samples, and the rest
  // hold one value for each of n / 2 bins. All start at zero.
  std::vector<float> frame, dry, mag, scratch, gains, profile, previous;
  explicit FrameRun(int n) : frame(n + 2), dry(n), mag(n / 2), scratch(n / 2), gains(n / 2), profile(n / 2), previous(n / 2) {}
  void Run(int n) {
    // The caller fills only the frame; the kernel takes its own dry copy before transforming,
    // which is why the mix cases below get dry audio back. The processed samples replace the
    // frame, and the gains stay readable afterwards.
    DenoiseFrame(frame.data(), dry.data(), n, n / 2, nullptr, mag.data(), scratch.data(), gains.data(), profile.data(),
                 previous.data(), 1.0f, 1.0f);
  }
};

// Checks the gain G = 1 - sqrt(S) x profile / magnitude, held at 0 from below, and then the mix
// with the dry audio. With profile m0 / 8 and sqrt(S) = 2, G is 1 - 2 / 8 = 0.75; at mix 20 the
// output is 0.9 x 0.75 + 0.1 = 0.775.
TEST_F(NoiseReductionTest, FrameGainsAndMixDepth) {
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  constexpr int n = 2048, k0 = 300;
  g_NoiseSmoothing.Attack = g_NoiseSmoothing.Release = g_NoiseSmoothing.Smooth = 0;
  g_NoiseReduction.strengthFactor = 4.0f;  // sqrt(S) = 2
  const float a = 1000.0f, m0 = a * n / 2;
  const struct {
    float profile;  // at every bin
    SHORT mix;
    float factor;   // expected output amplitude / input amplitude
  } cases[] = {
      {0.0f, 40, 1.0f},                       // no noise: unchanged
      {m0 / 8, 40, 0.75f},                    // G = 1 - 2 p / m
      {m0, 40, 0.0f},                         // below sqrt(S) x profile: silent
      {m0, 20, 0.1f},                         // the dry audio at -20 dB
      {m0 / 8, 20, 0.9f * 0.75f + 0.1f},      // the processed part x 0.9
      {m0, 0, 1.0f},                          // mix 0: the input
  };
  for (const auto& c : cases) {
    FrameRun r(n);
    // A whole number of periods in the frame puts the tone in bin k0 alone, so one gain decides
    // the output level.
    for (int i = 0; i < n; ++i) r.frame[i] = a * std::cos(6.2831853f * k0 * i / n);
    std::fill(r.profile.begin(), r.profile.end(), c.profile);
    // A marker value that none of the cases would produce as a gain, so any write to the smoother
    // state shows up below.
    std::fill(r.previous.begin(), r.previous.end(), 0.5f);
    g_NoiseSmoothing.MixVex50 = c.mix;
    r.Run(n);
    double peak = 0.0;
    // The cosine has its crest at sample 0, so the sampled peak is the true amplitude and peak / a
    // is the overall factor.
    for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(static_cast<double>(r.frame[i])));
    EXPECT_NEAR(peak / a, c.factor, 2e-3) << c.profile << " mix " << c.mix;
    // Without attack or release the smoother's state is left alone.
    EXPECT_EQ(r.previous[k0], 0.5f);
  }
}

TEST_F(NoiseReductionTest, IsolatedPeakGateFollowsTheFftSize) {
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  // One bin left 5 above sqrt(S) x profile (14 dB): below the one-bin
  // threshold at 8192 (-65 + 1 + 90 = 26 dB), above it at 4096 (11 dB);
  // never gated at 2048.
  const struct {
    int n;
    bool gated;
  } cases[] = {{8192, true}, {4096, false}, {2048, false}};
  g_NoiseSmoothing.Attack = g_NoiseSmoothing.Release = 0;
  g_NoiseSmoothing.Smooth = 1;
  g_NoiseSmoothing.MixVex50 = 40;
  g_NoiseReduction.strengthFactor = 4.0f;
  for (const auto& c : cases) {
    const int k0 = 300;
    FrameRun r(c.n);
    // The amplitude shrinks as the FFT grows, so the bin magnitude a n / 2 is 100 at each size and
    // only the gate's threshold differs between the cases.
    const float m0 = 100.0f, a = 2.0f * m0 / static_cast<float>(c.n);  // gain 5 / 100
    for (int i = 0; i < c.n; ++i) r.frame[i] = a * std::cos(6.2831853f * k0 * i / c.n);
    // A huge profile everywhere else forces those gains to 0 and leaves bin k0 standing alone,
    // which is what the gate looks for.
    std::fill(r.profile.begin(), r.profile.end(), 1e9f);
    // Twice this profile is 95, so 5 of the 100 remain and the ungated gain is 1 - 95 / 100 =
    // 0.05.
    r.profile[k0] = (m0 - 5.0f) / 2.0f;
    r.Run(c.n);
    if (c.gated)
      EXPECT_FLOAT_EQ(r.gains[k0], 0.00001f) << c.n;
    else
      EXPECT_NEAR(r.gains[k0], 0.05f, 1e-3) << c.n;
    // A bin silenced by its profile has a gain of exactly 0, while a gated peak keeps the small
    // floor of 0.00001.
    EXPECT_EQ(r.gains[k0 + 5], 0.0f) << c.n;
  }
}

TEST_F(NoiseReductionTest, TimeSmoothingContinuesFromThePreviousGains) {
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  constexpr int n = 2048, k0 = 300;
  g_NoiseSmoothing.Attack = 0;
  g_NoiseSmoothing.Release = 50;
  g_NoiseSmoothing.Smooth = 0;
  g_NoiseSmoothing.MixVex50 = 40;
  g_NoiseReduction.strengthFactor = 4.0f;
  FrameRun r(n);
  const float a = 1000.0f, m0 = a * n / 2;
  for (int i = 0; i < n; ++i) r.frame[i] = a * std::cos(6.2831853f * k0 * i / n);
  std::fill(r.profile.begin(), r.profile.end(), m0 / 8);  // G = 0.75
  // Starting above the new gain of 0.75 makes this a fall, which Release governs; Attack is 0 and
  // plays no part.
  std::fill(r.previous.begin(), r.previous.end(), 1.0f);
  r.Run(n);
  EXPECT_NEAR(r.gains[k0], 0.875f, 1e-4);  // falling: 1 x 0.5 + 0.75 x 0.5
  // The smoothed gain, not the raw one, is kept for the next frame. A second frame like this one
  // would go on to 0.875 x 0.5 + 0.75 x 0.5 = 0.8125.
  EXPECT_NEAR(r.previous[k0], 0.875f, 1e-4);
}

TEST_F(NoiseReductionTest, BuffersComeAllOrNoneAndAreFreedOnce) {
  // Counts are compared with this starting value, so memory of the same class already in use does
  // not matter.
  const LONG before = GetMemTypeCount(kNoiseBufferClass);
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  EXPECT_EQ(GetMemTypeCount(kNoiseBufferClass) - before, kNoiseBufferCount * 36768);
  EXPECT_EQ(g_NoiseBuffers.noiseBuffersReady, 1);
  FreeNoiseReductionBuffers();
  // The second call must find nothing to free; otherwise the count would fall below its starting
  // value.
  FreeNoiseReductionBuffers();
  EXPECT_EQ(GetMemTypeCount(kNoiseBufferClass), before);
  // The fifth allocation fails: the four made are given back at once.
  host::test::FailGlobalAllocs(1, 4);
  EXPECT_EQ(AllocNoiseReductionBuffers(), 0);
  // The forced failure is switched off before anything else allocates, and the report it raised is
  // then dropped.
  host::test::FailGlobalAllocs(0);
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(g_NoiseBuffers.noiseBuffersReady, 0);
  EXPECT_EQ(GetMemTypeCount(kNoiseBufferClass), before);
  EXPECT_EQ(g_NoiseReduction.profileLeft, nullptr);
}

TEST_F(NoiseReductionTest, OfflineRunLowersTheNoiseFloorInTheRangeOnly) {
  constexpr size_t len = 4 * 44100;
  const auto noise = Noise(len, 11, 600.0f);
  std::vector<float> noisy(len);
  // A sine on bin 120 of a 4096-point frame, noise between its harmonics.
  for (size_t i = 0; i < len; ++i) noisy[i] = 9000.0f * std::sin(6.2831853f * 120.0f * i / 4096.0f) + noise[i];
  ProjektInfo* target = Wave("noisy", noisy, false);
  // The comparison uses what the wave holds after being made, so any change made by storing the
  // samples is not taken for an effect of the run.
  const auto stored = Values(target);
  // Another seed at the same level: the profile matches the noise only statistically, so the
  // reduction cannot come from subtracting identical samples.
  ProjektInfo* sample = Wave("noise", Noise(3 * 44100, 12, 600.0f), false);
  ApplyNoisePresetRow(3, 3);  // the first showing's row: Res 2, precision 3, Attack 3, Release 20
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  // These two overrides must follow the preset row, which sets both fields itself. The row's mix
  // of 20 would leave dry audio in at -20 dB and limit how far the floor can fall.
  g_NoiseSmoothing.MixVex50 = 40;
  g_NoiseSmoothing.Smooth = 1;  // across-bin averaging (Smooth > 1) also lowers a lone tone
  const LONG a = 44100, b = 3 * 44100;
  ASSERT_EQ(ApplyNoiseReduction(target, sample, a, b), 0);
  const auto out = Values(target);
  for (LONG i = 0; i < a; i += 101) ASSERT_EQ(out[i], stored[i]) << i;
  // The end of the range is exclusive, so sample b itself must already be unchanged.
  for (size_t i = b; i < len; i += 101) ASSERT_EQ(out[i], stored[i]) << i;
  // Measuring starts and ends 8192 samples, two FFT frames, inside the range to keep clear of its
  // edges. Bins 300 to 1799 lie well above the tone and hold noise alone.
  const double floorBefore = BandPowerDb(stored, a + 8192, b - 8192, 300, 1800);
  const double floorAfter = BandPowerDb(out, a + 8192, b - 8192, 300, 1800);
  EXPECT_LT(floorAfter, floorBefore - 15.0);
  // A Hann window spreads a tone centred on bin 120 over bins 119 to 121, so these three hold its
  // whole power.
  const double toneBefore = BandPowerDb(stored, a + 8192, b - 8192, 119, 122);
  const double toneAfter = BandPowerDb(out, a + 8192, b - 8192, 119, 122);
  EXPECT_NEAR(toneAfter, toneBefore, 1.0);
  // The last-applied record holds the run's settings.
  EXPECT_EQ(g_NoiseApplied.fftSize, 4096);
  // Smooth comes from the override and Release from the preset row, so the record reflects the
  // settings in force at the run.
  EXPECT_EQ(g_NoiseApplied.Smooth, 1);
  EXPECT_EQ(g_NoiseApplied.Release, 20);
  // The profile is current now: a second run does not analyse again.
  CheckProfileCurrentForApply();
  EXPECT_EQ(g_NoiseReduction.profileStale, 0);
}

TEST_F(NoiseReductionTest, AnalysisOutOfMemoryProcessesNothing) {
  const auto values = Noise(20000, 13, 3000.0f);
  ProjektInfo* target = Wave("t", values, false);
  const auto stored = Values(target);
  ProjektInfo* sample = Wave("n", Noise(20000, 14, 3000.0f), false);
  // The working buffers are made before the failure is armed, so that it strikes inside the
  // analysis and not here.
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  host::test::FailGlobalAllocs(1);  // the analysis ring
  EXPECT_EQ(ApplyNoiseReduction(target, sample, 0, 20000), -1);
  host::test::FailGlobalAllocs(0);
  EXPECT_FALSE(host::test::TakeMessageBoxRecords().empty());  // the out-of-memory report
  const auto out = Values(target);
  EXPECT_EQ(out, stored);
  CheckProfileCurrentForApply();
  EXPECT_EQ(g_NoiseReduction.profileStale, 1);  // the next run analyses again
}

TEST_F(NoiseReductionTest, PreviewBlockFillsTheBufferWithoutWrapping) {
  EXPECT_EQ(NoiseReductionPreviewBlock(nullptr), 0);
  AudioOutUnit unit{};
  EXPECT_EQ(NoiseReductionPreviewBlock(&unit), 0);
  // Full scale and no noise profile: the output stays at the top of the
  // 16-bit range instead of wrapping to the bottom.
  ProjektInfo* p = Wave("p", std::vector<float>(40000, 32767.0f), false);
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  CopyNoiseParamsToEngine();
  // The 16 extra samples hold a marker value that reveals a write past the 16384 bytes, or 8192
  // mono samples, announced to the unit.
  std::vector<SHORT> buffer(8192 + 16, 77);
  unit.pu_Project = p;
  unit.pu_Buffers[0] = reinterpret_cast<BYTE*>(buffer.data());
  unit.pu_BufferBytes = 16384;
  unit.pu_Channels = 1;
  g_NoiseSampleProject = nullptr;
  g_Engine.enginePreview = 1;
  g_Engine.engineRestart = 1;
  // Four blocks take 32768 of the wave's 40000 samples, so the end is not reached. They all go
  // into the same buffer, and the checks below see the last one.
  for (int round = 0; round < 4; ++round) ASSERT_EQ(NoiseReductionPreviewBlock(&unit), 1);
  EXPECT_EQ(unit.pu_RenderPosition, 4 * 8192);
  int high = 0;
  for (int i = 0; i < 8192; ++i) {
    // A sample one step over 32767 would wrap to -32768, so a negative value means that the
    // conversion did not clamp.
    ASSERT_GE(buffer[i], 0) << i;
    high += buffer[i] >= 32000;
  }
  EXPECT_EQ(high, 8192);
  EXPECT_EQ(buffer[8192], 77);  // nothing past the buffer's 8192 samples
}

TEST_F(NoiseReductionTest, FirstOpeningDefaultsAndBuiltInRows) {
  EXPECT_EQ(g_NoiseReduction.Presnoise, 3);
  EXPECT_EQ(g_NoiseReduction.Presaudio, 3);
  EXPECT_EQ(noiseReductionParams.Filter_Precision, 3);
  EXPECT_EQ(noiseReductionParams.Resolution, 4096);
  // The opening mix is 40 although the row for the same selection, 3 and 3, sets 20: the defaults
  // are not simply that row applied.
  EXPECT_EQ(g_NoiseSmoothing.MixVex50, 40);
  const struct {
    LONG noise, audio;
    SHORT res, stren, fine;
    LONG precision;
    SHORT smooth, attack, release, mix;
  } rows[] = {
      {4, 0, 1, 2, 0, 4, 12, 5, 30, 12},   // Hard Broadband Noise, Speaking Voice
      {6, 4, 3, 2, 5, 4, 12, 55, 10, 15},  // Grammophone2, Orchestral
      {6, 0, 1, 2, 5, 4, 15, 50, 10, 15},  {6, 2, 1, 2, 5, 4, 15, 40, 10, 15},
      {0, 1, 3, 1, 0, 3, 1, 0, 0, 40},     {3, 3, 2, 2, 0, 3, 4, 3, 20, 20},
  };
  // The rows run one after another without a reset, so each must write every field checked here.
  // The fifth, for example, has to bring the fine part back from 5 to 0.
  for (const auto& r : rows) {
    ASSERT_TRUE(ApplyNoisePresetRow(r.noise, r.audio));
    const char* what = "row";
    EXPECT_EQ(g_NoiseReduction.Res, r.res) << what << r.noise << r.audio;
    EXPECT_EQ(g_NoiseReduction.Stren, r.stren) << r.noise << r.audio;
    EXPECT_EQ(g_NoiseReduction.Strength, r.stren == 1 ? 2 : 4) << r.noise << r.audio;
    EXPECT_EQ(g_NoiseReduction.StrengthFine, r.fine) << r.noise << r.audio;
    EXPECT_EQ(noiseReductionParams.Filter_Precision, r.precision) << r.noise << r.audio;
    EXPECT_EQ(noiseReductionParams.Resolution, FftSizeOfRes(r.res));
    EXPECT_EQ(g_NoiseSmoothing.Smooth, r.smooth) << r.noise << r.audio;
    EXPECT_EQ(g_NoiseSmoothing.Attack, r.attack) << r.noise << r.audio;
    EXPECT_EQ(g_NoiseSmoothing.Release, r.release) << r.noise << r.audio;
    EXPECT_EQ(g_NoiseSmoothing.MixVex50, r.mix) << r.noise << r.audio;
    EXPECT_EQ(g_NoiseSmoothing.gateOffset, -65);
  }
  // Noise rows end at 6 and audio rows at 4; an index beyond either is refused.
  EXPECT_FALSE(ApplyNoisePresetRow(7, 0));
  EXPECT_FALSE(ApplyNoisePresetRow(0, 5));
}

TEST_F(NoiseReductionTest, PresetFilesRoundTripAndMendOldLayouts) {
  ApplyNoisePresetRow(4, 0);
  g_NoiseReduction.StrengthFine = -7;
  const std::string path = Path("mine.nrd");
  ASSERT_TRUE(SaveNoiseReductionPreset(path.c_str()));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Denoising]"), std::string::npos);
  EXPECT_NE(text.find("StrengthFine=-7"), std::string::npos);
  EXPECT_LT(text.find("Presaudio="), text.find("Scaley="));
  // The defaults put the precision back to 3, so the 4 found after loading can only come from the
  // preset.
  ApplyNoiseReductionDefaults();
  ASSERT_TRUE(LoadNoiseReductionPreset(path.c_str()));
  EXPECT_EQ(g_NoiseReduction.StrengthFine, -7);
  EXPECT_EQ(g_NoiseSmoothing.Smooth, 12);
  EXPECT_EQ(noiseReductionParams.Filter_Precision, 4);
  // The factor is not just left over but recomputed from the loaded parts: 4 - 7 x 0.081103 =
  // 3.43228.
  EXPECT_NEAR(g_NoiseReduction.strengthFactor, 4.0f - 7 * 0.081103005f, 1e-5);
  const struct {
    const char* body;
    LONG precision;
    SHORT mix;
  } files[] = {
      {"[Denoising]\nRes=1\n", 3, 40},                          // no Precision (its default 1 has no hop)
      {"[Denoising]\nPrecision=5\nMixVex50=12\n", 3, 12},
      {"[Denoising]\nPrecision=8\nMixVex50=12\nMix=3\n", 8, 40},  // an older layout
  };
  // A missing or invalid precision becomes 3 without disturbing a valid mix. The presence of the
  // older Mix key makes the loader ignore MixVex50 and use 40, while the valid precision 8 is
  // kept.
  for (const auto& f : files) {
    const std::string p = Path("old.nrd");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(p) << f.body;
    ASSERT_TRUE(LoadNoiseReductionPreset(p.c_str()));
    EXPECT_EQ(noiseReductionParams.Filter_Precision, f.precision) << f.body;
    EXPECT_EQ(g_NoiseSmoothing.MixVex50, f.mix) << f.body;
  }
  EXPECT_FALSE(LoadNoiseReductionPreset(Path("missing.nrd").c_str()));
  // A name as the system's file dialogs give it: another separator and case.
  std::string named = path;
  named.replace(named.rfind('/'), std::string::npos, "\\MINE.NRD");
  // Cleared so that the -7 below proves that the preset was found and read under the altered name.
  g_NoiseReduction.StrengthFine = 0;
  ASSERT_TRUE(LoadNoiseReductionPreset(named.c_str())) << named;
  EXPECT_EQ(g_NoiseReduction.StrengthFine, -7);
  char name[64];
  NoisePresetFileName("Setup", name, sizeof name);
  EXPECT_STREQ(name, "Setup.nrd");
  NoisePresetFileName("a.txt", name, sizeof name);
  EXPECT_STREQ(name, "a.txt");
  // Only a dot in the last path component counts as an extension; the one in the directory name
  // does not stop .nrd from being added.
  NoisePresetFileName("dir.v2/Setup", name, sizeof name);
  EXPECT_STREQ(name, "dir.v2/Setup.nrd");
}

}  // namespace
