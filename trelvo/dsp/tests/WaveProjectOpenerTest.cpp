// The wave-file project opener: open projects are found again, files are
// loaded by their kind, other kinds and missing files are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/user/Scripted.h"
#include "trelvo/dsp/WaveProjectOpener.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

class WaveProjectOpenerTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    host::test::TakeMessageBoxRecords();
  }
  static int OpenWaveProjects() {
    int n = 0;
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p)) ++n;
    return n;
  }
  ProjektInfo* Open(const std::string& path) { return Keep(FindOrLoadWaveProject(path.c_str())); }
};

TEST_F(WaveProjectOpenerTest, AWaveFileOpensOnceAndIsFoundAgain) {
  const std::string wav = MakeWav("rev_hall.wav", "-r 44100 -c 2 -b 16");
  ProjektInfo* p = Open(wav);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(FindProject("rev_hall.wav", FIND_WAVE, 0, nullptr), p);
  EXPECT_EQ(p->pi_Length, 22050);
  const int open = OpenWaveProjects();
  // The second call reads nothing: the file may even be gone.
  std::filesystem::rename(wav, wav + ".moved");
  EXPECT_EQ(FindOrLoadWaveProject(wav.c_str()), p);
  EXPECT_EQ(OpenWaveProjects(), open);
  std::filesystem::rename(wav + ".moved", wav);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());

  // The same name in another folder is a further project.
  std::filesystem::create_directory(Path("other"));
  std::filesystem::copy_file(wav, Path("other/rev_hall.wav"));
  ProjektInfo* q = Open(Path("other/rev_hall.wav"));
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_EQ(OpenWaveProjects(), open + 1);
}

TEST_F(WaveProjectOpenerTest, ARamProjectFileLoadsAsARamProject) {
  ProjektInfo* ram = MakeRamWave("room", 3000, true);
  const std::string path = Path("room.rap");
  ASSERT_EQ(WriteProjectFile(ram, path.c_str(), 1, 0), 1);
  DeleteProjekt(ram);
  ProjektInfo* p = Open(path);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Length, 3000);
  EXPECT_TRUE(FirstEntry<SampleInfo>(&p->pi_Channels)->si_Flags & SI_RAM);
  EXPECT_EQ(FindOrLoadWaveProject(path.c_str()), p);
}

// Kinds the opener does not take: "Wrong file format!", nothing opened;
// a missing file: nothing, silently.
TEST_F(WaveProjectOpenerTest, OtherKindsAndMissingFilesAreRefused) {
  // A 24-bit WAV, an AIFF and raw data (a text file).
  std::ofstream(Path("notes.txt")) << "not audio at all\n";
  const std::string kRefused[] = {MakeWav("deep.wav", "-r 44100 -c 1 -b 24"),
                                  MakeWav("room.aiff", "-r 44100 -c 1 -b 16"), Path("notes.txt")};
  for (const std::string& path : kRefused) {
    const int open = OpenWaveProjects();
    EXPECT_EQ(FindOrLoadWaveProject(path.c_str()), nullptr) << path;
    EXPECT_EQ(OpenWaveProjects(), open) << path;
    const auto boxes = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u) << path;
    EXPECT_EQ(boxes[0].text, "Wrong file format!") << path;
  }
  const int open = OpenWaveProjects();
  EXPECT_EQ(FindOrLoadWaveProject(Path("nothing.wav").c_str()), nullptr);
  EXPECT_EQ(FindOrLoadWaveProject(""), nullptr);
  EXPECT_EQ(OpenWaveProjects(), open);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

}  // namespace
