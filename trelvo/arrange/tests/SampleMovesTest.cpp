// Block moves of sample values across the blocks of channels: forward and
// backward copies, the limits of both channels, zero fill.
#include "trelvo/arrange/SampleMoves.h"

#include <vector>

#include "trelvo/arrange/tests/WaveEditFixture.h"

namespace {

class SampleMovesTest : public WaveEditFixture {
 protected:
  // 100000 mono values over several blocks.
  ProjektInfo* Counting(const char* name) {
    std::vector<int16_t> v;
    for (LONG i = 0; i < 100000; ++i) v.push_back(static_cast<int16_t>(i % 32000));
    return RamWave(v, 1, name);
  }
  static SampleInfo* Channel(ProjektInfo* p) { return FirstEntry<SampleInfo>(&p->pi_Channels); }
};

TEST_F(SampleMovesTest, MovingUpInOneChannelNeedsTheBackwardCopy) {
  ProjektInfo* p = Counting("up");
  std::vector<int16_t> expected = Samples(p);
  std::copy_backward(expected.begin() + 1000, expected.begin() + 80000, expected.begin() + 80000 + 15000);
  ASSERT_EQ(CopySampleDataBackward(Channel(p), Channel(p), 1000, 16000, 79000, 0, 0), 1);
  EXPECT_TRUE(Samples(p) == expected);
  // The forward copy overwrites what it has still to read.
  ProjektInfo* q = Counting("up forward");
  ASSERT_EQ(CopySampleData(Channel(q), Channel(q), 1000, 16000, 79000, 0, 0), 1);
  EXPECT_FALSE(Samples(q) == expected);
}

TEST_F(SampleMovesTest, CopiesStopAtTheEndOfEitherChannel) {
  ProjektInfo* a = Counting("a");
  std::vector<int16_t> small(5000, 0);
  ProjektInfo* b = RamWave(small, 1, "b");
  const std::vector<int16_t> from = Samples(a);
  ASSERT_EQ(CopySampleData(Channel(a), Channel(b), 90000, 2000, 20000, 0, 0), 1);
  std::vector<int16_t> expected(2000, 0);
  expected.insert(expected.end(), from.begin() + 90000, from.begin() + 93000);
  EXPECT_TRUE(Samples(b) == expected);
  EXPECT_EQ(CopySampleData(Channel(a), Channel(b), 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(CopySampleDataBackward(Channel(a), Channel(b), 0, 0, -5, 0, 0), 1);
  // Down inside one channel across blocks.
  std::vector<int16_t> down = from;
  std::copy(down.begin() + 40000, down.end(), down.begin() + 100);
  ASSERT_EQ(CopySampleData(Channel(a), Channel(a), 40000, 100, 60000, 0, 0), 1);
  EXPECT_TRUE(Samples(a) == down);
}

TEST_F(SampleMovesTest, ZeroFillClearsTheSpanOnly) {
  ProjektInfo* p = Counting("zero");
  std::vector<int16_t> expected = Samples(p);
  std::fill(expected.begin() + 30000, expected.begin() + 70001, 0);
  ZeroSampleData(Channel(p), 30000, 40001, 0, 1);
  EXPECT_TRUE(Samples(p) == expected);
  ZeroSampleData(Channel(p), 99990, 100, 0, 1);  // cut at the channel's end
  std::fill(expected.begin() + 99990, expected.end(), 0);
  EXPECT_TRUE(Samples(p) == expected);
}

}  // namespace
