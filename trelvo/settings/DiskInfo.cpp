#include "trelvo/settings/DiskInfo.h"

#include <atomic>
#include <cctype>
#include <string>

#include <sys/stat.h>

#include <algorithm>

#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"

namespace {

std::atomic<UINT> gDriveTypeOverride{0};
// The free space every query reports while set (all ones: ask the system).
std::atomic<ULONGLONG> gFreeSpaceOverride{~0ULL};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folder to ask about for `path`: the nearest existing folder on the way
// up from the path, at most up to the root of its drive letter (a drive root
// maps to a folder that may hold mounts of other drives below it).
std::string QueryFolder(const char* path) {
  std::string p = path ? path : "";
  const bool lettered = p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
  const std::string root = lettered ? p.substr(0, 2) + "\\" : std::string();
  while (!p.empty()) {
    if (lettered && p.size() <= 3) return root;
    DWORD a = GetFileAttributes(p.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return p;
    size_t cut = p.find_last_of("\\/");
    if (cut == std::string::npos) return lettered ? root : ".";
    if (cut == 0) return p.substr(0, 1);
    p.erase(cut);
    while (p.size() > 1 && IsSeparator(p.back())) p.pop_back();
  }
  return lettered ? root : ".";
}

UINT DriveTypeOf(const std::string& folder) {
  UINT forced = gDriveTypeOverride.load();
  if (forced) return forced;
  return GetDriveType(folder.c_str());
}

}  // namespace

std::string MountPointOf(const char* path) {
  // A path of the program's own form (drive letters, backslashes) is asked
  // about where it lies on this system.
  std::string at = path && *path ? host::ToHostPath(path, host::PathUse::Read) : "/";
  if (at.empty() || at[0] != '/') return "/";
  // The folder above `p`; the root stays the root.
  auto parent = [](const std::string& p) {
    const size_t cut = p.rfind('/');
    return cut == std::string::npos || cut == 0 ? std::string("/") : p.substr(0, cut);
  };
  while (at.size() > 1 && at.back() == '/') at.pop_back();
  struct stat st;
  while (at.size() > 1 && ::stat(at.c_str(), &st) != 0) at = parent(at);
  if (::stat(at.c_str(), &st) != 0) return "/";
  const dev_t device = st.st_dev;
  // The last parent on the same device.
  while (at.size() > 1) {
    const std::string up = parent(at);
    struct stat parentStat;
    if (::stat(up.c_str(), &parentStat) != 0 || parentStat.st_dev != device) break;
    at = up;
  }
  return at;
}

std::string WithMountPointDrive(const std::string& format) {
  std::string text = format;
  if (const size_t at = text.find("%c:"); at != std::string::npos) text.replace(at, 3, "%s");
  return text;
}

ULONGLONG GetFreeDiskSpace(const char* path) {
  if (const ULONGLONG forced = gFreeSpaceOverride.load(); forced != ~0ULL) return forced;
  ULARGE_INTEGER freeToCaller{};
  if (!GetDiskFreeSpaceEx(QueryFolder(path).c_str(), &freeToCaller, nullptr, nullptr)) return 0;
  return freeToCaller.QuadPart;
}

BOOL IsRemovableDrive(const char* path) {
  UINT type = DriveTypeOf(QueryFolder(path));
  return type == DRIVE_REMOVABLE || type == DRIVE_CDROM || type == DRIVE_REMOTE;
}

UINT GetPathDriveType(const char* path) { return DriveTypeOf(QueryFolder(path)); }

BOOL IsCdDrive(int drive) {
  if (drive < 0 || drive >= 26) return FALSE;
  std::string root = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  return DriveTypeOf(root) == DRIVE_CDROM;
}

namespace trelvo::test {
void SetDriveTypeOverride(UINT driveType) { gDriveTypeOverride.store(driveType); }
void SetFreeSpaceOverride(ULONGLONG bytes) { gFreeSpaceOverride.store(bytes); }
}  // namespace trelvo::test
