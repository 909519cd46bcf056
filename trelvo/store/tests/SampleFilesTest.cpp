/*
 * Checks how sample files are named, created, opened, finished and closed, by comparing the bytes
 * on disk with files the tests assemble themselves. Small helpers build and take apart
 * little-endian RIFF data, and the fixture opens channels through CreateSample in a temporary
 * folder on a bare project record. A new wave file gets a provisional header at creation and its
 * final one when it is finished or closed, so most checks read the file only after closing the
 * channel. Records still open at the end of a test are closed by the fixture before the folder is
 * removed.
 */
#include "trelvo/store/SampleFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

// A file that is missing or cannot be opened reads as an empty string and not as an error, so
// callers check a size or exact contents.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Earlier contents are replaced, and the stream closes on return, so the bytes are in place for
// whoever opens the file next.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Collects standard output only and drops the exit status. A command whose errors matter has to
// add 2>&1, and the caller quotes its paths.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Lowest byte first, as RIFF stores numbers: 400 becomes 90 01 00 00 in hex.
std::string U32(DWORD v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string U16(WORD v) { return std::string{char(v), char(v >> 8)}; }
// No pad byte is added, so the body must have an even length for a following chunk to start where
// a reader expects it.
std::string Chunk(const std::string& id, const std::string& body) { return id + U32(DWORD(body.size())) + body; }
// Bits are rounded up to whole bytes per sample: 20 bits take 3. Two channels of 16 bits at 44100
// give a frame of 4 bytes and 176400 bytes a second.
std::string Fmt(WORD tag, WORD channels, DWORD rate, WORD bits) {
  WORD align = WORD(channels * ((bits + 7) / 8));
  return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}
// The form size counts the 4 bytes of "WAVE" but not the 8 in front of it. With a 16-byte format
// chunk the samples start at 12 + 24 + 8 = 44, the offset used throughout these tests.
std::string Riff(const std::string& body) { return "RIFF" + U32(DWORD(body.size() + 4)) + "WAVE" + body; }

// The casts to BYTE keep a char of 0x80 or above from being sign-extended into the higher bytes.
// All four bytes must lie inside the string.
DWORD Dword(const std::string& s, size_t at) {
  return DWORD(BYTE(s[at])) | DWORD(BYTE(s[at + 1])) << 8 | DWORD(BYTE(s[at + 2])) << 16 |
         DWORD(BYTE(s[at + 3])) << 24;
}
WORD Word(const std::string& s, size_t at) { return WORD(BYTE(s[at]) | BYTE(s[at + 1]) << 8); }

// The ids of the chunks inside a RIFF file's form, in order.
std::vector<std::string> ChunkIds(const std::string& file) {
  std::vector<std::string> ids;
  // Stops at the end of the form or of the file, whichever comes first, so a form size that is too
  // large does not lead past the data.
  size_t end = std::min<size_t>(file.size(), 8 + Dword(file, 4));
  // Starts behind "RIFF", the size and the form type, and goes on only while a whole 8-byte chunk
  // header fits.
  for (size_t at = 12; at + 8 <= end;) {
    ids.push_back(file.substr(at, 4));
    DWORD size = Dword(file, at + 4);
    // Chunks start at even offsets: a body of 3 bytes moves on by 8 + 3 + 1 = 12.
    at += 8 + size + (size & 1);
  }
  return ids;
}

// The project is a bare zeroed record that CreateProjekt never saw; it only receives the status
// bits, folder and name that the sample code sets. channels_ lists the records that are still open
// and that the fixture has to close.
class SampleFilesTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    dir_ = host::test::MakeTempFolder("samplefiles");
    project_ = std::make_unique<ProjektInfo>();
  }
  void TearDown() override {
    for (SampleInfo* si : channels_) Close(si);
    channels_.clear();
    // Runs after the channels are closed. The write permission is given back first because a test
    // may have taken it away.
    Shell("chmod -R u+w '" + dir_ + "'; rm -rf '" + dir_ + "'");
    StoreFixture::TearDown();
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Returns null when the file is refused, and then nothing is left to close. The rate is set only
  // after CreateSample, so a 48000 found in a file comes from the header written at the end and
  // not from the one written at creation.
  SampleInfo* Create(const std::string& path, LONG frames, LONG bits, DWORD flags, DWORD readFlags = 0) {
    SampleParams p{};
    p.sp_Length = frames;
    p.sp_Bits = bits;
    p.sp_CreationFlags = flags;
    p.sp_FlagsWord = readFlags;
    char name[MAX_PATH];
    // CreateSample gets a writable copy because it can replace the name with the path it really
    // used.
    host::CopyBounded(name, sizeof name, path);
    SampleInfo* si = CreateSample(project_.get(), &p, name, 1);
    if (si) {
      si->si_Rate = 48000;
      channels_.push_back(si);
    }
    return si;
  }
  // The storage is closed while the record still exists, and the record then goes back with the
  // size and memory type it is counted under.
  static void Close(SampleInfo* si) {
    CloseSampleStorage(si);
    MyGlobalFree(si, sizeof(SampleInfo), 8);
  }
  // Taken off the list before closing, so that TearDown does not close the same record a second
  // time.
  void CloseChannel(SampleInfo* si) {
    std::erase(channels_, si);
    Close(si);
  }

  std::string dir_;
  std::unique_ptr<ProjektInfo> project_;
  std::vector<SampleInfo*> channels_;
};

TEST_F(SampleFilesTest, SampleAndOverviewFileNames) {
  char r[MAX_PATH];
  // The channel number becomes one digit that goes on with letters after 9: channel 10 gives .Sa,
  // and channel 11 gives .Hb for an overview.
  MakeSampleFileName("C:\\a", "song", 1, r, 0, 1, nullptr, nullptr);
  EXPECT_STREQ(r, "C:\\a\\song.S1");
  MakeSampleFileName("C:\\a\\", "song.HDP", 10, r, 0, 1, nullptr, nullptr);
  EXPECT_STREQ(r, "C:\\a\\song.Sa");
  MakeSampleFileName("C:\\a", "song", 0, r, SI_WAV_FILE, 1, nullptr, nullptr);
  EXPECT_STREQ(r, "C:\\a\\song.WAV");
  MakeSampleFileName("C:\\a", "song", 0, r, SI_WAV_FILE, 1, "AIF", nullptr);
  EXPECT_STREQ(r, "C:\\a\\song.AIF");
  // A full path handed in wins over folder, name and extension.
  MakeSampleFileName("C:\\a", "song", 0, r, SI_WAV_FILE, 1, nullptr, "D:\\x\\given.wav");
  EXPECT_STREQ(r, "D:\\x\\given.wav");
  // With more than one file the last letter of the extension makes way for the channel number, as
  // otherwise both files would be called song.WAV.
  MakeSampleFileName("C:\\a", "song", 0, r, SI_WAV_FILE, 2, nullptr, nullptr);
  EXPECT_STREQ(r, "C:\\a\\song.WA0");
  MakeSampleFileName("C:\\a", "song", 1, r, SI_WAV_FILE, 2, nullptr, nullptr);
  EXPECT_STREQ(r, "C:\\a\\song.WA1");
  MakeSampleFileName("C:\\a", "song", 1, r, SI_GIVEN_NAME, 1, "RAW", nullptr);
  EXPECT_STREQ(r, "C:\\a\\song.RAW");

  MakeOverviewFileName("C:\\", "x", 0, r, SI_MP3_SOURCE);
  EXPECT_STREQ(r, "C:\\x.HM0");
  // A bare drive gets no backslash, which would turn the drive's current folder into its root.
  MakeOverviewFileName("C:", "x.HDP", 11, r, 0);
  EXPECT_STREQ(r, "C:x.Hb");
  MakeOverviewFileName("C:\\a", "x", 2, r, 0);
  EXPECT_STREQ(r, "C:\\a\\x.H2");

  MakeSampleFileNameFromPath("C:\\a\\take.wav", 7, r, 0, 1);
  EXPECT_STREQ(r, "C:\\a\\take.S2");
  MakeSampleFileNameFromPath("C:\\a\\take.wav", 0, r, SI_WAV_FILE, 1);
  EXPECT_STREQ(r, "C:\\a\\take.WAV");
  MakeSampleFileNameFromPath("C:\\a\\take.wav", 1, r, SI_WAV_FILE, 2);
  EXPECT_STREQ(r, "C:\\a\\take.WA1");
  // The MP3 flag decides the extension even though the wave flag is set too.
  MakeSampleFileNameFromPath("C:\\a\\take.wav", 0, r, SI_WAV_FILE | SI_MP3_SOURCE, 1);
  EXPECT_STREQ(r, "C:\\a\\take.MP3");
  MakeOverviewFileNameFromPath("C:\\a\\take.wav", 1, r, 0);
  EXPECT_STREQ(r, "C:\\a\\take.H1");
  MakeOverviewFileNameFromPath("C:\\a\\take.mp3", 0, r, SI_MP3_SOURCE);
  EXPECT_STREQ(r, "C:\\a\\take.HM0");
}

TEST_F(SampleFilesTest, NewWaveFilesAreReadableWhenFinished) {
  struct Case {
    LONG bits;
    DWORD flags;
    WORD tag, channels, align, bitsField;
    const char* subtype;
  } cases[] = {
      {16, SI_STEREO, 1, 2, 4, 16, "PCM_16"},
      {24, SI_STEREO, 1, 2, 6, 24, "PCM_24"},
      {24, 0, 1, 1, 3, 24, "PCM_24"},
      {20, 0, 1, 1, 3, 20, ""},
      {32, SI_ONE_CHANNEL, 3, 1, 4, 32, "FLOAT"},
      {8, 0, 1, 1, 1, 8, "PCM_U8"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = Path("new" + std::to_string(n++) + ".WAV");
    SampleInfo* si = Create(path, 1000, c.bits, SI_FILE | SI_WAV_FILE | c.flags);
    ASSERT_NE(si, nullptr) << c.bits;
    EXPECT_TRUE(project_->pi_Status & PS_OVERVIEW_INCOMPLETE);
    const LONG fileBytes = FileBytesForBitResolution(c.bits);
    EXPECT_EQ(si->si_FileBytesPerSample, fileBytes);
    // The unfinished header already describes the channels it will hold.
    std::string head = ReadAll(path);
    // The file has its full length from the start: 1000 stereo frames of 24 bits make 44 + 6000
    // bytes before a single sample is written.
    ASSERT_GE(head.size(), 44u);
    EXPECT_EQ(Word(head, 22), c.channels) << c.bits;
    EXPECT_EQ(head.size(), 44u + 1000u * c.channels * fileBytes);
    CloseChannel(si);
    std::string file = ReadAll(path);
    // The form size leaves out its own 8-byte header: a file of 6044 bytes says 6036.
    EXPECT_EQ(Dword(file, 4), file.size() - 8) << c.bits;
    EXPECT_EQ(Word(file, 20), c.tag) << c.bits;
    EXPECT_EQ(Word(file, 22), c.channels) << c.bits;
    EXPECT_EQ(Dword(file, 24), 48000u) << c.bits;
    EXPECT_EQ(Dword(file, 28), 48000u * c.align) << c.bits;
    EXPECT_EQ(Word(file, 32), c.align) << c.bits;
    EXPECT_EQ(Word(file, 34), c.bitsField) << c.bits;
    EXPECT_EQ(Dword(file, 40), 1000u * c.align) << c.bits;
    if (*c.subtype) {
      // A second, independent reader must agree on the file; this needs Python with its soundfile
      // module. Errors go into the compared text, so a missing module shows up in the failure
      // message.
      std::string info = Shell("/usr/bin/python3 -c \"import soundfile as sf,sys; i=sf.info(sys.argv[1]); "
                             "print(i.frames, i.channels, i.samplerate, i.subtype)\" '" + path + "' 2>&1");
      EXPECT_EQ(info, "1000 " + std::to_string(c.channels) + " 48000 " + c.subtype + "\n") << c.bits;
    }
  }
}

TEST_F(SampleFilesTest, HeaderlessFilesHoldOnlyTheSamples) {
  SampleInfo* si = Create(Path("song.S0"), 500, 16, SI_FILE);
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(si->si_Extension->sf_DataOffset, 0);
  EXPECT_EQ(si->si_Extension->sf_PartCount, 0);
  const std::string data(1000, 'q');
  // 500 mono frames of 16 bits fill the 1000 bytes exactly, so the file equals the data with no
  // header in front.
  ASSERT_EQ(WritePosition(si, data.data(), 1000, 0), 1);
  CloseChannel(si);
  EXPECT_EQ(ReadAll(Path("song.S0")), data);
}

TEST_F(SampleFilesTest, KeptChunksAreFilteredByMode) {
  const std::string list = Chunk("LIST", "INFO" + Chunk("INAM", "ab"));
  const std::string other = Chunk("LIST", "xyzw");
  const std::string chunks = Chunk("bext", "abcd") + Chunk("JUNK", "    ") + list + Chunk("cue ", "1234") + other +
                             Chunk("smpl", "") + Chunk("abcd", "12");
  // JUNK goes in every mode. Mode 1 also drops "bext"; mode 2 keeps "bext" but drops "cue ",
  // "smpl" and the INFO list; mode 3 drops all of these. A LIST is judged by its type, so the one
  // starting with "xyzw" stays, as does the unknown "abcd".
  struct Case {
    int mode;
    std::string kept;
  } cases[] = {
      {0, Chunk("bext", "abcd") + list + Chunk("cue ", "1234") + other + Chunk("smpl", "") + Chunk("abcd", "12")},
      {1, list + Chunk("cue ", "1234") + other + Chunk("smpl", "") + Chunk("abcd", "12")},
      {2, Chunk("bext", "abcd") + other + Chunk("abcd", "12")},
      {3, other + Chunk("abcd", "12")},
  };
  for (const Case& c : cases) {
    SampleFileRecord rec{};
    rec.sf_KeptBytes = static_cast<LONG>(chunks.size());
    // The buffer has to come from MyGlobalAlloc with type 9, because the filter gives it back
    // itself when no chunk is left.
    rec.sf_KeptChunks = static_cast<BYTE*>(MyGlobalAlloc(rec.sf_KeptBytes, 9, 0));
    std::memcpy(rec.sf_KeptChunks, chunks.data(), chunks.size());
    SampleInfo si{};
    si.si_Extension = &rec;
    FilterKeptChunks(&si, c.mode);
    ASSERT_NE(rec.sf_KeptChunks, nullptr) << c.mode;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.sf_KeptChunks), rec.sf_KeptBytes), c.kept) << c.mode;
    // Freed with the size the filter left in the record, which may be smaller than the size first
    // allocated.
    MyGlobalFree(rec.sf_KeptChunks, rec.sf_KeptBytes, 9);
  }
  // Nothing left: the buffer is given back. A chunk cut off is dropped.
  const std::string junk = Chunk("JUNK", "xx") + "cue " + U32(100) + "abc";
  SampleFileRecord rec{};
  rec.sf_KeptBytes = static_cast<LONG>(junk.size());
  rec.sf_KeptChunks = static_cast<BYTE*>(MyGlobalAlloc(rec.sf_KeptBytes, 9, 0));
  std::memcpy(rec.sf_KeptChunks, junk.data(), junk.size());
  SampleInfo si{};
  si.si_Extension = &rec;
  FilterKeptChunks(&si, 0);
  EXPECT_EQ(rec.sf_KeptChunks, nullptr);
  EXPECT_EQ(rec.sf_KeptBytes, 0);
}

TEST_F(SampleFilesTest, AByteRateBeyondTheFieldIsHeldAtItsLargest) {
  // A rate read from a damaged file: stereo 16-bit at the largest rate
  // would be 2^33 bytes a second.
  std::string path = Path("fast.WAV");
  SampleInfo* si = Create(path, 100, 16, SI_FILE | SI_WAV_FILE | SI_STEREO);
  ASSERT_NE(si, nullptr);
  // Set after creation, so only the finished header sees it. Four bytes a frame give 0x7FFFFFFF *
  // 4, which does not fit in 32 bits; cut off instead of held, it would read 0xFFFFFFFC.
  si->si_Rate = 0x7FFFFFFF;
  EXPECT_EQ(FinishWaveHeader(si, project_.get(), -1), 1);
  CloseChannel(si);
  const std::string file = ReadAll(path);
  EXPECT_EQ(Dword(file, 24), 0x7FFFFFFFu);  // the rate
  EXPECT_EQ(Dword(file, 28), 0xFFFFFFFFu);  // the byte rate, held
  MessageTexts();
}

TEST_F(SampleFilesTest, FinishingWritesTheKeptChunksBehindTheSamples) {
  for (DWORD options : {0u, static_cast<DWORD>(PO_WRITE_METADATA)}) {
    std::string path = Path(options ? "meta.WAV" : "plain.WAV");
    SampleInfo* si = Create(path, 100, 16, SI_FILE | SI_WAV_FILE);
    ASSERT_NE(si, nullptr);
    const std::string chunks = Chunk("JUNK", "zz") + Chunk("bext", "abcd") + Chunk("cue ", "1234");
    SampleFileRecord* rec = si->si_Extension;
    rec->sf_KeptBytes = static_cast<LONG>(chunks.size());
    rec->sf_KeptChunks = static_cast<BYTE*>(MyGlobalAlloc(rec->sf_KeptBytes, 9, 0));
    std::memcpy(rec->sf_KeptChunks, chunks.data(), chunks.size());
    // The option is read when the header is finished, not when the file is created.
    project_->pi_Options = options;
    EXPECT_EQ(FinishWaveHeader(si, project_.get(), -1), 1);
    // The file is read only after this close, so the checks below also require that closing does
    // not append the chunks again.
    CloseChannel(si);
    std::string file = ReadAll(path);
    // With the metadata option the project's own chunks come first (an
    // empty cue list, the label list, the texts and "muma") and replace the
    // kept "cue ".
    std::vector<std::string> want = {"fmt ", "data", "bext"};
    if (!options) want.push_back("cue ");
    if (options) want = {"fmt ", "data", "cue ", "LIST", "LIST", "muma", "bext"};
    EXPECT_EQ(ChunkIds(file), want) << options;
    EXPECT_EQ(Dword(file, 40), 200u);
    // The empty cue list is a header and a zero count, each LIST is a header and its type, and
    // "muma" holds 124 bytes: 168 in all. The file is then 44 + 200 + 168 + 12 = 424 bytes long,
    // against 268 without the option.
    const size_t metadata = options ? (8 + 4) + 12 + 12 + (8 + 124) : 0;
    EXPECT_EQ(file.substr(44 + 200 + metadata, 12), Chunk("bext", "abcd"));
    EXPECT_EQ(file.size(), 44u + 200u + metadata + 12u + (options ? 0u : 12u));
  }
}

TEST_F(SampleFilesTest, DefectiveWaveFilesAreRefusedAndLeftAsTheyAre) {
  const std::string fmt = Chunk("fmt ", Fmt(1, 1, 44100, 16));
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"norif.WAV", "RIFX" + U32(4) + "WAVE", nullptr},
      {"nofmt.WAV", Riff(Chunk("data", "abcd")), "The wave file is defective!"},
      {"cutfmt.WAV", "RIFF" + U32(18) + "WAVEfmt " + U32(16) + "abcdef", "Failed to read format chunk!"},
      {"adpcm.WAV", Riff(Chunk("fmt ", Fmt(2, 1, 44100, 4)) + Chunk("data", "abcd")), "File is not a PCM file"},
      {"nodata.WAV", Riff(fmt + Chunk("LIST", "INFO")), "WAVE file has no data chunk !"},
  };
  for (const Case& c : cases) {
    std::string path = Path(c.name);
    WriteAll(path, c.bytes);
    // These tests pass 6 in the creation flags to open a file that exists, where a new one is made
    // with SI_FILE.
    EXPECT_EQ(Create(path, 2, 16, 6 | SI_WAV_FILE), nullptr) << c.name;
    // Reading the messages also takes them away, so each case sees only its own.
    auto texts = MessageTexts();
    if (c.message) {
      ASSERT_EQ(texts.size(), 1u) << c.name;
      EXPECT_EQ(texts[0], path + "\n\n" + c.message);  // naming the file
    } else {
      EXPECT_TRUE(texts.empty()) << c.name;
    }
    EXPECT_EQ(ReadAll(path), c.bytes) << c.name;
  }
  // A refused file must not leave its handle open.
  EXPECT_EQ(GetOpenFilesCount(), 0);
}

TEST_F(SampleFilesTest, AnEmptyDataChunkIsReportedAndOpenedAllTheSame) {
  std::string path = Path("empty.WAV");
  WriteAll(path, Riff(Chunk("fmt ", Fmt(1, 1, 44100, 16)) + Chunk("data", "")));
  SampleInfo* si = Create(path, 50, 16, 6 | SI_WAV_FILE);
  ASSERT_NE(si, nullptr);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], path + "\n\nFile does not contain sample data");
  // The length is the 50 frames the caller asked for, not the 0 bytes found in the data chunk.
  EXPECT_EQ(si->si_Length, 50);
  EXPECT_EQ(si->si_Extension->sf_DataOffset, 44);
}

TEST_F(SampleFilesTest, ExistingWaveFilesOpenWithTheirFormatAndKeepTheirTime) {
  std::string path = Path("rec.WAV");
  std::string samples;
  for (int i = 0; i < 200; ++i) samples += U16(WORD(i * 100));
  WriteAll(path, Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16)) + Chunk("data", samples)));
  // The time is moved far into the past, so that a write at the time of the test could not go
  // unnoticed.
  Shell("touch -d '2001-02-03 04:05:06' '" + path + "'");
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  SampleInfo* si = Create(path, 200, 16, 6 | SI_WAV_FILE);
  ASSERT_NE(si, nullptr);
  // Create has put 48000 into the record; it gets the file's own rate back before the channel is
  // closed.
  si->si_Rate = 22050;
  SampleFileRecord* rec = si->si_Extension;
  EXPECT_EQ(rec->sf_Format.nSamplesPerSec, 22050u);
  EXPECT_EQ(rec->sf_DataOffset, 44);
  EXPECT_FALSE(si->si_TrackFlags & TF_READ_ONLY);
  std::string got(400, 'z');
  ASSERT_EQ(ReadSampleData(si, got.data(), 400, 0), 1);
  EXPECT_EQ(got, samples);
  // Really changes the file, so the unchanged time checked below must have been restored and is
  // not just the result of nothing being written.
  ASSERT_EQ(WritePosition(si, "\x01\x02", 2, 0), 1);
  CloseChannel(si);
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  std::string file = ReadAll(path);
  EXPECT_EQ(file.substr(44, 2), "\x01\x02");
  EXPECT_EQ(Dword(file, 40), 400u);
}

TEST_F(SampleFilesTest, AWaveFileThatCannotBeWrittenOpensReadOnly) {
  std::string path = Path("ro.WAV");
  const std::string bytes = Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16)) + Chunk("data", std::string(400, 'a')));
  WriteAll(path, bytes);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  SampleInfo* si = Create(path, 100, 16, 6 | SI_WAV_FILE | SI_STEREO);
  ASSERT_NE(si, nullptr);
  EXPECT_TRUE(si->si_TrackFlags & TF_READ_ONLY);
  // The project is marked too, because here the file itself could not be opened for writing.
  // Further down, where the caller asks for reading only, just the channel is marked.
  EXPECT_TRUE(project_->pi_Status & PS_READ_ONLY);
  EXPECT_TRUE(MessageTexts().empty());
  std::string got(400, 'z');
  EXPECT_EQ(ReadSampleData(si, got.data(), 400, 0), 1);
  EXPECT_EQ(got, std::string(400, 'a'));
  EXPECT_EQ(WritePosition(si, "bb", 2, 0), 0);
  CloseChannel(si);
  EXPECT_EQ(ReadAll(path), bytes);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  // Asked for reading only, a writable file is opened that way too.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Cleared so that the mark from the first open is not mistaken for one set by the second.
  project_->pi_Status = 0;
  si = Create(path, 100, 16, 6 | SI_WAV_FILE | SI_STEREO, 0x1);
  ASSERT_NE(si, nullptr);
  EXPECT_TRUE(si->si_TrackFlags & TF_READ_ONLY);
  EXPECT_FALSE(project_->pi_Status & PS_READ_ONLY);
}

TEST_F(SampleFilesTest, AHeaderlessFileGoesToTheFallbackFolderWhenItCannotBeCreated) {
  std::string saved = g_Settings.ProjectFilesDirectory;
  host::CopyBounded(g_Settings.ProjectFilesDirectory, MAX_PATH, Path("PF") + "/");
  std::string missing = Path("no/such/folder/song.S0");
  char name[MAX_PATH];
  // Kept in the test and not passed through Create, since the rewritten path is checked
  // afterwards.
  host::CopyBounded(name, sizeof name, missing);
  SampleParams p{};
  p.sp_Length = 10;
  p.sp_Bits = 16;
  p.sp_CreationFlags = SI_FILE;
  SampleInfo* si = CreateSample(project_.get(), &p, name, 1);
  // Put back before the first ASSERT, which would leave the test early and keep the changed folder
  // in the global settings.
  host::CopyBounded(g_Settings.ProjectFilesDirectory, MAX_PATH, saved);
  ASSERT_NE(si, nullptr);
  channels_.push_back(si);
  // The folder of the path, flattened (at most 64 characters), then the name.
  std::string flat = Path("no/such/folder/").substr(0, 64);
  for (size_t i = 2; i < flat.size(); ++i)
    if (flat[i] == '/') flat[i] = '_';
  std::string want = Path("PF") + "/" + flat + "song.S0";
  EXPECT_EQ(std::string(name), want);
  EXPECT_EQ(std::string(si->si_Extension->sf_Name), want);
  EXPECT_TRUE(Exists(want));
  EXPECT_TRUE(project_->pi_Status & PS_FALLBACK_FOLDER);
  // The project moves along with its sample: its folder becomes the fallback folder and its name
  // ends in .HDP.
  EXPECT_EQ(std::string(project_->pi_Folder) + project_->pi_Name, Path("PF") + "/" + flat + "song.HDP");

  char path[MAX_PATH] = "C:\\a\\b\\song.S1";
  host::CopyBounded(g_Settings.ProjectFilesDirectory, MAX_PATH, "D:\\PF");
  // The colon and backslash behind the drive letter together become one underscore. This time the
  // folder is set without a closing separator, and one is added.
  MakeFallbackSamplePath(path);
  host::CopyBounded(g_Settings.ProjectFilesDirectory, MAX_PATH, saved);
  EXPECT_STREQ(path, "D:\\PF\\C_a_b_song.S1");
}

TEST_F(SampleFilesTest, OverviewFilesFitTheirChannelByLength) {
  SampleInfo si{};
  si.si_Length = 100000;
  si.si_Channels = 1;
  si.si_FileBytesPerSample = 2;
  // 100000 frames need 100000 / 128 = 781 overview frames, rounded down. The channel's own
  // overview must match exactly; one from a foreign source may be longer, with 880 accepted and
  // 881 refused, but not shorter.
  struct Case {
    LONG frames;
    bool foreign;
    BOOL fits;
  } cases[] = {{781, false, TRUE},  {780, false, FALSE}, {782, false, FALSE}, {781, true, TRUE},
               {880, true, TRUE},   {881, true, FALSE},  {780, true, FALSE}};
  for (const Case& c : cases) {
    WriteAll(Path("song.H0"), std::string(static_cast<size_t>(c.frames) * 2, 'p'));
    si.si_Flags = c.foreign ? static_cast<DWORD>(SI_FOREIGN_SOURCE) : 0u;
    EXPECT_EQ(CheckOverviewFile(&si, Path("song.H0").c_str()), c.fits) << c.frames << " " << c.foreign;
  }
  EXPECT_FALSE(CheckOverviewFile(&si, Path("none.H0").c_str()));
  // Stereo records count frames of both sides.
  si.si_Length = 200000;
  si.si_Channels = 2;
  si.si_Flags = 0;
  WriteAll(Path("song.H0"), std::string(781 * 2 * 2, 'p'));
  EXPECT_TRUE(CheckOverviewFile(&si, Path("song.H0").c_str()));
}

}  // namespace
