// The visualisation's sample side and its drawing: settings defaults, level
// statistics (overs, holds, RMS), the transform sizes and magnitudes against
// numpy, the logarithmic bands, the buffer tracking of the playback thread,
// and what the display draws into a memory DC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SkinTestSupport.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/settings/ProgramSettings.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/skin/Visualisation.h"

namespace {

// A fresh folder under the run's own temporary folder, which goes with the
// run.
std::string TempFolder() { return host::test::MakeTempFolder("osci-test-") + "/"; }

// Interleaved 16-bit stereo frames of a function of the frame index.
template <typename F>
std::vector<BYTE> Stereo16(LONG frames, F sample) {
  std::vector<BYTE> out(static_cast<size_t>(frames) * 4);
  for (LONG i = 0; i < frames; ++i) {
    const SHORT l = static_cast<SHORT>(sample(i, 0)), r = static_cast<SHORT>(sample(i, 1));
    std::memcpy(&out[static_cast<size_t>(i) * 4], &l, 2);
    std::memcpy(&out[static_cast<size_t>(i) * 4 + 2], &r, 2);
  }
  return out;
}

class VisualisationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (LONG kind : {OSCI_KIND_PLAYBACK, OSCI_KIND_RECORD}) ResetOsciCollector(GetOsciCollector(kind), true);
    GetOsciRecord(0) = DefaultOsciSettings(0);
  }
  OsciCollector* playback() { return GetOsciCollector(OSCI_KIND_PLAYBACK); }
};

TEST_F(VisualisationTest, RecordsStartWithTheirDefaults) {
  struct Row {
    int record;
    LONG flags;
  } rows[] = {{0, 0x1B}, {1, 0x1A}, {2, 0x1A}, {3, 0x1B}};
  for (const Row& r : rows) {
    const OsciSettings s = DefaultOsciSettings(r.record);
    EXPECT_EQ(s.OsciType, -1) << r.record;
    EXPECT_EQ(s.OsciFlags, r.flags) << r.record;
    EXPECT_EQ(s.OsciPeakDecay, 333);
    EXPECT_EQ(s.OsciPeakMax, 0);
    EXPECT_EQ(s.OsciPeakMin, -60);
    EXPECT_EQ(s.OsciPeakHold, 10000);
    EXPECT_EQ(s.OsciPeakHoldDownDecay, 868);
    EXPECT_EQ(s.OsciAnalyzerBands, 50);
    EXPECT_EQ(s.OsciGridColor, 0xB0B0B0u);
    EXPECT_EQ(s.OsciWaveColor, 0x00FF00u);
    EXPECT_EQ(s.OsciBackColor, 0u);
    EXPECT_EQ(s.OsciPeakColor0, 0x00FF00u);
    EXPECT_EQ(s.OsciPeakColor1, 0x00FFFFu);
    EXPECT_EQ(s.OsciPeakColor2, 0x0000FFu);
    EXPECT_EQ(s.OsciRmsColor, 0xFFFFFFu);
  }
  EXPECT_EQ(GetOsciCollector(1)->transformCapacity, 2048);
  EXPECT_EQ(GetOsciCollector(2)->transformCapacity, 4096);
  EXPECT_EQ(GetOsciCollector(0), nullptr);
  EXPECT_EQ(GetOsciCollector(3), nullptr);
}

TEST_F(VisualisationTest, OversCountRunsOfFullScaleBlocks) {
  struct Row {
    std::vector<LONG> peaks;
    LONG overs;
  } rows[] = {
      {{32768, 100}, 0},
      {{32768, 32768}, 2},
      {{32768, 32768, 32768}, 3},
      {{32768, 32768, 5, 32768}, 2},
      {{32767, 32767, 32767}, 0},
  };
  for (const Row& r : rows) {
    ResetOsciCollector(playback(), true);
    LONG t = 1000;
    for (LONG p : r.peaks) UpdateChannelLevel(playback(), 0, p, 0, 0, t += 10);
    EXPECT_EQ(playback()->stats[0].overCount, r.overs) << r.peaks.size();
  }
  // Channels beyond the count are ignored.
  UpdateChannelLevel(playback(), 2, 32768, 0, 0, 5000);
  UpdateChannelLevel(playback(), -1, 32768, 0, 0, 5000);
  EXPECT_EQ(playback()->stats[1].overCount, 0);
}

TEST_F(VisualisationTest, HoldsFallAfterTheirTimeUnlessPermanent) {
  OsciSettings s = DefaultOsciSettings(0);
  // Permanent hold: never falls.
  s.OsciPeakHold = -1;
  UpdateChannelLevel(playback(), 0, 16000, 0, 0, 1000);
  UpdateChannelLevel(playback(), 0, 10, 0, 0, 1600);
  DecayChannelLevels(playback(), 100000, &s);
  EXPECT_FLOAT_EQ(playback()->stats[0].hold, 16000.f);
  // 500 ms: stays until 500 ms after the raise, then falls with 868 ms.
  ResetOsciCollector(playback(), true);
  s.OsciPeakHold = 500;
  UpdateChannelLevel(playback(), 0, 16000, 0, 0, 1000);
  UpdateChannelLevel(playback(), 0, 10, 0, 0, 1600);  // keeps a last max
  DecayChannelLevels(playback(), 1500, &s);
  EXPECT_FLOAT_EQ(playback()->stats[0].hold, 16000.f);
  DecayChannelLevels(playback(), 2368, &s);
  EXPECT_NEAR(playback()->stats[0].hold, 16000.0 * std::exp(-1.0), 0.01);
  // The bar falls with the peak decay.
  ResetOsciCollector(playback(), true);
  UpdateChannelLevel(playback(), 1, 20000, 0, 0, 1000);
  DecayChannelLevels(playback(), 1333, &s);
  EXPECT_NEAR(playback()->stats[1].peak, 20000.0 * std::exp(-1.0), 0.01);
}

TEST_F(VisualisationTest, RmsComesFromTheSumOfSquaresOverAThousandSamples) {
  // s^2/32768 per sample of a constant level.
  auto sum = [](double level, LONG n) { return n * level * level / 32768.0; };
  // No smoothing step is made before an RMS value exists.
  DecayChannelLevels(playback(), 900, nullptr);
  EXPECT_EQ(playback()->stats[0].smoothingTime, 0);
  UpdateChannelLevel(playback(), 0, 16384, sum(16384, 1023), 1023, 1000);
  EXPECT_EQ(playback()->stats[0].rms, 0.f);  // 1023 samples are not enough
  UpdateChannelLevel(playback(), 0, 16384, sum(16384, 1), 1, 1010);
  EXPECT_NEAR(playback()->stats[0].rms, 16384.f, 0.01);
  DecayChannelLevels(playback(), 1020, nullptr);
  EXPECT_FLOAT_EQ(playback()->stats[0].smoothedRms, playback()->stats[0].rms);
  // The next value starts from nothing.
  UpdateChannelLevel(playback(), 0, 8192, sum(8192, 1024), 1024, 1100);
  EXPECT_NEAR(playback()->stats[0].rms, 8192.f, 0.01);
  // The smoothed RMS moves towards it with the decay constant.
  DecayChannelLevels(playback(), 1433, nullptr);
  EXPECT_NEAR(playback()->stats[0].smoothedRms, 8192 + (16384 - 8192) * std::exp(-(1100 - 1020) / 333.0), 0.5);
}

// The playback pass on a unit whose audible buffer holds a sine of 16384
// (64 samples a period, 16 periods a block): a peak meter that shows RMS
// gets 16384 / sqrt(2), 3 dB below the peak; without one no RMS is made.
TEST_F(VisualisationTest, ThePlaybackPassGivesASineItsRmsThreeDecibelsBelowThePeak) {
  GetOsciRecord(0).OsciType = OSCI_MODE_PEAK;
  GetOsciRecord(0).OsciFlags |= OSCI_FLAG_RMS;
  ASSERT_TRUE(OpenNewOsciWindow());
  // Past the block the buffer is loud: the pass measures the block alone.
  std::vector<BYTE> sine = Stereo16(2048, [](LONG i, int) {
    return i < 1024 ? std::lround(16384 * std::cos(2 * M_PI * i / 64.0)) : 30000L;
  });
  auto unit = std::make_unique<AudioOutUnit>();
  unit->pu_Buffers[0] = sine.data();
  unit->pu_BufferCount = 4;
  unit->pu_BufferBytes = static_cast<LONG>(sine.size());
  unit->pu_Bits = 16;
  // The unit opens and its first buffers are filled: buffer 0 plays.
  NoteOsciBufferSent(-2);
  NoteOsciBufferSent(1);
  ASSERT_EQ(GetNotedOsciBuffer(), 0);
  FeedPlaybackOsci(unit.get(), nullptr);
  EXPECT_TRUE(IsOsciRmsShown());
  for (int ch = 0; ch < 2; ++ch) {
    const OsciChannelStats& st = playback()->stats[ch];
    EXPECT_EQ(st.peak, 16384.f) << ch;
    EXPECT_NEAR(st.rms, 16384 / std::sqrt(2.0), 0.5) << ch;
    EXPECT_NEAR(20 * std::log10(st.rms / st.peak), -3.01, 0.01) << ch;
    EXPECT_NEAR(st.smoothedRms, st.rms, 0.01) << ch;
  }
  // Without RMS shown the pass keeps to the peaks.
  ResetOsciCollector(playback(), true);
  GetOsciRecord(0).OsciFlags &= ~OSCI_FLAG_RMS;
  FeedPlaybackOsci(unit.get(), nullptr);
  EXPECT_FALSE(IsOsciRmsShown());
  EXPECT_EQ(playback()->stats[0].peak, 16384.f);
  EXPECT_EQ(playback()->stats[0].rms, 0.f);
  EXPECT_EQ(playback()->stats[0].sampleCount, 0);
  // 24-bit units: 682 frames a block (11 periods of 62), their upper 16
  // bits; the RMS comes once two blocks passed 1023 samples.
  ResetOsciCollector(playback(), true);
  GetOsciRecord(0).OsciFlags |= OSCI_FLAG_RMS;
  std::vector<BYTE> wide(4096 * 6);
  for (LONG i = 0; i < 4096; ++i)
    for (int ch = 0; ch < 2; ++ch) {
      const LONG v = i < 682 ? std::lround(16384 * 256 * std::cos(2 * M_PI * i / 62.0)) : 30000 * 256;
      for (int b = 0; b < 3; ++b) wide[static_cast<size_t>(i * 6 + ch * 3 + b)] = static_cast<BYTE>(v >> (8 * b));
    }
  unit->pu_Buffers[0] = wide.data();
  unit->pu_BufferBytes = static_cast<LONG>(wide.size());
  unit->pu_Bits = 24;
  FeedPlaybackOsci(unit.get(), nullptr);
  EXPECT_EQ(playback()->stats[1].sampleCount, 682);
  EXPECT_EQ(playback()->stats[1].rms, 0.f);
  FeedPlaybackOsci(unit.get(), nullptr);
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_EQ(playback()->stats[ch].peak, 16384.f) << ch;
    EXPECT_NEAR(playback()->stats[ch].rms, 16384 / std::sqrt(2.0), 0.5) << ch;
  }
  CloseFloatingWindows();
}

// While the engine reports the output's sums of squares the pass adds none
// of its own (the same sound would count twice); once its reports stop
// (a wave project's fill sends none) the pass takes the RMS from the block.
TEST_F(VisualisationTest, ThePassLeavesTheRmsSumsToTheEnginesReportsWhileTheyCome) {
  GetOsciRecord(0).OsciType = OSCI_MODE_PEAK;
  GetOsciRecord(0).OsciFlags |= OSCI_FLAG_RMS;
  ASSERT_TRUE(OpenNewOsciWindow());
  std::vector<BYTE> sine = Stereo16(2048, [](LONG i, int) { return std::lround(16384 * std::cos(2 * M_PI * i / 64.0)); });
  auto unit = std::make_unique<AudioOutUnit>();
  unit->pu_Buffers[0] = sine.data();
  unit->pu_BufferCount = 4;
  unit->pu_BufferBytes = static_cast<LONG>(sine.size());
  unit->pu_Bits = 16;
  NoteOsciBufferSent(-2);
  NoteOsciBufferSent(1);
  // The engine's report: 1024 frames at a constant 8192.
  const double sums = 1024.0 * 8192 * 8192 / 32768.0;
  FeedOsciEngineLevels(8192, 8192, sums, sums, 1024);
  FeedPlaybackOsci(unit.get(), nullptr);
  for (int ch = 0; ch < 2; ++ch) {
    const OsciChannelStats& st = playback()->stats[ch];
    EXPECT_EQ(st.peak, 16384.f) << ch;  // the pass's peak of the block
    EXPECT_NEAR(st.rms, 8192.f, 0.5) << ch;
    EXPECT_EQ(st.sampleCount, 0) << ch;
  }
  // No report for longer than the engine's hold: the block's own sums.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  FeedPlaybackOsci(unit.get(), nullptr);
  for (int ch = 0; ch < 2; ++ch) EXPECT_NEAR(playback()->stats[ch].rms, 16384 / std::sqrt(2.0), 0.5) << ch;
  CloseFloatingWindows();
}

TEST_F(VisualisationTest, TheFiveHundredMillisecondWindowKeepsMaximumAndAverageRms) {
  auto sum = [](double level, LONG n) { return n * level * level / 32768.0; };
  OsciChannelStats& s = playback()->stats[0];
  UpdateChannelLevel(playback(), 0, 100, 0, 0, 1000);  // the first window closes at once
  EXPECT_EQ(s.windowStart, 1000);
  UpdateChannelLevel(playback(), 0, 8000, sum(8000, 1024), 1024, 1100);
  UpdateChannelLevel(playback(), 0, 9000, 0, 0, 1200);
  UpdateChannelLevel(playback(), 0, 200, 0, 0, 1499);
  EXPECT_EQ(s.lastMax, 100.f);  // still the first window's
  UpdateChannelLevel(playback(), 0, 300, 0, 0, 1500);  // exactly 500 ms on
  EXPECT_EQ(s.lastMax, 9000.f);
  EXPECT_EQ(s.runningMax, 0.f);
  // Four RMS sums of 8000 (from 1100 on) over four updates.
  EXPECT_NEAR(s.averageRms, 8000.f, 0.01);
  // The next window counts afresh: one update at 8000, then the close.
  UpdateChannelLevel(playback(), 0, 300, 0, 0, 2000);
  EXPECT_NEAR(s.averageRms, 8000.f, 0.01);
  EXPECT_EQ(s.rmsCount, 0);
}

TEST_F(VisualisationTest, AHoldFallsToNothingOnceTheSignalIsGone) {
  OsciSettings st = DefaultOsciSettings(0);
  st.OsciPeakHold = 500;
  OsciChannelStats& s = playback()->stats[0];
  UpdateChannelLevel(playback(), 0, 16000, 0, 0, 1000);  // last max 16000
  DecayChannelLevels(playback(), 1600, &st);
  EXPECT_GT(s.hold, 0.f);
  EXPECT_LT(s.hold, 16000.f);
  UpdateChannelLevel(playback(), 0, 0, 0, 0, 1700);  // a silent window: last max 0
  DecayChannelLevels(playback(), 2100, &st);
  EXPECT_EQ(s.hold, 0.f);
  EXPECT_EQ(s.holdBase, 0.f);
}

TEST_F(VisualisationTest, TransformSizesFollowTheFrameCount) {
  struct Row {
    LONG frames;
    LONG format;
    LONG N;
  } rows[] = {{1024, OSCI_FORMAT_16, 1024}, {682, OSCI_FORMAT_24, 512}, {2048, OSCI_FORMAT_16, 2048},
              {4000, OSCI_FORMAT_16, 2048}, {300, OSCI_FORMAT_16, 256}};
  std::vector<BYTE> data(4096 * 6, 0);
  for (const Row& r : rows) {
    FeedOsciCollector(playback(), data.data(), r.frames, 0, r.format, false, true, false, nullptr);
    EXPECT_EQ(playback()->N, r.N) << r.frames;
  }
}

// 24-bit stereo frames with the 16-bit samples in their upper bytes and a
// low byte of noise.
std::vector<BYTE> To24(const std::vector<BYTE>& in16) {
  std::vector<BYTE> out(in16.size() / 2 * 3);
  for (size_t i = 0; i < in16.size() / 2; ++i) {
    out[3 * i] = static_cast<BYTE>(0x5A + i);
    out[3 * i + 1] = in16[2 * i];
    out[3 * i + 2] = in16[2 * i + 1];
  }
  return out;
}

TEST_F(VisualisationTest, ScopeCopyTakesFramesFromTheOffset) {
  auto data = Stereo16(4096, [](LONG i, int ch) { return ch ? -i : i; });
  // An offset of 9 bytes is truncated to 8: frame 2 on.
  FeedOsciCollector(playback(), data.data(), 4, 9, OSCI_FORMAT_16, true, false, false, nullptr);
  EXPECT_EQ(playback()->scopeFrames, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(playback()->scope[2 * i], 2 + i);
    EXPECT_EQ(playback()->scope[2 * i + 1], -(2 + i));
  }
  // 24-bit: the upper two bytes of each sample, from an offset truncated
  // to whole frames (7 bytes: frame 1).
  const auto wide = To24(data);
  FeedOsciCollector(playback(), wide.data(), 3, 7, OSCI_FORMAT_24, true, false, false, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(playback()->scope[2 * i], 1 + i);
    EXPECT_EQ(playback()->scope[2 * i + 1], -(1 + i));
  }
  // At most 4096 values are held.
  FeedOsciCollector(playback(), data.data(), 4096, 0, OSCI_FORMAT_16, true, false, false, nullptr);
  EXPECT_EQ(playback()->scopeFrames, 2048);
  EXPECT_EQ(playback()->scope[4095], -2047);
  // The level measurement of 24-bit data is on the 16-bit scale.
  std::vector<BYTE> loud = {0x11, 0x34, 0x12, 0x22, 0xFF, 0xFF};
  FeedOsciCollector(playback(), loud.data(), 1, 0, OSCI_FORMAT_24, false, false, true, nullptr);
  EXPECT_FLOAT_EQ(playback()->stats[0].peak, 0x1234);
}

TEST_F(VisualisationTest, TwentyFourBitBlocksTransformAsTheirUpperSixteenBits) {
  auto tone = Stereo16(3000, [](LONG i, int ch) { return 12000.0 * std::sin(0.05 * i + ch); });
  const auto wide = To24(tone);
  std::vector<float> narrow(1025);
  for (LONG mask : {0x100, 0x200, 0x300}) {
    OsciSettings s = DefaultOsciSettings(0);
    s.OsciFlags = (s.OsciFlags & ~OSCI_CHANNEL_MASK) | mask;
    FeedOsciCollector(playback(), tone.data(), 2048, 40, OSCI_FORMAT_16, false, true, false, &s);
    std::copy(playback()->transform, playback()->transform + 1025, narrow.begin());
    // Offset 63 is frame 10 of 24-bit data, as 40 bytes are of 16-bit data.
    FeedOsciCollector(playback(), wide.data(), 2048, 63, OSCI_FORMAT_24, false, true, false, &s);
    for (int k = 0; k <= 1024; ++k) ASSERT_EQ(playback()->transform[k], narrow[static_cast<size_t>(k)]) << mask << " " << k;
  }
}

TEST_F(VisualisationTest, OnlyBlocksOf512AndMoreAreTransformed) {
  // A constant block: bin 0 of the transform is its windowed mean; without
  // a transform the buffer holds the windowed samples (the first is 0).
  auto dc = Stereo16(600, [](LONG, int) { return 1000; });
  FeedOsciCollector(playback(), dc.data(), 512, 0, OSCI_FORMAT_16, false, true, false, nullptr);
  EXPECT_EQ(playback()->N, 512);
  EXPECT_NEAR(playback()->transform[0], 500.0, 2.0);
  FeedOsciCollector(playback(), dc.data(), 511, 0, OSCI_FORMAT_16, false, true, false, nullptr);
  EXPECT_EQ(playback()->N, 256);
  EXPECT_EQ(playback()->transform[0], 0.f);
}

TEST_F(VisualisationTest, TheDecayFactorFollowsTheTimeSinceTheLastAnalysis) {
  OsciSettings s = DefaultOsciSettings(0);
  OsciDecayFactor(playback(), s, 1000);
  EXPECT_DOUBLE_EQ(OsciDecayFactor(playback(), s, 1000), 0.9);
  EXPECT_NEAR(OsciDecayFactor(playback(), s, 1333), std::exp(-1.0), 1e-12);
  EXPECT_EQ(playback()->lastAnalysis, 1333);
}

// The magnitudes of a two-tone and a sweep file, frame by frame, against
// numpy's real FFT of the same windowed frames.
TEST_F(VisualisationTest, MagnitudesEqualNumpyOnSweepAndTwoToneFiles) {
  const std::string dir = TempFolder();
  ASSERT_FALSE(dir.empty());
  struct File {
    const char* name;
    const char* synth;
  } files[] = {{"sweep.wav", "synth 2 sine 20-20000"}, {"twotone.wav", "synth 2 sine 1000 sine 5000"}};
  for (const File& f : files) {
    const std::string wav = dir + f.name;
    const std::string cmd = "sox -D -n -r 44100 -b 16 -c 2 '" + wav + "' " + f.synth + " gain -3 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 12, data = 0, size = 0;
    while (at + 8 <= bytes.size()) {
      uint32_t n;
      std::memcpy(&n, &bytes[at + 4], 4);
      if (std::memcmp(&bytes[at], "data", 4) == 0) {
        data = at + 8;
        size = n;
        break;
      }
      at += 8 + n;
    }
    ASSERT_GT(size, 0u);
    const std::string out = wav + ".txt";
    FILE* o = std::fopen(out.c_str(), "w");
    // Frames at several places, for each channel rule.
    for (LONG mask : {0, 0x100, 0x200, 0x300})
      for (LONG frame : {0L, 20000L, 45000L, 80000L}) {
        OsciSettings s = DefaultOsciSettings(0);
        s.OsciFlags = (s.OsciFlags & ~OSCI_CHANNEL_MASK) | mask;
        const BYTE* base = reinterpret_cast<const BYTE*>(&bytes[data]);
        FeedOsciCollector(playback(), base, 2048, frame * 4, OSCI_FORMAT_16, false, true, false, &s);
        ASSERT_EQ(playback()->N, 2048);
        std::fprintf(o, "%ld %ld", static_cast<long>(mask), static_cast<long>(frame));
        for (LONG k = 0; k <= 1024; ++k) std::fprintf(o, " %.9g", playback()->transform[k]);
        std::fprintf(o, "\n");
        // The 50 logarithmic bands (maximum rule, nothing kept from before).
        OsciDisplay d;
        InitOsciDisplay(&d, 2, OSCI_KIND_PLAYBACK);
        d.copy = s;
        d.copy.OsciFlags = (s.OsciFlags | OSCI_FLAG_LOG_FREQ | OSCI_FLAG_NO_HOLD) & ~(OSCI_FLAG_AVERAGE | OSCI_FLAG_POWER);
        SetOsciBandCount(&d, 50);
        AnalyseBands(&d, 2048, 0.0, 1000);
        std::fprintf(o, "bands %ld %ld", static_cast<long>(mask), static_cast<long>(frame));
        for (LONG k = 0; k < d.bands; ++k) std::fprintf(o, " %.9g %.9g", d.centre[k], d.value[k]);
        std::fprintf(o, "\n");
      }
    std::fclose(o);
    const std::string check = std::string("/usr/bin/python3 '") + TEST_SOURCE_DIR + "/osci_spectrum_check.py' '" + wav +
                              "' '" + out + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
  }
}

TEST_F(VisualisationTest, BandCentresStepBySixthOctavesUpToFiftyBands) {
  struct Row {
    LONG bands;
    double step;
  } rows[] = {{50, 1.0 / 6}, {51, 1.0 / 12}, {60, 1.0 / 12}, {100, 1.0 / 18}, {5, 1.0 / 6}, {500, 1.0 / 66}};
  for (const Row& r : rows) {
    EXPECT_NEAR(OsciBandFrequency(r.bands - 1, r.bands), 17742.0, 1e-9);
    EXPECT_NEAR(OsciBandFrequency(r.bands - 2, r.bands), 17742.0 / std::pow(2.0, r.step), 1e-6) << r.bands;
  }
  EXPECT_NEAR(OsciBandFrequency(0, 50), 17742.0 / std::pow(2.0, 49.0 / 6), 1e-6);
  EXPECT_NEAR(OsciBandFrequency(0, 50), 61.74, 0.01);  // "about 62 Hz"
}

TEST_F(VisualisationTest, BandsPeakAtTheToneAndFillEmptyBandsBetweenNeighbours) {
  OsciDisplay d;
  InitOsciDisplay(&d, 2, OSCI_KIND_PLAYBACK);
  d.copy.OsciFlags |= OSCI_FLAG_LOG_FREQ;
  d.copy.OsciFlags &= ~(OSCI_FLAG_AVERAGE | OSCI_FLAG_POWER);
  SetOsciBandCount(&d, 50);
  auto tone = Stereo16(2048, [](LONG i, int) { return 16000.0 * std::sin(2 * M_PI * 1000.0 * i / 44100.0); });
  FeedOsciCollector(playback(), tone.data(), 2048, 0, OSCI_FORMAT_16, false, true, false, &d.copy);
  AnalyseBands(&d, 2048, 0.0, 1000);
  LONG best = 0;
  for (LONG i = 1; i < d.bands; ++i)
    if (d.value[i] > d.value[best]) best = i;
  // The band holding 1000 Hz: its centre is the first at or above it.
  EXPECT_GE(d.centre[best], 1000.0 * 0.95);
  EXPECT_LE(d.centre[best] / std::pow(2.0, 1.0 / 6), 1000.0 * 1.05);
  // Holds follow the values; with the hold off they stay.
  EXPECT_FLOAT_EQ(d.hold[best], d.value[best]);
  OsciDisplay quiet;
  InitOsciDisplay(&quiet, 3, OSCI_KIND_PLAYBACK);
  quiet.copy.OsciFlags |= OSCI_FLAG_LOG_FREQ | OSCI_FLAG_NO_HOLD;
  AnalyseBands(&quiet, 2048, 0.0, 1000);
  for (LONG i = 0; i < quiet.bands; ++i) EXPECT_EQ(quiet.hold[i], 0.f);
  // A smaller N does nothing; 512 is analysed.
  const float before = d.value[best];
  AnalyseBands(&d, 511, 0.0, 2000);
  EXPECT_EQ(d.value[best], before);
  FeedOsciCollector(playback(), tone.data(), 512, 0, OSCI_FORMAT_16, false, true, false, &d.copy);
  AnalyseBands(&d, 512, 0.0, 2000);
  EXPECT_NE(d.value[best], before);
}

TEST_F(VisualisationTest, EmptyBandsAreInterpolatedBetweenTheCompletedOnes) {
  // Bins of 100 Hz each (fs 204800, N 2048); five bands at 150, 160, 170,
  // 180, 350 Hz: bands 1 to 3 are reached by no bin of their own.
  OsciDisplay d;
  InitOsciDisplay(&d, 2, OSCI_KIND_PLAYBACK);
  d.copy.OsciFlags |= OSCI_FLAG_LOG_FREQ | OSCI_FLAG_NO_HOLD;
  SetOsciBandCount(&d, 5);
  const float centres[5] = {150, 160, 170, 180, 350};
  for (int i = 0; i < 5; ++i) d.centre[i] = centres[i];
  d.rate = 204800;
  OsciCollector* c = playback();
  c->N = 2048;
  for (int j = 0; j <= 1024; ++j) c->transform[j] = 0;
  c->transform[1] = 8;  // f = 200 Hz completes band 0, copies to 1..3
  c->transform[3] = 4;  // f = 400 Hz completes band 4
  AnalyseBands(&d, 2048, 0.0, 1000);
  EXPECT_FLOAT_EQ(d.value[0], 8);
  EXPECT_FLOAT_EQ(d.value[4], 4);
  EXPECT_FLOAT_EQ(d.value[3], 4 + (8 - 4) * 1 / 4.0f);
  EXPECT_FLOAT_EQ(d.value[2], 4 + (8 - 4) * 2 / 4.0f);
  EXPECT_FLOAT_EQ(d.value[1], 4 + (8 - 4) * 3 / 4.0f);
  // The average rule divides by the bins of the band.
  d.copy.OsciFlags |= OSCI_FLAG_AVERAGE;
  ResetOsciDisplay(&d, true);
  AnalyseBands(&d, 2048, 0.0, 1000);
  EXPECT_FLOAT_EQ(d.value[0], 8 / 2.0f);
  EXPECT_FLOAT_EQ(d.value[4], 4 / 2.0f);
  // Old values decay by the factor but are kept when larger.
  for (int j = 0; j <= 1024; ++j) c->transform[j] = 0;
  d.copy.OsciFlags &= ~OSCI_FLAG_AVERAGE;
  AnalyseBands(&d, 2048, 0.5, 1100);
  EXPECT_FLOAT_EQ(d.value[0], 2);
}

TEST_F(VisualisationTest, BufferTrackingWaitsForTheLastPreloadBuffer) {
  // Four play buffers: preloading 0..3, then the buffer after the one filled.
  g_Settings.BufferNumber = 4;
  struct Step {
    LONG index;
    LONG current;
  } steps[] = {{-2, -1}, {0, -1}, {1, 0}, {2, 0}, {1, 0}, {0, -1}, {3, 0}, {0, 1}, {2, 3}, {3, 0}};
  for (const Step& s : steps) {
    NoteOsciBufferSent(s.index);
    EXPECT_EQ(GetNotedOsciBuffer(), s.current) << s.index;
  }
}

TEST_F(VisualisationTest, ColourTableAndRainbow) {
  OsciDisplay d;
  InitOsciDisplay(&d, 2, OSCI_KIND_PLAYBACK);
  // The three peak colours (the defaults ask for the rainbow); -60..0 dB:
  // -6 dB at 0.9, -0.1 dB at 0.998.
  d.copy.OsciFlags &= ~OSCI_FLAG_GRADIENT;
  BuildOsciColorTable(&d);
  EXPECT_EQ(d.colors[0], d.copy.OsciBackColor);
  EXPECT_EQ(d.colors[100], d.copy.OsciPeakColor0);
  EXPECT_EQ(d.colors[230], d.copy.OsciPeakColor0);
  EXPECT_EQ(d.colors[231], d.copy.OsciPeakColor1);
  EXPECT_EQ(d.colors[255], d.copy.OsciPeakColor1);
  d.copy.OsciPeakMax = 6;
  BuildOsciColorTable(&d);
  EXPECT_EQ(d.colors[255], d.copy.OsciPeakColor2);
  struct Row {
    double x;
    COLORREF c;
  } rows[] = {{0.0, RGB(0, 0, 0)},         {16 / 256.0, RGB(0, 0, 128)},  {64 / 256.0, RGB(0, 128, 124)},
              {100 / 256.0, RGB(32, 252, 0)}, {160 / 256.0, RGB(252, 124, 128)}, {200 / 256.0, RGB(252, 0, 176)},
              {250 / 256.0, RGB(252, 0, 0)}};
  for (const Row& r : rows) EXPECT_EQ(OsciRainbowColor(r.x), r.c) << r.x;
  d.copy.OsciFlags |= OSCI_FLAG_GRADIENT;
  BuildOsciColorTable(&d);
  EXPECT_EQ(d.colors[255], RGB(252, 0, 0));
}

TEST_F(VisualisationTest, DrawRectRejectsTinyAreasAndDerivesSteps) {
  OsciDisplay d;
  InitOsciDisplay(&d, 2, OSCI_KIND_PLAYBACK);
  SetOsciDrawRect(&d, 10, 10, 11, 50);
  EXPECT_FALSE(d.layoutValid);
  SetOsciDrawRect(&d, 10, 20, 210, 100);
  ASSERT_TRUE(d.layoutValid);
  EXPECT_EQ(d.gridX, 20);
  EXPECT_EQ(d.gridY, 10);
  EXPECT_EQ(d.divY, 65536 / 40);
  EXPECT_EQ(d.centreRow, 60);
  EXPECT_EQ(d.centreCol, 110);
  EXPECT_TRUE(IsOsciLayoutWide(&d));
}

// A vertical peak meter: a 0 dB level fills its bar to S - 2 with the
// marker pixel, the rest is background.
TEST_F(VisualisationTest, PeakMeterBarsReachTheirLevel) {
  OsciDisplay d;
  InitOsciDisplay(&d, 2, OSCI_KIND_PLAYBACK);
  d.copy.OsciFlags = 0x1A & ~OSCI_FLAG_GRID;
  d.copy.OsciFlags |= OSCI_FLAG_NO_HOLD;
  d.mode = OSCI_MODE_PEAK;
  ResetOsciDisplay(&d, true);
  BuildOsciColorTable(&d);
  SetOsciDrawRect(&d, 0, 0, 40, 100);
  skintest::Canvas canvas(40, 100, RGB(9, 9, 9));
  UpdateChannelLevel(playback(), 0, 32768, 0, 0, 1000);  // 0 dB
  UpdateChannelLevel(playback(), 1, 33, 0, 0, 1000);     // -60 dB
  DrawOsciDisplay(&d, canvas.dc(), 0, 2000);
  // Bar 0 covers columns 1..19; 100 rows from the bottom row 99.
  EXPECT_EQ(canvas.At(10, 99), d.colors[0]);
  EXPECT_EQ(canvas.At(10, 99 - 97), d.colors[97 * 256 / 100]);
  EXPECT_EQ(canvas.At(10, 99 - 98), 0x007F7Fu);  // the level mark at S - 2
  EXPECT_EQ(canvas.At(10, 0), d.copy.OsciBackColor);
  // Bar 1 at the bottom of the scale: only the marker at its base.
  EXPECT_EQ(canvas.At(30, 99), 0x007F7Fu);
  EXPECT_EQ(canvas.At(30, 50), d.copy.OsciBackColor);
  EXPECT_EQ(canvas.At(30, 99 - 50), d.copy.OsciBackColor);  // no -30 dB line without the grid
  // No second drawing within 30 ms.
  UpdateChannelLevel(playback(), 1, 32768, 0, 0, 2010);
  DrawOsciDisplay(&d, canvas.dc(), 0, 2020);
  EXPECT_EQ(canvas.At(30, 50), d.copy.OsciBackColor);
  DrawOsciDisplay(&d, canvas.dc(), 0, 2040);
  EXPECT_NE(canvas.At(30, 50), d.copy.OsciBackColor);
}

// A bar with its hold mark, RMS marker and 10 dB grid lines; and the
// horizontal bars of a meter wider than high.
TEST_F(VisualisationTest, PeakMeterBarsShowHoldRmsAndGrid) {
  OsciDisplay d;
  InitOsciDisplay(&d, 2, OSCI_KIND_PLAYBACK);
  d.copy.OsciFlags = OSCI_FLAG_GRID | OSCI_FLAG_RMS | OSCI_FLAG_GRADIENT;  // every entry its own colour
  d.mode = OSCI_MODE_PEAK;
  ResetOsciDisplay(&d, true);
  BuildOsciColorTable(&d);
  auto level = [](double dB) { return static_cast<float>(32768.0 * std::pow(10.0, dB / 20.0)); };
  OsciChannelStats& st = playback()->stats[0];
  st.peak = level(-23.9);        // L = 60 of 100
  st.hold = level(-11.9);        // H = 80
  st.smoothedRms = level(-35.9);  // R = 40
  SetOsciDrawRect(&d, 0, 0, 40, 100);
  skintest::Canvas canvas(80, 120, RGB(9, 9, 9));
  DrawOsciDisplay(&d, canvas.dc(), 0, 2000);
  const COLORREF back = d.copy.OsciBackColor, grid = d.copy.OsciGridColor;
  struct Row {
    int p;
    COLORREF c;
  } rows[] = {
      {10, d.colors[10 * 256 / 100]}, {16, d.colors[16 * 256 / 100]},  // grid lines stop below the level
      {39, d.colors[39 * 256 / 100]}, {40, d.copy.OsciRmsColor},      {41, d.copy.OsciRmsColor},
      {42, d.colors[42 * 256 / 100]}, {60, 0x007F7F},                  {61, back},
      {66, grid},                     {70, back},                      {79, d.colors[79 * 256 / 100]},
      {80, d.colors[80 * 256 / 100]}, {81, d.colors[81 * 256 / 100]}, {84, back},
      {83, grid},                     {99, back},
  };
  for (const Row& r : rows) EXPECT_EQ(canvas.At(10, 99 - r.p), r.c) << r.p;
  // Without the hold shown its mark is background.
  d.copy.OsciFlags |= OSCI_FLAG_NO_HOLD;
  DrawOsciDisplay(&d, canvas.dc(), 0, 2100);
  EXPECT_EQ(canvas.At(10, 99 - 80), back);
  // Wider than high: horizontal bars from the left, 20 rows each.
  OsciDisplay w;
  InitOsciDisplay(&w, 2, OSCI_KIND_PLAYBACK);
  w.copy.OsciFlags = OSCI_FLAG_NO_HOLD;
  w.mode = OSCI_MODE_PEAK;
  ResetOsciDisplay(&w, true);
  BuildOsciColorTable(&w);
  SetOsciDrawRect(&w, 0, 0, 200, 40);
  skintest::Canvas wide(200, 40, RGB(9, 9, 9));
  playback()->stats[1].peak = level(-23.9);
  DrawOsciDisplay(&w, wide.dc(), 0, 2000);
  EXPECT_EQ(wide.At(119, 10), w.colors[119 * 256 / 200]);
  EXPECT_EQ(wide.At(120, 10), 0x007F7Fu);
  EXPECT_EQ(wide.At(150, 10), w.copy.OsciBackColor);
  EXPECT_EQ(wide.At(120, 30), 0x007F7Fu);  // channel 1 in the second bar
  EXPECT_EQ(wide.At(10, 20), RGB(9, 9, 9));  // the row between the bars is left alone
}

TEST_F(VisualisationTest, OscilloscopeTriggersOnTheRisingZeroCrossing) {
  OsciDisplay d;
  InitOsciDisplay(&d, 2, OSCI_KIND_PLAYBACK);
  d.copy.OsciFlags &= ~OSCI_FLAG_GRID;
  d.mode = OSCI_MODE_SCOPE;
  ResetOsciDisplay(&d, true);
  SetOsciDrawRect(&d, 0, 0, 100, 80);
  skintest::Canvas canvas(100, 80, RGB(0, 0, 0));
  // Silence: no trigger, drawn from the first value, state 2.
  auto silence = Stereo16(512, [](LONG, int) { return 0; });
  FeedOsciCollector(playback(), silence.data(), 512, 0, OSCI_FORMAT_16, true, false, false, nullptr);
  DrawOsciDisplay(&d, canvas.dc(), 512, 1000);
  EXPECT_EQ(d.scopeState, 2);
  EXPECT_EQ(canvas.At(50, 40), d.copy.OsciWaveColor);
  // A crossing 150 values in is not drawn while the last trace was untriggered.
  auto late = Stereo16(512, [](LONG i, int) { return i < 75 ? -1000 : 1000; });
  FeedOsciCollector(playback(), late.data(), 512, 0, OSCI_FORMAT_16, true, false, false, nullptr);
  DrawOsciDisplay(&d, canvas.dc(), 512, 1100);
  EXPECT_EQ(d.scopeState, 2);
  // An early crossing is drawn (state 1), the old trace erased.
  auto early = Stereo16(512, [](LONG i, int) { return i < 5 ? -8192 : 8192; });
  FeedOsciCollector(playback(), early.data(), 512, 0, OSCI_FORMAT_16, true, false, false, nullptr);
  DrawOsciDisplay(&d, canvas.dc(), 512, 1200);
  EXPECT_EQ(d.scopeState, 1);
  // 8192 at 0 dB max: (8192 / 1638) x 2 + 40 = 50.
  EXPECT_EQ(canvas.At(50, 50), d.copy.OsciWaveColor);
  EXPECT_EQ(canvas.At(50, 40), d.copy.OsciBackColor);
}

TEST_F(VisualisationTest, SpectrogramAddsOneColumnPerPass) {
  OsciDisplay d;
  InitOsciDisplay(&d, 2, OSCI_KIND_PLAYBACK);
  d.copy.OsciFlags &= ~(OSCI_FLAG_GRID | OSCI_FLAG_LOG_FREQ);
  d.mode = OSCI_MODE_SPECTROGRAM;
  SetOsciDrawRect(&d, 0, 0, 20, 60);
  skintest::Canvas canvas(24, 64, RGB(1, 1, 1));
  OsciCollector* c = playback();
  c->N = 1024;
  for (int j = 0; j <= 512; ++j) c->transform[j] = j == 10 ? 16384.f : 0.f;
  DrawOsciDisplay(&d, canvas.dc(), 0, 1000);
  // Column 1; a full-scale bin takes entry 255, the others entry 0.
  EXPECT_EQ(canvas.At(1, 60 - 10), d.colors[255]);
  EXPECT_EQ(canvas.At(1, 60 - 11), d.colors[0]);
  EXPECT_EQ(canvas.At(2, 30), 0x007F7Fu);  // the next column's mark
  DrawOsciDisplay(&d, canvas.dc(), 0, 1040);
  EXPECT_EQ(canvas.At(2, 60 - 10), d.colors[255]);
  EXPECT_EQ(d.spectrogramColumn, 2);
}

}  // namespace
