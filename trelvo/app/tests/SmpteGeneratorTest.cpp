// The SMPTE generator's time code: the encoder's frames and counting, the
// second boundaries, and the signal decoded back into its frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "trelvo/app/SmpteGenerator.h"

namespace {

struct Code {
  int h, m, s, f;
  bool operator==(const Code&) const = default;
};
void PrintTo(const Code& c, std::ostream* os) { *os << c.h << ":" << c.m << ":" << c.s << ":" << c.f; }

Code Now(const LtcEncoder& e) { return {e.Hours(), e.Minutes(), e.Seconds(), e.Frames()}; }

// The frame counting: drop-frame minutes skip frames 0 and 1 except every
// tenth minute; the day rolls over.
TEST(SmpteGeneratorTest, FramesCountOnWithDropFramesAndTheDay) {
  struct Case {
    int type;
    Code start, next;
  } cases[] = {
      {3, {0, 0, 59, 29}, {0, 1, 0, 2}},   {5, {0, 0, 59, 29}, {0, 1, 0, 2}}, {3, {0, 9, 59, 29}, {0, 10, 0, 0}},
      {2, {0, 0, 59, 29}, {0, 1, 0, 0}},   {1, {23, 59, 59, 24}, {0, 0, 0, 0}}, {0, {0, 0, 0, 23}, {0, 0, 1, 0}},
      {1, {0, 0, 1, 3}, {0, 0, 1, 4}},
  };
  for (const Case& c : cases) {
    LtcEncoder e(c.type, 44100, c.start.f, c.start.s, c.start.m, c.start.h, 0xC0, 0x40);
    e.NextFrame();
    EXPECT_EQ(Now(e), c.next) << "type " << c.type;
  }
}

// The frame's bits: BCD digits, the sync word, an even number of ones.
TEST(SmpteGeneratorTest, FramesCarryTheirTimeTheSyncWordAndEvenParity) {
  for (Code c : {Code{12, 34, 56, 21}, Code{1, 2, 3, 4}, Code{0, 0, 0, 0}, Code{23, 59, 59, 24}}) {
    LtcEncoder e(1, 44100, c.f, c.s, c.m, c.h, 0xC0, 0x40);
    e.BuildFrame();
    const uint8_t* b = e.Frame();
    EXPECT_EQ(b[0], c.f % 10);
    EXPECT_EQ(b[1], c.f / 10);
    EXPECT_EQ(b[2], c.s % 10);
    EXPECT_EQ(b[3] & 7, c.s / 10);
    EXPECT_EQ(b[4], c.m % 10);
    EXPECT_EQ(b[6], c.h % 10);
    EXPECT_EQ(b[8], 0xFC);
    EXPECT_EQ(b[9], 0xBF);
    int ones = 0;
    for (int i = 0; i < 80; ++i) ones += (b[i / 8] >> (i % 8)) & 1;
    EXPECT_EQ(ones % 2, 0);
  }
}

// The time-code seconds begin at samples 44101, 88201, 132301 at 25
// frames per second and at 44145, 88289, 132433 at 29.97.
TEST(SmpteGeneratorTest, SecondsBeginWhereTheRateSays) {
  struct Case {
    int type;
    std::vector<int> boundaries;
  } cases[] = {{1, {44101, 88201, 132301}}, {4, {44145, 88289, 132433}}};
  for (const Case& c : cases) {
    LtcEncoder e(c.type, 44100, 0, 0, 0, 0, 0xC0, 0x40);
    uint8_t level = 0;
    e.Fill(0, &level, 1);
    EXPECT_EQ(level, 0xC0) << "the first level";
    std::vector<int> seen;
    int second = 0;
    for (int i = 1; i < 140000; ++i) {
      e.Fill(1, &level, 1);
      if (e.Seconds() != second) {
        second = e.Seconds();
        seen.push_back(i);
      }
    }
    EXPECT_EQ(seen, c.boundaries) << "type " << c.type;
  }
}

// The rendered levels decoded as biphase mark: every bit starts with a
// change of level, a 1 has a second change in its middle; the frames found
// by their sync word count on from the start time.
TEST(SmpteGeneratorTest, TheSignalDecodesToTheFramesFromTheStart) {
  LtcEncoder e(1, 48000, 4, 3, 2, 1, 0xC0, 0x40);
  std::vector<uint8_t> levels(48000);
  e.Fill(0, levels.data(), static_cast<int>(levels.size()));
  // 25 frames of 80 bits a second: 24 samples a bit at 48000 Hz.
  std::vector<int> runs;
  int run = 1;
  for (size_t i = 1; i < levels.size(); ++i) {
    if (levels[i] == levels[i - 1]) {
      ++run;
    } else {
      runs.push_back(run);
      run = 1;
    }
  }
  std::vector<int> bits;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i] > 18) {
      bits.push_back(0);
    } else if (i + 1 < runs.size() && runs[i + 1] <= 18) {
      bits.push_back(1);
      ++i;
    }
  }
  const std::vector<int> sync = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
  std::vector<Code> frames;
  for (size_t end = 80; end <= bits.size(); ++end) {
    if (!std::equal(sync.begin(), sync.end(), bits.begin() + static_cast<long>(end) - 16)) continue;
    auto field = [&](int first, int count) {
      int v = 0;
      for (int k = 0; k < count; ++k) v |= bits[end - 80 + static_cast<size_t>(first + k)] << k;
      return v;
    };
    frames.push_back({field(48, 4) + 10 * field(56, 2), field(32, 4) + 10 * field(40, 3), field(16, 4) + 10 * field(24, 3),
                      field(0, 4) + 10 * field(8, 2)});
  }
  ASSERT_GE(frames.size(), 20u);
  // The first bits of the stream go to finding the first edge: the first
  // frame found may be the start or the one after it.
  const int offset = frames[0] == Code{1, 2, 3, 4} ? 0 : 1;
  for (size_t i = 0; i < frames.size(); ++i) {
    const int n = 4 + static_cast<int>(i) + offset;
    EXPECT_EQ(frames[i], (Code{1, 2, 3 + n / 25, n % 25})) << i;
  }
}

}  // namespace
