// Positions as text in every time unit and back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "trelvo/app/SmpteFields.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// Every test starts from a new project at 44100 Hz, 4/4, 120 BPM and 384 ticks a beat. A beat is
// therefore 22050 samples and a bar 88200, which the expected values for bars rest on.
class TimeFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = std::make_unique<ProjektInfo>();
    project_->pi_Rate = 44100;
    project_->pi_Beats = 4;
    project_->pi_BeatUnit = 4;
    project_->pi_Tempo = 120.0;
    project_->pi_Resolution = 384;
    // These three outlive the project. Tests change them and TearDown does not put them back, so
    // they must be set again before every test.
    GlobalSmpteFrameRate() = 25;
    GlobalFrameFormat() = 4;
    GlobalSmpteOffset() = 0;
  }
  // Runs while project_ still owns the project, since the state is looked up by its pointer; the
  // fixture's members are destroyed only after TearDown.
  void TearDown() override { FreeProjectFileState(project_.get()); }

  // The unit is written into the project and stays there after the call. The returned string is a
  // copy, so it outlives the local buffer.
  std::string Format(LONG unit, LONG samples, DWORD flags = 0, int withUnit = 0) {
    project_->pi_TimeFormat = unit;
    char out[64];
    return FormatPosition(project_.get(), samples, out, flags, withUnit);
  }
  // Sets the unit itself, so the result does not depend on an earlier Format call.
  LONG Parse(LONG unit, const char* text, DWORD flags = 0) {
    project_->pi_TimeFormat = unit;
    return ParsePositionSigned(project_.get(), text, flags);
  }

  std::unique_ptr<ProjektInfo> project_;
};

struct RoundTrip {
  LONG unit;
  LONG rate;
  LONG samples;  // formatted
  const char* text;
  // Differs from samples where the text drops a part of a frame: 480000 samples at 29.97 lie in
  // frame 299, and that frame starts at 478879.
  LONG parsed;  // the text read back
};

// value -> text -> value in every unit.
TEST_F(TimeFormatsTest, EveryUnitFormatsAndParsesItsOwnText) {
  // The dots group thousands and are no decimal points: 44100 samples are 1000 ms, written
  // "1.000". In "002:01:192" the 11025 samples past the bar are half a beat, so 192 of 384 ticks.
  const RoundTrip cases[] = {
      {TF_SAMPLES, 44100, 0, "0", 0},
      {TF_SAMPLES, 44100, 1234567, "1.234.567", 1234567},
      {TF_SAMPLES, 44100, -1234, "-1.234", -1234},
      {TF_SAMPLES, 44100, 2147483647, "2.147.483.647", 2147483647},
      {TF_MILLISECONDS, 44100, 44100, "1.000", 44100},
      {TF_MILLISECONDS, 48000, 48000 * 75, "75.000", 48000 * 75},
      {TF_BARS_BEATS, 44100, 0, "001:01:000", 0},
      {TF_BARS_BEATS, 44100, 44100, "001:03:000", 44100},
      {TF_BARS_BEATS, 44100, 88200 + 11025, "002:01:192", 88200 + 11025},
      {TF_CD_MSF, 44100, 0, "00:00:00", 0},
      {TF_CD_MSF, 44100, 44100 * 61 + 588 * 10, "01:01:10", 44100 * 61 + 588 * 10},
      {TF_SMPTE_MS, 48000, 48000 * 3723 + 48 * 456, "01:02:03:456", 48000 * 3723 + 48 * 456},
      {TF_SMPTE_MS, 44100, 0, "00:00:00:000", 0},
      {TF_FEET_16MM, 44100, 0, "0+00", 0},
      {TF_FEET_35MM, 48000, 48000 * 2, "1+14", 96000},
      {TF_FEET_16MM, 48000, 48000 * 200, "75+00", 9600000},
      {TF_FEET_35MM, 48000, 48000 * 1200, "1.125+00", 57600000},
      {TF_SMPTE_24, 48000, 48000 * 61 + 2000 * 5, "00:01:01:05", 48000 * 61 + 2000 * 5},
      {TF_SMPTE_25, 48000, 48000 * 3600 + 1920 * 24, "01:00:00:24", 48000 * 3600 + 1920 * 24},
      {TF_SMPTE_30, 48000, 48000 * 10 + 1600 * 29, "00:00:10:29", 48000 * 10 + 1600 * 29},
      // 29.97 non-drop: 10 s of real time is 9.99 s of time code.
      {TF_SMPTE_2997, 48000, 480000, "00:00:09:29", 478879},
      // Drop frame: frame 1800 (60060.06 ms) is 00:01:00:02 after the two
      // skipped numbers; frame 17982 (600 s) is 00:10:00:00, where nothing
      // is skipped.
      {TF_SMPTE_2997_DROP, 48000, 2882883, "00:01:00:02", 2882883},
      {TF_SMPTE_2997_DROP, 48000, 28800000, "00:10:00:00", 28800000},
      {TF_HMS, 44100, 44100 * 3661, "01:01:01", 44100 * 3661},
      {TF_HM, 44100, 44100 * 3660, "01:01", 44100 * 3660},
  };
  for (const RoundTrip& c : cases) {
    project_->pi_Rate = c.rate;
    const std::string text = Format(c.unit, c.samples);
    EXPECT_EQ(text, c.text) << "unit " << c.unit << " samples " << c.samples;
    // Parses the expected text rather than the one just formatted, so a formatting error does not
    // also show up as a parsing error.
    EXPECT_EQ(Parse(c.unit, c.text), c.parsed) << "unit " << c.unit << " text " << c.text;
  }
}

TEST_F(TimeFormatsTest, UnknownUnitsAndRequestCodesGiveEmptyTextAndZero) {
  // The rate is valid here, so the empty text comes from the unit alone.
  for (LONG unit : {0L, 3L, 4L, 5L, 8L, 19L, -1L}) {
    EXPECT_EQ(Format(unit, 12345), "") << unit;
    EXPECT_EQ(Parse(unit, "12:34"), 0) << unit;
  }
}

TEST_F(TimeFormatsTest, UnitsAndDurations) {
  EXPECT_EQ(Format(TF_MILLISECONDS, 0, 0, 1), "0 ms");
  EXPECT_EQ(Format(TF_MILLISECONDS, -44100, 0, 1), "-1.000 ms");
  // Durations count bars and beats from 0, positions from 1: the same two beats read "001:03:000"
  // as a position.
  EXPECT_EQ(Format(TF_BARS_BEATS, 44100, TFF_DURATION), "000:02:000");
  EXPECT_EQ(Parse(TF_BARS_BEATS, "000:02:000", TFF_DURATION), 44100);
  EXPECT_EQ(Format(TF_SMPTE_25, 0), "00:00:00:00");
  EXPECT_EQ(Format(TF_SMPTE_25, 44100 * 61, TFF_NO_FRAMES), "00:01:01");
  // With two fields the hours are missing, not the seconds: "01:01" is 1 min 1 s, or 61 s.
  EXPECT_EQ(Parse(TF_SMPTE_25, "01:01", TFF_NO_FRAMES), 44100 * 61);
}

// Ticks are rounded before they are split into bars and beats: 88199 samples are 1535.98 ticks,
// which become 1536, or four whole beats.
TEST_F(TimeFormatsTest, BarsRoundIntoTheNextBarAndFollowTheMetre) {
  // One sample short of a full bar (2 s at 120 BPM, 4/4).
  EXPECT_EQ(Format(TF_BARS_BEATS, 88199), "002:01:000");
  // A bar is now 3 * 22050 = 66150 samples, so bar 2 starts there, while 44100 is still the third
  // beat of bar 1.
  project_->pi_Beats = 3;
  EXPECT_EQ(Format(TF_BARS_BEATS, 44100), "001:03:000");
  EXPECT_EQ(Parse(TF_BARS_BEATS, "001:03:000"), 44100);
  EXPECT_EQ(Parse(TF_BARS_BEATS, "002:01:000"), 66150);
  // Before the project start: clamped to 0.
  EXPECT_EQ(Parse(TF_BARS_BEATS, "000:01:000"), 0);
  // Without colons the text is a tick count; an empty one is 0.
  EXPECT_EQ(Parse(TF_BARS_BEATS, "192"), 11025);
  EXPECT_EQ(Parse(TF_BARS_BEATS, ""), 0);
}

TEST_F(TimeFormatsTest, SmpteFramesStayBelowTheFrameRateAndOffsetsApply) {
  project_->pi_Rate = 48000;
  // Frames are cut off, not rounded: at 1920 samples a frame, 47999 is 24.9995 frames and must not
  // show as frame 25.
  EXPECT_EQ(Format(TF_SMPTE_25, 47999), "00:00:00:24");
  EXPECT_EQ(Parse(TF_SMPTE_25, "-00:00:01:00"), -48000);
  // The offset is in milliseconds, here one hour. Formatting adds it and parsing subtracts it;
  // TFF_DURATION leaves it out both ways.
  GetProjectFileState(project_.get())->pf_Sync.ps_SmpteOffset = 3600000;
  EXPECT_EQ(Format(TF_SMPTE_25, 48000), "01:00:01:00");
  EXPECT_EQ(Format(TF_SMPTE_25, 48000, TFF_DURATION), "00:00:01:00");
  EXPECT_EQ(Parse(TF_SMPTE_25, "01:00:01:00"), 48000);
  EXPECT_EQ(Parse(TF_SMPTE_25, "00:00:01:00", TFF_DURATION), 48000);
  // A field of 256 reads as 0 (8-bit hours), a trailing colon is skipped.
  EXPECT_EQ(ParseTimeText(nullptr, "256:00:01:00:", 0, TF_SMPTE_25, 48000), 48000);
}

TEST_F(TimeFormatsTest, RateZeroGivesEmptyTextsNotADivision) {
  project_->pi_Rate = 0;
  for (LONG unit : {TF_MILLISECONDS, TF_BARS_BEATS, TF_CD_MSF, TF_FEET_16MM, TF_FEET_35MM})
    EXPECT_EQ(Format(unit, 1000), "") << unit;
  // Unlike the units above, SMPTE gives a zero time code at rate 0, not an empty text.
  EXPECT_EQ(Format(TF_SMPTE_25, 1000), "00:00:00:00");
  char out[64];
  EXPECT_STREQ(FormatSmpteTime(0, 1000, out, 0), "00:00:00:00");
  // At rate 0 the two conversions do not mirror each other: this one gives 1, the way back gives
  // 0.
  EXPECT_EQ(MillisecondsToSamplesAtRate(0, 100.0), 1);
  EXPECT_EQ(SamplesToMillisecondsAtRate(0, 100), 0);
  // The rate is valid again, so the results below come from the resolution of 0 alone.
  project_->pi_Rate = 44100;
  project_->pi_Resolution = 0;
  EXPECT_EQ(Format(TF_BARS_BEATS, 1000), "");
  EXPECT_EQ(Parse(TF_BARS_BEATS, "001:01:000"), 0);
}

TEST_F(TimeFormatsTest, ExplicitUnitsAndRates) {
  char out[64];
  // With neither a project nor a rate, 44100 Hz applies, so 44100 samples are 1000 ms.
  EXPECT_STREQ(FormatPositionAs(TF_MILLISECONDS, nullptr, 44100, out, 0, 0, 0), "1.000");
  EXPECT_STREQ(FormatPositionAs(TF_MILLISECONDS, nullptr, 48000, out, 0, 0, 48000), "1.000");
  EXPECT_STREQ(FormatPositionAs(TF_MILLISECONDS, project_.get(), 96000, out, 0, 1, 96000), "1.000 ms");
  EXPECT_EQ(project_->pi_Rate, 44100);  // the override is put back
  EXPECT_EQ(ParsePositionAs(TF_SMPTE_25, nullptr, "-00:00:02:00", 0, 0), -88200);
  EXPECT_EQ(ParsePositionAs(TF_SAMPLES, project_.get(), "-1.234", 0, 0), -1234);
  EXPECT_STREQ(FormatPositionAs(TF_CD_MSF, nullptr, 0, out, 0, 0, 0), "00:00:00");
}

TEST_F(TimeFormatsTest, GlobalSmpteFollowsTheFrameRateFormatAndOffset) {
  char out[64];
  EXPECT_STREQ(FormatSmpteTime(48000, 48000 * 2, out, 0), "00:00:02:00");
  EXPECT_STREQ(FormatSmpteTime(48000, -48000, out, 0), "-00:00:01:00");
  EXPECT_EQ(ParseSmpteTime(48000, "00:00:02:00", 0), 96000);
  // One second of offset: sample 48000 shows as 2 s, and "00:00:02:00" reads back as 48000.
  GlobalSmpteOffset() = 1000;
  EXPECT_STREQ(FormatSmpteTime(48000, 48000, out, 0), "00:00:02:00");
  EXPECT_STREQ(FormatSmpteTime(48000, 48000, out, TFF_DURATION), "00:00:01:00");
  EXPECT_EQ(ParseSmpteTime(48000, "00:00:02:00", 0), 48000);
  // Must be cleared first, or the texts below would be a second late.
  GlobalSmpteOffset() = 0;
  // At 1000 frames a second the last field holds milliseconds and is three digits wide.
  GlobalSmpteFrameRate() = 1000;
  EXPECT_STREQ(FormatSmpteTime(1000, 1500, out, 0), "00:00:01:500");
  EXPECT_EQ(ParseSmpteTime(1000, "00:00:01:500", 0), 1500);
  GlobalSmpteFrameRate() = 30;
  GlobalFrameFormat() = 3;
  EXPECT_STREQ(FormatSmpteTime(48000, 2882883, out, 0), "00:01:00:02");
}

TEST_F(TimeFormatsTest, DropFrameFieldsRoundTrip) {
  // The values sit on both sides of the first skip (1799, 1800) and of the ten-minute mark (17981,
  // 17982); 107892 is six times 17982, a full hour.
  for (LONG n : {0L, 1799L, 1800L, 17981L, 17982L, 107892L}) {
    // The factor must match the one in the conversion, because EXPECT_DOUBLE_EQ allows only a few
    // units in the last place.
    const double ms = n * (1000.0 / 30.0) * 1.001001;
    const SmpteFields f = MsToSmpteFields(ms, 3);
    EXPECT_DOUBLE_EQ(SmpteFieldsToMs(f.hours, f.minutes, f.seconds, f.frames, 3), ms) << n;
    // Minutes divisible by ten skip nothing, so frames 0 and 1 are valid there.
    if (f.minutes % 10) {
      EXPECT_FALSE(f.seconds == 0 && f.frames < 2) << n;
    }
  }
}

TEST_F(TimeFormatsTest, ByteSizesAndDigitGroups) {
  struct {
    LONGLONG bytes;
    // One decimal is shown for small values and none from 100 on; 1048576 bytes still count as KB.
    const char* text;
  } sizes[] = {{1536, "1.5 KB"},          {1048576, "1024 KB"},    {3145728, "3.0 MB"},
               {104857600, "100 MB"},     {0, "0.0 KB"},           {-1536, "-1.5 KB"},
               {3221225472LL, "3.0 GB"}};
  char out[64];
  for (const auto& c : sizes) EXPECT_STREQ(FormatByteSize(c.bytes, out), c.text) << c.bytes;
  // The lowest LONG has no positive counterpart in 32 bits, so its digits cannot come from a plain
  // negation.
  EXPECT_STREQ(FormatSampleCount(static_cast<LONG>(0x80000000u), out), "-2.147.483.648");
  EXPECT_EQ(ParseDigits("1.234.567"), 1234567);
  EXPECT_EQ(ParseDigits("x"), 0);
  // Too many digits stop at the largest LONG instead of wrapping around.
  EXPECT_EQ(ParseDigits("99999999999999999999"), 0x7FFFFFFF);
}

}  // namespace
