#include "host/kernel/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/base/Config.h"
#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"

namespace host {
namespace {

std::mutex gProgramMutex;
std::string gProgramOverride;

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view p) {
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

std::string CurrentFolder() {
  std::vector<char> buf(1024);
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Adds the components of `text` (either separator) to `parts`; "." is
// dropped and ".." removes the last component, if any.
void AddComponents(std::string_view text, std::vector<std::string>& parts) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSep(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsSep(text[i])) ++i;
    std::string_view c = text.substr(start, i - start);
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(c);
  }
}

// The Linux form of a drive's root: HOST_DRIVE_X, else "/".
std::string DriveRoot(char letter) {
  char name[] = "HOST_DRIVE_X";
  name[11] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  const char* v = std::getenv(name);
  if (!v || !*v) return "/";
  std::string root = v;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

struct SplitPath {
  std::string base;                // an existing-or-not Linux folder the parts start from
  std::vector<std::string> parts;  // UTF-8 components below it
};

SplitPath SplitSystemPath(const char* path) {
  std::string p = AnsiToUtf8(path ? path : "");
  SplitPath s;
  if (HasDrive(p)) {
    s.base = DriveRoot(p[0]);
    AddComponents(std::string_view(p).substr(2), s.parts);
  } else if (!p.empty() && IsSep(p[0])) {
    s.base = "/";
    AddComponents(p, s.parts);
  } else {
    s.base = "/";
    AddComponents(CurrentFolder(), s.parts);
    AddComponents(p, s.parts);
  }
  return s;
}

// The entry of `folder` whose name equals `name` ignoring case, or "".
// Several candidates (names differing only in case): the smallest by bytes,
// so that the choice does not depend on the directory order.
std::string FindNoCase(const std::string& folder, const std::string& name) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return "";
  std::string wanted = Utf8ToAnsi(name);
  std::string best;
  while (dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    if (!EqualNoCase(Utf8ToAnsi(e->d_name), wanted)) continue;
    if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
  }
  ::closedir(d);
  return best;
}

std::string ResolveCase(const std::string& base, const std::vector<std::string>& parts) {
  struct stat st;
  // Most names exist in the case given: one look at the whole path settles
  // it, as a walk would find every component as given.
  std::string whole = base;
  for (const std::string& part : parts) whole = Join(whole, part);
  if (::lstat(whole.c_str(), &st) == 0) return whole;
  std::string cur = base;
  bool present = true;
  for (const std::string& part : parts) {
    std::string exact = Join(cur, part);
    if (present && ::lstat(exact.c_str(), &st) != 0) {
      std::string match = FindNoCase(cur, part);
      if (!match.empty()) {
        cur = Join(cur, match);
        continue;
      }
      present = false;
    }
    cur = exact;
  }
  return cur;
}

// The program folder whose files the store redirects, and its real path
// (links resolved, empty when it cannot be had). Neither changes during a
// run, so the real path is found once for each folder (a test may set one).
struct ProgramFolders {
  std::string folder, real;
};

ProgramFolders ProgramFoldersForStore(bool* forced) {
  static std::string cachedFor, cachedReal;
  std::lock_guard<std::mutex> lock(gProgramMutex);
  ProgramFolders f;
  if (!gProgramOverride.empty()) {
    *forced = false;
    f.folder = gProgramOverride;
  } else {
    const char* mode = std::getenv("HOST_VIRTUAL_STORE");
    *forced = mode && std::strcmp(mode, "always") == 0;
    f.folder = ProgramFolder();
  }
  if (f.folder != cachedFor) {
    // A folder not there yet is looked up again next time.
    char buf[PATH_MAX];
    if (!::realpath(f.folder.c_str(), buf)) return f;
    cachedReal = buf;
    cachedFor = f.folder;
  }
  f.real = cachedReal;
  return f;
}

bool IsInside(const std::string& path, const std::string& folder) {
  // A program at the root of the file system redirects nothing.
  if (folder.empty() || folder == "/") return false;
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool FolderWritable(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return true;
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) return false;
  // The superuser passes every permission check; a folder without any write
  // permission still counts as protected for it.
  if (::geteuid() == 0 && (st.st_mode & 0222) == 0) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies `size` bytes of a string into a caller's buffer with the platform's
// convention: the length without the terminator when it fits, else the size
// needed including it.
DWORD ReturnString(const std::string& s, LPSTR buffer, DWORD size) {
  if (buffer && size > s.size()) {
    std::memcpy(buffer, s.data(), s.size());
    buffer[s.size()] = '\0';
    return static_cast<DWORD>(s.size());
  }
  return static_cast<DWORD>(s.size() + 1);
}

}  // namespace

PathTarget LocatePath(const char* path) {
  SplitPath s = SplitSystemPath(path);
  PathTarget t;
  t.real = ResolveCase(s.base, s.parts);
  bool forced = false;
  const ProgramFolders folders = ProgramFoldersForStore(&forced);
  std::string program = folders.folder;
  bool inside = IsInside(t.real, program);
  if (!inside && !folders.real.empty()) {
    program = folders.real;
    inside = IsInside(t.real, program);
  }
  if (inside && (forced || !FolderWritable(program))) {
    std::vector<std::string> parts;
    AddComponents(t.real, parts);
    t.store = ResolveCase(ConfigFolder("VirtualStore"), parts);
  }
  return t;
}

void PrepareStoreParent(const PathTarget& target) {
  if (target.store.empty()) return;
  std::string storeParent = Parent(target.store);
  if (IsFolder(storeParent)) return;
  if (IsFolder(Parent(target.real))) MakeFolders(storeParent, 0755);
}

std::string DisplayPath(const char* path) {
  std::string p = path ? path : "";
  std::string out;
  if (HasDrive(p)) {
    out = Utf8ToAnsi(DriveRoot(p[0]));
    p.erase(0, 2);
    if (!p.empty() && !IsSep(p[0])) out += '/';
  }
  for (char c : p) {
    if (IsSep(c)) {
      if (!out.empty() && out.back() == '/') continue;
      out += '/';
    } else {
      out += c;
    }
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string ResolvedHostPath(const char* path) {
  PathTarget t = LocatePath(path);
  char buffer[PATH_MAX];
  for (const std::string* p : {&t.store, &t.real})
    if (!p->empty() && ::realpath(p->c_str(), buffer)) return buffer;
  return {};
}

std::string ToHostPath(const char* path, PathUse use) {
  PathTarget t = LocatePath(path);
  if (t.store.empty()) return t.real;
  if (use == PathUse::Read) return Exists(t.store) ? t.store : t.real;
  if (Exists(t.store)) return t.store;
  struct stat st;
  if (::stat(t.real.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      MakeFolders(t.store, 0755);
    } else if (S_ISREG(st.st_mode)) {
      // Copy on first write, so that an update sees the program's own file.
      MakeFolders(Parent(t.store), 0755);
      CopyFileAtomically(t.real, t.store, true);
    }
    return t.store;
  }
  PrepareStoreParent(t);
  return t.store;
}

FILETIME UnixToFileTime(int64_t seconds, long nanoseconds) {
  const int64_t kEpochDifference = 11644473600LL;
  FILETIME ft{0, 0};
  if (seconds < -kEpochDifference) return ft;
  uint64_t v = static_cast<uint64_t>(seconds + kEpochDifference) * 10000000ULL + static_cast<uint64_t>(nanoseconds / 100);
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

void FileTimeToUnix(const FILETIME& ft, int64_t* seconds, long* nanoseconds) {
  uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  *seconds = static_cast<int64_t>(v / 10000000ULL) - 11644473600LL;
  *nanoseconds = static_cast<long>(v % 10000000ULL) * 100;
}

DWORD FileErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EIO:
      return ERROR_READ_FAULT;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

DWORD NotFoundError(const std::string& hostPath) {
  return IsFolder(Parent(hostPath)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

std::string ProgramFolderOverride() {
  std::lock_guard<std::mutex> lock(gProgramMutex);
  return gProgramOverride;
}

namespace test {
void SetProgramFolder(const std::string& path) {
  std::lock_guard<std::mutex> lock(gProgramMutex);
  gProgramOverride = path;
  while (gProgramOverride.size() > 1 && gProgramOverride.back() == '/') gProgramOverride.pop_back();
}
}  // namespace test

}  // namespace host

namespace host {

bool IsPrivateFolder(const std::string& folder) {
  // Without its final separators, so that lstat sees a link as a link.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::geteuid() || (st.st_mode & S_IWOTH)) return false;
  // A group may write only when it is the user's own.
  return !(st.st_mode & S_IWGRP) || st.st_gid == ::getegid();
}

std::string PrivateTempFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string base = t && *t == '/' ? t : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string own = (base == "/" ? std::string() : base) + "/vexiotone-" + std::to_string(::geteuid());
  ::mkdir(own.c_str(), 0700);
  if (IsPrivateFolder(own)) return own;
  // The name is taken by something that is not ours: the configuration
  // folder, which only the user reaches, holds the temporary files instead.
  return ConfigFolder("Temp");
}

}  // namespace host

DWORD GetTempPath(DWORD size, LPSTR buffer) {
  std::string folder = host::PrivateTempFolder();
  if (folder != "/") folder += '/';
  return host::ReturnString(host::Utf8ToAnsi(folder), buffer, size);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  return host::ReturnString(host::Utf8ToAnsi(host::ConfigFolder("Windows")), buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
  return host::ReturnString(host::Utf8ToAnsi(host::ConfigFolder("Windows/System")), buffer, size);
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
  return host::ReturnString(host::Utf8ToAnsi(host::CurrentFolder()), buffer, size);
}

BOOL SetCurrentDirectory(LPCSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string p = host::ToHostPath(path, host::PathUse::Read);
  if (::chdir(p.c_str()) != 0) {
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : errno == ENOENT ? host::NotFoundError(p) : host::FileErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFullPathName(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string_view in(name);
  std::string prefix;
  char sep;
  std::vector<std::string> parts;
  if (host::HasDrive(in)) {
    prefix = std::string(in.substr(0, 2)) + "\\";
    sep = '\\';
    host::AddComponents(in.substr(2), parts);
  } else {
    prefix = "/";
    sep = '/';
    if (!host::IsSep(in[0])) host::AddComponents(host::Utf8ToAnsi(host::CurrentFolder()), parts);
    host::AddComponents(in, parts);
  }
  std::string result = prefix;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) result += sep;
    result += parts[i];
  }
  if (!parts.empty() && host::IsSep(in.back())) result += sep;
  DWORD n = host::ReturnString(result, buffer, size);
  if (n == result.size() && filePart) {
    size_t last = result.find_last_of("\\/");
    *filePart = last + 1 < result.size() ? buffer + last + 1 : nullptr;
  }
  return n;
}

namespace {
DWORD ExistingNameAsGiven(LPCSTR in, LPSTR out, DWORD size) {
  if (!in || !*in) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string p = host::ToHostPath(in, host::PathUse::Read);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? host::NotFoundError(p) : host::FileErrorFromErrno(errno));
    return 0;
  }
  std::string name = in;  // copied first: `out` may be the same buffer
  return host::ReturnString(name, out, size);
}
}  // namespace

DWORD GetShortPathName(LPCSTR longPath, LPSTR shortPath, DWORD size) {
  return ExistingNameAsGiven(longPath, shortPath, size);
}

DWORD GetLongPathName(LPCSTR shortPath, LPSTR longPath, DWORD size) {
  return ExistingNameAsGiven(shortPath, longPath, size);
}
