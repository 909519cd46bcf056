/*
 * Exercises the registry calls and compares what they return with what lies on disk, where a key
 * is a folder and its values are lines of a file named %values inside it. The fixture points the
 * configuration home at a temporary folder and creates one key there; the tests work through that
 * handle or open the same key again by its path. Several tests read, write or look for files
 * directly, so they depend on the exact folder spelling and the exact text of the values file. The
 * last test adds threads and a forked process that write to the same key at once.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Registry.h"

namespace {

namespace fs = std::filesystem;
using host::test::MakeTempFolder;
using host::test::ReadWholeFile;



// gtest builds a new fixture object for each test, so every test creates its key afresh and
// removes its folder afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempFolder("registry");
    // The home must be set before the first registry call, because KeyFolder expects the key below
    // dir_.
    host::test::SetConfigHome(dir_);
    // One call creates the whole path, parents included. If it fails, the ASSERT keeps the test
    // body from running, but TearDown still runs.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Quarn\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                             nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    const char* home = std::getenv("HOST_CONFIG_HOME");
    // Goes back to the home named in the environment, or to an empty one if the variable is unset,
    // before the folder is removed.
    host::test::SetConfigHome(home ? home : "");
    // With an error_code, remove_all reports a failure there instead of throwing, so a leftover
    // folder fails no test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The spelling must match the path in SetUp letter for letter, because the file checks are
  // case-sensitive even though key lookup is not.
  std::string KeyFolder() const { return dir_ + "/registry/HKEY_CURRENT_USER/Software/Quarn/Test"; }
  std::string QueryString(HKEY k, const char* name) {
    char buf[256] = {};
    DWORD size = sizeof buf, type = 0;
    if (RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size) != ERROR_SUCCESS) return "<none>";
    return std::string(buf, size);
  }
  std::string dir_;
  // Opened with full access; null until SetUp has created the key.
  HKEY key_ = nullptr;
};

TEST_F(RegistryTest, KeysAreFoldersFoundIgnoringCase) {
  EXPECT_TRUE(fs::is_directory(KeyFolder()));
  HKEY k;
  DWORD disposition = 0;
  // Three path parts differ from the existing folders in case only, so they must resolve to those
  // folders, and Sub alone is new. The next checks prove it: Sub appears under the folder as SetUp
  // spelled it.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\quarn\\TEST\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                           &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
  EXPECT_TRUE(fs::is_directory(KeyFolder() + "/Sub"));
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\QUARN\\test\\SUB", 0, nullptr, 0, KEY_READ, nullptr, &k,
                           &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);
  // Opening, unlike creating, must not make a missing key.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Quarn\\Missing", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyEx(key_, "sub", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  // Names that are no valid folder names still make distinct keys.
  ASSERT_EQ(RegCreateKey(key_, "audio/x-wav", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  // Used as a folder name as it stands, \"..\" would mean the parent folder; it has to become a
  // sub-key of its own.
  ASSERT_EQ(RegCreateKey(key_, "..", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  char name[64];
  std::vector<std::string> names;
  // The order ignores case: \"audio/x-wav\" comes before \"Sub\", while a plain byte comparison
  // would put the capital S first. The names also come back as given, not in whatever form the
  // folders carry.
  for (DWORD i = 0; RegEnumKey(key_, i, name, sizeof name) == ERROR_SUCCESS; ++i) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"..", "audio/x-wav", "Sub"}));

  // RegOpenKey and RegCreateKey hand back the same handle for an empty sub-key.
  HKEY same;
  EXPECT_EQ(RegOpenKey(key_, "", &same), ERROR_SUCCESS);
  // This handle is not closed here, because it is key_ itself, which later lines and TearDown
  // still use.
  EXPECT_EQ(same, key_);
  EXPECT_EQ(RegCreateKey(key_, nullptr, &same), ERROR_SUCCESS);
  EXPECT_EQ(same, key_);
  // Closing a predefined root succeeds although no call opened it.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234)), "x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
}

// Writes one value of each kind, reads them back through a second handle and then checks the text
// of the file itself.
TEST_F(RegistryTest, ValuesOfEveryTypeSurviveTheFile) {
  // Holds the characters that would upset a file of quoted lines: a quote, a backslash, a tab, a
  // newline and bytes above 0x7F.
  static const char kText[] = "quote \" back \\ tab\t new\nline \xE9t\xE9";
  // Data is counted bytes, not a C string. The explicit lengths keep embedded zeros, so
  // \"default\\0\" with length 8 is seven letters and a zero. \"raw\" has no terminator and must
  // not gain one, Empty has no bytes at all, and Odd carries a type number outside the named ones.
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"", REG_SZ, std::string("default\0", 8)},
      {"Text", REG_SZ, std::string(kText, sizeof kText)},
      {"NoTerminator", REG_SZ, "raw"},
      {"Path", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9)},
      {"Bytes", REG_BINARY, std::string("\x00\xFF\x10\x80", 4)},
      {"Empty", REG_BINARY, ""},
      {"Count", REG_DWORD, std::string("\x2A\x00\x00\x80", 4)},
      {"List", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
      {"Nothing", REG_NONE, std::string("\x01\x02", 2)},
      {"Odd", 0x1234, "xyz"},
  };
  // All values are written before any is read, so a write that dropped earlier values would show
  // up below.
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueEx(key_, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                            static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS)
        << c.name;
  // A fresh handle reads everything back from the disk.
  HKEY k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Quarn\\Test", 0, KEY_READ, &k), ERROR_SUCCESS);
  for (const Case& c : cases) {
    DWORD type = 0, size = 0;
    // A null buffer asks for type and size only; the size then sets the length of the buffer for
    // the second call.
    ASSERT_EQ(RegQueryValueEx(k, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    ASSERT_EQ(size, c.data.size()) << c.name;
    std::string back(size, '\0');
    EXPECT_EQ(RegQueryValueEx(k, c.name, nullptr, &type, reinterpret_cast<LPBYTE>(back.data()), &size), ERROR_SUCCESS);
    EXPECT_EQ(back, c.data) << c.name;
  }
  RegCloseKey(k);
  std::string file = ReadWholeFile(KeyFolder() + "/%values");
  // The bytes 2A 00 00 80 are a little-endian number, so the file shows 8000002a.
  EXPECT_NE(file.find("\"Count\"=dword:8000002a"), std::string::npos) << file;
  // The value with the empty name is written as @, and its text is shown without the terminating
  // zero.
  EXPECT_NE(file.find("@=sz:\"default\""), std::string::npos) << file;

  // Replacing keeps one value under the name first given.
  DWORD v = 7;
  ASSERT_EQ(RegSetValueEx(key_, "COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  DWORD got = 0, size = 4;
  EXPECT_EQ(RegQueryValueEx(key_, "count", nullptr, nullptr, reinterpret_cast<LPBYTE>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 7u);
  char name[32];
  DWORD nameLength = sizeof name;
  // The name buffer has room for 32 characters, and index 2 shows that the replacement added no
  // second entry.
  EXPECT_EQ(RegEnumValue(key_, 2, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);  // after "" and "Bytes"
  EXPECT_STREQ(name, "Count");
}

TEST_F(RegistryTest, QuerySizesAndErrors) {
  // Ten digits and the terminator make the 11 bytes expected below.
  const char text[] = "0123456789";
  ASSERT_EQ(RegSetValueEx(key_, "T", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  DWORD size = 0, type = 0;
  EXPECT_EQ(RegQueryValueEx(key_, "t", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  char small[4] = "abc";
  size = sizeof small;
  // Four bytes cannot take 11, so the call fails but still reports the size needed, which lets a
  // caller retry with a larger buffer.
  EXPECT_EQ(RegQueryValueEx(key_, "T", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(RegQueryValueEx(key_, "none", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A buffer without a size is refused, since the call could not know how much room there is.
  EXPECT_EQ(RegQueryValueEx(key_, "T", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteValue(key_, "none"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(key_, "t"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key_, "T", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

  // A key opened for reading refuses changes.
  HKEY ro;
  // Rights belong to the handle, not to the key: key_ keeps full access to the same key meanwhile.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Quarn\\Test", 0, KEY_READ, &ro), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueEx(ro, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  // No value \"x\" exists, so this also shows that the right is checked before the name is looked
  // up.
  EXPECT_EQ(RegDeleteValue(ro, "x"), ERROR_ACCESS_DENIED);
  HKEY sub;
  EXPECT_EQ(RegCreateKeyEx(ro, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(fs::exists(KeyFolder() + "/New"));
  HKEY wo;
  // RegOpenKeyEx with no sub-key gives a handle with its own rights, here for writing only, so
  // queries and enumeration through it are refused.
  ASSERT_EQ(RegOpenKeyEx(key_, nullptr, 0, KEY_WRITE, &wo), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(wo, "x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  char name[8];
  EXPECT_EQ(RegEnumKey(wo, 0, name, sizeof name), ERROR_ACCESS_DENIED);
  RegCloseKey(wo);
  EXPECT_EQ(RegCloseKey(ro), ERROR_SUCCESS);
  // A closed handle stays invalid, both for a second close and for a query.
  EXPECT_EQ(RegCloseKey(ro), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(ro, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

// Keys and values are created out of order and in mixed case, so the sorted results cannot come
// from the order of creation.
TEST_F(RegistryTest, EnumerationsAreSortedAndBounded) {
  for (const char* k : {"beta", "Alpha", "gamma"}) {
    HKEY h;
    ASSERT_EQ(RegCreateKey(key_, k, &h), ERROR_SUCCESS);
    RegCloseKey(h);
  }
  DWORD one = 1;
  for (const char* v : {"Zed", "apple", "Mango", "banana-long-name"})
    ASSERT_EQ(RegSetValueEx(key_, v, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  std::vector<std::string> keys, values;
  char name[64];
  DWORD i = 0;
  // Only ERROR_NO_MORE_ITEMS ends the loop; any other failure ends the test through the ASSERT, so
  // the loop cannot spin on an error.
  for (;; ++i) {
    // The size goes in as the room available and comes back as the name's length without
    // terminator, so it must be reset on each pass.
    DWORD n = sizeof name;
    FILETIME ft{};
    LONG r = RegEnumKeyEx(key_, i, name, &n, nullptr, nullptr, nullptr, &ft);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    EXPECT_EQ(n, std::strlen(name));
    // A FILETIME counts 100 ns steps from 1601, and its high half grows by one about every 430
    // seconds, so it is nonzero for any present-day time.
    EXPECT_NE(ft.dwHighDateTime, 0u);
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  for (i = 0;; ++i) {
    DWORD n = sizeof name, type = 0, data = 0, size = sizeof data;
    LONG r = RegEnumValue(key_, i, name, &n, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(data, 1u);
    values.push_back(name);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"apple", "banana-long-name", "Mango", "Zed"}));
  // \"Alpha\" needs 6 characters with its terminator, so 5 is one too few.
  DWORD n = 5;
  EXPECT_EQ(RegEnumKeyEx(key_, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  n = 5;
  // Index 1 is \"banana-long-name\", far longer than 5.
  EXPECT_EQ(RegEnumValue(key_, 1, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(RegEnumKey(key_, 0, name, 5), ERROR_MORE_DATA);

  DWORD subKeys, maxSub, values2, maxName, maxData;
  FILETIME last{};
  ASSERT_EQ(RegQueryInfoKey(key_, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values2, &maxName, &maxData,
                            nullptr, &last),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  // The longest names are counted without terminator: 5 for \"Alpha\" and \"gamma\", and below 16
  // for \"banana-long-name\".
  EXPECT_EQ(maxSub, 5u);
  EXPECT_EQ(values2, 4u);
  EXPECT_EQ(maxName, 16u);
  EXPECT_EQ(maxData, 4u);
  EXPECT_NE(last.dwHighDateTime, 0u);
}

TEST_F(RegistryTest, DeletingKeys) {
  HKEY parent, child;
  // Creates Parent on the way, so a single handle comes back for two new keys.
  ASSERT_EQ(RegCreateKey(key_, "Parent\\Child", &child), ERROR_SUCCESS);
  DWORD v = 3;
  ASSERT_EQ(RegSetValueEx(child, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKey(key_, "Parent", &parent), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(key_, "parent"), ERROR_ACCESS_DENIED);  // it has a sub-key
  // The key is deleted although child is still open on it; the handle stays valid but answers with
  // ERROR_KEY_DELETED.
  EXPECT_EQ(RegDeleteKey(key_, "Parent\\child"), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(KeyFolder() + "/Parent/Child"));
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueEx(child, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  // A key of the same name made later is a different key.
  HKEY again;
  ASSERT_EQ(RegCreateKey(key_, "Parent\\Child", &again), ERROR_SUCCESS);
  // The old handle must stay bound to the deleted key. If it only remembered the path, it would
  // now reach the new key and report a missing value instead.
  EXPECT_EQ(RegQueryValueEx(child, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueEx(again, "v", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(again);
  RegCloseKey(child);
  // Sub-keys go first, as a key that still has one is refused. Parent is then deleted while a
  // handle to it is open.
  EXPECT_EQ(RegDeleteKey(key_, "Parent\\Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(key_, "Parent"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(key_, "Parent"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(parent);
  // An empty sub-key would mean the root itself, which cannot be deleted.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, DefaultValuesOfSubKeys) {
  // Creates the missing keys of the path. The length argument is 0, yet the whole text is stored,
  // so the length comes from the terminator: 13 characters and a zero give the 14 checked below.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "avifile\\Shell\\Play\\Command", REG_SZ, "player.exe %1", 0), ERROR_SUCCESS);
  char buf[64];
  LONG size = sizeof buf;
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "AVIFILE\\shell\\play\\command", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "player.exe %1");
  EXPECT_EQ(size, 14);
  size = 4;
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "avifile\\Shell\\Play\\Command", buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 14);
  size = sizeof buf;
  // An existing key without a default value reads as an empty string of size 1, the terminator
  // alone. A missing key is an error instead.
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "avifile\\Shell", buf, &size), ERROR_SUCCESS);  // none set
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(size, 1);
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "nokey", buf, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "x", REG_DWORD, "1", 0), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ADamagedValuesFileKeepsWhatItCannotRead) {
  // The name contains a zero byte, so the length must come from sizeof; the 1 taken off below
  // drops only the final terminator.
  static const char kNul[] = "\"Nul\0\"=sz:\"a\"\n";
  // One good line stands among plain garbage, a number that is not hexadecimal, a name with a zero
  // byte and a last line that lacks both closing quote and newline.
  std::string damaged = "garbage \x01\x02 line\n\"Good\"=dword:00000005\n\"Bad\"=dword:xyz\n" +
                        std::string(kNul, sizeof kNul - 1) + "\"Cut\"=sz:\"no end";
  // The temporary stream is destroyed at the end of this statement, so the file is complete before
  // the next query. key_ is already open and must still see the new contents.
  std::ofstream(KeyFolder() + "/%values", std::ios::binary) << damaged;
  DWORD v = 0, size = 4;
  EXPECT_EQ(RegQueryValueEx(key_, "Good", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(RegQueryValueEx(key_, "Bad", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueEx(key_, "Cut", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  DWORD count = 0;
  ASSERT_EQ(RegQueryInfoKey(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                            nullptr),
            ERROR_SUCCESS);
  // Only \"Good\" counts; the lines that cannot be read are not values.
  EXPECT_EQ(count, 1u);
  v = 9;
  ASSERT_EQ(RegSetValueEx(key_, "New", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  // The write keeps every damaged byte. It first ends the cut line with a newline, as the new
  // value would otherwise run into it.
  EXPECT_EQ(ReadWholeFile(KeyFolder() + "/%values"), damaged + "\n\"New\"=dword:00000009\n");
}

// Three writers, two threads and one process, add distinct values to one key. Each addition has to
// keep what the others wrote.
TEST_F(RegistryTest, ConcurrentWritersInThreadsAndProcesses) {
  const int kPerWriter = 40;
  // Opens a handle of its own in each writer. After the first failure the && skips the remaining
  // writes, and the result is false.
  auto writer = [](const std::string& prefix) {
    HKEY k;
    if (RegCreateKey(HKEY_CURRENT_USER, "Software\\Quarn\\Test", &k) != ERROR_SUCCESS) return false;
    bool ok = true;
    for (int i = 0; i < kPerWriter; ++i) {
      DWORD v = static_cast<DWORD>(i);
      ok = ok && RegSetValueEx(k, (prefix + std::to_string(i)).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) ==
                     ERROR_SUCCESS;
    }
    RegCloseKey(k);
    return ok;
  };
  // Forks before any thread starts, because the child gets only the calling thread and a lock held
  // by another would stay locked in it.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips the test framework and TearDown, which in the child would remove the folder the
  // parent still uses.
  if (child == 0) _exit(writer("p") ? 0 : 1);
  // A reader meanwhile never sees a part of a values file: the count of
  // values only grows.
  std::atomic<bool> stop{false};
  std::atomic<int> shrank{0};
  std::thread reader([&] {
    DWORD last = 0;
    while (!stop) {
      // Starts at 0 on each pass, so a query that fails without setting it also counts as a shrink
      // once values have been seen.
      DWORD n = 0;
      RegQueryInfoKey(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr);
      if (n < last) ++shrank;
      last = n;
    }
  });
  bool a = false, b = false;
  std::thread t1([&] { a = writer("a"); }), t2([&] { b = writer("b"); });
  t1.join();
  t2.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  int status = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // With WNOHANG, 0 means the child is still running, so the wait can be given up after 60
  // seconds.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      // FAIL returns from the test, and destroying a thread that was not joined would end the
      // whole program, so the reader is stopped first.
      stop = true;
      reader.join();
      FAIL() << "the writer process did not finish";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The reader stops only after all three writers are done, so it watches the whole run.
  stop = true;
  reader.join();
  EXPECT_EQ(shrank.load(), 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  DWORD count = 0;
  ASSERT_EQ(RegQueryInfoKey(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                            nullptr),
            ERROR_SUCCESS);
  // 3 writers times 40 values make 120; a lost update would leave fewer.
  EXPECT_EQ(count, 3u * kPerWriter);
}

}  // namespace
