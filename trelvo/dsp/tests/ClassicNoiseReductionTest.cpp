// The classic noise reduction: factors, presets and their files, the
// fingerprint, the subtraction, the noise length messages, learning afresh,
// the three precisions over a range and the channel layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/classicnr/ClassicNoiseReduction.h"
#include "trelvo/dsp/classicnr/ClassicNrDialog.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

// Test base that gives each case a freshly defaulted g_ClassicNr. That state, its learnt profiles
// included, is a global which the functions under test read and change, so settings made in one
// test would otherwise reach the next.
class ClassicNoiseReductionTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    // The value-initialised state comes first, so that fields which ApplyClassicNrDefaults does
    // not set also lose what an earlier test left in them.
    g_ClassicNr = ClassicNrState{};
    ApplyClassicNrDefaults(g_ClassicNr);
    g_KeepRunning = 1;
    // Taking the records empties the list. What earlier work left behind is dropped here, so that
    // Messages() returns only the boxes of the running test.
    host::test::TakeMessageBoxRecords();
  }
  void TearDown() override {
    // The profiles hang on the global state and not on the fixture, so they are released here
    // before the base class clears up its projects.
    FreeClassicNrProfiles();
    ProjectFileFixture::TearDown();
  }
  // For stereo, the values alternate left, right, left, right, so a vector of 40000 values makes a
  // wave of 20000 per side.
  ProjektInfo* Wave(const char* name, const std::vector<float>& values, bool stereo) {
    return RamWaveOf(name, values, stereo);
  }
  static std::vector<float> Values(ProjektInfo* p) {
    return RecordValues(p);
  }
  // Gaussian noise rounded to whole numbers. The same seed repeats the same sequence within one
  // build, but std::normal_distribution may give other values with another standard library, so
  // the tests compare levels or two results and do not hard-code sample values.
  static std::vector<float> Noise(size_t n, unsigned seed, float sigma) {
    std::mt19937 g(seed);
    std::normal_distribution<float> d(0.0f, sigma);
    std::vector<float> v(n);
    for (float& x : v) x = std::round(d(g));
    return v;
  }
  static std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& r : host::test::TakeMessageBoxRecords()) texts.push_back(r.text);
    return texts;
  }
};

// Power of a band of bins (Hann-windowed FFT of 4096 values from `at`), dB.
double BandDb(const std::vector<float>& x, size_t at, int lo, int hi) {
  const int n = 4096;
  // Two values more than n, because the transform works in place and yields n/2 + 1 = 2049 bins,
  // each a real and an imaginary part. The caller must supply at least 4096 values from `at` on.
  std::vector<float> b(n + 2, 0.0f);
  for (int k = 0; k < n; ++k) b[k] = x[at + k] * 0.5f * (1.0f - std::cos(2.0f * 3.14159265f * k / n));
  RealFft(b.data(), n);
  double p = 0.0;
  for (int k = lo; k < hi; ++k) p += b[2 * k] * b[2 * k] + b[2 * k + 1] * b[2 * k + 1];
  // Mean power per bin of lo ... hi - 1, so bands of different width can be compared. The scale
  // has no reference level and only differences mean something. The small addend keeps the
  // logarithm finite for silence, which gives -120 dB.
  return 10.0 * std::log10(p / (hi - lo) + 1e-12);
}

TEST_F(ClassicNoiseReductionTest, FactorsFollowStrengthFineAndPrecision) {
  // The rows show a fine value with two slopes: about 0.0811 per step below 0 and 0.15015 per step
  // above. Thus 4 at -20 gives 4 - 1.62206 = 2.37794, and 4 at +20 gives 4 + 3.003 = 7.003. At 0
  // the factor is the strength itself.
  struct Row {
    LONG strength, fine;
    float factor;
  } rows[] = {{4, -20, 2.3779399f}, {4, 20, 7.003003f}, {4, 0, 4.0f}, {2, 10, 3.5015015f}, {9, -1, 8.918897f}};
  for (const Row& r : rows) EXPECT_NEAR(ClassicNrFactor(r.strength, r.fine), r.factor, 1e-5f) << r.fine;
  // Indexed by precision, and not in rising order: a factor of 4 becomes 10 for precision 0, 6 for
  // precision 1 and 8 for precision 2.
  const float scale[] = {2.5f, 1.5f, 2.0f};
  for (int p = 0; p < 3; ++p) EXPECT_FLOAT_EQ(ClassicEffectiveFactor(4.0f, p), 4.0f * scale[p]);
  const LONG sizes[][2] = {{1, 2048}, {2, 8192}, {3, 16384}};
  for (const auto& s : sizes) EXPECT_EQ(ClassicFftSizeOfResolution(s[0]), s[1]);
}

TEST_F(ClassicNoiseReductionTest, PresetButtonsSetTheirRowsAndAreFoundAgain) {
  struct Row {
    int button;
    LONG fft;
    SHORT precision, strength, resolution, absorption, preset;
  } rows[] = {{313, 2048, 0, 4, 1, 2, 1}, {314, 8192, 1, 2, 2, 1, 2}, {315, 8192, 1, 4, 2, 2, 3},
              {316, 2048, 2, 4, 1, 2, 4}};
  for (const Row& r : rows) {
    ClassicNrState s;
    // Start from a fine value that no button stands for, so that the 0 expected below proves the
    // button resets it.
    s.strengthFine = 7;
    ApplyClassicPresetButton(s, r.button);
    EXPECT_EQ(s.fftSize, r.fft);
    EXPECT_EQ(s.precision, r.precision);
    EXPECT_EQ(s.strength, r.strength);
    EXPECT_EQ(s.resolution, r.resolution);
    EXPECT_EQ(s.absorption, r.absorption);
    EXPECT_EQ(s.strengthFine, 0);
    EXPECT_FLOAT_EQ(s.factor, static_cast<float>(r.strength));
    EXPECT_EQ(s.preset, r.preset) << r.button;
    // A fine value other than 0 matches no button; the strength is not compared.
    s.strength = 9;
    EXPECT_EQ(DeriveClassicPreset(s), r.preset);
    s.strengthFine = 1;
    EXPECT_EQ(DeriveClassicPreset(s), 0);
  }
  // The first opening's settings match "Low Bandwidth Noise".
  EXPECT_EQ(DeriveClassicPreset(g_ClassicNr), 3);
  EXPECT_EQ(g_ClassicNr.fftSize, 8192);
}

TEST_F(ClassicNoiseReductionTest, PresetFilesRoundTripAndFillMissingKeys) {
  const std::string path = std::string(dir_) + "/mine.eff";
  ClassicNrState s;
  ApplyClassicPresetButton(s, 316);
  // Set after the button, which would put the fine value back to 0. The factor in s stays at 4 and
  // no longer agrees with the fine value, which makes the check of the loaded factor below
  // meaningful.
  s.strengthFine = -7;
  s.fadeInOut = 0;
  ASSERT_TRUE(SaveClassicNrPreset(path.c_str(), s));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Denoising]"), std::string::npos);
  EXPECT_NE(text.find("StrengthFine=-7"), std::string::npos);
  ClassicNrState back;
  LoadClassicNrPreset(path.c_str(), back);
  EXPECT_EQ(back.precision, 2);
  EXPECT_EQ(back.strengthFine, -7);
  EXPECT_EQ(back.strength, 4);
  EXPECT_EQ(back.absorption, 2);
  EXPECT_EQ(back.resolution, 1);
  EXPECT_EQ(back.fftSize, 2048);
  EXPECT_EQ(back.fadeInOut, 0);
  // The factor is derived anew from the strength and the fine value on loading: 4 - 7 x 0.0811 =
  // 3.432, not the 4 that s held when it was saved.
  EXPECT_NEAR(back.factor, 4.0f - 7 * 0.081103005f, 1e-5f);
  // Only "Res" 3 in the file: "Fine", N = 16384, the rest at their defaults.
  const std::string fine = std::string(dir_) + "/fine.eff";
  // The stream is a temporary, destroyed at the end of this statement. The file is therefore
  // flushed and closed before it is loaded.
  std::ofstream(fine) << "[Denoising]\nRes=3\n";
  ClassicNrState f;
  // Precision and strength start away from their defaults of 1 and 4. If a missing key left the
  // old value standing, the checks below would see 0 and 9.
  f.precision = 0;
  f.strength = 9;
  LoadClassicNrPreset(fine.c_str(), f);
  EXPECT_EQ(f.resolution, 3);
  EXPECT_EQ(f.fftSize, 16384);
  EXPECT_EQ(f.precision, 1);
  EXPECT_EQ(f.strength, 4);
  EXPECT_EQ(f.absorption, 2);
  EXPECT_EQ(f.fadeInOut, 1);
  EXPECT_EQ(f.strengthFine, 0);
  // No button uses resolution 3, so the loaded settings match none of them.
  EXPECT_EQ(f.preset, 0);
  // An empty section: "Medium" (8192) and "Normal"; "Test" survives a round trip.
  const std::string empty = std::string(dir_) + "/empty.eff";
  std::ofstream(empty) << "[Denoising]\n";
  ClassicNrState e;
  e.resolution = 3;
  e.strengthFine = 5;
  LoadClassicNrPreset(empty.c_str(), e);
  EXPECT_EQ(e.resolution, 2);
  EXPECT_EQ(e.fftSize, 8192);
  EXPECT_EQ(e.strengthFine, 0);
  EXPECT_EQ(e.preset, 3);
  ClassicNrState t;
  ApplyClassicPresetButton(t, 313);
  ASSERT_TRUE(SaveClassicNrPreset(empty.c_str(), t));
  ClassicNrState tb;
  LoadClassicNrPreset(empty.c_str(), tb);
  EXPECT_EQ(tb.precision, 0);
  EXPECT_EQ(tb.preset, 1);
}

TEST_F(ClassicNoiseReductionTest, FirstOpeningAndRelearnDecision) {
  ClassicNrState s;
  // Each field is moved off its default first, so that the checks after the call can tell a field
  // that was set from one that was left alone.
  s.resolution = 3;
  s.strength = 9;
  s.fadeInOut = 0;
  s.relearn = 0;
  s.preset = 0;
  s.factor = 1.0f;
  ApplyClassicNrDefaults(s);
  EXPECT_EQ(s.resolution, 2);
  EXPECT_EQ(s.fftSize, 8192);
  EXPECT_EQ(s.absorption, 2);
  EXPECT_EQ(s.precision, 1);
  EXPECT_EQ(s.strength, 4);
  EXPECT_FLOAT_EQ(s.factor, 4.0f);
  EXPECT_EQ(s.fadeInOut, 1);
  EXPECT_EQ(s.relearn, 1);
  EXPECT_EQ(s.preset, 3);
  // Learnt with precision 1, N 8192 and "Noise.WAV".
  auto learnt = [] {
    // Precision and FFT size in use are not set here. They keep the initial values of the type,
    // which must be 1 and 8192 for the unchanged row to expect no relearning. The profiles hold
    // 8192 / 2 + 1 = 4097 bins.
    ClassicNrState l;
    l.profile[0].assign(4097, 1.0f);
    l.profile[1].assign(4097, 1.0f);
    l.profilesFreed = false;
    l.learntPrecision = 1;
    l.learntFftSize = 8192;
    l.learntName = "Noise.WAV";
    l.noiseName = "noise.wav";
    return l;
  };
  struct Row {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the rows capture nothing. Each row
    // changes one thing in a fresh learnt state, so a wrong result points to a single condition.
    void (*change)(ClassicNrState&);
    SHORT relearn;
  } rows[] = {
      {"same, name in another case", [](ClassicNrState&) {}, 0},
      {"other precision", [](ClassicNrState& l) { l.precision = 2; }, 1},
      {"other size", [](ClassicNrState& l) { l.fftSize = 2048; }, 1},
      {"other noise", [](ClassicNrState& l) { l.noiseName = "hiss.wav"; }, 1},
      {"profiles freed", [](ClassicNrState& l) { l.profilesFreed = true; }, 1},
  };
  for (const Row& r : rows) {
    ClassicNrState l = learnt();
    r.change(l);
    UpdateClassicRelearn(l);
    EXPECT_EQ(l.relearn, r.relearn) << r.what;
  }
  // FreeClassicNrProfiles takes no state and works on the global one, so the learnt state has to
  // be copied there first.
  g_ClassicNr = learnt();
  FreeClassicNrProfiles();
  EXPECT_TRUE(g_ClassicNr.profilesFreed);
  EXPECT_TRUE(g_ClassicNr.profile[0].empty());
  EXPECT_TRUE(g_ClassicNr.profile[1].empty());
}

TEST_F(ClassicNoiseReductionTest, FingerprintSumsElevenHundredValuesAtItsStep) {
  std::vector<float> x(12000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i % 7);
  ProjektInfo* p = Wave("n.wav", x, false);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  // step = floor(12000 x 0.00083333335) = 10: values 10, 20, ... 11000.
  double want = 0.0;
  // The sum starts one step in, at value 10 and not at value 0, and ends at 11000, inside the
  // 12000. All terms are small whole numbers, so the double sum is exact and can be compared
  // without a tolerance.
  for (int i = 1; i <= 1100; ++i) want += (10 * i) % 7;
  EXPECT_DOUBLE_EQ(NoiseSampleFingerprint(si, 1, 0, 12000), want);
  // Interleaved: the right side's values at every 2 x step.
  std::vector<float> st(24000);
  // The left side is constant 1 and the right side repeats the mono ramp. Reading the wrong side
  // therefore gives 1100 instead of the ramp's sum, and the reverse. The length passed below stays
  // 12000, counted per side, though the wave holds 24000 values.
  for (size_t i = 0; i < 12000; ++i) {
    st[2 * i] = 1.0f;
    st[2 * i + 1] = static_cast<float>(i % 7);
  }
  ProjektInfo* q = Wave("s.wav", st, true);
  EXPECT_DOUBLE_EQ(NoiseSampleFingerprint(FirstEntry<SampleInfo>(&q->pi_Channels), 2, 1, 12000), want);
  EXPECT_DOUBLE_EQ(NoiseSampleFingerprint(FirstEntry<SampleInfo>(&q->pi_Channels), 2, 0, 12000), 1100.0);
}

TEST_F(ClassicNoiseReductionTest, SubtractionKeepsPhaseAndNeverGoesBelowZero) {
  const int n = 256;
  std::vector<float> x(n + 2), block(n + 2);
  // The 8-cycle sine falls exactly on bin 8, while the cosine at 0.9 radians per value lies
  // between bins 36 and 37 and spreads over the spectrum. An unchanged result thus covers many
  // bins and the scaling of the forward and inverse transforms.
  for (int i = 0; i < n; ++i) x[i] = 1000.0f * std::sin(2 * 3.14159265f * 8 * i / n + 0.3f) + 50.0f * std::cos(0.9f * i);
  std::vector<float> zero(n / 2 + 1, 0.0f), huge(n / 2 + 1, 1e12f);
  block = x;
  SubtractNoiseSpectrum(block.data(), n, zero.data(), 2.0f);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(block[i], x[i], 0.05f) << i;
  block = x;
  // Each bin's power is far below the profile, so the difference would be negative. It is held at
  // 0 and the block comes back as exact silence; a square root of a negative number would give
  // NaN.
  SubtractNoiseSpectrum(block.data(), n, huge.data(), 1.0f);
  for (int i = 0; i < n; ++i) EXPECT_EQ(block[i], 0.0f) << i;
  // Half the power of bin 8 taken away: the tone keeps its phase at 1/sqrt(2).
  std::vector<float> tone(n + 2, 0.0f), spectrum(n + 2);
  for (int i = 0; i < n; ++i) tone[i] = 1000.0f * std::sin(2 * 3.14159265f * 8 * i / n + 0.3f);
  spectrum = tone;
  RealFft(spectrum.data(), n);
  std::vector<float> profile(n / 2 + 1, 0.0f);
  // The profile holds power, not magnitude. Taking half the power at factor 1 leaves a magnitude
  // of sqrt(1 - 0.5) = 0.707, so the peak of 1000 drops to about 707. Bin 8 lies at positions 16
  // and 17 of the spectrum.
  profile[8] = 0.5f * (spectrum[16] * spectrum[16] + spectrum[17] * spectrum[17]);
  block = tone;
  SubtractNoiseSpectrum(block.data(), n, profile.data(), 1.0f);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(block[i], tone[i] / std::sqrt(2.0f), 0.5f) << i;
}

TEST_F(ClassicNoiseReductionTest, ShortNoiseAndBitResolutionAreRefused) {
  std::vector<float> target(20000, 100.0f);
  ProjektInfo* t = Wave("t.wav", target, false);
  // The rows sit around the shortest accepted noise. Precision 1 needs three quarters of the FFT
  // size: 1536 of 2048, and 6143 is one short of 6144 for 8192. Precision 2 gets by with half:
  // 4096 of 8192 passes and 4095 does not. The resolution decides which message appears.
  struct Row {
    LONG res;
    SHORT precision;
    size_t noiseLength;
    const char* message;  // null: accepted
  } rows[] = {{1, 0, 1535, kClassicNrTooShortLow},
              {1, 1, 1535, kClassicNrTooShortLow},
              {1, 2, 1535, nullptr},
              {1, 1, 1536, nullptr},
              {2, 1, 6143, kClassicNrTooShortHigher},
              {2, 2, 4095, kClassicNrTooShortHigher},
              {2, 2, 4096, nullptr}};
  for (const Row& r : rows) {
    g_ClassicNr.resolution = static_cast<SHORT>(r.res);
    g_ClassicNr.fftSize = ClassicFftSizeOfResolution(r.res);
    g_ClassicNr.precision = r.precision;
    // Profiles kept from an accepted row must not stand in for learning from this row's noise,
    // whose length is what is being tested.
    FreeClassicNrProfiles();
    ProjektInfo* noise = Wave("noise.wav", Noise(r.noiseLength, 3, 100.0f), false);
    const int ok = ApplyClassicNoiseReduction(t, noise, 0, 20000);
    // Fetched once per row, which also empties the list, so a refusal in one row is not counted
    // again in the next.
    const std::vector<std::string> m = Messages();
    if (r.message) {
      EXPECT_EQ(ok, 0) << r.noiseLength;
      ASSERT_EQ(m.size(), 1u) << r.noiseLength;
      EXPECT_EQ(m[0], r.message);
    } else {
      EXPECT_EQ(ok, 1) << r.noiseLength;
      EXPECT_TRUE(m.empty()) << r.noiseLength;
    }
  }
  ProjektInfo* noise = Wave("noise2.wav", Noise(20000, 3, 100.0f), false);
  SampleInfo* n0 = FirstEntry<SampleInfo>(&noise->pi_Channels);
  // Taken only now, because the accepted rows above have already processed this target.
  const std::vector<float> before = Values(t);
  // Only the field changes, not the stored samples. It is put back right after the call, before
  // anything else reads the sample.
  n0->si_Bits = 24;
  EXPECT_EQ(ApplyClassicNoiseReduction(t, noise, 0, 20000), 0);
  n0->si_Bits = 16;
  const std::vector<std::string> m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0], kClassicNrBitsMessage);
  EXPECT_EQ(Values(t), before);
}

TEST_F(ClassicNoiseReductionTest, EachPrecisionLowersTheNoiseAndKeepsTheTone) {
  const size_t len = 44100;
  const std::vector<float> hiss = Noise(len + 20000, 11, 300.0f);
  std::vector<float> noisy(len);
  for (size_t i = 0; i < len; ++i)
    noisy[i] = 8000.0f * std::sin(2 * 3.14159265f * 1000.0f * i / 44100.0f) + hiss[i];
  // The tail of the same sequence, which is not mixed into the tone. The profile is learnt from
  // noise of the same level but with other values, so the result does not rest on subtracting the
  // very same samples.
  const std::vector<float> noiseOnly(hiss.begin() + len, hiss.end());
  for (SHORT precision : {0, 1, 2}) {
    g_ClassicNr.precision = precision;
    g_ClassicNr.resolution = 1;
    g_ClassicNr.fftSize = 2048;
    g_ClassicNr.fadeInOut = 0;
    FreeClassicNrProfiles();
    ProjektInfo* t = Wave("noisy.wav", noisy, false);
    ProjektInfo* n = Wave("noise.wav", noiseOnly, false);
    // The reference is read back from the project, because the tone was added unrounded and the
    // stored values may differ slightly from `noisy`. The untouched edges are compared exactly.
    const std::vector<float> stored = Values(t);
    // The last two arguments are the start and the exclusive end of the range, not a start and a
    // length: the value at len - 1000 must already be unchanged.
    ASSERT_EQ(ApplyClassicNoiseReduction(t, n, 1000, len - 1000), 1) << precision;
    const std::vector<float> out = Values(t);
    // 1 kHz is bin 93 of 4096; the floor is measured at 5-15 kHz.
    const double toneBefore = BandDb(noisy, 20000, 90, 97), toneAfter = BandDb(out, 20000, 90, 97);
    const double floorBefore = BandDb(noisy, 20000, 464, 1393), floorAfter = BandDb(out, 20000, 464, 1393);
    EXPECT_NEAR(toneAfter, toneBefore, 1.5) << precision;
    // "Test" frames are not windowed: their edges leak some of the tone.
    const double drop = precision == 0 ? 5.0 : 20.0;
    EXPECT_LT(floorAfter, floorBefore - drop) << precision << " floor " << floorBefore << " -> " << floorAfter;
    for (size_t i = 0; i < 1000; ++i) EXPECT_EQ(out[i], stored[i]) << precision << " " << i;
    for (size_t i = len - 1000; i < len; ++i) EXPECT_EQ(out[i], stored[i]) << precision << " " << i;
    std::printf("precision %d: tone %.1f -> %.1f dB, floor %.1f -> %.1f dB\n", precision, toneBefore, toneAfter,
                floorBefore, floorAfter);
  }
}

TEST_F(ClassicNoiseReductionTest, ProfileIsLearntAfreshFromANewNoiseSample) {
  g_ClassicNr.resolution = 1;
  g_ClassicNr.fftSize = 2048;
  std::vector<float> target(20000, 0.0f);
  ProjektInfo* t = Wave("t.wav", target, false);
  ProjektInfo* loud = Wave("loud.wav", Noise(20000, 5, 1000.0f), false);
  ProjektInfo* quiet = Wave("quiet.wav", Noise(20000, 6, 10.0f), false);
  ASSERT_EQ(ApplyClassicNoiseReduction(t, loud, 0, 20000), 1);
  // A new name is what asks for relearning here, since FFT size and precision stay as they were.
  // The silent target plays no part; only the resulting profile is compared.
  g_ClassicNr.noiseName = "quiet.wav";
  ASSERT_EQ(ApplyClassicNoiseReduction(t, quiet, 0, 20000), 1);
  // A copy, because freeing the profiles next empties the original. The run after that learns from
  // nothing and gives the result that relearning must equal.
  const std::vector<float> relearnt = g_ClassicNr.profile[0];
  FreeClassicNrProfiles();
  ASSERT_EQ(ApplyClassicNoiseReduction(t, quiet, 0, 20000), 1);
  ASSERT_EQ(relearnt.size(), g_ClassicNr.profile[0].size());
  for (size_t k = 0; k < relearnt.size(); ++k) EXPECT_FLOAT_EQ(relearnt[k], g_ClassicNr.profile[0][k]) << k;
}

TEST_F(ClassicNoiseReductionTest, ChangedNoiseOrSizeIsLearntAgain) {
  g_ClassicNr.resolution = 1;
  g_ClassicNr.fftSize = 2048;
  g_ClassicNr.noiseName = "n.wav";
  ProjektInfo* t = Wave("t.wav", std::vector<float>(20000, 0.0f), false);
  ProjektInfo* n = Wave("n.wav", Noise(20000, 5, 1000.0f), false);
  ASSERT_EQ(ApplyClassicNoiseReduction(t, n, 0, 20000), 1);
  // The same sample with other contents: the fingerprint asks for a new profile.
  SampleInfo* si = FirstEntry<SampleInfo>(&n->pi_Channels);
  // Name, length, FFT size and precision all stay the same, so only the contents can reveal the
  // change. Writing 20000 values from position 0 replaces the whole sample.
  VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  for (float x : Noise(20000, 6, 10.0f)) WriteSample(w, x);
  FreeVPointer(w, __FILE__, __LINE__);
  ASSERT_EQ(ApplyClassicNoiseReduction(t, n, 0, 20000), 1);
  const std::vector<float> relearnt = g_ClassicNr.profile[0];
  FreeClassicNrProfiles();
  ASSERT_EQ(ApplyClassicNoiseReduction(t, n, 0, 20000), 1);
  ASSERT_EQ(relearnt.size(), g_ClassicNr.profile[0].size());
  for (size_t k = 0; k < relearnt.size(); ++k) EXPECT_FLOAT_EQ(relearnt[k], g_ClassicNr.profile[0][k]) << k;
  // A larger FFT size with the profiles still held: they are made again at N/2+1.
  g_ClassicNr.resolution = 2;
  g_ClassicNr.fftSize = 8192;
  ASSERT_EQ(ApplyClassicNoiseReduction(t, n, 0, 20000), 1);
  EXPECT_EQ(g_ClassicNr.profile[0].size(), 4097u);
  EXPECT_GT(g_ClassicNr.profile[0][1000], 0.0f);
}

TEST_F(ClassicNoiseReductionTest, FadeRisesAtTheChannelStart) {
  g_ClassicNr.resolution = 1;
  g_ClassicNr.fftSize = 2048;
  g_ClassicNr.precision = 1;
  std::vector<float> x(20000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::round(8000.0f * std::sin(0.05f * static_cast<float>(i)));
  // Noise with a deviation of 1 against a tone of 8000 takes next to nothing away, so a difference
  // at the start comes from the fade.
  ProjektInfo* n = Wave("n.wav", Noise(20000, 5, 1.0f), false);
  for (SHORT fade : {1, 0}) {
    g_ClassicNr.fadeInOut = fade;
    FreeClassicNrProfiles();
    // A new target for each pass, since the processing changes the wave in place.
    ProjektInfo* t = Wave("t.wav", x, false);
    ASSERT_EQ(ApplyClassicNoiseReduction(t, n, 0, 10000), 1);
    const std::vector<float> out = Values(t);
    // Step N/2 = 1024 from the start: the first 512 values rise from 0.
    double early = 0.0, late = 0.0;
    // The sine has a period of about 126 values, so 64 values cover half a period. The sum of
    // magnitudes is then much the same wherever the window falls, and the two windows can be
    // compared.
    for (int i = 0; i < 64; ++i) early += std::fabs(out[static_cast<size_t>(i)]);
    for (int i = 600; i < 664; ++i) late += std::fabs(out[static_cast<size_t>(i)]);
    if (fade) {
      EXPECT_EQ(out[0], 0.0f);
      EXPECT_LT(early, 0.05 * late);
    } else {
      EXPECT_GT(early, 0.3 * late);
    }
  }
}

TEST_F(ClassicNoiseReductionTest, MonoNoiseServesBothSidesOfAStereoTarget) {
  g_ClassicNr.resolution = 1;
  g_ClassicNr.fftSize = 2048;
  g_ClassicNr.fadeInOut = 0;
  const std::vector<float> hiss = Noise(2 * 20000, 8, 200.0f);
  ProjektInfo* t = Wave("st.wav", hiss, true);
  ProjektInfo* n = Wave("mono.wav", Noise(20000, 9, 200.0f), false);
  ASSERT_EQ(ApplyClassicNoiseReduction(t, n, 0, 20000), 1);
  ASSERT_FALSE(g_ClassicNr.profile[0].empty());
  // One mono sample has to fill both profiles; an empty second one would leave the right side
  // without any reduction.
  EXPECT_EQ(g_ClassicNr.profile[0], g_ClassicNr.profile[1]);
  // Both sides lose most of their hiss.
  const std::vector<float> out = Values(t);
  for (int c = 0; c < 2; ++c) {
    double a = 0.0, b = 0.0;
    // Counted per side, well inside the range, so the frames at its edges do not weigh in. The
    // limit of -6 dB below means that less than a quarter of the power may remain.
    for (size_t i = 4000; i < 16000; ++i) {
      a += hiss[2 * i + c] * hiss[2 * i + c];
      b += out[2 * i + c] * out[2 * i + c];
    }
    EXPECT_LT(10.0 * std::log10(b / a), -6.0) << c;
  }
}

// The dialog's "Preview": the beginning of the range rendered into
// "Preview" with the chosen noise sample; pressed again without a change it
// plays that rendering as it is, after a change of a setting it renders
// anew; a factor outside 0 ... 40 or no noise sample chosen (207) renders
// nothing.
TEST_F(ClassicNoiseReductionTest, PreviewRendersOnceAndAgainOnlyAfterAChange) {
  const std::vector<float> noise = Noise(40000, 5, 300.0f);
  std::vector<float> target = Noise(60000, 9, 300.0f);
  for (size_t i = 0; i < target.size(); ++i) target[i] += std::round(6000.0f * std::sin(0.05f * i));
  ProjektInfo* n = Wave("NoiseSample", noise, false);
  ProjektInfo* t = Wave("target", target, false);
  ASSERT_TRUE(n && t);
  t->pi_RangeInfo.ri_Left = 1000;
  t->pi_RangeInfo.ri_Right = 31000;
  g_Settings.PreViewTime = 4.0f;  // longer than the range
  // "Preview" as its samples stand, and zeroed.
  auto preview = [] { return FindPreviewProject() ? Values(FindPreviewProject()) : std::vector<float>{}; };
  auto zero = [] {
    // Expects a "Preview" to exist, so callers must check for it or have rendered one before.
    SampleInfo* si = FirstEntry<SampleInfo>(&FindPreviewProject()->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(w, 0.0f);
    FreeVPointer(w, __FILE__, __LINE__);
  };
  std::vector<float> first, replayed, renewed;
  // The script must be queued before the dialog runs. It then works inside that call and fills the
  // vectors by reference, which is why they are checked only after the dialog has returned.
  host::test::PushDialogScript(IDD_CLASSIC_NR, [&](HWND d) {
    host::test::ClickButton(d, IDC_CNR_PREVIEW);
    first = preview();
    // The zeros serve as a marker: if the next click rendered again, samples other than 0 would
    // appear, while a plain replay leaves them standing.
    if (FindPreviewProject()) zero();
    if (IsPlaying()) StopPlayback(3);
    host::test::ClickButton(d, IDC_CNR_PREVIEW);
    replayed = preview();
    if (IsPlaying()) StopPlayback(3);
    host::test::ClickButton(d, IDC_CNR_ABS_HARD);
    host::test::ClickButton(d, IDC_CNR_PREVIEW);
    renewed = preview();
    if (IsPlaying()) StopPlayback(3);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunClassicNoiseReductionDialog(t), nullptr);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(first.size(), 30000u);
  // The rendering is the excerpt with the noise taken out: the tone stays,
  // the floor away from it falls.
  const std::vector<float> excerpt(target.begin() + 1000, target.begin() + 31000);
  // Both measurements start at the same place, 8000 into the excerpt. The tone of 0.05 radians per
  // value lies at bin 0.05 x 4096 / 6.283 = 32.6, inside 30 ... 35 and far from the floor band.
  EXPECT_LT(BandDb(first, 8000, 600, 1800), BandDb(excerpt, 8000, 600, 1800) - 6.0);
  EXPECT_NEAR(BandDb(first, 8000, 30, 36), BandDb(excerpt, 8000, 30, 36), 1.0);
  EXPECT_EQ(replayed, std::vector<float>(30000, 0.0f)) << "unchanged settings render nothing anew";
  ASSERT_EQ(renewed.size(), 30000u);
  EXPECT_NE(renewed, replayed) << "a changed setting renders anew";
  // No noise sample (the entry " "): 207, nothing rendered.
  zero();
  host::test::PushDialogScript(IDD_CLASSIC_NR, [&](HWND d) {
    // The list is emptied and given the blank entry as its only choice, so the result does not
    // depend on which samples the dialog offered.
    SendDlgItemMessage(d, IDC_CNR_NOISE, CB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(d, IDC_CNR_NOISE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(" "));
    SendDlgItemMessage(d, IDC_CNR_NOISE, CB_SETCURSEL, 0, 0);
    // A factor above 40 is refused before anything else; 40 itself is taken.
    SetDlgItemText(d, IDC_CNR_FACTOR, "40.5");
    host::test::ClickButton(d, IDC_CNR_PREVIEW);
    SetDlgItemText(d, IDC_CNR_FACTOR, "40");
    host::test::ClickButton(d, IDC_CNR_PREVIEW);
    SetDlgItemText(d, IDC_CNR_FACTOR, "-0.5");
    host::test::ClickButton(d, IDC_CNR_PREVIEW);
    SetDlgItemText(d, IDC_CNR_FACTOR, "0");
    host::test::ClickButton(d, IDC_CNR_PREVIEW);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunClassicNoiseReductionDialog(t), nullptr);
  const auto said = Messages();
  const std::string range = "Please enter a number between 0 and 40.";
  // Both limits belong to the valid range: 40.5 and -0.5 give the range text, while 40 and 0 pass
  // that check and reach the one for the noise sample. The first dialog's messages were already
  // taken above, so exactly these four remain.
  EXPECT_EQ(said, (std::vector<std::string>{range, kClassicNrNoNoiseMessage, range, kClassicNrNoNoiseMessage}));
  EXPECT_EQ(FindPreviewProject(), nullptr) << "the opening closed the old Preview";
  DeleteProjekt(t);
  DeleteProjekt(n);
}

// An old "Preview" is closed when the dialog opens; one that cannot be
// closed (here the target itself) ends it with 21398 before it shows.
TEST_F(ClassicNoiseReductionTest, OpeningClosesAnOldPreviewOrEndsWhenItStays) {
  ProjektInfo* t = Wave("target", Noise(20000, 3, 100.0f), false);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(CreatePreviewProject(t, nullptr), nullptr);
  bool shown = false;
  host::test::PushDialogScript(IDD_CLASSIC_NR, [&](HWND d) {
    shown = true;
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunClassicNoiseReductionDialog(t), nullptr);
  EXPECT_TRUE(shown);
  EXPECT_EQ(FindPreviewProject(), nullptr);
  EXPECT_TRUE(Messages().empty());
  ProjektInfo* old = CreatePreviewProject(t, nullptr);
  ASSERT_NE(old, nullptr);
  // The first opening left this true; without the reset the second one could not show that the
  // dialog stayed away.
  shown = false;
  host::test::PushDialogScript(IDD_CLASSIC_NR, [&](HWND d) {
    shown = true;
    host::test::ClickButton(d, IDCANCEL);
  });
  // Passing the old "Preview" as the target itself is what keeps it from being closed.
  EXPECT_EQ(RunClassicNoiseReductionDialog(old), nullptr);
  EXPECT_FALSE(shown);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Old clip cannot be closed!"});
  EXPECT_EQ(FindPreviewProject(), old);
  // The second script was queued but not used, because the dialog did not show. It is dropped so
  // that a later test opening this dialog does not run it with references to variables that are
  // gone.
  host::test::ResetScripts();
  DeleteProjekt(old);
  DeleteProjekt(t);
}

}  // namespace
