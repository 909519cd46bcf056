/*
 * Checks the WAV files that projects are saved or exported to, by building small projects with
 * known sample values and comparing what lands on disk. Results are read back either byte by byte
 * at fixed offsets or through sox and ffprobe, and a test that needs those tools skips itself when
 * they are missing. Dialog answers are queued before the call that uses them, and the dialog
 * records are taken afterwards. Projects are deleted by the test that made them.
 */
#include "trelvo/store/WaveOutput.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ImportConversion.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/tests/ConversionSupport.h"

namespace {

class WaveOutputTest : public ConversionFixture {
 protected:
  // A RAM project of `records` channel records filled from the value lists
  // (one list per record, repeated to the length).
  ProjektInfo* Project(LONG bits, DWORD flags, const std::vector<std::vector<float>>& values, LONG length) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    // A channel record is not the same as an audio channel: with SI_STEREO one record carries two,
    // so one value list can still give a two-channel file.
    p.pp_Channels = static_cast<LONG>(values.size());
    p.pp_Rate = 32000;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = bits;
    p.pp_Sample.sp_CreationFlags = flags;
    std::strcpy(p.pp_Name, "Song.RAP");
    std::strcpy(p.pp_Folder, (dir_ + "/").c_str());
    ProjektInfo* project = CreateProjekt(&p);
    // A gtest ASSERT works only in functions returning void, so the failure is noted here and null
    // goes back to the caller.
    EXPECT_NE(project, nullptr);
    if (!project) return nullptr;
    // Lists are matched to records by position, and no list may be empty, because its size is the
    // divisor of the modulo below.
    size_t r = 0;
    for (SampleInfo* si = First(project); si; si = NextEntry(si), ++r) {
      VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
      // In a stereo record the list runs across the interleaved channels: {0.25, -0.5} puts 0.25
      // left and -0.5 right in each frame.
      for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(w, values[r][static_cast<size_t>(i % values[r].size())]);
      FreeVPointer(w, __FILE__, __LINE__);
    }
    return project;
  }

  // What sox --i says about a file: "channels bits samples".
  std::string SoxInfo(const std::string& file) {
    // The format of a float file says nothing of an extension: what sox
    // warns about that is left out.
    std::string c = Capture("(sox --i -c '" + file + "' 2>/dev/null)"),
                b = Capture("(sox --i -b '" + file + "' 2>/dev/null)"), s = Capture("(sox --i -s '" + file + "' 2>/dev/null)");
    // Each answer ends in a newline, which has to go before the three are joined into one line.
    auto trim = [](std::string x) {
      while (!x.empty() && (x.back() == '\n' || x.back() == ' ')) x.pop_back();
      return x;
    };
    return trim(c) + " " + trim(b) + " " + trim(s);
  }
};

TEST_F(WaveOutputTest, SavingAsWavWritesTheSamplesInTheirOwnFormat) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is missing";
  struct Case {
    const char* name;
    LONG bits;
    DWORD flags;
    // One list per record. In the first case {100, -200} and {7, -8} become the left and right
    // channel, so the file holds 100, 7, -200, -8.
    std::vector<std::vector<float>> values;
    const char* info;
    const char* soxFormat;
    std::vector<float> expect;  // the first interleaved samples, as sox reads them in that format
  } cases[] = {
      {"two16.wav", 16, SI_RAM, {{100, -200}, {7, -8}}, "2 16 3000", "-e signed -b 16", {100, 7, -200, -8}},
      {"mono8.wav", 8, SI_RAM, {{-128, 127, 5}}, "1 8 3000", "-e signed -b 8", {-128, 127, 5}},
      {"stereoflt.wav", 32, SI_RAM | SI_STEREO, {{0.25f, -0.5f}}, "2 32 3000", "-e floating-point -b 32",
       {0.25f, -0.5f, 0.25f, -0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* p = Project(c.bits, c.flags, c.values, 3000);
    ASSERT_NE(p, nullptr);
    const std::string path = dir_ + "/" + c.name;
    ASSERT_EQ(SaveWaveProjectAsWav(path.c_str(), p), 1);
    // The project goes before the file is examined, so the checks depend on nothing but what is on
    // disk.
    DeleteProjekt(p);
    EXPECT_EQ(SoxInfo(path), c.info);
    std::string raw = dir_ + "/out.raw";
    // Sox removes the header and decodes to the named format. This matters for 8 bits, which WAV
    // stores unsigned while the expected values are signed.
    ASSERT_EQ(Run("sox '" + path + "' -t raw " + c.soxFormat + " -L '" + raw + "'"), 0);
    std::string bytes = host::test::ReadWholeFile(raw);
    for (size_t i = 0; i < c.expect.size(); ++i) {
      float v;
      if (c.bits == 8)
        v = static_cast<float>(static_cast<signed char>(bytes[i]));
      else if (c.bits == 16)
        v = static_cast<float>(static_cast<int16_t>((static_cast<BYTE>(bytes[2 * i + 1]) << 8) | static_cast<BYTE>(bytes[2 * i])));
      else
        std::memcpy(&v, bytes.data() + 4 * i, 4);
      EXPECT_EQ(v, c.expect[i]) << i;
    }
  }
}

TEST_F(WaveOutputTest, TheIntegerExportRoundsAndWritesItsChunks) {
  ProjektInfo* p = Project(32, SI_RAM, {{1.0f, -1.0f, 0.99999f, 0.5f}}, 4000);
  ASSERT_NE(p, nullptr);
  const std::string path = dir_ + "/int16.wav";
  ASSERT_EQ(WriteIntegerWav(path.c_str(), p, 1, 16), 1);
  const std::string file = host::test::ReadWholeFile(path);
  // 12 bytes of RIFF header, 24 of "fmt ", 20 of "Afra" and 8 of "data" header put the first
  // sample at 64; 4000 samples of 2 bytes follow. Stopping here on a shorter file keeps the
  // indexing below in range.
  ASSERT_GE(file.size(), 44u + 20u + 8000u);
  // "fmt " at 12, "Afra" behind it, then "data".
  EXPECT_EQ(file.substr(12, 4), "fmt ");
  EXPECT_EQ(file.substr(36, 4), "Afra");
  const std::string afra = file.substr(44, 12);
  // The explicit length is needed because the text contains zero bytes. 40 1F is 0x1F40, or 8000,
  // low byte first.
  EXPECT_EQ(afra, std::string("\x05\x00\x06\x00\x40\x1F\x00\x00\x00\x00\x00\x00", 12));  // 8000 bytes
  EXPECT_EQ(file.substr(56, 4), "data");
  // The casts to BYTE stop a low byte of 0x80 or more from being sign-extended over the high byte.
  auto sample = [&](size_t i) {
    return static_cast<int16_t>((static_cast<BYTE>(file[64 + 2 * i + 1]) << 8) | static_cast<BYTE>(file[64 + 2 * i]));
  };
  // Without dither the samples are rounded: full scale is +32767 and -32768.
  EXPECT_EQ(sample(0), 32767);
  EXPECT_EQ(sample(1), -32768);
  // 0.99999 x 32767 is 32766.67, which cutting off the fraction would turn into 32766.
  EXPECT_EQ(sample(2), 32767);
  EXPECT_EQ(sample(3), 16384);
  DeleteProjekt(p);

  // A peak of 2.0 is exported at half level.
  ProjektInfo* loud = Project(32, SI_RAM, {{2.0f, -1.0f}}, 100);
  ASSERT_EQ(WriteIntegerWav(path.c_str(), loud, 1, 16), 1);
  const std::string half = host::test::ReadWholeFile(path);
  // The whole signal is scaled by the same factor: 2.0 becomes 1.0 and is written as 32767, while
  // -1.0 becomes -0.5 and is written as -16384.
  EXPECT_EQ(static_cast<int16_t>((static_cast<BYTE>(half[65]) << 8) | static_cast<BYTE>(half[64])), 32767);
  EXPECT_EQ(static_cast<int16_t>((static_cast<BYTE>(half[67]) << 8) | static_cast<BYTE>(half[66])), -16384);
  DeleteProjekt(loud);
}

TEST_F(WaveOutputTest, ExportedFilesReadWithTheirFormatAndLength) {
  if (!HaveTool("sox") || !HaveTool("ffprobe")) GTEST_SKIP() << "sox or ffprobe is missing";
  // Three values over two channels shift from frame to frame: 0.25, -0.75, then 0.5, 0.25. The
  // peak of 0.75 is below full scale, so the levels are expected back unchanged.
  ProjektInfo* p = Project(32, SI_RAM | SI_STEREO, {{0.25f, -0.75f, 0.5f}}, 12345);
  ASSERT_NE(p, nullptr);
  struct Case {
    LONG bits;
    const char* soxInfo;
    const char* probe;
  } cases[] = {
      {16, "2 16 12345", "pcm_s16le,32000,2,12345"},
      {24, "2 24 12345", "pcm_s24le,32000,2,12345"},
      {20, "2 24 12345", "pcm_s24le,32000,2,12345"},  // 24-bit containers, said so
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const std::string path = dir_ + "/export" + std::to_string(c.bits) + ".wav";
    ASSERT_EQ(WriteIntegerWav(path.c_str(), p, 2, c.bits), 1);
    EXPECT_EQ(SoxInfo(path), c.soxInfo);
    // duration_ts counts in ticks of the stream's time base, one per sample frame here, so it has
    // to equal the project length.
    std::string probe = Capture("ffprobe -v error -select_streams a:0 -count_packets -show_entries "
                                "stream=codec_name,sample_rate,channels,duration_ts -of csv=p=0 '" +
                                path + "'");
    while (!probe.empty() && (probe.back() == '\n' || probe.back() == '\r')) probe.pop_back();
    EXPECT_EQ(probe, c.probe);
  }
  // 24-bit samples lie within the dither of x 8388607.
  std::vector<int32_t> s = Reference<int32_t>(dir_ + "/export24.wav", "-e signed -b 32");
  ASSERT_EQ(s.size(), 2u * 12345u);
  const float want[] = {0.25f, -0.75f, 0.5f};
  // Sox delivers the 24-bit samples in the upper bits of 32, so dividing by 256 restores their
  // scale: 0.25 should come back near 2097151.75.
  double worst = 0;
  for (size_t i = 0; i < s.size(); ++i)
    worst = std::max(worst, std::fabs(s[i] / 256.0 - want[i % 3] * 8388607.0));
  EXPECT_LE(worst, 2.0);
  DeleteProjekt(p);
}

TEST_F(WaveOutputTest, TheExportCommandProposesItsNameAndRefusesWhatItCannotWrite) {
  ProjektInfo* p = Project(32, SI_RAM, {{0.5f}}, 1000);
  ASSERT_NE(p, nullptr);
  const std::string target = dir_ + "/chosen.wav";
  ChooseFile(target);
  EXPECT_EQ(ExportIntegerWav(p, 24, "Song.VIP"), 1);
  auto dialogs = host::test::TakeFileDialogRecords();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Export Sample...");
  // The proposal drops the extension of the given name and appends the bit depth: "Song.VIP" with
  // 24 gives "Song24.WAV".
  EXPECT_EQ(dialogs[0].fileName, "Song24.WAV");
  EXPECT_EQ(host::test::ReadWholeFile(target).substr(0, 4), "RIFF");
  // An existing target stays when the user does not agree.
  host::test::WriteWholeFile(target, "old");
  ChooseFile(target);
  host::test::DialogAnswer no;
  no.button = 2;
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, no);
  EXPECT_EQ(ExportIntegerWav(p, 16, nullptr), 0);
  EXPECT_EQ(host::test::ReadWholeFile(target), "old");
  // Empties the records, so that the check at the end proves the refused projects never got as far
  // as a file dialog.
  host::test::TakeFileDialogRecords();
  DeleteProjekt(p);

  // Two records, or samples that are not float, are refused with a message.
  ProjektInfo* two = Project(32, SI_RAM, {{0.1f}, {0.2f}}, 100);
  ProjektInfo* ints = Project(16, SI_RAM, {{1}}, 100);
  EXPECT_EQ(ExportIntegerWav(two, 16, nullptr), 0);
  auto boxes = MessageTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Export only allowed with Mono or Stereo projects");
  EXPECT_EQ(ExportIntegerWav(ints, 16, nullptr), 0);
  EXPECT_FALSE(MessageTexts().empty());
  EXPECT_TRUE(host::test::TakeFileDialogRecords().empty());
  DeleteProjekt(two);
  DeleteProjekt(ints);
}

// The callback below captures nothing, so it needs a place at namespace scope to note the paths it
// is given.
std::vector<std::string> gAnnounced;

TEST_F(WaveOutputTest, SavingTheProjectFileOfAHardDiskProjectIsAnnounced) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 1000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_FILE | SI_WAV_FILE;
  std::strcpy(params.pp_Name, "disk.HDP");
  std::strcpy(params.pp_Folder, (dir_ + "/").c_str());
  ProjektInfo* disk = CreateProjekt(&params);
  ProjektInfo* ram = Project(16, SI_RAM, {{1}}, 100);
  ASSERT_TRUE(disk && ram);
  gAnnounced.clear();
  // Installed for both saves, so that the single entry expected afterwards shows the RAM project
  // was saved without an announcement.
  g_NotifyPeerProjectSaved = [](const char* path) { gAnnounced.push_back(path); };
  EXPECT_EQ(SaveWaveProjectFile(disk), 1);
  EXPECT_EQ(SaveWaveProjectFile(ram), 1);
  // The hook is global. It is removed before the next ASSERT, which could leave the test early and
  // keep it active for later ones.
  g_NotifyPeerProjectSaved = nullptr;
  ASSERT_EQ(gAnnounced.size(), 1u);
  EXPECT_EQ(gAnnounced[0], dir_ + "/disk.HDP");
  EXPECT_EQ(host::test::ReadWholeFile(dir_ + "/Song.RAP").substr(0, 4), "RIFF");
  DeleteProjekt(ram);
  DeleteProjekt(disk);
}

TEST_F(WaveOutputTest, AFileThatAnOpenProjectReadsIsNeverReplaced) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is missing";
  // Mono with 16 bits lets the sample count be worked out below as the file size less a 44-byte
  // header, divided by 2.
  std::string wav = MakeWav("open.wav", "-b 16 -c 1 -r 44100");
  const std::string before = host::test::ReadWholeFile(wav);
  ProjektInfo* open = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(open, nullptr);
  ProjektInfo* p = Project(32, SI_RAM, {{0.5f}}, 1000);
  EXPECT_EQ(WriteIntegerWav(wav.c_str(), p, 1, 16), 0);
  EXPECT_EQ(SaveWaveProjectAsWav(wav.c_str(), p), 0);
  // One comparison after both attempts covers the two writers: each must return 0 and leave the
  // bytes alone.
  EXPECT_EQ(host::test::ReadWholeFile(wav), before);
  // The open project still reads its samples.
  EXPECT_EQ(ChannelSamples(First(open)).size(), before.size() > 44 ? (before.size() - 44) / 2 : 0);
  DeleteProjekt(p);
  DeleteProjekt(open);
  MessageTexts();
}

}  // namespace
