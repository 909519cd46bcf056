// The real-time stretch of virtual-project objects: the limits of factor
// and pitch, the set-up each mode chooses, the input ring, the beat check,
// the length and pitch of what a block plays, and an object of a virtual
// project played stretched against the offline stretch of the same audio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "trelvo/dsp/OfflineStretch.h"
#include "trelvo/dsp/TimeStretch.h"
#include "trelvo/dsp/TimeStretchObjects.h"
#include "trelvo/engine/tests/MixFixture.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/VPointer.h"

namespace {

using namespace trelvo::dsp;

constexpr double kPi = 3.14159265358979323846;

// A source of the stretcher: a tone (left hz, right 1.5 x hz) from stream
// frame 0 on, or clicks; every request is noted.
struct ToneSource {
  double hz = 441.0;
  double amplitude = 12000.0;
  LONG clickEvery = 0;  // frames; 0: the tone
  std::vector<std::pair<int64_t, LONG>> requests;  // stream frame, bytes
  double Value(int64_t f, int c) const {
    if (clickEvery) {
      const int64_t at = f % clickEvery;
      return f >= 0 && at < 40 ? 20000.0 * std::sin(2 * kPi * static_cast<double>(at) / 40.0) : 0.0;
    }
    return amplitude * std::sin(2 * kPi * hz * (c ? 1.5 : 1.0) * static_cast<double>(f) / 44100.0);
  }
};

int ReadTone(ObjectResampleState* st) {
  auto* src = static_cast<ToneSource*>(st->readerContext);
  if (st->requestBytes <= 0) return 1;
  src->requests.emplace_back(st->requestFrame, st->requestBytes);
  const LONG frames = st->requestBytes / (st->sixteenBit ? 4 : 8);
  for (LONG i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      const double v = src->Value(st->requestFrame + i, c);
      if (st->sixteenBit)
        static_cast<SHORT*>(st->requestAddress)[2 * i + c] = static_cast<SHORT>(std::lrint(v));
      else
        static_cast<float*>(st->requestAddress)[2 * i + c] = static_cast<float>(v / 32768.0);
    }
  return 1;
}

// A state reading `src`, with blocks of `frames` frames.
struct Player {
  ToneSource src;
  ObjectResampleState st;
  DWORD flags = 0;
  std::vector<float> block;
  explicit Player(LONG mode, float factor, float pitch, bool sixteen = true, LONG frames = 1024) {
    st.reader = ReadTone;
    st.readerContext = &src;
    st.mode = mode;
    st.stretchFactor = factor;
    st.pitch = pitch;
    st.sixteenBit = sixteen;
    st.playBlockFrames = frames;
    st.beatFlags = &flags;
    block.resize(static_cast<size_t>(frames) * 2);
    st.output = block.data();
    st.outputBytes = frames * (sixteen ? 4 : 8);
  }
  ~Player() { DestroyObjectStretcher(&st); }
  // `blocks` blocks, left channel, in 16-bit scale.
  std::vector<float> Left(int blocks, int* failed = nullptr) {
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
      const int n = ObjectStretchBlock(&st);
      if (n != st.outputBytes / (st.sixteenBit ? 2 : 4) && failed) ++*failed;
      for (size_t i = 0; i < block.size(); i += 2) {
        const float v = st.sixteenBit ? reinterpret_cast<const SHORT*>(block.data())[i]
                                      : block[i] * 32768.0f;
        out.push_back(v);
      }
    }
    return out;
  }
};

double CrossingRate(const std::vector<float>& v, size_t from, size_t to) {
  size_t first = 0, last = 0;
  int count = 0;
  for (size_t i = from + 1; i < to && i < v.size(); ++i)
    if (v[i - 1] < 0.0f && v[i] >= 0.0f) {
      if (!count) first = i;
      last = i;
      ++count;
    }
  return count < 2 ? 0.0 : (count - 1) * 44100.0 / static_cast<double>(last - first);
}

// Factor and pitch are limited; u = 1 / factor is kept out of the band
// around 1 unless it is exactly 1 (and the pitch not exactly 1).
TEST(ObjectStretcher, LimitsAndTheBandAroundOne) {
  struct Case {
    float factor, pitch;
    float limitedFactor, limitedPitch, u;
  } cases[] = {
      {3.0f, 0.0f, 2.0f, 0.0f, 0.5f},
      {0.25f, 0.0f, 0.5f, 0.0f, 2.0f},
      {0.0f, 0.0f, 1.0f, 0.0f, 1.0f},
      {-3.0f, 0.0f, -2.0f, 0.0f, 0.5f},
      {-0.25f, 0.0f, -0.5f, 0.0f, 2.0f},
      {1.5f, 15.0f, 1.5f, 12.0f, 1.0f / 1.5f},
      {1.5f, -20.0f, 1.5f, -12.0f, 1.0f / 1.5f},
      {1.0000005f, 0.0f, 1.0000005f, 0.0f, 0.999999f},
      {0.9999995f, 0.0f, 0.9999995f, 0.0f, 1.00001f},
      {1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
      {1.0f, 1.0f, 1.0f, 1.0f, 1.00001f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.factor) + " " + std::to_string(k.pitch));
    Player p(OBJECT_STANDARD, k.factor, k.pitch);
    ASSERT_EQ(ObjectStretchBlock(&p.st), 2048);
    EXPECT_FLOAT_EQ(p.st.stretchFactor, k.limitedFactor);
    EXPECT_FLOAT_EQ(p.st.pitch, k.limitedPitch);
    ASSERT_NE(p.st.stretcher, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(p.st.stretcher->u), k.u);
    EXPECT_FLOAT_EQ(ObjectStretchU(k.limitedFactor, k.limitedPitch), k.u);
  }
  EXPECT_EQ(ObjectStretchBlock(nullptr), 0);
}

// At factor 1 and pitch 0 the idle counter grows; after 10 such blocks the
// object is no longer active; any other block makes it active again.
TEST(ObjectStretcher, IdleBlocksEndTheActiveState) {
  Player p(OBJECT_STANDARD, 1.0f, 2.0f);
  ObjectStretchBlock(&p.st);
  EXPECT_EQ(p.st.active, 1);
  p.st.pitch = 0.0f;
  for (int b = 1; b <= 11; ++b) {
    ObjectStretchBlock(&p.st);
    EXPECT_EQ(p.st.idleBlocks, b);
    EXPECT_EQ(p.st.active, b <= 10 ? 1 : 0) << b;
  }
  p.st.stretchFactor = 0.9f;
  ObjectStretchBlock(&p.st);
  EXPECT_EQ(p.st.active, 1);
  EXPECT_EQ(p.st.idleBlocks, 0);
}

// What each mode sets up: beat material only with examined, usable beats
// (or a caller's markers), else the standard mode and a beat check.
TEST(ObjectStretcher, TheSetUpOfEachMode) {
  const int64_t markers[] = {0, 11025, 22050};
  struct Case {
    const char* what;
    LONG mode;
    DWORD flags;
    LONG markerCount;
    float pitch;
    int unitMode;
    double resampleFactor, segmentPitchFactor;
    int resampleOnly;
  } cases[] = {
      {"standard", OBJECT_STANDARD, 0, 0, 0.0f, 1, 1.0, 1.0, 0},
      {"standard, 12 up", OBJECT_STANDARD, 0, 0, 12.0f, 1, 0.5, 1.0, 0},
      {"beats usable", OBJECT_BEATS, 0xC0, 0, 12.0f, 0, 1.0, 0.5, 0},
      {"beats examined, not usable", OBJECT_BEATS, 0x80, 0, 0.0f, 1, 1.0, 1.0, 0},
      {"beats by markers without markers", OBJECT_BEATS_BY_MARKERS, 0, 0, 0.0f, 1, 1.0, 1.0, 0},
      {"beats by markers", OBJECT_BEATS_BY_MARKERS, 0, 3, -12.0f, 0, 1.0, 2.0, 0},
      {"beats by two markers", OBJECT_BEATS_BY_MARKERS, 0, 2, 0.0f, 0, 1.0, 1.0, 0},
      {"beats by one marker", OBJECT_BEATS_BY_MARKERS, 0, 1, 0.0f, 1, 1.0, 1.0, 0},
      {"beats with one marker, never examined", OBJECT_BEATS, 0x80, 1, 0.0f, 1, 1.0, 1.0, 0},
      {"beats with two markers, not usable", OBJECT_BEATS, 0x80, 2, 0.0f, 0, 1.0, 1.0, 0},
      {"beats with markers, never examined", OBJECT_BEATS, 0, 3, 0.0f, 0, 1.0, 1.0, 0},
      {"resample only", OBJECT_RESAMPLE_ONLY, 0, 0, 0.0f, 1, 0.5, 1.0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Player p(k.mode, k.mode == OBJECT_RESAMPLE_ONLY ? 2.0f : 1.5f, k.pitch);
    p.flags = k.flags;
    p.st.markerCount = k.markerCount;
    p.st.markers = markers;
    ASSERT_EQ(ObjectStretchBlock(&p.st), 2048);
    const StretchUnit& u = p.st.stretcher->unit;
    EXPECT_EQ(u.mode, k.unitMode);
    EXPECT_NEAR(u.params.resampleFactor, k.resampleFactor, 1e-6);
    EXPECT_NEAR(u.params.segmentPitchFactor, k.segmentPitchFactor, 1e-6);
    EXPECT_EQ(u.params.resampleOnly, k.resampleOnly);
    EXPECT_EQ(u.blockFrames, 2048);
    EXPECT_EQ(u.crossfade, 900);
    // The flags of an examined object stay as they are.
    if (k.flags & kObjectBeatsExamined) {
      EXPECT_EQ(p.flags, k.flags);
    }
  }
}

// A source whose samples count the stream frames (modulo 30000).
int ReadFrameNumbers(ObjectResampleState* st) {
  if (st->requestBytes <= 0) return 1;
  static_cast<ToneSource*>(st->readerContext)->requests.emplace_back(st->requestFrame, st->requestBytes);
  auto* out = static_cast<SHORT*>(st->requestAddress);
  for (LONG i = 0; i < st->requestBytes / 4; ++i) {
    out[2 * i] = static_cast<SHORT>((st->requestFrame + i) % 30000);
    out[2 * i + 1] = static_cast<SHORT>(-((st->requestFrame + i) % 30000));
  }
  return 1;
}

// A refill that ends exactly at the buffer's end, or passes it by one
// frame, goes on at the buffer's start: every frame reads back as written.
TEST(ObjectStretcher, TheRingGoesOnAtItsStartAfterItsEnd) {
  struct Case {
    int64_t first, second, third;  // frames filled up to, one refill after another
  } cases[] = {
      {90000, 90010, 90015},  // the second ends at the buffer's end
      {90009, 90011, 90020},  // the second passes it by one frame
      {45000, 90009, 90010},  // the third fills the last slot alone
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.second));
    Player p(OBJECT_STANDARD, 1.0f, 0.0f, true, 10);
    ASSERT_EQ(CreateObjectStretcher(&p.st), 1);
    p.st.reader = ReadFrameNumbers;
    StretchInputRing* ring = p.st.ring;
    // After each refill its last frame is held (read back without refilling).
    int64_t at = 0;
    for (int64_t to : {k.first, k.second, k.third}) {
      ReadInputRing(ring, nullptr, nullptr, at, to - at, &p.st, 1, 1);
      at = to;
      EXPECT_EQ(ring->totalFrames, to);
      float last[2] = {-1.0f, -1.0f};
      ReadInputRing(ring, last, nullptr, to - 1, 1, &p.st, 1, 0);
      EXPECT_EQ(last[0], static_cast<float>((to - 1) % 30000)) << to;
    }
    EXPECT_EQ(ring->totalFrames, k.third);
    EXPECT_EQ(ring->writePointer, k.third % ring->capacity);
    std::vector<float> f(2 * 30);
    ReadInputRing(ring, f.data(), nullptr, k.third - 30, 30, &p.st, 1, 0);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(f[2 * i], static_cast<float>((k.third - 30 + i) % 30000)) << i;
  }
}

// The ring refills through the reader (one call, or two at the buffer's
// end), copies any frames it holds, and gives silence before the stream and
// for frames it no longer holds.
TEST(ObjectStretcher, TheInputRingWrapsAndForgets) {
  Player p(OBJECT_STANDARD, 1.0f, 0.0f, true, 10);
  p.src.clickEvery = 0;
  p.src.amplitude = 0;
  ASSERT_EQ(CreateObjectStretcher(&p.st), 1);
  StretchInputRing* ring = p.st.ring;
  ASSERT_EQ(ring->capacity, 90010);
  // A source whose samples count the frames.
  p.st.reader = [](ObjectResampleState* st) {
    if (st->requestBytes <= 0) return 1;
    static_cast<ToneSource*>(st->readerContext)->requests.emplace_back(st->requestFrame, st->requestBytes);
    auto* out = static_cast<SHORT*>(st->requestAddress);
    for (LONG i = 0; i < st->requestBytes / 4; ++i) {
      out[2 * i] = static_cast<SHORT>((st->requestFrame + i) % 30000);
      out[2 * i + 1] = static_cast<SHORT>(-((st->requestFrame + i) % 30000));
    }
    return 1;
  };
  std::vector<float> f(2 * 20);
  std::vector<SHORT> s(2 * 20);
  ReadInputRing(ring, f.data(), s.data(), -5, 20, &p.st, 1, 1);
  ASSERT_EQ(p.src.requests.size(), 1u);
  EXPECT_EQ(p.src.requests[0], (std::pair<int64_t, LONG>{0, 15 * 4}));
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[2 * 5], 0.0f);
  EXPECT_EQ(f[2 * 19], 14.0f);
  EXPECT_EQ(s[2 * 19 + 1], -14);
  // Up to just behind the buffer's end, then across it: two calls.
  ReadInputRing(ring, nullptr, nullptr, 15, 90000 - 15, &p.st, 1, 1);
  ASSERT_EQ(p.src.requests.size(), 2u);
  ReadInputRing(ring, f.data(), nullptr, 89995, 20, &p.st, 1, 1);
  ASSERT_EQ(p.src.requests.size(), 4u);
  EXPECT_EQ(p.src.requests[2], (std::pair<int64_t, LONG>{90000, 10 * 4}));
  EXPECT_EQ(p.src.requests[3], (std::pair<int64_t, LONG>{90010, 5 * 4}));
  EXPECT_EQ(ring->wrapped, 1);
  EXPECT_EQ(ring->writePointer, 5);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(f[2 * i], static_cast<float>((89995 + i) % 30000)) << i;
  // Frame 4 was overwritten by frame 90014: silence now, frame 5 still there.
  ReadInputRing(ring, f.data(), nullptr, 4, 2, &p.st, 1, 0);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[2], 5.0f);
  // A rewind starts the stream again at frame 0 and asks for a fresh set-up.
  ResetObjectStretchInput(&p.st);
  EXPECT_EQ(ring->reset, 1);
  EXPECT_EQ(ring->totalFrames, 0);
  p.src.requests.clear();
  ReadInputRing(ring, f.data(), nullptr, 0, 3, &p.st, 1, 1);
  ASSERT_EQ(p.src.requests.size(), 1u);
  EXPECT_EQ(p.src.requests[0].first, 0);
  EXPECT_EQ(f[4], 2.0f);
}

// A stretched or pitch-shifted tone keeps its pitch or takes the interval
// the pitch gives, in both sample formats; the source is read at the pace
// the factor gives (the input consumed grows by 1 / factor of the output).
TEST(ObjectStretcher, PitchAndPaceOfWhatIsPlayed) {
  struct Case {
    LONG mode;
    float factor, pitch;
    bool sixteen;
    double hz;  // of the left channel
  } cases[] = {
      {OBJECT_STANDARD, 1.0f / 1.5f, 0.0f, true, 441.0},
      {OBJECT_STANDARD, 1.0f / 1.5f, 0.0f, false, 441.0},
      {OBJECT_STANDARD, 2.0f, 0.0f, true, 441.0},
      {OBJECT_STANDARD, 1.0f, 7.0f, true, 441.0 * std::exp2(7.0 / 12)},
      {OBJECT_STANDARD, 1.0f, -12.0f, false, 220.5},
      {OBJECT_STANDARD, 0.8f, 5.0f, true, 441.0 * std::exp2(5.0 / 12)},
      {OBJECT_RESAMPLE_ONLY, 1.25f, 0.0f, true, 441.0 * 1.25},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.mode) + " " + std::to_string(k.factor) + " " + std::to_string(k.pitch) + " " +
                 std::to_string(k.sixteen));
    Player p(k.mode, k.factor, k.pitch, k.sixteen);
    int failed = 0;
    const std::vector<float> left = p.Left(100, &failed);
    EXPECT_EQ(failed, 0);
    EXPECT_NEAR(CrossingRate(left, 4096, left.size()), k.hz, k.hz * 0.004);
    // Level: the tone's amplitude within 10 %.
    float peak = 0.0f;
    for (size_t i = 4096; i < left.size(); ++i) peak = std::max(peak, std::fabs(left[i]));
    EXPECT_NEAR(peak, 12000.0f, 1200.0f);
    // Where the unit stands in its input: the frames played times the speed.
    const double played = static_cast<double>(left.size());
    EXPECT_NEAR(static_cast<double>(p.st.stretcher->unit.nextInput), played * std::fabs(k.factor),
                played * 0.05 + 20000);
  }
}

// Resampled only, the segment stage passes the source through unchanged and
// the interpolator reads it at the factor's pace: output frame n is the
// source at n x factor, interpolated linearly between its two frames (the
// frame before the stream is silence), to the rounding of 16 bits, block
// after block.
TEST(ObjectStretcher, ResampledOnlyIsTheSourceInterpolatedLinearly) {
  for (float factor : {1.25f, 0.8f, 1.7f}) {
    SCOPED_TRACE(factor);
    Player p(OBJECT_RESAMPLE_ONLY, factor, 0.0f);
    p.src.hz = 300.0;
    const ToneSource& src = p.src;
    std::vector<float> left, right;
    for (int b = 0; b < 60; ++b) {
      ASSERT_EQ(ObjectStretchBlock(&p.st), 2048);
      const SHORT* out = reinterpret_cast<const SHORT*>(p.block.data());
      for (int i = 0; i < 1024; ++i) {
        left.push_back(out[2 * i]);
        right.push_back(out[2 * i + 1]);
      }
    }
    // The source frame as the reader rounds it.
    auto sample = [&](int64_t f, int c) { return f < 0 ? 0.0 : static_cast<double>(std::lrint(src.Value(f, c))); };
    // The step the interpolator takes, as the unit holds it.
    const double step = 1.0 / p.st.stretcher->unit.params.resampleFactor;
    int off = 0;
    double position = 0.0;
    for (size_t n = 0; n < left.size(); ++n, position += step) {
      const int64_t i = static_cast<int64_t>(std::ceil(position - 1e-9));
      const double x = static_cast<double>(i) - position;
      for (int c = 0; c < 2; ++c) {
        const double want = (1.0 - x) * sample(i, c) + x * sample(i - 1, c);
        const double got = c ? right[n] : left[n];
        if (std::fabs(got - want) > 1.01 && ++off <= 5) ADD_FAILURE() << "frame " << n << " channel " << c << ": " << got << " for " << want;
      }
    }
    EXPECT_EQ(off, 0);
  }
}

// A beat-material object never examined plays its first block standard,
// runs the check once and then uses the beat mode only when it succeeded.
TEST(ObjectStretcher, TheBeatCheckDecidesOnce) {
  struct Case {
    const char* what;
    LONG clickEvery;
    int64_t samples;
    DWORD flags;
    int unitMode;
  } cases[] = {
      {"clicks every quarter second", 11025, 2 * 8 * 11025, 0xC0, 0},
      {"a tone", 0, 2 * 8 * 11025, 0x80, 1},
      {"longer than 4000000 samples", 11025, 4000002, 0x80, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Player p(OBJECT_BEATS, 0.75f, 0.0f);
    p.src.clickEvery = k.clickEvery;
    p.st.objectSamples = k.samples;
    ASSERT_EQ(ObjectStretchBlock(&p.st), 2048);
    EXPECT_EQ(p.flags, k.flags);
    EXPECT_EQ(p.st.stretcher->unit.mode, k.unitMode);
    // The check read the object from its start, chunk by chunk; the block
    // after it started the stream again at frame 0.
    if (k.samples <= kObjectBeatCheckLimit) {
      ASSERT_FALSE(p.src.requests.empty());
      EXPECT_EQ(p.src.requests.front().first, 0);
    }
    const size_t before = p.src.requests.size();
    const std::vector<float> left = p.Left(20);
    EXPECT_EQ(p.flags, k.flags);
    EXPECT_GT(p.src.requests.size(), before);
    // What it plays: the clicks or the tone come out whole.
    float peak = 0.0f;
    for (float x : left) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.9f * (k.clickEvery ? 20000.0f : 12000.0f));
    if (k.unitMode == 0) {
      const StretchUnit& u = p.st.stretcher->unit;
      // The beats it cuts at are those found in the ring as it plays,
      // about a click apart.
      ASSERT_GE(u.beats.positions.size(), 2u);
      EXPECT_NEAR(static_cast<double>(u.beats.positions[1] - u.beats.positions[0]), 11025.0, 500.0);
      EXPECT_GE(u.beatIndex, 1u);
    }
  }
}

class ObjectStretchRenderTest : public MixFixture {
 protected:
  std::string WriteFloats(const std::string& name, const std::vector<float>& v) {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    std::fwrite(v.data(), sizeof(float), v.size(), f);
    std::fclose(f);
    return path;
  }
};

// An object of a virtual project stretched x1.5 plays for 1.5 times its
// source's length at its pitch: numpy finds its tone burst ending where the
// offline stretch of the same audio ends it, at the same pitch and level.
TEST_F(ObjectStretchRenderTest, AnObjectStretchedByOneAndAHalfPlaysAsTheOfflineStretch) {
  constexpr LONG kTone = 44100, kTotal = 2 * 44100;
  auto tone = [](LONG f, int c) {
    return f < kTone ? 12000.0 * std::sin(2 * kPi * (c ? 660.0 : 440.0) * f / 44100.0) : 0.0;
  };
  // The offline stretch of the same audio: written behind it.
  ProjektInfo* w = Source(kTotal + 3 * kTotal, 2, 16, [&](LONG f, int c) { return f < kTotal ? tone(f, c) : 0.0; });
  ASSERT_NE(w, nullptr);
  g_StretchSettings = StretchSettings{};
  g_StretchSettings.Algorithm = 1;
  g_StretchSettings.Operation = 3;
  g_Settings.ResaFaktor = 1.5;
  g_Settings.ResaDelta = 900;
  g_StretchUnit = StretchUnit{};
  g_KeepRunning = 1;
  ASSERT_EQ(ApplyTimeStretch(w, w, 0, kTotal, kTotal), 1);
  std::vector<float> offline(static_cast<size_t>(3 * kTotal / 2) * 2);
  VPointer* r = CreatePointer(FirstEntry<SampleInfo>(&w->pi_Channels), 2 * kTotal, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(r, nullptr);
  for (float& x : offline) x = ReadSample(r) / 32768.0f;
  FreeVPointer(r, __FILE__, __LINE__);
  FreeStretchUnit(&g_StretchUnit);
  const std::string offlinePath = WriteFloats("offline.raw", offline);

  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    SCOPED_TRACE(resolution);
    g_MixResolution = resolution;
    ProjektInfo* s = Source(kTotal, 2, 16, tone);
    ASSERT_NE(s, nullptr);
    ProjektInfo* v = Vip(1, 4 * kTotal);
    ASSERT_NE(v, nullptr);
    PlayListEntry* o = Object(TrackOf(v, 0), s, 0, 3 * kTotal / 2);
    o->ple_RateFactor = static_cast<float>(1.0 / 1.5);
    UpdateObjectResampleMode(o);
    ASSERT_EQ(o->ple_PlayState.ops_ResampleMode, RESAMPLE_STRETCH);
    AudioOutUnit* u = Open(v);
    std::vector<float> played;
    while (played.size() < offline.size()) {
      const std::vector<SHORT> part = Render(u);
      for (SHORT x : part) played.push_back(x / 32768.0f);
    }
    played.resize(offline.size());
    CloseAllAudioOutUnits();
    // The stretcher of the object and its ring were made for the render.
    const std::string playedPath = WriteFloats("played.raw", played);
    const std::string check = "/usr/bin/python3 '" TEST_SOURCE_DIR "/object_stretch_check.py' '" + playedPath + "' '" +
                              offlinePath + "' 44100 440 " + std::to_string(3 * kTone / 2);
    EXPECT_EQ(std::system(check.c_str()), 0);
  }
}

}  // namespace
