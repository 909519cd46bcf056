// A folder whose disk runs full on demand, for the tests of writes that
// fail. As root the folder is a small tmpfs of its own, filled up by a
// hidden filler file; without the right to mount, a file-size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored) stands for the full disk, which the
// writes of this process meet as they would a full disk (ERROR_DISK_FULL).
//
// Fill(room) leaves about `room` bytes: on tmpfs in all, under the size limit
// for each file (a file cannot grow past `room` bytes). Release() ends it.
// HOST_TEST_DISK_FULL_BY_LIMIT=1 chooses the size limit for root too.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/base/tests/TestFiles.h"

namespace host::test {

class DiskFullFolder {
 public:
  // The tmpfs is `capacity` bytes large.
  explicit DiskFullFolder(const char* tag, size_t capacity = 8u << 20) {
    root_ = MakeTempFolder(tag);
    const char* byLimit = std::getenv("HOST_TEST_DISK_FULL_BY_LIMIT");
    if (::geteuid() == 0 && !(byLimit && *byLimit)) {
      std::string options = "size=" + std::to_string(capacity) + ",mode=0755";
      mounted_ = ::mount("tmpfs", root_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    std::filesystem::create_directories(Path());
  }
  ~DiskFullFolder() {
    Release();
    std::error_code ignored;
    std::filesystem::remove_all(Path(), ignored);
    if (mounted_) ::umount2(root_.c_str(), MNT_DETACH);
    std::filesystem::remove_all(root_, ignored);
  }
  DiskFullFolder(const DiskFullFolder&) = delete;
  DiskFullFolder& operator=(const DiskFullFolder&) = delete;

  // The folder the test works in (the filler lies beside it).
  std::string Path() const { return root_ + "/work"; }
  std::string Path(const std::string& name) const { return Path() + "/" + name; }
  bool OnTmpfs() const { return mounted_; }

  void Fill(size_t room) {
    Release();
    if (mounted_) {
      std::string filler = root_ + "/.filler";
      int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      std::vector<char> zeros(1 << 16, 0);
      off_t size = 0;
      for (;;) {
        ssize_t n = ::write(fd, zeros.data(), zeros.size());
        if (n <= 0) break;
        size += n;
      }
      // Whole pages are given back.
      const off_t page = 4096;
      const off_t back = static_cast<off_t>((room + page - 1) / page * page);
      ASSERT_EQ(::ftruncate(fd, size > back ? size - back : 0), 0);
      ::close(fd);
      filled_ = true;
      return;
    }
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    small.rlim_cur = room;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    filled_ = true;
  }

  void Release() {
    if (!filled_) return;
    filled_ = false;
    if (mounted_) {
      ::unlink((root_ + "/.filler").c_str());
      return;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  std::string root_;
  bool mounted_ = false;
  bool filled_ = false;
  struct rlimit saved_ {};
  void (*oldHandler_)(int) = SIG_DFL;
};

}  // namespace host::test
