/*
 * Feeds small hand-made buffers to the peak, interleaving and widening helpers and compares exact
 * values, then checks with files and projects how AIFF is recognised, how long an AVI's video runs
 * and what counts as reading from disk. The stereo helpers take a count of samples over both
 * channels, not of frames. DetectAiff fills the global g_AiffFormat and leaves the open handle at
 * the first sample, so detection has to come before either is used.
 */
#include <cstring>
#include <string>
#include <vector>

#include "trelvo/store/AiffFormat.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/tests/ConversionSupport.h"

namespace {

TEST(SampleFormatUtilities, StereoAndWidePeaks) {
  const SHORT frames[] = {100, -5, -300, 7, 50, -32768};
  LONG out[4];
  GetPeakLevels16Stereo(frames, 6, out);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], -300);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(out[3], -32768);
  // Packed 24-bit samples by bytes 2 and 3: 0x12 0x34 0x56 is 0x5634.
  const BYTE packed[] = {0x12, 0x34, 0x56, 0xFF, 0x00, 0x80, 0x00, 0x10, 0x00, 0x00, 0xF0, 0xFF};
  // The result is the largest magnitude: 32768 does not fit a signed 16-bit value, so it is capped
  // at 32767.
  EXPECT_EQ(GetPeakLevel24(packed, 2), 32767);  // the second is -32768
  EXPECT_EQ(GetPeakLevel24(packed + 6, 2), 16);
  GetPeakLevels24Stereo(packed, 4, out);
  EXPECT_EQ(out[0], 0x5634);  // left: samples 0 and 2
  EXPECT_EQ(out[1], 0x0010);
  // Both right samples are negative, so the signed maximum is -16; a search that started from zero
  // would report 0 here.
  EXPECT_EQ(out[2], -16);     // right: samples 1 and 3
  EXPECT_EQ(out[3], -32768);
  const LONG wide[] = {0x12345678, -0x20000000, 0x7FFFFFFF, 0x00010000};
  EXPECT_EQ(GetPeakLevel32(wide, 4), 0x7FFF);
  GetPeakLevels32Stereo(wide, 4, out);
  EXPECT_EQ(out[0], 0x7FFF);
  EXPECT_EQ(out[1], 0x1234);
  EXPECT_EQ(out[2], 1);
  EXPECT_EQ(out[3], -0x2000);
}

TEST(SampleFormatUtilities, InterleavingAndWidening) {
  const SHORT left[] = {0x0102, 0x0304}, right[] = {0x0506, 0x0708};
  SHORT frames[4];
  // 4 is the number of samples written, two from each side; 0x0102 comes out as 0x0201.
  Interleave16Swapped(frames, left, right, 4);
  const SHORT swapped[] = {0x0201, 0x0605, 0x0403, 0x0807};
  EXPECT_EQ(std::memcmp(frames, swapped, sizeof frames), 0);
  const LONG l32[] = {1, 2}, r32[] = {-1, -2};
  LONG f32[4];
  Interleave32(f32, l32, r32, 4);
  const LONG want32[] = {1, -1, 2, -2};
  EXPECT_EQ(std::memcmp(f32, want32, sizeof f32), 0);

  // Only si_Bits is set in the channel: it gives the shift, 16 minus the bits, so the 8-bit 127
  // becomes 127 * 256 = 32512 and not full scale.
  SampleInfo channel{};
  channel.si_Bits = 8;
  const signed char s8[] = {-128, 1, 127};
  SHORT out[3];
  Widen8To16(&channel, s8, out, 3);
  EXPECT_EQ(out[0], -32768);
  EXPECT_EQ(out[1], 256);
  EXPECT_EQ(out[2], 32512);
  channel.si_Bits = 6;  // 6-bit samples move up by 10
  Widen8To16(&channel, s8 + 1, out, 1);
  EXPECT_EQ(out[0], 1024);
  channel.si_Bits = 8;
  // Unsigned bytes have their zero at 128, which is taken off before the shift: 255 gives 127 *
  // 256.
  const BYTE u8[] = {0, 128, 255};
  WidenUnsigned8To16(&channel, u8, out, 3);
  EXPECT_EQ(out[0], -32768);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 32512);
  const SHORT s16[] = {-2048, 5, 2047};
  channel.si_Bits = 16;
  Widen16To16(&channel, s16, out, 3);
  EXPECT_EQ(std::memcmp(out, s16, sizeof out), 0);
  channel.si_Bits = 12;
  Widen16To16(&channel, s16, out, 3);
  EXPECT_EQ(out[0], -32768);
  EXPECT_EQ(out[1], 80);
  EXPECT_EQ(out[2], 32752);
}

class SampleFormatFilesTest : public ConversionFixture {};

TEST_F(SampleFormatFilesTest, AiffDetectionHonoursOddChunksAndTheSampleOffset) {
  auto be = [](uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // COMM: 1 channel, 3 frames, 16 bits, 44100 Hz; a 3-byte chunk before it
  // (padded to 4) and an SSND whose samples start 2 bytes into its data.
  const std::string comm = be(1, 2) + be(3, 4) + be(16, 2) + std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
  const std::string samples = std::string("\xAA\xBB", 2) + std::string("\x01\x02\x03\x04\x05\x06", 6);
  auto form = [&](const char* type) {
    // The pad byte after "abc" is not in the ANNO size of 3; a reader that skips just 3 bytes
    // would look for COMM one byte too early. The SSND size counts 8 bytes for its offset and
    // block size fields besides the samples.
    std::string body = std::string(type) + "ANNO" + be(3, 4) + "abc" + std::string(1, '\0') + "COMM" + be(18, 4) +
                       comm + "SSND" + be(8 + static_cast<uint32_t>(samples.size()), 4) + be(2, 4) + be(0, 4) +
                       samples;
    return "FORM" + be(static_cast<uint32_t>(body.size()), 4) + body;
  };
  std::string path = dir_ + "/odd.aiff";
  host::test::WriteWholeFile(path, form("AIFF"));
  HMMIO h = MyMmioOpen(path.data(), MMIO_READ, 0);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(DetectAiff(h), kAiffDetected);
  // The rate is stored as an 80-bit float: exponent 0x400E less 16383 is 15, so the top 16
  // mantissa bits 0xAC44 are the whole number 44100.
  EXPECT_EQ(g_AiffFormat.af_Rate, 44100);
  EXPECT_EQ(g_AiffFormat.af_Frames, 3);
  EXPECT_EQ(g_AiffFormat.af_Layout, 64);
  // Reading 0xAA 0xBB here would mean that the SSND offset of 2 was ignored.
  char first[2];
  ASSERT_EQ(mmioRead(h, first, 2), 2);
  EXPECT_EQ(std::string(first, 2), "\x01\x02");
  MyMmioClose(h);
  // The compressed form is no AIFF file.
  host::test::WriteWholeFile(path, form("AIFC"));
  h = MyMmioOpen(path.data(), MMIO_READ, 0);
  EXPECT_EQ(DetectAiff(h), 0);
  MyMmioClose(h);
}

TEST_F(SampleFormatFilesTest, TheLengthOfAnAviVideoStream) {
  EXPECT_EQ(GetAviVideoLength((dir_ + "/missing.avi").c_str()), -1);
  std::string text = dir_ + "/text.avi";
  host::test::WriteWholeFile(text, "RIFF\x10\0\0\0AVI LIST");
  EXPECT_EQ(GetAviVideoLength(text.c_str()), -1);
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is missing";
  std::string avi = dir_ + "/clip.avi";
  // 2 seconds at 25 frames per second are 50 frames of 40 ms, hence 2000 below.
  ASSERT_EQ(Run("ffmpeg -v error -f lavfi -i testsrc=duration=2:rate=25:size=64x48 -c:v mjpeg -y '" + avi + "'"), 0);
  EXPECT_EQ(GetAviVideoLength(avi.c_str()), 2000);
}

TEST_F(SampleFormatFilesTest, WhichProjectsReadFromDisk) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 1000;
  p.pp_Sample.sp_Bits = 16;
  // SI_STEREO keeps the flags from being exactly 1, a value that changes the answer further down.
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  std::strcpy(p.pp_Name, "ram.RAP");
  std::strcpy(p.pp_Folder, (dir_ + "/").c_str());
  ProjektInfo* ram = CreateProjekt(&p);
  p.pp_Sample.sp_CreationFlags = SI_FILE | SI_WAV_FILE;
  std::strcpy(p.pp_Name, "disk.HDP");
  ProjektInfo* disk = CreateProjekt(&p);
  ProjectParams v{};
  v.pp_Kind = PROJECT_VIP;
  v.pp_Channels = 2;
  v.pp_Rate = 44100;
  v.pp_Sample.sp_Length = 44100;
  std::strcpy(v.pp_Name, "song.VIP");
  ProjektInfo* vip = CreateProjekt(&v);
  ASSERT_TRUE(ram && disk && vip);
  EXPECT_FALSE(ProjectReadsFromDisk(ram));
  EXPECT_TRUE(ProjectReadsFromDisk(disk));
  EXPECT_FALSE(ProjectReadsFromDisk(vip));
  PlaceObject(First(vip), ram, First(ram), 0, 500, 0);
  EXPECT_FALSE(ProjectReadsFromDisk(vip));
  // A channel whose flags are exactly 1 counts as read from disk.
  First(ram)->si_Flags = SI_RAM;
  EXPECT_TRUE(ProjectReadsFromDisk(vip));
  // Puts the flags back, so that the next result can come only from the object of the disk
  // project.
  First(ram)->si_Flags = SI_RAM | SI_STEREO;
  PlaceObject(NextEntry(First(vip)), disk, First(disk), 0, 500, 0);
  EXPECT_TRUE(ProjectReadsFromDisk(vip));
  DeleteProjekt(vip);
  DeleteProjekt(disk);
  DeleteProjekt(ram);
}

}  // namespace
