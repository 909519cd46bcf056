// The audio engine's disk side: the disk thread ("RWEvent") that performs
// every audio file read and write, the deferred-job thread ("DTEvent") that
// runs the engine's heavier work, their 32-slot rings, and unbuffered,
// sector-aligned file access through one 256 KB staging block.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/audio/SampleConverters.h"
#include "kestrom/platform/Files.h"

// What the engine knows of one open file's sectors. Writers keep the
// partial sector after their last write in `block` until the next write
// completes it or the file is closed.
struct SectorCache {
  int64_t offset = 0;       // cached file offset (sector-aligned)
  int32_t length = 0;       // cached bytes from that offset
  int32_t sectorSize = 512;
  uint8_t* block = nullptr;  // one sector (writers only)
  int64_t lengthAtOpen = 0;  // the file's length when opened for writing
  int64_t writtenEnd = 0;    // the end of the last byte written
  bool dirty = false;        // the block holds data not yet on disk
};

struct DiskRequest;
typedef void (*DiskCompletion)(DiskRequest* request);

enum DiskOperation : int16_t { kDiskRead = 0, kDiskWrite = 1 };
enum DiskRequestState : int32_t { kRequestQueued = 0, kRequestTransferred = 1, kRequestFailed = -1,
                                  kRequestConverting = 2, kRequestDone = 3 };

// A request to the disk thread; the first fields up to `cache` are all a
// synchronous transfer needs.
struct DiskRequest {
  DiskRequest* link;         // in a queue
  DiskCompletion completion;  // called on the disk thread after the transfer
  void* data;
  int32_t count;              // bytes asked
  int32_t done;               // bytes done
  std::atomic<int32_t> status;  // 1 while queued, then 0 or the error
  int16_t operation;
  HANDLE file;
  int32_t tag;                // always 33
  int64_t offset;             // in the file
  SectorCache* cache;         // writes, or null
  DiskRequest* bufferLink;    // in the owning buffer's chain
  DiskRequest* nextInBatch;   // submitted when this one completes
  SampleDecoder decoder;      // reads: file format to float
  int32_t frames;             // to convert
  float* left;
  float* right;
  int32_t clearFrames;        // after a split
  int32_t copyOffset;         // frames: the left channel copied again there
  int32_t foldOffset;         // frames: a right half folded into the left
  std::atomic<int32_t> state;
  int32_t split;              // stereo data read into the shared buffer and split
};

constexpr int32_t kDiskRequestTag = 33;
constexpr int32_t kStagingBytes = 0x40000;
constexpr int32_t kRingSlots = 32;
// Result codes of the disk side.
constexpr int32_t kErrNoFile = -1;
constexpr int32_t kErrShortRead = -39;

// A deferred job: its function is called with its user value on the
// deferred-job thread.
struct DeferredJob {
  DeferredJob* link;
  void (*function)(void* user);
  void* user;
  int32_t tag;  // 7
};

// One of the engine's threads. They are woken through a counter that the
// producers bump and notify, never through a lock.
struct DiskThreadRecord {
  HANDLE thread = nullptr;
  DWORD id = 0;
  int priority = 0;
  std::atomic<int32_t> state{0};  // 0 stopped, 1 running, -1 stop asked
};

// Allocates the staging block and "SyncIO" unless they exist and starts the
// deferred-job and disk threads (above normal priority where the system
// grants it, else the nearest it allows).
void StartDiskThreads();
// Waits (at most 5000 ms each) for the disk thread's work and the job ring
// to drain, stops both threads and releases the staging block.
void StopDiskThreads();
bool DiskThreadRuns();
bool JobThreadRuns();
const DiskThreadRecord& DiskThread();
const DiskThreadRecord& JobThread();
// True when the disk thread has nothing queued or pending (or does not run).
bool DiskThreadIdle();
// Requests handed to the disk thread and not yet completed.
int32_t OutstandingRequests();
bool JobRingEmpty();
// Waits at most `ms` for the disk thread, then the job thread, to go idle.
void WaitDiskIdle(uint32_t ms);
void WaitJobsIdle(uint32_t ms);

// Opens an audio file for streaming (always an existing file); unbuffered
// when the staging block exists. A writer records the file's length and
// reads its first sector into the cache. 0 or the system error.
int32_t OpenFileForStreaming(const FileSpec* spec, HANDLE* handle, bool write, SectorCache* cache);
// Writes a writer's cached tail, cuts the sector padding past the last
// byte written and closes the handle. 0 or the system error.
int32_t CloseFileForStreaming(HANDLE handle, SectorCache* cache, const FileSpec* spec);

// Transfers on the calling thread (the disk thread, or any thread while it
// does not run). Return the system error (0 on success); `done` receives
// the bytes moved.
int32_t UnbufferedRead(HANDLE file, int64_t offset, int32_t count, void* buffer, int32_t* done);
int32_t UnbufferedWrite(HANDLE file, int64_t offset, int32_t count, const void* buffer, SectorCache* cache,
                        int32_t* done);
// The largest sector size seen so far (512 at first).
int32_t LargestSectorSize();

// Links a request into the pending batch; FlushRequests hands the batch to
// the disk thread (-1 when its ring is full: the batch is dropped).
void QueueRequest(DiskRequest* request, int16_t operation);
int32_t FlushRequests();
// Free slots of the disk thread's ring (31 when it holds no chain).
int32_t RequestRingRoom();
// For a completion function on the disk thread: the next request of its
// batch (already marked queued) joins the disk thread's pending list.
void SubmitFromDiskThread(DiskRequest* request);
// A synchronous transfer through the disk thread's urgent slot (performed
// here when the thread does not run); the request's status.
int32_t TransferSync(DiskRequest* request, int16_t operation);

void QueueJob(DeferredJob* job);
int32_t FlushJobs();
