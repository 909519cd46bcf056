/*
 * Checks that CheckFile sorts a file into the right FK_ code by its content, against sample files
 * that Python, sox and ffmpeg generate once for the suite. A test names a file, Check opens it,
 * hands the handle to CheckFile and closes whatever handle comes back. Results show up in the
 * returned code and in state that outlives the call: the recorded message boxes, the refusal flag
 * and g_SampleFormatHeader. Tests therefore drain the boxes or reset the header before a check
 * whose effects they measure. The last two tests need no files and cover the number and peak
 * helpers for AIFF data.
 */
#include "trelvo/store/FileType.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/user/MessageBox.h"
#include "host/user/Scripted.h"
#include "trelvo/store/AiffFormat.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

// Writes the fixture files: WAV files by the reference libraries and by a
// chunk writer for the layouts they do not make, project headers, and the
// files of the other kinds by sox and ffmpeg.
const char kFixtureScript[] = R"PY(
import struct, sys, os
import numpy as np
import soundfile as sf
d = sys.argv[1]
def path(n): return os.path.join(d, n)
def put(n, b):
    with open(path(n), 'wb') as f: f.write(b)
def chunk(cid, body): return cid + struct.pack('<I', len(body)) + body + (b'\0' if len(body) % 2 else b'')
def fmt(tag, ch, rate, align, bits, extra=b''):
    return chunk(b'fmt ', struct.pack('<HHIIHH', tag, ch, rate, rate * align, align, bits) + extra)
def riff(form, body): return b'RIFF' + struct.pack('<I', 4 + len(body)) + form + body

t = np.linspace(0, 1, 1000, endpoint=False)
mono = (0.5 * np.sin(2 * np.pi * 5 * t)).astype('float32')
stereo = np.stack([mono, -mono], axis=1)
sf.write(path('pcm8_mono.wav'), mono, 22050, subtype='PCM_U8')
sf.write(path('pcm16_stereo.wav'), stereo, 44100, subtype='PCM_16')
sf.write(path('pcm24_mono.wav'), mono, 48000, subtype='PCM_24')
sf.write(path('pcm24_stereo.wav'), stereo, 48000, subtype='PCM_24')
sf.write(path('pcm32_mono.wav'), mono, 44100, subtype='PCM_32')
sf.write(path('float_stereo.wav'), stereo, 96000, subtype='FLOAT')

data = bytes(range(256)) * 4
put('pcm20_align3.wav', riff(b'WAVE', fmt(1, 1, 44100, 3, 20) + chunk(b'data', data[:999])))
put('pcm20_align6.wav', riff(b'WAVE', fmt(1, 2, 44100, 6, 20) + chunk(b'data', data[:996])))
put('pcm24_align8.wav', riff(b'WAVE', fmt(1, 2, 44100, 8, 24) + chunk(b'data', data[:800])))
put('extensible.wav', riff(b'WAVE', fmt(0xFFFE, 2, 44100, 4, 16, struct.pack('<HHI', 22, 16, 3) + b'\x01\0\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71') + chunk(b'data', data[:400])))
put('mpeg_tag.wav', riff(b'WAVE', fmt(80, 1, 44100, 1, 0) + chunk(b'data', data[:400])))
put('zero_channels.wav', riff(b'WAVE', fmt(1, 0, 44100, 2, 16) + chunk(b'data', data[:400])))
put('zero_align.wav', riff(b'WAVE', fmt(1, 1, 44100, 0, 16) + chunk(b'data', data[:400])))
put('zero_rate.wav', riff(b'WAVE', fmt(1, 1, 0, 2, 16) + chunk(b'data', data[:400])))
put('float64.wav', riff(b'WAVE', fmt(3, 2, 44100, 16, 64) + chunk(b'data', data[:800])))
put('float16.wav', riff(b'WAVE', fmt(3, 1, 44100, 2, 16) + chunk(b'data', data[:800])))
put('eight_channels.wav', riff(b'WAVE', fmt(1, 8, 44100, 16, 16) + chunk(b'data', data[:800])))
put('pcm16_align3.wav', riff(b'WAVE', fmt(1, 1, 44100, 3, 16) + chunk(b'data', data[:999])))
put('pcm16_align2_stereo.wav', riff(b'WAVE', fmt(1, 2, 44100, 2, 16) + chunk(b'data', data[:800])))
put('pcm40.wav', riff(b'WAVE', fmt(1, 1, 44100, 5, 40) + chunk(b'data', data[:800])))
put('pcm0.wav', riff(b'WAVE', fmt(1, 1, 44100, 2, 0) + chunk(b'data', data[:800])))
# A data chunk of size 0 with 100 sample bytes behind it.
put('data_size0.wav', riff(b'WAVE', fmt(1, 1, 44100, 2, 16) + b'data' + struct.pack('<I', 0) + data[:100]))
# A data chunk that claims 1000 bytes while 101 follow (block align 4).
put('data_too_long.wav', riff(b'WAVE', fmt(1, 2, 44100, 4, 16) + b'data' + struct.pack('<I', 1000) + data[:101]))
put('no_fmt.wav', riff(b'WAVE', chunk(b'data', data[:100])))
put('no_data.wav', riff(b'WAVE', fmt(1, 1, 44100, 2, 16) + chunk(b'LIST', b'INFO')))
whole = riff(b'WAVE', fmt(1, 1, 44100, 2, 16) + chunk(b'data', data[:100]))
put('truncated.wav', whole[:30])

for cid in (b'SVIP', b'SHDP', b'SRAP', b'SOBJ', b'SMIX'):
    put('form_%s.bin' % cid.decode(), riff(b'QUIB', chunk(cid, b'\0' * 80)))
put('form_list_first.bin', riff(b'QUIB', chunk(b'LIST', b'INFOxxxx') + chunk(b'SHDP', b'\0' * 824)))
put('form_unknown.bin', riff(b'QUIB', chunk(b'JUNK', b'\0' * 10)))

header = struct.pack('<7i', 5, 16, 2, 2, 123456, 44100, 0x86)
put('old_vexh.bin', b'QUIBVEXH' + header + b'\0' * 40)
put('old_vexh_short.bin', b'QUIBVEXH' + header[:20])
put('old_vexr.bin', b'QUIBVEXR' + header)
put('old_play.bin', b'QUIBPLAY' + b'\0' * 40)
put('old_vip.bin', b'QUIBVIP ' + b'\0' * 40)
put('old_vip2.bin', b'QUIBVIP2' + b'\0' * 40)
put('old_vip3.bin', b'QUIBVIP3' + b'\0' * 40)
put('old_rang.bin', b'QUIBRANG' + b'\0' * 40)
put('quib_only.bin', b'QUIB')
put('text.txt', b'Just some words, not samples.\n')
put('empty.bin', b'')
put('song.HDP', b'Not a project file at all\n')
put('raw.pcm', bytes((i * 37) & 255 for i in range(1000)))
)PY";

// The folder and the mp3 flag are static because the tests share one set of generated files. A
// test that needs another file adds it to the same folder under its own name and removes it again.
class FileTypeTest : public StoreFixture {
 protected:
  // Runs once, before the first test. A failed ASSERT returns from this function at once, so the
  // files after that step are not made.
  static void SetUpTestSuite() {
    dir_ = new std::string(host::test::MakeTempFolder("filetype"));
    const std::string script = *dir_ + "/make.py";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python reads it.
    std::ofstream(script) << kFixtureScript;
    ASSERT_EQ(Run("/usr/bin/python3 '" + script + "' '" + *dir_ + "'"), 0);
    // A quarter of a second at 44100 Hz makes 11025 frames, the length that
    // OtherHeadersFillTheHeader expects.
    ASSERT_EQ(Run("sox -n -b 16 -c 2 -r 44100 '" + *dir_ + "/sox.aiff' synth 0.25 sine 440"), 0);
    ASSERT_EQ(Run("sox -n -b 16 -c 1 -r 22050 -t aifc '" + *dir_ + "/sox.aifc' synth 0.25 sine 440"), 0);
    ASSERT_EQ(Run("sox -n -b 24 -c 2 '" + *dir_ + "/sox24_extensible.wav' synth 0.1 sine 440"), 0);
    ASSERT_EQ(Run("ffmpeg -nostdin -loglevel error -f lavfi -i sine=d=0.2 -c:a mp2 -f wav -y '" + *dir_ +
                  "/mp2_in.wav'"),
              0);
    // The result is stored instead of asserted, as an ffmpeg build may lack an mp3 encoder. The
    // mp3 check is then left out and the suite still runs.
    mp3_ = Run("ffmpeg -nostdin -loglevel error -f lavfi -i sine=d=0.2 -f mp3 -y '" + *dir_ + "/tone.mp3'") == 0;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete dir_;
    dir_ = nullptr;
  }

  // Returns 0 only when the command succeeds. The tools' output is discarded, so a failed setup
  // step shows just its status. Callers put paths in single quotes, so the folder name must not
  // contain one.
  static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
  static std::string Path(const std::string& name) { return *dir_ + "/" + name; }

  // Opens the file as a caller does, classifies it and closes what the slot holds.
  static LONG Check(const std::string& name, int hardDiskProjectOnly = 0) {
    std::string p = Path(name);
    // MyMmioOpen gets a writable copy of the name. The iterator range leaves out the string's
    // terminator, so the zero is added by hand.
    std::vector<char> buf(p.begin(), p.end());
    buf.push_back(0);
    HMMIO slot = MyMmioOpen(buf.data(), MMIO_READ, 0);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns LONG.
    EXPECT_NE(slot, nullptr) << name;
    // The slot is passed by address since CheckFile may close the handle and open the file again.
    // Only the handle found in the slot afterwards may be closed.
    LONG code = CheckFile(&slot, p.c_str(), hardDiskProjectOnly);
    MyMmioClose(slot);
    return code;
  }

  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (auto& r : host::test::TakeMessageBoxRecords()) texts.push_back(r.text);
    return texts;
  }

  // Valid only between SetUpTestSuite and TearDownTestSuite, so Path must not be called outside
  // that span.
  static std::string* dir_;
  static bool mp3_;
};

std::string* FileTypeTest::dir_ = nullptr;
bool FileTypeTest::mp3_ = false;

TEST_F(FileTypeTest, EveryKindOfFileGetsItsCode) {
  struct Case {
    const char* file;
    LONG code;
    const char* message;  // the one box shown, or null for none
  };
  // Some rows differ only in a detail. Two channels of 3 bytes give block align 6, one gives 3,
  // and the valid bits separate the 20-bit codes from the 24-bit ones. In a RIFF file of form QUIB
  // a leading LIST chunk is passed over to reach SHDP, while a lone JUNK chunk ends as raw data. A
  // file that starts with plain QUIB and has no accepted tag after it is unknown, not raw.
  const Case cases[] = {
      {"pcm8_mono.wav", FK_WAV, nullptr},
      {"pcm16_stereo.wav", FK_WAV, nullptr},
      {"pcm24_mono.wav", FK_WAV24_ALIGN3, nullptr},
      {"pcm24_stereo.wav", FK_WAV24_ALIGN6, nullptr},
      {"pcm20_align3.wav", FK_WAV20_ALIGN3, nullptr},
      {"pcm20_align6.wav", FK_WAV20_ALIGN6, nullptr},
      {"pcm32_mono.wav", FK_WAV, nullptr},
      {"float_stereo.wav", FK_WAV, nullptr},
      // An extensible format block counts by its sub-format.
      {"extensible.wav", FK_WAV, nullptr},
      {"sox24_extensible.wav", FK_WAV24_ALIGN6, nullptr},
      // Formats no reader takes yet end as raw data.
      {"mpeg_tag.wav", FK_RAW, nullptr},
      {"mp2_in.wav", FK_RAW, nullptr},
      {"sox.aiff", FK_AIFF, nullptr},
      {"sox.aifc", FK_RAW, nullptr},
      {"raw.pcm", FK_RAW, nullptr},
      {"text.txt", FK_RAW, nullptr},
      {"empty.bin", FK_UNKNOWN, nullptr},
      {"form_SVIP.bin", FK_VIP, nullptr},
      {"form_SHDP.bin", FK_HDP, nullptr},
      {"form_SRAP.bin", FK_RAP, nullptr},
      {"form_SOBJ.bin", FK_OBJECT, nullptr},
      {"form_SMIX.bin", FK_MIXER, nullptr},
      {"form_list_first.bin", FK_HDP, nullptr},
      {"form_unknown.bin", FK_RAW, nullptr},
      {"old_vexh.bin", FK_OLD_HDP, nullptr},
      {"old_vexh_short.bin", FK_UNKNOWN, nullptr},
      {"old_vexr.bin", FK_OLD_RAP, nullptr},
      {"old_play.bin", FK_OLD_PLAY, nullptr},
      {"old_vip.bin", FK_OLD_VIP, nullptr},
      {"old_vip2.bin", FK_OLD_VIP2, nullptr},
      {"old_vip3.bin", FK_OLD_VIP3, nullptr},
      {"old_rang.bin", FK_UNKNOWN, nullptr},
      {"quib_only.bin", FK_UNKNOWN, nullptr},
      {"data_size0.wav", FK_WAV, "File does not contain sample data"},
      // A format that nothing can be divided by, or whose samples no wave
      // project holds, is refused outright (the caller says "Wrong file
      // format!"): the bits and the block align must fit the channels.
      {"zero_channels.wav", FK_UNKNOWN, nullptr},
      {"zero_align.wav", FK_UNKNOWN, nullptr},
      {"zero_rate.wav", FK_UNKNOWN, nullptr},
      {"float64.wav", FK_UNKNOWN, nullptr},
      {"float16.wav", FK_UNKNOWN, nullptr},
      {"eight_channels.wav", FK_UNKNOWN, nullptr},
      {"pcm16_align3.wav", FK_UNKNOWN, nullptr},
      {"pcm16_align2_stereo.wav", FK_UNKNOWN, nullptr},
      {"pcm24_align8.wav", FK_UNKNOWN, nullptr},
      {"pcm40.wav", FK_UNKNOWN, nullptr},
      {"pcm0.wav", FK_UNKNOWN, nullptr},
  };
  for (const Case& c : cases) {
    // Drops boxes left by earlier checks, so that the count below belongs to this file alone.
    host::test::TakeMessageBoxRecords();
    EXPECT_EQ(Check(c.file), c.code) << c.file;
    std::vector<std::string> boxes = BoxTexts();
    if (c.message) {
      // Has to be an ASSERT: with an empty list the next line would index past the end.
      ASSERT_EQ(boxes.size(), 1u) << c.file;
      EXPECT_EQ(boxes[0], c.message) << c.file;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.file << ": " << (boxes.empty() ? "" : boxes[0]);
    }
  }
  if (mp3_) {
    EXPECT_EQ(Check("tone.mp3"), FK_RAW);
  }
  // Tells a silent refusal from an announced one. The table ends with pcm0.wav, which is
  // FK_UNKNOWN without a box, and that must not set the flag; if tone.mp3 was made, it is the last
  // file checked instead.
  EXPECT_FALSE(CheckFileRefusalShown());
}

// A WAV whose format or data chunk is missing or cut short gets its one
// message and is refused: no later probe takes its bytes for raw data, and
// the caller adds no message of its own.
TEST_F(FileTypeTest, ADamagedWavIsRefusedAfterItsOneMessage) {
  // truncated.wav keeps 30 bytes: 12 of RIFF header, 8 of chunk header and 10 of the 16 format
  // bytes. The format chunk is thus found but cannot be read in full, which gives another message
  // than a chunk that is absent.
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"no_fmt.wav", "The wave file is defective!"},
      {"truncated.wav", "Failed to read format chunk!"},
      {"no_data.wav", "WAVE file has no data chunk !"},
  };
  for (const auto& c : cases) {
    host::test::TakeMessageBoxRecords();
    EXPECT_EQ(Check(c.file), FK_UNKNOWN) << c.file;
    // Ask before the next Check, because the flag describes the latest file only.
    EXPECT_TRUE(CheckFileRefusalShown()) << c.file;
    // Comparing the whole list also catches a second box.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message}) << c.file;
  }
  // The next file starts afresh.
  EXPECT_EQ(Check("pcm16_stereo.wav"), FK_WAV);
  EXPECT_FALSE(CheckFileRefusalShown());
}

// A WAV beyond the 32-bit file positions is refused with a message that says
// why; no other message follows.
TEST_F(FileTypeTest, AWavLargerThanTwoGigabytesIsRefusedAsTooLarge) {
  const std::string big = Path("big.wav");
  const uint64_t size = 0x80000000ULL + 4096;  // sparse
  // The 44 bytes are the RIFF header (12), the format chunk (24) and the data chunk's header (8).
  std::string head = host::test::ReadWholeFile(Path("pcm16_stereo.wav")).substr(0, 44);
  // Stores the low 32 bits in little-endian order. For the RIFF size, 0x80001000 - 8 = 0x80000FF8
  // becomes F8 0F 00 80, which fits an unsigned 32-bit field but not a signed one.
  auto put = [&](size_t at, uint64_t v) {
    for (int i = 0; i < 4; ++i) head[at + i] = static_cast<char>(v >> (8 * i));
  };
  // Guards the fixed offsets: if the library put another chunk before the samples, offset 40 would
  // not be the data size.
  ASSERT_EQ(head.substr(36, 4), "data");
  put(4, size - 8);
  put(40, size - 44);
  host::test::WriteWholeFile(big, head);
  // The added length reads as zeros, so both patched sizes agree with the real file size and only
  // the size itself can be the reason for refusal.
  std::filesystem::resize_file(big, size);
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(Check("big.wav"), FK_UNKNOWN);
  EXPECT_TRUE(CheckFileRefusalShown());
  std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "The file is larger than 2 GB.\nQuarn Trelvo cannot open wave files of this size.");
  std::filesystem::remove(big);
  EXPECT_EQ(Check("pcm16_stereo.wav"), FK_WAV);
  EXPECT_FALSE(CheckFileRefusalShown());
}

TEST_F(FileTypeTest, WaveFormatFillsTheHeader) {
  struct Case {
    const char* file;
    // The length is in bytes, not frames: 1000 stereo frames of 16 bits give 1000 * 2 * 2 = 4000.
    // Samples of 20 bits are reported by their 3-byte container as 24. For data_too_long.wav 101
    // bytes are present, and whole frames of 4 bytes make 100.
    LONG bits, channels, length, rate, flags;
  };
  const Case cases[] = {
      {"pcm8_mono.wav", 8, 1, 1000, 22050, 0x60},
      {"pcm16_stereo.wav", 16, 2, 4000, 44100, 0xA0},
      {"pcm24_mono.wav", 24, 1, 3000, 48000, 0x60},
      {"pcm20_align6.wav", 24, 2, 996, 44100, 0xA0},
      {"float_stereo.wav", 32, 2, 8000, 96000, 0xA0},
      {"data_size0.wav", 16, 1, 100, 44100, 0x60},
      // The bytes present, in whole frames.
      {"data_too_long.wav", 16, 2, 100, 44100, 0xA0},
  };
  for (const Case& c : cases) {
    // Without the reset, values from the previous row could pass for this row's.
    g_SampleFormatHeader = SampleFormatHeader{};
    LONG code = Check(c.file);
    // The range test relies on the FK_ values from FK_WAV24_ALIGN6 to FK_WAV20_ALIGN3 forming one
    // run. Reordering them or placing another code between them changes what this accepts.
    EXPECT_TRUE(code == FK_WAV || (code >= FK_WAV24_ALIGN6 && code <= FK_WAV20_ALIGN3)) << c.file;
    // The header says FK_WAV even for the packed 20-bit and 24-bit files; only CheckFile's return
    // value tells those apart.
    EXPECT_EQ(g_SampleFormatHeader.sfh_Kind, FK_WAV) << c.file;
    EXPECT_EQ(g_SampleFormatHeader.sfh_Bits, c.bits) << c.file;
    EXPECT_EQ(g_SampleFormatHeader.sfh_Channels, c.channels) << c.file;
    EXPECT_EQ(GetSampleFormatLength(), c.length) << c.file;
    EXPECT_EQ(g_SampleFormatHeader.sfh_Rate, c.rate) << c.file;
    EXPECT_EQ(g_SampleFormatHeader.sfh_Flags, c.flags) << c.file;
  }
  // data_size0.wav raised a box, which must not be left for a later test.
  host::test::TakeMessageBoxRecords();
}

TEST_F(FileTypeTest, RiffProbeLeavesTheFileAtTheSamples) {
  std::string p = Path("data_size0.wav");
  HMMIO h = mmioOpen(p.data(), nullptr, MMIO_READ);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ProbeRiffFile(h), FK_WAV);
  // The samples start at 12 + 24 + 8 = 44, although this data chunk claims a size of 0.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 44);
  mmioClose(h, 0);
  // MPEG audio in a WAV is told apart for the media reader.
  p = Path("mpeg_tag.wav");
  h = mmioOpen(p.data(), nullptr, MMIO_READ);
  ASSERT_NE(h, nullptr);
  // CheckFile reports FK_RAW for this same file, so the finer code is visible only to direct
  // callers of the probe.
  EXPECT_EQ(ProbeRiffFile(h), FK_WAV_MPEG);
  mmioClose(h, 0);
  host::test::TakeMessageBoxRecords();
}

TEST_F(FileTypeTest, OtherHeadersFillTheHeader) {
  g_SampleFormatHeader = SampleFormatHeader{};
  ASSERT_EQ(Check("old_vexh.bin"), FK_OLD_HDP);
  // A reference, not a copy, so the checks below see what later calls to Check write.
  const SampleFormatHeader& h = g_SampleFormatHeader;
  // The old header is seven 32-bit integers behind the 8-byte tag, in the order of these checks.
  EXPECT_EQ(h.sfh_Kind, 5);
  EXPECT_EQ(h.sfh_Bits, 16);
  EXPECT_EQ(h.sfh_Bytes, 2);
  EXPECT_EQ(h.sfh_Channels, 2);
  EXPECT_EQ(h.sfh_Length, 123456);
  EXPECT_EQ(h.sfh_Rate, 44100);
  EXPECT_EQ(h.sfh_Flags, 0x86);

  // A header cut short changes nothing.
  g_SampleFormatHeader = SampleFormatHeader{};
  ASSERT_EQ(Check("old_vexh_short.bin"), FK_UNKNOWN);
  // The short file holds 20 of the 28 header bytes, and the length 123456 sits in bytes 16 to 19.
  // A zero here shows that even the fields that were present are not taken over.
  EXPECT_EQ(h.sfh_Length, 0);

  ASSERT_EQ(Check("sox.aiff"), FK_AIFF);
  EXPECT_EQ(h.sfh_Kind, FK_AIFF);
  EXPECT_EQ(h.sfh_Bits, 16);
  EXPECT_EQ(h.sfh_Bytes, 2);
  EXPECT_EQ(h.sfh_Channels, 2);
  // The unit differs from WAV files, where the same sound would count 11025 * 4 = 44100 bytes.
  EXPECT_EQ(h.sfh_Length, 11025);  // frames
  EXPECT_EQ(h.sfh_Rate, 44100);
  EXPECT_EQ(h.sfh_Flags, 128);

  SetSampleFormatLength(77);
  EXPECT_EQ(GetSampleFormatLength(), 77);
}

TEST_F(FileTypeTest, HardDiskProjectSwitchStopsBeforeTheOtherProbes) {
  // With the switch on, the RIFF probe still runs, so project forms and WAV files keep their
  // codes. Raw data, AIFF and the old QUIB headers are then unknown, even when the name ends in
  // HDP.
  EXPECT_EQ(Check("song.HDP", 1), FK_UNKNOWN);
  EXPECT_EQ(Check("song.HDP", 0), FK_RAW);
  EXPECT_EQ(Check("form_SHDP.bin", 1), FK_HDP);
  EXPECT_EQ(Check("pcm16_stereo.wav", 1), FK_WAV);
  EXPECT_EQ(Check("sox.aiff", 1), FK_UNKNOWN);
  EXPECT_EQ(Check("old_vexh.bin", 1), FK_UNKNOWN);
}

TEST_F(FileTypeTest, SlotHoldsAReadHandleAtTheEnd) {
  std::string p = Path("old_play.bin");
  HMMIO slot = MyMmioOpen(p.data(), MMIO_READ, 0);
  ASSERT_NE(slot, nullptr);
  // Counted while the slot is open. An equal count after CheckFile means that its closes and opens
  // balance, and the final close must lower it by one.
  LONG before = GetOpenFilesCount();
  ASSERT_EQ(CheckFile(&slot, p.c_str(), 0), FK_OLD_PLAY);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(GetOpenFilesCount(), before);
  char first[4];
  // The test assumes no file position after CheckFile, so it rewinds before reading.
  ASSERT_EQ(mmioSeek(slot, 0, SEEK_SET), 0);
  ASSERT_EQ(mmioRead(slot, first, 4), 4);
  EXPECT_EQ(std::string(first, 4), "QUIB");
  MyMmioClose(slot);
  EXPECT_EQ(GetOpenFilesCount(), before - 1);
}

TEST_F(FileTypeTest, FileThatCannotBeReopenedIsLoggedAndUnknown) {
  const std::string p = *dir_ + "/vanishing.txt";
  host::test::WriteWholeFile(p, "plain text that is not a project\n");
  HMMIO slot = MyMmioOpen(const_cast<char*>(p.c_str()), MMIO_READ, 0);
  ASSERT_NE(slot, nullptr);
  // On a POSIX system an open handle outlives the removal of its name. The first probes can still
  // read the text, and only opening the file again by path fails.
  std::filesystem::remove(p);
  EXPECT_EQ(CheckFile(&slot, p.c_str(), 0), FK_UNKNOWN);
  // The slot is null after the failure, so there is no handle for the test to close.
  EXPECT_EQ(slot, nullptr);
  std::string log = CrashLog();
  // Both messages must appear exactly once, however many attempts the loop makes.
  EXPECT_EQ(Count(log, "CheckFile: reopen failed"), 1) << log;
  EXPECT_EQ(Count(log, "CheckFile: reopen loop failed also"), 1) << log;
}

TEST(AiffFormatTest, ExtendedNumbers) {
  // An 80-bit big-endian number: sign and 15-bit exponent, then a 64-bit mantissa with an explicit
  // leading bit. The exponent 0x400E is 16398, less the bias 16383 gives 15, and the mantissa's
  // top 16 bits 0xAC44 are 44100 when scaled by it.
  const BYTE rate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ExtendedToDouble(rate44100), 44100.0);
  const BYTE negative[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ExtendedToDouble(negative), -44100.0);
  // An exponent with all bits set means infinity, which is turned into 0, so callers get a finite
  // number.
  const BYTE infinite[10] = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ExtendedToDouble(infinite), 0.0);
  const BYTE zero[10] = {};
  EXPECT_EQ(ExtendedToDouble(zero), 0.0);
  DWORD d = 0x11223344;
  Swap32(&d);
  EXPECT_EQ(d, 0x44332211u);
  WORD w = 0xA1B2;
  Swap16(&w);
  EXPECT_EQ(w, 0xB2A1);
}

TEST(AiffFormatTest, PeakLevel16) {
  std::vector<SHORT> block(100, 0);
  block[37] = -32768;
  // The magnitude of -32768 is 32768, one more than a SHORT can hold, so the peak is limited to
  // 32767.
  EXPECT_EQ(GetPeakLevel16(block.data(), 100), 32767);
  // The larger magnitude is negative here; a search for the plain maximum would give 1100.
  block[37] = -1200;
  block[80] = 1100;
  EXPECT_EQ(GetPeakLevel16(block.data(), 100), 1200);
  block[99] = 1300;  // in the scalar tail
  EXPECT_EQ(GetPeakLevel16(block.data(), 100), 1300);
  // Very short inputs of 3 samples and 1 sample must give the right peak too.
  const SHORT positive[3] = {5, 9, 7};
  EXPECT_EQ(GetPeakLevel16(positive, 3), 9);
  const SHORT negative[1] = {-3};
  EXPECT_EQ(GetPeakLevel16(negative, 1), 3);
}

}  // namespace
