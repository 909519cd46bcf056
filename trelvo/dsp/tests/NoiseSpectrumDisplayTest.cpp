// The noise reduction dialog's graph: the noise sample's average magnitude
// spectrum (frames, hops, channels, window, the short last frame, the
// length cap, the too-short messages and the level axis), the adjusted
// curve, and the dialog drawing both and following its display buttons,
// strength and resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/noise/NoiseReductionDialog.h"
#include "trelvo/dsp/noise/NoiseSpectrumDisplay.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/dsp/tests/NoiseReductionFixture.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kDialog = 200;
const std::string kShortLow = "The noise sample is not long enough!  Please increase \nthe length of the noise sample! ";
const std::string kShortHigher =
    "The noise sample is not long enough!  Please choose lower \nresolution or increase the length of the noise sample! ";

class NoiseSpectrumDisplayTest : public NoiseReductionFixture {
 protected:
  // A sine on bin `bin` of an n-point frame, amplitude a, plus `extra`
  // (amplitude e on bin 2, below the level axis' first bin).
  static std::vector<float> Sine(size_t length, int n, int bin, float a, float e = 0.0f) {
    std::vector<float> v(length);
    for (size_t i = 0; i < length; ++i)
      v[i] = static_cast<float>(a * std::sin(2 * kPi * bin * static_cast<double>(i) / n) +
                                e * std::sin(2 * kPi * 2 * static_cast<double>(i) / n));
    return v;
  }
  static std::vector<float> Interleave(const std::vector<float>& l, const std::vector<float>& r) {
    std::vector<float> v;
    for (size_t i = 0; i < l.size(); ++i) {
      v.push_back(l[i]);
      v.push_back(r[i]);
    }
    return v;
  }
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& b : host::test::TakeMessageBoxRecords()) out.push_back(b.text);
    return out;
  }
  static float Bin(int k) { return g_NoiseBuffers.display[0][k]; }
  static float Adjusted(int k) { return g_NoiseBuffers.display[1][k]; }
};

TEST_F(NoiseSpectrumDisplayTest, TheAverageMagnitudeOfTheFramesPerChannelWindowAndHop) {
  // A sine of amplitude A on bin b gives |X(b)| = A N / 2 (A N / 4 through
  // the Hann window), shown as that x 100 / N; every other bin floors at 1.
  const int bin = 64;
  const struct Row {
    const char* what;
    LONG n;
    int16_t hop, window, channels;
    bool stereo;
    float left, right;
    size_t length;  // frames of the sample
    float want;     // at the sine's bin
  } rows[] = {
      {"mono, hop N", 2048, 0, 1, 3, false, 1000, 0, 8192, 50000},
      {"mono, hop N/2, N 4096", 4096, 1, 1, 3, false, 1000, 0, 12288, 50000},
      {"mono, hop N/8, Hann", 2048, 2, 2, 3, false, 1000, 0, 8192, 25000},
      {"stereo both: the mean", 2048, 0, 1, 3, true, 1000, 3000, 8192, 100000},
      {"stereo left", 2048, 0, 1, 1, true, 1000, 3000, 8192, 50000},
      {"stereo right", 2048, 0, 1, 2, true, 1000, 3000, 8192, 150000},
  };
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    noiseReductionParams.Resolution = r.n;
    noiseReductionParams.Analyse_Precision = r.hop;
    noiseReductionParams.Analyse_Accuracy = r.window;
    noiseReductionParams.Channels = r.channels;
    const int b = bin * static_cast<int>(r.n / 2048);
    const std::vector<float> l = Sine(r.length, static_cast<int>(r.n), b, r.left);
    ProjektInfo* p = r.stereo ? Wave("noise", Interleave(l, Sine(r.length, static_cast<int>(r.n), b, r.right)), true)
                              : Wave("noise", l);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(AnalyseNoiseDisplay(p, true), kNoiseDisplayDone);
    EXPECT_NEAR(Bin(b), r.want, r.want * 0.002f);
    // The rectangular window leaves the other bins at the floor; Hann's
    // neighbours carry half of the peak.
    if (r.window == 1) {
      for (int k : {1, b - 5, b + 1, static_cast<int>(r.n / 2 - 1)}) EXPECT_NEAR(Bin(k), 1.0f, 0.5f) << k;
    } else {
      EXPECT_NEAR(Bin(b + 1), r.want / 2, r.want * 0.002f);
      EXPECT_LT(Bin(b + 8), r.want * 1e-4f);
    }
    EXPECT_TRUE(Messages().empty());
    DeleteProjekt(p);
  }
}

TEST_F(NoiseSpectrumDisplayTest, TheHopDecidesWhichFramesAreAveraged) {
  // N/2 samples of a sine (A N / 4 in a frame holding all of it), then
  // silence up to 2N: hop N averages 2 frames, hop N/2 3, hop N/8 9 frames
  // holding 1/2, 3/8, 1/4, 1/8 of the sine and then none.
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  noiseReductionParams.Resolution = 2048;
  noiseReductionParams.Analyse_Accuracy = 1;
  noiseReductionParams.Channels = 3;
  std::vector<float> v = Sine(1024, 2048, 64, 1000);
  v.resize(4096, 0.0f);
  ProjektInfo* p = Wave("noise", v);
  const struct {
    int16_t hop;
    float want;  // x 100 / N of the mean magnitude
  } rows[] = {{0, 25000.0f / 2}, {1, 25000.0f / 3}, {2, 50000.0f * 1.25f / 9}};
  for (const auto& r : rows) {
    noiseReductionParams.Analyse_Precision = r.hop;
    ASSERT_EQ(AnalyseNoiseDisplay(p, true), kNoiseDisplayDone);
    EXPECT_NEAR(Bin(64), r.want, r.want * 0.01f) << r.hop;
  }
  // N samples of A, then N/2 of 3A: the short last frame repeats its own
  // samples (3A; zeros would give 1.5A, no such frame A).
  std::vector<float> w = Sine(2048, 2048, 64, 1000);
  const std::vector<float> loud = Sine(1024, 2048, 64, 3000);
  w.insert(w.end(), loud.begin(), loud.end());
  ProjektInfo* q = Wave("tail", w);
  noiseReductionParams.Analyse_Precision = 0;
  ASSERT_EQ(AnalyseNoiseDisplay(q, true), kNoiseDisplayDone);
  EXPECT_NEAR(Bin(64), 100000.0f, 200.0f);
  // A float record counts on the 16-bit scale.
  ProjectParams f{};
  f.pp_Kind = PROJECT_WAVE;
  f.pp_Channels = 1;
  f.pp_Rate = 44100;
  f.pp_Sample.sp_Length = 4096;
  f.pp_Sample.sp_Bits = 32;
  f.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  host::CopyBounded(f.pp_Name, sizeof f.pp_Name, "floats");
  host::CopyBounded(f.pp_Folder, sizeof f.pp_Folder, dir_);
  ProjektInfo* fp = Keep(CreateProjekt(&f));
  ASSERT_NE(fp, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&fp->pi_Channels);
  ASSERT_EQ(si->si_Bits, 32);
  VPointer* wp = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  for (float x : Sine(4096, 2048, 64, 1000.0f / 32768.0f)) WriteSample(wp, x);
  FreeVPointer(wp, __FILE__, __LINE__);
  ASSERT_EQ(AnalyseNoiseDisplay(fp, true), kNoiseDisplayDone);
  EXPECT_NEAR(Bin(64), 50000.0f, 100.0f);
}

TEST_F(NoiseSpectrumDisplayTest, AtMostFourSecondsAreReadAndTheLevelAxisStartsAtBinFive) {
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  noiseReductionParams.Resolution = 2048;
  noiseReductionParams.Analyse_Precision = 0;
  noiseReductionParams.Analyse_Accuracy = 1;
  // Four seconds at 8192 Hz of the sine, then a louder one.
  std::vector<float> v = Sine(32768, 2048, 64, 1000, 20000);
  const std::vector<float> loud = Sine(16384, 2048, 64, 8000);
  v.insert(v.end(), loud.begin(), loud.end());
  ProjektInfo* p = Wave("noise", v);
  ASSERT_NE(p, nullptr);
  p->pi_Rate = 8192;
  ASSERT_EQ(AnalyseNoiseDisplay(p, true), kNoiseDisplayDone);
  EXPECT_NEAR(Bin(64), 50000.0f, 100.0f);
  EXPECT_NEAR(Bin(2), 1000000.0f, 2000.0f);
  float bottom = 0, top = 0;
  NoiseDisplayLevels(&bottom, &top);
  EXPECT_NEAR(top, 50000.0f, 100.0f);
  EXPECT_NEAR(bottom, 1.0f, 0.5f);
  // Without recomputing, another level keeps the axis.
  ProjektInfo* q = Wave("quiet", Sine(8192, 2048, 64, 100));
  ASSERT_EQ(AnalyseNoiseDisplay(q, false), kNoiseDisplayDone);
  EXPECT_NEAR(Bin(64), 5000.0f, 50.0f);
  NoiseDisplayLevels(&bottom, &top);
  EXPECT_NEAR(top, 50000.0f, 100.0f);
  ASSERT_EQ(AnalyseNoiseDisplay(q, true), kNoiseDisplayDone);
  NoiseDisplayLevels(&bottom, &top);
  EXPECT_NEAR(top, 5000.0f, 50.0f);
}

TEST_F(NoiseSpectrumDisplayTest, ASampleShorterThanTheFftSizeIsReportedAndLeavesNoCurve) {
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  const struct {
    LONG n;
    size_t length;
    int result;
    std::vector<std::string> messages;
  } rows[] = {{2048, 2047, kNoiseDisplayTooShort, {kShortLow}},
              {4096, 4095, kNoiseDisplayTooShort, {kShortHigher}},
              {8192, 8191, kNoiseDisplayTooShort, {kShortHigher}},
              {2048, 2048, kNoiseDisplayDone, {}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.length);
    noiseReductionParams.Resolution = 2048;
    ProjektInfo* full = Wave("full", Sine(8192, 2048, 64, 1000));
    ASSERT_EQ(AnalyseNoiseDisplay(full, true), kNoiseDisplayDone);
    noiseReductionParams.Resolution = r.n;
    ProjektInfo* p = Wave("noise", Sine(r.length, static_cast<int>(r.n), 32, 1000));
    Messages();
    EXPECT_EQ(AnalyseNoiseDisplay(p, true), r.result);
    EXPECT_EQ(Messages(), r.messages);
    // The old sample's curve is not shown for the new one.
    if (r.result != kNoiseDisplayDone) {
      EXPECT_EQ(Bin(64), 0.0f);
    }
    if (r.result != kNoiseDisplayDone) {
      EXPECT_EQ(Bin(32), 0.0f);
    }
    DeleteProjekt(p);
    DeleteProjekt(full);
  }
  EXPECT_EQ(AnalyseNoiseDisplay(nullptr, true), kNoiseDisplayFailed);
}

TEST_F(NoiseSpectrumDisplayTest, TheAdjustedCurveIsTheStrengthTimesTheSpectrumSmoothedAcrossBins) {
  ASSERT_EQ(AllocNoiseReductionBuffers(), 1);
  noiseReductionParams.Resolution = 2048;
  noiseReductionParams.Analyse_Accuracy = 1;
  ProjektInfo* p = Wave("noise", Sine(8192, 2048, 200, 1000));
  ASSERT_EQ(AnalyseNoiseDisplay(p, true), kNoiseDisplayDone);
  const struct {
    SHORT strength, fine, smooth;
    float factor;
  } rows[] = {{4, 0, 0, 4.0f}, {9, 0, 0, 9.0f}, {4, 20, 0, 7.003003f}, {2, -20, 0, 2 - 20 * 0.081103005f}};
  for (const auto& r : rows) {
    g_NoiseReduction.Strength = r.strength;
    g_NoiseReduction.StrengthFine = r.fine;
    g_NoiseSmoothing.Smooth = r.smooth;
    UpdateAdjustedNoiseCurve();
    for (int k : {1, 100, 200, 1023}) EXPECT_FLOAT_EQ(Adjusted(k), r.factor * Bin(k)) << r.factor << " " << k;
  }
  // Smoothing spreads the peak over its block of bins and keeps the mean.
  g_NoiseReduction.Strength = 4;
  g_NoiseReduction.StrengthFine = 0;
  g_NoiseSmoothing.Smooth = 8;
  UpdateAdjustedNoiseCurve();
  EXPECT_LT(Adjusted(200), 4.0f * Bin(200) / 2);
  float sum = 0, raw = 0;
  for (int k = 150; k < 250; ++k) {
    sum += Adjusted(k);
    raw += 4.0f * Bin(k);
  }
  EXPECT_NEAR(sum, raw, raw * 0.05f);
  EXPECT_GT(Adjusted(197), 4.0f * Bin(197) * 10);
}

// The dialog: the graph shows both curves in their colours, follows the
// display buttons, the absorption and the resolution.
TEST_F(NoiseSpectrumDisplayTest, TheDialogDrawsTheNoiseSampleAndFollowsItsButtons) {
  ProjektInfo* target = Wave("target", Sine(20000, 2048, 30, 100));
  ProjektInfo* noise = Wave("noise", Sine(45056, 4096, 256, 3000));
  ASSERT_NE(target, nullptr);
  ASSERT_NE(noise, nullptr);
  bool ran = false;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    ran = true;
    RECT r{};
    GetWindowRect(GetDlgItem(d, 507), &r);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    ASSERT_GT(r.right - r.left, 100);
    // Count the pixels of a colour in the graph area.
    auto count = [&](COLORREF want) {
      SendMessage(d, WM_PAINT, 0, 0);
      HDC dc = GetDC(d);
      int n = 0;
      for (LONG y = r.top; y <= r.bottom; ++y)
        for (LONG x = r.left; x <= r.right; ++x) n += (GetPixel(dc, x, y) & 0xFFFFFF) == want;
      ReleaseDC(d, dc);
      return n;
    };
    const COLORREF yellow = RGB(255, 255, 0), cyan = RGB(0, 255, 255), black = RGB(0, 0, 0);
    // Nothing is drawn before a noise sample is chosen (the remembered one
    // is not open: a blank entry first).
    EXPECT_EQ(count(yellow), 0);
    SendDlgItemMessage(d, 251, CB_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(251, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, 251)));
    // The first-opening settings: N 4096, the sine on bin 256.
    EXPECT_EQ(noiseReductionParams.Resolution, 4096);
    EXPECT_NEAR(Bin(256), 150000.0f, 300.0f);
    EXPECT_GT(count(black), (r.right - r.left) * (r.bottom - r.top) / 2);
    const int lines = count(yellow), adjusted = count(cyan);
    EXPECT_GT(lines, 100);
    EXPECT_GT(adjusted, 100);
    // Bars rise from the bottom: the floor's line along it is gone.
    EXPECT_EQ(IsDlgButtonChecked(d, 485), BST_CHECKED);
    host::test::ClickButton(d, 484);
    EXPECT_EQ(noiseReductionParams.Drawmode, 2);
    EXPECT_EQ(engineParams.Drawmode, 2);
    EXPECT_LT(count(yellow), lines / 4);
    host::test::ClickButton(d, 485);
    EXPECT_NEAR(count(yellow), lines, lines / 10);
    for (const auto& b : {std::pair{487, &SpectralParams::Freq_lin_vs_log}, std::pair{488, &SpectralParams::dB_lin_vs_log}}) {
      host::test::ClickButton(d, b.first);
      EXPECT_EQ(noiseReductionParams.*b.second, b.first == 487 ? 2 : 1) << b.first;
    }
    host::test::ClickButton(d, 486);
    host::test::ClickButton(d, 489);
    // The absorption scales the adjusted curve.
    const float medium = Adjusted(256);
    host::test::ClickButton(d, 321);
    EXPECT_NEAR(Adjusted(256) / medium, 9.0f / 4.0f, 0.01f);
    // Another resolution analyses again: the sine now on bin 128.
    host::test::ClickButton(d, 381);
    EXPECT_EQ(noiseReductionParams.Resolution, 2048);
    EXPECT_NEAR(Bin(128), 150000.0f, 300.0f);
    EXPECT_TRUE(Messages().empty());
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunNoiseReductionDialog(target), nullptr);
  EXPECT_TRUE(ran);
  // The display settings outlive the dialog.
  EXPECT_EQ(noiseReductionParams.Drawmode, 1);
  EXPECT_EQ(noiseReductionParams.Freq_lin_vs_log, 1);
  EXPECT_EQ(noiseReductionParams.dB_lin_vs_log, 2);
}

// White noise: its spectrum is near the top of the level axis everywhere;
// the adjusted one, S times it, still lies inside the graph.
TEST_F(NoiseSpectrumDisplayTest, TheAdjustedCurveOfBroadbandNoiseStaysInsideTheGraph) {
  ProjektInfo* target = Wave("target", Sine(20000, 2048, 30, 100));
  std::vector<float> v(45056);
  unsigned x = 12345;
  for (float& s : v) {
    x = x * 1103515245u + 12345u;
    s = static_cast<float>(static_cast<int>((x >> 16) & 0x7FFF) - 16384) * 0.2f;
  }
  ProjektInfo* noise = Wave("noise", v);
  ASSERT_NE(noise, nullptr);
  bool ran = false;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    ran = true;
    SendDlgItemMessage(d, 251, CB_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(251, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, 251)));
    RECT r{};
    GetWindowRect(GetDlgItem(d, 507), &r);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    for (int absorption : {320, 321}) {
      host::test::ClickButton(d, absorption);
      SendMessage(d, WM_PAINT, 0, 0);
      HDC dc = GetDC(d);
      int top = 0, all = 0;
      for (LONG y = r.top; y <= r.bottom; ++y)
        for (LONG px = r.left; px <= r.right; ++px) {
          const bool cyan = (GetPixel(dc, px, y) & 0xFFFFFF) == RGB(0, 255, 255);
          all += cyan;
          top += cyan && y <= r.top + 1;
        }
      ReleaseDC(d, dc);
      EXPECT_GT(all, 300) << absorption;
      EXPECT_LT(top, (r.right - r.left) / 10) << absorption;
    }
    host::test::ClickButton(d, IDCANCEL);
  });
  RunNoiseReductionDialog(target);
  EXPECT_TRUE(ran);
}

TEST_F(NoiseSpectrumDisplayTest, PlaybackBuffersHoldAtLeast8192FramesWhileTheDialogIsOpen) {
  ProjektInfo* target = Wave("target", Sine(20000, 2048, 30, 100));
  const LONG kept = g_Settings.RamBuffer;
  for (const auto& r : {std::pair<LONG, LONG>{2048, 8192}, {8191, 8192}, {8192, 8192}, {16384, 16384}}) {
    g_Settings.RamBuffer = r.first;
    LONG whileOpen = 0;
    host::test::PushDialogScript(kDialog, [&](HWND d) {
      whileOpen = g_Settings.RamBuffer;
      host::test::ClickButton(d, IDCANCEL);
    });
    RunNoiseReductionDialog(target);
    EXPECT_EQ(whileOpen, r.second) << r.first;
    EXPECT_EQ(g_Settings.RamBuffer, r.first) << "the setting comes back";
  }
  g_Settings.RamBuffer = kept;
}

}  // namespace
