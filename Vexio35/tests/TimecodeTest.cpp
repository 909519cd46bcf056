/*
 * Checks conversion between milliseconds and time codes, first against fixed values per format,
 * then by sweeping drop-frame codes for skipped frame numbers and round-trip error.
 */
#include <gtest/gtest.h>

#include "Vexio35/Timecode.h"

namespace {

TEST(Timecode, MillisecondsToTimecodeByFormat) {
  struct Case {
    double ms;
    LONG format;
    int h, m, s, f;
  };
  // At 29.97, 60060 ms scales to 59999.94, which rounds up to frame 30 and is held at 29 in second
  // 59.
  const Case cases[] = {
      {3723040, TIMECODE_30, 1, 2, 3, 1},  // 40 ms at 30 fps: 1.2 + 0.5 truncated
      {3723040, TIMECODE_25, 1, 2, 3, 1},
      {3723990, TIMECODE_25, 1, 2, 3, 24},  // rounding never reaches the next second
      {3723990, TIMECODE_24, 1, 2, 3, 23},
      {0, TIMECODE_30, 0, 0, 0, 0},
      {86399999, TIMECODE_24, 23, 59, 59, 23},
      {60120, TIMECODE_2997, 0, 1, 0, 2},  // scaled by 0.999 first
      {60060, TIMECODE_2997, 0, 0, 59, 29},
  };
  for (const Case& c : cases) {
    Timecode t = MsToTimecode(c.ms, c.format);
    EXPECT_EQ(t.hours, c.h) << c.ms << " " << c.format;
    EXPECT_EQ(t.minutes, c.m) << c.ms << " " << c.format;
    EXPECT_EQ(t.seconds, c.s) << c.ms << " " << c.format;
    EXPECT_EQ(t.frames, c.f) << c.ms << " " << c.format;
  }
  EXPECT_EQ(MsToTimecode(1234, 9).frames, 0);
}

TEST(Timecode, TimecodeToMillisecondsByFormat) {
  EXPECT_NEAR(TimecodeToMs({1, 2, 3, 15}, TIMECODE_30), 3723500.0, 1e-6);
  EXPECT_NEAR(TimecodeToMs({0, 0, 1, 10}, TIMECODE_25), 1400.0, 1e-9);
  EXPECT_NEAR(TimecodeToMs({0, 0, 1, 12}, TIMECODE_24), 1500.0, 1e-9);
  EXPECT_NEAR(TimecodeToMs({0, 0, 1, 3}, TIMECODE_2997), (1000.0 + 3 * 33.3667) * 1.001001, 1e-9);
  // Drop frame: 00:01:00 frame 2 is the 1800th frame at 29.97 frames per second.
  EXPECT_NEAR(TimecodeToMs({0, 1, 0, 2}, TIMECODE_2997_DROP), 1800 * 1000.0 / 30 * 1.001001, 1e-6);
  // Ten minutes hold 17982 frames; times 1000 / 30 * 1.001001 that is 599999.9994 ms, outside the
  // tolerance, so whole ten-minute blocks must count exactly.
  EXPECT_NEAR(TimecodeToMs({0, 10, 0, 0}, TIMECODE_2997_DROP), 600000.0, 1e-9);
  // An unknown format adds nothing for the 5 frames.
  EXPECT_EQ(TimecodeToMs({0, 0, 2, 5}, 9), 2000.0);
}

TEST(Timecode, DropFrameNeverNamesTheDroppedFrames) {
  // Every 10 ms over the first 20 minutes.
  for (double ms = 0; ms < 20 * 60000.0; ms += 10) {
    Timecode t = MsToTimecode(ms, TIMECODE_2997_DROP);
    // Frame numbers 0 and 1 are skipped as a minute begins, except in minutes divisible by ten:
    // 00:00:59 frame 29 is followed by 00:01:00 frame 2.
    if (t.seconds == 0 && t.minutes % 10 != 0) {
      ASSERT_GE(t.frames, 2) << ms;
    }
    ASSERT_LT(t.frames, 30) << ms;
    ASSERT_LT(t.seconds, 60) << ms;
  }
}

TEST(Timecode, DropFrameRoundTripsWithinAFrame) {
  for (double ms = 0; ms < 3 * 3600000.0; ms += 997.3) {
    Timecode t = MsToTimecode(ms, TIMECODE_2997_DROP);
    // A frame lasts about 33.37 ms, so 34 allows one frame of rounding.
    ASSERT_NEAR(TimecodeToMs(t, TIMECODE_2997_DROP), ms, 34.0) << ms;
  }
}

}  // namespace
