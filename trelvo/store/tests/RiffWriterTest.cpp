// A writer that gathers small pieces writes the same bytes as one that hands
// every piece to the file, also when a full disk stops it part way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/mm/Mmio.h"
#include "trelvo/store/RiffChunks.h"

namespace {

FOURCC Id(const char* s) { return mmioFOURCC(s[0], s[1], s[2], s[3]); }

// A form with nested lists, odd sizes, a chunk larger than what is gathered
// at once and enough small chunks to cross that size several times.
bool WriteSample(RiffWriter& out) {
  std::vector<char> big(300 * 1024 + 3);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 1);
  if (!out.BeginForm(Id("TEST")) || !out.Chunk(Id("head"), "abc", 3) || !out.BeginList(Id("objs"))) return false;
  for (int i = 0; i < 9000; ++i) {
    const std::string text = "object " + std::to_string(i);
    if (!out.BeginList(Id("obj ")) || !out.Chunk(Id("name"), text.data(), static_cast<LONG>(text.size())) ||
        !out.Chunk(Id("time"), &i, sizeof i) || !out.End())
      return false;
  }
  if (!out.End() || !out.BeginChunk(Id("big ")) || !out.Write(big.data(), 1000) ||
      !out.Write(big.data() + 1000, static_cast<LONG>(big.size() - 1000)) || !out.End())
    return false;
  return out.Chunk(Id("tail"), "z", 1) && out.End();
}

std::string Written(const std::string& path, bool gather, LONGLONG failAfter, bool* ok) {
  char name[512];
  std::snprintf(name, sizeof name, "%s", path.c_str());
  HMMIO f = mmioOpen(name, nullptr, MMIO_CREATE | MMIO_READWRITE);
  if (!f) return {};
  project_file_test::FailWritesAfter(failAfter);
  {
    RiffWriter out(f, name, 0);
    if (gather) out.GatherSmallWrites();
    *ok = WriteSample(out);
  }
  project_file_test::FailWritesAfter(-1);
  mmioClose(f, 0);
  return host::test::ReadWholeFile(path);
}

TEST(RiffWriterTest, GatheredWritesGiveTheSameFileAsSingleOnes) {
  const std::string dir = host::test::MakeTempFolder("riffwriter");
  bool okDirect = false, okGathered = false;
  const std::string direct = Written(dir + "/direct.riff", false, -1, &okDirect);
  const std::string gathered = Written(dir + "/gathered.riff", true, -1, &okGathered);
  ASSERT_TRUE(okDirect);
  ASSERT_TRUE(okGathered);
  ASSERT_GT(direct.size(), 600u * 1024);
  EXPECT_TRUE(direct == gathered) << direct.size() << " against " << gathered.size();

  // The file reads back as the form it was written as.
  char name[512];
  std::snprintf(name, sizeof name, "%s/gathered.riff", dir.c_str());
  HMMIO f = mmioOpen(name, nullptr, MMIO_READ);
  ASSERT_NE(f, nullptr);
  RiffReader reader(f);
  MMCKINFO form{};
  EXPECT_TRUE(reader.OpenForm(Id("TEST"), &form, 4, 0));
  EXPECT_EQ(form.cksize + 8, gathered.size());
  mmioClose(f, 0);
}

TEST(RiffWriterTest, AFullDiskLeavesWhatSingleWritesWouldHaveLeft) {
  const std::string dir = host::test::MakeTempFolder("riffwriter-full");
  // In a header, in a small piece, behind the first gathered part, inside the
  // large chunk.
  bool whole = false;
  const size_t full = Written(dir + "/whole.riff", false, -1, &whole).size();
  ASSERT_TRUE(whole);
  for (LONGLONG after : {LONGLONG{5}, LONGLONG{1000}, LONGLONG{262150}, LONGLONG{500000}}) {
    SCOPED_TRACE(after);
    bool okDirect = true, okGathered = true;
    const std::string direct = Written(dir + "/direct.riff", false, after, &okDirect);
    const std::string gathered = Written(dir + "/gathered.riff", true, after, &okGathered);
    EXPECT_FALSE(okDirect);
    EXPECT_FALSE(okGathered);
    EXPECT_LT(direct.size(), full);
    EXPECT_TRUE(direct == gathered) << direct.size() << " against " << gathered.size();
  }
}

}  // namespace
