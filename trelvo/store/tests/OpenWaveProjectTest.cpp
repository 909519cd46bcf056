#include "trelvo/store/OpenWaveProject.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "trelvo/store/FileNames.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class OpenWaveProjectTest : public ProjectFixture {
 protected:
  // The interleaved 16-bit samples of a WAV, read by the reference tool.
  std::vector<int16_t> ReferenceSamples(const std::string& wav) {
    std::string raw = dir_ + "/reference.raw";
    EXPECT_EQ(Run("sox '" + wav + "' -t raw -e signed -b 16 '" + raw + "'"), 0);
    std::string bytes = host::test::ReadWholeFile(raw);
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
  }
};

TEST_F(OpenWaveProjectTest, AWavOpensInPlaceAndReadsBackExactly) {
  std::string wav = MakeWav("song.wav", "-b 16 -r 44100 -c 2", "synth 3 sine 440 sine 660 gain -3");
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
  EXPECT_STREQ(p->pi_Name, "song.HDP");
  EXPECT_EQ(p->pi_Mode, 1);
  EXPECT_EQ(p->pi_Rate, 44100);
  EXPECT_EQ(p->pi_Length, 3 * 44100);
  EXPECT_EQ(p->pi_Status & PS_READ_ONLY, 0u);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(si->si_Channels, 2);
  ASSERT_NE(si->si_Extension, nullptr);
  EXPECT_STREQ(si->si_Extension->sf_Name, wav.c_str());
  // Every sample through a sample pointer equals what the reference tool reads.
  std::vector<int16_t> reference = ReferenceSamples(wav);
  ASSERT_EQ(static_cast<LONGLONG>(reference.size()), si->si_Length);
  VPointer* ptr = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(ptr, nullptr);
  LONGLONG mismatches = 0;
  for (int16_t want : reference)
    if (static_cast<int16_t>(ReadSample(ptr)) != want) ++mismatches;
  FreeVPointer(ptr, __FILE__, __LINE__);
  EXPECT_EQ(mismatches, 0);
  // Its overview was built: level 1 holds the peaks.
  ASSERT_NE(si->si_Overview, nullptr);
  EXPECT_EQ(si->si_Overview->si_Length, 2 * (3 * 44100 / 128));
  DeleteProjekt(p);
  // The user's file is as it was.
  EXPECT_EQ(ReferenceSamples(wav), reference);
}

// A 24-bit PCM WAV (3 bytes a sample, format tag 1) opens in place, for
// reading only: its samples read as the floats of their 24-bit values, and
// the file stays as it was. A 20-bit one (also 3 bytes) is still refused.
TEST_F(OpenWaveProjectTest, A24BitWavOpensInPlaceForReadingOnly) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const std::string name = "deep" + std::to_string(channels) + ".wav";
    std::string wav = MakeWav(name.c_str(), "-b 24 -r 48000 -c " + std::to_string(channels) + " -t wavpcm",
                              "synth 0.5 sine 440 sine 660 gain -1");
    const std::string before = host::test::ReadWholeFile(wav);
    ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
    EXPECT_EQ(p->pi_Length, 24000);
    EXPECT_EQ(p->pi_Rate, 48000);
    EXPECT_NE(p->pi_Status & PS_READ_ONLY, 0u);
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    ASSERT_NE(si, nullptr);
    EXPECT_EQ(si->si_Bits, 24);
    EXPECT_EQ(si->si_Channels, channels);
    // The reference: sox's 32-bit integers, whose top 24 bits are the samples.
    const std::string raw = dir_ + "/deep.raw";
    ASSERT_EQ(Run("sox '" + wav + "' -t raw -e signed -b 32 '" + raw + "'"), 0);
    const std::string bytes = host::test::ReadWholeFile(raw);
    std::vector<int32_t> want(bytes.size() / 4);
    std::memcpy(want.data(), bytes.data(), want.size() * 4);
    ASSERT_EQ(static_cast<LONGLONG>(want.size()), si->si_Length);
    VPointer* ptr = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    ASSERT_NE(ptr, nullptr);
    LONGLONG mismatches = 0;
    for (int32_t w : want)
      if (ReadSample(ptr) != static_cast<float>(w >> 8) / 8388608.0f) ++mismatches;
    FreeVPointer(ptr, __FILE__, __LINE__);
    EXPECT_EQ(mismatches, 0);
    DeleteProjekt(p);
    EXPECT_TRUE(host::test::ReadWholeFile(wav) == before);
  }
  std::string twenty = MakeWav("twenty.wav", "-b 24 -r 44100 -c 1 -t wavpcm");
  std::string bytes = host::test::ReadWholeFile(twenty);
  const size_t fmt = bytes.find("fmt ");
  ASSERT_NE(fmt, std::string::npos);
  bytes[fmt + 22] = 20;  // bits per sample
  host::test::WriteWholeFile(twenty, bytes);
  MessageTexts();
  EXPECT_EQ(LoadWaveProject(twenty.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{twenty + "\n\nWrong file format!"});
}

TEST_F(OpenWaveProjectTest, AFileOrFolderThatCannotBeWrittenOpensReadOnly) {
  // A file without write permission is read-only for every user.
  std::string wav = MakeWav("locked.wav", "-b 16 -r 22050 -c 1");
  chmod(wav.c_str(), 0444);
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->pi_Status & PS_READ_ONLY, 0u);
  EXPECT_NE(FirstEntry<SampleInfo>(&p->pi_Channels)->si_TrackFlags & TF_READ_ONLY, 0u);
  DeleteProjekt(p);
  chmod(wav.c_str(), 0644);
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  std::string folder = dir_ + "/ro";
  mkdir(folder.c_str(), 0755);
  std::string inFolder = folder + "/x.wav";
  ASSERT_EQ(Run("cp '" + wav + "' '" + inFolder + "'"), 0);
  chmod(folder.c_str(), 0555);
  p = LoadWaveProject(inFolder.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->pi_Status & PS_READ_ONLY, 0u);
  DeleteProjekt(p);
  chmod(folder.c_str(), 0755);
}

TEST_F(OpenWaveProjectTest, FilesOfOtherKindsAreRefusedWithTheirMessage) {
  std::string text = dir_ + "/notes.txt";
  host::test::WriteWholeFile(text, "QUIBRANG and some text");
  EXPECT_EQ(LoadWaveProject(text.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0), nullptr);
  auto boxes = MessageTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), text + "\n\nWrong file format!");

  std::string aiff = MakeWav("tone.aiff", "-b 16 -r 44100 -c 1");
  EXPECT_EQ(LoadWaveProject(aiff.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0), nullptr);
  boxes = MessageTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("cannot work directly on AIFF files"), std::string::npos);

  // Without show-errors nothing is said.
  EXPECT_EQ(LoadWaveProject(text.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
}

// WAV files whose samples no wave project holds get the program's message
// for a file it cannot read, once, and nothing in the crash log; one beyond
// the 32-bit positions is refused as too large.
TEST_F(OpenWaveProjectTest, WavFormatsTheEditorCannotHoldAreRefusedWithItsMessage) {
  auto wav = [](int tag, int channels, int bits, int align, size_t dataBytes) {
    auto le = [](uint64_t v, int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
      return s;
    };
    std::string fmt = le(tag, 2) + le(channels, 2) + le(44100, 4) + le(44100 * align, 4) + le(align, 2) + le(bits, 2);
    std::string body = "WAVEfmt " + le(16, 4) + fmt + "data" + le(dataBytes, 4) + std::string(dataBytes, '\x11');
    return "RIFF" + le(body.size(), 4) + body;
  };
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"float64.wav", wav(3, 2, 64, 16, 16000)},
      {"eight.wav", wav(1, 8, 16, 16, 16000)},
      {"align.wav", wav(1, 1, 16, 3, 15999)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/" + c.name;
    host::test::WriteWholeFile(path, c.bytes);
    std::remove(GetCrashLogPath());
    MessageTexts();
    EXPECT_EQ(LoadWaveProject(path.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{path + "\n\nWrong file format!"});
    EXPECT_EQ(CrashLog().find("Bad bit resolution"), std::string::npos) << CrashLog();
    EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
    EXPECT_TRUE(host::test::ReadWholeFile(path) == c.bytes);
  }
  // 2 GB and more: a sparse file whose chunks say so.
  const std::string big = dir_ + "/big.wav";
  const uint64_t size = 0x80000000ULL + 4096;
  std::string head = wav(1, 2, 16, 4, 0);
  head.replace(4, 4, std::string{static_cast<char>((size - 8) & 0xFF), static_cast<char>(((size - 8) >> 8) & 0xFF),
                                  static_cast<char>(((size - 8) >> 16) & 0xFF), static_cast<char>(((size - 8) >> 24) & 0xFF)});
  head.replace(40, 4, std::string{static_cast<char>((size - 44) & 0xFF), static_cast<char>(((size - 44) >> 8) & 0xFF),
                                   static_cast<char>(((size - 44) >> 16) & 0xFF),
                                   static_cast<char>(((size - 44) >> 24) & 0xFF)});
  host::test::WriteWholeFile(big, head);
  std::filesystem::resize_file(big, size);
  MessageTexts();
  EXPECT_EQ(LoadWaveProject(big.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"The file is larger than 2 GB.\nQuarn Trelvo cannot open wave files of this size."});
  std::filesystem::remove(big);
}

TEST_F(OpenWaveProjectTest, DamagedFormatBlocksAreRefused) {
  // A WAV whose format block claims 0 channels.
  std::string wav = MakeWav("zero.wav", "-b 16 -r 44100 -c 1");
  std::string bytes = host::test::ReadWholeFile(wav);
  size_t fmt = bytes.find("fmt ");
  ASSERT_NE(fmt, std::string::npos);
  bytes[fmt + 10] = 0;
  bytes[fmt + 11] = 0;
  host::test::WriteWholeFile(wav, bytes);
  EXPECT_EQ(LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
  EXPECT_EQ(host::test::ReadWholeFile(wav), bytes);  // never written
  MessageTexts();
}

TEST_F(OpenWaveProjectTest, RewrittenHeadersDescribeTheChannelFiles) {
  std::string wav = MakeWav("rw.wav", "-b 16 -r 32000 -c 2");
  std::string project = dir_ + "/rw.HDP";
  BYTE header[824] = {};
  auto put = [&](int at, LONG v) { std::memcpy(header + at, &v, 4); };
  put(8, 1);
  put(16, 2);
  put(24, 32000);
  put(28, static_cast<LONG>(SI_STEREO | SI_WAV_FILE | SI_FILE));
  put(32, 16);
  // Break the existing header first.
  std::string bytes = host::test::ReadWholeFile(wav);
  std::memset(bytes.data(), 0, 44);
  host::test::WriteWholeFile(wav, bytes);
  ASSERT_EQ(RewriteChannelWaveHeaders(project.c_str(), header), 1);
  std::string text = Capture("soxi '" + wav + "'");
  EXPECT_NE(text.find("Channels       : 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Sample Rate    : 32000"), std::string::npos) << text;
  // The block align follows the bits: a 24-bit channel file holds 3 bytes
  // a sample whatever the bytes in memory say.
  struct Case {
    LONG bits, memoryBytes;
    WORD align;
  } cases[] = {{8, 1, 2}, {16, 2, 4}, {24, 4, 6}, {32, 4, 8}, {12, 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    put(16, c.memoryBytes);
    put(32, c.bits);
    ASSERT_EQ(RewriteChannelWaveHeaders(project.c_str(), header), 1);
    const std::string now = host::test::ReadWholeFile(wav);
    WORD align = 0, bits = 0;
    std::memcpy(&align, now.data() + 32, 2);
    std::memcpy(&bits, now.data() + 34, 2);
    EXPECT_EQ(align, c.align);
    EXPECT_EQ(bits, c.bits);
  }
}

}  // namespace

TEST_F(OpenWaveProjectTest, ATruncatedWavOpensWithoutChangingTheFile) {
  // A stereo 16-bit WAV cut in the middle of a frame: its "data" chunk
  // claims more than the file holds.
  std::string wav = MakeWav("cut.wav", "-b 16 -r 44100 -c 2");
  std::string bytes = host::test::ReadWholeFile(wav);
  bytes.resize(bytes.size() - 1001);
  host::test::WriteWholeFile(wav, bytes);
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  const size_t data = bytes.find("data") + 8;
  EXPECT_EQ(p->pi_Length, static_cast<LONG>((bytes.size() - data) / 4));
  // Neither the open (which writes the ".HDP" beside it) nor the close touches it.
  EXPECT_TRUE(host::test::ReadWholeFile(wav) == bytes) << "after open";
  DeleteProjekt(p);
  EXPECT_TRUE(host::test::ReadWholeFile(wav) == bytes) << "after close";
  MessageTexts();
}
