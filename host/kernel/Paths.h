// Paths: the one place where a name the system gives becomes a Linux path.
//
// `\` and `/` are both separators. "X:\..." starts at the file-system root,
// or at the folder named by the environment variable HOST_DRIVE_X; "\a\b" is
// "/a/b"; other names are relative to the current directory. "." and ".."
// are resolved by name, never above the root of the drive.
//
// Names are taken in the exact case given. A component that does not exist
// in that case is looked up case-insensitively in its folder (ASCII and code
// page 1252 letters); a component that does not exist at all keeps the case
// given, so a new file is created with exactly that name.
//
// Virtual store: when the program's own folder is not writable, a path in it
// (the folder itself or anything below it) is redirected for writing to
// ConfigFolder("VirtualStore") followed by the absolute path. A write
// (create, open for writing, delete, move, create folder) goes to the store;
// an existing file of the program folder opened for writing is first copied
// there. A read looks in the store first, then in the program folder. A file
// of the program folder that has no store copy cannot be deleted or moved
// away (ERROR_ACCESS_DENIED). Folder listings show the union of both.
// With HOST_VIRTUAL_STORE=always the executable's folder counts as not
// writable whatever its permissions, so that a program run from its build
// folder (the tests do this) keeps everything it writes beside itself in
// its configuration folder.
#pragma once

#include <string>

#include "host/base/Types.h"

namespace host {

enum class PathUse { Read, Write };

// The Linux path (UTF-8) for a path of the system (code page 1252). For
// Write, the folders of a virtual-store path are prepared and an existing
// file is copied into the store first.
std::string ToHostPath(const char* path, PathUse use);

// Where a path of the system lies, without touching anything.
struct PathTarget {
  std::string real;   // the path in the real tree, case-resolved
  std::string store;  // its virtual-store path, or empty when not redirected
};
PathTarget LocatePath(const char* path);

// Prepares the store side of a redirected path for a write that replaces or
// creates the entry (its parent folder exists), without copying anything.
void PrepareStoreParent(const PathTarget& target);

// FILETIME (100 ns since 1601) from and to Unix seconds and nanoseconds.
FILETIME UnixToFileTime(int64_t seconds, long nanoseconds);
void FileTimeToUnix(const FILETIME& ft, int64_t* seconds, long* nanoseconds);

// The folder or file a path names with every symbolic link on the way
// resolved (a Linux path), or empty when it does not exist; two paths that
// reach one folder by different links give the same result.
std::string ResolvedHostPath(const char* path);

// A path as the user reads it on this system (code page 1252 in and out):
// a drive letter replaced by the folder it stands for, every separator a
// '/', no trailing separator (the root stays "/"). Nothing is touched.
std::string DisplayPath(const char* path);

// The platform's error code for an errno value of a file operation.
DWORD FileErrorFromErrno(int error);
// ERROR_FILE_NOT_FOUND when the folder of a missing host path exists, else
// ERROR_PATH_NOT_FOUND.
DWORD NotFoundError(const std::string& hostPath);

// Whether a folder is the user's own and closed to others: a folder (not a
// link to one), owned by the user, that nobody else can write (a group
// only when it is the user's own).
bool IsPrivateFolder(const std::string& path);
// The user's own temporary folder (a Linux path without a trailing '/'):
// "vexiotone-<uid>" in $TMPDIR (else /tmp), made with mode 0700. When that
// name is taken by anything but a private folder (another user's folder, a
// link, a file), the folder "Temp" of the configuration folder instead.
std::string PrivateTempFolder();

// The folder a test set as the program's (no trailing '/'; empty: none).
std::string ProgramFolderOverride();

namespace test {
// Takes `path` as the program's folder (empty: the executable's folder
// again): the store redirects files there, and the program's module file
// name lies there.
void SetProgramFolder(const std::string& path);
}  // namespace test

}  // namespace host

// The user's own temporary folder (PrivateTempFolder) with a trailing '/'.
DWORD GetTempPath(DWORD size, LPSTR buffer);
// host::ConfigFolder("Windows") and its "System" folder.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);
DWORD GetCurrentDirectory(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);
// Drive paths come back as "X:\a\b", others as Linux paths; "." and ".." are
// resolved by name. filePart (may be null) points at the last component.
DWORD GetFullPathName(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
// There are no short names: both give the name as passed, for an existing file.
DWORD GetShortPathName(LPCSTR longPath, LPSTR shortPath, DWORD size);
DWORD GetLongPathName(LPCSTR shortPath, LPSTR longPath, DWORD size);
