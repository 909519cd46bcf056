#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/ObjectRender.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/TrackMix.h"
#include "host/kernel/Files.h"
#include "host/mm/Mmio.h"
#include "host/user/Input.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/ProjectWindows.h"

namespace {

class DiskCacheTest : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    g_Settings.CacheMem[0] = 0;  // off up to 8 tracks
    g_Settings.CacheMem[1] = 6;  // 16 MB up to 16
    g_Settings.CacheMem[2] = 8;
    g_Settings.CacheMem[3] = 10;
    g_Settings.CacheReadPageValue = 80;
    g_Settings.ProgramOptions &= ~0x38000u;
  }
  void TearDown() override {
    DropProjects();
    PlaybackFixture::TearDown();
  }
  void DropProjects() {
    SetCachedProject(nullptr);
    for (ProjektInfo* v : vips_) DeleteProjekt(v);
    for (ProjektInfo* s : sources_) DeleteProjekt(s);
    vips_.clear();
    sources_.clear();
  }

  // A virtual project of `tracks` stereo tracks, each playing its own WAV
  // from the start for `seconds`, in `pieces` consecutive objects.
  ProjektInfo* FileVip(LONG tracks, int seconds, LONG pieces = 1, int bits = 16) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_VIP;
    params.pp_Channels = tracks;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = 44100 * seconds;
    params.pp_Sample.sp_Bits = 16;
    params.pp_TemplateIndex = 6;
    std::snprintf(params.pp_Name, sizeof params.pp_Name, "cache");
    ProjektInfo* v = CreateProjekt(&params);
    EXPECT_NE(v, nullptr);
    vips_.push_back(v);
    for (LONG i = 0; i < tracks; ++i) {
      char name[32], synth[64];
      std::snprintf(name, sizeof name, "s%ld.wav", static_cast<long>(i));
      std::snprintf(synth, sizeof synth, "synth %d sine %ld", seconds, static_cast<long>(200 + 50 * i));
      // Plain PCM headers (sox writes the extensible kind above 16 bits).
      const std::string format = "-r 44100 -c 2 -t wavpcm -b " + std::to_string(bits);
      ProjektInfo* s = OpenWav(MakeWav(name, format.c_str(), synth));
      sources_.push_back(s);
      const LONG length = 44100 * seconds / pieces;
      for (LONG k = 0; k < pieces; ++k) {
        PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
        o->ple_SI = FirstEntry<SampleInfo>(&s->pi_Channels);
        o->ple_PI = s;
        o->ple_StartZeit = o->ple_SourceStart = k * length;
        o->ple_EndZeit = o->ple_SourceEnd = (k + 1) * length;
        o->ple_TimeStamp = -1;
        LockSample(o->ple_SI);
        InsertObjectSorted(o, GetVipTrack(v, i));
      }
    }
    return v;
  }
  std::vector<int16_t> Source(LONG i) {
    std::string path = dir_ + "/s" + std::to_string(i) + ".wav";
    return WavSamples(path);
  }
  static PlayListEntry* ObjectOf(ProjektInfo* v, LONG track) {
    return FirstEntry<PlayListEntry>(&GetVipTrack(v, track)->si_Objects);
  }
  // One read through the cache of what track `t` plays at `at`.
  static int ReadOnce(ProjektInfo* v, LONG t, LONG at, LONG frames, std::vector<int16_t>* out) {
    PlayListEntry* o = ObjectOf(v, t);
    out->assign(static_cast<size_t>(frames) * 2, 0);
    return ReadFromCache(v, GetVipTrack(v, t), o->ple_SI, o->ple_SourceStart + at - o->ple_StartZeit, frames,
                         out->data(), at, CACHE_FORMAT_RAW);
  }
  // The same, again when a read neither got its frames nor counted a miss.
  static int Read(ProjektInfo* v, LONG t, LONG at, LONG frames, std::vector<int16_t>* out) {
    for (int attempt = 0;; ++attempt) {
      const LONG misses = GetCacheStatistics().misses;
      const int r = ReadOnce(v, t, at, frames, out);
      if (r || GetCacheStatistics().misses != misses || attempt == 1000) return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::vector<ProjektInfo*> vips_, sources_;
};

TEST_F(DiskCacheTest, TwelveTracksUseTheSixteenTrackSizeAndReadAhead) {
  ProjektInfo* v = FileVip(12, 6);
  DWORD expected = 7;
  const LONG estimate = EstimateCachePreload(v, 0, 0, &expected);
  EXPECT_GT(estimate, 12 * 16384 * 4 - 1);
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  EXPECT_EQ(EstimateCachePreload(v, 0, 0, nullptr), estimate);
  EXPECT_EQ(EstimateCachePreload(v, 0, 1, nullptr), estimate / 16);
  CacheStatistics s = GetCacheStatistics();
  EXPECT_EQ(s.peakTracks, 12);
  EXPECT_EQ(s.megabytes, 16);  // the class of up to 16 tracks
  EXPECT_TRUE(s.active);
  EXPECT_GT(s.blocksRead, 0);
  for (LONG t = 0; t < 12; ++t) {
    std::vector<int16_t> got;
    ASSERT_EQ(Read(v, t, 0, 16384, &got), 1) << t;
    std::vector<int16_t> want = Source(t);
    EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin(), want.begin() + got.size()), got), -1) << t;
  }
  EXPECT_EQ(GetCacheStatistics().misses, 0);
  // The thread reads ahead as the position moves on.
  const LONG later = 44100 * 4;
  for (LONG at = 16384; at <= later; at += 8192) {
    SetCachePosition(v, at);
    std::vector<int16_t> got;
    for (LONG t = 0; t < 12; ++t) {
      ASSERT_TRUE(PumpUntil([&] { return Read(v, t, at, 4096, &got) == 1; }, 5000)) << t << " at " << at;
    }
  }
  std::vector<int16_t> got;
  ASSERT_EQ(Read(v, 3, later, 1000, &got), 1);
  std::vector<int16_t> want = Source(3);
  EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin() + 2 * later, want.begin() + 2 * later + 2000), got), -1);
  g_CurrentProject = v;
  StopPlaybackCache(v);
  EXPECT_FALSE(GetCacheStatistics().active);
  EXPECT_EQ(Read(v, 3, later, 1000, &got), 0);
  // Stopped, the thread fills around the cursor and says so.
  EXPECT_TRUE(PumpUntil([] { return g_MainFrame->GetStatusPaneText(0).find("Cache Preloaded") != std::string::npos; },
                        5000))
      << g_MainFrame->GetStatusPaneText(0);
  g_CurrentProject = nullptr;
}

// Stopped, the cache fills around the cursor; a cursor moved later (seen by
// the main frame's timer) fills it there again, once.
TEST_F(DiskCacheTest, ACursorMovedAfterPlaybackFillsTheCacheThereAgain) {
  g_Settings.CacheMem[1] = 1;  // 2 MB: about a second of each of the twelve tracks
  ProjektInfo* v = FileVip(12, 6);
  g_CurrentProject = v;
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  StopPlaybackCache(v);
  auto said = [] { return g_MainFrame->GetStatusPaneText(0).find("Cache Preloaded") != std::string::npos; };
  ASSERT_TRUE(PumpUntil(said, 5000)) << g_MainFrame->GetStatusPaneText(0);
  ASSERT_TRUE(WaitForCacheIdle(5000));
  const LONG before = GetCacheStatistics().blocksRead;
  // Nothing moved: nothing more is read.
  UpdatePlayPositionTick();
  ASSERT_TRUE(WaitForCacheIdle(5000));
  PumpFor(50);
  EXPECT_EQ(GetCacheStatistics().blocksRead, before);
  EXPECT_TRUE(said());
  // The cursor at 4 s: the status line is cleared and the fill runs there,
  // then says so again (two updates of the pane; both may be handled in one
  // pump, so the count is what is waited for).
  const int updates = g_MainFrame->GetStatusPaneUpdates(0);
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 4 * 44100;
  UpdatePlayPositionTick();
  ASSERT_TRUE(PumpUntil([&] { return g_MainFrame->GetStatusPaneUpdates(0) >= updates + 2 && said(); }, 5000))
      << g_MainFrame->GetStatusPaneUpdates(0) - updates << " " << g_MainFrame->GetStatusPaneText(0);
  ASSERT_TRUE(WaitForCacheIdle(5000));
  const LONG after = GetCacheStatistics().blocksRead;
  EXPECT_GT(after, before + 12);
  // A range starting at the same place moves nothing.
  v->pi_RangeInfo.ri_Right = 5 * 44100;
  UpdatePlayPositionTick();
  ASSERT_TRUE(WaitForCacheIdle(5000));
  EXPECT_EQ(GetCacheStatistics().blocksRead, after);
  g_CurrentProject = nullptr;
}

// Without the preload option the thread rests after playback, whatever the
// cursor does; the statistics are posted only with the cached-area option.
TEST_F(DiskCacheTest, WithoutThePreloadOptionTheCacheRestsAfterPlayback) {
  g_Settings.CacheMem[1] = 1;
  g_Settings.ProgramOptions |= 0x10000u | 0x20000u;  // no preload; show the cached area
  ProjektInfo* v = FileVip(12, 6);
  g_CurrentProject = v;
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  const CacheStatistics started = GetCacheStatistics();
  StopPlaybackCache(v);
  // The statistics of the playback go to the third pane.
  char want[64];
  std::snprintf(want, sizeof want, "%dK read  %d misses", static_cast<int>(started.blocksRead * 16),
                static_cast<int>(started.misses));
  ASSERT_TRUE(PumpUntil([&] { return g_MainFrame->GetStatusPaneText(2) == want; }, 5000))
      << g_MainFrame->GetStatusPaneText(2);
  ASSERT_TRUE(WaitForCacheIdle(5000));
  const LONG before = GetCacheStatistics().blocksRead;
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 4 * 44100;
  UpdatePlayPositionTick();
  ASSERT_TRUE(WaitForCacheIdle(5000));
  PumpFor(50);
  EXPECT_EQ(GetCacheStatistics().blocksRead, before);
  EXPECT_EQ(g_MainFrame->GetStatusPaneText(0).find("Cache Preloaded"), std::string::npos);
  g_CurrentProject = nullptr;
}

// The load text of playback carries the read-ahead's share of the disk.
TEST_F(DiskCacheTest, TheDiskShareIsAppendedWhileTheReadAheadRuns) {
  char text[64] = "CPU: 1.00 % ";
  AppendDiskLoad(text, sizeof text);
  EXPECT_STREQ(text, "CPU: 1.00 % ");  // no read-ahead
  g_Settings.CacheMem[1] = 1;
  ProjektInfo* v = FileVip(12, 2);
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  AppendDiskLoad(text, sizeof text);
  int load = -1;
  ASSERT_EQ(std::sscanf(text, "CPU: 1.00 %%    Disk: %d %%", &load), 1) << text;
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100);
  // A full text stays whole.
  char full[14] = "CPU: 1.00 % ";
  AppendDiskLoad(full, sizeof full);
  EXPECT_STREQ(full, "CPU: 1.00 %  ");
  StopPlaybackCache(v);
}

TEST_F(DiskCacheTest, AFullPoolLeavesTheNextChunkUnreadAndTheThreadRests) {
  // 12 tracks of 10 s: the 16 MB pool holds about 8 s of each.
  ProjektInfo* v = FileVip(12, 10);
  const LONG before = GetCacheStatistics().blocksRead;
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  const CacheStatistics start = GetCacheStatistics();
  ASSERT_LT(start.capacity, 44100 * 10);
  // The thread fills the pool and then waits: the chunk that finds no room
  // is not read (to be dropped and read again and again).
  LONG read = -1;
  bool settled = false;
  for (int i = 0; i < 100 && !settled; ++i) {
    read = GetCacheStatistics().blocksRead;
    PumpFor(100);
    settled = WaitForCacheIdle(0) && GetCacheStatistics().blocksRead == read;
  }
  ASSERT_TRUE(settled);
  EXPECT_GE(read - before, start.blocks * 9 / 10);
  EXPECT_LE(read - before, start.blocks);
  PumpFor(300);
  EXPECT_TRUE(WaitForCacheIdle(0));
  EXPECT_EQ(GetCacheStatistics().blocksRead, read);
  // As playback moves on, what it passed makes room for what lies beyond
  // the first fill.
  const LONG beyond = start.capacity + 44100;
  std::vector<int16_t> got;
  for (LONG at = 0; at <= beyond; at += 4096) {
    SetCachePosition(v, at);
    for (LONG t = 0; t < 12; ++t)
      ASSERT_TRUE(PumpUntil([&] { return Read(v, t, at, 4096, &got) == 1; }, 5000)) << t << " at " << at;
  }
  // The last read: track 11 at the last multiple of 4096 frames.
  const size_t last = 2 * static_cast<size_t>(beyond / 4096 * 4096);
  std::vector<int16_t> want = Source(11);
  EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin() + static_cast<long>(last),
                                                  want.begin() + static_cast<long>(last) + 8192),
                            got),
            -1);
}

// The read system calls of this process so far.
long ReadCalls() {
  FILE* io = std::fopen("/proc/self/io", "r");
  if (!io) return -1;
  char line[128];
  long calls = -1;
  while (std::fgets(line, sizeof line, io))
    if (std::sscanf(line, "syscr: %ld", &calls) == 1) break;
  std::fclose(io);
  return calls;
}

TEST_F(DiskCacheTest, AChunkIsReadIntoItsBlocksInFewLargeReads) {
  // 12 tracks of 10 s: the preload reads about 800 blocks of 16 KB, many
  // blocks (following each other in the file and in the pool) a read, and
  // every sample arrives whole.
  ProjektInfo* v = FileVip(12, 10);
  const LONG blocksBefore = GetCacheStatistics().blocksRead;
  const long callsBefore = ReadCalls();
  ASSERT_GE(callsBefore, 0);
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  const long calls = ReadCalls() - callsBefore;
  const LONG blocks = GetCacheStatistics().blocksRead - blocksBefore;
  EXPECT_GE(blocks, 400);
  EXPECT_LT(calls * 8, blocks) << calls << " reads for " << blocks << " blocks";
  std::vector<int16_t> got;
  const std::vector<int16_t> want = Source(7);
  for (LONG at : {0L, 16384L * 3 + 100, 100000L}) {
    ASSERT_EQ(Read(v, 7, at, 4096, &got), 1) << at;
    EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin() + 2 * at, want.begin() + 2 * (at + 4096)), got), -1) << at;
  }
  StopPlaybackCache(v);
}

// The open-file flags of this process's descriptors of `path`.
std::vector<long> DescriptorFlags(const std::string& path) {
  std::vector<long> flags;
  std::error_code e;
  const std::filesystem::path want = std::filesystem::weakly_canonical(path, e);
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", e)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd.path(), ignored) != want) continue;
    std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
    std::string key;
    long value = 0;
    while (info >> key) {
      if (key == "flags:") {
        info >> std::oct >> value;
        break;
      }
    }
    flags.push_back(value);
  }
  return flags;
}

// Whether the file system of `path` takes O_DIRECT, asked of the kernel.
bool TakesDirect(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT);
  if (fd < 0) return false;
  void* block = nullptr;
  const bool ok = posix_memalign(&block, 4096, 4096) == 0 && ::pread(fd, block, 4096, 0) >= 0;
  std::free(block);
  ::close(fd);
  return ok;
}

// The read-ahead reads through a handle of its own, sector-aligned and
// without the system cache where the file system takes that: the file's own
// handle, which the page memory positions and reads on the main thread,
// stays where it was. The handle goes with the channel's blocks.
TEST_F(DiskCacheTest, TheReadAheadReadsThroughItsOwnUnbufferedHandle) {
  ProjektInfo* v = FileVip(12, 3);
  SampleInfo* si = ObjectOf(v, 4)->ple_SI;
  // Track 5 plays its source from 1 s on, past the end of its file for the
  // last second.
  PlayListEntry* late = ObjectOf(v, 5);
  late->ple_SourceStart = 44100;
  late->ple_SourceEnd = 44100 * 4;
  HMMIO own = si->si_Extension->sf_Handle;
  ASSERT_NE(own, nullptr);
  ASSERT_GT(mmioSeek(own, 1000, SEEK_SET), 0);
  const std::string path = dir_ + "/s4.wav";
  const size_t handles = DescriptorFlags(path).size();
  ASSERT_GE(handles, 1u);
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  EXPECT_EQ(mmioSeek(own, 0, SEEK_CUR), 1000);
  const std::vector<long> flags = DescriptorFlags(path);
  EXPECT_EQ(flags.size(), handles + 1);
  if (TakesDirect(path)) {
    EXPECT_TRUE(std::any_of(flags.begin(), flags.end(), [](long f) { return (f & O_DIRECT) != 0; }));
  }
  // Every sample whole, where the data neither starts nor ends on a sector.
  const std::vector<int16_t> want = Source(4);
  std::vector<int16_t> got;
  for (LONG at : {0L, 77777L, 44100L * 3 - 4096}) {
    ASSERT_EQ(Read(v, 4, at, 4096, &got), 1) << at;
    EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin() + 2 * at, want.begin() + 2 * (at + 4096)), got), -1)
        << at;
  }
  // What the file holds comes in up to its end; nothing is cached beyond.
  const std::vector<int16_t> five = Source(5);
  const LONG last = 44100 * 2 - 4096;
  ASSERT_EQ(Read(v, 5, last, 4096, &got), 1);
  EXPECT_EQ(FirstDifference(std::vector<int16_t>(five.end() - 2 * 4096, five.end()), got), -1);
  EXPECT_EQ(Read(v, 5, last + 2048, 4096, &got), 0);
  // No read-ahead runs meanwhile, so nothing opens it again.
  HoldCacheThread(true);
  ReleaseProjectCache(si);
  EXPECT_EQ(DescriptorFlags(path).size(), handles);
  HoldCacheThread(false);
}

// The render waits for the lists while the cache thread changes them (a
// moment: it copies no samples under the lock), but not for longer: a hold
// that does not end soon is a miss.
TEST_F(DiskCacheTest, ReadsWaitForTheListLockAMomentOnly) {
  ProjektInfo* v = FileVip(12, 2);
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  std::vector<int16_t> got;
  ASSERT_EQ(Read(v, 0, 0, 4096, &got), 1);
  // The holder keeps the lists from before the read starts until `hold`
  // after it started.
  struct Held {
    std::atomic<bool> holding{false}, reading{false}, release{false};
    std::chrono::microseconds hold{0};
  };
  auto holdWhile = [](Held* held) {
    return std::thread([held] {
      RunWithCacheListsHeld(
          [](void* user) {
            auto* h = static_cast<Held*>(user);
            h->holding = true;
            while (!h->reading && !h->release) {
            }
            const auto until = std::chrono::steady_clock::now() + h->hold;
            while (std::chrono::steady_clock::now() < until && !h->release) {
            }
          },
          held);
    });
  };
  // A short hold (100 µs into the read): the read gets its data (a machine
  // that stalls the holder gets five tries).
  int served = 0;
  for (int attempt = 0; attempt < 5 && served == 0; ++attempt) {
    Held held;
    held.hold = std::chrono::microseconds(100);
    std::thread holder = holdWhile(&held);
    while (!held.holding) std::this_thread::yield();
    held.reading = true;
    served += ReadOnce(v, 0, 0, 4096, &got);
    holder.join();
  }
  EXPECT_EQ(served, 1);
  // A hold of seconds: the read gives up at once and counts a miss.
  Held held;
  held.hold = std::chrono::seconds(5);
  const LONG misses = GetCacheStatistics().misses;
  std::thread holder = holdWhile(&held);
  while (!held.holding) std::this_thread::yield();
  held.reading = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadOnce(v, 0, 0, 4096, &got), 0);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  held.release = true;
  holder.join();
  EXPECT_LT(ms, 50.0);
  EXPECT_EQ(GetCacheStatistics().misses, misses + 1);
  EXPECT_EQ(Read(v, 0, 0, 4096, &got), 1);
}

// While the read-ahead runs, the render takes what it serves from it only:
// what it has not read plays silence, and the file is not read (the
// playback thread reads no file). An object it does not serve (at another
// speed) is read from its file; once playback stopped, every object is.
TEST_F(DiskCacheTest, ServedObjectsAreNeverReadFromTheirFilesWhileThePlaybackRuns) {
  g_Settings.CacheMem[0] = 1;  // 2 MB
  ProjektInfo* v = FileVip(3, 20);
  ObjectOf(v, 1)->ple_RateFactor = 1.5f;
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  // Beyond what the whole pool holds.
  const CacheStatistics s = GetCacheStatistics();
  const LONG frames = 1000, at = 44100 * 15;
  ASSERT_GT(at, s.blocks * kCacheBlockBytes / 4);
  auto render = [&](LONG t) {
    PlayListEntry* o = ObjectOf(v, t);
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 7);
    const int r = ReadObjectSource(v, o, GetVipTrack(v, t), o->ple_SI, frames * 2, out.data(),
                                   static_cast<LONGLONG>(at) * 2, 0, at, 0);
    EXPECT_EQ(r, 1) << t;
    return out;
  };
  const std::vector<int16_t> file0 = Source(0), file1 = Source(1);
  const std::vector<int16_t> expected0(file0.begin() + at * 2, file0.begin() + (at + frames) * 2);
  const std::vector<int16_t> expected1(file1.begin() + at * 2, file1.begin() + (at + frames) * 2);
  const LONG misses = GetCacheStatistics().misses;
  EXPECT_EQ(render(0), std::vector<int16_t>(static_cast<size_t>(frames) * 2, 0));
  EXPECT_GT(GetCacheStatistics().misses, misses);
  EXPECT_EQ(render(1), expected1);
  StopPlaybackCache(v);
  EXPECT_EQ(render(0), expected0);
}

// The same for 24-bit sources, which the render converts through a buffer
// of its own: a served object's miss plays silence, an object the
// read-ahead does not serve is read from its file.
TEST_F(DiskCacheTest, Served24BitObjectsAreNeverReadFromTheirFilesEither) {
  g_Settings.CacheMem[0] = 1;  // 2 MB
  ProjektInfo* v = FileVip(3, 20, 1, 24);
  ObjectOf(v, 1)->ple_RateFactor = 1.5f;
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  const LONG frames = 1000, at = 44100 * 15;
  ASSERT_GT(at, GetCacheStatistics().blocks * kCacheBlockBytes / 6);
  auto render = [&](LONG t) {
    PlayListEntry* o = ObjectOf(v, t);
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 7);
    EXPECT_EQ(ReadObjectSource(v, o, GetVipTrack(v, t), o->ple_SI, frames * 2, out.data(),
                               static_cast<LONGLONG>(at) * 2, 0, at, 0),
              1)
        << t;
    return out;
  };
  const auto silent = [](const std::vector<int16_t>& x) {
    return std::all_of(x.begin(), x.end(), [](int16_t s) { return s == 0; });
  };
  const LONG misses = GetCacheStatistics().misses;
  EXPECT_TRUE(silent(render(0)));
  EXPECT_GT(GetCacheStatistics().misses, misses);
  // The sine of the file, not silence and not what the buffer held.
  const std::vector<int16_t> fromFile = render(1);
  EXPECT_FALSE(silent(fromFile));
  EXPECT_GT(*std::max_element(fromFile.begin(), fromFile.end()), 1000);
  StopPlaybackCache(v);
  EXPECT_FALSE(silent(render(0)));
}

TEST_F(DiskCacheTest, SmallProjectsPlayWithoutCacheAndMissesCount) {
  ProjektInfo* small = FileVip(5, 2);
  EXPECT_EQ(StartPlaybackCache(small, 0), 0);
  EXPECT_EQ(GetCacheStatistics().blocks, 0);
  std::vector<int16_t> got;
  EXPECT_EQ(Read(small, 0, 0, 100, &got), 0);
  // With a size for up to 8 tracks the cache runs; a read past what it holds misses.
  g_Settings.CacheMem[0] = 1;
  ASSERT_EQ(StartPlaybackCache(small, 0), 1);
  EXPECT_EQ(GetCacheStatistics().megabytes, 2);
  const LONG misses = GetCacheStatistics().misses;
  EXPECT_EQ(Read(small, 0, 0, 100, &got), 1);
  const CacheStatistics s = GetCacheStatistics();
  EXPECT_EQ(Read(small, 0, s.capacity * 2, 100, &got), 0);
  EXPECT_EQ(GetCacheStatistics().misses, misses + 1);
}

TEST_F(DiskCacheTest, ObjectsAtAnotherSpeedAreNeverCached) {
  g_Settings.CacheMem[0] = 2;
  ProjektInfo* v = FileVip(3, 2);
  ObjectOf(v, 1)->ple_RateFactor = 1.5f;
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  std::vector<int16_t> got;
  EXPECT_EQ(Read(v, 0, 0, 1000, &got), 1);
  EXPECT_EQ(Read(v, 1, 0, 1000, &got), 0);
  EXPECT_EQ(Read(v, 2, 0, 1000, &got), 1);
}

TEST_F(DiskCacheTest, ReleasingAChannelGivesItsBlocksBack) {
  g_Settings.CacheMem[0] = 2;
  ProjektInfo* v = FileVip(3, 2);
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  std::vector<int16_t> got;
  ASSERT_EQ(Read(v, 0, 0, 1000, &got), 1);
  ReleaseProjectCache(ObjectOf(v, 0)->ple_SI);
  EXPECT_EQ(Read(v, 0, 0, 1000, &got), 0);
}

TEST_F(DiskCacheTest, ClosingAChannelsFilesGivesItsBlocksBack) {
  g_Settings.CacheMem[0] = 2;
  ProjektInfo* v = FileVip(3, 2);
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  std::vector<int16_t> got;
  ASSERT_EQ(Read(v, 0, 0, 1000, &got), 1);
  ASSERT_EQ(Read(v, 1, 0, 1000, &got), 1);
  // No read-ahead runs meanwhile, so nothing is read for it again.
  HoldCacheThread(true);
  const LONG inUse = GetCacheStatistics().inUse;
  EXPECT_GT(inUse, 0);
  ClosePartFiles(ObjectOf(v, 0)->ple_SI);
  EXPECT_EQ(Read(v, 0, 0, 1000, &got), 0);
  EXPECT_LT(GetCacheStatistics().inUse, inUse);
  // The other channels keep theirs.
  EXPECT_EQ(Read(v, 1, 0, 1000, &got), 1);
  HoldCacheThread(false);
}

// The size follows the track count of the busiest point; a network source
// makes a cache of the smallest size where there would be none, a CD-ROM
// source counts as eight tracks more.
TEST_F(DiskCacheTest, NetworkAndCdRomSourcesChangeTheCacheSize) {
  struct Case {
    UINT driveType;
    bool unc;  // one source named by a network path ("\\server\share\...")
    LONG tracks;
    LONG peakTracks;
    LONG megabytes;  // 0: no cache
  } cases[] = {
      {DRIVE_FIXED, false, 5, 5, 0},  {DRIVE_REMOTE, false, 5, 5, 2},  {DRIVE_FIXED, true, 5, 5, 2},
      {DRIVE_CDROM, false, 5, 13, 16}, {DRIVE_CDROM, false, 12, 20, 32}, {DRIVE_FIXED, false, 12, 12, 16},
  };
  for (const Case& c : cases) {
    trelvo::test::SetDriveTypeOverride(c.driveType);
    ProjektInfo* v = FileVip(c.tracks, 1);
    // Only the name changes: the file stays open through its handle.
    char kept[MAX_PATH];
    char* name = ObjectOf(v, 2)->ple_SI->si_Extension->sf_Name;
    std::snprintf(kept, sizeof kept, "%s", name);
    if (c.unc) std::snprintf(name, MAX_PATH, "\\\\server\\share\\s2.wav");
    EXPECT_EQ(StartPlaybackCache(v, 0), c.megabytes > 0 ? 1 : 0) << c.driveType << " " << c.tracks;
    if (c.megabytes > 0) {
      EXPECT_EQ(GetCacheStatistics().peakTracks, c.peakTracks) << c.driveType << " " << c.tracks;
      EXPECT_EQ(GetCacheStatistics().megabytes, c.megabytes) << c.driveType << " " << c.tracks;
    }
    EXPECT_EQ(MeasureCacheTracks(v, 0), c.peakTracks);
    StopPlaybackCache(v);
    std::snprintf(name, MAX_PATH, "%s", kept);
    DropProjects();
  }
  trelvo::test::SetDriveTypeOverride(0);
}

// Two tracks on local disks start without a preload; on a network drive
// (or a CD-ROM) they are preloaded like larger projects.
TEST_F(DiskCacheTest, SmallProjectsArePreloadedOnlyFromNetworkOrCdRom) {
  g_Settings.CacheMem[0] = 2;
  for (UINT type : {DRIVE_FIXED, DRIVE_REMOTE, DRIVE_CDROM}) {
    trelvo::test::SetDriveTypeOverride(type);
    ProjektInfo* v = FileVip(2, 2);
    const LONG estimate = EstimateCachePreload(v, 0, 0, nullptr);
    ASSERT_EQ(StartPlaybackCache(v, 0), 1) << type;
    if (type == DRIVE_FIXED) {
      EXPECT_EQ(estimate, 0);
      EXPECT_EQ(GetCacheStatistics().preloadPasses, 0);
    } else {
      EXPECT_GT(estimate, 0) << type;
      EXPECT_GT(GetCacheStatistics().preloadPasses, 0) << type;
    }
    StopPlaybackCache(v);
    DropProjects();
  }
  trelvo::test::SetDriveTypeOverride(0);
}

// The preload runs as many passes as objects play at the busiest point,
// even when short objects would take more reads to fill the read-ahead;
// Escape ends it after the pass that sees it, and playback starts anyway.
TEST_F(DiskCacheTest, ThePreloadRunsOnePassPerObjectAndStopsOnEscape) {
  g_Settings.CacheMem[0] = 2;
  ProjektInfo* v = FileVip(3, 4, 16);
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  EXPECT_EQ(GetCacheStatistics().peakObjects, 3);
  EXPECT_EQ(GetCacheStatistics().preloadPasses, 3);
  EXPECT_EQ(g_MainFrame->GetStatusPaneText(0), "");
  StopPlaybackCache(v);
  SetCachedProject(nullptr);
  host::SetKeyState(VK_ESCAPE, true);
  const int started = StartPlaybackCache(v, 0);
  host::SetKeyState(VK_ESCAPE, false);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(GetCacheStatistics().preloadPasses, 1);
  EXPECT_TRUE(GetCacheStatistics().active);
}

TEST_F(DiskCacheTest, LoopedRangesReadAheadAcrossTheLoopEnd) {
  g_Settings.CacheMem[0] = 2;
  ProjektInfo* v = FileVip(3, 4);
  RangeParams range{0, 44100, -30000, 30000, "loop"};
  v->pi_SelectedRange = NewRangeEntry(v, range);
  ASSERT_NE(v->pi_SelectedRange, nullptr);
  const LONG near = 44100 - 8000;
  ASSERT_EQ(StartPlaybackCache(v, near), 1);
  std::vector<int16_t> got;
  EXPECT_EQ(Read(v, 0, near, 4000, &got), 1);
  // Nothing behind the range end is read; the range start follows.
  EXPECT_EQ(Read(v, 0, 44100, 100, &got), 0);
  for (LONG t = 0; t < 3; ++t) EXPECT_TRUE(PumpUntil([&] { return Read(v, t, 0, 4096, &got) == 1; }, 5000)) << t;
  std::vector<int16_t> want = Source(2);
  EXPECT_EQ(FirstDifference(std::vector<int16_t>(want.begin(), want.begin() + got.size()), got), -1);
  // A reported position past the range end wraps to its start.
  SetCachePosition(v, 44100 + 100);
  EXPECT_TRUE(PumpUntil([&] { return Read(v, 1, 100, 4096, &got) == 1; }, 5000));
}

TEST_F(DiskCacheTest, TwoTrackProjectsStartAtOnceAndAreFilledByTheThread) {
  g_Settings.CacheMem[0] = 2;
  ProjektInfo* v = FileVip(2, 2);
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  std::vector<int16_t> got;
  // No preload: the thread reads ahead once playback runs.
  EXPECT_TRUE(PumpUntil([&] { return Read(v, 1, 0, 4096, &got) == 1; }, 5000));
}

}  // namespace
