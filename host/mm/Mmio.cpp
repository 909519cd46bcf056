/*
 * Reads and writes disk files, or a growing byte vector in memory, through handles with an
 * optional buffer, and walks and builds RIFF chunks on top of that. Reads, writes, seeks and chunk
 * calls find the MmioFile with Get, lock its mutex and go through SeekTo, Read and Write, which
 * use the buffer or pass on to DiskRead and DiskWrite. The buffer's pointers live in an MMIOINFO
 * that callers may copy out, use directly and hand back. Changed bytes stay in the buffer until a
 * flush, so work has to end with mmioClose.
 */
#include "host/mm/Mmio.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "host/base/Errors.h"
#include "host/base/HandleTable.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"

namespace host {
namespace {

// The largest position a signed 32-bit LONG can hold. Offsets are computed in int64_t and checked
// against this before they are stored in lBufOffset or lDiskOffset or returned by mmioSeek.
constexpr int64_t kMaxPosition = 0x7FFFFFFF;

// The mutex guards the other fields. Helpers that take an MmioFile& expect it to be held already
// and do not lock it; it is not recursive, so they must not call a public mmio function on the
// same file.
struct MmioFile {
  std::mutex mutex;
  HANDLE file = INVALID_HANDLE_VALUE;
  bool memory = false;     // a memory file: its bytes are `data`
  std::vector<char> data;
  MMIOINFO info{};
  std::unique_ptr<char[]> own;  // the buffer when allocated here
  // Lets DiskSeek skip the system call when the pointer is already in place. Zero fits a file just
  // opened; after a failed seek or read it becomes -1, which forces a real seek next time.
  int64_t diskPosition = 0;     // where the file pointer is (-1: unknown)
};

HandleTable<MmioFile>& Files() {
  static HandleTable<MmioFile> table(HandleTag::Mmio);
  return table;
}

// Counts the closes: a handle found before the last close may be stale.
std::atomic<uint64_t> gCloses{0};

// The last handle each thread looked up, good until any handle is closed.
// It holds the file, so the file stays whole for the call that asked for it
// even when another thread closes the handle meanwhile.
struct LastFile {
  HMMIO handle = nullptr;
  // The value of gCloses at the look-up. Closing any handle, even an unrelated one, changes the
  // counter and sends the next Get back to the table.
  uint64_t closes = 0;
  std::shared_ptr<MmioFile> file;
};
// The initial-exec model reads the variable at a fixed offset from the thread pointer, without a
// helper call. A shared library loaded later with dlopen needs room in the static TLS area for it.
[[gnu::tls_model("initial-exec")]] thread_local LastFile tLast;

// The file of a handle, for the call under way on this thread (each call
// looks up one handle). A chunk-by-chunk reader or writer asks for the same
// handle over and over: it is found again without locking the table or
// touching the file's reference count.
MmioFile* Get(HMMIO h) {
  // The returned pointer is borrowed from tLast. A second Get for another handle on the same
  // thread replaces tLast and may destroy the first file, so a function must not work with two
  // handles at once.
  const uint64_t closes = gCloses.load(std::memory_order_acquire);
  if (h && tLast.handle == h && tLast.closes == closes && tLast.file) return tLast.file.get();
  std::shared_ptr<MmioFile> f = Files().Get(reinterpret_cast<uintptr_t>(h));
  if (!f) return nullptr;
  tLast = LastFile{h, closes, std::move(f)};
  return tLast.file.get();
}

// Errors without a case of their own become MMIOERR_CANNOTOPEN; mmioRename relies on that default
// to recognise them.
UINT OpenError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return MMIOERR_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND:
      return MMIOERR_PATHNOTFOUND;
    case ERROR_ACCESS_DENIED:
      return MMIOERR_ACCESSDENIED;
    case ERROR_SHARING_VIOLATION:
      return MMIOERR_SHARINGVIOLATION;
    case ERROR_TOO_MANY_OPEN_FILES:
      return MMIOERR_TOOMANYOPENFILES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return MMIOERR_OUTOFMEMORY;
    default:
      return MMIOERR_CANNOTOPEN;
  }
}

bool Buffered(const MmioFile& f) { return f.info.pchBuffer && f.info.cchBuffer > 0; }

// The end of the valid bytes in the buffer (written bytes count as valid).
char* ValidEnd(const MmioFile& f) {
  // A caller that writes straight into the buffer may advance only pchNext and set MMIO_DIRTY.
  // With pchEndRead at 0 and pchNext at 5, five bytes count as valid; without the dirty flag none
  // do.
  char* end = f.info.pchEndRead;
  if ((f.info.dwFlags & MMIO_DIRTY) && f.info.pchNext > end) end = f.info.pchNext;
  return end;
}

int64_t Tell(const MmioFile& f) {
  // Unbuffered files have their position in lDiskOffset. With a buffer it is the buffer's start
  // plus the cursor: lBufOffset 4096 and pchNext ten bytes in give 4106, wherever the disk pointer
  // stands.
  if (!Buffered(f)) return f.info.lDiskOffset;
  return static_cast<int64_t>(f.info.lBufOffset) + (f.info.pchNext - f.info.pchBuffer);
}

bool DiskSeek(MmioFile& f, int64_t pos) {
  if (f.diskPosition == pos) return true;
  if (f.memory) {
    f.diskPosition = pos;
    f.info.lDiskOffset = static_cast<LONG>(pos);
    return pos >= 0;
  }
  LARGE_INTEGER d;
  d.QuadPart = pos;
  if (!SetFilePointerEx(f.file, d, nullptr, FILE_BEGIN)) {
    f.diskPosition = -1;
    return false;
  }
  f.diskPosition = pos;
  f.info.lDiskOffset = static_cast<LONG>(pos);
  return true;
}

// Reads up to n bytes at pos; the count, or -1 on an error.
int64_t DiskRead(MmioFile& f, int64_t pos, char* dst, int64_t n) {
  if (!DiskSeek(f, pos)) return -1;
  if (f.memory) {
    // A position past the end makes the difference negative, and the outer max turns that into
    // zero bytes read, the same as at the end of the file.
    const int64_t got = std::max<int64_t>(0, std::min<int64_t>(n, static_cast<int64_t>(f.data.size()) - pos));
    if (got > 0) std::memcpy(dst, f.data.data() + pos, static_cast<size_t>(got));
    f.diskPosition = pos + got;
    f.info.lDiskOffset = static_cast<LONG>(f.diskPosition);
    return got;
  }
  DWORD got = 0;
  if (!ReadFile(f.file, dst, static_cast<DWORD>(n), &got, nullptr)) {
    f.diskPosition = -1;
    return -1;
  }
  f.diskPosition = pos + got;
  f.info.lDiskOffset = static_cast<LONG>(f.diskPosition);
  return got;
}

// Writes n bytes at pos; the count written (short on a full disk), or -1
// when nothing could be written.
int64_t DiskWrite(MmioFile& f, int64_t pos, const char* src, int64_t n) {
  if (!DiskSeek(f, pos)) return -1;
  if (f.memory) {
    const size_t at = static_cast<size_t>(pos), count = static_cast<size_t>(n);
    try {
      // Appended bytes are copied in once; a gap left by a seek past the
      // end reads as zeros.
      if (at >= f.data.size()) {
        f.data.resize(at);
        f.data.insert(f.data.end(), src, src + count);
      } else {
        // Overwrites what lies inside the vector and appends the rest: with 10 bytes stored,
        // writing 6 at position 8 replaces 2 and adds 4.
        const size_t inside = std::min(count, f.data.size() - at);
        std::memcpy(f.data.data() + at, src, inside);
        f.data.insert(f.data.end(), src + inside, src + count);
      }
    } catch (const std::bad_alloc&) {
      return -1;
    }
    f.diskPosition = pos + n;
    f.info.lDiskOffset = static_cast<LONG>(f.diskPosition);
    return n;
  }
  DWORD put = 0;
  BOOL ok = WriteFile(f.file, src, static_cast<DWORD>(n), &put, nullptr);
  f.diskPosition = pos + put;
  f.info.lDiskOffset = static_cast<LONG>(f.diskPosition);
  // A failure after some bytes were written is reported as a short count, so callers have to
  // compare the result with n and not only test for -1.
  if (!ok && put == 0) return -1;
  return put;
}

// Writes the buffer's changes to the disk.
bool FlushBuffer(MmioFile& f) {
  if (!Buffered(f) || !(f.info.dwFlags & MMIO_DIRTY)) return true;
  int64_t n = ValidEnd(f) - f.info.pchBuffer;
  // Writes from the start of the buffer, not just the changed part. On a short write the dirty
  // flag stays set, and the next flush repeats the whole range.
  if (n > 0 && DiskWrite(f, f.info.lBufOffset, f.info.pchBuffer, n) != n) return false;
  f.info.dwFlags &= ~static_cast<DWORD>(MMIO_DIRTY);
  // Once the dirty flag is gone ValidEnd looks at pchEndRead alone, so bytes known only through
  // pchNext must be recorded here. pchNext is left alone and the file position does not change.
  f.info.pchEndRead = f.info.pchBuffer + n;
  return true;
}

// Empties the buffer and puts its start at pos (the buffer must be clean).
void ResetBuffer(MmioFile& f, int64_t pos) {
  f.info.lBufOffset = static_cast<LONG>(pos);
  f.info.pchNext = f.info.pchEndRead = f.info.pchBuffer;
  f.info.pchEndWrite = f.info.pchBuffer + f.info.cchBuffer;
}

int64_t LogicalSize(MmioFile& f) {
  LARGE_INTEGER size;
  int64_t disk = f.memory ? static_cast<int64_t>(f.data.size()) : GetFileSizeEx(f.file, &size) ? size.QuadPart : 0;
  // Unflushed bytes can reach past the end on disk: with 100 bytes on disk and a dirty buffer of
  // 10 valid bytes starting at 96, the size is 106. If the size query fails, the disk part counts
  // as 0.
  if (Buffered(f) && (f.info.dwFlags & MMIO_DIRTY))
    disk = std::max<int64_t>(disk, static_cast<int64_t>(f.info.lBufOffset) + (ValidEnd(f) - f.info.pchBuffer));
  return disk;
}

bool SeekTo(MmioFile& f, int64_t pos) {
  if (pos < 0 || pos > kMaxPosition) return false;
  if (!Buffered(f)) {
    if (!DiskSeek(f, pos)) return false;
    f.info.lDiskOffset = static_cast<LONG>(pos);
    return true;
  }
  int64_t start = f.info.lBufOffset;
  if (pos >= start && pos <= start + (ValidEnd(f) - f.info.pchBuffer)) {
    f.info.pchNext = f.info.pchBuffer + (pos - start);
    return true;
  }
  // ResetBuffer discards the contents, so changes have to be written first; if that fails, buffer
  // and position stay as they were.
  if (!FlushBuffer(f)) return false;
  ResetBuffer(f, pos);
  return true;
}

LONG Read(MmioFile& f, char* dst, LONG count) {
  if (count <= 0) return count == 0 ? 0 : -1;
  int64_t pos = Tell(f);
  // A read that would cross the limit is shortened, whereas Write refuses such a request as a
  // whole.
  if (pos + count > kMaxPosition) count = static_cast<LONG>(kMaxPosition - pos);
  if (!Buffered(f)) {
    int64_t n = DiskRead(f, pos, dst, count);
    return static_cast<LONG>(n);
  }
  LONG done = 0;
  while (done < count) {
    int64_t avail = ValidEnd(f) - f.info.pchNext;
    if (avail > 0) {
      int64_t n = std::min<int64_t>(avail, count - done);
      std::memcpy(dst + done, f.info.pchNext, static_cast<size_t>(n));
      f.info.pchNext += n;
      done += static_cast<LONG>(n);
      continue;
    }
    // Taken before the reset, which moves pchNext back to the start of the buffer and would lose
    // the position.
    int64_t at = Tell(f);
    if (!FlushBuffer(f)) return done ? done : -1;
    ResetBuffer(f, at);
    // With an 8-byte buffer holding 2 unread bytes, a read of 10 copies those 2, then finds 8 left
    // and fetches them directly, avoiding a second copy.
    if (count - done >= f.info.cchBuffer) {
      // A large read goes straight to the caller.
      int64_t n = DiskRead(f, at, dst + done, count - done);
      // Bytes already delivered win over the error; -1 is returned only when nothing was read.
      if (n < 0) return done ? done : -1;
      done += static_cast<LONG>(n);
      ResetBuffer(f, at + n);
      break;
    }
    int64_t n = DiskRead(f, at, f.info.pchBuffer, f.info.cchBuffer);
    if (n < 0) return done ? done : -1;
    if (n == 0) break;
    f.info.pchEndRead = f.info.pchBuffer + n;
  }
  return done;
}

LONG Write(MmioFile& f, const char* src, LONG count) {
  if (count <= 0) return count == 0 ? 0 : -1;
  int64_t pos = Tell(f);
  if (pos + count > kMaxPosition) return -1;
  if (!Buffered(f)) return static_cast<LONG>(DiskWrite(f, pos, src, count));
  LONG done = 0;
  while (done < count) {
    LONG left = count - done;
    // Direct writing needs an empty buffer, otherwise earlier bytes still waiting there would be
    // bypassed. With an 8-byte buffer holding 6, a write of 12 adds 2, flushes the 8 and sends the
    // last 10 straight to disk.
    bool empty = f.info.pchNext == f.info.pchBuffer && ValidEnd(f) == f.info.pchBuffer;
    if (empty && left >= f.info.cchBuffer) {
      // A large write goes straight to the disk.
      int64_t at = Tell(f);
      int64_t n = DiskWrite(f, at, src + done, left);
      if (n < 0) return done ? done : -1;
      done += static_cast<LONG>(n);
      ResetBuffer(f, at + n);
      if (n < left) return done;
      continue;
    }
    int64_t space = f.info.pchEndWrite - f.info.pchNext;
    if (space <= 0) {
      int64_t at = Tell(f);
      if (!FlushBuffer(f)) return done ? done : -1;
      ResetBuffer(f, at);
      continue;
    }
    int64_t n = std::min<int64_t>(space, left);
    std::memcpy(f.info.pchNext, src + done, static_cast<size_t>(n));
    f.info.pchNext += n;
    // Raised only when the cursor passes it: overwriting in the middle of bytes read earlier keeps
    // those behind the cursor valid.
    if (f.info.pchNext > f.info.pchEndRead) f.info.pchEndRead = f.info.pchNext;
    f.info.dwFlags |= MMIO_DIRTY;
    done += static_cast<LONG>(n);
  }
  return done;
}

bool ReadExact(MmioFile& f, int64_t pos, void* dst, LONG n) {
  return SeekTo(f, pos) && Read(f, static_cast<char*>(dst), n) == n;
}

bool WriteExact(MmioFile& f, int64_t pos, const void* src, LONG n) {
  return SeekTo(f, pos) && Write(f, static_cast<const char*>(src), n) == n;
}

DWORD LittleEndian(const BYTE* b) {
  // Puts the first byte lowest whatever the machine's byte order, so bytes 10 01 00 00 (hex) give
  // 272. Chunk ids are read the same way, which matches the order in which mmioFOURCC packs its
  // letters.
  return static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
         (static_cast<DWORD>(b[3]) << 24);
}

void PutLittleEndian(BYTE* b, DWORD v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace
}  // namespace host

HMMIO mmioOpen(LPSTR fileName, LPMMIOINFO info, DWORD flags) {
  auto fail = [info](UINT error) -> HMMIO {
    if (info) info->wErrorRet = error;
    return nullptr;
  };
  // A memory file that grows as it is written: no name, no buffer of the
  // caller's, a growth step in adwInfo[0]; it starts empty.
  if (info && !info->pIOProc && info->fccIOProc == FOURCC_MEM && !fileName && !info->pchBuffer &&
      info->cchBuffer == 0 && info->adwInfo[0] > 0 && (flags & 3) == MMIO_READWRITE) {
    // No buffer is set, so Buffered is false and reads and writes go directly to `data`. The
    // growth step in adwInfo[0] is only kept for mmioGetInfo; the vector decides by itself how to
    // grow.
    auto f = std::make_shared<host::MmioFile>();
    f->memory = true;
    f->info.dwFlags = flags & ~static_cast<DWORD>(MMIO_DIRTY);
    f->info.fccIOProc = FOURCC_MEM;
    f->info.adwInfo[0] = info->adwInfo[0];
    host::ResetBuffer(*f, 0);
    uintptr_t handle = host::Files().Add(f);
    if (!handle) return fail(MMIOERR_OUTOFMEMORY);
    f->info.hmmio = reinterpret_cast<HMMIO>(handle);
    info->wErrorRet = 0;
    info->hmmio = f->info.hmmio;
    return f->info.hmmio;
  }
  // Custom I/O procedures are refused, and so are memory files that did not meet the conditions
  // above, such as one over a buffer of the caller's.
  if (info && (info->pIOProc || (info->fccIOProc && info->fccIOProc != mmioFOURCC('D', 'O', 'S', ' '))))
    return fail(MMIOERR_CANNOTOPEN);
  if (!fileName || !*fileName) return fail(info && info->pchBuffer ? MMIOERR_CANNOTOPEN : MMIOERR_FILENOTFOUND);
  if (info) info->wErrorRet = 0;
  if (flags & MMIO_EXIST) {
    DWORD a = GetFileAttributes(fileName);
    if (a == INVALID_FILE_ATTRIBUTES) return fail(host::OpenError(GetLastError()));
    if (a & FILE_ATTRIBUTE_DIRECTORY) return fail(MMIOERR_FILENOTFOUND);
    // Only a non-null answer, not a handle: nothing was opened and there is nothing to close.
    // MMIO_DELETE answers the same way, and MMIO_EXIST wins when both flags are given.
    return reinterpret_cast<HMMIO>(static_cast<uintptr_t>(1));
  }
  if (flags & MMIO_DELETE) {
    if (!DeleteFile(fileName)) return fail(host::OpenError(GetLastError()));
    return reinterpret_cast<HMMIO>(static_cast<uintptr_t>(1));
  }
  DWORD mode = flags & 3;
  if (mode == 3) return fail(MMIOERR_CANNOTOPEN);
  DWORD access = mode == MMIO_READ ? GENERIC_READ : mode == MMIO_WRITE ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
  DWORD share;
  // The flags name what others are denied, while CreateFile wants what they are allowed, so
  // denying write leaves FILE_SHARE_READ.
  switch (flags & 0x70) {
    case MMIO_EXCLUSIVE:
      share = 0;
      break;
    case MMIO_DENYWRITE:
      share = FILE_SHARE_READ;
      break;
    case MMIO_DENYREAD:
      share = FILE_SHARE_WRITE;
      break;
    default:  // compatibility mode and MMIO_DENYNONE
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
  }
  auto f = std::make_shared<host::MmioFile>();
  LONG size = 0;
  char* buffer = nullptr;
  if (info && info->pchBuffer && info->cchBuffer > 0) {
    // The buffer is borrowed and must outlive the handle, since even the flush in mmioClose reads
    // from it.
    buffer = info->pchBuffer;
    size = info->cchBuffer;
  } else if (flags & MMIO_ALLOCBUF) {
    size = info && info->cchBuffer > 0 ? info->cchBuffer : MMIO_DEFAULTBUFFER;
    // Allocated before CreateFile, so running out of memory cannot leave an existing file
    // truncated by CREATE_ALWAYS.
    f->own.reset(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!f->own) return fail(MMIOERR_OUTOFMEMORY);
    buffer = f->own.get();
  }
  HANDLE h = CreateFile(fileName, access, share, nullptr, (flags & MMIO_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(host::OpenError(GetLastError()));
  f->file = h;
  // The access bits are kept because mmioWrite and mmioCreateChunk check them later. The dirty bit
  // is removed, as a fresh buffer has nothing to write.
  f->info.dwFlags = flags & ~static_cast<DWORD>(MMIO_DIRTY);
  f->info.fccIOProc = mmioFOURCC('D', 'O', 'S', ' ');
  // As the file system's I/O procedure keeps it: the file's handle (handles
  // are small numbers, so it fits the 32-bit word).
  f->info.adwInfo[0] = static_cast<DWORD>(reinterpret_cast<uintptr_t>(h));
  f->info.cchBuffer = size;
  f->info.pchBuffer = buffer;
  host::ResetBuffer(*f, 0);
  uintptr_t handle = host::Files().Add(f);
  if (!handle) {
    // MmioFile has no destructor that closes its file, so the system handle must be released here
    // by hand.
    CloseHandle(h);
    return fail(MMIOERR_TOOMANYOPENFILES);
  }
  f->info.hmmio = reinterpret_cast<HMMIO>(handle);
  if (info) info->hmmio = f->info.hmmio;
  return f->info.hmmio;
}

MMRESULT mmioClose(HMMIO file, UINT) {
  // Before the handle leaves the table: no thread takes it from its last
  // lookup afterwards.
  host::gCloses.fetch_add(1, std::memory_order_acq_rel);
  std::shared_ptr<host::MmioFile> f = host::Files().Remove(reinterpret_cast<uintptr_t>(file));
  // This thread lets go of the file with the close (other threads at their next look-up).
  if (host::tLast.handle == file) host::tLast = host::LastFile{};
  if (!f) return MMSYSERR_INVALHANDLE;
  // Declared after `f`, so the mutex is unlocked before the last reference can destroy it.
  std::lock_guard<std::mutex> lock(f->mutex);
  bool flushed = host::FlushBuffer(*f);
  bool closed = f->memory || CloseHandle(f->file);
  // A call on another thread that already holds the file and waits for the mutex then finds no
  // handle, instead of a number that a newly opened file may have taken.
  f->file = INVALID_HANDLE_VALUE;
  if (!flushed) return MMIOERR_CANNOTWRITE;
  return closed ? MMSYSERR_NOERROR : MMIOERR_CANNOTCLOSE;
}

LONG mmioRead(HMMIO file, HPSTR buffer, LONG count) {
  auto f = host::Get(file);
  if (!f || (!buffer && count)) return -1;
  std::lock_guard<std::mutex> lock(f->mutex);
  return host::Read(*f, buffer, count);
}

LONG mmioWrite(HMMIO file, const char* buffer, LONG count) {
  auto f = host::Get(file);
  if (!f || (!buffer && count)) return -1;
  std::lock_guard<std::mutex> lock(f->mutex);
  // Checked up front because a buffered write would otherwise appear to succeed and fail only at
  // the flush.
  if ((f->info.dwFlags & 3) == MMIO_READ) return -1;
  return host::Write(*f, buffer, count);
}

LONG mmioSeek(HMMIO file, LONG offset, int origin) {
  auto f = host::Get(file);
  if (!f) return -1;
  std::lock_guard<std::mutex> lock(f->mutex);
  int64_t base;
  if (origin == SEEK_SET)
    base = 0;
  else if (origin == SEEK_CUR)
    base = host::Tell(*f);
  else if (origin == SEEK_END)
    base = host::LogicalSize(*f);
  else
    return -1;
  // The offset is added for SEEK_END too: -10 on a file of 100 bytes goes to 90. The sum is 64
  // bits wide, so it cannot wrap before SeekTo checks the range.
  int64_t target = base + offset;
  if (!host::SeekTo(*f, target)) return -1;
  return static_cast<LONG>(target);
}

MMRESULT mmioFlush(HMMIO file, UINT flags) {
  auto f = host::Get(file);
  if (!f) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(f->mutex);
  if (!host::FlushBuffer(*f)) return MMIOERR_CANNOTWRITE;
  // The position is read before the reset and survives it; the next read fetches its bytes from
  // the file again.
  if ((flags & MMIO_EMPTYBUF) && host::Buffered(*f)) host::ResetBuffer(*f, host::Tell(*f));
  return MMSYSERR_NOERROR;
}

MMRESULT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags) {
  auto f = host::Get(file);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!chunk) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(f->mutex);
  // The search stays inside the parent's data and inside the file.
  int64_t end = host::LogicalSize(*f);
  if (parent) end = std::min<int64_t>(end, static_cast<int64_t>(parent->dwDataOffset) + parent->cksize);
  // Without a find flag the chunk at the current position is taken, whatever its id. A search also
  // begins at the current position, not at the start of the parent.
  bool search = flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);
  FOURCC wantId = (flags & MMIO_FINDRIFF) ? FOURCC_RIFF : (flags & MMIO_FINDLIST) ? FOURCC_LIST : chunk->ckid;
  bool wantType = flags & (MMIO_FINDRIFF | MMIO_FINDLIST);
  int64_t start = host::Tell(*f);
  int64_t pos = start;
  while (pos + 8 <= end) {
    BYTE header[8];
    if (!host::ReadExact(*f, pos, header, 8)) break;
    FOURCC id = host::LittleEndian(header);
    DWORD size = host::LittleEndian(header + 4);
    int64_t data = pos + 8;
    bool container = id == FOURCC_RIFF || id == FOURCC_LIST;
    FOURCC type = 0;
    if (container) {
      BYTE t[4];
      if (data + 4 > end || !host::ReadExact(*f, data, t, 4)) break;
      type = host::LittleEndian(t);
    }
    if (!search || (id == wantId && (!wantType || type == chunk->fccType))) {
      if (data > host::kMaxPosition) break;
      // Until a match the caller's ckid and fccType serve as the search key, so they are
      // overwritten only here. Clearing dwFlags below tells mmioAscend that the chunk was read and
      // its size needs no writing.
      chunk->ckid = id;
      chunk->cksize = size;
      if (container) chunk->fccType = type;
      chunk->dwDataOffset = static_cast<DWORD>(data);
      chunk->dwFlags = 0;
      // A container is entered behind its type, so the next descend meets its first subchunk,
      // although dwDataOffset points at the type: a RIFF chunk at 0 has data at 8 and leaves the
      // position at 12.
      if (!host::SeekTo(*f, data + (container ? 4 : 0))) return MMIOERR_CANNOTSEEK;
      return MMSYSERR_NOERROR;
    }
    // Chunks start at even distances, so an odd size is followed by one pad byte: size 5 with data
    // at 20 leads to 26. Containers that do not match are skipped whole, without looking inside.
    pos = data + size + (size & 1);
  }
  host::SeekTo(*f, start);
  return MMIOERR_CHUNKNOTFOUND;
}

MMRESULT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT) {
  auto f = host::Get(file);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!chunk) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(f->mutex);
  int64_t data = chunk->dwDataOffset;
  int64_t next;
  if (chunk->dwFlags & MMIO_DIRTY) {
    int64_t pos = host::Tell(*f);
    if (pos < data || data < 4) return MMIOERR_CANNOTSEEK;
    // The length is the distance from the data start to the current position, so the caller must
    // stand at the end of what was written. A chunk created at 12 has its data at 20; after 5
    // bytes the size 5 goes to offset 16, a pad byte to 25, and the position ends at 26.
    DWORD size = static_cast<DWORD>(pos - data);
    if (size != chunk->cksize) {
      BYTE b[4];
      host::PutLittleEndian(b, size);
      if (!host::WriteExact(*f, data - 4, b, 4)) return MMIOERR_CANNOTWRITE;
      chunk->cksize = size;
    }
    if (size & 1) {
      const BYTE pad = 0;
      if (!host::WriteExact(*f, data + size, &pad, 1)) return MMIOERR_CANNOTWRITE;
    }
    chunk->dwFlags &= ~static_cast<DWORD>(MMIO_DIRTY);
    next = data + size + (size & 1);
  } else {
    // A size read from a file is not followed past the end of the file.
    next = std::min<int64_t>(data + chunk->cksize + (chunk->cksize & 1), host::LogicalSize(*f));
  }
  if (!host::SeekTo(*f, next)) return MMIOERR_CANNOTSEEK;
  return MMSYSERR_NOERROR;
}

MMRESULT mmioCreateChunk(HMMIO file, LPMMCKINFO chunk, UINT flags) {
  auto f = host::Get(file);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!chunk) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(f->mutex);
  if ((f->info.dwFlags & 3) == MMIO_READ) return MMIOERR_CANNOTWRITE;
  bool container = flags & (MMIO_CREATERIFF | MMIO_CREATELIST);
  if (flags & MMIO_CREATERIFF) chunk->ckid = FOURCC_RIFF;
  if (flags & MMIO_CREATELIST) chunk->ckid = FOURCC_LIST;
  int64_t pos = host::Tell(*f);
  BYTE header[12];
  host::PutLittleEndian(header, chunk->ckid);
  // The caller's cksize is only an estimate at this point; mmioAscend rewrites it if the real
  // length differs.
  host::PutLittleEndian(header + 4, chunk->cksize);
  host::PutLittleEndian(header + 8, chunk->fccType);
  LONG n = container ? 12 : 8;
  if (pos + n > host::kMaxPosition) return MMIOERR_CANNOTEXPAND;
  if (!host::WriteExact(*f, pos, header, n)) return MMIOERR_CANNOTWRITE;
  // Also 8 for containers, whose type field therefore counts as data: a RIFF chunk closed at once
  // has size 4, not 0.
  chunk->dwDataOffset = static_cast<DWORD>(pos + 8);
  chunk->dwFlags = MMIO_DIRTY;
  return MMSYSERR_NOERROR;
}

MMRESULT mmioRename(LPCSTR fileName, LPCSTR newFileName, LPCMMIOINFO info, DWORD) {
  if (info && (info->pIOProc || (info->fccIOProc && info->fccIOProc != mmioFOURCC('D', 'O', 'S', ' '))))
    return MMIOERR_CANNOTOPEN;
  if (!fileName || !newFileName) return MMSYSERR_INVALPARAM;
  if (MoveFile(fileName, newFileName)) return MMSYSERR_NOERROR;
  DWORD e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return MMIOERR_CANNOTWRITE;
  UINT r = host::OpenError(e);
  // The open-style default does not fit a rename, so an unlisted error is reported as a failed
  // write.
  return r == MMIOERR_CANNOTOPEN ? MMIOERR_CANNOTWRITE : r;
}

FOURCC mmioStringToFOURCC(LPCSTR text, UINT flags) {
  // Short texts are padded with spaces, so "fmt" yields the id 'fmt '. A null text gives four
  // spaces, and characters after the fourth are ignored.
  char c[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; text && i < 4 && text[i]; ++i) c[i] = (flags & MMIO_TOUPPER) ? host::UpperChar(text[i]) : text[i];
  return mmioFOURCC(c[0], c[1], c[2], c[3]);
}

// The copy contains pointers into the live buffer, and the lock ends with the call. Changes the
// caller makes to the pointers take effect only through mmioSetInfo or mmioAdvance.
MMRESULT mmioGetInfo(HMMIO file, LPMMIOINFO info, UINT) {
  auto f = host::Get(file);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!info) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(f->mutex);
  *info = f->info;
  return MMSYSERR_NOERROR;
}

namespace {
// Takes the caller's buffer pointers back, after checking that they lie in
// the file's buffer.
MMRESULT TakeInfo(host::MmioFile& f, const MMIOINFO& info) {
  if (!host::Buffered(f)) return MMSYSERR_NOERROR;
  char* begin = f.info.pchBuffer;
  char* end = f.info.pchBuffer + f.info.cchBuffer;
  if (info.pchBuffer != begin || info.pchNext < begin || info.pchNext > end || info.pchEndRead < begin ||
      info.pchEndRead > end)
    return MMSYSERR_INVALPARAM;
  f.info.pchNext = info.pchNext;
  f.info.pchEndRead = info.pchEndRead;
  // The flag can be added but not cleared by the caller; otherwise a record without it would drop
  // changes that still wait in the buffer.
  if (info.dwFlags & MMIO_DIRTY) f.info.dwFlags |= MMIO_DIRTY;
  return MMSYSERR_NOERROR;
}
}  // namespace

MMRESULT mmioSetInfo(HMMIO file, LPCMMIOINFO info, UINT) {
  auto f = host::Get(file);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!info) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(f->mutex);
  return TakeInfo(*f, *info);
}

MMRESULT mmioAdvance(HMMIO file, LPMMIOINFO info, UINT flags) {
  auto f = host::Get(file);
  if (!f) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(f->mutex);
  if (!host::Buffered(*f)) return MMIOERR_UNBUFFERED;
  if (info)
    if (MMRESULT r = TakeInfo(*f, *info)) return r;
  // The caller's pointers have been taken back by now, so the refilled buffer starts exactly where
  // the caller stopped, even if unread bytes were left.
  int64_t pos = host::Tell(*f);
  if (!host::FlushBuffer(*f)) return MMIOERR_CANNOTWRITE;
  host::ResetBuffer(*f, pos);
  if (flags == MMIO_READ) {
    int64_t n = host::DiskRead(*f, pos, f->info.pchBuffer, f->info.cchBuffer);
    if (n < 0) return MMIOERR_CANNOTREAD;
    // At the end of the file n is 0 and the call still succeeds; the caller recognises the end by
    // pchNext being equal to pchEndRead.
    f->info.pchEndRead = f->info.pchBuffer + n;
  }
  if (info) *info = f->info;
  return MMSYSERR_NOERROR;
}
