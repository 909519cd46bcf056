/*
 * Spreads one channel's sample data over a row of part files and moves it by byte position, so
 * that no file outgrows a fixed limit. Positions count data bytes from 0 across the whole row; the
 * part table turns one into a handle and an offset behind that part's header. ReadSampleData and
 * WritePosition take the page lock and go through MovePosition down to SeekPartForPosition, which
 * can create further parts for a write. With a part count of 0 the main handle serves alone, until
 * InitPartTable enters it as part 0. From then on the two share one handle and must change
 * together. Underneath lie wrappers for opening, copying, resizing and deleting files, which add
 * retries, message boxes and a count of open files.
 */
#include "trelvo/store/FileNames.h"
#include "trelvo/store/PartFiles.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cstring>
#include <string>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Threads.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "trelvo/app/NumberFormat.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/media/MediaReaders.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"

// Set when the user cancels the media prompt; AskForMedia then gives up without a box. It also
// turns the missing-file check in ReadSampleBytes back on during playback.
int g_StopAskingForMedia = 0;
DWORD g_ProgramStateWord = 0;
int g_PlaybackRunning = 0;

namespace {

constexpr const char* kSourceName = "PartFiles";
constexpr LONG kCopyPiece = 2097152;
// While this bit is set in g_ProgramStateWord, a decoder channel without a reader is not reopened
// and reads as zeros.
constexpr DWORD kNoDecoderReopen = 0x8000;
// A stored name may carry this byte, or an x, as an extra last character; the open and delete
// fallbacks below add or strip it.
constexpr char kDegreeSign = static_cast<char>(0xB0);

enum : UINT {
  IDS_OTHER_DIRECTORY = 120,
  IDS_OVERWRITE = 333,
  IDS_INSERT_MEDIA = 1090,
  IDS_FILE_DOES_NOT_EXIST = 19408,
  IDS_RENAME_FAILED = 21221,
  IDS_CANNOT_OPEN = 21223,
  IDS_WRITE_ERROR = 21224,
  IDS_CANNOT_DELETE = 21260,
  IDS_RETRY = 21366,
  IDS_CANCEL = 21368,
  IDS_COPY_PROJECT = 21371,
  IDS_TARGET_EXISTS = 21389,
  IDS_NO_DISK_SPACE = 21407,
  IDS_LENGTH_NOT_CHANGED = 21409,
};

std::atomic<LONG> gOpenFiles{0};
std::atomic<LONG> gReportedOpenFailures{0};
std::atomic<int> gWriteErrorShown{0};  // a write-error box is open
std::atomic<int> gMediaPromptOpen{0};  // the missing-media prompt is open
// The operation of this thread that reports its write errors once.
thread_local int tOnceDepth = 0;
// Kept per thread, so a failure shown on one thread does not silence another thread's operation.
thread_local bool tOnceShown = false;

std::string Text(UINT id) {
  char buffer[kResStringSize];
  return LoadResString(id, buffer, sizeof buffer);
}

// A directory search for the file, as the retries of an open use it.
bool FindsFile(const char* name) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(name, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// Sample and overview files: "...H0", "...S1" and so on.
bool IsSampleOrOverviewName(const char* name) {
  size_t n = std::strlen(name);
  if (n <= 2) return false;
  char last = name[n - 1], before = name[n - 2];
  // Only the last two characters count: "KickS1" matches, "KickS1.WAV" does not.
  return (last == '0' || last == '1') && (before == 'H' || before == 'S' || before == 'h' || before == 's');
}

// On failure *error receives the mmio error code; on success it keeps its old value.
HMMIO OpenOnce(char* name, DWORD flags, UINT* error) {
  MMIOINFO info{};
  HMMIO h = mmioOpen(name, &info, flags);
  if (!h && error) *error = info.wErrorRet;
  return h;
}

// Opens an existing file again without an information record.
HMMIO OpenExistingAgain(char* name, DWORD flags) {
  // The existence check comes first because the flags may include MMIO_CREATE, which would
  // otherwise make a new empty file.
  if (!FileExists(name)) return nullptr;
  return mmioOpen(name, nullptr, flags);
}

// A write open of a file whose read-only attribute is set cannot succeed by
// waiting: the attribute is the user's and stays as it is.
bool IsWriteOpenOfReadOnlyFile(const char* name, DWORD flags) {
  // The access mode sits in the low two bits, where MMIO_READ is 0, so it has to be compared and
  // cannot be tested as a bit.
  if ((flags & 3) == MMIO_READ) return false;
  DWORD a = GetFileAttributes(name);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

// Returns a pointer into `name` at the dot, or null. A dot in a folder name does not count:
// "C:\takes.old\kick" has no extension.
const char* ExtensionOf(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot) return nullptr;
  const char* sep1 = std::strrchr(name, '\\');
  const char* sep2 = std::strrchr(name, '/');
  if ((sep1 && sep1 > dot) || (sep2 && sep2 > dot)) return nullptr;
  return dot;
}

// Puts `extension` (with its dot) in place of the name's own extension.
void ReplaceExtension(char* name, size_t size, const char* extension) {
  // A copy is needed because `name` is both the source and the buffer written at the end.
  std::string s = name;
  if (const char* dot = ExtensionOf(name)) s.resize(static_cast<size_t>(dot - name));
  s += extension;
  host::CopyBounded(name, size, s);
}

// The flag alone is enough, even before a reader exists; ReadSampleBytes then tries to reopen one.
// Reads of such a channel go through the reader, and writes are accepted and dropped.
bool IsDecoderChannel(const SampleInfo* si) {
  return (si->si_Flags & SI_FOREIGN_SOURCE) || (si->si_Extension && si->si_Extension->sf_Reader);
}

// The fallback of 1 keeps the divisions that turn bytes into samples from dividing by zero.
LONG FileBytes(const SampleInfo* si) { return si->si_FileBytesPerSample > 0 ? si->si_FileBytesPerSample : 1; }

// Counted in file bytes, not memory bytes: 1000 packed 24-bit samples give 3000 here, although
// they take 4000 bytes as floats.
LONGLONG DataLength(const SampleInfo* si) { return si->si_Length * FileBytes(si); }

// Sets the length of part i; the main handle follows part 0's reopened handle.
LONGLONG SetPartLength(SampleFileRecord* rec, int i, LONGLONG length) {
  char name[MAX_PATH];
  MakePartFileName(rec->sf_Name, i, name, nullptr);
  LONGLONG r = SetFileLength(&rec->sf_Parts[i].pt_Handle, length, name);
  // SetFileLength closes the old handle and opens a new one, so without this line sf_Handle would
  // keep a closed handle.
  if (i == 0) rec->sf_Handle = rec->sf_Parts[0].pt_Handle;
  return r;
}

// The current length of an open file, through its handle.
LONGLONG HandleLength(HMMIO h) {
  LONG here = mmioSeek(h, 0, SEEK_CUR);
  LONG end = mmioSeek(h, 0, SEEK_END);
  if (here >= 0) mmioSeek(h, here, SEEK_SET);
  return end;
}

// Seeks to a 64-bit position that must fit the 32-bit file functions.
bool SeekTo(HMMIO h, LONGLONG pos) {
  // A position of 2147483648 is refused here; cast to LONG it would turn negative.
  if (pos < 0 || pos > 0x7FFFFFFF) return false;
  return MyMmioSeek(h, static_cast<LONG>(pos), 1) == pos;
}

// Whether a channel's sample file is gone. Its open file is asked first,
// without looking up the name: a file that still has a name on its disk is
// there (also when it was renamed meanwhile). A file deleted while open, or
// a record without a handle, is looked for by name.
constexpr LONGLONG kRecheckMillis = 1000;

// The steady clock does not jump when the system time is set, so differences between two readings
// can be trusted as elapsed time.
LONGLONG SteadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SampleFileMissing(const SampleFileRecord* rec) {
  if (rec->sf_Handle) {
    MMIOINFO info{};
    BY_HANDLE_FILE_INFORMATION about{};
    // For a disk file the mmio record keeps the system's file handle in adwInfo[0]. A link count
    // of 0 means the file was deleted while open, so the name decides below.
    if (mmioGetInfo(rec->sf_Handle, &info, 0) == MMSYSERR_NOERROR && info.adwInfo[0] &&
        GetFileInformationByHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(info.adwInfo[0])), &about) &&
        about.nNumberOfLinks > 0)
      return false;
  }
  return !FileExists(rec->sf_Name);
}

// Asks for the media of a missing sample file on a removable, CD-ROM or
// network drive until it is there or the user cancels. True when it is there.
bool AskForMedia(const char* name) {
  // A missing file on any other kind of drive is reported as missing at once, without a prompt.
  if (!IsRemovableDrive(name)) return false;
  while (!g_StopAskingForMedia) {
    int expected = 0;
    // One prompt at a time for the whole program: a second caller gets false straight away, and
    // its read fails with a zeroed buffer.
    if (!gMediaPromptOpen.compare_exchange_strong(expected, 1)) return false;
    std::string text = Text(IDS_INSERT_MEDIA) + "\"" + name + "\"" + "\n in the drive.";
    int answer = TwoReq(text.c_str(), IDS_RETRY, IDS_CANCEL, nullptr);
    gMediaPromptOpen.store(0);
    if (answer != 1) {
      g_StopAskingForMedia = 1;
      return false;
    }
    // Retry alone does not end the loop; the file has to be there, or the prompt comes up again.
    if (FileExists(name)) return true;
  }
  return false;
}

// Shows a message about a failed write: never while another one is open,
// and once in an operation that reports its write errors once.
bool ShowWriteFailure(const std::string& text) {
  if (tOnceDepth > 0 && tOnceShown) return false;
  int expected = 0;
  // The exchange lets a single caller open the box. The others get false, which MyMmioWrite passes
  // on as -1.
  if (!gWriteErrorShown.compare_exchange_strong(expected, 1)) return false;
  if (tOnceDepth > 0) tOnceShown = true;
  MessageBoxText(text.c_str(), MB_OK);
  gWriteErrorShown.store(0);
  return true;
}

}  // namespace

// Scopes nest by depth, and only the outermost clears the mark. An inner operation therefore
// cannot make a failure show a second time within the outer one.
CWriteErrorOnce::CWriteErrorOnce() {
  if (tOnceDepth++ == 0) tOnceShown = false;
}

CWriteErrorOnce::~CWriteErrorOnce() {
  if (--tOnceDepth == 0) tOnceShown = false;
}

// Outside a CWriteErrorOnce scope this is false, so it has to be asked before the outermost scope
// ends.
bool WriteErrorReported() { return tOnceDepth > 0 && tOnceShown; }

// An error without a sentence of its own gives an empty string, and FileNotWrittenText then leaves
// the reason line out.
std::string WriteFailureReason(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "The disk is full.";
    case ERROR_PATH_NOT_FOUND: return "Its folder does not exist and cannot be made.";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return "The file or its folder cannot be written.";
    default: return {};
  }
}

std::string FileNotWrittenText(const std::string& path, DWORD error) {
  const std::string reason = WriteFailureReason(error);
  return "The file\n" + path + "\ncould not be written." + (reason.empty() ? "" : "\n" + reason);
}

bool ReportWriteError(const char* name, LONGLONG requested, LONGLONG actual) {
  // Read first, because loading and formatting the text below may change the thread's last error.
  const DWORD why = GetLastError();
  // The figures alone do not say why: the reason follows them.
  return ShowWriteFailure(host::Format(Text(IDS_WRITE_ERROR).c_str(), name ? name : "",
                                       static_cast<LONG>(std::min<LONGLONG>(requested, 0x7FFFFFFF)),
                                       static_cast<LONG>(std::clamp<LONGLONG>(actual, 0, 0x7FFFFFFF))) +
                          WriteFailureReason(why));
}

// --- File wrappers ----------------------------------------------------------

LONG ReportedOpenFailures() { return gReportedOpenFailures.load(); }

std::string OpenRefusalReason(const char* name) {
  // A folder or a pipe under the name is told as such: neither is missing,
  // and neither has a file's error number; nor has a file nobody may read.
  const DWORD attributes = GetFileAttributes(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "This is a folder, not a file.";
  if (attributes & FILE_ATTRIBUTE_DEVICE) return "This is a pipe or a device, not a file.";
  HANDLE h = CreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return {};
  }
  // Other failures, such as a sharing violation, give no text, and MyMmioOpen falls back to its
  // own message.
  return GetLastError() == ERROR_ACCESS_DENIED ? "Access is denied." : std::string();
}

// Tries the name as given, then with the extra sign added, then with a trailing sign or x
// stripped, and at last waits for the file. The variants are written into `name`, so the buffer
// must hold MAX_PATH characters. On success it holds the spelling that was opened, on failure the
// given one. Returns null on failure, with a message only when showError is set.
HMMIO MyMmioOpen(char* name, DWORD flags, int showError) {
  if (!name || !*name) return nullptr;
  const DWORD openFlags = flags | MMIO_DENYNONE;
  // Other spellings of the name only find existing files, never create one.
  const DWORD variantFlags = openFlags & ~static_cast<DWORD>(MMIO_CREATE);
  const std::string given = name;
  const size_t capacity = MAX_PATH;
  UINT error = 0;
  HMMIO h = OpenOnce(name, openFlags, &error);
  if (!h) h = OpenExistingAgain(name, openFlags);
  // Leaves room for the sign and the terminator: a 258-character name puts them at 258 and 259,
  // the last places of a 260-character buffer.
  if (!h && IsSampleOrOverviewName(name) && std::strlen(name) + 1 < capacity) {
    size_t n = std::strlen(name);
    name[n] = kDegreeSign;
    name[n + 1] = 0;
    h = mmioOpen(name, nullptr, variantFlags);
  }
  if (!h) {
    h = OpenExistingAgain(name, given == name ? openFlags : variantFlags);
    size_t n = std::strlen(name);
    if (!h && n > 0 && (name[n - 1] == kDegreeSign || name[n - 1] == 'x')) {
      name[n - 1] = 0;
      // Stripping a sign added above gives back the given name, so the full flags apply again. A
      // name given with the sign or x is now another spelling and may not create a file.
      DWORD f = given == name ? openFlags : variantFlags;
      h = mmioOpen(name, nullptr, f);
      if (!h) h = OpenExistingAgain(name, f);
    }
  }
  if (!h) {
    host::CopyBounded(name, capacity, given);
    // Waiting helps only when the directory shows the file and its attributes allow the access;
    // otherwise the open fails at once. Ten tries 50 ms apart come to about half a second.
    if (FindsFile(name) && !IsWriteOpenOfReadOnlyFile(name, flags)) {
      for (int attempt = 0; attempt < 10 && !h; ++attempt) {
        MSG m;
        // At most one message is handled per try. Its handler may run any window code, so callers
        // must expect to be re-entered during the wait.
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&m);
          DispatchMessage(&m);
        }
        Sleep(50);
        h = OpenOnce(name, openFlags, &error);
      }
    }
  }
  if (!h) {
    if (showError) {
      const std::string shown = PrintableName(name);
      const std::string reason = OpenRefusalReason(name);
      std::string text;
      if (!reason.empty())
        text = shown + "\n\n" + reason;
      else if (FileExists(name))
        text = host::Format(Text(IDS_CANNOT_OPEN).c_str(), shown.c_str()) +
               host::Format("\nError %d", static_cast<int>(error));
      else
        text = host::Format(Text(IDS_FILE_DOES_NOT_EXIST).c_str(), shown.c_str());
      MessageBoxText(text.c_str(), MB_OK);
      gReportedOpenFailures.fetch_add(1);
    }
    return nullptr;
  }
  // An MMIO_EXIST open only tests the name and leaves no file open. Its result is not counted and
  // must not go to MyMmioClose, which would count it down.
  if (!(flags & MMIO_EXIST)) gOpenFiles.fetch_add(1);
  return h;
}

LONG MyMmioClose(HMMIO handle) {
  // Null is accepted, so cleanup code can pass a handle that was never opened without disturbing
  // the count.
  if (!handle) return 0;
  gOpenFiles.fetch_sub(1);
  return static_cast<LONG>(mmioClose(handle, 0));
}

LONG MyMmioSeek(HMMIO handle, LONG offset, int mode) {
  if (!handle) return 0;
  switch (mode) {
    case 1:
      return mmioSeek(handle, offset, SEEK_SET);
    case 2:
      return mmioSeek(handle, offset, SEEK_CUR);
    case 3:
      return mmioSeek(handle, offset, SEEK_END);
    default:
      return offset;
  }
}

// All or nothing: the result is `count`, or -1 when the data could not be completed, in which case
// part of the buffer may already be overwritten.
LONG MyMmioRead(HMMIO handle, void* buffer, LONG count) {
  if (count <= 0) return count == 0 ? 0 : -1;
  auto* p = static_cast<char*>(buffer);
  LONG got = mmioRead(handle, p, count);
  if (got == count) return count;
  // An error counts as nothing read, so the second try starts at the front of the buffer. After
  // 600 of 1000 bytes it asks for the other 400 at offset 600.
  if (got < 0) got = 0;
  // A short read: empty the I/O buffer and ask for the rest once more.
  mmioFlush(handle, MMIO_EMPTYBUF);
  LONG more = mmioRead(handle, p + got, count - got);
  if (more > 0 && got + more == count) return count;
  return -1;
}

// Unlike MyMmioRead, this hands a short count to the caller without a second try, except while a
// write-error box is open, when it becomes -1.
LONG MyMmioReadPlain(HMMIO handle, void* buffer, LONG count) {
  LONG got = mmioRead(handle, static_cast<char*>(buffer), count);
  if (got != count && gWriteErrorShown.load()) return -1;
  return got;
}

// A failed write gives -1 when it stays silent and the bytes written when its message was shown.
// Callers should therefore test for fewer than `count`, not for a negative result.
LONG MyMmioWrite(HMMIO handle, const void* data, LONG count, const char* name, int showError) {
  LONG put = mmioWrite(handle, static_cast<const char*>(data), count);
  if (put == count) return count;
  if (!showError) return -1;
  LONG actual = put < 0 ? 0 : put;
  if (!ReportWriteError(name, count, actual)) return -1;
  return actual;
}

LONG GetOpenFilesCount() { return gOpenFiles.load(); }

// Gives 0 for a missing, unreadable or empty file alike. The full sharing mode lets it work while
// the file is open elsewhere.
LONGLONG GetFileLength(const char* name) {
  if (!name || !*name) return 0;
  HANDLE h = CreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size{};
  BOOL ok = GetFileSizeEx(h, &size);
  CloseHandle(h);
  return ok ? size.QuadPart : 0;
}

// Callers compare the result with the length they asked for, since a failure may give -1, 0 or the
// length found. Once the file could be opened here, the holder's old handle is closed, so any copy
// of it elsewhere is stale.
LONGLONG SetFileLength(HMMIO* holder, LONGLONG length, const char* name) {
  if (length < 0 || !name) return -1;
  // Opened before the holder lets go of its handle, so that a file that
  // cannot be changed leaves the holder as it was.
  HANDLE file = CreateFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    MessageBoxText(host::Format(Text(IDS_CANNOT_OPEN).c_str(), name).c_str(), MB_OK);
    return 0;
  }
  // Closing writes out what the handle still buffers, so that nothing lands in the file after its
  // length has changed.
  if (holder && *holder) {
    MyMmioClose(*holder);
    *holder = nullptr;
  }
  LARGE_INTEGER to;
  to.QuadPart = length;
  bool changed = SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  LARGE_INTEGER size{};
  if (!changed && GetFileSizeEx(file, &size))
    // A length the disk refused is reported, never taken for done.
    ShowWriteFailure(host::Format(Text(IDS_LENGTH_NOT_CHANGED).c_str(), name, static_cast<LONG>(length),
                                  static_cast<LONG>(size.QuadPart)));
  CloseHandle(file);
  // Without a holder there is nothing to reopen, and the result of the system calls decides alone.
  if (!holder) return changed ? length : -1;
  char reopen[MAX_PATH];
  host::CopyBounded(reopen, sizeof reopen, name);
  *holder = MyMmioOpen(reopen, MMIO_READWRITE, 1);
  // When the reopen fails the holder stays null, and its owner has no open file any more.
  if (!*holder || !changed) return -1;
  MyMmioSeek(*holder, 0, 1);
  // Asked through the new handle, so the result is the length that later reads and writes will
  // meet.
  LONGLONG actual = HandleLength(*holder);
  MyMmioSeek(*holder, 0, 1);
  if (actual != length) {
    std::string text = host::Format(Text(IDS_LENGTH_NOT_CHANGED).c_str(), name, static_cast<LONG>(length),
                                    static_cast<LONG>(actual));
    MessageBoxText(text.c_str(), MB_OK);
    return actual;
  }
  return length;
}

// Returns -1 when done and 0 on failure. A missing source, or names that differ only in case, also
// count as done. `ask` controls the overwrite question and the rename-failed box, but not the
// disk-space message.
int RenameFile(const char* source, const char* target, int ask, HMMIO* holder) {
  if (!source || !target) return 0;
  if (host::EqualNoCase(source, target) || !FileExists(source)) return -1;
  if (FileExists(target)) {
    // An open holder drops the question even when `ask` is set, and the existing target is
    // replaced.
    if (!(holder && *holder) && ask) {
      std::string text = host::Format(Text(IDS_TARGET_EXISTS).c_str(), source, target, target);
      if (TwoReq(text.c_str(), IDS_OVERWRITE, IDS_CANCEL, nullptr) != 1) return 0;
    }
    // DeleteFile refuses a read-only file, so the attributes are reset first.
    SetFileAttributes(target, FILE_ATTRIBUTE_NORMAL);
    DeleteFile(target);
  }
  // Without MOVEFILE_COPY_ALLOWED a move to another drive fails with ERROR_NOT_SAME_DEVICE, which
  // leads to the copy below with its space check and progress display.
  if (MoveFileEx(source, target, 0)) return -1;
  if (GetLastError() != ERROR_NOT_SAME_DEVICE) {
    if (ask) MessageBoxText(host::Format(Text(IDS_RENAME_FAILED).c_str(), source, target).c_str(), MB_OK);
    return 0;
  }
  // Another drive: copy, then delete the source.
  const LONGLONG length = GetFileLength(source);
  const ULONGLONG space = GetFreeDiskSpace(target);
  // Checked before the target is created, so that a lack of space leaves nothing to clean up.
  if (static_cast<ULONGLONG>(length) > space) {
    char have[32], need[32];
    FormatSampleCount64(static_cast<LONGLONG>(std::min<ULONGLONG>(space, 0x7FFFFFFFFFFFFFFFULL)), have);
    FormatSampleCount64(length, need);
    // The drive is named by the mount point of the target's folder.
    std::string text =
        host::Format(WithMountPointDrive(Text(IDS_NO_DISK_SPACE)).c_str(), MountPointOf(target).c_str(), have, need);
    TwoReq(text.c_str(), IDS_OTHER_DIRECTORY, IDS_CANCEL, nullptr);
    return 0;
  }
  char from[MAX_PATH], to[MAX_PATH];
  host::CopyBounded(from, sizeof from, source);
  host::CopyBounded(to, sizeof to, target);
  HMMIO in = MyMmioOpen(from, MMIO_READ, 1);
  if (!in) return 0;
  HMMIO out = FileExists(to) ? MyMmioOpen(to, MMIO_READWRITE, 0) : nullptr;
  if (!out) out = MyMmioOpen(to, MMIO_CREATE | MMIO_READWRITE, 1);
  void* buffer = out ? VirtualAlloc(nullptr, kCopyPiece, MEM_COMMIT, PAGE_READWRITE) : nullptr;
  // False when the target could not be opened or the buffer was refused; the copy is skipped and
  // the shared cleanup below still runs.
  bool whole = buffer != nullptr;
  if (whole) {
    StartProgress(0, length / 1024, IDS_COPY_PROJECT);
    for (LONGLONG done = 0; done < length && whole;) {
      LONG piece = static_cast<LONG>(std::min<LONGLONG>(kCopyPiece, length - done));
      // A piece that cannot be read whole would leave a hole in the copy.
      whole = MyMmioRead(in, buffer, piece) == piece && MyMmioWrite(out, buffer, piece, to, 1) == piece;
      done += piece;
      SetProgress(done / 1024, 0);
    }
    // Confirms the size on disk before the source may go. It replaces `out` with a new handle,
    // which is the one closed below.
    if (whole) whole = SetFileLength(&out, length, to) == length;
    StopProgress();
  }
  MyMmioClose(in);
  MyMmioClose(out);
  if (buffer) VirtualFree(buffer, 0, MEM_RELEASE);
  // The source is deleted only after a complete copy has been closed; otherwise the unfinished
  // target goes and the source stays.
  if (whole) {
    DeleteFile(from);
    return -1;
  }
  if (out || FileExists(to)) DeleteFile(to);
  if (ask) MessageBoxText(host::Format(Text(IDS_RENAME_FAILED).c_str(), source, target).c_str(), MB_OK);
  return 0;
}

// For a valid name, 0 comes only with showError set; without it, a file that could not be deleted
// also gives 1.
int DeleteSampleFile(const char* name, int showError) {
  if (!name) return 0;
  char buffer[MAX_PATH];
  host::CopyBounded(buffer, sizeof buffer, name);
  // With MMIO_DELETE, mmioOpen deletes the file and returns a truth value, so there is no handle
  // to close.
  if (mmioOpen(buffer, nullptr, MMIO_DELETE)) return 1;
  size_t n = std::strlen(buffer);
  if (n > 0 && (buffer[n - 1] == kDegreeSign || buffer[n - 1] == 'x')) {
    buffer[n - 1] = 0;
    if (mmioOpen(buffer, nullptr, MMIO_DELETE)) return 1;
  }
  if (!showError) return 1;
  MessageBoxText(host::Format(Text(IDS_CANNOT_DELETE).c_str(), name).c_str(), MB_OK);
  return 0;
}

// --- Part table -------------------------------------------------------------

LONGLONG MaxPartLength(const SampleFileRecord* record) {
  // The space for samples in one file: a data offset of 44 and no trailing reserve leave the limit
  // less 44 bytes.
  return kPartLengthLimit - record->sf_TrailingReserve - record->sf_DataOffset;
}

// Part 2 of "Take.WAV" is "Take.W02", of "Take.WA0" it is "Take.W20" and of "Take.WA1" "Take.W21";
// part 0 keeps the given name. `result` must hold MAX_PATH characters and `extension`, if given,
// 8.
void MakePartFileName(const char* sampleFileName, int part, char* result, char* extension) {
  const char* own = ExtensionOf(sampleFileName);
  char ext[8];
  if (part <= 0) {
    host::CopyBounded(ext, sizeof ext, own ? own : "");
    host::CopyBounded(result, MAX_PATH, sampleFileName);
  } else {
    if (own && host::EqualNoCase(own, ".WA0"))
      wnsprintf(ext, sizeof ext, ".W%01d0", part);
    else if (own && host::EqualNoCase(own, ".WA1"))
      wnsprintf(ext, sizeof ext, ".W%01d1", part);
    else
      wnsprintf(ext, sizeof ext, ".W%02d", part);
    std::string s(sampleFileName, own ? static_cast<size_t>(own - sampleFileName) : std::strlen(sampleFileName));
    host::CopyBounded(result, MAX_PATH, s + ext);
  }
  if (extension) host::CopyBounded(extension, 8, ext);
}

// Enters the open main file as part 0 and opens the parts needed to reach `pos`. The result is 1
// even when a later part failed to open, so a caller that needs them all must compare the part
// count, as RenamePartFiles does. Decoder channels get no table.
int InitPartTable(SampleInfo* si, LONGLONG pos, int create) {
  if (!si || !si->si_Extension) return 0;
  if (IsDecoderChannel(si)) return 1;
  SampleFileRecord* rec = si->si_Extension;
  PartEntry& first = rec->sf_Parts[0];
  first.pt_Handle = rec->sf_Handle;
  first.pt_Start = 0;
  if (rec->sf_PartCount < 1) rec->sf_PartCount = 1;
  // An end of 0 marks a fresh entry; a span set earlier is kept.
  if (first.pt_End == 0) first.pt_End = MaxPartLength(rec);
  if (rec->sf_Name[0]) {
    const char* own = ExtensionOf(rec->sf_Name);
    host::CopyBounded(first.pt_Extension, sizeof first.pt_Extension, own ? own : "");
  } else {
    host::CopyBounded(first.pt_Extension, sizeof first.pt_Extension, "WAV");
  }
  first.pt_Riff = rec->sf_Riff;
  first.pt_Fmt = rec->sf_Fmt;
  first.pt_Data = rec->sf_Data;
  OpenPartsUpTo(si, pos, create, 1);
  return 1;
}

// Walks the table from part 0, opening each entry without a handle, until a part covers `pos`.
// With parts of 900 bytes, position 1000 needs parts 0 and 1. `create` makes new files, and
// setLength also sizes them. When a part cannot be opened or the table ends first, the channel is
// shortened to what the parts before hold.
int OpenPartsUpTo(SampleInfo* si, LONGLONG pos, int create, int setLength) {
  if (!si || !si->si_Extension) return 0;
  SampleFileRecord* rec = si->si_Extension;
  const bool readOnly = (si->si_TrackFlags & TF_READ_ONLY) != 0;
  LONGLONG prevEnd = 0;
  for (int i = 0; i < kMaxPartFiles; ++i) {
    PartEntry& p = rec->sf_Parts[i];
    if (!p.pt_Handle) {
      // An entry closed by ClosePartFiles still has its span and keeps that length; a zeroed one
      // gets the most a part may hold.
      const LONGLONG length = p.pt_End != p.pt_Start ? p.pt_End - p.pt_Start : MaxPartLength(rec);
      rec->sf_PartCount = i + 1;
      p.pt_Start = prevEnd;
      p.pt_End = prevEnd + length;
      char name[MAX_PATH];
      MakePartFileName(rec->sf_Name, i, name, p.pt_Extension);
      DWORD flags = create ? MMIO_CREATE | MMIO_READWRITE : readOnly ? MMIO_READ : MMIO_READWRITE;
      p.pt_Handle = MyMmioOpen(name, flags, 1);
      if (i == 0) rec->sf_Handle = p.pt_Handle;
      if (!p.pt_Handle) {
        rec->sf_PartCount = i;
        // prevEnd counts bytes and si_Length stored samples, hence the division: 3000 bytes of
        // packed 24-bit data are 1000 samples.
        si->si_Length = std::min(si->si_Length, prevEnd / FileBytes(si));
        return 0;
      }
      if (create || !readOnly) {
        // The part's own header, written through the record's chunk records.
        MyMmioSeek(p.pt_Handle, 0, 1);
        // WriteWaveHeader works on the record's chunk records, so the part's own are lent to it
        // for the call. Without the swap back, the main file's chunk positions and sizes would be
        // lost.
        MMCKINFO riff = rec->sf_Riff, fmt = rec->sf_Fmt, data = rec->sf_Data;
        rec->sf_Riff = p.pt_Riff;
        rec->sf_Fmt = p.pt_Fmt;
        rec->sf_Data = p.pt_Data;
        WriteWaveHeader(si, p.pt_Handle, name);
        p.pt_Riff = rec->sf_Riff;
        p.pt_Fmt = rec->sf_Fmt;
        p.pt_Data = rec->sf_Data;
        rec->sf_Riff = riff;
        rec->sf_Fmt = fmt;
        rec->sf_Data = data;
      }
      if (create) {
        if (setLength) {
          // For a part that starts at 900 and may hold 900 bytes, position 1200 gives 300 data
          // bytes and position 2000 the full 900.
          LONGLONG want = rec->sf_DataOffset + std::min(std::max<LONGLONG>(pos - prevEnd, 0), length);
          if (SetPartLength(rec, i, want) != want) return 0;
        }
        // Leaves the handle where the data would go on; SetPartLength has reopened the file at its
        // start.
        SeekTo(p.pt_Handle, rec->sf_DataOffset + std::min(std::max<LONGLONG>(pos - p.pt_Start, 0), length));
      }
    }
    si->si_Flags |= SI_PARTS_OPENED;
    // Creating with setLength, pos is a data length: a part ending there holds it.
    if (pos < p.pt_End || (create && setLength && pos == p.pt_End)) return 1;
    prevEnd = p.pt_End;
  }
  // Sixteen parts do not reach the position: the channel ends where they do.
  si->si_Length = std::min(si->si_Length, prevEnd / FileBytes(si));
  return 0;
}

// The part that holds the new end is cut or grown to it, parts that start behind it are deleted,
// and a last part that ends before it is filled up before more are created. With parts of 900
// bytes, 500 cuts part 0 and deletes part 1, while exactly 900 keeps part 1 with no data.
int ResizePartFiles(SampleInfo* si, LONGLONG newLength) {
  if (!si || !si->si_Extension) return 0;
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  SampleFileRecord* rec = si->si_Extension;
  if (rec->sf_PartCount == 0) return 0;
  const LONGLONG maxLength = MaxPartLength(rec);
  // Fixed before the loop, because deleting a part lowers sf_PartCount while the entries are still
  // being walked.
  const int count = rec->sf_PartCount;
  for (int i = 0; i < count; ++i) {
    PartEntry& p = rec->sf_Parts[i];
    if (p.pt_Start <= newLength && newLength < p.pt_End) {
      LONGLONG want = rec->sf_DataOffset + (newLength - p.pt_Start);
      if (SetPartLength(rec, i, want) != want) return 0;
    } else if (p.pt_Start > newLength) {
      char name[MAX_PATH];
      MakePartFileName(rec->sf_Name, i, name, nullptr);
      MyMmioClose(p.pt_Handle);
      DeleteSampleFile(name, 0);
      // A cleared entry counts as fresh, so a part created here later gets the full length instead
      // of the old span.
      std::memset(&p, 0, sizeof p);
      --rec->sf_PartCount;
    } else if (i == count - 1) {
      LONGLONG want = rec->sf_DataOffset + std::min(maxLength, newLength - p.pt_Start);
      if (HandleLength(p.pt_Handle) - rec->sf_DataOffset < maxLength && SetPartLength(rec, i, want) != want) return 0;
    }
  }
  if (rec->sf_PartCount < 1) return 0;
  if (newLength <= rec->sf_Parts[rec->sf_PartCount - 1].pt_End) return 1;
  // Parts that are already open are passed over by their handles, so create makes files only for
  // the entries behind them.
  return OpenPartsUpTo(si, newLength, 1, 1);
}

// FinishWaveHeader works on the record's name, handle and chunk records, so each part is put into
// the record in turn. The main file's values come back at the end; leaving the loop early by a
// return would keep the record on a part. Part 0 is not touched here, and WriteAllPagesForSI
// finishes it beforehand.
void FinishPartHeaders(SampleInfo* si, SampleFileRecord* record) {
  if (!si || !record) return;
  CPageLock lock;
  if (!lock.IsHeld()) return;
  const LONGLONG total = DataLength(si);
  char ownName[sizeof record->sf_Name];
  std::memcpy(ownName, record->sf_Name, sizeof ownName);
  HMMIO ownHandle = record->sf_Handle;
  MMCKINFO riff = record->sf_Riff, fmt = record->sf_Fmt, data = record->sf_Data;
  // The kept chunks belong behind the samples of the sample file itself.
  BYTE* kept = record->sf_KeptChunks;
  LONG keptBytes = record->sf_KeptBytes;
  record->sf_KeptChunks = nullptr;
  record->sf_KeptBytes = 0;
  for (int i = 1; i < record->sf_PartCount; ++i) {
    PartEntry& p = record->sf_Parts[i];
    // A part that starts at or behind the end of the data holds no samples, and its header stays
    // as it is.
    if (!p.pt_Handle || p.pt_Start >= total) continue;
    MakePartFileName(ownName, i, record->sf_Name, nullptr);
    record->sf_Handle = p.pt_Handle;
    record->sf_Riff = p.pt_Riff;
    record->sf_Fmt = p.pt_Fmt;
    record->sf_Data = p.pt_Data;
    // With 2000 data bytes in parts of 900, part 1 is finished with 900 bytes and part 2 with 200.
    FinishWaveHeader(si, nullptr, std::min(total - p.pt_Start, p.pt_End - p.pt_Start));
    p.pt_Riff = record->sf_Riff;
    p.pt_Fmt = record->sf_Fmt;
    p.pt_Data = record->sf_Data;
  }
  record->sf_KeptChunks = kept;
  record->sf_KeptBytes = keptBytes;
  std::memcpy(record->sf_Name, ownName, sizeof ownName);
  record->sf_Handle = ownHandle;
  record->sf_Riff = riff;
  record->sf_Fmt = fmt;
  record->sf_Data = data;
}

// Returns how many parts there were. Their spans stay in the table, so InitPartTable can open them
// again with the same lengths.
int ClosePartFiles(SampleInfo* si) {
  if (!si || !si->si_Extension) return 0;
  // The read-ahead cache holds nothing of closed files.
  ReleaseCacheBlocks(si);
  SampleFileRecord* rec = si->si_Extension;
  const int count = rec->sf_PartCount;
  for (int i = 1; i < count; ++i) {
    MyMmioClose(rec->sf_Parts[i].pt_Handle);
    rec->sf_Parts[i].pt_Handle = nullptr;
  }
  // The first part's handle is the main handle, which stays open.
  rec->sf_Parts[0].pt_Handle = nullptr;
  // From here on reads and writes use the main handle alone, as if the channel were not split.
  rec->sf_PartCount = 0;
  return count;
}

// Renames parts 1 and up; the sample file itself is left to the caller. The parts are reopened
// under names built from sf_Name, so that must already hold the new name.
int RenamePartFiles(SampleInfo* si, const char* oldName, const char* newName) {
  if (!si || !si->si_Extension || !oldName || !newName) return 0;
  SampleFileRecord* rec = si->si_Extension;
  const int count = rec->sf_PartCount;
  // A position inside the last part makes InitPartTable open the whole row again.
  const LONGLONG lastStart = count > 0 ? rec->sf_Parts[count - 1].pt_Start : 0;
  ClosePartFiles(si);
  int ok = 1;
  for (int i = 1; i < count; ++i) {
    char from[MAX_PATH], to[MAX_PATH];
    MakePartFileName(oldName, i, from, nullptr);
    MakePartFileName(newName, i, to, nullptr);
    if (RenameFile(from, to, 0, nullptr) == 0) ok = 0;
  }
  if (count < 1) return ok;
  // InitPartTable gives 1 even if a part did not open, so the part count is compared as well.
  if (!InitPartTable(si, lastStart, 0) || rec->sf_PartCount < count) ok = 0;
  return ok;
}

// Returns the handle of the part that holds `pos`, already moved to that byte, or null. *bytesLeft
// is the distance to the part's end, where the caller has to split a longer transfer. nameBuffer
// must come in with the sample file's name, since only its extension is replaced.
HMMIO SeekPartForPosition(SampleInfo* si, LONGLONG pos, LONGLONG* bytesLeft, int create, char* nameBuffer) {
  if (!si || !si->si_Extension || pos < 0) return nullptr;
  SampleFileRecord* rec = si->si_Extension;
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (int i = 0; i < rec->sf_PartCount; ++i) {
      PartEntry& p = rec->sf_Parts[i];
      // A part's end belongs to the next one: with an end of 900, position 900 is byte 0 of part
      // 1.
      if (!p.pt_Handle || pos < p.pt_Start || pos >= p.pt_End) continue;
      if (!SeekTo(p.pt_Handle, rec->sf_DataOffset + (pos - p.pt_Start))) return nullptr;
      if (bytesLeft) *bytesLeft = p.pt_End - pos;
      if (nameBuffer) ReplaceExtension(nameBuffer, MAX_PATH, p.pt_Extension);
      return p.pt_Handle;
    }
    if (!create || attempt > 0 || rec->sf_PartCount < 1) break;
    // Only a position at or past the last end calls for new parts; a gap before it would not be
    // closed by adding more.
    if (pos < rec->sf_Parts[rec->sf_PartCount - 1].pt_End) break;
    // New files get no length here, as they grow with the data written to them.
    OpenPartsUpTo(si, pos, 1, 0);
  }
  return nullptr;
}

// Changes *pos from a channel position to one inside the part and cuts *length at the part's end.
// When no part covers the position, the result is 0 and both values stay as they were.
int LocatePart(SampleInfo* si, LONGLONG* pos, LONGLONG* length) {
  if (!si || !si->si_Extension || !pos) return 0;
  SampleFileRecord* rec = si->si_Extension;
  for (int i = 0; i < rec->sf_PartCount; ++i) {
    const PartEntry& p = rec->sf_Parts[i];
    if (*pos < p.pt_Start || *pos >= p.pt_End) continue;
    if (length) *length = std::min(*length, p.pt_End - *pos);
    *pos -= p.pt_Start;
    return i;
  }
  return 0;
}

LONGLONG ClampLastPart(SampleFileRecord* record) {
  const LONGLONG maxLength = MaxPartLength(record);
  if (record->sf_PartCount < 1) return maxLength;
  PartEntry& last = record->sf_Parts[record->sf_PartCount - 1];
  // The span can be too long when the data offset or the trailing reserve grew after the end was
  // set. Only the table changes, not the file.
  if (last.pt_End - last.pt_Start > maxLength) {
    last.pt_End = last.pt_Start + maxLength;
    return last.pt_End;
  }
  return maxLength;
}

// --- Sample data ------------------------------------------------------------

LONGLONG SampleDataLength(const SampleInfo* si) { return si ? DataLength(si) : 0; }

// Returns the bytes read, 0 when nothing was read, or -1 when the file read failed. Decoder
// channels, split files and single files each take their own path below.
LONG ReadSampleBytes(SampleInfo* si, void* buffer, LONGLONG pos, LONG count) {
  if (!si || !si->si_Extension || !buffer || count <= 0 || pos < 0) return 0;
  SampleFileRecord* rec = si->si_Extension;
  auto* out = static_cast<BYTE*>(buffer);
  const LONGLONG dataLength = DataLength(si);
  // With 1000 bytes of data, a read of 200 at 900 clears the buffer and fetches 100. MovePosition
  // would take that short count for an error, which is why ReadSampleData clamps first.
  if (pos + count > dataLength) {
    std::memset(out, 0, static_cast<size_t>(count));
    count = pos < dataLength ? static_cast<LONG>(dataLength - pos) : 0;
    if (count == 0) return 0;
  }
  // During playback the file is neither looked up nor asked for, unless the user has already
  // cancelled the prompt.
  if (!(g_PlaybackRunning && !g_StopAskingForMedia)) {
    // One look per operation: a read that carries on where the last checked
    // one ended, through the same handle and within a second of the check,
    // is part of the same run (an export reads each source that way).
    const LONGLONG now = SteadyMillis();
    // After 65536 bytes from position 0, a read at 65536 belongs to the same run. The time is
    // taken only when a check is made, so even a long pass looks for the file about once a second.
    const bool sameRun = rec->sf_Handle && rec->sf_CheckedHandle == rec->sf_Handle && pos == rec->sf_CheckedEnd &&
                         now - rec->sf_CheckedAt < kRecheckMillis;
    if (!sameRun) {
      if (SampleFileMissing(rec) && !AskForMedia(rec->sf_Name)) {
        rec->sf_CheckedHandle = nullptr;
        std::memset(out, 0, static_cast<size_t>(count));
        return 0;
      }
      rec->sf_CheckedHandle = rec->sf_Handle;
      rec->sf_CheckedAt = now;
    }
    rec->sf_CheckedEnd = pos + count;
  }
  if (IsDecoderChannel(si)) {
    if (!rec->sf_Reader && !(g_ProgramStateWord & kNoDecoderReopen)) ReopenProjectReader(nullptr, si, rec, 0);
    if (!rec->sf_Reader) {
      std::memset(out, 0, static_cast<size_t>(count));
      // The zeros count as a full read, so a channel without its decoder is not marked with an I/O
      // error.
      return count;
    }
    const LONG bytes = si->si_BytesPerSample > 0 ? si->si_BytesPerSample : 1;
    const LONG channels = si->si_Channels > 0 ? si->si_Channels : 1;
    // The reader takes frames, not bytes: position 4000 with 2-byte samples in 2 channels is frame
    // 1000.
    return ReadFromReader(rec->sf_Reader, out, pos / bytes / channels, count);
  }
  if (rec->sf_PartCount > 0) {
    LONG done = 0;
    // A read may cross parts: with an end at 900, 100 bytes from 850 come as 50 from one file and
    // 50 from the next.
    while (done < count) {
      LONGLONG left = 0;
      HMMIO h = SeekPartForPosition(si, pos + done, &left, 0, nullptr);
      if (!h || left <= 0) break;
      LONG piece = static_cast<LONG>(std::min<LONGLONG>(left, count - done));
      if (MyMmioRead(h, out + done, piece) != piece) {
        rec->sf_CheckedHandle = nullptr;
        return -1;
      }
      done += piece;
    }
    if (done < count) rec->sf_CheckedHandle = nullptr;
    return done;
  }
  const LONG got = SeekTo(rec->sf_Handle, rec->sf_DataOffset + pos) ? MyMmioRead(rec->sf_Handle, out, count) : -1;
  // A failed read looks for the file again next time.
  if (got != count) rec->sf_CheckedHandle = nullptr;
  return got;
}

LONG WriteSampleData(SampleInfo* si, const void* data, LONGLONG pos, LONG count, int showError) {
  if (!si || !si->si_Extension || !data || count <= 0 || pos < 0) return 0;
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  SampleFileRecord* rec = si->si_Extension;
  // Decoder channels have no sample file to write to; reporting the full count keeps callers from
  // seeing an error.
  if (IsDecoderChannel(si)) return count;
  // Cleared before the write, so that a write that fails halfway also counts as a change.
  rec->sf_AsOpened = false;
  const auto* in = static_cast<const BYTE*>(data);
  if (rec->sf_PartCount > 0) {
    LONG done = 0;
    while (done < count) {
      LONGLONG left = 0;
      char name[MAX_PATH];
      // Refilled on each pass, because SeekPartForPosition puts the part's extension into it for
      // the error message.
      host::CopyBounded(name, sizeof name, rec->sf_Name);
      HMMIO h = SeekPartForPosition(si, pos + done, &left, 1, name);
      if (!h || left <= 0) break;
      LONG piece = static_cast<LONG>(std::min<LONGLONG>(left, count - done));
      LONG put = MyMmioWrite(h, in + done, piece, name, showError);
      if (put > 0) done += put;
      if (put != piece) break;
    }
    if (done < count) rec->sf_WriteFailed = true;
    return done;
  }
  LONG put = SeekTo(rec->sf_Handle, rec->sf_DataOffset + pos)
                 ? MyMmioWrite(rec->sf_Handle, in, count, rec->sf_Name, showError)
                 : 0;
  if (put < count) rec->sf_WriteFailed = true;
  return put < 0 ? 0 : put;
}

// Mode 1 reads and mode 2 writes. The result is 1 only when all `count` bytes moved, except that a
// channel without SI_FILE gives 1 with nothing moved.
int MovePosition(SampleInfo* si, void* data, LONG count, LONGLONG pos, int mode) {
  if (!si) {
    InternalFailure("No SampleInfo in ReadPosition", kSourceName, __LINE__);
    return 0;
  }
  if (!(si->si_Flags & SI_FILE)) {
    InternalFailure("SI is MEM_RAM  MovePosition", kSourceName, __LINE__);
    return 1;
  }
  SampleFileRecord* rec = si->si_Extension;
  if (!rec) {
    InternalFailure("No SI-Extension in MovePosition", kSourceName, __LINE__);
    return 0;
  }
  if (!rec->sf_Handle && !IsDecoderChannel(si)) {
    InternalFailure("No FilePointer in MovePosition", kSourceName, __LINE__);
    return 0;
  }
  // The first failure sets SF2_IO_ERROR, so later failed writes on the channel stay silent until
  // that flag is cleared.
  const int showError = (si->si_Flags2 & (SF2_IO_ERROR | SF2_QUIET_IO)) == 0;
  LONG moved;
  if (mode == 1) {
    moved = ReadSampleBytes(si, data, pos, count);
  } else if (mode == 2) {
    moved = WriteSampleData(si, data, pos, count, showError);
    rec->sf_Status = 0;
  } else {
    return 0;
  }
  // This also catches the -1 of a failed read.
  if (moved < count) {
    si->si_Flags2 |= SF2_IO_ERROR;
    return 0;
  }
  return 1;
}

int ReadSampleData(SampleInfo* si, void* buffer, LONG count, LONGLONG pos) {
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  if (si) {
    // Clamped to the bytes the channel holds (its length counts both sides
    // of an interleaved record already).
    const LONGLONG dataLength = DataLength(si);
    // Bytes past the channel's end are not touched in the buffer, so the caller has to clear it
    // beforehand, as AllocPage does with its page.
    if (pos + count > dataLength) count = static_cast<LONG>(std::max<LONGLONG>(dataLength - pos, 0));
    // A read that starts at or behind the end gives 0 without marking the channel with an I/O
    // error.
    if (count < 1) return 0;
  }
  return MovePosition(si, buffer, count, pos, 1);
}

int WritePosition(SampleInfo* si, const void* data, LONG count, LONGLONG pos) {
  // WriteSampleData takes the lock again inside this call, so it must allow nested entry by one
  // thread.
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  // The cast is sound because mode 2 only reads from the buffer. There is no clamp to the
  // channel's length, so a write behind the last part can create new ones.
  return MovePosition(si, const_cast<void*>(data), count, pos, 2);
}
