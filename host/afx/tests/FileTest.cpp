// CFile and CArchive over the host's files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AppFixture.h"

namespace {

// Writes files through CFile, CMirrorFile and CArchive into a folder made for the test, then
// compares what reached the disk, the error causes and the values read back. The bytes are fetched
// with a plain binary std::ifstream, so these checks don't lean on the classes being tested.
// Buffered data counts as written only after Close, which is why the tests close a file or an
// archive before looking at its final contents.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempFolder("file"); }
  std::string dir;
};

TEST_F(FileTest, OpenReadWriteSeekAndLength) {
  std::string path = dir + "/data.bin";
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
  f.Write("hello world", 11);
  EXPECT_EQ(f.GetLength(), 11u);
  EXPECT_EQ(f.Seek(6, CFile::begin), 6u);
  char buffer[16] = {};
  // Eleven bytes less the six skipped leave five, so a request for 16 gives 5. The zeroed buffer
  // supplies the terminator that the string comparison needs.
  EXPECT_EQ(f.Read(buffer, sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "world");
  EXPECT_EQ(f.Read(buffer, sizeof buffer), 0u);  // at the end
  f.SetLength(5);
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_EQ(f.GetFileName(), "data.bin");
  EXPECT_EQ(f.GetFileTitle(), "data");
  f.Close();
  EXPECT_EQ(ReadAll(path), "hello");
}

TEST_F(FileTest, ErrorsBecomeFileExceptionsWithTheirCause) {
  std::string missing = dir + "/missing.bin";
  CFileException e;
  CFile f;
  // With an exception object passed in, Open reports failure by its return value and fills e. The
  // constructor further down has no such way out and throws.
  EXPECT_FALSE(f.Open(missing.c_str(), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
  char text[512];
  ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
  EXPECT_EQ(std::string(text), missing + " was not found.");
  bool thrown = false;
  try {
    CFile g(missing.c_str(), CFile::modeRead);
  } catch (CFileException* x) {
    thrown = x->m_cause == CFileException::fileNotFound;
    // Framework exceptions are thrown by pointer and belong to whoever catches them. The cause is
    // read first because x is gone after Delete.
    x->Delete();
  }
  EXPECT_TRUE(thrown);
  struct Cause {
    LONG os;
    int cause;
  };
  // 12345 stands for a system error with no cause of its own, which must fall back to
  // genericException.
  for (Cause c : {Cause{ERROR_PATH_NOT_FOUND, CFileException::badPath}, Cause{ERROR_ACCESS_DENIED, CFileException::accessDenied},
                  Cause{ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
                  Cause{ERROR_DISK_FULL, CFileException::diskFull}, Cause{ERROR_HANDLE_EOF, CFileException::endOfFile},
                  Cause{12345, CFileException::genericException}})
    EXPECT_EQ(CFileException::OsErrorToException(c.os), c.cause) << c.os;
}

TEST_F(FileTest, MirrorFileReplacesTheOldFileOnlyWhenClosed) {
  std::string path = dir + "/keep.bin";
  {
    // The inner block closes the stream, so "old" is on disk before the mirror file opens the same
    // path.
    std::ofstream out(path, std::ios::binary);
    out << "old";
  }
  CMirrorFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  f.Write("new contents", 12);
  EXPECT_EQ(ReadAll(path), "old");  // still the old one while writing
  f.Close();
  EXPECT_EQ(ReadAll(path), "new contents");
  CMirrorFile g;
  ASSERT_TRUE(g.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  g.Write("x", 1);
  g.Abort();
  EXPECT_EQ(ReadAll(path), "new contents");  // an aborted write leaves it
}

TEST_F(FileTest, ArchiveRoundTripsValuesAndStringLengths) {
  std::string path = dir + "/archive.bin";
  // The lengths sit around the limits of the length prefix: 254 is the largest that fits a single
  // byte, 255 is itself the marker for a longer form, and 70000 exceeds a word.
  CString s254(std::string(254, 'a'));
  CString s255(std::string(255, 'b'));
  CString s70000(std::string(70000, 'c'));
  {
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    // The casts pick the overload and with it the number of bytes stored. Loading must use the
    // same types in the same order.
    ar << static_cast<BYTE>(1) << static_cast<WORD>(0x0203) << static_cast<LONG>(-4) << static_cast<DWORD>(5)
       << 1.5f << 2.25 << static_cast<LONGLONG>(-6) << CString("") << s254 << s255 << s70000;
    ar.Close();
  }
  std::string bytes = ReadAll(path);
  ASSERT_GT(bytes.size(), 31u);
  EXPECT_EQ(bytes.substr(0, 3), std::string("\x01\x03\x02", 3));  // little-endian
  // String lengths: a byte, 0xFF + a word, 0xFF 0xFFFF + a double word.
  size_t at = 1 + 2 + 4 + 4 + 4 + 8 + 8;
  EXPECT_EQ(static_cast<unsigned char>(bytes[at]), 0u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[at + 1]), 254u);
  // Skips the empty string's length byte, then the length byte and 254 characters of s254: 31 + 1
  // + 1 + 254 = 287.
  size_t at255 = at + 1 + 1 + 254;
  EXPECT_EQ(bytes.substr(at255, 3), std::string("\xFF\xFF\x00", 3));
  size_t at70000 = at255 + 3 + 255;
  // 70000 is 0x00011170, stored low byte first as 70 11 01 00. The explicit count keeps the zero
  // byte in the expected string.
  EXPECT_EQ(bytes.substr(at70000, 7), std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7));

  CFile f(path.c_str(), CFile::modeRead);
  CArchive ar(&f, CArchive::load);
  BYTE b;
  WORD w;
  LONG l;
  DWORD dw;
  float fl;
  double d;
  LONGLONG ll;
  CString e, a, c, big;
  ar >> b >> w >> l >> dw >> fl >> d >> ll >> e >> a >> c >> big;
  EXPECT_EQ(b, 1);
  EXPECT_EQ(w, 0x0203);
  EXPECT_EQ(l, -4);
  EXPECT_EQ(dw, 5u);
  EXPECT_EQ(fl, 1.5f);
  EXPECT_EQ(d, 2.25);
  EXPECT_EQ(ll, -6);
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_EQ(a, s254);
  EXPECT_EQ(c, s255);
  EXPECT_EQ(big, s70000);
  // Past the end: the archive's end-of-file exception.
  bool atEnd = false;
  try {
    ar >> b;
  } catch (CArchiveException* x) {
    atEnd = x->m_cause == CArchiveException::endOfFile;
    x->Delete();
  }
  EXPECT_TRUE(atEnd);
}

TEST_F(FileTest, TryCatchMacrosDeleteWhatTheyCatch) {
  int caught = 0;
  // END_CATCH deletes the caught exception, so the handler only copies the cause and must not call
  // Delete.
  TRY { AfxThrowFileException(CFileException::diskFull); }
  CATCH(CFileException, e) { caught = e->m_cause; }
  END_CATCH
  EXPECT_EQ(caught, CFileException::diskFull);
  bool passedOn = false;
  try {
    TRY { AfxThrowUserException(); }
    // THROW_LAST passes the same exception on without deleting it, so the outer plain catch
    // becomes its owner.
    CATCH_ALL(e) { THROW_LAST(); }
    END_CATCH_ALL
  } catch (CUserException* e) {
    passedOn = true;
    e->Delete();
  }
  EXPECT_TRUE(passedOn);
}

}  // namespace
