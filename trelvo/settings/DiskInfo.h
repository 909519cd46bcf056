// Drive queries of the program: the free space of the drive that holds a
// path, and what kind of drive a path or a drive number is on.
#pragma once

#include <string>

#include "host/base/Types.h"

// Free bytes available to the caller on the drive of `path` (a file or a
// folder, existing or not); 0 when the drive cannot be asked.
ULONGLONG GetFreeDiskSpace(const char* path);
// TRUE when the drive of `path` is removable, a CD-ROM or a network drive.
BOOL IsRemovableDrive(const char* path);
// The DRIVE_* type of the drive that holds `path` (a file or a folder).
UINT GetPathDriveType(const char* path);
// TRUE when drive number `drive` (0 = A) is a CD-ROM drive.
BOOL IsCdDrive(int drive);
// The folder where the file system that holds `path` (existing or not) is
// mounted: what names its drive to the user.
std::string MountPointOf(const char* path);
// A message text that names a drive as "'%c:'" with the mount point of
// `path` instead (the format then takes a string).
std::string WithMountPointDrive(const std::string& format);

namespace trelvo::test {
// Makes every drive query above report `driveType` (a DRIVE_* value);
// 0 asks the system again.
void SetDriveTypeOverride(UINT driveType);
// Makes GetFreeDiskSpace report `bytes`; all ones asks the system again.
void SetFreeSpaceOverride(ULONGLONG bytes);
}  // namespace trelvo::test
