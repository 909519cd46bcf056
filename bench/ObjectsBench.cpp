// Times two object commands on a virtual project of 10 000 objects on 32
// tracks, each with its undo snapshot: Duplicate Objects on every object,
// and moving every object to the next track. The reference is a plain copy
// of as many object records as the command copies (the duplicates and the
// snapshot's copies), in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kTracks = 32;
constexpr int kObjects = 10000;
constexpr int kRounds = 3;
constexpr int kGroupSize = 10;  // consecutive objects of a track share a group

ProjektInfo* MakeProject(LONG kind, LONG channels, LONG length, DWORD creation, LONG type, const char* name) {
  ProjectParams p{};
  p.pp_Kind = kind;
  p.pp_Channels = channels;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = length;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = creation;
  p.pp_TemplateIndex = type;
  std::snprintf(p.pp_Name, sizeof p.pp_Name, "%s", name);
  return CreateProjekt(&p);
}

std::vector<SampleInfo*> TracksOf(ProjektInfo* vip) {
  std::vector<SampleInfo*> v;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t)) v.push_back(t);
  return v;
}

// 10 000 selected objects of 1000 samples, 2000 apart, dealt over the tracks.
ProjektInfo* MakeArrangement(ProjektInfo* wave) {
  ProjektInfo* vip = MakeProject(PROJECT_VIP, kTracks, 44100 * 600, 0, 9, "bench");
  if (!vip) return nullptr;
  SampleInfo* source = FirstEntry<SampleInfo>(&wave->pi_Channels);
  std::vector<SampleInfo*> tracks = TracksOf(vip);
  for (int i = 0; i < kObjects; ++i) {
    PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
    if (!o) return vip;
    const LONG slot = i / kTracks;
    o->ple_SI = source;
    o->ple_PI = wave;
    o->ple_StartZeit = slot * 2000;
    o->ple_EndZeit = o->ple_StartZeit + 1000;
    o->ple_SourceStart = 1000;
    o->ple_SourceEnd = 2000;
    o->ple_LeftBorder = 1000;
    o->ple_RightBorder = 2000;
    o->ple_Flags = OF_SELECTED;
    o->ple_Group = static_cast<WORD>(1 + (i % kTracks) * 1000 + slot / kGroupSize);
    o->ple_TimeStamp = -1;
    LockSample(source);
    SampleInfo* t = tracks[static_cast<size_t>(i % kTracks)];
    AddListTail(&t->si_Objects, o, &t->si_ObjectCount);
  }
  for (SampleInfo* t : tracks) UpdateTrackOverlaps(vip, t);
  return vip;
}

LONG CountObjects(ProjektInfo* vip) {
  LONG n = 0;
  for (SampleInfo* t : TracksOf(vip)) n += t->si_ObjectCount;
  return n;
}

// Every track's objects go to the next track, the last track's to the first.
void MoveAllToNextTrack(ProjektInfo* vip, SampleInfo* spare) {
  std::vector<SampleInfo*> tracks = TracksOf(vip);
  MoveSelectedObjectsToTrack(tracks.back(), spare, 0);
  for (size_t i = tracks.size() - 1; i > 0; --i) MoveSelectedObjectsToTrack(tracks[i - 1], tracks[i], 0);
  MoveSelectedObjectsToTrack(spare, tracks.front(), 0);
  for (SampleInfo* t : tracks) UpdateTrackOverlaps(vip, t);
  MarkVipModified(vip);
  SaveUndoSnapshot(vip, 0, 0, 0);
}

// Plain copies of `count` object records.
double PlainCopySeconds(const std::vector<PlayListEntry>& from, std::vector<PlayListEntry>& to, LONG count) {
  auto start = Clock::now();
  for (LONG done = 0; done < count;) {
    LONG n = std::min<LONG>(count - done, static_cast<LONG>(from.size()));
    std::memcpy(static_cast<void*>(to.data()), static_cast<const void*>(from.data()), n * sizeof(PlayListEntry));
    done += n;
  }
  double t = Seconds(start);
  volatile LONG sink = to[to.size() / 2].ple_StartZeit;
  (void)sink;
  return t;
}

void Print(const char* name, double ours, double reference) {
  std::printf("bench objects-%s: ours %.2f Mrecords/s, reference %.2f Mrecords/s, ratio %.3f\n", name, ours / 1e6,
              reference / 1e6, ours / reference);
}

}  // namespace

int main() {
  if (!InitGlobalInfo()) {
    std::fprintf(stderr, "bench_objects: no data model root\n");
    return 1;
  }
  ProjektInfo* wave = MakeProject(PROJECT_WAVE, 1, 100000, SI_RAM | SI_STEREO, 0, "source");
  ProjektInfo* scratch = MakeProject(PROJECT_VIP, 1, 1000, 0, 4, "scratch");
  if (!wave || !scratch) {
    std::fprintf(stderr, "bench_objects: cannot make the projects\n");
    return 1;
  }
  SampleInfo* spare = FirstEntry<SampleInfo>(&scratch->pi_Channels);
  std::vector<PlayListEntry> records(kObjects), copies(kObjects);
  double bestDuplicate = 0, bestMove = 0, bestPlain = 0, bestSnapshot = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    ProjektInfo* vip = MakeArrangement(wave);
    if (!vip || CountObjects(vip) != kObjects) {
      std::fprintf(stderr, "bench_objects: cannot build the arrangement\n");
      return 1;
    }
    // Duplicate Objects: 10 000 copies, then a snapshot of 20 000 objects.
    auto start = Clock::now();
    DuplicateSelectedObjects(vip);
    double t = Seconds(start);
    if (CountObjects(vip) != 2 * kObjects || vip->pi_UndoSnapshotCount != 1) {
      std::fprintf(stderr, "bench_objects: Duplicate Objects did not double the objects\n");
      return 1;
    }
    bestDuplicate = std::max(bestDuplicate, 3.0 * kObjects / t);
    // Every object to the next track, then a snapshot of 20 000 objects.
    for (SampleInfo* tr : TracksOf(vip)) ObjectOperation(vip, tr, 0, 0x7FFFFFFF, OO_SELECT_SPAN);
    start = Clock::now();
    MoveAllToNextTrack(vip, spare);
    t = Seconds(start);
    if (CountObjects(vip) != 2 * kObjects || vip->pi_UndoSnapshotCount != 2) {
      std::fprintf(stderr, "bench_objects: the move lost objects\n");
      return 1;
    }
    bestMove = std::max(bestMove, 2.0 * kObjects / t);
    // Where the time goes: one more snapshot of the 20 000 objects alone.
    start = Clock::now();
    SaveUndoSnapshot(vip, 0, 0, 0);
    bestSnapshot = std::min(bestSnapshot, Seconds(start));
    DeleteProjekt(vip);
    // The reference: the same number of records copied plainly.
    double plain = PlainCopySeconds(records, copies, 3 * kObjects);
    bestPlain = std::max(bestPlain, 3.0 * kObjects / plain);
  }
  Print("duplicate-all-10000x32", bestDuplicate, bestPlain);
  Print("move-all-10000x32", bestMove, bestPlain);
  std::fflush(stdout);
  // Each record of ours is an entry of its own taken from the entry pool and
  // linked into lists, each list step under the list lock.
  std::fprintf(stderr, "(an undo snapshot of %d objects alone: %.2f ms, %.2f Mrecords/s)\n", 2 * kObjects,
               bestSnapshot * 1e3, 2.0 * kObjects / bestSnapshot / 1e6);
  DeleteProjekt(scratch);
  DeleteProjekt(wave);
  FreeGlobalInfo();
  return 0;
}
