// Conformance tests of loading libraries by name, looking up their functions
// and naming modules.
#include "host/kernel/Modules.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Config.h"

namespace {

// The build defines KERNEL_TESTLIB_DIR as a string literal. The tests append "/name" to it, so it
// carries no slash at its end.
const std::string kLibDir = KERNEL_TESTLIB_DIR;
// Asked for with a Windows extension, while the file on disk is libKernelTestModule.so, so each
// load by this name also tests that mapping.
const char kBareName[] = "KernelTestModule.dll";

// Resolves links and dots, because the module functions report resolved paths. A path that
// realpath cannot resolve comes back as given, so a wrong expectation shows in the comparison.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? buf : p;
}

std::string Backslashed(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

TEST(LoadLibrary, FindsByNameCountsAndUnloadsAtZero) {
  // A bare name is found in the program's folder.
  HMODULE a = LoadLibrary(kBareName);
  ASSERT_NE(a, nullptr);
  // GetProcAddress returns a generic function pointer. The cast must match the exported function's
  // real signature, since nothing checks it.
  auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(a, "KernelTestAdd"));
  auto count = reinterpret_cast<int (*)()>(GetProcAddress(a, "KernelTestCount"));
  ASSERT_NE(add, nullptr);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(count(), 1);

  // The same library through its folder, with backslashes, in other case and
  // without the extension: the same module, counted.
  HMODULE b = LoadLibrary(Backslashed(kLibDir + "/kerneltestmodule.DLL").c_str());
  EXPECT_EQ(b, a);
  HMODULE c = LoadLibrary("KernelTestModule");
  EXPECT_EQ(c, a);
  // The counter stood at 1 after the call through the first load. Had the second or third load
  // mapped a new copy, it would answer 1 again.
  EXPECT_EQ(count(), 2);  // one instance of its data
  EXPECT_EQ(GetModuleHandle("kerneltestmodule.dll"), a);

  // Three loads need three frees. The handles a, b and c are equal, so which one is passed makes
  // no difference.
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_NE(GetProcAddress(a, "KernelTestAdd"), nullptr);  // one count left
  EXPECT_TRUE(FreeLibrary(c));
  // Cleared first, so that the code checked below must come from the failing call and not from an
  // earlier one.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(a, "KernelTestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetModuleHandle(kBareName), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  // Loaded afresh after the last free.
  HMODULE d = LoadLibrary(kBareName);
  ASSERT_NE(d, nullptr);
  // The new load gets another handle value, so the old handle, still held in a, cannot be taken
  // for the new module.
  EXPECT_NE(d, a);
  auto count2 = reinterpret_cast<int (*)()>(GetProcAddress(d, "KernelTestCount"));
  ASSERT_NE(count2, nullptr);
  // The counter starts at 1 again, which shows that the old instance and its data were really
  // unloaded.
  EXPECT_EQ(count2(), 1);
  FreeLibrary(d);
}

TEST(LoadLibrary, MissingLibrariesAndFunctions) {
  // An unknown name, a folder that does not exist in either notation and an empty name all give
  // the same error code.
  const char* missing[] = {
      "NoSuchLibrary.dll",
      "C:\\no\\such\\folder\\KernelTestModule.dll",  // a folder limits the search to it
      "/nonexistent/KernelTestModule.dll",
      "",
  };
  for (const char* name : missing) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_EQ(LoadLibrary(name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);

  HMODULE m = LoadLibrary(kBareName);
  ASSERT_NE(m, nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(m, "KernelTestSubtract"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(m, "kerneltestadd"), nullptr);  // names are exact
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  SetLastError(0);
  // MAKEINTRESOURCE(1) is the number 1 in a pointer's place, an ordinal. It must be recognised
  // before the name is read as a string; here it finds no function.
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  FreeLibrary(m);
  // A number that no load returned. It has to be looked up among the known modules and refused,
  // not followed as a pointer.
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x5123), "KernelTestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(LoadLibrary, FileThatIsNoLibraryFailsCleanly) {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp needs the six X at the end and overwrites them in place, so afterwards dir holds the
  // real name of the new folder.
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/kernel-modules-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string file = dir + "/libBroken.so";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // E would become part of \x7f.
  std::fputs("\x7f" "ELF but not really", f);
  std::fclose(f);
  SetLastError(0);
  // Broken.dll maps to libBroken.so, which exists but cannot be loaded. The caller gets the same
  // error as for a missing file.
  EXPECT_EQ(LoadLibrary((dir + "/Broken.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  std::remove(file.c_str());
}

TEST(ModuleHandle, ProgramHandleIsFixedAndNamed) {
  // A null name stands for the running program itself.
  HMODULE program = GetModuleHandle(nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(GetModuleHandle(nullptr), program);
  EXPECT_EQ(GetModuleHandle((host::ProgramName() + ".exe").c_str()), program);
  EXPECT_TRUE(FreeLibrary(program));  // the program stays
  EXPECT_EQ(GetModuleHandle(nullptr), program);

  char path[MAX_PATH];
  const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
  // On Linux /proc/self/exe is a link to the running executable, so resolving it gives the
  // expected path independently of the tested code.
  EXPECT_EQ(std::string(path), RealPath("/proc/self/exe"));
  EXPECT_EQ(n, std::strlen(path));
  char viaHandle[MAX_PATH];
  EXPECT_EQ(GetModuleFileName(program, viaHandle, sizeof viaHandle), n);
  EXPECT_STREQ(viaHandle, path);
}

TEST(ModuleFileName, LibraryPathAndTruncation) {
  HMODULE m = LoadLibrary(kBareName);
  ASSERT_NE(m, nullptr);
  const std::string full = RealPath(kLibDir + "/libKernelTestModule.so");
  char buf[MAX_PATH];
  ASSERT_EQ(GetModuleFileName(m, buf, sizeof buf), full.size());
  EXPECT_EQ(std::string(buf), full);

  const DWORD len = static_cast<DWORD>(full.size());
  struct Case {
    DWORD size;
    DWORD result;
    DWORD error;  // 0: no error
    size_t kept;  // characters before the terminator
  };
  // With a buffer of exactly len bytes the result is len, as it is for a full copy, but one
  // character was lost to the terminator. Only the error code tells the two apart. With size 5 the
  // result is 5 and 4 characters are kept.
  const Case cases[] = {
      {len + 1, len, 0, len},
      {len, len, ERROR_INSUFFICIENT_BUFFER, len - 1},
      {5, 5, ERROR_INSUFFICIENT_BUFFER, 4},
      {1, 1, ERROR_INSUFFICIENT_BUFFER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Eight guard bytes follow the size told to the function, so out[c.size] is the first byte it
    // must not touch.
    std::vector<char> out(c.size + 8, '#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileName(m, out.data(), c.size), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(std::string(out.data()), full.substr(0, c.kept));
    EXPECT_EQ(out[c.size], '#');  // nothing written past the buffer
  }
  // With no room even for the terminator the result is 0, not a cut path.
  EXPECT_EQ(GetModuleFileName(m, buf, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  FreeLibrary(m);
  // A freed handle gives ERROR_MOD_NOT_FOUND here, while GetProcAddress reports
  // ERROR_INVALID_HANDLE for one.
  EXPECT_EQ(GetModuleFileName(m, buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace

namespace {
// The two functions return different numbers, so a call shows which export a lookup really gave.
int WINAPI ProvidedSeven() { return 7; }
int WINAPI ProvidedEight() { return 8; }
}  // namespace

TEST(LoadLibrary, ProvidedModuleGivesItsExportsAndObeysTheTestSwitches) {
  const host::HostExport exports[] = {{"Seven", reinterpret_cast<FARPROC>(&ProvidedSeven)},
                                      {"Eight", reinterpret_cast<FARPROC>(&ProvidedEight)}};
  // The module is registered without an extension and loaded below in lower case with one. The
  // last argument must match the length of the array.
  ASSERT_TRUE(host::RegisterHostModule("HostProvidedTest", exports, 2));
  HMODULE m = LoadLibrary("hostprovidedtest.DLL");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LoadLibrary("HostProvidedTest"), m);  // the same module, counted
  struct Case {
    const char* name;
    int expected;  // 0: not found
  };
  for (const Case& c : {Case{"Seven", 7}, Case{"Eight", 8}, Case{"seven", 0}, Case{"Nine", 0}}) {
    SetLastError(0);
    FARPROC p = GetProcAddress(m, c.name);
    if (c.expected) {
      ASSERT_NE(p, nullptr) << c.name;
      EXPECT_EQ(reinterpret_cast<int(WINAPI*)()>(p)(), c.expected) << c.name;
    } else {
      EXPECT_EQ(p, nullptr) << c.name;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << c.name;
    }
  }
  // The switch works by module name and hides a single export, also from handles already held. A
  // null export name lifts it again.
  host::SetHostModuleHiddenExport("HostProvidedTest", "Eight");
  EXPECT_EQ(GetProcAddress(m, "Eight"), nullptr);
  EXPECT_NE(GetProcAddress(m, "Seven"), nullptr);
  host::SetHostModuleHiddenExport("HostProvidedTest", nullptr);
  EXPECT_NE(GetProcAddress(m, "Eight"), nullptr);

  host::SetHostModuleAbsent("HostProvidedTest", true);
  SetLastError(0);
  EXPECT_EQ(LoadLibrary("HostProvidedTest.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_NE(GetProcAddress(m, "Seven"), nullptr);  // a handle taken before stays valid
  host::SetHostModuleAbsent("HostProvidedTest", false);
  // Two loads succeeded and the refused one added no count, so two frees bring the module to zero
  // and the third fails.
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(FreeLibrary(m));  // unloaded at zero
}
