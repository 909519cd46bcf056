/*
 * Checks the sample cursor that reads and writes a channel of 8-bit, 16-bit or float samples block
 * by block. Creating a pointer enters the block of its start sample, stepping or moving enters
 * other blocks, and freeing it leaves the last one. Much of the work hangs on those moments: page
 * claims and dirty marks on entering, overview peaks and the restoring of a protected side on
 * leaving, and progress at a change of block. The tests therefore often cross a block edge and
 * look at pages, flags and files as well as sample values. The dither table and the settings are
 * shared globals, which the fixture or the test puts back.
 */
#include "trelvo/store/VPointer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

// Samples of 16 bits that fit into one block. The overview test counts 256 runs of 128 in a block,
// so this is 32768.
constexpr LONG kShortsPerBlock = kPageSize / 2;

class VPointerTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    dir_ = host::test::MakeTempFolder("vpointer");
    host::test::SetConfigHome(dir_ + "/config");
    ClearCrashLog();  // where the host keeps it now
    g_GlobalInfo->gi_PageLimit = 8;
    // With a table of zeros a dithered write only rounds; tests that want noise put their own
    // values in.
    std::memset(g_DitherNoise, 0, sizeof g_DitherNoise);
  }
  void TearDown() override {
    // Channels go first, while the store and the folder with their files still exist.
    for (SampleInfo* si : channels_) DeleteSample(nullptr, si);
    std::memset(g_DitherNoise, 0, sizeof g_DitherNoise);
    StoreFixture::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // A channel of `frames` frames: storage kind 1 (RAM) or 2 (file).
  SampleInfo* Channel(int kind, LONG frames, LONG bits, bool stereo = false) {
    SampleParams p{};
    p.sp_Length = frames;
    p.sp_Bits = bits;
    // The kind is itself the storage bit of the creation flags, 1 for RAM and 2 for file, and the
    // stereo bit is added to it.
    p.sp_CreationFlags = static_cast<DWORD>(kind) | (stereo ? static_cast<DWORD>(SI_STEREO) : 0u);
    std::string path = dir_ + "/c" + std::to_string(++serial_) + ".S0";
    std::vector<char> file(path.begin(), path.end());
    file.push_back('\0');
    SampleInfo* si = CreateSample(nullptr, &p, kind == 2 ? file.data() : nullptr, 1);
    if (si) channels_.push_back(si);
    return si;
  }
  SampleInfo* Ram(LONG frames, LONG bits, bool stereo = false) { return Channel(1, frames, bits, stereo); }

  // Gives a RAM channel a RAM overview of 1/128 of its frames.
  SampleInfo* AddOverview(SampleInfo* si) {
    // si_Length counts the samples of both sides, so it is divided by the channels first: 384
    // stereo frames are 768 samples, which gives 3 overview frames, or 6 values.
    SampleInfo* overview = Ram(static_cast<LONG>(si->si_Length / si->si_Channels / 128), si->si_Bits,
                               si->si_Channels == 2);
    si->si_Overview = overview;
    if (overview) Fill(overview, 0.0f);
    return overview;
  }

  // RAM sample memory starts uncleared.
  static void Fill(SampleInfo* si, float value) {
    // A failed creation leaves the channel as it is. The last write steps past the end, which the
    // pointer only counts as an overrun.
    VPointer* p = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    if (!p) return;
    for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(p, value);
    FreeVPointer(p, __FILE__, __LINE__);
  }

  static std::vector<float> ReadAll(SampleInfo* si) {
    std::vector<float> v;
    VPointer* p = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    if (!p) return v;
    for (LONGLONG i = 0; i < si->si_Length; ++i) v.push_back(ReadSample(p));
    FreeVPointer(p, __FILE__, __LINE__);
    return v;
  }

  std::string dir_;
  int serial_ = 0;
  std::vector<SampleInfo*> channels_;
};

TEST_F(VPointerTest, CreationAtTheEndTakesTheLastSampleAndRefusesFurtherAddresses) {
  SampleInfo* si = Ram(1000, 16);
  ASSERT_NE(si, nullptr);
  VPointer* w = CreateShortPointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 1000; ++i) WriteSample(w, static_cast<float>(i));
  FreeVPointer(w, __FILE__, __LINE__);
  // Starting addresses up to one past the length are taken: 1000 and 1001 both land on sample 999
  // of a 1000-sample channel. 1002 and -1 give no pointer and a log entry, which names the
  // caller's file and line.
  struct Case {
    LONGLONG sample;
    float value;  // -1: no pointer
  } cases[] = {{0, 0}, {999, 999}, {1000, 999}, {1001, 999}, {1002, -1}, {-1, -1}};
  for (const Case& c : cases) {
    VPointer* p = CreatePointer(si, c.sample, 0, "CALLER", 77, 5);
    if (c.value < 0) {
      EXPECT_EQ(p, nullptr) << c.sample;
      continue;
    }
    ASSERT_NE(p, nullptr) << c.sample;
    EXPECT_EQ(GetSample(p), c.value) << c.sample;
    EXPECT_EQ(p->vp_UserWord, 5);
    EXPECT_EQ(si->si_PointerCount, 1);
    EXPECT_EQ(FreeVPointer(p, __FILE__, __LINE__), 10);  // the allocator gives the class back
    EXPECT_EQ(si->si_PointerCount, 0);
  }
  std::string log = CrashLog();
  EXPECT_NE(log.find("AdressError in CreateVPointer 1002\nFile: CALLER\nLine: 77"), std::string::npos) << log;
  EXPECT_NE(log.find("AdressError in CreateVPointer -1"), std::string::npos);

  // With no samples there is no last one to fall back on, so even address 0 is refused here.
  SampleInfo* empty = Ram(0, 16);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CreatePointer(empty, 0, 0, __FILE__, __LINE__, 0), nullptr);
  EXPECT_NE(CrashLog().find("AdressError in CreateVPointer 0"), std::string::npos);
  EXPECT_EQ(FreeVPointer(nullptr, __FILE__, __LINE__), 0);
}

TEST_F(VPointerTest, TypedCreationRefusesChannelsOfAnotherType) {
  SampleInfo* shorts = Ram(10, 16);
  ASSERT_NE(shorts, nullptr);
  EXPECT_EQ(CreateBytePointer(shorts, 0, 0, __FILE__, __LINE__, 0), nullptr);
  EXPECT_EQ(CreateFloatPointer(shorts, 0, 0, __FILE__, __LINE__, 0), nullptr);
  VPointer* p = CreateShortPointer(shorts, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->vp_Type, 2);
  FreeVPointer(p, __FILE__, __LINE__);
  std::string log = CrashLog();
  EXPECT_NE(log.find("Cannot allocate BytePointer for other sample"), std::string::npos);
  EXPECT_NE(log.find("Cannot allocate FloatPointer for other sample"), std::string::npos);
  SampleInfo* bytes = Ram(10, 8);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(CreateShortPointer(bytes, 0, 0, __FILE__, __LINE__, 0), nullptr);
  EXPECT_NE(CrashLog().find("Cannot allocate ShortPointer for other sample"), std::string::npos);
}

TEST_F(VPointerTest, CreationForgetsAnEarlierEscapePressAndTheLastWriteError) {
  SampleInfo* si = Ram(10, 16);
  ASSERT_NE(si, nullptr);
  host::SetKeyState(VK_ESCAPE, true);
  // Press and release leave the key up but keep the low bit of GetAsyncKeyState, which tells of a
  // press since the last call. Creation has to use that bit up, or a loop that polls Escape could
  // stop on the old press.
  host::SetKeyState(VK_ESCAPE, false);
  si->si_Flags2 |= SF2_IO_ERROR;
  VPointer* p = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 1, 0);
  EXPECT_FALSE(si->si_Flags2 & SF2_IO_ERROR);
  FreeVPointer(p, __FILE__, __LINE__);
}

TEST_F(VPointerTest, ReadingPastEitherEndRepeatsTheEndSampleAndCountsOverruns) {
  const LONG n = kShortsPerBlock + 10;
  SampleInfo* si = Ram(n, 16);
  ASSERT_NE(si, nullptr);
  VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_NE(w, nullptr);
  for (LONG i = 0; i < n; ++i) WriteSample(w, static_cast<float>(i & 0x3FFF));
  EXPECT_EQ(w->vp_Overruns, 1);  // the last step ran past the end
  FreeVPointer(w, __FILE__, __LINE__);

  VPointer* p = CreatePointer(si, n - 2, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ReadSample(p), static_cast<float>((n - 2) & 0x3FFF));
  EXPECT_EQ(p->vp_Overruns, 0);
  // The first read stepped onto the last sample. From now on a read returns it and cannot step
  // further, so the pointer stays and the overrun count goes up by one each time.
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(ReadSample(p), static_cast<float>((n - 1) & 0x3FFF));
    EXPECT_EQ(p->vp_Overruns, k);
  }
  ASSERT_EQ(MovePointer(p, 1), 1);
  p->vp_Overruns = 0;
  // The same rule holds at the front: reading sample 1 steps to sample 0, and the read of sample 0
  // is the first that cannot step.
  EXPECT_EQ(ReadSampleReverse(p), 1.0f);
  EXPECT_EQ(ReadSampleReverse(p), 0.0f);
  EXPECT_EQ(p->vp_Overruns, 1);
  EXPECT_EQ(ReadSampleReverse(p), 0.0f);
  EXPECT_EQ(p->vp_Overruns, 2);
  // Reverse reading enters the previous block on its last sample.
  ASSERT_EQ(MovePointer(p, kShortsPerBlock), 1);
  EXPECT_EQ(ReadSampleReverse(p), static_cast<float>(kShortsPerBlock & 0x3FFF));
  EXPECT_EQ(GetSample(p), static_cast<float>((kShortsPerBlock - 1) & 0x3FFF));
  FreeVPointer(p, __FILE__, __LINE__);
}

TEST_F(VPointerTest, EveryFormatReadsAndWritesAcrossBlockEdges) {
  // Values from -100 to 100 fit in 8 bits. The period of 201 does not divide a block, so a cursor
  // in the wrong block reads different values.
  auto value = [](LONGLONG i) { return static_cast<float>(i % 201 - 100); };
  for (int kind : {1, 2}) {
    for (LONG bits : {8, 16, 32}) {
      for (bool stereo : {false, true}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " bits " << bits << " stereo " << stereo);
        const LONG bps = bits / 8;
        const LONG perBlock = kPageSize / bps;
        const LONG channels = stereo ? 2 : 1;
        // Two and a half blocks of samples, turned into frames: for 16-bit stereo that is 81920
        // samples or 40960 frames, kept in three blocks.
        SampleInfo* si = Channel(kind, (2 * perBlock + perBlock / 2) / channels, bits, stereo);
        ASSERT_NE(si, nullptr);
        ASSERT_EQ(si->si_BlockCount, 3);
        const LONGLONG n = si->si_Length;
        VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->vp_Type, bps);
        for (LONGLONG i = 0; i < n; ++i) WriteSample(w, value(i));
        FreeVPointer(w, __FILE__, __LINE__);
        if (kind == 2) {
          // Written back and read from the file again.
          ASSERT_EQ(WriteAllPagesForSI(nullptr, si), 1);
          ASSERT_EQ(FreeAllPagesForSI(si), 1);
        }
        std::vector<float> all = ReadAll(si);
        ASSERT_EQ(all.size(), static_cast<size_t>(n));
        LONGLONG wrong = 0;
        for (LONGLONG i = 0; i < n; ++i) wrong += all[static_cast<size_t>(i)] != value(i);
        EXPECT_EQ(wrong, 0);

        VPointer* r = CreatePointer(si, n - 1, 0, __FILE__, __LINE__, 0);
        ASSERT_NE(r, nullptr);
        wrong = 0;
        for (LONGLONG i = n - 1; i >= 0; --i) wrong += ReadSampleReverse(r) != value(i);
        EXPECT_EQ(wrong, 0);
        ASSERT_EQ(MovePointer(r, 0), 1);
        // Skipping perBlock + 3 goes into the second block, and perBlock - 3 more lands exactly on
        // the first sample of the third, the edge where an off-by-one would show.
        SkipSamples(r, perBlock + 3);
        EXPECT_EQ(GetSample(r), value(perBlock + 3));
        SkipSamples(r, perBlock - 3);
        EXPECT_EQ(GetSample(r), value(2 * perBlock));
        SkipSamples(r, 0);
        EXPECT_EQ(GetSample(r), value(2 * perBlock));
        SkipSamples(r, n);  // runs into the end and stays on the last sample
        EXPECT_EQ(GetSample(r), value(n - 1));
        for (LONGLONG at : {n - 1, LONGLONG{0}, LONGLONG{perBlock}, LONGLONG{perBlock - 1}}) {
          ASSERT_EQ(MovePointer(r, at), 1);
          EXPECT_EQ(GetSample(r), value(at)) << at;
        }
        // Moving is stricter than creating: the address n, just past the last sample, is already
        // refused. A refused move leaves the pointer where the loop put it, at perBlock - 1. The
        // two calls give the two log lines looked for at the end.
        EXPECT_EQ(MovePointer(r, n + 1), 0);
        EXPECT_EQ(MovePointer(r, n), 0);
        EXPECT_EQ(GetSample(r), value(perBlock - 1));  // unmoved
        FreeVPointer(r, __FILE__, __LINE__);
      }
    }
  }
  std::string log = CrashLog();
  EXPECT_NE(log.find("AdressError in MovePointer"), std::string::npos);
  EXPECT_NE(log.find("No BlockEntry for adress in MovePointer"), std::string::npos);
}

struct WriteCase {
  LONG bits;
  float in;
  float stored;
};

TEST_F(VPointerTest, WritesClipAndTruncate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 8-bit and 16-bit writes limit the value to the type's range and cut the fraction towards zero:
  // -0.9 gives 0, -128.7 gives -128 and 200 gives 127. NaN becomes 0 in a 16-bit sample. Float
  // samples take the value as it is, even above 1.
  const WriteCase cases[] = {
      {8, 127.9f, 127},     {8, -0.9f, 0},          {8, 200.0f, 127},     {8, -300.0f, -128},
      {8, -128.7f, -128},   {8, 5.99f, 5},          {16, 32767.9f, 32767}, {16, -32768.6f, -32768},
      {16, 40000.0f, 32767}, {16, -1.5f, -1},       {16, 1.99f, 1},       {16, nan, 0},
      {32, 1.5f, 1.5f},     {32, -3.25f, -3.25f},   {32, 40000.0f, 40000.0f},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.in);
    SampleInfo* si = Ram(2, c.bits);
    ASSERT_NE(si, nullptr);
    VPointer* p = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    ASSERT_NE(p, nullptr);
    SetSample(p, c.in);
    EXPECT_EQ(GetSample(p), c.stored);
    // The forward write fills sample 0 and steps to 1, the reverse write fills 1 and steps back to
    // 0. Both samples then hold the value, which ReadAll checks.
    WriteSample(p, c.in);
    WriteSampleReverse(p, c.in);
    if (c.bits != 16) {
      // Dithered writes of 8-bit and float samples are the plain writes.
      SetSampleDither(p, c.in);
      WriteSampleDither(p, c.in);
      WriteSampleDither(p, c.in);
    }
    FreeVPointer(p, __FILE__, __LINE__);
    for (float v : ReadAll(si)) EXPECT_EQ(v, c.stored);
  }
}

TEST_F(VPointerTest, DitheredShortWritesAddScaledNoiseAndRoundHalfToEven) {
  // A noise value of 256 is one step of a 16-bit sample. With noise 128, 3.0 becomes 3.5 and
  // rounds to the even 4, while 2.0 becomes 2.5 and rounds to 2. With 256, 32766.9 becomes 32767.9
  // and is limited to 32767.
  struct Case {
    float noise;  // every value of the table
    float in;
    SHORT stored;
  } cases[] = {
      {0, 32767.9f, 32767}, {0, -32768.6f, -32768}, {0, 2.5f, 2},    {0, 3.5f, 4},       {0, -2.5f, -2},
      {0, 1.4f, 1},         {0, 1.6f, 2},           {128, 2.0f, 2},  {128, 3.0f, 4},     {128, -0.6f, 0},
      {256, 32766.9f, 32767}, {-256, -32768.0f, -32768}, {-512, 10.0f, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "noise " << c.noise << ", " << c.in);
    SampleInfo* si = Ram(8, 16);
    ASSERT_NE(si, nullptr);
    // The whole table gets one value because the pointer's place in it can differ from one
    // creation to the next.
    for (float& v : g_DitherNoise) v = c.noise;
    VPointer* p = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    ASSERT_NE(p, nullptr);
    SetSampleDither(p, c.in);
    EXPECT_EQ(GetSample16(p), c.stored);
    // Clearing the sample first shows that the following write stores it anew. That write fills
    // sample 0 and the reverse one sample 1, so the reads below find both.
    SetSample(p, 0.0f);
    WriteSampleDither(p, c.in);
    EXPECT_EQ(p->vp_Current - p->vp_BlockStart, 2);  // moved on
    WriteSampleDitherReverse(p, c.in);
    EXPECT_EQ(GetSample16(p), c.stored);
    SkipSample(p);
    EXPECT_EQ(GetSample16(p), c.stored);
    FreeVPointer(p, __FILE__, __LINE__);
  }
}

TEST_F(VPointerTest, DitherNoiseIsTakenPerSampleFromThePointersNoisePosition) {
  SampleInfo* si = Ram(kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  VPointer* p = CreatePointer(si, 100, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  const ptrdiff_t start = p->vp_Noise - g_DitherNoise;
  ASSERT_GE(start, 0);
  ASSERT_LE(start, 16384);
  // Noise is taken at the pointer's table position plus the sample's offset in the block. Sample
  // 100 uses start + 100, which is 0, and sample 101 uses start + 101: 3.0 + 0.5 rounds to 4. The
  // third write gets 0 again and stays 3.
  g_DitherNoise[start + 101] = 128.0f;  // +0.5 for the sample after this one
  WriteSampleDither(p, 3.0f);
  WriteSampleDither(p, 3.0f);
  WriteSampleDither(p, 3.0f);
  ASSERT_EQ(MovePointer(p, 100), 1);
  EXPECT_EQ(ReadSample16(p), 3);
  EXPECT_EQ(ReadSample16(p), 4);
  EXPECT_EQ(ReadSample16(p), 3);
  FreeVPointer(p, __FILE__, __LINE__);
}

TEST_F(VPointerTest, SixteenBitReadsScaleAndClip) {
  // 8-bit samples are multiplied by 256, so 127 gives 32512. Float samples are multiplied by
  // 32768, limited and cut towards zero: 1.0 would be 32768 and becomes 32767, and -0.99999 gives
  // -32767.67 and becomes -32767.
  struct Case {
    LONG bits;
    float stored;
    LONG read16;
  } cases[] = {{8, -128, -32768},  {8, 127, 32512},       {8, -1, -256},           {16, -32768, -32768},
               {16, 32767, 32767}, {32, 1.0f, 32767},     {32, -1.0f, -32768},     {32, 0.5f, 16384},
               {32, 2.0f, 32767},  {32, -0.99999f, -32767}, {32, 1e-7f, 0},        {32, -5.0f, -32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.stored);
    SampleInfo* si = Ram(2, c.bits);
    ASSERT_NE(si, nullptr);
    Fill(si, 0.0f);
    VPointer* p = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    ASSERT_NE(p, nullptr);
    SetSample(p, c.stored);
    EXPECT_EQ(GetSample16(p), c.read16);
    EXPECT_EQ(ReadSample16(p), c.read16);
    EXPECT_EQ(GetSample16(p), 0);  // the next sample
    FreeVPointer(p, __FILE__, __LINE__);
  }
}

TEST_F(VPointerTest, AnOverviewPointerWritesOnePeakPerRunOfEveryBlockItLeaves) {
  // Two blocks and a tail of 44 samples behind the last whole run.
  const LONG n = kShortsPerBlock + 300;
  SampleInfo* si = Ram(n, 16);
  ASSERT_NE(si, nullptr);
  SampleInfo* overview = AddOverview(si);
  ASSERT_NE(overview, nullptr);
  ASSERT_EQ(overview->si_Length, n / 128);
  // The channel has 33068 samples: 258 whole runs of 128 and a tail of 44, which is run 258 here.
  // An ordinary run has one high and one low sample, both derived from its number, so a peak in
  // the wrong place is noticed.
  auto sampleValue = [](LONG i) -> float {
    LONG run = i / 128, at = i % 128;
    if (run == 5 && at == 9) return -32768.0f;
    if (run == 258) return at == 20 ? -900.0f : 0.0f;  // the tail of 44 samples
    if (at == 3) return static_cast<float>(run * 7 % 1000);
    if (at == 50) return -static_cast<float>(run * 11 % 1000);
    return 0.0f;
  };
  auto peak = [](LONG run) -> float {
    if (run == 5) return 32767.0f;  // the negated minimum is limited
    if (run == 258) return 900.0f;
    // A peak is the larger of the maximum and the negated minimum: run 1 holds 7 and -11 and gives
    // 11.
    return static_cast<float>(std::max(run * 7 % 1000, run * 11 % 1000));
  };
  // Without access flag 4 the overview is not touched.
  VPointer* plain = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_NE(plain, nullptr);
  for (LONG i = 0; i < n; ++i) WriteSample(plain, sampleValue(i));
  FreeVPointer(plain, __FILE__, __LINE__);
  for (float v : ReadAll(overview)) ASSERT_EQ(v, 0.0f);

  // The samples are already in memory, so this pointer writes none itself; leaving a block is
  // enough to have its peaks built.
  VPointer* p = CreatePointer(si, 0, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  SkipSamples(p, kShortsPerBlock);  // leaves the first block
  std::vector<float> values = ReadAll(overview);
  for (LONG r = 0; r < 256; ++r) ASSERT_EQ(values[static_cast<size_t>(r)], peak(r)) << r;
  EXPECT_EQ(values[256], 0.0f);
  FreeVPointer(p, __FILE__, __LINE__);  // leaves the second block
  values = ReadAll(overview);
  ASSERT_EQ(values.size(), 258u);
  EXPECT_EQ(values[256], peak(256));
  // The short tail run is folded into the last value, never written past it.
  EXPECT_EQ(values[257], std::max(peak(257), peak(258)));
  // The tail has to be the larger one, or dropping it would go unseen: run 257 peaks at 827 (257 *
  // 11 = 2827, modulo 1000) and the tail at 900, so the last value is 900.
  EXPECT_GT(peak(258), peak(257));
  EXPECT_EQ(CrashLog().find("Internal Failure"), std::string::npos) << CrashLog();
}

TEST_F(VPointerTest, InterleavedOverviewsHoldLeftThenRightPerRunOfFrames) {
  SampleInfo* si = Ram(3 * 128, 16, true);
  ASSERT_NE(si, nullptr);
  SampleInfo* overview = AddOverview(si);
  ASSERT_NE(overview, nullptr);
  ASSERT_EQ(overview->si_Length, 6);
  VPointer* p = CreatePointer(si, 0, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  for (LONG f = 0; f < 3 * 128; ++f) {
    LONG run = f / 128;
    WriteSample(p, f % 128 == 7 ? 100.0f * (run + 1) : 0.0f);      // left
    WriteSample(p, f % 128 == 9 ? -10.0f * (run + 1) : 1.0f);      // right
  }
  FreeVPointer(p, __FILE__, __LINE__);
  EXPECT_EQ(ReadAll(overview), (std::vector<float>{100, 10, 200, 20, 300, 30}));

  // The same builder over a caller's buffer: frames 128..255 go to values 2, 3.
  std::vector<SHORT> frames(2 * 128, 0);
  // The buffer is interleaved: index 10 is the left side of frame 5 and index 13 the right side of
  // frame 6.
  frames[2 * 5] = 1234;
  frames[2 * 6 + 1] = -4321;
  // The start is given in samples, not frames: 256 samples in is frame 128, the second run. The
  // runs before and after keep their values.
  BuildOverviewBlock(si, 2 * 128, static_cast<LONGLONG>(frames.size()), frames.data());
  EXPECT_EQ(ReadAll(overview), (std::vector<float>{100, 10, 1234, 4321, 300, 30}));
}

TEST_F(VPointerTest, OneSidedEditingRestoresTheProtectedSideFromTheFile) {
  // The first pass puts 66 on the left and 77 on the right, and the edit writes 5 and 6. With the
  // right side protected the file must end with 5 and 77, with the left side protected with 66 and
  // 6.
  struct Case {
    DWORD flag;
    float left, right;  // expected in the file
  } cases[] = {{SF2_PROTECT_RIGHT, 5, 77}, {SF2_PROTECT_LEFT, 66, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    SampleInfo* si = Channel(2, kShortsPerBlock, 16, true);  // two blocks
    ASSERT_NE(si, nullptr);
    VPointer* init = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    ASSERT_NE(init, nullptr);
    for (LONGLONG i = 0; i < si->si_Length / 2; ++i) {
      WriteSample(init, 66.0f);
      WriteSample(init, 77.0f);
    }
    FreeVPointer(init, __FILE__, __LINE__);
    // The file must hold 66 and 77 before the edit, because the protected side is fetched from
    // there.
    ASSERT_EQ(WriteAllPagesForSI(nullptr, si), 1);

    si->si_Flags2 |= c.flag;
    VPointer* p = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    ASSERT_NE(p, nullptr);
    // Half a block of frames is one block of samples, so the last write carries the pointer into
    // the second block.
    for (LONG i = 0; i < kShortsPerBlock / 2; ++i) {
      WriteSample(p, 5.0f);
      WriteSample(p, 6.0f);
    }
    // The pointer has left the first block; the second is still held.
    SetSample(p, 9.0f);
    FreeVPointer(p, __FILE__, __LINE__);
    // The flag goes off before the pages are written, so the protected side must have been put
    // back when the pointer left each block or was freed.
    si->si_Flags2 &= ~c.flag;
    ASSERT_EQ(WriteAllPagesForSI(nullptr, si), 1);
    ASSERT_EQ(FreeAllPagesForSI(si), 1);
    std::vector<float> all = ReadAll(si);
    ASSERT_EQ(all.size(), static_cast<size_t>(si->si_Length));
    EXPECT_EQ(all[0], c.left);
    EXPECT_EQ(all[1], c.right);
    EXPECT_EQ(all[kShortsPerBlock - 2], c.left);
    EXPECT_EQ(all[kShortsPerBlock - 1], c.right);
    // The 9 went to the first left sample of the second block; it survives unless the left side is
    // protected.
    EXPECT_EQ(all[kShortsPerBlock], c.flag == SF2_PROTECT_LEFT ? 66.0f : 9.0f);
    EXPECT_EQ(all[kShortsPerBlock + 1], 77.0f);
  }
}

TEST_F(VPointerTest, APointerWhoseBlockCannotBeEnteredReadsZerosAndDropsWrites) {
  SampleInfo* si = Ram(2 * kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_NE(w, nullptr);
  for (LONG i = 0; i < 2 * kShortsPerBlock; ++i) WriteSample(w, 11.0f);
  FreeVPointer(w, __FILE__, __LINE__);
  BlockEntry* second = NextEntry(FirstEntry<BlockEntry>(&si->si_Blocks));
  // Kept so that the block can have its memory back before the channel is read again and deleted.
  BYTE* memory = second->be_Memory;
  second->be_Memory = nullptr;  // the block cannot be entered

  VPointer* p = CreatePointer(si, kShortsPerBlock - 1, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  // The value itself is still read from the first block; it is the step behind it that fails.
  EXPECT_EQ(ReadSample(p), 11.0f);
  EXPECT_EQ(p->vp_Failed, 1);
  EXPECT_EQ(p->vp_Page, nullptr);
  EXPECT_EQ(GetSample(p), 0.0f);
  WriteSample(p, 123.0f);
  SetSampleDither(p, 123.0f);
  // Three blocks of reads are more than one block can hold, so the failed state has to last across
  // block ends as well.
  for (LONG i = 0; i < 3 * kShortsPerBlock; ++i) ASSERT_EQ(ReadSample(p), 0.0f) << i;
  SkipSamples(p, 5);
  WriteSampleReverse(p, 7.0f);
  EXPECT_EQ(ReadSampleReverse(p), 0.0f);
  EXPECT_EQ(GetSample16(p), 0);
  EXPECT_EQ(NextPage(p), 0);
  EXPECT_EQ(PrevPage(p), 0);
  // Moving back onto a block that can be entered makes it whole again.
  ASSERT_EQ(MovePointer(p, 3), 1);
  EXPECT_EQ(p->vp_Failed, 0);
  EXPECT_EQ(GetSample(p), 11.0f);
  EXPECT_EQ(MovePointer(p, kShortsPerBlock + 3), 0);
  EXPECT_EQ(p->vp_Failed, 1);
  EXPECT_EQ(FreeVPointer(p, __FILE__, __LINE__), 10);
  second->be_Memory = memory;
  EXPECT_EQ(ReadAll(si), std::vector<float>(2 * kShortsPerBlock, 11.0f));
  std::string log = CrashLog();
  EXPECT_NE(log.find("Page has no memory"), std::string::npos);
  EXPECT_EQ(log.find("No Page"), std::string::npos);
}

TEST_F(VPointerTest, FileBlocksHoldOnePageClaimPerPointer) {
  SampleInfo* si = Channel(2, 2 * kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  VPointer* a = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  VPointer* b = CreatePointer(si, 1, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->vp_Page, b->vp_Page);
  PageEntry* page = a->vp_Page;
  EXPECT_EQ(page->pe_UseCount, 2);
  EXPECT_TRUE(page->pe_Flags & PE_DIRTY);  // a writer entered it
  SkipSamples(b, kShortsPerBlock);
  EXPECT_EQ(page->pe_UseCount, 1);
  EXPECT_NE(b->vp_Page, page);
  FreeVPointer(b, __FILE__, __LINE__);
  FreeVPointer(a, __FILE__, __LINE__);
  EXPECT_EQ(page->pe_UseCount, 0);
}

TEST_F(VPointerTest, AMoveWithinItsBlockKeepsThePageClaimAndMarksItAgain) {
  SampleInfo* si = Channel(2, 2 * kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_NE(w, nullptr);
  // The last write cannot step past the end, so the pointer stays on the second page.
  for (LONG i = 0; i < 2 * kShortsPerBlock; ++i) WriteSample(w, static_cast<float>(i % 30000));
  PageEntry* second = w->vp_Page;
  ASSERT_EQ(MovePointer(w, 10), 1);
  PageEntry* first = w->vp_Page;
  ASSERT_NE(first, second);
  EXPECT_EQ(second->pe_UseCount, 0);
  // The page was written out; a writer that moves on it makes it dirty again.
  ASSERT_EQ(WritePage(first), 1);
  ASSERT_FALSE(first->pe_Flags & PE_DIRTY);
  ASSERT_EQ(MovePointer(w, 20), 1);
  EXPECT_EQ(w->vp_Page, first);
  EXPECT_EQ(first->pe_UseCount, 1);
  EXPECT_TRUE(first->pe_Flags & PE_DIRTY);
  // Its noise starts afresh, within the table.
  const ptrdiff_t noise = w->vp_Noise - g_DitherNoise;
  EXPECT_GE(noise, 0);
  EXPECT_LE(noise, 16384);
  FreeVPointer(w, __FILE__, __LINE__);

  VPointer* r = CreatePointer(si, kShortsPerBlock - 1, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(r, nullptr);
  struct Step {
    LONGLONG to;
    bool sameBlock;
  } steps[] = {{5, true}, {kShortsPerBlock - 2, true}, {kShortsPerBlock + 7, false}, {2 * kShortsPerBlock - 1, true},
               {kShortsPerBlock, true}, {0, false}};
  for (const Step& s : steps) {
    PageEntry* before = r->vp_Page;
    ASSERT_EQ(MovePointer(r, s.to), 1) << s.to;
    EXPECT_EQ(r->vp_Page == before, s.sameBlock) << s.to;
    // A move within the block must neither give up the claim nor take a second one, so the count
    // stays at 1.
    EXPECT_EQ(r->vp_Page->pe_UseCount, 1) << s.to;
    if (!s.sameBlock) {
      EXPECT_EQ(before->pe_UseCount, 0) << s.to;
    }
    EXPECT_EQ(GetSample(r), static_cast<float>(s.to % 30000)) << s.to;
  }
  // A reader marks nothing.
  ASSERT_EQ(WritePage(r->vp_Page), 1);
  ASSERT_EQ(MovePointer(r, 3), 1);
  EXPECT_FALSE(r->vp_Page->pe_Flags & PE_DIRTY);
  FreeVPointer(r, __FILE__, __LINE__);

  // A RAM block has no page to keep; a move within it still lands.
  SampleInfo* ram = Ram(100, 16);
  ASSERT_NE(ram, nullptr);
  Fill(ram, 7.0f);
  VPointer* q = CreatePointer(ram, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(MovePointer(q, 50), 1);
  EXPECT_EQ(q->vp_Page, nullptr);
  EXPECT_EQ(q->vp_Current, q->vp_BlockStart + 100);
  EXPECT_EQ(GetSample(q), 7.0f);
  FreeVPointer(q, __FILE__, __LINE__);
}

TEST_F(VPointerTest, BlockChangesDriveTheStatusBarProgress) {
  CMainFrame* frame = CreateMainFrameWindow();
  ASSERT_NE(frame, nullptr);
  const LONG n = 3 * kShortsPerBlock;
  SampleInfo* si = Ram(n, 16);
  ASSERT_NE(si, nullptr);
  VPointer* p = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  StartProgressFor(&p->vp_Progress, 0, n, 675);
  EXPECT_TRUE(frame->GetStatusProgress().active);
  EXPECT_EQ(frame->GetStatusProgress().text, "Abort action ?");
  // Progress is reported when a block is entered, as that block's first sample. The pointer stands
  // at kShortsPerBlock + 5, yet the bar shows kShortsPerBlock; after the next skip it shows twice
  // that, without the 5 on top.
  SkipSamples(p, kShortsPerBlock + 5);
  StatusProgressState s = frame->GetStatusProgress();
  EXPECT_EQ(s.rangeStart, 0);
  EXPECT_EQ(s.rangeEnd, n);
  EXPECT_EQ(s.position, kShortsPerBlock);
  SkipSamples(p, kShortsPerBlock);
  EXPECT_EQ(frame->GetStatusProgress().position, 2 * kShortsPerBlock);
  FreeVPointer(p, __FILE__, __LINE__);  // ends the progress it drove
  EXPECT_FALSE(IsProgressActive());
  EXPECT_FALSE(frame->GetStatusProgress().active);
  EXPECT_EQ(frame->GetStatusProgress().text, "Ready");

  // With a tracker the block's first sample goes to the tracker instead.
  ProgressTracker tracker;
  tracker.Start(0, n, 675, 0);
  VPointer* t = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(t, nullptr);
  t->vp_Tracker = &tracker;
  SkipSamples(t, kShortsPerBlock);
  EXPECT_EQ(tracker.pt_Current, kShortsPerBlock);
  EXPECT_EQ(frame->GetStatusProgress().position, kShortsPerBlock);
  // This pointer did not start the progress itself, so freeing it must not end the run.
  FreeVPointer(t, __FILE__, __LINE__);
  EXPECT_TRUE(IsProgressActive());  // the tracker's run goes on
  tracker.Stop();
  EXPECT_FALSE(IsProgressActive());
}

TEST_F(VPointerTest, TheDitherNoiseTableFollowsTheDitherSettings) {
  const LONG savedType = g_Settings.DitherFlags;
  const float savedBits = g_Settings.DitherBits;
  std::srand(7);
  // The bound is 128 * 2^bits, so 0, 1 and 4 bits give 128, 256 and 2048. Type 2 spreads values
  // evenly, which puts a quarter of them beyond 3/4 of the bound. Type 3 is triangular, which
  // leaves 0.25 * 0.25 = 0.0625 there.
  struct Case {
    LONG type;
    float bits;
    double bound;         // largest magnitude (before the mean is taken off)
    double outerShare;    // share of values beyond 3/4 of the bound
  } cases[] = {{2, 1.0f, 256.0, 0.25}, {3, 1.0f, 256.0, 0.0625}, {2, 0.0f, 128.0, 0.25}, {3, 4.0f, 2048.0, 0.0625}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " bits " << c.bits);
    g_Settings.DitherFlags = c.type;
    g_Settings.DitherBits = c.bits;
    BuildDitherNoiseTable();
    double sum = 0, largest = 0;
    LONG outer = 0;
    for (float v : g_DitherNoise) {
      sum += v;
      largest = std::max(largest, std::fabs(static_cast<double>(v)));
      outer += std::fabs(v) > 0.75 * c.bound;
    }
    EXPECT_LT(std::fabs(sum / kDitherNoiseCount), c.bound * 1e-6);  // the mean is taken off
    // Taking the mean off shifts the values a little, so the largest may lie just over the bound.
    EXPECT_LE(largest, c.bound * 1.01);
    EXPECT_GT(largest, c.bound * 0.9);
    EXPECT_NEAR(static_cast<double>(outer) / kDitherNoiseCount, c.outerShare, 0.01);
  }
  g_Settings.DitherFlags = 1;
  // Type 1 leaves the table at zero, even with the bits of the last case still set.
  BuildDitherNoiseTable();
  for (float v : g_DitherNoise) ASSERT_EQ(v, 0.0f);
  g_Settings.DitherFlags = savedType;
  g_Settings.DitherBits = savedBits;
}

}  // namespace
