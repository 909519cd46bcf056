/*
 * Takes path texts apart, joins them and changes them in place, and wraps a few file system
 * queries. NameStart decides where the file name begins, and both the splitting functions and
 * FindExtension rely on it, so a dot in a folder name does not count as an extension. Path outputs
 * are taken to be MAX_PATH buffers, and longer results are cut. g_SharedPath and gFolderBuffer are
 * overwritten by later calls, so their text has to be copied before the next one.
 */
#include "trelvo/store/FileNames.h"

#include <cstring>
#include <string>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include <string_view>
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Index of the character behind the last folder separator (or drive colon).
size_t NameStart(const char* path) {
  // For "C:\a\b.wav" the last separator is at index 4 and the result is 5; "C:b.wav" gives 2 and a
  // bare name 0.
  size_t start = 0;
  for (size_t i = 0; path[i]; ++i)
    if (IsSeparator(path[i]) || path[i] == ':') start = i + 1;
  return start;
}

char gFolderBuffer[MAX_PATH];

}  // namespace

char g_SharedPath[MAX_PATH];

// Without an extension the result points at the path's terminating zero, not at null, so
// SetExtension can append there. "C:\v1.2\take" has none, because the search begins at "take".
const char* FindExtension(const char* path) {
  if (!path) return "";
  size_t start = NameStart(path);
  const char* dot = std::strrchr(path + start, '.');
  return dot ? dot : path + std::strlen(path);
}

bool EndsWithNoCase(const char* text, const char* tail) {
  if (!text || !tail) return false;
  size_t n = std::strlen(text), m = std::strlen(tail);
  // The length test comes first, since a tail longer than the text would move the pointer in front
  // of its start. An empty tail matches any text.
  return n >= m && host::EqualNoCase(text + n - m, tail);
}

void SetExtension(char* path, const char* extension, int force) {
  if (!path || !extension) return;
  char* ext = const_cast<char*>(FindExtension(path));
  if (*ext) {
    if (!force) return;
    *ext = '\0';
  }
  size_t used = std::strlen(path);
  // The space left counts from the shortened path: "Take.wav" is cut to "Take", and ".HDP" goes to
  // offset 4 with 256 of the 260 characters left.
  host::CopyBounded(path + used, MAX_PATH > used ? MAX_PATH - used : 0, extension);
}

void SetExtHDP(char* path, int force) { SetExtension(path, ".HDP", force); }
void SetExtRAP(char* path, int force) { SetExtension(path, ".RAP", force); }
void SetExtWAV(char* path, int force) { SetExtension(path, ".WAV", force); }
void SetExtMP3(char* path, int force) { SetExtension(path, ".MP3", force); }
void SetExtVIP(char* path, int force) { SetExtension(path, ".VIP", force); }
void SetExtASC(char* path, int force) { SetExtension(path, ".ASC", force); }
void SetExtOBJ(char* path, int force) { SetExtension(path, ".OBJ", force); }
void SetExtEDL(char* path, int force) { SetExtension(path, ".EDL", force); }
void SetExtMIX(char* path, int force) { SetExtension(path, ".MIX", force); }
void SetExtHM0(char* path, LONG flags) { SetExtension(path, flags < 0 ? ".HM0" : ".H0", 1); }
void SetExtOverview(char* path, LONG kind) { SetExtension(path, kind == 1 ? ".HM0" : ".H0", 1); }

void SetExtByKind(char* path, LONG flags) {
  // The sign is tested first, so 0x80000001 gives ".HMP" although bit 0x1 is set.
  SetExtension(path, flags < 0 ? ".HMP" : (flags & 0x1) ? ".RAP" : ".HDP", 1);
}

void SetExtHmpOrHdp(char* path, LONG mode) { SetExtension(path, mode == 1 ? ".HMP" : ".HDP", 1); }

int IsHdpFileName(const char* path) {
  const char* ext = FindExtension(path);
  return host::EqualNoCase(ext, ".HDP") || host::EqualNoCase(ext, ".HMP") ? 1 : 0;
}

DWORD IsMp3FileName(const char* path) {
  const char* ext = FindExtension(path);
  // ".HMP" counts here as well as in IsHdpFileName. The result is a flag value with the top bit
  // set; stored in a LONG it is negative, which SetExtByKind and SetExtHM0 test for.
  return host::EqualNoCase(ext, ".MP3") || host::EqualNoCase(ext, ".HMP") ? 0xA0000000u : 0;
}

void MakePath(const char* folder, const char* name, char* out) {
  if (!out) return;
  const char* f = folder ? folder : "";
  size_t n = std::strlen(f);
  const char* separator = (n == 0 || !IsSeparator(f[n - 1])) ? "\\" : "";
  // The joined text is complete before it is copied, so `out` may be the same buffer as `folder`
  // or `name`.
  host::CopyBounded(out, MAX_PATH, host::Format("%s%s%s", f, separator, name ? name : ""));
}

const char* MakePathBuf(const char* folder, const char* name) {
  MakePath(folder, name, g_SharedPath);
  return g_SharedPath;
}

// The folder keeps its final separator: "C:\Waves\a.wav" gives "C:\Waves\" and "a.wav". A null
// path leaves both buffers untouched.
void SplitFolderAndFileName(const char* path, char* folder, char* name) {
  if (!path) return;
  size_t start = NameStart(path);
  if (folder) host::CopyBounded(folder, MAX_PATH, std::string(path, start));
  if (name) host::CopyBounded(name, MAX_PATH, path + start);
}

void GetFolderPart(const char* path, char* out) { SplitFolderAndFileName(path, out, nullptr); }

void GetFileNamePart(const char* path, char* out) { SplitFolderAndFileName(path, nullptr, out); }

const char* GetFolderOfPath(const char* path) {
  GetFolderPart(path, gFolderBuffer);
  return gFolderBuffer;
}

// "C:\Waves" gives "C:" and "\Waves\", while "C:" gives "C:" and an empty directory. `drive` needs
// room for three characters.
void SplitFolder(const char* folder, char* drive, char* directory) {
  const char* f = folder ? folder : "";
  size_t n = std::strlen(f);
  bool addSeparator = n > 0 && f[n - 1] != ':' && !IsSeparator(f[n - 1]);
  size_t driveLength = (n >= 2 && f[1] == ':') ? 2 : 0;
  if (drive) host::CopyBounded(drive, 3, std::string_view(f, driveLength));
  if (directory) {
    // One character less than MAX_PATH keeps room for the separator that may be appended next.
    host::CopyBounded(directory, MAX_PATH - 1, std::string_view(f + driveLength, n - driveLength));
    if (addSeparator) lstrcat(directory, "\\");
  }
}

// Returns 0 for success and 1 for failure, as SetFileAttributesMasked does, the reverse of
// PathExists and FileExists.
int GetFileAttributesMasked(const char* path, DWORD* out) {
  DWORD a = GetFileAttributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return 1;
  if (out) *out = a & 0x37;
  return 0;
}

int SetFileAttributesMasked(const char* path, DWORD attributes) {
  return SetFileAttributes(path, attributes & 0x37) ? 0 : 1;
}

bool PathExists(const char* path) { return path && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

std::string PrintableName(const char* name) {
  std::string out = host::DisplayPath(name);
  // Without the cast, letters above 0x7F could be negative as plain char and would be replaced
  // too.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

bool FileExists(const char* path) {
  const DWORD a = path ? GetFileAttributes(path) : INVALID_FILE_ATTRIBUTES;
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadWholeFile(const char* name, std::string* bytes) {
  HANDLE f = CreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // The size is checked before the buffer is made, and it has to fit the 32-bit count of ReadFile.
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file succeeds without a read, and a short read counts as failure. `bytes` may then
    // be partly filled, so it holds the file only when the result is true.
    ok = bytes->empty() || (ReadFile(f, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr) &&
                            got == bytes->size());
  }
  CloseHandle(f);
  return ok;
}
