#include "trelvo/store/FloatBlocks.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

constexpr float kUntouched = 12345.0f;

class FloatBlocksTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    std::memset(g_DitherNoise, 0, sizeof g_DitherNoise);
    g_KeepRunning = 1;
  }
  void TearDown() override {
    for (SampleInfo* si : channels_) DeleteSample(nullptr, si);
    g_KeepRunning = 1;
    StoreFixture::TearDown();
  }

  // A RAM record of `frames` frames whose sample n holds f(n).
  template <typename F>
  SampleInfo* Record(LONG frames, LONG bits, bool stereo, F f) {
    SampleParams p{};
    p.sp_Length = frames;
    p.sp_Bits = bits;
    p.sp_CreationFlags = 1u | (stereo ? static_cast<DWORD>(SI_STEREO) : 0u);
    SampleInfo* si = CreateSample(nullptr, &p, nullptr, 1);
    if (!si) return nullptr;
    channels_.push_back(si);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONGLONG n = 0; n < si->si_Length; ++n) WriteSample(w, f(n));
    FreeVPointer(w, __FILE__, __LINE__);
    return si;
  }
  static std::vector<float> Samples(SampleInfo* si) {
    std::vector<float> v(static_cast<size_t>(si->si_Length));
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }

  std::vector<SampleInfo*> channels_;
};

// Left from one record, right from the other; frames before 0 read as
// zeros unless told not to (then the block keeps what it held); frames at
// or beyond the length limit are not read.
TEST_F(FloatBlocksTest, ReadingFillsFramesOfTheirPositionsWithinTheRecordAndTheLimit) {
  // Position p holds p + 1 (left) and -(p + 1) (right), so that no sample is 0.
  SampleInfo* left = Record(1000, 16, false, [](LONGLONG n) { return static_cast<float>(n + 1); });
  SampleInfo* right = Record(1000, 16, false, [](LONGLONG n) { return static_cast<float>(-n - 1); });
  ASSERT_TRUE(left && right);
  struct Case {
    LONGLONG start;
    int noZeroFill;
    LONGLONG limit;
    LONG frames;
    LONG expected;       // frames transferred
    LONG firstSample;    // block frame of position 0
    LONG lastRead;       // last block frame read from the records
  } cases[] = {
      {-100, 0, 1000, 300, 300, 100, 299},
      {-100, 1, 1000, 300, 200, 100, 299},
      {-100, 0, 1000, 50, 50, 100, -1},    // zeros only
      {999, 0, 1000, 300, 1, -999, 0},     // one frame left
      {0, 0, 1000, 0, 0, 0, -1},           // no frames asked for
      {500, 0, 600, 300, 100, -500, 99},   // the limit ends it
      {900, 0, 5000, 300, 100, -900, 99},  // the record ends it
      {2000, 0, 5000, 10, 0, -2000, -1},
  };
  for (const Case& c : cases) {
    std::vector<float> block(2 * 300, kUntouched);
    FloatBlockRead r;
    r.first = left;
    r.second = right;
    r.lengthLimit = c.limit;
    r.noZeroFill = c.noZeroFill;
    r.endFrame = c.frames;
    r.start = c.start;
    SCOPED_TRACE(testing::Message() << "start " << c.start << " no zero fill " << c.noZeroFill);
    EXPECT_EQ(ReadBlockToFloat(block.data(), r), c.expected);
    for (LONG i = 0; i < 300; ++i) {
      const LONGLONG position = c.start + i;
      float l = kUntouched, rr = kUntouched;
      if (i < c.frames && position < 0 && !c.noZeroFill) l = rr = 0.0f;
      if (position >= 0 && i <= c.lastRead) l = static_cast<float>(position + 1), rr = -static_cast<float>(position + 1);
      ASSERT_EQ(block[2 * i], l) << "frame " << i;
      ASSERT_EQ(block[2 * i + 1], rr) << "frame " << i;
    }
  }
}

// Float records come at 16-bit scale only when asked; an interleaved
// record gives both sides; mono mode takes one float a frame from the
// first record; a missing right record reads nothing.
TEST_F(FloatBlocksTest, ReadingFollowsTheRecordKindsAndTheMonoMode) {
  SampleInfo* floats = Record(10, 32, false, [](LONGLONG n) { return 0.25f * static_cast<float>(n % 2 ? 1 : -1); });
  SampleInfo* shorts = Record(10, 16, false, [](LONGLONG n) { return static_cast<float>(100 + n); });
  SampleInfo* pairs = Record(10, 16, true, [](LONGLONG n) { return static_cast<float>(n % 2 ? -n : n); });
  ASSERT_TRUE(floats && shorts && pairs);
  ASSERT_EQ(pairs->si_Channels, 2);
  struct Case {
    const char* name;
    SampleInfo* first;
    SampleInfo* second;
    int mono, scale;
    LONG expected;
    float f3[2];  // frame 3 of the block
    LONGLONG start = 0;
  } cases[] = {
      {"float scaled", floats, shorts, 0, 1, 10, {8192.0f, 103.0f}},
      {"float as stored", floats, shorts, 0, 0, 10, {0.25f, 103.0f}},
      {"interleaved", pairs, nullptr, 0, 1, 10, {6.0f, -7.0f}},
      {"interleaved from frame 2", pairs, nullptr, 0, 1, 8, {10.0f, -11.0f}, 2},
      {"mono", shorts, nullptr, 1, 1, 10, {103.0f, kUntouched}},
      {"no right record", shorts, nullptr, 0, 1, 0, {kUntouched, kUntouched}},
  };
  for (const Case& c : cases) {
    std::vector<float> block(40, kUntouched);
    FloatBlockRead r;
    r.first = c.first;
    r.second = c.second;
    r.lengthLimit = 1000;
    r.endFrame = 20;  // beyond the records' 10 frames
    r.start = c.start;
    r.mono = c.mono;
    r.scaleFloatRecords = c.scale;
    EXPECT_EQ(ReadBlockToFloat(block.data(), r), c.expected) << c.name;
    const int k = c.mono ? 1 : 2;
    EXPECT_EQ(block[3 * k], c.f3[0]) << c.name;
    if (!c.mono) {
      EXPECT_EQ(block[3 * k + 1], c.f3[1]) << c.name;
    } else {
      EXPECT_EQ(block[10], kUntouched) << c.name << ": one float a frame";
    }
  }
}

TEST_F(FloatBlocksTest, WithoutASourceOrDestinationNothingIsTransferred) {
  std::vector<float> block(20, kUntouched);
  FloatBlockRead r;
  r.endFrame = 10;
  r.lengthLimit = 100;
  EXPECT_EQ(ReadBlockToFloat(block.data(), r), 0) << "no record";
  r.bufferMode = 1;
  EXPECT_EQ(ReadBlockToFloat(block.data(), r), 0) << "no buffer";
  EXPECT_EQ(block, std::vector<float>(20, kUntouched));
  FloatBlockWrite w;
  w.endFrame = 10;
  w.writeEnd = 100;
  EXPECT_EQ(WriteBlockFromFloat(block.data(), w), 0) << "no record";
  w.bufferMode = 1;
  EXPECT_EQ(WriteBlockFromFloat(block.data(), w), 0) << "no buffer";
  SampleInfo* one = Record(10, 16, false, [](LONGLONG) { return 1.0f; });
  ASSERT_TRUE(one);
  FloatBlockWrite stereo;
  stereo.first = one;
  stereo.endFrame = 10;
  stereo.writeEnd = 100;
  EXPECT_EQ(WriteBlockFromFloat(block.data(), stereo), 0) << "two mono records wanted, one given";
  stereo.mono = 1;
  stereo.endFrame = 0;
  EXPECT_EQ(WriteBlockFromFloat(block.data(), stereo), 0) << "no frames";
  EXPECT_EQ(Samples(one), std::vector<float>(10, 1.0f));
}

TEST_F(FloatBlocksTest, BufferModeCopiesPairsOfTheChosenFrames) {
  const SHORT shorts[8] = {1, -2, 3, -4, 5, -6, 7, -8};
  const float floats[8] = {0.5f, -0.5f, 0.25f, -0.25f, 1.0f, -1.0f, 0.0f, 0.125f};
  for (int isFloat : {0, 1}) {
    std::vector<float> block(8, kUntouched);
    FloatBlockRead r;
    r.buffer = isFloat ? static_cast<const void*>(floats) : static_cast<const void*>(shorts);
    r.bufferMode = 1;
    r.bufferIsFloat = isFloat;
    r.firstFrame = 1;
    r.endFrame = 3;
    EXPECT_EQ(ReadBlockToFloat(block.data(), r), 2);
    EXPECT_EQ(block[0], kUntouched);
    EXPECT_EQ(block[1], kUntouched);
    for (int i = 2; i < 6; ++i)
      EXPECT_EQ(block[i], isFloat ? floats[i] * 32768.0f : static_cast<float>(shorts[i])) << i;
    EXPECT_EQ(block[6], kUntouched);
  }
}

// A block read and written back at 0 dB is the record again: 16-bit with
// divisor 1, float with the 16-bit scale both ways.
TEST_F(FloatBlocksTest, AReadBlockWrittenBackAtZeroDbIsTheRecordAgain) {
  for (LONG bits : {16, 32}) {
    auto value = [bits](LONGLONG n) {
      const float v = static_cast<float>((n * 7919) % 60000 - 30000);
      return bits == 32 ? v / 32768.0f : v;
    };
    SampleInfo* left = Record(3000, bits, false, value);
    SampleInfo* right = Record(3000, bits, false, [&](LONGLONG n) { return value(n + 5); });
    ASSERT_TRUE(left && right);
    const std::vector<float> l0 = Samples(left), r0 = Samples(right);
    std::vector<float> block(2 * 3000);
    FloatBlockRead r;
    r.first = left;
    r.second = right;
    r.lengthLimit = 3000;
    r.endFrame = 3000;
    r.scaleFloatRecords = 1;
    ASSERT_EQ(ReadBlockToFloat(block.data(), r), 3000);
    // Another content first, so that the write is seen.
    SampleInfo* blank[2] = {Record(3000, bits, false, [](LONGLONG) { return 0.0f; }),
                            Record(3000, bits, false, [](LONGLONG) { return 0.0f; })};
    FloatBlockWrite w;
    w.first = blank[0];
    w.second = blank[1];
    w.writeEnd = 3000;
    w.endFrame = 3000;
    w.floatScaling = 1;
    ASSERT_EQ(WriteBlockFromFloat(block.data(), w), 3000);
    EXPECT_EQ(Samples(blank[0]), l0) << bits << " bits";
    EXPECT_EQ(Samples(blank[1]), r0) << bits << " bits";
  }
}

// Positions below the write start and from the write end on stay as they
// were; the gain is in dB; 16-bit records clip.
TEST_F(FloatBlocksTest, WritingKeepsToItsSpanAndAppliesTheGain) {
  struct Case {
    LONGLONG start, writeStart, writeEnd;
    float gainDb;
    LONG expected;
    LONG from, to;  // positions written
    float factor;
  } cases[] = {
      {10, 0, 100, 0.0f, 20, 10, 30, 1.0f},
      {10, 15, 25, 0.0f, 10, 15, 25, 1.0f},
      {-5, 0, 100, 6.0206f, 15, 0, 15, 2.0f},
      {40, 0, 30, 0.0f, 0, 0, 0, 1.0f},
      {0, 50, 100, 0.0f, 0, 0, 0, 1.0f},     // the span starts after the block
      {200, 0, 1000, 0.0f, 0, 0, 0, 1.0f},   // beyond the record
      // Exactly one frame left to write:
      {99, 0, 1000, 0.0f, 1, 99, 100, 1.0f},  // in the record
      {10, 0, 11, 0.0f, 1, 10, 11, 1.0f},     // before the span's end
      {10, 29, 100, 0.0f, 1, 29, 30, 1.0f},   // of the block, after the span's start
      {-19, 0, 100, 0.0f, 1, 0, 1, 1.0f},     // of the block, after position 0
  };
  for (const Case& c : cases) {
    SampleInfo* target = Record(100, 16, false, [](LONGLONG) { return -7.0f; });
    ASSERT_TRUE(target);
    std::vector<float> block(20);
    for (int i = 0; i < 20; ++i) block[i] = i == 19 ? 30000.0f : 100.0f * (i + 1);
    FloatBlockWrite w;
    w.first = target;
    w.writeStart = c.writeStart;
    w.writeEnd = c.writeEnd;
    w.endFrame = 20;
    w.start = c.start;
    w.mono = 1;
    w.gainDb = c.gainDb;
    SCOPED_TRACE(testing::Message() << "start " << c.start << " span " << c.writeStart << ".." << c.writeEnd);
    EXPECT_EQ(WriteBlockFromFloat(block.data(), w), c.expected);
    const std::vector<float> s = Samples(target);
    for (LONG pos = 0; pos < 100; ++pos) {
      float expected = -7.0f;
      if (pos >= c.from && pos < c.to) expected = std::min(32767.0f, std::trunc(block[pos - c.start] * c.factor));
      ASSERT_NEAR(s[pos], expected, 1.0f) << "position " << pos;
    }
  }
}

// Buffer mode 1 writes pairs: 16-bit clamped to +-32767, float at full
// scale 1; a destination buffer without mode 1 takes 16-bit values in the
// first record's range, leaving the records alone.
TEST_F(FloatBlocksTest, BufferDestinationsClampAndScale) {
  const float block[6] = {40000.0f, -40000.0f, 16384.0f, -8192.5f, 1.0f, 1.0f};
  SHORT shorts[6] = {0, 0, 0, 0, 77, 77};
  float floats[4] = {};
  FloatBlockWrite w;
  w.bufferMode = 1;
  w.endFrame = 2;
  w.buffer = shorts;
  EXPECT_EQ(WriteBlockFromFloat(block, w), 2);
  EXPECT_EQ(std::vector<SHORT>(shorts, shorts + 6), (std::vector<SHORT>{32767, -32767, 16384, -8192, 77, 77}));
  w.buffer = floats;
  w.bufferIsFloat = 1;
  EXPECT_EQ(WriteBlockFromFloat(block, w), 2);
  EXPECT_FLOAT_EQ(floats[2], 0.5f);
  EXPECT_FLOAT_EQ(floats[3], -8192.5f / 32768.0f);

  SampleInfo* eight = Record(10, 8, false, [](LONGLONG) { return 1.0f; });
  SampleInfo* real = Record(10, 32, false, [](LONGLONG) { return 0.5f; });
  ASSERT_TRUE(eight && real);
  const float small[5] = {200.0f, -300.0f, 0.25f, -2.0f, 1.0f};
  struct Case {
    SampleInfo* record;
    int floatScaling;
    float divisor;
    std::vector<SHORT> expected;
  } cases[] = {
      {eight, 0, 1.0f, {127, -128, 0, -2}},
      {eight, 0, 2.0f, {100, -128, 0, -1}},
      {real, 0, 1.0f, {32767, -32768, 8192, -32768}},
      {real, 1, 1.0f, {200, -300, 0, -2}},
  };
  for (const Case& c : cases) {
    SHORT out[5] = {0, 0, 0, 0, 77};
    FloatBlockWrite d;
    d.first = c.record;
    d.buffer = out;
    d.endFrame = 2;
    d.floatScaling = c.floatScaling;
    d.divisor = c.divisor;
    EXPECT_EQ(WriteBlockFromFloat(small, d), 2);
    EXPECT_EQ(std::vector<SHORT>(out, out + 4), c.expected) << c.record->si_Bits << " bits, scaling " << c.floatScaling;
    EXPECT_EQ(out[4], 77) << "nothing after the block";
  }
  EXPECT_EQ(Samples(eight), std::vector<float>(10, 1.0f)) << "the record stays";
}

// An interleaved record takes both sides of a frame, or the one value of a
// mono block on both.
TEST_F(FloatBlocksTest, AnInterleavedRecordTakesBothSidesOfEachFrame) {
  // Frame i of the block (two floats, or one in mono) goes to frame i.
  const float block[8] = {1, -1, 2, -2, 3, -3, 4, -4};
  struct Case {
    int mono;
    std::vector<float> expected;  // samples of the 4-frame record
  } cases[] = {
      {0, {0, 0, 2, -2, 3, -3, 4, -4}},
      {1, {0, 0, -1, -1, 2, 2, -2, -2}},
  };
  for (const Case& c : cases) {
    SampleInfo* pairs = Record(4, 16, true, [](LONGLONG) { return 0.0f; });
    ASSERT_TRUE(pairs);
    FloatBlockWrite w;
    w.first = pairs;
    w.writeEnd = 4;
    w.firstFrame = 1;
    w.endFrame = 4;
    w.mono = c.mono;
    EXPECT_EQ(WriteBlockFromFloat(block, w), 3) << "mono " << c.mono;
    EXPECT_EQ(Samples(pairs), c.expected) << "mono " << c.mono;
  }
}

// With one frame left in the shorter of two records, or in an interleaved
// record, that frame gets both sides and nothing after it is touched.
TEST_F(FloatBlocksTest, OneFrameLeftTakesBothSidesOfThatFrameOnly) {
  const float block[4] = {10, -10, 20, -20};
  {
    SampleInfo* left = Record(5, 16, false, [](LONGLONG) { return 7.0f; });
    SampleInfo* right = Record(4, 16, false, [](LONGLONG) { return 7.0f; });
    ASSERT_TRUE(left && right);
    FloatBlockWrite w;
    w.first = left;
    w.second = right;
    w.writeEnd = 100;
    w.endFrame = 2;
    w.start = 3;
    EXPECT_EQ(WriteBlockFromFloat(block, w), 1);
    EXPECT_EQ(Samples(left), (std::vector<float>{7, 7, 7, 10, 7}));
    EXPECT_EQ(Samples(right), (std::vector<float>{7, 7, 7, -10}));
  }
  {
    SampleInfo* pairs = Record(4, 16, true, [](LONGLONG) { return 7.0f; });
    ASSERT_TRUE(pairs);
    FloatBlockWrite w;
    w.first = pairs;
    w.writeEnd = 100;
    w.endFrame = 2;
    w.start = 3;
    EXPECT_EQ(WriteBlockFromFloat(block, w), 1);
    EXPECT_EQ(Samples(pairs), (std::vector<float>{7, 7, 7, 7, 7, 7, 10, -10}));
  }
}

TEST_F(FloatBlocksTest, NothingMovesOnceProcessingIsAborted) {
  SampleInfo* si = Record(10, 16, false, [](LONGLONG) { return 3.0f; });
  ASSERT_TRUE(si);
  std::vector<float> block(10, kUntouched);
  g_KeepRunning = 0;
  FloatBlockRead r;
  r.first = si;
  r.lengthLimit = 10;
  r.endFrame = 10;
  r.mono = 1;
  EXPECT_EQ(ReadBlockToFloat(block.data(), r), 0);
  EXPECT_EQ(block, std::vector<float>(10, kUntouched));
  FloatBlockWrite w;
  w.first = si;
  w.writeEnd = 10;
  w.endFrame = 10;
  w.mono = 1;
  EXPECT_EQ(WriteBlockFromFloat(block.data(), w), 0);
  EXPECT_EQ(Samples(si), std::vector<float>(10, 3.0f));
}

}  // namespace
