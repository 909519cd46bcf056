// Starting programs: the arguments reach the program one by one, unchanged
// by any shell, and a program that does not exist is reported.
#include "host/kernel/Process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/base/tests/TestFiles.h"

namespace {

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = host::test::MakeTempFolder("process"); }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A program that writes each of its arguments on a line of `out`.
  std::string EchoProgram(const std::string& out) {
    const std::string path = dir_ + "/echo-args";
    // The script writes to a .part file and then renames it, so the final name never shows a
    // half-written file. The temporary stream closes at the end of this statement, before the
    // script is started; a file still open for writing may not be executable.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out << ".part'\nmv '"
                        << out << ".part' '" << out << "'\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  // The started program runs on its own, so its result is polled for: 200 tries of 10 ms, about
  // two seconds. After that the read is tried anyway, and the caller's comparison shows the
  // failure.
  static std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return host::test::ReadWholeFile(path);
  }
  std::string dir_;
};

TEST_F(ProcessTest, ArgumentsArriveOneByOneWithoutAShell) {
  const std::string out = dir_ + "/args.txt";
  const std::string program = EchoProgram(out);
  // A shell would run the commands in this name and split it at the spaces; passed on untouched,
  // it fills one line of the output.
  const std::string odd = dir_ + "/$(touch x); rm y.wav";
  ASSERT_TRUE(host::StartProgram(program.c_str(), {dir_ + "/a file.wav", odd}));
  EXPECT_EQ(WaitForFile(out), dir_ + "/a file.wav\n" + odd + "\n");
}

TEST_F(ProcessTest, AProgramThatIsNotThereIsReported) {
  EXPECT_FALSE(host::StartProgram((dir_ + "/missing").c_str(), {}));
  EXPECT_FALSE(host::StartProgram("", {}));
  EXPECT_FALSE(host::StartProgram("no-such-program-anywhere", {}));
}

TEST_F(ProcessTest, WithoutADisplayNoFileManagerIsStarted) {
  const char* saved = std::getenv("HOST_DISPLAY");
  const std::string keep = saved ? saved : "";
  setenv("HOST_DISPLAY", "none", 1);
  // The folder exists, so the refusal comes from the display setting and not from the path.
  EXPECT_FALSE(host::OpenFolderInFileManager(dir_.c_str()));
  EXPECT_FALSE(host::OpenFolderInFileManager(""));
  if (saved)
    setenv("HOST_DISPLAY", keep.c_str(), 1);
  else
    unsetenv("HOST_DISPLAY");
}

}  // namespace
