// Conformance tests of the reported version, system information, MulDiv, the
// environment and the computer's and user's names.
#include "host/kernel/System.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each test queries a Win32-style function and compares the answer with a fixed value or with what
// the POSIX call for the same fact returns on this machine. Failure paths clear the last error
// first, so the code read afterwards must have been set by the call under test. The size arguments
// matter most, because the functions count the terminator differently. Tests share no state except
// the process environment, which the fixture fills before its test and clears afterwards.
TEST(Version, ReportsNtFiveOneBuild2600) {
  OSVERSIONINFO v;
  // The pattern makes any field the call leaves unwritten show up in the checks below. The size
  // has to be stored after the fill, or it would be overwritten.
  std::memset(&v, 0xCC, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionEx(&v));
  EXPECT_EQ(v.dwMajorVersion, 5u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  EXPECT_EQ(v.dwBuildNumber, 2600u);
  EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_LT(std::strlen(v.szCSDVersion), sizeof v.szCSDVersion);
  EXPECT_EQ(sizeof v, 148u);

  v.dwOSVersionInfoSize = 0;
  SetLastError(0);
  EXPECT_FALSE(GetVersionEx(&v));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // The major version is in the low byte, the minor in the next and the build in the high word: 5,
  // 1 and 2600 (0xA28) pack to 0x0A280105.
  const DWORD packed = GetVersion();
  EXPECT_EQ(LOBYTE(LOWORD(packed)), 5);
  EXPECT_EQ(HIBYTE(LOWORD(packed)), 1);
  EXPECT_EQ(HIWORD(packed), 2600);
  EXPECT_EQ(packed & 0x80000000u, 0u);
}

TEST(SystemInfo, ProcessorsAndPages) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_EQ(si.dwPageSize, 4096u);
  EXPECT_EQ(si.dwAllocationGranularity, 65536u);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // The mask holds one bit per processor and is counted as 64 bits, so the count stops there: 96
  // online processors are expected to read as 64.
  EXPECT_EQ(si.dwNumberOfProcessors, static_cast<DWORD>(online > 64 ? 64 : online));
  EXPECT_GE(si.dwNumberOfProcessors, 1u);
  EXPECT_EQ(__builtin_popcountll(si.dwActiveProcessorMask), static_cast<int>(si.dwNumberOfProcessors));
  EXPECT_LT(si.lpMinimumApplicationAddress, si.lpMaximumApplicationAddress);
}

TEST(MulDiv, RoundsToNearestAndReportsOverflow) {
  struct Case {
    int a, b, c, expected;
  };
  // Halves round away from zero whatever the signs: -7 * 1 / -2 is 3.5 and gives 4. Failure is
  // reported as -1.
  const Case cases[] = {
      {10, 3, 4, 8},          // 7.5 rounds up
      {-10, 3, 4, -8},        // -7.5 rounds away from zero
      {10, 3, -4, -8},
      {-7, 1, -2, 4},
      {1, 1, 2, 1},
      {1, 2, 4, 1},
      {1, 1, 3, 0},
      {2, 1, 3, 1},
      {300, 96, 72, 400},
      {5, 0, 7, 0},
      {1, 1, 0, -1},          // division by zero
      {INT_MAX, 2, 1, -1},    // does not fit
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},   // +2^31 does not fit
      {65536, 65536, 65536, 65536},  // the product needs 33 bits
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOST_KERNEL_TEST_VAR", "abc", 1);
    setenv("HOST_KERNEL_TEST_UTF8", "caf\xC3\xA9", 1);
  }
  void TearDown() override {
    unsetenv("HOST_KERNEL_TEST_VAR");
    unsetenv("HOST_KERNEL_TEST_UTF8");
  }
};

TEST_F(Environment, CopiesOrReportsTheSizeNeeded) {
  char buf[16];
  EXPECT_EQ(GetEnvironmentVariable("HOST_KERNEL_TEST_VAR", buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(GetEnvironmentVariable("host_kernel_test_var", buf, sizeof buf), 3u);
  // With a stated size of 3, "abc" lacks room for its terminator, so 4 is returned and the byte
  // just past the stated size must keep its mark.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(GetEnvironmentVariable("HOST_KERNEL_TEST_VAR", buf, 3), 4u);  // with the terminator
  EXPECT_EQ(buf[3], '#');
  EXPECT_EQ(GetEnvironmentVariable("HOST_KERNEL_TEST_VAR", nullptr, 0), 4u);

  // The variable holds five UTF-8 bytes, but the two bytes C3 A9 become the single byte E9, so the
  // length is counted after conversion.
  EXPECT_EQ(GetEnvironmentVariable("HOST_KERNEL_TEST_UTF8", buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "caf\xE9");

  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariable("HOST_KERNEL_TEST_NOT_SET", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

TEST(Names, ComputerName) {
  char buf[MAX_COMPUTERNAME_LENGTH + 1];
  // Goes in as the buffer size with the terminator and comes back as the length without it.
  DWORD size = sizeof buf;
  ASSERT_TRUE(GetComputerName(buf, &size));
  EXPECT_EQ(size, std::strlen(buf));
  EXPECT_GE(size, 1u);
  EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
  for (const char* c = buf; *c; ++c) EXPECT_FALSE(std::islower(static_cast<unsigned char>(*c))) << buf;
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  // Only the reported length is compared, since the host name may be longer than the limit on
  // computer names.
  EXPECT_EQ(strncasecmp(buf, host, size), 0);

  DWORD small = 1;
  SetLastError(0);
  EXPECT_FALSE(GetComputerName(buf, &small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(small, size + 1);
}

TEST(Names, UserNameCountsTheTerminator) {
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  // Copied because a later password lookup may overwrite the storage that getpwuid returns.
  const std::string expected = pw->pw_name;
  char buf[256];
  DWORD size = sizeof buf;
  ASSERT_TRUE(GetUserName(buf, &size));
  EXPECT_EQ(std::string(buf), expected);
  EXPECT_EQ(size, expected.size() + 1);

  // One byte short: for a four-letter name 4 is passed and 5 is reported as needed.
  DWORD small = static_cast<DWORD>(expected.size());
  SetLastError(0);
  EXPECT_FALSE(GetUserName(buf, &small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small, expected.size() + 1);
}

}  // namespace
