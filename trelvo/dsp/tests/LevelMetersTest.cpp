// The processing dialogs' level meters drawn into a window: bars, zones,
// the clip block, the peak hold and its mark, and the gain meter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/Window.h"
#include "trelvo/dsp/EffectMeters.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0), kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0),
                   kGrey = RGB(160, 160, 160), kOver = RGB(200, 0, 100), kGain = RGB(0, 128, 0),
                   kBeyond = RGB(0, 128, 128);

class LevelMetersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "LevelMeterTestWindow";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    window_ = CreateWindowEx(0, "LevelMeterTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    Clear();
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
  }
  void Clear() {
    HDC dc = GetDC(window_);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all{0, 0, 200, 200};
    FillRect(dc, &all, white);
    DeleteObject(white);
    ReleaseDC(window_, dc);
  }
  // A pixel of the bar column at a row of the meter (0 its top frame line).
  COLORREF At(const LevelMeterState& m, int row) {
    HDC dc = GetDC(window_);
    const COLORREF c = GetPixel(dc, m.x - 5, m.y - 101 + row) & 0xFFFFFF;
    ReleaseDC(window_, dc);
    return c;
  }
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(window_);
    const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(window_, dc);
    return c;
  }
  HWND window_ = nullptr;
};

// The meter 10 x 100 at (150, 150): rows of the bar area counted from its
// top frame line, the bottom row is 101.
TEST_F(LevelMetersTest, PeakMetersDrawTheirZonesClipAndHold) {
  struct Case {
    const char* what;
    float db;
    int mode, clip;
    float holdAfter;
    std::vector<std::pair<int, COLORREF>> rows;  // row of the bar column, colour
  } cases[] = {
      // -30 dB: green from row 101 - 38 = 63; the hold mark of -30 at rows 59..62 (green too).
      {"-30 dB", -30.0f, 0, 0, -30.0f, {{99, kGreen}, {64, kGreen}, {60, kGreen}, {40, kGrey}, {20, kGrey}}},
      // -5 dB: green to the top of its scale, yellow from 60 % (row 41) to 72.7 % (row 29).
      {"-5 dB", -5.0f, 1, 0, -5.0f, {{90, kGreen}, {42, kGreen}, {35, kYellow}, {30, kYellow}, {8, kGrey}}},
      // +2 dB in mode 0: no red block; the mark in the over colour at 96 % (rows 1..4).
      {"+2 dB mode 0", 2.0f, 0, 1, 2.0f, {{3, kOver}, {20, kYellow}, {90, kGreen}}},
      // 0 dB in mode 1 with the threshold at 0 dB: the red block from row 1 to the 90 % line (row 11).
      {"0 dB mode 1", 0.0f, 1, 0, 0.0f, {{5, kRed}, {9, kRed}, {20, kYellow}, {90, kGreen}}},
      // Other modes: the green bar only.
      {"mode 2", 0.0f, 2, 0, 0.0f, {{90, kGreen}, {40, kGreen}, {20, kGrey}, {5, kGrey}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    LevelMeterState m{150, 150, -100.0f, 0, 0};
    DrawLevelMeter(window_, &m, c.db, c.mode, c.clip);
    EXPECT_FLOAT_EQ(m.hold, c.holdAfter);
    for (const auto& [row, colour] : c.rows) EXPECT_EQ(At(m, row), colour) << "row " << row;
    // The frame: black on the top and left, white on the right and bottom.
    EXPECT_EQ(Pixel(150 - 11, 150 - 50), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(150, 150 - 50), RGB(255, 255, 255));
  }
}

TEST_F(LevelMetersTest, TheWrappersReadTheirPeaks) {
  // Silence: no bar, the hold stays.
  LevelMeterState silent{150, 150, -100.0f, 0, 0};
  const std::vector<SHORT> quiet(64, 0);
  DrawLevelMeterShort(window_, &silent, quiet.data(), 64, 1);
  EXPECT_FLOAT_EQ(silent.hold, -100.0f);
  EXPECT_EQ(At(silent, 100), kGrey);
  // -32768 reads as full scale: 0 dB, the red block in mode 1.
  LevelMeterState full{150, 150, -100.0f, 0, 0};
  const std::vector<SHORT> loud = {100, -32768, 5};
  DrawLevelMeterShort(window_, &full, loud.data(), 3, 1);
  EXPECT_FLOAT_EQ(full.hold, 0.0f);
  EXPECT_EQ(At(full, 5), kRed);
  // 16384 of 32767: -6.02 dB.
  LevelMeterState half{150, 150, -100.0f, 0, 0};
  const std::vector<SHORT> mid = {16384, -100};
  DrawLevelMeterShort(window_, &half, mid.data(), 2, 0);
  EXPECT_NEAR(half.hold, 20.0 * std::log10(16384.0 / 32767.0), 1e-4);
  // A float peak of 2.0 (+6 dB): +2 dB and the over mark in mode 0, 0 dB and the red block in mode 1.
  const std::vector<float> two = {0.5f, -2.0f};
  Clear();
  LevelMeterState mode0{150, 150, -100.0f, 0, 0};
  DrawLevelMeterFloat(window_, &mode0, two.data(), 2, 0);
  EXPECT_FLOAT_EQ(mode0.hold, 2.0f);
  EXPECT_EQ(At(mode0, 3), kOver);
  EXPECT_NE(At(mode0, 8), kRed);
  Clear();
  LevelMeterState mode1{150, 150, -100.0f, 0, 0};
  DrawLevelMeterFloat(window_, &mode1, two.data(), 2, 1);
  EXPECT_FLOAT_EQ(mode1.hold, 0.0f);
  EXPECT_EQ(At(mode1, 8), kRed);
  // At 16-bit scale and as one amplitude: 32767 is 0 dB.
  LevelMeterState f16{150, 150, -100.0f, 0, 0};
  const std::vector<float> scaled = {-3276.7f};
  DrawLevelMeterFloat16(window_, &f16, scaled.data(), 1, 1);
  EXPECT_NEAR(f16.hold, -20.0f, 1e-4);
  LevelMeterState value{150, 150, -100.0f, 0, 0};
  DrawLevelMeterValue(window_, &value, 32767.0f * 4.0f, 0);
  EXPECT_FLOAT_EQ(value.hold, 2.0f);
  // The hold only rises.
  DrawLevelMeterValue(window_, &value, 3.0f, 0);
  EXPECT_FLOAT_EQ(value.hold, 2.0f);
  // Not placed (x 0), or no window: nothing drawn, the hold unchanged.
  LevelMeterState unplaced{0, 150, -100.0f, 0, 0};
  DrawLevelMeterShort(window_, &unplaced, loud.data(), 3, 1);
  DrawLevelMeter(window_, &unplaced, 0.0f, 1, 0);
  EXPECT_FLOAT_EQ(unplaced.hold, -100.0f);
  DrawLevelMeterFloat(nullptr, &half, two.data(), 2, 0);
  EXPECT_NEAR(half.hold, 20.0 * std::log10(16384.0 / 32767.0), 1e-4);
}

TEST_F(LevelMetersTest, TheGainMeterGoesUpForGainAndDownForReduction) {
  // Meter 10 x 100 at (150, 150): the centre line at 150 - 53 = 97.
  LevelMeterState m{150, 150, 0.0f, 0, 0};
  // +30 dB is held at 53 units: the bar from row 44 to the centre, the
  // second colour from its end down to 97 - 39 = 58.
  DrawGainMeter(window_, &m, 30.0f);
  EXPECT_EQ(Pixel(145, 45), kBeyond);
  EXPECT_EQ(Pixel(145, 57), kBeyond);
  EXPECT_EQ(Pixel(145, 60), kGain);
  EXPECT_EQ(Pixel(145, 96), kGain);
  EXPECT_EQ(Pixel(145, 100), kGrey);
  // -10 dB: 20 units below the centre.
  Clear();
  DrawGainMeter(window_, &m, -10.0f);
  EXPECT_EQ(Pixel(145, 95), kGrey);
  EXPECT_EQ(Pixel(145, 100), kGain);
  EXPECT_EQ(Pixel(145, 116), kGain);
  EXPECT_EQ(Pixel(145, 118), kGrey);
  EXPECT_EQ(Pixel(150, 100), RGB(255, 255, 255));
}

TEST_F(LevelMetersTest, TheGainReductionMeterChangesColourBelowByTheDrawnHeight) {
  struct Case {
    const char* what;
    LONG height;
    float db;
    int top;  // the centre line's row
    std::vector<std::pair<int, COLORREF>> rows;
  } cases[] = {
      // The editors' meter, 150 high at bottom 190: 3 pixels a dB, the centre
      // 79 above the bottom (111); -30 dB is held at -53 units, 79 pixels
      // down, teal from 41 below the centre.
      {"150 high, -30 dB", 150, -30.0f, 111, {{112, kGain}, {150, kGain}, {153, kBeyond}, {189, kBeyond}}},
      // -6 dB: 12 units, 18 pixels, all dark green.
      {"150 high, -6 dB", 150, -6.0f, 111, {{100, kGrey}, {112, kGain}, {128, kGain}, {131, kGrey}}},
      // A height left at 0 draws 100 high: the colour changes 41 below the
      // centre too (the plain gain meter would take the stored 0).
      {"default height, -30 dB", 0, -30.0f, 137, {{138, kGain}, {176, kGain}, {179, kBeyond}, {189, kBeyond}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    LevelMeterState m{150, 190, 0.0f, 0, c.height};
    DrawGainReductionMeter(window_, &m, c.db);
    for (const auto& [row, colour] : c.rows) EXPECT_EQ(Pixel(145, row), colour) << "row " << row;
  }
  // The frame of the 150-high meter: background from 156 rows above the
  // bottom, black left and top edges, white right and bottom edges.
  Clear();
  LevelMeterState framed{150, 190, 0.0f, 0, 150};
  DrawGainReductionMeter(window_, &framed, 0.0f);
  EXPECT_EQ(Pixel(145, 35), kGrey);
  EXPECT_EQ(Pixel(145, 33), RGB(255, 255, 255)) << "nothing above the frame";
  EXPECT_EQ(Pixel(145, 34), RGB(0, 0, 0)) << "top edge";
  EXPECT_EQ(Pixel(139, 100), RGB(0, 0, 0)) << "left edge";
  EXPECT_EQ(Pixel(150, 100), RGB(255, 255, 255)) << "right edge";
  EXPECT_EQ(Pixel(145, 190), RGB(255, 255, 255)) << "bottom edge";
  EXPECT_EQ(Pixel(151, 100), RGB(255, 255, 255)) << "nothing right of the frame";
  EXPECT_EQ(Pixel(145, 111), kGrey) << "0 dB: no bar";
  for (int y = 35; y < 190; ++y) {
    ASSERT_EQ(Pixel(150, y), RGB(255, 255, 255)) << "right edge, row " << y;
    ASSERT_EQ(Pixel(139, y), RGB(0, 0, 0)) << "left edge, row " << y;
    for (int x = 140; x < 150; ++x) ASSERT_EQ(Pixel(x, y), kGrey) << x << ", " << y;
  }
  for (int x = 139; x < 150; ++x) {
    ASSERT_EQ(Pixel(x, 34), RGB(0, 0, 0)) << "top edge, column " << x;
    ASSERT_EQ(Pixel(x, 190), RGB(255, 255, 255)) << "bottom edge, column " << x;
    ASSERT_EQ(Pixel(x, 33), RGB(255, 255, 255)) << "above, column " << x;
  }
  // The colour changes at 41 units, not before; minus infinity is the full reduction.
  Clear();
  DrawGainReductionMeter(window_, &framed, -20.5f);
  EXPECT_EQ(Pixel(145, 150), kGain);
  EXPECT_EQ(Pixel(145, 165), kGain);
  EXPECT_EQ(Pixel(145, 172), kGrey);
  Clear();
  DrawGainReductionMeter(window_, &framed, 20.5f);
  // +20.5 dB: 61 pixels up from the centre (to row 50), all dark green.
  EXPECT_EQ(Pixel(145, 48), kGrey);
  EXPECT_EQ(Pixel(145, 52), kGain);
  EXPECT_EQ(Pixel(145, 110), kGain);
  Clear();
  DrawGainReductionMeter(window_, &framed, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(Pixel(145, 189), kBeyond);
  // A meter not placed draws nothing.
  Clear();
  LevelMeterState unplaced{0, 190, 0.0f, 0, 150};
  DrawGainReductionMeter(window_, &unplaced, -30.0f);
  DrawGainMeter(window_, &unplaced, -30.0f);
  EXPECT_EQ(Pixel(5, 150), RGB(255, 255, 255));
  // The plain gain meter takes the stored height's hundreds: 0 turns the
  // whole bar below teal, 100 from 41 rows below the centre.
  Clear();
  LevelMeterState plain{150, 190, 0.0f, 0, 0};
  DrawGainMeter(window_, &plain, -30.0f);
  EXPECT_EQ(Pixel(145, 138), kBeyond);
  Clear();
  LevelMeterState hundred{150, 190, 0.0f, 0, 100};
  DrawGainMeter(window_, &hundred, -30.0f);
  EXPECT_EQ(Pixel(145, 138), kGain);
  EXPECT_EQ(Pixel(145, 179), kBeyond);
}

TEST_F(LevelMetersTest, TheHandOverRaisesPeaksUntilTakenAndTheTakerDraws) {
  EffectLevels levels;
  TakenLevels taken{};
  EXPECT_FALSE(TakeEffectLevels(&levels, &taken)) << "nothing reported";
  // Two 16-bit blocks of two frames (a third frame, not reported, is
  // louder): the larger peak of each side stays until taken.
  const SHORT a[6] = {1000, 100, 16384, -8192, 32000, 32000};
  const SHORT b[6] = {-4096, 24576, 0, 0, 32000, 32000};
  ReportEffectInput(&levels, a, 2, 2, FALSE);
  ReportEffectOutput(&levels, a, 2, 2, FALSE);
  ReportEffectInput(&levels, b, 2, 2, FALSE);
  ReportEffectOutput(&levels, b, 2, 2, FALSE);
  ReportEffectReduction(&levels, -6.0f);
  ReportEffectInput(&levels, nullptr, 2, 2, FALSE);  // no buffer: nothing
  ReportEffectOutput(&levels, nullptr, 2, 2, FALSE);
  EXPECT_EQ(levels.el_Reports.load(), 2);
  EXPECT_FLOAT_EQ(levels.el_InputLeft.load(), 0.5f);
  EXPECT_FLOAT_EQ(levels.el_InputRight.load(), 0.75f);
  ASSERT_TRUE(TakeEffectLevels(&levels, &taken));
  EXPECT_FLOAT_EQ(taken.input, 0.75f);
  EXPECT_FLOAT_EQ(taken.output, 0.75f);
  EXPECT_FLOAT_EQ(taken.reductionDb, -6.0f);
  // Float blocks: a stereo one, and a mono track (every second sample,
  // its peak on both sides).
  const float f[6] = {0.25f, -0.125f, -0.5f, 0.0625f, 0.9f, 0.9f};
  ReportEffectInput(&levels, f, 2, 2, TRUE);
  EXPECT_FLOAT_EQ(levels.el_InputLeft.load(), 0.5f);
  EXPECT_FLOAT_EQ(levels.el_InputRight.load(), 0.125f);
  const float mono[4] = {0.0f, 0.7f, 0.3f, 0.8f};
  ReportEffectOutput(&levels, mono, 2, 1, TRUE);
  EXPECT_FLOAT_EQ(levels.el_OutputLeft.load(), 0.3f);
  EXPECT_FLOAT_EQ(levels.el_OutputRight.load(), 0.3f);
  ASSERT_TRUE(TakeEffectLevels(&levels, &taken));
  // Taking starts the peaks again from zero; measured peaks count one report.
  ReportEffectPeaks(&levels, 0.1f, 0.05f);
  EXPECT_EQ(levels.el_Reports.load(), 1);
  ASSERT_TRUE(TakeEffectLevels(&levels, &taken));
  EXPECT_FLOAT_EQ(taken.input, 0.1f);
  EXPECT_FLOAT_EQ(taken.output, 0.05f);
  // A reset forgets what was reported.
  ReportEffectPeaks(&levels, 0.9f, 0.9f);
  ResetEffectLevels(&levels);
  EXPECT_FALSE(TakeEffectLevels(&levels, &taken));
  // The taker draws: In at -6 dB (yellow above 60 %), Out at -20 dB (green
  // only), the reduction 6 dB down; the holds follow.
  LevelMeterState in{30, 150, -100.0f, 0, 0}, out{80, 150, -100.0f, 0, 0}, reduction{150, 150, 0.0f, 0, 150};
  DrawTakenLevels(window_, &in, &out, &reduction, TakenLevels{0.5f, 0.1f, -6.0f});
  EXPECT_NEAR(in.hold, -6.02f, 0.01f);
  EXPECT_NEAR(out.hold, -20.0f, 0.01f);
  EXPECT_EQ(At(in, 35), kYellow);
  EXPECT_EQ(At(out, 35), kGrey);
  EXPECT_EQ(At(out, 70), kGreen);
  EXPECT_EQ(Pixel(145, 150 - 79 + 10), kGain);
}

}  // namespace
