/*
 * Exercises the mmio calls on real files, memory files and pipes, and compares the results with
 * byte offsets worked out by hand and with what sox and Python's soundfile make of the same data.
 * Tests share a fixture that gives each one its own temporary folder, so they can run in any
 * order. The chunk tests follow one pattern: create or descend into the outer chunk, then the
 * inner ones, and ascend in reverse. The rest cover open flags and errors, buffering, direct
 * buffer access, handle lifetime across threads, and a full disk. The wave tests fail on a machine
 * without sox, or without /usr/bin/python3 and soundfile.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/base/Config.h"
#include "host/base/tests/DiskFull.h"
#include "host/base/tests/TestFiles.h"
#include "host/base/Errors.h"
#include "host/kernel/Files.h"
#include "host/mm/Mmio.h"

namespace {

namespace fs = std::filesystem;
using host::test::MakeTempFolder;
using host::test::ReadWholeFile;
using host::test::WriteWholeFile;




// Runs a command and returns its standard output (the exit status in *status).
std::string RunCommand(const std::string& command, int* status = nullptr) {
  // If the pipe can't be opened the result is empty and *status is left as it was, so callers
  // start it at -1 to tell this from success. The status is the raw value of pclose, which is 0
  // only for a clean exit with code 0.
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int s = ::pclose(p);
  if (status) *status = s;
  return out;
}

// Reads four bytes, lowest first: 44 AC 00 00 gives 0xAC44 = 44100. The casts to BYTE stop a
// signed char such as 0x88 from spreading its sign over the higher bits, and the top byte becomes
// a DWORD first so that its shift can't reach the sign bit of an int. The string must hold at
// least at + 4 bytes.
DWORD U32(const std::string& s, size_t at) {
  return static_cast<BYTE>(s[at]) | (static_cast<BYTE>(s[at + 1]) << 8) | (static_cast<BYTE>(s[at + 2]) << 16) |
         (static_cast<DWORD>(static_cast<BYTE>(s[at + 3])) << 24);
}

class MmioTest : public ::testing::Test {
 protected:
  // dir_ must be set first, since the configuration folder and the paths from P() are built from
  // it.
  void SetUp() override {
    dir_ = MakeTempFolder("mmio");
    host::test::SetConfigHome(dir_ + "/config");
  }
  void TearDown() override {
    // The configuration home is pointed away from the temporary folder before that folder goes:
    // back to the environment's value, or to an empty string if there is none.
    const char* home = std::getenv("HOST_CONFIG_HOME");
    host::test::SetConfigHome(home ? home : "");
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing out of the teardown.
    fs::remove_all(dir_, ec);
  }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  // mmioOpen takes a writable char pointer, so the path is copied into a vector with its own
  // terminating zero. The copy lives only until this function returns. Errors come back in
  // info->wErrorRet if the caller passes a record.
  HMMIO Open(const std::string& path, DWORD flags, MMIOINFO* info = nullptr) {
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    return mmioOpen(name.data(), info, flags);
  }
  // A WAV made by sox: 0.5 s of a 440 Hz sine, 16-bit stereo at 44100 Hz.
  std::string SoxWave() {
    // A failed sox run is recorded by EXPECT, which doesn't stop the test, so the path is returned
    // even when no file was made there.
    std::string path = P("sox.wav");
    int status = -1;
    RunCommand("sox -n -b 16 -r 44100 -c 2 '" + path + "' synth 0.5 sine 440 2>&1", &status);
    EXPECT_EQ(status, 0) << "sox is needed (scripts/install-deps)";
    return path;
  }
  std::string dir_;
};

TEST_F(MmioTest, RecordLayouts) {
  static_assert(sizeof(MMCKINFO) == 20, "five DWORDs");
  static_assert(offsetof(MMCKINFO, dwDataOffset) == 12, "platform layout");
  // The first character is the lowest byte: 'R' is 0x52 at the bottom and the last 'F' is 0x46 at
  // the top. This makes the code read in the right order when it is stored in a little-endian
  // file.
  EXPECT_EQ(mmioFOURCC('R', 'I', 'F', 'F'), 0x46464952u);
  EXPECT_EQ(mmioStringToFOURCC("fmt", 0), mmioFOURCC('f', 'm', 't', ' '));
  EXPECT_EQ(mmioStringToFOURCC("wave", MMIO_TOUPPER), mmioFOURCC('W', 'A', 'V', 'E'));
  // Strings longer than four characters are cut, and shorter ones are filled with spaces, down to
  // four spaces for an empty string.
  EXPECT_EQ(mmioStringToFOURCC("toolong", 0), mmioFOURCC('t', 'o', 'o', 'l'));
  EXPECT_EQ(mmioStringToFOURCC("", 0), mmioFOURCC(' ', ' ', ' ', ' '));
}

TEST_F(MmioTest, ReadsAWaveMadeBySox) {
  std::string path = SoxWave();
  // The same walk runs without and with a buffer, and must give the same positions and bytes.
  for (DWORD buffering : {0u, (DWORD)MMIO_ALLOCBUF}) {
    HMMIO h = Open(path, MMIO_READ | MMIO_DENYWRITE | buffering);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, fmt{}, data{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // With MMIO_FINDRIFF the search goes by the form type in fccType; ckid is filled in by the
    // call. The form has no parent, hence the null.
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.ckid, FOURCC_RIFF);
    EXPECT_EQ(riff.dwDataOffset, 8u);  // the form type's offset
    // A chunk's size leaves out its own header of 8 bytes, the id and the size field.
    EXPECT_EQ(riff.cksize, fs::file_size(path) - 8);
    // Descending into a form also steps over the form type, so reading starts at 12 although
    // dwDataOffset stays 8. The subchunk search below relies on this.
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12);
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ASSERT_EQ(mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    // The body may be longer than the 16 bytes read here, which is why the end is computed from
    // cksize after the ascend and not taken as fixed.
    ASSERT_GE(fmt.cksize, 16u);
    BYTE f[16];
    ASSERT_EQ(mmioRead(h, reinterpret_cast<HPSTR>(f), 16), 16);
    EXPECT_EQ(f[0] | (f[1] << 8), 1);                                       // PCM
    EXPECT_EQ(f[2] | (f[3] << 8), 2);                                       // channels
    EXPECT_EQ(U32(std::string(reinterpret_cast<char*>(f), 16), 4), 44100u);  // rate
    EXPECT_EQ(f[12] | (f[13] << 8), 4);                                     // block align
    EXPECT_EQ(f[14] | (f[15] << 8), 16);                                    // bits
    ASSERT_EQ(mmioAscend(h, &fmt, 0), MMSYSERR_NOERROR);
    // Chunks start at even offsets, so an odd size is followed by one pad byte that cksize doesn't
    // count.
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(fmt.dwDataOffset + fmt.cksize + (fmt.cksize & 1)));
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    // Half a second at 44100 Hz is 22050 frames of 4 bytes, 88200 in all.
    EXPECT_EQ(data.cksize, 22050u * 4);
    std::vector<char> samples(data.cksize + 100);
    // Asks for 100 bytes more than there are. mmioRead is told nothing of the chunk, so the count
    // stops at cksize because "data" is the last thing in the file.
    EXPECT_EQ(mmioRead(h, samples.data(), static_cast<LONG>(samples.size())), static_cast<LONG>(data.cksize));
    EXPECT_EQ(mmioRead(h, samples.data(), 10), 0);
    // The samples are those that soundfile reads.
    int status = -1;
    // Prints the first frame and the sum of all absolute values. Widening to int64 before abs
    // keeps -32768 from overflowing, and errors are sent to the same output so that they show in
    // the failure message.
    std::string py = RunCommand("/usr/bin/python3 -c \"import soundfile as sf; d, r = sf.read('" + path +
                                    "', dtype='int16'); print(int(d[0][0]), int(d[0][1]), int(abs(d.astype('int64')).sum()))\" 2>&1",
                                &status);
    EXPECT_EQ(status, 0) << py;
    std::vector<int16_t> pcm(data.cksize / 2);
    std::memcpy(pcm.data(), samples.data(), data.cksize);
    long sum = 0;
    for (int16_t v : pcm) sum += std::abs(v);
    EXPECT_EQ(py, std::to_string(pcm[0]) + " " + std::to_string(pcm[1]) + " " + std::to_string(sum) + "\n");
    // Nothing else follows: another search finds nothing and stays put.
    ASSERT_EQ(mmioAscend(h, &data, 0), MMSYSERR_NOERROR);
    MMCKINFO more{};
    more.ckid = mmioFOURCC('L', 'I', 'S', 'T');
    // Taken after the ascend, so the position is the end of the last chunk; the failed search must
    // leave it there.
    LONG at = mmioSeek(h, 0, SEEK_CUR);
    EXPECT_EQ(mmioDescend(h, &more, &riff, MMIO_FINDCHUNK), (MMRESULT)MMIOERR_CHUNKNOTFOUND);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), at);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  }
}

// Writes a stereo 16-bit WAV through mmio: a form, "fmt ", an odd-sized
// chunk of our own, and "data", with sizes left for ascend to fix.
void WriteWave(HMMIO h, const std::vector<int16_t>& frames) {
  // An ASSERT here ends only this function, so the caller carries on after a failure and its own
  // checks of the file fail as well. Resulting layout: form header at 0, "fmt " at 12 with its
  // body at 20, the odd chunk at 36 with its 3 bytes at 44 and a pad at 47, "data" at 48 with
  // samples from 56.
  MMCKINFO riff{}, fmt{}, odd{}, data{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
  fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
  fmt.cksize = 16;
  ASSERT_EQ(mmioCreateChunk(h, &fmt, 0), MMSYSERR_NOERROR);
  // Fields are stored lowest byte first: 0x5622 is 22050, and the bytes per second are 0x00015888
  // = 88200, which is 22050 frames of 4 bytes.
  BYTE f[16] = {1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 0x01, 0, 4, 0, 16, 0};  // 22050 Hz
  ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(f), 16), 16);
  ASSERT_EQ(mmioAscend(h, &fmt, 0), MMSYSERR_NOERROR);
  odd.ckid = mmioFOURCC('q', 'n', 'o', 't');
  ASSERT_EQ(mmioCreateChunk(h, &odd, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioWrite(h, "abc", 3), 3);
  ASSERT_EQ(mmioAscend(h, &odd, 0), MMSYSERR_NOERROR);
  // The chunk was created with size 0; ascend puts in the number of bytes written, without the pad
  // byte.
  EXPECT_EQ(odd.cksize, 3u);
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  data.cksize = 12345;  // wrong on purpose
  ASSERT_EQ(mmioCreateChunk(h, &data, 0), MMSYSERR_NOERROR);
  const char* bytes = reinterpret_cast<const char*>(frames.data());
  // The vector holds single samples, left and right in turn, so its size times 2 is the byte
  // count.
  LONG total = static_cast<LONG>(frames.size() * 2);
  for (LONG done = 0; done < total;) {
    // Writing in pieces of 1000 bytes makes them straddle the edges of a small buffer. The 8820
    // bytes of the caller below go out as eight full pieces and one of 820.
    LONG n = std::min<LONG>(1000, total - done);
    ASSERT_EQ(mmioWrite(h, bytes + done, n), n);
    done += n;
  }
  ASSERT_EQ(mmioAscend(h, &data, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(data.cksize, static_cast<DWORD>(total));
  // The form is closed last, because its size must cover the finished chunks inside it.
  ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
}

TEST_F(MmioTest, WritesAWaveThatSoxAndSoundfileRead) {
  std::vector<int16_t> frames;
  for (int i = 0; i < 2205; ++i) {
    // 441 Hz at 22050 Hz is 50 samples a cycle. The right channel is the left one negated, so
    // swapped channels would show: frame 1 is 1003 and -1003. Frame 0 is zero on both sides, which
    // is why frame 1 is compared later.
    int16_t v = static_cast<int16_t>(std::lround(8000 * std::sin(i * 2 * M_PI * 441 / 22050.0)));
    frames.push_back(v);
    frames.push_back(static_cast<int16_t>(-v));
  }
  struct Mode {
    const char* name;
    DWORD flags;
    LONG buffer;
  } modes[] = {{"unbuffered", MMIO_CREATE | MMIO_WRITE, 0},
               {"buffered", MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF, 0},
               {"small buffer", MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF, 64},
               // Over the bytes of an older, longer file: the pad byte must be written.
               {"over an old file", MMIO_READWRITE, 0}};
  // Headers, format, odd chunk and pad take 56 bytes and the samples 8820, so 8876 in all.
  const size_t kSize = 12u + 8 + 16 + 8 + 3 + 1 + 8 + frames.size() * 2;
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    // Buffer size and flags together differ for each mode, so no mode writes over the file of
    // another.
    std::string path = P(std::string("out-") + std::to_string(m.buffer) + std::to_string(m.flags) + ".wav");
    bool over = !(m.flags & MMIO_CREATE);
    // The filler is 0xFF so that a pad byte that was skipped and not written would show, and the
    // extra 100 bytes show whether the file is cut.
    if (over) WriteWholeFile(path, std::string(kSize + 100, '\xFF'));
    MMIOINFO info{};
    info.cchBuffer = m.buffer;
    HMMIO h = Open(path, m.flags | MMIO_EXCLUSIVE, &info);
    ASSERT_NE(h, nullptr) << info.wErrorRet;
    WriteWave(h, frames);
    ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

    std::string file = ReadWholeFile(path);
    // Without MMIO_CREATE the old tail stays, 8976 bytes in all, while the form's size field still
    // says 8868. The readers below must go by the chunk sizes.
    ASSERT_EQ(file.size(), over ? kSize + 100 : kSize);
    EXPECT_EQ(U32(file, 4), kSize - 8);
    EXPECT_EQ(file.substr(36, 4), "qnot");
    EXPECT_EQ(U32(file, 40), 3u);
    // The explicit length keeps the zero byte in the expected string, which would otherwise end at
    // "abc".
    EXPECT_EQ(file.substr(44, 4), std::string("abc\0", 4));  // the pad byte
    EXPECT_EQ(file.substr(48, 4), "data");
    EXPECT_EQ(U32(file, 52), frames.size() * 2);

    std::string info1 = RunCommand("sox --i -r '" + path + "' && sox --i -c '" + path + "' && sox --i -s '" + path + "'");
    EXPECT_EQ(info1, "22050\n2\n2205\n");
    int status = -1;
    std::string py = RunCommand("/usr/bin/python3 -c \"import soundfile as sf; d, r = sf.read('" + path +
                             "', dtype='int16'); print(r, d.shape[0], d.shape[1], int(d[1][0]), int(d[1][1]), "
                             "int(abs(d.astype('int64')).sum()))\" 2>&1",
                         &status);
    long sum = 0;
    for (int16_t v : frames) sum += std::abs(v);
    EXPECT_EQ(status, 0) << py;
    EXPECT_EQ(py, "22050 2205 2 " + std::to_string(frames[2]) + " " + std::to_string(frames[3]) + " " +
                      std::to_string(sum) + "\n");

    // And mmio reads back what it wrote, the odd chunk included.
    h = Open(path, MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, odd{}, data{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    odd.ckid = mmioFOURCC('q', 'n', 'o', 't');
    ASSERT_EQ(mmioDescend(h, &odd, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    // Must step over the pad byte to offset 48. From 47 the next descend would take its header one
    // byte too early.
    ASSERT_EQ(mmioAscend(h, &odd, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioDescend(h, &data, &riff, 0), MMSYSERR_NOERROR);  // the next header, whatever it is
    EXPECT_EQ(data.ckid, mmioFOURCC('d', 'a', 't', 'a'));
    mmioClose(h, 0);
  }
}

TEST_F(MmioTest, ListsNestAndAreFoundByType) {
  // Opened for reading as well as writing, since the lists are read back later without closing the
  // file.
  HMMIO h = Open(P("list.riff"), MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  MMCKINFO form{}, list{}, inner{};
  form.fccType = mmioFOURCC('Q', 'U', 'I', 'B');
  ASSERT_EQ(mmioCreateChunk(h, &form, MMIO_CREATERIFF), MMSYSERR_NOERROR);
  for (const char* type : {"objs", "AUFX"}) {
    list.fccType = mmioStringToFOURCC(type, 0);
    ASSERT_EQ(mmioCreateChunk(h, &list, MMIO_CREATELIST), MMSYSERR_NOERROR);
    inner.ckid = mmioFOURCC('F', 'X', 'H', 'D');
    inner.cksize = 0;
    ASSERT_EQ(mmioCreateChunk(h, &inner, 0), MMSYSERR_NOERROR);
    // The list's own type is stored as the contents of its inner chunk, so the text read later
    // tells which list was entered.
    ASSERT_EQ(mmioWrite(h, type, 4), 4);
    ASSERT_EQ(mmioAscend(h, &inner, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(h, &list, 0), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(mmioAscend(h, &form, 0), MMSYSERR_NOERROR);
  // Each list is 12 bytes of header and type plus an inner chunk of 8 + 4, so 24. With the form
  // type that makes 4 + 48 = 52.
  EXPECT_EQ(form.cksize, 4u + 2 * (12 + 12));
  // Read it back through the same handle.
  ASSERT_EQ(mmioSeek(h, 0, SEEK_SET), 0);
  MMCKINFO f{}, l{}, c{};
  f.fccType = mmioFOURCC('Q', 'U', 'I', 'B');
  ASSERT_EQ(mmioDescend(h, &f, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  l.fccType = mmioFOURCC('A', 'U', 'F', 'X');
  ASSERT_EQ(mmioDescend(h, &l, &f, MMIO_FINDLIST), MMSYSERR_NOERROR);
  // The first list fills 12 to 35, so the search has to skip it as a whole. The second starts at
  // 36 and its type stands at 44.
  EXPECT_EQ(l.dwDataOffset, 12u + 24 + 8);
  // Descending into the list left the position after its type, at 48, so the next header is that
  // of the inner chunk.
  ASSERT_EQ(mmioDescend(h, &c, &l, 0), MMSYSERR_NOERROR);
  char text[5] = {};
  ASSERT_EQ(mmioRead(h, text, 4), 4);
  EXPECT_STREQ(text, "AUFX");
  l.fccType = mmioFOURCC('n', 'o', 'n', 'e');
  // A search only goes forward from the current position, so it is put back to the first list
  // before looking for a type that isn't there.
  ASSERT_EQ(mmioSeek(h, 12, SEEK_SET), 12);
  EXPECT_EQ(mmioDescend(h, &l, &f, MMIO_FINDLIST), (MMRESULT)MMIOERR_CHUNKNOTFOUND);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

TEST_F(MmioTest, DamagedChunkSizesGiveErrorsNotGarbage) {
  std::string good = ReadWholeFile(SoxWave());
  // Returns a changed copy, so each case starts from the same good file. The offsets used are
  // those of a 44-byte header: form size at 4, "fmt " size at 16, "data" size at 40.
  auto withU32 = [&](size_t at, DWORD v) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  // Each case damages the file in one place. With a form size of 20 the form ends at 28, inside
  // the "fmt " chunk that runs to 36, so no "data" is found although its bytes are there. A file
  // cut to 1000 bytes still opens its "data" with the claimed 88200, but only 1000 - 44 = 956 can
  // be read. Where an earlier step fails, the later fields are not looked at.
  struct Case {
    const char* name;
    std::string bytes;
    MMRESULT riff, data;      // results of descending into the form and to "data"
    DWORD dataSize;           // as the header says
    LONG readable;            // bytes that mmioRead gives from "data"
  } cases[] = {
      {"empty", "", MMIOERR_CHUNKNOTFOUND, 0, 0, 0},
      {"cut in the form header", good.substr(0, 10), MMIOERR_CHUNKNOTFOUND, 0, 0, 0},
      {"cut in the fmt header", good.substr(0, 16), MMSYSERR_NOERROR, MMIOERR_CHUNKNOTFOUND, 0, 0},
      {"fmt size past the end", withU32(16, 0xFFFFFFF0u), MMSYSERR_NOERROR, MMIOERR_CHUNKNOTFOUND, 0, 0},
      {"fmt size past the form", withU32(16, 0x00020000u), MMSYSERR_NOERROR, MMIOERR_CHUNKNOTFOUND, 0, 0},
      {"form smaller than its chunks", withU32(4, 20), MMSYSERR_NOERROR, MMIOERR_CHUNKNOTFOUND, 0, 0},
      {"truncated data", good.substr(0, 1000), MMSYSERR_NOERROR, MMSYSERR_NOERROR, 88200, 1000 - 44},
      {"data size lies", withU32(40, 0x7FFFFFF0u), MMSYSERR_NOERROR, MMSYSERR_NOERROR, 0x7FFFFFF0u, 88200},
      {"data header cut", good.substr(0, 42), MMSYSERR_NOERROR, MMIOERR_CHUNKNOTFOUND, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = P("bad.wav");
    WriteWholeFile(path, c.bytes);
    HMMIO h = Open(path, MMIO_READ | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, data{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), c.riff);
    // Without a form that was found there is no parent to bound the next search.
    if (c.riff == MMSYSERR_NOERROR) {
      data.ckid = mmioFOURCC('d', 'a', 't', 'a');
      EXPECT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), c.data);
      if (c.data == MMSYSERR_NOERROR) {
        EXPECT_EQ(data.cksize, c.dataSize);
        std::vector<char> buf(200000);
        LONG total = 0, n;
        while ((n = mmioRead(h, buf.data(), static_cast<LONG>(buf.size()))) > 0) total += n;
        // The loop also ends on -1, so this tells the plain end of the file from a read error.
        EXPECT_EQ(n, 0);
        EXPECT_EQ(total, c.readable);
        // Ascending out of a chunk that claims more never leaves the file.
        EXPECT_EQ(mmioAscend(h, &data, 0), MMSYSERR_NOERROR);
        // For the lying size the claimed end is 44 + 0x7FFFFFF0, more than a LONG can hold, so the
        // position has to stop at the real file size.
        EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(c.bytes.size()));
        MMCKINFO next{};
        EXPECT_EQ(mmioDescend(h, &next, &riff, 0), (MMRESULT)MMIOERR_CHUNKNOTFOUND);
      }
    }
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadWholeFile(path), c.bytes);  // reading never changes the file
  }
}

// A memory file grows as chunks are written into it, and reads back what
// was written; other kinds of memory file are refused.
TEST_F(MmioTest, AMemoryFileGrowsAndReadsBack) {
  MMIOINFO mem{};
  mem.fccIOProc = FOURCC_MEM;
  // For a memory file this is the number of bytes to grow by. At 16 the 1022 bytes written below
  // need the memory to grow many times.
  mem.adwInfo[0] = 16;
  HMMIO h = mmioOpen(nullptr, &mem, MMIO_CREATE | MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mem.wErrorRet, 0u);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 0);
  MMCKINFO riff{}, data{};
  riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
  ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  ASSERT_EQ(mmioCreateChunk(h, &data, 0), MMSYSERR_NOERROR);
  const std::string payload(1001, 'p');
  EXPECT_EQ(mmioWrite(h, payload.data(), 1001), 1001);
  ASSERT_EQ(mmioAscend(h, &data, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
  const LONG size = mmioSeek(h, 0, SEEK_END);
  // Form header 12, chunk header 8, and 1001 bytes of payload with one pad byte.
  EXPECT_EQ(size, 12 + 8 + 1002);
  std::string back(static_cast<size_t>(size), '\0');
  ASSERT_EQ(mmioSeek(h, 0, SEEK_SET), 0);
  EXPECT_EQ(mmioRead(h, back.data(), size), size);
  EXPECT_EQ(back.substr(0, 4), "RIFF");
  EXPECT_EQ(back.substr(8, 8), "TESTdata");
  // Compares only the lowest byte of the form size: 1022 - 8 = 1014 = 0x03F6, so 0xF6.
  EXPECT_EQ(back[4], static_cast<char>(size - 8));
  EXPECT_EQ(back.substr(20, 1001), payload);
  char more;
  EXPECT_EQ(mmioRead(h, &more, 1), 0);
  // The chunks are found again as in a file.
  ASSERT_EQ(mmioSeek(h, 0, SEEK_SET), 0);
  MMCKINFO found{};
  found.fccType = riff.fccType;
  ASSERT_EQ(mmioDescend(h, &found, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  MMCKINFO inner{};
  inner.ckid = data.ckid;
  ASSERT_EQ(mmioDescend(h, &inner, &found, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(inner.cksize, 1001u);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

  char name[] = "x.bin";
  char buffer[64];
  // Each case departs from the accepted open above in one respect: a name, a buffer from the
  // caller, no growth, or flags that only read.
  struct Case {
    const char* what;
    char* fileName;
    char* pchBuffer;
    LONG cchBuffer;
    DWORD grow;
    DWORD flags;
  } const refused[] = {
      {"with a name", name, nullptr, 0, 16, MMIO_CREATE | MMIO_READWRITE},
      {"with a buffer", nullptr, buffer, sizeof buffer, 16, MMIO_CREATE | MMIO_READWRITE},
      {"that cannot grow", nullptr, nullptr, 0, 0, MMIO_CREATE | MMIO_READWRITE},
      {"for reading only", nullptr, nullptr, 0, 16, MMIO_READ},
  };
  for (const Case& c : refused) {
    // A fresh record for each case, so the error code checked is the one this open stored.
    MMIOINFO m{};
    m.fccIOProc = FOURCC_MEM;
    m.pchBuffer = c.pchBuffer;
    m.cchBuffer = c.cchBuffer;
    m.adwInfo[0] = c.grow;
    EXPECT_EQ(mmioOpen(c.fileName, &m, c.flags), nullptr) << c.what;
    EXPECT_EQ(m.wErrorRet, (UINT)MMIOERR_CANNOTOPEN) << c.what;
  }
}

// The information record names the open file's handle, through which the
// file functions reach that file.
TEST_F(MmioTest, TheInformationRecordHoldsTheFileHandle) {
  WriteWholeFile(P("handle.bin"), std::string(1234, 'h'));
  HMMIO h = Open(P("handle.bin"), MMIO_READ | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  MMIOINFO info{};
  ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
  ASSERT_NE(info.adwInfo[0], 0u);
  // The record holds the handle as a DWORD, which is widened to pointer size before the cast.
  HANDLE file = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(info.adwInfo[0]));
  BY_HANDLE_FILE_INFORMATION about{};
  ASSERT_TRUE(GetFileInformationByHandle(file, &about));
  // The size of 1234 bytes shows that the handle leads to this very file.
  EXPECT_EQ(about.nFileSizeLow, 1234u);
  EXPECT_EQ(about.nNumberOfLinks, 1u);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  // The handle belongs to the mmio file and ends with mmioClose, so callers must neither close it
  // nor keep it.
  EXPECT_FALSE(GetFileInformationByHandle(file, &about));
}

TEST_F(MmioTest, OpenFlagsAndErrors) {
  WriteWholeFile(P("exists.bin"), "0123456789");
  MMIOINFO info{};
  // MMIO_EXIST, like MMIO_DELETE further down, answers 1 for success. That is no open file and
  // must not be passed to mmioClose.
  EXPECT_EQ(Open(P("exists.bin"), MMIO_EXIST, &info), reinterpret_cast<HMMIO>(1));
  EXPECT_EQ(info.wErrorRet, 0u);
  // A missing file and a missing folder on the way to it have different errors, and a folder
  // itself doesn't count as an existing file.
  struct Case {
    std::string path;
    DWORD flags;
    UINT error;
  } cases[] = {
      {P("missing.bin"), MMIO_EXIST, MMIOERR_FILENOTFOUND},
      {P("missing.bin"), MMIO_READ, MMIOERR_FILENOTFOUND},
      {P("no/where.bin"), MMIO_READ, MMIOERR_PATHNOTFOUND},
      {P("no/where.bin"), MMIO_CREATE | MMIO_WRITE, MMIOERR_PATHNOTFOUND},
      {dir_, MMIO_EXIST, MMIOERR_FILENOTFOUND},
      {P("missing.bin"), MMIO_DELETE, MMIOERR_FILENOTFOUND},
  };
  for (const Case& c : cases) {
    // Cleared so that the code of the case before can't pass for this one.
    info.wErrorRet = 0;
    EXPECT_EQ(Open(c.path, c.flags, &info), nullptr) << c.path;
    EXPECT_EQ(info.wErrorRet, c.error) << c.path;
  }
  // Sharing: an exclusive open keeps others out.
  HMMIO a = Open(P("exists.bin"), MMIO_READWRITE | MMIO_EXCLUSIVE);
  ASSERT_NE(a, nullptr);
  // The second open denies nothing to others; the first one's exclusive mode alone is enough to
  // refuse it.
  EXPECT_EQ(Open(P("exists.bin"), MMIO_READ | MMIO_DENYNONE, &info), nullptr);
  EXPECT_EQ(info.wErrorRet, (UINT)MMIOERR_SHARINGVIOLATION);
  EXPECT_EQ(mmioClose(a, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioClose(a, 0), (MMRESULT)MMSYSERR_INVALHANDLE);
  // A closed handle gives -1 even for a read of zero bytes, which on an open file would ask for
  // nothing.
  EXPECT_EQ(mmioRead(a, info.pchBuffer, 0), -1);
  // A read-only file is not opened for writing.
  ::chmod(P("exists.bin").c_str(), 0444);
  EXPECT_EQ(Open(P("exists.bin"), MMIO_READWRITE, &info), nullptr);
  EXPECT_EQ(info.wErrorRet, (UINT)MMIOERR_ACCESSDENIED);
  ::chmod(P("exists.bin").c_str(), 0644);
  // A write-only file cannot be read; a read-only handle cannot write.
  HMMIO w = Open(P("exists.bin"), MMIO_WRITE);
  char c;
  EXPECT_EQ(mmioRead(w, &c, 1), -1);
  mmioClose(w, 0);
  HMMIO r = Open(P("exists.bin"), MMIO_READ);
  EXPECT_EQ(mmioWrite(r, "x", 1), -1);
  MMCKINFO ck{};
  EXPECT_EQ(mmioCreateChunk(r, &ck, 0), (MMRESULT)MMIOERR_CANNOTWRITE);
  mmioClose(r, 0);
  // The failed opens, reads and writes must have left the contents as they were.
  EXPECT_EQ(ReadWholeFile(P("exists.bin")), "0123456789");
  // Custom I/O procedures are not served.
  MMIOINFO custom{};
  // This is the same code as FOURCC_MEM, used here with a file name, no growth and reading only,
  // each of which the memory file test shows to be refused.
  custom.fccIOProc = mmioFOURCC('M', 'E', 'M', ' ');
  EXPECT_EQ(Open(P("exists.bin"), MMIO_READ, &custom), nullptr);
  EXPECT_EQ(custom.wErrorRet, (UINT)MMIOERR_CANNOTOPEN);

  EXPECT_EQ(Open(P("exists.bin"), MMIO_DELETE), reinterpret_cast<HMMIO>(1));
  EXPECT_FALSE(fs::exists(P("exists.bin")));
  // MMIO_CREATE empties an existing file.
  WriteWholeFile(P("again.bin"), "old");
  HMMIO n = Open(P("again.bin"), MMIO_CREATE | MMIO_WRITE);
  ASSERT_NE(n, nullptr);
  mmioClose(n, 0);
  EXPECT_EQ(fs::file_size(P("again.bin")), 0u);
}

TEST_F(MmioTest, SeeksReadsAndWritesThroughTheBuffer) {
  // The text has 43 characters, so the runs cover no buffer, one that is filled several times, and
  // one that holds everything.
  for (LONG bufferSize : {0, 16, 4096}) {
    SCOPED_TRACE(bufferSize);
    std::string path = P("rw" + std::to_string(bufferSize) + ".bin");
    MMIOINFO info{};
    info.cchBuffer = bufferSize;
    HMMIO h = Open(path, MMIO_CREATE | MMIO_READWRITE | (bufferSize ? MMIO_ALLOCBUF : 0), &info);
    ASSERT_NE(h, nullptr);
    std::string text = "The quick brown fox jumps over the lazy dog";
    ASSERT_EQ(mmioWrite(h, text.data(), static_cast<LONG>(text.size())), static_cast<LONG>(text.size()));
    EXPECT_EQ(mmioSeek(h, 4, SEEK_SET), 4);
    ASSERT_EQ(mmioWrite(h, "QUICK", 5), 5);
    EXPECT_EQ(mmioSeek(h, -8, SEEK_END), static_cast<LONG>(text.size()) - 8);
    char buf[64] = {};
    // Asks for 64 bytes and gets the 8 that are left. The zeroed array ends the string for the
    // comparison.
    EXPECT_EQ(mmioRead(h, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "lazy dog");
    EXPECT_EQ(mmioRead(h, buf, sizeof buf), 0);
    // Position 43 less 100 would fall before the start, and 99 is no known origin. Both seeks fail
    // and leave the position at 43.
    EXPECT_EQ(mmioSeek(h, -100, SEEK_CUR), -1);
    EXPECT_EQ(mmioSeek(h, 0, 99), -1);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(text.size()));
    // Past the end and back: the gap reads as zeros.
    EXPECT_EQ(mmioSeek(h, 50, SEEK_SET), 50);
    ASSERT_EQ(mmioWrite(h, "!", 1), 1);
    // Writes out what is pending and drops the buffer, so the read below has to fetch the bytes
    // from the file again.
    EXPECT_EQ(mmioFlush(h, MMIO_EMPTYBUF), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_SET), 0);
    std::string all(51, 'x');
    EXPECT_EQ(mmioRead(h, all.data(), 60), 51);
    EXPECT_EQ(all, "The QUICK brown fox jumps over the lazy dog" + std::string(7, '\0') + "!");
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadWholeFile(path), all);
  }
}

// Two files read in turn, call after call, each get their own bytes; a
// handle closed after it was used is refused at once, on this thread and on
// another one that used it too.
TEST_F(MmioTest, HandlesUsedInTurnAndClosedHandles) {
  WriteWholeFile(P("a.bin"), "AAAAAAAA");
  WriteWholeFile(P("b.bin"), "BBBBBBBB");
  HMMIO a = Open(P("a.bin"), MMIO_READ), b = Open(P("b.bin"), MMIO_READ);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::string got;
  // One byte from each file in turn, so a mix-up of the two handles or their positions would show
  // in the string.
  for (int i = 0; i < 4; ++i) {
    char c[2] = {};
    ASSERT_EQ(mmioRead(a, c, 1), 1);
    ASSERT_EQ(mmioRead(b, c + 1, 1), 1);
    got.append(c, 2);
  }
  EXPECT_EQ(got, "ABABABAB");
  char c = 0;
  // Reads the fifth byte, since a handle works on any thread. The join comes before c is used
  // again, so the threads never touch it at the same time.
  std::thread other([&] { EXPECT_EQ(mmioRead(a, &c, 1), 1); });
  other.join();
  EXPECT_EQ(mmioClose(a, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioRead(a, &c, 1), -1);
  EXPECT_EQ(mmioSeek(a, 0, SEEK_SET), -1);
  // Run on a new thread started after the close, which must be refused just as this one is.
  std::thread after([&] { EXPECT_EQ(mmioRead(a, &c, 1), -1); });
  after.join();
  EXPECT_EQ(mmioClose(a, 0), MMSYSERR_INVALHANDLE);
  // The other file goes on where it was.
  EXPECT_EQ(mmioRead(b, &c, 1), 1);
  EXPECT_EQ(c, 'B');
  // Closed by another thread right after this one used it: refused here too.
  std::thread closer([&] { EXPECT_EQ(mmioClose(b, 0), MMSYSERR_NOERROR); });
  closer.join();
  EXPECT_EQ(mmioRead(b, &c, 1), -1);
  EXPECT_EQ(mmioClose(b, 0), MMSYSERR_INVALHANDLE);
  // So is a memory file, whose bytes live in the file record itself.
  MMIOINFO mem{};
  mem.fccIOProc = FOURCC_MEM;
  mem.adwInfo[0] = 16;
  HMMIO m = mmioOpen(nullptr, &mem, MMIO_CREATE | MMIO_READWRITE);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(mmioWrite(m, "MM", 2), 2);
  ASSERT_EQ(mmioSeek(m, 0, SEEK_SET), 0);
  // This thread uses the memory file before another one closes it, so the last read checks that
  // nothing remembered from this use lets it through.
  ASSERT_EQ(mmioRead(m, &c, 1), 1);
  EXPECT_EQ(c, 'M');
  std::thread memCloser([&] { EXPECT_EQ(mmioClose(m, 0), MMSYSERR_NOERROR); });
  memCloser.join();
  EXPECT_EQ(mmioRead(m, &c, 1), -1);
}

TEST_F(MmioTest, DirectBufferAccess) {
  std::string path = P("direct.bin");
  MMIOINFO open{};
  open.cchBuffer = 8;
  HMMIO h = Open(path, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF, &open);
  ASSERT_NE(h, nullptr);
  MMIOINFO info;
  // Fills the record with the buffer's pointers. From here the caller moves pchNext itself, and
  // mmio learns of it only through mmioAdvance or mmioSetInfo.
  ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
  ASSERT_NE(info.pchBuffer, nullptr);
  EXPECT_EQ(info.cchBuffer, 8);
  // Fill 20 bytes, advancing whenever the buffer is full.
  for (int i = 0; i < 20; ++i) {
    // With 8 bytes of buffer this happens at i = 8 and i = 16. The last four bytes stay in the
    // buffer until the flush.
    if (info.pchNext == info.pchEndWrite) {
      ASSERT_EQ(mmioAdvance(h, &info, MMIO_WRITE), MMSYSERR_NOERROR);
    }
    *info.pchNext++ = static_cast<char>('a' + i);
    // Marks the buffer as changed in the caller's record; without it the bytes stored through the
    // pointer would not count as something to write.
    info.dwFlags |= MMIO_DIRTY;
  }
  // Hands the moved pointer and the dirty flag back, which has to come before the flush so that
  // the last four bytes are known to it.
  ASSERT_EQ(mmioSetInfo(h, &info, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioFlush(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(ReadWholeFile(path), "abcdefghijklmnopqrst");
  EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 20);

  // Read it back the same way.
  ASSERT_EQ(mmioSeek(h, 2, SEEK_SET), 2);
  // The record is fetched again because the seeks moved the file's position and the old pointers
  // no longer match it.
  ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
  std::string got;
  for (;;) {
    if (info.pchNext == info.pchEndRead) {
      ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), MMSYSERR_NOERROR);
      // mmioAdvance reports no error at the end of the file. An empty readable range after it is
      // the only sign to stop.
      if (info.pchNext == info.pchEndRead) break;  // the end
    }
    got += *info.pchNext++;
  }
  EXPECT_EQ(got, "cdefghijklmnopqrst");
  // Pointers outside the buffer are refused.
  MMIOINFO bad = info;
  // The buffer has 8 bytes, so this points far past its end.
  bad.pchNext = info.pchBuffer + 100;
  EXPECT_EQ(mmioSetInfo(h, &bad, 0), (MMRESULT)MMSYSERR_INVALPARAM);
  mmioClose(h, 0);

  HMMIO u = Open(path, MMIO_READ);
  // A file opened without a buffer has nothing to advance, and the error comes back even though no
  // record is given.
  EXPECT_EQ(mmioAdvance(u, nullptr, MMIO_READ), (MMRESULT)MMIOERR_UNBUFFERED);
  mmioClose(u, 0);
}

TEST_F(MmioTest, RenamesAndReportsAFullDisk) {
  WriteWholeFile(P("old.wav"), "x");
  WriteWholeFile(P("taken.wav"), "y");
  // An existing target is not replaced, and the source stays in place, as the next rename needs
  // it.
  EXPECT_EQ(mmioRename(P("old.wav").c_str(), P("taken.wav").c_str(), nullptr, 0), (MMRESULT)MMIOERR_CANNOTWRITE);
  EXPECT_EQ(mmioRename(P("old.wav").c_str(), P("new.wav").c_str(), nullptr, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(ReadWholeFile(P("new.wav")), "x");
  EXPECT_EQ(mmioRename(P("old.wav").c_str(), P("new2.wav").c_str(), nullptr, 0), (MMRESULT)MMIOERR_FILENOTFOUND);

  host::test::DiskFullFolder disk("mmio-full");
  std::string full = disk.Path("full.bin");
  // Both files are opened while there is still room, so that only the writes meet the full disk.
  HMMIO h = Open(full, MMIO_CREATE | MMIO_WRITE | MMIO_DENYNONE);
  ASSERT_NE(h, nullptr);
  HMMIO b = Open(disk.Path("buffered.bin"), MMIO_CREATE | MMIO_WRITE | MMIO_DENYNONE | MMIO_ALLOCBUF);
  ASSERT_NE(b, nullptr);
  disk.Fill(0);
  // The results are kept and checked only after Release, so a failed check can't end the test
  // while the disk is still full.
  LONG direct = mmioWrite(h, "data", 4);
  LONG buffered = mmioWrite(b, "data", 4);  // into the buffer
  MMRESULT flushed = mmioFlush(b, 0);
  MMRESULT closed = mmioClose(b, 0);
  disk.Release();
  mmioClose(h, 0);
  EXPECT_EQ(direct, -1);
  // A buffered write succeeds as long as the bytes fit in the buffer. The full disk shows only at
  // the flush and again at the close, so callers must check those results too.
  EXPECT_EQ(buffered, 4);
  EXPECT_EQ(flushed, (MMRESULT)MMIOERR_CANNOTWRITE);
  EXPECT_EQ(closed, (MMRESULT)MMIOERR_CANNOTWRITE);
}

TEST_F(MmioTest, APipeIsRefusedAtOnce) {
  // Nobody opens the other end of this pipe. A plain open for reading or for writing alone would
  // wait for it, and the test would hang instead of failing.
  ASSERT_EQ(::mkfifo(P("song.wav").c_str(), 0600), 0);
  for (DWORD flags : {MMIO_READ, MMIO_READWRITE, MMIO_WRITE}) {
    MMIOINFO info{};
    HMMIO h = Open(P("song.wav"), flags | MMIO_DENYNONE, &info);
    EXPECT_EQ(h, nullptr) << flags;
    EXPECT_EQ(info.wErrorRet, (UINT)MMIOERR_ACCESSDENIED) << flags;
    // Closes a handle that was given against expectation, so that it can't affect the next round.
    if (h) mmioClose(h, 0);
  }
}

}  // namespace
