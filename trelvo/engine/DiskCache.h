// The disk cache and its thread: one thread for the life of the program that
// does the disk work of playback and recording off the main thread. A
// virtual project reads ahead of the play position into a pool of 16 KB
// cache blocks, from which the object reader takes its samples; after
// playback stops the thread can keep filling around the cursor. While a
// take runs the thread also writes the record cache to the take files.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

constexpr LONG kCacheBlockBytes = 16384;

// Creates the work and idle events and the thread once; `project` becomes
// the cached project. 0 when a creation failed (no cached project then).
int StartCacheThread(ProjektInfo* project);
// Wakes the thread (its work event).
void WakeCacheThread();
// Waits until the thread waits for work; true when it did within `ms`.
bool WaitForCacheIdle(DWORD ms);
// Keeps the thread busy doing nothing (it is then never idle); for tests of
// what must work while the thread is occupied.
void HoldCacheThread(bool hold);
// Runs `body` while holding the cache's list lock on the calling thread, for
// tests of what must not wait for that lock.
void RunWithCacheListsHeld(void (*body)(void*), void* user);
// While set the thread writes record cache runs until none is left.
void SetCacheRecording(bool recording);
ProjektInfo* GetCachedProject();
// Changes the cached project: the read-ahead of the old one ends and every
// block is given back.
void SetCachedProject(ProjektInfo* project);

// Sizes the cache for a virtual project and preloads it before playback
// starts at `position`; 1 when the read-ahead runs afterwards.
int StartPlaybackCache(ProjektInfo* project, LONG position);
// The preload in samples that a start at `position` would need (per track of
// its size class with `perTrack`), and the expected preload time when a
// preload was measured before.
LONG EstimateCachePreload(ProjektInfo* project, LONG position, int perTrack, DWORD* expectedMs);
// Playback stopped: the read-ahead ends; with the preload option the
// thread fills around the cursor.
void StopPlaybackCache(ProjektInfo* project);
// The play position of the render (arrangement samples); wakes the thread.
void SetCachePosition(ProjektInfo* project, LONG position);
// The cursor moved while no playback runs: the background fill starts
// again there (with the preload option).
void MoveCacheToPosition(ProjektInfo* project, LONG position);
// The cursor of the cached project, looked at while no playback runs (the
// main frame's timer): a cursor that moved moves the cache.
void FollowCachedCursor();
// Cache formats of ReadFromCache.
enum : LONG { CACHE_FORMAT_RAW = 0, CACHE_FORMAT_FLOAT = 1 };
// Whether the running read-ahead of the project serves the object's source:
// then the render takes its samples from the cache only (a miss plays
// silence), and the playback thread never reads the file.
bool ReadAheadServes(ProjektInfo* project, const PlayListEntry* object);
// `count` frames of `channel` from `sourceFrame` into `destination` (raw
// bytes, or floats scaled by 1/32768 for 16-bit sources); 1 when every frame
// was cached, else a miss is counted and 0 returned (the lists are waited
// for a moment at most; a served object then plays silence, another one is
// read from its file).
int ReadFromCache(ProjektInfo* project, SampleInfo* track, SampleInfo* channel, LONG sourceFrame, LONG count,
                  void* destination, LONG arrangementPosition, LONG format);
// The channel's files are closed: its blocks go back to the free list, so
// that no later channel (even one at the same address) reads them.
void ReleaseCacheBlocks(SampleInfo* channel);
// The channel is going away: its blocks are given back, its waiting record
// data is written and its bookkeeping dropped.
void ReleaseProjectCache(SampleInfo* channel);
// For every channel of a wave project.
void ReleaseWaveProjectCache(ProjektInfo* project);
// Appends "   Disk: %d %%" to a status text (at most `size` bytes).
void AppendDiskLoad(char* text, size_t size);
// With the option that shows the cached area: posts "%dK read  %d misses"
// to the third pane of the status line.
void ReportCacheStatistics();

// What the cache holds, for displays and tests.
struct CacheStatistics {
  LONG blocks;       // in the pool
  LONG megabytes;    // the pool's size
  LONG inUse;
  LONG blocksRead;
  LONG misses;
  LONG capacity;     // samples per track
  LONG readAhead;    // samples
  LONG peakTracks;
  LONG peakObjects;
  LONG preloadPasses;  // passes of the last start's preload
  bool active;
  bool failed;
};
CacheStatistics GetCacheStatistics();
// The size index (0..14) to megabytes.
LONG CacheSizeMegabytes(LONG index);

// What the cache settings dialog changes: the measured preload time is
// forgotten, the read-ahead follows the percentage and the options, the
// background fill stops, and the chunk being read is dropped while the cache
// moves to the cursor of the cached project.
void ForgetCachePreloadTime();
void RecomputeCacheReadAhead();
void StopCacheBackgroundFill();
void RestartCacheAtCursor();
// The most tracks that play at once in a virtual project from `position`.
LONG MeasureCacheTracks(ProjektInfo* project, LONG position);
