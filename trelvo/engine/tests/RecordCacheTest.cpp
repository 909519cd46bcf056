/*
 * Checks the cache that stands between recorded buffers and the take's file on disk. Each test
 * queues 16-bit mono blocks for a channel at given byte positions, then has them written by single
 * runs, by a flush, by the cache thread or directly when the cache is full. Most tests hold the
 * cache thread first, since it could otherwise write blocks before the waiting bytes are compared.
 * Positions and waiting amounts are in bytes while the written amount is in frames, so the two
 * differ by a factor of two.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

#include "trelvo/engine/tests/RecordFixture.h"

namespace {

class RecordCacheTest : public RecordFixture {
 protected:
  // The held thread and the replaced disk space function outlast a test, so both are reset even
  // after a failed assertion and before the base class cleans up.
  void TearDown() override {
    HoldCacheThread(false);
    SetFreeDiskSpaceProc(nullptr);
    RecordFixture::TearDown();
  }

  // An empty hard-disk take of mono 16-bit samples.
  ProjektInfo* Take(const char* name) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = 0x262;
    std::snprintf(params.pp_Name, sizeof params.pp_Name, "%s", name);
    std::snprintf(params.pp_Folder, sizeof params.pp_Folder, "%s", dir_.c_str());
    ProjektInfo* p = CreateProjekt(&params);
    EXPECT_NE(p, nullptr);
    return p;
  }
  static SampleInfo* Channel(ProjektInfo* p) { return FirstEntry<SampleInfo>(&p->pi_Channels); }
  // Rising values make a block written at the wrong place show up as a wrong sample.
  static std::vector<int16_t> Ramp(size_t n, int from) {
    std::vector<int16_t> v(n);
    std::iota(v.begin(), v.end(), static_cast<int16_t>(from));
    return v;
  }
  // The stored name may contain backslashes, which are turned into slashes so the file can be
  // opened on the host.
  static std::string FileOf(ProjektInfo* p) {
    std::string name = Channel(p)->si_Extension->sf_Name;
    for (char& c : name)
      if (c == '\\') c = '/';
    return name;
  }
};

TEST_F(RecordCacheTest, EntriesThatDoNotContinueEachOtherAreWrittenInTwoRuns) {
  ProjektInfo* p = Take("gaps.HDP");
  SampleInfo* si = Channel(p);
  HoldCacheThread(true);
  std::vector<int16_t> a = Ramp(1000, 0), b = Ramp(1000, 5000), c = Ramp(500, 1000);
  ASSERT_EQ(WriteToRecordCache(si, a.data(), 2000, 0), 1);
  // Byte 6000 is frame 3000, which leaves a gap behind a; c later fills only frames 1000 to 1499
  // of it.
  ASSERT_EQ(WriteToRecordCache(si, b.data(), 2000, 6000), 1);
  ASSERT_EQ(WriteToRecordCache(si, c.data(), 1000, 2000), 1);
  EXPECT_EQ(RecordCacheChannelWaiting(si), 5000);
  // a and c continue each other only in arrival order a, b: a alone, then b, then c.
  EXPECT_EQ(WriteRecordCacheRun(), 1);
  EXPECT_EQ(RecordCacheChannelWaiting(si), 3000);
  EXPECT_EQ(WriteRecordCacheRun(), 1);
  EXPECT_EQ(WriteRecordCacheRun(), 1);
  EXPECT_EQ(WriteRecordCacheRun(), 0);
  EXPECT_EQ(RecordCacheWaitingBytes(), 0);
  // This is the furthest end reached, 8000 bytes or 4000 frames, not the 2500 frames actually
  // handed over.
  EXPECT_EQ(RecordCacheWrittenFrames(si), 4000);
  std::vector<int16_t> got = WavSamples(FileOf(p));
  ASSERT_GE(got.size(), 4000u);
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(got[i], a[i]) << i;
  for (size_t i = 0; i < 500; ++i) ASSERT_EQ(got[1000 + i], c[i]) << i;
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(got[3000 + i], b[i]) << i;
}

TEST_F(RecordCacheTest, AboveEightMegabytesABufferIsWrittenAtOnce) {
  ProjektInfo* p = Take("full.HDP");
  SampleInfo* si = Channel(p);
  HoldCacheThread(true);
  std::vector<int16_t> block = Ramp(32768, 0);
  LONGLONG pos = 0;
  // The loop ends only once the limit has been passed, so the next write meets a full cache.
  while (RecordCacheWaitingBytes() <= kRecordCacheLimit) {
    ASSERT_EQ(WriteToRecordCache(si, block.data(), 65536, pos), 1);
    pos += 65536;
  }
  const LONGLONG waiting = RecordCacheWaitingBytes();
  // -1 means that nothing of this channel has reached the disk yet.
  EXPECT_EQ(RecordCacheWrittenFrames(si), -1);
  // The next buffer goes to disk now, after what waits for its channel.
  ASSERT_EQ(WriteToRecordCache(si, block.data(), 65536, pos), 1);
  EXPECT_LE(RecordCacheWaitingBytes(), waiting);
  EXPECT_EQ(RecordCacheWrittenFrames(si), (pos + 65536) / 2);
  EXPECT_EQ(RecordCacheChannelWaiting(si), 0);
}

TEST_F(RecordCacheTest, FlushWritesEverythingWhileTheCacheThreadIsBusy) {
  ProjektInfo* p = Take("busy.HDP");
  SampleInfo* si = Channel(p);
  HoldCacheThread(true);
  std::vector<int16_t> block = Ramp(4096, 7);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(WriteToRecordCache(si, block.data(), 8192, i * 8192LL), 1);
  FlushRecordCache();
  EXPECT_EQ(RecordCacheWaitingBytes(), 0);
  EXPECT_EQ(RecordCacheWrittenFrames(si), 40 * 4096);
  std::vector<int16_t> got = WavSamples(FileOf(p));
  ASSERT_EQ(got.size(), 40u * 4096);
  // Sample 5 of the last block; its value is 7 + 5 = 12.
  EXPECT_EQ(got[39 * 4096 + 5], block[5]);
}

TEST_F(RecordCacheTest, RefusesWhatTheDiskCannotHoldAndBadArguments) {
  ProjektInfo* p = Take("space.HDP");
  SampleInfo* si = Channel(p);
  HoldCacheThread(true);
  // After the 1024 bytes kept in reserve, exactly 10000 remain, which the two blocks of 5000 fill
  // completely.
  SetFreeDiskSpaceProc([](const char*) -> LONGLONG { return 1024 + 10000; });
  std::vector<int16_t> block = Ramp(2500, 0);
  EXPECT_EQ(WriteToRecordCache(si, block.data(), 5000, 0), 1);
  EXPECT_EQ(WriteToRecordCache(si, block.data(), 5000, 5000), 1);
  // 10000 bytes wait: one more would pass the free space less 1024 bytes.
  EXPECT_EQ(WriteToRecordCache(si, block.data(), 2, 10000), 0);
  EXPECT_EQ(WriteToRecordCache(nullptr, block.data(), 5000, 0), 0);
  EXPECT_EQ(WriteToRecordCache(si, nullptr, 5000, 0), 0);
  HoldCacheThread(false);
  FlushRecordCache();
  // 10000 bytes are 5000 frames, so the refused calls added nothing.
  EXPECT_EQ(RecordCacheWrittenFrames(si), 5000);
}

TEST_F(RecordCacheTest, TheCacheThreadWritesWhatWaits) {
  ProjektInfo* p = Take("thread.HDP");
  SampleInfo* si = Channel(p);
  // The thread is not held here; it has to empty the cache without a flush or a run from the test.
  std::vector<int16_t> block = Ramp(8192, 3);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(WriteToRecordCache(si, block.data(), 16384, i * 16384LL), 1);
  ASSERT_TRUE(PumpUntil([&] { return RecordCacheWaitingBytes() == 0 && RecordCacheWrittenFrames(si) == 8 * 8192; }));
  EXPECT_TRUE(WaitForCacheIdle(2000));
  // The header follows what is on disk.
  EXPECT_EQ(WavSamples(FileOf(p)).size(), 8u * 8192);
}

}  // namespace
