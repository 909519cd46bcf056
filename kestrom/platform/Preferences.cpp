/*
 * Keeps the program's settings in one static block that is loaded from and saved to a file in the
 * Windows folder. Reading and writing both build the full path in the shared buffer gPath first; a
 * read also passes the free disk space to the audio engine. A write does nothing until the valid
 * flag is raised through PrefsValid, since reading does not raise it. Key commands have two areas
 * in the block, and loading and saving copy between them.
 */
#include "kestrom/platform/Preferences.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Errors.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/Files.h"

namespace {

uint8_t gBlock[kPrefsSize] = {};
bool gValid = false;
char gPath[2 * kFileSpecField] = {};

// Errors of a medium that cannot be written at all: the preferences are
// lost silently.
constexpr DWORD kErrorDriveLocked = 108;  // the platform's ERROR_DRIVE_LOCKED
bool IsWriteProtected(DWORD e) {
  return e == ERROR_WRITE_PROTECT || e == ERROR_LOCK_VIOLATION || e == kErrorDriveLocked;
}

// Falls back to ERROR_INVALID_FUNCTION (1) when no error is recorded, so that a failed call is not
// returned as 0, which means success. Call it before CloseHandle, which may replace the error.
int32_t LastError() {
  DWORD e = GetLastError();
  return e ? static_cast<int32_t>(e) : static_cast<int32_t>(ERROR_INVALID_FUNCTION);
}

// The Windows folder with a trailing backslash, at most 200 characters.
void WindowsFolder(char* folder) {
  char buffer[260] = {};
  UINT n = GetWindowsDirectory(buffer, 200);
  // A result of 200 or more is the buffer size needed, not a length. It counts as a failure, and
  // the folder becomes a lone backslash.
  if (n == 0 || n >= 200) n = 0;
  buffer[n] = '\0';
  if (n == 0 || (buffer[n - 1] != '\\' && buffer[n - 1] != '/')) {
    buffer[n++] = '\\';
    buffer[n] = '\0';
  }
  std::memcpy(folder, buffer, n + 1);
}

// The free space of the folder's disk goes to the audio engine.
void MeasureFreeSpace(const FileSpec& fileSpec) {
  int32_t cluster = 0, freeClusters = 0, total = 0, spare = 0;
  int32_t bytes;
  if (fileSpec.folder[0] && fileSpec.folder[1] == ':') {
    bytes = GetVolFreeBytes(fileSpec.drive, 0, &cluster, &freeClusters, &total, &spare);
  } else {
    DWORD sectors = 0, sectorBytes = 0, freeC = 0, totalC = 0;
    bytes = 0;
    // The product is formed in 64 bits and capped to fit the signed figure: 4 GB free becomes
    // 2147483647. A failed query leaves 0.
    if (GetDiskFreeSpace(fileSpec.folder, &sectors, &sectorBytes, &freeC, &totalC))
      bytes = static_cast<int32_t>(
          std::min<uint64_t>(static_cast<uint64_t>(freeC) * sectors * sectorBytes, 2147483647u));
  }
  RecordingSpaceFigure() = bytes;
}

void BuildSpec(const char* name, FileSpec* fileSpec) {
  std::memset(fileSpec, 0, sizeof *fileSpec);
  WindowsFolder(fileSpec->folder);
  std::strncpy(fileSpec->name, name, kFileSpecField - 1);
  char c = fileSpec->folder[0];
  // Drives count from A = 0, so C gives 2; a folder that does not start with a letter also gets 2.
  fileSpec->drive = (c >= 'a' && c <= 'z') ? c - 'a' : (c >= 'A' && c <= 'Z') ? c - 'A' : 2;
  FSpGetPath(fileSpec, gPath);
}

}  // namespace

uint8_t* PrefsBlock() { return gBlock; }
bool& PrefsValid() { return gValid; }

// The result points into gPath, so a later ReadPrefsFile with another name changes the text behind
// it.
const char* PrefsFilePath() {
  FileSpec fileSpec;
  BuildSpec(kPrefsFileName, &fileSpec);
  return gPath;
}

int32_t ReadPrefsFile(const char* name) {
  FileSpec fileSpec;
  BuildSpec(name, &fileSpec);
  MeasureFreeSpace(fileSpec);
  HANDLE file = CreateFile(gPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return static_cast<int32_t>(ERROR_FILE_NOT_FOUND);
    int32_t result = LastError();
    ReportFileError(result, gPath);
    return result;
  }
  CursorId cursor = CurrentCursorId();
  SetCursorId(kWatchCursor);
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  // INVALID_FILE_SIZE can also be the low half of a real size, so the error code has to confirm
  // the failure.
  if (size == INVALID_FILE_SIZE && GetLastError() != 0) {
    int32_t result = LastError();
    CloseHandle(file);
    SetCursorId(cursor);
    ReportFileError(result, gPath);
    return result;
  }
  const DWORD want = high || size > static_cast<DWORD>(kPrefsSize) ? static_cast<DWORD>(kPrefsSize) : size;
  // Read into a scratch block: a failed read leaves the block as it was.
  std::vector<uint8_t> scratch(want);
  DWORD got = 0;
  int32_t result = 0;
  if (want && !ReadFile(file, scratch.data(), want, &got, nullptr)) result = LastError();
  CloseHandle(file);
  if (result == 0) {
    // A short file replaces just its own length. Below 43170 bytes, 438 .. 6437 are then copied to
    // 13170 .. 19169.
    std::memcpy(gBlock, scratch.data(), got);
    // A file of an earlier version has its key commands in the old area only.
    if (got < static_cast<DWORD>(kPrefsWithKeys))
      std::memcpy(gBlock + kPrefsKeys, gBlock + kPrefsOldKeys, kPrefsOldKeysSize);
  }
  SetCursorId(cursor);
  ReportFileError(result, gPath);
  return result;
}

int32_t ReadDefaultPrefsFile() { return ReadPrefsFile(kPrefsFileName); }

int32_t WritePrefsFile() {
  if (!gValid) return 0;
  CursorId cursor = CurrentCursorId();
  SetCursorId(kWatchCursor);
  // The reverse of the copy made on reading: the first 6000 of the 30000 key bytes go to the old
  // area.
  std::memcpy(gBlock + kPrefsOldKeys, gBlock + kPrefsKeys, kPrefsOldKeysSize);
  FileSpec fileSpec;
  BuildSpec(kPrefsFileName, &fileSpec);
  std::string target = gPath;
  std::string fresh = target + ".new";
  HANDLE file = CreateFile(fresh.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    int32_t result = LastError();
    SetCursorId(cursor);
    if (!IsWriteProtected(e)) ReportFileError(result, target.c_str());
    return result;
  }
  DWORD written = 0;
  int32_t result = 0;
  // The data is flushed before the rename, so the old file is not replaced by one still waiting in
  // the cache.
  if (!WriteFile(file, gBlock, kPrefsSize, &written, nullptr))
    result = LastError();
  else if (written != static_cast<DWORD>(kPrefsSize))
    result = static_cast<int32_t>(ERROR_DISK_FULL);
  else if (!FlushFileBuffers(file))
    result = LastError();
  CloseHandle(file);
  if (result == 0 && !MoveFileEx(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    result = LastError();
  if (result != 0) DeleteFile(fresh.c_str());
  SetCursorId(cursor);
  ReportFileError(result, gPath);
  return result;
}
