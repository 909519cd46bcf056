// The chunks behind the samples of a WAV kept with its channel: what lies
// between the end of "data" and the end of the form, never past the file's end.
#include "trelvo/arrange/WaveTailChunks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/base/tests/TestFiles.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"

namespace {

std::string U32(DWORD v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Chunk(const std::string& id, const std::string& body) { return id + U32(DWORD(body.size())) + body; }
// A mono 16-bit fmt chunk and four frames of data.
const std::string kHead = Chunk("fmt ", std::string("\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 16)) +
                          Chunk("data", std::string(8, '\x11'));

TEST(WaveTailChunksTest, TheBytesBehindTheDataAreKeptUpToTheFilesEnd) {
  const std::string dir = host::test::MakeTempFolder("tailchunks");
  const std::string list = Chunk("LIST", "INFOINAM" + U32(4) + "song");
  // A chunk whose size runs far past the end of the file (a cut-off copy),
  // inside a form that claims to hold it.
  const std::string cut = "LIST" + U32(900000) + "INFOab";
  struct Case {
    const char* name;
    std::string file;
    int result;
    std::string kept;
  } cases[] = {
      {"list", "RIFF" + U32(DWORD(4 + kHead.size() + list.size())) + "WAVE" + kHead + list, 1, list},
      {"cut", "RIFF" + U32(DWORD(4 + kHead.size() + 8 + 900000)) + "WAVE" + kHead + cut, 1, cut},
      {"none", "RIFF" + U32(DWORD(4 + kHead.size())) + "WAVE" + kHead, 1, ""},
      {"not a wave", "RIFF" + U32(DWORD(4 + kHead.size())) + "AVI " + kHead, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/tail.wav";
    host::test::WriteWholeFile(path, c.file);
    SampleFileRecord rec{};
    SampleInfo si{};
    si.si_Extension = &rec;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    HMMIO file = MyMmioOpen(name, MMIO_READ, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(KeepWaveTailChunks(&si, file), c.result);
    MyMmioClose(file);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.sf_KeptChunks ? rec.sf_KeptChunks : reinterpret_cast<const BYTE*>("")),
                          static_cast<size_t>(rec.sf_KeptBytes)),
              c.kept);
    if (rec.sf_KeptChunks) MyGlobalFree(rec.sf_KeptChunks, rec.sf_KeptBytes, 9);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
