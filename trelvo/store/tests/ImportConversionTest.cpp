/*
 * Runs ImportAudioWithConversion on sound files made on the spot and checks the resulting project,
 * or the refusal, against the bytes on disk and the float reading of a reference tool. The import
 * asks its questions while it runs, so a test queues the answers with ChooseFile, AnswerRawFormat
 * or PushDialogAnswer before the call. MessageTexts then hands over the messages shown since it
 * was last called. A project that comes back is the test's to delete with DeleteProjekt, and
 * gi_WaveProjectCount shows whether one stayed open. The last test calls the byte kernels
 * directly.
 */
#include "trelvo/store/ImportConversion.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/BitConversion.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/tests/ConversionSupport.h"

namespace {

class ImportConversionTest : public ConversionFixture {
 protected:
  // The base is set up first, since the skip returns from here. A skip in SetUp also keeps the
  // test body from running, so no test has to check for sox itself.
  void SetUp() override {
    ConversionFixture::SetUp();
    if (!HaveTool("sox")) GTEST_SKIP() << "sox is missing";
  }

  // The answer of the raw-format dialog: format 0 to 4, stereo, RAM.
  static void AnswerRawFormat(int format, bool stereo, bool ram) {
    host::test::DialogAnswer a;
    // Every button is given a state, the unchecked ones too, so what the dialog had preset cannot
    // leave two buttons of a group checked. A format outside 0 to 4 would leave all five
    // unchecked.
    for (int i = 0; i < 5; ++i)
      a.checks.push_back({IDC_IMPORT_FORMAT_FIRST + i, i == format ? BST_CHECKED : BST_UNCHECKED});
    a.checks.push_back({IDC_IMPORT_MONO, stereo ? BST_UNCHECKED : BST_CHECKED});
    a.checks.push_back({IDC_IMPORT_STEREO, stereo ? BST_CHECKED : BST_UNCHECKED});
    a.checks.push_back({IDC_IMPORT_HD, ram ? BST_UNCHECKED : BST_CHECKED});
    a.checks.push_back({IDC_IMPORT_RAM, ram ? BST_CHECKED : BST_UNCHECKED});
    host::test::PushDialogAnswer(IDD_IMPORT_FORMAT, a);
  }

  // The samples of the project in float scale (integers divided by their
  // full scale), to compare with the reference tool's float reading.
  static std::vector<float> Scaled(ProjektInfo* p) {
    SampleInfo* si = First(p);
    std::vector<float> v = ChannelSamples(si);
    // 32-bit samples are floats already and keep their value. The other two scales are powers of
    // two, so the product is exact: -32768 in 16 bits and -128 in 8 bits both give -1.0. That is
    // why the integer cases can ask for a difference of 0.0.
    const float scale = si->si_Bits == 32 ? 1.0f : si->si_BytesPerSample == 1 ? 1.0f / 128 : 1.0f / 32768;
    for (float& x : v) x *= scale;
    return v;
  }
};

TEST_F(ImportConversionTest, FilesOfOtherLayoutsBecomeProjectsWithTheSourceSamples) {
  // Integer samples are taken bit-exact. 24-bit samples become floats with
  // the factor 1.1920930e-7 where the reference tool divides by 2^23: the two
  // differ by at most 1.2e-7 at full scale.
  struct Case {
    const char* file;
    const char* options;
    // The width in the project, not in the source: 24-bit sources are expected as 32, the float
    // layout.
    LONG bits;
    LONG interleave;
    // 2e-7 leaves a little room above the 1.2e-7 that the two 24-bit factors can differ by.
    double tolerance;
  } cases[] = {
      {"mono16.aiff", "-b 16 -c 1 -r 22050", 16, 1, 0.0},
      {"stereo16.aiff", "-b 16 -c 2 -r 44100", 16, 2, 0.0},
      {"stereo8.aiff", "-b 8 -e signed -c 2 -r 11025", 8, 2, 0.0},
      {"mono24.wav", "-b 24 -c 1 -r 48000", 32, 1, 2e-7},
      {"stereo24.wav", "-b 24 -c 2 -r 44100", 32, 2, 2e-7},
      {"float.wav", "-e floating-point -b 32 -c 2 -r 44100", 32, 2, 0.0},
      {"unsigned8.wav", "-b 8 -e unsigned -c 1 -r 8000", 8, 1, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string source = MakeWav(c.file, c.options, "synth 0.7 sine 300 gain -2");
    std::string before = host::test::ReadWholeFile(source);
    // The whole source name stays in the target name (mono24.wav gives mono24.wav.imported.wav),
    // so a source that is a WAV itself never meets its own path as the target.
    std::string target = dir_ + "/" + c.file + ".imported.wav";
    ChooseFile(target);
    ProjektInfo* p = ImportAudioWithConversion(nullptr, source.c_str(), 0, nullptr, 1, 0);
    ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
    SampleInfo* si = First(p);
    EXPECT_EQ(si->si_Bits, c.bits);
    EXPECT_EQ(si->si_Channels, c.interleave);
    EXPECT_EQ(p->pi_Mode, 1);
    EXPECT_NE(si->si_Flags & SI_FILE, 0u);
    std::vector<float> reference = Reference<float>(source, "-e floating-point -b 32");
    // si_Length counts the values of all channels, as the reference does; pi_Length counts frames.
    // 0.7 s of 44100 Hz stereo are 30870 frames but 61740 values.
    EXPECT_EQ(static_cast<LONGLONG>(reference.size()), si->si_Length);
    EXPECT_LE(MaxDifference(Scaled(p), reference), c.tolerance);
    // The new WAV on disk holds the same samples; the source is untouched.
    DeleteProjekt(p);
    // Both sides are read by the reference tool here, so this checks the file itself and not the
    // program's own way of reading it back. It also shows that deleting the project leaves the WAV
    // in place.
    EXPECT_LE(MaxDifference(Reference<float>(target, "-e floating-point -b 32"), reference), c.tolerance);
    EXPECT_EQ(host::test::ReadWholeFile(source), before);
  }
}

// A name under which a folder, a pipe or a device stands is refused at once
// by name and reason: a pipe is never waited on, and nothing is made.
TEST_F(ImportConversionTest, WhatIsNoFileIsRefusedByNameAndReason) {
  // All three names end in ".wav", so the extension tells nothing and the refusal has to come from
  // the kind of file.
  const std::string folder = dir_ + "/folder.wav", pipe = dir_ + "/pipe.wav", device = dir_ + "/zero.wav";
  std::filesystem::create_directory(folder);
  // Opening a pipe to read blocks until someone opens it to write, and nobody does here: an import
  // that opened before it checked would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The check has to look through the link to what it points at. /dev/zero never ends, so reading
  // it to the end would not come back.
  std::filesystem::create_symlink("/dev/zero", device);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {folder, "This is a folder, not a file."},
      {pipe, "This is a pipe or a device, not a file."},
      {device, "This is a pipe or a device, not a file."},
  };
  const int before = g_GlobalInfo->gi_WaveProjectCount;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Takes out what earlier steps left, so that the comparison below sees the one message of this
    // case.
    MessageTexts();
    EXPECT_EQ(ImportAudioWithConversion(nullptr, c.path.c_str(), 0, nullptr, 1, 0), nullptr);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.path + "\n\n" + c.reason});
  }
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, before);
}

TEST_F(ImportConversionTest, TheUserChoosesARamProject) {
  std::string source = MakeWav("tone.aiff", "-b 16 -c 1 -r 44100");
  host::test::DialogAnswer ram;
  ram.button = 2;  // "RAM Project"
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, ram);
  // With 1 as the third argument the user is asked where the project goes. The disk imports of
  // files with a header pass 0 and queue just a target name.
  ProjektInfo* p = ImportAudioWithConversion(nullptr, source.c_str(), 1, nullptr, 1, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(First(p)->si_Flags & SI_RAM, 0u);
  // No target was chosen, so the name comes from the source: tone.aiff becomes tone.RAP.
  EXPECT_STREQ(p->pi_Name, "tone.RAP");
  EXPECT_EQ(p->pi_Edited, 1);  // a RAM import is still to be saved
  EXPECT_EQ(MaxDifference(Scaled(p), Reference<float>(source, "-e floating-point -b 32")), 0.0);
  DeleteProjekt(p);
}

TEST_F(ImportConversionTest, RawDataIsReadInTheChosenFormat) {
  struct Case {
    int format;
    bool stereo;
    bool ram;
    // The same options serve twice: to write the raw file and to tell the tool how to read it
    // back. They must describe the layout that format and stereo select in the dialog.
    const char* soxType;
    LONG channels;
  } cases[] = {
      {1, true, true, "-e signed -b 16 -B -c 2", 2},      // 16-bit big-endian stereo
      {0, false, false, "-e signed -b 16 -L -c 1", 1},    // 16-bit little-endian mono
      {3, true, false, "-e signed -b 8 -c 2", 2},         // 8-bit signed stereo
      {2, false, true, "-e unsigned -b 8 -c 1", 1},       // 8-bit unsigned mono
      {4, true, true, "-e floating-point -b 32 -L -c 2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soxType);
    std::string raw = dir_ + "/data.raw";
    ASSERT_EQ(Run(std::string("sox -n -r 22050 -t raw ") + c.soxType + " '" + raw + "' synth 0.3 sine 500 gain -1"), 0);
    AnswerRawFormat(c.format, c.stereo, c.ram);
    // Only a disk project needs a target; a RAM case is given no file name.
    if (!c.ram) ChooseFile(dir_ + "/imported.wav");
    // Raw data has no header to take the layout from. The fifth argument is 0 for the raw imports
    // of this test and 1 wherever a file with a header is imported.
    ProjektInfo* p = ImportAudioWithConversion(nullptr, raw.c_str(), 1, nullptr, 0, 0);
    ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
    EXPECT_EQ((First(p)->si_Flags & SI_RAM) != 0, c.ram);
    EXPECT_EQ(First(p)->si_Channels, c.channels);
    // The rate has to be given as well, since the raw file does not carry it.
    std::vector<float> reference =
        Reference<float>(raw, "-e floating-point -b 32", std::string("-t raw -r 22050 ") + c.soxType);
    EXPECT_EQ(MaxDifference(Scaled(p), reference), 0.0);
    DeleteProjekt(p);
  }
  // 1001 bytes as 16-bit stereo: 250 frames, the last byte is left.
  std::string odd = dir_ + "/odd.raw";
  host::test::WriteWholeFile(odd, std::string(1001, '\x01'));
  AnswerRawFormat(0, true, true);
  ProjektInfo* p = ImportAudioWithConversion(nullptr, odd.c_str(), 1, nullptr, 0, 0);
  ASSERT_NE(p, nullptr);
  // A stereo frame of 16 bits takes 4 bytes: 1001 / 4 is 250 with 1 left over. pi_Length counts
  // frames, so it is not 500.
  EXPECT_EQ(p->pi_Length, 250);
  DeleteProjekt(p);
  // A cancelled dialog imports nothing.
  host::test::DialogAnswer cancel;
  cancel.button = 2;
  host::test::PushDialogAnswer(IDD_IMPORT_FORMAT, cancel);
  EXPECT_EQ(ImportAudioWithConversion(nullptr, odd.c_str(), 1, nullptr, 0, 0), nullptr);
  // The projects above are deleted by now, so any count here would come from the cancelled import.
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
}

// The 12 bytes are four mono samples, low byte first: -8388608, 8388607, 0 and 4194304. Their
// length is passed explicitly because the string begins with a zero byte and would otherwise end
// there.
TEST_F(ImportConversionTest, PackedSamplesReadAtTheirFullScale) {
  // Full-scale bytes of 24 bits: 00 00 80 is the most negative sample.
  const std::string bytes("\x00\x00\x80\xFF\xFF\x7F\x00\x00\x00\x00\x00\x40", 12);
  struct Case {
    const char* name;
    WORD bits;
  } cases[] = {{"full24.wav", 24}, {"full20.wav", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_ + "/" + c.name;
    // Both files hold the same bytes in 3-byte frames and differ only in the bit count given for
    // the header. Scaling by that count would make the 20-bit file read differently.
    host::test::WriteWholeFile(path, PcmWav(1, 1, 44100, c.bits, 3, bytes));
    ChooseFile(dir_ + "/out_" + c.name);
    ProjektInfo* p = ImportAudioWithConversion(nullptr, path.c_str(), 0, nullptr, 1, 0);
    ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
    EXPECT_EQ(p->pi_Length, 4);
    std::vector<float> v = ChannelSamples(First(p));
    ASSERT_EQ(v.size(), 4u);
    // 20-bit samples sit in the upper 20 bits of their 3 bytes and read at
    // the same scale as 24-bit ones.
    EXPECT_EQ(v[0], -8388608.0f * 1.1920930e-7f);
    // The factor lies one float step above 2^-23, so the most negative sample lands one step
    // beyond -1.0. The exact comparison before this tells it from a division by 2^23, which gives
    // -1.0 itself; EXPECT_FLOAT_EQ allows a few steps and would accept both.
    EXPECT_FLOAT_EQ(v[0], -1.0000001f);
    EXPECT_FLOAT_EQ(v[1], 1.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_FLOAT_EQ(v[3], 0.5f);
    DeleteProjekt(p);
  }
}

TEST_F(ImportConversionTest, A20BitStereoFileMatchesItsWriter) {
  // The writer keeps 20-bit samples left-justified in 3 bytes, as 20-bit WAV
  // files do, and notes each sample's value (s / 2^19) beside the file. The
  // import's 24-bit factor differs from 2^-23 by about 1e-7 of full scale.
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 is missing";
  const std::string wav = dir_ + "/twenty.wav", expected = dir_ + "/twenty.f32";
  // s << 12 puts the 20 bits at the top of a 32-bit word, and [1:] drops its lowest byte. So s = 1
  // becomes 00 10 00, which is 16 in 24 bits, and 16 / 2^23 equals 1 / 2^19. Frame 7 is forced to
  // -524288 on the left because the sine, scaled by 524287, never gets there.
  const std::string script =
      "import struct, math\n"
      "n = 3000\n"
      "frames = b''\n"
      "values = []\n"
      "for i in range(n):\n"
      "    for ch in range(2):\n"
      "        s = int(round(math.sin(i * (0.01 + 0.02 * ch)) * 524287 * (0.9 if ch else 1.0)))\n"
      "        if i == 7 and ch == 0: s = -524288\n"
      "        frames += struct.pack('<i', s << 12)[1:]\n"
      "        values.append(s / 524288.0)\n"
      "fmt = struct.pack('<HHIIHH', 1, 2, 48000, 48000 * 6, 6, 20)\n"
      "body = b'WAVE' + b'fmt ' + struct.pack('<I', 16) + fmt + b'data' + struct.pack('<I', len(frames)) + frames\n"
      "open('" + wav + "', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)\n"
      "open('" + expected + "', 'wb').write(struct.pack('<%df' % len(values), *values))\n";
  // The script stands in double quotes on the command line, so it may use only single quotes
  // itself, and no dollar sign or backquote.
  ASSERT_EQ(Run("python3 -c \"" + script + "\""), 0);
  ChooseFile(dir_ + "/twenty-import.wav");
  ProjektInfo* p = ImportAudioWithConversion(nullptr, wav.c_str(), 0, nullptr, 1, 0);
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
  EXPECT_EQ(p->pi_Length, 3000);
  EXPECT_EQ(First(p)->si_Channels, 2);
  const std::string bytes = host::test::ReadWholeFile(expected);
  std::vector<float> want(bytes.size() / 4);
  // The script writes little-endian floats, left and right in turn, which is the order
  // ChannelSamples gives for an interleaved file. The plain copy relies on a little-endian host.
  std::memcpy(want.data(), bytes.data(), want.size() * 4);
  EXPECT_LE(MaxDifference(ChannelSamples(First(p)), want), 2e-7);
  DeleteProjekt(p);
}

TEST_F(ImportConversionTest, RefusalsLeaveNoProjectAndTheSourceIntact) {
  // A 12-bit WAV has no reader.
  std::string twelve = dir_ + "/twelve.wav";
  host::test::WriteWholeFile(twelve, PcmWav(1, 1, 44100, 12, 2, std::string(200, '\x10')));
  EXPECT_EQ(ImportAudioWithConversion(nullptr, twelve.c_str(), 0, nullptr, 1, 0), nullptr);
  auto boxes = MessageTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Mode not implemented");
  // Nor do 32-bit integer samples: they are no float samples.
  std::string int32 = MakeWav("int32.wav", "-b 32 -e signed -c 1 -r 44100");
  // 32 bits is the width of the float layout, so a check of the width alone would let these
  // integers through and read them as floats.
  EXPECT_EQ(ImportAudioWithConversion(nullptr, int32.c_str(), 0, nullptr, 1, 0), nullptr);
  boxes = MessageTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Mode not implemented");

  // The source's own path with ".WAV", and the source itself, are no targets.
  std::string aiff = MakeWav("song.aiff", "-b 16 -c 2 -r 44100");
  const std::string before = host::test::ReadWholeFile(aiff);
  // The first target does not exist on a file system that tells case apart, so it has to be
  // refused for its name. The second would overwrite the very samples being read.
  for (const std::string& target : {dir_ + "/song.WAV", aiff}) {
    ChooseFile(target);
    EXPECT_EQ(ImportAudioWithConversion(nullptr, aiff.c_str(), 0, nullptr, 1, 0), nullptr);
    boxes = MessageTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Cannot import a wave file as HD-project"), std::string::npos);
    EXPECT_EQ(host::test::ReadWholeFile(aiff), before);
  }
  // An existing target is replaced only when the user agrees.
  std::string taken = dir_ + "/taken.wav";
  host::test::WriteWholeFile(taken, "keep me");
  ChooseFile(taken);
  host::test::DialogAnswer no;
  no.button = 2;  // "Cancel"
  // Two dialogs come in this import, the file choice and then the question, and both answers have
  // to be waiting before the call.
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, no);
  EXPECT_EQ(ImportAudioWithConversion(nullptr, aiff.c_str(), 0, nullptr, 1, 0), nullptr);
  EXPECT_EQ(host::test::ReadWholeFile(taken), "keep me");
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
  MessageTexts();
}

TEST_F(ImportConversionTest, ATargetThatAnOpenProjectReadsIsRefused) {
  std::string first = MakeWav("first.aiff", "-b 16 -c 1 -r 44100");
  std::string target = dir_ + "/shared.wav";
  ChooseFile(target);
  ProjektInfo* p = ImportAudioWithConversion(nullptr, first.c_str(), 0, nullptr, 1, 0);
  ASSERT_NE(p, nullptr);
  // The open project reads its samples from this file. The second source is stereo, so a write to
  // the target, even a partial one, would show as a difference from these bytes.
  const std::string held = host::test::ReadWholeFile(target);
  std::string second = MakeWav("second.aiff", "-b 16 -c 2 -r 44100");
  ChooseFile(target);
  EXPECT_EQ(ImportAudioWithConversion(nullptr, second.c_str(), 0, nullptr, 1, 0), nullptr);
  EXPECT_EQ(host::test::ReadWholeFile(target), held);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 1);
  DeleteProjekt(p);
  MessageTexts();
}

TEST_F(ImportConversionTest, FrameCountsOfAHeaderAreCheckedAgainstTheFile) {
  // An AIFF cut in the middle of its samples claims more frames than it holds.
  std::string aiff = MakeWav("cut.aiff", "-b 16 -c 2 -r 44100", "synth 1 sine 440");
  std::string bytes = host::test::ReadWholeFile(aiff);
  // The whole file holds 44100 frames of 4 bytes after its header, so half of it has room for
  // fewer than 22050. The import is expected to succeed with the frames that are there, not to
  // refuse the file.
  const size_t keep = bytes.size() / 2;
  host::test::WriteWholeFile(aiff, bytes.substr(0, keep));
  ChooseFile(dir_ + "/cut-import.wav");
  ProjektInfo* p = ImportAudioWithConversion(nullptr, aiff.c_str(), 0, nullptr, 1, 0);
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(MessageTexts());
  EXPECT_GT(p->pi_Length, 0);
  EXPECT_LT(p->pi_Length, 44100 / 2 + 1);
  // Widened before the multiplication, so a wrong, huge frame count cannot overflow and slip under
  // the limit.
  EXPECT_LE(static_cast<LONGLONG>(p->pi_Length) * 4, static_cast<LONGLONG>(keep));
  DeleteProjekt(p);
}

TEST_F(ImportConversionTest, AnAbortedImportDeletesOnlyWhatItMade) {
  std::string source = MakeWav("long.aiff", "-b 16 -c 2 -r 44100", "synth 3 sine 440");
  const std::string before = host::test::ReadWholeFile(source);
  const std::string target = dir_ + "/long-import.wav";
  ChooseFile(target);
  {
    // The block ends the object's life right after the import, so the checks below run without it.
    AbortByEscape escape;
    EXPECT_EQ(ImportAudioWithConversion(nullptr, source.c_str(), 0, nullptr, 1, 0), nullptr);
  }
  EXPECT_EQ(AbortQuestions(), 2);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
  EXPECT_FALSE(std::filesystem::exists(target));
  // The project file takes the target's name with the extension replaced. It has to go with the
  // WAV, or it would describe samples that no longer exist.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/long-import.HDP"));
  EXPECT_EQ(host::test::ReadWholeFile(source), before);
}

TEST_F(ImportConversionTest, AWavThatHoldsItsSamplesAlreadyOpensInPlace) {
  std::string take = MakeWav("take.wav", "-b 16 -c 2 -r 44100");
  const std::string before = host::test::ReadWholeFile(take);
  // The last argument is 1 only in this test: it asks for the file to be used where it lies,
  // without a converted copy.
  ProjektInfo* p = ImportAudioWithConversion(nullptr, take.c_str(), 0, nullptr, 1, 1);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(First(p)->si_Extension, nullptr);
  EXPECT_STREQ(First(p)->si_Extension->sf_Name, take.c_str());
  EXPECT_TRUE(host::test::TakeFileDialogRecords().empty());  // nothing to choose: nothing is copied
  DeleteProjekt(p);
  // Compared after the project is deleted, so a write into the user's WAV at the close would show
  // too.
  EXPECT_EQ(host::test::ReadWholeFile(take), before);
  // Samples that are not in the program's layout cannot be used in place.
  std::string packed = MakeWav("packed.wav", "-b 24 -c 1 -r 44100");
  const std::string packedBefore = host::test::ReadWholeFile(packed);
  // With 0 as the last argument a 24-bit WAV is converted into a new file. In place there is
  // nowhere to put the floats, so it is refused.
  EXPECT_EQ(ImportAudioWithConversion(nullptr, packed.c_str(), 0, nullptr, 1, 1), nullptr);
  EXPECT_EQ(host::test::ReadWholeFile(packed), packedBefore);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
  MessageTexts();
}

TEST_F(ImportConversionTest, TransferKernels) {
  BYTE swap[4] = {1, 2, 3, 4};
  // The count is in bytes, not in 16-bit samples: 4 covers both pairs.
  SwapBytes16(swap, 4);
  EXPECT_EQ(std::memcmp(swap, "\x02\x01\x04\x03", 4), 0);
  BYTE bytes[3] = {0, 128, 255};
  // The sum wraps at 256: 0 becomes 128, 128 becomes 0 and 255 becomes 127. This maps unsigned
  // 8-bit samples to signed ones, and doing it again maps them back.
  AddOffset128(bytes, 3);
  EXPECT_EQ(std::memcmp(bytes, "\x80\x00\x7F", 3), 0);
  const BYTE left[2] = {1, 2}, right[2] = {3, 4};
  BYTE both[4];
  // The count is per channel, so the output needs twice as many bytes.
  InterleaveBytes(both, left, right, 2, false);
  EXPECT_EQ(std::memcmp(both, "\x01\x03\x02\x04", 4), 0);
  // The last argument adds the offset of 128 on the way: 1 becomes 0x81, and the order stays left,
  // right.
  InterleaveBytes(both, left, right, 2, true);
  EXPECT_EQ(std::memcmp(both, "\x81\x83\x82\x84", 4), 0);
}

}  // namespace
