/*
 * Gives the program file access by FileSpec (a folder and a name) and by small reference numbers,
 * on top of the Win32 file calls. Opening turns a spec into a path and enters the handle in one
 * shared table; reading, writing, sizing and closing look the handle up there by its number. Most
 * results are 0 for success or an error code. Reads may go through the installed read cache, while
 * direct transfers first wait for active audio devices. The rest splits and joins paths, handles
 * three-letter extensions and runs the standard open and save dialogs.
 */
#include "kestrom/platform/Files.h"

#include <algorithm>
#include <string>
#include <utility>
#include <cstring>
#include <vector>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/FileDialogs.h"
#include "kestrom/audio/DiskAccess.h"
#include "kestrom/audiofiles/OverviewNames.h"
#include "kestrom/audiofiles/ReadCache.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Texts.h"

namespace {

// File references are small numbers standing for the Win32 handles of this
// process (host handles do not fit in 16 bits).
constexpr int kMaxFileRef = 0x7FFF;
// The number is the index itself. Slot 0 is never handed out, so 0 can mean "no file".
std::vector<HANDLE>& RefTable() {
  static std::vector<HANDLE> table(kMaxFileRef + 1, nullptr);
  return table;
}
int gRefsInUse = 0;
int gRefLimit = kMaxFileRef;

// Takes the lowest free slot, so the number of a closed file is soon used again. On 0 the handle
// has not been taken over and the caller must close it.
FileRef AddFileRef(HANDLE file) {
  if (gRefsInUse >= gRefLimit) return 0;
  std::vector<HANDLE>& t = RefTable();
  for (int i = 1; i <= kMaxFileRef; ++i)
    if (!t[i]) {
      t[i] = file;
      ++gRefsInUse;
      return static_cast<FileRef>(i);
    }
  return 0;
}

HANDLE RefHandle(FileRef ref) { return ref > 0 ? RefTable()[ref] : nullptr; }

// A failure without an error code becomes ERROR_INVALID_FUNCTION, as a plain 0 would read as
// success to the callers.
int32_t LastError() {
  DWORD e = GetLastError();
  return e ? static_cast<int32_t>(e) : static_cast<int32_t>(ERROR_INVALID_FUNCTION);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Joins folder and name of a fileSpec without touching it.
void FileSpecPath(const FileSpec* fileSpec, char* buffer) {
  // The folder must end in its own separator, since none is added. Each part is cut to
  // kFileSpecField - 1 characters, so a buffer of twice kFileSpecField holds both and the
  // terminator.
  size_t f = strnlen(fileSpec->folder, kFileSpecField - 1);
  size_t n = strnlen(fileSpec->name, kFileSpecField - 1);
  std::memcpy(buffer, fileSpec->folder, f);
  std::memcpy(buffer + f, fileSpec->name, n);
  buffer[f + n] = '\0';
}

// The last separator of a path, or -1.
int LastSeparator(const char* path) {
  int last = -1;
  for (int i = 0; path[i]; ++i)
    if (IsSeparator(path[i])) last = i;
  return last;
}

bool SeekTo(HANDLE file, int32_t offset) {
  // INVALID_SET_FILE_POINTER can also be a real position, so the last error decides whether the
  // call failed.
  return SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER || GetLastError() == 0;
}

}  // namespace

namespace kestrom {
HANDLE FileRefHandle(FileRef ref) { return RefHandle(ref); }
namespace test {
// Counts from the references in use: with 3 open and a count of 2 the limit is 5. A negative count
// restores the full range.
void LimitFileRefs(int count) { gRefLimit = count < 0 ? kMaxFileRef : std::min(kMaxFileRef, gRefsInUse + count); }
}  // namespace test
}  // namespace kestrom

int32_t FSpOpenAccess(const FileSpec* fileSpec, FileRef* ref, DWORD access) {
  *ref = 0;
  char path[2 * kFileSpecField];
  FileSpecPath(fileSpec, path);
  DWORD share, flags;
  if (access == GENERIC_READ) {
    // A reader lets others write the file meanwhile; an opening for writing lets others only read
    // it, so a second writer is refused.
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    flags = FILE_FLAG_SEQUENTIAL_SCAN;
  } else {
    share = FILE_SHARE_READ;
    flags = FILE_FLAG_WRITE_THROUGH | FILE_FLAG_SEQUENTIAL_SCAN;
  }
  HANDLE file = CreateFile(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  FileRef r = AddFileRef(file);
  if (!r) {
    // The table is full, and no one else knows this handle.
    CloseHandle(file);
    return tmfoErr;
  }
  *ref = r;
  return 0;
}

int32_t FSpOpenRead(const FileSpec* fileSpec, FileRef* ref) { return FSpOpenAccess(fileSpec, ref, GENERIC_READ); }

int32_t FSpOpenRW(const FileSpec* fileSpec, FileRef* ref) {
  return FSpOpenAccess(fileSpec, ref, GENERIC_READ | GENERIC_WRITE);
}

int32_t FSClose(FileRef ref) {
  // Done while the number still stands for this file; once the slot is empty, AddFileRef may give
  // the number to another one.
  ForgetFileRef(ref);
  HANDLE file = RefHandle(ref);
  if (ref == 0 || !file) return fnfErr;
  // The slot is freed before CloseHandle, so the reference is gone even when closing reports an
  // error.
  RefTable()[ref] = nullptr;
  --gRefsInUse;
  return CloseHandle(file) ? 0 : LastError();
}

int32_t FSpCreate(const FileSpec* fileSpec, uint32_t, uint32_t, int16_t) {
  FileRef ref;
  // CREATE_ALWAYS below would empty an existing file, so one that can be opened is refused first.
  // The new file is closed again at once; the caller opens it by its spec.
  if (FSpOpenRead(fileSpec, &ref) == 0) {
    FSClose(ref);
    return dupFNErr;
  }
  char path[2 * kFileSpecField];
  FileSpecPath(fileSpec, path);
  HANDLE file = CreateFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(file);
  return 0;
}

int32_t FSpDelete(const FileSpec* fileSpec) {
  char path[2 * kFileSpecField];
  FileSpecPath(fileSpec, path);
  if (!DeleteFile(path)) {
    DWORD e = GetLastError();
    // A file that is already gone counts as deleted, and its overview file is then left alone.
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return 0;
    return LastError();
  }
  // The path is rewritten in place to the overview's name. The result of deleting that one is
  // ignored, since the file itself is gone by then.
  SetOverviewExtension(path);
  DeleteFile(path);
  return 0;
}

// Unlike FSpDelete this reports a missing file as an error and does not touch the overview file.
int32_t DeleteFileOfSpec(const FileSpec* fileSpec) {
  char path[2 * kFileSpecField];
  FileSpecPath(fileSpec, path);
  return DeleteFile(path) ? 0 : LastError();
}

// The new name is joined to the old folder, so the file stays where it is. The spec keeps the old
// name; the caller has to update it.
int32_t RenameFileOfSpec(const FileSpec* fileSpec, const char* newName) {
  char from[2 * kFileSpecField], to[2 * kFileSpecField];
  FileSpecPath(fileSpec, from);
  size_t f = strnlen(fileSpec->folder, kFileSpecField - 1);
  std::memcpy(to, fileSpec->folder, f);
  host::CopyBounded(to + f, kFileSpecField, newName ? newName : "");
  if (MoveFile(from, to)) return 0;
  DWORD e = GetLastError();
  // The host reports an existing target as the platform's MoveFile does (183).
  if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) return dupFNErr;
  return LastError();
}

// The part of the buffer that could not be read is filled with zeros, so a caller that ignores the
// result gets silence or blanks, not leftover memory.
int32_t FSReadAt(FileRef ref, void* buffer, int32_t offset, int32_t count) {
  if (ref == 0) {
    if (count > 0) std::memset(buffer, 0, static_cast<size_t>(count));
    return fnfErr;
  }
  ReadCache* cache = InstalledReadCache();
  // The cache serves just requests that fit it and end inside the file. The sum is made in 64
  // bits, as offset plus count may pass the 32-bit range.
  if (cache && count <= kReadCacheBytes && static_cast<int64_t>(offset) + count <= cache->fileSize)
    return ReadThroughCache(ref, buffer, offset, count);
  if (count <= 0) return 0;
  DiskAccessWait(count);
  HANDLE file = RefHandle(ref);
  DWORD read = 0;
  int32_t result = 0;
  if (!file) {
    result = static_cast<int32_t>(ERROR_INVALID_HANDLE);
  } else if (!SeekTo(file, offset) || !ReadFile(file, buffer, static_cast<DWORD>(count), &read, nullptr)) {
    result = LastError();
    read = 0;
  }
  // Reaching the end of the file is not an error: with 100 bytes wanted and 60 left, the last 40
  // become zero and the result is 0.
  if (read < static_cast<DWORD>(count))
    std::memset(static_cast<char*>(buffer) + read, 0, static_cast<size_t>(count) - read);
  return result;
}

int32_t FSWriteAt(FileRef ref, const void* buffer, int32_t offset, int32_t count) {
  if (ref == 0) return fnfErr;
  // Cached bytes may no longer match the disk after a write, so the cache is emptied first, even
  // if the write then fails.
  if (ReadCache* cache = InstalledReadCache()) cache->validBytes = 0;
  if (count < 0) return fnOpnErr;
  DiskAccessWait(count);
  HANDLE file = RefHandle(ref);
  if (!file) return static_cast<int32_t>(ERROR_INVALID_HANDLE);
  if (!SeekTo(file, offset)) return LastError();
  DWORD written = 0;
  if (!WriteFile(file, buffer, static_cast<DWORD>(count), &written, nullptr)) return LastError();
  // A write that stopped short leaves a truncated file: report it.
  if (written < static_cast<DWORD>(count)) return static_cast<int32_t>(ERROR_DISK_FULL);
  return 0;
}

int32_t SetEOF(FileRef ref, int32_t length) {
  if (ref <= 0 || length < 0) return fnOpnErr;
  HANDLE file = RefHandle(ref);
  if (!file) return static_cast<int32_t>(ERROR_INVALID_HANDLE);
  // The file pointer stays at the new end. FSReadAt and FSWriteAt seek before each direct transfer
  // and do not depend on it.
  if (!SeekTo(file, length) || !SetEndOfFile(file)) return LastError();
  return 0;
}

int32_t GetEOF(FileRef ref, int32_t* size) {
  *size = 0;
  if (ref == 0) return 0;
  HANDLE file = RefHandle(ref);
  if (!file) return static_cast<int32_t>(ERROR_INVALID_HANDLE);
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  // A low half equal to INVALID_FILE_SIZE can belong to a real size, so the last error is asked
  // too. Sizes beyond 31 bits are reported as 0x7FFFFFFF.
  if (low == INVALID_FILE_SIZE && GetLastError() != 0) return LastError();
  *size = high || low > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(low);
  return 0;
}

// Drive 0 is A:, the numbering that PathToFileSpec uses. A drive that cannot be asked gives zeros
// everywhere, the same as a full one.
int32_t GetVolFreeBytes(int32_t drive, int32_t, int32_t* bytesPerCluster, int32_t* freeClusters,
                        int32_t* totalClusters, int32_t* spare) {
  char root[4] = {static_cast<char>('A' + drive), ':', '\\', '\0'};
  DWORD sectors = 0, bytes = 0, freeC = 0, totalC = 0;
  if (drive < 0 || drive > 25 || !GetDiskFreeSpace(root, &sectors, &bytes, &freeC, &totalC)) {
    *bytesPerCluster = *freeClusters = *totalClusters = 0;
    if (spare) *spare = 0;
    return 0;
  }
  uint64_t cluster = static_cast<uint64_t>(sectors) * bytes;
  *bytesPerCluster = static_cast<int32_t>(std::min<uint64_t>(cluster, 0x7FFFFFFF));
  *freeClusters = static_cast<int32_t>(std::min<uint64_t>(freeC, 0x7FFFFFFF));
  *totalClusters = static_cast<int32_t>(std::min<uint64_t>(totalC, 0x7FFFFFFF));
  // Multiplied in 64 bits and then capped: 1,000,000 free clusters of 4096 bytes are 4,096,000,000
  // bytes and are returned as 2147483647.
  return static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(freeC) * cluster, 2147483647u));
}

uint32_t TickCount() { return GetTickCount() >> 4; }

void DiskAccessWait(int32_t bytes) {
  // Two ticks ahead means a wait of 16 to 32 ms. At 1000 ms the tick is 62, so the end is tick 64,
  // or 1024 ms, and the nap lasts 24 ms. Time spent in NotifyDiskAccess counts towards it.
  uint32_t until = TickCount() + 2;
  // The wait gives active audio devices time to fill their buffers; with
  // none active there is nothing to wait for.
  if (NotifyDiskAccess(bytes) == 0) return;
  // Asleep until the tick count reaches `until` (a tick is 16 ms): at most
  // a few naps, so that a tick count that wraps meanwhile ends it too.
  for (int naps = 0; naps < 4; ++naps) {
    const uint32_t now = GetTickCount();
    if ((now >> 4) >= until) break;
    Sleep(std::min<uint32_t>((until << 4) - now, 32));
  }
}

int32_t FileSearchHook(const FileSpec*) { return -1; }

char* FSpGetPath(FileSpec* fileSpec, char* buffer) {
  // Ends both fields in the spec itself, so the spec must be writable. The buffer needs room for
  // twice kFileSpecField.
  fileSpec->folder[kFileSpecField - 1] = '\0';
  fileSpec->name[kFileSpecField - 1] = '\0';
  FileSpecPath(fileSpec, buffer);
  return buffer;
}

void PathToFileSpec(const char* path, FileSpec* fileSpec) {
  int last = LastSeparator(path);
  if (last < 0) {
    host::CopyBounded(fileSpec->folder, kFileSpecField, path);
  } else {
    // The separator stays with the folder, as FileSpecPath needs it: "C:\Songs\a.mid" gives
    // "C:\Songs\" and "a.mid".
    host::CopyBounded(fileSpec->folder, kFileSpecField, std::string_view(path, static_cast<size_t>(last) + 1));
    host::CopyBounded(fileSpec->name, kFileSpecField, path + last + 1);
  }
  fileSpec->drive = host::LowerChar(fileSpec->folder[0]) - 'a';
}

int DroppedPathToFileSpec(const char* path, FileSpec* fileSpec) {
  std::memset(fileSpec, 0, sizeof *fileSpec);
  // A path without a drive is refused, with the spec already set to zeros.
  if (!std::strchr(path, ':')) return 0;
  fileSpec->drive = host::LowerChar(path[0]) - 'a';
  int last = LastSeparator(path);
  host::CopyBounded(fileSpec->folder, kFileSpecField, std::string_view(path, static_cast<size_t>(last + 1)));
  host::CopyBounded(fileSpec->name, kFileSpecField, path + last + 1);
  return 1;
}

int32_t SetCurrentFolder(char* path) {
  size_t n = std::strlen(path);
  char removed = 0;
  if (n > 1 && IsSeparator(path[n - 1])) {
    removed = path[n - 1];
    // The separator is cut in the caller's own string and put back below, so the path must be
    // writable.
    path[n - 1] = '\0';
  }
  BOOL ok = SetCurrentDirectory(path);
  int32_t result = ok ? 0 : LastError();
  if (removed) path[n - 1] = removed;
  return result;
}

int GetCurrentFolder(char* buffer) {
  // The buffer needs 260 characters: up to 258 of folder, an added separator and the terminator. A
  // longer folder or a failure gives just "\" and length 1.
  DWORD n = GetCurrentDirectory(259, buffer);
  if (n == 0 || n >= 259) {
    buffer[0] = '\0';
    n = 0;
  }
  if (n == 0 || !IsSeparator(buffer[n - 1])) {
    buffer[n++] = '\\';
    buffer[n] = '\0';
  }
  return static_cast<int>(n);
}

int FindExtension(const char* name) {
  const char* dot = std::strrchr(name, '.');
  // An extension has exactly three characters and no leading digit: "song.mid" gives 4, while
  // "take.001" and "song.midi" give -1.
  if (!dot || std::strlen(dot + 1) != 3 || (dot[1] >= '0' && dot[1] <= '9')) return -1;
  return static_cast<int>(dot - name);
}

void StripExtension(char* name) {
  int dot = FindExtension(name);
  if (dot >= 0) name[dot] = '\0';
}

void SetFileExtension(char* path, const char* extension) {
  if (extension[0] == '.') ++extension;
  // Searched in the file part alone; in "C:\a.b\c" the text after the last dot is "b\c", which
  // would pass for an extension.
  char* file = path + LastSeparator(path) + 1;
  int dot = FindExtension(file);
  if (dot >= 0) {
    if (host::EqualNoCase(file + dot + 1, extension)) return;
    file[dot] = '\0';
  }
  size_t n = std::strlen(path);
  size_t e = std::strlen(extension);
  if (n + 1 + e >= static_cast<size_t>(kFileSpecField)) return;
  path[n] = '.';
  std::memcpy(path + n + 1, extension, e + 1);
}

// Packs the dot and three upper-case letters with the dot on top, so "a.mid" and "A.MID" both give
// 0x2E4D4944. The casts to uint8_t keep characters above 127 from spilling into the higher bytes.
uint32_t ExtensionCode(const char* name) {
  int dot = FindExtension(name);
  if (dot < 0) return 0;
  const char* e = name + dot;
  return (static_cast<uint32_t>('.') << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(host::UpperChar(e[1]))) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(host::UpperChar(e[2]))) << 8) |
         static_cast<uint8_t>(host::UpperChar(e[3]));
}

const char* TypeCodeToString(uint32_t code) {
  // One buffer serves all calls, so the text must be used or copied before the next call.
  static char text[5];
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(code >> (24 - 8 * i));
  text[4] = '\0';
  return text;
}

const char* DefaultTypeString() { return TypeCodeToString(TheApp().defaultType); }

// ---- Standard file dialogs ---------------------------------------------------------

namespace {

// The application's filter text: pairs of description and pattern.
std::string DefaultFilter() {
  const AppRecord& app = TheApp();
  std::string f;
  auto pair = [&f](const char* description, const char* pattern) {
    f += description;
    f += '\0';
    f += pattern;
    f += '\0';
  };
  // The terminators are part of the string's length. The one that c_str() adds after the last pair
  // makes the empty description at which FilterPairs stops.
  pair(app.openFilter ? app.openFilter : "All suitable files", "*.MSP;*.MID");
  pair("Quarn Kestrom 7 DEMO Songs", "*.MSP");
  pair("Standard MIDI Files", "*.MID");
  pair("All Files (*.*)", "*.*");
  return f;
}

std::vector<std::pair<std::string, std::string>> FilterPairs(const char* filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!filter) return pairs;
  for (const char* p = filter; *p;) {
    std::string d = p;
    p += d.size() + 1;
    // A last description without a pattern is dropped.
    if (!*p) break;
    std::string pattern = p;
    p += pattern.size() + 1;
    pairs.emplace_back(d, pattern);
  }
  return pairs;
}

}  // namespace

int StandardFileDialog(StandardFileReply* reply, const FileTypeList* types, char* folderOut, const char* title,
                       bool save) {
  char remembered[kFileSpecField + 2] = {};
  // The dialog can change the current folder, so the present one is kept to be set again
  // afterwards.
  GetCurrentFolder(remembered);
  reply->chosen = 1;
  reply->reserved = 0;
  const AppRecord& app = TheApp();
  std::string defaultFilter;
  FileTypeList fallback{};
  const bool useDefault = types == nullptr;
  if (useDefault) {
    defaultFilter = DefaultFilter();
    fallback.filter = defaultFilter.c_str();
    fallback.defaultType = app.typeCount < 0 ? 0x2A2E0000u : app.defaultType;
    fallback.count = 0;
    // The dialog data now points into fallback and defaultFilter, which is why both live to the
    // end of the function.
    types = &fallback;
  }
  char file[kFileSpecField] = {};
  if (save)
    host::CopyBounded(file, sizeof file, reply->file.name);
  else
    reply->file.name[0] = '\0';
  std::string typeString;
  if (types->defaultType == 0x2A2E0000u) {
    typeString = "*.";
  } else if (types->defaultType) {
    typeString = TypeCodeToString(types->defaultType);
  }
  std::vector<std::pair<std::string, std::string>> pairs = FilterPairs(types->filter);
  std::string filter;
  DWORD index = 0;
  if (types->count <= 1 || save) {
    std::string wanted = typeString.size() > 1 && typeString[0] == '.' ? "*" + typeString : typeString;
    // The index counts from 1, and without a match the last pair is taken. For ".MID" the wanted
    // pattern is "*.MID", the third pair of the default filter, so the index is 3.
    size_t found = pairs.empty() ? 0 : pairs.size();
    for (size_t i = 0; i < pairs.size(); ++i)
      if (host::EqualNoCase(pairs[i].second.c_str(), wanted.c_str())) {
        found = i + 1;
        break;
      }
    index = static_cast<DWORD>(found);
    // Saving offers one file type, so the list shrinks to the chosen pair, which then has index 1.
    if (save && found > 0) {
      filter = pairs[found - 1].first + '\0' + pairs[found - 1].second + '\0';
      index = 1;
    }
  } else {
    index = 1;
  }
  if (filter.empty())
    for (const auto& [d, pattern] : pairs) filter += d + '\0' + pattern + '\0';
  // A filter list ends with an empty string, so one more terminator follows the last pattern.
  filter += '\0';
  std::string extension = typeString.size() > 1 && typeString[0] == '.' ? typeString.substr(1) : std::string();
  std::string resolvedTitle = title ? ResolveText(title) : "";

  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = app.frame;
  ofn.hInstance = app.instance;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = index;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  // The file name field of the reply takes the bare name.
  ofn.lpstrFileTitle = reply->file.name;
  ofn.nMaxFileTitle = kFileSpecField;
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  ofn.lpstrTitle = resolvedTitle.empty() ? nullptr : resolvedTitle.c_str();
  ofn.Flags = save ? (OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT) : (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  AppRecord& mutableApp = TheApp();
  mutableApp.modalBusy = 1;
  BOOL ok = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  mutableApp.modalBusy = 0;
  // A button pressed before the dialog may have been released inside it, so none is taken as still
  // held.
  Mouse().buttons = 0;
  // Cuts the full path to its folder: for "C:\Songs\a.mid" the offset is 9, which leaves
  // "C:\Songs\". The name is already in the reply.
  if (ok && ofn.nFileOffset < sizeof file) file[ofn.nFileOffset] = '\0';
  SetCurrentFolder(remembered);
  if (!ok || !reply->file.name[0]) {
    reply->chosen = 0;
    return 0;
  }
  host::CopyBounded(reply->file.folder, kFileSpecField, file);
  if (folderOut) host::CopyBounded(folderOut, kFileSpecField, file);
  // Just a dialog with the program's own types moves the current folder to the chosen one; with a
  // caller's types the old folder stays.
  if (useDefault) SetCurrentFolder(reply->file.folder);
  reply->fileType = static_cast<int32_t>(ExtensionCode(reply->file.name));
  return 1;
}

int StandardGetFile(StandardFileReply* reply, const FileTypeList* types, char* folderOut) {
  return StandardFileDialog(reply, types, folderOut, nullptr, false);
}

int StandardPutFile(StandardFileReply* reply, const FileTypeList* types, char* folderOut, const char* title) {
  return StandardFileDialog(reply, types, folderOut, title, true);
}
