// Files, folders, searches and drives.
//
// File handles are kernel objects (CloseHandle closes them). Share modes are
// enforced between the handles of this process as the platform does: an open
// whose access an earlier handle's share mode does not allow, or whose share
// mode excludes an earlier handle's access, fails with ERROR_SHARING_VIOLATION;
// so do DeleteFile and MoveFile of a file open without FILE_SHARE_DELETE.
// Opens without read or write access take no part in sharing. A file without
// the owner's write permission is read-only: opening it for writing, deleting
// it or replacing it gives ERROR_ACCESS_DENIED, and its permissions are never
// changed except by SetFileAttributes.
//
// Attributes: READONLY is the missing write permission, HIDDEN a name that
// starts with '.', DIRECTORY a folder; every other file reports ARCHIVE.
// HIDDEN, SYSTEM and ARCHIVE cannot be set (they are accepted and ignored).
// Names are resolved as Paths.h says (case-insensitive fallback, drives,
// virtual store).
#pragma once

#include <string>
#include <vector>

#include "host/base/Errors.h"
#include "host/base/Types.h"
#include "host/kernel/Handles.h"

struct _SECURITY_ATTRIBUTES;
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
// Set for what is neither a file nor a folder (a pipe, a socket, a device).
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// Accepted as hints about the access pattern; data reaches the disk on
// FlushFileBuffers. FILE_FLAG_NO_BUFFERING bypasses the system cache
// (O_DIRECT) where the file system takes it; where it does not (tmpfs), or
// once a transfer is not aligned as the device needs, the file is read and
// written through the cache, which is told to drop what was transferred.
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
// The rename is made durable (its folders synced) before the call returns.
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATA, *PWIN32_FIND_DATA, *LPWIN32_FIND_DATA;

// Never blocks. Reading or writing is given only on regular files: a pipe,
// socket or device is refused with ERROR_ACCESS_DENIED (as a folder is).
HANDLE CreateFile(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE templateFile);
// With an OVERLAPPED record the transfer happens at its offset (synchronously).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
// A write that does not fit on the disk gives FALSE with ERROR_DISK_FULL and
// the count that was written.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
// The creation time is the file's birth time where the file system keeps one
// (else its modification time); it cannot be set.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

typedef struct _BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;
// What the open file is now, from the handle alone (no name is looked up):
// a file deleted while open has no links. The attributes are READONLY (no
// owner write permission) or ARCHIVE; HIDDEN, a property of a name, is not
// reported.
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);

BOOL DeleteFile(LPCSTR name);
// Fails with ERROR_ALREADY_EXISTS when the target exists.
BOOL MoveFile(LPCSTR from, LPCSTR to);
BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags);
// The copy gets the source's permissions and modification time; an existing
// target is replaced only when the copy is whole.
BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL failIfExists);
DWORD GetFileAttributes(LPCSTR name);
BOOL SetFileAttributes(LPCSTR name, DWORD attributes);
BOOL CreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectory(LPCSTR name);

// Wildcards as the platform has them: '*', '?', case-insensitive, "*.*"
// matches names without a dot, "*." only those; "." and ".." are listed for a
// folder other than a drive root. Entries come sorted by name, ignoring case.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data);
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);

// 512-byte sectors; free and total clusters capped so that clusters x sector
// size stays below 2 GB, as the 32-bit platform reports them.
BOOL GetDiskFreeSpace(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                      LPDWORD totalClusters);
BOOL GetDiskFreeSpaceEx(LPCSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER totalBytes,
                        PULARGE_INTEGER totalFree);
// By the file-system type of the mount that holds the folder (the mount of
// the folder's device in /proc/self/mountinfo, else the file system's own
// statfs type): iso9660/udf CD-ROM, nfs/cifs/smb and other network file
// systems remote, tmpfs/ramfs RAM disk, a device marked removable removable,
// anything else fixed. Drive letters: C and every letter set by HOST_DRIVE_X
// exist; others have no root.
UINT GetDriveType(LPCSTR root);
DWORD GetLogicalDrives();

namespace host {

// Writes a temporary file beside the target, flushes it to the disk and
// renames it over the target, so that a reader sees the old or the new
// content, never a part. Keeps the target's permissions; refuses a read-only
// target (ERROR_ACCESS_DENIED). A symbolic link is followed.
bool WriteFileAtomically(const std::string& hostPath, const std::string& bytes);

// Copies a file's bytes, permissions and modification time to `to` in the
// same way. With noReplace an existing `to` is kept (ERROR_FILE_EXISTS).
bool CopyFileAtomically(const std::string& from, const std::string& to, bool noReplace);

// Whether an open file's transfers bypass the system cache (opened with
// FILE_FLAG_NO_BUFFERING on a file system that takes it).
bool FileBypassesCache(HANDLE file);

namespace test {
// The host folders synced since the last call (renames made durable).
std::vector<std::string> TakeSyncedFolders();
// Reads the mount table from `path` (a file in the form of
// /proc/self/mountinfo; null: the process's own table again).
void SetMountInfoPath(const char* path);
// Files opened below `folder` (a host path; "" for none) take no O_DIRECT,
// as on a file system that refuses it.
void RefuseDirectIoUnder(const std::string& folder);
// How many transfers of unbuffered files through the cache have had their
// range dropped from it.
uint64_t CacheDrops();
}  // namespace test

}  // namespace host
