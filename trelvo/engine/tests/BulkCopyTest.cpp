/*
 * Copies sample spans between wave projects on disk, forward and backward, within one file and
 * between two, and compares the result with values that can be computed again from the sample
 * index. Channel creates each project and has Fill write Ramp or Other into it; the tests then
 * copy, read the span back and, in two of them, have ExpectOverview compare the peaks. UseParts
 * splits a channel's file before a copy. Positions and counts are in samples, which the helpers
 * turn into bytes for the store.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "trelvo/engine/BulkCopy.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class BulkCopyTest : public ProjectFixture {
 protected:
  // The projects keep their files in dir_, which comes from the base fixture, so they are deleted
  // before its teardown runs.
  void TearDown() override {
    for (ProjektInfo* p : projects_) DeleteProjekt(p);
    projects_.clear();
    ProjectFixture::TearDown();
  }

  // A hard-disk wave project of 16-bit samples (both sides of a stereo
  // frame counted) whose sample i is value(i).
  SampleInfo* Channel(const char* name, LONGLONG samples, bool stereo, LONG bits = 16,
                      int (*value)(LONGLONG) = &Ramp) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    // The length asked for is in frames, so a stereo count is halved: 3,145,728 samples become
    // 1,572,864 frames.
    params.pp_Sample.sp_Length = samples / (stereo ? 2 : 1);
    params.pp_Sample.sp_Bits = bits;
    params.pp_Sample.sp_CreationFlags = SI_FILE | SI_WAV_FILE | (stereo ? SI_STEREO : SI_ONE_CHANNEL);
    std::snprintf(params.pp_Name, sizeof params.pp_Name, "%s", name);
    std::snprintf(params.pp_Folder, sizeof params.pp_Folder, "%s", dir_.c_str());
    ProjektInfo* p = CreateProjekt(&params);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    // Registered before the fill, so TearDown deletes the project even when a write in Fill fails.
    projects_.push_back(p);
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    Fill(si, 0, si->si_Length, value);
    return si;
  }

  // Stays within -30000 to 29999, so the cast to 16 bits loses nothing. The i / 3001 term keeps
  // the wave from repeating every 60000 samples, which could hide a copy from the wrong place.
  // Ramp(3001) is 21008 - 30000 = -8992.
  static int Ramp(LONGLONG i) { return static_cast<int>((i * 7 + i / 3001) % 60000) - 30000; }
  // Fills targets with something else than the source: Other(1) is -24987 where Ramp(1) is -29993.
  static int Other(LONGLONG i) { return static_cast<int>((i * 13) % 50000) - 25000; }

  static void Fill(SampleInfo* si, LONGLONG from, LONGLONG count, int (*value)(LONGLONG)) {
    std::vector<int16_t> data(static_cast<size_t>(count));
    for (LONGLONG i = 0; i < count; ++i) data[static_cast<size_t>(i)] = static_cast<int16_t>(value(from + i));
    // In pieces below 2 GB of bytes per call.
    for (LONGLONG at = 0; at < count; at += 1 << 22) {
      // A piece is at most 4,194,304 samples or 8 MB. The 10 MB source of 5,242,880 samples takes
      // two, the second of 1,048,576.
      const LONG n = static_cast<LONG>(std::min<LONGLONG>(1 << 22, count - at));
      ASSERT_EQ(WritePosition(si, data.data() + at, n * 2, (from + at) * 2), 1);
    }
  }

  // Reads in a single call, so the span's byte count has to fit a LONG.
  static std::vector<int16_t> Read(SampleInfo* si, LONGLONG from, LONGLONG count) {
    std::vector<int16_t> out(static_cast<size_t>(count));
    EXPECT_EQ(ReadSampleData(si, out.data(), static_cast<LONG>(count * 2), from * 2), 1);
    return out;
  }

  // Cuts a channel's file into numbered parts of `partBytes` of samples.
  static void UseParts(SampleInfo* si, LONG partBytes) {
    SampleFileRecord* rec = si->si_Extension;
    const LONGLONG bytes = si->si_Length * si->si_FileBytesPerSample;
    // The samples wait in memory while the part table is rebuilt, and are written back across the
    // new parts.
    std::vector<BYTE> all(static_cast<size_t>(bytes));
    ASSERT_EQ(ReadSampleData(si, all.data(), static_cast<LONG>(bytes), 0), 1);
    // Worked backwards from the limit: what remains after the data offset and this reserve is
    // exactly partBytes, so small files are enough to reach a second part.
    rec->sf_TrailingReserve = static_cast<LONG>(kPartLengthLimit - rec->sf_DataOffset - partBytes);
    ClosePartFiles(si);
    rec->sf_Parts[0] = PartEntry{};
    ASSERT_EQ(InitPartTable(si, 0, 1), 1);
    ASSERT_EQ(ResizePartFiles(si, bytes), 1);
    ASSERT_EQ(WritePosition(si, all.data(), static_cast<LONG>(bytes), 0), 1);
    // With a single part the copies would cross no file boundary and the test would prove nothing.
    ASSERT_GT(rec->sf_PartCount, 1);
  }

  // Level-1 peaks of a mono target over whole blocks inside a span that
  // starts at `from` and holds `want`.
  static void ExpectOverview(SampleInfo* target, LONGLONG from, const std::vector<int16_t>& want) {
    ASSERT_NE(target->si_Overview, nullptr);
    VPointer* r = CreatePointer(target->si_Overview, 0, 0, __FILE__, __LINE__, 0);
    ASSERT_NE(r, nullptr);
    // Rounded up here and down for the end, so a block that also holds samples outside `want` is
    // left out: its peak cannot be computed from `want` alone.
    const LONGLONG firstBlock = (from + kOverviewFactor - 1) / kOverviewFactor;
    const LONGLONG lastBlock = (from + static_cast<LONGLONG>(want.size())) / kOverviewFactor;
    for (LONGLONG at = firstBlock; at < lastBlock; at += 97) {
      MovePointer(r, at);
      int peak = 0;
      for (LONGLONG i = at * kOverviewFactor; i < (at + 1) * kOverviewFactor; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(want[static_cast<size_t>(i - from)])));
      // A sample of -32768 has the magnitude 32768, one more than the largest 16-bit value, hence
      // the limit.
      ASSERT_NEAR(ReadSample(r), std::min(peak, 32767), 1) << at;
    }
    FreeVPointer(r, __FILE__, __LINE__);
  }

  std::vector<ProjektInfo*> projects_;
};

TEST_F(BulkCopyTest, ForwardCopyRunsInFourMegabyteSteps) {
  const LONGLONG samples = 10 * 1024 * 1024 / 2;  // 10 MB
  SampleInfo* source = Channel("src", samples, false);
  // Exactly 1000 samples longer than the source, so the span ends on the target's last sample.
  SampleInfo* target = Channel("dst", samples + 1000, false, 16, &Other);
  ASSERT_EQ(CopySamplesForward(source, target, 0, 1000, samples, 0, 0), 1);
  EXPECT_EQ(GetLastBulkCopySteps(), 3);  // 4 MB, 4 MB and 2 MB
  std::vector<int16_t> want = Read(source, 0, samples);
  EXPECT_EQ(Read(target, 1000, samples), want);
  // What lies in front of the span is untouched.
  std::vector<int16_t> head = Read(target, 0, 1000);
  for (LONG i = 0; i < 1000; ++i) ASSERT_EQ(head[i], Other(i)) << i;
  // The overview of the target follows the copied samples.
  ExpectOverview(target, 1000, want);
}

TEST_F(BulkCopyTest, BackwardCopyMovesASpanLaterInTheSameFile) {
  const LONGLONG samples = 6 * 1024 * 1024 / 2;
  const LONGLONG shift = 1024 * 1024 / 2;  // 1 MB later
  SampleInfo* si = Channel("move", samples + shift, false);
  // Taken before the copy, which overwrites part of its own source.
  std::vector<int16_t> want = Read(si, 0, samples);
  ASSERT_EQ(CopySamplesBackward(si, si, 0, shift, samples, 0, 1), 1);
  EXPECT_EQ(GetLastBulkCopySteps(), 2);
  EXPECT_EQ(Read(si, shift, samples), want);
  ExpectOverview(si, shift, want);
  // A forward copy of the same move would have overwritten what it still had to read.
  SampleInfo* other = Channel("fwd", samples + shift, false);
  // The first 4 MB step writes samples 524,288 to 2,621,440, but the second starts reading at
  // 2,097,152 and finds moved data there. The call still returns 1, so picking the direction is up
  // to the caller.
  ASSERT_EQ(CopySamplesForward(other, other, 0, shift, samples, 0, 0), 1);
  EXPECT_NE(Read(other, shift, samples), want);
}

TEST_F(BulkCopyTest, BackwardCopyOfAOneSidedEditKeepsTheOtherSide) {
  const LONGLONG samples = 3 * 1024 * 1024;  // stereo samples, 6 MB
  struct Case {
    DWORD flag;
    int kept;  // the side that keeps the target's samples
  } cases[] = {{SF2_PROTECT_RIGHT, 1}, {SF2_PROTECT_LEFT, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    SampleInfo* source = Channel(c.kept ? "l-src" : "r-src", samples, true);
    SampleInfo* target = Channel(c.kept ? "l-dst" : "r-dst", samples + 200, true, 16, &Other);
    // The flag goes on the source, although it is the target's samples that stay.
    source->si_Flags2 |= c.flag;
    ASSERT_EQ(CopySamplesBackward(source, target, 0, 200, samples, 0, 0), 1);
    source->si_Flags2 &= ~c.flag;
    std::vector<int16_t> got = Read(target, 200, samples);
    for (LONGLONG i = 0; i < samples; ++i) {
      // Even samples are the left side, odd ones the right. With the right side kept, sample 0 is
      // Ramp(0) = -30000 and sample 1 stays Other(201) = -22387. The shift of 200 is even, so the
      // sides line up.
      const int want = (i & 1) == c.kept ? Other(200 + i) : Ramp(i);
      if (got[static_cast<size_t>(i)] != want) {
        ADD_FAILURE() << "sample " << i << ": " << got[static_cast<size_t>(i)] << " != " << want;
        // One mismatch is enough; a wrong side would otherwise report over a million.
        break;
      }
    }
  }
}

TEST_F(BulkCopyTest, CopiesAcrossNumberedPartFiles) {
  const LONGLONG samples = 5 * 1024 * 1024 / 2;
  const LONGLONG shift = 3000;
  SampleInfo* si = Channel("parts", samples + shift, false);
  UseParts(si, 1024 * 1024 + 6);  // parts that do not end on a step or a sample boundary of the span
  std::vector<int16_t> want = Read(si, 0, samples);
  // Source and target lie 3000 samples apart in the same parts, so the reads and the writes of a
  // step meet a part's end at different points.
  ASSERT_EQ(CopySamplesBackward(si, si, 0, shift, samples, 0, 0), 1);
  EXPECT_EQ(Read(si, shift, samples), want);
  SampleInfo* target = Channel("plain", samples, false, 16, &Other);
  ASSERT_EQ(CopySamplesForward(si, target, shift, 0, samples, 0, 0), 1);
  EXPECT_EQ(Read(target, 0, samples), want);
}

TEST_F(BulkCopyTest, RefusesWhatItCannotCopy) {
  SampleInfo* a = Channel("a16", 100000, false);
  SampleInfo* b = Channel("b24", 100000, false, 24);
  std::vector<int16_t> before = Read(a, 0, 1000);
  EXPECT_EQ(CopySamplesForward(b, a, 0, 0, 1000, 0, 0), 0);   // different sample widths
  EXPECT_EQ(CopySamplesBackward(a, b, 0, 0, 1000, 0, 0), 0);
  // 99500 + 1000 is 100500, past the 100000 samples there are.
  EXPECT_EQ(CopySamplesForward(a, a, 99500, 0, 1000, 0, 0), 0);  // past the source's end
  EXPECT_EQ(CopySamplesForward(nullptr, a, 0, 0, 10, 0, 0), 0);
  // The refused copies into `a` aimed at its first 1000 samples, so these are the ones compared.
  EXPECT_EQ(Read(a, 0, 1000), before);
}

}  // namespace
