// Attack detection on small synthetic blocks, and the time stretch and rate
// conversion of a 440 Hz tone: the pitch stays, the length is the one the
// settings ask for, both channels of a stereo file are cut alike.
#include <cmath>
#include <cstdint>
#include <vector>

#include "kestrom/editors/TimeMachine.h"
#include "kestrom/sampleeditor/AttackDetection.h"
#include "kestrom/sampleeditor/SampleEdits.h"
#include "kestrom/sampleeditor/TimeConversion.h"
#include "kestrom/sampleeditor/tests/SampleEditorFixture.h"

using namespace sampletest;

namespace {

const AttackSettings kSettings{100, 20, 7, 1, 1, 4};

// A decaying tone burst of `amplitude` starting at `at` (period 100 samples).
void Burst(std::vector<int16_t>& x, int at, double amplitude, int length = 3000) {
  for (int i = 0; i < length && at + i < static_cast<int>(x.size()); ++i)
    x[at + i] = static_cast<int16_t>(std::lround(amplitude * std::exp(-i / 800.0) * std::sin(2 * M_PI * i / 100.0)));
}

// The loudest sample of the first period after `from`.
int Peak(const std::vector<int16_t>& x, int from, int span = 100) {
  int peak = from;
  for (int i = from; i < from + span; ++i)
    if (std::abs(x[i]) > std::abs(x[peak])) peak = i;
  return peak;
}

// The last sample within the ±256 band before that peak.
int32_t BandStart(const std::vector<int16_t>& x, int from, int span = 100) {
  int i = Peak(x, from, span);
  while (i > 0 && std::abs(x[i]) > 256) --i;
  return i;
}

TEST(AttackDetectionTest, AttackBand) {
  AttackSampleRate() = 44100;
  AttackRecord a[100];
  std::vector<int16_t> x(20000, 0);
  EXPECT_EQ(AnalyseAttacks(x.data(), 20000, a, 100, kSettings), 0);
  for (int i = 0; i < 20000; ++i) x[i] = static_cast<int16_t>((i * 7919) % 511 - 255);  // within ±255
  EXPECT_EQ(AnalyseAttacks(x.data(), 20000, a, 100, kSettings), 0);

  std::fill(x.begin(), x.end(), 0);
  Burst(x, 5000, 20000);
  ASSERT_EQ(AnalyseAttacks(x.data(), 20000, a, 100, kSettings), 1);
  EXPECT_EQ(a[0].position, BandStart(x, 5000));
  EXPECT_EQ(a[0].level, x[Peak(x, 5000)]);

  // Two bursts 50 ms apart within the first 100 ms: only the louder one;
  // 300 ms apart both.
  std::vector<int16_t> y(40000, 0);
  Burst(y, 500, 12000, 2000);
  Burst(y, 2705, 25000);
  ASSERT_EQ(AnalyseAttacks(y.data(), 40000, a, 100, kSettings), 1);
  EXPECT_EQ(a[0].position, BandStart(y, 2705));
  std::fill(y.begin(), y.end(), 0);
  Burst(y, 10000, 25000);
  Burst(y, 23230, 25000);
  ASSERT_EQ(AnalyseAttacks(y.data(), 40000, a, 100, kSettings), 2);
  EXPECT_EQ(a[0].position, BandStart(y, 10000));
  EXPECT_EQ(a[1].position, BandStart(y, 23230));

  // With granulation 0 every half-wave of at least 256 is a candidate before
  // the filters; without the decay filter the first rise of a burst with
  // growing half-waves is reported at the start of that rise.
  std::vector<int16_t> z(4000, 0);
  for (int i = 0; i < 400; ++i)
    z[1000 + i] = static_cast<int16_t>(std::lround((2000 + 50 * i) * std::sin(2 * M_PI * i / 100.0)));
  const int n = AnalyseAttacks(z.data(), 4000, a, 100, AttackSettings{0, 20, 7, 0, 0, 4});
  ASSERT_EQ(n, 1);
  EXPECT_EQ(a[0].position, BandStart(z, 1000, 50));
  EXPECT_GT(a[0].length, 300);
}

TEST(AttackDetectionTest, TheQuietBandAndTheCandidateThreshold) {
  // Half-waves peaking at 256, -256, 255, -255 and 5000 (which leaves the
  // band after the 100 at index 8); no choosing, no filters.
  const int16_t x[20] = {0, 256, -10, -256, 10, 255, -255, 0, 100, 257, 5000, 300, -5, 0, 0, 0, 0, 0, 0, 0};
  AttackRecord a[10];
  ASSERT_EQ(AnalyseAttacks(x, 20, a, 10, AttackSettings{0, 0, 0, 0, 0, 4}), 3);
  const int32_t positions[] = {1, 3, 8};
  const int16_t levels[] = {256, 256, 5000}, lengths[] = {0, 0, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a[i].position, positions[i]) << i;
    EXPECT_EQ(a[i].level, levels[i]) << i;
    EXPECT_EQ(a[i].length, lengths[i]) << i;
  }
  EXPECT_EQ(AnalyseAttacks(x, 20, a, 2, AttackSettings{0, 0, 0, 0, 0, 4}), 2);  // at most the maximum
}

class ConversionTest : public SampleEditorTest {
 protected:
  void TearDown() override {
    ConversionSettingsRecord() = ConversionSettings();
    SampleEditorTest::TearDown();
  }
  // Frequency of the strongest spectral peak of a channel, and frame count.
  std::string Tone(const std::string& name, int channel = 0) {
    return Samples(name, "y = x[:, " + std::to_string(channel) +
                             "].astype(float); r = sf.info(sys.argv[1]).samplerate; "
                             "f = np.abs(np.fft.rfft(y * np.hanning(len(y)))); k = int(np.argmax(f)); "
                             "d = (f[k + 1] - f[k - 1]) / (2 * (2 * f[k] - f[k - 1] - f[k + 1])); "
                             "round((k + d) * r / len(y))");
  }
};

TEST_F(ConversionTest, TimeStretchKeepsThePitch) {
  struct Case {
    int32_t lengthChange;
  } cases[] = {{200000}, {-250000}, {100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lengthChange);
    Sox("t.wav", "-r 44100 -b 16 -c 1|synth 2 sine 440 gain -6");
    uint8_t* f = Open("t.wav");
    Show(f, nullptr, 0, 88200);
    ConversionSettings& s = ConversionSettingsRecord();
    s = ConversionSettings();
    s.lengthChange = c.lengthChange;
    s.sourceRate = s.destinationRate = 44100;
    ASSERT_EQ(ConvertSelection(), 1);
    const int32_t want = 88200 - static_cast<int32_t>(88200LL * c.lengthChange / 1000000);
    const int32_t frames = std::stoi(Output("soxi -s '" + Path("t.wav") + "'"));
    EXPECT_NEAR(frames, want, want / 100) << frames;
    EXPECT_EQ(FramesOf(f), frames);
    EXPECT_EQ(Tone("t.wav"), "440");
    EXPECT_EQ(SampleUndo().type, 25);
    CloseAudioFile(f);
    ClearSampleUndo(0);
  }
}

TEST_F(ConversionTest, RateConversionOfTheWholeFile) {
  Sox("r.wav", "-r 44100 -b 16 -c 1|synth 1 sine 440 gain -6");
  const std::string original = ReadAll(Path("r.wav"));
  uint8_t* f = Open("r.wav");
  Show(f, nullptr, 0, 44100);
  ConversionSettings& s = ConversionSettingsRecord();
  s.sourceRate = 44100;
  s.destinationRate = 22050;
  ASSERT_EQ(ConvertSelection(), 1);
  EXPECT_EQ(Output("soxi -r '" + Path("r.wav") + "'"), "22050");
  EXPECT_NEAR(std::stoi(Output("soxi -s '" + Path("r.wav") + "'")), 22050, 5);
  EXPECT_EQ(Tone("r.wav"), "440");
  EXPECT_TRUE(TakeAlerts().empty());
  // Undo gives the file back at its old rate.
  EXPECT_EQ(SampleUndo().type, 27);
  EXPECT_EQ(SampleEditorUndoRedo(), 1);
  EXPECT_EQ(ReadAll(Path("r.wav")), original);
  EXPECT_EQ(state_.selStart, 0);  // the whole file, as it is again
  EXPECT_EQ(state_.selEnd, 44100);

  // A part of the file asks first; Abort leaves it alone.
  Show(f, nullptr, 0, 1000);
  answers_ = {1};
  EXPECT_EQ(ConvertSelection(), 0);
  EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"[1][To change Sample Rate of|\"r.wav\"|from 44100 to 22050|it is "
                                                   "recommended to convert|the whole file.][Abort|All|Selection]"});
  EXPECT_EQ(ReadAll(Path("r.wav")), original);
  // Equal rates and no length change do nothing.
  s.destinationRate = 44100;
  EXPECT_EQ(ConvertSelection(), 0);
  EXPECT_EQ(ReadAll(Path("r.wav")), original);
}

TEST_F(ConversionTest, BothChannelsAreCutAlike) {
  Sox("s.wav", "-r 44100 -b 16 -c 2|synth 1.5 sine 440 sine 440 gain -6");
  ASSERT_EQ(Samples("s.wav", "bool(np.array_equal(x[:, 0], x[:, 1]))"), "True");
  uint8_t* f = Open("s.wav");
  Show(f, nullptr, 0, 66150);
  ConversionSettings& s = ConversionSettingsRecord();
  s.lengthChange = 300000;
  ASSERT_EQ(ConvertSelection(), 1);
  EXPECT_EQ(Samples("s.wav", "bool(np.array_equal(x[:, 0], x[:, 1]))"), "True");
  EXPECT_NEAR(FramesOf(f), 66150 * 7 / 10, 662);
  EXPECT_EQ(Tone("s.wav", 1), "440");
}

// What the time and pitch window holds, converted over a whole 2 s tone: a
// tempo change shortens or lengthens it at the same pitch, a transposition
// keeps the length and moves the pitch by its ratio.
TEST_F(ConversionTest, TheTimeAndPitchWindowsSettings) {
  struct Case {
    int32_t tempoChange, transpose;
    int32_t frames;  // wanted
    int tone;  // Hz, within 1
  } cases[] = {
      {250000, 0, 70560, 440},
      {-200000, 0, 110250, 440},
      {0, 700, 88200, 659},  // 440 x 2^(7/12) = 659.26
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tempoChange) + " " + std::to_string(c.transpose));
    Sox("p.wav", "-r 44100 -b 16 -c 1|synth 2 sine 440 gain -6");
    uint8_t* f = Open("p.wav");
    Show(f, nullptr, 0, 88200);
    TimeMachineRec r;
    r.origTempo = 1200000;
    r.origLength = 88200;
    r.valid = 1;
    r.tempoChange = c.tempoChange;
    r.transpose = c.transpose;
    ComputeTimeMachine(r, kEditNothing, r.origTempo);
    ConversionSettings& s = ConversionSettingsRecord();
    s = ConversionSettings();
    SettingsFromTimeMachine(&s, r, 44100, 44100);
    EXPECT_EQ(s.lengthChange, r.stretch);
    EXPECT_EQ(s.destinationLength, r.newLength);
    ASSERT_EQ(ConvertSelection(), 1);
    const int32_t frames = std::stoi(Output("soxi -s '" + Path("p.wav") + "'"));
    EXPECT_NEAR(frames, c.frames, c.frames / 100);
    EXPECT_EQ(Output("soxi -r '" + Path("p.wav") + "'"), "44100");
    EXPECT_NEAR(std::stoi(Tone("p.wav")), c.tone, 1);
    // A steady tone gives the attack search no structure to choose from: it
    // may say so, but no conversion failure is shown.
    for (const std::string& a : TakeAlerts()) EXPECT_NE(a.find("Difficult Structure"), std::string::npos) << a;
    CloseAudioFile(f);
    ClearSampleUndo(0);
  }
}

}  // namespace
