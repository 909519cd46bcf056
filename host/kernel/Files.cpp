/*
 * Maps Win32 file, folder-search and drive calls onto Linux system calls. Names are first turned
 * into host paths, where a redirected name has a second location called the store, and handles
 * stand for FileObject or FindObject instances. Sharing modes, which Linux lacks, are kept in the
 * process-wide table gShares; opens, deletes, moves and copies consult it under gShareMutex, and
 * opens and deletes finish their work before letting the lock go. Whole-file writes and copies go
 * to a temporary file beside the target, which is synced, renamed into place and followed by a
 * sync of the folder. Failures are reported through SetLastError, usually by way of Fail, so errno
 * has to be read before another call can change it.
 */
#include "host/kernel/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Paths.h"

namespace host {
namespace {

// Access bits that take part in sharing.
constexpr DWORD kRead = 1;
constexpr DWORD kWrite = 2;
// Asked for by deletes and moves but not stored in the table: CreateFile registers just kRead and
// kWrite.
constexpr DWORD kDelete = 4;
// Passed as the share mode by deletes and moves, so that the share modes of the handles already
// open decide alone.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Device and inode name a file whatever path led to it, so two hard links, or a symbolic link and
// its target, meet in the same list of gShares. The ordering exists for the map.
struct FileKey {
  dev_t dev;
  ino_t ino;
  bool operator<(const FileKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// One open handle's claim on a file. The owner is the address of its FileObject and serves for
// comparison in Unregister, not for access; access holds kRead and kWrite bits, share holds
// FILE_SHARE_ bits.
struct ShareEntry {
  const void* owner;
  DWORD access;
  DWORD share;
};

// Every open handle with read or write access, by file. Opens, deletes and
// renames check against it under this lock.
std::mutex gShareMutex;
// A key whose last entry goes is erased, so the table holds just the files in use. Handles opened
// without read or write access do not appear here.
std::map<FileKey, std::vector<ShareEntry>> gShares;

FileKey KeyOf(const struct stat& st) { return FileKey{st.st_dev, st.st_ino}; }

// The pointer leads into gShares, so the caller must hold gShareMutex for as long as it uses the
// result.
const std::vector<ShareEntry>* SharesOf(const FileKey& key) {
  auto it = gShares.find(key);
  return it == gShares.end() ? nullptr : &it->second;
}

// Tests both directions: what is asked for against the share mode of each open handle, and what
// those handles do against the share mode offered. If a file is open for reading with
// FILE_SHARE_READ, a request to write fails on the second test whatever it offers to share. The
// caller holds gShareMutex and keeps it until it has acted on the answer, or another open could
// slip in between.
bool Conflicts(const FileKey& key, DWORD access, DWORD share) {
  const std::vector<ShareEntry>* list = SharesOf(key);
  if (!list) return false;
  for (const ShareEntry& e : *list) {
    if ((access & kRead) && !(e.share & FILE_SHARE_READ)) return true;
    if ((access & kWrite) && !(e.share & FILE_SHARE_WRITE)) return true;
    if ((access & kDelete) && !(e.share & FILE_SHARE_DELETE)) return true;
    // The reverse direction has no delete case, because no entry carries kDelete.
    if ((e.access & kRead) && !(share & FILE_SHARE_READ)) return true;
    if ((e.access & kWrite) && !(share & FILE_SHARE_WRITE)) return true;
  }
  return false;
}

// Tells whether a handle with read or write access exists, whatever it shares. The caller holds
// gShareMutex.
bool HasOpenHandles(const FileKey& key) {
  const std::vector<ShareEntry>* list = SharesOf(key);
  return list && !list->empty();
}

// Takes gShareMutex itself, and the mutex is not recursive, so a caller that already holds it
// would deadlock. An unknown key is ignored.
void Unregister(const FileKey& key, const void* owner) {
  std::lock_guard<std::mutex> lock(gShareMutex);
  auto it = gShares.find(key);
  if (it == gShares.end()) return;
  auto& v = it->second;
  v.erase(std::remove_if(v.begin(), v.end(), [owner](const ShareEntry& e) { return e.owner == owner; }), v.end());
  if (v.empty()) gShares.erase(it);
}

// The state behind a file handle. A descriptor of -1 means closed, and the sharing entry lives
// exactly as long as the descriptor is held.
struct FileObject : KernelObject {
  FileObject() : KernelObject(Kind::File) {}
  ~FileObject() override { Release(); }
  void OnClose() override { Release(); }
  // Runs both when the handle is closed and when the object is destroyed. The exchange hands the
  // descriptor to one caller, and a later one sees -1 and leaves, so it is closed once.
  void Release() {
    int f = fd.exchange(-1);
    if (f < 0) return;
    // The entry goes while the descriptor still pins the inode. After the close the inode number
    // could be given to a new file, which would then meet a stale entry.
    if (shared) Unregister(key, this);
    ::close(f);
  }
  std::atomic<int> fd{-1};
  // The kRead and kWrite bits granted at opening; zero for a handle that may just query. Reads,
  // writes and changes through the handle are checked against it.
  DWORD access = 0;
  // Set once gShares holds an entry for this object, so that Release knows whether there is one to
  // withdraw.
  bool shared = false;
  // Opened without system buffering: direct while `direct` holds, else
  // through the cache with the transferred range dropped from it.
  bool unbuffered = false;
  std::atomic<bool> direct{false};
  // Taken from the opened descriptor, so it names the file really held and finds the same list
  // again in Unregister.
  FileKey key{};
};

// An unbuffered file whose direct transfer the kernel refused as unaligned
// goes on through the cache.
bool FallBackToCache(FileObject& f, int error) {
  // True tells the transfer loop to try the same piece again. Once direct is cleared a further
  // EINVAL gives false and is reported as an error, so the loop cannot retry forever.
  if (error != EINVAL || !f.direct.load()) return false;
  int fd = f.fd;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_DIRECT);
  // From here on DropCached acts for this file, since its data now passes through the cache.
  f.direct.store(false);
  return true;
}

// A mere tally read back by test::CacheDrops; it orders no other data, hence the relaxed
// increment.
std::atomic<uint64_t> gCacheDrops{0};

// After a transfer through the cache of an unbuffered file.
void DropCached(const FileObject& f, off_t offset, size_t count) {
  // The test for a zero count matters: posix_fadvise takes a length of 0 as "to the end of the
  // file", so an empty transfer would drop everything after the offset.
  if (f.unbuffered && !f.direct.load() && count) {
    ::posix_fadvise(f.fd, offset, static_cast<off_t>(count), POSIX_FADV_DONTNEED);
    gCacheDrops.fetch_add(1, std::memory_order_relaxed);
  }
}

// Tests stand in for a file system that refuses O_DIRECT: the folder whose
// files are opened as if it did.
std::mutex gRefuseDirectLock;
// Guarded by gRefuseDirectLock and stored without trailing slashes. Empty means that no folder is
// singled out.
std::string gRefuseDirectUnder;

bool DirectRefusedFor(const std::string& path) {
  std::lock_guard<std::mutex> lock(gRefuseDirectLock);
  const std::string& f = gRefuseDirectUnder;
  // The slash right after the prefix keeps neighbours apart: the folder /tmp/a covers /tmp/a/f but
  // not /tmp/ab.
  return !f.empty() && path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/';
}

// One search result, found in one of two ways: by path when leaf is empty, otherwise by leaf
// inside dirFd. The descriptor is borrowed from a DIR in FindObject::folders and must not be
// closed through the entry.
struct FindEntry {
  std::string name;  // as handed to the system (code page 1252)
  std::string path;  // host path
  int dirFd = AT_FDCWD;  // with leaf: looked up relative to the open folder
  std::string leaf;      // the host name inside that folder
};

// The folders stay open while the search runs, so that each entry is looked
// up by its name in them instead of walking its whole path again.
struct FindObject : KernelObject {
  FindObject() : KernelObject(Kind::FindFile) {}
  ~FindObject() override {
    for (DIR* d : folders) ::closedir(d);
  }
  // Guards next, so that two threads stepping through one search do not receive the same entry.
  std::mutex mutex;
  std::vector<FindEntry> entries;
  // Owned here and closed in the destructor; the dirFd of the entries is valid until then.
  std::vector<DIR*> folders;
  // Index of the entry to try next; those before it were handed out or skipped.
  size_t next = 0;
};

// Gives "/a" for "/a/b", "/" for "/a" and "." for a bare name, so the result can be opened as a
// folder or have a name appended.
std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Leaf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Uses lstat, so a symbolic link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The owner's write bit is tested first because a privileged process passes the access check even
// on a file of mode 0444. The second test catches what the bits do not show, such as a read-only
// mount or another owner. A name that leads nowhere, such as a link without its target, does not
// count as read-only.
bool IsReadOnlyAt(int dirFd, const char* path, const struct stat& st) {
  if (!(st.st_mode & S_IWUSR)) return true;
  return ::faccessat(dirFd, path, W_OK, AT_EACCESS) != 0 && errno != ENOENT;
}

bool IsReadOnly(const std::string& path, const struct stat& st) { return IsReadOnlyAt(AT_FDCWD, path.c_str(), st); }

// Null when the handle does not yield a file object; callers then return failure without setting
// an error code themselves. The shared pointer keeps the object in memory during the call.
std::shared_ptr<FileObject> GetFile(HANDLE h) { return GetKernelObjectAs<FileObject>(h, KernelObject::Kind::File); }

// Returns false so that a bool or BOOL function can set the error and leave in one statement.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

std::mutex gSyncedMutex;
std::vector<std::string> gSyncedFolders;  // for the tests

// Makes a folder's entries (a rename into it) durable.
void SyncFolder(const std::string& folder) {
  // A folder that cannot be opened is passed over: the rename has already happened, and the
  // callers report success whatever comes of the sync.
  int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  ::fsync(d);
  ::close(d);
  std::lock_guard<std::mutex> lock(gSyncedMutex);
  // The cap bounds the memory of a process that never takes the list.
  if (gSyncedFolders.size() < 1000) gSyncedFolders.push_back(folder);
}

// Opens a new temporary file beside `target` (permissions from the umask).
int OpenTemporaryBeside(const std::string& target, std::string* tmpPath) {
  static std::atomic<unsigned> counter{0};
  // Cutting the leaf leaves room for the rest within the usual limit of 255 bytes for a name: a
  // dot, 180 bytes and a suffix of at most 27 come to 208.
  std::string leaf = Leaf(target).substr(0, 180);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u", static_cast<int>(::getpid()), counter.fetch_add(1));
    *tmpPath = Parent(target) + "/." + leaf + suffix;
    // O_EXCL refuses a name that exists, including a link, so nothing is overwritten. The
    // temporary file lies in the target's own folder because a rename cannot cross file systems.
    int fd = ::open(tmpPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // A taken name leads to another attempt with the next counter value; any other failure returns
    // -1 with errno intact for the caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A write may take less than was offered, so the loop advances by what was taken and goes on. On
// false errno holds the cause, and part of the data may already be in the file.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Renames tmp to target; with noReplace an existing target is kept.
bool PutInPlace(const std::string& tmp, const std::string& target, bool noReplace) {
  if (noReplace) {
    // The kernel checks and renames in one step, so a target created at the last moment is kept
    // and the call fails with EEXIST.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // The file system cannot rename without replacing: a hard link cannot
    // replace either.
    if (::link(tmp.c_str(), target.c_str()) != 0) return false;
    ::unlink(tmp.c_str());
    return true;
  }
  return ::rename(tmp.c_str(), target.c_str()) == 0;
}

// Lets a replacement land on the file a link points to, where a rename onto the link itself would
// destroy the link. A path that is no link, or a link that cannot be resolved, comes back
// unchanged.
std::string FollowLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
  }
  return path;
}

// One line of a mount table. The device numbers count only when hasNumbers is set;
// /proc/self/mounts does not supply them.
struct Mount {
  std::string device;
  std::string point;
  std::string type;
  unsigned major = 0;
  unsigned minor = 0;
  bool hasNumbers = false;
};

// Null selects the system's own table. The pointer is kept as given, so the string behind it must
// outlive its use here.
std::atomic<const char*> gMountInfoPath{nullptr};

// Blanks and backslashes in the mount tables are written as octal escapes.
std::string UnescapeMountField(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A mount point written as "/my\040disk" becomes "/my disk": 040 in octal is 32, a blank. The
    // three digits are skipped here and the backslash by the loop's own step.
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The mounts of this process: /proc/self/mountinfo (which gives each mount's
// device numbers), else /proc/self/mounts.
std::vector<Mount> ReadMounts() {
  std::vector<Mount> mounts;
  const char* info = gMountInfoPath.load();
  std::ifstream in(info ? info : "/proc/self/mountinfo");
  std::string line;
  if (in) {
    // id parent major:minor root point options [optional...] - type source super
    while (std::getline(in, line)) {
      // The line "36 25 8:1 / /data rw shared:1 - ext4 /dev/sda1 rw" gives point /data, numbers 8
      // and 1, type ext4 and device /dev/sda1.
      std::istringstream fields(line);
      std::string id, parent, numbers, root, point, options, word;
      if (!(fields >> id >> parent >> numbers >> root >> point >> options)) continue;
      // The number of optional fields varies, so the lone dash is the one mark of where the type
      // begins.
      while (fields >> word && word != "-") {
      }
      Mount m;
      // A line without the dash or without a type is skipped.
      if (word != "-" || !(fields >> m.type)) continue;
      fields >> m.device;
      m.point = UnescapeMountField(point);
      m.device = UnescapeMountField(m.device);
      m.hasNumbers = std::sscanf(numbers.c_str(), "%u:%u", &m.major, &m.minor) == 2;
      mounts.push_back(std::move(m));
    }
    return mounts;
  }
  // A table given by a test that cannot be opened yields no mounts; falling through would mix in
  // those of the real machine.
  if (info) return mounts;
  std::ifstream plain("/proc/self/mounts");
  while (std::getline(plain, line)) {
    std::istringstream fields(line);
    Mount m;
    if (!(fields >> m.device >> m.point >> m.type)) continue;
    m.device = UnescapeMountField(m.device);
    m.point = UnescapeMountField(m.point);
    mounts.push_back(std::move(m));
  }
  return mounts;
}

// The mount table as ReadMounts gives it. It changes only when something is
// mounted or unmounted, which the kernel signals on an open mount table (a
// priority event on poll), so it is read again only then; a table file given
// by a test is read every time.
std::vector<Mount> Mounts() {
  if (gMountInfoPath.load()) return ReadMounts();
  static std::mutex mutex;
  static int watch = -1;
  static bool known = false;
  static std::vector<Mount> table;
  std::lock_guard<std::mutex> lock(mutex);
  // Opened before the first reading and kept for the life of the process, because the kernel
  // reports changes relative to what this descriptor has already seen.
  if (watch < 0) watch = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  // Without a descriptor to watch, changes cannot be noticed, so the table is read on every call.
  bool changed = !known || watch < 0;
  if (watch >= 0) {
    struct pollfd p = {watch, POLLPRI, 0};
    // Polling comes before reading: a mount that arrives while the table is being read is reported
    // by the next poll and not lost. The timeout of 0 makes this a mere question.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR))) changed = true;
  }
  if (changed) {
    table = ReadMounts();
    known = true;
  }
  // Returned as a copy, so callers may move from the entries without harming the kept table.
  return table;
}

// The file-system type name of a statfs magic number, for the kinds the
// drive type tells apart ("" for any other).
std::string FileSystemName(long magic) {
  // The mask keeps the low 32 bits, so that a number with the top bit set, such as 0xFF534D42,
  // still matches after a sign extension.
  switch (static_cast<unsigned long>(magic) & 0xFFFFFFFFul) {
    case 0x9660: return "iso9660";
    case 0x15013346: return "udf";
    case 0x6969: return "nfs";
    case 0x517B: return "smbfs";
    case 0xFF534D42: return "cifs";
    case 0xFE534D42: return "smb2";
    case 0x01021994: return "tmpfs";
    case 0x858458F6: return "ramfs";
    default: return "";
  }
}

// The point /mnt/a holds /mnt/a itself and /mnt/a/b but not /mnt/ab, since a slash or the end must
// follow the prefix.
bool UnderMountPoint(const std::string& path, const std::string& point) {
  return point == "/" ||
         (path.compare(0, point.size(), point) == 0 && (path.size() == point.size() || path[point.size()] == '/'));
}

// The mount that holds the folder `real` (a resolved path) on device `dev`:
// of the mounts of that device the one with the longest mount point above
// the folder; without such a mount the longest mount point above it.
Mount MountOf(const std::string& real, dev_t dev) {
  Mount byDevice, byPath;
  bool found = false;
  // Both candidates are gathered in one pass. The path alone decides when no mount carries the
  // device number, as with a file system that reports other numbers for its files than the mount
  // table does.
  for (Mount& m : Mounts()) {
    if (!UnderMountPoint(real, m.point)) continue;
    if (m.hasNumbers && m.major == major(dev) && m.minor == minor(dev)) {
      // Copied, because the line further down may move the same entry away. On equal length the
      // later line of the table wins.
      if (!found || m.point.size() >= byDevice.point.size()) byDevice = m;
      found = true;
    }
    if (m.point.size() >= byPath.point.size()) byPath = std::move(m);
  }
  return found ? byDevice : byPath;
}

bool DeviceIsRemovable(const std::string& device) {
  // A source such as "tmpfs" or "server:/share" is no block device and has no entry to ask.
  if (device.compare(0, 5, "/dev/") != 0) return false;
  char buf[PATH_MAX];
  // Names such as those under /dev/disk are links; the folders in /sys go by the kernel's own
  // name, such as sdb1.
  std::string dev = ::realpath(device.c_str(), buf) ? std::string(buf) : device;
  std::string name = Leaf(dev);
  // A partition has no "removable" file of its own. Its entry in /sys/class/block is a link into
  // the folder of the whole disk, so ".." from sdb1 arrives at sdb. The first file that yields a
  // number decides.
  for (const std::string& p : {"/sys/class/block/" + name + "/removable", "/sys/class/block/" + name + "/../removable"}) {
    std::ifstream f(p);
    int v = 0;
    if (f >> v) return v == 1;
  }
  return false;
}

// Not every file system records a creation time. The kernel then leaves STATX_BTIME out of the
// mask, and the modification time stands in.
FILETIME BirthTime(const struct statx& sx) {
  if (sx.stx_mask & STATX_BTIME) return UnixToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  return UnixToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
}

// Wildcard matching with the platform's rules. '*' before a '.' matches up
// to the name's last dot, '.' before a wildcard or at the end also matches
// the end of a name without a dot, and '?' matches one character or nothing
// at a dot or at the end.
enum class Tok : uint8_t { Literal, Star, DosStar, Question, DosDot };
// The character is set for Literal alone, already in upper case; the other kinds carry 0.
struct PatternToken {
  Tok tok;
  char c;
};

// Each character becomes one token, chosen with a look at the one after it. "*.txt" gives DosStar
// and the literals ".", "T", "X", "T"; "*.*" gives DosStar, DosDot, Star; "a." gives the literal
// "A" and DosDot.
std::vector<PatternToken> CompilePattern(const std::string& pattern) {
  std::vector<PatternToken> out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c == '*')
      out.push_back({next == '.' ? Tok::DosStar : Tok::Star, 0});
    else if (c == '?')
      out.push_back({Tok::Question, 0});
    else if (c == '.' && (next == '?' || next == '*' || next == '\0'))
      out.push_back({Tok::DosDot, 0});
    else
      out.push_back({Tok::Literal, UpperChar(c)});
  }
  return out;
}

// Tells whether the tokens from pi on match the name from ni on. The name must be in upper case
// like the literals, and lastDot is the position of its last dot or npos. Each pair of positions
// is worked out once and kept in memo, where several stars would otherwise make the work grow
// explosively.
bool MatchAt(const std::vector<PatternToken>& p, size_t pi, const std::string& n, size_t ni, size_t lastDot,
             std::vector<int8_t>& memo) {
  // The table has a row per token position and a column per name position, with both ends
  // included; -1 means not yet known. The reference stays valid through the recursion because memo
  // is never resized there.
  int8_t& m = memo[pi * (n.size() + 1) + ni];
  if (m >= 0) return m;
  bool r = false;
  if (pi == p.size()) {
    r = ni == n.size();
  } else {
    switch (p[pi].tok) {
      case Tok::Literal:
        r = ni < n.size() && n[ni] == p[pi].c && MatchAt(p, pi + 1, n, ni + 1, lastDot, memo);
        break;
      case Tok::Star:
        for (size_t k = ni; k <= n.size() && !r; ++k) r = MatchAt(p, pi + 1, n, k, lastDot, memo);
        break;
      case Tok::DosStar: {
        // For "*.txt" and "A.B.TXT" the last dot is at 3, so the star may take up to three
        // characters, "A.B", and the literal dot meets the last one. Without a dot still ahead the
        // star may run to the end of the name.
        size_t limit = (lastDot != std::string::npos && lastDot >= ni) ? lastDot : n.size();
        for (size_t k = ni; k <= limit && !r; ++k) r = MatchAt(p, pi + 1, n, k, lastDot, memo);
        break;
      }
      case Tok::Question:
        if (ni == n.size() || n[ni] == '.')
          r = MatchAt(p, pi + 1, n, ni, lastDot, memo);
        else
          r = MatchAt(p, pi + 1, n, ni + 1, lastDot, memo);
        break;
      case Tok::DosDot:
        // The end of the name satisfies the dot, so "README." finds "README" and "*." finds names
        // without a dot.
        if (ni == n.size())
          r = MatchAt(p, pi + 1, n, ni, lastDot, memo);
        else
          r = n[ni] == '.' && MatchAt(p, pi + 1, n, ni + 1, lastDot, memo);
        break;
    }
  }
  m = r ? 1 : 0;
  return r;
}

// "*" and "*.*" take every name.
bool MatchesEverything(const std::vector<PatternToken>& p) {
  if (p.size() == 1) return p[0].tok == Tok::Star;
  return p.size() == 3 && p[0].tok == Tok::DosStar && p[1].tok == Tok::DosDot && p[2].tok == Tok::Star;
}

bool MatchesPattern(const std::vector<PatternToken>& p, const std::string& ansiName) {
  if (MatchesEverything(p)) return true;
  // The literal start of the pattern settles most names at once.
  size_t lead = 0;
  // Runs over the leading literals and leaves at the first difference, before an upper-case copy
  // or the memo table is made.
  for (; lead < p.size() && p[lead].tok == Tok::Literal; ++lead)
    if (lead >= ansiName.size() || UpperChar(ansiName[lead]) != p[lead].c) return false;
  // A pattern of literals alone has been compared in full by now; what remains is that the name
  // must not be longer.
  if (lead == p.size()) return lead == ansiName.size();
  std::string n = UpperString(ansiName);
  // One row and one column more than tokens and characters, for the positions behind the last of
  // each.
  std::vector<int8_t> memo((p.size() + 1) * (n.size() + 1), -1);
  return MatchAt(p, 0, n, 0, n.find_last_of('.'), memo);
}

// With rel given, the permission check looks that name up inside dirFd, and path serves just to
// find the leaf. Only the mode in st is used.
DWORD AttributesOf(const std::string& path, const struct stat& st, int dirFd = AT_FDCWD, const char* rel = nullptr) {
  std::string leaf = Leaf(path);
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) {
    a = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    a = FILE_ATTRIBUTE_ARCHIVE;
    if (!S_ISREG(st.st_mode)) a |= FILE_ATTRIBUTE_DEVICE;
    // Asked for non-folders alone, in keeping with SetFileAttributes, which leaves folders
    // unchanged.
    if (rel ? IsReadOnlyAt(dirFd, rel, st) : IsReadOnly(path, st)) a |= FILE_ATTRIBUTE_READONLY;
  }
  // A leading dot hides a name such as ".profile"; the length test spares "." and the comparison
  // spares "..".
  if (leaf.size() > 1 && leaf[0] == '.' && leaf != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  return a;
}

// Describes one entry, looked up at this moment and not when the folder was read. False means it
// has vanished or cannot be queried; the searches then pass on to another entry.
bool FillFindData(const FindEntry& e, LPWIN32_FIND_DATA data) {
  const bool relative = !e.leaf.empty();
  const int at = relative ? e.dirFd : AT_FDCWD;
  const char* name = relative ? e.leaf.c_str() : e.path.c_str();
  struct statx sx;
  // The first query follows links, so a link shows the size and times of its target. If that
  // fails, the second describes the link itself, which keeps broken links in the listing.
  if (::statx(at, name, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 &&
      ::statx(at, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  struct stat st {};
  // The mode is all that AttributesOf reads from the structure. A change there that uses another
  // field needs it filled in here too.
  st.st_mode = sx.stx_mode;
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = AttributesOf(e.path, st, at, relative ? name : nullptr);
  // The path of ".." is the parent folder itself, so a parent called "/home/u/.cfg" would
  // otherwise make the ".." entry hidden.
  if (e.name == "..") data->dwFileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN);
  data->ftCreationTime = BirthTime(sx);
  data->ftLastAccessTime = UnixToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  data->ftLastWriteTime = UnixToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  uint64_t size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  CopyBounded(data->cFileName, sizeof data->cFileName, e.name);
  return true;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

// The path of a move or copy target: the store when redirected; whether
// something exists under that name in either place.
std::string TargetPath(const char* name, bool* exists) {
  // A file found in the program folder alone counts as existing although nothing lies at the
  // returned store path, so a move or copy that must not replace still refuses.
  PathTarget t = LocatePath(name);
  PrepareStoreParent(t);
  if (t.store.empty()) {
    *exists = Exists(t.real);
    return t.real;
  }
  *exists = Exists(t.store) || Exists(t.real);
  return t.store;
}

// The path of an entry to delete or move away. A program-folder file
// without a store copy is protected (ERROR_ACCESS_DENIED).
bool RemovablePath(const char* name, std::string* path) {
  PathTarget t = LocatePath(name);
  // A path that is not redirected is returned without looking whether it exists; the callers find
  // that out with their own lstat.
  if (t.store.empty() || Exists(t.store)) {
    *path = t.store.empty() ? t.real : t.store;
    return true;
  }
  if (Exists(t.real)) return Fail(ERROR_ACCESS_DENIED);
  return Fail(NotFoundError(t.real));
}

// Drive C is reported without any setting; another letter counts when its HOST_DRIVE_ variable is
// set and not empty. Index 11 is the final X of the name. With HOST_DRIVE_E alone set the mask is
// 0x14, bit 2 for C and bit 4 for E.
DWORD LogicalDrives() {
  DWORD mask = 1u << ('C' - 'A');
  char name[] = "HOST_DRIVE_X";
  for (char c = 'A'; c <= 'Z'; ++c) {
    name[11] = c;
    const char* v = std::getenv(name);
    if (v && *v) mask |= 1u << (c - 'A');
  }
  return mask;
}

// The host folder of a drive-level query (null: the current folder); false
// with ERROR_PATH_NOT_FOUND for a drive letter that does not exist.
bool DriveQueryPath(LPCSTR root, std::string* path) {
  if (!root || !*root) {
    *path = ".";
    return true;
  }
  std::string r = root;
  // Checks the letter against the known drives before the path is converted. A root without a
  // drive letter goes straight to the conversion.
  if (r.size() >= 2 && std::isalpha(static_cast<unsigned char>(r[0])) && r[1] == ':') {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(r[0])));
    if (!(LogicalDrives() & (1u << (letter - 'A')))) return Fail(ERROR_PATH_NOT_FOUND);
  }
  *path = ToHostPath(root, PathUse::Read);
  return true;
}

}  // namespace

// The answer can change from true to false during the life of a handle, when a transfer falls back
// to the cache.
bool FileBypassesCache(HANDLE file) {
  auto f = GetFile(file);
  return f && f->direct.load();
}

namespace test {
// Null brings back the system's own table.
void SetMountInfoPath(const char* path) { gMountInfoPath.store(path); }
void RefuseDirectIoUnder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gRefuseDirectLock);
  // Trailing slashes are taken off because DirectRefusedFor expects the slash directly behind the
  // stored name.
  gRefuseDirectUnder = folder;
  while (gRefuseDirectUnder.size() > 1 && gRefuseDirectUnder.back() == '/') gRefuseDirectUnder.pop_back();
}
uint64_t CacheDrops() { return gCacheDrops.load(); }
}  // namespace test

// A reader of the target sees either the old contents or the whole of the new, since the rename
// swaps them in one step. On failure before that the temporary file is removed and the target is
// left as it was.
bool WriteFileAtomically(const std::string& hostPath, const std::string& bytes) {
  std::string target = FollowLink(hostPath);
  struct stat st;
  bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && (!S_ISREG(st.st_mode) || IsReadOnly(target, st))) return Fail(ERROR_ACCESS_DENIED);
  std::string tmp;
  int fd = OpenTemporaryBeside(target, &tmp);
  // The name is new, so ENOENT can only concern the folder and is reported as a missing path.
  if (fd < 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : FileErrorFromErrno(errno));
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  // Saved at once because the calls below may change errno. The value has a meaning only when ok
  // is false.
  int error = errno;
  // The replacement is a new file, so the permission bits of the old one are carried over by hand.
  if (ok && existed) ::fchmod(fd, st.st_mode & 07777);
  // The data must reach the disk before the rename does, or a power failure could leave the
  // target's name on an incomplete file.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  // Closing can report a late write error. It counts, but it does not displace an error found
  // earlier.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && !PutInPlace(tmp, target, false)) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return Fail(FileErrorFromErrno(error));
  }
  SyncFolder(Parent(target));
  return true;
}

// Copies contents, access and modification times and permission bits by way of a temporary file.
// With noReplace a target that exists when the copy is finished is kept and the call fails with
// ERROR_FILE_EXISTS.
bool CopyFileAtomically(const std::string& from, const std::string& to, bool noReplace) {
  // Without O_NONBLOCK opening a pipe would wait for a writer; this way the open returns and the
  // type check below refuses it.
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return Fail(errno == ENOENT ? NotFoundError(from) : FileErrorFromErrno(errno));
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return Fail(ERROR_ACCESS_DENIED);
  }
  std::string target = FollowLink(to);
  std::string tmp;
  int out = OpenTemporaryBeside(target, &tmp);
  if (out < 0) {
    // Saved before the close, which may change errno.
    int e = errno;
    ::close(in);
    return Fail(e == ENOENT ? ERROR_PATH_NOT_FOUND : FileErrorFromErrno(e));
  }
  std::vector<char> buf(1 << 20);
  bool ok = true;
  int error = 0;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      error = errno;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out, buf.data(), static_cast<size_t>(n))) {
      ok = false;
      error = errno;
      break;
    }
  }
  ::close(in);
  if (ok) {
    // Set after the last write, which would itself renew the modification time. A read-only mode
    // is no obstacle here, as the descriptor is already open for writing.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    ::fchmod(out, st.st_mode & 07777);
    if (::fsync(out) != 0) {
      ok = false;
      error = errno;
    }
  }
  if (::close(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && !PutInPlace(tmp, target, noReplace)) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return Fail(error == EEXIST ? ERROR_FILE_EXISTS : FileErrorFromErrno(error));
  }
  SyncFolder(Parent(target));
  return true;
}

}  // namespace host

using host::Fail;

// Validates the request, resolves the path and then checks, opens and registers the file under one
// hold of gShareMutex. Buffering and access hints follow once the lock is released.
HANDLE CreateFile(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Just the two generic rights are translated. Any other access gives 0, a handle that can query
  // but not transfer data.
  DWORD bits = ((access & GENERIC_READ) ? host::kRead : 0) | ((access & GENERIC_WRITE) ? host::kWrite : 0);
  bool creates = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  // A disposition that may create or empty the file needs the path for writing even if the handle
  // itself will just read.
  bool writes = (bits & host::kWrite) || creates || disposition == TRUNCATE_EXISTING;
  std::string path = host::ToHostPath(name, writes ? host::PathUse::Write : host::PathUse::Read);

  // Held from the first look at the file until its entry is in the table, so that two opens which
  // exclude each other cannot both pass the check.
  std::unique_lock<std::mutex> lock(host::gShareMutex);
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  auto fail = [](DWORD e) {
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  };
  if (exists && disposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS);
  if (exists && S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  // errno still stems from the stat above, as no system call lies between.
  if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING))
    return fail(errno == ENOENT ? host::NotFoundError(path) : host::FileErrorFromErrno(errno));
  bool truncate = exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  if (exists && ((bits & host::kWrite) || truncate) && host::IsReadOnly(path, st)) return fail(ERROR_ACCESS_DENIED);
  // A request without read or write access takes no part in sharing and succeeds beside any
  // handle.
  if (exists && bits && host::Conflicts(host::KeyOf(st), bits, shareMode)) return fail(ERROR_SHARING_VIOLATION);
  // Truncating with read-only access (CREATE_ALWAYS for reading) empties
  // the file by name.
  if (truncate && !(bits & host::kWrite) && ::truncate(path.c_str(), 0) != 0) return fail(host::FileErrorFromErrno(errno));

  // Never blocking: a pipe would wait here for its other end.
  int flags = O_CLOEXEC | O_NONBLOCK;
  flags |= (bits == (host::kRead | host::kWrite)) ? O_RDWR : (bits & host::kWrite) ? O_WRONLY : O_RDONLY;
  if (truncate && (bits & host::kWrite)) flags |= O_TRUNC;
  // With O_EXCL a file that appears after the stat makes the open fail with EEXIST, where it would
  // otherwise be opened without the checks above.
  if (!exists) flags |= O_CREAT | O_EXCL;
  // The mode limits later opens; this descriptor can still write to the read-only file it creates.
  mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = ::open(path.c_str(), flags, mode);
  // Querying attributes needs no right to read the contents. An O_PATH descriptor grants exactly
  // that and still answers fstat and statx.
  if (fd < 0 && errno == EACCES && bits == 0 && exists) fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == EEXIST) return fail(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
    if (e == ENXIO) return fail(ERROR_ACCESS_DENIED);  // a pipe without a reader
    return fail(e == ENOENT ? host::NotFoundError(path) : host::FileErrorFromErrno(e));
  }
  // Data goes only to and from regular files: a pipe, socket or device would
  // block or never end the transfers.
  struct stat now;
  // Asks the descriptor, not the path, since the path may have come to name something else after
  // the stat above.
  const bool known = ::fstat(fd, &now) == 0;
  if (bits && (!known || !S_ISREG(now.st_mode))) {
    ::close(fd);
    return fail(ERROR_ACCESS_DENIED);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto file = std::make_shared<host::FileObject>();
  file->fd = fd;
  file->access = bits;
  if (known) {
    file->key = host::KeyOf(now);
    if (bits) {
      host::gShares[file->key].push_back(host::ShareEntry{file.get(), bits, shareMode});
      file->shared = true;
    }
  }
  // Must come before the handle is made: if that fails, Release calls Unregister, which locks the
  // same mutex.
  lock.unlock();
  if (flagsAndAttributes & FILE_FLAG_NO_BUFFERING) {
    file->unbuffered = true;
    // tmpfs and some others refuse O_DIRECT (EINVAL): they keep the cache.
    file->direct.store(!host::DirectRefusedFor(path) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_DIRECT) == 0);
  }
  if (flagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  HANDLE h = host::AddKernelHandle(file);
  if (!h) {
    file->Release();
    return INVALID_HANDLE_VALUE;
  }
  // A success also sets the last error: OPEN_ALWAYS on a file that was there returns a valid
  // handle along with ERROR_ALREADY_EXISTS. The value of exists dates from before the open.
  SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return h;
}

// Reads until count bytes are there or the file ends. A read at the end succeeds with 0 bytes, but
// with an overlapped structure it fails with ERROR_HANDLE_EOF.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  auto f = host::GetFile(file);
  if (read) *read = 0;
  if (!f) return FALSE;
  if (!(f->access & host::kRead)) return Fail(ERROR_ACCESS_DENIED);
  if (count && !buffer) return Fail(ERROR_INVALID_PARAMETER);
  int fd = f->fd;
  // OffsetHigh 1 and Offset 0x10 make 0x100000010. The cast to 64 bits has to come before the
  // shift, which would otherwise exceed the 32-bit type.
  off_t offset = overlapped ? static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset) : 0;
  char* p = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < count) {
    // pread leaves the file pointer alone, so the pointer is set after the loop for the overlapped
    // case.
    ssize_t n = overlapped ? ::pread(fd, p + done, count - done, offset + done) : ::read(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && host::FallBackToCache(*f, errno)) continue;
    if (n < 0) {
      // What was read before the error is still reported.
      if (read) *read = done;
      return Fail(host::FileErrorFromErrno(errno));
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  // Without an offset the pointer has already moved past the data: 4096 bytes ending at 12288
  // began at 8192.
  host::DropCached(*f, overlapped ? offset : ::lseek(fd, 0, SEEK_CUR) - done, done);
  if (read) *read = done;
  if (overlapped) {
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
    ::lseek(fd, offset + done, SEEK_SET);
    // Checked last, so the byte count and the overlapped fields are filled in even when the call
    // reports the end of the file.
    if (done == 0 && count > 0) return Fail(ERROR_HANDLE_EOF);
  }
  return TRUE;
}

// Mirrors ReadFile, but a transfer cut short by an error counts as failed, with the bytes written
// so far in *written.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  auto f = host::GetFile(file);
  if (written) *written = 0;
  if (!f) return FALSE;
  if (!(f->access & host::kWrite)) return Fail(ERROR_ACCESS_DENIED);
  if (count && !buffer) return Fail(ERROR_INVALID_PARAMETER);
  int fd = f->fd;
  off_t offset = overlapped ? static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset) : 0;
  const char* p = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < count) {
    ssize_t n = overlapped ? ::pwrite(fd, p + done, count - done, offset + done) : ::write(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && host::FallBackToCache(*f, errno)) continue;
    // A write that takes nothing would keep the loop running forever, so it is reported as a full
    // disk.
    if (n <= 0) {
      if (written) *written = done;
      return Fail(n == 0 ? ERROR_DISK_FULL : host::FileErrorFromErrno(errno));
    }
    done += static_cast<DWORD>(n);
  }
  // Dirty pages are dropped only once written back.
  if (f->unbuffered && !f->direct.load() && done) {
    // The pages are written out and waited for first, because posix_fadvise leaves dirty pages in
    // the cache. This orders the drop; it does not make the file durable as fsync would.
    off_t start = overlapped ? offset : ::lseek(fd, 0, SEEK_CUR) - done;
    ::sync_file_range(fd, start, done, SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    host::DropCached(*f, start, done);
  }
  if (written) *written = done;
  if (overlapped) {
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
    ::lseek(fd, offset + done, SEEK_SET);
  }
  return TRUE;
}

namespace {
// Moves the file pointer; a target past `limit` fails with
// ERROR_INVALID_PARAMETER, one before the start with ERROR_NEGATIVE_SEEK.
bool MoveFilePointer(HANDLE file, int64_t distance, DWORD method, int64_t limit, int64_t* result) {
  // Works out the target completely before moving, so a refused request leaves the pointer where
  // it was. A target past the end of the file is accepted and does not change the size by itself.
  auto f = host::GetFile(file);
  if (!f) return false;
  int fd = f->fd;
  int64_t base;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    base = ::lseek(fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    base = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (base < 0) return Fail(host::FileErrorFromErrno(errno));
  // Tested before adding, since signed overflow is undefined. A negative distance needs no such
  // test because base is not negative here.
  if (distance > 0 && base > INT64_MAX - distance) return Fail(ERROR_INVALID_PARAMETER);
  int64_t target = base + distance;
  if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (target > limit) return Fail(ERROR_INVALID_PARAMETER);
  if (::lseek(fd, target, SEEK_SET) < 0) return Fail(host::FileErrorFromErrno(errno));
  *result = target;
  return true;
}
}  // namespace

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  // Without the high word the new position must fit the 32-bit result.
  int64_t d = distance;
  // One below 0xFFFFFFFF, which is INVALID_SET_FILE_POINTER and could not be told from a failure.
  int64_t limit = 0xFFFFFFFELL;
  if (distanceHigh) {
    // Just the high word carries the sign; the low word joins as unsigned. High -1 with low
    // 0xFFFFFFF0 gives -16.
    d = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                             static_cast<uint32_t>(distance));
    limit = INT64_MAX;
  }
  int64_t result;
  if (!MoveFilePointer(file, d, method, limit, &result)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(result >> 32);
  DWORD low = static_cast<DWORD>(result);
  // With the high word in use a position such as 0x1FFFFFFFF has a low half equal to the failure
  // value; the cleared error lets the caller tell the two apart.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return low;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
  int64_t result;
  if (!MoveFilePointer(file, distance.QuadPart, method, INT64_MAX, &result)) return FALSE;
  if (newPosition) newPosition->QuadPart = result;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  auto f = host::GetFile(file);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(host::FileErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  DWORD low = static_cast<DWORD>(size);
  // A size such as 0x1FFFFFFFF has this low half without any failure, and NO_ERROR says so.
  if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return low;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  auto f = host::GetFile(file);
  if (!f) return FALSE;
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return Fail(host::FileErrorFromErrno(errno));
  size->QuadPart = st.st_size;
  return TRUE;
}

// Cuts or extends the file to the current pointer; an extension reads as zeros.
BOOL SetEndOfFile(HANDLE file) {
  auto f = host::GetFile(file);
  if (!f) return FALSE;
  if (!(f->access & host::kWrite)) return Fail(ERROR_ACCESS_DENIED);
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd, pos) != 0) return Fail(host::FileErrorFromErrno(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = host::GetFile(file);
  if (!f) return FALSE;
  if (!(f->access & host::kWrite)) return Fail(ERROR_ACCESS_DENIED);
  // A descriptor that does not support syncing answers EINVAL or EROFS, which counts as flushed.
  if (::fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) return Fail(host::FileErrorFromErrno(errno));
  return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  auto f = host::GetFile(file);
  if (!f) return FALSE;
  struct statx sx;
  // The empty name with AT_EMPTY_PATH asks about the descriptor itself, which also works for one
  // opened with O_PATH.
  if (::statx(f->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return Fail(host::FileErrorFromErrno(errno));
  if (creation) *creation = host::BirthTime(sx);
  if (lastAccess) *lastAccess = host::UnixToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  if (lastWrite) *lastWrite = host::UnixToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  auto f = host::GetFile(file);
  if (!f) return FALSE;
  struct statx sx;
  if (::statx(f->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return Fail(host::FileErrorFromErrno(errno));
  // Judged by the owner's write bit alone. The handle keeps no path, so nothing here depends on
  // the name.
  info->dwFileAttributes = (sx.stx_mode & S_IWUSR) ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;
  info->ftCreationTime = host::BirthTime(sx);
  info->ftLastAccessTime = host::UnixToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  info->ftLastWriteTime = host::UnixToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  // The shift binds tighter than the exclusive or: major 8 and minor 1 give 0x800001. Together
  // with the file index, the inode number, it identifies a file across handles.
  info->dwVolumeSerialNumber = static_cast<DWORD>(sx.stx_dev_major << 20 ^ sx.stx_dev_minor);
  info->nFileSizeHigh = static_cast<DWORD>(sx.stx_size >> 32);
  info->nFileSizeLow = static_cast<DWORD>(sx.stx_size);
  info->nNumberOfLinks = sx.stx_nlink;
  info->nFileIndexHigh = static_cast<DWORD>(sx.stx_ino >> 32);
  info->nFileIndexLow = static_cast<DWORD>(sx.stx_ino);
  return TRUE;
}

// The creation time is accepted and ignored, as futimens sets access and modification times alone.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  auto f = host::GetFile(file);
  if (!f) return FALSE;
  if (!(f->access & host::kWrite)) return Fail(ERROR_ACCESS_DENIED);
  auto convert = [](const FILETIME* ft, struct timespec* ts) {
    // A null pointer, all zeros or all ones mean "leave this time as it is", which UTIME_OMIT
    // expresses; the seconds are then ignored.
    bool keep = !ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
                (ft->dwLowDateTime == 0xFFFFFFFFu && ft->dwHighDateTime == 0xFFFFFFFFu);
    if (keep) {
      ts->tv_sec = 0;
      ts->tv_nsec = UTIME_OMIT;
      return;
    }
    int64_t s;
    long ns;
    host::FileTimeToUnix(*ft, &s, &ns);
    ts->tv_sec = static_cast<time_t>(s);
    ts->tv_nsec = ns;
  };
  struct timespec times[2];
  convert(lastAccess, &times[0]);
  convert(lastWrite, &times[1]);
  if (::futimens(f->fd, times) != 0) return Fail(host::FileErrorFromErrno(errno));
  return TRUE;
}

BOOL DeleteFile(LPCSTR name) {
  if (!name || !*name) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path;
  if (!host::RemovablePath(name, &path)) return FALSE;
  // Held through the unlink, so no handle can be opened between the sharing check and the removal.
  std::lock_guard<std::mutex> lock(host::gShareMutex);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Fail(errno == ENOENT ? host::NotFoundError(path) : host::FileErrorFromErrno(errno));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // The mode of a symbolic link says nothing about protection, so links skip this test. For the
  // rest the file's own write bit decides, while Linux itself would ask just the folder.
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
  // An open handle permits the delete if it was opened with FILE_SHARE_DELETE; one that lacks it
  // blocks the call.
  if (host::Conflicts(host::KeyOf(st), host::kDelete, host::kShareAll)) return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(path.c_str()) != 0) return Fail(host::FileErrorFromErrno(errno));
  return TRUE;
}

BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags) {
  if (!from || !*from || !to || !*to) return Fail(ERROR_INVALID_PARAMETER);
  std::string src;
  if (!host::RemovablePath(from, &src)) return FALSE;
  bool targetExists = false;
  std::string dst = host::TargetPath(to, &targetExists);
  std::unique_lock<std::mutex> lock(host::gShareMutex);
  struct stat ss;
  if (::lstat(src.c_str(), &ss) != 0) return Fail(errno == ENOENT ? host::NotFoundError(src) : host::FileErrorFromErrno(errno));
  struct stat ds;
  // Narrower than targetExists, which is also true when the target lies in the program folder and
  // not at dst.
  bool dstHere = ::lstat(dst.c_str(), &ds) == 0;
  if (dstHere && ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) {
    // The same file under another case of its name: rename to the case given.
    std::string given = host::AnsiToUtf8(to);
    size_t cut = given.find_last_of("\\/");
    // In "C:name" there is no separator, so the name begins behind the colon at index 1.
    if (cut == std::string::npos && given.size() >= 2 && given[1] == ':') cut = 1;
    std::string renamed = host::Parent(dst) + "/" + (cut == std::string::npos ? given : given.substr(cut + 1));
    // When the name already has the requested case there is nothing to rename and the call
    // succeeds.
    if (renamed != src && ::rename(src.c_str(), renamed.c_str()) != 0) return Fail(host::FileErrorFromErrno(errno));
    return TRUE;
  }
  bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  if (targetExists && !replace) return Fail(ERROR_ALREADY_EXISTS);
  if (host::Conflicts(host::KeyOf(ss), host::kDelete, host::kShareAll)) return Fail(ERROR_SHARING_VIOLATION);
  if (dstHere) {
    // A folder is neither replaced nor put in place of something that exists, even with
    // MOVEFILE_REPLACE_EXISTING.
    if (S_ISDIR(ds.st_mode) || S_ISDIR(ss.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(ds.st_mode) && !(ds.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    // Any handle with data access protects the target, whatever sharing it allows.
    if (host::HasOpenHandles(host::KeyOf(ds))) return Fail(ERROR_ACCESS_DENIED);
  }
  // Where nothing was seen at the target, the rename must not replace either: a file created since
  // then leads to EEXIST and so to ERROR_ALREADY_EXISTS.
  bool ok = dstHere ? ::rename(src.c_str(), dst.c_str()) == 0
                    : ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0;
  if (!ok && !dstHere && (errno == EINVAL || errno == ENOSYS)) ok = ::rename(src.c_str(), dst.c_str()) == 0;
  if (ok) {
    // Syncing can take long and does not need the sharing table, so other opens need not wait for
    // it.
    lock.unlock();
    if (flags & MOVEFILE_WRITE_THROUGH) {
      host::SyncFolder(host::Parent(dst));
      // A move between folders changes both, so the removal of the old name has to be made durable
      // as well.
      if (host::Parent(src) != host::Parent(dst)) host::SyncFolder(host::Parent(src));
    }
    return TRUE;
  }
  int e = errno;
  if (e == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  if (e != EXDEV) return Fail(e == ENOENT ? ERROR_PATH_NOT_FOUND : host::FileErrorFromErrno(e));
  // EXDEV means another file system, where a move has to be a copy followed by a delete. This is
  // done for regular files alone and if the caller allows it.
  if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(ss.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
  lock.unlock();
  if (!host::CopyFileAtomically(src, dst, !replace)) return FALSE;
  // The source goes last, once the complete copy is in place, so a failed copy loses nothing.
  if (::unlink(src.c_str()) != 0) return Fail(host::FileErrorFromErrno(errno));
  return TRUE;
}

BOOL MoveFile(LPCSTR from, LPCSTR to) { return MoveFileEx(from, to, MOVEFILE_COPY_ALLOWED); }

// The swap empties the shared list, so each call returns the folders synced since the one before.
std::vector<std::string> host::test::TakeSyncedFolders() {
  std::lock_guard<std::mutex> lock(host::gSyncedMutex);
  std::vector<std::string> out;
  out.swap(host::gSyncedFolders);
  return out;
}

BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  if (!from || !*from || !to || !*to) return Fail(ERROR_INVALID_PARAMETER);
  std::string src = host::ToHostPath(from, host::PathUse::Read);
  bool targetExists = false;
  std::string dst = host::TargetPath(to, &targetExists);
  {
    std::lock_guard<std::mutex> lock(host::gShareMutex);
    struct stat ss;
    if (::stat(src.c_str(), &ss) != 0) return Fail(errno == ENOENT ? host::NotFoundError(src) : host::FileErrorFromErrno(errno));
    if (S_ISDIR(ss.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // The copy acts as a reader that shares reading alone, so a handle open for writing makes it
    // fail, as does one that does not share reading.
    if (host::Conflicts(host::KeyOf(ss), host::kRead, FILE_SHARE_READ)) return Fail(ERROR_SHARING_VIOLATION);
    if (targetExists && failIfExists) return Fail(ERROR_FILE_EXISTS);
    struct stat ds;
    if (::stat(dst.c_str(), &ds) == 0) {
      if (S_ISDIR(ds.st_mode) || host::IsReadOnly(dst, ds)) return Fail(ERROR_ACCESS_DENIED);
      // Source and target are one file, perhaps through a link.
      if (ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) return Fail(ERROR_SHARING_VIOLATION);
      if (host::HasOpenHandles(host::KeyOf(ds))) return Fail(ERROR_SHARING_VIOLATION);
    }
  }
  // The lock is released by now, so a long copy holds up no other open. Passing failIfExists on
  // covers a target that appears after the check above.
  return host::CopyFileAtomically(src, dst, failIfExists) ? TRUE : FALSE;
}

DWORD GetFileAttributes(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = host::ToHostPath(name, host::PathUse::Read);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? host::NotFoundError(path) : host::FileErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return host::AttributesOf(path, st);
}

BOOL SetFileAttributes(LPCSTR name, DWORD attributes) {
  if (!name || !*name) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = host::ToHostPath(name, host::PathUse::Write);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Fail(errno == ENOENT ? host::NotFoundError(path) : host::FileErrorFromErrno(errno));
  // The read-only attribute of a folder does not protect its contents.
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  // Of the attributes just read-only has a counterpart, the owner's write bit: setting it turns
  // 0644 into 0444, clearing it turns 0444 back into 0644.
  mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
  // Skipped when nothing changes, so the call does not fail on a file whose mode this process may
  // not alter.
  if (wanted != mode && ::chmod(path.c_str(), wanted) != 0) return Fail(host::FileErrorFromErrno(errno));
  return TRUE;
}

BOOL CreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES) {
  if (!name || !*name) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = host::ToHostPath(name, host::PathUse::Write);
  // Creates the last folder of the path alone; a missing parent comes back as ENOENT and is
  // reported as ERROR_PATH_NOT_FOUND.
  if (::mkdir(path.c_str(), 0777) != 0) {
    int e = errno;
    return Fail(e == EEXIST ? ERROR_ALREADY_EXISTS : e == ENOENT ? ERROR_PATH_NOT_FOUND : host::FileErrorFromErrno(e));
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCSTR name) {
  if (!name || !*name) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path;
  if (!host::RemovablePath(name, &path)) return FALSE;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Fail(errno == ENOENT ? host::NotFoundError(path) : host::FileErrorFromErrno(errno));
  // As lstat does not follow links, a link to a folder is refused here too.
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  // POSIX lets rmdir report a folder that is not empty as EEXIST, which would otherwise be taken
  // for a name clash.
  if (::rmdir(path.c_str()) != 0) return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : host::FileErrorFromErrno(errno));
  return TRUE;
}

// Splits the pattern into folder and name, collects the matches at once and hands out the first;
// FindNextFile goes through the rest. A folder that cannot be opened gives ERROR_PATH_NOT_FOUND,
// one without a match ERROR_FILE_NOT_FOUND.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data) {
  auto fail = [](DWORD e) {
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  };
  if (!pattern || !*pattern || !data) return fail(ERROR_PATH_NOT_FOUND);
  std::string p = pattern;
  size_t cut = p.find_last_of("\\/");
  std::string folder, name;
  if (cut != std::string::npos) {
    folder = p.substr(0, cut + 1);
    name = p.substr(cut + 1);
  } else if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    // "C:*.txt" is searched in the root of the drive: the folder becomes "C:\" and the name
    // "*.txt".
    folder = p.substr(0, 2) + "\\";
    name = p.substr(2);
  } else {
    folder = ".";
    name = p;
  }
  if (name.empty()) return fail(ERROR_FILE_NOT_FOUND);
  host::PathTarget t = host::LocatePath(folder.c_str());
  // A root has no entries "." and "..", so they are left out further down.
  bool isRoot = folder == "\\" || folder == "/" || t.real == "/" ||
                (folder.size() == 3 && folder[1] == ':' && host::IsSep(folder[2]));
  std::vector<host::PatternToken> tokens = host::CompilePattern(name);

  // A name without wildcards names one entry: when it exists as given (in
  // the store first) it is taken without reading the folder; otherwise the
  // folder is searched, which also finds it in another case.
  if (name.find_first_of("*?") == std::string::npos && name.back() != '.' && name.size() < MAX_PATH) {
    for (const std::string& dir : {t.store, t.real}) {
      if (dir.empty()) continue;
      const std::string path = dir + (dir == "/" ? "" : "/") + host::AnsiToUtf8(name);
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) continue;
      auto single = std::make_shared<host::FindObject>();
      single->entries.push_back(host::FindEntry{name, path, AT_FDCWD, {}});
      // The entry vanished or became unreadable after the lstat; the search of the folder below
      // then decides.
      if (!host::FillFindData(single->entries[0], data)) break;
      // The one entry is used up, so the next FindNextFile reports ERROR_NO_MORE_FILES.
      single->next = 1;
      return host::AddKernelHandle(single);
    }
  }

  // Entries by their upper-case name; a store entry hides the program
  // folder's entry of the same name.
  auto search = std::make_shared<host::FindObject>();
  std::map<std::string, host::FindEntry> found;
  // The store comes second so that its entries overwrite those of the program folder under the
  // same key.
  for (const std::string& dir : {t.real, t.store}) {
    if (dir.empty()) continue;
    DIR* d = ::opendir(dir.c_str());
    if (!d) continue;
    search->folders.push_back(d);
    const int fd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
      // Left to the step after the loop, which adds each of them once even if two folders are
      // read.
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      std::string ansi = host::Utf8ToAnsi(e->d_name);
      if (ansi.size() >= MAX_PATH || !host::MatchesPattern(tokens, ansi)) continue;
      // The descriptor is that of the open folder, which search->folders keeps alive. Names that
      // differ in case alone share a key, so the last one read remains.
      found[host::UpperString(ansi)] = host::FindEntry{ansi, dir + (dir == "/" ? "" : "/") + e->d_name, fd, e->d_name};
    }
  }
  if (search->folders.empty()) return fail(ERROR_PATH_NOT_FOUND);
  if (!isRoot) {
    for (const char* dot : {".", ".."})
      if (host::MatchesPattern(tokens, dot))
        search->entries.push_back(host::FindEntry{dot, std::string(dot) == "." ? t.real : host::Parent(t.real), AT_FDCWD, {}});
  }
  // The map yields the entries in the order of their upper-case names, which makes the listing
  // sorted.
  for (auto& [key, entry] : found) search->entries.push_back(std::move(entry));
  while (search->next < search->entries.size() && !host::FillFindData(search->entries[search->next], data)) ++search->next;
  if (search->next >= search->entries.size()) return fail(ERROR_FILE_NOT_FOUND);
  ++search->next;
  HANDLE h = host::AddKernelHandle(search);
  if (!h) return INVALID_HANDLE_VALUE;
  return h;
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data) {
  auto search = host::GetKernelObjectAs<host::FindObject>(find, host::KernelObject::Kind::FindFile);
  if (!search) return FALSE;
  if (!data) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(search->mutex);
  while (search->next < search->entries.size()) {
    // The index advances before the outcome is known, so an entry deleted since the folder was
    // read is skipped and not tried again.
    if (host::FillFindData(search->entries[search->next++], data)) return TRUE;
  }
  return Fail(ERROR_NO_MORE_FILES);
}

BOOL FindClose(HANDLE find) {
  // The kind is checked first, so a handle of another kind is not closed by mistake.
  if (!host::GetKernelObjectAs<host::FindObject>(find, host::KernelObject::Kind::FindFile)) return FALSE;
  return CloseHandle(find);
}

BOOL GetDiskFreeSpace(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                      LPDWORD totalClusters) {
  std::string path;
  if (!host::DriveQueryPath(root, &path)) return FALSE;
  struct statvfs v;
  if (::statvfs(path.c_str(), &v) != 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : host::FileErrorFromErrno(errno));
  const uint64_t kSector = 512;
  uint64_t unit = v.f_frsize ? v.f_frsize : v.f_bsize;
  // Rounds the unit down to whole sectors, with one sector as the least: 4096 gives 4096, or 8
  // sectors, and 1000 gives 512.
  uint64_t cluster = std::max<uint64_t>(kSector, unit / kSector * kSector);
  // Limits the reported space to below 2 GB, so that a product of the results fits a signed 32-bit
  // number. With clusters of 4096 bytes the cap is 524287 clusters, or 2147479552 bytes.
  uint64_t cap = 0x7FFFFFFFULL / cluster;
  uint64_t freeC = static_cast<uint64_t>(v.f_bavail) * unit / cluster;
  uint64_t totalC = static_cast<uint64_t>(v.f_blocks) * unit / cluster;
  if (sectorsPerCluster) *sectorsPerCluster = static_cast<DWORD>(cluster / kSector);
  if (bytesPerSector) *bytesPerSector = static_cast<DWORD>(kSector);
  if (freeClusters) *freeClusters = static_cast<DWORD>(std::min(freeC, cap));
  if (totalClusters) *totalClusters = static_cast<DWORD>(std::min(totalC, cap));
  return TRUE;
}

BOOL GetDiskFreeSpaceEx(LPCSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER totalBytes,
                        PULARGE_INTEGER totalFree) {
  std::string path;
  if (!host::DriveQueryPath(folder, &path)) return FALSE;
  struct statvfs v;
  if (::statvfs(path.c_str(), &v) != 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : host::FileErrorFromErrno(errno));
  // Block counts are in units of f_frsize; f_bsize stands in where that is zero.
  uint64_t unit = v.f_frsize ? v.f_frsize : v.f_bsize;
  if (freeToCaller) freeToCaller->QuadPart = static_cast<uint64_t>(v.f_bavail) * unit;
  if (totalBytes) totalBytes->QuadPart = static_cast<uint64_t>(v.f_blocks) * unit;
  // Includes the blocks reserved for privileged users, which the figure for the caller leaves out.
  if (totalFree) totalFree->QuadPart = static_cast<uint64_t>(v.f_bfree) * unit;
  return TRUE;
}

UINT GetDriveType(LPCSTR root) {
  std::string path;
  if (!host::DriveQueryPath(root, &path)) return DRIVE_NO_ROOT_DIR;
  char buf[PATH_MAX];
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !::realpath(path.c_str(), buf)) return DRIVE_NO_ROOT_DIR;
  // Both the resolved path and the device number are needed, as one device can be mounted in
  // several places.
  host::Mount mount = host::MountOf(buf, st.st_dev);
  // The file system's own answer where the mount table has no type for it.
  if (mount.type.empty()) {
    struct statfs fs;
    if (::statfs(buf, &fs) == 0) mount.type = host::FileSystemName(static_cast<long>(fs.f_type));
  }
  const std::string& type = mount.type;
  if (type.empty()) return DRIVE_UNKNOWN;
  if (type == "iso9660" || type == "udf") return DRIVE_CDROM;
  // The prefixes also take in variants such as nfs4 and smb3.
  if (type.compare(0, 3, "nfs") == 0 || type == "cifs" || type.compare(0, 3, "smb") == 0 || type == "fuse.sshfs" ||
      type == "9p" || type == "afs" || type == "ceph")
    return DRIVE_REMOTE;
  if (type == "tmpfs" || type == "ramfs") return DRIVE_RAMDISK;
  // Asked after the type, so an optical disc counts as a CD-ROM even though its drive also reports
  // itself as removable.
  if (host::DeviceIsRemovable(mount.device)) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

DWORD GetLogicalDrives() { return host::LogicalDrives(); }
