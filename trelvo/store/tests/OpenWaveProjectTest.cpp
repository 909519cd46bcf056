/*
 * Opens wave files and project files, new and old, through LoadWaveProject and checks the
 * resulting project, the messages and the bytes left on disk. Samples are read back through a
 * VPointer and compared with what sox reads from the same file or with the values the test wrote.
 * Refused files must return null, leave gi_WaveProjectCount at 0 and stay as they were.
 * MessageTexts hands over the texts collected so far and empties the list, so tests call it before
 * a load whose exact messages matter. Answers to the older-version question must be queued before
 * the load that asks it.
 */
#include "trelvo/store/OpenWaveProject.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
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
    // One entry per 16-bit value, not per frame: a stereo file gives two for each point in time.
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
  }
};

TEST_F(OpenWaveProjectTest, AWavOpensInPlaceAndReadsBackExactly) {
  std::string wav = MakeWav("song.wav", "-b 16 -r 44100 -c 2", "synth 3 sine 440 sine 660 gain -3");
  // The fourth argument is show-errors: with 1 a refusal puts up a message, with 0 it stays
  // silent.
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
  EXPECT_STREQ(p->pi_Name, "song.HDP");
  EXPECT_EQ(p->pi_Mode, 1);
  EXPECT_EQ(p->pi_Rate, 44100);
  // The project's length counts frames, here 132300. The si_Length compared below counts the
  // values of both channels, twice as many.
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
  // The pointer starts at position 0, and each ReadSample moves it on by one value, so the loop
  // walks the interleaved samples in file order.
  VPointer* ptr = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(ptr, nullptr);
  // Differences are counted and checked once, so a wrong file gives one failure instead of up to
  // 264600.
  LONGLONG mismatches = 0;
  for (int16_t want : reference)
    if (static_cast<int16_t>(ReadSample(ptr)) != want) ++mismatches;
  FreeVPointer(ptr, __FILE__, __LINE__);
  EXPECT_EQ(mismatches, 0);
  // Its overview was built: level 1 holds the peaks.
  ASSERT_NE(si->si_Overview, nullptr);
  // The division drops the last incomplete block: 132300 / 128 gives 1033, so the length is 2066.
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
    // Kept from before the open, to compare byte for byte after the project is closed.
    const std::string before = host::test::ReadWholeFile(wav);
    ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
    // Half a second at 48000 frames a second, the same for one and two channels.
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
    // The shift takes off the 8 low bits sox added, and 8388608 is 2 to the 23rd. Half of full
    // scale is 0x40000000 in sox's output, 4194304 after the shift and 0.5 as a float. A 24-bit
    // value fits a float without rounding, so an exact comparison works.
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
  // Offset 22 is 8 bytes of chunk id and size plus 14 bytes of format fields. The block align
  // still says 3 bytes, so the bit count alone makes this file differ from the one that opens.
  bytes[fmt + 22] = 20;  // bits per sample
  host::test::WriteWholeFile(twenty, bytes);
  // Clears earlier texts, because the next check compares the whole list.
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
  // Write permission comes back before the copy is made: cp gives a new file the mode of its
  // source, and a locked copy would open read-only whatever the folder allowed.
  chmod(wav.c_str(), 0644);
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  std::string folder = dir_ + "/ro";
  mkdir(folder.c_str(), 0755);
  std::string inFolder = folder + "/x.wav";
  ASSERT_EQ(Run("cp '" + wav + "' '" + inFolder + "'"), 0);
  // Locked after the copy is in place, since cp could not create it otherwise.
  chmod(folder.c_str(), 0555);
  p = LoadWaveProject(inFolder.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->pi_Status & PS_READ_ONLY, 0u);
  DeleteProjekt(p);
  // Removing a file needs write permission on its folder, so the folder is unlocked for the
  // clean-up.
  chmod(folder.c_str(), 0755);
}

TEST_F(OpenWaveProjectTest, FilesOfOtherKindsAreRefusedWithTheirMessage) {
  std::string text = dir_ + "/notes.txt";
  // Begins with the same four letters as the program's own project files, which must not be enough
  // to be taken for one.
  host::test::WriteWholeFile(text, "QUIBRANG and some text");
  EXPECT_EQ(LoadWaveProject(text.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0), nullptr);
  auto boxes = MessageTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), text + "\n\nWrong file format!");
  // A name the program joined with its own separator (a virtual project's
  // stored folder and file) is shown as the file system writes it.
  EXPECT_EQ(LoadWaveProject((dir_ + "\\notes.txt").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0),
            nullptr);
  boxes = MessageTexts();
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
  // None of the refused loads above may leave a project in the list.
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
}

// WAV files whose samples no wave project holds get the program's message
// for a file it cannot read, once, and nothing in the crash log; one beyond
// the 32-bit positions is refused as too large.
TEST_F(OpenWaveProjectTest, WavFormatsTheEditorCannotHoldAreRefusedWithItsMessage) {
  // Builds a WAV with a plain 44-byte header and filler data from whatever format values it is
  // given, consistent or not. The RIFF size lies at offset 4 and the size of the data chunk at 40.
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
  // One property is out of bounds in each case: 64-bit floats, eight channels, or a block align of
  // 3 where 16-bit mono needs 2. The 15999 data bytes divide evenly by 3, so that file holds no
  // broken frame besides.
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
    // Starts each case without a log, so a "Bad bit resolution" found afterwards comes from this
    // load.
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
  // 4096 bytes past the largest size a signed 32-bit number can count.
  const uint64_t size = 0x80000000ULL + 4096;
  std::string head = wav(1, 2, 16, 4, 0);
  // RIFF size and data size, lowest byte first: size - 8 is 0x80000FF8, written as F8 0F 00 80,
  // and size - 44 is 0x80000FD4. Both would be negative if read as signed 32-bit numbers.
  head.replace(4, 4, std::string{static_cast<char>((size - 8) & 0xFF), static_cast<char>(((size - 8) >> 8) & 0xFF),
                                  static_cast<char>(((size - 8) >> 16) & 0xFF), static_cast<char>(((size - 8) >> 24) & 0xFF)});
  head.replace(40, 4, std::string{static_cast<char>((size - 44) & 0xFF), static_cast<char>(((size - 44) >> 8) & 0xFF),
                                   static_cast<char>(((size - 44) >> 16) & 0xFF),
                                   static_cast<char>(((size - 44) >> 24) & 0xFF)});
  host::test::WriteWholeFile(big, head);
  // Extends the 44 written bytes with zeros; on a file system with sparse files this takes up
  // hardly any disk space.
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
  // The channel count follows the chunk's id, its size and the format tag, at offset 10; both of
  // its bytes are cleared.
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
  // This project file does not exist on disk. Its path is enough for the rewrite to find rw.wav
  // beside it, and the format comes from the header in memory.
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
  // Wipes the header completely, so whatever soxi finds below was written by the rewrite.
  std::memset(bytes.data(), 0, 44);
  host::test::WriteWholeFile(wav, bytes);
  ASSERT_EQ(RewriteChannelWaveHeaders(project.c_str(), header), 1);
  std::string text = Capture("soxi '" + wav + "'");
  EXPECT_NE(text.find("Channels       : 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Sample Rate    : 32000"), std::string::npos) << text;
  // The block align follows the bits: a 24-bit channel file holds 3 bytes
  // a sample whatever the bytes in memory say.
  struct Case {
    // With two channels the align is twice the bytes a sample takes in the file, its bits rounded
    // up to whole bytes: 24 bits give 2 * 3 = 6 although memory uses 4 bytes, and 12 bits give 2 *
    // 2 = 4.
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
    // In the 44-byte header the block align is at offset 32 and the bits per sample at 34.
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
  // A stereo 16-bit frame has 4 bytes and 1001 is 250 * 4 + 1, so the cut takes 250 whole frames
  // and one byte of another.
  bytes.resize(bytes.size() - 1001);
  host::test::WriteWholeFile(wav, bytes);
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  const size_t data = bytes.find("data") + 8;
  // The length follows from the bytes that are there, not from the size the chunk claims; the
  // division drops the incomplete last frame.
  EXPECT_EQ(p->pi_Length, static_cast<LONG>((bytes.size() - data) / 4));
  // Neither the open (which writes the ".HDP" beside it) nor the close touches it.
  EXPECT_TRUE(host::test::ReadWholeFile(wav) == bytes) << "after open";
  DeleteProjekt(p);
  EXPECT_TRUE(host::test::ReadWholeFile(wav) == bytes) << "after close";
  MessageTexts();
}

TEST_F(OpenWaveProjectTest, ACutOrDamagedProjectFileIsReportedByNameAndLeftAsItIs) {
  std::string wav = MakeWav("take.wav", "-b 16 -r 44100 -c 2", "synth 1 sine 440");
  // Opening the WAV writes take.HDP beside it, which gives the test a valid project file to
  // damage.
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  DeleteProjekt(p);
  const std::string hdp = dir_ + "/take.HDP";
  const std::string whole = host::test::ReadWholeFile(hdp);
  // Even the shortest cut below, a tenth of the file, then keeps 20 bytes and so the complete
  // 12-byte start of the RIFF form.
  ASSERT_GT(whole.size(), 200u);
  MessageTexts();
  // Puts the given bytes in place of the project file, tries to open it and returns the messages.
  // It also checks that the load left the file as it was and no project open.
  auto open = [&](const std::string& bytes) {
    host::test::WriteWholeFile(hdp, bytes);
    EXPECT_EQ(LoadWaveProject(hdp.c_str(), nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(host::test::ReadWholeFile(hdp) == bytes) << "the file was changed";
    EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
    return MessageTexts();
  };
  for (int percent = 10; percent <= 90; percent += 10) {
    SCOPED_TRACE(percent);
    EXPECT_EQ(open(whole.substr(0, whole.size() * percent / 100)),
              std::vector<std::string>{"The project file:\n" + hdp + "\nis cut short and cannot be opened."});
  }
  // Whole, but a chunk inside claims to run past the end of the form.
  std::string broken = whole;
  // Offset 16 is the size of the first chunk, after the 12 bytes of the form's start and the
  // chunk's id. The bytes read as 65535. The explicit length 4 is needed because the literal
  // contains zero bytes, at which the string would end otherwise.
  broken.replace(16, 4, std::string("\xff\xff\x00\x00", 4));
  EXPECT_EQ(open(broken), std::vector<std::string>{"The project file:\n" + hdp + "\nis damaged and cannot be opened."});
  // Without show-errors nothing is said.
  host::test::WriteWholeFile(hdp, whole.substr(0, whole.size() / 2));
  EXPECT_EQ(LoadWaveProject(hdp.c_str(), nullptr, OPEN_HD_PROJECT, 0, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_TRUE(MessageTexts().empty());
  // The whole file opens again.
  host::test::WriteWholeFile(hdp, whole);
  // Shows that the refused loads left nothing behind that blocks this path.
  p = LoadWaveProject(hdp.c_str(), nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
  DeleteProjekt(p);
}

namespace {

// An old project file: "QUIB", the second magic, the format header, one
// range, no skipped records, one marker, the project header and `samples`.
std::string OldProjectBytes(const char* magic, LONG bits, LONG channels, LONG length, LONG rate, DWORD flags,
                            const std::string& samples = "", LONG rangeCount = 1) {
  // The fixed parts put the range count at offset 36, the marker at 110 and the project header
  // from 160 to 9636 when there is one range; the samples follow it.
  std::string b = "QUIB";
  b += magic;
  auto put32 = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  // The bytes per sample are derived from the bits by whole division, so 33 bits claim 4 bytes and
  // 0 bits claim 0.
  for (DWORD v : {2u, static_cast<DWORD>(bits), static_cast<DWORD>(bits / 8), static_cast<DWORD>(channels),
                  static_cast<DWORD>(length), static_cast<DWORD>(rate), flags})
    put32(v);
  // A claimed count other than 1 comes without records.
  put32(static_cast<DWORD>(rangeCount));
  for (LONG i = 0; i < (rangeCount == 1 ? 1 : 0); ++i) {
    std::string range(62, '\0');
    range[0] = 100;   // start 100
    // 200 is beyond a signed char, hence the cast; the byte stored is C8.
    range[4] = static_cast<char>(0xC8);  // end 200
    std::memcpy(&range[32], "Verse", 5);
    b += range;
  }
  put32(0);
  put32(1);
  std::string marker(50, '\0');
  marker[0] = 50;
  std::memcpy(&marker[20], "Here", 4);
  b += marker;
  std::string project(9476, '\0');
  project[0] = 1;  // one display
  // The header takes the low 16 bits of the rate: 44100 is 0xAC44 and gives 44 AC. Larger rates,
  // such as the 1000001 of a refusal test, are complete in the format header alone.
  project[20] = static_cast<char>(rate & 0xFF);
  project[21] = static_cast<char>((rate >> 8) & 0xFF);
  b += project;
  return b + samples;
}

// Answers the older-version question with button `button` (1 Open, 2
// Cancel, 5 Open read only) and keeps its text.
void AnswerOlderVersion(int button, std::string* shown) {
  // The script keeps the pointer and runs during a later load, so the string must still exist
  // then. If the question is not asked, the string stays as it was and the answer stays queued.
  host::test::PushDialogScript(IDD_THREE_BUTTON_REQUESTER, [=](HWND d) {
    char buf[1024];
    GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
    *shown = buf;
    host::test::ClickButton(d, button);
  });
}

}  // namespace

TEST_F(OpenWaveProjectTest, AnOldHardDiskProjectOpensInTheNewFormatAndKeepsTheOldFile) {
  const std::string wav = MakeWav("old.WAV", "-b 16 -r 44100 -c 1", "synth 0.1 sine 440 gain -6");
  const std::vector<int16_t> reference = ReferenceSamples(wav);
  const std::string hdp = dir_ + "/old.HDP";
  // "VEXH" marks a project whose samples lie in a separate file, here old.WAV with the same base
  // name, so the length has to match that file.
  const std::string bytes = OldProjectBytes("VEXH", 16, 1, static_cast<LONG>(reference.size()), 44100, 0x20 | 0x40);
  host::test::WriteWholeFile(hdp, bytes);
  std::string shown;
  AnswerOlderVersion(1, &shown);
  ProjektInfo* p = LoadWaveProject(hdp.c_str(), nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
  EXPECT_NE(shown.find("is a older Version!"), std::string::npos) << shown;
  EXPECT_NE(shown.find(hdp), std::string::npos) << shown;
  // The old file is kept as ".HDO"; the project is written in the new format.
  EXPECT_TRUE(host::test::ReadWholeFile(dir_ + "/old.HDO") == bytes);
  const std::string written = host::test::ReadWholeFile(hdp);
  ASSERT_GE(written.size(), 12u);
  // The new format is a RIFF form of type "QUIB"; an old file has "QUIB" at offset 0 instead.
  EXPECT_EQ(written.substr(0, 4), "RIFF");
  EXPECT_EQ(written.substr(8, 4), "QUIB");
  EXPECT_EQ(p->pi_Length, static_cast<LONG>(reference.size()));
  EXPECT_EQ(p->pi_Rate, 44100);
  EXPECT_EQ(p->pi_Status & PS_READ_ONLY, 0u);
  EXPECT_EQ(p->pi_MarkerCount, 1);
  EXPECT_EQ(p->pi_RangeCount, 1);
  // The header's time unit 0 is none: the project keeps samples.
  EXPECT_EQ(p->pi_TimeFormat, 1);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  ASSERT_NE(si, nullptr);
  ASSERT_EQ(si->si_Length, static_cast<LONGLONG>(reference.size()));
  VPointer* ptr = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(ptr, nullptr);
  LONGLONG mismatches = 0;
  for (int16_t want : reference)
    if (static_cast<int16_t>(ReadSample(ptr)) != want) ++mismatches;
  FreeVPointer(ptr, __FILE__, __LINE__);
  EXPECT_EQ(mismatches, 0);
  DeleteProjekt(p);
  EXPECT_EQ(ReferenceSamples(wav), reference);
  // Opened again, the project file is the new one: no question.
  ProjektInfo* again = LoadWaveProject(hdp.c_str(), nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(again, nullptr) << ::testing::PrintToString(MessageTexts());
  // The marker came from the old file, so finding it here shows it was written to the new format
  // and not just kept in memory.
  EXPECT_EQ(again->pi_MarkerCount, 1);
  EXPECT_EQ(again->pi_Length, static_cast<LONG>(reference.size()));
  DeleteProjekt(again);
}

TEST_F(OpenWaveProjectTest, AnOldHardDiskProjectCanBeLeftUnopenedOrOpenedReadOnly) {
  MakeWav("old.WAV", "-b 16 -r 44100 -c 2", "synth 0.05 sine 440");
  const std::string hdp = dir_ + "/old.HDP";
  // 0.05 seconds at 44100 are 2205 frames. Both channels sit in one stereo record, which the
  // project counts as a single one: pi_Mode is 1 below.
  const std::string bytes = OldProjectBytes("VEXH", 16, 2, 2205, 44100, 0x20 | 0x80);
  host::test::WriteWholeFile(hdp, bytes);
  std::string shown;
  // Cancel: nothing is open and nothing on disk changed.
  AnswerOlderVersion(2, &shown);
  EXPECT_EQ(LoadWaveProject(hdp.c_str(), nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
  EXPECT_TRUE(host::test::ReadWholeFile(hdp) == bytes);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/old.HDO"));
  // Open read only: the project opens, the file stays as it was.
  shown.clear();
  // The string was cleared before this, so text found in it afterwards proves the question was
  // asked a second time.
  AnswerOlderVersion(5, &shown);
  ProjektInfo* p = LoadWaveProject(hdp.c_str(), nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(shown.empty());
  EXPECT_NE(p->pi_Status & PS_READ_ONLY, 0u);
  EXPECT_EQ(p->pi_Mode, 1);
  EXPECT_EQ(p->pi_Length, 2205);
  DeleteProjekt(p);
  EXPECT_TRUE(host::test::ReadWholeFile(hdp) == bytes);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/old.HDO"));
  // A file that cannot be written asks nothing and opens read-only.
  chmod(hdp.c_str(), 0444);
  p = LoadWaveProject(hdp.c_str(), nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0);
  // Made writable again right after the load, so a failing check below cannot leave a locked file
  // behind.
  chmod(hdp.c_str(), 0644);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->pi_Status & PS_READ_ONLY, 0u);
  DeleteProjekt(p);
  EXPECT_TRUE(host::test::ReadWholeFile(hdp) == bytes);
  // Its probe record counts the lists.
  WaveProbeRecord probe{};
  // With a probe record the load fills it in and opens nothing: null is the normal result here,
  // not a refusal.
  EXPECT_EQ(LoadWaveProject(hdp.c_str(), nullptr, OPEN_HD_PROJECT, 1, &probe, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(probe.wpr_Kind, 1);
  EXPECT_EQ(probe.wpr_Length, 2205);
  EXPECT_EQ(probe.wpr_Channels, 2);
  EXPECT_EQ(probe.wpr_Ranges, 1);
  EXPECT_EQ(probe.wpr_Markers, 1);
  // The file's own flags are 0x20 | 0x80 = 0xA0; the 0x06 on top of them is not stored in the
  // file.
  EXPECT_EQ(probe.wpr_Flags, 0xA6u);
  EXPECT_STREQ(probe.wpr_Name, "old.HDP");
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
}

TEST_F(OpenWaveProjectTest, AnOldRamProjectBringsItsSamples) {
  std::string samples;
  std::vector<int16_t> values;
  for (int i = 0; i < 3000; ++i) {
    // A ramp in steps of 37 that wraps within -10000 to 9999: value 540 is 9980 and value 541 is
    // -9983. Neighbours differ, so a shift by one sample or swapped channels would show up as
    // mismatches.
    const int16_t v = static_cast<int16_t>((i * 37) % 20000 - 10000);
    values.push_back(v);
    // Low byte first, as in the rest of the old file.
    samples.push_back(static_cast<char>(v & 0xFF));
    samples.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  const std::string rap = dir_ + "/old.RAP";
  // 1500 frames of two channels are the 3000 values above, 6000 bytes appended after the project
  // header.
  const std::string bytes = OldProjectBytes("VEXR", 16, 2, 1500, 22050, 0x80, samples);
  host::test::WriteWholeFile(rap, bytes);
  ProjektInfo* p = LoadWaveProject(rap.c_str(), nullptr, OPEN_RAM_PROJECT, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
  EXPECT_EQ(p->pi_Rate, 22050);
  EXPECT_EQ(p->pi_Length, 1500);
  EXPECT_EQ(p->pi_MarkerCount, 1);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  ASSERT_NE(si, nullptr);
  // "VEXR" projects carry their samples in the project file itself, and these are loaded into
  // memory.
  EXPECT_NE(si->si_Flags & SI_RAM, 0u);
  ASSERT_EQ(si->si_Length, 3000);
  VPointer* ptr = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(ptr, nullptr);
  LONGLONG mismatches = 0;
  for (int16_t want : values)
    if (static_cast<int16_t>(ReadSample(ptr)) != want) ++mismatches;
  FreeVPointer(ptr, __FILE__, __LINE__);
  EXPECT_EQ(mismatches, 0);
  DeleteProjekt(p);
  // Opening an old RAM project does not rewrite it.
  EXPECT_TRUE(host::test::ReadWholeFile(rap) == bytes);
}

TEST_F(OpenWaveProjectTest, AnOldProjectThatEndsEarlyOrLiesIsRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // 1000 mono samples of 2 bytes each, so the case that takes off 10 bytes is five samples short.
  const std::string good = OldProjectBytes("VEXR", 16, 1, 1000, 44100, 0x40, std::string(2000, '\1'));
  // Apart from that first case the streams bring no samples and mostly claim none, so nothing but
  // the named fault can cause the refusal. The cut at 9000 falls inside the project header, which
  // ends at 9636. Three channels with 0x40 are three mono records; two are still accepted below.
  const Case cases[] = {
      {"samples cut short", good.substr(0, good.size() - 10)},
      {"project header cut short", OldProjectBytes("VEXR", 16, 1, 0, 44100, 0x40).substr(0, 9000)},
      {"a range count beyond the file", OldProjectBytes("VEXR", 16, 1, 0, 44100, 0x40, "", 0x7FFFFFFF).substr(0, 200)},
      {"a negative range count", OldProjectBytes("VEXR", 16, 1, 0, 44100, 0x40, "", -1).substr(0, 200)},
      {"no bits", OldProjectBytes("VEXR", 0, 1, 0, 44100, 0x40)},
      {"five channels", OldProjectBytes("VEXR", 16, 5, 0, 44100, 0x40)},
      {"a rate of 0", OldProjectBytes("VEXR", 16, 1, 0, 0, 0x40)},
      {"33 bits", OldProjectBytes("VEXR", 33, 1, 0, 44100, 0x40)},
      {"three channels", OldProjectBytes("VEXR", 16, 3, 0, 44100, 0x40)},
      {"no channels", OldProjectBytes("VEXR", 16, 0, 0, 44100, 0x40)},
      {"a negative length", OldProjectBytes("VEXR", 16, 1, -1, 44100, 0x40)},
      {"a rate above 1 MHz", OldProjectBytes("VEXR", 16, 1, 0, 1000001, 0x40)},
  };
  const std::string rap = dir_ + "/bad.RAP";
  for (const Case& c : cases) {
    // The same path is written again for each case, which works because a refused load leaves no
    // project open on it.
    host::test::WriteWholeFile(rap, c.bytes);
    EXPECT_EQ(LoadWaveProject(rap.c_str(), nullptr, OPEN_RAM_PROJECT, 1, nullptr, nullptr, nullptr, 0), nullptr)
        << c.what;
    const auto boxes = MessageTexts();
    ASSERT_FALSE(boxes.empty()) << c.what;
    EXPECT_EQ(boxes.back(), rap + "\n\nWrong file format!") << c.what;
    EXPECT_TRUE(host::test::ReadWholeFile(rap) == c.bytes) << c.what;
    EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0) << c.what;
  }
  // The edges that are still taken: 32 bits, two mono records, no samples.
  struct Edge {
    const char* what;
    LONG bits, channels, length, records;
    DWORD flags;
  };
  const Edge edges[] = {
      {"32 bits", 32, 1, 10, 1, 0x40},
      {"two mono records", 16, 2, 10, 2, 0x40},
      {"no samples", 16, 1, 0, 1, 0x40},
  };
  for (const Edge& e : edges) {
    // Exactly as many bytes as the header claims: 10 * 4 * 1 = 40 for 32 bits, 10 * 2 * 2 = 40 for
    // the two mono records, and none for the empty one.
    const std::string samples(static_cast<size_t>(e.length * (e.bits / 8) * e.channels), '\1');
    host::test::WriteWholeFile(rap, OldProjectBytes("VEXR", e.bits, e.channels, e.length, 44100, e.flags, samples));
    ProjektInfo* p = LoadWaveProject(rap.c_str(), nullptr, OPEN_RAM_PROJECT, 1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr) << e.what << " " << ::testing::PrintToString(MessageTexts());
    EXPECT_EQ(p->pi_Length, e.length) << e.what;
    // Two mono records count as 2, unlike one stereo record, which counts as 1.
    EXPECT_EQ(p->pi_Mode, e.records) << e.what;
    DeleteProjekt(p);
  }
  MessageTexts();
  // An old hard-disk project whose sample file is missing opens nothing.
  const std::string hdp = dir_ + "/lost.HDP";
  // No lost.WAV is created, so the separate sample file this header refers to is missing.
  host::test::WriteWholeFile(hdp, OldProjectBytes("VEXH", 16, 1, 1000, 44100, 0x20 | 0x40));
  std::string shown;
  AnswerOlderVersion(1, &shown);
  EXPECT_EQ(LoadWaveProject(hdp.c_str(), nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0), nullptr);
  // The load gives up before it asks the question, so the old file is not renamed either.
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/lost.HDO"));
  // The answer queued above was not used; it is discarded so that it cannot answer a later dialog.
  host::test::ResetScripts();
  MessageTexts();
}
