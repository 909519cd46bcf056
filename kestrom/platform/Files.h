// Files named by file records (folder and name) and reached through 16-bit file
// references with positioned calls, in the manner of a classic toolbox file
// manager; file-name routines and the coarse tick counter of the file layer.
//
// Results are 0, a Win32 error code, or one of the layer's own codes:
// -42 no reference left for the file, -43 reference 0, -38 a bad reference or
// length, -48 the file or name exists.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

constexpr int32_t tmfoErr = -42;
constexpr int32_t fnfErr = -43;
constexpr int32_t fnOpnErr = -38;
constexpr int32_t dupFNErr = -48;

constexpr int kFileSpecField = 260;

struct FileSpec {
  int32_t drive;                 // 0 = A:, 1 = B:, ... (informational)
  char folder[kFileSpecField];   // from the drive letter on, ending in '\'
  char name[kFileSpecField];     // the file name without folder
};

// 1 .. 0x7FFF for an open file; 0 means no file.
typedef int16_t FileRef;

int32_t FSpOpenAccess(const FileSpec* fileSpec, FileRef* ref, DWORD access);
int32_t FSpOpenRead(const FileSpec* fileSpec, FileRef* ref);
int32_t FSpOpenRW(const FileSpec* fileSpec, FileRef* ref);
int32_t FSClose(FileRef ref);
// The further arguments of the toolbox call (creator, type, script) are ignored.
int32_t FSpCreate(const FileSpec* fileSpec, uint32_t creator = 0, uint32_t fileType = 0, int16_t script = 0);
int32_t FSpDelete(const FileSpec* fileSpec);
int32_t DeleteFileOfSpec(const FileSpec* fileSpec);
int32_t RenameFileOfSpec(const FileSpec* fileSpec, const char* newName);

int32_t FSReadAt(FileRef ref, void* buffer, int32_t offset, int32_t count);
int32_t FSWriteAt(FileRef ref, const void* buffer, int32_t offset, int32_t count);
int32_t SetEOF(FileRef ref, int32_t length);
int32_t GetEOF(FileRef ref, int32_t* size);
int32_t GetVolFreeBytes(int32_t drive, int32_t unused, int32_t* bytesPerCluster, int32_t* freeClusters,
                        int32_t* totalClusters, int32_t* spare);

// GetTickCount() / 16: one tick is 16 ms.
uint32_t TickCount();
// The wait that precedes every uncached read and every write.
void DiskAccessWait(int32_t bytes);
// The missing-file search asks this first; -1: not handled here.
int32_t FileSearchHook(const FileSpec* fileSpec);

// Folder then name as one path, in buffer (at least 2 * 260 bytes).
char* FSpGetPath(FileSpec* fileSpec, char* buffer);
void PathToFileSpec(const char* path, FileSpec* fileSpec);
int DroppedPathToFileSpec(const char* path, FileSpec* fileSpec);
int32_t SetCurrentFolder(char* path);
int GetCurrentFolder(char* buffer);

// The position of the extension's dot, or -1 for none.
int FindExtension(const char* name);
void StripExtension(char* name);
// path must have room for the longer name (at most 260 characters in all).
void SetFileExtension(char* path, const char* extension);
uint32_t ExtensionCode(const char* name);
const char* TypeCodeToString(uint32_t code);
const char* DefaultTypeString();

// The standard open and save dialogs.
struct StandardFileReply {
  int32_t chosen;    // 1 when the user picked a file
  int32_t reserved;
  int32_t fileType;  // ExtensionCode of the chosen name
  FileSpec file;
};
struct FileTypeList {
  const char* filter;  // pairs of description and pattern, ended by an empty string
  uint32_t defaultType;
  int16_t count;
};
int StandardFileDialog(StandardFileReply* reply, const FileTypeList* types, char* folderOut, const char* title,
                       bool save);
int StandardGetFile(StandardFileReply* reply, const FileTypeList* types, char* folderOut);
int StandardPutFile(StandardFileReply* reply, const FileTypeList* types, char* folderOut, const char* title);

namespace kestrom {
// The Win32 handle behind a reference (null for none).
HANDLE FileRefHandle(FileRef ref);
namespace test {
// Leaves only `count` references free, as if the others were in use (a
// negative count ends it).
void LimitFileRefs(int count);
}  // namespace test
}  // namespace kestrom
