// The preferences file: read whole or as an older, shorter file, written
// whole and safely (a failed write keeps the old file, a failed read keeps
// the block).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/DiskFull.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

class PreferencesTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    kestrom::test::RecordAlerts(true);
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) { return r.defaultButton; });
    std::filesystem::path p = host::LocatePath(PrefsFilePath()).real;
    std::filesystem::create_directories(p.parent_path());
    path_ = p.string();
    Fill(0x11);
    PrefsValid() = false;
  }
  void TearDown() override {
    PrefsValid() = false;
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
  }
  static void Fill(uint8_t v) { std::memset(PrefsBlock(), v, kPrefsSize); }
  static std::string Block() { return std::string(reinterpret_cast<char*>(PrefsBlock()), kPrefsSize); }
  // A file whose byte i is (i * 7 + salt) & 0xFF.
  void WriteFile(size_t size, int salt) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + salt) & 0xFF);
    host::test::WriteWholeFile(path_, s);
  }
  static uint8_t FileByte(size_t i, int salt) { return static_cast<uint8_t>((i * 7 + salt) & 0xFF); }

  std::string path_;
};

TEST_F(PreferencesTest, TheFileLiesInTheWindowsFolder) {
  EXPECT_EQ(std::filesystem::path(path_).filename().string(), "Quarn Kestrom 7 DEMO.PRF");
}

TEST_F(PreferencesTest, AMissingFileLeavesTheDefaultsSilently) {
  EXPECT_EQ(ReadDefaultPrefsFile(), 2);
  EXPECT_EQ(Block(), std::string(kPrefsSize, '\x11'));
  EXPECT_TRUE(kestrom::test::TakeAlertRecords().empty());
}

TEST_F(PreferencesTest, FilesOfEachLength) {
  struct Case {
    size_t size;
    bool keysFromOldArea;
  };
  for (const Case& c : {Case{13170, true}, Case{43169, true}, Case{43170, false}, Case{43670, false},
                        Case{50000, false}}) {
    SCOPED_TRACE(c.size);
    Fill(0x11);
    WriteFile(c.size, 3);
    EXPECT_EQ(ReadDefaultPrefsFile(), 0);
    const size_t read = std::min<size_t>(c.size, kPrefsSize);
    for (size_t i : {size_t{0}, size_t{437}, size_t{6437}, size_t{13169}}) EXPECT_EQ(PrefsBlock()[i], FileByte(i, 3));
    for (size_t i = 0; i < static_cast<size_t>(kPrefsOldKeysSize); i += 97) {
      const uint8_t want = c.keysFromOldArea ? FileByte(kPrefsOldKeys + i, 3) : FileByte(kPrefsKeys + i, 3);
      ASSERT_EQ(PrefsBlock()[kPrefsKeys + i], want) << i;
    }
    // Beyond what was read the block keeps what it held.
    const uint8_t last = read < static_cast<size_t>(kPrefsSize) ? 0x11 : FileByte(kPrefsSize - 1, 3);
    EXPECT_EQ(PrefsBlock()[kPrefsSize - 1], last);
  }
}

TEST_F(PreferencesTest, WrittenWholeOnlyWhenValid) {
  Fill(0x22);
  EXPECT_EQ(WritePrefsFile(), 0);
  EXPECT_FALSE(std::filesystem::exists(path_));

  PrefsValid() = true;
  for (int i = 0; i < kPrefsKeysSize; ++i) PrefsBlock()[kPrefsKeys + i] = static_cast<uint8_t>(i);
  EXPECT_EQ(WritePrefsFile(), 0);
  const std::string file = host::test::ReadWholeFile(path_);
  ASSERT_EQ(file.size(), static_cast<size_t>(kPrefsSize));
  // Earlier versions find their key commands in the old area.
  EXPECT_EQ(file.substr(kPrefsOldKeys, kPrefsOldKeysSize), file.substr(kPrefsKeys, kPrefsOldKeysSize));
  EXPECT_EQ(file, Block());
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));

  // Read back into a different block.
  Fill(0);
  EXPECT_EQ(ReadDefaultPrefsFile(), 0);
  EXPECT_EQ(Block(), file);
}

TEST_F(PreferencesTest, AFailedWriteKeepsTheOldFile) {
  WriteFile(kPrefsSize, 5);
  const std::string old = host::test::ReadWholeFile(path_);
  // The new file cannot be made: a folder stands in its place.
  std::filesystem::create_directories(path_ + ".new/x");
  PrefsValid() = true;
  Fill(0x33);
  EXPECT_NE(WritePrefsFile(), 0);
  EXPECT_EQ(host::test::ReadWholeFile(path_), old);
  EXPECT_FALSE(kestrom::test::TakeAlertRecords().empty());
}

// The preferences on a full disk: the error is shown and the old file kept.
TEST_F(PreferencesTest, AFullDiskKeepsTheOldFile) {
  WriteFile(kPrefsSize, 9);
  const std::string old = host::test::ReadWholeFile(path_);
  PrefsValid() = true;
  Fill(0x44);
  kestrom::test::TakeAlertRecords();
  // The file-size limit stands for the full disk wherever the file lies; on
  // tmpfs the preferences go into that folder's disk.
  host::test::DiskFullFolder disk("prefs-full");
  std::string folder = std::filesystem::path(path_).parent_path().string();
  if (disk.OnTmpfs()) {
    host::test::SetConfigHome(disk.Path());
    std::filesystem::path p = host::LocatePath(PrefsFilePath()).real;
    std::filesystem::create_directories(p.parent_path());
    path_ = p.string();
    folder = p.parent_path().string();
    WriteFile(kPrefsSize, 9);
  }
  disk.Fill(0);
  const int32_t result = WritePrefsFile();
  disk.Release();
  EXPECT_EQ(result, static_cast<int32_t>(ERROR_DISK_FULL));
  EXPECT_EQ(host::test::ReadWholeFile(path_), old);
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
  auto alerts = kestrom::test::TakeAlertRecords();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].text.find("Result Code = 112"), std::string::npos) << alerts[0].text;
  host::test::TakeSyncedFolders();
  EXPECT_EQ(WritePrefsFile(), 0);
  EXPECT_EQ(host::test::ReadWholeFile(path_), Block());
  EXPECT_EQ(host::test::TakeSyncedFolders(), std::vector<std::string>{folder});
}

TEST_F(PreferencesTest, AFailedReadKeepsTheBlock) {
  // The preferences "file" is a folder: opening or reading it fails.
  std::filesystem::create_directories(path_);
  Fill(0x44);
  EXPECT_NE(ReadDefaultPrefsFile(), 0);
  EXPECT_EQ(Block(), std::string(kPrefsSize, '\x44'));
}

}  // namespace
