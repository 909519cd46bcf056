// Save and load of a virtual project of 32 tracks (the most a virtual
// project file may hold) and 10 000 objects (each track plays one of four RAM wave projects in short objects with fades),
// timed against `cp` of the saved file in the same run (ratio = cp time /
// ours, above 1 is faster). Each figure is the best of five runs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchSupport.h"
#include "host/base/Strings.h"
#include "host/mm/Mmio.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using bench::Clock;
using bench::Seconds;
using bench::TempFolder;

constexpr int kTracks = 32;
constexpr int kObjects = 10000;
constexpr int kSources = 4;
constexpr int kRuns = 5;

// Makes a ten-second mono 16-bit source held in RAM, 441 000 frames long; main stops the run when
// the result is null.
ProjektInfo* MakeSource(const std::string& folder, int i) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 44100 * 10;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  std::snprintf(p.pp_Name, sizeof p.pp_Name, "bench-source-%d", i);
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, folder);
  return CreateProjekt(&p);
}

// Builds the project to be saved by walking the channel list that CreateProjekt made for it and
// filling each track with objects on the shared sources. The project only refers to the sources,
// so they must outlive it.
ProjektInfo* MakeVip(const std::string& folder, ProjektInfo* const* sources) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_VIP;
  p.pp_Channels = kTracks;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 44100 * 600;
  p.pp_Sample.sp_Bits = 16;
  p.pp_TemplateIndex = 9;
  p.pp_Tempo = 120.0;
  p.pp_Resolution = 384;
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, "bench-project.vip");
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, folder);
  ProjektInfo* v = CreateProjekt(&p);
  if (!v) return nullptr;
  int made = 0;
  int t = 0;
  for (SampleInfo* track = FirstEntry<SampleInfo>(&v->pi_Channels); track; track = NextEntry(track), ++t) {
    // 10 000 objects over 32 tracks is 312 each with 16 left over, so tracks 0 to 15 get 313 and
    // the others 312.
    const int here = kObjects / kTracks + (t < kObjects % kTracks ? 1 : 0);
    for (int k = 0; k < here; ++k, ++made) {
      // Adding the track number shifts the rotation, so neighbouring tracks start on different
      // sources: track 0 plays 0, 1, 2, 3 and track 1 plays 1, 2, 3, 0.
      ProjektInfo* src = sources[(t + k) % kSources];
      PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
      if (!o) return nullptr;
      o->ple_PI = src;
      o->ple_SI = FirstEntry<SampleInfo>(&src->pi_Channels);
      // Objects last 15 000 frames and start 20 000 apart, so a gap of 5000 keeps them from
      // overlapping. The last one of a 313-object track ends at 312 * 20000 + 15000 = 6 255 000,
      // well inside the project's 26 460 000 frames.
      o->ple_StartZeit = k * 20000;
      o->ple_EndZeit = k * 20000 + 15000;
      // The read range has to stay inside the source: at k = 312 it runs from 312 000 to 327 000,
      // below 441 000.
      o->ple_SourceStart = (k * 1000) % 400000;
      o->ple_SourceEnd = o->ple_SourceStart + 15000;
      o->ple_FadeInLength = 100;
      o->ple_FadeOutLength = 500;
      o->ple_TimeStamp = -1;
      std::snprintf(o->ple_Name, sizeof o->ple_Name, "object %d", made);
      LockSample(o->ple_SI);
      InsertObjectSorted(o, track);
      UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
    }
  }
  // The count falls short if the project came with fewer tracks than asked for, and a smaller
  // project would make the figures meaningless.
  return made == kObjects ? v : nullptr;
}

}  // namespace

int main() {
  // The process id keeps runs going on at the same time out of each other's folder, which is
  // removed whole at the end.
  const std::string dir = TempFolder() + "bench-project-" + std::to_string(getpid());
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_project_file: no data model root or main frame\n");
    return 1;
  }
  ProjektInfo* sources[kSources];
  for (int i = 0; i < kSources; ++i)
    if (!(sources[i] = MakeSource(dir, i))) return 1;
  ProjektInfo* vip = MakeVip(dir, sources);
  if (!vip) {
    std::fprintf(stderr, "bench_project_file: the project could not be built\n");
    return 1;
  }
  const std::string path = dir + "/bench-project.vip";
  const std::string copy = dir + "/bench-copy.vip";
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  double save = 1e9, load = 1e9, cp = 1e9;
  int status = 0;
  // The first failed run ends the loop, and no figures are printed then.
  for (int run = 0; run < kRuns && status == 0; ++run) {
    Clock::time_point t0 = Clock::now();
    if (WriteProjectFile(vip, name, 0, 0) != 1) status = 1;
    save = std::min(save, Seconds(t0));
    t0 = Clock::now();
    // Opening and closing the file count towards the load time; deleting the loaded project does
    // not, as the time is taken before it.
    HMMIO f = mmioOpen(name, nullptr, MMIO_READ);
    ProjektInfo* loaded = f ? ReadProjectFile(name, f, 0, nullptr, RPF_NO_UNDO) : nullptr;
    if (f) mmioClose(f, 0);
    load = std::min(load, Seconds(t0));
    if (!loaded) {
      status = 1;
    } else {
      DeleteProjekt(loaded);
    }
    t0 = Clock::now();
    // This time includes starting the shell and cp, not just the copying.
    if (std::system(("cp '" + path + "' '" + copy + "'").c_str()) != 0) status = 1;
    cp = std::min(cp, Seconds(t0));
  }
  if (status != 0) {
    std::fprintf(stderr, "bench_project_file: a save or load failed\n");
  } else {
    std::printf("bench project_file_save: ours %.3f ms, reference %.3f ms, ratio %.2f\n", save * 1e3, cp * 1e3, cp / save);
    std::printf("bench project_file_load: ours %.3f ms, reference %.3f ms, ratio %.2f\n", load * 1e3, cp * 1e3, cp / load);
  }
  // The project goes before the sources because its objects point into them.
  DeleteProjekt(vip);
  for (ProjektInfo* s : sources) DeleteProjekt(s);
  std::system(("rm -rf '" + dir + "'").c_str());
  return status;
}
