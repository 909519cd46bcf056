#include "kestrom/audio/DiskThreads.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "kestrom/platform/Files.h"

namespace {

constexpr long kTmpfsMagic = 0x01021994;

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return s;
}

class DiskThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = host::test::MakeTempFolder("diskthreads");
    StartDiskThreads();
  }
  void TearDown() override {
    StopDiskThreads();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  FileSpec Spec(const std::string& path) {
    FileSpec spec{};
    PathToFileSpec(path.c_str(), &spec);
    return spec;
  }
  std::string folder_;
};

TEST_F(DiskThreads, ThreadsRunAtTheirPriority) {
  ASSERT_TRUE(DiskThreadRuns());
  ASSERT_TRUE(JobThreadRuns());
  EXPECT_EQ(GetThreadPriority(DiskThread().thread), THREAD_PRIORITY_ABOVE_NORMAL);
  EXPECT_EQ(GetThreadPriority(JobThread().thread), THREAD_PRIORITY_ABOVE_NORMAL);
  // This process may raise priorities (root): the threads got nice -5, or
  // what RLIMIT_NICE allows.
  rlimit limit{};
  getrlimit(RLIMIT_NICE, &limit);
  const int floor = geteuid() == 0 ? -5 : std::max(-5, 20 - static_cast<int>(limit.rlim_cur));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(DiskThread().id));
  ASSERT_EQ(errno, 0);
  EXPECT_EQ(nice, std::min(floor, 0));
}

// From the normal priority (a test before may have left this thread
// lower), drops the privilege and RLIMIT_NICE, starts the disk threads and
// ends with 0 when they run at the normal priority, else with the failed
// step.
[[noreturn]] void RunWithoutThePrivilege() {
  if (setpriority(PRIO_PROCESS, 0, 0) != 0) _exit(9);
  rlimit limit{0, 0};
  if (setrlimit(RLIMIT_NICE, &limit) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
  StartDiskThreads();
  if (!DiskThreadRuns() || !JobThreadRuns()) _exit(11);
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(DiskThread().id));
  if (errno != 0 || nice != 0) _exit(12);
  if (GetThreadPriority(DiskThread().thread) != THREAD_PRIORITY_ABOVE_NORMAL) _exit(13);
  StopDiskThreads();
  _exit(0);
}

// Without the privilege (and RLIMIT_NICE 0) the threads quietly keep the
// normal priority, and run. The check runs in a fresh process (the
// threadsafe style starts the test program again), not in a forked copy of
// this one with the threads earlier tests started.
TEST(DiskThreadsPriority, RefusedPriorityIsLoweredQuietly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to drop privileges from root";
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithoutThePrivilege(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(DiskThreads, UnbufferedReadWindows) {
  const std::string data = Pattern(5000, 1);
  const std::string path = folder_ + "/r.raw";
  host::test::WriteWholeFile(path, data);
  FileSpec spec = Spec(path);
  HANDLE h = nullptr;
  SectorCache cache;
  ASSERT_EQ(OpenFileForStreaming(&spec, &h, false, &cache), 0);
  ASSERT_EQ(LargestSectorSize(), 512);
  struct Row { int64_t offset; int32_t count; int32_t done; int32_t status; } rows[] = {
      {700, 1000, 1000, 0},    // reads 1536 bytes from 512
      {0, 512, 512, 0},
      {4900, 300, 100, kErrShortRead},  // past the end
      {6000, 100, 0, kErrShortRead},
      {1, 300000, 4999, kErrShortRead},  // more than one staging block asked
  };
  for (const Row& r : rows) {
    std::vector<char> out(static_cast<size_t>(r.count) + 1, '\x55');
    DiskRequest q{};
    q.data = out.data();
    q.count = r.count;
    q.file = h;
    q.tag = kDiskRequestTag;
    q.offset = r.offset;
    EXPECT_EQ(TransferSync(&q, kDiskRead), r.status) << r.offset;
    ASSERT_EQ(q.done, r.done) << r.offset;
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(q.done)), data.substr(static_cast<size_t>(std::min<int64_t>(r.offset, 5000)), static_cast<size_t>(q.done)));
    EXPECT_EQ(out[static_cast<size_t>(r.count)], '\x55') << "nothing past the bytes asked";
  }
  // A request without a file.
  DiskRequest none{};
  none.count = 10;
  EXPECT_EQ(TransferSync(&none, kDiskRead), kErrNoFile);
  EXPECT_EQ(CloseFileForStreaming(h, nullptr, &spec), 0);
}

TEST_F(DiskThreads, QueuedReadsCompleteOnTheDiskThread) {
  const std::string data = Pattern(4096, 2);
  const std::string path = folder_ + "/q.raw";
  host::test::WriteWholeFile(path, data);
  FileSpec spec = Spec(path);
  HANDLE h = nullptr;
  ASSERT_EQ(OpenFileForStreaming(&spec, &h, false, nullptr), 0);
  static std::atomic<int> completed;
  completed = 0;
  std::vector<char> a(1000), b(500);
  DiskRequest ra{}, rb{};
  for (DiskRequest* r : {&ra, &rb}) {
    r->file = h;
    r->tag = kDiskRequestTag;
    r->completion = [](DiskRequest*) { completed.fetch_add(1); };
  }
  ra.data = a.data(), ra.count = 1000, ra.offset = 3500;  // short: 596 bytes
  rb.data = b.data(), rb.count = 500, rb.offset = 100;
  QueueRequest(&ra, kDiskRead);
  QueueRequest(&rb, kDiskRead);
  ASSERT_EQ(FlushRequests(), 0);
  WaitDiskIdle(5000);
  ASSERT_EQ(completed.load(), 2);
  EXPECT_EQ(ra.status.load(), kErrShortRead);
  EXPECT_EQ(ra.done, 596);
  EXPECT_EQ(rb.status.load(), 0);
  EXPECT_EQ(std::string(b.data(), 500), data.substr(100, 500));
  CloseFileForStreaming(h, nullptr, &spec);
}

// A write of 100 bytes at 1000 on 512-byte sectors: the sector at 512 is
// written whole (its head from the file), the last 76 bytes stay cached as
// the sector at 1024 until the close writes them; the sector padding goes.
TEST_F(DiskThreads, UnbufferedWriteKeepsTheTailCached) {
  const std::string before = Pattern(1100, 3);
  const std::string path = folder_ + "/w.raw";
  host::test::WriteWholeFile(path, before);
  FileSpec spec = Spec(path);
  HANDLE h = nullptr;
  SectorCache cache;
  ASSERT_EQ(OpenFileForStreaming(&spec, &h, true, &cache), 0);
  EXPECT_EQ(cache.lengthAtOpen, 1100);
  EXPECT_EQ(cache.offset, 0);
  EXPECT_EQ(cache.length, 512);  // the first sector as read
  const std::string data = Pattern(100, 9);
  DiskRequest w{};
  w.data = const_cast<char*>(data.data());
  w.count = 100;
  w.file = h;
  w.tag = kDiskRequestTag;
  w.offset = 1000;
  w.cache = &cache;
  ASSERT_EQ(TransferSync(&w, kDiskWrite), 0);
  EXPECT_EQ(w.done, 100);
  EXPECT_EQ(cache.offset, 1024);
  EXPECT_EQ(cache.length, 76);
  // On disk: the first 24 data bytes, the rest still the old bytes.
  std::string now = host::test::ReadWholeFile(path);
  EXPECT_EQ(now.substr(1000, 24), data.substr(0, 24));
  EXPECT_EQ(now.substr(1024, 76), before.substr(1024, 76));
  EXPECT_EQ(now.substr(0, 1000), before.substr(0, 1000));
  ASSERT_EQ(CloseFileForStreaming(h, &cache, &spec), 0);
  now = host::test::ReadWholeFile(path);
  std::string expected = before;
  expected.replace(1000, 100, data);
  EXPECT_EQ(now, expected);
}

// Sequences of writes through the sector cache, against the bytes they
// should leave: writes inside one sector, writes that end on a sector
// boundary after a cached tail, aligned and unaligned writes of more than
// one staging block, and a file that grows.
TEST_F(DiskThreads, WriteSequencesLeaveTheirBytes) {
  struct Write { int64_t offset; int32_t count; };
  struct Row { const char* name; int32_t initial; std::vector<Write> writes; } rows[] = {
      {"inside one sector", 2000, {{1030, 10}, {1040, 10}, {1050, 5}}},
      {"tail then sector end", 3000, {{1000, 100}, {1100, 436}}},
      {"tail then far write", 3000, {{1000, 100}, {2100, 20}}},
      {"aligned, several staging blocks", 1000, {{512, 600000}}},
      {"unaligned, several staging blocks", 1000, {{700, 600001}, {600701, 3}}},
      {"from the start", 600, {{0, 512}, {512, 100}}},
  };
  int seed = 20;
  for (const Row& row : rows) {
    std::string model = Pattern(static_cast<size_t>(row.initial), static_cast<unsigned>(seed++));
    const std::string path = folder_ + "/seq.raw";
    host::test::WriteWholeFile(path, model);
    FileSpec spec = Spec(path);
    HANDLE h = nullptr;
    SectorCache cache;
    ASSERT_EQ(OpenFileForStreaming(&spec, &h, true, &cache), 0) << row.name;
    for (const Write& w : row.writes) {
      const std::string data = Pattern(static_cast<size_t>(w.count), static_cast<unsigned>(seed++));
      DiskRequest r{};
      r.data = const_cast<char*>(data.data());
      r.count = w.count;
      r.file = h;
      r.tag = kDiskRequestTag;
      r.offset = w.offset;
      r.cache = &cache;
      ASSERT_EQ(TransferSync(&r, kDiskWrite), 0) << row.name;
      ASSERT_EQ(r.done, w.count) << row.name;
      if (model.size() < static_cast<size_t>(w.offset + w.count)) model.resize(static_cast<size_t>(w.offset + w.count), '\0');
      model.replace(static_cast<size_t>(w.offset), static_cast<size_t>(w.count), data);
    }
    ASSERT_EQ(CloseFileForStreaming(h, &cache, &spec), 0) << row.name;
    const std::string got = host::test::ReadWholeFile(path);
    ASSERT_EQ(got.size(), model.size()) << row.name;
    const auto differ = std::mismatch(got.begin(), got.end(), model.begin());
    EXPECT_EQ(differ.first - got.begin(), static_cast<long>(got.size())) << row.name << ": first wrong byte";
  }
}

// A recording that runs past the file's length at open keeps every byte
// written; only the sector padding after the last one is cut.
TEST_F(DiskThreads, CloseKeepsARecordingLongerThanTheFile) {
  const std::string header = Pattern(44, 4);
  const std::string path = folder_ + "/take.wav";
  host::test::WriteWholeFile(path, header);
  FileSpec spec = Spec(path);
  HANDLE h = nullptr;
  SectorCache cache;
  ASSERT_EQ(OpenFileForStreaming(&spec, &h, true, &cache), 0);
  const std::string take = Pattern(70001, 5);
  // Written as the record flush does: consecutive pieces of odd sizes.
  int64_t at = 44;
  for (size_t done = 0; done < take.size();) {
    const size_t n = std::min<size_t>(take.size() - done, 4099 + done % 700);
    DiskRequest w{};
    w.data = const_cast<char*>(take.data() + done);
    w.count = static_cast<int32_t>(n);
    w.file = h;
    w.tag = kDiskRequestTag;
    w.offset = at;
    w.cache = &cache;
    QueueRequest(&w, kDiskWrite);
    ASSERT_EQ(FlushRequests(), 0);
    WaitDiskIdle(5000);
    ASSERT_EQ(w.status.load(), 0);
    ASSERT_EQ(w.done, static_cast<int32_t>(n));
    at += static_cast<int64_t>(n);
    done += n;
  }
  ASSERT_EQ(CloseFileForStreaming(h, &cache, &spec), 0);
  EXPECT_EQ(host::test::ReadWholeFile(path), header + take);
}

// Whether a file system takes O_DIRECT, asked of the kernel directly.
bool TakesDirect(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECT);
  if (fd < 0) return false;
  void* block = nullptr;
  bool ok = posix_memalign(&block, 4096, 4096) == 0 && pread(fd, block, 4096, 0) >= 0;
  std::free(block);
  close(fd);
  return ok;
}

// O_DIRECT where the file system takes it, the cache (with the pages
// dropped after each transfer) where it does not; chosen per file. A folder
// whose files the host opens as a file system refusing O_DIRECT would
// (tmpfs) forces the second way beside the first.
TEST_F(DiskThreads, DirectWhereTheFileSystemTakesIt) {
  const std::string refused = folder_ + "/refused";
  std::filesystem::create_directory(refused);
  host::test::RefuseDirectIoUnder(refused);
  std::vector<std::string> places = {SUITE_BINARY_DIR, refused};
  struct statfs fs{};
  if (statfs("/dev/shm", &fs) == 0 && fs.f_type == kTmpfsMagic) places.push_back("/dev/shm");
  int directFiles = 0, cachedFiles = 0;
  for (const std::string& folder : places) {
    const uint64_t dropsBefore = host::test::CacheDrops();
    std::string pattern = folder + "/streamXXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    const int fd = mkstemp(buf.data());
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string path = buf.data();
    const std::string data = Pattern(300000, 6);
    host::test::WriteWholeFile(path, data);
    const bool direct = folder != refused && TakesDirect(path);
    FileSpec spec = Spec(path);
    HANDLE h = nullptr;
    SectorCache cache;
    ASSERT_EQ(OpenFileForStreaming(&spec, &h, true, &cache), 0) << path;
    EXPECT_EQ(host::FileBypassesCache(h), direct) << path;
    std::vector<char> out(100000);
    DiskRequest r{};
    r.data = out.data();
    r.count = 100000;
    r.file = h;
    r.tag = kDiskRequestTag;
    r.offset = 12345;
    EXPECT_EQ(TransferSync(&r, kDiskRead), 0) << path;
    EXPECT_EQ(std::string(out.data(), out.size()), data.substr(12345, 100000)) << path;
    const std::string patch = Pattern(3000, 7);
    DiskRequest w{};
    w.data = const_cast<char*>(patch.data());
    w.count = 3000;
    w.file = h;
    w.tag = kDiskRequestTag;
    w.offset = 299000;
    w.cache = &cache;
    EXPECT_EQ(TransferSync(&w, kDiskWrite), 0) << path;
    EXPECT_EQ(host::FileBypassesCache(h), direct) << "aligned transfers stay direct";
    // Through the cache every transfer has its pages dropped after it.
    if (direct) EXPECT_EQ(host::test::CacheDrops(), dropsBefore) << path;
    else EXPECT_GE(host::test::CacheDrops() - dropsBefore, 3u) << path;
    ++(direct ? directFiles : cachedFiles);
    // An unaligned read straight through the handle is answered whole
    // (through the cache where the device refuses it direct).
    char odd[3];
    DWORD got = 0;
    OVERLAPPED at{};
    at.Offset = 7;
    EXPECT_TRUE(ReadFile(h, odd, 3, &got, &at)) << path;
    EXPECT_EQ(std::string(odd, got), data.substr(7, 3));
    EXPECT_EQ(CloseFileForStreaming(h, &cache, &spec), 0);
    EXPECT_EQ(host::test::ReadWholeFile(path), data.substr(0, 299000) + patch) << path;
    std::filesystem::remove(path);
  }
  host::test::RefuseDirectIoUnder("");
  EXPECT_GE(cachedFiles, 1);
  EXPECT_GE(directFiles, 1) << "the build folder's file system takes O_DIRECT";
}

TEST_F(DiskThreads, JobsRunOnTheirThreadAndRingsHold31Chains) {
  static std::atomic<int> ran;
  static std::atomic<DWORD> where;
  ran = 0;
  DeferredJob job{};
  job.function = [](void* user) {
    where = GetCurrentThreadId();
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
  };
  job.user = &ran;
  job.tag = 7;
  QueueJob(&job);
  ASSERT_EQ(FlushJobs(), 0);
  WaitJobsIdle(5000);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(where.load(), JobThread().id);
  // With the thread stopped nothing drains the ring: 31 chains fit.
  StopDiskThreads();
  std::vector<DeferredJob> jobs(32);
  int accepted = 0;
  for (DeferredJob& j : jobs) {
    j.function = [](void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); };
    j.user = &ran;
    QueueJob(&j);
    if (FlushJobs() == 0) ++accepted;
  }
  EXPECT_EQ(accepted, kRingSlots - 1);
  StartDiskThreads();
  WaitJobsIdle(5000);
  EXPECT_EQ(ran.load(), 1 + kRingSlots - 1);
}

}  // namespace
