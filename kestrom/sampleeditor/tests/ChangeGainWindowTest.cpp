// The Change Gain window's numbers: the linked percentage and dB fields, the
// resulting peak shown, typed values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kestrom/sampleeditor/ChangeGainWindow.h"

namespace {

TEST(ChangeGainWindowTest, PercentageAndDecibelsAreLinked) {
  struct Case {
    double decibels;
    int32_t gain;  // hundredths of a percent
    const char* percent;
  } cases[] = {
      {0.0, 0, "0.00"},         {-6.0, -4988, "-49.88"},  {6.0, 9952, "99.52"},
      {-20.0, -9000, "-90.00"}, {-0.1, -114, "-1.14"},    {3.5, 4962, "49.62"},
      // cut toward zero, then one unit down so that the dB shown matches
      {-36.3, -9847, "-98.47"}, {-38.2, -9877, "-98.77"}, {-41.0, -9911, "-99.11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decibels);
    EXPECT_EQ(GainOfDecibels(c.decibels), c.gain);
    EXPECT_EQ(GainPercentText(c.gain), c.percent);
    EXPECT_EQ(DecibelText(GainDecibels(c.gain)), DecibelText(c.decibels));
  }
  // Wherever a unit of the percentage field is finer than a tenth of a dB,
  // the dB field shows what was typed.
  for (int tenths = -400; tenths <= 100; ++tenths) {
    const double db = tenths / 10.0;
    EXPECT_EQ(DecibelText(GainDecibels(GainOfDecibels(db))), DecibelText(db)) << db;
  }
  EXPECT_EQ(DecibelText(GainDecibels(-10000)), "-144.0");
  EXPECT_EQ(DecibelText(1.0), "1.0");
  EXPECT_EQ(DecibelText(-0.04), "0.0");  // no "-0.0"
  EXPECT_EQ(GainResultTexts(1, 10000, 0).decibels, "-80.0 dB");
  EXPECT_EQ(GainOfDecibels(-200), -10000);
  EXPECT_EQ(GainOfDecibels(40), 32767);  // the undo record keeps 16 bits
}

TEST(ChangeGainWindowTest, ResultingPeak) {
  const int32_t fs = 0x7FFF00;  // 16-bit full scale, 24-bit right-aligned units
  struct Case {
    int32_t peak, gain;
    const char *percent, *decibels;
  } cases[] = {
      {-1, 0, "---.--%", "--.- dB"},
      {fs / 2, 0, "50.00%", "-6.0 dB"},
      {fs / 2, -5000, "25.00%", "-12.0 dB"},
      {fs / 2, 15000, "100.00%  (clipped)", "0.0 dB"},
      {fs, 0, "100.00%", "0.0 dB"},
      {0, 5000, "0.00%", "-144.0 dB"},
      {fs / 4, -4988, "12.52%", "-18.0 dB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.peak) + " " + std::to_string(c.gain));
    const GainResult r = GainResultTexts(c.peak, fs, c.gain);
    EXPECT_EQ(r.percent, c.percent);
    EXPECT_EQ(r.decibels, c.decibels);
  }
}

TEST(ChangeGainWindowTest, TypedValues) {
  struct Case {
    bool decibels;
    const char* text;
    int taken;
    int32_t gain;
  } cases[] = {
      {false, "-50", 1, -5000}, {false, "12.34", 1, 1234}, {false, "-250", 1, -10000},
      {false, "1000", 1, 32767}, {true, "-6", 1, -4988},     {true, "-6.02", 1, -4999},
      {false, "abc", 0, -4999}, {true, "", 0, -4999},
  };
  ChangeGainValue() = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.decibels ? EnterGainDecibels(c.text) : EnterGainPercent(c.text), c.taken);
    EXPECT_EQ(ChangeGainValue(), c.gain);
  }
}

}  // namespace
