// The main program of every test executable of the suite. Each run gets a
// private folder (under $TMPDIR, else /tmp) holding its temporary files
// (TMPDIR) and its configuration folder (HOST_CONFIG_HOME); what a program
// writes beside itself goes into that configuration folder as well
// (HOST_VIRTUAL_STORE). The folder is removed when the run ends, so a test
// run leaves nothing in the build tree or the user's configuration.
#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace

int main(int argc, char** argv) {
  if (!MakeRoot()) return 1;
  // Also when a test ends the program early.
  std::atexit(RemoveRoot);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new KeepCurrentFolder);
  const int result = RUN_ALL_TESTS();
  RemoveRoot();
  return result;
}
