/*
 * Checks the reading and writing of INI files through the profile calls: lookup rules, lists,
 * edits that keep foreign lines, checksummed structures, damaged input and concurrent use. Most
 * tests write a file byte for byte, go through the calls and then compare either the returned
 * values or the whole file again. The fixture places both the test file and the configuration
 * folder in a temporary tree, so names without a folder also end up there.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Profile.h"

namespace {

namespace fs = std::filesystem;
using host::test::MakeTempFolder;
using host::test::ReadWholeFile;
using host::test::WriteWholeFile;




// A double-zero-terminated list as a vector.
std::vector<std::string> List(const char* buf, DWORD n) {
  std::vector<std::string> out;
  // n counts every string with its terminator but not the extra zero at the end of the list. For
  // "Key" n is 4: one string is taken, i moves on by 3 + 1 and the loop ends.
  for (DWORD i = 0; i < n;) {
    out.emplace_back(buf + i);
    i += static_cast<DWORD>(out.back().size()) + 1;
  }
  return out;
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempFolder("profile");
    // INI names without a folder are looked up below the configuration folder, so this keeps the
    // tests away from the user's real files.
    host::test::SetConfigHome(dir_ + "/config");
    ini_ = dir_ + "/test.ini";
  }
  void TearDown() override {
    const char* home = std::getenv("HOST_CONFIG_HOME");
    host::test::SetConfigHome(home ? home : "");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Get(const char* section, const char* key, const char* def = "<none>") {
    char buf[512];
    GetPrivateProfileString(section, key, def, buf, sizeof buf, ini_.c_str());
    return buf;
  }
  std::string dir_, ini_;
};

// Almost every line stands for one rule: blanks around values, matching and mismatched quotes, a
// repeated key, blanks inside section brackets, and a second section whose name differs only in
// case.
const char kSample[] =
    "; settings\r\n"
    "[General]\r\n"
    "Name =  Hello World  \r\n"
    "Quoted=\" padded \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "Empty=\r\n"
    "Number=  -42abc\r\n"
    "Plus=+7\r\n"
    "Letters=abc\r\n"
    "Name=second one is ignored\r\n"
    "\r\n"
    "[ other ]\r\n"
    "Key=1\r\n"
    "[GENERAL]\r\n"
    "Late=ignored\r\n";

TEST_F(ProfileTest, ReadsWithThePlatformsRules) {
  WriteWholeFile(ini_, kSample);
  // A null default acts like an empty one. Name and section match in any case, one matching pair
  // of quotes is removed and blanks inside it are kept.
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    std::string want;
  } cases[] = {
      {"general", "NAME", nullptr, "Hello World"},
      {"General", "Quoted", nullptr, " padded "},
      {"General", "Single", nullptr, "x"},
      {"General", "Mismatch", nullptr, "\"abc'"},
      {"General", "Empty", "dflt", ""},
      {"General", "Late", "dflt", "dflt"},   // only the first section of a name counts
      {"Other", "key", nullptr, "1"},
      {"General", "missing", "dflt  \t", "dflt"},  // trailing blanks of the default go
      {"General", "missing", "  lead", "  lead"},
      {"General", "missing", nullptr, ""},
      {"Nowhere", "Name", "d", "d"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;

  // Eight bytes hold seven characters and the terminator, so "Hello World" is cut to "Hello W".
  char buf[8];
  EXPECT_EQ(GetPrivateProfileString("General", "Name", "", buf, sizeof buf, ini_.c_str()), 7u);  // size - 1
  EXPECT_STREQ(buf, "Hello W");
  EXPECT_EQ(GetPrivateProfileString("General", "Name", "", buf, 0, ini_.c_str()), 0u);

  // The number is read up to the first character that does not fit, so -42abc gives -42, returned
  // as unsigned. Text without digits and an empty value give 0; the default is used only when the
  // key is missing.
  struct IntCase {
    const char* key;
    INT def;
    UINT want;
  } ints[] = {
      {"Number", 5, static_cast<UINT>(-42)}, {"Plus", 5, 7}, {"Letters", 5, 0},
      {"Empty", 5, 0},                        {"Missing", 5, 5}, {"Missing", -3, static_cast<UINT>(-3)},
  };
  for (const IntCase& c : ints) EXPECT_EQ(GetPrivateProfileInt("General", c.key, c.def, ini_.c_str()), c.want) << c.key;

  // A missing file gives the defaults.
  char none[16];
  EXPECT_EQ(GetPrivateProfileString("a", "b", "def", none, sizeof none, (dir_ + "/none.ini").c_str()), 3u);
  EXPECT_STREQ(none, "def");
  EXPECT_EQ(GetPrivateProfileInt("a", "b", 9, (dir_ + "/none.ini").c_str()), 9u);
}

TEST_F(ProfileTest, ListsSectionsKeysAndEntries) {
  WriteWholeFile(ini_, kSample);
  char buf[512];
  // A null section asks for the names of the sections, and a null key, further down, for the keys
  // of one section.
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, ini_.c_str());
  // General is listed once although the file has it twice, and other comes without the blanks
  // inside its brackets.
  EXPECT_EQ(List(buf, n), (std::vector<std::string>{"General", "other"}));
  EXPECT_EQ(buf[n], '\0');
  n = GetPrivateProfileSectionNames(buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(List(buf, n), (std::vector<std::string>{"General", "other"}));
  n = GetPrivateProfileString("OTHER", nullptr, "", buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(List(buf, n), (std::vector<std::string>{"Key"}));
  EXPECT_EQ(n, 4u);
  n = GetPrivateProfileString("General", nullptr, "", buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(List(buf, n)[0], "Name");
  // Nine, because the list keeps the repeated Name, while Late belongs to the second section of
  // that name and is left out.
  EXPECT_EQ(List(buf, n).size(), 9u);
  n = GetPrivateProfileSection("general", buf, sizeof buf, ini_.c_str());
  std::vector<std::string> entries = List(buf, n);
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries[0], "Name=Hello World");
  // Listing a whole section trims the blanks around key and value but keeps the quotes, which a
  // lookup of the single value removes.
  EXPECT_EQ(entries[1], "Quoted=\" padded \"");

  // A cut list ends in two zeros; the result is size - 2.
  char small[10];
  // Filled with another character first, so that the two closing zeros must have been written by
  // the call.
  std::memset(small, 'Z', sizeof small);
  n = GetPrivateProfileString("General", nullptr, "", small, sizeof small, ini_.c_str());
  EXPECT_EQ(n, 8u);
  // Ten bytes less two zeros leave eight: "Name", its terminator and "Quo". The length is given
  // because the expected string contains zeros.
  EXPECT_EQ(std::string(small, 10), std::string("Name\0Quo\0\0", 10));
  n = GetPrivateProfileSectionNames(small, 3, ini_.c_str());
  // Three bytes leave room for one character before the two zeros.
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(std::string(small, 3), std::string("G\0\0", 3));
  n = GetPrivateProfileString("Nowhere", nullptr, "", buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buf[0], '\0');
}

TEST_F(ProfileTest, WritesChangeOnlyTheirLines) {
  // Line ends are bare newlines and the last line has none, so every line the calls rewrite or add
  // shows by its \r\n.
  const std::string original =
      "; keep me\n"
      "[A]\n"
      "x = 1\n"
      "junk line without equals\n"
      "\n"
      "[B]\n"
      "y=2\n"
      "; last comment";
  WriteWholeFile(ini_, original);
  const char* f = ini_.c_str();
  EXPECT_TRUE(WritePrivateProfileString("a", "X", "10", f));      // changed in place
  EXPECT_TRUE(WritePrivateProfileString("A", "new", "n", f));      // after the last entry of [A]
  EXPECT_TRUE(WritePrivateProfileString("C", "z", "3", f));        // a new section at the end
  // The changed line keeps the file's spelling of the key, x, but loses the blanks around the
  // equals sign. The last comment gets a line end first, since the new section header would
  // otherwise be glued to it.
  EXPECT_EQ(ReadWholeFile(ini_),
            "; keep me\n"
            "[A]\n"
            "x=10\r\n"
            "junk line without equals\n"
            "new=n\r\n"
            "\n"
            "[B]\n"
            "y=2\n"
            "; last comment\r\n"
            "[C]\r\n"
            "z=3\r\n");
  EXPECT_EQ(Get("A", "x"), "10");
  EXPECT_TRUE(WritePrivateProfileString("A", "x", nullptr, f));   // deletes the key
  EXPECT_TRUE(WritePrivateProfileString("b", nullptr, nullptr, f));  // deletes the section
  // Deleting from a section that does not exist succeeds and leaves the file as it is.
  EXPECT_TRUE(WritePrivateProfileString("Nowhere", "k", nullptr, f));
  // With the section go all lines up to the next header, so the comment below y=2 is gone as well.
  EXPECT_EQ(ReadWholeFile(ini_),
            "; keep me\n"
            "[A]\n"
            "junk line without equals\n"
            "new=n\r\n"
            "\n"
            "[C]\r\n"
            "z=3\r\n");
  EXPECT_EQ(Get("B", "y"), "<none>");

  // A whole section replaced, then deleted.
  EXPECT_TRUE(WritePrivateProfileSection("C", "p=1\0q=2\0", f));
  // The new entries replace the whole content of the section, which is why z is no longer found.
  EXPECT_EQ(Get("C", "q"), "2");
  EXPECT_EQ(Get("C", "z"), "<none>");
  EXPECT_TRUE(WritePrivateProfileSection("C", nullptr, f));
  EXPECT_EQ(Get("C", "p"), "<none>");
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", f));

  // A new file is created.
  std::string fresh = dir_ + "/fresh.ini";
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", fresh.c_str()));
  EXPECT_EQ(ReadWholeFile(fresh), "[S]\r\nk=v\r\n");
  // A missing file is created, a missing folder is not.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (dir_ + "/no/such.ini").c_str()));
}

TEST_F(ProfileTest, NamesWithoutAFolderLieInTheWindowsFolder) {
  EXPECT_TRUE(WritePrivateProfileString("Recent File List", "File1", "C:\\a.hdp", "trelvo.ini"));
  std::string windows = dir_ + "/config/Windows";
  EXPECT_EQ(ReadWholeFile(windows + "/trelvo.ini"), "[Recent File List]\r\nFile1=C:\\a.hdp\r\n");
  char buf[64];
  // The file name itself is also matched without regard to case: the file on disk is in lower
  // case.
  GetPrivateProfileString("recent file list", "file1", "", buf, sizeof buf, "TRELVO.INI");
  EXPECT_STREQ(buf, "C:\\a.hdp");

  EXPECT_TRUE(WriteProfileString("kestrom", "Font", "Arial"));
  // The calls that take no file name work on win.ini in the same folder.
  EXPECT_TRUE(fs::exists(windows + "/win.ini"));
  GetProfileString("KESTROM", "font", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "Arial");
  EXPECT_TRUE(WriteProfileString("kestrom", "Size", "12"));
  EXPECT_EQ(GetProfileInt("kestrom", "size", 0), 12u);
  EXPECT_EQ(GetProfileInt("kestrom", "none", 4), 4u);
}

TEST_F(ProfileTest, StructsCarryAChecksum) {
  const BYTE data[5] = {0x01, 0xAB, 0x00, 0xFF, 0x10};
  ASSERT_TRUE(WritePrivateProfileStruct("Bin", "Rec", (LPVOID)data, sizeof data, ini_.c_str()));
  // The bytes as hex digits, followed by the low byte of their sum: 01 + AB + 00 + FF + 10 = 1BB,
  // so BB.
  EXPECT_EQ(Get("Bin", "Rec"), "01AB00FF10BB");
  BYTE back[5] = {};
  EXPECT_TRUE(GetPrivateProfileStruct("Bin", "Rec", back, sizeof back, ini_.c_str()));
  EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
  // The stored record has five bytes; asking for four must fail rather than give a part of it.
  BYTE wrongSize[4];
  EXPECT_FALSE(GetPrivateProfileStruct("Bin", "Rec", wrongSize, sizeof wrongSize, ini_.c_str()));
  // The data is unchanged but the checksum is one too high.
  WritePrivateProfileString("Bin", "Rec", "01AB00FF10BC", ini_.c_str());
  EXPECT_FALSE(GetPrivateProfileStruct("Bin", "Rec", back, sizeof back, ini_.c_str()));
  // The X is no hex digit, so the text cannot be turned back into bytes.
  WritePrivateProfileString("Bin", "Rec", "01AB00FF1XBB", ini_.c_str());
  EXPECT_FALSE(GetPrivateProfileStruct("Bin", "Rec", back, sizeof back, ini_.c_str()));
  EXPECT_FALSE(GetPrivateProfileStruct("Bin", "None", back, sizeof back, ini_.c_str()));
}

TEST_F(ProfileTest, ADamagedFileIsReadWhereItCanBeAndNeverShrinks) {
  std::string junk;
  // The length is given because the text contains zeros, at which a plain literal would end: 8
  // bytes of header, 7 of "binary=" and 2 more make 17.
  junk += std::string("\x7F" "ELF\x01\x00\x00\x00" "binary=\xFF\xFE", 17);
  junk += "\n[Good]\nkey=value\n";
  junk += "long=" + std::string(200000, 'L') + "\n";
  junk += std::string("nul=a\0b\n", 8);
  junk += "[Broken\nafter=broken\nlast=no line end";
  WriteWholeFile(ini_, junk);
  EXPECT_EQ(Get("Good", "key"), "value");
  // A zero byte within the line makes its key count as missing, while the lines around it stay
  // readable.
  EXPECT_EQ(Get("Good", "nul"), "<none>");
  EXPECT_EQ(Get("Good", "after"), "broken");  // "[Broken" is no section header
  EXPECT_EQ(Get("Good", "last"), "no line end");
  // A value of 200000 characters is cut to the buffer like a short one.
  char big[8];
  EXPECT_EQ(GetPrivateProfileString("Good", "long", "", big, sizeof big, ini_.c_str()), 7u);

  ASSERT_TRUE(WritePrivateProfileString("Good", "added", "1", ini_.c_str()));
  std::string now = ReadWholeFile(ini_);
  // All the old bytes remain, the unreadable ones too. The last line had no line end, so one is
  // added before the new entry.
  EXPECT_EQ(now, junk + "\r\nadded=1\r\n");
  ASSERT_TRUE(WritePrivateProfileString("New", "k", "v", ini_.c_str()));
  EXPECT_EQ(ReadWholeFile(ini_), junk + "\r\nadded=1\r\n[New]\r\nk=v\r\n");

  // A file that cannot be read is left alone.
  fs::create_directories(dir_ + "/folder.ini");
  // A folder has the name of the INI file, so it can be neither read nor replaced as one.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (dir_ + "/folder.ini").c_str()));
  EXPECT_TRUE(fs::is_directory(dir_ + "/folder.ini"));
}

TEST_F(ProfileTest, AReadOnlyFileIsNotWritten) {
  WriteWholeFile(ini_, "[S]\r\nk=old\r\n");
  ::chmod(ini_.c_str(), 0444);
  // The folder around it is still writable, so the file's own permission must be what stops the
  // write.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", ini_.c_str()));
  EXPECT_EQ(ReadWholeFile(ini_), "[S]\r\nk=old\r\n");
  ::chmod(ini_.c_str(), 0644);
}

TEST_F(ProfileTest, SeesChangesOfOtherWriters) {
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "mine", ini_.c_str()));
  // This read gives the calls a chance to remember the content; the next one must notice that the
  // file has changed since.
  EXPECT_EQ(Get("S", "k"), "mine");
  // Another program rewrites the file in place.
  {
    std::ofstream out(ini_, std::ios::binary | std::ios::trunc);
    out << "[S]\r\nk=theirs, longer\r\n";
  }
  EXPECT_EQ(Get("S", "k"), "theirs, longer");
  // Rewritten again at once, so a change shortly after another must be seen too. The temporary
  // stream closes, and so writes out its text, at the end of this statement.
  std::ofstream(ini_, std::ios::binary | std::ios::trunc) << "[S]\r\nk=ours\r\n";
  EXPECT_EQ(Get("S", "k"), "ours");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothingAndReadersSeeWholeFiles) {
  const int kKeys = 60;
  std::atomic<bool> stop{false};
  // Counted in the reader thread and checked by the main thread after the join.
  std::atomic<int> partial{0};
  std::thread reader([&] {
    while (!stop) {
      std::string s = ReadWholeFile(ini_);
      // Every version of the file ends with a complete line.
      if (!s.empty() && s.substr(s.size() - 2) != "\r\n") ++partial;
    }
  });
  // Both writers change the same section of the same file. Were reading and rewriting not one
  // step, a writer could put back an older content and drop the other's key.
  auto writer = [&](const char* prefix) {
    for (int i = 0; i < kKeys; ++i) {
      std::string key = prefix + std::to_string(i);
      EXPECT_TRUE(WritePrivateProfileString("Load", key.c_str(), (key + "-value").c_str(), ini_.c_str()));
    }
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  // Set after both writers are done, so the reader runs until the last write.
  stop = true;
  reader.join();
  EXPECT_EQ(partial.load(), 0);
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < kKeys; ++i) {
      std::string key = prefix + std::to_string(i);
      // All 120 keys must be there, 60 from each writer, with their own values.
      EXPECT_EQ(Get("Load", key.c_str()), key + "-value");
    }
}

}  // namespace
