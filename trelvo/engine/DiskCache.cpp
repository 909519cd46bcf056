#include "trelvo/engine/DiskCache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Files.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Threads.h"
#include "host/mm/Timer.h"
#include "host/user/Input.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/CacheDialog.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/RecordCache.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Program option bits of the cache.
constexpr DWORD kOptimiseScrubbing = 0x8000;
constexpr DWORD kNoPreloadFileCache = 0x10000;
constexpr DWORD kShowCachedArea = 0x20000;
constexpr UINT kPreloadFileCacheText = 21374;  // "Preload file cache..."

struct CacheBlock {
  SampleInfo* channel = nullptr;
  LONG first = 0;  // first source frame held
  LONG end = 0;    // one past the last
  LONG use = 0;
  LONG lastUse = 0;
  BYTE* data = nullptr;
};

struct ChannelCache {
  std::vector<int> blocks;  // indices into the pool, in source order
  long readAt = -1;         // where in `blocks` the last render read ended (a hint)
};

struct TrackCache {
  LONG playPosition = 0;
  LONG cachedUpTo = 0;
};

HANDLE gWorkEvent = nullptr;
HANDLE gIdleEvent = nullptr;
HANDLE gThread = nullptr;
std::atomic<ProjektInfo*> gCachedProject{nullptr};
std::atomic<bool> gRecording{false};
std::atomic<bool> gHeld{false};

// The list lock of the cache: block lists, use counts, the free list. It is
// held only to change them (no sample data is copied under it), so the
// render waits for it a moment rather than go without.
std::recursive_timed_mutex gMutex;
constexpr auto kRenderListWait = std::chrono::microseconds(300);
// Held while a chunk is chosen and read (the file read runs outside the list
// lock): a channel that goes away waits for it, so no read touches it later.
std::mutex gReadMutex;
thread_local bool tReadingChunk = false;  // this thread holds gReadMutex for a chunk
std::vector<CacheBlock> gBlocks;
// The blocks' memory: committed pages, on large pages where the system has
// them (the pool is read through once per pass of the read-ahead).
BYTE* gMemory = nullptr;

void FreePoolMemory() {
  if (gMemory) VirtualFree(gMemory, 0, MEM_RELEASE);
  gMemory = nullptr;
}

bool AllocatePoolMemory(size_t bytes) {
  FreePoolMemory();
  const size_t large = GetLargePageMinimum();
  if (large > 0)
    gMemory = static_cast<BYTE*>(VirtualAlloc(nullptr, (bytes + large - 1) / large * large,
                                              MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE));
  if (!gMemory) gMemory = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  return gMemory != nullptr;
}
std::vector<int> gFree;
std::unordered_map<SampleInfo*, ChannelCache> gChannels;
std::unordered_map<SampleInfo*, TrackCache> gTracks;
std::unordered_map<PlayListEntry*, LONG> gObjectCached;
LONG gInUse = 0;

std::atomic<bool> gActive{false};
std::atomic<bool> gPreloading{false};
std::atomic<bool> gBackground{false};
// The background fill has read what it could around the position; a new
// position starts it again.
std::atomic<bool> gFillDone{false};
std::atomic<bool> gFailed{false};
std::atomic<LONG> gPosition{0};
std::atomic<LONG> gWokenAt{-1};  // the position the render last woke the thread for
LONG gReadAheadEnd = 0;
LONG gCapacity = 22050;
LONG gReadAhead = 0;
LONG gHalfWindow = 0;
LONG gLargestFrame = 0;
LONG gPeakObjects = 0;
LONG gPeakTracks = 0;
LONGLONG gPeakRate = 0;
LONG gMegabytes = 0;
std::atomic<LONG> gMisses{0};
std::atomic<LONG> gBlocksRead{0};
DWORD gMeterBase = 0;
std::atomic<LONG> gBusy{0};
LONG gReadTime = -1;  // milliseconds per track of a preload, -1 unknown
LONG gPreloadPasses = 0;

// The most bytes one chunk reads.
LONG gChunkBytes = 0;
// The channel whose chunk is being read into blocks outside the list lock;
// cleared when the chunk must not be entered (the channel was given back,
// the read-ahead starts again).
SampleInfo* gFillingChannel = nullptr;
// Counts up each time the pool is emptied: blocks out for a read then are
// on the free list already.
unsigned gPoolGeneration = 0;

const LONG kMegabytes[15] = {0, 2, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};

bool TrackOff(const SampleInfo* t) { return (t->si_TrackFlags & 0x1) && (t->si_TrackFlags & 0x80000000u); }

LONG FrameBytesOf(const SampleInfo* si) {
  LONG bps = si->si_FileBytesPerSample > 0 ? si->si_FileBytesPerSample : (si->si_BytesPerSample > 0 ? si->si_BytesPerSample : 2);
  return bps * (si->si_Channels > 0 ? si->si_Channels : 1);
}

// Whether an object's source is read through the cache.
bool Cacheable(const PlayListEntry* o) {
  const SampleInfo* si = o->ple_SI;
  if (!si || !o->ple_PI || !si->si_Extension) return false;
  if (si->si_Flags & (SI_RAM | 0x8)) return false;
  if (si->si_Flags2 & SF2_BEING_DELETED) return false;
  return o->ple_RateFactor == 1.0f;
}

void RangeOf(ProjektInfo* p, LONG* start, LONG* end) {
  *start = 0;
  *end = p->pi_Length;
  if (PlayListEntry* r = p->pi_SelectedRange) {
    if (r->ple_EndZeit > r->ple_StartZeit) {
      *start = r->ple_StartZeit;
      *end = r->ple_EndZeit;
    }
  }
}

bool IsOpenVip(ProjektInfo* p) {
  if (!p || !g_GlobalInfo) return false;
  for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
    if (v == p) return !(p->pi_Options & PO_BEING_DELETED);
  return false;
}

struct Demand {
  LONGLONG atPosition = 0;
  LONGLONG peakRate = 0;
  LONG peakObjects = 0;
  LONG peakTracks = 0;
  LONG largestFrame = 0;
  bool cdRom = false;        // a source on a CD-ROM drive
  bool network = false;      // a source on a network path
  bool mediaReader = false;  // a source read through a media reader
};

// Where the objects' sources lie: a CD-ROM drive, a network path ("\\" or
// a network drive) or a media reader.
void NoteSources(ProjektInfo* project, Demand* d) {
  std::vector<const SampleInfo*> seen;  // many objects play the same source
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (TrackOff(t)) continue;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      const SampleInfo* si = o->ple_SI;
      if (!si || !o->ple_PI || (o->ple_PI->pi_Flags & (SI_RAM | 0x8)) || !si->si_Extension) continue;
      if (std::find(seen.begin(), seen.end(), si) != seen.end()) continue;
      seen.push_back(si);
      const SampleFileRecord* file = si->si_Extension;
      if (file->sf_Reader) d->mediaReader = true;
      const char* name = file->sf_Name;
      if (!name[0]) continue;
      if ((name[0] == '\\' && name[1] == '\\') || (name[0] == '/' && name[1] == '/')) {
        d->network = true;
        continue;
      }
      const UINT type = GetPathDriveType(name);
      if (type == DRIVE_REMOTE) d->network = true;
      if (type == DRIVE_CDROM) d->cdRom = true;
    }
  }
}

Demand MeasureDemand(ProjektInfo* project, LONG position) {
  Demand d;
  std::vector<LONG> points{0};
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) points.push_back(o->ple_StartZeit);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  for (LONG at : points) {
    LONGLONG rate = 0;
    LONG objects = 0, tracks = 0;
    for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
      if (TrackOff(t)) continue;
      bool any = false;
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
        if (o->ple_StartZeit > at || o->ple_EndZeit <= at || !o->ple_SI || !o->ple_PI) continue;
        if (o->ple_PI->pi_Flags & (SI_RAM | 0x8)) continue;
        const LONG frame = FrameBytesOf(o->ple_SI);
        rate += static_cast<LONGLONG>(frame) * (o->ple_SI->si_Rate > 0 ? o->ple_SI->si_Rate : 44100);
        d.largestFrame = std::max(d.largestFrame, frame);
        ++objects;
        any = true;
      }
      if (any) ++tracks;
    }
    if (rate > d.peakRate) {
      d.peakRate = rate;
      d.peakObjects = objects;
      d.peakTracks = tracks;
    }
    if (at <= position + project->pi_Rate) d.atPosition = std::max(d.atPosition, rate);
  }
  NoteSources(project, &d);
  // A CD-ROM reads like many tracks; a media reader hides that.
  if (d.cdRom && !d.mediaReader) d.peakTracks += 8;
  return d;
}

// The size index of a demand: by the track count's class, limited to what
// the machine allows; a network source forces the smallest cache.
LONG CacheSizeIndex(const Demand& d) {
  const LONG tracks = d.peakTracks;
  const int cls = tracks <= 8 ? 0 : tracks <= 16 ? 1 : tracks <= 32 ? 2 : 3;
  LONG index = std::clamp<LONG>(g_Settings.CacheMem[cls], 0, 14);
  if (index == 0 && d.network) index = 1;
  return std::min(index, GetLargestCacheIndex());
}

// Gives every block back; with gMutex held.
void FreeAllBlocksLocked() {
  ++gPoolGeneration;
  gFree.clear();
  for (int i = static_cast<int>(gBlocks.size()) - 1; i >= 0; --i) {
    gBlocks[i].channel = nullptr;
    gBlocks[i].use = 0;
    gFree.push_back(i);
  }
  gChannels.clear();
  gObjectCached.clear();
  gInUse = 0;
}

bool AllocatePool(LONG megabytes) {
  const size_t count = static_cast<size_t>(megabytes) * 1024 * 1024 / kCacheBlockBytes;
  std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
  if (count == gBlocks.size() && gMemory) return true;
  try {
    if (!AllocatePoolMemory(count * kCacheBlockBytes)) throw std::bad_alloc();
    gBlocks.assign(count, CacheBlock{});
  } catch (const std::bad_alloc&) {
    FreePoolMemory();
    gBlocks.clear();
    return false;
  }
  for (size_t i = 0; i < count; ++i) gBlocks[i].data = gMemory + i * kCacheBlockBytes;
  FreeAllBlocksLocked();
  return true;
}

// Where in a channel's block list (source order) the block holding `frame`
// stands, or -1; with gMutex held.
long IndexHolding(const std::vector<int>& blocks, LONG frame) {
  // The last block starting at or before the frame.
  auto after = std::upper_bound(blocks.begin(), blocks.end(), frame,
                                [](LONG f, int i) { return f < gBlocks[i].first; });
  if (after == blocks.begin()) return -1;
  const long k = static_cast<long>(after - blocks.begin()) - 1;
  return frame < gBlocks[blocks[k]].end ? k : -1;
}

// The index of the block holding `frame`, trying `near` and the one after
// it first (reads go through the blocks in their order, and each read of a
// channel starts where the last one ended) before searching; with gMutex held.
long IndexNear(const std::vector<int>& blocks, long near, LONG frame) {
  const long n = static_cast<long>(blocks.size());
  for (long k = std::max<long>(near, 0); k <= near + 1 && k < n; ++k) {
    const CacheBlock& b = gBlocks[blocks[k]];
    // As the search finds it: the last block that starts at or before the frame.
    if (frame >= b.first && frame < b.end && (k + 1 == n || gBlocks[blocks[k + 1]].first > frame)) return k;
  }
  return IndexHolding(blocks, frame);
}
long NextIndexHolding(const std::vector<int>& blocks, long previous, LONG frame) {
  return previous < 0 ? IndexHolding(blocks, frame) : IndexNear(blocks, previous + 1, frame);
}

// The block of the channel that holds `frame`, or -1; with gMutex held.
int BlockHolding(SampleInfo* channel, LONG frame) {
  auto it = gChannels.find(channel);
  if (it == gChannels.end()) return -1;
  const long k = IndexHolding(it->second.blocks, frame);
  return k < 0 ? -1 : it->second.blocks[k];
}

// Counts the blocks needed ahead of the position as in use and finds how
// far each track is cached; with gMutex held.
// After a wrap (looped range) the counts go on from the range start.
void MarkBlocksInUse(ProjektInfo* project, LONG position, bool wrapped = false) {
  if (!wrapped) {
    for (CacheBlock& b : gBlocks) b.use = 0;
    gInUse = 0;
  }
  const bool bounded = (gPreloading || gBackground) && !wrapped;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (TrackOff(t)) continue;
    TrackCache& tc = gTracks[t];
    const LONG start = wrapped ? position : std::max(position, tc.playPosition);
    LONG trackUpTo = project->pi_Length;
    bool any = false;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (o->ple_EndZeit <= start || !Cacheable(o)) continue;
      LONG at = std::max(start, o->ple_StartZeit);
      const LONG limit = bounded ? std::min(o->ple_EndZeit, gReadAheadEnd) : o->ple_EndZeit;
      // The source's blocks are found once and then followed in their list:
      // this runs for every chunk, over every block ahead of every track.
      auto cc = gChannels.find(o->ple_SI);
      if (cc != gChannels.end() && at < limit) {
        const std::vector<int>& blocks = cc->second.blocks;
        for (long k = -1; at < limit;) {
          const LONG frame = o->ple_SourceStart + (at - o->ple_StartZeit);
          k = NextIndexHolding(blocks, k, frame);
          if (k < 0) break;
          CacheBlock& b = gBlocks[blocks[k]];
          if (b.use++ <= 0) ++gInUse;
          at += b.end - frame;
        }
      }
      at = std::min(at, o->ple_EndZeit);
      gObjectCached[o] = at;
      if (at < o->ple_EndZeit && (!bounded || at < gReadAheadEnd)) {
        trackUpTo = std::min(trackUpTo, at);
        any = true;
      }
    }
    tc.cachedUpTo = any ? trackUpTo : project->pi_Length;
  }
}

// The choice of the next chunk: the read-ahead position, the range, and the
// track cached the least far with its cached-up-to position.
struct ChunkChoice {
  LONG position = 0, rangeStart = 0, rangeEnd = 0;
  SampleInfo* track = nullptr;
  LONG lowest = 0x7FFFFFFF;
};

// Marks the blocks in use from the read-ahead position and picks the track
// cached the least far; when every track is cached to the range end, once
// more from the range start (looped playback). No track when nothing is to
// be read; with gMutex held.
ChunkChoice MarkFromPosition(ProjektInfo* project) {
  ChunkChoice c;
  c.position = gPosition.load();
  RangeOf(project, &c.rangeStart, &c.rangeEnd);
  if (c.position < 0) c.position = c.rangeStart;
  MarkBlocksInUse(project, c.position);
  auto pickTrack = [&] {
    c.track = nullptr;
    c.lowest = 0x7FFFFFFF;
    for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
      if (TrackOff(t) || !t->si_ObjectCount) continue;
      if (gTracks[t].cachedUpTo < c.lowest) {
        c.lowest = gTracks[t].cachedUpTo;
        c.track = t;
      }
    }
  };
  pickTrack();
  // Looped playback: what lies behind the range end is read from its start.
  if (c.track && c.lowest >= c.rangeEnd && c.rangeStart < c.rangeEnd && c.position > c.rangeStart) {
    MarkBlocksInUse(project, c.rangeStart, true);
    pickTrack();
    if (c.track && c.lowest >= c.position) c.track = nullptr;
  }
  if (c.lowest >= c.rangeEnd) c.track = nullptr;
  return c;
}

// Reclaims up to `n` unused blocks to the free list; with gMutex held.
void Reclaim(size_t n) {
  const LONG position = gPosition.load();
  const bool keepNear = (g_Settings.ProgramOptions & kOptimiseScrubbing) != 0;
  for (auto& [channel, cc] : gChannels) {
    for (auto it = cc.blocks.begin(); it != cc.blocks.end() && gFree.size() < n;) {
      CacheBlock& b = gBlocks[*it];
      if (b.use > 0 || (keepNear && std::abs(b.lastUse - position) < gHalfWindow)) {
        ++it;
        continue;
      }
      b.channel = nullptr;
      gFree.push_back(*it);
      it = cc.blocks.erase(it);
    }
  }
}

// The blocks one chunk fills, kept between chunks (the cache thread's own).
struct ChunkFill {
  int block;
  LONG first, frames;
};
std::vector<ChunkFill> gFills;

// The cache's own handle of each channel's sample file, opened on the first
// read without system buffering and closed when the channel's blocks are
// given back or a read-ahead starts; the sector size of its drive; the
// staging block the sector-aligned reads go through. All used under
// gReadMutex. The handle is the cache's alone: the file's own handle is
// positioned and read by the page memory on the main thread meanwhile.
struct CacheFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  LONG sector = 512;
};
std::unordered_map<SampleInfo*, CacheFile> gFiles;
constexpr LONG kLeastStagingBytes = 256 * 1024;
constexpr LONG kLargestSector = 4096;
BYTE* gStaging = nullptr;
LONG gStagingBytes = 0;

// A staging block for a read of `count` bytes (one read for a whole chunk,
// two sectors more for its ends) where memory allows, else the one there is.
bool PrepareStaging(LONG count) {
  const LONGLONG want = (static_cast<LONGLONG>(count) + 2 * kLargestSector + 4095) / 4096 * 4096;
  const LONG bytes = static_cast<LONG>(std::clamp<LONGLONG>(want, kLeastStagingBytes, 0x7FFFF000));
  if (gStaging && gStagingBytes >= bytes) return true;
  if (BYTE* bigger = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))) {
    if (gStaging) VirtualFree(gStaging, 0, MEM_RELEASE);
    gStaging = bigger;
    gStagingBytes = bytes;
  }
  return gStaging != nullptr;
}

void CloseCacheFile(SampleInfo* channel) {
  auto it = gFiles.find(channel);
  if (it == gFiles.end()) return;
  CloseHandle(it->second.handle);
  gFiles.erase(it);
}

void CloseAllCacheFiles() {
  for (auto& f : gFiles) CloseHandle(f.second.handle);
  gFiles.clear();
}

// The sector size of the drive that holds `name` (512 when unknown).
LONG SectorSizeOf(const char* name) {
  char root[MAX_PATH] = {};
  if (name[0] && name[1] == ':') {
    root[0] = name[0];
    root[1] = ':';
    root[2] = '\\';
  } else {
    host::CopyBounded(root, sizeof root, name);
    char* cut = std::max(std::strrchr(root, '\\'), std::strrchr(root, '/'));
    if (cut) cut[1] = '\0';
  }
  DWORD perCluster = 0, sector = 0, freeClusters = 0, total = 0;
  if (GetDiskFreeSpace(root, &perCluster, &sector, &freeClusters, &total) && sector >= 512 &&
      sector <= static_cast<DWORD>(kLargestSector) && (sector & (sector - 1)) == 0)
    return static_cast<LONG>(sector);
  return 512;
}

// The channel's unbuffered handle; null for a file kept in numbered parts,
// a decoded source, or one that cannot be opened (those are read through the
// sample file layer).
CacheFile* CacheFileOf(SampleInfo* channel) {
  const SampleFileRecord* rec = channel->si_Extension;
  if (!rec || rec->sf_PartCount > 1 || rec->sf_Reader || (channel->si_Flags & SI_FOREIGN_SOURCE) || !rec->sf_Name[0])
    return nullptr;
  auto it = gFiles.find(channel);
  if (it != gFiles.end()) return &it->second;
  // Read only, sharing everything: the cache never stands in the way of a
  // save, a rename or a delete of the file.
  HANDLE h = CreateFile(rec->sf_Name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  CacheFile& f = gFiles[channel];
  f.handle = h;
  f.sector = SectorSizeOf(rec->sf_Name);
  return &f;
}

// Reads `count` bytes of the channel's sample data from byte `pos` on into
// `out`: in sector-aligned pieces of at most the staging block through the
// cache's own handle, skipping the bytes before `pos`. Data past the end of
// the samples reads as zeros. The bytes that came in, -1 on a failed read.
LONG ReadChunkBytes(SampleInfo* channel, BYTE* out, LONGLONG pos, LONG count) {
  CacheFile* f = CacheFileOf(channel);
  if (!f || !PrepareStaging(count)) return ReadSampleBytes(channel, out, pos, count);
  const LONGLONG length = SampleDataLength(channel);
  if (pos < 0 || count <= 0) return 0;
  if (pos + count > length) {
    std::memset(out, 0, static_cast<size_t>(count));
    count = pos < length ? static_cast<LONG>(length - pos) : 0;
    if (count == 0) return 0;
  }
  const LONGLONG dataOffset = channel->si_Extension->sf_DataOffset;
  const LONG s = f->sector;
  LONG done = 0;
  while (done < count) {
    const LONGLONG at = dataOffset + pos + done;
    const LONGLONG start = at - at % s;
    const LONG skip = static_cast<LONG>(at - start);
    const LONG want = std::min<LONG>(count - done, gStagingBytes - skip);
    const LONG total = std::min<LONG>((skip + want + s - 1) / s * s, gStagingBytes);
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(start & 0xFFFFFFFF);
    where.OffsetHigh = static_cast<DWORD>(static_cast<ULONGLONG>(start) >> 32);
    DWORD got = 0;
    if (!ReadFile(f->handle, gStaging, static_cast<DWORD>(total), &got, &where) && got == 0)
      return done > 0 ? done : -1;
    const LONG useful = std::min<LONG>(want, static_cast<LONG>(got) - skip);
    if (useful <= 0) break;
    std::memcpy(out + done, gStaging + skip, static_cast<size_t>(useful));
    done += useful;
    if (useful < want) break;
  }
  return done;
}

// Reads the next chunk straight into free blocks; true when blocks were
// stored. The blocks are taken under the list lock (then they belong to no
// channel and are on no list), read outside it (the render is not kept
// waiting for the disk) and entered in the channel's list under it again.
// While the blocks that are not in use cannot hold the chunk it is not read:
// it would only be dropped and read again at once, and the thread would spin
// reading.
bool ReadNextChunk(ProjektInfo* project) {
  // No channel goes away (and the lists are not emptied) while its blocks
  // are read outside the list lock.
  std::lock_guard<std::mutex> reading(gReadMutex);
  tReadingChunk = true;
  struct Done {
    ~Done() { tReadingChunk = false; }
  } done;
  if (!gActive.load() && !gPreloading.load() && !gBackground.load()) return false;
  std::vector<ChunkFill>& fills = gFills;
  fills.clear();
  SampleInfo* channel = nullptr;
  LONG frameBytes = 0;
  unsigned generation = 0;
  {
    std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
    if (gChunkBytes <= 0 || !IsOpenVip(project)) return false;
    const ChunkChoice choice = MarkFromPosition(project);
    SampleInfo* track = choice.track;
    const LONG lowest = choice.lowest, position = choice.position, rangeEnd = choice.rangeEnd;
    if (!track) return false;
    if ((gPreloading || gBackground) && lowest >= gReadAheadEnd && lowest >= position) return false;
    PlayListEntry* object = nullptr;
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o && !object; o = NextEntry(o))
      if (Cacheable(o) && gObjectCached[o] == lowest && o->ple_EndZeit > lowest) object = o;
    if (!object) return false;
    LONG length = std::max<LONG>(gReadAhead, 1);
    length = std::min(length, object->ple_EndZeit - lowest);
    length = std::min(length, rangeEnd - lowest);
    channel = object->ple_SI;
    frameBytes = FrameBytesOf(channel);
    const LONG frames = std::min<LONG>(length, gChunkBytes / frameBytes);
    if (frames <= 0) return false;
    const LONG first = object->ple_SourceStart + (lowest - object->ple_StartZeit);
    const LONG perBlock = kCacheBlockBytes / frameBytes;
    const size_t needed = static_cast<size_t>((frames + perBlock - 1) / perBlock);
    // The counts are brought up to the position first, so that what
    // playback has passed counts as free.
    if (gFree.size() < needed && !gBackground) {
      const auto unused = [] { return gBlocks.size() - std::min<size_t>(gBlocks.size(), std::max<LONG>(gInUse, 0)); };
      if (unused() < needed) return false;
    }
    if (gFree.size() < needed) Reclaim(needed);
    if (gFree.size() < needed && !(gBackground && !gFree.empty())) return false;
    LONG frame = first;
    const LONG end = first + frames;
    while (frame < end) {
      int held = BlockHolding(channel, frame);
      if (held >= 0) {
        if (gBlocks[held].use++ <= 0) ++gInUse;
        frame = gBlocks[held].end;
        continue;
      }
      if (gFree.empty()) break;
      const int b = gFree.back();
      gFree.pop_back();
      // Until it is entered the block belongs to no channel and is on no list.
      gBlocks[b].channel = nullptr;
      const LONG take = std::min(perBlock, end - frame);
      fills.push_back({b, frame, take});
      frame += take;
    }
    if (fills.empty()) return false;
    gFillingChannel = channel;
    generation = gPoolGeneration;
  }
  // One read for each run of blocks that follow each other both in the file
  // and in memory; a short read keeps the frames that came in.
  for (size_t i = 0; i < fills.size();) {
    size_t j = i + 1;
    LONG runFrames = fills[i].frames;
    while (j < fills.size() && fills[j].first == fills[j - 1].first + fills[j - 1].frames &&
           gBlocks[fills[j].block].data ==
               gBlocks[fills[j - 1].block].data + static_cast<size_t>(fills[j - 1].frames) * frameBytes) {
      runFrames += fills[j].frames;
      ++j;
    }
    const LONG got = ReadChunkBytes(channel, gBlocks[fills[i].block].data,
                                     static_cast<LONGLONG>(fills[i].first) * frameBytes, runFrames * frameBytes);
    LONG left = got > 0 ? got / frameBytes : 0;
    for (size_t k = i; k < j; ++k) {
      fills[k].frames = std::min(fills[k].frames, left);
      left -= fills[k].frames;
    }
    if (got < runFrames * frameBytes) {
      // What follows a short read is not read.
      for (size_t k = j; k < fills.size(); ++k) fills[k].frames = 0;
      break;
    }
    i = j;
  }
  std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
  // Every block went back when the pool was emptied meanwhile.
  if (generation != gPoolGeneration) return false;
  // A channel given back meanwhile (or a read-ahead started again) takes
  // none of them.
  ChannelCache* cc = gFillingChannel == channel ? &gChannels[channel] : nullptr;
  gFillingChannel = nullptr;
  bool stored = false;
  for (const ChunkFill& f : fills) {
    CacheBlock& block = gBlocks[f.block];
    if (!cc || f.frames <= 0) {
      gFree.push_back(f.block);
      continue;
    }
    block.channel = channel;
    block.first = f.first;
    block.end = f.first + f.frames;
    block.use = 1;
    block.lastUse = 0x7FFFFFFF;
    ++gInUse;
    ++gBlocksRead;
    auto at = std::lower_bound(cc->blocks.begin(), cc->blocks.end(), f.first,
                               [](int i, LONG frame) { return gBlocks[i].first < frame; });
    cc->blocks.insert(at, f.block);
    stored = true;
  }
  return stored;
}

DWORD WINAPI CacheThreadProc(LPVOID) {
  for (;;) {
    // Held: busy without doing anything (never idle).
    while (gHeld.load()) Sleep(1);
    ProjektInfo* project = gCachedProject.load();
    bool did = true;
    while (!gHeld.load() && gActive.load() && did && !gBlocks.empty()) {
      const DWORD start = timeGetTime();
      did = gRecording.load() && WriteRecordCacheRun();
      did = ReadNextChunk(project) || did;
      gBusy += static_cast<LONG>(timeGetTime() - start);
    }
    // The record cache: every waiting run goes to disk before the thread rests.
    while (!gHeld.load() && !gActive.load() && WriteRecordCacheRun()) {
    }
    if (gBackground.load() && !gFillDone.load() && !gRecording.load() && !gBlocks.empty()) {
      for (LONG pass = 0; pass <= 2 * std::max<LONG>(1, gPeakObjects) && gBackground.load(); ++pass) {
        if (!ReadNextChunk(project)) break;
      }
      // The fill stays armed: a cursor moved later starts it again.
      if (gBackground.load() && !gFillDone.exchange(true) && g_CurrentProject == project)
        PostStatusText("      Cache Preloaded");
    }
    if (gHeld.load()) continue;
    SetEvent(gIdleEvent);
    WaitForSingleObject(gWorkEvent, INFINITE);
    ResetEvent(gIdleEvent);
  }
  return 0;
}

}  // namespace

LONG CacheSizeMegabytes(LONG index) { return kMegabytes[std::clamp<LONG>(index, 0, 14)]; }

int StartCacheThread(ProjektInfo* project) {
  if (!gWorkEvent) gWorkEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (!gIdleEvent) gIdleEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!gWorkEvent || !gIdleEvent) {
    gCachedProject = nullptr;
    return 0;
  }
  if (!gThread) {
    gThread = CreateThread(nullptr, 0, CacheThreadProc, nullptr, 0, nullptr);
    if (!gThread) {
      gCachedProject = nullptr;
      return 0;
    }
  }
  gCachedProject = project;
  return 1;
}

void WakeCacheThread() {
  if (!gThread) StartCacheThread(gCachedProject.load());
  if (gWorkEvent) SetEvent(gWorkEvent);
}

bool WaitForCacheIdle(DWORD ms) {
  if (!gThread || !gIdleEvent) return true;
  return WaitForSingleObject(gIdleEvent, ms) == WAIT_OBJECT_0;
}

void HoldCacheThread(bool hold) {
  gHeld = hold;
  if (hold) {
    WakeCacheThread();
    // Until the thread has left its idle wait.
    for (int i = 0; i < 1000 && WaitForSingleObject(gIdleEvent, 0) == WAIT_OBJECT_0; ++i) Sleep(1);
  } else {
    WakeCacheThread();
  }
}

void RunWithCacheListsHeld(void (*body)(void*), void* user) {
  std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
  if (body) body(user);
}

void SetCacheRecording(bool recording) {
  gRecording = recording;
  WakeCacheThread();
}

ProjektInfo* GetCachedProject() { return gCachedProject.load(); }

void SetCachedProject(ProjektInfo* project) {
  if (gCachedProject.load() == project) return;
  gActive = false;
  gBackground = false;
  WaitForCacheIdle(1000);
  std::lock_guard<std::mutex> reading(gReadMutex);
  std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
  FreeAllBlocksLocked();
  CloseAllCacheFiles();
  gTracks.clear();
  gFillingChannel = nullptr;
  gCachedProject = project;
}

int StartPlaybackCache(ProjektInfo* project, LONG position) {
  gActive = false;
  gBackground = false;
  gFailed = false;
  if (!project || project->pi_Type != PROJECT_VIP || (project->pi_Status & PS_STANDS_FOR_WAVE)) return 0;
  if (!gThread && !StartCacheThread(gCachedProject.load())) return 0;
  if (!WaitForCacheIdle(30000)) return 0;
  {
    // Each start opens the files again: one saved meanwhile may be new.
    std::lock_guard<std::mutex> reading(gReadMutex);
    CloseAllCacheFiles();
  }
  const Demand d = MeasureDemand(project, position);
  const LONG index = CacheSizeIndex(d);
  if (index <= 0) {
    std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
    FreePoolMemory();
    gBlocks.clear();
    FreeAllBlocksLocked();
    gMegabytes = 0;
    return 0;
  }
  gMegabytes = CacheSizeMegabytes(index);
  if (!AllocatePool(gMegabytes)) {
    gFailed = true;
    return 0;
  }
  std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
  if (gCachedProject.load() != project) {
    FreeAllBlocksLocked();
    gTracks.clear();
  }
  gPeakObjects = d.peakObjects;
  gPeakTracks = d.peakTracks;
  gPeakRate = d.peakRate;
  gLargestFrame = d.largestFrame;
  gCapacity = (d.peakObjects > 0 && d.largestFrame > 0)
                  ? static_cast<LONG>(static_cast<LONGLONG>(kCacheBlockBytes) * static_cast<LONG>(gBlocks.size()) /
                                      d.peakObjects / d.largestFrame)
                  : 22050;
  gChunkBytes = static_cast<LONG>(
      std::min<LONGLONG>((static_cast<LONGLONG>(std::max<LONG>(d.largestFrame, 4)) * gCapacity + 4095) / 4096 * 4096,
                         0x7FFFF000));
  const LONG percent = std::clamp<LONG>(g_Settings.CacheReadPageValue, 10, 100);
  gReadAhead = static_cast<LONG>(static_cast<LONGLONG>(gCapacity) * percent / 100);
  gHalfWindow = gCapacity / 2;
  gPosition = position;
  gCachedProject = project;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) gTracks[t].playPosition = position;
  gPreloading = true;
  if (d.peakRate > 0 && d.atPosition < d.peakRate)
    gReadAhead = static_cast<LONG>(static_cast<double>(gReadAhead) * d.atPosition / d.peakRate);
  gReadAhead = std::max<LONG>(gReadAhead, 16384 * 4);
  gReadAhead = std::min(gReadAhead, gCapacity);
  // At most two tracks on local disks start without a preload.
  if (d.peakTracks <= 2 && !d.network && !d.cdRom) gReadAhead = 0;
  gReadAheadEnd = position + gReadAhead;
  const DWORD preloadStart = timeGetTime();
  const LONG readBefore = gBlocksRead.load();
  gPreloadPasses = 0;
  if (gReadAhead > 0) {
    // One pass for each object at the peak; Escape starts with what is in.
    const LONG passes = std::max<LONG>(1, d.peakObjects);
    StartProgress(0, passes, kPreloadFileCacheText);
    while (gPreloadPasses < passes) {
      if (!ReadNextChunk(project)) break;
      SetProgress(++gPreloadPasses, 0);
      if (GetAsyncKeyState(VK_ESCAPE) & 0x8000) break;
    }
    StopProgress();
    SetStatusPaneText("", 0, 0);
  }
  gPreloading = false;
  // The read time per track, when most of what is in use was read now.
  const LONG readNow = gBlocksRead.load() - readBefore;
  if ((readNow * 8 > gInUse * 7 || gInUse == 0) && d.peakTracks > 0) {
    const LONG perTrack = static_cast<LONG>((timeGetTime() - preloadStart) / static_cast<DWORD>(d.peakTracks));
    gReadTime = gReadTime < 0 ? perTrack : (gReadTime + perTrack) / 2;
  }
  const LONG optimise = (g_Settings.ProgramOptions & kOptimiseScrubbing) ? gHalfWindow : 0;
  gReadAhead = static_cast<LONG>(static_cast<LONGLONG>(gCapacity - optimise) * percent / 100);
  gMeterBase = timeGetTime();
  gBusy = 0;
  gMisses = 0;
  gActive = true;
  SetThreadPriority(gThread, THREAD_PRIORITY_NORMAL);
  WakeCacheThread();
  return 1;
}

LONG EstimateCachePreload(ProjektInfo* project, LONG position, int perTrack, DWORD* expectedMs) {
  if (expectedMs) *expectedMs = 0;
  if (!project || project->pi_Type != PROJECT_VIP) return 0;
  const Demand d = MeasureDemand(project, position);
  const LONG tracks = d.peakTracks;
  const int cls = tracks <= 8 ? 0 : tracks <= 16 ? 1 : tracks <= 32 ? 2 : 3;
  const LONG classSize[4] = {8, 16, 32, std::max<LONG>(64, tracks)};
  const LONG index = CacheSizeIndex(d);
  if (index <= 0) return 0;
  const LONGLONG blocks = static_cast<LONGLONG>(CacheSizeMegabytes(index)) * 1024 * 1024 / kCacheBlockBytes;
  const LONG capacity = (d.peakObjects > 0 && d.largestFrame > 0)
                            ? static_cast<LONG>(kCacheBlockBytes * blocks / d.peakObjects / d.largestFrame)
                            : 22050;
  LONG readAhead = static_cast<LONG>(static_cast<LONGLONG>(capacity) *
                                     std::clamp<LONG>(g_Settings.CacheReadPageValue, 10, 100) / 100);
  if (d.peakRate > 0 && d.atPosition < d.peakRate)
    readAhead = static_cast<LONG>(static_cast<double>(readAhead) * d.atPosition / d.peakRate);
  readAhead = std::max<LONG>(readAhead, 16384 * 4);
  if (d.peakTracks <= 2 && !d.network && !d.cdRom) readAhead = 0;
  LONGLONG result = static_cast<LONGLONG>(d.peakObjects) * readAhead;
  if (perTrack) result /= classSize[cls];
  if (expectedMs && gReadTime >= 0) *expectedMs = static_cast<DWORD>(d.peakTracks * gReadTime);
  return static_cast<LONG>(std::min<LONGLONG>(result, 0x7FFFFFFF));
}

namespace {

// Where the next playback of the project starts: its cursor, or the start
// of its range.
LONG CursorOf(const ProjektInfo* project) {
  return std::max<LONG>(0, std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right));
}

}  // namespace

void StopPlaybackCache(ProjektInfo* project) {
  if (!project || gCachedProject.load() != project || !gActive.load()) return;
  gActive = false;
  if (g_Settings.ProgramOptions & kShowCachedArea) {
    UpdateProjectViews(project, 0);
    ReportCacheStatistics();
  }
  if (!(g_Settings.ProgramOptions & kNoPreloadFileCache)) {
    std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
    gFillingChannel = nullptr;
    gPosition = -1;
    gBackground = true;
    SetThreadPriority(gThread, THREAD_PRIORITY_BELOW_NORMAL);
    MoveCacheToPosition(project, CursorOf(project));
  }
}

void SetCachePosition(ProjektInfo* project, LONG position) {
  if (!project || gCachedProject.load() != project || !gActive.load()) return;
  LONG start, end;
  RangeOf(project, &start, &end);
  if (position >= end && end > start) position = start + (position - end) % (end - start);
  gPosition = position;
  // The thread works a block at a time: with small play buffers it is woken
  // once the position has moved on by a part of a block (or jumped back),
  // not for every buffer; each wake-up costs the render a system call and
  // the thread a pass over the blocks.
  constexpr LONG kWakeStep = 1024;
  const LONG woken = gWokenAt.load(std::memory_order_relaxed);
  if (woken >= 0 && position >= woken && position - woken < kWakeStep) return;
  gWokenAt.store(position, std::memory_order_relaxed);
  WakeCacheThread();
}

// Every track reads ahead from `position` again, no block in use; with
// gMutex held.
static void ReadAheadFrom(LONG position) {
  for (auto& [t, tc] : gTracks) tc.playPosition = position;
  for (CacheBlock& b : gBlocks) b.use = 0;
  gInUse = 0;
  gPosition = position;
  gReadAheadEnd = position + gCapacity;
  WakeCacheThread();
}

void MoveCacheToPosition(ProjektInfo* project, LONG position) {
  if (!project || gCachedProject.load() != project || !gBackground.load() ||
      (g_Settings.ProgramOptions & kNoPreloadFileCache) || position == gPosition.load())
    return;
  PostStatusText("");
  std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
  gFillDone = false;
  ReadAheadFrom(position);
}

void FollowCachedCursor() {
  ProjektInfo* project = gCachedProject.load();
  if (!project || !gBackground.load() || gActive.load() || !IsValidVip(project)) return;
  MoveCacheToPosition(project, CursorOf(project));
}

bool ReadAheadServes(ProjektInfo* project, const PlayListEntry* object) {
  return project && object && project == gCachedProject.load() && gActive.load() && !gBlocks.empty() &&
         Cacheable(object);
}

int ReadFromCache(ProjektInfo* project, SampleInfo* track, SampleInfo* channel, LONG sourceFrame, LONG count,
                  void* destination, LONG arrangementPosition, LONG format) {
  if (!project || project != gCachedProject.load() || !gActive.load() || !channel || !destination || count <= 0)
    return 0;
  // The cache thread holds the lists only while it changes them: the render
  // waits that long, and past it counts a miss.
  std::unique_lock<std::recursive_timed_mutex> lock(gMutex, std::defer_lock);
  if (!lock.try_lock_for(kRenderListWait)) {
    ++gMisses;
    return 0;
  }
  // Tracks are entered when the read-ahead starts or chooses its next chunk;
  // the render adds none (it allocates nothing).
  auto tc = track ? gTracks.find(track) : gTracks.end();
  if (tc != gTracks.end()) tc->second.playPosition = arrangementPosition;
  const LONG frameBytes = FrameBytesOf(channel);
  const LONG samplesPerFrame = channel->si_Channels > 0 ? channel->si_Channels : 1;
  const LONG end = sourceFrame + count;
  auto cc = gChannels.find(channel);
  // Every frame must be there before anything is copied.
  long first = -1;
  for (long k = -1, frame = sourceFrame; frame < end; frame = gBlocks[cc->second.blocks[k]].end) {
    k = cc == gChannels.end() ? -1
        : k < 0              ? IndexNear(cc->second.blocks, cc->second.readAt, frame)
                             : NextIndexHolding(cc->second.blocks, k, frame);
    if (k < 0) {
      ++gMisses;
      return 0;
    }
    if (first < 0) first = k;
  }
  LONG frame = sourceFrame;
  BYTE* out = static_cast<BYTE*>(destination);
  float* outFloat = static_cast<float*>(destination);
  for (long k = first; frame < end;) {
    CacheBlock& block = gBlocks[cc->second.blocks[k]];
    const LONG take = std::min(block.end, end) - frame;
    const BYTE* in = block.data + static_cast<size_t>(frame - block.first) * frameBytes;
    if (format == CACHE_FORMAT_FLOAT && frameBytes == 2 * samplesPerFrame) {
      Int16ToFloatBlock(outFloat, reinterpret_cast<const SHORT*>(in), take * samplesPerFrame);
      outFloat += static_cast<size_t>(take) * samplesPerFrame;
    } else {
      std::memcpy(out, in, static_cast<size_t>(take) * frameBytes);
      out += static_cast<size_t>(take) * frameBytes;
    }
    block.lastUse = arrangementPosition;
    frame += take;
    if (frame >= block.end && block.use > 0 && --block.use == 0) --gInUse;
    if (frame < end) k = NextIndexHolding(cc->second.blocks, k, frame);
    cc->second.readAt = k;
  }
  if (tc != gTracks.end()) tc->second.playPosition = arrangementPosition + count;
  return 1;
}

void ReleaseCacheBlocks(SampleInfo* channel) {
  if (!channel) return;
  // A chunk being read (outside the list lock) is finished first, so that
  // its blocks are not entered for the channel afterwards; the cache thread itself
  // holds the read lock already.
  std::unique_lock<std::mutex> reading(gReadMutex, std::defer_lock);
  if (!tReadingChunk) reading.lock();
  std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
  auto it = gChannels.find(channel);
  if (it != gChannels.end()) {
    for (int b : it->second.blocks) {
      if (gBlocks[b].use > 0) --gInUse;
      gBlocks[b].channel = nullptr;
      gBlocks[b].use = 0;
      gFree.push_back(b);
    }
    gChannels.erase(it);
  }
  if (gFillingChannel == channel) gFillingChannel = nullptr;
  CloseCacheFile(channel);
  gTracks.erase(channel);
  for (auto o = gObjectCached.begin(); o != gObjectCached.end();)
    o = o->first->ple_SI == channel ? gObjectCached.erase(o) : std::next(o);
}

void ReleaseProjectCache(SampleInfo* channel) {
  if (!channel) return;
  ReleaseCacheBlocks(channel);
  ForgetRecordChannel(channel);
}

void ReleaseWaveProjectCache(ProjektInfo* project) {
  if (!project) return;
  FlushProjectRecordCache(project);
  for (auto* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) ReleaseProjectCache(si);
}

void AppendDiskLoad(char* text, size_t size) {
  if (!text || !gActive.load()) return;
  const DWORD now = timeGetTime();
  const DWORD elapsed = now - gMeterBase;
  LONG load = elapsed > 0 ? static_cast<LONG>(static_cast<LONGLONG>(gBusy.load()) * 100 / elapsed) : 0;
  load = std::min<LONG>(load, 100);
  gMeterBase += elapsed / 4;
  gBusy = gBusy.load() * 3 / 4;
  const size_t used = std::strlen(text);
  if (used < size) std::snprintf(text + used, size - used, "   Disk: %d %%", static_cast<int>(load));
}

void ReportCacheStatistics() {
  if (!(g_Settings.ProgramOptions & kShowCachedArea)) return;
  // The third pane shows it; the text stays valid for the posted message.
  static char text[64];
  std::snprintf(text, sizeof text, "%dK read  %d misses", static_cast<int>(gBlocksRead.load() * 16),
                static_cast<int>(gMisses.load()));
  if (HWND frame = GetMainFrameWindow()) PostMessage(frame, WM_FRAME_STATUSTEXT, 0x80002, reinterpret_cast<LPARAM>(text));
}

CacheStatistics GetCacheStatistics() {
  std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
  CacheStatistics s{};
  s.blocks = static_cast<LONG>(gBlocks.size());
  s.megabytes = gMegabytes;
  s.inUse = gInUse;
  s.blocksRead = gBlocksRead.load();
  s.misses = gMisses.load();
  s.capacity = gCapacity;
  s.readAhead = gReadAhead;
  s.peakTracks = gPeakTracks;
  s.peakObjects = gPeakObjects;
  s.preloadPasses = gPreloadPasses;
  s.active = gActive.load();
  s.failed = gFailed.load();
  return s;
}

void ForgetCachePreloadTime() { gReadTime = -1; }

void RecomputeCacheReadAhead() {
  if (!gActive.load()) return;
  std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
  const LONG percent = std::clamp<LONG>(g_Settings.CacheReadPageValue, 10, 100);
  const LONG optimise = (g_Settings.ProgramOptions & kOptimiseScrubbing) ? gHalfWindow : 0;
  gReadAhead = static_cast<LONG>(static_cast<LONGLONG>(gCapacity - optimise) * percent / 100);
}

void StopCacheBackgroundFill() { gBackground = false; }

void RestartCacheAtCursor() {
  ProjektInfo* project = gCachedProject.load();
  if (!project) return;
  std::lock_guard<std::recursive_timed_mutex> lock(gMutex);
  gFillingChannel = nullptr;
  gBackground = true;
  gFillDone = false;
  ReadAheadFrom(CursorOf(project));
}

LONG MeasureCacheTracks(ProjektInfo* project, LONG position) {
  if (!project || project->pi_Type != PROJECT_VIP) return 0;
  return MeasureDemand(project, position).peakTracks;
}
