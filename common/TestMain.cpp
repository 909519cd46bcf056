// The main program of every test executable of the suite. Each run gets a
// private folder (under $TMPDIR, else /tmp) holding its temporary files
// (TMPDIR) and its configuration folder (HOST_CONFIG_HOME); what a program
// writes beside itself goes into that configuration folder as well
// (HOST_VIRTUAL_STORE). The folder is removed when the run ends, so a test
// run leaves nothing in the build tree or the user's configuration.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path gRoot;

// Tests may leave folders without write permission behind; they are made
// writable again so that everything can go.
void RemoveRoot() {
  if (gRoot.empty()) return;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(gRoot, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::permissions(gRoot, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(gRoot, ec);
  gRoot.clear();
}

bool MakeRoot() {
  const char* t = std::getenv("TMPDIR");
  const std::string pattern = std::string(t && *t == '/' ? t : "/tmp") + "/suite-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) {
    std::perror("test folder");
    return false;
  }
  gRoot = name.data();
  std::error_code ec;
  fs::create_directory(gRoot / "tmp", ec);
  fs::create_directory(gRoot / "config", ec);
  if (ec) {
    std::perror("test folder");
    return false;
  }
  ::setenv("TMPDIR", (gRoot / "tmp").c_str(), 1);
  ::setenv("HOST_CONFIG_HOME", (gRoot / "config").c_str(), 1);
  ::setenv("HOST_VIRTUAL_STORE", "always", 1);
  return true;
}

// Every test starts in the folder the run started in: a test whose file
// dialog changed the current folder to one it then removed would leave the
// tests after it in a folder that no longer exists (where commands they
// start cannot run).
class KeepCurrentFolder : public testing::EmptyTestEventListener {
 public:
  KeepCurrentFolder() {
    std::error_code ec;
    start_ = fs::current_path(ec);
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::error_code ec;
    if (!start_.empty() && fs::current_path(ec) != start_) fs::current_path(start_, ec);
  }

 private:
  fs::path start_;
};

// A crash of a test program (often in a thread of its own, between two
// tests) says where it happened: the crashing thread's frames.
void WriteText(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  if (::write(2, text, n) < 0) return;
}

void OnCrash(int signal) {
  WriteText("\n*** the test program crashed (signal ");
  char number[4] = {static_cast<char>('0' + signal / 10), static_cast<char>('0' + signal % 10), ')', '\0'};
  WriteText(number);
  WriteText("; its frames follow)\n");
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, 2);
  // Ended by the signal as it would have been, never left running.
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void ReportCrashes() {
  // The first walk loads what walking needs, which a signal handler must not.
  void* first[1];
  ::backtrace(first, 1);
  static char stack[1 << 16];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  ::sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_handler = OnCrash;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(s, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  ReportCrashes();
  if (!MakeRoot()) return 1;
  // Also when a test ends the program early.
  std::atexit(RemoveRoot);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new KeepCurrentFolder);
  const int result = RUN_ALL_TESTS();
  RemoveRoot();
  return result;
}
