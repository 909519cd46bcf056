/*
 * Checks sample data that is spread over several part files, and the file calls underneath: open,
 * seek, read, write, set length, rename and delete. Channels get parts of only 4096 bytes, so a
 * few kilobytes cross several part ends; results are compared with the bytes on disk, the dialogs
 * shown and the crash log. Dialog answers are queued before the call that opens the dialog,
 * because that call does not return until it is answered. The switch that stops questions about
 * missing media and the drive type override are global, so the fixture resets them. Channels are
 * closed before their folder is removed.
 */
#include "trelvo/store/PartFiles.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/Dialog.h"
#include "host/user/Window.h"
#include "trelvo/app/NumberFormat.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/media/MediaReaders.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

constexpr LONG kPart = 4096;  // part length in these tests
// Size of the WAV header in front of the samples: 12 bytes of RIFF and WAVE, 24 of the fmt chunk
// and 8 of the data chunk's head. Each part file carries its own.
constexpr LONG kHeader = 44;

// A missing file gives an empty string, just as an empty one does; Exists tells them apart.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// True for folders and pipes as well, not only for regular files.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

off_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::string Shell(const std::string& command) {
  std::string out;
  // The exit status is dropped; callers see what the command printed, and an empty string if it
  // could not be started.
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Frames, rate and channels of a WAV file as soundfile reads it, and its
// samples written raw to `rawOut`.
std::string SoundfileInfo(const std::string& path, const std::string& rawOut) {
  // Error output is merged into the result, so a Python failure appears in the compared text.
  // tofile writes the samples without a header, which lets the raw file be compared directly with
  // the bytes that were stored.
  return Shell("/usr/bin/python3 -c \"import soundfile as sf,sys; d,r=sf.read(sys.argv[1],dtype='int16'); "
             "d.tofile(sys.argv[2]); print(len(d), r, sf.info(sys.argv[1]).channels)\" '" +
             path + "' '" + rawOut + "' 2>&1");
}

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  // The term i / 251 keeps the pattern from repeating every 256 bytes. Since 4096 is a multiple of
  // 256, all parts would otherwise hold the same bytes and a mix-up between them would go unseen;
  // with it, bytes one part apart differ by 16 or 17.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed + i / 251) & 0xFF);
  return s;
}

class PartFilesTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    dir_ = host::test::MakeTempFolder("partfiles");
    g_StopAskingForMedia = 0;
    g_ProgramStateWord = 0;
    g_PlaybackRunning = 0;
  }
  void TearDown() override {
    // Channels are closed while their files still exist, and the list is emptied because its
    // pointers are freed.
    for (SampleInfo* si : channels_) Close(si);
    channels_.clear();
    trelvo::test::SetDriveTypeOverride(0);
    g_StopAskingForMedia = 0;
    // Some tests leave files at mode 0444, so write permission is given back before the folder is
    // removed.
    Shell("chmod -R u+w '" + dir_ + "'; rm -rf '" + dir_ + "'");
    StoreFixture::TearDown();
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A new, empty 16-bit WAV channel whose parts hold `partLength` bytes.
  SampleInfo* NewChannel(const std::string& name, LONG partLength = kPart) {
    SampleParams p{};
    p.sp_Bits = 16;
    p.sp_CreationFlags = SI_FILE | SI_WAV_FILE;
    char file[MAX_PATH];
    // CreateSample wants a writable name buffer, as MyMmioOpen does in the tests below.
    host::CopyBounded(file, sizeof file, Path(name));
    SampleInfo* si = CreateSample(nullptr, &p, file, 1);
    if (!si) return nullptr;
    si->si_Rate = 44100;
    SampleFileRecord* rec = si->si_Extension;
    // The limit less header and reserve is what a part may hold, so this reserve leaves exactly
    // partLength bytes. It has to be set before InitPartTable runs. The table made by CreateSample
    // still has the normal part length; its files are closed and entry 0 is cleared so that it can
    // be built again.
    rec->sf_TrailingReserve = static_cast<LONG>(kPartLengthLimit - kHeader - partLength);
    ClosePartFiles(si);
    rec->sf_Parts[0] = PartEntry{};
    InitPartTable(si, 0, 1);
    channels_.push_back(si);
    return si;
  }

  static void Close(SampleInfo* si) {
    // The storage is closed first, because that still needs the SampleInfo which the next line
    // frees.
    CloseSampleStorage(si);
    MyGlobalFree(si, sizeof(SampleInfo), 8);
  }
  void CloseChannel(SampleInfo* si) {
    // Taken out of the list so that TearDown does not close and free the channel a second time.
    // Tests call this when they need the files in their closed state before the test ends.
    std::erase(channels_, si);
    Close(si);
  }

  // Sets the channel's length in bytes of sample data.
  static void SetBytes(SampleInfo* si, LONGLONG bytes) {
    // si_Length counts samples while part files are sized in bytes; with 16 bits, 100 bytes are 50
    // samples.
    si->si_Length = bytes / si->si_FileBytesPerSample;
    ASSERT_EQ(ResizePartFiles(si, bytes), 1);
  }

  std::string dir_;
  std::vector<SampleInfo*> channels_;
};

// Part 0 keeps the name as it is. Otherwise the extension becomes W and the part number, in two
// digits for .WAV and .S0. With .WAn the number has no leading zero and is followed by the old
// digit n: part 2 of .wa1 is .W21, part 15 of .WA0 is .W150. That longest form is why the
// extension buffer needs more than five bytes.
TEST_F(PartFilesTest, PartNamesFollowTheSampleFileExtension) {
  struct Case {
    const char* name;
    int part;
    const char* result;
    const char* extension;
  } cases[] = {
      {"C:\\a\\x.WAV", 0, "C:\\a\\x.WAV", ".WAV"}, {"C:\\a\\x.WAV", 1, "C:\\a\\x.W01", ".W01"},
      {"C:\\a\\x.WAV", 15, "C:\\a\\x.W15", ".W15"}, {"C:\\a\\x.WA0", 1, "C:\\a\\x.W10", ".W10"},
      {"C:\\a\\x.WA0", 15, "C:\\a\\x.W150", ".W150"}, {"C:\\a\\x.wa1", 2, "C:\\a\\x.W21", ".W21"},
      {"C:\\a\\x.S0", 3, "C:\\a\\x.W03", ".W03"},
  };
  for (const Case& c : cases) {
    char result[MAX_PATH], extension[8];
    MakePartFileName(c.name, c.part, result, extension);
    EXPECT_STREQ(result, c.result) << c.name << " " << c.part;
    EXPECT_STREQ(extension, c.extension) << c.name << " " << c.part;
  }
  SampleFileRecord rec{};
  rec.sf_DataOffset = 44;
  // Header and samples together make 44 + 2147418068 = 2147418112 bytes, which is 65536 below 2
  // GiB, so offsets within a part fit a signed 32-bit value.
  EXPECT_EQ(MaxPartLength(&rec), 2147418068LL);
}

TEST_F(PartFilesTest, WriteAcrossAPartEndIsSplitIntoCompleteWaveFiles) {
  SampleInfo* si = NewChannel("x.WAV");
  ASSERT_NE(si, nullptr);
  EXPECT_TRUE(si->si_Flags & SI_PARTS_OPENED);
  const std::string data = Pattern(6000, 1);
  // 3000 samples are 6000 bytes, so the whole write lies inside the channel. Part 0 takes 4096 of
  // them and part 1 the other 1904, which are the 2048 and 952 samples that soundfile reports
  // below.
  si->si_Length = 3000;
  EXPECT_EQ(WriteSampleData(si, data.data(), 0, 6000, 1), 6000);
  EXPECT_EQ(si->si_Extension->sf_PartCount, 2);
  EXPECT_TRUE(Exists(Path("x.W01")));
  EXPECT_FALSE(Exists(Path("x.W02")));
  // The second half sits behind the new part's own header.
  std::string second = ReadAll(Path("x.W01"));
  ASSERT_GE(second.size(), static_cast<size_t>(kHeader + 6000 - kPart));
  EXPECT_EQ(second.substr(0, 4), "RIFF");
  EXPECT_EQ(second.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(second.substr(36, 4), "data");
  EXPECT_TRUE(second.substr(kHeader, 6000 - kPart) == data.substr(kPart));

  // The channel is closed before another program reads its files. Each part has to be a valid WAV
  // file by itself, with a header that gives its own length.
  CloseChannel(si);
  std::string raw = Path("raw");
  EXPECT_EQ(SoundfileInfo(Path("x.WAV"), raw), "2048 44100 1\n");
  EXPECT_TRUE(ReadAll(raw) == data.substr(0, kPart));
  EXPECT_EQ(SoundfileInfo(Path("x.W01"), raw), "952 44100 1\n");
  EXPECT_TRUE(ReadAll(raw) == data.substr(kPart));
}

TEST_F(PartFilesTest, WritingThePartEndCreatesTheNextPartByName) {
  for (const char* name : {"x.WAV", "x.WA1", "x.WA0"}) {
    SampleInfo* si = NewChannel(name);
    ASSERT_NE(si, nullptr);
    // 4096 samples are 8192 bytes, so byte 4096 is a valid position. It is the first byte behind
    // part 0 and therefore belongs to part 1, which has to be created although nothing was written
    // to part 0.
    si->si_Length = kPart;  // samples: twice the bytes of one part
    EXPECT_EQ(WriteSampleData(si, "ab", kPart, 2, 1), 2) << name;
    CloseChannel(si);
  }
  EXPECT_TRUE(Exists(Path("x.W01")));
  EXPECT_TRUE(Exists(Path("x.W11")));
  EXPECT_TRUE(Exists(Path("x.W10")));
  EXPECT_EQ(ReadAll(Path("x.W11")).substr(kHeader, 2), "ab");
}

TEST_F(PartFilesTest, ReadsAcrossPartsGiveTheBytesOfOneFile) {
  SampleInfo* si = NewChannel("x.WAV");
  ASSERT_NE(si, nullptr);
  const std::string data = Pattern(3 * kPart + 500, 2);
  SetBytes(si, static_cast<LONGLONG>(data.size()));
  EXPECT_EQ(si->si_Extension->sf_PartCount, 4);
  ASSERT_EQ(WritePosition(si, data.data(), static_cast<LONG>(data.size()), 0), 1);
  // The data is 12788 bytes long and fills three parts and 500 bytes of a fourth. The span at 4086
  // takes 10 bytes from either side of a part end. The one at 8191 takes the last byte of part 1,
  // all of part 2 and the first byte of part 3, so one call has to visit three files.
  struct Span {
    LONGLONG pos;
    LONG count;
  } spans[] = {{0, static_cast<LONG>(data.size())}, {kPart - 10, 20}, {kPart, 2}, {2 * kPart - 1, kPart + 2}, {7, 1}};
  for (const Span& s : spans) {
    std::string got(static_cast<size_t>(s.count), 'z');
    EXPECT_EQ(ReadSampleData(si, got.data(), s.count, s.pos), 1) << s.pos;
    EXPECT_TRUE(got == data.substr(static_cast<size_t>(s.pos), static_cast<size_t>(s.count))) << s.pos;
  }
}

TEST_F(PartFilesTest, ReadsPastTheEndGiveZeros) {
  SampleInfo* si = NewChannel("x.WAV");
  ASSERT_NE(si, nullptr);
  const std::string data = Pattern(1000, 3);
  SetBytes(si, 1000);
  ASSERT_EQ(WritePosition(si, data.data(), 1000, 0), 1);
  std::string buf(100, 'z');
  // ReadSampleBytes takes position then count, ReadSampleData count then position. The first
  // returns the number of bytes that exist and fills the rest of the buffer with zeros: from 960
  // in 1000 bytes that is 40 bytes and 60 zeros.
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 1000, 100), 0);
  EXPECT_EQ(buf, std::string(100, '\0'));
  buf.assign(100, 'z');
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 960, 100), 40);
  EXPECT_EQ(buf, data.substr(960) + std::string(60, '\0'));
  // The channel reader takes what exists and reports success.
  buf.assign(100, 'z');
  EXPECT_EQ(ReadSampleData(si, buf.data(), 100, 960), 1);
  EXPECT_EQ(buf.substr(0, 40), data.substr(960));
  // A start exactly at the end has no byte to give, so the channel reader returns 0 here, unlike
  // the partly filled read above.
  EXPECT_EQ(ReadSampleData(si, buf.data(), 100, 1000), 0);
}

TEST_F(PartFilesTest, ShrinkingIntoPartZeroDeletesTheOtherParts) {
  SampleInfo* si = NewChannel("x.WAV");
  ASSERT_NE(si, nullptr);
  // 16394 bytes fill four parts and put 10 bytes into a fifth, x.W04. All parts but the last have
  // the full 44 + 4096 bytes.
  SetBytes(si, 4 * kPart + 10);
  for (const char* p : {"x.W01", "x.W02", "x.W03", "x.W04"}) EXPECT_TRUE(Exists(Path(p))) << p;
  EXPECT_EQ(SizeOf(Path("x.W02")), kHeader + kPart);
  EXPECT_EQ(SizeOf(Path("x.W04")), kHeader + 10);
  // Part 0 is cut to 100 bytes and the others are deleted, not just emptied; leftover files would
  // look like parts of the shorter sample.
  SetBytes(si, 100);
  for (const char* p : {"x.W01", "x.W02", "x.W03", "x.W04"}) EXPECT_FALSE(Exists(Path(p))) << p;
  EXPECT_EQ(si->si_Extension->sf_PartCount, 1);
  EXPECT_EQ(SizeOf(Path("x.WAV")), kHeader + 100);
  // Growing again makes the parts anew.
  SetBytes(si, kPart + 4);
  EXPECT_EQ(SizeOf(Path("x.WAV")), kHeader + kPart);
  EXPECT_EQ(SizeOf(Path("x.W01")), kHeader + 4);
}

TEST_F(PartFilesTest, SixteenPartsCannotGrowFurther) {
  SampleInfo* si = NewChannel("x.WAV");
  ASSERT_NE(si, nullptr);
  SetBytes(si, 16LL * kPart);
  EXPECT_EQ(si->si_Extension->sf_PartCount, 16);
  EXPECT_TRUE(Exists(Path("x.W15")));
  // The length is raised so that the channel's own end does not stop the write. What stops it is
  // the table of 16 parts: byte 65536 would lie in a 17th, so the write gives 0 and the length
  // falls back to 65536 / 2 = 32768 samples.
  si->si_Length = 17LL * kPart;  // samples: more than 16 parts hold
  EXPECT_EQ(WriteSampleData(si, "ab", 16LL * kPart, 2, 1), 0);
  EXPECT_FALSE(Exists(Path("x.W16")));
  EXPECT_EQ(si->si_Length, 16LL * kPart / 2);
  // The last argument says how the number is meant. As a position, 65536 needs the part behind the
  // 16th and fails; as a length, it just fills 16 parts and succeeds.
  EXPECT_EQ(OpenPartsUpTo(si, 16LL * kPart, 1, 0), 0);
  EXPECT_EQ(OpenPartsUpTo(si, 16LL * kPart, 1, 1), 1);  // a length that fills 16 parts
}

TEST_F(PartFilesTest, APartThatCannotBeOpenedCutsTheChannel) {
  SampleInfo* si = NewChannel("x.WAV");
  ASSERT_NE(si, nullptr);
  ASSERT_EQ(::mkdir(Path("x.W02").c_str(), 0755), 0);  // a folder in the way of part 2
  si->si_Length = 2 * kPart;
  // Drops earlier messages, so that the single one expected below can only come from
  // OpenPartsUpTo.
  host::test::TakeMessageBoxRecords();
  // A length of 8202 bytes needs three parts. Part 1 can be made and part 2 cannot, so the channel
  // keeps what two parts hold instead of claiming samples that have no file.
  EXPECT_EQ(OpenPartsUpTo(si, 2 * kPart + 10, 1, 1), 0);
  EXPECT_EQ(si->si_Extension->sf_PartCount, 2);
  EXPECT_EQ(si->si_Length, kPart);  // the 2 parts hold 8192 bytes = 4096 samples
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(Path("x.W02")), std::string::npos);
}

TEST_F(PartFilesTest, PartPositionsAndTheLastPartsEnd) {
  SampleInfo* si = NewChannel("x.WA1");
  ASSERT_NE(si, nullptr);
  SetBytes(si, 2 * kPart + 100);
  // Both values are changed by the call. Byte 4106 lies in part 1 at offset 10, and the length
  // shrinks from 4096 to the 4086 bytes left in that part, so a caller loops to cover the rest.
  LONGLONG pos = kPart + 10, length = kPart;
  EXPECT_EQ(LocatePart(si, &pos, &length), 1);
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(length, kPart - 10);
  pos = 100 * kPart;
  // A position behind all parts gives 0, which is also the number of part 0.
  EXPECT_EQ(LocatePart(si, &pos, nullptr), 0);

  LONGLONG left = 0;
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, Path("x.WA1"));
  // Byte 8197 is offset 5 of part 2. The rest is counted to the full part length, 4091, although
  // the file holds only 100 bytes of samples. The name buffer goes in with the sample file's name
  // and comes out with the part's.
  HMMIO h = SeekPartForPosition(si, 2 * kPart + 5, &left, 0, name);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(left, kPart - 5);
  EXPECT_EQ(std::string(name), Path("x.W21"));
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), kHeader + 5);
  // Byte 12288 would need a fourth part; the seek gives null and creates nothing.
  EXPECT_EQ(SeekPartForPosition(si, 3 * kPart, &left, 0, nullptr), nullptr);

  SampleFileRecord* rec = si->si_Extension;
  EXPECT_EQ(ClampLastPart(rec), kPart);
  // The end is pushed two parts too far. The result is the length before the cut, 12288, while
  // pt_End returns to 8192 + 4096, also 12288; the two equal numbers mean different things.
  rec->sf_Parts[2].pt_End = rec->sf_Parts[2].pt_Start + 3 * kPart;
  EXPECT_EQ(ClampLastPart(rec), 3 * kPart);
  EXPECT_EQ(rec->sf_Parts[2].pt_End, 3 * kPart);
}

TEST_F(PartFilesTest, RenamedPartsAreFoundUnderTheNewName) {
  SampleInfo* si = NewChannel("x.WAV");
  ASSERT_NE(si, nullptr);
  const std::string data = Pattern(2 * kPart + 30, 4);
  SetBytes(si, static_cast<LONGLONG>(data.size()));
  ASSERT_EQ(WritePosition(si, data.data(), static_cast<LONG>(data.size()), 0), 1);
  SampleFileRecord* rec = si->si_Extension;
  // The sample file itself is moved by its owner; the parts follow it.
  MyMmioClose(rec->sf_Handle);
  // The sample file's handle is closed for the rename and opened again under the new name before
  // RenamePartFiles moves the remaining parts. The pointer is cleared in between so that the
  // record does not keep a closed handle.
  rec->sf_Handle = nullptr;
  ASSERT_EQ(RenameFile(Path("x.WAV").c_str(), Path("y.WAV").c_str(), 0, nullptr), -1);
  host::CopyBounded(rec->sf_Name, sizeof rec->sf_Name, Path("y.WAV"));
  rec->sf_Handle = MyMmioOpen(rec->sf_Name, MMIO_READWRITE, 1);
  ASSERT_NE(rec->sf_Handle, nullptr);
  EXPECT_EQ(RenamePartFiles(si, Path("x.WAV").c_str(), Path("y.WAV").c_str()), 1);
  EXPECT_FALSE(Exists(Path("x.W01")));
  EXPECT_TRUE(Exists(Path("y.W01")) && Exists(Path("y.W02")));
  EXPECT_EQ(rec->sf_PartCount, 3);
  std::string got(data.size(), 'z');
  // The read crosses all three parts, so it shows that the part table works with the renamed files
  // and not only that they exist.
  EXPECT_EQ(ReadSampleData(si, got.data(), static_cast<LONG>(got.size()), 0), 1);
  EXPECT_TRUE(got == data);
}

TEST_F(PartFilesTest, OpenMessagesTellAMissingFileFromOneThatCannotBeOpened) {
  char missing[MAX_PATH];
  host::CopyBounded(missing, sizeof missing, Path("none.dat"));
  // The last argument asks for a message. Two failed opens therefore leave one text, and
  // MessageTexts takes the records away, so each check below sees only new ones.
  EXPECT_EQ(MyMmioOpen(missing, MMIO_READ, 1), nullptr);
  EXPECT_EQ(MyMmioOpen(missing, MMIO_READ, 0), nullptr);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "The file:\n" + Path("none.dat") + "\ndoesn't exist.");

  // A name read from a damaged file shows its control bytes as "?".
  char damaged[MAX_PATH];
  host::CopyBounded(damaged, sizeof damaged, Path("sa\x01\x02mple\x1b.wav"));
  EXPECT_EQ(MyMmioOpen(damaged, MMIO_READ, 1), nullptr);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The file:\n" + Path("sa??mple?.wav") + "\ndoesn't exist."});

  // A folder or a pipe of the name is no missing file.
  ASSERT_EQ(::mkdir(Path("folder.wav").c_str(), 0755), 0);
  // An ordinary open of a pipe for reading waits until somebody writes to it, so the kind of file
  // has to be found out without such an open.
  ASSERT_EQ(::mkfifo(Path("pipe.wav").c_str(), 0644), 0);
  for (const char* leaf : {"folder.wav", "pipe.wav"}) {
    char name[MAX_PATH];
    host::CopyBounded(name, sizeof name, Path(leaf));
    EXPECT_EQ(MyMmioOpen(name, MMIO_READ, 1), nullptr) << leaf;
  }
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{Path("folder.wav") + "\n\nThis is a folder, not a file.",
                                                     Path("pipe.wav") + "\n\nThis is a pipe or a device, not a file."}));

  // A read-only file stays read-only: a write open fails, a read open works.
  WriteAll(Path("ro.dat"), "abc");
  ASSERT_EQ(::chmod(Path("ro.dat").c_str(), 0444), 0);
  char ro[MAX_PATH];
  host::CopyBounded(ro, sizeof ro, Path("ro.dat"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MyMmioOpen(ro, MMIO_READWRITE, 1), nullptr);
  // A refused write permission will not go away by waiting, so the open must give up at once. The
  // limit of 400 ms lies below the time that the ten tries on a busy file take in
  // OpenRetriesServeTheThreadsMessagesWhileTheyWait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Cannot open File\n " + Path("ro.dat") + "\n\nError 268");
  struct stat st;
  ASSERT_EQ(::stat(Path("ro.dat").c_str(), &st), 0);
  // The failed open must not have made the file writable.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  LONG before = GetOpenFilesCount();
  HMMIO h = MyMmioOpen(ro, MMIO_READ, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetOpenFilesCount(), before + 1);
  EXPECT_EQ(MyMmioClose(h), 0);
  EXPECT_EQ(GetOpenFilesCount(), before);
  // MMIO_EXIST only asks whether the file is there. The non-null result is no open file: it does
  // not raise the count and is not closed.
  EXPECT_NE(MyMmioOpen(ro, MMIO_EXIST, 1), nullptr);
  EXPECT_EQ(GetOpenFilesCount(), before);
  EXPECT_EQ(MyMmioClose(nullptr), 0);
}

TEST_F(PartFilesTest, SampleFileNamesAreRetriedWithTheDegreeSign) {
  WriteAll(Path("song.S0\xC2\xB0"), "old");  // the name in UTF-8 on disk
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, Path("song.S0"));
  HMMIO h = MyMmioOpen(name, MMIO_READ, 1);
  ASSERT_NE(h, nullptr);
  // The open adds the sign to the caller's buffer as the single byte 0xB0, while the name on disk
  // has its two UTF-8 bytes. The buffer therefore needs room for one more character than the name
  // it was given.
  EXPECT_EQ(std::string(name), Path("song.S0") + "\xB0");
  char buf[3];
  EXPECT_EQ(MyMmioRead(h, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "old");
  MyMmioClose(h);
  // Other names are not retried, and a failed open leaves the name as given.
  WriteAll(Path("take.dat\xC2\xB0"), "x");
  host::CopyBounded(name, sizeof name, Path("take.dat"));
  EXPECT_EQ(MyMmioOpen(name, MMIO_READ, 0), nullptr);
  EXPECT_EQ(std::string(name), Path("take.dat"));
  // A create open never makes a file under another name.
  ASSERT_EQ(::chmod(Path("song.S0\xC2\xB0").c_str(), 0444), 0);
  // song.S1 is of the kind that is retried, and being read-only it makes the create open fail.
  // Retrying with the sign would succeed and leave a second, unwanted file.
  WriteAll(Path("song.S1"), "");
  ASSERT_EQ(::chmod(Path("song.S1").c_str(), 0444), 0);
  host::CopyBounded(name, sizeof name, Path("song.S1"));
  EXPECT_EQ(MyMmioOpen(name, MMIO_CREATE | MMIO_READWRITE, 0), nullptr);
  EXPECT_FALSE(Exists(Path("song.S1\xC2\xB0")));
}

// A window whose procedure releases a file held open without sharing.
HANDLE gHeldFile = INVALID_HANDLE_VALUE;
constexpr UINT kReleaseMessage = WM_USER + 7;
LRESULT CALLBACK ReleaseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Clearing the handle has two uses: a repeated message does not close it twice, and the test can
  // see that the message was delivered.
  if (msg == kReleaseMessage && gHeldFile != INVALID_HANDLE_VALUE) {
    CloseHandle(gHeldFile);
    gHeldFile = INVALID_HANDLE_VALUE;
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(PartFilesTest, OpenRetriesServeTheThreadsMessagesWhileTheyWait) {
  WriteAll(Path("busy.dat"), "busy");
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, Path("busy.dat"));
  WNDCLASS wc{};
  wc.lpfnWndProc = ReleaseProc;
  wc.lpszClassName = "PartFilesTestRelease";
  RegisterClass(&wc);
  HWND w = CreateWindow("PartFilesTestRelease", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);

  gHeldFile = CreateFile(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(gHeldFile, INVALID_HANDLE_VALUE);
  // The message is only queued here, and the test runs no message loop of its own. The file can be
  // released only if MyMmioOpen serves the queue between its tries.
  PostMessage(w, kReleaseMessage, 0, 0);
  HMMIO h = MyMmioOpen(name, MMIO_READ, 1);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(gHeldFile, INVALID_HANDLE_VALUE);
  MyMmioClose(h);

  // Held for good: ten tries, then the message with the open's error.
  gHeldFile = CreateFile(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MyMmioOpen(name, MMIO_READ, 1), nullptr);
  auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the open did wait between its tries, the upper one that it gives up
  // in a bounded time.
  EXPECT_GE(waited, std::chrono::milliseconds(450));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  // Error 269 is the multimedia I/O code for a sharing violation; the read-only file in the test
  // of open messages gave 268, access denied.
  EXPECT_EQ(texts[0], "Cannot open File\n " + Path("busy.dat") + "\n\nError 269");
  CloseHandle(gHeldFile);
  gHeldFile = INVALID_HANDLE_VALUE;
  DestroyWindow(w);
}

TEST_F(PartFilesTest, SeekModesAndReads) {
  WriteAll(Path("s.dat"), "0123456789");
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, Path("s.dat"));
  HMMIO h = MyMmioOpen(name, MMIO_READ, 1);
  ASSERT_NE(h, nullptr);
  // Mode 1 counts from the start, 2 from the current position and 3 from the end. In this file of
  // 10 bytes the calls go to 4, then 4 + 2 = 6, then 10 - 3 = 7.
  EXPECT_EQ(MyMmioSeek(nullptr, 5, 1), 0);
  EXPECT_EQ(MyMmioSeek(h, 4, 1), 4);
  EXPECT_EQ(MyMmioSeek(h, 2, 2), 6);
  EXPECT_EQ(MyMmioSeek(h, -3, 3), 7);
  EXPECT_EQ(MyMmioSeek(h, 99, 0), 99);  // no seek
  // Moving by 0 asks for the position. It is still 7, so the unknown mode above returned its
  // argument without moving.
  EXPECT_EQ(MyMmioSeek(h, 0, 2), 7);
  char buf[8] = {};
  EXPECT_EQ(MyMmioRead(h, buf, 3), 3);
  EXPECT_STREQ(buf, "789");
  MyMmioSeek(h, 8, 1);
  // MyMmioRead treats a short read as an error, MyMmioReadPlain returns the 2 bytes it got. The
  // seek is repeated because the first read has moved the position.
  EXPECT_EQ(MyMmioRead(h, buf, 4), -1);  // only 2 bytes left
  MyMmioSeek(h, 8, 1);
  EXPECT_EQ(MyMmioReadPlain(h, buf, 4), 2);
  MyMmioClose(h);
  EXPECT_EQ(GetFileLength(name), 10);
  // A missing file has length 0, the same as an empty one.
  EXPECT_EQ(GetFileLength(Path("none").c_str()), 0);
}

TEST_F(PartFilesTest, ShortWritesShowOneMessageWithBothCounts) {
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, Path("full.dat"));
  HMMIO h = MyMmioOpen(name, MMIO_CREATE | MMIO_READWRITE, 1);
  ASSERT_NE(h, nullptr);
  std::string data = Pattern(3000, 5);
  // A file-size limit stands for a full disk.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default the signal for exceeding the file size limit ends the process. Ignored, it lets the
  // write fail like one on a full disk.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 2000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The same write runs twice from position 0. Without a message the shortfall gives -1, with a
  // message the 2000 bytes that were written.
  LONG quiet = MyMmioWrite(h, data.data(), 3000, name, 0);
  MyMmioSeek(h, 0, 1);
  LONG shown = MyMmioWrite(h, data.data(), 3000, name, 1);
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and signal handler apply to the whole process, so both are restored before any check can
  // fail or write output.
  std::signal(SIGXFSZ, oldHandler);
  MyMmioClose(h);
  EXPECT_EQ(quiet, -1);
  EXPECT_EQ(shown, 2000);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Write error in File " + Path("full.dat") + "\nRequested: 3000 Actual: 2000\nThe disk is full.");
}

TEST_F(PartFilesTest, SetFileLengthReopensTheHolder) {
  WriteAll(Path("l.dat"), "0123456789");
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, Path("l.dat"));
  HMMIO holder = MyMmioOpen(name, MMIO_READWRITE, 1);
  ASSERT_NE(holder, nullptr);
  // A negative length is refused with -1, before the length in the file changes.
  EXPECT_EQ(SetFileLength(&holder, -1, name), -1);
  EXPECT_EQ(SetFileLength(&holder, 4, name), 4);
  ASSERT_NE(holder, nullptr);
  // The holder is passed by address because its handle may be replaced. Seeking through it proves
  // that the caller has a working handle to the shortened file.
  EXPECT_EQ(MyMmioSeek(holder, 0, 3), 4);
  EXPECT_EQ(SetFileLength(&holder, 100000, name), 100000);
  EXPECT_EQ(SizeOf(Path("l.dat")), 100000);
  // The holder is optional; without one the file is changed by its name alone.
  EXPECT_EQ(SetFileLength(nullptr, 2, name), 2);
  EXPECT_EQ(ReadAll(Path("l.dat")), "01");
  MyMmioClose(holder);
  host::test::TakeMessageBoxRecords();
  // A file that cannot be changed keeps the holder's handle.
  ASSERT_EQ(::chmod(Path("l.dat").c_str(), 0444), 0);
  holder = MyMmioOpen(name, MMIO_READ, 1);
  // Failure gives 0 and must leave a usable handle behind, since the caller goes on using its
  // holder.
  EXPECT_EQ(SetFileLength(&holder, 8, name), 0);
  EXPECT_NE(holder, nullptr);
  EXPECT_EQ(SizeOf(Path("l.dat")), 2);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Cannot open File\n " + Path("l.dat") + "\n");
  MyMmioClose(holder);
}

TEST_F(PartFilesTest, DeleteSampleFileTriesTheNameWithoutItsLastMark) {
  WriteAll(Path("a.S0"), "x");
  // Only a.S0 exists, so the name with the sign fails first and is tried again without its last
  // character.
  EXPECT_EQ(DeleteSampleFile((Path("a.S0") + "\xB0").c_str(), 1), 1);
  EXPECT_FALSE(Exists(Path("a.S0")));
  // With 0 as last argument a file that is already gone counts as deleted and stays silent; with 1
  // the same case gives 0 and a message.
  EXPECT_EQ(DeleteSampleFile(Path("a.S0").c_str(), 0), 1);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(DeleteSampleFile(Path("a.S0").c_str(), 1), 0);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Cannot delete file \n" + Path("a.S0") + "\n");
}

// Adds a folder on a second device, because a plain rename cannot cross devices and RenameFile has
// to copy there. Tests skip themselves if there is none.
class RenameFileTest : public PartFilesTest {
 protected:
  // A folder on another device than the temporary folder, if there is one.
  std::string OtherDevice() {
    struct stat a, b;
    if (::stat(dir_.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev) return "";
    // The process id keeps test runs that overlap out of each other's folder; one left over under
    // the same name is accepted.
    std::string d = "/dev/shm/partfiles" + std::to_string(::getpid());
    if (::mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) return "";
    other_ = d;
    return d;
  }
  void TearDown() override {
    // This folder lies outside the test's own one, so it has to be removed separately.
    if (!other_.empty()) Shell("rm -rf '" + other_ + "'");
    PartFilesTest::TearDown();
  }
  std::string other_;
};

// -1 means that nothing is left to do, not that a file was moved: a target that differs only in
// letter case, a missing source and a real rename all return it. Failure is 0.
TEST_F(RenameFileTest, NothingToDoCountsAsDone) {
  WriteAll(Path("Song.WAV"), "keep");
  EXPECT_EQ(RenameFile(Path("Song.WAV").c_str(), Path("SONG.wav").c_str(), 1, nullptr), -1);
  EXPECT_EQ(ReadAll(Path("Song.WAV")), "keep");
  EXPECT_FALSE(Exists(Path("SONG.wav")));
  EXPECT_EQ(RenameFile(Path("none").c_str(), Path("other").c_str(), 1, nullptr), -1);
  EXPECT_FALSE(Exists(Path("other")));
  EXPECT_EQ(RenameFile(Path("Song.WAV").c_str(), Path("moved.WAV").c_str(), 1, nullptr), -1);
  EXPECT_EQ(ReadAll(Path("moved.WAV")), "keep");
  EXPECT_FALSE(Exists(Path("Song.WAV")));
}

TEST_F(RenameFileTest, AnExistingTargetIsReplacedOnlyWhenTheUserAgrees) {
  // Button 2 refuses and button 1 agrees. Both files are written anew in each round, so the second
  // does not depend on what the first left.
  for (int button : {2, 1}) {
    WriteAll(Path("a.WAV"), "new");
    WriteAll(Path("b.WAV"), "old");
    std::string shown;
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
      char buf[1024];
      GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
      shown = buf;
      host::test::ClickButton(d, button);
    });
    int r = RenameFile(Path("a.WAV").c_str(), Path("b.WAV").c_str(), 1, nullptr);
    EXPECT_EQ(shown, "DOS-Error while renaming\n" + Path("a.WAV") + " in " + Path("b.WAV") + " !\nReason: File  " +
                         Path("b.WAV") + " \nalready exist !");
    if (button == 2) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(ReadAll(Path("a.WAV")), "new");
      EXPECT_EQ(ReadAll(Path("b.WAV")), "old");
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_FALSE(Exists(Path("a.WAV")));
      EXPECT_EQ(ReadAll(Path("b.WAV")), "new");
    }
  }
}

TEST_F(RenameFileTest, AcrossDevicesTheFileIsCopiedThenTheSourceDeleted) {
  std::string other = OtherDevice();
  if (other.empty()) GTEST_SKIP() << "no second device";
  // The 17 extra bytes make the last piece an incomplete one, so a copy that handled full pieces
  // only would lose the end.
  const std::string data = Pattern(5 * 1024 * 1024 + 17, 6);  // three pieces
  WriteAll(Path("big.WAV"), data);
  EXPECT_EQ(RenameFile(Path("big.WAV").c_str(), (other + "/big.WAV").c_str(), 1, nullptr), -1);
  EXPECT_FALSE(Exists(Path("big.WAV")));
  EXPECT_TRUE(ReadAll(other + "/big.WAV") == data);
}

TEST_F(RenameFileTest, ACopyThatCannotReadTheSourceKeepsItAndRemovesTheCopy) {
  std::string other = OtherDevice();
  // A kernel file reports more bytes than a read gives.
  const std::string source = "/sys/kernel/mm/transparent_hugepage/enabled";
  // The test needs a source whose stated size exceeds what a read gives, because that makes the
  // copy come up short in the middle.
  if (other.empty() || SizeOf(source) <= 0 || ReadAll(source).size() >= static_cast<size_t>(SizeOf(source)))
    GTEST_SKIP() << "no second device or no short kernel file";
  const std::string target = other + "/copy";
  // The order inside the rename matters here: deleting the source before the copy is known to be
  // complete would lose the data.
  EXPECT_EQ(RenameFile(source.c_str(), target.c_str(), 1, nullptr), 0);
  EXPECT_FALSE(Exists(target));
  EXPECT_TRUE(Exists(source));
  auto texts = MessageTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "DOS-Error while renaming " + source + " in " + target + " !");
}

TEST_F(RenameFileTest, NotEnoughSpaceOnTheOtherDriveIsReported) {
  std::string other = OtherDevice();
  if (other.empty()) GTEST_SKIP() << "no second device";
  ULONGLONG space = GetFreeDiskSpace(other.c_str());
  ASSERT_GT(space, 0u);
  // A sparse file larger than the free space.
  int fd = ::open(Path("huge.WAV").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Setting the length creates a hole instead of data, so the file can claim 1 MiB more than the
  // target has free without using that space.
  bool sparse = ::ftruncate(fd, static_cast<off_t>(space + 1024 * 1024)) == 0;
  ::close(fd);
  if (!sparse) GTEST_SKIP() << "no sparse file";
  std::string shown;
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
    char buf[1024];
    GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
    shown = buf;
    host::test::ClickButton(d, 1);
  });
  // The first button is pressed, and the result is still 0: with too little space nothing is
  // copied and the source stays.
  EXPECT_EQ(RenameFile(Path("huge.WAV").c_str(), (other + "/huge.WAV").c_str(), 1, nullptr), 0);
  EXPECT_TRUE(Exists(Path("huge.WAV")));
  EXPECT_FALSE(Exists(other + "/huge.WAV"));
  // The drive named by the mount point of the target's folder.
  EXPECT_EQ(shown.rfind("Warning!\n The free disk space on drive '" + MountPointOf(other.c_str()) + "' is\n", 0), 0u)
      << shown;
  EXPECT_NE(MountPointOf(other.c_str()), "/");
  // The byte counts change from run to run, so only the fixed words around them are checked.
  EXPECT_NE(shown.find(" Bytes, but the project needs\n"), std::string::npos);
  EXPECT_NE(shown.find(" Bytes space on disk!"), std::string::npos);
  EXPECT_NE(shown.find('.'), std::string::npos);  // digit groups
}

TEST_F(PartFilesTest, MissingMediaIsAskedForUntilTheUserCancels) {
  SampleInfo* si = NewChannel("cd.WAV");
  ASSERT_NE(si, nullptr);
  const std::string data = Pattern(200, 7);
  SetBytes(si, 200);
  ASSERT_EQ(WritePosition(si, data.data(), 200, 0), 1);
  std::string saved = ReadAll(Path("cd.WAV"));
  ::unlink(Path("cd.WAV").c_str());
  trelvo::test::SetDriveTypeOverride(DRIVE_CDROM);

  std::vector<std::string> shown;
  auto answer = [&](int button, bool restore) {
    // The button and the restore flag are captured by value because the dialog opens after answer
    // has returned, when its parameters no longer exist.
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&, button, restore](HWND d) {
      char buf[1024];
      GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
      shown.push_back(buf);
      // The file comes back while the dialog is still open, as if the disc had been inserted
      // before the button was pressed.
      if (restore) WriteAll(Path("cd.WAV"), saved);
      host::test::ClickButton(d, button);
    });
  };
  // Retry with the file back in place: the read goes on.
  answer(1, true);
  std::string buf(50, 'z');
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 0, 50), 50);
  EXPECT_EQ(buf, data.substr(0, 50));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Please insert the CD with the file:\n\"" + Path("cd.WAV") + "\"\n in the drive.");

  // Retry without it asks again; Cancel gives zeros from then on.
  ::unlink(Path("cd.WAV").c_str());
  shown.clear();
  // Two answers are queued because one read call is expected to ask twice: retry finds nothing,
  // then cancel ends it.
  answer(1, false);
  answer(2, false);
  buf.assign(50, 'z');
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 0, 50), 0);
  EXPECT_EQ(buf, std::string(50, '\0'));
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(g_StopAskingForMedia, 1);
  buf.assign(50, 'z');
  // Cancel has set the global switch, so this read gives zeros without a dialog. The reads here
  // all start at 0, so none merely carries on from the one before.
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 0, 50), 0);
  EXPECT_EQ(buf, std::string(50, '\0'));
  EXPECT_EQ(shown.size(), 2u);

  // A fixed drive is not asked for.
  g_StopAskingForMedia = 0;
  // The switch was reset just above; otherwise it would suppress the question by itself and the
  // drive type would prove nothing.
  trelvo::test::SetDriveTypeOverride(DRIVE_FIXED);
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 0, 50), 0);
  EXPECT_EQ(shown.size(), 2u);
  WriteAll(Path("cd.WAV"), saved);
}

// Whether a sample file is there is asked of the open file, not of its
// name: one renamed while open (as another program may do) still gives its
// samples; once deleted it is missing, and a CD-ROM asks for it.
TEST_F(PartFilesTest, TheOpenFileSaysWhetherTheSampleFileIsThere) {
  SampleInfo* si = NewChannel("open.WAV");
  ASSERT_NE(si, nullptr);
  const std::string data = Pattern(200, 3);
  SetBytes(si, 200);
  ASSERT_EQ(WritePosition(si, data.data(), 200, 0), 1);
  trelvo::test::SetDriveTypeOverride(DRIVE_CDROM);
  std::vector<std::string> shown;
  // The answer is queued before the first read, so a dialog that came too early would be recorded
  // in shown and fail the check that it is empty.
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
    char buf[1024];
    GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
    shown.push_back(buf);
    host::test::ClickButton(d, 2);
  });
  // The system's rename is called directly, so the store is not told and its record keeps the old
  // name.
  ASSERT_EQ(::rename(Path("open.WAV").c_str(), Path("elsewhere.WAV").c_str()), 0);
  std::string buf(50, 'z');
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 0, 50), 50);
  EXPECT_EQ(buf, data.substr(0, 50));
  EXPECT_TRUE(shown.empty());
  ::unlink(Path("elsewhere.WAV").c_str());
  buf.assign(50, 'z');
  // Starting at 0 again does not continue the last read, which ended at 50, so the file is looked
  // for anew.
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 0, 50), 0);
  EXPECT_EQ(buf, std::string(50, '\0'));
  EXPECT_EQ(shown.size(), 1u);
}

// A run of reads is one operation: the file is looked for at its first read
// only. A read that carries on where the last one ended is not checked again
// (a file deleted meanwhile still gives its samples through its handle); a
// read elsewhere looks again and finds it gone.
TEST_F(PartFilesTest, ARunOfReadsLooksForItsFileOnce) {
  SampleInfo* si = NewChannel("run.WAV");
  ASSERT_NE(si, nullptr);
  const std::string data = Pattern(300, 5);
  SetBytes(si, 300);
  ASSERT_EQ(WritePosition(si, data.data(), 300, 0), 1);
  trelvo::test::SetDriveTypeOverride(DRIVE_CDROM);
  int asked = 0;
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
    ++asked;
    host::test::ClickButton(d, 2);
  });
  std::string buf(100, 'z');
  ASSERT_EQ(ReadSampleBytes(si, buf.data(), 0, 100), 100);
  EXPECT_EQ(buf, data.substr(0, 100));
  ASSERT_EQ(::unlink(Path("run.WAV").c_str()), 0);
  buf.assign(100, 'z');
  // Position 100 is just where the read of 0..99 ended, so it belongs to the same run. The open
  // handle still reaches the data after the name is gone.
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 100, 100), 100);
  EXPECT_EQ(buf, data.substr(100, 100));
  EXPECT_EQ(asked, 0);
  buf.assign(100, 'z');
  // Going back to 0 starts a new run. The check finds the file deleted, asks once, and the cancel
  // leaves a buffer of zeros.
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 0, 100), 0);
  EXPECT_EQ(buf, std::string(100, '\0'));
  EXPECT_EQ(asked, 1);
}

// A decoder that reports where it was asked to read.
class FakeReader : public CMediaReader {
 public:
  LONG ReadSamples(void* buffer, LONGLONG framePos, LONG byteCount) override {
    // Keeps the frame position for the test; the fixed fill byte shows that the buffer came from
    // this reader and not from the file, which holds only three letters.
    lastFrame = framePos;
    std::memset(buffer, 0x5A, static_cast<size_t>(byteCount));
    return byteCount;
  }
  LONGLONG lastFrame = -1;
};

TEST_F(PartFilesTest, DecodedChannelsReadFramesAndWriteNothing) {
  WriteAll(Path("song.mp3"), "ID3");
  FakeReader reader;
  SampleParams p{};
  p.sp_Length = 1000;
  p.sp_Bits = 16;
  p.sp_CreationFlags = SI_FILE | SI_WAV_FILE | SI_STEREO | SI_FOREIGN_SOURCE;
  p.sp_Reader = &reader;
  p.sp_ReaderKind = 1;
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, Path("song.mp3"));
  SampleInfo* si = CreateSample(nullptr, &p, name, 1);
  ASSERT_NE(si, nullptr);
  channels_.push_back(si);
  EXPECT_TRUE(si->si_TrackFlags & TF_READ_ONLY);
  EXPECT_TRUE(si->si_Flags & SI_MP3_SOURCE);
  // Samples come from the reader, so no file handle is opened and none may be expected by code
  // that handles such a channel.
  EXPECT_EQ(si->si_Extension->sf_Handle, nullptr);
  std::string buf(64, 0);
  EXPECT_EQ(ReadSampleData(si, buf.data(), 64, 400), 1);
  // The channel is addressed in bytes but the reader in frames: byte 400 at 2 bytes per sample and
  // 2 channels is frame 100.
  EXPECT_EQ(reader.lastFrame, 400 / 2 / 2);
  EXPECT_EQ(buf, std::string(64, 0x5A));
  // The write reports success although it is dropped; only the unchanged file shows that nothing
  // was stored.
  EXPECT_EQ(WritePosition(si, buf.data(), 64, 0), 1);
  EXPECT_EQ(ReadAll(Path("song.mp3")), "ID3");
  // Without its decoder, and while decoders are not to be reopened, zeros.
  si->si_Extension->sf_Reader = nullptr;
  g_ProgramStateWord = 0x8000;
  buf.assign(64, 'z');
  // The full count of 64 comes back with the zeros, unlike a missing file, which gives 0.
  EXPECT_EQ(ReadSampleBytes(si, buf.data(), 0, 64), 64);
  EXPECT_EQ(buf, std::string(64, '\0'));
}

// The four calls stop at four successive checks: no channel, a channel in memory, no file record,
// and a record without an open file. Only the one in memory counts as success. The structs are
// local and never enter channels_, so TearDown does not try to free them.
TEST_F(PartFilesTest, TransfersOfChannelsWithoutAFileAreNoted) {
  EXPECT_EQ(MovePosition(nullptr, nullptr, 1, 0, 1), 0);
  SampleInfo ram{};
  ram.si_Flags = SI_RAM;
  char b[4];
  EXPECT_EQ(MovePosition(&ram, b, 4, 0, 1), 1);
  SampleInfo file{};
  file.si_Flags = SI_FILE;
  EXPECT_EQ(MovePosition(&file, b, 4, 0, 2), 0);
  SampleFileRecord rec{};
  file.si_Extension = &rec;
  EXPECT_EQ(MovePosition(&file, b, 4, 0, 2), 0);
  std::string log = CrashLog();
  EXPECT_EQ(Count(log, "No SampleInfo in ReadPosition"), 1);
  EXPECT_EQ(Count(log, "SI is MEM_RAM  MovePosition"), 1);
  EXPECT_EQ(Count(log, "No SI-Extension in MovePosition"), 1);
  EXPECT_EQ(Count(log, "No FilePointer in MovePosition"), 1);
}

TEST_F(PartFilesTest, AFailedTransferMarksTheChannel) {
  SampleInfo* si = NewChannel("x.WAV");
  ASSERT_NE(si, nullptr);
  SetBytes(si, 100);
  // The raised length lets the request of 500 bytes pass the channel's own end, so the shortage is
  // met in the file itself. In ReadsPastTheEndGiveZeros the length was right and the request was
  // cut beforehand.
  si->si_Length = 1000;  // more than the file holds
  SampleFileRecord* rec = si->si_Extension;
  // The file holds 100 bytes of samples: a read of 500 comes up short.
  std::string buf(500, 'z');
  EXPECT_EQ(ReadSampleData(si, buf.data(), 500, 0), 0);
  EXPECT_TRUE(si->si_Flags2 & SF2_IO_ERROR);
  // A failed transfer sets the error flag but leaves the file open.
  EXPECT_NE(rec->sf_Handle, nullptr);
}

TEST_F(PartFilesTest, SpaceFiguresAreShownInDigitGroups) {
  // Groups of three digits are split off from the right, at most four of them. What remains in
  // front stays in one piece, as the last case shows with its seven leading digits.
  struct Case {
    LONGLONG value;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1.000"},
               {2097152, "2.097.152"},
               {-1234567, "-1.234.567"},
               {1000000000000LL, "1.000.000.000.000"},
               {1234567890123456789LL, "1234567.890.123.456.789"}};
  for (const Case& c : cases) {
    char buf[32];
    EXPECT_STREQ(FormatSampleCount64(c.value, buf), c.text) << c.value;
  }
}

TEST_F(PartFilesTest, DriveQueriesOfPaths) {
  ULARGE_INTEGER free{};
  ASSERT_TRUE(GetDiskFreeSpaceEx(dir_.c_str(), &free, nullptr, nullptr));
  // A file that does not exist yet is asked about through its folder.
  ULONGLONG space = GetFreeDiskSpace(Path("new/take.WAV").c_str());
  EXPECT_GT(space, 0u);
  // Other programs may use the disk between the two queries, so a difference below 64 MiB is
  // accepted. The larger value comes first in the subtraction, since an unsigned result would wrap
  // around below zero.
  EXPECT_LT(space > free.QuadPart ? space - free.QuadPart : free.QuadPart - space, 64ull << 20);
  EXPECT_FALSE(IsRemovableDrive(Path("x.WAV").c_str()));
  for (UINT type : {DRIVE_REMOVABLE, DRIVE_CDROM, DRIVE_REMOTE}) {
    trelvo::test::SetDriveTypeOverride(type);
    // Network drives count as removable too, although only the CD-ROM type makes IsCdDrive true.
    EXPECT_TRUE(IsRemovableDrive(Path("x.WAV").c_str())) << type;
    EXPECT_EQ(IsCdDrive(2), type == DRIVE_CDROM) << type;
  }
  trelvo::test::SetDriveTypeOverride(DRIVE_FIXED);
  // The override decides the answer, not the path, so a drive letter that does not exist on this
  // system can be used.
  EXPECT_FALSE(IsRemovableDrive("C:\\a\\x.WAV"));
  trelvo::test::SetDriveTypeOverride(DRIVE_CDROM);
  // Drives are numbered from 0, so 26 lies behind the last letter and is refused even while the
  // override says CD-ROM.
  EXPECT_FALSE(IsCdDrive(26));
}

}  // namespace
