/*
 * Runs queued disk transfers on one thread and deferred callbacks on another, and does
 * sector-aligned file I/O through one staging block. Producers link requests with QueueRequest,
 * then FlushRequests hands the batch over as one ring entry; jobs take the same two steps. The
 * disk thread moves batches to its private pending list and serves the urgent slot filled by
 * TransferSync ahead of them. StartDiskThreads belongs first, because the staging block it
 * allocates also selects whole-sector or plain I/O. A writer's SectorCache keeps the unfinished
 * last sector between writes until CloseFileForStreaming flushes it.
 */
#include "kestrom/audio/DiskThreads.h"

#include <algorithm>
#include <cstring>

#include "host/kernel/Files.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"

namespace {

constexpr DWORD kThreadStack = 20480;
constexpr DWORD kStartStopLimitMs = 5000;

// A single-producer, single-consumer ring of request or job chains.
template <typename T>
struct ChainRing {
  // One slot stays unused so that equal indices can only mean empty; the ring therefore holds
  // kRingSlots - 1 chains.
  T* slots[kRingSlots] = {};
  std::atomic<int32_t> read{0};
  std::atomic<int32_t> write{0};
  bool Push(T* chain) {
    const int32_t w = write.load(std::memory_order_relaxed);
    const int32_t next = (w + 1) % kRingSlots;
    if (next == read.load(std::memory_order_acquire)) return false;
    slots[w] = chain;
    // The release store publishes the slot and everything written into the chain before it; the
    // acquire load in Pop pairs with it.
    write.store(next, std::memory_order_release);
    return true;
  }
  T* Pop() {
    const int32_t r = read.load(std::memory_order_relaxed);
    if (r == write.load(std::memory_order_acquire)) return nullptr;
    T* chain = slots[r];
    read.store((r + 1) % kRingSlots, std::memory_order_release);
    return chain;
  }
  bool Empty() const { return read.load() == write.load(); }
  // Free slots, with the unused one left out. With 8 slots, read 2 and write 5 this gives (2 - 5 -
  // 1 + 16) % 8 = 4, beside the 3 in use. Adding twice the size keeps the dividend positive after
  // the indices wrap.
  int32_t Room() const { return (read.load() - write.load() - 1 + 2 * kRingSlots) % kRingSlots; }
};

DiskThreadRecord gDisk;
DiskThreadRecord gJobs;
// Wake-up counters of the two threads: a producer bumps one and notifies,
// which takes no lock (the real-time pass hands its jobs over this way).
std::atomic<uint32_t> gDiskWake{0};
std::atomic<uint32_t> gJobWake{0};

// Call it after the work or the stop state has been stored. The threads read the counter before
// their last look for work, so a bump in between makes their wait return at once.
void Wake(std::atomic<uint32_t>& word) {
  word.fetch_add(1, std::memory_order_release);
  word.notify_one();
}
// Scratch block for sector transfers and, by being non-null, the switch for unbuffered mode. It
// has no lock, so two transfers must not run at the same time.
uint8_t* gStaging = nullptr;
HANDLE gSyncIO = nullptr;
// Grows to the largest sector size reported so far and never shrinks while running. Reads align to
// it, which also suits volumes with smaller power-of-two sectors.
std::atomic<int32_t> gLargestSector{512};

ChainRing<DiskRequest> gRequestRing;
ChainRing<DeferredJob> gJobRing;
// The producers' pending batches.
DiskRequest* gBatchHead = nullptr;
DiskRequest* gBatchTail = nullptr;
DeferredJob* gJobBatchHead = nullptr;
DeferredJob* gJobBatchTail = nullptr;
// Requests handed to the disk thread and not yet completed.
std::atomic<int32_t> gOutstanding{0};
std::atomic<int32_t> gJobsOutstanding{0};
// The urgent slot and the request it carries.
DiskRequest gUrgent{};
std::atomic<DiskRequest*> gUrgentSlot{nullptr};

bool Unbuffered() { return gStaging != nullptr; }

// The disk thread's pending list (only it touches it).
DiskRequest* gPendingHead = nullptr;
DiskRequest* gPendingTail = nullptr;

// Splices a whole chain on at the end, so requests keep the order in which they were queued. The
// walk to the last link is needed because a ring entry may carry many requests.
void AppendPending(DiskRequest* chain) {
  if (!chain) return;
  if (gPendingTail) gPendingTail->link = chain;
  else gPendingHead = chain;
  DiskRequest* last = chain;
  while (last->link) last = last->link;
  gPendingTail = last;
}

DiskRequest* PopPending() {
  DiskRequest* r = gPendingHead;
  if (!r) return nullptr;
  gPendingHead = r->link;
  if (!gPendingHead) gPendingTail = nullptr;
  r->link = nullptr;
  return r;
}

// The offset travels in the OVERLAPPED structure, split into two 32-bit halves, so no separate
// seek is needed.
int32_t ReadAt(HANDLE file, int64_t offset, void* buffer, int32_t count, int32_t* got) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD n = 0;
  const BOOL ok = ReadFile(file, buffer, static_cast<DWORD>(count), &n, &at);
  *got = static_cast<int32_t>(n);
  if (ok) return 0;
  const DWORD e = GetLastError();
  // Reaching the end of the file is not an error here; callers see it as a count smaller than they
  // asked for.
  return e == ERROR_HANDLE_EOF ? 0 : static_cast<int32_t>(e);
}

int32_t WriteAt(HANDLE file, int64_t offset, const void* buffer, int32_t count, int32_t* put) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD n = 0;
  const BOOL ok = WriteFile(file, buffer, static_cast<DWORD>(count), &n, &at);
  *put = static_cast<int32_t>(n);
  return ok ? 0 : static_cast<int32_t>(GetLastError());
}

// Reads the whole sector at `offset` into `into` (cleared first, so a sector
// past the end reads as zeros).
void ReadSector(HANDLE file, int64_t offset, uint8_t* into, int32_t sector) {
  std::memset(into, 0, static_cast<size_t>(sector));
  int32_t got = 0;
  if (into == gStaging) {
    ReadAt(file, offset, into, sector, &got);
  } else {
    // Through the staging block, whose alignment direct transfers need.
    ReadAt(file, offset, gStaging, sector, &got);
    std::memcpy(into, gStaging, static_cast<size_t>(std::max(got, 0)));
  }
}

// Carries out one request on the calling thread, normally the disk thread. The byte count is
// stored before the status, because waiters poll the status and then read the count.
void Perform(DiskRequest* r) {
  int32_t done = 0;
  int32_t status;
  if (!r->file) {
    status = kErrNoFile;
  } else if (r->operation == kDiskWrite) {
    status = UnbufferedWrite(r->file, r->offset, r->count, r->data, r->cache, &done);
  } else {
    status = UnbufferedRead(r->file, r->offset, r->count, r->data, &done);
    // The read functions report the end of the file as status 0 with fewer bytes; here that
    // becomes a distinct error.
    if (status == 0 && done < r->count) status = kErrShortRead;
  }
  r->done = done;
  if (status == kErrShortRead) {
    // Pending reads of the same file that lie inside what was delivered are
    // satisfied from it.
    DiskRequest* previous = nullptr;
    for (DiskRequest* p = gPendingHead; p;) {
      DiskRequest* next = p->link;
      // The pending read must lie wholly inside the delivered bytes. If 1000 bytes arrived from
      // offset 4000, a read of 200 at 4500 is copied from position 500, while one of 600 at 4500
      // stays queued.
      if (p->operation == kDiskRead && p->file == r->file && p->offset >= r->offset &&
          p->offset + p->count <= r->offset + done) {
        std::memcpy(p->data, static_cast<uint8_t*>(r->data) + (p->offset - r->offset), static_cast<size_t>(p->count));
        if (previous) previous->link = next;
        else gPendingHead = next;
        if (gPendingTail == p) gPendingTail = previous;
        // The request is fully unlinked before its completion runs, so the completion may append
        // to the pending list through SubmitFromDiskThread.
        p->link = nullptr;
        p->done = p->count;
        p->status.store(0);
        if (p->completion) p->completion(p);
        // This request never reaches PopPending, so the count that the thread loop would have
        // lowered is lowered here.
        gOutstanding.fetch_sub(1);
      } else {
        previous = p;
      }
      p = next;
    }
  }
  r->status.store(status);
  if (r->completion) r->completion(r);
}

DWORD WINAPI DiskThreadMain(LPVOID) {
  gDisk.state.store(1);
  for (;;) {
    while (DiskRequest* chain = gRequestRing.Pop()) AppendPending(chain);
    // One pending request is served per pass, so an urgent transfer waits for at most the request
    // in progress. Urgent transfers are not part of gOutstanding.
    if (DiskRequest* urgent = gUrgentSlot.exchange(nullptr)) {
      Perform(urgent);
      SetEvent(gSyncIO);
      continue;
    }
    if (DiskRequest* r = PopPending()) {
      Perform(r);
      gOutstanding.fetch_sub(1);
      continue;
    }
    // Reached only with nothing pending, so a stop request lets the queued work finish first.
    if (gDisk.state.load() == -1) break;
    // The counter is read before the conditions are checked again. If a producer pushes after the
    // check, the counter no longer equals `seen` and the wait does not block.
    const uint32_t seen = gDiskWake.load(std::memory_order_acquire);
    if (gRequestRing.Empty() && !gUrgentSlot.load() && gDisk.state.load() != -1) gDiskWake.wait(seen);
  }
  gDisk.state.store(0);
  return 0;
}

DeferredJob* gJobPendingHead = nullptr;
DeferredJob* gJobPendingTail = nullptr;

DWORD WINAPI JobThreadMain(LPVOID) {
  gJobs.state.store(1);
  for (;;) {
    while (DeferredJob* chain = gJobRing.Pop()) {
      if (gJobPendingTail) gJobPendingTail->link = chain;
      else gJobPendingHead = chain;
      DeferredJob* last = chain;
      while (last->link) last = last->link;
      gJobPendingTail = last;
    }
    if (DeferredJob* job = gJobPendingHead) {
      gJobPendingHead = job->link;
      if (!gJobPendingHead) gJobPendingTail = nullptr;
      // Unlinked before the call, so the thread does not touch the job again and the function may
      // queue the same job anew.
      job->link = nullptr;
      job->function(job->user);
      gJobsOutstanding.fetch_sub(1);
      continue;
    }
    if (gJobs.state.load() == -1) break;
    const uint32_t seen = gJobWake.load(std::memory_order_acquire);
    if (gJobRing.Empty() && gJobs.state.load() != -1) gJobWake.wait(seen);
  }
  gJobs.state.store(0);
  return 0;
}

// Returns true once the thread itself has set its state to 1, waiting up to kStartStopLimitMs for
// that. A record already running is left as it is.
bool StartThread(DiskThreadRecord& record, int priority, LPTHREAD_START_ROUTINE main) {
  if (record.state.load() == 0) {
    if (!record.thread) {
      record.priority = priority;
      record.thread = CreateThread(nullptr, kThreadStack, main, &record, 0, &record.id);
      if (record.thread) SetThreadPriority(record.thread, priority);
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD start = GetTickCount();
    while (record.thread && record.state.load() != 1 && GetTickCount() - start < kStartStopLimitMs) Sleep(1);
  }
  return record.state.load() == 1;
}

void StopThread(DiskThreadRecord& record, std::atomic<uint32_t>& wake) {
  if (record.state.load() != 0) {
    // -1 asks the thread to leave; the thread answers with 0 when its loop has ended.
    record.state.store(-1);
    Wake(wake);
    const DWORD start = GetTickCount();
    while (record.state.load() != 0 && GetTickCount() - start < kStartStopLimitMs) Sleep(1);
    // State 0 is stored just before the thread function returns, so the handle is waited on as
    // well to see the thread really end.
    if (record.state.load() == 0 && record.thread) WaitForSingleObject(record.thread, kStartStopLimitMs);
  }
  if (record.thread) CloseHandle(record.thread);
  record.thread = nullptr;
  record.id = 0;
  record.priority = 0;
  record.state.store(0);
}

// Asks the volume for its sector size. A folder such as "D:\takes" is cut to "D:\"; other paths
// are passed on as they are. If the query fails, the largest size seen so far is used.
int32_t SectorSizeOf(const FileSpec* spec) {
  char root[264] = {};
  if (spec->folder[0] && spec->folder[1] == ':') {
    root[0] = spec->folder[0];
    root[1] = ':';
    root[2] = '\\';
  } else {
    std::strncpy(root, spec->folder, sizeof root - 1);
  }
  DWORD perCluster = 0, sector = 0, freeClusters = 0, total = 0;
  if (GetDiskFreeSpace(root, &perCluster, &sector, &freeClusters, &total) && sector) {
    int32_t largest = gLargestSector.load();
    // A failed exchange reloads `largest`, so the loop ends as soon as another thread has stored a
    // size at least as big.
    while (static_cast<int32_t>(sector) > largest && !gLargestSector.compare_exchange_weak(largest, sector)) {
    }
    return static_cast<int32_t>(sector);
  }
  return gLargestSector.load();
}

}  // namespace

const DiskThreadRecord& DiskThread() { return gDisk; }
const DiskThreadRecord& JobThread() { return gJobs; }
bool DiskThreadRuns() { return gDisk.state.load() == 1; }
bool JobThreadRuns() { return gJobs.state.load() == 1; }
int32_t LargestSectorSize() { return gLargestSector.load(); }
// A stopped thread counts as idle, so waiters do not hang on requests that nobody will serve.
bool DiskThreadIdle() { return gOutstanding.load() == 0 || !DiskThreadRuns(); }
int32_t OutstandingRequests() { return gOutstanding.load(); }
bool JobRingEmpty() { return gJobsOutstanding.load() == 0 || !JobThreadRuns(); }

void WaitDiskIdle(uint32_t ms) {
  const DWORD start = GetTickCount();
  while (!DiskThreadIdle() && GetTickCount() - start < ms) Sleep(1);
}

void WaitJobsIdle(uint32_t ms) {
  const DWORD start = GetTickCount();
  while (!JobRingEmpty() && GetTickCount() - start < ms) Sleep(1);
}

void StartDiskThreads() {
  // The block and the event must exist before the threads start, since both are used by the disk
  // thread. If the allocation fails, gStaging stays null and files are handled in plain buffered
  // mode.
  if (!gStaging) gStaging = static_cast<uint8_t*>(VirtualAlloc(nullptr, kStagingBytes, MEM_COMMIT, PAGE_READWRITE));
  if (!gSyncIO) gSyncIO = CreateEvent(nullptr, FALSE, FALSE, "SyncIO");
  StartThread(gJobs, THREAD_PRIORITY_ABOVE_NORMAL, JobThreadMain);
  StartThread(gDisk, THREAD_PRIORITY_ABOVE_NORMAL, DiskThreadMain);
}

void StopDiskThreads() {
  // The disk thread goes first, so jobs flushed by its last completions still find a running job
  // thread. The staging block and the event are released only after both stops.
  WaitDiskIdle(kStartStopLimitMs);
  StopThread(gDisk, gDiskWake);
  WaitJobsIdle(kStartStopLimitMs);
  StopThread(gJobs, gJobWake);
  gOutstanding.store(0);
  gJobsOutstanding.store(0);
  gPendingHead = gPendingTail = nullptr;
  gJobPendingHead = gJobPendingTail = nullptr;
  if (gStaging) VirtualFree(gStaging, 0, MEM_RELEASE);
  gStaging = nullptr;
  if (gSyncIO) CloseHandle(gSyncIO);
  gSyncIO = nullptr;
}

// Reads any byte range by fetching the whole sectors around it. A short file gives status 0 with
// `*done` below `count`; the caller has to compare the two.
int32_t UnbufferedRead(HANDLE file, int64_t offset, int32_t count, void* buffer, int32_t* done) {
  *done = 0;
  if (!Unbuffered()) return ReadAt(file, offset, buffer, count, done);
  const int32_t s = gLargestSector.load();
  const int32_t e = static_cast<int32_t>(offset % s);
  int64_t at = offset - e;
  // With 512-byte sectors, 600 bytes at offset 1000 give e = 488, a start at 512 and a total of
  // 1536. The first 488 bytes are skipped and the next 600 copied.
  int64_t total = (static_cast<int64_t>(e) + count + s - 1) / s * s;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int32_t skip = e;
  int32_t status = 0;
  while (total > 0 && *done < count) {
    const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(total, kStagingBytes));
    int32_t got = 0;
    status = ReadAt(file, at, gStaging, chunk, &got);
    // The lower bound of zero covers a read that ended inside the skipped part, where got - skip
    // is negative.
    const int32_t useful = std::max(0, std::min(got - skip, count - *done));
    std::memcpy(out + *done, gStaging + skip, static_cast<size_t>(useful));
    *done += useful;
    if (status != 0 || got < chunk) break;
    skip = 0;
    at += chunk;
    total -= chunk;
  }
  // An error no longer matters once all requested bytes have been delivered.
  return *done < count ? status : 0;
}

// Writes whole sectors at once and keeps the remainder in the cache block, or merges it into the
// sector on disk when there is no block. Remainder bytes in the cache count as done although they
// are not on disk yet.
int32_t UnbufferedWrite(HANDLE file, int64_t offset, int32_t count, const void* buffer, SectorCache* cache,
                        int32_t* done) {
  *done = 0;
  // Remembers the true end of the data, which whole-sector writes hide; CloseFileForStreaming cuts
  // the file by it.
  if (cache) cache->writtenEnd = std::max(cache->writtenEnd, offset + count);
  if (!Unbuffered()) return WriteAt(file, offset, buffer, count, done);
  const int32_t s = cache ? cache->sectorSize : gLargestSector.load();
  uint8_t* block = cache ? cache->block : nullptr;
  const int32_t e = static_cast<int32_t>(offset % s);
  const int64_t aligned = offset - e;
  // A cached tail of another sector is written before the block is reused,
  // so that a write elsewhere never loses it.
  if (block && cache->dirty && cache->length > 0 && cache->offset != aligned) {
    cache->dirty = false;
    int32_t ignored = 0;
    const int32_t status = UnbufferedWrite(file, cache->offset, cache->length, block, nullptr, &ignored);
    if (status != 0) return status;
  }
  // Bytes that fill complete sectors, counted from the aligned start. With 512-byte sectors, 300
  // bytes at 0 give 0 and are only cached. Another 300 at 300 give 512: the 300 cached bytes and
  // 212 new ones are written, and 88 are cached for the sector at 512.
  const int64_t whole = (static_cast<int64_t>(count) + e) / s * s;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  int64_t at = aligned;
  int32_t used = 0;  // data bytes consumed
  auto holds = [&](int64_t sector, int32_t bytes) {
    return cache && block && cache->offset == sector && cache->length >= bytes;
  };
  for (int64_t left = whole; left > 0;) {
    const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(left, kStagingBytes));
    int32_t head = 0;
    // A start inside a sector must put back the bytes before it, from the cache if it has them and
    // otherwise from disk. Only the first chunk can need this.
    if (at == aligned && e) {
      if (holds(aligned, e)) std::memcpy(gStaging, block, static_cast<size_t>(e));
      else ReadSector(file, aligned, gStaging, s);
      head = e;
    }
    std::memcpy(gStaging + head, in + used, static_cast<size_t>(chunk - head));
    // The restored head bytes are part of the transfer but not of the caller's data, so they are
    // taken off the count.
    int32_t put = 0;
    const int32_t status = WriteAt(file, at, gStaging, chunk, &put);
    *done += std::max(0, put - head);
    if (status != 0) return status;
    used += chunk - head;
    at += chunk;
    left -= chunk;
  }
  const int32_t tail = count - used;
  bool cached = false;
  if (tail > 0) {
    // With no whole sector written, the remainder still sits in the first sector behind e bytes;
    // otherwise it opens a new sector at position 0.
    const int32_t start = whole == 0 ? e : 0;
    const int64_t sector = whole == 0 ? aligned : at;
    if (block) {
      // A remainder starting at 0 needs no read: `length` marks the valid bytes, and the flush
      // merges the rest from disk.
      if (start && !holds(sector, start)) ReadSector(file, sector, block, s);
      std::memcpy(block + start, in + used, static_cast<size_t>(tail));
      cache->offset = sector;
      cache->length = start + tail;
      cache->dirty = true;
      cached = true;
      *done += tail;
    } else {
      ReadSector(file, sector, gStaging, s);
      std::memcpy(gStaging + start, in + used, static_cast<size_t>(tail));
      int32_t put = 0;
      const int32_t status = WriteAt(file, sector, gStaging, s, &put);
      if (status != 0) return status;
      *done += tail;
    }
  }
  // Without a remainder the cache is left empty at the next sector, so no stale bytes pass for its
  // contents.
  if (cache && !cached) {
    cache->offset = at;
    cache->length = 0;
    cache->dirty = false;
  }
  return 0;
}

// Opens an existing file; it never creates one. In unbuffered mode the cache is reset and its old
// block freed, so `block` must be null or come from new[].
int32_t OpenFileForStreaming(const FileSpec* spec, HANDLE* handle, bool write, SectorCache* cache) {
  *handle = nullptr;
  if (Unbuffered() && cache) {
    cache->offset = 0;
    cache->length = 0;
    cache->sectorSize = SectorSizeOf(spec);
    cache->writtenEnd = 0;
    cache->dirty = false;
    delete[] cache->block;
    // Only writers get a block. If it can't be allocated, writing still works, with each remainder
    // merged on disk at once.
    cache->block = write ? new (std::nothrow) uint8_t[static_cast<size_t>(cache->sectorSize)]() : nullptr;
  }
  char path[600];
  FSpGetPath(const_cast<FileSpec*>(spec), path);
  DWORD flags;
  if (Unbuffered()) flags = write ? 0x20000080u : 0x28000080u;
  else flags = write ? FILE_ATTRIBUTE_NORMAL : FILE_FLAG_SEQUENTIAL_SCAN;
  HANDLE h = CreateFile(path, write ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ,
                        write ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE), nullptr, OPEN_EXISTING, flags,
                        nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const int32_t error = static_cast<int32_t>(GetLastError());
    if (cache) {
      delete[] cache->block;
      cache->block = nullptr;
    }
    return error ? error : kErrNoFile;
  }
  *handle = h;
  if (write && cache) {
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    cache->lengthAtOpen = size.QuadPart;
    if (cache->block) {
      // Loads the first sector so that a write inside it needs no further read. A 44-byte file
      // leaves length at 44. It goes through TransferSync so that a running disk thread stays the
      // user of the staging block.
      DiskRequest first{};
      first.data = cache->block;
      first.count = cache->sectorSize;
      first.file = h;
      first.tag = kDiskRequestTag;
      TransferSync(&first, kDiskRead);
      cache->offset = 0;
      cache->length = first.done;
    }
  }
  return 0;
}

// Flushes the cached remainder, closes the handle and then trims the padding. Pending requests for
// this handle must have finished before the call.
int32_t CloseFileForStreaming(HANDLE handle, SectorCache* cache, const FileSpec* spec) {
  if (!handle) return 0;
  int32_t result = 0;
  const bool writer = cache && cache->block;
  if (writer) {
    if (cache->dirty && cache->length > 0) {
      // Merged into the sector as it is on disk and written whole.
      DiskRequest tail{};
      tail.data = cache->block;
      tail.count = cache->length;
      tail.file = handle;
      tail.tag = kDiskRequestTag;
      // The request's cache pointer stays null, which makes UnbufferedWrite merge the bytes into
      // the sector instead of caching them again.
      tail.offset = cache->offset;
      result = TransferSync(&tail, kDiskWrite);
      cache->dirty = false;
    }
    delete[] cache->block;
    cache->block = nullptr;
  }
  LARGE_INTEGER size{};
  const bool known = cache && GetFileSizeEx(handle, &size);
  CloseHandle(handle);
  if (!cache || !known) return result;
  // Only the sector padding past the last byte written goes: a take that
  // grew the file keeps every recorded byte.
  const int64_t keep = std::max(cache->lengthAtOpen, cache->writtenEnd);
  // If a file of 1000 bytes was written up to 1600, whole sectors made it 2048 long, and it is cut
  // back to 1600. A file that was longer to begin with keeps its old length.
  if (cache->writtenEnd > 0 && size.QuadPart > keep) {
    char path[600];
    FSpGetPath(const_cast<FileSpec*>(spec), path);
    // Reopened in buffered mode because an unbuffered handle can't be positioned at an offset
    // inside a sector.
    HANDLE again = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (again == INVALID_HANDLE_VALUE) return static_cast<int32_t>(GetLastError());
    LARGE_INTEGER at;
    at.QuadPart = keep;
    if (!SetFilePointerEx(again, at, nullptr, FILE_BEGIN) || !SetEndOfFile(again)) result = static_cast<int32_t>(GetLastError());
    CloseHandle(again);
  }
  return result;
}

// Adds to the producer's batch without a lock, so one thread at a time may queue and flush. The
// request is linked, not copied, and must live until its status leaves 1.
void QueueRequest(DiskRequest* request, int16_t operation) {
  request->operation = operation;
  request->status.store(1);
  request->done = 0;
  request->link = nullptr;
  if (gBatchTail) gBatchTail->link = request;
  else gBatchHead = request;
  gBatchTail = request;
}

void SubmitFromDiskThread(DiskRequest* request) {
  if (!request) return;
  request->link = nullptr;
  // Counted before the completing request is, so the thread never looks idle
  // between the two.
  gOutstanding.fetch_add(1);
  AppendPending(request);
}

// A batch takes one ring slot however many requests it links. Returns -1 if the ring is full;
// RequestRingRoom tells beforehand.
int32_t FlushRequests() {
  DiskRequest* chain = gBatchHead;
  if (!chain) return 0;
  gBatchHead = gBatchTail = nullptr;
  int32_t n = 0;
  for (DiskRequest* r = chain; r; r = r->link) ++n;
  // Counting comes before the push, since afterwards the disk thread may already be relinking the
  // chain and lowering the count.
  gOutstanding.fetch_add(n);
  if (!gRequestRing.Push(chain)) {
    gOutstanding.fetch_sub(n);
    return -1;
  }
  Wake(gDiskWake);
  return 0;
}

int32_t RequestRingRoom() { return gRequestRing.Room(); }

// Performs one transfer ahead of the queue and waits for it. There is a single gUrgent, so calls
// must not overlap. The request's own completion is not called; its status and count are filled in
// on return.
int32_t TransferSync(DiskRequest* request, int16_t operation) {
  DiskRequest& u = gUrgent;
  u.link = nullptr;
  u.completion = nullptr;
  u.data = request->data;
  u.count = request->count;
  u.done = 0;
  u.status.store(1);
  u.operation = operation;
  u.file = request->file;
  u.tag = request->tag;
  u.offset = request->offset;
  u.cache = request->cache;
  // Without a running thread the transfer happens right here, so files can be opened and closed
  // before the start or after the stop.
  if (!DiskThreadRuns()) {
    Perform(&u);
  } else {
    gUrgentSlot.store(&u);
    Wake(gDiskWake);
    const DWORD start = GetTickCount();
    WaitForSingleObject(gSyncIO, kStartStopLimitMs);
    while (u.status.load() == 1 && GetTickCount() - start < 10000) Sleep(1);
  }
  request->status.store(u.status.load());
  request->done = u.done;
  return request->status.load();
}

// Same batch rule as for requests: one producer at a time, and the job must stay alive until its
// function has been called.
void QueueJob(DeferredJob* job) {
  job->link = nullptr;
  if (gJobBatchTail) gJobBatchTail->link = job;
  else gJobBatchHead = job;
  gJobBatchTail = job;
}

int32_t FlushJobs() {
  DeferredJob* chain = gJobBatchHead;
  if (!chain) return 0;
  gJobBatchHead = gJobBatchTail = nullptr;
  int32_t n = 0;
  for (DeferredJob* j = chain; j; j = j->link) ++n;
  // Raised before the push so that JobRingEmpty can't report idle while a batch is on its way.
  gJobsOutstanding.fetch_add(n);
  if (!gJobRing.Push(chain)) {
    gJobsOutstanding.fetch_sub(n);
    return -1;
  }
  Wake(gJobWake);
  return 0;
}
