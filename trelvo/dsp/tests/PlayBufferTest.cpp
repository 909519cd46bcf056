// Play-buffer filling of wave projects: the play span table, loops, stops,
// backward play, varispeed, muting and mono, the position history, sample
// conversion and the small playback controls.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

namespace {

class PlayBufferTest : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    g_PreRollMillis = 0;
    g_PlayAll = 0;
    g_BackToStart = 0;
    g_PositionHistoryOff = 0;
    ClearPositionHistory();
  }

  // A stereo RAM project whose left sample of frame f is f and right -f (at 1000 Hz).
  ProjektInfo* Ramp(LONG frames) {
    return MakeRamProject(frames, true, [](LONG i) { return (i & 1) ? -(i / 2) : i / 2; }, 1000);
  }

  // A unit without a device on the project, with `frames` per buffer.
  AudioOutUnit* Unit(ProjektInfo* p, LONG frames, DWORD playFlags, LONG device = -1) {
    g_Settings.RamBuffer = frames;
    SetProjectPlayFlags(p, playFlags);
    AudioOutUnit* u = &g_AudioOutUnits[0];
    EXPECT_EQ(OpenAudioOutUnit(u, p, device, nullptr), 1);
    return u;
  }

  static const SHORT* Out(AudioOutUnit* u, LONG index = 0) { return reinterpret_cast<const SHORT*>(u->pu_Buffers[index]); }

  // Frames of the output that do not equal left = frame, right = -frame of `expect`.
  static int Mismatches(AudioOutUnit* u, const std::vector<LONG>& expect, LONG index = 0) {
    int bad = 0;
    const SHORT* o = Out(u, index);
    for (size_t f = 0; f < expect.size(); ++f)
      if (o[2 * f] != expect[f] || o[2 * f + 1] != -expect[f]) ++bad;
    return bad;
  }
};

TEST_F(PlayBufferTest, ThePlaySpanFollowsThePlayFlags) {
  ProjektInfo* p = Ramp(10);
  ASSERT_NE(p, nullptr);
  p->pi_Length = 10000;  // the table is about positions only
  g_PreRollMillis = 100;  // 100 frames at 1000 Hz
  SetLoopWindow(2000, 3000);
  struct Case {
    LONG a, b;
    DWORD flags;
    LONG start, end;
  };
  const Case cases[] = {
      {500, 700, PF_INTO_LOOP | PF_BACKWARD, 700, 10000},
      {2500, 2700, PF_INTO_LOOP, 2000, 2500},
      {500, 2700, PF_INTO_LOOP, 2000, 2700},
      {500, 700, PF_INTO_LOOP, 0, 500},
      {500, 700, 0x1, 0, 10000},
      {500, 700, PF_FROM_CUT_START, 500, 600},
      {9950, 9990, PF_FROM_CUT_START, 9950, 10000},
      {500, 700, PF_FROM_CUT_END, 700, 800},
      {500, 700, PF_TO_CUT_START, 400, 500},
      {50, 700, PF_OVER_CUT, 0, 50},
      {500, 700, PF_TO_CUT_END, 600, 700},
      {500, 700, PF_LOOP_WINDOW, 2000, 3000},
      {500, 700, PF_LOOP_WINDOW | PF_ONCE, 2000, 3000},
      {700, 500, PF_ONCE, 500, 700},
      {500, 700, 0, 500, 700},
  };
  for (const Case& c : cases) {
    LONG s = -1, e = -1;
    ComputePlaySpan(p, c.a, c.b, c.flags, &s, &e);
    EXPECT_EQ(s, c.start) << std::hex << c.flags << std::dec << " " << c.a << "-" << c.b;
    EXPECT_EQ(e, c.end) << std::hex << c.flags << std::dec << " " << c.a << "-" << c.b;
  }
  p->pi_Length = 10;
  Drop(p);
}

TEST_F(PlayBufferTest, AShortLoopRepeatsThroughTheBufferAndTheNextPassContinues) {
  ProjektInfo* p = Ramp(1000);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 200;
  p->pi_RangeInfo.ri_Right = 300;
  AudioOutUnit* u = Unit(p, 8000, PF_LOOP);
  std::vector<LONG> expect(8000);
  for (LONG f = 0; f < 8000; ++f) expect[f] = 200 + f % 100;
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  EXPECT_EQ(Mismatches(u, expect), 0);
  EXPECT_EQ(u->pu_ReadPosition, 200);
  EXPECT_EQ(u->pu_EndReached, 0);
  // A buffer that is not a whole number of loops leaves the position inside.
  CloseAllAudioOutUnits();
  u = Unit(p, 8050, PF_LOOP);
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  EXPECT_EQ(u->pu_ReadPosition, 250);
  expect.resize(8050);
  for (LONG f = 0; f < 8050; ++f) expect[f] = 200 + f % 100;
  EXPECT_EQ(Mismatches(u, expect), 0);
  ASSERT_EQ(FillPlayBuffer(u, 1, 1, nullptr), 1);
  for (LONG f = 0; f < 8050; ++f) expect[f] = 200 + (f + 50) % 100;
  EXPECT_EQ(Mismatches(u, expect, 1), 0);
  Drop(p);
}

TEST_F(PlayBufferTest, AStopModeEndsInSilenceAndTheEndStaysReached) {
  ProjektInfo* p = Ramp(1000);
  ASSERT_NE(p, nullptr);
  g_PreRollMillis = 100;
  p->pi_RangeInfo.ri_Left = 300;
  p->pi_RangeInfo.ri_Right = 400;
  AudioOutUnit* u = Unit(p, 250, PF_FROM_CUT_END);
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  std::vector<LONG> expect(250, 0);
  for (LONG f = 0; f < 100; ++f) expect[f] = 400 + f;
  EXPECT_EQ(Mismatches(u, expect), 0);
  EXPECT_EQ(u->pu_EndReached, 1);
  EXPECT_EQ(u->pu_EndState, END_RENDERED);
  ASSERT_EQ(FillPlayBuffer(u, 1, 1, nullptr), 1);
  EXPECT_EQ(Mismatches(u, std::vector<LONG>(250, 0), 1), 0);
  EXPECT_EQ(u->pu_EndReached, 1);
  Drop(p);
}

// Play over the cut: the pre-roll before the range, then on from its end
// (read position -1 moved into the span after it, flags 0x100) for the
// pre-roll's length, then silence.
TEST_F(PlayBufferTest, PlayingOverTheCutSkipsTheRangeAndStopsAfterIt) {
  ProjektInfo* p = Ramp(1000);
  ASSERT_NE(p, nullptr);
  g_PreRollMillis = 100;
  p->pi_RangeInfo.ri_Left = 300;
  p->pi_RangeInfo.ri_Right = 400;
  AudioOutUnit* u = Unit(p, 250, PF_OVER_CUT);
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  std::vector<LONG> expect(250, 0);
  for (LONG f = 0; f < 100; ++f) expect[f] = 200 + f;
  for (LONG f = 100; f < 200; ++f) expect[f] = 300 + f;
  EXPECT_EQ(Mismatches(u, expect), 0);
  EXPECT_EQ(u->pu_PlayFlags, static_cast<DWORD>(PF_FROM_CUT_END));
  EXPECT_EQ(u->pu_EndReached, 1);
  Drop(p);
}

TEST_F(PlayBufferTest, BackwardPlayReversesTheRangeAndStopsOnce) {
  ProjektInfo* p = Ramp(1000);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = 200;
  AudioOutUnit* u = Unit(p, 150, PF_ONCE | PF_BACKWARD);
  u->pu_ReadPosition = 200;
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  std::vector<LONG> expect(150, 0);
  for (LONG f = 0; f < 100; ++f) expect[f] = 199 - f;
  EXPECT_EQ(Mismatches(u, expect), 0);
  EXPECT_EQ(u->pu_EndReached, 1);
  // Looping backwards wraps from the start to the end of the range.
  CloseAllAudioOutUnits();
  u = Unit(p, 150, PF_BACKWARD);
  u->pu_ReadPosition = 200;
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  for (LONG f = 0; f < 150; ++f) expect[f] = 199 - (f % 100);
  EXPECT_EQ(Mismatches(u, expect), 0);
  EXPECT_EQ(u->pu_ReadPosition, 150);
  Drop(p);
}

TEST_F(PlayBufferTest, NearUnitySpeedReadsStraightAndVarispeedGoesThroughTheResampler) {
  ProjektInfo* p = Ramp(5000);
  ASSERT_NE(p, nullptr);
  AudioOutUnit* u = Unit(p, 1000, PF_ONCE);
  SetPlaySpeed(1.000005);
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  EXPECT_EQ(u->pu_FramesToRead, 1000);
  std::vector<LONG> expect(1000);
  for (LONG f = 0; f < 1000; ++f) expect[f] = f;
  EXPECT_EQ(Mismatches(u, expect), 0);
  EXPECT_EQ(u->pu_ReadPosition, 1000);
  CloseAllAudioOutUnits();
  u = Unit(p, 1000, PF_ONCE);
  SetPlaySpeed(1.0001);
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  const LONGLONG step = static_cast<LONGLONG>(std::trunc(1.0001 * 65536.0));
  const LONG toRead = static_cast<LONG>(step * 1000 / 65536) + 1;
  EXPECT_EQ(u->pu_FramesToRead, toRead);
  // Linear interpolation one frame late: output frame f lies between input
  // frames k - 2 and k - 1 after k = (f + 1) x step / 65536 frames consumed.
  const SHORT* o = Out(u);
  int bad = 0;
  for (LONG f = 1; f < 1000; ++f) {
    const LONGLONG pos = (f + 1) * step;
    const LONG k = static_cast<LONG>(pos / 65536), frac = static_cast<LONG>(pos % 65536);
    const LONG left = (k - 2) + ((frac * 1) >> 16);
    const LONG right = -(k - 2) + ((frac * -1) >> 16);
    if (o[2 * f] != left || o[2 * f + 1] != right) ++bad;
  }
  EXPECT_EQ(bad, 0);
  // The read position moved by the frames the resampler consumed.
  EXPECT_EQ(u->pu_ReadPosition, toRead - 1);
  // At half speed a buffer consumes half as many frames.
  SetPlaySpeed(0.5);
  const LONG before = u->pu_ReadPosition;
  ASSERT_EQ(FillPlayBuffer(u, 1, 1, nullptr), 1);
  EXPECT_EQ(u->pu_ReadPosition - before, 500);
  // Twice the speed reads one frame more than two buffers, which the
  // channel buffers hold.
  SetPlaySpeed(2.0);
  const LONG at = u->pu_ReadPosition;
  ASSERT_EQ(FillPlayBuffer(u, 1, 2, nullptr), 1);
  EXPECT_EQ(u->pu_FramesToRead, 2001);
  EXPECT_EQ(u->pu_ReadPosition - at, 2000);
  Drop(p);
}

TEST_F(PlayBufferTest, AFastScrubNeverReadsOrCopiesPastTheUnitsBuffers) {
  // Faster than twice the speed the work buffers are made for: the fill
  // goes at twice the speed, forward and backward, and every buffer comes.
  ProjektInfo* p = Ramp(100000);
  ASSERT_NE(p, nullptr);
  for (const double speed : {2.5, 8.0, 64.0, -8.0}) {
    AudioOutUnit* u = Unit(p, 1000, speed < 0 ? PF_LOOP | PF_BACKWARD : PF_LOOP);
    u->pu_ReadPosition = 50000;
    u->pu_PlayPosition = 50000;
    SetPlaySpeed(speed);
    for (LONG i = 0; i < 8; ++i) {
      const LONG at = u->pu_ReadPosition;
      ASSERT_EQ(FillPlayBuffer(u, 1, i % u->pu_BufferCount, nullptr), 1) << speed;
      EXPECT_LE(u->pu_FramesToRead, 2001) << speed;
      EXPECT_EQ(std::abs(u->pu_ReadPosition - at), 2000) << speed << " buffer " << i;
    }
    CloseAllAudioOutUnits();
  }
  Drop(p);
}

TEST_F(PlayBufferTest, MutedSidesAndMonoFoldChangeTheOutput) {
  ProjektInfo* p = MakeRamProject(100, true, [](LONG i) { return (i & 1) ? 1000 : 3000; }, 1000);
  ASSERT_NE(p, nullptr);
  struct Case {
    DWORD word;
    SHORT left, right;
  };
  const Case cases[] = {{0, 3000, 1000}, {PW_MUTE_RIGHT, 3000, 0}, {PW_MUTE_LEFT, 0, 1000}, {PW_MONO, 2000, 2000}};
  for (const Case& c : cases) {
    ProjectPlayWords* w = GetProjectPlayWords(p);
    w->pw_ChannelWord = c.word;
    AudioOutUnit* u = Unit(p, 50, PF_ONCE);
    LONG peak = -1;
    ASSERT_EQ(FillPlayBuffer(u, 1, 0, &peak), 1);
    EXPECT_EQ(Out(u)[10], c.left) << c.word;
    EXPECT_EQ(Out(u)[11], c.right) << c.word;
    EXPECT_EQ(u->pu_Peaks[0], c.word == PW_MUTE_LEFT ? 0 : 3000) << c.word;
    EXPECT_EQ(peak, c.word == PW_MUTE_RIGHT ? 0 : 1000) << c.word;
    CloseAllAudioOutUnits();
  }
  GetProjectPlayWords(p)->pw_ChannelWord = 0;
  Drop(p);
}

TEST_F(PlayBufferTest, ThePositionHistoryKeepsTheLatest1000Parts) {
  ProjektInfo* p = Ramp(200000);
  ASSERT_NE(p, nullptr);
  AudioOutUnit* u = Unit(p, 1600, PF_LOOP, 0);
  ASSERT_NE(u->pu_Handle, nullptr);
  struct Case {
    double speed;
    LONG entries;
  };
  const Case cases[] = {{1.0, 16}, {0.15, 8}, {0.07, 4}, {0.03, 1}};
  std::vector<PlayedPosition> h(kPositionHistorySize);
  for (const Case& c : cases) {
    ClearPositionHistory();
    SetPlaySpeed(c.speed);
    ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
    EXPECT_EQ(GetPositionHistory(h.data(), kPositionHistorySize), c.entries) << c.speed;
  }
  // At normal speed each part of a sixteenth advances clock and position alike.
  SetPlaySpeed(1.0);
  ClearPositionHistory();
  const LONG start = u->pu_ReadPosition;
  ASSERT_EQ(FillPlayBuffer(u, 1, 1, nullptr), 1);
  ASSERT_EQ(GetPositionHistory(h.data(), kPositionHistorySize), 16);
  EXPECT_EQ(h[0].pp_Position, start + 100);
  EXPECT_EQ(h[15].pp_Position, start + 1600);
  EXPECT_EQ(h[15].pp_Clock - h[0].pp_Clock, 1500);
  // The history holds at most 1000 entries, the oldest go first.
  for (int i = 0; i < 70; ++i) ASSERT_EQ(FillPlayBuffer(u, 1, i % 4, nullptr), 1);
  ASSERT_EQ(GetPositionHistory(h.data(), kPositionHistorySize), kPositionHistorySize);
  EXPECT_EQ(h[999].pp_Position, u->pu_ReadPosition);
  EXPECT_EQ(h[999].pp_Clock - h[0].pp_Clock, 999 * 100);
  Drop(p);
}

TEST_F(PlayBufferTest, ARangeChangeMovesTheReadPositionIntoTheNewRange) {
  ProjektInfo* p = Ramp(10000);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = 1000;
  AudioOutUnit* u = Unit(p, 300, PF_LOOP);
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  EXPECT_EQ(u->pu_ReadPosition, 300);
  p->pi_RangeInfo.ri_Left = 5000;
  p->pi_RangeInfo.ri_Right = 6000;
  ASSERT_EQ(FillPlayBuffer(u, 1, 1, nullptr), 1);
  std::vector<LONG> expect(300);
  for (LONG f = 0; f < 300; ++f) expect[f] = 5000 + f;
  EXPECT_EQ(Mismatches(u, expect, 1), 0);
  EXPECT_EQ(u->pu_SpanPosition, 5000);
  Drop(p);
}

TEST_F(PlayBufferTest, EightBitFileDataBecomeSixteenBitSamples) {
  std::string wav = MakeWav("u8.wav", "-b 8 -e unsigned -r 8000 -c 1", "synth 0.375 sine 100");
  std::string image = host::test::ReadWholeFile(wav);
  const size_t data = image.find("data");
  ASSERT_NE(data, std::string::npos);
  ProjektInfo* p = OpenWav(wav);
  ASSERT_NE(p, nullptr);
  g_Settings.TestBuffer = 3000;
  SetProjectPlayFlags(p, PF_ONCE);
  AudioOutUnit* u = &g_AudioOutUnits[0];
  ASSERT_EQ(OpenAudioOutUnit(u, p, -1, nullptr), 1);
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  int bad = 0;
  for (int i = 0; i < 3000; ++i) {
    const int x = static_cast<unsigned char>(image[data + 8 + i]);
    if (Out(u)[i] != static_cast<SHORT>((x - 128) * 256)) ++bad;
  }
  EXPECT_EQ(bad, 0);
  Drop(p);
}

TEST_F(PlayBufferTest, SetPlayPositionRefusesAFrameBeyondTheEnd) {
  ProjektInfo* p = Ramp(100);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 10;
  p->pi_RangeInfo.ri_Right = 20;
  EXPECT_EQ(SetPlayPosition(p, 101, 2), 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 10);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 20);
  EXPECT_EQ(SetPlayPosition(p, -5, 2), 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 0);
  EXPECT_EQ(SetPlayPosition(nullptr, 0, 0), 0);
  // The loop window keeps its length when it moves to the range.
  SetLoopWindow(10, 40);
  p->pi_RangeInfo.ri_Left = 80;
  MoveLoopWindowToRange(p);
  EXPECT_EQ(GetLoopWindowStart(), 80);
  EXPECT_EQ(GetLoopWindowEnd(), 100);
  Drop(p);
}

TEST_F(PlayBufferTest, ReverseRoutinesAndPeaks) {
  BYTE frames[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ReverseStereo16(frames, 3);
  const BYTE stereo[12] = {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(frames, stereo, 12), 0);
  ReverseStereo24(frames, 2);
  const BYTE packed[12] = {7, 8, 1, 2, 3, 4, 9, 10, 11, 12, 5, 6};
  EXPECT_EQ(std::memcmp(frames, packed, 12), 0);
  SHORT s[6] = {100, -300, -32768, 5, 7, 2000};
  LONG l = 0, r = 0;
  MeasureBufferPeaks(reinterpret_cast<BYTE*>(s), 3, 16, 2, &l, &r);
  EXPECT_EQ(l, 32768);
  EXPECT_EQ(r, 2000);
  MeasureBufferPeaks(reinterpret_cast<BYTE*>(s), 6, 16, 1, &l, &r);
  EXPECT_EQ(l, 32768);
  EXPECT_EQ(r, 32768);
  // Each side's extreme at either end of the buffer, in every width.
  const struct {
    LONG bits, channels;
    std::vector<LONG> values;
    LONG left, right;
  } cases[] = {
      {16, 1, {-9000, 5, 7, 20}, 9000, 9000},
      {16, 2, {-9000, 3, 5, 7, 20, -4000}, 9000, 4000},
      {24, 2, {8388607, -2, 5, -8388608}, 8388607, 8388608},
      {32, 1, {7, 70000, -300000}, 300000, 300000},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> buffer;
    for (LONG v : c.values)
      for (LONG b = 0; b < c.bits / 8; ++b) buffer.push_back(static_cast<BYTE>(static_cast<DWORD>(v) >> (8 * b)));
    MeasureBufferPeaks(buffer.data(), static_cast<LONG>(c.values.size()) / c.channels, c.bits, c.channels, &l, &r);
    EXPECT_EQ(l, c.left) << c.bits << " bits, " << c.channels;
    EXPECT_EQ(r, c.right) << c.bits << " bits, " << c.channels;
  }
}

}  // namespace

namespace {

// Packed 24-bit play units: the width from the device width setting and the
// project's samples, and the fill in that width.
class WidePlayUnitTest : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    flags2_ = g_Settings.Flags2;
    dither_ = g_Settings.DitherFlags;
    g_Settings.DitherFlags = DITHER_NONE;
    g_PreRollMillis = 0;
    g_PlayAll = 0;
    g_BackToStart = 0;
    ClearPositionHistory();
    UseFileDevice();
  }
  void TearDown() override {
    g_Settings.Flags2 = flags2_;
    g_Settings.DitherFlags = dither_;
    PlaybackFixture::TearDown();
  }

  // A stereo RAM project of float samples: left of frame f is f / 8388607
  // of full scale, right the negated value.
  static ProjektInfo* FloatRamp(LONG frames) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 1000;
    params.pp_Sample.sp_Length = frames;
    params.pp_Sample.sp_Bits = 32;
    params.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
    std::strcpy(params.pp_Name, "float");
    ProjektInfo* p = CreateProjekt(&params);
    if (!p) return nullptr;
    p->pi_Rate = 1000;
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    if (!w) return p;
    for (LONGLONG i = 0; i < si->si_Length; ++i) {
      const double v = Value(static_cast<LONG>(i / 2)) / 8388607.0;
      WriteSample(w, static_cast<float>((i & 1) ? -v : v));
    }
    FreeVPointer(w, __FILE__, __LINE__);
    return p;
  }
  // Frame f's left value in 24-bit steps: above 16 bits, so that a 16-bit
  // path would lose it.
  static LONG Value(LONG f) { return 70000 + 3 * f; }

  AudioOutUnit* Unit(ProjektInfo* p, LONG frames, DWORD playFlags, LONG device = 0) {
    g_Settings.RamBuffer = frames;
    SetProjectPlayFlags(p, playFlags);
    AudioOutUnit* u = &g_AudioOutUnits[0];
    EXPECT_EQ(OpenAudioOutUnit(u, p, device, nullptr), 1);
    return u;
  }
  static LONG At(const AudioOutUnit* u, LONG sample, LONG index = 0) {
    const BYTE* b = u->pu_Buffers[index] + 3 * static_cast<size_t>(sample);
    return static_cast<LONG>(static_cast<DWORD>(b[0]) << 8 | static_cast<DWORD>(b[1]) << 16 |
                             static_cast<DWORD>(b[2]) << 24) >>
           8;
  }
  // Frames whose left is not `expect[f]` or whose right is not its negation.
  static int Mismatches(const AudioOutUnit* u, const std::vector<LONG>& expect, LONG index = 0) {
    int bad = 0;
    for (size_t f = 0; f < expect.size(); ++f)
      if (At(u, 2 * f, index) != expect[f] || At(u, 2 * f + 1, index) != -expect[f]) ++bad;
    return bad;
  }

 private:
  DWORD flags2_ = 0;
  LONG dither_ = 0;
};

TEST_F(WidePlayUnitTest, TheDeviceWidthSettingAndTheSamplesChooseTheUnitsWidth) {
  ProjektInfo* wide = FloatRamp(4000);
  ProjektInfo* narrow = MakeRamProject(4000, true, [](LONG i) { return i; }, 1000);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(narrow, nullptr);
  ASSERT_EQ(FirstEntry<SampleInfo>(&wide->pi_Channels)->si_BytesPerSample, 4);
  struct Case {
    DWORD flags2;
    bool floatSamples;
    LONG device, bits;
  };
  const Case cases[] = {
      {0x200, true, 0, 16},   // at most 16 bits
      {0, true, 0, 24},       // at most 24 bits
      {0x100, true, 0, 24},   // at most 32: a unit carries 24
      {0x8, true, 0, 24},     // the option word's other bits do not matter
      {0, false, 0, 16},      // 16-bit samples play at their width
      {0, true, -1, 16},      // a render without a device reads 16-bit data
  };
  EXPECT_EQ(PlayUnitBits(nullptr), 16);
  for (const Case& c : cases) {
    g_Settings.Flags2 = c.flags2;
    EXPECT_EQ(PlayUnitBits(c.floatSamples ? wide : narrow), c.floatSamples && c.flags2 != 0x200 ? 24 : 16) << c.flags2;
    AudioOutUnit* u = Unit(c.floatSamples ? wide : narrow, 1000, PF_ONCE, c.device);
    const LONG bytes = c.bits / 8;
    EXPECT_EQ(u->pu_Bits, c.bits) << c.flags2 << " " << c.floatSamples << " " << c.device;
    EXPECT_EQ(u->pu_BytesPerSample, bytes) << c.flags2;
    EXPECT_EQ(u->pu_OutputFormat, c.bits == 24 ? OUTPUT_PCM24 : OUTPUT_PCM16) << c.flags2;
    EXPECT_EQ(u->pu_BufferBytes, 1000 * 2 * bytes) << c.flags2;
    CloseAllAudioOutUnits();
  }
  Drop(wide);
  Drop(narrow);
}

TEST_F(WidePlayUnitTest, AWideUnitLoopsReversesMutesAndFoldsInTwentyFourBits) {
  g_Settings.Flags2 = 0;
  ProjektInfo* p = FloatRamp(1000);
  ASSERT_NE(p, nullptr);
  // A 100-frame loop through an 850-frame buffer, and where the next continues.
  p->pi_RangeInfo.ri_Left = 200;
  p->pi_RangeInfo.ri_Right = 300;
  AudioOutUnit* u = Unit(p, 850, PF_LOOP);
  ASSERT_EQ(u->pu_OutputFormat, OUTPUT_PCM24);
  std::vector<LONG> expect(850);
  for (LONG f = 0; f < 850; ++f) expect[f] = Value(200 + f % 100);
  LONG peak = -1;
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, &peak), 1);
  EXPECT_EQ(Mismatches(u, expect), 0);
  EXPECT_EQ(u->pu_ReadPosition, 250);
  // The meters get 16-bit magnitudes.
  EXPECT_EQ(peak, Value(299) >> 8);
  EXPECT_EQ(u->pu_Peaks[0], Value(299) >> 8);
  CloseAllAudioOutUnits();
  // Backward over the range, once: the range's frames last first, then silence.
  u = Unit(p, 150, PF_ONCE | PF_BACKWARD);
  u->pu_ReadPosition = 300;
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  expect.assign(150, 0);
  for (LONG f = 0; f < 100; ++f) expect[f] = Value(299 - f);
  EXPECT_EQ(Mismatches(u, expect), 0);
  EXPECT_EQ(u->pu_EndReached, 1);
  CloseAllAudioOutUnits();
  // Muted sides and the mono fold, read at frame 10 of the range.
  struct Case {
    DWORD word;
    LONG left, right;
  };
  const LONG v = Value(210);
  const Case cases[] = {{0, v, -v}, {PW_MUTE_RIGHT, v, 0}, {PW_MUTE_LEFT, 0, -v}, {PW_MONO, (v >> 1) + (-v >> 1), (v >> 1) + (-v >> 1)}};
  for (const Case& c : cases) {
    GetProjectPlayWords(p)->pw_ChannelWord = c.word;
    u = Unit(p, 50, PF_ONCE);
    ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
    EXPECT_EQ(At(u, 20), c.left) << c.word;
    EXPECT_EQ(At(u, 21), c.right) << c.word;
    CloseAllAudioOutUnits();
  }
  GetProjectPlayWords(p)->pw_ChannelWord = 0;
  Drop(p);
}

TEST_F(WidePlayUnitTest, VarispeedResamplesTwentyFourBitFramesAndStaysInItsBuffers) {
  g_Settings.Flags2 = 0;
  ProjektInfo* p = FloatRamp(20000);
  ASSERT_NE(p, nullptr);
  AudioOutUnit* u = Unit(p, 1000, PF_ONCE);
  SetPlaySpeed(1.5);
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  const LONGLONG step = 3 * 65536 / 2;
  EXPECT_EQ(u->pu_FramesToRead, static_cast<LONG>(step * 1000 / 65536) + 1);
  // Linear interpolation one frame late, in 24-bit steps (3 a frame).
  int bad = 0;
  for (LONG f = 1; f < 1000; ++f) {
    const LONGLONG pos = (f + 1) * step;
    const LONG k = static_cast<LONG>(pos / 65536), frac = static_cast<LONG>(pos % 65536);
    const LONG left = Value(k - 2) + static_cast<LONG>((static_cast<LONGLONG>(frac) * 3) >> 16);
    const LONG right = -Value(k - 2) + static_cast<LONG>((static_cast<LONGLONG>(frac) * -3) >> 16);
    if (At(u, 2 * f) != left || At(u, 2 * f + 1) != right) ++bad;
  }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(u->pu_ReadPosition, 1500);
  // Twice the speed and beyond: two buffers and a frame, held in the wide
  // channel buffers, forward and backward.
  for (const double speed : {2.0, 8.0, -8.0}) {
    CloseAllAudioOutUnits();
    u = Unit(p, 1000, speed < 0 ? PF_LOOP | PF_BACKWARD : PF_LOOP);
    u->pu_ReadPosition = u->pu_PlayPosition = 10000;
    SetPlaySpeed(speed);
    for (LONG i = 0; i < 4; ++i) {
      const LONG at = u->pu_ReadPosition;
      ASSERT_EQ(FillPlayBuffer(u, 1, i % u->pu_BufferCount, nullptr), 1) << speed;
      EXPECT_EQ(u->pu_FramesToRead, 2001) << speed;
      EXPECT_EQ(std::abs(u->pu_ReadPosition - at), 2000) << speed;
    }
  }
  SetPlaySpeed(1.0);
  Drop(p);
}

TEST_F(WidePlayUnitTest, SixteenAndEightBitDataGetAZeroLowByteInAWideUnit) {
  // A 16-bit and an 8-bit record read into a unit of packed 24-bit samples
  // (the unit made wide after opening: its buffers hold these frames).
  ProjektInfo* p = MakeRamProject(1000, true, [](LONG i) { return (i & 1) ? -(i / 2) * 7 : (i / 2) * 7; }, 1000);
  ASSERT_NE(p, nullptr);
  AudioOutUnit* u = Unit(p, 850, PF_ONCE, -1);
  u->pu_OutputFormat = OUTPUT_PCM24;
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  std::vector<LONG> expect(850);
  for (LONG f = 0; f < 850; ++f) expect[f] = f * 7 * 256;
  EXPECT_EQ(Mismatches(u, expect), 0);
  Drop(p);
  // 8-bit file data: (x - 128) << 8, then the zero low byte.
  std::string wav = MakeWav("u8.wav", "-b 8 -e unsigned -r 8000 -c 1", "synth 0.375 sine 100");
  std::string image = host::test::ReadWholeFile(wav);
  const size_t data = image.find("data");
  ASSERT_NE(data, std::string::npos);
  p = OpenWav(wav);
  ASSERT_NE(p, nullptr);
  g_Settings.TestBuffer = 1000;
  SetProjectPlayFlags(p, PF_ONCE);
  u = &g_AudioOutUnits[0];
  ASSERT_EQ(OpenAudioOutUnit(u, p, -1, nullptr), 1);
  u->pu_OutputFormat = OUTPUT_PCM24;
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  int bad = 0;
  for (int i = 0; i < 1000; ++i) {
    const int x = static_cast<unsigned char>(image[data + 8 + i]);
    if (At(u, i) != (x - 128) * 65536) ++bad;
  }
  EXPECT_EQ(bad, 0);
  Drop(p);
}

}  // namespace

namespace {

TEST_F(WidePlayUnitTest, FloatFileSamplesAreRoundedToTwentyFourBitsWithoutDither) {
  g_Settings.Flags2 = 0;
  // A float WAV whose samples fall between 24-bit steps.
  const std::string wav = MakeWav("float.wav", "-r 1000 -e floating-point -b 32 -c 2", "synth 1 sine 37 sine 91");
  ProjektInfo* p = OpenWav(wav);
  ASSERT_NE(p, nullptr);
  const std::string image = host::test::ReadWholeFile(wav);
  const size_t data = image.find("data");
  ASSERT_NE(data, std::string::npos);
  SetProjectPlayFlags(p, PF_ONCE);
  g_Settings.TestBuffer = 500;
  g_Settings.RamBuffer = 500;
  AudioOutUnit* u = &g_AudioOutUnits[0];
  ASSERT_EQ(OpenAudioOutUnit(u, p, 0, nullptr), 1);
  ASSERT_EQ(u->pu_OutputFormat, OUTPUT_PCM24);
  ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1);
  int bad = 0, fine = 0;
  for (LONG i = 0; i < 2 * u->pu_Frames; ++i) {
    float x;
    std::memcpy(&x, image.data() + data + 8 + 4 * i, 4);
    const LONG want = static_cast<LONG>(std::nearbyint(static_cast<double>(x) * 8388607.0));
    if (At(u, i) != want) ++bad;
    if (want & 0xFF) ++fine;
  }
  EXPECT_EQ(bad, 0);
  EXPECT_GT(fine, u->pu_Frames);  // the low byte carries the samples' detail
  Drop(p);
}

}  // namespace
