// The tempo list and the time conversions.
#include <gtest/gtest.h>

#include "kestrom/song/Tempo.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// Positions carry the tick in the upper 24 bits and leave the low byte for the event status. A bar
// of 3840 ticks is four beats of 960.
constexpr int32_t kBar = 3840 << 8;

class TempoTest : public SongTest {};

// Tempos are in 1/10000 BPM, so 1200000 is 120 BPM: 300 ms are 0.6 beats, or 576 ticks. TicksToMs
// takes only a tempo and gives the time of those 576 ticks. Tempo 0 gives 0 instead of a division
// by zero.
TEST(TempoConversions, MillisecondsAndTicks) {
  EXPECT_EQ(MsToTicks(300, 1200000), 576);
  EXPECT_EQ(MsToTicks(500, 1200000), 960);  // a beat at 120 BPM
  EXPECT_EQ(MsToTicks(0, 1200000), 0);
  EXPECT_EQ(MsToTicksClamped(1000, 1200000), 576);  // limited to 300 ms
  EXPECT_EQ(TicksToMs(1200000), 300);
  EXPECT_EQ(TicksToMs(600000), 600);
  EXPECT_EQ(TicksToMs(0), 0);
  EXPECT_EQ(MsToTicksClamped(5, 1200000), 10);
  EXPECT_EQ(OutputDelayTicks(), 10);  // 5 ms of latency, no engine song: 120 BPM
  EXPECT_EQ(OutputDelayMs(), 5);
}

// A frame has 80 subframes, so a second has 1920, 2000 or 2400 at 24, 25 or 30 frames. Format 2
// drops two frame numbers (160 subframes) each minute except every tenth: nine times in ten
// minutes.
TEST(TempoConversions, TimeCodeToSubframes) {
  uint8_t song[300] = {};
  struct Case {
    int format;
    uint8_t tc[4];
    int32_t subframes;
  } const cases[] = {
      {0, {0, 0, 1, 0}, 1920},     {1, {0, 0, 1, 2}, 2000 + 160},   {3, {1, 0, 0, 0}, 3600 * 2400},
      {2, {0, 1, 0, 0}, 60 * 2400 - 160}, {2, {0, 10, 0, 0}, 600 * 2400 - 160 * 9}, {4, {0, 0, 0, 0}, 0},
      {5, {0x21, 0, 0, 0}, 3600 * 2400},
  };
  for (const Case& c : cases) {
    song[SongField::TimeCodeFormat] = static_cast<uint8_t>(c.format);
    EXPECT_EQ(TimeCodeToSubframes(c.tc, song), c.subframes) << c.format;
  }
  // The rate bits above the hour are kept even when the song is null: 0x40 holds 2 and is kept as
  // 4, 0x60 holds 3 and is kept as 5.
  const uint8_t rate2[4] = {0x40, 0, 0, 0};
  EXPECT_EQ(TimeCodeToSubframes(rate2, nullptr), 0);
  EXPECT_EQ(KeptFrameRateCode(), 4);
  const uint8_t rate3[4] = {0x60, 0, 0, 0};
  TimeCodeToSubframes(rate3, song);
  EXPECT_EQ(KeptFrameRateCode(), 5);
}

TEST(TempoConversions, RandomAndRamps) {
  RandomSeed() = 1;
  EXPECT_EQ(Random(), 16807);
  EXPECT_EQ(Random(), 282475249);
  EXPECT_EQ(static_cast<uint32_t>(Random()), (282475249u * 16807u) & 0x7FFFFFFFu);
  EXPECT_EQ(RampValue(100 << 8, 0, 0, 5, 10, 0, 100, 0), 5);
  // The fifth argument is an amount to add, not an end value: halfway gives 10 + 20 / 2 = 20. The
  // next call is held at its upper limit of 25.
  EXPECT_EQ(RampValue(50 << 8, 0, 100 << 8, 10, 20, 0, 100, 0), 20);
  EXPECT_EQ(RampValue(200 << 8, 0, 100 << 8, 10, 20, 0, 25, 0), 25);
}

TEST_F(TempoTest, TempoChangesAndTheTempoInEffect) {
  uint8_t* t = InsertTempoChange(0, kBar1 + 2 * kBar, 0, 1400000, 1, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TempoChangeList(), 0);
  EXPECT_EQ(GetU32(GetTempoEventAt(kBar1 + kBar, Song()) + 12) & 0x7FFFFFFF, 1200000u);
  EXPECT_EQ(GetU32(GetTempoEventAt(kBar1 + 3 * kBar, Song()) + 12) & 0x7FFFFFFF, 1400000u);

  // Replacing keeps one event at the position.
  InsertTempoChange(0, kBar1 + 2 * kBar, 0, 1500000, 1, true);
  int n = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(SeqTableEntry(kTempoTable, 0))); e; e = NextEvent(e)) ++n;
  // The new song's own tempo event plus the replaced one.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(GetU32(GetTempoEventAt(kBar1 + 3 * kBar, Song()) + 12) & 0x7FFFFFFF, 1500000u);

  // A tempo below 500 raises an alert, yet the event is still inserted, with 500.
  uint8_t* low = InsertTempoChange(0, kBar1 + 5 * kBar, 0, 499, 1, false);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Tempo too small][Exit]"});
  EXPECT_EQ(GetU32(low + 12) & 0x7FFFFFFF, 500u);
}

TEST_F(TempoTest, WithoutTempoEventsTheBaseTempoCounts) {
  StructLock();
  ClearEvent(FirstHead(ObjectEvents(SeqTableEntry(kTempoTable, 0))));
  StructUnlock();
  Put32(Song() + SongField::BaseTempo, 900000);
  const uint8_t* e = GetTempoEventAt(kBar1 + kBar, Song());
  EXPECT_EQ(e[0], kStatusTempo);
  EXPECT_EQ(GetU32(e + 12), 900000u | 0x80000000u);

  SetEngineSong(Song());
  EngineTempo().currentEvent = nullptr;
  LoadCurrentTempo();
  EXPECT_EQ(EngineTempo().tempo, 900000);
  EXPECT_EQ(EngineTempo().position, kBar1);
  EngineTempo().currentEvent = InsertTempoChange(0, kBar1, 0x12345, 1300000, 1, false);
  LoadCurrentTempo();
  EXPECT_EQ(EngineTempo().tempo, 1300000);
  EXPECT_EQ(EngineTempo().time, 0x12344);
  // The event lies in the song block, which TearDown disposes, so the pointer must not outlive the
  // test.
  EngineTempo().currentEvent = nullptr;
}

}  // namespace
