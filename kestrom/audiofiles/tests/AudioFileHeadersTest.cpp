// Audio file headers: the rate as an 80-bit number, the headers of new files,
// recognition and refusal of files made by sox and python, loops, the
// Sound Designer I header, the read cache, and files the program writes read
// back by sox.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kestrom/audio/DiskAccess.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileInfo.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/ReadCache.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

// The bytes come out as two upper-case digits each, parted by single spaces with none in front, so
// two buffers can be compared as text and a failure shows the bytes. `b` needs four places: a
// space, two digits and the closing zero.
std::string Hex(const uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
    s += b;
  }
  return s;
}

// Runs the command through the shell and collects its standard output. A command that can't start
// or prints nothing gives an empty string, and std::stoi on that throws, which gtest reports as a
// failure of the calling test.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Reads in binary so that no byte is translated; a file that can't be opened gives an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each test works in its own folder with alerts recorded instead of shown. `records_` owns the
// record buffers and the tests hold raw pointers into them: those stay good while `records_`
// grows, because moving an inner vector keeps its heap block, and end when it is cleared.
class AudioFileHeadersTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    kestrom::test::RecordAlerts(true);
    // Every alert is answered with its default button, so a refused file can't leave a test
    // waiting for a click.
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) { return r.defaultButton; });
  }
  void TearDown() override {
    // Files are closed while their records still exist, since the file reference is kept in the
    // record. Records that a test closed itself come through here a second time.
    for (auto& r : records_) CloseAudioFile(r.data());
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
  }
  // A record of the file at `name` in the folder, opened for reading.
  uint8_t* Open(const std::string& name, bool write = false) {
    // The record starts as all zeros, so whatever a test later finds in it was put there by this
    // method or by the header reader.
    records_.emplace_back(kNewAudioFileRecSize, 0);
    uint8_t* r = records_.back().data();
    std::strncpy(reinterpret_cast<char*>(r + AF::Name), name.c_str(), kAudioFileNameChars);
    // One region is declared, the one that the tests look at through RegionOf(r, 0).
    SetAF32(r, AF::Count, 1);
    FileSpec spec = MakeFileSpec(name);
    FileRef ref = 0;
    // EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a function that
    // returns a value. After a failed open the test goes on with the reference it got.
    EXPECT_EQ(write ? FSpOpenRW(&spec, &ref) : FSpOpenRead(&spec, &ref), 0) << name;
    SetAF16(r, AF::FileRef, ref);
    return r;
  }
  // Hands over the texts of the alerts recorded since the last call and forgets them. Tests
  // compare the whole list, so a test that expects an alert must fetch it before the next file is
  // read.
  std::vector<std::string> Alerts() {
    std::vector<std::string> out;
    for (auto& a : kestrom::test::TakeAlertRecords()) out.push_back(a.text);
    return out;
  }
  // Both tools are needed: sox makes and decodes files, soxi prints single header values. The
  // shell's status is 0 only when both are found.
  bool HaveSox() { return std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") == 0; }
  std::vector<std::vector<uint8_t>> records_;
};

TEST(ExtendedRate, TheHeadersBytesForEveryRate) {
  struct Case {
    uint32_t rate;
    bool fresh;
    const char* bytes;
  };
  // The two forms part at 22050. Exponent 400E stands for 2^15, so mantissa 5622 gives 22050
  // directly with its top bit clear; the normalised form halves the exponent's power to 2^14 and
  // doubles the mantissa to AC44. 88201 needs a 17th bit: AC44 80 is 44100.5, times two.
  const Case cases[] = {
      {44100, true, "40 0E AC 44 00 00 00 00 00 00"},  {22050, true, "40 0E 56 22 00 00 00 00 00 00"},
      {96000, true, "40 0F BB 80 00 00 00 00 00 00"},  {22050, false, "40 0D AC 44 00 00 00 00 00 00"},
      {44100, false, "40 0E AC 44 00 00 00 00 00 00"}, {0, true, "00 00 00 00 00 00 00 00 00 00"},
      {0, false, "00 00 00 00 00 00 00 00 00 00"},     {65536, false, "40 0F 80 00 00 00 00 00 00 00"},
      {131072, true, "40 10 80 00 00 00 00 00 00 00"}, {192000, true, "40 10 BB 80 00 00 00 00 00 00"},
      {88201, true, "40 0F AC 44 80 00 00 00 00 00"},  {1, false, "3F FF 80 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    uint8_t b[10];
    EncodeExtendedRate(b, c.rate, c.fresh);
    EXPECT_EQ(Hex(b, 10), c.bytes) << c.rate;
  }
  // Every rate reads back as itself, from either form.
  for (uint64_t rate = 1; rate < 0x80000000u; rate = rate * 3 / 2 + 1)
    for (bool fresh : {false, true}) {
      // The rates grow by about half each time (1, 2, 4, 7, 11 and so on) and stop below 2^31, so
      // each fits the signed result. The 64-bit counter keeps rate * 3 from wrapping.
      uint8_t b[10];
      EncodeExtendedRate(b, static_cast<uint32_t>(rate), fresh);
      int32_t back = -1;
      ASSERT_TRUE(DecodeExtendedRate(b, &back)) << rate;
      EXPECT_EQ(back, static_cast<int32_t>(rate));
    }
  // A rate of zero is refused and the caller's value is left alone, which the 7 shows.
  uint8_t zero[10] = {};
  int32_t kept = 7;
  EXPECT_FALSE(DecodeExtendedRate(zero, &kept));
  EXPECT_EQ(kept, 7);
}

TEST(NewHeaders, AiffWaveAndSampleLoopChunks) {
  uint8_t h[512];
  // 1000 frames of two 16-bit channels are 4000 data bytes; the sizes below build on that number.
  // All AIFF numbers are big-endian.
  EXPECT_EQ(InitAudioFileHeader(h, kTypeAIFF, 1000, 44100, 2, 16), 512);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 4), "FORM");
  EXPECT_EQ(Hex(h + 4, 4), "00 00 11 98");  // 4000 + 504
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 8), 8), "AIFFCOMT");
  // The comment chunk is 450 bytes long (01C2) and holds one comment. Its data starts at 20, so it
  // ends at 470, exactly where COMM has to begin.
  EXPECT_EQ(Hex(h + 16, 6), "00 00 01 C2 00 01");
  // The length byte of the text that follows; the comparison after it also needs a zero behind the
  // 24 characters.
  EXPECT_EQ(h[30], 24);
  EXPECT_STREQ(reinterpret_cast<char*>(h + 31), "Creator: Quarn Kestrom 7");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 470), 4), "COMM");
  // 18 bytes of COMM data: 2 channels, 1000 frames (03E8), 16 bits, then the ten-byte rate. 478 +
  // 18 puts SSND at 496.
  EXPECT_EQ(Hex(h + 474, 12), "00 00 00 12 00 02 00 00 03 E8 00 10");
  EXPECT_EQ(Hex(h + 486, 4), "40 0E AC 44");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 496), 4), "SSND");
  // The SSND size counts its own offset and block size fields too: 4000 + 8 = 4008 (0FA8). With
  // them the header ends at 512.
  EXPECT_EQ(Hex(h + 500, 12), "00 00 0F A8 00 00 00 00 00 00 00 00");
  // Without a buffer the call only tells the header's size.
  EXPECT_EQ(InitAudioFileHeader(nullptr, kTypeAIFF, 0, 0, 1, 16), 512);

  EXPECT_EQ(InitAudioFileHeader(h, kTypeWAVE, 1000, 22050, 1, 16), 44);
  // Little-endian throughout: the RIFF size is 36 + 2000 = 2036 (07F4), the byte rate 22050 x 2 =
  // 44100 (AC44), the data size 2000 (07D0).
  EXPECT_EQ(Hex(h, 44),
            "52 49 46 46 F4 07 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 22 56 00 00 44 AC 00 00 02 00 "
            "10 00 64 61 74 61 D0 07 00 00");
  // This type has no header inside the data file, so its size is 0.
  EXPECT_EQ(InitAudioFileHeader(h, kTypeSd2f, 1000, 22050, 1, 16), 0);
  EXPECT_EQ(AudioFileBytesFor(kTypeWAVE, 1000, 44100, 2, 16), 44 + 4000);

  uint8_t c[68];
  // 68 bytes are the 8 of the chunk head, 36 fixed ones and 24 for one loop. The sample period is
  // 10^9 / 44100 cut down to 22675 ns (5893), and the loop's end is written as start + length,
  // 2000 (07D0).
  EXPECT_EQ(AppendSmplChunk(c, 0, 5000, 1000, 1000, 60, 44100, 0), 68);
  EXPECT_EQ(Hex(c, 68),
            "73 6D 70 6C 3C 00 00 00 00 00 00 00 00 00 00 00 93 58 00 00 3C 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 E8 03 00 00 D0 07 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(AppendSmplChunk(c, 0, 5000, 4500, 1000, 60, 44100, 0), 44);  // the loop leaves the region
  // A loop from 4500 to 5500 doesn't fit into 5000 frames, so it is dropped: the size falls from
  // 60 to 36 and the loop count at offset 36 is 0. The note and the rate are still written.
  EXPECT_EQ(Hex(c + 4, 4), "24 00 00 00");
  EXPECT_EQ(Hex(c + 36, 4), "00 00 00 00");
}

TEST_F(AudioFileHeadersTest, FilesMadeBySoxAreReadOrRefused) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  struct Case {
    const char* name;
    const char* make;
    int result;
    uint32_t type;
    int32_t rate;
    int channels, bits;
    const char* alert;
  };
  // A refused file still fills the record, so those rows list a type, rate and channel count too.
  // Where the format tag is refused, Bits is expected to be 16 although the file holds 24 or 32.
  const Case cases[] = {
      {"m16.wav", "-r 44100 -b 16 -c 1", 1, kTypeWAVE, 44100, 1, 16, nullptr},
      {"s16.wav", "-r 48000 -b 16 -c 2", 1, kTypeWAVE, 48000, 2, 16, nullptr},
      {"m16.aiff", "-r 22050 -b 16 -c 1", 1, kTypeAIFF, 22050, 1, 16, nullptr},
      {"s16.aif", "-r 96000 -b 16 -c 2", 1, kTypeAIFF, 96000, 2, 16, nullptr},
      {"m16.aifc", "-r 32000 -b 16 -c 1 -e signed", 1, kTypeAIFF, 32000, 1, 16, nullptr},
      {"m8.wav", "-r 8000 -b 8 -c 1", -1, kTypeWAVE, 8000, 1, 8,
       "[1][The audiofile|\"m8.wav\"|has a 8 bit format|and can't be used.|][Cancel]"},
      {"s24.wav", "-t wavpcm -r 44100 -b 24 -c 2", -1, kTypeWAVE, 44100, 2, 24,
       "[1][The audiofile|\"s24.wav\"|has a 24 bit format|and can't be used.|][Cancel]"},
      // sox writes the extensible format tag for 24 bits: not plain PCM.
      {"x24.wav", "-r 44100 -b 24 -c 2", -1, kTypeWAVE, 44100, 2, 16,
       "[1][\"x24.wav\"|is not a standard|PCM Wave format|audio file.][Ok]"},
      {"m24.aif", "-r 44100 -b 24 -c 1", -1, kTypeAIFF, 44100, 1, 24,
       "[1][The audiofile|\"m24.aif\"|has a 24 bit format|and can't be used.|][Cancel]"},
      {"s8.aif", "-r 11025 -b 8 -c 2", -1, kTypeAIFF, 11025, 2, 8,
       "[1][The audiofile|\"s8.aif\"|has a 8 bit format|and can't be used.|][Cancel]"},
      {"float.wav", "-r 44100 -b 32 -e floating-point -c 1", -1, kTypeWAVE, 44100, 1, 16,
       "[1][\"float.wav\"|is not a standard|PCM Wave format|audio file.][Ok]"},
  };
  for (const Case& c : cases) {
    // Half a second of a 440 Hz sine. The file name is quoted for the shell because the folder's
    // path may hold spaces.
    std::string cmd = "sox -n " + std::string(c.make) + " '" + Path(c.name) + "' synth 0.5 sine 440 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    uint8_t* r = Open(c.name);
    EXPECT_EQ(ReadAudioFileHeader(r, nullptr, 0), c.result) << c.name;
    EXPECT_EQ(GetU32(r + AF::Type), c.type) << c.name;
    EXPECT_EQ(AF32(r, AF::Rate), c.rate) << c.name;
    EXPECT_EQ(AF16(r, AF::Channels), c.channels) << c.name;
    EXPECT_EQ(AF16(r, AF::Bits), c.bits) << c.name;
    if (c.alert) {
      EXPECT_EQ(Alerts(), std::vector<std::string>{c.alert}) << c.name;
    } else {
      EXPECT_TRUE(Alerts().empty()) << c.name;
      // Frames and sample data agree with what sox reads.
      int32_t frames = std::stoi(Output("soxi -s '" + Path(c.name) + "'"));
      EXPECT_EQ(AF32(r, AF::Frames), frames) << c.name;
      // sox decodes the same file to plain interleaved little-endian samples, the reference for
      // what ReadFrames delivers. The comparison takes the host to be little-endian as well.
      std::string raw = Output("sox '" + Path(c.name) + "' -t raw -e signed -b 16 -L - 2>/dev/null");
      std::vector<int16_t> left(static_cast<size_t>(frames));
      // The last argument picks the channel, counted from 1: this fills `left` with one channel,
      // without the samples between.
      ASSERT_EQ(ReadFrames(r, left.data(), 0, frames, 16, 1), 0);
      const int ch = c.channels;
      // Must hold before the loop copies out of `raw`, hence ASSERT.
      ASSERT_EQ(raw.size(), static_cast<size_t>(frames) * 2 * ch);
      int mismatches = 0;
      // Frame i of the first channel lies i * ch samples into the raw data. Differences are
      // counted so that a wrong byte order gives one failure instead of thousands.
      for (int32_t i = 0; i < frames; ++i) {
        int16_t s;
        std::memcpy(&s, raw.data() + (static_cast<size_t>(i) * ch) * 2, 2);
        mismatches += s != left[static_cast<size_t>(i)];
      }
      EXPECT_EQ(mismatches, 0) << c.name;
      if (ch == 2) {
        std::vector<int16_t> right(static_cast<size_t>(frames));
        ASSERT_EQ(ReadFrames(r, right.data(), 0, frames, 16, 2), 0);
        int16_t s;
        // One frame from the middle is enough to show that channel 2 is taken from the odd places
        // of the interleaved data.
        std::memcpy(&s, raw.data() + (static_cast<size_t>(frames / 2) * 2 + 1) * 2, 2);
        EXPECT_EQ(right[static_cast<size_t>(frames / 2)], s);
      }
    }
  }
  // In quiet mode the bit-format and unknown-type alerts stay away, the WAVE ones do not.
  uint8_t* r = Open("s24.wav");
  // s24.wav and float.wav are the files that the loop above left in the folder.
  EXPECT_EQ(ReadAudioFileHeader(r, nullptr, kQuietHeaderRead), -1);
  EXPECT_TRUE(Alerts().empty());
  r = Open("float.wav");
  EXPECT_EQ(ReadAudioFileHeader(r, nullptr, kQuietHeaderRead), -1);
  // The alert that stays also has another text here: the loop got the PCM format message for the
  // same file.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][The file \"float.wav\" seems to be damaged.][Ok]"});
}

TEST_F(AudioFileHeadersTest, UnknownAndDamagedFiles) {
  {
    std::ofstream(Path("junk.wav"), std::ios::binary) << "this is not audio at all";
    // The length is given because the text holds zero bytes, at which a plain string would end.
    // The 36 bytes are the RIFF head and a complete fmt chunk, with no data chunk behind them.
    std::string noData("RIFF\x20\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xAC\x00\x00\x88\x58\x01\x00"
                       "\x02\x00\x10\x00",
                       36);
    std::ofstream(Path("nodata.wav"), std::ios::binary) << noData;
    // Chunks whose sizes run backwards or past the end end the walks.
    std::string bad("FORM\x00\x00\x00\x30" "AIFFCOMM\xFF\xFF\xFF\xF0", 20);
    // 56 bytes make the FORM size of 48 true, so what is wrong is the COMM size, which is -16 when
    // read as a signed number. A walk that simply added it would go back and never end. The
    // literal is split so that the A of AIFF isn't taken into the \x30 escape.
    bad.resize(56, '\0');
    std::ofstream(Path("bad.aif"), std::ios::binary) << bad;
    std::string zeroChannels("RIFF\x2C\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x00\x00\x44\xAC\x00\x00\x88\x58\x01"
                             "\x00\x02\x00\x10\x00" "data\x04\x00\x00\x00\x01\x02\x03\x04",
                             52);
    std::ofstream(Path("zero.wav"), std::ios::binary) << zeroChannels;
  }
  uint8_t* r = Open("junk.wav");
  EXPECT_EQ(ReadAudioFileHeader(r, nullptr, 0), -1);
  // The bytes decide, not the .wav ending of the name.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][\"junk.wav\"|What kind of file is this?][Ok]"});
  // A file of unknown kind leaves Bits at 8, unlike the WAVE files with a refused format tag,
  // which leave 16.
  EXPECT_EQ(AF16(r, AF::Bits), 8);
  r = Open("junk.wav");
  EXPECT_EQ(ReadAudioFileHeader(r, nullptr, kQuietHeaderRead), -1);
  EXPECT_TRUE(Alerts().empty());
  r = Open("nodata.wav");
  EXPECT_EQ(ReadAudioFileHeader(r, nullptr, 0), -1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][The file \"nodata.wav\" seems to be damaged.][Ok]"});
  r = Open("bad.aif");
  EXPECT_EQ(ReadAudioFileHeader(r, nullptr, 0), -1);
  // An AIFF whose COMM chunk can't be used is reported like a file of unknown kind, not as a
  // damaged one.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][\"bad.aif\"|What kind of file is this?][Ok]"});
  r = Open("zero.wav");
  // Even quiet mode reports a WAVE file with no channels, as it does for the other WAVE faults.
  EXPECT_EQ(ReadAudioFileHeader(r, nullptr, kQuietHeaderRead), -1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][The file \"zero.wav\" seems to be damaged.][Ok]"});
}

TEST_F(AudioFileHeadersTest, LoopsOfWaveAndAiffFilesMadeByPython) {
  // The script builds the files byte by byte, so the expected values come from the chunk layouts
  // and not from this program's own writer. The samples are a ramp, (i * 37) % 20000 - 10000,
  // whose start is compared at the end of the test.
  const std::string script = R"PY(
import struct, wave, sys
folder = sys.argv[1]
frames = 5000
data = b''.join(struct.pack('<h', (i * 37) % 20000 - 10000) for i in range(frames))
with wave.open(folder + '/loop.wav', 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100); w.writeframes(data)
smpl = struct.pack('<9I', 0, 0, 22675, 64, 0, 0, 0, 1, 0) + struct.pack('<6I', 0, 0, 1200, 3400, 0, 0)
inst = bytes([67, 5, 0, 0, 127, 0, 127, 0])  # 8 bytes: the chunks stay at even positions
with open(folder + '/loop.wav', 'r+b') as f:
    body = f.read()[12:]
    chunks = body + b'inst' + struct.pack('<I', 8) + inst + b'smpl' + struct.pack('<I', len(smpl)) + smpl
    f.seek(0); f.write(b'RIFF' + struct.pack('<I', 4 + len(chunks)) + b'WAVE' + chunks)
# The instrument chunk alone, and loops of type 2 (taken) and 3 (not a loop).
def riff(name, extra):
    with wave.open(folder + '/' + name, 'wb') as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100); w.writeframes(data)
    body = open(folder + '/' + name, 'rb').read()[12:] + extra
    open(folder + '/' + name, 'wb').write(b'RIFF' + struct.pack('<I', 4 + len(body)) + b'WAVE' + body)
riff('inst.wav', b'inst' + struct.pack('<I', 8) + inst)
for kind in (2, 3):
    s = struct.pack('<9I', 0, 0, 22675, 61, 0, 0, 0, 1, 0) + struct.pack('<6I', 0, kind, 10, 4000, 0, 0)
    riff('type%d.wav' % kind, b'smpl' + struct.pack('<I', len(s)) + s)
# AIFF with markers and a sustain loop (IDs 7 and 9), big-endian samples.
def pstr(s):
    b = bytes([len(s)]) + s.encode()
    return b + (b'\0' if len(b) % 2 else b'')
marks = [(7, 800, 'LpBeg'), (9, 2800, 'LpEnd'), (1, 100, 'Start'), (2, 4000, 'End  ')]
mark = struct.pack('>H', len(marks)) + b''.join(struct.pack('>HI', i, p) + pstr(n) for i, p, n in marks)
inst = bytes([62, 3, 0, 127, 1, 127]) + struct.pack('>hHHH', 0, 1, 7, 9) + struct.pack('>HHH', 0, 0, 0)
comm = struct.pack('>hIh', 1, frames, 16) + bytes.fromhex('400DAC44000000000000')
ssnd = struct.pack('>II', 0, 0) + b''.join(struct.pack('>h', (i * 37) % 20000 - 10000) for i in range(frames))
body = b'AIFF'
for cid, c in ((b'COMM', comm), (b'MARK', mark), (b'INST', inst), (b'SSND', ssnd)):
    body += cid + struct.pack('>I', len(c)) + c + (b'\0' if len(c) % 2 else b'')
open(folder + '/loop.aif', 'wb').write(b'FORM' + struct.pack('>I', len(body)) + body)
)PY";
  // The temporary stream is closed at the end of the statement, so the script is complete on disk
  // before python reads it.
  std::ofstream(Path("make.py")) << script;
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + Path("make.py") + "' '" + folder_ + "'").c_str()), 0);

  uint8_t* w = Open("loop.wav");
  ASSERT_EQ(ReadAudioFileHeader(w, nullptr, 0), 1);
  EXPECT_EQ(AF32(w, AF::Frames), 5000);
  EXPECT_EQ(AF32(RegionOf(w, 0), RF::LoopStart), 1200);
  // The chunk's end is taken as the first frame behind the loop: 3400 - 1200 = 2200.
  EXPECT_EQ(AF32(RegionOf(w, 0), RF::LoopLength), 2200);
  EXPECT_EQ(RegionOf(w, 0)[RF::BaseNote], 64);  // smpl's unity note over inst's
  // smpl's fraction of 0 replaces inst's detune of 5 as well; inst.wav below has no smpl chunk and
  // keeps the 5.
  EXPECT_EQ(RegionOf(w, 0)[RF::Detune], 0);

  uint8_t* i = Open("inst.wav");
  ASSERT_EQ(ReadAudioFileHeader(i, nullptr, 0), 1);
  EXPECT_EQ(RegionOf(i, 0)[RF::BaseNote], 67);
  EXPECT_EQ(RegionOf(i, 0)[RF::Detune], 5);
  uint8_t* t2 = Open("type2.wav");
  ASSERT_EQ(ReadAudioFileHeader(t2, nullptr, 0), 1);
  // 4000 - 10, from the loop of type 2.
  EXPECT_EQ(AF32(RegionOf(t2, 0), RF::LoopLength), 3990);
  uint8_t* t3 = Open("type3.wav");
  ASSERT_EQ(ReadAudioFileHeader(t3, nullptr, 0), 1);
  EXPECT_EQ(AF32(RegionOf(t3, 0), RF::LoopLength), 0);
  // Only the loop of type 3 is passed over; the note of the same chunk is still used.
  EXPECT_EQ(RegionOf(t3, 0)[RF::BaseNote], 61);

  uint8_t* a = Open("loop.aif");
  ASSERT_EQ(ReadAudioFileHeader(a, nullptr, 0), 1);
  EXPECT_EQ(AF32(a, AF::Rate), 22050);
  EXPECT_EQ(AF32(a, AF::Frames), 5000);
  EXPECT_EQ(AF32(RegionOf(a, 0), RF::Start), 100);
  // The End marker's own frame belongs to the region: frames 100 to 4000 are 3901. The loop below
  // is counted without its end marker's frame, 2800 - 800 = 2000.
  EXPECT_EQ(AF32(RegionOf(a, 0), RF::Length), 4001 - 100);
  // INST names its loop markers by ID, 7 and 9, which are not their places in the list, so they
  // have to be looked up by ID.
  EXPECT_EQ(AF32(RegionOf(a, 0), RF::LoopStart), 800);
  EXPECT_EQ(AF32(RegionOf(a, 0), RF::LoopLength), 2000);
  EXPECT_EQ(RegionOf(a, 0)[RF::BaseNote], 62);
  EXPECT_EQ(RegionOf(a, 0)[RF::Detune], 3);
  std::vector<int16_t> s(3);
  ASSERT_EQ(ReadFrames(a, s.data(), 0, 3, 16, 1), 0);
  // The file's samples are big-endian, so these values also show that the bytes were swapped.
  EXPECT_EQ(s, (std::vector<int16_t>{-10000, -10000 + 37, -10000 + 74}));
}

TEST_F(AudioFileHeadersTest, FilesTheProgramWritesAreReadBackBySox) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  for (uint32_t type : {kTypeWAVE, kTypeAIFF})
    for (int channels : {1, 2}) {
      const std::string name = std::string(type == kTypeWAVE ? "out" : "out") + std::to_string(channels) +
                               (type == kTypeWAVE ? ".wav" : ".aif");
      FileSpec spec = MakeFileSpec(name);
      FileRef ref = 0;
      int32_t header = 0;
      const int32_t frames = 3000, rate = channels == 1 ? 22050 : 48000;
      // The new file stays open, so the record below is filled by hand around `ref` instead of
      // through Open, which would open the file again.
      ASSERT_EQ(CreateAudioFileWithHeader(&spec, &ref, frames, rate, type, &header, true, 16, channels), 0);
      EXPECT_EQ(header, type == kTypeWAVE ? 44 : 512);
      records_.emplace_back(kNewAudioFileRecSize, 0);
      uint8_t* r = records_.back().data();
      std::strcpy(reinterpret_cast<char*>(r + AF::Name), name.c_str());
      SetAF32(r, AF::Count, 1);
      SetAF16(r, AF::FileRef, ref);
      ASSERT_EQ(ReadAudioFileHeader(r, nullptr, 0), 1);
      EXPECT_EQ(AF32(r, AF::Frames), frames);
      std::vector<int16_t> samples(frames);
      for (int32_t i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>(i * 21 - 30000);
      ASSERT_EQ(WriteFrames(r, samples.data(), 0, frames, 16, 1), 0);
      if (channels == 2) {
        // The right channel is the left one backwards, so exchanged channels or frames moved by
        // one show up. Writing it after the left one also proves that a channel's write leaves the
        // other channel's samples alone.
        std::vector<int16_t> right(samples.rbegin(), samples.rend());
        ASSERT_EQ(WriteFrames(r, right.data(), 0, frames, 16, 2), 0);
      }
      EXPECT_EQ(samples[1], -30000 + 21);  // the caller's buffer is as it was
      // Closed before sox looks at the file, so that everything written has reached it.
      CloseAudioFile(r);
      const std::string p = Path(name);
      EXPECT_EQ(std::stoi(Output("soxi -r '" + p + "'")), rate) << name;
      EXPECT_EQ(std::stoi(Output("soxi -c '" + p + "'")), channels) << name;
      EXPECT_EQ(std::stoi(Output("soxi -b '" + p + "'")), 16) << name;
      EXPECT_EQ(std::stoi(Output("soxi -s '" + p + "'")), frames) << name;
      std::string raw = Output("sox '" + p + "' -t raw -e signed -b 16 -L - 2>/dev/null");
      ASSERT_EQ(raw.size(), static_cast<size_t>(frames) * 2 * channels) << name;
      int bad = 0;
      for (int32_t i = 0; i < frames; ++i) {
        int16_t l, rr;
        std::memcpy(&l, raw.data() + static_cast<size_t>(i) * channels * 2, 2);
        bad += l != samples[static_cast<size_t>(i)];
        if (channels == 2) {
          std::memcpy(&rr, raw.data() + (static_cast<size_t>(i) * 2 + 1) * 2, 2);
          // Frame i of the right channel must equal frame frames - 1 - i of the left.
          bad += rr != samples[static_cast<size_t>(frames - 1 - i)];
        }
      }
      EXPECT_EQ(bad, 0) << name;
    }
}

TEST_F(AudioFileHeadersTest, AiffUpdateWritesTheRateTheLoopAndTheSizes) {
  FileSpec spec = MakeFileSpec("grow.aif");
  FileRef ref = 0;
  ASSERT_EQ(CreateAudioFileWithHeader(&spec, &ref, 5000, 22050, kTypeAIFF, nullptr, true, 16, 1), 0);
  // Closed and opened again for writing, so that the update works on a header read back from disk.
  FSClose(ref);
  uint8_t* r = Open("grow.aif", true);
  ASSERT_EQ(ReadAudioFileHeader(r, nullptr, 0), 1);
  EXPECT_EQ(AF32(r, AF::Rate), 22050);
  uint8_t* g = RegionOf(r, 0);
  SetAF32(g, RF::Start, 0);
  SetAF32(g, RF::Length, 5000);
  SetAF32(g, RF::LoopStart, 1000);
  SetAF32(g, RF::LoopLength, 1000);
  // 200 more frames were written behind the data.
  SetEOF(AF16(r, AF::FileRef), 512 + 10400);
  // 400 is the number of added bytes: 200 mono frames of 2 bytes. The file has already been
  // lengthened; the call brings the header into line with it.
  EXPECT_EQ(UpdateAudioFileHeader(r, 400), 0);
  CloseAudioFile(r);
  const std::string bytes = ReadAll(Path("grow.aif"));
  auto at = [&](size_t o, size_t n) { return Hex(reinterpret_cast<const uint8_t*>(bytes.data()) + o, static_cast<int>(n)); };
  EXPECT_EQ(at(4, 4), "00 00 2A 98");   // 10000 + 504 + 400
  EXPECT_EQ(at(16, 4), "00 00 01 6C");  // the comment shortened to 364
  // Room for the new chunks comes out of the comment: it shrinks by 86 bytes, 58 for MARK and 28
  // for INST. COMM therefore stays at 470 and the samples at 512, and no sample data has to move.
  EXPECT_EQ(bytes.substr(384, 4), "MARK");
  EXPECT_EQ(at(392, 2), "00 04");
  // Each marker takes 12 bytes: an ID, a 4-byte position, a length byte and five characters.
  // Together they are even, so no padding is needed and the four start at 394, 406, 418 and 430.
  EXPECT_EQ(at(394, 12), "00 01 00 00 00 00 05 53 74 61 72 74");
  EXPECT_EQ(bytes.substr(413, 5), "End  ");
  EXPECT_EQ(at(408, 4), "00 00 13 88");  // End at 5000
  EXPECT_EQ(bytes.substr(437, 5), "LpEnd");
  EXPECT_EQ(at(420, 4), "00 00 03 E8");
  // The loop's end marker is start + length, 1000 + 1000 = 2000 (07D0).
  EXPECT_EQ(at(432, 4), "00 00 07 D0");
  EXPECT_EQ(bytes.substr(442, 4), "INST");
  EXPECT_EQ(at(450, 1), "3C");
  // Play mode 1, then the loop's marker IDs 3 and 4, those of the begin and end markers above.
  EXPECT_EQ(at(458, 6), "00 01 00 03 00 04");
  EXPECT_EQ(at(480, 4), "00 00 14 50");  // 5000 + 200 frames
  EXPECT_EQ(at(486, 4), "40 0D AC 44");  // the rate normalised
  EXPECT_EQ(at(500, 4), "00 00 28 A8");  // 10000 + 8 + 400

  uint8_t* back = Open("grow.aif");
  ASSERT_EQ(ReadAudioFileHeader(back, nullptr, 0), 1);
  // Reading the header again closes the circle: the count includes the 200 added frames and the
  // loop comes back unchanged.
  EXPECT_EQ(AF32(back, AF::Frames), 5200);
  EXPECT_EQ(AF32(RegionOf(back, 0), RF::LoopStart), 1000);
  EXPECT_EQ(AF32(RegionOf(back, 0), RF::LoopLength), 1000);
  if (HaveSox()) {
    EXPECT_EQ(std::stoi(Output("soxi -s '" + Path("grow.aif") + "'")), 5200);
  }
}

TEST_F(AudioFileHeadersTest, AiffWithMoreChannelsInCommKeepsItsFrameCount) {
  FileSpec spec = MakeFileSpec("two.aif");
  FileRef ref = 0;
  ASSERT_EQ(CreateAudioFileWithHeader(&spec, &ref, 100, 44100, kTypeAIFF, nullptr, true, 16, 2), 0);
  FSClose(ref);
  uint8_t* r = Open("two.aif", true);
  ASSERT_EQ(ReadAudioFileHeader(r, nullptr, 0), 1);
  // The record now says mono while COMM still says stereo. The 40 added bytes would be 20 frames
  // by one and 10 by the other, so the frame count at 480 must stay at 100 (64 hex) while both
  // sizes grow by 40.
  SetAF16(r, AF::Channels, 1);
  UpdateAudioFileHeader(r, 40);
  CloseAudioFile(r);
  const std::string bytes = ReadAll(Path("two.aif"));
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(bytes.data()) + 480, 4), "00 00 00 64");
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(bytes.data()) + 4, 4), "00 00 03 B0");    // 400 + 504 + 40
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(bytes.data()) + 500, 4), "00 00 01 C0");  // 400 + 8 + 40
}

TEST_F(AudioFileHeadersTest, SoundDesignerOneAndRawFiles) {
  std::vector<uint8_t> h(1336 + 2000, 0);
  // The first two bytes, 0538, are 1336 as a big-endian number, the length of the header and the
  // data offset expected below.
  h[0] = 0x05;
  h[1] = 0x38;
  auto be32 = [&](size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[o + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  be32(184, 1600);
  // The loop is given in bytes, 200 to 1000; with 2 bytes a frame it reads back as start 100 and
  // length 400.
  be32(752, 200);
  be32(756, 1000);
  be32(1020, 32000);
  h[1028] = 0;
  h[1029] = 16;
  h[1332] = 1;
  std::ofstream(Path("sd1.sd"), std::ios::binary).write(reinterpret_cast<char*>(h.data()), static_cast<std::streamsize>(h.size()));
  uint8_t* r = Open("sd1.sd");
  ASSERT_EQ(ReadAudioFileHeader(r, nullptr, 0), 1);
  EXPECT_EQ(GetU32(r + AF::Type), kTypeSFIL);
  EXPECT_EQ(AF32(r, AF::Rate), 32000);
  EXPECT_EQ(AF32(r, AF::DataOffset), 1336);
  EXPECT_EQ(AF32(r, AF::Frames), 800);  // the header's 1600 data bytes, fewer than the file's 2000
  EXPECT_EQ(AF32(RegionOf(r, 0), RF::LoopStart), 100);
  EXPECT_EQ(AF32(RegionOf(r, 0), RF::LoopLength), 400);

  // A raw Sound Designer II data file: the defaults, big-endian.
  std::ofstream(Path("raw.L"), std::ios::binary) << std::string(882, '\x01');
  uint8_t info[kAudioFileInfoSize];
  FileSpec spec = MakeFileSpec("raw.L");
  ASSERT_EQ(ReadAudioFileInfo(&spec, info), 0);
  EXPECT_EQ(GetU32(info), kTypeSd2f);
  EXPECT_EQ(Get32(info + 4), 44100);
  EXPECT_EQ(Get16(info + 8), 16);
  EXPECT_EQ(info[10], 1);
  EXPECT_EQ(info[11], 1);
  // 882 bytes of 16-bit mono are 441 frames.
  EXPECT_EQ(Get32(info + 16), 441);
  EXPECT_EQ(Get32(info + 20), 882);
  EXPECT_EQ(Hex(info + 42, 6), "00 7F 01 7F 00 00");
  EXPECT_TRUE(Alerts().empty());

  FileSpec missing = MakeFileSpec("none.wav");
  // `info` still holds the values of raw.L, so the zero type shows that a failed open resets it;
  // the rate, bits and channels get their defaults all the same.
  EXPECT_NE(ReadAudioFileInfo(&missing, info), 0);
  EXPECT_EQ(GetU32(info), 0u);
  EXPECT_EQ(Get32(info + 4), 44100);
  EXPECT_EQ(Get16(info + 8), 16);
  EXPECT_EQ(info[10], 1);
}

TEST_F(AudioFileHeadersTest, TheReadCacheServesPiecesAndRefills) {
  std::string content;
  for (int i = 0; i < 6000; ++i) content += static_cast<char>(i * 7);
  std::ofstream(Path("cache.raw"), std::ios::binary) << content;
  FileSpec spec = MakeFileSpec("cache.raw");
  FileRef ref = 0;
  ASSERT_EQ(FSpOpenRead(&spec, &ref), 0);
  static ReadCache cache;
  // From here on reads of this file go through `cache`, which must live as long as it is attached;
  // it is therefore detached before the file is closed.
  ASSERT_EQ(SetReadCache(ref, &cache), 0);
  char buf[200];
  ASSERT_EQ(FSReadAt(ref, buf, 0, 16), 0);
  EXPECT_EQ(cache.blockOffset, 0);
  // A read of 16 bytes fills a whole block of 2048.
  EXPECT_EQ(cache.validBytes, 2048);
  ASSERT_EQ(FSReadAt(ref, buf, 2000, 100), 0);  // 48 cached bytes, then 52 of a refill from 2048
  EXPECT_EQ(std::string(buf, 100), content.substr(2000, 100));
  EXPECT_EQ(cache.blockOffset, 2048);
  EXPECT_EQ(cache.validBytes, 2048);
  SetReadCache(ref, nullptr);
  FSClose(ref);
}

}  // namespace

namespace {

// Damaged headers (bytes of valid files changed at random, a fixed seed)
// are read or refused, never crash, and leave sizes inside the file.
TEST_F(AudioFileHeadersTest, DamagedHeadersAreReadOrRefusedSafely) {
  std::vector<std::string> sources;
  for (uint32_t type : {kTypeWAVE, kTypeAIFF}) {
    const std::string name = type == kTypeWAVE ? "src.wav" : "src.aif";
    FileSpec spec = MakeFileSpec(name);
    FileRef ref = 0;
    ASSERT_EQ(CreateAudioFileWithHeader(&spec, &ref, 300, 44100, type, nullptr, true, 16, 2), 0);
    // Without a buffer the chunk goes into the open file, so the WAVE source has a loop chunk that
    // can be damaged in its surroundings too.
    if (type == kTypeWAVE) AppendSmplChunk(nullptr, 0, 300, 10, 100, 60, 44100, ref);
    FSClose(ref);
    sources.push_back(ReadAll(Path(name)));
  }
  uint32_t seed = 12345;
  // A linear congruential generator whose 32-bit arithmetic wraps on purpose; the same files come
  // out on every run, so a failing `i` can be repeated.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 120; ++i) {
    std::string bytes = sources[static_cast<size_t>(i) % sources.size()];
    const int changes = 1 + static_cast<int>(next() % 6);
    for (int c = 0; c < changes; ++c) {
      // Changes are kept to the first 600 bytes, which covers the 512-byte AIFF header and the
      // 44-byte WAVE one. The shift drops the low bits, which repeat quickly in such a generator.
      const size_t at = (next() >> 8) % std::min<size_t>(bytes.size(), 600);
      bytes[at] = static_cast<char>(next() >> 16);
    }
    // Every seventh file is also cut off at a random length, which may be 0.
    if (i % 7 == 0) bytes.resize((next() >> 8) % bytes.size());
    std::ofstream(Path("bad.bin"), std::ios::binary | std::ios::trunc) << bytes;
    uint8_t* r = Open("bad.bin");
    if (ReadAudioFileHeader(r, nullptr, kQuietHeaderRead) == 1) {
      EXPECT_LE(AF32(r, AF::DataOffset), AF32(r, AF::FileSize)) << i;
      EXPECT_GE(AF32(r, AF::Frames), 0) << i;
      std::vector<int16_t> s(64);
      // The result isn't checked: an accepted header may still describe fewer than 64 frames, and
      // the read only has to come back.
      ReadFrames(r, s.data(), 0, 64, 16, 1);
    }
    CloseAudioFile(r);
    // Only after the close, which needs the record. `r` is invalid from here on, and TearDown
    // finds none of these records again.
    records_.clear();
    // Fetched only to empty the list, since some alerts appear in quiet mode too.
    Alerts();
  }
}

}  // namespace
